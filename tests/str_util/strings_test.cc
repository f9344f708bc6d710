/*
 * Checks the string helpers: copies, bounded copying and comparing, number parsing, and the texts
 * and per-task word for error numbers. Most tests walk a table of inputs with expected results.
 * The copy tests let an allocation fail on purpose and then read the error record to see which
 * file and line it names. The tests that read the toolkit error number first register the calling
 * task and unregister it afterwards, because that number belongs to the task.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "frame/macro_forms.h"
#include "frame/task_entries.h"
#include "include/internal/rt_errno.h"
#include "include/internal/str_util.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "platform/common/amiga_types.h"

namespace {

// The newest error's code, file and line, then an empty queue.
struct Recorded {
  uint32_t code = 0;
  std::string file;
  int line = 0;
};
Recorded newest_error() {
  Recorded r;
  const char *file = nullptr;
  r.code = ERR_peek_last_error_line(&file, &r.line);
  // The name is copied before the queue is cleared, because the pointer may refer to storage held
  // by the error record.
  if (file != nullptr) r.file = file;
  ERR_clear_error();
  return r;
}

// Fails the next system operation only (the copy's allocation), so that the
// error record can still keep its own copy of the file name.
class NextAllocationFails {
 public:
  NextAllocationFails() {
    ERR_clear_error();  // the task's error state exists before memory runs out
    qx_fault_arm(0);
  }
  // Runs at the end of the scope, also when an ASSERT leaves the test early, so an unused fault
  // cannot hit a later test.
  ~NextAllocationFails() { qx_fault_disarm(); }
};

TEST(Copies, CopyTextsAndBytesExactly) {
  char *s = CRYPTO_strdup("quorix", __FILE__, __LINE__);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "quorix");
  KRVN_free(s);

  // The count is an upper limit, not a length to be read: a limit of 10 on "abc" copies three
  // characters. A limit of 0 still gives an allocated empty text, not null.
  struct {
    const char *text;
    size_t n;
    const char *want;
  } cases[] = {{"abcdef", 3, "abc"}, {"abc", 10, "abc"}, {"abc", 0, ""}, {"", 4, ""}};
  for (const auto &c : cases) {
    char *t = CRYPTO_strndup(c.text, c.n, __FILE__, __LINE__);
    ASSERT_NE(t, nullptr) << c.text << " " << c.n;
    EXPECT_STREQ(t, c.want) << c.text << " " << c.n;
    KRVN_free(t);
  }

  // The zero bytes at both ends show that the copy goes by the count and does not stop at a
  // terminator.
  const unsigned char bytes[] = {0, 1, 0xFF, 0};
  auto *m = static_cast<unsigned char *>(CRYPTO_memdup(bytes, sizeof bytes, __FILE__, __LINE__));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::memcmp(m, bytes, sizeof bytes), 0);
  KRVN_free(m);
}

TEST(Copies, RefuseWhatCannotBeCopied) {
  EXPECT_EQ(CRYPTO_strdup(nullptr, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(CRYPTO_strndup(nullptr, 3, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(CRYPTO_memdup(nullptr, 3, __FILE__, __LINE__), nullptr);
  const char one = 'x';
  // Refused on the size alone: nothing of the (short) source is read.
  EXPECT_EQ(CRYPTO_memdup(&one, 0x7FFFFFFF, __FILE__, __LINE__), nullptr);
}

TEST(Copies, AFailedAllocationIsRecordedAgainstTheCallersFileAndLine) {
  NextAllocationFails no_memory;
  // The file and line are made up so that they cannot be confused with this test's own position.
  // The record must carry what the caller passed.
  EXPECT_EQ(CRYPTO_strdup("abc", "caller/file", 77), nullptr);
  Recorded r = newest_error();
  EXPECT_EQ(r.code, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_MALLOC_FAILURE));
  EXPECT_EQ(r.file, "caller/file");
  EXPECT_EQ(r.line, 77);
}

// The macro-form slots fix the file and line that a failure names.
TEST(Copies, MacroFormSlotsPassTheirFixedFileAndLine) {
  // The slots are called directly, so the interface they expect is built here, with the current
  // data base in its environment pointer.
  Interface iface{};
  iface.Data.EnvironmentPointer = reinterpret_cast<APTR>(krvn::data::current_base());

  // A plain success comes first, to show that the interface set up above works before failures are
  // provoked through it.
  char *s = frame::macro::strndup_entry(&iface, "abcdef", 2);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "ab");
  KRVN_free(s);

  // The three forms share one file name but have different lines, so the line tells which of them
  // failed. The lambdas give the different return types one signature.
  struct {
    const char *what;
    void *(*call)(Interface *);
    int line;
  } forms[] = {
      {"strdup", [](Interface *i) -> void * { return frame::macro::strdup_entry(i, "abc"); }, 2846},
      {"memdup", [](Interface *i) { return frame::macro::memdup_entry(i, "abc", 3); }, 19765},
      {"strndup", [](Interface *i) -> void * { return frame::macro::strndup_entry(i, "abc", 3); },
       19800},
  };
  for (const auto &f : forms) {
    // Declared inside the loop so that each round starts with an empty queue and a newly armed
    // fault. Only one operation fails, which leaves the recording of the error itself able to
    // work.
    NextAllocationFails no_memory;
    EXPECT_EQ(f.call(&iface), nullptr) << f.what;
    Recorded r = newest_error();
    EXPECT_EQ(r.file, "src/quorix_glue") << f.what;
    EXPECT_EQ(r.line, f.line) << f.what;
  }
}

TEST(BoundedTexts, StrnlenStopsAtTheMaximum) {
  EXPECT_EQ(KORVANE_strnlen("abcdef", 3), 3u);
  EXPECT_EQ(KORVANE_strnlen("ab", 3), 2u);
  EXPECT_EQ(KORVANE_strnlen("ab", 0), 0u);
  // No terminator follows these four characters, so the scan must end at the maximum and not look
  // at a fifth.
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(KORVANE_strnlen(unterminated, sizeof unterminated), 4u);
}

TEST(BoundedTexts, StrlcpyTruncatesTerminatesAndReportsTheSourceLength) {
  // The result is the full length of the source, whatever was stored: "abcdef" into 4 places
  // stores "abc" and returns 6. A caller detects truncation by a result not below the size. A size
  // of 0 leaves no room even for the terminator, so nothing is written.
  struct {
    const char *src;
    size_t size;
    const char *want;  // null: the destination stays untouched
  } cases[] = {
      {"abcdef", 4, "abc"}, {"abc", 4, "abc"}, {"abcd", 4, "abc"},
      {"", 4, ""},          {"abcdef", 1, ""}, {"abcdef", 0, nullptr},
  };
  for (const auto &c : cases) {
    char dst[8];
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(KORVANE_strlcpy(dst, c.src, c.size), std::strlen(c.src)) << c.src << " " << c.size;
    if (c.want == nullptr) {
      EXPECT_EQ(dst[0], '#');
      continue;
    }
    EXPECT_STREQ(dst, c.want) << c.src << " " << c.size;
    // Every byte from the stated size onward must keep its fill, which catches a terminator placed
    // one too far.
    for (size_t i = c.size; i < sizeof dst; ++i) EXPECT_EQ(dst[i], '#') << "wrote past the size";
  }
}

TEST(BoundedTexts, StrlcatAppendsWithinTheSize) {
  // The size is that of the whole destination, including the text already in it. The result is the
  // length a full join would have: "abc" and "defgh" in 6 places give "abcde" and return 3 + 5 =
  // 8.
  struct {
    const char *dst, *src;
    size_t size;
    const char *want;
    size_t result;
  } cases[] = {
      {"abc", "def", 8, "abcdef", 6}, {"abc", "defgh", 6, "abcde", 8}, {"abc", "def", 4, "abc", 6},
      {"", "def", 3, "de", 3},        {"abc", "", 8, "abc", 3},
  };
  for (const auto &c : cases) {
    char buf[16];
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, c.dst);
    EXPECT_EQ(KORVANE_strlcat(buf, c.src, c.size), c.result) << c.dst << "+" << c.src;
    EXPECT_STREQ(buf, c.want) << c.dst << "+" << c.src;
  }
}

TEST(BoundedTexts, StrlcatLeavesADestinationWithoutTerminatorAlone) {
  char buf[4] = {'w', 'x', 'y', 'z'};
  // With no terminator inside the size there is no place to append. The size then counts as the
  // destination's length, giving 4 + 2 = 6.
  EXPECT_EQ(KORVANE_strlcat(buf, "ab", sizeof buf), sizeof buf + 2);
  EXPECT_EQ(std::memcmp(buf, "wxyz", 4), 0);
}

// Reduces a comparison to -1, 0 or 1, because the tables fix only its direction and not its
// amount.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(CaseInsensitive, ComparesAsciiLettersOnly) {
  // "[" and "{", like "@" and "`", differ by 0x20 just as upper and lower case letters do, so
  // folding by that bit alone would wrongly make them equal. The pair 0xC4 and 0xE4 has the same
  // distance and must stay different too.
  struct {
    const char *a, *b;
    int want;
  } cases[] = {
      {"ABC", "abc", 0},       {"ABC", "abd", -1},  {"abd", "ABC", 1},      {"", "", 0},
      {"ab", "abc", -1},       {"abc", "AB", 1},    {"[", "{", -1},         {"@", "`", -1},
      {"\xC4", "\xE4", -1},    {"\xC4", "\xC4", 0}, {"Zebra", "zEBRA", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sign(KORVANE_strcasecmp(c.a, c.b)), c.want) << c.a << " vs " << c.b;
  // Bytes above 127 compare as the unsigned values they are.
  EXPECT_EQ(KORVANE_strcasecmp("\xC4", "\xE4"), 0xC4 - 0xE4);
  // This pair shows the sign handling: 97 - 228 is -131, whereas a signed char would read 0xE4 as
  // -28 and give +125. The pair above differs by -32 either way.
  EXPECT_EQ(KORVANE_strcasecmp("a", "\xE4"), 'a' - 0xE4);
}

TEST(CaseInsensitive, BoundedFormStopsAfterNCharacters) {
  // The limit may end the comparison before a difference: "ab" and "abc" are equal over 2
  // characters, but at the third the terminator sorts lower. A large limit does not read past the
  // terminators.
  struct {
    const char *a, *b;
    size_t n;
    int want;
  } cases[] = {
      {"abcX", "ABCy", 3, 0}, {"abcX", "ABCy", 4, -1}, {"ab", "abc", 2, 0},
      {"ab", "abc", 3, -1},   {"x", "y", 0, 0},        {"Same", "sAME", 100, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sign(KORVANE_strncasecmp(c.a, c.b, c.n)), c.want) << c.a << " " << c.b << " " << c.n;
}

TEST(NumberParsing, AcceptsOnlyWholeUnsignedNumbersThatFit) {
  // The largest value accepted is 4294967295, even where unsigned long is wider. Base 0 takes the
  // base from the prefix, so "017" is 15, and bases 1 and 37 are refused. Leading spaces and a
  // plus sign pass, but a minus sign fails, although the standard strtoul would take it and
  // negate. With no end pointer, the number must reach the end of the text.
  struct {
    const char *text;
    int base;
    int ok;
    unsigned long value;
  } cases[] = {
      {"12", 10, 1, 12},
      {"0", 10, 1, 0},
      {"4294967295", 10, 1, 4294967295ul},
      {"4294967296", 10, 0, 0},
      {"99999999999999999999", 10, 0, 0},
      {"0x1F", 0, 1, 31},
      {"0x1f", 16, 1, 31},
      {"1f", 16, 1, 31},
      {"017", 0, 1, 15},
      {"17", 0, 1, 17},
      {"  42", 10, 1, 42},
      {"+7", 10, 1, 7},
      {"zz", 36, 1, 36 * 35 + 35},
      {"-1", 10, 0, 0},
      {" -1", 10, 0, 0},
      {"", 10, 0, 0},
      {"x", 10, 0, 0},
      {"12x", 10, 0, 0},
      {"12 ", 10, 0, 0},
      {"12", 1, 0, 0},
      {"12", 37, 0, 0},
  };
  for (const auto &c : cases) {
    unsigned long v = 12345;
    int ok = KORVANE_strtoul(c.text, nullptr, c.base, &v);
    EXPECT_EQ(ok, c.ok) << '"' << c.text << "\" base " << c.base;
    // The value is compared only when both sides report success. A mismatch was already reported
    // above, and a refused text has no value to check.
    if (ok && c.ok) {
      EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(NumberParsing, WithAnEndPointerTrailingTextIsAllowed) {
  // The same text fails in the table above, where no end pointer is passed. Asking for the end
  // makes the caller responsible for what follows the number.
  const char *text = "12x";
  char *end = nullptr;
  unsigned long v = 0;
  ASSERT_EQ(KORVANE_strtoul(text, &end, 10, &v), 1);
  EXPECT_EQ(v, 12u);
  EXPECT_EQ(end, text + 2);

  // Nothing consumed fails, and the end pointer is left at the text.
  const char *none = "abc";
  EXPECT_EQ(KORVANE_strtoul(none, &end, 10, &v), 0);
  EXPECT_EQ(end, none);
  // A lone "0x" is the number 0 followed by "x".
  const char *hex = "0xg";
  ASSERT_EQ(KORVANE_strtoul(hex, &end, 16, &v), 1);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(end, hex + 1);
}

// The toolkit errno is the calling task's own: these tests register the
// task, as a program does before it reads error numbers.
class ToolkitErrno : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body, so no test reads the number of an
  // unregistered task.
  void SetUp() override { ASSERT_EQ(frame_task_init(nullptr, nullptr), 0); }
  void TearDown() override { frame_task_cleanup(nullptr); }
};

TEST_F(ToolkitErrno, OverflowAndBadBasesReportThroughIt) {
  unsigned long v = 0;
  char *end = nullptr;
  const char *big = "4294967296";
  EXPECT_EQ(KORVANE_strtoul(big, &end, 10, &v), 0);
  EXPECT_EQ(rt_get_toolkit_errno(), KRVN_ERANGE);
  EXPECT_EQ(end, big) << "an overflow consumes nothing";

  EXPECT_EQ(KORVANE_strtoul("1", nullptr, 99, &v), 0);
  EXPECT_EQ(rt_get_toolkit_errno(), KRVN_EINVAL);

  // The success must come after the two failures and before the refused calls: it shows that the
  // old number is cleared, and it sets the zero that those calls have to leave in place.
  ASSERT_EQ(KORVANE_strtoul("1", nullptr, 10, &v), 1);
  EXPECT_EQ(rt_get_toolkit_errno(), 0) << "a success clears it";

  EXPECT_EQ(KORVANE_strtoul(nullptr, nullptr, 10, &v), 0);
  EXPECT_EQ(KORVANE_strtoul("1", nullptr, 10, nullptr), 0);
  EXPECT_EQ(rt_get_toolkit_errno(), 0) << "refused arguments leave no number";
}

// Another task's error operations copy that task's own number into its
// own word; the number this task's failed parse left stays where it was.
TEST_F(ToolkitErrno, AnotherTasksErrorOperationsLeaveItAlone) {
  unsigned long v = 0;
  // Leaves KRVN_ERANGE in this task's word. It must happen before the other task runs, since the
  // last line checks that the number survived.
  ASSERT_EQ(KORVANE_strtoul("4294967296", nullptr, 10, &v), 0);
  int32_t other_word = 0;
  // The thread acts as a second task with its own registration. Its word is read before the
  // cleanup, and the join ends the thread before other_word is used here.
  std::thread([&] {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    rt_set_errno(7);
    ERR_clear_error();
    other_word = rt_get_toolkit_errno();
    frame_task_cleanup(nullptr);
  }).join();
  EXPECT_EQ(other_word, 7) << "the error queue copies the task's number";
  EXPECT_EQ(rt_get_toolkit_errno(), KRVN_ERANGE);
}

TEST_F(ToolkitErrno, DirectoryListingIsNotAvailableAndSaysSo) {
  KORVANE_DIR_CTX *ctx = nullptr;
  EXPECT_EQ(KORVANE_DIR_read(&ctx), nullptr);
  EXPECT_EQ(rt_get_toolkit_errno(), 22);
  // Reset in between, so that the 22 seen after KORVANE_DIR_end is the one that call set and not a
  // leftover from the read.
  rt_set_toolkit_errno(0);
  EXPECT_EQ(KORVANE_DIR_end(&ctx), 0);
  EXPECT_EQ(rt_get_toolkit_errno(), 22);
}

TEST(ErrorTexts, CopiesTheRuntimesTextCutToFit) {
  char buf[64];
  ASSERT_EQ(krvn_strerror_r(22, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Invalid argument");
  // The platform's numbering, not the host's: 63 and 79 are BSD numbers.
  ASSERT_EQ(krvn_strerror_r(63, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "File name too long");
  ASSERT_EQ(krvn_strerror_r(79, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "Inappropriate file type or format");

  // Five places hold four characters and the terminator, so the text is cut to "No s" and the call
  // still succeeds. A size of 1 would leave no room for any character and fails, as do zero,
  // negative and unknown numbers.
  char small[5];
  ASSERT_EQ(krvn_strerror_r(2, small, sizeof small), 1);
  EXPECT_STREQ(small, "No s");

  EXPECT_EQ(krvn_strerror_r(2, buf, 1), 0);
  EXPECT_EQ(krvn_strerror_r(0, buf, sizeof buf), 0);
  EXPECT_EQ(krvn_strerror_r(-5, buf, sizeof buf), 0);
  EXPECT_EQ(krvn_strerror_r(100000, buf, sizeof buf), 0);
}

}  // namespace
