// What a context fetches for the suites and what it marks unavailable, and
// the ciphers, digests and PRF digests it then answers for a suite.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/ssl_fixture.h"

namespace {

// Runs the algorithm fetch on test contexts and checks the masks and tables it fills, then the
// cipher, MAC and digests a session or connection gets from them. LoadedCtx fetches in its
// constructor and releases in its destructor, so the tests start from a finished load and mostly
// read. Sessions are plain zeroed structs and connections get their suite written in by hand, so
// no handshake runs. The last test calls the fetch helpers without a context.
const SSL_CIPHER *suite(uint32_t code) {
  const SSL_CIPHER *c = ssl3_get_cipher_by_id(0x03000000u | code);
  EXPECT_NE(c, nullptr) << code;
  return c;
}

// A context that has fetched its algorithms, released again before the
// context goes.
class LoadedCtx {
 public:
  // The library context is borrowed: the caller keeps it alive until this object is gone.
  explicit LoadedCtx(const char *propq = nullptr, KRVN_LIB_CTX *libctx = nullptr)
      : ctx_(qtest::new_test_ctx(TLS_any_version_method())) {
    EXPECT_NE(ctx_, nullptr);
    // The library context and the query have to be in place before ssl_load_ciphers, because the
    // load runs once, here, and later changes would not affect what it fetched.
    ctx_->libctx = libctx;
    if (propq != nullptr) ctx_->propq = CRYPTO_strdup(propq, __FILE__, __LINE__);
    // Errors from building the context are dropped, so a test that peeks at the queue sees only
    // what the load left.
    ERR_clear_error();
    // gtest's ASSERT macros cannot be used in a constructor, so the result is kept for each test
    // to assert through ok().
    ok_ = ssl_load_ciphers(ctx_);
  }
  ~LoadedCtx() {
    krvn_ssl_unload_ciphers(ctx_);
    SSL_CTX_free(ctx_);
  }
  // A copy would unload and free the same context a second time.
  LoadedCtx(const LoadedCtx &) = delete;
  LoadedCtx &operator=(const LoadedCtx &) = delete;
  SSL_CTX *get() const { return ctx_; }
  SSL_CTX *operator->() const { return ctx_; }
  int ok() const { return ok_; }

