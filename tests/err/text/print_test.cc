/*
 * Checks the printing of the queue through a callback: one line for each error, oldest first, each
 * error leaving the queue as it is printed. The collector keeps the lines and can ask for an early
 * stop, after which the tests look at what is still queued.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "include/internal/err_texts.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

struct Printed {
  std::vector<std::string> lines;
  int stop_after = 1000;
};

// Copies the line, since only str and len describe it, and answers 0 once stop_after lines are in.
// With stop_after = 1 the first call already ends the printing.
int collect(const char *str, size_t len, void *u) {
  auto *p = static_cast<Printed *>(u);
  p->lines.emplace_back(str, len);
  return static_cast<int>(p->lines.size()) < p->stop_after ? 1 : 0;
}

void raise(int lib, int reason, const char *file, int line, const char *func, const char *data) {
  ERR_new();
  ERR_set_debug(file, line, func);
  if (data != nullptr)
    ERR_set_error(lib, reason, "%s", data);
  else
    ERR_set_error(lib, reason, nullptr);
}

// Rebuilds the start of a printed line: the thread id cut to its low 32 bits, as eight hex digits
// and a colon. That is 9 characters, well inside the 16 bytes.
std::string task_prefix() {
  auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(CRYPTO_THREAD_get_current_id()));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X:", id);
  return buf;
}

struct PrintErrors : ::testing::Test {
  void SetUp() override {
    ASSERT_EQ(krvn_err_load_crypto_strings(), 1);
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }
};

TEST_F(PrintErrors, OneLinePerErrorOldestFirstThenTheQueueIsEmpty) {
  raise(ERR_LIB_BN, 100, "crypto/bn/bn_div", 42, "BN_div", "divisor 0");
  raise(ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE, "crypto/mem", 7, "CRYPTO_malloc", nullptr);
  Printed p;
  ERR_print_errors_cb(collect, &p);
  const std::string id = task_prefix();
  ASSERT_EQ(p.lines.size(), 2u);
  EXPECT_EQ(p.lines[0], id + "error:01800064:bignum routines:BN_div:arg2 lt arg3:crypto/bn/bn_div:42:divisor 0\n");
  EXPECT_EQ(p.lines[1], id + "error:078C0100:common Brenlow routines:CRYPTO_malloc:malloc failure:crypto/mem:7:\n")
      << "an error without a data text prints an empty one";
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(PrintErrors, ACallbackAnsweringZeroLeavesTheRestQueued) {
  raise(ERR_LIB_EVP, 100, "a", 1, "f1", nullptr);
  raise(ERR_LIB_EVP, 101, "b", 2, "f2", nullptr);
  raise(ERR_LIB_EVP, 103, "c", 3, "f3", nullptr);
  Printed p;
  p.stop_after = 1;
  ERR_print_errors_cb(collect, &p);
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_NE(p.lines[0].find(":bad decrypt:a:1:"), std::string::npos) << p.lines[0];
  // The error handed to the refusing callback is gone all the same: 100 was printed, so 101 is now
  // the oldest and 103 still the newest.
  EXPECT_EQ(ERR_peek_error(), ERR_PACK(ERR_LIB_EVP, 0, 101));
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_EVP, 0, 103));
}

TEST_F(PrintErrors, NoErrorsNoCalls) {
  Printed p;
  ERR_print_errors_cb(collect, &p);
  EXPECT_TRUE(p.lines.empty());
}

TEST_F(PrintErrors, ALongDataTextIsCutToTheLine) {
  std::string data(5000, 'x');
  raise(ERR_LIB_BN, 100, "f", 1, "g", data.c_str());
  Printed p;
  ERR_print_errors_cb(collect, &p);
  ASSERT_EQ(p.lines.size(), 1u);
  // The 5,000 characters exceed the line, and the intact prefix shows that the front of the line
  // survives the cut.
  EXPECT_LE(p.lines[0].size(), 4095u);
  EXPECT_EQ(p.lines[0].rfind(task_prefix() + "error:01800064:", 0), 0u);
}

}  // namespace
