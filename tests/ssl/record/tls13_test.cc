// TLS 1.3 record protection: the published trace's records both ways, the
// per-record nonce, the header and body refusals, the inner type with its
// padding, the integrity-only suites and plaintext alerts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/internal/wpacket.h"
#include "include/korvane/sslerr.h"
#include "tests/ssl/record/tls13_harness.h"
#include "tests/support/kat_file.h"

namespace {

using namespace qtest::rl13;

TEST(Tls13Record, TraceRecordsBothWays) {
  Cipher gcm("AES-128-GCM");
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl/record/tls13_rfc8448.txt")) {
    SCOPED_TRACE(k.where());
    const Bytes key = qtest::unhex(k["Key"]), iv = qtest::unhex(k["IV"]);
    const Bytes content = qtest::unhex(k["Content"]), wire = qtest::unhex(k["Record"]);
    const unsigned seq = static_cast<unsigned>(std::stoul(k["Sequence"]));
    const auto type = static_cast<uint8_t>(std::stoi(k["Type"]));

    Layer w(tls13(gcm.c, key, iv, KRVN_RECORD_DIRECTION_WRITE));
    ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
    advance(w, seq);
    EXPECT_EQ(hex(protect(w, inner_of(content, type))), hex(wire));

    Layer r(tls13(gcm.c, key, iv, KRVN_RECORD_DIRECTION_READ));
    ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS);
    advance(r, seq);
    r.feed(wire);
    Layer::Read got = r.take();
    ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::last_reason();
    EXPECT_EQ(got.type, type);
    EXPECT_EQ(hex(got.data), hex(content));
    EXPECT_EQ(r.cb.reported_types, (std::vector<int>{KRVN_RT_HEADER, KRVN_RT_INNER_CONTENT_TYPE}));
  }
}

TEST(Tls13Record, NonceIsIvXorSequenceAndTheCounterStopsAtItsEnd) {
  Cipher gcm("AES-128-GCM");
  const Bytes key(16, 0x42);
  const Bytes iv = qtest::unhex("5d313eb2671276ee13000b30");
  Layer w(tls13(gcm.c, key, iv, KRVN_RECORD_DIRECTION_WRITE));
  ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
  advance(w, 1);
  protect(w, inner_of({1, 2, 3}, KRVN_RT_APPLICATION_DATA));
  Bytes want = iv;
  want.back() ^= 1;
  EXPECT_EQ(qtest::hex(w.rl->nonce, iv.size()), hex(want));

  std::memset(w.rl->sequence, 0xff, sizeof(w.rl->sequence));
  Bytes buf = inner_of({1}, KRVN_RT_APPLICATION_DATA);
  buf.resize(buf.size() + kGcmTag);
  TLS_RL_RECORD rec{};
  rec.type = KRVN_RT_APPLICATION_DATA;
  rec.rec_version = TLS1_2_VERSION;
  rec.length = 2;
  rec.data = rec.input = buf.data();
  EXPECT_EQ(w.rl->funcs->cipher(w.rl, &rec, 1, 1, nullptr, 0), 0);
  EXPECT_EQ(qtest::rl::last_reason(), SSL_R_SEQUENCE_CTR_WRAPPED);
}

