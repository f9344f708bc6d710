// The accessors over real cipher contexts: AES fetched from the default
// provider, whose IVs and position live in the provider's state, beside
// the same AES as an application's copy of the built-in record, whose
// contexts keep them in their own fields; and the identifiers, names and
// families fetched records take from the built-in ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/internal/evp_cipher.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/provider.h"

namespace {

const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The default provider loaded for the suite: once another provider is
// loaded, the fallback to it is gone.
class CipherEnvelope : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prov_ = KRVN_PROVIDER_load(nullptr, "default"); }
  static void TearDownTestSuite() { KRVN_PROVIDER_unload(prov_); }
  static inline KRVN_PROVIDER *prov_ = nullptr;
};

struct Ctx {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  ~Ctx() { EVP_CIPHER_CTX_free(ctx); }
};

// One context on each kind of record, both AES-128 in the same mode.
struct Pair {
  EVP_CIPHER *fetched;
  EVP_CIPHER *legacy;
  explicit Pair(const char *name, const EVP_CIPHER *builtin)
      : fetched(EVP_CIPHER_fetch(nullptr, name, nullptr)), legacy(EVP_CIPHER_meth_dup(builtin)) {}
  ~Pair() {
    EVP_CIPHER_meth_free(legacy);
    EVP_CIPHER_free(fetched);
  }
};

TEST_F(CipherEnvelope, RunningIvOfCbcOnBothPaths) {
  Pair p("AES-128-CBC", EVP_aes_128_cbc());
  ASSERT_NE(p.fetched, nullptr);
  ASSERT_NE(p.legacy, nullptr);
  for (EVP_CIPHER *cipher : {p.fetched, p.legacy}) {
    const bool provided = EVP_CIPHER_get0_provider(cipher) != nullptr;
    SCOPED_TRACE(provided ? "fetched" : "legacy");
    Ctx c;
    ASSERT_EQ(EVP_EncryptInit_ex2(c.ctx, cipher, kKey, kIv, nullptr), 1);
    unsigned char in[32] = {}, out[48];
    int outl = 0;
    ASSERT_EQ(EVP_EncryptUpdate(c.ctx, out, &outl, in, sizeof in), 1);
    ASSERT_EQ(outl, 32);
    // CBC's running IV is the last ciphertext block, the initial one the
    // IV given.
    const unsigned char *running = EVP_CIPHER_CTX_iv(c.ctx);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(std::memcmp(running, out + 16, 16), 0);
    EXPECT_EQ(EVP_CIPHER_CTX_iv_noconst(c.ctx), running);
    const unsigned char *initial = EVP_CIPHER_CTX_initial_iv(c.ctx);
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(std::memcmp(initial, kIv, 16), 0);
    // Where the IVs live: the provider's state, or the context's fields.
    const bool in_context = running == c.ctx->iv && initial == c.ctx->oiv;
    EXPECT_EQ(in_context, !provided);

    unsigned char copy[16] = {};
    EXPECT_EQ(EVP_CIPHER_CTX_get_updated_iv(c.ctx, copy, sizeof copy), provided ? 1 : 0);
    if (provided) {
      EXPECT_EQ(std::memcmp(copy, out + 16, 16), 0);
      EXPECT_EQ(EVP_CIPHER_CTX_get_initial_iv(c.ctx, copy, sizeof copy), 1);
      EXPECT_EQ(std::memcmp(copy, kIv, 16), 0);
    } else {
      EXPECT_EQ(EVP_CIPHER_CTX_get_initial_iv(c.ctx, copy, sizeof copy), 0);
    }
    EXPECT_EQ(EVP_CIPHER_CTX_get0_cipher(c.ctx) != nullptr, true);
    EXPECT_EQ(EVP_CIPHER_CTX_get_nid(c.ctx), 419);
    EXPECT_EQ(EVP_CIPHER_CTX_is_encrypting(c.ctx), 1);
  }
}

