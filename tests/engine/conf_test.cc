// The "engines" configuration module: engine sections run their lines in
// order, initialise the engine and keep it until the module finishes; a
// failing line is reported with its data, secrets hidden.
#include <algorithm>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/conf.h"
#include "include/korvane/conferr.h"
#include "include/korvane/init.h"
#include "include/korvane/rand.h"
#include "engine_fixture.h"

namespace {

using namespace etest;

std::string seen;
int cfg_ctrl(ENGINE *, int cmd, long i, void *p, void (*)(void)) {
  seen += std::to_string(cmd) + ":" + (p != nullptr ? static_cast<const char *>(p) : std::to_string(i)) + ";";
  return cmd != 203;  // PIN is always wrong
}

const ENGINE_CMD_DEFN kCmds[] = {
    {200, "COUNT", nullptr, ENGINE_CMD_FLAG_NUMERIC},
    {201, "LABEL", nullptr, ENGINE_CMD_FLAG_STRING},
    {202, "RESET", nullptr, ENGINE_CMD_FLAG_NO_INPUT},
    {203, "USER_PIN", nullptr, ENGINE_CMD_FLAG_STRING},
    {0, nullptr, nullptr, 0},
};

struct EnginesModule : Engines {
  ENGINE *cfg = nullptr;
  CONF *conf = nullptr;
  void SetUp() override {
    Engines::SetUp();
    seen.clear();
    cfg = make_engine("cfg");
    ENGINE_set_ctrl_function(cfg, cfg_ctrl);
    ENGINE_set_cmd_defns(cfg, kCmds);
    ASSERT_EQ(ENGINE_add(cfg), 1);
    ENGINE_add_conf_module();
  }
  void TearDown() override {
    CONF_modules_finish();
    NCONF_free(conf);
    ENGINE_free(cfg);
    Engines::TearDown();
  }
  // Runs the module over "[engine_section]" plus the given sections.
  int run(const std::string &sections) {
    std::string text = "korvane_conf = main\n[main]\nengines = engine_section\n" + sections;
    BIO *in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    NCONF_free(conf);
    conf = NCONF_new(nullptr);
    long eline = 0;
    EXPECT_EQ(NCONF_load_bio(conf, in, &eline), 1) << eline;
    BIO_free(in);
    return CONF_modules_load(conf, nullptr, 0);
  }
};

TEST_F(EnginesModule, SectionRunsCommandsAndInitialises) {
  ASSERT_EQ(run("[engine_section]\nfirst.cfg = cfg_section\n"
                "[cfg_section]\nCOUNT = 5\nx.LABEL = a label\nRESET = EMPTY\ninit = 1\n"),
            1);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(seen, "200:5;201:a label;202:0;");
  EXPECT_EQ(cfg->funct_ref, 1);
  CONF_modules_finish();
  EXPECT_EQ(cfg->funct_ref, 0);
  EXPECT_EQ(cfg->struct_ref, 2);

  // Without an init line the engine is initialised after its section;
  // "engine_id" names it whatever the line's own name.
  ASSERT_EQ(run("[engine_section]\nother = s\n[s]\nengine_id = cfg\nLABEL = b\n"), 1);
  EXPECT_EQ(cfg->funct_ref, 1);
  ASSERT_EQ(run("[engine_section]\ncfg = s\n[s]\ninit = 0\n"), 1);
  EXPECT_EQ(cfg->funct_ref, 1);
}

// The built-in software engine, once its stage ran, made the default of
// everything it carries and kept initialised by the module.
TEST_F(EnginesModule, SoftwareEngineWithDefaultAlgorithms) {
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr), 1);
  ASSERT_EQ(run("[engine_section]\nkorvane = k\n[k]\ndefault_algorithms = ALL\ninit = 1\n"), 1);
  EXPECT_TRUE(queued().empty());
  ENGINE *e = ENGINE_by_id("korvane");
  ASSERT_NE(e, nullptr);
  for (ENGINE *got : {ENGINE_get_digest_engine(64), ENGINE_get_cipher_engine(97), ENGINE_get_default_RAND(),
                      ENGINE_get_default_RSA(), ENGINE_get_default_DSA(), ENGINE_get_default_DH(),
                      ENGINE_get_default_EC()}) {
    EXPECT_EQ(got, e);
    ENGINE_finish(got);
  }
  // One reference for each of the eight piles it is the default of (two
  // ciphers, the digest, random and the four key methods), and the
  // module's.
  EXPECT_EQ(e->funct_ref, 9);
  EXPECT_EQ(RAND_get_rand_method(), RAND_Korvane());
  const int held = e->funct_ref;
  CONF_modules_finish();
  EXPECT_EQ(e->funct_ref, held - 1);
  ENGINE_free(e);
}

TEST_F(EnginesModule, SoftLoadOfAMissingEngineGoesOn) {
  engine_load_dynamic_int();
  ASSERT_EQ(run("[engine_section]\nabsent = a\ncfg = c\n[a]\nsoft_load = 1\nLABEL = x\n[c]\nLABEL = y\n"), 1);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(seen, "201:y;");
}

TEST_F(EnginesModule, FailingLinesNameThemselves) {
  struct Case {
    const char *section, *data;
    int reason;
  };
  for (const Case &c : {
           Case{"init = 2\n", "section=s, name=init, value=2", ENGINE_R_INVALID_INIT_VALUE},
           Case{"COUNT = 12a\n", "section=s, name=COUNT, value=12a", ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER},
           Case{"USER_PIN = 1234\n", "section=s, name=USER_PIN, value=<hidden>", 0},
           Case{"my.passphrase = secret\n", "section=s, name=my.passphrase, value=<hidden>", ENGINE_R_INVALID_CMD_NAME},
       }) {
    EXPECT_LE(run(std::string("[engine_section]\ncfg = s\n[s]\n") + c.section), 0) << c.section;
    const std::vector<Rec> q = queued();
    bool reason_seen = c.reason == 0;
    std::string data;
    for (const Rec &r : q) {
      if (r == eng(c.reason)) reason_seen = true;
      if (std::get<0>(r) == ERR_LIB_ENGINE && std::get<1>(r) == ENGINE_R_ENGINE_CONFIGURATION_ERROR) data = std::get<2>(r);
      EXPECT_EQ(std::get<2>(r).find("1234"), std::string::npos);
      EXPECT_EQ(std::get<2>(r).find("secret"), std::string::npos);
    }
    EXPECT_TRUE(reason_seen) << c.section;
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(cfg->funct_ref, 0);
  }
  EXPECT_LE(run("[engine_section]\ncfg = nowhere\n"), 0);
  const std::vector<Rec> q = queued();
  EXPECT_NE(std::find(q.begin(), q.end(), eng(ENGINE_R_ENGINE_SECTION_ERROR)), q.end());
}

}  // namespace