 private:
  SSL_CTX *ctx_;
  int ok_ = 0;
};

// Without GOST the 28147, Magma and Kuznyechik ciphers, the GOST digests
// and MAC key types and the GOST signatures are missing; the default
// provider also lacks what the legacy provider holds (DES, RC4, RC2, IDEA,
// SEED).
TEST(CipherLoad, WhatTheProvidersLack) {
  KRVN_LIB_CTX *both = KRVN_LIB_CTX_new();
  ASSERT_NE(both, nullptr);
  KRVN_PROVIDER *deflt = KRVN_PROVIDER_load(both, "default");
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(both, "legacy");
  ASSERT_NE(deflt, nullptr);
  ASSERT_NE(legacy, nullptr);
  struct Case {
    KRVN_LIB_CTX *libctx;
    uint32_t enc, mac;
  };
  const uint32_t gost_enc = SSL_eGOST2814789CNT | SSL_eGOST2814789CNT12 | SSL_MAGMA | SSL_KUZNYECHIK;
  const uint32_t gost_mac_keys = SSL_GOST89MAC | SSL_GOST89MAC12 | SSL_MAGMAOMAC | SSL_KUZNYECHIKOMAC;
  const uint32_t gost_digests = SSL_GOST94 | SSL_GOST12_256 | SSL_GOST12_512;
  const uint32_t legacy_enc = SSL_DES | SSL_RC4 | SSL_RC2 | SSL_IDEA | SSL_SEED;
  const Case cases[] = {
      {nullptr, gost_enc | legacy_enc, gost_mac_keys | gost_digests},
      {both, gost_enc, gost_mac_keys | gost_digests},
  };
  for (const Case &t : cases) {
    // Declared inside the loop so that it is destroyed at the end of each pass, before the
    // providers are unloaded and the library context is freed below.
    LoadedCtx ctx(nullptr, t.libctx);
    ASSERT_EQ(ctx.ok(), 1);
    EXPECT_EQ(ctx->disabled_enc_mask, t.enc);
    EXPECT_EQ(ctx->disabled_mac_mask, t.mac);
    // This mask and the next are the same for both rows: adding the legacy provider changes only
    // the encryption mask.
    EXPECT_EQ(ctx->disabled_auth_mask, 0xA0u);
    EXPECT_EQ(ctx->disabled_mkey_mask, 0x210u);
    EXPECT_EQ(ERR_peek_error(), 0u) << "absent algorithms leave no error";
  }
  KRVN_PROVIDER_unload(legacy);
  KRVN_PROVIDER_unload(deflt);
  KRVN_LIB_CTX_free(both);
}

TEST(CipherLoad, FetchedRows) {
  LoadedCtx ctx;
  ASSERT_EQ(ctx.ok(), 1);
  EXPECT_EQ(ctx->ssl_cipher_methods[5], nullptr) << "no encryption is never fetched";
  // Indices follow the order listed in the DigestRows test: 1 is SHA1 with 20 bytes, 5 is SHA384
  // with 48.
  EXPECT_EQ(ctx->ssl_mac_secret_size[1], 20u);
  EXPECT_EQ(ctx->ssl_mac_secret_size[5], 48u);
  EXPECT_EQ(ctx->ssl_mac_pkey_id[4], 855);
  // Index 9 is the joined MD5-SHA1 digest, which has a digest row but no MAC key type.
  EXPECT_EQ(ctx->ssl_mac_pkey_id[9], 0);
  ASSERT_NE(ssl_md(ctx.get(), 9), nullptr);
  EXPECT_TRUE(EVP_MD_is_a(ssl_md(ctx.get(), 9), "MD5-SHA1"));
  EXPECT_TRUE(EVP_MD_is_a(ssl_md(ctx.get(), 0x0404), "SHA256")) << "only the low byte counts";
  // The digest rows end at index 13, and an index past them yields null.
  EXPECT_EQ(ssl_md(ctx.get(), 14), nullptr);
}

TEST(CipherLoad, AQueryThatMatchesNothingDisablesEveryFetchedBit) {
  LoadedCtx ctx("provider=no-such-provider");
  // Finding nothing is not a failed load: the call still returns 1 and the gaps show only in the
  // masks.
  ASSERT_EQ(ctx.ok(), 1);
  // The null cipher is not fetched, so a query cannot disable it and its bit stays clear.
  EXPECT_EQ(ctx->disabled_enc_mask, 0xFFFFFFu & ~SSL_eNULL);
  EXPECT_EQ(ctx->disabled_mac_mask, 0xFBFu);
  // Only the exchanges that need an algorithm of their own are disabled; plain RSA and plain PSK,
  // for instance, stay clear.
  EXPECT_EQ(ctx->disabled_mkey_mask, SSL_kDHE | SSL_kDHEPSK | SSL_kECDHE | SSL_kECDHEPSK | SSL_kGOST | SSL_kGOST18);
  EXPECT_EQ(ctx->disabled_auth_mask, SSL_aDSS | SSL_aECDSA | SSL_aGOST01 | SSL_aGOST12);
  EXPECT_EQ(ERR_peek_error(), 0u);
  for (const EVP_CIPHER *c : ctx->ssl_cipher_methods) EXPECT_EQ(c, nullptr);
  for (const EVP_MD *md : ctx->ssl_digest_methods) EXPECT_EQ(md, nullptr);
}

TEST(CipherLoad, CipherAndMacOfASession) {
  LoadedCtx ctx;
  ASSERT_EQ(ctx.ok(), 1);
  struct Case {
    uint32_t code;
    int version, etm;
    const char *cipher;
    const char *digest;  // null: none, the cipher authenticates
    // The MAC key type and the MAC key length in bytes, both 0 where the cipher authenticates by
    // itself.
    int pkey_type;
    size_t secret;
  };
  const Case cases[] = {
      // The one-pass CBC-HMAC ciphers need processor AES instructions this
      // build does not use, so the pair stays apart here too.
      {0x002F, TLS1_2_VERSION, 0, "AES-128-CBC", "SHA1", 855, 20},
      {0x002F, TLS1_2_VERSION, 1, "AES-128-CBC", "SHA1", 855, 20},
      {0x002F, SSL3_VERSION, 0, "AES-128-CBC", "SHA1", 855, 20},
      {0x003D, TLS1_2_VERSION, 0, "AES-256-CBC", "SHA256", 855, 32},
      {0x0041, TLS1_2_VERSION, 0, "CAMELLIA-128-CBC", "SHA1", 855, 20},  // no combined form
      {0xC02F, TLS1_2_VERSION, 0, "AES-128-GCM", nullptr, 0, 0},
      {0xCCA8, TLS1_2_VERSION, 0, "ChaCha20-Poly1305", nullptr, 0, 0},
      {0x0002, TLS1_2_VERSION, 0, "NULL", "SHA1", 855, 20},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.code);
    SSL_SESSION sess{};
    sess.cipher = suite(t.code);
    sess.ssl_version = t.version;
    const EVP_CIPHER *enc = nullptr;
    const EVP_MD *md = nullptr;
    int pkey_type = -1;
    size_t secret = 99;
    // A non-null placeholder that is never dereferenced: finding null afterwards proves that the
    // call wrote the output. The -1 and 99 above serve the same end.
    SSL_COMP *comp = reinterpret_cast<SSL_COMP *>(&sess);
    ASSERT_EQ(ssl_cipher_get_evp(ctx.get(), &sess, &enc, &md, &pkey_type, &secret, &comp, t.etm), 1);
    EXPECT_EQ(comp, nullptr);
    ASSERT_NE(enc, nullptr);
    EXPECT_TRUE(EVP_CIPHER_is_a(enc, t.cipher)) << EVP_CIPHER_get0_name(enc);
    if (t.digest == nullptr) {
      EXPECT_EQ(md, nullptr);
    } else {
      ASSERT_NE(md, nullptr);
      EXPECT_TRUE(EVP_MD_is_a(md, t.digest));
    }
    EXPECT_EQ(pkey_type, t.pkey_type);
    EXPECT_EQ(secret, t.secret);
    // Both results are references the caller has to give back. On the AEAD rows md is null here,
    // and the release function is called with it all the same.
    ssl_evp_cipher_free(enc);
    ssl_evp_md_free(md);
  }

