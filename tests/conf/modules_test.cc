// Running the modules a configuration names: finding them, their
// instances, the load flags and error marks, and the built-in modules.
#include <string>
#include <vector>

#include "include/internal/conf.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "conf_fixture.h"

namespace {

using qtest::conf_reason;

// What the test module saw: "init name=value" and "finish name".
std::vector<std::string> g_events;
// What test_init returns. A test may set it to 0 to make the module fail; SetUp puts it back to 1.
int g_init_result = 1;

// The event is recorded and the user data set before the result is returned, so a failing init
// still leaves a trace and test_finish can still check its pointer.
int test_init(CONF_IMODULE *md, const CONF *) {
  g_events.push_back(std::string("init ") + CONF_imodule_get_name(md) + "=" + CONF_imodule_get_value(md));
  CONF_imodule_set_usr_data(md, &g_events);
  return g_init_result;
}
void test_finish(CONF_IMODULE *md) {
  EXPECT_EQ(CONF_imodule_get_usr_data(md), &g_events);
  g_events.push_back(std::string("finish ") + CONF_imodule_get_name(md));
}

class Modules : public qtest::ConfTest {
 protected:
  // The module is registered once per suite rather than per test, and finishing instances does not
  // remove it. BuiltinModules is an alias of this class but a suite of its own to the test
  // framework, so this can run twice in one program and the repeated name must be accepted.
  static void SetUpTestSuite() { ASSERT_EQ(CONF_module_add("qxtest", test_init, test_finish), 1); }
  void SetUp() override {
    ConfTest::SetUp();
    g_events.clear();
    g_init_result = 1;
  }
  // Instances are finished while conf_ still exists, because the base class frees it and then
  // checks for files left open.
  void TearDown() override {
    CONF_modules_finish();
    ConfTest::TearDown();
  }
  // Loads text into a fresh object and runs its modules.
  int run(const std::string &text, const char *appname, unsigned long flags) {
    // Instances of an earlier run are not finished here, so a test that calls run twice sees two
    // init events and no finish between them.
    NCONF_free(conf_);
    conf_ = nullptr;
    // -100 marks text that did not parse, which keeps it apart from the 1, 0 and -1 that the tests
    // expect from running modules.
    if (load(text) != 1) return -100;
    return CONF_modules_load(conf_, appname, flags);
  }
};

TEST_F(Modules, AFileWithoutModulesRunsNone) {
  EXPECT_EQ(run("a=1\n", nullptr, 0), 1);
  EXPECT_EQ(run("app=mods\n", "other", 0), 1) << "no entry and no fallback";
  EXPECT_EQ(CONF_modules_load(nullptr, nullptr, 0), 1);
  EXPECT_TRUE(g_events.empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Modules, LinesRunInOrderAndMatchUpToTheLastDot) {
  // The name is cut at its last dot before the look-up, so qxtest.a and qxtest.b both reach
  // qxtest, and qxt reaches it as the start of that name. The instance keeps the full name from
  // the line. Further down, qxtest.b.c is cut to qxtest.b, which finds nothing.
  EXPECT_EQ(run("korvane_conf=mods\n[mods]\nqxtest.a=one\nqxtest.b=two\nqxt=three\n", nullptr, 0), 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"init qxtest.a=one", "init qxtest.b=two", "init qxt=three"}));
  CONF_modules_unload(0);  // nothing has a shared object: every module stays
  EXPECT_EQ(g_events.back(), "finish qxtest.a") << "instances finish newest first";
  // Three init events and three finish events.
  EXPECT_EQ(g_events.size(), 6u);
  g_events.clear();
  // The part before the last dot must be the whole module name.
  EXPECT_EQ(run("korvane_conf=mods\n[mods]\nqxtest.b.c=again\n", nullptr, CONF_MFLAGS_NO_DSO), -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CONF_R_UNKNOWN_MODULE_NAME);
  ERR_clear_error();
  EXPECT_TRUE(g_events.empty());
}

