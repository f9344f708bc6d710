// Cipher parameters as ASN.1 values over the default provider's AES and
// over application-built records: the IV form both ways, the GCM
// parameters through the AEAD record, the wrap forms, the modes without a
// form, and the record's own functions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "any_value.h"
#include "include/internal/evp_cipher_asn1.h"
#include "include/internal/namemap.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "tests/support/cipher_support.h"
#include "tests/support/err_records.h"

namespace {

using ctest::Bytes;
using ctest::unhex;
using anyval::der_hex;
using anyval::Type;

// Converts the parameters of prepared contexts to ASN.1 and back, and compares the DER, the return
// codes and the queued error reasons. Contexts stand either on fetched AES ciphers or on records
// from record(), whose functions do nothing, brought up by context_of(). The two kinds of cipher
// need different deleters, because EVP_CIPHER_free leaves a record alive that was not fetched. A
// context must go before the record under it, so the tests declare the record first and let
// destruction run in reverse.
struct Free {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, Free>;
using Cipher = std::unique_ptr<EVP_CIPHER, Free>;
struct MethFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_meth_free(c); }
};
using Record = std::unique_ptr<EVP_CIPHER, MethFree>;

// The first CBC case of SP 800-38A F.2 for AES-128.
const qtest::KatCase &cbc128() {
  // Static, because the function returns a reference into this vector; it also means the file is
  // read once.
  static const std::vector<qtest::KatCase> cases = ctest::vectors("modes/sp800_38a.txt");
  for (const auto &c : cases)
    if (c["Mode"] == "CBC" && c["Key"].size() == 32) return c;
  // A missing example ends the test with an exception instead of letting it pass on nothing.
  throw qtest::KatError("no AES-128 CBC case");
}

TEST(CipherAsn1, CbcIvRoundTripsAsAnOctetString) {
  const auto &kat = cbc128();
  const Bytes key = unhex(kat["Key"]), iv = unhex(kat["IV"]);
  Cipher aes(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr));
  ASSERT_NE(aes, nullptr);
  Ctx enc(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_CipherInit_ex2(enc.get(), aes.get(), key.data(), iv.data(), 1, nullptr), 1);
  Type t(ASN1_TYPE_new());
  ASSERT_EQ(EVP_CIPHER_param_to_asn1(enc.get(), t.get()), 1);
  // 04 is the OCTET STRING tag and 10 its length in hex, 16, so the rest must be the IV itself.
  EXPECT_EQ(der_hex(t.get()), "0410" + kat["IV"]);

  // A decrypting context under another IV takes the IV from the value and
  // then decrypts the first block of the example.
  Ctx dec(EVP_CIPHER_CTX_new());
  // Differs from the example's IV, so a conversion that did nothing would show up as a wrong first
  // block.
  const Bytes other(16, 0x5a);
  ASSERT_EQ(EVP_CipherInit_ex2(dec.get(), aes.get(), key.data(), other.data(), 0, nullptr), 1);
  ASSERT_EQ(EVP_CIPHER_asn1_to_param(dec.get(), t.get()), 1);
  // With padding on, a decrypting update keeps the last full block back for final, and outl would
  // be 0 here instead of 16.
  EVP_CIPHER_CTX_set_padding(dec.get(), 0);
  const Bytes ct = unhex(kat["Ciphertext"]);
  unsigned char out[16];
  int outl = 0;
  ASSERT_EQ(EVP_CipherUpdate(dec.get(), out, &outl, ct.data(), 16), 1);
  ASSERT_EQ(outl, 16);
  // 32 hex digits are one 16-byte block. In CBC the IV enters the first block alone, so this block
  // is enough to prove which IV was used.
  EXPECT_EQ(ctest::hex(out, 16), kat["Plaintext"].substr(0, 32));

  // The IV calls themselves: the length read, and a null value.
  EXPECT_EQ(EVP_CIPHER_get_asn1_iv(dec.get(), t.get()), 16);
  // A null value gives 0 from the IV calls, while a value of the wrong shape gives -1, as the next
  // test shows.
  EXPECT_EQ(EVP_CIPHER_get_asn1_iv(dec.get(), nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_set_asn1_iv(enc.get(), nullptr), 0);
}

