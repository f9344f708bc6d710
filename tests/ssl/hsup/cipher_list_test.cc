// Received cipher lists: decoded into known suites and signalling suites,
// and kept raw, in both entry formats; each malformed list fails with its
// reason (and, from the handshake, its alert).
#include <gtest/gtest.h>

#include <vector>

#include "ssl/ssl_hs_support.h"
#include "tests/ssl/sess/sess_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs byte strings of cipher suites through the public list decoder, the raw cache and the
// handshake's own decoder, and compares suite ids, error reasons and alerts. decode() makes the
// public call and hands both output stacks to ids(), which turns them into plain vectors that can
// be compared. The failing cases take their reason off the error queue as they go, so a later
// ERR_peek_error() of 0 shows that nothing else was recorded.
struct Decoded {
  int ok = 0;
  std::vector<uint32_t> ciphers, scsvs;
};

// Consumes the stack: it is freed here, so the caller must not use it again. The ciphers it
// pointed to are not freed.
std::vector<uint32_t> ids(KORVANE_STACK_OF(SSL_CIPHER) *sk) {
  std::vector<uint32_t> out;
  for (int i = 0; i < sk_SSL_CIPHER_num(sk); ++i) out.push_back(SSL_CIPHER_get_id(sk_SSL_CIPHER_value(sk, i)));
  sk_SSL_CIPHER_free(sk);
  return out;
}

Decoded decode(SSL *s, const Bytes &b, int v2) {
  KORVANE_STACK_OF(SSL_CIPHER) *sk = nullptr, *scsvs = nullptr;
  Decoded d;
  d.ok = SSL_bytes_to_cipher_list(s, b.data(), static_cast<int>(b.size()), v2, &sk, &scsvs);
  // The stacks are read only after success; on failure both vectors stay empty.
  if (d.ok != 0) {
    d.ciphers = ids(sk);
    d.scsvs = ids(scsvs);
  }
  return d;
}

TEST(ReceivedCipherList, DecodesBothFormats) {
  qtest::Endpoint e(TLS_any_version_server_method());
  const struct {
    Bytes list;
    // Nonzero selects three-byte entries, zero two-byte ones. 01 00 80 00 00 2F thus splits into
    // 01 00 80, dropped, and 00 00 2F, which gives 0x0300002F.
    int v2;
    std::vector<uint32_t> ciphers, scsvs;
  } cases[] = {
      // An SSL 2.0 suite (first byte set) is passed over.
      {{0x01, 0x00, 0x80, 0x00, 0x00, 0x2F}, 1, {0x0300002F}, {}},
      // Signalling suites apart; an unknown suite is passed over.
      {{0x13, 0x01, 0x00, 0xFF, 0xEE, 0xEE, 0xC0, 0x2F, 0x56, 0x00}, 0, {0x03001301, 0x0300C02F},
       {0x030000FF, 0x03005600}},
  };
  for (const auto &c : cases) {
    const Decoded d = decode(e.ssl, c.list, c.v2);
    EXPECT_EQ(d.ok, 1);
    EXPECT_EQ(d.ciphers, c.ciphers);
    EXPECT_EQ(d.scsvs, c.scsvs);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
  // Either output may be left out.
  const Bytes list = {0x00, 0x2F};
  EXPECT_EQ(SSL_bytes_to_cipher_list(e.ssl, list.data(), 2, 0, nullptr, nullptr), 1);
}

TEST(ReceivedCipherList, MalformedListsAreRecordedWithoutAnAlert) {
  qtest::Endpoint e(TLS_any_version_server_method());
  const struct {
    Bytes list;
    // Five bytes at two per entry, or four at three, leave a partial entry; an empty list has a
    // reason of its own.
    int v2;
    int reason;
  } cases[] = {
      {{}, 0, SSL_R_NO_CIPHERS_SPECIFIED},
      {{0x00, 0x2F, 0x00, 0x35, 0x00}, 0, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
      {{0x00, 0x00, 0x2F, 0x00}, 1, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(decode(e.ssl, c.list, c.v2).ok, 0);
    EXPECT_EQ(qtest::take_reason(), c.reason);
  }
  // One connection served all the cases, so -1 here means that none of them sent an alert.
  EXPECT_EQ(e.alert(), -1);
  const Bytes list = {0x00, 0x2F};
  // A negative length or a null connection also gives 0, but records no reason.
  EXPECT_EQ(SSL_bytes_to_cipher_list(e.ssl, list.data(), -1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_bytes_to_cipher_list(nullptr, list.data(), 2, 0, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(ReceivedCipherList, RawCopyKeepsTheTwoByteIdentifiers) {
  qtest::Endpoint e(TLS_any_version_server_method());
  const struct {
    Bytes list;
    int v2;
    Bytes raw;
  } cases[] = {
      {{0x01, 0x00, 0x80, 0x00, 0x00, 0x2F}, 1, {0x00, 0x2F}},
      {{0x13, 0x02, 0xEE, 0xEE}, 0, {0x13, 0x02, 0xEE, 0xEE}},
  };
  for (const auto &c : cases) {
    PACKET pkt;
    ASSERT_EQ(packet_buf_init(&pkt, c.list.data(), c.list.size()), 1);
    // The second case replaces the first one's copy on the same connection.
    EXPECT_EQ(ssl_cache_cipherlist(e.sc, &pkt, c.v2), 1);
    EXPECT_EQ(Bytes(e.sc->s3.tmp.ciphers_raw, e.sc->s3.tmp.ciphers_raw + e.sc->s3.tmp.ciphers_rawlen), c.raw);
  }
}

TEST(ReceivedCipherList, TheHandshakeSendsTheAlertOfTheFault) {
  const struct {
    Bytes list;
    int reason, alert;
  } cases[] = {
      {{0x00, 0x2F, 0x00, 0x35, 0x00}, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST, SSL_AD_DECODE_ERROR},
      {{}, SSL_R_NO_CIPHERS_SPECIFIED, SSL_AD_ILLEGAL_PARAMETER},
  };
  for (const auto &c : cases) {
    // Each function gets a fresh connection, so an alert can only come from the call under test.
    qtest::Endpoint e(TLS_any_version_server_method());
    PACKET pkt;
    ASSERT_EQ(packet_buf_init(&pkt, c.list.data(), c.list.size()), 1);
    EXPECT_EQ(ssl_cache_cipherlist(e.sc, &pkt, 0), 0);
    EXPECT_EQ(qtest::take_reason(), c.reason);
    EXPECT_EQ(e.alert(), c.alert);
    qtest::Endpoint f(TLS_any_version_server_method());
    // Set up again so that the second decoder sees the whole list, whatever the first one read.
    ASSERT_EQ(packet_buf_init(&pkt, c.list.data(), c.list.size()), 1);
    EXPECT_EQ(krvn_bytes_to_cipher_list(f.sc, &pkt, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(qtest::take_reason(), c.reason);
    EXPECT_EQ(f.alert(), c.alert);
  }
}

TEST(ReceivedCipherList, TheConnectionsOwnSortedListComesFirst) {
  qtest::Endpoint e(TLS_any_version_server_method());
  EXPECT_EQ(ssl_get_ciphers_by_id(e.sc), e.ctx->cipher_list_by_id);
  ASSERT_EQ(SSL_set_cipher_list(e.ssl, "AES128-SHA"), 1);
  EXPECT_NE(e.sc->cipher_list_by_id, nullptr);
  EXPECT_EQ(ssl_get_ciphers_by_id(e.sc), e.sc->cipher_list_by_id);
  EXPECT_EQ(ssl_get_ciphers_by_id(nullptr), nullptr);
}

}  // namespace
