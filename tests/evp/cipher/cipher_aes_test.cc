// The default provider's AES through cipher contexts: the SP 800-38A
// examples for every row, fetched by name, alias and object identifier,
// whole and in pieces, with either key set-up; the padding cases of the
// block modes as a caller sees them; and key wraps in the room the
// envelope promises them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/provider.h"
#include "tests/providers/ciphers/frame/prov_cipher.h"
#include "tests/support/cipher_support.h"
#include "tests/support/err_records.h"

namespace {

using ctest::Bytes;
using ctest::unhex;

// The names one vector case's row answers to: its name, and its alias and
// object identifier where it has them.
std::vector<std::string> names_of(const std::string &mode, size_t key_bytes) {
  const std::string bits = std::to_string(key_bytes * 8);
  const std::string suffix = mode == "CFB128" ? "CFB" : mode;
  std::vector<std::string> names = {"AES-" + bits + "-" + suffix};
  if (mode == "CBC") names.push_back("AES" + bits);
  // NIST's arc: the key size picks the tens, the mode the units.
  const int base = key_bytes == 16 ? 0 : key_bytes == 24 ? 20 : 40;
  const int unit = mode == "ECB" ? 1 : mode == "CBC" ? 2 : mode == "OFB" ? 3 : mode == "CFB128" ? 4 : 0;
  if (unit != 0) names.push_back("2.16.840.1.101.3.4.1." + std::to_string(base + unit));
  return names;
}

// The whole input through update in pieces (0: one call), then final.
Bytes run(EVP_CIPHER_CTX *ctx, const Bytes &in, size_t piece) {
  Bytes out(in.size() + 16);
  int total = 0;
  size_t at = 0;
  do {
    const size_t n = piece == 0 ? in.size() - at : std::min(piece, in.size() - at);
    int len = -1;
    if (EVP_CipherUpdate(ctx, out.data() + total, &len, in.data() + at, static_cast<int>(n)) != 1) return {};
    total += len;
    at += n;
  } while (at < in.size());
  int len = -1;
  if (EVP_CipherFinal_ex(ctx, out.data() + total, &len) != 1) return {};
  out.resize(static_cast<size_t>(total + len));
  return out;
}

std::string last_reason_text() {
  const char *text = ERR_reason_error_string(ERR_peek_last_error());
  ERR_clear_error();
  return text != nullptr ? text : "";
}

// The default provider, loaded by the suite: another suite's explicit load
// of a provider of its own ends the fallback to it.
class DefaultProvider {
 public:
  static void load() { prov_ = KRVN_PROVIDER_load(nullptr, "default"); }
  static void unload() { KRVN_PROVIDER_unload(prov_); }

