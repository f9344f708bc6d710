/*
 * Drives the generic stream layer with small counting methods, so that a test can tell whether a
 * call reached the method, was stopped before it or had its result changed by a callback. The
 * probe functions share g_probe and the callbacks share g_seen; the BioCore fixture resets the
 * first along with the error queue, while tests that use callbacks reset the second themselves.
 * Other tests link streams into chains to follow searches, reference counts, retry state and
 * copies. Waiting is checked by counting recorded pauses, and debug output is read back from a
 * memory stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/time.h"
#include "include/internal/bio.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "tests/runtime/runtime_fixture.h"
#include "tests/support/err_records.h"

namespace {

// A probe kind: counts its calls and answers what the test sets.
struct Probe {
  int reads = 0, writes = 0, ctrls = 0, destroys = 0;
  // One answer shared by read, write and ctrl; destroy has its own fixed result.
  int result = 1;
};
Probe g_probe;

// Reports at most 4 bytes, so a request for 10 gives 4, and never touches the buffer, whose
// contents must not be checked. The count is stored even if the result is a failure.
int probe_read(BIO *, char *, size_t dlen, size_t *readbytes) {
  ++g_probe.reads;
  *readbytes = dlen < 4 ? dlen : 4;
  return g_probe.result;
}
// Claims to have taken all the bytes, also when the result is a failure; the counter test depends
// on that.
int probe_write(BIO *, const char *, size_t dlen, size_t *written) {
  ++g_probe.writes;
  *written = dlen;
  return g_probe.result;
}
long probe_ctrl(BIO *, int, long, void *) {
  ++g_probe.ctrls;
  return g_probe.result;
}
int probe_destroy(BIO *) {
  ++g_probe.destroys;
  return 1;
}
int failing_create(BIO *) { return 0; }

// Slots not set here stay null. Without a create function a new stream is ready for use, so a test
// that wants an uninitialised one has to clear the flag itself.
BIO_METHOD probe_method(int type) {
  BIO_METHOD m{};
  m.type = type;
  m.name = "probe";
  m.bread = probe_read;
  m.bwrite = probe_write;
  m.ctrl = probe_ctrl;
  m.destroy = probe_destroy;
  return m;
}

// Looks at the newest error without removing it.
uint32_t last_reason() { return static_cast<uint32_t>(ERR_GET_REASON(ERR_peek_last_error())); }

class BioCore : public ::testing::Test {
 protected:
  void SetUp() override {
    g_probe = Probe{};
    ERR_clear_error();
  }
  void TearDown() override { ERR_clear_error(); }
  // Held by the fixture so that it outlives the streams a test makes from it.
  BIO_METHOD meth_ = probe_method(0x480);
};

TEST_F(BioCore, ZeroLengthWritesAndNegativeReadsCallNothing) {
  BIO *b = BIO_new(&meth_);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BIO_write(b, "x", 0), 0);
  EXPECT_EQ(g_probe.writes, 0);
  // Starts at 99 so that the 0 below must come from the call. The plain write returns the byte
  // count, 0, while the extended one returns success, 1.
  size_t written = 99;
  EXPECT_EQ(BIO_write_ex(b, "x", 0, &written), 1);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(BIO_read(b, nullptr, -1), 0);
  EXPECT_EQ(g_probe.reads, 0);
  // A null stream writes nothing and reports nothing.
  EXPECT_EQ(BIO_write_ex(nullptr, "x", 0, &written), 0);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  EXPECT_EQ(BIO_ctrl(nullptr, BIO_CTRL_FLUSH, 0, nullptr), -1);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  BIO_free(b);
}

// Two failures are told apart: a method without the slot gives -2, and a stream that has the slot
// but is not initialised gives -1 without reaching it.
TEST_F(BioCore, MissingSlotsAndUninitialisedStreamsAreReported) {
  BIO_METHOD bare{};
  bare.type = 0x481;
  bare.name = "bare";
  BIO *b = BIO_new(&bare);
  ASSERT_NE(b, nullptr);
  char buf[4];
  // The five calls run while the table is being filled, each leaving one error in the queue, hence
  // the 5 expected below.
  struct {
    const char *what;
    int result;
  } cases[] = {
      {"write", BIO_write(b, "ab", 2)},
      {"read", BIO_read(b, buf, 4)},
      {"puts", BIO_puts(b, "ab")},
      {"gets", BIO_gets(b, buf, 4)},
      {"ctrl", static_cast<int>(BIO_ctrl(b, BIO_CTRL_FLUSH, 0, nullptr))},
  };
  for (const auto &c : cases) EXPECT_EQ(c.result, -2) << c.what;
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 5u);
  for (const auto &e : errs) EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_BIO, 0, BIO_R_UNSUPPORTED_METHOD));
  BIO_free(b);

  BIO *p = BIO_new(&meth_);
  BIO_set_init(p, 0);
  EXPECT_EQ(BIO_write(p, "ab", 2), -1);
  EXPECT_EQ(last_reason(), static_cast<uint32_t>(BIO_R_UNINITIALIZED));
  EXPECT_EQ(g_probe.writes, 0);
  BIO_free(p);
}

TEST_F(BioCore, CreateFailureGivesNullAndInitFail) {
  BIO_METHOD m = meth_;
  m.create = failing_create;
  EXPECT_EQ(BIO_new(&m), nullptr);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, ERR_R_INIT_FAIL));
  // A stream whose create function failed is not passed to destroy.
  EXPECT_EQ(g_probe.destroys, 0);
}

TEST_F(BioCore, CountersFollowSuccessfulTransfers) {
  BIO *b = BIO_new(&meth_);
  char buf[16];
  EXPECT_EQ(BIO_read(b, buf, 10), 4);
  EXPECT_EQ(BIO_write(b, "abcdef", 6), 6);
  // The probe still reports 3 bytes for the next write, but its result is a failure, so the
  // written total stays at 6.
  g_probe.result = -1;
  EXPECT_EQ(BIO_write(b, "abc", 3), -1);
  EXPECT_EQ(BIO_number_read(b), 4u);
  EXPECT_EQ(BIO_number_written(b), 6u);
  EXPECT_EQ(BIO_number_read(nullptr), 0u);
  BIO_free(b);
}

struct Seen {
  std::vector<int> opers;
  // The default, -1, equals no operation code used here, so nothing is refused.
  long veto_at = -1;  // operation code that is answered with 0
  // Zero means that the result is left alone.
  long after_result = 0;
};
Seen g_seen;

// Called before an operation and again after it, the second time with BIO_CB_RETURN added to the
// code. The comparison with veto_at therefore refuses just the call before, and after_result
// replaces just the result after.
long old_callback(BIO *, int oper, const char *, int argi, long, long ret) {
  g_seen.opers.push_back(oper);
  if (oper == g_seen.veto_at) return 0;
  if ((oper & BIO_CB_RETURN) != 0 && g_seen.after_result != 0) return g_seen.after_result;
  (void)argi;
  return ret;
}

long ex_callback(BIO *, int oper, const char *, size_t, int, long, int ret, size_t *) {
  g_seen.opers.push_back(oper);
  return oper == g_seen.veto_at ? 0 : ret;
}

TEST_F(BioCore, BeforeCallbacksVetoEveryOperation) {
  BIO *b = BIO_new(&meth_);
  char buf[8];
  for (bool ex : {false, true}) {
    g_seen = Seen{};
    if (ex)
      BIO_set_callback_ex(b, ex_callback);
    else
      BIO_set_callback(b, old_callback);
    g_seen.veto_at = BIO_CB_READ;
    EXPECT_EQ(BIO_read(b, buf, 8), 0) << ex;
    g_seen.veto_at = BIO_CB_WRITE;
    EXPECT_EQ(BIO_write(b, "ab", 2), 0) << ex;
    g_seen.veto_at = BIO_CB_CTRL;
    EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_FLUSH, 0, nullptr), 0) << ex;
    EXPECT_EQ(g_probe.reads + g_probe.writes + g_probe.ctrls, 0) << ex;
    // Just the three codes from before the operations are seen: a refusal skips the method and the
    // callback after it.
    EXPECT_EQ(g_seen.opers, (std::vector<int>{BIO_CB_READ, BIO_CB_WRITE, BIO_CB_CTRL})) << ex;
    // The two callback forms are set separately, so both are cleared before the next round.
    BIO_set_callback(b, nullptr);
    BIO_set_callback_ex(b, nullptr);
  }
  // A free callback that refuses keeps the record alive.
  g_seen = Seen{};
  g_seen.veto_at = BIO_CB_FREE;
  BIO_set_callback(b, old_callback);
  EXPECT_EQ(BIO_free(b), 0);
  EXPECT_EQ(g_probe.destroys, 0);
  g_seen.veto_at = -1;
  // The refused free had already given up the only reference, so one has to be taken again. Had it
  // been kept, the count would go from 1 to 2 and back to 1, and the next free would destroy
  // nothing.
  BIO_up_ref(b);
  EXPECT_EQ(BIO_free(b), 1);
  EXPECT_EQ(g_probe.destroys, 1);
}

TEST_F(BioCore, OldStyleAfterCallbackBecomesTheByteCount) {
  BIO *b = BIO_new(&meth_);
  char buf[16];
  g_seen = Seen{};
  g_seen.after_result = 5;
  BIO_set_callback(b, old_callback);
  // The probe reports 4 bytes, but the callback's 5 is what the caller gets.
  EXPECT_EQ(BIO_read(b, buf, 16), 5);
  // More than the buffer holds is an internal error, not an overrun.
  EXPECT_EQ(BIO_read(b, buf, 3), -1);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, ERR_R_INTERNAL_ERROR));
  // A negative result has no size to check and is passed on as it is.
  g_seen.after_result = -7;
  EXPECT_EQ(BIO_write(b, "abc", 3), -7);
  BIO_free(b);
}

// A class such as BIO_TYPE_FILTER finds the first stream of that class, whereas a full type must
// match exactly: 0x20a passes over the first filter, and 0x409 finds nothing.
TEST_F(BioCore, FindTypeByIndexOrClass) {
  BIO_METHOD filter1 = probe_method(0x209), filter2 = probe_method(0x20a);
  // BIO_push returns the head of the chain, so the nested calls build filter1, filter2, memory in
  // that order.
  BIO *chain = BIO_push(BIO_push(BIO_new(&filter1), BIO_new(&filter2)), BIO_new(BIO_s_mem()));
  BIO *second = BIO_next(chain);
  BIO *mem = BIO_next(second);
  struct {
    int type;
    BIO *expected;
  } cases[] = {
      {BIO_TYPE_FILTER, chain}, {0x20a, second}, {BIO_TYPE_MEM, mem},
      {BIO_TYPE_SOURCE_SINK, mem}, {BIO_TYPE_DESCRIPTOR, nullptr}, {0x409, nullptr},
  };
  for (const auto &c : cases) EXPECT_EQ(BIO_find_type(chain, c.type), c.expected) << c.type;
  EXPECT_EQ(BIO_find_type(nullptr, 0x401), nullptr);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, ERR_R_PASSED_NULL_PARAMETER));

  // Popping the middle joins its neighbours.
  EXPECT_EQ(BIO_pop(second), mem);
  EXPECT_EQ(BIO_next(chain), mem);
  EXPECT_EQ(BIO_next(second), nullptr);
  // Once popped it is no longer reached from the chain and has to be freed by itself.
  BIO_free(second);
  BIO_free_all(chain);
}

TEST_F(BioCore, FreeAllStopsAtASharedStream) {
  BIO *a = BIO_new(&meth_), *b = BIO_new(&meth_), *c = BIO_new(&meth_);
  BIO_push(BIO_push(a, b), c);
  // With two references on b, freeing from a destroys a, lowers b to one and stops there. The
  // second call then destroys b and c, making 3.
  BIO_up_ref(b);
  BIO_free_all(a);
  EXPECT_EQ(g_probe.destroys, 1);  // a; b keeps one reference, c is untouched
  EXPECT_EQ(BIO_next(b), c);
  BIO_free_all(b);
  EXPECT_EQ(g_probe.destroys, 3);
}

TEST_F(BioCore, RetryStateTravelsUpTheChain) {
  BIO *f = BIO_new(&meth_), *m = BIO_new(BIO_s_mem());
  BIO_push(f, m);
  char buf[4];
  // Reading an empty memory stream fails with the retry flags set; this has to come first so that
  // there is a state to copy.
  EXPECT_EQ(BIO_read(m, buf, 4), -1);
  BIO_set_retry_reason(m, 7);
  BIO_copy_next_retry(f);
  EXPECT_TRUE(BIO_should_retry(f));
  EXPECT_TRUE(BIO_should_read(f));
  int reason = 0;
  // The search goes past f to the stream where the retry began and gives that stream's reason.
  EXPECT_EQ(BIO_get_retry_BIO(f, &reason), m);
  EXPECT_EQ(reason, 7);
  BIO_free_all(f);
}

TEST_F(BioCore, GetLineStopsAfterTheLineFeed) {
  BIO *b = BIO_new_mem_buf("one\ntwo", -1);
  char buf[16];
  // Three letters and the line feed make 4; the terminating zero is not counted.
  EXPECT_EQ(BIO_get_line(b, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "one\n");
  // A size of 3 leaves room for two characters and the terminating zero, so the last letter waits
  // for the next call. A size of 0 has no room even for the zero and is an error.
  EXPECT_EQ(BIO_get_line(b, buf, 3), 2);
  EXPECT_STREQ(buf, "tw");
  EXPECT_EQ(BIO_get_line(b, buf, sizeof buf), 1);
  EXPECT_EQ(BIO_get_line(b, buf, sizeof buf), 0);  // end of file: nothing stored
  EXPECT_EQ(BIO_get_line(b, buf, 0), -1);
  BIO_free(b);
}

// An indent of 5 with a limit of 2 writes two spaces; a negative indent or limit writes none and
// still succeeds.
TEST_F(BioCore, IndentWritesClampedSpaces) {
  struct {
    int indent, max;
    const char *expected;
  } cases[] = {{3, 10, "   "}, {5, 2, "  "}, {-4, 3, ""}, {2, -1, ""}};
  for (const auto &c : cases) {
    BIO *b = BIO_new(BIO_s_mem());
    EXPECT_EQ(BIO_indent(b, c.indent, c.max), 1);
    char *data = nullptr;
    long n = BIO_get_mem_data(b, &data);
    // The data has no terminating zero to rely on and may be null when empty, so the string is
    // built from the length.
    EXPECT_EQ(std::string(data != nullptr ? data : "", static_cast<size_t>(n)), c.expected);
    BIO_free(b);
  }
}

TEST_F(BioCore, DupChainCopiesSettingsAndState) {
  BIO *src = BIO_new(BIO_s_bio());
  ASSERT_EQ(BIO_set_write_buf_size(src, 512), 1);
  BIO_set_flags(src, BIO_FLAGS_NONCLEAR_RST);
  int marker = 0;
  // Registered without callbacks, so the copy is expected to hold the very same pointer as the
  // source.
  int idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_BIO, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_GE(idx, 0);
  ASSERT_EQ(BIO_set_ex_data(src, idx, &marker), 1);
  BIO *dup = BIO_dup_chain(src);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(BIO_get_write_buf_size(dup, 0), 512u);
  EXPECT_TRUE(BIO_test_flags(dup, BIO_FLAGS_NONCLEAR_RST));
  EXPECT_EQ(BIO_get_ex_data(dup, idx), &marker);
  EXPECT_EQ(BIO_get_ex_data(dup, idx + 1), nullptr);
  BIO_free(dup);
  BIO_free(src);
}

// Waiting polls with naps that never pass the deadline.
class BioWait : public qtest::RuntimeTest {};

TEST_F(BioWait, NapIsCappedByTheDeadline) {
  // With the clock stopped, the time left until each deadline is exact.
  qx_clock_freeze(1000000, 0);
  auto now = static_cast<time_t>(rt_time(nullptr));
  BIO *b = BIO_new(BIO_s_mem());
  // Naps are in milliseconds: 10000 with 3 seconds left is cut to 3 seconds, and a deadline of
  // this very second still allows 1. A nap of 200 shows as 0 whole seconds. Deadline 0 returns
  // success without a pause, and a past one fails without a pause.
  struct {
    time_t deadline;
    unsigned int nap;
    int result;
    int pauses;
    ULONG seconds;
  } cases[] = {
      {now + 3, 10000, 1, 1, 3}, {now, 5000, 1, 1, 1}, {now + 3, 200, 1, 1, 0},
      {0, 5000, 1, 0, 0}, {now - 1, 10, 0, 0, 0},
  };
  for (const auto &c : cases) {
    qx_timer_clear_pauses();
    ERR_clear_error();
    EXPECT_EQ(BIO_wait(b, c.deadline, c.nap), c.result) << c.deadline - now;
    TimeVal seen[2];
    ASSERT_EQ(qx_timer_pauses(seen, 2), c.pauses) << c.deadline - now;
    if (c.pauses == 1) {
      EXPECT_EQ(seen[0].Seconds, c.seconds) << c.deadline - now;
    }
  }
  // The queue is cleared for each row, so this sees just the last one; the expired deadline must
  // stay at the end of the table.
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_TRANSFER_TIMEOUT));
  ERR_clear_error();
  BIO_free(b);
}

int g_connect_calls;
// Fails just the connection step and accepts any other command, so the counter gives the number of
// attempts.
long failing_connect(BIO *, int cmd, long, void *) {
  if (cmd == BIO_C_DO_STATE_MACHINE) {
    ++g_connect_calls;
    ERR_raise(ERR_LIB_BIO, BIO_R_CONNECT_ERROR);
    return -1;
  }
  return 1;
}

TEST_F(BioWait, ConnectRetryWithoutTimeoutTriesOnceAndNeverSleeps) {
  BIO_METHOD m{};
  m.type = 0x482;
  m.name = "connect probe";
  m.ctrl = failing_connect;
  BIO *b = BIO_new(&m);
  g_connect_calls = 0;
  ERR_clear_error();
  // A timeout of 0 means a single attempt, whose own error stays in the queue for the caller.
  EXPECT_EQ(BIO_do_connect_retry(b, 0, 10), -1);
  EXPECT_EQ(g_connect_calls, 1);
  EXPECT_EQ(qx_timer_pauses(nullptr, 0), 0);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_CONNECT_ERROR));
  ERR_clear_error();

  EXPECT_EQ(BIO_do_connect_retry(nullptr, 1, 10), -1);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, ERR_R_PASSED_NULL_PARAMETER));
  ERR_clear_error();
  BIO_free(b);
}

}  // namespace

namespace {

// Copies the text before the reset, since data points into the stream's own buffer. Emptying it
// means that each check sees just the lines written since the last one.
std::string drained(BIO *mem) {
  char *data = nullptr;
  long n = BIO_get_mem_data(mem, &data);
  std::string s(data != nullptr ? data : "", static_cast<size_t>(n));
  BIO_reset(mem);
  return s;
}

TEST(BioDebug, OneLinePerCallToTheArgumentStream) {
  BIO *log = BIO_new(BIO_s_mem());
  BIO *b = BIO_new_mem_buf("hello", 5);
  BIO_set_callback_ex(b, BIO_debug_callback_ex);
  BIO_set_callback_arg(b, reinterpret_cast<char *>(log));
  char prefix[64];
  // Formatted with the library's own function so that the pointer is printed in the same form as
  // in the log.
  BIO_snprintf(prefix, sizeof prefix, "BIO[%p]: ", static_cast<void *>(b));
  char buf[8];
  EXPECT_EQ(BIO_read(b, buf, 3), 3);
  EXPECT_EQ(drained(log), std::string(prefix) + "read(0,3) - memory buffer\n" + prefix +
                              "read return 1 processed: 3\n");
  // Of the 5 bytes 3 have been read, leaving 2.
  EXPECT_EQ(BIO_ctrl(b, BIO_CTRL_PENDING, 0, nullptr), 2);
  EXPECT_EQ(drained(log), std::string(prefix) + "ctrl(10) - memory buffer\n" + prefix + "ctrl return 2\n");

  // The old form reports byte counts the same way.
  BIO_set_callback_ex(b, nullptr);
  BIO_set_callback(b, BIO_debug_callback);
  EXPECT_EQ(BIO_read(b, buf, 8), 2);
  EXPECT_EQ(drained(log), std::string(prefix) + "read(0,8) - memory buffer\n" + prefix +
                              "read return 1 processed: 2\n");
  // Without an argument stream nothing is written and ret comes back.
  BIO_set_callback_arg(b, nullptr);
  // An operation code of 99 is passed directly, and the 42 given as ret has to come back
  // unchanged.
  EXPECT_EQ(BIO_debug_callback_ex(b, 99, nullptr, 0, 0, 0, 42, nullptr), 42);
  EXPECT_EQ(BIO_ctrl_pending(log), 0u);
  // The log is no longer the callback's argument, so freeing this stream writes nothing to it.
  BIO_free(b);
  BIO_free(log);
}

}  // namespace
