// The TLS read front end over a plaintext record layer reading a memory
// stream the test fills with records.
#include "include/korvane/bio.h"
#include "tests/ssl/record_layer/rl_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the five-byte record header by hand: the type, the version bytes 3 and 3, then the body
// length with its high byte first. A body of 300 bytes gives 1 and 44 in the length bytes. The
// length has 16 bits, so a longer body than 65535 bytes would get a header that does not match it.
Bytes record(uint8_t type, const Bytes &body) {
  Bytes r(5 + body.size());
  r[0] = type;
  r[1] = 3;
  r[2] = 3;
  r[3] = static_cast<unsigned char>(body.size() >> 8);
  r[4] = static_cast<unsigned char>(body.size());
  for (size_t i = 0; i < body.size(); ++i) r[5 + i] = body[i];
  return r;
}
Bytes alert(int level, int desc) {
  return record(SSL3_RT_ALERT, {static_cast<unsigned char>(level), static_cast<unsigned char>(desc)});
}
Bytes app(const std::string &text) { return record(SSL3_RT_APPLICATION_DATA, Bytes(text.begin(), text.end())); }

// An ordinary warning for these tests: it is none of close_notify, user_canceled (90) and
// no_renegotiation (100), which have rules of their own below.
constexpr int kCertificateRevoked = 44;

// A connection whose handshake is done, reading plaintext records.
class Reader {
 public:
  // SSL_set_bio gives both streams to the connection, so in_ is a borrowed pointer that is good
  // for as long as c_ lives and is not freed here.
  explicit Reader(const SSL_METHOD *method) : c_(method) {
    in_ = BIO_new(BIO_s_mem());
    SSL_set_bio(c_.ssl(), in_, BIO_new(BIO_s_mem()));
    // No handshake runs in these tests, so its end is set by hand.
    c_->statem.in_init = 0;
    c_->statem.hand_state = KRVN_HS_OK;
    // Errors left by the setup would otherwise be what first_reason() finds.
    ERR_clear_error();
  }
  // An ASSERT needs a function returning void, and a failure leaves feed() but not the test that
  // called it.
  void feed(const std::vector<Bytes> &records) const {
    for (const Bytes &r : records) ASSERT_EQ(BIO_write(in_, r.data(), static_cast<int>(r.size())), int(r.size()));
  }
  // One application read of up to n bytes: the result, and the text read.
  int read(std::string &out, size_t n = 64, int peek = 0) const {
    // The extra byte keeps buf.data() a real address when n is 0, since an empty vector may give
    // null.
    std::vector<unsigned char> buf(n + 1);
    size_t got = 0;
    const int r = ssl3_read_bytes(c_.ssl(), SSL3_RT_APPLICATION_DATA, nullptr, buf.data(), n, peek, &got);
    // The count means something for a result of 1 alone; for any other result the text is made
    // empty, so an earlier read's text cannot be taken for this one's.
    out.assign(buf.begin(), buf.begin() + static_cast<long>(r == 1 ? got : 0));
    return r;
  }
  // Tests change connection fields through this const reference, which works because the arrow
  // operator of Connection is const and gives a pointer to a mutable SSL_CONNECTION.
  const qtest::Connection &c() const { return c_; }

 private:
  qtest::Connection c_;
  BIO *in_ = nullptr;
};

// Empties the error queue as it looks, so a second call sees new errors only. 0 stands for no
// error at all.
int first_reason() {
  const auto errs = qtest::drain_errors();
  return errs.empty() ? 0 : ERR_GET_REASON(errs[0].code);
}

TEST(FrontRead, FiveWarningsInARowEndTheConnectionAndOtherDataResetsTheCount) {
  Reader r(tlsv1_2_client_method());
  const Bytes warn = alert(SSL3_AL_WARNING, kCertificateRevoked);
  // The first read passes four warnings and returns "x", the second passes four more and returns
  // "y". Without the reset, the first warning after "x" would already be the fifth. The third read
  // meets five in a row and fails.
  r.feed({warn, warn, warn, warn, app("x"), warn, warn, warn, warn, app("y"), warn, warn, warn, warn, warn});
  std::string got;
  EXPECT_EQ(r.read(got), 1);
  EXPECT_EQ(got, "x");
  EXPECT_EQ(r.read(got), 1);
  EXPECT_EQ(got, "y");
  EXPECT_EQ(r.c()->s3.warn_alert, kCertificateRevoked);
  EXPECT_EQ(r.read(got), -1);
  // send_alert[0] holds the level of the alert going out and send_alert[1] its description.
  EXPECT_EQ(r.c()->s3.send_alert[1], SSL_AD_UNEXPECTED_MESSAGE);
  EXPECT_EQ(first_reason(), SSL_R_TOO_MANY_WARN_ALERTS);
}