TEST(CipherAsn1, IvOfTheWrongShapeIsAParameterError) {
  Cipher aes(EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr));
  ASSERT_NE(aes, nullptr);
  const Bytes key(16, 1), iv(16, 2);
  Ctx c(EVP_CIPHER_CTX_new());
  ASSERT_EQ(EVP_CipherInit_ex2(c.get(), aes.get(), key.data(), iv.data(), 0, nullptr), 1);
  // Each string is tag, length and contents: 0408 announces eight bytes, 0411 seventeen, 0400
  // none, and 0201 an INTEGER of one byte.
  struct Case {
    const char *der, *what;
  } cases[] = {
      {"04080001020304050607", "8 bytes for a 16-byte IV"},
      {"0411000102030405060708090a0b0c0d0e0f10", "17 bytes"},
      {"0400", "no bytes"},
      {"020105", "an INTEGER"},
  };
  for (const auto &cs : cases) {
    Type t = anyval::from_hex(cs.der);
    ASSERT_NE(t, nullptr);
    // Clearing in each round makes sure that the reason read below comes from this case and not
    // from the one before.
    ERR_clear_error();
    EXPECT_EQ(EVP_CIPHER_asn1_to_param(c.get(), t.get()), -1) << cs.what;
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR) << cs.what;
    // The lower-level IV call refuses the same values, with the same -1.
    EXPECT_EQ(EVP_CIPHER_get_asn1_iv(c.get(), t.get()), -1) << cs.what;
  }
  // A null value: nothing to read is success; nothing to write to is not.
  EXPECT_EQ(EVP_CIPHER_asn1_to_param(c.get(), nullptr), 1);
  ERR_clear_error();
  EXPECT_EQ(EVP_CIPHER_param_to_asn1(c.get(), nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR);
}

TEST(CipherAsn1, NoContextOrNoCipherIsAParameterError) {
  Type t(ASN1_TYPE_new());
  Ctx empty(EVP_CIPHER_CTX_new());
  // The cast gives both list elements one type, without which the list could not be deduced.
  for (EVP_CIPHER_CTX *c : {static_cast<EVP_CIPHER_CTX *>(nullptr), empty.get()}) {
    ERR_clear_error();
    EXPECT_EQ(EVP_CIPHER_param_to_asn1(c, t.get()), -1);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR);
    EXPECT_EQ(EVP_CIPHER_asn1_to_param(c, t.get()), -1);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR);
  }
}

// Application-built records of a given mode: key 16, block 1, IV 12,
// setting up their IV themselves as the records of these modes do.
int rec_init(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 1; }
// Reports success without writing output. That is enough here, because the tests convert
// parameters on these records and process no data with them.
int rec_cipher(EVP_CIPHER_CTX *, unsigned char *, const unsigned char *, size_t) { return 1; }

// A null result means that some step failed; the partly built record is then freed by its owner.
// The caller's flags are joined with the custom-IV flag and not replaced.
Record record(int nid, unsigned long flags, int iv_len = 12) {
  Record c(EVP_CIPHER_meth_new(nid, 1, 16));
  if (c == nullptr || EVP_CIPHER_meth_set_iv_length(c.get(), iv_len) == 0 ||
      EVP_CIPHER_meth_set_flags(c.get(), flags | EVP_CIPH_CUSTOM_IV) == 0 || EVP_CIPHER_meth_set_init(c.get(), rec_init) == 0 ||
      EVP_CIPHER_meth_set_do_cipher(c.get(), rec_cipher) == 0)
    return nullptr;
  return c;
}

