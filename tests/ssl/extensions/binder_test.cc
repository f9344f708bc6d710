// The TLS 1.3 PSK binder against RFC 8448: the section 4 ClientHello's
// binder from the section 3 resumption PSK, signed by a client and checked
// by a server; a changed byte is refused; after a HelloRetryRequest both
// roles cover the first ClientHello and the HelloRetryRequest (section 5's).
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/bio.h"
#include "include/korvane/evp.h"
#include "tests/ssl/extensions/ext_support.h"

using namespace qtest::ext;

namespace {

struct SessionFree {
  void operator()(SSL_SESSION *ss) const { SSL_SESSION_free(ss); }
};
using SessionPtr = std::unique_ptr<SSL_SESSION, SessionFree>;

class Binder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto cases = qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/extensions/rfc8448_binder.txt");
    ASSERT_EQ(cases.size(), 2u);
    ch_ = qtest::unhex(cases[0]["ClientHello"]);
    offset_ = std::stoul(cases[0]["Binder_Offset"]);
    binder_ = qtest::unhex(cases[0]["Binder"]);
    ch1_ = qtest::unhex(cases[1]["ClientHello1"]);
    hrr_ = qtest::unhex(cases[1]["HelloRetryRequest"]);
    const Bytes psk = qtest::unhex(cases[0]["PSK"]);
    sess_.reset(SSL_SESSION_new());
    ASSERT_NE(sess_, nullptr);
    memcpy(sess_->master_key, psk.data(), psk.size());
    sess_->master_key_length = psk.size();
    ASSERT_EQ(binder_.size(), 32u);
  }
  int verify(Conn &conn, const Bytes &msg) {
    return tls_psk_do_binder(conn.s(), EVP_sha256(), msg.data(), offset_, msg.data() + offset_ + 3, nullptr,
                             sess_.get(), 0, 0);
  }
  Bytes sign(Conn &conn, int external = 0) {
    Bytes out(32);
    EXPECT_EQ(tls_psk_do_binder(conn.s(), EVP_sha256(), ch_.data(), offset_, nullptr, out.data(), sess_.get(), 1,
                                external),
              1);
    return out;
  }
  // The transcript held before the message that carries the binder.
  static void buffer(Conn &conn, std::initializer_list<const Bytes *> msgs) {
    BIO *b = BIO_new(BIO_s_mem());
    ASSERT_NE(b, nullptr);
    for (const Bytes *m : msgs) ASSERT_EQ(BIO_write(b, m->data(), static_cast<int>(m->size())), static_cast<int>(m->size()));
    BIO_free(conn->s3.handshake_buffer);
    conn->s3.handshake_buffer = b;
    conn->hello_retry_request = SSL_HRR_PENDING;
  }

  Bytes ch_, binder_, ch1_, hrr_;
  size_t offset_ = 0;
  SessionPtr sess_;
};

TEST_F(Binder, ResumedClientHelloOfTheTrace) {
  Conn client(false, "tls13");
  EXPECT_EQ(qtest::hex(sign(client).data(), 32), qtest::hex(binder_.data(), 32));
  Conn server(true, "tls13");
  EXPECT_EQ(verify(server, ch_), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // An external PSK has a label of its own.
  Conn other(false, "tls13");
  EXPECT_NE(sign(other, 1), binder_);
}

TEST_F(Binder, AChangedByteDoesNotVerify) {
  for (size_t at : {size_t{6}, offset_ - 1, offset_ + 3, ch_.size() - 1}) {
    SCOPED_TRACE(at);
    Conn server(true, "tls13");
    Bytes msg = ch_;
    msg[at] ^= 0x01;
    EXPECT_EQ(verify(server, msg), 0);
    EXPECT_EQ(refusal(server.s()), (Refusal{SSL_AD_DECRYPT_ERROR, "binder does not verify"}));
  }
}

// A server's buffer already holds the second ClientHello; it counts only
// the first two messages, as a client's buffer holds them.
TEST_F(Binder, AfterHelloRetryRequestBothRolesCoverTheFirstTwoMessages) {
  Conn client(false, "tls13");
  buffer(client, {&ch1_, &hrr_});
  const Bytes after_hrr = sign(client);
  EXPECT_NE(after_hrr, binder_);
  Conn server(true, "tls13");
  buffer(server, {&ch1_, &hrr_, &ch_});
  EXPECT_EQ(tls_psk_do_binder(server.s(), EVP_sha256(), ch_.data(), offset_, after_hrr.data(), nullptr, sess_.get(),
                              0, 0),
            1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  Conn first_only(false, "tls13");
  buffer(first_only, {&ch1_});
  EXPECT_NE(sign(first_only), after_hrr) << "the HelloRetryRequest is covered";
}

TEST_F(Binder, ABrokenTranscriptIsAnInternalError) {
  Conn empty(true, "tls13");
  buffer(empty, {});
  EXPECT_EQ(verify(empty, ch_), -1);
  EXPECT_EQ(refusal(empty.s()), (Refusal{SSL_AD_INTERNAL_ERROR, "bad handshake length"}));
  const Bytes cut(ch1_.begin(), ch1_.begin() + 20);
  Conn server(true, "tls13");
  buffer(server, {&cut});
  EXPECT_EQ(verify(server, ch_), -1);
  EXPECT_EQ(refusal(server.s()).alert, SSL_AD_INTERNAL_ERROR);
}

}  // namespace