TEST(FrontRead, AnAlertRecordMustHoldTwoBytes) {
  // One byte is too short and three are too long. Both bodies start with 1, the warning level, so
  // it is their length that gets them refused and not an unknown level.
  for (const Bytes &body : {Bytes{1}, Bytes{1, 0, 0}}) {
    SCOPED_TRACE(body.size());
    Reader r(tlsv1_2_client_method());
    r.feed({record(SSL3_RT_ALERT, body)});
    std::string got;
    EXPECT_EQ(r.read(got), -1);
    EXPECT_EQ(r.c()->s3.send_alert[1], SSL_AD_UNEXPECTED_MESSAGE);
    EXPECT_EQ(first_reason(), SSL_R_INVALID_ALERT);
  }
}

TEST(FrontRead, EmptyApplicationRecordsAreSkippedAndAZeroLengthReadTakesOne) {
  Reader r(tlsv1_2_client_method());
  // The first read passes over two empty records to reach "abc". The read of length 0 then takes
  // the last empty record and returns 0, where a longer read would have gone on looking for data.
  r.feed({app(""), app(""), app("abc"), app("")});
  std::string got;
  EXPECT_EQ(r.read(got), 1);
  EXPECT_EQ(got, "abc");
  EXPECT_EQ(r.read(got, 0), 0) << "the empty record is used up";
  EXPECT_EQ(r.read(got), -1) << "nothing more to read";
  // An empty memory stream asks for a retry and does not report an end, so this -1 means wait for
  // input and not a failure.
  EXPECT_EQ(r.c()->rwstate, SSL_READING);
}

TEST(FrontRead, PeekLeavesTheBytesForTheNextRead) {
  Reader r(tlsv1_2_client_method());
  r.feed({app("hello")});
  std::string got;
  // A peek of 3 moves nothing, so the next peek starts at "h" again. The real read of 2 does move
  // the start, which leaves "llo" for the last one.
  EXPECT_EQ(r.read(got, 3, 1), 1);
  EXPECT_EQ(got, "hel");
  EXPECT_EQ(r.read(got, 64, 1), 1);
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(r.read(got, 2), 1);
  EXPECT_EQ(got, "he");
  EXPECT_EQ(r.read(got), 1);
  EXPECT_EQ(got, "llo");
}

TEST(FrontRead, CloseNotifyEndsReadingAndAFatalAlertIsRecordedByItsNumber) {
  Reader r(tlsv1_2_client_method());
  // The "late" record lies behind the close_notify to show that a closed connection hands on no
  // more data, even when some is waiting in the stream.
  r.feed({app("a"), alert(SSL3_AL_WARNING, SSL_AD_CLOSE_NOTIFY), app("late")});
  std::string got;
  EXPECT_EQ(r.read(got), 1);
  EXPECT_EQ(r.read(got), 0);
  EXPECT_EQ(r.c()->shutdown & SSL_RECEIVED_SHUTDOWN, SSL_RECEIVED_SHUTDOWN);
  EXPECT_EQ(r.read(got), 0) << "and stays ended";
  EXPECT_EQ(ERR_peek_error(), 0u);

  Reader f(tlsv1_2_client_method());
  f.feed({alert(SSL3_AL_FATAL, SSL_AD_HANDSHAKE_FAILURE)});
  // A fatal alert gives 0 just as close_notify does. What tells them apart is the error state and
  // the queued error, both checked below; the orderly close above leaves the queue empty.
  EXPECT_EQ(f.read(got), 0);
  EXPECT_EQ(f.c()->s3.fatal_alert, SSL_AD_HANDSHAKE_FAILURE);
  EXPECT_EQ(f.c()->shutdown & SSL_RECEIVED_SHUTDOWN, SSL_RECEIVED_SHUTDOWN);
  EXPECT_EQ(krvn_statem_in_error(f.c().operator->()), 1);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u) << "no alert goes back";
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), SSL_R_SSL_TLS_ALERT_HANDSHAKE_FAILURE);
  EXPECT_EQ(errs[0].data, "SSL alert number 40");
}

