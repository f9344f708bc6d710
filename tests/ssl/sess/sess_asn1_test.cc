// The session's DER form against encodings built independently from the
// field table: each decodes (or fails with its reason) and encodes back
// byte for byte; what the decoder fills in itself; decoding over a session
// that holds older state; the PEM block; the reader of our own encoder's
// form against the general decoder.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/time.h"
#include "include/korvane/bio.h"
#include "include/korvane/pem.h"
#include "include/korvane/sslerr.h"
#include "include/korvane/x509.h"
#include "tests/ssl/sess/sess_der.h"
#include "tests/ssl/sess/sess_fixture.h"
#include "tests/support/failing_alloc.h"
#include "tests/support/fresh_opener.h"

namespace {

using qtest::Bytes;
using qtest::decode_session;
using qtest::encode_session;
using qtest::session_der;

constexpr uint64_t kPerSecond = 1000000000;

TEST(SessionAsn1, KnownEncodingsDecodeAndEncodeBack) {
  for (const qtest::KatCase &c : qtest::session_cases()) {
    SCOPED_TRACE(c.where() + " " + c.at("Name"));
    const Bytes der = qtest::unhex(c.at("Der"));
    const unsigned char *p = der.data();
    ERR_clear_error();
    SSL_SESSION *s = d2i_SSL_SESSION(nullptr, &p, static_cast<long>(der.size()));
    if (c.has("Error")) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(p, der.data()) << "a failed decoding does not advance";
      const int reason = std::stoi(c.at("Error"));
      if (reason != 0) {
        EXPECT_EQ(qtest::take_reason(), reason);
      }
      SSL_SESSION_free(s);
      ERR_clear_error();
      continue;
    }
    ASSERT_NE(s, nullptr) << ERR_reason_error_string(ERR_peek_error());
    EXPECT_EQ(p, der.data() + der.size());
    if (auto re = c.get("Reencode")) {
      EXPECT_EQ(encode_session(s), *re == "same" ? der : qtest::unhex(*re));
    }
    SSL_SESSION_free(s);
  }
}

TEST(SessionAsn1, EveryFieldReachesTheSession) {
  SSL_SESSION *s = decode_session(session_der("every field"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ssl_version, TLS1_3_VERSION);
  EXPECT_EQ(s->cipher_id, 0x0300C02Fu);
  ASSERT_NE(s->cipher, nullptr);
  EXPECT_EQ(s->time, 1700000000 * kPerSecond);
  EXPECT_EQ(s->timeout, 7200 * kPerSecond);
  EXPECT_EQ(s->calc_timeout, s->time + s->timeout);
  EXPECT_NE(s->peer, nullptr);
  EXPECT_NE(s->peer_rpk, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->sid_ctx), s->sid_ctx_length), "quorix test");
  EXPECT_EQ(s->verify_result, 18);
  EXPECT_STREQ(s->ext.hostname, "server.example");
  EXPECT_STREQ(s->psk_identity_hint, "hint");
  EXPECT_STREQ(s->psk_identity, "client one");
  EXPECT_STREQ(s->srp_username, "srp user");
  EXPECT_EQ(s->ext.tick_lifetime_hint, 86400u);
  EXPECT_EQ(s->ext.ticklen, 80u);
  EXPECT_EQ(s->compress_meth, 1);
  EXPECT_EQ(s->flags, SSL_SESS_FLAG_EXTMS);
  EXPECT_EQ(s->ext.tick_age_add, 0x89ABCDEFu);
  EXPECT_EQ(s->ext.max_early_data, 16384u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->ext.alpn_selected), s->ext.alpn_selected_len), "h2");
  EXPECT_EQ(s->ext.max_fragment_len_mode, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(s->ticket_appdata), s->ticket_appdata_len), "app data");
  EXPECT_EQ(s->kex_group, 29);
  SSL_SESSION_free(s);
}

TEST(SessionAsn1, AbsentTimesAreNowAndThreeSeconds) {
  const KRVN_TIME before = krvn_time_now();
  SSL_SESSION *s = decode_session(session_der("the required fields alone"));
  ASSERT_NE(s, nullptr);
  EXPECT_GE(s->time, before);
  EXPECT_LE(s->time, krvn_time_now());
  EXPECT_EQ(s->timeout, 3 * kPerSecond);
  EXPECT_EQ(s->calc_timeout, s->time + s->timeout);
  EXPECT_EQ(s->sid_ctx_length, 0u);
  EXPECT_EQ(s->ext.max_fragment_len_mode, 0) << "an absent mode reads as zero";
  SSL_SESSION_free(s);
}

