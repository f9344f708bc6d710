// Content encryption through encrypted data under a given key: what the
// stream set-up writes, what it reads back, the key used once, and the
// masking of a key of the wrong length.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "tests/cms/cms_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CiPtr;

// 61 bytes, which is three 16-byte blocks and 13 bytes over, or seven 8-byte blocks and 5 over.
// The last block is therefore partial for every cipher tested here and comes out only when the
// chain is flushed.
const Bytes kContent = qtest::text_bytes("Content that spans more than one cipher block, and then some.");

Bytes key_of(size_t n) {
  Bytes k(n);
  // Bytes run 0x11, 0x22 up to 0xFF at i = 14, then wrap: i = 15 gives 0x110, kept as 0x10. Keys
  // are repeatable, and a shorter one is a prefix of a longer one.
  for (size_t i = 0; i < n; ++i) k[i] = static_cast<unsigned char>(0x11 * (i + 1));
  return k;
}

// An encrypted-data message holding kContent under key.
CiPtr encrypt_under(const EVP_CIPHER *cipher, const Bytes &key) {
  CiPtr ci(CMS_ContentInfo_new());
  // The order matters: setting the key turns the empty message into encrypted data, which gives
  // CMS_set_detached a content slot to embed into, and only then can the content be written. A
  // failure at any step gives null.
  if (ci == nullptr || CMS_EncryptedData_set1_key(ci.get(), cipher, key.data(), key.size()) != 1 ||
      CMS_set_detached(ci.get(), 0) != 1 || !qtest::write_through(ci.get(), kContent))
    return nullptr;
  return ci;
}

struct CipherCase {
  const char *name;
  const EVP_CIPHER *(*cipher)();
};

class CmsEncCipher : public ::testing::TestWithParam<CipherCase> {};

TEST_P(CmsEncCipher, EncryptsOnceAndDecryptsUnderTheKeyAfterEncoding) {
  const EVP_CIPHER *cipher = GetParam().cipher();
  // The key is sized from the cipher, since a wrong length would be masked by a random key or
  // refused.
  const Bytes key = key_of(static_cast<size_t>(EVP_CIPHER_get_key_length(cipher)));
  CiPtr ci = encrypt_under(cipher, key);
  ASSERT_NE(ci, nullptr) << ERR_reason_error_string(ERR_peek_last_error());
  ASSERT_EQ(OBJ_obj2nid(CMS_get0_type(ci.get())), 26);
  const CMS_EncryptedContentInfo *ec = ci->d.encryptedData->encryptedContentInfo;
  EXPECT_EQ(ci->d.encryptedData->version, 0);
  EXPECT_EQ(OBJ_obj2nid(ec->contentType), 21);
  EXPECT_EQ(OBJ_obj2nid(ec->contentEncryptionAlgorithm->algorithm), EVP_CIPHER_get_type(cipher));
  // The given key went into the cipher and the cipher was cleared.
  EXPECT_EQ(ec->key, nullptr);
  EXPECT_EQ(ec->cipher, nullptr);
  const int ivlen = EVP_CIPHER_get_iv_length(cipher);
  // A cipher without an IV may leave the parameter out or write an empty OCTET STRING; both are
  // accepted. With an IV the parameter must hold exactly that many bytes, 16 for AES-CBC and 8 for
  // triple DES.
  if (ivlen == 0) {
    const ASN1_TYPE *param = ec->contentEncryptionAlgorithm->parameter;
    EXPECT_TRUE(param == nullptr || (param->type == V_ASN1_OCTET_STRING && qtest::octets(param->value.octet_string).empty()));
  } else {
    ASSERT_NE(ec->contentEncryptionAlgorithm->parameter, nullptr);
    ASSERT_EQ(ec->contentEncryptionAlgorithm->parameter->type, V_ASN1_OCTET_STRING);
    EXPECT_EQ(qtest::octets(ec->contentEncryptionAlgorithm->parameter->value.octet_string).size(),
              static_cast<size_t>(ivlen));
  }
  const Bytes sealed = qtest::octets(ec->encryptedContent);
  EXPECT_FALSE(sealed.empty());
  EXPECT_NE(sealed, kContent);

  // A second set-up decrypts, and without the consumed key it cannot
  // recover the content.
  int status = 0;
  // Only the bytes are compared, because a wrong key can end in a padding failure or, by chance,
  // in padding that looks valid.
  EXPECT_NE(qtest::read_through(ci.get(), &status), kContent);

  CiPtr back = qtest::decode_ci(qtest::item_der(ci.get(), CMS_ContentInfo_it()));
  ASSERT_NE(back, nullptr);
  // A null cipher means decryption: the cipher is taken from the algorithm identifier in the
  // decoded message, so only the key is supplied.
  ASSERT_EQ(CMS_EncryptedData_set1_key(back.get(), nullptr, key.data(), key.size()), 1);
  EXPECT_EQ(qtest::read_through(back.get(), &status), kContent);
  EXPECT_EQ(status, 1);
}

