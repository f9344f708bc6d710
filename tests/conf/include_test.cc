// Files and the includes they name: the byte-order mark, missing files,
// directories, include folders, absolute paths and nesting.
#include <string>

#include "conf_fixture.h"

namespace {

using qtest::conf_reason;

using Includes = qtest::ConfTest;

// The included lines act as if they stood in main.cnf: b goes to default, `[inner]` opens a
// section, and the c that follows in main.cnf is stored in inner, where $b is found through
// default.
TEST_F(Includes, AnIncludedFileIsReadInPlace) {
  // The literal is split after \xBF because a is a hex digit and would otherwise be read as part
  // of the escape.
  put("main.cnf", "\xEF\xBB\xBF" "a=1\n.include Quorix:inc.cnf\nc=$b\n");
  put("inc.cnf", "b=2\n[inner]\nk=v\n");
  ASSERT_EQ(load_file("Quorix:main.cnf"), 1);
  EXPECT_EQ(get("default", "a"), "1") << "the top file's mark is removed";
  EXPECT_EQ(get("inner", "k"), "v");
  EXPECT_EQ(get("inner", "c"), "2") << "the included file's last section stays current";
}

TEST_F(Includes, AnIncludedFileKeepsItsByteOrderMark) {
  put("main.cnf", ".include = Quorix:inc.cnf\n");
  put("inc.cnf", "\xEF\xBB\xBF" "b=2\n");
  EXPECT_EQ(load_file("Quorix:main.cnf"), 0) << "the mark's bytes have no class";
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_MISSING_EQUAL_SIGN));
  // The text and the line number are joined without a separator. The number is 2 because the count
  // runs on from main.cnf's one line into inc.cnf's first.
  EXPECT_EQ(errs[0].data, "HERE-->\xEF\xBB\xBF" "b=2line 2");
}

TEST_F(Includes, AMissingFileIsRecordedAndSkipped) {
  // The load returns 1 although an error stays queued, so a caller must judge success by the
  // result and not by the queue.
  ASSERT_EQ(load(".include Quorix:absent.cnf\na=1\n"), 1);
  EXPECT_EQ(get("default", "a"), "1");
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_SYS);
  EXPECT_EQ(errs[0].data, "calling stat(Quorix:absent.cnf)");
  EXPECT_EQ(errs[0].func, "process_include");
}

TEST_F(Includes, ADirectoryReadsNothing) {
  put("conf.d/one.cnf", "x=1\n");
  ASSERT_EQ(load(".include Quorix:conf.d\na=1\n"), 1);
  EXPECT_EQ(get("default", "x"), "<none>");
  EXPECT_EQ(get("default", "a"), "1");
}

TEST_F(Includes, TheIncludeFolderJoinsRelativePaths) {
  put("inc/x.cnf", "x=inc\n");
  put("x.cnf", "x=root\n");
  // A folder ending in ":" or "/" takes the name as it is.
  const char *cases[][2] = {
      {".pragma includedir:Quorix:inc\n.include x.cnf\n", "inc"},
      {".pragma includedir:Quorix:inc/\n.include x.cnf\n", "inc"},
      {".pragma includedir:Quorix:\n.include x.cnf\n", "root"},
      {".pragma includedir:Quorix:inc\n.include Quorix:x.cnf\n", "root"},  // a volume path is absolute
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c[0]);
    // load() makes an object only when conf_ is null, so the pointer is cleared as well as freed;
    // otherwise the next case would load into freed memory.
    NCONF_free(conf_);
    conf_ = nullptr;
    ASSERT_EQ(load(c[0]), 1);
    EXPECT_EQ(get("default", "x"), c[1]);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST_F(Includes, TheEnvironmentsFolderComesFirst) {
  put("env/x.cnf", "x=env\n");
  // Both folders hold an x.cnf, so the value shows which one was searched first.
  put("inc/x.cnf", "x=inc\n");
  setenv("KORVANE_CONF_INCLUDE", "Quorix:env");
  ASSERT_EQ(load(".pragma includedir:Quorix:inc\n.include x.cnf\n"), 1);
  EXPECT_EQ(get("default", "x"), "env");
}

TEST_F(Includes, AbsolutePathsOnly) {
  put("x.cnf", "x=1\n");
  ASSERT_EQ(load(".pragma abspath:true\n.include Quorix:x.cnf\n"), 1) << "a volume path is absolute";
  EXPECT_EQ(get("default", "x"), "1");
  NCONF_free(conf_);
  conf_ = nullptr;
  EXPECT_EQ(load(".pragma abspath:TRUE\n.include x.cnf\n"), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_RELATIVE_PATH));
  EXPECT_EQ(errs[0].data, "line 2");
}

TEST_F(Includes, AFileThatIncludesItselfFailsCleanly) {
  put("self.cnf", "a=1\n.include Quorix:self.cnf\n");
  EXPECT_EQ(load_file("Quorix:self.cnf"), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].code, conf_reason(CONF_R_RECURSIVE_DIRECTORY_INCLUDE));
  // Both lines of a copy are counted before the next copy is opened, and the include in the 33rd
  // is refused: 33 * 2 = 66.
  EXPECT_EQ(errs[0].data, "Quorix:self.cnfline 66") << "33 files of two lines each";
  // Every nested file was closed again (the fixture counts them).
}

TEST_F(Includes, AMissingTopFileIsNoSuchFile) {
  EXPECT_EQ(load_file("Quorix:absent.cnf"), 0);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  // A missing top file fails the load, whereas a missing include is skipped.
  EXPECT_EQ(errs.back().code, conf_reason(CONF_R_NO_SUCH_FILE));
  EXPECT_EQ(errs.back().func, "def_load");
}

}  // namespace