  SSL_SESSION sess{};
  const EVP_CIPHER *enc = nullptr;
  const EVP_MD *md = nullptr;
  EXPECT_EQ(ssl_cipher_get_evp(ctx.get(), &sess, &enc, &md, nullptr, nullptr, nullptr, 0), 0) << "no suite";
  sess.cipher = suite(0x002F);
  EXPECT_EQ(ssl_cipher_get_evp(ctx.get(), &sess, &enc, nullptr, nullptr, nullptr, nullptr, 0), 0)
      << "a cipher without its MAC";
  // With neither a cipher nor a digest asked for, the same session succeeds, so it is the lone
  // cipher request above that is refused.
  EXPECT_EQ(ssl_cipher_get_evp(ctx.get(), &sess, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 1);
  sess.cipher = suite(0x0081);
  EXPECT_EQ(ssl_cipher_get_evp(ctx.get(), &sess, &enc, &md, nullptr, nullptr, nullptr, 0), 0)
      << "a GOST suite on a context without GOST";
  // An encryption field that names no row leaves the cipher out: the
  // digest already taken goes back.
  SSL_CIPHER odd = *suite(0x002F);
  // Two encryption bits at once match no single row. The suite is copied first because the table's
  // own entry is shared and constant.
  odd.algorithm_enc = SSL_DES | SSL_3DES;
  sess.cipher = &odd;
  // Set to a non-null address so that the null check below shows the failed call cleared it.
  enc = reinterpret_cast<const EVP_CIPHER *>(&odd);
  EXPECT_EQ(ssl_cipher_get_evp(ctx.get(), &sess, &enc, &md, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(enc, nullptr);
  EXPECT_EQ(md, nullptr);
}

TEST(CipherLoad, AlgorithmTwoAndThePrfDigest) {
  LoadedCtx ctx;
  ASSERT_EQ(ctx.ok(), 1);
  struct Case {
    const SSL_METHOD *(*method)(void);
    uint32_t code;
    // Two digest indices: the low byte is for the handshake hash, the next for the PRF. 0x0505 is
    // SHA384 for both. 0x40005 has 5 in the low byte, SHA384, and 0 in the next, which is the MD5
    // row.
    uint32_t alg2;
    const char *handshake, *prf;
  };
  const Case cases[] = {
      {tlsv1_2_client_method, 0x002F, 0x0404, "SHA256", "SHA256"},  // AES128-SHA
      {tlsv1_client_method, 0x002F, 0x0909, "MD5-SHA1", "MD5-SHA1"},
      {tlsv1_2_client_method, 0x00AF, 0x0505, "SHA384", "SHA384"},  // PSK-AES256-CBC-SHA384
      {tlsv1_client_method, 0x00AF, 0x0909, "MD5-SHA1", "MD5-SHA1"},
      {tlsv1_client_method, 0xC028, 0x0505, "SHA384", "SHA384"},  // not PSK: kept
      {tlsv1_2_client_method, 0xC02F, 0x0404, "SHA256", "SHA256"},
      {tlsv1_3_client_method, 0x1302, 0x40005, "SHA384", "MD5"},  // TLS 1.3 has no PRF index
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.code);
    SSL *ssl = SSL_new(ctx.get());
    ASSERT_NE(ssl, nullptr);
    SSL_CONNECTION *s = qtest::conn(ssl);
    ASSERT_EQ(SSL_set_ssl_method(ssl, t.method()), 1);
    // Before a suite is chosen the value is all ones, and both digest lookups must answer null
    // instead of taking its low byte as an index.
    EXPECT_EQ(ssl_get_algorithm2(s), 0xFFFFFFFFu);
    EXPECT_EQ(ssl_handshake_md(s), nullptr);
    EXPECT_EQ(ssl_prf_md(s), nullptr);
    // Written where the handshake would put the chosen suite, so a row may pair a suite with a
    // version that would not negotiate it, such as 0xC028 with TLS 1.0.
    s->s3.tmp.new_cipher = suite(t.code);
    EXPECT_EQ(ssl_get_algorithm2(s), t.alg2);
    ASSERT_NE(ssl_handshake_md(s), nullptr);
    EXPECT_TRUE(EVP_MD_is_a(ssl_handshake_md(s), t.handshake));
    ASSERT_NE(ssl_prf_md(s), nullptr);
    EXPECT_TRUE(EVP_MD_is_a(ssl_prf_md(s), t.prf));
    SSL_free(ssl);
  }
}

TEST(CipherLoad, TheFetchAndItsReferences) {
  // The fetch itself: a provider cipher comes back counted, an unknown
  // identifier yields nothing and leaves no error.
  const EVP_CIPHER *aes = ssl_evp_cipher_fetch(nullptr, 419, nullptr);
  ASSERT_NE(aes, nullptr);
  // The fetch returned one reference and this adds a second, hence the two frees that follow.
  EXPECT_EQ(ssl_evp_cipher_up_ref(aes), 1);
  ssl_evp_cipher_free(aes);
  ssl_evp_cipher_free(aes);
  ERR_clear_error();
  EXPECT_EQ(ssl_evp_cipher_fetch(nullptr, 814, nullptr), nullptr);
  EXPECT_EQ(ssl_evp_md_fetch(nullptr, 809, nullptr), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(tls_get_cipher_from_engine(419), nullptr) << "no engine registered: the providers answer";
  EXPECT_EQ(tls_get_digest_from_engine(64), nullptr);
}

}  // namespace
