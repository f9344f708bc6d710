// The DTLS read front end's own checks, over a scripted record layer that
// hands up records of any epoch and sequence number. In normal use the
// record layer's epoch check and replay window drop old-epoch records and
// duplicates before they get here; these are the checks behind them.
#include "ssl/d1_local.h"
#include "ssl/pqueue.h"
#include "tests/ssl/record_layer/rl_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint16_t kOldEpoch = 0;
constexpr uint16_t kEpoch = 1;

// A handshake message: the 12-byte header (whole, sequence 5) and a body.
Bytes message(uint8_t type, size_t body_len) {
  Bytes m(12 + body_len, 0x5a);
  m[0] = type;
  m[1] = 0;
  m[2] = static_cast<unsigned char>(body_len >> 8);
  m[3] = static_cast<unsigned char>(body_len);
  m[4] = 0;
  m[5] = 5;
  for (int i = 6; i < 12; ++i) m[i] = 0;
  m[10] = m[2];
  m[11] = m[3];
  return m;
}
qtest::rec::Incoming app(const std::string &text, uint64_t seq, uint16_t epoch = kEpoch) {
  return {SSL3_RT_APPLICATION_DATA, Bytes(text.begin(), text.end()), epoch, seq};
}

int first_reason() {
  const auto errs = qtest::drain_errors();
  return errs.empty() ? 0 : ERR_GET_REASON(errs[0].code);
}

// A DTLS server connection in epoch 1 over the scripted layer.
class DtlsReader {
 public:
  DtlsReader() : c_(dtlsv1_2_server_method()) {
    SSL_set_bio(c_.ssl(), BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    c_.sc()->rlayer.d->r_epoch = kEpoch;
    ERR_clear_error();
  }
  // The handshake over: nothing is in init.
  void finished() const {
    SSL_CONNECTION *s = c_.sc();
    s->statem.in_init = 0;
    s->statem.hand_state = KRVN_HS_OK;
    s->statem.in_handshake = 0;
    s->s3.change_cipher_spec = 0;
  }
  // Inside the handshake function, between the peer's ChangeCipherSpec and
  // its Finished.
  void awaiting_finished() const {
    SSL_CONNECTION *s = c_.sc();
    s->statem.in_init = 1;
    s->statem.in_handshake = 1;
    s->s3.change_cipher_spec = 1;
  }
  void feed(const std::vector<qtest::rec::Incoming> &records) const {
    for (const auto &r : records) c_.read_layer()->incoming.push_back(r);
  }
  // One read of a type: the result, and the text read.
  int read(std::string &out, uint8_t type = SSL3_RT_APPLICATION_DATA) const {
    unsigned char buf[64];
    size_t got = 0;
    uint8_t received = 0;
    const int r = dtls1_read_bytes(c_.ssl(), type, type == SSL3_RT_HANDSHAKE ? &received : nullptr, buf, sizeof buf,
                                   0, &got);
    out.assign(buf, buf + (r == 1 ? got : 0));
    return r;
  }
  SSL_CONNECTION *sc() const { return c_.sc(); }
  size_t held() const { return pqueue_size(c_.sc()->rlayer.d->buffered_app_data); }

 private:
  qtest::RecordingConnection c_;
};

// A handshake record after the handshake: of an old epoch, or too short
// for a message header, it is dropped and the next record read in the
// same call; a Finished of the current epoch is the peer repeating its
// last flight, so ours is sent again (one more timeout counted), and the
// read asks to be called again. At the timeout limit that Finished ends
// the connection; the old-epoch one still changes nothing.
TEST(DtlsReadFront, HandshakeRecordsAfterTheHandshake) {
  struct Case {
    const char *title;
    uint16_t epoch;
    Bytes body;
    uint32_t timeouts_before;
    int first_read;
    uint32_t timeouts_after;
    int reason;
  };
  const Case cases[] = {
      {"an old-epoch Finished", kOldEpoch, message(SSL3_MT_FINISHED, 12), 0, 1, 0, 0},
      {"an old-epoch ClientHello", kOldEpoch, message(SSL3_MT_CLIENT_HELLO, 40), 0, 1, 0, 0},
      {"a record shorter than a header", kEpoch, Bytes(11, SSL3_MT_FINISHED), 0, 1, 0, 0},
      {"a repeated Finished", kEpoch, message(SSL3_MT_FINISHED, 12), 0, -1, 1, 0},
      {"an old-epoch Finished at the limit", kOldEpoch, message(SSL3_MT_FINISHED, 12), krvn::ssl::dtls::kMaxTimeouts,
       1, krvn::ssl::dtls::kMaxTimeouts, 0},
      {"a repeated Finished at the limit", kEpoch, message(SSL3_MT_FINISHED, 12), krvn::ssl::dtls::kMaxTimeouts, -1,
       krvn::ssl::dtls::kMaxTimeouts + 1, SSL_R_READ_TIMEOUT_EXPIRED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    DtlsReader r;
    r.finished();
    r.sc()->d1->timeout_num = c.timeouts_before;
    r.feed({{SSL3_RT_HANDSHAKE, c.body, c.epoch, 7}, app("after it", 8)});
    std::string got;
    EXPECT_EQ(r.read(got), c.first_read);
    EXPECT_EQ(r.sc()->d1->timeout_num, c.timeouts_after);
    EXPECT_EQ(first_reason(), c.reason);
    if (c.reason != 0) {
      EXPECT_NE(krvn_statem_in_error(r.sc()), 0);
      continue;
    }
    // No handshake was started.
    EXPECT_EQ(SSL_in_init(krvn::ssl::object_of(r.sc())), 0);
    if (c.first_read != 1) {
      EXPECT_EQ(r.sc()->rwstate, SSL_READING);
      EXPECT_EQ(r.read(got), 1);
    }
    EXPECT_EQ(got, "after it");
  }
}

// Application records between the peer's ChangeCipherSpec and Finished
// wait for the handshake to end: a sequence number handed up twice is kept
// once, they come out in sequence order one per read, and past 100 the
// newcomers are dropped.
TEST(DtlsReadFront, ApplicationRecordsBeforeFinished) {
  struct Case {
    const char *title;
    std::vector<uint64_t> arrive;
    std::vector<uint64_t> delivered;
  };
  std::vector<uint64_t> many, hundred;
  for (uint64_t i = 101; i >= 1; --i) many.push_back(i);
  for (uint64_t i = 2; i <= 101; ++i) hundred.push_back(i);
  const Case cases[] = {
      {"reordered, one repeated", {3, 1, 3, 2}, {1, 2, 3}},
      {"a repeat of the first", {4, 4, 4}, {4}},
      {"the 101st dropped", many, hundred},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    DtlsReader r;
    r.awaiting_finished();
    for (const uint64_t seq : c.arrive) r.feed({app("record " + std::to_string(seq), seq)});
    std::string got;
    EXPECT_EQ(r.read(got, SSL3_RT_HANDSHAKE), -1);
    EXPECT_EQ(first_reason(), 0);
    EXPECT_EQ(r.held(), c.delivered.size());
    r.finished();
    for (const uint64_t seq : c.delivered) {
      ASSERT_EQ(r.read(got), 1);
      EXPECT_EQ(got, "record " + std::to_string(seq));
    }
    EXPECT_EQ(r.read(got), -1);
    EXPECT_EQ(r.held(), 0u);
  }
}

}  // namespace