TEST_F(CipherEnvelope, CounterPositionOnBothPaths) {
  Pair p("AES-128-CTR", EVP_aes_128_ctr());
  ASSERT_NE(p.fetched, nullptr);
  ASSERT_NE(p.legacy, nullptr);
  for (EVP_CIPHER *cipher : {p.fetched, p.legacy}) {
    SCOPED_TRACE(EVP_CIPHER_get0_provider(cipher) != nullptr ? "fetched" : "legacy");
    Ctx c;
    ASSERT_EQ(EVP_EncryptInit_ex2(c.ctx, cipher, kKey, kIv, nullptr), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_get_num(c.ctx), 0);
    unsigned char in[21] = {}, out[40];
    int outl = 0;
    ASSERT_EQ(EVP_EncryptUpdate(c.ctx, out, &outl, in, sizeof in), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_get_num(c.ctx), 5);
    // A position set back makes the next bytes reuse the key stream.
    ASSERT_EQ(EVP_CIPHER_CTX_set_num(c.ctx, 4), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_get_num(c.ctx), 4);
    unsigned char again[1];
    ASSERT_EQ(EVP_EncryptUpdate(c.ctx, again, &outl, in, 1), 1);
    EXPECT_EQ(again[0], out[20]);
  }
}

TEST_F(CipherEnvelope, FetchedRecordsTakeTheBuiltInIdentifiers) {
  struct Case {
    const char *name;
    int nid, type;
  };
  const Case cases[] = {
      {"AES-128-CBC", 419, 419}, {"AES256", 427, 427},    {"2.16.840.1.101.3.4.1.2", 419, 419},
      {"AES-128-CFB8", 653, 421}, {"AES-192-CFB1", 651, 425}, {"AES-128-CTR", 904, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, c.name, nullptr);
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(EVP_CIPHER_get_nid(cipher), c.nid);
    EXPECT_EQ(EVP_CIPHER_get_type(cipher), c.type);
    const EVP_CIPHER *builtin = reinterpret_cast<const EVP_CIPHER *>(
        OBJ_NAME_get(OBJ_nid2sn(c.nid), OBJ_NAME_TYPE_CIPHER_METH));
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(EVP_CIPHER_get_type(builtin), c.type);
    EXPECT_EQ(EVP_CIPHER_get_mode(cipher), EVP_CIPHER_get_mode(builtin));
    EXPECT_EQ(EVP_CIPHER_get_block_size(cipher), EVP_CIPHER_get_block_size(builtin));
    EXPECT_EQ(EVP_CIPHER_get_iv_length(cipher), EVP_CIPHER_get_iv_length(builtin));
    EXPECT_EQ(EVP_CIPHER_get_key_length(cipher), EVP_CIPHER_get_key_length(builtin));
    EVP_CIPHER_free(cipher);
  }
}

TEST_F(CipherEnvelope, NamesOfAFetchedAndABuiltInRecord) {
  EVP_CIPHER *fetched = EVP_CIPHER_fetch(nullptr, "AES256", nullptr);
  ASSERT_NE(fetched, nullptr);
  std::vector<std::string> names;
  EXPECT_EQ(EVP_CIPHER_names_do_all(
                fetched, [](const char *n, void *v) { static_cast<std::vector<std::string> *>(v)->push_back(n); },
                &names),
            1);
  for (const char *expected : {"AES-256-CBC", "AES256", "2.16.840.1.101.3.4.1.42"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  EXPECT_STREQ(EVP_CIPHER_get0_name(fetched), "AES-256-CBC");
  EXPECT_NE(EVP_CIPHER_get0_provider(fetched), nullptr);

  const EVP_CIPHER *builtin = EVP_aes_256_cbc();
  EXPECT_STREQ(EVP_CIPHER_get0_name(builtin), "AES-256-CBC");
  EXPECT_EQ(EVP_CIPHER_get0_provider(builtin), nullptr);
  for (const EVP_CIPHER *cipher : {static_cast<const EVP_CIPHER *>(fetched), builtin}) {
    EXPECT_EQ(EVP_CIPHER_is_a(cipher, "AES256"), 1);
    EXPECT_EQ(EVP_CIPHER_is_a(cipher, "aes-256-cbc"), 1);
    EXPECT_EQ(EVP_CIPHER_is_a(cipher, "AES-128-CBC"), 0);
  }
  EVP_CIPHER_free(fetched);
}

}  // namespace
