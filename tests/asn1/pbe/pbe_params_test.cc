// What the builders of password-based encryption identifiers write: the
// defaults, the optional fields, and what they refuse.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/provider.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

std::string der_hex(const X509_ALGOR *a) {
  unsigned char *out = nullptr;
  const int n = i2d_X509_ALGOR(a, &out);
  // This text can never equal a hex string, so a failed encoding shows up as an ordinary mismatch
  // in the caller.
  if (n <= 0) return "<fail>";
  std::string h = qtest::hex(out, static_cast<size_t>(n));
  KRVN_free(out);
  return h;
}

// Expected encodings are spaced at field boundaries for reading.
std::string squash(std::string h) {
  std::erase(h, ' ');
  return h;
}

// The cast is unchecked, so T must be the type that the item describes. The result is a new object
// decoded from the parameter, and the caller frees it apart from the identifier.
template <typename T>
T *unpack(const ASN1_ITEM *it, const X509_ALGOR *a) {
  return static_cast<T *>(ASN1_TYPE_unpack_sequence(it, a->parameter));
}

// Fixed values make the encodings repeatable. Some builders take pointers to non-const, hence the
// casts at the calls.
const unsigned char kSalt[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
const unsigned char kIv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST(PbeParams, Pbes1DefaultsAndRefusals) {
  // Zero iterations and a null salt ask for the defaults: 2048 iterations and a salt of eight
  // octets.
  X509_ALGOR *a = PKCS5_pbe_set(170, 0, nullptr, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(OBJ_obj2nid(a->algorithm), 170);
  PBEPARAM *p = unpack<PBEPARAM>(PBEPARAM_it(), a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(p->iter), 2048);
  EXPECT_EQ(p->salt->length, 8);
  PBEPARAM_free(p);
  X509_ALGOR_free(a);

  a = PKCS5_pbe_set(170, 5, kSalt, 8);
  // The parameters are the SEQUENCE 30 0d at the end: ten octets of salt (04 08 and its eight
  // bytes) and three for the iteration count, 02 01 05.
  EXPECT_EQ(der_hex(a), "301a06092a864886f70d01050a300d04081122334455667788020105");
  X509_ALGOR_free(a);

  ERR_clear_error();
  EXPECT_EQ(PKCS5_pbe_set(170, 5, kSalt, -1), nullptr);
  // A salt given as empty is no salt: refused rather than replaced.
  EXPECT_EQ(PKCS5_pbe_set(170, 5, kSalt, 0), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  // The pointer decides: a real pointer with length 0 is refused, while the null pointer with
  // length 0 in the next test asks for a default salt.
  EXPECT_EQ(PKCS5_pbkdf2_set(1, const_cast<unsigned char *>(kSalt), 0, 0, 0), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  // The other scrypt numbers are acceptable ones, which leaves the empty salt as the reason for
  // refusal.
  EXPECT_EQ(PKCS5_pbe2_set_scrypt(EVP_get_cipherbyname("AES-128-CBC"), kSalt, 0, nullptr, 16, 1, 1), nullptr);
  EXPECT_NE(ERR_peek_error(), 0u);
  ERR_clear_error();
}

TEST(PbeParams, Pbkdf2WritesOnlyTheFieldsThatDifferFromTheDefault) {
  struct Case {
    int prf, keylen;
    const char *der;
  };
  unsigned char *salt = const_cast<unsigned char *>(kSalt);
  // PBKDF2 { salt, 1000 [, keylength] [, prf] }
  const Case cases[] = {
      {163, 0, "301b06092a864886f70d01050c300e040811223344556677880202 03e8"},
      {0, 0, "301b06092a864886f70d01050c300e04081122334455667788020203e8"},
      {-1, 0, "301b06092a864886f70d01050c300e04081122334455667788020203e8"},
      {799, 0, "302906092a864886f70d01050c301c04081122334455667788020203e8 300c06082a864886f70d02090500"},
      {0, 16, "301e06092a864886f70d01050c301104081122334455667788020203e8020110"},
  };
  // 163, 0 and -1 give the same octets, since the default function is left out. 799 adds 14
  // octets, so the outer length grows from 1b to 29. A key length of 16 adds the three octets 02
  // 01 10, and the length becomes 1e.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.der);
    X509_ALGOR *a = PKCS5_pbkdf2_set(1000, salt, 8, c.prf, c.keylen);
    EXPECT_EQ(der_hex(a), squash(c.der));
    X509_ALGOR_free(a);
  }
  X509_ALGOR *a = PKCS5_pbkdf2_set(0, nullptr, 0, 0, 0);
  PBKDF2PARAM *p = unpack<PBKDF2PARAM>(PBKDF2PARAM_it(), a);
  ASSERT_NE(p, nullptr);
  // The default salt here has 16 octets, not the eight of PKCS5_pbe_set.
  EXPECT_EQ(p->salt->value.octet_string->length, 16);
  EXPECT_EQ(ASN1_INTEGER_get(p->iter), 2048);
  PBKDF2PARAM_free(p);
  X509_ALGOR_free(a);
}

TEST(PbeParams, Pbes2NamesTheCipherAndItsIv) {
  unsigned char *salt = const_cast<unsigned char *>(kSalt);
  // The last argument, -1, leaves the function to the builder, which writes 799 for this cipher.
  // PKCS5_pbkdf2_set writes nothing for the same -1.
  X509_ALGOR *a =
      PKCS5_pbe2_set_iv(EVP_get_cipherbyname("AES-256-CBC"), 2048, salt, 8, const_cast<unsigned char *>(kIv), -1);
  // PBES2 { PBKDF2 { salt, 2048, hmacWithSHA256 NULL }, aes256-CBC IV }
  EXPECT_EQ(der_hex(a), squash(
            "305706092a864886f70d01050d304a3029"
            "06092a864886f70d01050c301c04081122334455667788020208 00 300c06082a864886f70d02090500"
            "301d060960864801650304012a 0410000102030405060708090a0b0c0d0e0f"));
  X509_ALGOR_free(a);

  // With no salt, count or IV given, the builder supplies them: 16 octets each for salt and IV.
  a = PKCS5_pbe2_set(EVP_get_cipherbyname("AES-256-CBC"), 0, nullptr, 0);
  PBE2PARAM *p = unpack<PBE2PARAM>(PBE2PARAM_it(), a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(OBJ_obj2nid(p->encryption->algorithm), 427);
  EXPECT_EQ(p->encryption->parameter->value.octet_string->length, 16);
  PBKDF2PARAM *k = unpack<PBKDF2PARAM>(PBKDF2PARAM_it(), p->keyfunc);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->salt->value.octet_string->length, 16);
  ASSERT_NE(k->prf, nullptr);
  EXPECT_EQ(OBJ_obj2nid(k->prf->algorithm), 799);
  // The key length is left out for this cipher, in contrast to RC2 below, where it must be
  // present.
  EXPECT_EQ(k->keylength, nullptr);
  PBKDF2PARAM_free(k);
  PBE2PARAM_free(p);
  X509_ALGOR_free(a);
}

// RC2 carries its effective key bits in its parameters, and PBKDF2 names the
// key length, for the record fetched from the legacy provider.
TEST(PbeParams, Pbes2WithRc2NamesItsKeyLength) {
  // A context of its own: loading a provider into the default one would end
  // the default provider's activation on demand for the other tests.
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  ASSERT_NE(libctx, nullptr);
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(libctx, "legacy");
  ASSERT_NE(legacy, nullptr);
  // The property query limits the fetch to the legacy provider, and the context must be the one
  // that provider was loaded into.
  EVP_CIPHER *fetched = EVP_CIPHER_fetch(libctx, "RC2-CBC", "provider=legacy");
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(EVP_CIPHER_get_nid(fetched), 37);
  unsigned char *salt = const_cast<unsigned char *>(kSalt);
  {
    X509_ALGOR *a = PKCS5_pbe2_set_iv_ex(fetched, 2048, salt, 8, const_cast<unsigned char *>(kIv), -1, libctx);
    ASSERT_NE(a, nullptr);
    PBE2PARAM *p = unpack<PBE2PARAM>(PBE2PARAM_it(), a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(OBJ_obj2nid(p->encryption->algorithm), 37);
    PBKDF2PARAM *k = unpack<PBKDF2PARAM>(PBKDF2PARAM_it(), p->keyfunc);
    ASSERT_NE(k, nullptr);
    ASSERT_NE(k->keylength, nullptr);
    // Counted in octets, so this is a 128-bit key.
    EXPECT_EQ(ASN1_INTEGER_get(k->keylength), 16);
    PBKDF2PARAM_free(k);
    PBE2PARAM_free(p);
    X509_ALGOR_free(a);
  }
  // Released in the reverse order of creation: the cipher before its provider, and the provider
  // before the context it was loaded into.
  EVP_CIPHER_free(fetched);
  KRVN_PROVIDER_unload(legacy);
  KRVN_LIB_CTX_free(libctx);
}

TEST(PbeParams, ScryptParametersAndTheirChecks) {
  const unsigned char salt[] = {'N', 'a', 'C', 'l'};
  // Only the key derivation part is compared below, so the IV given here does not affect the
  // expected text.
  X509_ALGOR *a = PKCS5_pbe2_set_scrypt(EVP_get_cipherbyname("AES-256-CBC"), salt, 4,
                                        const_cast<unsigned char *>(kIv), 1024, 8, 16);
  ASSERT_NE(a, nullptr);
  PBE2PARAM *p = unpack<PBE2PARAM>(PBE2PARAM_it(), a);
  // id-scrypt { salt "NaCl", N 1024, r 8, p 16 }, the scrypt-params of the
  // scrypt RFC's example.
  EXPECT_EQ(der_hex(p->keyfunc), squash("301d06092b06010401da47040b 3010 04044e61436c 02020400 020108 020110"));
  PBE2PARAM_free(p);
  X509_ALGOR_free(a);

  ERR_clear_error();
  // scrypt needs N to be a power of two, and 1000 is not one; r and p are valid, so N alone causes
  // the refusal.
  EXPECT_EQ(PKCS5_pbe2_set_scrypt(EVP_get_cipherbyname("AES-256-CBC"), salt, 4, nullptr, 1000, 8, 1), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), ASN1_R_INVALID_SCRYPT_PARAMETERS);
  EXPECT_EQ(PKCS5_pbe2_set_scrypt(nullptr, salt, 4, nullptr, 16, 1, 1), nullptr);
  ERR_clear_error();
}

TEST(PbeParams, TypesRoundTripThroughTheirCodecs) {
  // PBMAC1 { PBKDF2 { salt, 1000 }, hmacWithSHA256 NULL }
  const std::string pbmac1 =
      "302b301b06092a864886f70d01050c300e04081122334455667788020203e8300c06082a864886f70d02090500";
  const auto bytes = qtest::unhex(pbmac1);
  // Decoding advances in, not the vector, and bytes must stay alive until the decoder returns.
  const unsigned char *in = bytes.data();
  PBMAC1PARAM *m = d2i_PBMAC1PARAM(nullptr, &in, static_cast<long>(bytes.size()));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(OBJ_obj2nid(m->messageAuthScheme->algorithm), 799);
  unsigned char *out = nullptr;
  const int n = i2d_PBMAC1PARAM(m, &out);
  // Getting the input back octet for octet shows that both nested identifiers, including the NULL
  // parameter, survive the decode.
  EXPECT_EQ(qtest::hex(out, static_cast<size_t>(n)), pbmac1);
  KRVN_free(out);
  PBMAC1PARAM_free(m);
}

}  // namespace
