// Logs built from their keys, the store's lookup by ID, and log list files:
// blanks around names, bad entries passed over and reported, missing files
// and lists, and the default file with and without CTLOG_FILE.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/korvane/ct.h"
#include "include/korvane/err.h"
#include "platform/dos/dos.h"
#include "runtime/shared_state.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Lets a unique_ptr release a store through the library's own free function, also when an
// assertion leaves a test early.
struct StoreFree {
  void operator()(CTLOG_STORE *s) const { CTLOG_STORE_free(s); }
};
struct LogFree {
  void operator()(CTLOG *l) const { CTLOG_free(l); }
};
using StorePtr = std::unique_ptr<CTLOG_STORE, StoreFree>;
using LogPtr = std::unique_ptr<CTLOG, LogFree>;

// Reads the vector file anew on each call and returns it by value, so the helpers below return
// copies and never references into it.
std::vector<qtest::KatCase> logs() { return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ct/logs.txt"); }

std::string key_of(const std::string &name) {
  for (const auto &c : logs())
    if (c["Name"] == name) return c["Key"];
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller carries on with an
  // empty key.
  ADD_FAILURE() << "no log " << name;
  return {};
}

Bytes id_of(const std::string &name) {
  for (const auto &c : logs())
    if (c["Name"] == name) return qtest::unhex(c["LogId"]);
  ADD_FAILURE() << "no log " << name;
  return {};
}

// The CT reasons queued, oldest first; the queue is emptied.
std::vector<int> ct_reasons() {
  // An error of another library is stored as its negated library number. The CT reasons stay
  // positive, so a test can filter the others out by sign.
  std::vector<int> out;
  for (const auto &e : qtest::drain_errors())
    out.push_back(ERR_GET_LIB(e.code) == ERR_LIB_CT ? ERR_GET_REASON(e.code) : -static_cast<int>(ERR_GET_LIB(e.code)));
  return out;
}

Bytes log_id(const CTLOG *log) {
  const uint8_t *id = nullptr;
  size_t len = 0;
  // The ID still belongs to the log, so its bytes are copied out.
  CTLOG_get0_log_id(log, &id, &len);
  return Bytes(id, id + len);
}

// Looks up each named log by its vector ID and gives the name the store has for it, in the order
// asked, or "-" when the store finds none.
std::vector<std::string> names(const CTLOG_STORE *store, const std::vector<std::string> &logs_named) {
  std::vector<std::string> out;
  for (const auto &n : logs_named) {
    const Bytes id = id_of(n);
    const CTLOG *log = CTLOG_STORE_get0_log_by_id(store, id.data(), id.size());
    out.push_back(log != nullptr ? CTLOG_get0_name(log) : "-");
  }
  return out;
}

TEST(CtLog, LogIdsAreTheSha256OfTheKeysDer) {
  for (const auto &c : logs()) {
    SCOPED_TRACE(c["Name"]);
    CTLOG *raw = nullptr;
    ASSERT_EQ(CTLOG_new_from_base64(&raw, c["Key"].c_str(), c["Name"].c_str()), 1);
    // The new log belongs to the caller; LogPtr takes it at once, so a failed check below does not
    // leak it.
    LogPtr log(raw);
    EXPECT_EQ(log_id(log.get()), qtest::unhex(c["LogId"]));
    EXPECT_EQ(CTLOG_get0_name(log.get()), c["Name"]);
    EXPECT_NE(CTLOG_get0_public_key(log.get()), nullptr);
  }
}

TEST(CtLog, BadKeysAndArgumentsAreRefused) {
  CTLOG *log = nullptr;
  ERR_clear_error();
  EXPECT_EQ(CTLOG_new_from_base64(nullptr, key_of("go-ec").c_str(), "x"), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_CT, ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT), ""}));
  // Three ways to have no key: text outside the base64 alphabet, base64 that decodes to bytes that
  // are no key, and no text. Lower layers may queue errors first, so only the newest reason is
  // compared.
  for (const char *bad : {"!!!!", "AAAA", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(CTLOG_new_from_base64(&log, bad, "x"), 0);
    const auto reasons = ct_reasons();
    ASSERT_FALSE(reasons.empty());
    EXPECT_EQ(reasons.back(), CT_R_LOG_CONF_INVALID_KEY);
  }
  // The same pointer went through the three failed calls, and none of them may have set it.
  EXPECT_EQ(log, nullptr);
}

TEST(CtLog, AnEmptyStoreFindsNoLog) {
  StorePtr store(CTLOG_STORE_new());
  ASSERT_NE(store, nullptr);
  const Bytes ec = id_of("go-ec");
  EXPECT_EQ(CTLOG_STORE_get0_log_by_id(store.get(), ec.data(), ec.size()), nullptr);
}

// Gives each test a task, an empty folder as the volume Quorix:, the vector lists as Work:, and an
// empty store. GoogleTest builds a new fixture for each test, so no logs carry over from one to
// the next.
class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    // The host's own setting would reach the task's environment.
    if (const char *v = std::getenv("CTLOG_FILE")) host_value_ = v;
    ::unsetenv("CTLOG_FILE");
    // Comes after the host variable is removed, because the task takes over the environment it
    // finds.
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    const std::string lists = std::string(QUORIX_VECTORS_DIR) + "/ct/lists/";
    qx_dos_set_volumes(("Quorix=" + folder_.path().string() + "/;Work=" + lists).c_str());
    ERR_clear_error();
  }
  void TearDown() override {
    // The variable is removed while the task still exists; the host's own value comes back only
    // after the task is cleaned up.
    IDOS->DeleteVar(IDOS, "CTLOG_FILE", GVF_LOCAL_ONLY);
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
    frame_task_cleanup(nullptr);
    if (!host_value_.empty()) ::setenv("CTLOG_FILE", host_value_.c_str(), 1);
  }

  qtest::TempFolder folder_{"qx_ct_logs"};
  std::string host_value_;
  StorePtr store_{CTLOG_STORE_new()};
};