// Every refusal of a protected read layer, each on a fresh pair of layers
// under the same key so the sequence numbers agree.
TEST(Tls13Record, ReadRefusals) {
  Cipher gcm("AES-128-GCM");
  const Bytes key(16, 0x11), iv(12, 0x22);
  struct Case {
    const char *name;
    Bytes (*wire)(Layer &w);
    int alert;
    int reason;
  };
  const Case cases[] = {
      {"outer handshake type", [](Layer &w) { return protect(w, inner_of({1}, 22), KRVN_RT_HANDSHAKE); },
       SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE},
      {"old record version",
       [](Layer &) { return record(KRVN_RT_APPLICATION_DATA, TLS1_VERSION, Bytes(32)); }, SSL_AD_DECODE_ERROR,
       SSL_R_WRONG_VERSION_NUMBER},
      {"protected body of 16641",
       [](Layer &) { return record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, Bytes(16641)); },
       KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_ENCRYPTED_LENGTH_TOO_LONG},
      {"body of the tag only",
       [](Layer &) { return record(KRVN_RT_APPLICATION_DATA, TLS1_2_VERSION, Bytes(kGcmTag)); },
       KRVN_RL_AD_BAD_RECORD_MAC, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
      {"all-zero plaintext", [](Layer &w) { return protect(w, Bytes(20)); }, SSL_AD_UNEXPECTED_MESSAGE,
       SSL_R_BAD_RECORD_TYPE},
      {"empty handshake content", [](Layer &w) { return protect(w, inner_of({}, KRVN_RT_HANDSHAKE, 5)); },
       SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_LENGTH},
      {"empty alert content", [](Layer &w) { return protect(w, inner_of({}, KRVN_RT_ALERT)); },
       SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_LENGTH},
      {"inner change_cipher_spec", [](Layer &w) { return protect(w, inner_of({1}, KRVN_RT_CHANGE_CIPHER_SPEC)); },
       SSL_AD_UNEXPECTED_MESSAGE, SSL_R_BAD_RECORD_TYPE},
      {"content of 16385",
       [](Layer &w) { return protect(w, inner_of(Bytes(16385, 'a'), KRVN_RT_APPLICATION_DATA)); },
       KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG},
      {"one tag bit flipped",
       [](Layer &w) {
         Bytes b = protect(w, inner_of({1, 2, 3}, KRVN_RT_APPLICATION_DATA));
         b.back() ^= 0x80;
         return b;
       },
       KRVN_RL_AD_BAD_RECORD_MAC, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
      {"one header bit flipped",
       [](Layer &w) {
         Bytes b = protect(w, inner_of({1, 2, 3}, KRVN_RT_APPLICATION_DATA));
         b[4] ^= 0x01;
         b.push_back(0);
         return b;
       },
       KRVN_RL_AD_BAD_RECORD_MAC, SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layer w(tls13(gcm.c, key, iv, KRVN_RECORD_DIRECTION_WRITE));
    Layer r(tls13(gcm.c, key, iv, KRVN_RECORD_DIRECTION_READ));
    ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS);
    r.feed(c.wire(w));
    EXPECT_EQ(r.read().ret, KRVN_RECORD_RETURN_FATAL);
    EXPECT_EQ(r.alert(), c.alert);
    EXPECT_EQ(qtest::rl::last_reason(), c.reason);
  }
}

TEST(Tls13Record, ZeroPaddingIsStrippedAndAnEmptyApplicationRecordIsAccepted) {
  Cipher gcm("AES-128-GCM");
  const Bytes key(16, 0x11), iv(12, 0x22);
  Layer w(tls13(gcm.c, key, iv, KRVN_RECORD_DIRECTION_WRITE));
  Layer r(tls13(gcm.c, key, iv, KRVN_RECORD_DIRECTION_READ));
  const Bytes first = protect(w, inner_of({}, KRVN_RT_APPLICATION_DATA, 40));
  r.feed(first + protect(w, inner_of({'h', 0, 'i'}, KRVN_RT_HANDSHAKE, 7)));
  Layer::Read empty = r.take();
  ASSERT_EQ(empty.ret, KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::last_reason();
  EXPECT_EQ(empty.type, KRVN_RT_APPLICATION_DATA);
  EXPECT_TRUE(empty.data.empty());
  EXPECT_EQ(r.rl->empty_record_count, 1u);
  Layer::Read hs = r.take();
  ASSERT_EQ(hs.ret, KRVN_RECORD_RETURN_SUCCESS);
  EXPECT_EQ(hs.type, KRVN_RT_HANDSHAKE);
  EXPECT_EQ(hs.data, (Bytes{'h', 0, 'i'}));
}

TEST(Tls13Record, ChangeCipherSpecHeaderOnlyDuringTheFirstHandshake) {
  Cipher gcm("AES-128-GCM");
  for (int first : {0, 1}) {
    SCOPED_TRACE(first);
    Layer r(tls13(gcm.c, Bytes(16), Bytes(12), KRVN_RECORD_DIRECTION_READ));
    qtest::rl::tls().set_first_handshake(r.rl, first);
    TLS_RL_RECORD rec{};
    rec.type = KRVN_RT_CHANGE_CIPHER_SPEC;
    rec.rec_version = TLS1_2_VERSION;
    rec.length = 1;
    EXPECT_EQ(r.rl->funcs->validate_record_header(r.rl, &rec), first);
    ERR_clear_error();
  }
}

size_t big_padding(void *, int, size_t) { return 1000; }

// The writer's step after copying the content: the type byte and the
// padding, shown by the inner plaintext's length.
TEST(Tls13Record, InnerTypeAndPadding) {
  struct Case {
    const char *name;
    uint8_t type;
    size_t content;
    size_t hs_padding;
    size_t block_padding;
    krvn_rlayer_padding_fn cb;
    int plain_alerts;
    size_t want;
  };
  const Case cases[] = {
      {"no padding asked", KRVN_RT_APPLICATION_DATA, 10, 0, 0, nullptr, 0, 11},
      {"handshake to 64", KRVN_RT_HANDSHAKE, 100, 64, 0, nullptr, 0, 128},
      {"alert takes the handshake block", KRVN_RT_ALERT, 2, 64, 0, nullptr, 0, 64},
      {"already a whole block", KRVN_RT_HANDSHAKE, 127, 64, 0, nullptr, 0, 128},
      {"block of 100", KRVN_RT_APPLICATION_DATA, 250, 0, 100, nullptr, 0, 300},
      {"application ignores the handshake block", KRVN_RT_APPLICATION_DATA, 250, 64, 0, nullptr, 0, 251},
      {"cut to the fragment", KRVN_RT_APPLICATION_DATA, 16380, 0, 4096, nullptr, 0, 16384},
      {"full fragment gets none", KRVN_RT_APPLICATION_DATA, 16384, 0, 4096, nullptr, 0, 16385},
      {"callback cut to the room", KRVN_RT_APPLICATION_DATA, 16000, 0, 0, big_padding, 0, 16384},
      {"callback wins over the blocks", KRVN_RT_HANDSHAKE, 10, 64, 0, big_padding, 0, 1011},
      {"plaintext alert untouched", KRVN_RT_ALERT, 2, 64, 0, nullptr, 1, 2},
  };
  Cipher gcm("AES-128-GCM");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layer w(tls13(gcm.c, Bytes(16), Bytes(12), KRVN_RECORD_DIRECTION_WRITE));
    w.rl->hs_padding = c.hs_padding;
    w.rl->block_padding = c.block_padding;
    w.rl->padding = c.cb;
    qtest::rl::tls().set_plain_alerts(w.rl, c.plain_alerts);
    Bytes buf(20000, 0xee);
    WPACKET pkt;
    ASSERT_TRUE(wpacket_init_static_len(&pkt, buf.data(), buf.size(), 0));
    ASSERT_TRUE(wpacket_memset(&pkt, 'c', c.content));
    KRVN_RECORD_TEMPLATE t{c.type, TLS1_2_VERSION, nullptr, c.content};
    TLS_RL_RECORD rec{};
    rec.length = c.content;
    EXPECT_EQ(w.rl->funcs->add_record_padding(w.rl, &t, &pkt, &rec), 1);
    size_t written = 0;
    ASSERT_TRUE(wpacket_get_total_written(&pkt, &written));
    wpacket_cleanup(&pkt);
    EXPECT_EQ(rec.length, c.want);
    EXPECT_EQ(written, c.want);
    if (c.want > c.content) {
      EXPECT_EQ(buf[c.content], c.type);
      EXPECT_EQ(Bytes(buf.begin() + c.content + 1, buf.begin() + c.want), Bytes(c.want - c.content - 1, 0));
    }
    EXPECT_EQ(w.rl->funcs->get_record_type(w.rl, &t), c.plain_alerts ? KRVN_RT_ALERT : KRVN_RT_APPLICATION_DATA);
  }
}

TEST(Tls13Record, PlaintextAlertPassesUnprotected) {
  Cipher gcm("AES-128-GCM");
  Layer w(tls13(gcm.c, Bytes(16), Bytes(12), KRVN_RECORD_DIRECTION_WRITE));
  const Bytes wire = protect(w, {2, 40}, KRVN_RT_ALERT);
  EXPECT_EQ(wire, record(KRVN_RT_ALERT, TLS1_2_VERSION, {2, 40}));
  Layer r(tls13(gcm.c, Bytes(16), Bytes(12), KRVN_RECORD_DIRECTION_READ));
  qtest::rl::tls().set_plain_alerts(r.rl, 1);
  r.feed(wire);
  Layer::Read got = r.take();
  ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::last_reason();
  EXPECT_EQ(got.type, KRVN_RT_ALERT);
  EXPECT_EQ(got.data, (Bytes{2, 40}));
  // The alert used no sequence number.
  EXPECT_EQ(Bytes(r.rl->sequence, r.rl->sequence + 8), Bytes(8, 0));
}

// TLS_SHA256_SHA256 and TLS_SHA384_SHA384: the IV and tag as long as the
// MAC; a record written by one layer reads back through the other, and a
// changed byte anywhere is refused.
TEST(Tls13Record, IntegrityOnlySuitesRoundTrip) {
  Cipher null("NULL");
  for (const char *digest : {"SHA256", "SHA384"}) {
    SCOPED_TRACE(digest);
    EVP_MD *md = EVP_MD_fetch(nullptr, digest, nullptr);
    ASSERT_NE(md, nullptr);
    const size_t n = static_cast<size_t>(EVP_MD_get_size(md));
    auto setup = [&](int direction) {
      LayerSetup s = tls13(null.c, Bytes(n, 0x5a), Bytes(n, 0xa5), direction, n);
      s.mactype = EVP_PKEY_HMAC;
      s.md = md;
      return s;
    };
    for (size_t flip : {size_t{0}, size_t{5}, size_t{9}, n + 8}) {
      Layer w(setup(KRVN_RECORD_DIRECTION_WRITE));
      Layer r(setup(KRVN_RECORD_DIRECTION_READ));
      ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
      ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS);
      Bytes wire = protect(w, inner_of({'a', 'b', 'c', 'd'}, KRVN_RT_APPLICATION_DATA, 3));
      ASSERT_EQ(wire.size(), 5 + 8 + n);
      // Integrity only: the inner plaintext goes as it is.
      EXPECT_EQ(Bytes(wire.begin() + 5, wire.begin() + 13), (Bytes{'a', 'b', 'c', 'd', 23, 0, 0, 0}));
      if (flip != 0) wire[flip] ^= 0x04;
      r.feed(wire);
      Layer::Read got = r.take();
      if (flip == 0) {
        ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::last_reason();
        EXPECT_EQ(got.data, (Bytes{'a', 'b', 'c', 'd'}));
      } else {
        EXPECT_EQ(got.ret, KRVN_RECORD_RETURN_FATAL);
        EXPECT_EQ(r.alert(), KRVN_RL_AD_BAD_RECORD_MAC);
        ERR_clear_error();
      }
    }
    EVP_MD_free(md);
  }
}

}  // namespace