// Borrows the cipher, which must outlive the context returned. The wrap flag is set before
// initialisation because a wrap-mode cipher is refused without it. The 16-byte key and IV cover
// the lengths of the records used here, whose IVs take 12 or 8 bytes.
Ctx context_of(const EVP_CIPHER *cipher) {
  const Bytes key(16, 3), iv(16, 4);
  Ctx c(EVP_CIPHER_CTX_new());
  EVP_CIPHER_CTX_set_flags(c.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  if (EVP_CipherInit_ex(c.get(), cipher, nullptr, key.data(), iv.data(), 1) != 1) return nullptr;
  return c;
}

TEST(CipherAsn1, GcmParametersGoThroughTheAeadRecord) {
  Record gcm = record(OBJ_sn2nid("id-aes128-GCM"), EVP_CIPH_GCM_MODE | EVP_CIPH_FLAG_AEAD_CIPHER);
  ASSERT_NE(gcm, nullptr);
  Ctx c = context_of(gcm.get());
  ASSERT_NE(c, nullptr);
  Type t(ASN1_TYPE_new());

  // Without a record there is nothing to write or read.
  ERR_clear_error();
  EXPECT_EQ(EVP_CIPHER_param_to_asn1(c.get(), t.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR);
  EXPECT_EQ(EVP_CIPHER_asn1_to_param(c.get(), t.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR);

  evp_cipher_aead_asn1_params out{};
  const Bytes nonce = unhex("cafebabefacedbaddecaf888");
  std::memcpy(out.iv, nonce.data(), nonce.size());
  out.iv_len = 12;
  out.tag_len = 16;
  ASSERT_EQ(evp_cipher_param_to_asn1_ex(c.get(), t.get(), &out), 1);
  // 30 11 opens a SEQUENCE of 17 bytes: 04 0c and the 12 nonce bytes make 14, and 02 01 10, the
  // tag length 16, makes 3 more.
  EXPECT_EQ(der_hex(t.get()), "3011040ccafebabefacedbaddecaf888020110");

  evp_cipher_aead_asn1_params in{};
  // Success is the nonce length, not 1, so callers have to test for a positive result.
  ASSERT_EQ(evp_cipher_asn1_to_param_ex(c.get(), t.get(), &in), 12);
  EXPECT_EQ(in.iv_len, 12);
  EXPECT_EQ(in.tag_len, 16);
  EXPECT_EQ(ctest::hex(in.iv, 12), ctest::hex(nonce));

  // Nonces of 1 and 16 bytes are read; none or 17 are not.
  struct Case {
    const char *der;
    // The nonce length, or -1 for a refusal. In 3006 040101 020110 the nonce is the single byte 01
    // and the tag length 16, so the result is 1. The last value is a bare OCTET STRING with no
    // SEQUENCE around it.
    int want;
  } cases[] = {
      {"3006040101020110", 1},
      {"30150410000102030405060708090a0b0c0d0e0f02010c", 16},
      {"30050400020110", -1},
      {"30160411000102030405060708090a0b0c0d0e0f1002010c", -1},
      {"040c000102030405060708090a0b", -1},
  };
  for (const auto &cs : cases) {
    const std::string h = cs.der;
    Type v = anyval::from_hex(h);
    ASSERT_NE(v, nullptr) << h;
    evp_cipher_aead_asn1_params r{};
    ERR_clear_error();
    EXPECT_EQ(evp_cipher_asn1_to_param_ex(c.get(), v.get(), &r), cs.want) << h;
    if (cs.want < 0) {
      EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR) << h;
    }
  }
}

// The result is -1 with a reason of its own, unlike the 0 and parameter error of GCM without an
// AEAD record. The last case has CBC mode, so it shows that the custom flag outranks the plain IV
// form.
TEST(CipherAsn1, ModesWithoutAFormAreUnsupported) {
  struct Case {
    const char *what;
    unsigned long flags;
  } cases[] = {
      {"OCB", EVP_CIPH_OCB_MODE | EVP_CIPH_FLAG_AEAD_CIPHER},
      {"CCM", EVP_CIPH_CCM_MODE | EVP_CIPH_FLAG_AEAD_CIPHER},
      {"XTS", EVP_CIPH_XTS_MODE},
      {"a record that wants the provider's DER", EVP_CIPH_CBC_MODE | EVP_CIPH_FLAG_CUSTOM_ASN1},
  };
  for (const auto &cs : cases) {
    Record rec = record(0, cs.flags);
    ASSERT_NE(rec, nullptr) << cs.what;
    Ctx c = context_of(rec.get());
    ASSERT_NE(c, nullptr) << cs.what;
    Type t(ASN1_TYPE_new());
    // Passed to both calls so that a missing AEAD record cannot be the cause of the failure.
    evp_cipher_aead_asn1_params r{};
    ERR_clear_error();
    EXPECT_EQ(evp_cipher_param_to_asn1_ex(c.get(), t.get(), &r), -1) << cs.what;
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_UNSUPPORTED_CIPHER) << cs.what;
    EXPECT_EQ(evp_cipher_asn1_to_param_ex(c.get(), t.get(), &r), -1) << cs.what;
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_UNSUPPORTED_CIPHER) << cs.what;
  }
}