 private:
  static inline KRVN_PROVIDER *prov_ = nullptr;
};

class EnvelopeAes : public ::testing::TestWithParam<pctest::Caps> {
 protected:
  static void SetUpTestSuite() { DefaultProvider::load(); }
  static void TearDownTestSuite() { DefaultProvider::unload(); }
};

TEST_P(EnvelopeAes, Sp80038aEveryRowByEveryName) {
  pctest::CapsScope caps(GetParam().word);
  const auto cases = ctest::vectors("modes/sp800_38a.txt");
  ASSERT_EQ(cases.size(), 21u);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int fetched = 0;
  for (const auto &c : cases) {
    const Bytes key = unhex(c["Key"]), iv = unhex(c["IV"]);
    const Bytes pt = unhex(c["Plaintext"]), ct = unhex(c["Ciphertext"]);
    for (const std::string &name : names_of(c["Mode"], key.size())) {
      SCOPED_TRACE(name + " " + GetParam().name);
      EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      ASSERT_NE(cipher, nullptr);
      ++fetched;
      for (int enc : {1, 0}) {
        for (size_t piece : {0, 1, 15, 16, 17}) {
          ASSERT_EQ(EVP_CipherInit_ex2(ctx, cipher, key.data(), iv.empty() ? nullptr : iv.data(), enc, nullptr), 1);
          ASSERT_EQ(EVP_CIPHER_CTX_set_padding(ctx, 0), 1);
          EXPECT_EQ(ctest::hex(run(ctx, enc != 0 ? pt : ct, piece)), ctest::hex(enc != 0 ? ct : pt))
              << "enc " << enc << " piece " << piece;
        }
      }
      EVP_CIPHER_free(cipher);
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  EXPECT_EQ(fetched, 21 + 3 + 12);  // every row, the CBC aliases, the identifiers
}

INSTANTIATE_TEST_SUITE_P(KeySetups, EnvelopeAes, ::testing::ValuesIn(pctest::capability_settings()),
                         [](const auto &info) {
                           std::string n = info.param.name;
                           for (char &ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

class EnvelopeAesPadding : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DefaultProvider::load(); }
  static void TearDownTestSuite() { DefaultProvider::unload(); }
  void SetUp() override {
    ERR_clear_error();
    cbc_ = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    ASSERT_NE(cbc_, nullptr);
    ctx_ = EVP_CIPHER_CTX_new();
  }
  void TearDown() override {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cbc_);
    ERR_clear_error();
  }
  int init(int enc, bool pad = true) {
    return EVP_CipherInit_ex2(ctx_, cbc_, key_.data(), iv_.data(), enc, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx_, pad ? 1 : 0) == 1;
  }

  const Bytes key_ = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const Bytes iv_ = unhex("000102030405060708090a0b0c0d0e0f");
  EVP_CIPHER *cbc_ = nullptr;
  EVP_CIPHER_CTX *ctx_ = nullptr;
};

TEST_F(EnvelopeAesPadding, NothingEncryptsToOneBlockOfSixteens) {
  ASSERT_TRUE(init(1));
  const Bytes ct = run(ctx_, {}, 0);
  ASSERT_EQ(ct.size(), 16u);
  ASSERT_TRUE(init(0, false));
  EXPECT_EQ(run(ctx_, ct, 0), Bytes(16, 0x10));
}

TEST_F(EnvelopeAesPadding, DecryptionHoldsTheLastBlockBack) {
  const Bytes pt = ctest::pattern(20, 5);
  ASSERT_TRUE(init(1));
  const Bytes ct = run(ctx_, pt, 0);
  ASSERT_EQ(ct.size(), 32u);
  ASSERT_TRUE(init(0));
  Bytes out(64);
  int len = -1, flen = -1;
  ASSERT_EQ(EVP_DecryptUpdate(ctx_, out.data(), &len, ct.data(), 32), 1);
  EXPECT_EQ(len, 16);
  ASSERT_EQ(EVP_DecryptFinal_ex(ctx_, out.data() + len, &flen), 1);
  EXPECT_EQ(flen, 4);
  out.resize(20);
  EXPECT_EQ(out, pt);

  ASSERT_TRUE(init(0));
  ASSERT_EQ(EVP_DecryptUpdate(ctx_, out.data(), &len, ct.data(), 31), 1);
  EXPECT_EQ(EVP_DecryptFinal_ex(ctx_, out.data() + len, &flen), 0);
  EXPECT_EQ(last_reason_text(), "wrong final block length");
}

TEST_F(EnvelopeAesPadding, BadPaddingIsBadDecrypt) {
  const std::vector<Bytes> tails = {{0x00}, {0x11}, {0x03, 0x03, 0x02, 0x03}};
  for (const Bytes &tail : tails) {
    SCOPED_TRACE(ctest::hex(tail));
    Bytes block = ctest::pattern(16, 2);
    std::copy(tail.begin(), tail.end(), block.end() - static_cast<long>(tail.size()));
    ASSERT_TRUE(init(1, false));
    const Bytes ct = run(ctx_, block, 0);
    ASSERT_TRUE(init(0));
    Bytes out(32);
    int len = -1;
    ASSERT_EQ(EVP_DecryptUpdate(ctx_, out.data(), &len, ct.data(), 16), 1);
    len = -1;
    EXPECT_EQ(EVP_DecryptFinal_ex(ctx_, out.data(), &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(last_reason_text(), "bad decrypt");
  }
}

TEST_F(EnvelopeAesPadding, PaddingOffRefusesAPartialBlock) {
  for (int enc : {1, 0}) {
    ASSERT_TRUE(init(enc, false));
    Bytes out(48);
    int len = 0;
    ASSERT_EQ(EVP_CipherUpdate(ctx_, out.data(), &len, key_.data(), 10), 1);
    EXPECT_EQ(EVP_CipherFinal_ex(ctx_, out.data() + len, &len), 0) << enc;
    ERR_clear_error();
  }
}

TEST_F(EnvelopeAesPadding, WrongKeyAndIvLengths) {
  ASSERT_TRUE(init(1));
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 24), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_KEY_LENGTH);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx_, 16), 1);

  size_t keylen = 24;
  KRVN_PARAM with_key[] = {KRVN_PARAM_construct_size_t("keylen", &keylen), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, Bytes(24, 1).data(), iv_.data(), with_key), 0);
  EXPECT_EQ(last_reason_text(), "invalid key length");