TEST_F(LogFiles, EachFileLoadsItsGoodLogsAndReportsEachBadOne) {
  struct Case {
    const char *file;
    int result;
    std::vector<std::string> found;  // names by log, "-" for none
    // The expected reasons are in the order queued: one for each bad entry, then
    // CT_R_LOG_CONF_INVALID for the file as a whole. bad_entries.cnf thus gives three entry
    // reasons and a final one.
    std::vector<int> reasons;
  } cases[] = {
      {"Work:blanks.cnf", 1, {"EC log", "RSA log", "-"}, {}},
      {"Work:missing_key.cnf", 0, {"EC log", "RSA log", "-"}, {CT_R_LOG_CONF_MISSING_KEY, CT_R_LOG_CONF_INVALID}},
      {"Work:bad_entries.cnf",
       0,
       {"EC log", "RSA log", "-"},
       {CT_R_LOG_CONF_MISSING_DESCRIPTION, CT_R_LOG_CONF_INVALID_KEY, CT_R_LOG_CONF_MISSING_DESCRIPTION,
        CT_R_LOG_CONF_INVALID}},
      {"Work:no_enabled.cnf", 0, {"-", "-", "-"}, {CT_R_LOG_CONF_INVALID}},
      {"Work:absent.cnf", 0, {"-", "-", "-"}, {CT_R_LOG_CONF_INVALID}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    // A new store for each file, so the logs found can only come from that file.
    StorePtr store(CTLOG_STORE_new());
    // Result 0 does not mean an empty store: missing_key.cnf reports failure, yet both of its good
    // logs are found afterwards.
    EXPECT_EQ(CTLOG_STORE_load_file(store.get(), c.file), c.result);
    // Taken before the lookups below, so only errors queued by the loading are in it.
    auto reasons = ct_reasons();
    // A file that cannot be read is also reported by the configuration
    // reader; the CT reasons are what this module adds.
    std::erase_if(reasons, [](int r) { return r < 0; });
    EXPECT_EQ(reasons, c.reasons);
    EXPECT_EQ(names(store.get(), {"go-ec", "go-rsa", "go-ec2"}), c.found);
  }
}

TEST_F(LogFiles, OfTwoLogsWithOneKeyTheFirstLoadedIsFound) {
  ASSERT_EQ(CTLOG_STORE_load_file(store_.get(), "Work:same_key.cnf"), 1);
  EXPECT_EQ(names(store_.get(), {"go-ec"}), std::vector<std::string>{"first"});
  // A prefix of the ID finds it too; an ID longer than 32 bytes finds none.
  Bytes id = id_of("go-ec");
  // Only the first 8 bytes are passed, and the comparison covers just as many.
  EXPECT_STREQ(CTLOG_get0_name(CTLOG_STORE_get0_log_by_id(store_.get(), id.data(), 8)), "first");
  id.push_back(0);
  // 33 bytes: the first 32 still match, so the length alone causes the miss.
  EXPECT_EQ(CTLOG_STORE_get0_log_by_id(store_.get(), id.data(), id.size()), nullptr);
  id[0] ^= 1;
  // Back to 32 bytes but with one bit of the first byte flipped, so now the content causes the
  // miss.
  EXPECT_EQ(CTLOG_STORE_get0_log_by_id(store_.get(), id.data(), 32), nullptr);
}

TEST_F(LogFiles, TheDefaultFileIsCtlogFileOrTheOneInTheToolkitsFolder) {
  // The folder behind Quorix: is still empty and CTLOG_FILE is unset, so there is no default file
  // to read.
  EXPECT_EQ(CTLOG_STORE_load_default_file(store_.get()), 0);
  EXPECT_EQ(ct_reasons().back(), CT_R_LOG_CONF_INVALID);
  fs::copy_file(std::string(QUORIX_VECTORS_DIR) + "/ct/lists/default.cnf", folder_.path() / "ct_log_list.cnf");
  // The same store loads the file once it is there, so the failed attempt did not spoil it.
  EXPECT_EQ(CTLOG_STORE_load_default_file(store_.get()), 1);
  EXPECT_EQ(names(store_.get(), {"go-ec2", "go-ec"}), (std::vector<std::string>{"second EC log", "-"}));

  // ct_log_list.cnf is still in the folder, so this shows that the variable takes precedence over
  // it.
  ASSERT_NE(IDOS->SetVar(IDOS, "CTLOG_FILE", "Work:same_key.cnf", -1, GVF_LOCAL_ONLY), DOSFALSE);
  // A new store is needed: the first one already holds go-ec2, which must be missing here to prove
  // that the default file was not read as well.
  StorePtr other(CTLOG_STORE_new());
  EXPECT_EQ(CTLOG_STORE_load_default_file(other.get()), 1);
  EXPECT_EQ(names(other.get(), {"go-ec2", "go-ec"}), (std::vector<std::string>{"-", "first"}));
}

}  // namespace