TEST(FrontRead, Tls13IgnoresUserCanceledAndTakesOtherWarningsAsFatal) {
  Reader r(tlsv1_3_client_method());
  // Both alerts have the warning level. Number 90 is passed over and "x" is read, while 44 ends
  // the connection at its first arrival, where TLS 1.2 lets four in a row go by.
  r.feed({alert(SSL3_AL_WARNING, 90), app("x"), alert(SSL3_AL_WARNING, kCertificateRevoked)});
  std::string got;
  EXPECT_EQ(r.read(got), 1);
  EXPECT_EQ(got, "x");
  EXPECT_EQ(r.read(got), 0);
  EXPECT_EQ(r.c()->s3.fatal_alert, kCertificateRevoked);
  // The reason for an alert from the peer is 1000 plus its number, here 1044.
  EXPECT_EQ(first_reason(), 1000 + kCertificateRevoked);
}

TEST(FrontRead, Tls13RefusesDataAfterAPartOfAHandshakeHeader) {
  Reader r(tlsv1_3_client_method());
  // A handshake header has four bytes, one for the type and three for the length, so {4, 0} leaves
  // it half done. The application read gathers those two bytes and then meets "x", which may not
  // come between the parts of a message.
  r.feed({record(SSL3_RT_HANDSHAKE, {4, 0}), app("x")});
  std::string got;
  EXPECT_EQ(r.read(got), -1);
  EXPECT_EQ(r.c()->rlayer.handshake_fragment_len, 2u);
  EXPECT_EQ(r.c()->s3.send_alert[1], SSL_AD_UNEXPECTED_MESSAGE);
  EXPECT_EQ(first_reason(), SSL_R_MIXED_HANDSHAKE_AND_NON_HANDSHAKE_DATA);
}

TEST(FrontRead, HandshakeBytesComeFromTheGatheredHeaderFirst) {
  Reader r(tlsv1_2_client_method());
  r.feed({record(SSL3_RT_HANDSHAKE, {20, 0}), record(SSL3_RT_HANDSHAKE, {0, 3, 'a', 'b', 'c'})});
  // The gathered part is filled in by hand, as if an earlier read had left it. The same two bytes
  // also lead the first record, so it is the counts that tell which source a call used.
  r.c()->rlayer.handshake_fragment[0] = 20;
  r.c()->rlayer.handshake_fragment[1] = 0;
  r.c()->rlayer.handshake_fragment_len = 2;
  unsigned char buf[8];
  size_t got = 0;
  uint8_t type = 0;
  EXPECT_EQ(ssl3_read_bytes(r.c().ssl(), SSL3_RT_HANDSHAKE, &type, buf, 1, 0, &got), 1);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(type, SSL3_RT_HANDSHAKE);
  EXPECT_EQ(r.c()->rlayer.handshake_fragment_len, 1u);
  // Eight bytes are asked for but one call draws on one source: first the byte left in the
  // gathered header, then the first record, then the second. A caller has to loop until it has
  // enough.
  EXPECT_EQ(ssl3_read_bytes(r.c().ssl(), SSL3_RT_HANDSHAKE, &type, buf, 8, 0, &got), 1);
  EXPECT_EQ(got, 1u) << "the rest of the header";
  EXPECT_EQ(ssl3_read_bytes(r.c().ssl(), SSL3_RT_HANDSHAKE, &type, buf, 8, 0, &got), 1);
  EXPECT_EQ(Bytes(buf, buf + got), (Bytes{20, 0}));
  EXPECT_EQ(ssl3_read_bytes(r.c().ssl(), SSL3_RT_HANDSHAKE, &type, buf, 8, 0, &got), 1);
  EXPECT_EQ(Bytes(buf, buf + got), (Bytes{0, 3, 'a', 'b', 'c'}));
}

