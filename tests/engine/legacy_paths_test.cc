// What the envelope reaches through engines: digests and ciphers of an
// engine given as argument or picked from the tables, the random method an
// engine supplies, and the engine the providers' holders name. Each test
// runs the software engine in an opener of its own.
#include <algorithm>
#include <cstring>

#include "include/internal/asn1_digest.h"
#include "include/internal/evp_md.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/init.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"
#include "providers/common/prov_digest.h"
#include "providers/common/prov_mac.h"
#include "tests/support/cipher_support.h"
#include "engine_fixture.h"
#include "include/internal/engine.h"

namespace {

using namespace etest;
using namespace ctest;

struct Korvane : Engines {
  ENGINE *e = nullptr;
  void SetUp() override {
    Engines::SetUp();
    ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr), 1);
    e = ENGINE_by_id("korvane");
    ASSERT_NE(e, nullptr);
  }
  void TearDown() override {
    ENGINE_free(e);
    Engines::TearDown();
  }
};

// The accessors show the digest the caller gave; the context computes
// with this one.
const EVP_MD *in_use(const EVP_MD_CTX *ctx) { return ctx->digest; }

std::string digest_hex(EVP_MD_CTX *ctx, const Bytes &msg) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EXPECT_EQ(EVP_DigestUpdate(ctx, msg.data(), msg.size()), 1);
  EXPECT_EQ(EVP_DigestFinal_ex(ctx, md, &len), 1);
  return hex(md, len);
}

TEST_F(Korvane, DigestOfAnEngineArgumentRunsTheEngineRecord) {
  const EVP_MD *record = ENGINE_get_digest(e, 64);
  ASSERT_NE(record, nullptr);
  for (auto &c : vectors("sha/fips180_examples.txt")) {
    if (c["Alg"] != "SHA1" || c.has("Repeat")) continue;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_sha1(), e), 1);
    EXPECT_EQ(in_use(ctx), record);
    EXPECT_EQ(e->funct_ref, 1);
    // A copy shares the engine with a reference of its own.
    EVP_MD_CTX *copy = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_MD_CTX_copy_ex(copy, ctx), 1);
    EXPECT_EQ(e->funct_ref, 2);
    const Bytes msg = unhex(c["Msg"]);
    EXPECT_EQ(digest_hex(ctx, msg), c["MD"]);
    EXPECT_EQ(digest_hex(copy, msg), c["MD"]);
    // Initialising again with the same digest stays with the engine.
    ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr), 1);
    EXPECT_EQ(in_use(ctx), record);
    EXPECT_EQ(digest_hex(ctx, msg), c["MD"]);
    EVP_MD_CTX_free(copy);
    EVP_MD_CTX_free(ctx);
    EXPECT_EQ(e->funct_ref, 0);
  }
}

TEST_F(Korvane, DefaultEnginesServeTheirDigestsOnly) {
  ASSERT_EQ(ENGINE_set_default_digests(e), 1);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex2(ctx, EVP_sha1(), nullptr), 1);
  EXPECT_EQ(in_use(ctx), ENGINE_get_digest(e, 64));
  EXPECT_EQ(digest_hex(ctx, Bytes{'a', 'b', 'c'}), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Another digest leaves the engine and goes to the provider.
  ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(e->funct_ref, 1) << "only the table's default reference is left";
  EXPECT_NE(EVP_MD_get0_provider(in_use(ctx)), nullptr);
  // An engine that has no such digest is refused and keeps no reference.
  ERR_clear_error();
  EXPECT_EQ(EVP_DigestInit_ex(ctx, EVP_sha256(), e), 0);
  const std::vector<Rec> q = queued();
  EXPECT_NE(std::find(q.begin(), q.end(), eng(ENGINE_R_UNIMPLEMENTED_DIGEST)), q.end());
  EXPECT_NE(std::find(q.begin(), q.end(), Rec{ERR_LIB_EVP, EVP_R_INITIALIZATION_ERROR, ""}), q.end());
  EXPECT_EQ(e->funct_ref, 1);
  EVP_MD_CTX_free(ctx);
}