// The CBC entries cover three AES key lengths and an 8-byte block, and the ECB entry takes the
// branch without an IV. The lambda turns each name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Ciphers, CmsEncCipher,
                         ::testing::Values(CipherCase{"aes128cbc", EVP_aes_128_cbc},
                                           CipherCase{"aes192cbc", EVP_aes_192_cbc},
                                           CipherCase{"aes256cbc", EVP_aes_256_cbc},
                                           CipherCase{"desede3cbc", EVP_des_ede3_cbc},
                                           CipherCase{"aes128ecb", EVP_aes_128_ecb}),
                         [](const auto &info) { return std::string(info.param.name); });

int copy_cipher(EVP_CIPHER_CTX *, unsigned char *out, const unsigned char *in, size_t inl) {
  // memmove, because a cipher may be asked to work in place, with out and in overlapping.
  std::memmove(out, in, inl);
  return 1;
}
int no_init(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 1; }

// A cipher of the caller's own: type number nid, IV length ivlen.
struct OwnCipher {
  EVP_CIPHER *c;
  // Block size 1 makes it act as a stream cipher, and key length 16 matches the key_of(16) used
  // with it.
  OwnCipher(int nid, int ivlen) : c(EVP_CIPHER_meth_new(nid, 1, 16)) {
    EVP_CIPHER_meth_set_iv_length(c, ivlen);
    EVP_CIPHER_meth_set_init(c, no_init);
    EVP_CIPHER_meth_set_do_cipher(c, copy_cipher);
  }
  ~OwnCipher() { EVP_CIPHER_meth_free(c); }
};

TEST(CmsEnc, RefusesCiphersItCannotWrite) {
  const Bytes key = key_of(16);
  const struct {
    const char *what;
    int nid;
    int ivlen;
    int lib;
    int reason;
  } kCases[] = {
      // No object to name the algorithm by.
      {"type number 0", NID_undef, 0, ERR_LIB_CMS, CMS_R_UNSUPPORTED_CONTENT_ENCRYPTION_ALGORITHM},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    // Declared before ci so that it is destroyed after it, as the message keeps a pointer to the
    // cipher.
    OwnCipher own(c.nid, c.ivlen);
    ASSERT_NE(own.c, nullptr);
    CiPtr ci(CMS_ContentInfo_new());
    // The cipher is accepted here; the refusal comes only from CMS_dataInit, when the algorithm
    // has to be written.
    ASSERT_EQ(CMS_EncryptedData_set1_key(ci.get(), own.c, key.data(), key.size()), 1);
    ASSERT_EQ(CMS_set_detached(ci.get(), 0), 1);
    ERR_clear_error();
    EXPECT_EQ(CMS_dataInit(ci.get(), nullptr), nullptr);
    const unsigned long e = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_LIB(e), c.lib);
    // The expected constant goes through ERR_GET_REASON as well, so both sides are reduced to the
    // same bits before they are compared.
    EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(static_cast<unsigned long>(c.reason)));
    // The key must be gone after a failed set-up too, not only after a successful one.
    EXPECT_EQ(ci->d.encryptedData->encryptedContentInfo->key, nullptr);
  }
}