TEST(FrontRead, RecordsThatMayNotArriveNowAreRefused) {
  // Level 3 is neither warning (1) nor fatal (2). The no_renegotiation alert is a mere warning,
  // yet it fails the read at once, unlike an ordinary one.
  const struct {
    const char *name;
    Bytes rec;
    int reason;
  } cases[] = {
      {"ChangeCipherSpec", record(SSL3_RT_CHANGE_CIPHER_SPEC, {1}), SSL_R_CCS_RECEIVED_EARLY},
      {"unknown type", record(24, {1}), SSL_R_UNEXPECTED_RECORD},
      {"alert of an unknown level", alert(3, kCertificateRevoked), SSL_R_UNKNOWN_ALERT_TYPE},
      {"no_renegotiation", alert(SSL3_AL_WARNING, 100), SSL_R_NO_RENEGOTIATION},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    Reader r(tlsv1_2_client_method());
    r.feed({k.rec});
    std::string got;
    EXPECT_EQ(r.read(got), -1);
    EXPECT_EQ(first_reason(), k.reason);
  }
  Reader r(tlsv1_2_client_method());
  r.feed({app("x")});
  // Set by hand to say that a ChangeCipherSpec has come and the Finished message has not, the span
  // in which application data is refused.
  r.c()->s3.change_cipher_spec = 1;
  std::string got;
  EXPECT_EQ(r.read(got), -1);
  EXPECT_EQ(first_reason(), SSL_R_DATA_BETWEEN_CCS_AND_FINISHED);
  Reader sent(tlsv1_2_client_method());
  sent.feed({app("x")});
  sent.c()->shutdown = SSL_SENT_SHUTDOWN;
  // The call brings no buffer and no counter, so the refusal has to come before any byte is handed
  // out.
  EXPECT_EQ(ssl3_read_bytes(sent.c().ssl(), SSL3_RT_HANDSHAKE, nullptr, nullptr, 0, 0, nullptr), -1);
  EXPECT_EQ(first_reason(), SSL_R_APPLICATION_DATA_AFTER_CLOSE_NOTIFY);
}

TEST(FrontRead, AServerSkippingRejectedEarlyDataCountsWhatItDiscards) {
  Reader r(tlsv1_3_server_method());
  r.c()->early_data_status = KRVN_EARLY_DATA_REJECTED;
  r.c()->statem.hand_state = KRVN_HS_EARLY_DATA;
  // The first record of 16 bytes is over this limit of 10 but within the overhead allowed on top,
  // so it is dropped and counted. The second would bring the count to 115, past both together; it
  // is refused and the count stays at 16.
  r.c()->recv_max_early_data = 10;
  r.feed({app("0123456789abcdef"), app(std::string(99, 'z'))});
  unsigned char buf[8];
  size_t got = 0;
  EXPECT_EQ(ssl3_read_bytes(r.c().ssl(), SSL3_RT_HANDSHAKE, nullptr, buf, sizeof buf, 0, &got), -1);
  EXPECT_EQ(r.c()->early_data_count, 16u) << "the first fits the overhead";
  EXPECT_EQ(r.c()->s3.send_alert[1], SSL_AD_UNEXPECTED_MESSAGE);
  EXPECT_EQ(first_reason(), SSL_R_TOO_MUCH_EARLY_DATA);
}

TEST(FrontRead, OnlyKnownTypesAndPeekOnlyForApplicationData) {
  Reader r(tlsv1_2_client_method());
  unsigned char buf[4];
  size_t got = 0;
  // Nothing is fed here. A read that got as far as the empty stream would also give -1, so the
  // queued reason is what proves that the arguments were refused.
  EXPECT_EQ(ssl3_read_bytes(r.c().ssl(), SSL3_RT_ALERT, nullptr, buf, 4, 0, &got), -1);
  EXPECT_EQ(first_reason(), ERR_R_INTERNAL_ERROR);
  Reader p(tlsv1_2_client_method());
  EXPECT_EQ(ssl3_read_bytes(p.c().ssl(), SSL3_RT_HANDSHAKE, nullptr, buf, 4, 1, &got), -1);
  EXPECT_EQ(first_reason(), ERR_R_INTERNAL_ERROR);
}

}  // namespace