TEST_F(Modules, TheApplicationsSectionAndItsFallback) {
  const std::string text = "app=appmods\nkorvane_conf=mods\n[appmods]\nqxtest=app\n[mods]\nqxtest=default\n";
  EXPECT_EQ(run(text, "app", 0), 1);
  // No entry is called "absent", so the flag sends the look-up on to korvane_conf. The next run
  // leaves the flag out: it still returns 1 but runs nothing, which is why only two events are
  // expected.
  EXPECT_EQ(run(text, "absent", CONF_MFLAGS_DEFAULT_SECTION), 1);
  EXPECT_EQ(run(text, "absent", 0), 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"init qxtest=app", "init qxtest=default"}));
}

TEST_F(Modules, AMissingSectionIsAnErrorUnlessSilent) {
  EXPECT_EQ(run("korvane_conf=absent\n", nullptr, 0), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_KORVANE_CONF_REFERENCES_MISSING_SECTION));
  EXPECT_EQ(errs[0].data, "korvane_conf=absent");
  // The silent flag only keeps the error off the queue; the result is 0 either way. An entry that
  // names a missing section thus differs from a missing entry, which returns 1.
  EXPECT_EQ(run("korvane_conf=absent\n", nullptr, CONF_MFLAGS_SILENT), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Modules, AnUnknownModuleTriesASharedObjectFirst) {
  // The value of an unknown module is taken as a section name, and the path in that section says
  // which shared object to try. The qxtest line comes second to show whether the run goes on after
  // the failure.
  const std::string text = "korvane_conf=mods\n[mods]\nnosuch=nsect\nqxtest=after\n[nsect]\npath=Quorix:lib.so\n";
  EXPECT_EQ(run(text, nullptr, 0), -1);
  auto errs = qtest::drain_errors();
  // The shared-object layer says why first: it loads nothing here.
  ASSERT_EQ(errs.size(), 3u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_DSO);
  EXPECT_EQ(errs[1].code, conf_reason(CONF_R_ERROR_LOADING_DSO));
  EXPECT_EQ(errs[1].data, "module=nosuch, path=Quorix:lib.so");
  EXPECT_EQ(errs[1].func, "module_load_dso");
  EXPECT_EQ(errs[2].code, conf_reason(CONF_R_UNKNOWN_MODULE_NAME));
  EXPECT_EQ(errs[2].data, "module=nosuch");
  // The run stopped at the first failing line, so qxtest was not reached.
  EXPECT_TRUE(g_events.empty());

  // With this flag no shared object is tried, which leaves the unknown name as the one error.
  EXPECT_EQ(run(text, nullptr, CONF_MFLAGS_NO_DSO), -1);
  errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_UNKNOWN_MODULE_NAME));

  EXPECT_EQ(run(text, nullptr, CONF_MFLAGS_IGNORE_ERRORS), 1) << "the next line still runs";
  EXPECT_EQ(g_events, (std::vector<std::string>{"init qxtest=after"}));
  EXPECT_EQ(ERR_peek_error(), 0u) << "the failed line's errors are dropped";
}

TEST_F(Modules, AFailingInitIsFinishedAndReported) {
  g_init_result = 0;
  EXPECT_EQ(run("korvane_conf=mods\n[mods]\nqxtest=v\n", nullptr, 0), -1);
  // A failed instance is finished at once and not kept for CONF_modules_finish, so a finish
  // function must cope with an init that reported failure.
  EXPECT_EQ(g_events, (std::vector<std::string>{"init qxtest=v", "finish qxtest"}));
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_MODULE_INITIALIZATION_ERROR));
  // test_init returned 0, but the message carries -1, padded with blanks to eight characters.
  EXPECT_EQ(errs[0].data, "module=qxtest, value=v retcode=-1      ");
  EXPECT_EQ(run("korvane_conf=mods\n[mods]\nqxtest=v\n", nullptr, CONF_MFLAGS_SILENT), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Modules, InstancesAndModulesCarryTheirData) {
  ASSERT_EQ(CONF_module_add("qxdata", [](CONF_IMODULE *md, const CONF *) {
              CONF_imodule_set_flags(md, 0x1234);
              CONF_MODULE *m = CONF_imodule_get_module(md);
              CONF_module_set_usr_data(m, md);
              // Any value above zero counts as success and is not passed on: init returns 2 here
              // and run returns 1. If the flags did not read back, the 0 would fail the run. The
              // module has no finish function, so null is given for it.
              return CONF_imodule_get_flags(md) == 0x1234 ? 2 : 0;
            }, nullptr), 1);
  EXPECT_EQ(run("korvane_conf=mods\n[mods]\nqxdata=x\n", nullptr, 0), 1);
}