TEST(CmsEnc, KeyOfTheWrongLengthIsMaskedUnlessDebugging) {
  CiPtr made = encrypt_under(EVP_aes_256_cbc(), key_of(32));
  ASSERT_NE(made, nullptr);
  const Bytes der = qtest::item_der(made.get(), CMS_ContentInfo_it());
  const Bytes short_key = key_of(16);
  // Each pass decodes the message afresh, since a set-up uses up the key. The 16-byte key is
  // accepted by CMS_EncryptedData_set1_key both times; its length matters only when the chain is
  // made for AES-256.
  for (int debug = 0; debug <= 1; ++debug) {
    SCOPED_TRACE(debug);
    CiPtr ci = qtest::decode_ci(der);
    ASSERT_NE(ci, nullptr);
    ci->d.encryptedData->encryptedContentInfo->debug = debug;
    ASSERT_EQ(CMS_EncryptedData_set1_key(ci.get(), nullptr, short_key.data(), short_key.size()), 1);
    ERR_clear_error();
    int status = 0;
    const Bytes out = qtest::read_through(ci.get(), &status);
    if (debug == 0) {
      // A random key stands in: garbage or a padding failure, no error
      // naming the key.
      EXPECT_NE(status, -1);
      // Under a random key the padding still looks valid about once in 256 runs, so status 1 alone
      // is no failure; only status 1 together with the original content is.
      EXPECT_FALSE(status == 1 && out == kContent);
      EXPECT_NE(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_INVALID_KEY_LENGTH);
    } else {
      // read_through leaves -1 when CMS_dataInit gives no chain, so with debug set the wrong
      // length stops the set-up itself.
      EXPECT_EQ(status, -1);
      EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_INVALID_KEY_LENGTH);
    }
    EXPECT_EQ(ci->d.encryptedData->encryptedContentInfo->key, nullptr);
  }
}

TEST(CmsEnc, UnknownContentCipherLeavesOnlyItsReason) {
  const Bytes key = key_of(16);
  CiPtr made = encrypt_under(EVP_aes_128_cbc(), key);
  ASSERT_NE(made, nullptr);
  CiPtr ci = qtest::decode_ci(qtest::item_der(made.get(), CMS_ContentInfo_it()));
  ASSERT_NE(ci, nullptr);
  X509_ALGOR *alg = ci->d.encryptedData->encryptedContentInfo->contentEncryptionAlgorithm;
  // The identifier owns its object, so the old one is freed before the new one takes its place.
  ASN1_OBJECT_free(alg->algorithm);
  alg->algorithm = OBJ_txt2obj("1.2.3.4.5", 1);
  ASSERT_EQ(CMS_EncryptedData_set1_key(ci.get(), nullptr, key.data(), key.size()), 1);
  ERR_clear_error();
  EXPECT_EQ(CMS_dataInit(ci.get(), nullptr), nullptr);
  // The oldest and the newest entry carry the same reason, so errors from the failed cipher lookup
  // do not stay in the queue ahead of it.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), CMS_R_UNKNOWN_CIPHER);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), CMS_R_UNKNOWN_CIPHER);
  EXPECT_EQ(ci->d.encryptedData->encryptedContentInfo->key, nullptr);
}

TEST(CmsEnc, SetKeyRefusals) {
  const Bytes key = key_of(16);
  CiPtr sd(CMS_ContentInfo_new());
  ASSERT_EQ(CMS_SignedData_init(sd.get()), 1);
  ERR_clear_error();
  // With a null cipher the message must already be encrypted data, so signed data is refused and
  // left as it was for the last check.
  EXPECT_EQ(CMS_EncryptedData_set1_key(sd.get(), nullptr, key.data(), key.size()), 0);
  EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NOT_ENCRYPTED_DATA);
  // Two ways to give no key: a valid pointer with length 0, and a null pointer with length 16.
  for (const unsigned char *k : {key.data(), static_cast<const unsigned char *>(nullptr)}) {
    CiPtr ci(CMS_ContentInfo_new());
    ERR_clear_error();
    EXPECT_EQ(CMS_EncryptedData_set1_key(ci.get(), EVP_aes_128_cbc(), k, k != nullptr ? 0 : 16), 0);
    EXPECT_EQ(qtest::last_reason_of(ERR_LIB_CMS), CMS_R_NO_KEY);
  }
  // A message that held another body gives it up whole.
  ASSERT_EQ(CMS_EncryptedData_set1_key(sd.get(), EVP_aes_128_cbc(), key.data(), key.size()), 1);
  EXPECT_EQ(OBJ_obj2nid(CMS_get0_type(sd.get())), 26);
}

}  // namespace
