// Configuration at initialisation: each opener loads its configuration
// once, from the default file or the settings it is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "include/internal/conf.h"
#include "include/korvane/init.h"
#include "platform/dos/dos.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test writes its files first, then makes a FreshOpener and initialises. Whether a file was
// loaded is seen from the outside: its ssl_conf module stores a command list under a name that
// has_list can look up.
class ConfigAtInit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    qx_dos_set_volumes(("Quorix=" + folder_.path().string() + "/").c_str());
  }
  void TearDown() override { qx_dos_set_volumes(nullptr); }
  // An existing file is replaced. The temporary stream closes at the end of the statement, so the
  // text is on disk before initialisation reads it.
  void put(const std::string &name, const std::string &text) {
    std::ofstream(folder_.path() / name, std::ios::binary) << text;
  }
  // A configuration whose modules store one TLS command list, `list`.
  static std::string with_list(const char *section, const char *list) {
    // with_list("mods", "first") makes [mods] point to [ssl], where first=cmds names the command
    // section. Top-level lines such as korvane_conf must come before this text, since lines after
    // it would fall into [cmds].
    return std::string("[") + section + "]\nssl_conf=ssl\n[ssl]\n" + list + "=cmds\n[cmds]\nOptions=x\n";
  }
  static bool has_list(const char *list) {
    size_t idx = 0;
    return conf_ssl_name_find(list, &idx) == 1;
  }
  // The settings hold these copies in plain char pointers, and the test leaves their release to
  // KORVANE_INIT_free, so string literals would not do.
  static char *c_copy(const char *s) {
    char *p = static_cast<char *>(std::malloc(std::strlen(s) + 1));
    return std::strcpy(p, s);
  }
  qtest::TempFolder folder_{"qx_conf_init"};
};

TEST_F(ConfigAtInit, TheDefaultFileIsLoadedOnce) {
  put("korvane.cnf", "korvane_conf=mods\n" + with_list("mods", "first"));
  qtest::FreshOpener opener;
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr), 1);
  EXPECT_TRUE(has_list("first"));
  // The file changes between the two calls; the second call still succeeds, but the new list is
  // absent because nothing is read again.
  put("korvane.cnf", "korvane_conf=mods\n" + with_list("mods", "second"));
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr), 1);
  EXPECT_FALSE(has_list("second"));
}

TEST_F(ConfigAtInit, SettingsNameTheFileAndTheApplication) {
  put("other.cnf", "app=appmods\n" + with_list("appmods", "app"));
  qtest::FreshOpener opener;
  KORVANE_INIT_SETTINGS *settings = KORVANE_INIT_new();
  ASSERT_NE(settings, nullptr);
  settings->filename = c_copy("Quorix:other.cnf");
  settings->appname = c_copy("app");
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, settings), 1);
  KORVANE_INIT_free(settings);
  EXPECT_TRUE(has_list("app"));
}

TEST_F(ConfigAtInit, KorvaneConfigNamesTheApplication) {
  // korvane_conf points to an empty section, so "mine" can only be stored through the myapp entry.
  put("korvane.cnf", "myapp=appmods\nkorvane_conf=mods\n" + with_list("appmods", "mine") + "[mods]\n");
  qtest::FreshOpener opener;
  KORVANE_config("myapp");
  EXPECT_TRUE(has_list("mine"));
}

TEST_F(ConfigAtInit, NotLoadingFirstDecides) {
  put("korvane.cnf", "korvane_conf=mods\n" + with_list("mods", "never"));
  qtest::FreshOpener opener;
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_NO_LOAD_CONFIG, nullptr), 1);
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr), 1);
  EXPECT_FALSE(has_list("never"));
}

TEST_F(ConfigAtInit, DiagnosticsMakeAFailingModuleFailInitialisation) {
  put("korvane.cnf", "korvane_conf=mods\n[mods]\nnosuch=x\n");
  {
    // The block ends this opener before the next one is made, so that the second file is loaded
    // afresh.
    qtest::FreshOpener opener;
    EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr), 1) << "errors are dropped";
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
  put("korvane.cnf", "config_diagnostics=1\nkorvane_conf=mods\n[mods]\nnosuch=x\n");
  qtest::FreshOpener opener;
  EXPECT_EQ(KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CONF_R_UNKNOWN_MODULE_NAME);
  ERR_clear_error();
}

}  // namespace