TEST_F(Modules, FilesWithTheDefaultFlags) {
  const unsigned long flags = 0x32;
  put("bad.cnf", "korvane_conf=mods\n[mods\n");
  put("fails.cnf", "config_diagnostics=1\nkorvane_conf=mods\n[mods]\nnosuch=x\n");
  // With these flags a missing file and a broken one both count as success and leave no error. The
  // same missing file with flags 0 fails and keeps its reason.
  EXPECT_EQ(CONF_modules_load_file("Quorix:absent.cnf", nullptr, flags), 1);
  EXPECT_EQ(CONF_modules_load_file("Quorix:bad.cnf", nullptr, flags), 1);
  EXPECT_EQ(ERR_peek_error(), 0u) << "every error of the load is dropped";
  EXPECT_EQ(CONF_modules_load_file("Quorix:absent.cnf", nullptr, 0), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CONF_R_NO_SUCH_FILE);
  ERR_clear_error();

  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  KRVN_LIB_CTX_set_conf_diagnostics(ctx, 1);
  // Diagnostics on the context outweigh the flags: the file that gave 1 above now gives 0, and its
  // error stays queued.
  EXPECT_EQ(CONF_modules_load_file_ex(ctx, "Quorix:bad.cnf", nullptr, flags), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CONF_R_MISSING_CLOSE_SQUARE_BRACKET);
  ERR_clear_error();
  // Switched off again so that only the config_diagnostics line in fails.cnf can turn it on, which
  // the getter then confirms.
  KRVN_LIB_CTX_set_conf_diagnostics(ctx, 0);
  EXPECT_LE(CONF_modules_load_file_ex(ctx, "Quorix:fails.cnf", nullptr, flags), 0)
      << "the file switches diagnostics on";
  EXPECT_EQ(KRVN_LIB_CTX_get_conf_diagnostics(ctx), 1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CONF_R_UNKNOWN_MODULE_NAME);
  ERR_clear_error();
  KRVN_LIB_CTX_free(ctx);
}

TEST_F(Modules, TheDefaultFileAndItsOverride) {
  char *file = CONF_get1_default_config_file();
  EXPECT_STREQ(file, "Quorix:korvane.cnf");
  // The caller owns the returned name and must release it, whether it is the built-in one or comes
  // from the variable.
  KRVN_free(file);
  setenv("KORVANE_CONF", "Quorix:mine.cnf");
  file = CONF_get1_default_config_file();
  EXPECT_STREQ(file, "Quorix:mine.cnf");
  KRVN_free(file);

  put("mine.cnf", "korvane_conf=mods\n[mods]\nqxtest=mine\n");
  EXPECT_EQ(CONF_modules_load_file(nullptr, nullptr, 0), 1);
  EXPECT_EQ(g_events, (std::vector<std::string>{"init qxtest=mine"}));
  // The name is now recorded twice for TearDown, which ignores the result of deleting it a second
  // time.
  setenv("KORVANE_CONF", "");
  EXPECT_EQ(CONF_modules_load_file(nullptr, nullptr, 0), 1) << "an empty name loads nothing";
}

