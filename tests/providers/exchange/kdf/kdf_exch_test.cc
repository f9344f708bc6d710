// TLS1-PRF, HKDF and scrypt run through a key context's derivation: the
// typed setters reach the wrapped KDF, which answers as the standards'
// examples do; a fixed output size is enforced, an open one fills the
// buffer; copies and the parameter lists are the KDF's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/exchange/exchanges.h"
#include "providers/implementations/keymgmt/kdf_key.h"
#include "tests/support/core_table.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"

namespace {

using Bytes = std::vector<unsigned char>;
using qtest::PkeyCtx;

std::vector<qtest::KatCase> vectors(const std::string &file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/kdfs/" + file);
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }
int len_of(const Bytes &b) { return static_cast<int>(b.size()); }

PkeyCtx derive_ctx(const char *name) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, name, nullptr));
  EXPECT_NE(ctx, nullptr) << name;
  if (ctx) {
    EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1) << name;
  }
  return ctx;
}

// Derives into a buffer of `room` bytes; the answer is cut to the length
// reported.
Bytes derive(EVP_PKEY_CTX *ctx, size_t room) {
  Bytes out(room, 0xAA);
  size_t len = room;
  if (EVP_PKEY_derive(ctx, out.data(), &len) != 1) return {};
  out.resize(len);
  return out;
}

const EVP_MD *digest(const std::string &name) {
  const EVP_MD *md = EVP_get_digestbyname(name.c_str());
  EXPECT_NE(md, nullptr) << name;
  return md;
}

TEST(KdfExchange, Tls1PrfMasterSecrets) {
  for (const qtest::KatCase &c : vectors("tls1_prf_acvp.txt")) {
    PkeyCtx ctx = derive_ctx("TLS1-PRF");
    const Bytes pms = qtest::unhex(c["PreMasterSecret"]), label = text("master secret");
    const Bytes cr = qtest::unhex(c["ClientHelloRandom"]), sr = qtest::unhex(c["ServerHelloRandom"]);
    ASSERT_EQ(EVP_PKEY_CTX_set_tls1_prf_md(ctx.get(), digest(c["Digest"])), 1) << c.where();
    ASSERT_EQ(EVP_PKEY_CTX_set1_tls1_prf_secret(ctx.get(), pms.data(), len_of(pms)), 1);
    // The seed is gathered from its pieces in order.
    for (const Bytes *piece : {&label, &cr, &sr})
      ASSERT_EQ(EVP_PKEY_CTX_add1_tls1_prf_seed(ctx.get(), piece->data(), len_of(*piece)), 1);
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
    EXPECT_EQ(len, size_t{UINT32_MAX});  // no fixed length
    EXPECT_EQ(derive(ctx.get(), 48), qtest::unhex(c["MasterSecret"])) << c.where();
  }
}

void set_hkdf(EVP_PKEY_CTX *ctx, const qtest::KatCase &c) {
  const Bytes ikm = qtest::unhex(c["IKM"]), salt = qtest::unhex(c["Salt"]), info = qtest::unhex(c["Info"]);
  ASSERT_EQ(EVP_PKEY_CTX_set_hkdf_md(ctx, digest(c["Digest"])), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set1_hkdf_key(ctx, ikm.data(), len_of(ikm)), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set1_hkdf_salt(ctx, salt.data(), len_of(salt)), 1);
  ASSERT_EQ(evp_pkey_ctx_add1_octet_string(ctx, info.data(), len_of(info)), 1);
}

TEST(KdfExchange, HkdfFirstExampleOfTheStandard) {
  const qtest::KatCase c = vectors("hkdf_rfc5869.txt").at(0);
  const Bytes okm = qtest::unhex(c["OKM"]);
  PkeyCtx ctx = derive_ctx("HKDF");
  set_hkdf(ctx.get(), c);
  EXPECT_EQ(derive(ctx.get(), okm.size()), okm);

  // A copy of the context derives the same; the KDF has no fixed size, so
  // a longer buffer gives a longer key with the same start.
  PkeyCtx copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  const Bytes longer = derive(copy.get(), okm.size() + 10);
  ASSERT_EQ(longer.size(), okm.size() + 10);
  EXPECT_EQ(Bytes(longer.begin(), longer.begin() + okm.size()), okm);
}

// Extract alone makes exactly one digest's worth: a smaller buffer is
// refused, a larger one gets the pseudorandom key and its length.
TEST(KdfExchange, FixedSizeIsEnforced) {
  const qtest::KatCase c = vectors("hkdf_rfc5869.txt").at(0);
  const Bytes prk = qtest::unhex(c["PRK"]);
  PkeyCtx ctx = derive_ctx("HKDF");
  set_hkdf(ctx.get(), c);
  ASSERT_EQ(EVP_PKEY_CTX_set_hkdf_mode(ctx.get(), 1), 1);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, prk.size());
  ERR_clear_error();
  EXPECT_EQ(derive(ctx.get(), prk.size() - 1), Bytes());
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  EXPECT_EQ(derive(ctx.get(), prk.size() + 16), prk);
}

