// The retransmission timer on the stopped clock: the doubling to 60 s and
// the thirteenth expiry, the 15 ms edge, the application's interval
// function; the path MTU: the fallback after repeated expiries, the
// controls' limits, the query, and the payload one record carries.
#include "tests/ssl/dtls/dtls_fixture.h"

#include <cstdint>

#include "include/korvane/sslerr.h"

namespace qtest {
namespace {

// Runs the retransmission timer and the path MTU logic against a frozen clock and a stream with
// scripted answers, so that no test waits or touches a network. The fixture attaches the stream,
// sets the clock to the base, and offers at and wait to move it and left and handle to reach the
// timer through SSL_control. Timer tests start the timer, move the clock and handle the expiry;
// MTU tests set the connection's fields or the stream's answers and read back what the library
// made of them.
constexpr ULONG kBase = 1500000000;
constexpr uint64_t kSecond = 1000000;

class DtlsTimer : public DtlsTest {
 protected:
  void SetUp() override {
    DtlsTest::SetUp();
    make(DTLS_any_version_method());
    BIO *b = new_path_bio();
    ASSERT_NE(b, nullptr);
    // One stream serves both reading and writing, so the controls of either direction reach the
    // same answers.
    SSL_set_bio(ssl_, b, b);
    at(0);
  }
  // The clock stands this many microseconds after the base.
  void at(uint64_t us) {
    now_ = us;
    // The offset is split into whole seconds and the remaining microseconds: 1250000 gives the
    // base plus 1 s and 250000 us.
    qx_clock_freeze(kBase + static_cast<ULONG>(us / kSecond), static_cast<ULONG>(us % kSecond));
  }
  void wait(uint64_t us) { at(now_ + us); }
  // The time left by the time-left command, in microseconds; -1 when no
  // timer runs.
  int64_t left() {
    bsd_timeval tv{};
    if (SSL_control(ssl_, DTLS_CTRL_GET_TIMEOUT, 0, &tv) != 1) return -1;
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
  }
  long handle() { return SSL_control(ssl_, DTLS_CTRL_HANDLE_TIMEOUT, 0, nullptr); }