// An item's digest by a record that an engine holds asks no provider: the
// application's record has no functions and the query names a provider
// nobody has, so only the engine's SHA-1 can compute it. The look-up's
// reference goes back at once.
TEST_F(Korvane, ItemDigestsOfADigestAnEngineHoldsRunOnTheEngine) {
  X509_ALGOR *alg = X509_ALGOR_new();
  ASSERT_NE(alg, nullptr);
  X509_ALGOR_set_md(alg, EVP_md5());
  unsigned char *der = nullptr;
  const int der_len = i2d_X509_ALGOR(alg, &der);
  ASSERT_GT(der_len, 0);
  unsigned char want[EVP_MAX_MD_SIZE];
  unsigned int want_len = 0;
  ASSERT_EQ(EVP_Digest(der, static_cast<size_t>(der_len), want, &want_len, EVP_sha1(), nullptr), 1);
  KRVN_free(der);
  EVP_MD *named = EVP_MD_meth_new(64, 65);
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(EVP_MD_meth_set_result_size(named, 20), 1);
  const char *nowhere = "provider=nowhere";
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;

  ENGINE_unregister_digests(e);
  EXPECT_EQ(krvn_asn1_item_digest_ex(X509_ALGOR_it(), named, alg, md, &len, nullptr, nowhere), 0)
      << "no engine holds SHA-1, and no provider answers";
  ERR_clear_error();
  ASSERT_EQ(ENGINE_set_default_digests(e), 1);
  ASSERT_EQ(e->funct_ref, 1);
  for (const EVP_MD *given : {static_cast<const EVP_MD *>(named), EVP_sha1()}) {
    len = 0;
    ASSERT_EQ(krvn_asn1_item_digest_ex(X509_ALGOR_it(), given, alg, md, &len, nullptr, nowhere), 1);
    EXPECT_EQ(hex(md, len), hex(want, want_len));
    len = 0;
    ASSERT_EQ(ASN1_item_digest(X509_ALGOR_it(), given, alg, md, &len), 1);
    EXPECT_EQ(hex(md, len), hex(want, want_len));
    EXPECT_EQ(e->funct_ref, 1) << "only the table's default reference is left";
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
  EVP_MD_meth_free(named);
  X509_ALGOR_free(alg);
}

Bytes rc4_out(EVP_CIPHER_CTX *ctx, size_t n) {
  const Bytes zeros(n, 0);
  Bytes out(n);
  int len = -1;
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), static_cast<int>(n)), 1);
  EXPECT_EQ(len, static_cast<int>(n));
  return out;
}

// Only the engine computes here: the application's record names RC4-40
// and has no functions of its own.
TEST_F(Korvane, CiphersOfAnEngineArgumentAndOfTheTables) {
  EVP_CIPHER *named = EVP_CIPHER_meth_new(97, 1, 5);
  ASSERT_NE(named, nullptr);
  const Bytes key40 = unhex("0102030405"), key128 = unhex("0102030405060708090a0b0c0d0e0f10");
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, named, e, key40.data(), nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get0_cipher(ctx), ENGINE_get_cipher(e, 97));
  EXPECT_EQ(hex(rc4_out(ctx, 8)), "b2396305f03dc027");
  // A new key for the same cipher keeps the engine's record.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, nullptr, nullptr, key40.data(), nullptr), 1);
  EVP_CIPHER_CTX *copy = EVP_CIPHER_CTX_new();
  ASSERT_EQ(EVP_CIPHER_CTX_copy(copy, ctx), 1);
  EXPECT_EQ(e->funct_ref, 2);
  EXPECT_EQ(hex(rc4_out(copy, 4)), "b2396305");
  EVP_CIPHER_CTX_free(copy);
  EXPECT_EQ(e->funct_ref, 1);

  // From the tables: RC4 by its identifier alone.
  EVP_CIPHER *rc4 = EVP_CIPHER_meth_new(5, 1, 16);
  ASSERT_EQ(ENGINE_set_default_ciphers(e), 1);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, rc4, nullptr, key128.data(), nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get0_cipher(ctx), ENGINE_get_cipher(e, 5));
  EXPECT_EQ(hex(rc4_out(ctx, 8)), "9ac7cc9a609d1ef7");
  // The two piles' defaults and the context's.
  EXPECT_EQ(e->funct_ref, 3);
  EVP_CIPHER_CTX_reset(ctx);
  EXPECT_EQ(e->funct_ref, 2);

  // A cipher the engine lacks is refused and the reference goes back.
  ERR_clear_error();
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), e, key128.data(), nullptr), 0);
  EXPECT_EQ(e->funct_ref, 2);
  const std::vector<Rec> q = queued();
  EXPECT_NE(std::find(q.begin(), q.end(), eng(ENGINE_R_UNIMPLEMENTED_CIPHER)), q.end());
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_meth_free(rc4);
  EVP_CIPHER_meth_free(named);
}

int engine_bytes_calls = 0;
int engine_bytes(unsigned char *buf, int num) {
  ++engine_bytes_calls;
  std::memset(buf, 0x5a, static_cast<size_t>(num));
  return 1;
}
const RAND_METHOD kEngineRand = {nullptr, engine_bytes, nullptr, nullptr, engine_bytes, nullptr};

