// TLS 1.3 records against Nettle's AEAD and HMAC: what our writer
// protects, Nettle opens under the nonce and additional data the record
// rules give, and what Nettle seals our reader opens.
#include <gtest/gtest.h>
#include <nettle/chacha-poly1305.h>
#include <nettle/gcm.h>
#include <nettle/hmac.h>

#include <cstring>

#include "tests/ssl/record/tls13_harness.h"

namespace {

using namespace qtest::rl13;

constexpr size_t kHeader = KRVN_RT_HEADER_LENGTH;

Bytes nonce_of(const Bytes &iv, uint64_t seq) {
  Bytes n(iv);
  for (size_t i = 0; i < 8; ++i) n[n.size() - 1 - i] ^= static_cast<unsigned char>(seq >> (8 * i));
  return n;
}

Bytes header_of(size_t body) {
  return {KRVN_RT_APPLICATION_DATA, 0x03, 0x03, static_cast<unsigned char>(body >> 8),
          static_cast<unsigned char>(body)};
}

// One AEAD as Nettle has it: seal appends the tag; open checks and strips it.
struct NettleAead {
  const char *name;
  Bytes key;
  Bytes iv;
  Bytes (*seal)(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &pt);
  bool (*open)(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &ct, Bytes *pt);
};

Bytes gcm_seal(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &pt) {
  gcm_aes128_ctx ctx;
  gcm_aes128_set_key(&ctx, key.data());
  gcm_aes128_set_iv(&ctx, nonce.size(), nonce.data());
  gcm_aes128_update(&ctx, aad.size(), aad.data());
  Bytes out(pt.size() + GCM_DIGEST_SIZE);
  gcm_aes128_encrypt(&ctx, pt.size(), out.data(), pt.data());
  gcm_aes128_digest(&ctx, GCM_DIGEST_SIZE, out.data() + pt.size());
  return out;
}

bool gcm_open(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &ct, Bytes *pt) {
  gcm_aes128_ctx ctx;
  gcm_aes128_set_key(&ctx, key.data());
  gcm_aes128_set_iv(&ctx, nonce.size(), nonce.data());
  gcm_aes128_update(&ctx, aad.size(), aad.data());
  const size_t n = ct.size() - GCM_DIGEST_SIZE;
  pt->resize(n);
  gcm_aes128_decrypt(&ctx, n, pt->data(), ct.data());
  unsigned char tag[GCM_DIGEST_SIZE];
  gcm_aes128_digest(&ctx, sizeof(tag), tag);
  return std::memcmp(tag, ct.data() + n, sizeof(tag)) == 0;
}

Bytes chacha_seal(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &pt) {
  chacha_poly1305_ctx ctx;
  chacha_poly1305_set_key(&ctx, key.data());
  chacha_poly1305_set_nonce(&ctx, nonce.data());
  chacha_poly1305_update(&ctx, aad.size(), aad.data());
  Bytes out(pt.size() + CHACHA_POLY1305_DIGEST_SIZE);
  chacha_poly1305_encrypt(&ctx, pt.size(), out.data(), pt.data());
  chacha_poly1305_digest(&ctx, CHACHA_POLY1305_DIGEST_SIZE, out.data() + pt.size());
  return out;
}

bool chacha_open(const Bytes &key, const Bytes &nonce, const Bytes &aad, const Bytes &ct, Bytes *pt) {
  chacha_poly1305_ctx ctx;
  chacha_poly1305_set_key(&ctx, key.data());
  chacha_poly1305_set_nonce(&ctx, nonce.data());
  chacha_poly1305_update(&ctx, aad.size(), aad.data());
  const size_t n = ct.size() - CHACHA_POLY1305_DIGEST_SIZE;
  pt->resize(n);
  chacha_poly1305_decrypt(&ctx, n, pt->data(), ct.data());
  unsigned char tag[CHACHA_POLY1305_DIGEST_SIZE];
  chacha_poly1305_digest(&ctx, sizeof(tag), tag);
  return std::memcmp(tag, ct.data() + n, sizeof(tag)) == 0;
}

// Keys of published vectors: the 1-RTT trace's client application key
// and IV, and the ChaCha20-Poly1305 example key with its nonce.
const NettleAead kAeads[] = {
    {"AES-128-GCM", qtest::unhex("17422dda596ed5d9acd890e3c63f5051"), qtest::unhex("5b78923dee08579033e523d9"),
     gcm_seal, gcm_open},
    {"ChaCha20-Poly1305", qtest::unhex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"),
     qtest::unhex("070000004041424344454647"), chacha_seal, chacha_open},
};

Bytes content_of(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
  return b;
}

TEST(Tls13RecordNettle, AeadRecordsBothWays) {
  for (const NettleAead &a : kAeads) {
    SCOPED_TRACE(a.name);
    Cipher c(a.name);
    Layer w(tls13(c.c, a.key, a.iv, KRVN_RECORD_DIRECTION_WRITE));
    Layer r(tls13(c.c, a.key, a.iv, KRVN_RECORD_DIRECTION_READ));
    ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
    ASSERT_EQ(r.status, KRVN_RECORD_RETURN_SUCCESS);
    for (uint64_t seq = 0; seq < 3; ++seq) {
      SCOPED_TRACE(seq);
      const Bytes content = content_of(100 + 700 * seq);
      const Bytes inner = inner_of(content, KRVN_RT_APPLICATION_DATA, 3);
      const Bytes hdr = header_of(inner.size() + kGcmTag);

      const Bytes ours = protect(w, inner);
      ASSERT_EQ(Bytes(ours.begin(), ours.begin() + kHeader), hdr);
      Bytes opened;
      EXPECT_TRUE(a.open(a.key, nonce_of(a.iv, seq), hdr, Bytes(ours.begin() + kHeader, ours.end()), &opened));
      EXPECT_EQ(opened, inner);

      r.feed(hdr + a.seal(a.key, nonce_of(a.iv, seq), hdr, inner));
      Layer::Read got = r.take();
      ASSERT_EQ(got.ret, KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::last_reason();
      EXPECT_EQ(got.data, content);
    }
  }
}

TEST(Tls13RecordNettle, IntegrityOnlyTagIsHmacOverNonceHeaderAndInnerPlaintext) {
  Cipher null("NULL");
  EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  ASSERT_NE(md, nullptr);
  const Bytes key(32, 0x3c), iv = content_of(32);
  LayerSetup s = tls13(null.c, key, iv, KRVN_RECORD_DIRECTION_WRITE, SHA256_DIGEST_SIZE);
  s.mactype = EVP_PKEY_HMAC;
  s.md = md;
  Layer w(s);
  ASSERT_EQ(w.status, KRVN_RECORD_RETURN_SUCCESS);
  for (uint64_t seq = 0; seq < 2; ++seq) {
    SCOPED_TRACE(seq);
    const Bytes inner = inner_of(content_of(50), KRVN_RT_HANDSHAKE, 2);
    const Bytes ours = protect(w, inner);
    const Bytes hdr = header_of(inner.size() + SHA256_DIGEST_SIZE);
    const Bytes nonce = nonce_of(iv, seq);
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, key.size(), key.data());
    hmac_sha256_update(&ctx, nonce.size(), nonce.data());
    hmac_sha256_update(&ctx, hdr.size(), hdr.data());
    hmac_sha256_update(&ctx, inner.size(), inner.data());
    Bytes tag(SHA256_DIGEST_SIZE);
    hmac_sha256_digest(&ctx, tag.size(), tag.data());
    EXPECT_EQ(hex(ours), hex(hdr + inner + tag));
  }
  EVP_MD_free(md);
}

}  // namespace
