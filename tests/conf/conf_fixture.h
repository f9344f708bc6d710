// Loading configuration text from memory and files on the volume "Quorix:"
// (a fresh host folder per test), and reading the queued errors.
#ifndef QUORIX_TESTS_CONF_CONF_FIXTURE_H
#define QUORIX_TESTS_CONF_CONF_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/conf.h"
#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "frame/task_entries.h"
#include "platform/dos/dos.h"
#include "runtime/shared_state.h"
#include "tests/support/err_records.h"
#include "tests/support/temp_folder.h"

namespace qtest {

class ConfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    // The environment answers registered tasks only.
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    qx_dos_set_volumes(("Quorix=" + root_.string() + "/").c_str());
    ERR_clear_error();
    live_ = qx_dos_open_objects();
  }
  void TearDown() override {
    NCONF_free(conf_);
    for (const std::string &name : vars_) IDOS->DeleteVar(IDOS, name.c_str(), GVF_LOCAL_ONLY);
    EXPECT_EQ(qx_dos_open_objects(), live_) << "every file the parser opened is closed";
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
    frame_task_cleanup(nullptr);
  }

  // A host file under the volume; parent folders are made.
  void put(const std::string &name, const std::string &text) {
    std::filesystem::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  void setenv(const std::string &name, const std::string &value) {
    ASSERT_NE(IDOS->SetVar(IDOS, name.c_str(), value.c_str(), -1, GVF_LOCAL_ONLY), DOSFALSE);
    vars_.push_back(name);
  }

  // Loads text into the test's object (made on first use with `meth`).
  int load(const std::string &text, CONF_METHOD *meth = nullptr) {
    if (conf_ == nullptr) conf_ = NCONF_new(meth);
    BIO *in = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    eline_ = -1;
    const int r = NCONF_load_bio(conf_, in, &eline_);
    BIO_free(in);
    return r;
  }
  int load_file(const std::string &name) {
    if (conf_ == nullptr) conf_ = NCONF_new(nullptr);
    eline_ = -1;
    return NCONF_load(conf_, name.c_str(), &eline_);
  }
  // The value, or "<none>" (the look-up's error is dropped).
  std::string get(const char *section, const char *name) {
    ERR_set_mark();
    const char *v = NCONF_get_string(conf_, section, name);
    ERR_pop_to_mark();
    return v != nullptr ? v : "<none>";
  }
  // The names of a section's values in their order.
  std::vector<std::string> names(const char *section) {
    std::vector<std::string> out;
    KORVANE_STACK_OF(CONF_VALUE) *sk = NCONF_get_section(conf_, section);
    for (int i = 0; i < sk_CONF_VALUE_num(sk); i++) out.push_back(sk_CONF_VALUE_value(sk, i)->name);
    return out;
  }

  qtest::TempFolder folder_{"qx_conf"};
  const std::filesystem::path &root_ = folder_.path();
  long live_ = 0;
  CONF *conf_ = nullptr;
  long eline_ = -1;
  std::vector<std::string> vars_;
};

// The modules of a configuration run in a library context of the test's own.
class ContextConfTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    ctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    CONF_modules_finish();
    NCONF_free(conf_);
    conf_ = nullptr;
    KRVN_LIB_CTX_free(ctx_);
    ConfTest::TearDown();
  }
  int run(const std::string &text) {
    NCONF_free(conf_);
    conf_ = NCONF_new_ex(ctx_, nullptr);
    if (load(text) != 1) return -100;
    return CONF_modules_load(conf_, nullptr, 0);
  }
  KRVN_LIB_CTX *ctx_ = nullptr;
};

inline uint32_t conf_reason(int reason) { return ERR_PACK(ERR_LIB_CONF, 0, reason); }

}  // namespace qtest

#endif