TEST_F(Modules, LoadingIntoASecondContextLeavesTheDefaultAlone) {
  put("ctx.cnf", "config_diagnostics=1\nkorvane_conf=mods\n[mods]\nqxtest=ctx\n");
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  // The default context's setting is compared with its earlier value, not with a fixed one, since
  // other tests in the program may have changed it.
  const int before = KRVN_LIB_CTX_get_conf_diagnostics(nullptr);
  EXPECT_EQ(KRVN_LIB_CTX_load_config(ctx, "Quorix:ctx.cnf"), 1);
  EXPECT_EQ(KRVN_LIB_CTX_get_conf_diagnostics(ctx), 1);
  EXPECT_EQ(KRVN_LIB_CTX_get_conf_diagnostics(nullptr), before);
  EXPECT_EQ(KRVN_LIB_CTX_load_config(ctx, "Quorix:absent.cnf"), 0);
  ERR_clear_error();
  KRVN_LIB_CTX_free(ctx);
  // Read after the context is freed: there is no finish event yet, because the instance lives on
  // until CONF_modules_finish in TearDown.
  EXPECT_EQ(g_events, (std::vector<std::string>{"init qxtest=ctx"}));
}

// The list splitter: each call's element as text, "<null>" for an empty one.
std::vector<std::string> split(const char *list, int sep, int nospc) {
  std::vector<std::string> out;
  // The callback must be a plain function pointer, so the lambda captures nothing and gets out
  // through the argument. Returning 1 asks for the next element.
  const int r = CONF_parse_list(list, sep, nospc, [](const char *elem, int len, void *arg) {
    static_cast<std::vector<std::string> *>(arg)->push_back(elem != nullptr ? std::string(elem, len) : "<null>");
    return 1;
  }, &out);
  EXPECT_EQ(r, 1);
  return out;
}