  uint64_t now_ = 0;
};

TEST_F(DtlsTimer, DoublesToSixtySecondsAndGivesUpAfterTwelveExpiries) {
  EXPECT_EQ(left(), -1) << "no timer runs yet";
  EXPECT_EQ(handle(), 0);
  dtls1_start_timer(sc());
  // The read stream learns when the timer ends, in its own clock's terms.
  EXPECT_EQ(static_cast<KRVN_TIME>(path().next_timeout.tv_sec), krvn_time_now() / 1000000000 + 1);
  // Doubling from 1 s would give 64 s after 32 s, so the seventh interval is cut to 60 s and stays
  // there.
  const uint64_t intervals[] = {1, 2, 4, 8, 16, 32, 60, 60, 60, 60, 60, 60, 60};
  for (size_t k = 0; k < sizeof intervals / sizeof intervals[0]; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(d1()->timeout_duration_us, intervals[k] * kSecond);
    EXPECT_EQ(left(), static_cast<int64_t>(intervals[k] * kSecond));
    // With 20 ms left the timer is still outside the 15 ms edge, so handling does nothing; the
    // second wait brings the time left to exactly 0.
    wait(intervals[k] * kSecond - 20000);
    EXPECT_EQ(handle(), 0) << "20 ms are left";
    wait(20000);
    // Expiries 1 to 12, k from 0 to 11, restart the timer with the next interval, which the
    // following round checks at an unmoved clock. The thirteenth, k of 12, gives up with an error
    // and puts the state machine in its error state.
    if (k < 12) {
      EXPECT_EQ(handle(), 1);
      EXPECT_EQ(d1()->timeout_num, k + 1);
    } else {
      ERR_clear_error();
      EXPECT_EQ(handle(), -1);
      EXPECT_EQ(first_reason(), SSL_R_READ_TIMEOUT_EXPIRED);
      EXPECT_EQ(krvn_statem_in_error(sc()), 1);
    }
  }
  dtls1_stop_timer(sc());
  EXPECT_EQ(left(), -1);
  EXPECT_EQ(d1()->timeout_num, 0u);
  EXPECT_EQ(d1()->timeout_duration_us, kSecond);
  EXPECT_EQ(path().next_timeout.tv_sec, 0);
  EXPECT_EQ(path().next_timeout.tv_usec, 0);
}

TEST_F(DtlsTimer, FifteenMillisecondsLeftReadAsExpired) {
  const struct {
    int64_t left_us;
    int expired;
  } cases[] = {{15001, 0}, {15000, 1}, {14999, 1}, {0, 1}, {-5000, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.left_us);
    at(0);
    // Stopping resets the interval to 1 s, so each row starts from the same length whatever the
    // row before did.
    dtls1_stop_timer(sc());
    dtls1_start_timer(sc());
    // The clock is put where the wanted time is left of the 1 s interval: 15001 gives 984999 us,
    // and -5000 gives 1005000 us, past the end.
    at(static_cast<uint64_t>(static_cast<int64_t>(kSecond) - c.left_us));
    EXPECT_EQ(dtls1_is_timer_expired(sc()), c.expired);
    // An expired timer reports 0, even when up to 15 ms remain or the end has passed, and never a
    // negative time.
    EXPECT_EQ(left(), c.expired != 0 ? 0 : c.left_us);
  }
}

unsigned int quarter_steps(SSL *s, unsigned int timer_us) {
  EXPECT_NE(krvn::ssl::connection_of(s), nullptr);
  // The function gets the interval in use and returns the next one. The first start passes 0 and
  // so gives 250000, and each expiry then adds another 250000.
  return timer_us + 250000;
}

TEST_F(DtlsTimer, IntervalFunctionReplacesTheDoubling) {
  DTLS_set_timer_cb(ssl_, quarter_steps);
  dtls1_start_timer(sc());
  for (uint64_t step : {250000u, 500000u, 750000u}) {
    EXPECT_EQ(d1()->timeout_duration_us, step);
    wait(step);
    EXPECT_EQ(handle(), 1);
  }
}

TEST_F(DtlsTimer, FallbackMtuFromTheThirdExpiry) {
  const struct {
    uint64_t options;
    uint32_t mtu;
    // The MTU after each of four expiries in a row. At the third, 1000 drops to the path's
    // fallback of 548, unless querying is forbidden or the MTU is already smaller.
    uint32_t after[4];
  } cases[] = {
      {0, 1000, {1000, 1000, 548, 548}},
      {SSL_OP_NO_QUERY_MTU, 1000, {1000, 1000, 1000, 1000}},
      {0, 500, {500, 500, 500, 500}},  // the fallback is no smaller
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mtu);
    // The rows share one connection, so the option is cleared before the row's own is set;
    // stopping the timer likewise returns the expiry count to 0.
    SSL_clear_options(ssl_, SSL_OP_NO_QUERY_MTU);
    SSL_set_options(ssl_, c.options);
    dtls1_stop_timer(sc());
    ASSERT_EQ(SSL_control(ssl_, SSL_CTRL_SET_MTU, c.mtu, nullptr), static_cast<long>(c.mtu));
    dtls1_start_timer(sc());
    for (uint32_t expected : c.after) {
      wait(d1()->timeout_duration_us);
      EXPECT_EQ(handle(), 1);
      EXPECT_EQ(d1()->mtu, expected);
    }
  }
}

TEST_F(DtlsTimer, ControlsRefuseValuesBelowTheirLimits) {
  const struct {
    int cmd;
    long arg;
    long result;
    // Both MTU columns hold the state after the row, and it carries over: the 208 set in the
    // second row is still there in the last. Setting the MTU returns the value, while setting the
    // link MTU returns 1.
    uint32_t mtu;
    uint32_t link_mtu;
  } cases[] = {
      {SSL_CTRL_SET_MTU, 207, 0, 0, 0},
      {SSL_CTRL_SET_MTU, 208, 208, 208, 0},
      {DTLS_CTRL_SET_LINK_MTU, 255, 0, 208, 0},
      {DTLS_CTRL_SET_LINK_MTU, 256, 1, 208, 256},
      {DTLS_CTRL_GET_LINK_MIN_MTU, 0, 256, 208, 256},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arg);
    EXPECT_EQ(SSL_control(ssl_, c.cmd, c.arg, nullptr), c.result);
    EXPECT_EQ(d1()->mtu, c.mtu);
    EXPECT_EQ(d1()->link_mtu, c.link_mtu);
  }
  EXPECT_EQ(ERR_peek_error(), 0u) << "a refused value records nothing";
}