TEST(CipherAsn1, WrapCiphersWriteNullOnlyForTripleDesWrap) {
  // No triple-DES record is registered yet: give its name a number, as its
  // registration will, so that the record is known by it.
  ASSERT_GT(krvn_namemap_add_name(krvn_namemap_stored(nullptr), 0, "id-smime-alg-CMS3DESwrap"), 0);
  struct Case {
    const char *name, *want;
  } cases[] = {
      {"id-smime-alg-CMS3DESwrap", "0500"},
      {"id-aes128-wrap", "020107"},
  };
  for (const auto &cs : cases) {
    Record rec = record(OBJ_sn2nid(cs.name), EVP_CIPH_WRAP_MODE, 8);
    ASSERT_NE(rec, nullptr) << cs.name;
    Ctx c = context_of(rec.get());
    ASSERT_NE(c, nullptr) << cs.name;
    // Starts as INTEGER 7, so a value that was left alone, 020107, can be told from a written
    // NULL, 0500.
    Type t = anyval::from_hex("020107");
    EXPECT_EQ(EVP_CIPHER_param_to_asn1(c.get(), t.get()), 1) << cs.name;
    EXPECT_EQ(der_hex(t.get()), cs.want) << cs.name;
    // Reading succeeds for both names, even with the INTEGER still in the value for AES wrap.
    EXPECT_EQ(EVP_CIPHER_asn1_to_param(c.get(), t.get()), 1) << cs.name;
  }
}


// A record's own functions answer for it; their results pass through,
// with the usual reports for failures.
int own_set(EVP_CIPHER_CTX *, ASN1_TYPE *t) {
  ASN1_TYPE_set(t, V_ASN1_NULL, nullptr);
  // Neither 0 nor 1, so the test can see that the result is passed on and not reduced to plain
  // success.
  return 7;
}
// Accepts only the NULL that own_set writes. The 3 reaches the caller as it is, while -5 has to
// come out as -1.
int own_get(EVP_CIPHER_CTX *, ASN1_TYPE *t) { return ASN1_TYPE_get(t) == V_ASN1_NULL ? 3 : -5; }

TEST(CipherAsn1, RecordFunctionsAnswerForTheirRecord) {
  // GCM would refuse without an AEAD record: the record's functions come
  // before any mode's form.
  Record rec = record(0, EVP_CIPH_GCM_MODE);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(EVP_CIPHER_meth_set_set_asn1_params(rec.get(), own_set), 1);
  ASSERT_EQ(EVP_CIPHER_meth_set_get_asn1_params(rec.get(), own_get), 1);
  Ctx c = context_of(rec.get());
  ASSERT_NE(c, nullptr);
  Type t(ASN1_TYPE_new());
  EXPECT_EQ(EVP_CIPHER_param_to_asn1(c.get(), t.get()), 7);
  EXPECT_EQ(der_hex(t.get()), "0500");
  EXPECT_EQ(EVP_CIPHER_asn1_to_param(c.get(), t.get()), 3);
  Type other = anyval::from_hex("020101");
  ERR_clear_error();
  // own_get answers -5 for an INTEGER; the caller sees -1 and finds a parameter error queued.
  EXPECT_EQ(EVP_CIPHER_asn1_to_param(c.get(), other.get()), -1);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CIPHER_PARAMETER_ERROR);
}

// Fetched ciphers report the identifier of their family: the CFB8 and CFB1 forms of AES-128 both
// give 421, AES-256-CBC gives its own 427, and CTR gives 0.
TEST(CipherAsn1, FamilyOfAesRecords) {
  struct Case {
    const char *name;
    int want;
  } cases[] = {
      {"AES-128-CFB8", 421},
      {"AES-128-CFB1", 421},
      {"AES-256-CBC", 427},
      {"AES-128-CTR", 0},
  };
  for (const auto &cs : cases) {
    Cipher c(EVP_CIPHER_fetch(nullptr, cs.name, nullptr));
    ASSERT_NE(c, nullptr) << cs.name;
    EXPECT_EQ(EVP_CIPHER_get_type(c.get()), cs.want) << cs.name;
  }
}

}  // namespace