TEST(ConfParseList, ElementsEmptyOnesAndBlanks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a,,b", ',', 0), (V{"a", "<null>", "b"}));
  // With the last argument set, blanks and tabs are cut from both ends of an element. One made up
  // of blanks alone, as in "  ,x", then counts as empty and arrives as null.
  EXPECT_EQ(split(" a \t, b ", ',', 1), (V{"a", "b"}));
  EXPECT_EQ(split(" a , b ", ',', 0), (V{" a ", " b "}));
  // An empty list still has one empty element, and a separator at the end adds another.
  EXPECT_EQ(split("", ',', 0), (V{"<null>"}));
  EXPECT_EQ(split("a,", ',', 0), (V{"a", "<null>"}));
  EXPECT_EQ(split("  ,x", ',', 1), (V{"<null>", "x"}));
  EXPECT_EQ(CONF_parse_list(nullptr, ',', 0, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_get_error(), conf_reason(CONF_R_LIST_CANNOT_BE_NULL));
  int calls = 0;
  // The second element is answered with -7, which becomes the result of the whole call; c is not
  // visited.
  EXPECT_EQ(CONF_parse_list("a,b,c", ',', 0, [](const char *, int, void *n) {
              return ++*static_cast<int *>(n) == 2 ? -7 : 1;
            }, &calls), -7);
  EXPECT_EQ(calls, 2) << "the first refusal ends the walk";
}

using BuiltinModules = Modules;

// The configuration is followed through three levels: [mods] names ssl_sect, its lines name the
// lists, and each list's section holds the commands.
TEST_F(BuiltinModules, SslConfStoresNamedCommandLists) {
  ASSERT_EQ(run("korvane_conf=mods\n[mods]\nssl_conf=ssl_sect\n[ssl_sect]\nserver=server_cmds\n"
                "client=client_cmds\n[server_cmds]\n1.MinProtocol=TLSv1.2\nCipherString=DEFAULT\n"
                "[client_cmds]\nOptions=-SessionTicket\n",
                nullptr, 0),
            1);
  size_t idx = 99;
  ASSERT_EQ(conf_ssl_name_find("server", &idx), 1);
  const char *name = nullptr;
  size_t cnt = 0;
  const ssl_conf_cmd_st *cmds = conf_ssl_get(idx, &name, &cnt);
  EXPECT_STREQ(name, "server");
  ASSERT_EQ(cnt, 2u);
  char *cmd = nullptr, *arg = nullptr;
  conf_ssl_get_cmd(cmds, 0, &cmd, &arg);
  // The part of the name up to the dot is dropped, so 1.MinProtocol is stored as MinProtocol.
  // Numbered prefixes let one section hold the same command more than once.
  EXPECT_STREQ(cmd, "MinProtocol");
  EXPECT_STREQ(arg, "TLSv1.2");
  conf_ssl_get_cmd(cmds, 1, &cmd, &arg);
  EXPECT_STREQ(cmd, "CipherString");
  EXPECT_EQ(conf_ssl_name_find("client", &idx), 1);
  // Lists are numbered in the order of their lines, so client follows server at 0.
  EXPECT_EQ(idx, 1u);
  EXPECT_EQ(conf_ssl_name_find("absent", &idx), 0);
  EXPECT_EQ(conf_ssl_name_find(nullptr, &idx), 0);
  // The pointers fetched above belong to the store and must not be used after this call.
  CONF_modules_finish();
  EXPECT_EQ(conf_ssl_name_find("server", &idx), 0) << "finishing releases the store";
}

TEST_F(BuiltinModules, SslConfRefusesMissingAndEmptySections) {
  const struct {
    const char *text;
    int reason;
    const char *data;
  } cases[] = {
      {"[mods]\nssl_conf=none\n", CONF_R_SSL_SECTION_NOT_FOUND, "section=none"},
      {"[mods]\nssl_conf=s\n[s]\n", CONF_R_SSL_SECTION_EMPTY, "section=s"},
      {"[mods]\nssl_conf=s\n[s]\nsrv=none\n", CONF_R_SSL_COMMAND_SECTION_NOT_FOUND, "name=srv, value=none"},
      {"[mods]\nssl_conf=s\n[s]\nsrv=c\n[c]\n", CONF_R_SSL_COMMAND_SECTION_EMPTY, "name=srv, value=c"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(run(std::string("korvane_conf=mods\n") + c.text, nullptr, 0), -1);
    auto errs = qtest::drain_errors();
    // The ssl_conf module queues its own reason first; the second error comes from the caller
    // reporting the failed init.
    ASSERT_EQ(errs.size(), 2u);
    EXPECT_EQ(errs[0].code, conf_reason(c.reason));
    EXPECT_EQ(errs[0].data, c.data);
    EXPECT_EQ(errs[0].file, "crypto/conf/conf_ssl");
  }
}

// A value is either the bare number, or a long name and the number separated by a comma. Blanks
// around both parts are removed, so the long name is stored as "A Long Name".
TEST_F(BuiltinModules, OidSectionCreatesItsObjects) {
  ASSERT_EQ(run("korvane_conf=mods\n[mods]\noid_section=oids\n[oids]\nqxConfObj=1.3.6.1.4.1.99999.1\n"
                "qxConfLong = A Long Name , 1.3.6.1.4.1.99999.2\n",
                nullptr, 0),
            1);
  EXPECT_NE(OBJ_sn2nid("qxConfObj"), NID_undef);
  const int nid = OBJ_sn2nid("qxConfLong");
  ASSERT_NE(nid, NID_undef);
  EXPECT_STREQ(OBJ_nid2ln(nid), "A Long Name");
  EXPECT_EQ(run("korvane_conf=mods\n[mods]\noid_section=absent\n", nullptr, 0), -1);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_ASN1, 0, ASN1_R_ERROR_LOADING_SECTION));
}

TEST_F(BuiltinModules, StblSectionChangesRowsUntilFinished) {
  const int nid = OBJ_sn2nid("C");
  ASSERT_NE(nid, NID_undef);
  // Read before the configuration runs, to have the value that must come back at the end.
  const long builtin_max = ASN1_STRING_TABLE_get(nid)->maxsize;
  ASSERT_EQ(run("korvane_conf=mods\n[mods]\nstbl_section=rows\n[rows]\nC=min:1, max:5\n", nullptr, 0), 1);
  // The row is looked up anew each time, because a pointer kept from before could refer to a row
  // that has been replaced or released.
  EXPECT_EQ(ASN1_STRING_TABLE_get(nid)->maxsize, 5);
  CONF_modules_finish();
  EXPECT_EQ(ASN1_STRING_TABLE_get(nid)->maxsize, builtin_max) << "finishing removes the added rows";
}

}  // namespace