TEST_F(DtlsTimer, QueryTakesTheLinkMtuThenThePathThenTheMinimum) {
  const struct {
    const char *what;
    uint64_t options;
    uint32_t link_mtu;
    uint32_t mtu;
    long queried;
    int result;
    // The stream's overhead is 28 bytes, so a link MTU of 1000 gives 972 and the least link MTU of
    // 256 gives the minimum of 228. An answer of 100 is below that, so 228 is used and sent back
    // to the path.
    uint32_t mtu_after;
    long told;
  } cases[] = {
      {"link MTU less the overhead", 0, 1000, 0, 0, 1, 972, 0},
      {"the path's answer", 0, 0, 0, 1200, 1, 1200, 0},
      {"the minimum, told to the path", 0, 0, 0, 100, 1, 228, 228},
      {"large enough already", 0, 0, 300, 0, 1, 300, 0},
      {"no query allowed", SSL_OP_NO_QUERY_MTU, 0, 0, 1200, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SSL_clear_options(ssl_, SSL_OP_NO_QUERY_MTU);
    SSL_set_options(ssl_, c.options);
    path().queried_mtu = c.queried;
    path().set_mtu = 0;
    d1()->link_mtu = c.link_mtu;
    d1()->mtu = c.mtu;
    EXPECT_EQ(dtls1_min_mtu(sc()), 228u);
    EXPECT_EQ(dtls1_query_mtu(sc()), c.result);
    EXPECT_EQ(d1()->mtu, c.mtu_after);
    // The link MTU is used up by the query: the first row's 1000 is back at 0 once it has become
    // an MTU.
    EXPECT_EQ(d1()->link_mtu, 0u);
    EXPECT_EQ(path().set_mtu, c.told);
  }
}

TEST_F(DtlsTimer, DataMtuOfAnAes128Sha1Record) {
  EXPECT_EQ(DTLS_get_data_mtu(ssl_), 0u) << "no cipher yet";
  const unsigned char aes128_sha[2] = {0x00, 0x2F};
  SSL_SESSION *ss = SSL_SESSION_new();
  ASSERT_NE(ss, nullptr);
  ss->cipher = SSL_CIPHER_find(ssl_, aes128_sha);
  ASSERT_NE(ss->cipher, nullptr);
  // The session is placed straight on the connection, which holds it from here on; the test does
  // not free it.
  sc()->session = ss;
  const struct {
    uint32_t mtu;
    uint32_t etm;
    // From 1400, the 13-byte header and 16-byte IV leave 1371, cut to 1360 in whole blocks; less 1
    // padding length byte and the 20-byte MAC that is 1339. With encrypt-then-MAC the MAC comes
    // off first: 1351, cut to 1344, less 1 is 1343.
    size_t payload;
  } cases[] = {
      {1400, 0, 1339},
      {1400, TLS1_FLAGS_ENCRYPT_THEN_MAC_READ, 1343},
      {29, 0, 0},   // the header and IV fill it
      {50, 0, 0},   // one block, less than the padding and MAC
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mtu);
    // Written to the field because the control refuses values below 208, which 29 and 50 are.
    d1()->mtu = c.mtu;
    sc()->s3.flags = c.etm;
    EXPECT_EQ(DTLS_get_data_mtu(ssl_), c.payload);
  }
}

}  // namespace
}  // namespace qtest
