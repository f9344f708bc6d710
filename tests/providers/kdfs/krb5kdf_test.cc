// The Kerberos key derivation: the n-fold examples, DR and DK of the
// RFC 3961 and RFC 3962 examples through the envelope, the length rules
// and the size answer.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "providers/implementations/kdfs/krb5kdf.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;

const char *const kVectors = QUORIX_VECTORS_DIR "/kdfs/krb5kdf.txt";

void key(Kdf &kdf, const std::string &cipher, const Bytes &k, const Bytes &constant) {
  Params p;
  p.text(KRVN_KDF_PARAM_CIPHER, cipher).bytes(KRVN_KDF_PARAM_KEY, k).bytes(KRVN_KDF_PARAM_CONSTANT, constant);
  ASSERT_EQ(kdf.set(p.get()), 1) << cipher;
}

TEST(Krb5Kdf, NFoldExamples) {
  for (const qtest::KatCase &c : qtest::read_kat(kVectors)) {
    if (!c.has("Fold")) continue;
    const std::string &text = c["Text"];
    Bytes out(std::stoul(c["Bits"]) / 8);
    krvn::prov::krb5_n_fold(out.data(), out.size(), reinterpret_cast<const unsigned char *>(text.data()),
                            text.size());
    EXPECT_EQ(qtest::hex(out.data(), out.size()), c["Fold"]) << c.where();
  }
}

TEST(Krb5Kdf, DerivationExamples) {
  for (const qtest::KatCase &c : qtest::read_kat(kVectors)) {
    if (!c.has("Cipher")) continue;
    Kdf kdf("KRB5KDF");
    key(kdf, c["Cipher"], qtest::unhex(c["Key"]), qtest::unhex(c["Constant"]));
    EXPECT_EQ(kdf.derive(c["Output"].size() / 2), c["Output"]) << c.where();
    EXPECT_EQ(kdf.derive_from_copy(c["Output"].size() / 2), c["Output"]) << c.where();
  }
}

TEST(Krb5Kdf, Refusals) {
  const Bytes k16(16, 0x11), k24(24, 0x22), usage = qtest::unhex("0000000155");
  const Bytes too_long(17, 0x99);
  struct Case {
    const char *cipher;
    const Bytes *key, *constant;
    size_t outlen;
    int reason;
  } cases[] = {
      {"AES-128-ECB", &k16, &usage, 15, PROV_R_WRONG_OUTPUT_BUFFER_SIZE},
      {"AES-128-ECB", &k16, &usage, 32, PROV_R_WRONG_OUTPUT_BUFFER_SIZE},
      {"DES-EDE3-CBC", &k24, &usage, 16, PROV_R_WRONG_OUTPUT_BUFFER_SIZE},
      {"AES-128-ECB", &k16, &too_long, 16, PROV_R_INVALID_CONSTANT_LENGTH},
  };
  for (const Case &c : cases) {
    Kdf kdf("KRB5KDF");
    key(kdf, c.cipher, *c.key, *c.constant);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(c.outlen), "") << c.cipher << " " << c.outlen;
    EXPECT_EQ(qtest::take_last_reason(), c.reason) << c.cipher << " " << c.outlen;
  }
  // Each input missing in turn.
  for (int missing = 0; missing < 3; ++missing) {
    Kdf kdf("KRB5KDF");
    Params p;
    if (missing != 0) p.text(KRVN_KDF_PARAM_CIPHER, "AES-128-ECB");
    if (missing != 1) p.bytes(KRVN_KDF_PARAM_KEY, k16);
    if (missing != 2) p.bytes(KRVN_KDF_PARAM_CONSTANT, usage);
    ASSERT_EQ(kdf.set(p.get()), 1);
    ERR_clear_error();
    EXPECT_EQ(kdf.derive(16), "");
    const int want[] = {PROV_R_MISSING_CIPHER, PROV_R_MISSING_KEY, PROV_R_MISSING_CONSTANT};
    EXPECT_EQ(qtest::take_last_reason(), want[missing]) << missing;
  }
}

TEST(Krb5Kdf, SizeIsTheKeyLength) {
  Kdf kdf("KRB5KDF");
  size_t size = 0;
  KRVN_PARAM get[] = {KRVN_PARAM_construct_size_t(KRVN_KDF_PARAM_SIZE, &size), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), get), 1);
  EXPECT_EQ(size, 64u);
  Params p;
  p.text(KRVN_KDF_PARAM_CIPHER, "AES-256-ECB");
  ASSERT_EQ(kdf.set(p.get()), 1);
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), get), 1);
  EXPECT_EQ(size, 32u);
  EVP_KDF_CTX_reset(kdf.get());
  EXPECT_EQ(EVP_KDF_CTX_get_params(kdf.get(), get), 1);
  EXPECT_EQ(size, 64u);
}

}  // namespace