TEST(KdfExchange, ScryptSmallExamplesOfTheStandard) {
  int seen = 0;
  for (const qtest::KatCase &c : vectors("scrypt_rfc7914.txt")) {
    if (std::stoul(c["N"]) > 1024) continue;  // the large ones are the KDF's own tests
    ++seen;
    const std::string pass = c["Password"];
    const Bytes salt = text(c["Salt"]), key = qtest::unhex(c["Key"]);
    PkeyCtx ctx = derive_ctx("SCRYPT");
    ASSERT_EQ(EVP_PKEY_CTX_set1_pbe_pass(ctx.get(), pass.data(), static_cast<int>(pass.size())), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set1_scrypt_salt(ctx.get(), salt.data(), len_of(salt)), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_scrypt_N(ctx.get(), std::stoull(c["N"])), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_scrypt_r(ctx.get(), std::stoull(c["r"])), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_scrypt_p(ctx.get(), std::stoull(c["p"])), 1);
    EXPECT_EQ(derive(ctx.get(), key.size()), key) << c.where();
  }
  EXPECT_GT(seen, 0);
}

// The ids, the lists and the init refusal, through the tables themselves.
struct Table {
  const char *kdf;
  const KRVN_DISPATCH *fns;
};
const Table kTables[] = {{"TLS1-PRF", krvn_kdf_tls1_prf_keyexch_functions},
                         {"HKDF", krvn_kdf_hkdf_keyexch_functions},
                         {"SCRYPT", krvn_kdf_scrypt_keyexch_functions}};

TEST(KdfExchangeTables, OperationsAndListsAreTheKdfs) {
  for (const Table &t : kTables) {
    EXPECT_EQ(qtest::function_ids(t.fns), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10})) << t.kdf;
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, t.kdf, nullptr);
    ASSERT_NE(kdf, nullptr) << t.kdf;
    auto *settable = qtest::provider_fn<KRVN_FUNC_keyexch_settable_ctx_params_fn>(t.fns, 8);
    auto *gettable = qtest::provider_fn<KRVN_FUNC_keyexch_gettable_ctx_params_fn>(t.fns, 10);
    EXPECT_EQ(settable(nullptr, nullptr), EVP_KDF_settable_ctx_params(kdf)) << t.kdf;
    EXPECT_EQ(gettable(nullptr, nullptr), EVP_KDF_gettable_ctx_params(kdf)) << t.kdf;
    EVP_KDF_free(kdf);
  }
}

// Settings the KDF refuses fail init; the key's reference taken by init
// goes with the context (the leak checker sees the rest).
TEST(KdfExchangeTables, InitWithRefusedSettings) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "HKDF", nullptr));
  ASSERT_NE(ctx, nullptr);
  std::string md = "NO-SUCH-DIGEST";
  KRVN_PARAM bad[] = {KRVN_PARAM_construct_utf8_string("digest", md.data(), 0), KRVN_PARAM_construct_end()};
  EXPECT_LE(EVP_PKEY_derive_init_ex(ctx.get(), bad), 0);
  ERR_clear_error();
  // The context is usable again with settings that hold.
  EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
}

// Each init takes a reference on its record and gives back the one before;
// a copy holds its own. The leak checker sees a reference left over.
TEST(KdfExchangeTables, KeyReferencesAreBalanced) {
  const KRVN_DISPATCH *fns = krvn_kdf_hkdf_keyexch_functions;
  auto *newctx = qtest::provider_fn<KRVN_FUNC_keyexch_newctx_fn>(fns, KRVN_FUNC_KEYEXCH_NEWCTX);
  auto *init = qtest::provider_fn<KRVN_FUNC_keyexch_init_fn>(fns, KRVN_FUNC_KEYEXCH_INIT);
  auto *dupctx = qtest::provider_fn<KRVN_FUNC_keyexch_dupctx_fn>(fns, KRVN_FUNC_KEYEXCH_DUPCTX);
  auto *freectx = qtest::provider_fn<KRVN_FUNC_keyexch_freectx_fn>(fns, KRVN_FUNC_KEYEXCH_FREECTX);
  KDF_DATA *first = krvn_kdf_data_new(nullptr), *second = krvn_kdf_data_new(nullptr);
  void *ctx = newctx(nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(init(ctx, first, nullptr), 1);
  EXPECT_EQ(init(ctx, second, nullptr), 1);
  void *copy = dupctx(ctx);
  ASSERT_NE(copy, nullptr);
  freectx(ctx);
  krvn_kdf_data_free(first);
  krvn_kdf_data_free(second);
  freectx(copy);
}

}  // namespace
