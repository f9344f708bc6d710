// "GMAC" through the MAC envelope: the published empty-message tags, the
// AES-GCM tag over the same data as additional data only for several IV
// lengths, and what it refuses.
#include <gtest/gtest.h>

#include <random>

#include "include/korvane/proverr.h"
#include "mac_env.h"
#include "tests/support/kat_file.h"

namespace {

using cmacprov::Bytes;
using cmacprov::MacCtx;

// Checks GMAC tags against two references: tags read from a vector file, and tags computed here
// through the cipher API. gcm_tag encrypts no plaintext and feeds the message purely as additional
// data, so the tag it reads back is what GMAC must give for the same key, IV and message. The tag
// tests put cipher, key and IV in place through MacCtx::set, then call init with a null key, so
// init has to start from what was already set.
Bytes gcm_tag(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &iv, const Bytes &aad) {
  EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
  Bytes tag(16);
  int len = 0;
  EXPECT_EQ(EVP_EncryptInit_ex(c, cipher, nullptr, nullptr, nullptr), 1);
  // GCM assumes a 12-byte IV, so the length must be changed after the cipher is chosen and before
  // the IV itself is passed.
  EXPECT_GT(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr), 0);
  EXPECT_EQ(EVP_EncryptInit_ex(c, nullptr, nullptr, key.data(), iv.data()), 1);
  if (!aad.empty()) {
    EXPECT_EQ(EVP_EncryptUpdate(c, nullptr, &len, aad.data(), static_cast<int>(aad.size())), 1);
  }
  // GCM's final step produces no ciphertext, so tag is only a placeholder output here; the real
  // tag can be read once this call has completed it.
  EXPECT_EQ(EVP_EncryptFinal_ex(c, tag.data(), &len), 1);
  EXPECT_GT(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, tag.data()), 0);
  EVP_CIPHER_CTX_free(c);
  return tag;
}

TEST(ProvGmac, PublishedEmptyMessageTags) {
  for (const qtest::KatCase &k : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/providers_cmac/gmac.txt")) {
    MacCtx m("GMAC");
    ASSERT_EQ(m.set(k["Cipher"], qtest::unhex(k["Key"]), qtest::unhex(k["IV"])), 1) << k.where();
    ASSERT_EQ(EVP_MAC_init(m.get(), nullptr, 0, nullptr), 1);
    EXPECT_EQ(m.final_tag(), qtest::unhex(k["Tag"])) << k.where();
  }
}

TEST(ProvGmac, IsTheGcmTagOverAdditionalData) {
  // The fixed seed makes a failing combination come back on the next run.
  std::mt19937 rng(9797);
  auto random_bytes = [&rng](size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<unsigned char>(rng());
    return b;
  };
  struct Alg {
    const char *name;
    const EVP_CIPHER *cipher;
    size_t keylen;
  };
  const Alg algs[] = {{"AES-128-GCM", EVP_aes_128_gcm(), 16}, {"AES-256-GCM", EVP_aes_256_gcm(), 32}};
  for (const Alg &a : algs) {
    // GCM uses a 12-byte IV directly in its counter block and hashes IVs of other lengths, so both
    // derivations are covered.
    for (size_t ivlen : {size_t{12}, size_t{1}, size_t{8}, size_t{16}, size_t{60}}) {
      const Bytes key = random_bytes(a.keylen), iv = random_bytes(ivlen), data = random_bytes(rng() % 200);
      MacCtx m("GMAC");
      ASSERT_EQ(m.set(a.name, key, iv), 1);
      ASSERT_EQ(EVP_MAC_init(m.get(), nullptr, 0, nullptr), 1);
      // Two pieces, so the data is taken as one run of additional data.
      ASSERT_EQ(EVP_MAC_update(m.get(), data.data(), data.size() / 3), 1);
      // With 100 bytes of data the pieces are 33 and 67, so the split falls inside a 16-byte
      // block.
      ASSERT_EQ(EVP_MAC_update(m.get(), data.data() + data.size() / 3, data.size() - data.size() / 3), 1);
      EXPECT_EQ(m.final_tag(), gcm_tag(a.cipher, key, iv, data)) << a.name << " iv " << ivlen;
    }
  }
}

TEST(ProvGmac, RefusesWrongKeyLengthAndMode) {
  MacCtx m("GMAC");
  ERR_clear_error();
  EXPECT_EQ(m.set("AES-256-GCM", Bytes(16, 1)), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_INVALID_KEY_LENGTH);
  ERR_clear_error();
  MacCtx cbc("GMAC");
  EXPECT_EQ(cbc.set("AES-128-CBC"), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_INVALID_MODE);
  ERR_clear_error();
}

TEST(ProvGmac, SizeWithoutAContext) {
  MacCtx m("GMAC");
  size_t size = 0;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size), KRVN_PARAM_construct_end()};
  // Asked of the fetched algorithm rather than a context, so the answer cannot depend on a cipher
  // or key.
  ASSERT_EQ(EVP_MAC_get_params(m.mac(), p), 1);
  EXPECT_EQ(size, 16u);
}

}  // namespace
