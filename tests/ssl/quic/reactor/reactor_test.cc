// The reactor over the socket library stand-in: ticks and their wishes,
// blocking calls that return at once, fail, sleep to a deadline or wake on
// a datagram, and the wait limit a deadline turns into.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "include/internal/quic_reactor.h"
#include "include/internal/threads.h"
#include "include/korvane/init.h"
#include "runtime/per_opener.h"
#include "runtime/sockets.h"
#include "tests/support/socket_task.h"
#include "tests/support/udp_loopback.h"

namespace {

// A tick that reports a fixed wish and counts itself.
struct Ticker {
  // Filled in the order read wish, write wish, deadline in nanoseconds; each tick copies it out
  // whole.
  QUIC_TICK_RESULT next{};
  int ticks = 0;
  // A value that no test passes, so reading 0 afterwards proves that a tick ran with flags 0.
  uint32_t last_flags = ~0u;
  static void tick(QUIC_TICK_RESULT *res, void *arg, uint32_t flags) {
    auto *t = static_cast<Ticker *>(arg);
    // The reactor must hand over a cleared result each time. Because next often holds wishes,
    // leftovers from an earlier tick would be caught here on the following one.
    EXPECT_EQ(res->net_read_desired, 0);
    EXPECT_EQ(res->net_write_desired, 0);
    EXPECT_EQ(res->tick_deadline, 0u);
    *res = t->next;
    t->ticks++;
    t->last_flags = flags;
  }
};

// A condition that holds from its n-th test on, with the value it gives.
struct Condition {
  int holds_at;
  // Not 1, so a blocking call that returned a plain success instead of the condition's own value
  // would be noticed.
  int value = 7;
  int tests = 0;
  static int test(void *arg) {
    auto *c = static_cast<Condition *>(arg);
    // Counts before comparing. With holds_at 2, the first test sees 1 and gives 0, the second sees
    // 2 and gives 7, and later ones keep giving 7.
    return ++c->tests >= c->holds_at ? c->value : 0;
  }
};

BIO_POLL_DESCRIPTOR sock(int fd) {
  BIO_POLL_DESCRIPTOR d{};
  d.type = BIO_POLL_DESCRIPTOR_TYPE_SOCK_FD;
  d.value.fd = fd;
  return d;
}

class QuicReactor : public qtest::SocketTaskTest {
 protected:
  void SetUp() override {
    SocketTaskTest::SetUp();
    // The reactor keeps the address of ticker_, so tests reset it by assigning a new value to it,
    // never by using another object.
    krvn_quic_reactor_init(&rtor_, Ticker::tick, &ticker_, 0);
  }
  QUIC_REACTOR rtor_{};
  Ticker ticker_;
};

TEST_F(QuicReactor, TickKeepsTheWishesAndDeadlineOfTheLastTick) {
  // Before the first tick the deadline reads as 0 and there is no descriptor to poll.
  EXPECT_EQ(krvn_quic_reactor_get_tick_deadline(&rtor_), 0u);
  EXPECT_EQ(krvn_quic_reactor_get_poll_r(&rtor_)->type, BIO_POLL_DESCRIPTOR_TYPE_NONE);
  ticker_.next = {1, 0, 12345};
  EXPECT_EQ(krvn_quic_reactor_tick(&rtor_, 5), 1);
  EXPECT_EQ(ticker_.last_flags, 5u);
  EXPECT_EQ(krvn_quic_reactor_net_read_desired(&rtor_), 1);
  EXPECT_EQ(krvn_quic_reactor_net_write_desired(&rtor_), 0);
  EXPECT_EQ(krvn_quic_reactor_get_tick_deadline(&rtor_), 12345u);
  // Each wish is the opposite of the one before, so results that were merged with the old ones
  // instead of replacing them would show.
  ticker_.next = {0, 1, krvn_time_infinite()};
  krvn_quic_reactor_tick(&rtor_, 0);
  EXPECT_EQ(krvn_quic_reactor_net_read_desired(&rtor_), 0);
  EXPECT_EQ(krvn_quic_reactor_net_write_desired(&rtor_), 1);
  EXPECT_TRUE(krvn_time_is_infinite(krvn_quic_reactor_get_tick_deadline(&rtor_)));
}

TEST_F(QuicReactor, OnlySocketDescriptorsCanBePolled) {
  // Nothing is opened under 3; the question is only whether the descriptor's type can be polled.
  const BIO_POLL_DESCRIPTOR s = sock(3);
  krvn_quic_reactor_set_poll_r(&rtor_, &s);
  EXPECT_EQ(krvn_quic_reactor_can_poll_r(&rtor_), 1);
  EXPECT_EQ(krvn_quic_reactor_get_poll_r(&rtor_)->value.fd, 3);
  EXPECT_EQ(krvn_quic_reactor_can_poll_w(&rtor_), 0);
  BIO_POLL_DESCRIPTOR custom{};
  custom.type = 2;
  krvn_quic_reactor_set_poll_w(&rtor_, &custom);
  EXPECT_EQ(krvn_quic_reactor_can_poll_w(&rtor_), 0);
  EXPECT_EQ(krvn_quic_reactor_can_support_poll_descriptor(&rtor_, &custom), 0);
  // Null takes the descriptor away again, and the getter then reports the type NONE rather than
  // returning null.
  krvn_quic_reactor_set_poll_r(&rtor_, nullptr);
  EXPECT_EQ(krvn_quic_reactor_can_poll_r(&rtor_), 0);
  EXPECT_EQ(krvn_quic_reactor_get_poll_r(&rtor_)->type, BIO_POLL_DESCRIPTOR_TYPE_NONE);
}

TEST_F(QuicReactor, ConditionAlreadyTrueReturnsAfterOneTickOrNone) {
  Condition c{1};
  EXPECT_EQ(krvn_quic_reactor_block_until_pred(&rtor_, Condition::test, &c, 0, nullptr), 7);
  // The tick comes before the first test of the condition. With the skip flag below, the condition
  // is tested first and the count stays at 1.
  EXPECT_EQ(ticker_.ticks, 1);
  EXPECT_EQ(ticker_.last_flags, 0u);
  Condition skipped{1};
  EXPECT_EQ(krvn_quic_reactor_block_until_pred(&rtor_, Condition::test, &skipped, QUIC_REACTOR_FLAG_SKIP_FIRST_TICK,
                                               nullptr),
            7);
  EXPECT_EQ(ticker_.ticks, 1);
}

// Descriptors that cannot be waited on end the call after its first test,
// although the deadline has passed and the condition would hold next time.
TEST_F(QuicReactor, UnusableDescriptorsFailWithoutWaiting) {
  BIO_POLL_DESCRIPTOR custom{};
  custom.type = 2;
  const struct {
    const char *what;
    BIO_POLL_DESCRIPTOR r, w;
  } rows[] = {
      {"read socket -1", sock(-1), {}},
      {"write socket -1", {}, sock(-1)},
      {"read socket -2", sock(-2), {}},
      {"read socket 256", sock(256), {}},
      {"write socket 256", {}, sock(256)},
      {"custom kind", custom, {}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    krvn_quic_reactor_set_poll_r(&rtor_, &row.r);
    krvn_quic_reactor_set_poll_w(&rtor_, &row.w);
    ticker_ = Ticker{};
    // Both wishes are set, so whichever side the row fills is wanted. Deadline 0 has long passed:
    // a call that treated this as a finished wait would test again and return 7 instead of 0.
    ticker_.next = {1, 1, 0};
    Condition c{2};
    EXPECT_EQ(krvn_quic_reactor_block_until_pred(&rtor_, Condition::test, &c, 0, nullptr), 0);
    EXPECT_EQ(c.tests, 1);
    EXPECT_EQ(ticker_.ticks, 1);
  }
}

TEST_F(QuicReactor, WithoutSocketsADeadlineIsSleptToAndNoDeadlineFails) {
  // With neither a descriptor nor a finite deadline nothing could end the wait, so the call must
  // give up after one tick instead of hanging.
  Condition never{1000};
  ticker_.next = {1, 1, krvn_time_infinite()};
  EXPECT_EQ(krvn_quic_reactor_block_until_pred(&rtor_, Condition::test, &never, 0, nullptr), 0);
  EXPECT_EQ(ticker_.ticks, 1);

  CRYPTO_MUTEX *mutex = krvn_crypto_mutex_new();
  ASSERT_NE(mutex, nullptr);
  // The caller holds the mutex on entry and holds it again on return, which is why the unlock
  // below is still due.
  krvn_crypto_mutex_lock(mutex);
  ticker_ = Ticker{};
  // 20 ms in nanoseconds. The first test fails, the call sleeps until then, and the second tick
  // and test end it, so returning early would fail the time check.
  const KRVN_TIME deadline = krvn_time_now() + 20 * 1000 * 1000;
  ticker_.next = {0, 0, deadline};
  Condition second{2};
  EXPECT_EQ(krvn_quic_reactor_block_until_pred(&rtor_, Condition::test, &second, 0, mutex), 7);
  EXPECT_GE(krvn_time_now(), deadline);
  EXPECT_EQ(ticker_.ticks, 2);
  krvn_crypto_mutex_unlock(mutex);
  krvn_crypto_mutex_free(&mutex);
}

TEST_F(QuicReactor, ADatagramOnTheReadSocketEndsTheWaitBeforeTheDeadline) {
  BIO_ADDR to{}, from{};
  const int rx = qtest::udp_loopback_socket(&to);
  const int tx = qtest::udp_loopback_socket(&from);
  ASSERT_GE(rx, 0);
  ASSERT_GE(tx, 0);
  const BIO_POLL_DESCRIPTOR r = sock(rx);
  krvn_quic_reactor_set_poll_r(&rtor_, &r);
  const unsigned char datagram[4] = {1, 2, 3, 4};
  // Sent before the blocking call, so the datagram is already waiting when the call starts to poll
  // and no second thread is needed.
  ASSERT_EQ(krvn::rt::sendto(tx, datagram, sizeof datagram, 0, BIO_ADDR_sockaddr(&to), sizeof(BIO_ADDR)), 4);

  // One minute, far more than the wake-up needs; only a wait that missed the datagram would reach
  // it. The ull suffix matters, as the product 60000000000 does not fit a 32-bit int.
  const KRVN_TIME deadline = krvn_time_now() + 60ull * 1000 * 1000 * 1000;
  ticker_.next = {1, 0, deadline};
  Condition second{2};
  EXPECT_EQ(krvn_quic_reactor_block_until_pred(&rtor_, Condition::test, &second, 0, nullptr), 7);
  EXPECT_LT(krvn_time_now(), deadline);
  EXPECT_EQ(ticker_.ticks, 2);
  krvn::rt::closesocket(rx);
  krvn::rt::closesocket(tx);
}

// Another task can take the mutex only while the blocking call waits: it
// takes it, says so and lets it go, and the next test of the condition
// sees that. Without the release it would get it only after the call
// gave up.
TEST_F(QuicReactor, TheMutexIsFreeWhileTheCallWaits) {
  struct Shared {
    std::atomic<bool> taken{false};
    int tests = 0;
    static void tick(QUIC_TICK_RESULT *res, void *, uint32_t) {
      *res = QUIC_TICK_RESULT{0, 0, krvn_time_now() + 2 * 1000 * 1000};
    }
    static int test(void *arg) {
      auto *s = static_cast<Shared *>(arg);
      if (s->taken.load()) return 1;
      // Keeps a failing run finite: each round waits about 2 ms, so after 5000 rounds, roughly ten
      // seconds, the call returns 2 and the expected 1 is missed.
      return ++s->tests > 5000 ? 2 : 0;
    }
  } shared;
  CRYPTO_MUTEX *mutex = krvn_crypto_mutex_new();
  ASSERT_NE(mutex, nullptr);
  krvn_quic_reactor_init(&rtor_, Shared::tick, &shared, 0);
  // Locked before the thread starts, so the thread cannot get the mutex until the blocking call
  // lets go of it.
  krvn_crypto_mutex_lock(mutex);
  std::thread other([&] {
    krvn::data::Scope scope(krvn::data::implicit_base());
    krvn_crypto_mutex_lock(mutex);
    shared.taken = true;
    krvn_crypto_mutex_unlock(mutex);
    KORVANE_thread_stop();
  });
  EXPECT_EQ(krvn_quic_reactor_block_until_pred(&rtor_, Shared::test, &shared, 0, mutex), 1);
  // Must come before join: if the call gave up, the other thread is still waiting for this mutex
  // and join would never return.
  krvn_crypto_mutex_unlock(mutex);
  other.join();
  krvn_crypto_mutex_free(&mutex);
}

// The difference is rounded up so that a wait never ends before its deadline: 1201 - 200 is 1001
// ns and becomes 2 us. For the infinite time, adding the rounding would overflow, so it stops at
// the maximum, 18446744073 s and 709551 us; less four times 2^32, the seconds are 1266874889.
TEST(QuicReactorWaitLimit, RoundsUpToMicrosecondsAndSaturates) {
  const KRVN_TIME all = krvn_time_infinite();
  const struct {
    KRVN_TIME deadline, now;
    uint32_t sec, usec;
  } rows[] = {
      {100, 200, 0, 0},  // passed
      {200, 200, 0, 0},
      {201, 200, 0, 1},  // 1 ns
      {1200, 200, 0, 1},
      {1201, 200, 0, 2},
      {1500000000, 0, 1, 500000},
      {2999999999, 0, 3, 0},
      {all, 0, 1266874889, 709551},        // the seconds' low 32 bits
      {all - 500, 0, 1266874889, 709551},  // the rounding saturates
      {all - 1000, 0, 1266874889, 709551},
      {5000000000ull * 1000000000ull, 0, 705032704, 0},  // 5e9 s kept to 32 bits
  };
  for (const auto &row : rows) {
    // No row expects 99, so an output that was left unwritten fails.
    uint32_t sec = 99, usec = 99;
    krvn_quic_reactor_wait_limit(row.deadline, row.now, &sec, &usec);
    EXPECT_EQ(sec, row.sec) << row.deadline;
    EXPECT_EQ(usec, row.usec) << row.deadline;
  }
}

}  // namespace