  size_t ivlen = 12;
  KRVN_PARAM with_iv[] = {KRVN_PARAM_construct_size_t("ivlen", &ivlen), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_EncryptInit_ex2(ctx_, cbc_, key_.data(), iv_.data(), with_iv), 0);
  EXPECT_EQ(last_reason_text(), "invalid iv length");
  // CBC takes no other IV length: the change is not its to make, and the
  // length asked afterwards is still the cipher's own.
  ASSERT_TRUE(init(1));
  EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr);
  ERR_clear_error();
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 16);
}

// A fetched record knows no private control: the caller hears so.
TEST_F(EnvelopeAesPadding, ControlsAFetchedRecordLacks) {
  ASSERT_TRUE(init(1));
  int prf = 0;
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx_, EVP_CTRL_PBE_PRF_NID, 0, &prf), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED);
  EXPECT_EQ(EVP_CIPHER_CTX_get_key_length(ctx_), 16);
  EXPECT_EQ(EVP_CIPHER_CTX_get_iv_length(ctx_), 16);
  EXPECT_EQ(EVP_CIPHER_CTX_get_block_size(ctx_), 16);
}

// A built-in record names an algorithm: initialising with it fetches the
// provider's, which the context then reports and computes with.
TEST_F(EnvelopeAesPadding, BuiltInRecordsGiveWayToTheProvidersCipher) {
  const EVP_CIPHER *builtin = EVP_aes_128_cbc();
  ASSERT_NE(builtin, nullptr);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx_, builtin, nullptr, key_.data(), iv_.data()), 1);
  const EVP_CIPHER *used = EVP_CIPHER_CTX_get0_cipher(ctx_);
  ASSERT_NE(used, builtin);
  EXPECT_NE(EVP_CIPHER_get0_provider(used), nullptr);
  EXPECT_STREQ(EVP_CIPHER_get0_name(used), "AES-128-CBC");
  EXPECT_EQ(EVP_CIPHER_get_nid(used), EVP_CIPHER_get_nid(builtin));
  const Bytes pt = ctest::pattern(40, 7);
  const Bytes via_record = run(ctx_, pt, 0);
  ASSERT_TRUE(init(1));
  EXPECT_EQ(run(ctx_, pt, 0), via_record);
  // Initialising again without a cipher keeps the fetched one.
  ASSERT_EQ(EVP_EncryptInit_ex(ctx_, nullptr, nullptr, key_.data(), iv_.data()), 1);
  EXPECT_EQ(run(ctx_, pt, 3), via_record);
}

// A caller that gives a wrap exactly the room the envelope promises: its
// update input + 16 bytes, its final one block. The padded AES wrap grows a
// key by up to 15 bytes and the triple-DES wrap by 16, more than their
// 8-byte block; AddressSanitizer sees any byte written past either buffer.
class EnvelopeWrap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DefaultProvider::load(); }
  static void TearDownTestSuite() { DefaultProvider::unload(); }

  static Bytes step(const char *name, int enc, const Bytes &kek, const Bytes &in) {
    EVP_CIPHER *cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    Bytes out;
    if (cipher != nullptr && EVP_CipherInit_ex(ctx, cipher, nullptr, kek.data(), nullptr, enc) == 1) {
      Bytes room(in.size() + 16), last(static_cast<size_t>(EVP_CIPHER_CTX_get_block_size(ctx)));
      int n = -1, fin = -1;
      if (EVP_CipherUpdate(ctx, room.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
          EVP_CipherFinal_ex(ctx, last.data(), &fin) == 1) {
        out.assign(room.begin(), room.begin() + n);
        out.insert(out.end(), last.begin(), last.begin() + fin);
      }
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return out;
  }
};

TEST_F(EnvelopeWrap, AKeyWrapsIntoItsLengthAndSixteen) {
  const struct {
    const char *name;
    size_t kek, step;
    size_t (*wrapped_length)(size_t);
  } wraps[] = {{"AES-128-WRAP-PAD", 16, 1, [](size_t n) { return (n + 7) / 8 * 8 + 8; }},
               {"DES3-WRAP", 24, 8, [](size_t n) { return n + 16; }}};
  for (const auto &w : wraps) {
    const Bytes kek = ctest::pattern(w.kek, 21);
    for (size_t n = w.step; n <= 40; n += w.step) {
      const Bytes key = ctest::pattern(n, 22);
      const Bytes wrapped = step(w.name, 1, kek, key);
      ASSERT_EQ(wrapped.size(), w.wrapped_length(n)) << w.name << " " << n;
      EXPECT_EQ(step(w.name, 0, kek, wrapped), key) << w.name << " " << n;
    }
  }
}

}  // namespace
