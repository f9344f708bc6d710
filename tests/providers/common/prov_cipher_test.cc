// The providers' cipher holder: a cipher named in a parameter array,
// fetched and owned, or borrowed from the classic name table unless the
// name only has one of the static built-in records.
#include <gtest/gtest.h>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/provider.h"
#include "providers/common/prov_cipher.h"
#include "tests/support/cipher_support.h"

namespace {

KRVN_PARAM text(const char *key, const char *value) {
  return KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(value), 0);
}

// One block of the AES-128 ECB example of SP 800-38A through the cipher.
std::string first_ecb_block(const EVP_CIPHER *cipher) {
  for (const auto &c : ctest::vectors("modes/sp800_38a.txt")) {
    if (c["Mode"] != "ECB" || c["Key"].size() != 32) continue;
    const ctest::Bytes key = ctest::unhex(c["Key"]), pt = ctest::unhex(c["Plaintext"]);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    unsigned char out[32];
    int outl = 0;
    const bool ok = EVP_CipherInit_ex2(ctx, cipher, key.data(), nullptr, 1, nullptr) == 1 &&
                    EVP_CipherUpdate(ctx, out, &outl, pt.data(), 16) == 1 && outl == 16;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? ctest::hex(out, 16) + " " + c["Ciphertext"].substr(0, 32) : "failed";
  }
  return "no case";
}

// A library context whose only provider offers no cipher: every fetch in
// it fails, and the classic name table decides.
class NoCipherProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    libctx_ = KRVN_LIB_CTX_new();
    ASSERT_NE(libctx_, nullptr);
    null_ = KRVN_PROVIDER_load(libctx_, "null");
    ASSERT_NE(null_, nullptr);
    ERR_clear_error();
  }
  void TearDown() override {
    KRVN_PROVIDER_unload(null_);
    KRVN_LIB_CTX_free(libctx_);
    ERR_clear_error();
  }
  KRVN_LIB_CTX *libctx_ = nullptr;
  KRVN_PROVIDER *null_ = nullptr;
};

TEST(ProvCipher, LoadsFetchesCopiesAndResets) {
  PROV_CIPHER pc{}, copy{};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, nullptr, nullptr), 1);
  EXPECT_EQ(krvn_prov_cipher_cipher(&pc), nullptr);
  // An array without a cipher changes nothing either.
  KRVN_PARAM none[2] = {text("properties", ""), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, none, nullptr), 1);
  EXPECT_EQ(krvn_prov_cipher_cipher(&pc), nullptr);

  KRVN_PARAM params[3] = {text("cipher", "AES-128-ECB"), text("properties", ""), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_prov_cipher_load_from_params(&pc, params, nullptr), 1);
  ASSERT_NE(krvn_prov_cipher_cipher(&pc), nullptr);
  EXPECT_EQ(krvn_prov_cipher_cipher(&pc), pc.alloc_cipher);
  EXPECT_EQ(EVP_CIPHER_get_key_length(krvn_prov_cipher_cipher(&pc)), 16);
  EXPECT_EQ(krvn_prov_cipher_engine(&pc), nullptr);

  // Loading again replaces the fetched cipher.
  KRVN_PARAM again[2] = {text("cipher", "AES-128-ECB"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(krvn_prov_cipher_load_from_params(&pc, again, nullptr), 1);

  ASSERT_EQ(krvn_prov_cipher_copy(&copy, &pc), 1);
  krvn_prov_cipher_reset(&pc);
  EXPECT_EQ(krvn_prov_cipher_cipher(&pc), nullptr);
  EXPECT_EQ(pc.alloc_cipher, nullptr);
  // The copy holds its own reference.
  const std::string got = first_ecb_block(krvn_prov_cipher_cipher(&copy));
  EXPECT_EQ(got.substr(0, 32), got.substr(33));
  krvn_prov_cipher_reset(&copy);
}

TEST(ProvCipher, RefusedParameters) {
  PROV_CIPHER pc{};
  int not_text = 1;
  KRVN_PARAM wrong_type[2] = {KRVN_PARAM_construct_int("cipher", &not_text), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, wrong_type, nullptr), 0);
  KRVN_PARAM wrong_props[3] = {text("cipher", "AES-128-CBC"), KRVN_PARAM_construct_int("properties", &not_text),
                               KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, wrong_props, nullptr), 0);
  // An engine no one has is refused.
  KRVN_PARAM engine[3] = {text("engine", "any"), text("cipher", "AES-128-CBC"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, engine, nullptr), 0);
  EXPECT_EQ(krvn_prov_cipher_engine(&pc), nullptr);
  EXPECT_EQ(krvn_prov_cipher_cipher(&pc), nullptr);
  // A name no provider and no table knows: the fetch's error stays.
  ERR_clear_error();
  KRVN_PARAM unknown[2] = {text("cipher", "no such cipher"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, unknown, nullptr), 0);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
  krvn_prov_cipher_reset(&pc);
}

TEST_F(NoCipherProvider, StaticRecordsAreNotBorrowed) {
  ASSERT_NE(EVP_get_cipherbyname("AES-128-CBC"), nullptr);
  PROV_CIPHER pc{};
  KRVN_PARAM params[2] = {text("cipher", "AES-128-CBC"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, params, libctx_), 0);
  EXPECT_EQ(krvn_prov_cipher_cipher(&pc), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
}

int noop_init(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 1; }

TEST_F(NoCipherProvider, ApplicationRecordsInTheNameTableAreBorrowed) {
  // A cipher with an identifier but no built-in record and no provider row.
  const char *const name = "id-smime-alg-CMSRC2wrap";
  const int nid = OBJ_sn2nid(name);
  ASSERT_NE(nid, 0);
  ASSERT_EQ(EVP_get_cipherbyname(name), nullptr) << "a record of that name is registered now";
  EVP_CIPHER *rec = EVP_CIPHER_meth_new(nid, 8, 24);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(EVP_CIPHER_meth_set_init(rec, noop_init), 1);
  ASSERT_EQ(EVP_add_cipher(rec), 1);

  PROV_CIPHER pc{};
  KRVN_PARAM params[2] = {text("cipher", name), KRVN_PARAM_construct_end()};
  EXPECT_EQ(krvn_prov_cipher_load_from_params(&pc, params, libctx_), 1);
  EXPECT_EQ(krvn_prov_cipher_cipher(&pc), rec);
  EXPECT_EQ(pc.alloc_cipher, nullptr);
  // The fetch's failure is not left behind when the table supplied one.
  EXPECT_EQ(ERR_peek_error(), 0u);

  // A copy borrows the same record; resets leave it to its owner.
  PROV_CIPHER copy{};
  ASSERT_EQ(krvn_prov_cipher_copy(&copy, &pc), 1);
  EXPECT_EQ(krvn_prov_cipher_cipher(&copy), rec);
  krvn_prov_cipher_reset(&copy);
  krvn_prov_cipher_reset(&pc);

  OBJ_NAME_remove(OBJ_nid2sn(nid), OBJ_NAME_TYPE_CIPHER_METH);
  OBJ_NAME_remove(OBJ_nid2ln(nid), OBJ_NAME_TYPE_CIPHER_METH);
  EVP_CIPHER_meth_free(rec);
}

}  // namespace