TEST_F(Engines, RandomMethodOfAnEngine) {
  ENGINE *r = make_engine("rand-engine");
  ENGINE *none = make_engine("no-rand");
  ASSERT_EQ(ENGINE_set_RAND(r, &kEngineRand), 1);
  engine_bytes_calls = 0;

  EXPECT_EQ(RAND_set_rand_engine(none), 0) << "an engine without a random method";
  EXPECT_EQ(none->funct_ref, 0);
  ASSERT_EQ(RAND_set_rand_engine(r), 1);
  EXPECT_EQ(r->funct_ref, 1);
  EXPECT_EQ(RAND_get_rand_method(), &kEngineRand);
  unsigned char buf[4] = {};
  EXPECT_EQ(RAND_bytes(buf, sizeof buf), 1);
  EXPECT_EQ(RAND_pseudo_bytes(buf, sizeof buf), 1);
  EXPECT_EQ(engine_bytes_calls, 2);
  EXPECT_EQ(buf[3], 0x5a);
  ASSERT_EQ(RAND_set_rand_method(nullptr), 1);
  EXPECT_EQ(r->funct_ref, 0);

  // With nothing installed the first query takes the default engine's.
  ASSERT_EQ(ENGINE_set_default_RAND(r), 1);
  EXPECT_EQ(RAND_get_rand_method(), &kEngineRand);
  EXPECT_EQ(r->funct_ref, 2);
  ASSERT_EQ(RAND_set_rand_engine(nullptr), 1);
  EXPECT_EQ(r->funct_ref, 1);
  ENGINE_unregister_RAND(r);
  EXPECT_EQ(RAND_get_rand_method(), RAND_Korvane());
  EXPECT_EQ(r->funct_ref, 0);
  ENGINE_free(none);
  ENGINE_free(r);
}

TEST_F(Korvane, HoldersTakeTheEngineTheyAreNamed) {
  PROV_DIGEST holder = {};
  char korvane[] = "korvane", nowhere[] = "nowhere", sha1[] = "SHA1";
  int not_text = 0;
  KRVN_PARAM named[] = {KRVN_PARAM_construct_utf8_string("digest", sha1, 0),
                        KRVN_PARAM_construct_utf8_string("engine", korvane, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_prov_digest_load_from_params(&holder, named, nullptr), 1);
  EXPECT_EQ(krvn_prov_digest_engine(&holder), e);
  EXPECT_EQ(e->funct_ref, 1);
  PROV_DIGEST copy = {};
  ASSERT_EQ(krvn_prov_digest_copy(&copy, &holder), 1);
  EXPECT_EQ(e->funct_ref, 2);
  krvn_prov_digest_reset(&copy);
  EXPECT_EQ(e->funct_ref, 1);
  for (KRVN_PARAM bad : {KRVN_PARAM_construct_utf8_string("engine", nowhere, 0),
                         KRVN_PARAM_construct_int("engine", &not_text)}) {
    KRVN_PARAM params[] = {bad, KRVN_PARAM_construct_end()};
    EXPECT_EQ(krvn_prov_digest_load_from_params(&holder, params, nullptr), 0);
    EXPECT_EQ(krvn_prov_digest_engine(&holder), nullptr);
    EXPECT_EQ(e->funct_ref, 0) << "the engine held before is let go";
  }
  krvn_prov_digest_reset(&holder);
  ERR_clear_error();

  // A MAC set up with an engine name computes with the engine's digest.
  EVP_MAC *hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  ASSERT_NE(hmac, nullptr);
  for (auto &c : vectors("hmac/rfc2202_rfc4231.txt")) {
    if (c["Alg"] != "SHA1") continue;
    EVP_MAC_CTX *mac = EVP_MAC_CTX_new(hmac);
    const Bytes key = unhex(c["Key"]), msg = unhex(c["Msg"]);
    ASSERT_EQ(krvn_prov_set_macctx(mac, nullptr, nullptr, sha1, korvane, nullptr, key.data(), key.size()), 1);
    EXPECT_GE(e->funct_ref, 1);
    unsigned char out[EVP_MAX_MD_SIZE];
    size_t outl = 0;
    ASSERT_EQ(EVP_MAC_init(mac, nullptr, 0, nullptr), 1);
    ASSERT_EQ(EVP_MAC_update(mac, msg.data(), msg.size()), 1);
    ASSERT_EQ(EVP_MAC_final(mac, out, &outl, sizeof out), 1);
    EXPECT_EQ(hex(out, outl), c["MAC"]) << c["Case"];
    EXPECT_EQ(krvn_prov_set_macctx(mac, nullptr, nullptr, sha1, nowhere, nullptr, nullptr, 0), 0);
    EVP_MAC_CTX_free(mac);
    EXPECT_EQ(e->funct_ref, 0);
  }
  EVP_MAC_free(hmac);
  ERR_clear_error();
}

}  // namespace