TEST(SessionAsn1, HugeTimeoutSaturates) {
  // 2^62 seconds do not fit in nanoseconds: the session must not expire
  // early because the product wrapped.
  SSL_SESSION *s = decode_session(session_der("timeout of 2^62 seconds"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->timeout, UINT64_MAX);
  EXPECT_EQ(s->calc_timeout, UINT64_MAX);
  SSL_SESSION_free(s);
}

// A session made through the setters encodes as the independent encoding of
// the same fields: zero verify result, flags and early-data limit left
// out, an empty id context and kex_group 0 written.
TEST(SessionAsn1, FreshSessionEncodesAsTheFieldTableSays) {
  SSL_SESSION *s = SSL_SESSION_new();
  ASSERT_NE(s, nullptr);
  unsigned char id[32], mk[48];
  for (unsigned i = 0; i < 32; ++i) id[i] = static_cast<unsigned char>(0x10 + i);
  for (unsigned i = 0; i < 48; ++i) mk[i] = static_cast<unsigned char>(0x80 + i);
  ASSERT_EQ(SSL_SESSION_set1_id(s, id, 32), 1);
  memcpy(s->master_key, mk, sizeof mk);
  s->master_key_length = sizeof mk;
  SSL_SESSION_set_protocol_version(s, TLS1_2_VERSION);
  s->cipher_id = 0x0300C02F;  // no row: the id alone gives the code
  SSL_SESSION_set_time(s, 1700000000);
  SSL_SESSION_set_timeout(s, 7200);
  s->verify_result = 0;
  s->ext.max_fragment_len_mode = 0;
  EXPECT_EQ(encode_session(s), session_der("the fields always written"));
  EXPECT_EQ(i2d_SSL_SESSION(s, nullptr), static_cast<int>(session_der("the fields always written").size()));

  // Writing through a caller's buffer advances its pointer.
  Bytes buf(1024);
  unsigned char *out = buf.data();
  const int len = i2d_SSL_SESSION(s, &out);
  EXPECT_EQ(out, buf.data() + len);

  s->cipher_id = 0;
  EXPECT_EQ(i2d_SSL_SESSION(s, nullptr), 0) << "neither a cipher row nor an id";
  EXPECT_EQ(i2d_SSL_SESSION(nullptr, nullptr), 0);
  SSL_SESSION_free(s);
}

TEST(SessionAsn1, DecodingOverASessionReplacesItsState) {
  SSL_SESSION *old = decode_session(session_der("every field"));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(old->ext.tick, nullptr);
  // A chain of the old peer, which the new encoding does not carry.
  old->peer_chain = sk_X509_new_null();
  ASSERT_NE(old->peer_chain, nullptr);
  ASSERT_EQ(X509_add_ref(old->peer), 1);
  ASSERT_GT(sk_X509_push(old->peer_chain, old->peer), 0);

  const Bytes der = session_der("the fields always written");
  const unsigned char *p = der.data();
  SSL_SESSION *into = old;
  EXPECT_EQ(d2i_SSL_SESSION(&into, &p, static_cast<long>(der.size())), old);
  EXPECT_EQ(into, old);
  EXPECT_EQ(old->ext.tick, nullptr);
  EXPECT_EQ(old->ext.ticklen, 0u);
  EXPECT_EQ(old->peer, nullptr);
  EXPECT_EQ(old->peer_chain, nullptr) << "no chain of another peer is left behind";
  EXPECT_EQ(old->peer_rpk, nullptr);
  EXPECT_EQ(old->ext.hostname, nullptr);
  EXPECT_EQ(old->ext.alpn_selected, nullptr);
  EXPECT_EQ(old->compress_meth, 0);
  EXPECT_EQ(encode_session(old), der);

  // A failure leaves the caller's session to the caller.
  const Bytes bad = session_der("two-byte comp_id");
  p = bad.data();
  EXPECT_EQ(d2i_SSL_SESSION(&into, &p, static_cast<long>(bad.size())), nullptr);
  EXPECT_EQ(into, old);
  ERR_clear_error();
  SSL_SESSION_free(old);

  // Without a session of the caller's, *a receives the new one.
  SSL_SESSION *made = nullptr;
  p = der.data();
  SSL_SESSION *got = d2i_SSL_SESSION(&made, &p, static_cast<long>(der.size()));
  EXPECT_EQ(got, made);
  SSL_SESSION_free(made);
}

TEST(SessionAsn1, PemBlockRoundTrips) {
  SSL_SESSION *s = decode_session(session_der("every field"));
  ASSERT_NE(s, nullptr);
  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_write_bio_SSL_SESSION(mem, s), 1);
  char *text = nullptr;
  const long n = BIO_get_mem_data(mem, &text);
  const std::string pem(text, static_cast<size_t>(n));
  EXPECT_EQ(pem.rfind("-----BEGIN SSL SESSION PARAMETERS-----\n", 0), 0u);
  EXPECT_EQ(pem.find("Proc-Type"), std::string::npos) << "never encrypted";
  SSL_SESSION *back = PEM_read_bio_SSL_SESSION(mem, nullptr, nullptr, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(encode_session(back), session_der("every field"));
  SSL_SESSION_free(back);
  BIO_free(mem);

  // A block of another label is no session.
  mem = BIO_new(BIO_s_mem());
  const Bytes der = session_der("every field");
  ASSERT_GT(PEM_write_bio(mem, "CERTIFICATE", "", der.data(), static_cast<long>(der.size())), 0);
  EXPECT_EQ(PEM_read_bio_SSL_SESSION(mem, nullptr, nullptr, nullptr), nullptr);
  ERR_clear_error();
  BIO_free(mem);
  SSL_SESSION_free(s);
}

// What one decoder made of an input: the session re-encoded with a fixed
// time (an absent one reads as now), how far it read, the reason it failed.
struct Verdict {
  Bytes reencoded;
  long read = 0;
  int reason = 0;
  bool operator==(const Verdict &) const = default;
};

Verdict verdict(const Bytes &der, bool general) {
  ERR_clear_error();
  const unsigned char *p = der.data();
  const long len = static_cast<long>(der.size());
  SSL_SESSION *s = general ? krvn_d2i_session_general(nullptr, &p, len, nullptr, nullptr)
                           : d2i_SSL_SESSION(nullptr, &p, len);
  Verdict v;
  v.read = static_cast<long>(p - der.data());
  v.reason = ERR_GET_REASON(ERR_peek_last_error());
  if (s != nullptr) {
    SSL_SESSION_set_time(s, 1700000000);
    v.reencoded = encode_session(s);
  }
  SSL_SESSION_free(s);
  ERR_clear_error();
  return v;
}

// The form our encoder writes is read without the general decoder, and
// every input, that form or any other (the known encodings, each cut short,
// each byte of two of them changed), gives what the general decoder gives:
// the session, how far it read, or the reason it failed.
TEST(SessionAsn1, OurOwnFormReadsAsTheGeneralDecoderReadsIt) {
  SSL_SESSION *rich = decode_session(session_der("every field"));
  ASSERT_NE(rich, nullptr);
  // Without the peer's certificate and key, which need their own decoders.
  X509_free(rich->peer);
  rich->peer = nullptr;
  EVP_PKEY_free(rich->peer_rpk);
  rich->peer_rpk = nullptr;
  const Bytes ours = encode_session(rich);
  SSL_SESSION_free(rich);
  ASSERT_FALSE(ours.empty());
  {
    // Reading our form needs nothing of the general decoder's allocations.
    qtest::FreshOpener opener;
    ASSERT_EQ(qtest::failing::install("crypto/asn1/"), 1);
    qtest::failing::after = 0;
    for (const Bytes &der : {ours, session_der("the fields always written")}) {
      SSL_SESSION *s = decode_session(der);
      EXPECT_NE(s, nullptr);
      SSL_SESSION_free(s);
      const unsigned char *p = der.data();
      EXPECT_EQ(krvn_d2i_session_general(nullptr, &p, static_cast<long>(der.size()), nullptr, nullptr), nullptr);
    }
    qtest::failing::after = -1;
    ERR_clear_error();
  }

  std::vector<Bytes> inputs{ours};
  for (const qtest::KatCase &c : qtest::session_cases()) inputs.push_back(qtest::unhex(c.at("Der")));
  const size_t known = inputs.size();
  const Bytes every = session_der("every field");
  for (size_t n = 0; n < every.size(); ++n) inputs.emplace_back(every.begin(), every.begin() + static_cast<long>(n));
  for (const Bytes &der : {ours, session_der("the fields always written")}) {
    for (size_t n = 0; n < der.size(); ++n) inputs.emplace_back(der.begin(), der.begin() + static_cast<long>(n));
    for (size_t i = 0; i < der.size(); ++i)
      for (unsigned char flip : {0x01, 0x20, 0x80}) {
        Bytes changed = der;
        changed[i] ^= flip;
        inputs.push_back(changed);
      }
  }
  Bytes trailing = ours;
  trailing.insert(trailing.end(), {0x05, 0x00});
  inputs.push_back(trailing);
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i < known ? "known encoding " + std::to_string(i) : "changed input " + std::to_string(i));
    EXPECT_EQ(verdict(inputs[i], false), verdict(inputs[i], true));
  }
}

}  // namespace
