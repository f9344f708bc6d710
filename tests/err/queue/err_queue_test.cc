/*
 * Exercises the error queue through its public calls: errors are recorded, then read back from the
 * oldest or the newest end, popped, marked and given texts. A record is opened with ERR_new and
 * filled in by the calls after it, so the order of those calls matters throughout. Reading with a
 * get call removes the oldest record, while a peek leaves it in place. All tests work on the same
 * queue, which the fixture empties before and after each one. The last tests go below the public
 * calls, to the variable-argument slots and to failing allocation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "frame/err_slots.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "include/internal/err.h"

namespace {

class ErrQueue : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  // The allocation fault is switched off here as well, so a test that stops early cannot leave
  // later ones without memory.
  void TearDown() override {
    qx_fault_set("alloc", 0);
    ERR_clear_error();
  }
  // Records an error of library 9 with the given reason and location.
  static void raise(int reason, const char *file = "m/f", int line = 1, const char *func = "fn") {
    // ERR_new opens the record that the next two calls fill in. Without it they would write over
    // the newest record already there.
    ERR_new();
    ERR_set_debug(file, line, func);
    ERR_set_error(9, reason, nullptr);
  }
  static uint32_t code(int reason) { return ERR_PACK(9, 0, reason); }
};

TEST_F(ErrQueue, PackingFollowsTheLayout) {
  // An ordinary code is the library shifted left by 23 bits plus a 23-bit reason: 41 gives
  // 0x14800000, and reason 100 adds 0x64. A system error sets the top bit and uses the other 31
  // for its reason, and its library reads back as 2.
  struct Case {
    int lib, reason;
    uint32_t packed;
    int get_lib, get_reason;
  } const cases[] = {
      {ERR_LIB_SYS, 5, 0x80000005u, 2, 5},
      {ERR_LIB_SYS, 0x7FFFFFFF, 0xFFFFFFFFu, 2, 0x7FFFFFFF},
      {ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE, 0x078C0100u, 15, 0xC0100},
      {ERR_LIB_BN, 0, 0x01800000u, 3, 0},
      {41, 100, 0x14800064u, 41, 100},
      {0x1FF, 0xFFFFFFF, 0x7FFFFFFFu, 0xFF, 0x7FFFFF},  // both fields cut to their width
  };
  for (const Case &c : cases) {
    // This opens a record with reason 0, and the direct call after it replaces the code in that
    // same record, so one read per round takes it out.
    raise(0);
    ERR_set_error(c.lib, c.reason, nullptr);
    uint32_t e = ERR_get_error();
    EXPECT_EQ(e, c.packed) << c.lib << "/" << c.reason;
    EXPECT_EQ(e, ERR_PACK(c.lib, 0, c.reason));
    EXPECT_EQ(ERR_GET_LIB(e), c.get_lib);
    EXPECT_EQ(ERR_GET_REASON(e), c.get_reason);
  }
  EXPECT_TRUE(ERR_FATAL_ERROR(0x078C0100u));
  EXPECT_FALSE(ERR_FATAL_ERROR(ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_PASSED_INVALID_ARGUMENT)));
  // The bits 0xC0000 that mark the allocation failure above as fatal are here simply part of the
  // system error's number.
  EXPECT_FALSE(ERR_FATAL_ERROR(0x800C0000u)) << "a system error has no flags";
}

TEST_F(ErrQueue, SixteenRecordsInARowKeepFifteen) {
  // Reasons 101 to 116 go in. The sixteenth pushes out the oldest, 101, so 102 to 116 remain.
  for (int i = 1; i <= 16; ++i) raise(100 + i);
  EXPECT_EQ(ERR_count_to_mark(), 15);
  for (int i = 2; i <= 16; ++i) EXPECT_EQ(ERR_get_error(), code(100 + i)) << "oldest first";
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(ErrQueue, ReadersSeeOldestOrNewestAndPopRemoves) {
  EXPECT_EQ(ERR_get_error(), 0u);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  raise(101, "first/file", 10, "first_fn");
  raise(102, nullptr, 20, nullptr);
  const char *file = nullptr, *func = nullptr;
  int line = 0;
  EXPECT_EQ(ERR_peek_error_line(&file, &line), code(101));
  EXPECT_STREQ(file, "first/file");
  EXPECT_EQ(line, 10);
  EXPECT_EQ(ERR_peek_error_func(&func), code(101));
  EXPECT_STREQ(func, "first_fn");
  // Peeking at the last error reads the other end of the queue, and a null file or function comes
  // back as an empty string and not as null.
  EXPECT_EQ(ERR_peek_last_error_line(&file, &line), code(102));
  EXPECT_STREQ(file, "") << "recorded without a file";
  EXPECT_EQ(line, 20);
  EXPECT_EQ(ERR_peek_last_error_func(&func), code(102));
  EXPECT_STREQ(func, "");
  EXPECT_EQ(ERR_get_error_line(&file, &line), code(101));
  EXPECT_STREQ(file, "first/file") << "a popped record's texts stay readable";
  EXPECT_EQ(ERR_peek_error(), code(102));
  EXPECT_EQ(ERR_pop(), 1);
  EXPECT_EQ(ERR_pop(), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ErrQueue, MarksStackAndPopToTheNewest) {
  EXPECT_EQ(ERR_set_mark(), 0) << "an empty queue cannot be marked";
  EXPECT_EQ(ERR_pop_to_mark(), 0);
  raise(101);
  raise(102);
  EXPECT_EQ(ERR_count_to_mark(), 2) << "no mark: every error counts";
  EXPECT_EQ(ERR_set_mark(), 1);
  raise(103);
  EXPECT_EQ(ERR_set_mark(), 1);
  raise(104);
  raise(105);
  // Only 104 and 105 lie above the newest mark, which sits on 103. Once that mark is cleared the
  // next one down is on 102, so 103 counts too and the result is 3.
  EXPECT_EQ(ERR_count_to_mark(), 2);
  EXPECT_EQ(ERR_clear_last_mark(), 1);
  EXPECT_EQ(ERR_count_to_mark(), 3) << "the inner mark is gone, the errors stay";
  // Drops 105, 104 and 103, stops at 102 and takes its mark away. The next call finds no mark, so
  // it empties the queue and returns 0.
  EXPECT_EQ(ERR_pop_to_mark(), 1);
  EXPECT_EQ(ERR_peek_last_error(), code(102));
  EXPECT_EQ(ERR_pop_to_mark(), 0) << "the mark was used up; the errors before it go too";
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(ERR_clear_last_mark(), 0);
}

TEST_F(ErrQueue, AMarkCanBeStackedOnOneRecord) {
  raise(101);
  // Marks on a record are counted, so nested callers may each set one on the same error. The first
  // pop removes 102 and uses one mark, the second removes 103 and uses the other, and 101 survives
  // both.
  EXPECT_EQ(ERR_set_mark(), 1);
  EXPECT_EQ(ERR_set_mark(), 1);
  raise(102);
  EXPECT_EQ(ERR_pop_to_mark(), 1);
  raise(103);
  EXPECT_EQ(ERR_pop_to_mark(), 1);
  EXPECT_EQ(ERR_get_error(), code(101));
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(ErrQueue, ConstantTimeClearingHidesOnlyWhenAsked) {
  raise(101);
  raise(102);
  err_clear_last_constant_time(0);
  EXPECT_EQ(ERR_peek_last_error(), code(102));
  // Any value other than 0 clears the newest record, negative ones included.
  err_clear_last_constant_time(-7);
  EXPECT_EQ(ERR_peek_last_error(), code(101));
  EXPECT_EQ(ERR_get_error(), code(101));
  EXPECT_EQ(ERR_get_error(), 0u);

  raise(103);
  raise(104);
  EXPECT_EQ(ERR_pop(), 1);
  err_clear_last_constant_time(1);  // the oldest now
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(ErrQueue, DataTextsAreFormattedAndGrowByAppending) {
  ERR_new();
  ERR_set_debug("f", 1, "g");
  ERR_set_error(9, 101, "n=%d s=%s", 42, "x");
  const char *data;
  int flags;
  EXPECT_EQ(ERR_peek_last_error_data(&data, &flags), code(101));
  EXPECT_STREQ(data, "n=42 s=x");
  EXPECT_EQ(flags, ERR_TXT_MALLOCED | ERR_TXT_STRING);

  std::string long_text(300, 'y');
  // The cast matters: the arguments are variable, so the null has to arrive with the type the
  // callee reads. It shows up in the text as <NULL>.
  ERR_add_error_data(3, "; more", static_cast<const char *>(nullptr), long_text.c_str());
  EXPECT_EQ(ERR_peek_last_error_data(&data, &flags), code(101));
  EXPECT_EQ(std::string(data), "n=42 s=x; more<NULL>" + long_text);
  EXPECT_EQ(flags, ERR_TXT_MALLOCED | ERR_TXT_STRING);

  raise(102);
  ERR_add_error_data(2, "on a ", "bare record");
  EXPECT_EQ(ERR_peek_last_error_data(&data, &flags), code(102));
  EXPECT_STREQ(data, "on a bare record");

  std::string huge(3000, 'z');
  ERR_new();
  ERR_set_error(9, 103, "%s", huge.c_str());
  EXPECT_EQ(ERR_peek_last_error_data(&data, &flags), code(103));
  // One byte of the limit is kept for the terminator.
  EXPECT_EQ(std::string(data), huge.substr(0, ERR_MAX_DATA_SIZE - 1)) << "cut to the data size";
}

TEST_F(ErrQueue, AMissingTextReadsEmptyWithoutFlags) {
  raise(101);
  // Both outputs start with values that cannot be right, so the test shows that they are written
  // even when there is no text.
  const char *data = "unset";
  int flags = -1;
  EXPECT_EQ(ERR_peek_error_data(&data, &flags), code(101));
  EXPECT_STREQ(data, "");
  EXPECT_EQ(flags & ERR_TXT_STRING, 0) << "nothing to print";
}

TEST_F(ErrQueue, CallersTextAndOwnership) {
  raise(101);
  static char borrowed[] = "borrowed text";
  // Without the malloced flag the queue only keeps the pointer, so the text must live as long as
  // the record uses it.
  ERR_set_error_data(borrowed, ERR_TXT_STRING);
  const char *data;
  int flags;
  ERR_peek_error_data(&data, &flags);
  EXPECT_EQ(data, borrowed) << "the caller's own text, not a copy";
  EXPECT_EQ(flags, ERR_TXT_STRING);
  ERR_add_error_data(1, " and more");
  ERR_peek_error_data(&data, &flags);
  EXPECT_STREQ(data, " and more") << "a borrowed text is not appended to";
  EXPECT_STREQ(borrowed, "borrowed text");

  // The malloced flag hands the buffer over to the queue, so it has to come from the library's own
  // allocator. Its 6 bytes are the five letters and the terminator.
  auto *owned = static_cast<char *>(CRYPTO_malloc(6, __FILE__, __LINE__));
  ASSERT_NE(owned, nullptr);
  std::memcpy(owned, "owned", 6);
  ERR_set_error_data(owned, ERR_TXT_STRING | ERR_TXT_MALLOCED);
  ERR_peek_error_data(&data, &flags);
  EXPECT_EQ(data, owned);
  ERR_clear_error();  // the queue frees it when it is done with it
}

TEST_F(ErrQueue, TheRaisingMacrosRecordWhereAndWhat) {
  // The two raising lines must stay directly below this one, as the test expects them at line and
  // line + 1.
  int line = __LINE__ + 1;
  ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER);
  ERR_raise_data(ERR_LIB_BN, 102, "bits=%d", 7);
  const char *file, *func, *data;
  int got_line, flags;
  EXPECT_EQ(ERR_get_error_all(&file, &got_line, &func, &data, &flags),
            ERR_PACK(ERR_LIB_EVP, 0, ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_STREQ(file, KRVN_FILE);
  EXPECT_EQ(got_line, line);
  // GoogleTest puts the body of a test into a method of this name.
  EXPECT_STREQ(func, "TestBody");
  EXPECT_EQ(flags & ERR_TXT_STRING, 0);
  EXPECT_EQ(ERR_get_error_all(&file, &got_line, &func, &data, &flags), ERR_PACK(ERR_LIB_BN, 0, 102));
  EXPECT_EQ(got_line, line + 1);
  EXPECT_STREQ(data, "bits=7");
}

TEST_F(ErrQueue, TheVariableArgumentSlotsHandTheirArgumentsOn) {
  Interface self{};  // no environment: the implicit opener's data
  ERR_new();
  krvn::err::slot_set_error(&self, ERR_LIB_SSL, 123, "%s:%d", "slot", 5667);
  // The 2 counts the strings that follow. They are appended to the text formatted just before, so
  // "slot:5667" becomes "slot:5667+681".
  krvn::err::slot_add_error_data(&self, 2, "+", "681");
  const char *data;
  int flags;
  EXPECT_EQ(ERR_get_error_line_data(nullptr, nullptr, &data, &flags), ERR_PACK(ERR_LIB_SSL, 0, 123));
  EXPECT_STREQ(data, "slot:5667+681");
}

TEST_F(ErrQueue, WithoutMemoryTextsAndNamesAreLeftOut) {
  std::string long_text(2000, 'w');
  // The fault is set before the record is opened, so that the copies of the file and function
  // names fail as well as the text. The line number and the code need no memory and survive.
  qx_fault_set("alloc", 1);
  ERR_new();
  ERR_set_debug("some/file", 3, "fn");
  ERR_set_error(9, 101, nullptr);
  ERR_add_error_data(1, long_text.c_str());
  qx_fault_set("alloc", 0);
  const char *file, *func, *data;
  int line, flags;
  EXPECT_EQ(ERR_get_error_all(&file, &line, &func, &data, &flags), code(101)) << "the code itself is kept";
  EXPECT_STREQ(file, "");
  EXPECT_EQ(line, 3);
  EXPECT_STREQ(func, "");
  EXPECT_STREQ(data, "") << "a text that cannot grow is dropped";
}

}  // namespace
