// The RSA and RSA-PSS key-method records as the key object uses them:
// freeing, sizes, comparison, checks, printing, PKCS #8 and bare private
// keys, copies and the default digest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/asn1.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/rsa/key_method/key_method_support.h"

namespace {

using kmtest::Pkey;
using kmtest::key_object;
using kmtest::printed;
using kmtest::rsa_of;

// These tests reach the records in two ways: through the EVP_PKEY functions, and by calling the
// function pointers that EVP_PKEY_get0_asn1 returns when a record's own result matters. Keys come
// from key_object(), and rsa_of() opens them up so that a test can alter or compare the numbers
// inside. The fixture empties the error queue before and after each test, so raised() finds only
// errors the test itself caused.
class RsaKeyMethod : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

TEST_F(RsaKeyMethod, RegistryRowsAreTheRsaRecords) {
  const EVP_PKEY_ASN1_METHOD *rsa = EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA);
  const EVP_PKEY_ASN1_METHOD *pss = EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA_PSS);
  ASSERT_EQ(rsa, &krvn_rsa_asn1_meth);
  ASSERT_EQ(pss, &krvn_rsa_pss_asn1_meth);
  // A lookup by this second id must end at the very same record, which is why addresses are
  // compared.
  EXPECT_EQ(EVP_PKEY_asn1_find(nullptr, 19), rsa);
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "rsa-pss", -1), pss);
  // These are positions in the table, so a row inserted ahead of either record moves it and fails
  // here.
  EXPECT_EQ(EVP_PKEY_asn1_get0(0), rsa);
  EXPECT_EQ(EVP_PKEY_asn1_get0(8), pss);
  for (const EVP_PKEY_ASN1_METHOD *m : {rsa, pss}) {
    EXPECT_EQ(m->pkey_flags, static_cast<uint32_t>(ASN1_PKEY_SIGPARAM_NULL));
    EXPECT_NE(m->pub_decode, nullptr);
    EXPECT_NE(m->pub_encode, nullptr);
    // RSA keys have no domain parameters apart from the key, so neither record has anything to
    // decode.
    EXPECT_EQ(m->param_decode, nullptr);
  }
  EXPECT_STREQ(rsa->info, "Korvane RSA method");
  EXPECT_STREQ(pss->info, "Korvane RSA-PSS method");
  EXPECT_NE(rsa->old_priv_decode, nullptr);
  // The bare private key form has no algorithm identifier, so it could not tell an RSA-PSS key
  // from a plain one; only the RSA record offers it.
  EXPECT_EQ(pss->old_priv_decode, nullptr);
  EXPECT_EQ(pss->old_priv_encode, nullptr);
}

// Freeing the key object releases the RSA key: a second reference shows
// the count come back, the leak check of the sanitizer build the rest.
TEST_F(RsaKeyMethod, FreeingTheKeyObjectReleasesItsKey) {
  for (int type : {EVP_PKEY_RSA, EVP_PKEY_RSA_PSS}) {
    Pkey pk = key_object("two-prime 496", type);
    RSA *rsa = rsa_of(pk.get());
    // The key object owns the first reference. With this one the count is 2, and resetting the
    // object must bring it to 1, leaving rsa valid for the check and the final RSA_free.
    ASSERT_EQ(RSA_add_ref(rsa), 1);
    pk.reset();
    EXPECT_EQ(rsa->references, 1);
    RSA_free(rsa);
  }
}

TEST_F(RsaKeyMethod, SizesComeFromTheModulus) {
  // The size is the modulus length in bytes, so 488 bits give 61. A security_bits of 0 means that
  // the row makes no claim about strength, and the loop skips that check.
  const struct {
    const char *key;
    int type, size, bits, security_bits;
  } cases[] = {{"two-prime 2048", EVP_PKEY_RSA, 256, 2048, 112},
               {"two-prime 2048", EVP_PKEY_RSA_PSS, 256, 2048, 112},
               {"three-prime 3072", EVP_PKEY_RSA, 384, 3072, 128},
               {"two-prime 488", EVP_PKEY_RSA, 61, 488, 0}};
  for (const auto &c : cases) {
    Pkey pk = key_object(c.key, c.type);
    EXPECT_EQ(EVP_PKEY_get_size(pk.get()), c.size) << c.key;
    EXPECT_EQ(EVP_PKEY_get_bits(pk.get()), c.bits) << c.key;
    if (c.security_bits > 0) {
      EXPECT_EQ(EVP_PKEY_get_security_bits(pk.get()), c.security_bits) << c.key;
    }
  }
  // A key object whose RSA key has no modulus yet has no size either.
  Pkey empty(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_assign(empty.get(), EVP_PKEY_RSA, RSA_new()), 1);
  EXPECT_EQ(EVP_PKEY_get_size(empty.get()), 0);
  // raised() also empties the queue, so the check after EVP_PKEY_get_bits cannot be met by this
  // error.
  EXPECT_TRUE(kmtest::raised(ERR_LIB_EVP, EVP_R_UNKNOWN_MAX_SIZE));
  EXPECT_EQ(EVP_PKEY_get_bits(empty.get()), 0);
  EXPECT_TRUE(kmtest::raised(ERR_LIB_EVP, EVP_R_UNKNOWN_BITS));
}

TEST_F(RsaKeyMethod, ComparesModulusAndExponent) {
  Pkey a = key_object("two-prime 2048");
  Pkey b = key_object("two-prime 2048");
  Pkey other = key_object("three-prime 3072");
  EXPECT_EQ(EVP_PKEY_eq(a.get(), b.get()), 1);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), other.get()), 0);
  // Only the public part takes part.
  BN_clear_free(rsa_of(b.get())->d);
  // The key still frees its d when b goes away, so the pointer has to be cleared after the number
  // is freed by hand.
  rsa_of(b.get())->d = nullptr;
  EXPECT_EQ(EVP_PKEY_eq(a.get(), b.get()), 1);
  // A method that keeps its keys elsewhere is not asked for numbers.
  RSA_METHOD *opaque = RSA_meth_dup(RSA_PKCS1_Korvane());
  // The moduli differ, 2048 against 3072 bits, yet the comparison answers 1: with this flag set
  // the numbers are not compared at all.
  ASSERT_EQ(RSA_meth_set_flags(opaque, RSA_METHOD_FLAG_NO_CHECK), 1);
  ASSERT_EQ(RSA_set_method(rsa_of(other.get()), opaque), 1);
  EXPECT_EQ(EVP_PKEY_eq(a.get(), other.get()), 1);
  // The key still points at the opaque method and uses it while being freed, so the key must go
  // first.
  other.reset();
  RSA_meth_free(opaque);
}

TEST_F(RsaKeyMethod, ChecksTheKey) {
  // A key context needs a key with a method of its own, so key_object() would not do here.
  Pkey good = kmtest::foreign_key_object("three-prime 3072");
  EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new(good.get(), nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_check(ctx), 1);
  EVP_PKEY_CTX_free(ctx);
  Pkey bad = kmtest::foreign_key_object("two-prime 2048");
  // Adding 2 to d raises e * d by 2e, 131074 for e = 65537. That is far smaller than p - 1, so the
  // product no longer leaves remainder 1.
  ASSERT_EQ(BN_add_word(rsa_of(bad.get())->d, 2), 1);
  ctx = EVP_PKEY_CTX_new(bad.get(), nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_NE(EVP_PKEY_check(ctx), 1);
  EXPECT_TRUE(kmtest::raised(ERR_LIB_RSA, RSA_R_D_E_NOT_CONGRUENT_TO_1));
  EVP_PKEY_CTX_free(ctx);
}

std::string first_lines(const std::string &text, int count) {
  // Starting at npos makes the first at + 1 wrap to 0, so the search begins at the start of the
  // text. For "a\nb\nc" and a count of 2, at becomes 1 and then 3, and the first four characters
  // are returned. Text with fewer newlines comes back whole.
  size_t at = std::string::npos;
  for (int i = 0; i < count; ++i)
    if ((at = text.find('\n', at + 1)) == std::string::npos) return text;
  return text.substr(0, at + 1);
}

TEST_F(RsaKeyMethod, PrintsThroughTheRecord) {
  Pkey two = key_object("two-prime 2048");
  const std::string pub = printed([&](BIO *b) { return EVP_PKEY_print_public(b, two.get(), 0, nullptr); });
  EXPECT_EQ(first_lines(pub, 2), "RSA Public-Key: (2048 bit)\nModulus:\n");
  EXPECT_NE(pub.find("\nExponent: 65537 (0x10001)\n"), std::string::npos);
  EXPECT_EQ(pub.find("privateExponent"), std::string::npos);

  Pkey three = key_object("three-prime 3072");
  const std::string priv = printed([&](BIO *b) { return EVP_PKEY_print_private(b, three.get(), 0, nullptr); });
  EXPECT_EQ(first_lines(priv, 2), "RSA Private-Key: (3072 bit, 3 primes)\nmodulus:\n");
  // Each search starts where the last label was found, so the labels must appear in this order. It
  // starts at the match and not behind it, because the newline ending one label may also be the
  // one that opens the next.
  size_t at = 0;
  for (const char *label : {"\npublicExponent: 65537 (0x10001)\n", "\nprivateExponent:\n", "\nprime1:\n",
                            "\nprime2:\n", "\nexponent1:\n", "\nexponent2:\n", "\ncoefficient:\n", "\nprime3:",
                            "\nexponent3:", "\ncoefficient3:"}) {
    at = priv.find(label, at);
    ASSERT_NE(at, std::string::npos) << label;
  }

  // The private form of a key without d is its public form.
  BN_clear_free(rsa_of(two.get())->d);
  rsa_of(two.get())->d = nullptr;
  const std::string pub_as_priv =
      printed([&](BIO *b) { return EVP_PKEY_print_private(b, two.get(), 0, nullptr); });
  EXPECT_EQ(first_lines(pub_as_priv, 2), "RSA Public-Key: (2048 bit)\nModulus:\n");

  Pkey pss = key_object("two-prime 2048", EVP_PKEY_RSA_PSS, EVP_sha256(), 32);
  // The indent of 2 shifts the whole output: headings start after two spaces and the restriction
  // rows after four. The salt length of 32 is printed in hexadecimal, as 0x20.
  const std::string pss_text = printed([&](BIO *b) { return EVP_PKEY_print_public(b, pss.get(), 2, nullptr); });
  EXPECT_EQ(first_lines(pss_text, 1), "  RSA-PSS Public-Key: (2048 bit)\n");
  EXPECT_NE(pss_text.find("\n  PSS parameter restrictions:\n"
                          "    Hash Algorithm: sha256\n"
                          "    Mask Algorithm: mgf1 with sha256\n"
                          "    Minimum Salt Length: 0x20\n"
                          "    Trailer Field: 0x01 (default)\n"),
            std::string::npos)
      << pss_text;
}

// Each key's PKCS #8 form, its algorithm parameter as the key type asks,
// and the key read back.
TEST_F(RsaKeyMethod, Pkcs8RoundTrip) {
  // The parameter tells the key types apart: plain RSA writes NULL, RSA-PSS without a restriction
  // leaves it out, and a restricted key writes its PSS parameters as a SEQUENCE.
  const struct {
    const char *key;
    int type;
    const EVP_MD *pss_md;
    int param_type;
  } cases[] = {{"two-prime 2048", EVP_PKEY_RSA, nullptr, V_ASN1_NULL},
               {"three-prime 3072", EVP_PKEY_RSA, nullptr, V_ASN1_NULL},
               {"two-prime 2048", EVP_PKEY_RSA_PSS, nullptr, V_ASN1_UNDEF},
               {"two-prime 2048", EVP_PKEY_RSA_PSS, EVP_sha384(), V_ASN1_SEQUENCE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " as " + OBJ_nid2sn(c.type));
    // The salt length of 48 is passed for every row but takes effect only where a digest makes the
    // key restricted.
    Pkey pk = key_object(c.key, c.type, c.pss_md, 48);
    PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
    ASSERT_NE(p8, nullptr);
    ASSERT_EQ(EVP_PKEY_get0_asn1(pk.get())->priv_encode(p8, pk.get()), 1);
    // Through DER, as a file would carry it.
    unsigned char *der = nullptr;
    const int der_len = i2d_PKCS8_PRIV_KEY_INFO(p8, &der);
    PKCS8_PRIV_KEY_INFO_free(p8);
    ASSERT_GT(der_len, 0);
    // d2i moves the pointer it is given, so a copy is passed and der still holds the address to
    // free.
    const unsigned char *p = der;
    p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, der_len);
    KRVN_free(der);
    ASSERT_NE(p8, nullptr);
    const ASN1_OBJECT *obj = nullptr;
    const X509_ALGOR *alg = nullptr;
    ASSERT_EQ(PKCS8_pkey_get0(&obj, nullptr, nullptr, &alg, p8), 1);
    EXPECT_EQ(OBJ_obj2nid(obj), c.type);
    // The start value matches no row, so a call that left ptype unwritten would fail the check.
    int ptype = -2;
    X509_ALGOR_get0(nullptr, &ptype, nullptr, alg);
    EXPECT_EQ(ptype, c.param_type);

    Pkey back(EVP_PKEY_new());
    // The type has to be set first, since it selects the record whose priv_decode then fills in
    // the key.
    ASSERT_EQ(EVP_PKEY_set_type(back.get(), c.type), 1);
    ASSERT_EQ(EVP_PKEY_get0_asn1(back.get())->priv_decode(back.get(), p8),
              1);
    PKCS8_PRIV_KEY_INFO_free(p8);
    EXPECT_EQ(EVP_PKEY_get_id(back.get()), c.type);
    kmtest::expect_same_numbers(rsa_of(pk.get()), rsa_of(back.get()));
    EXPECT_EQ(RSA_test_flag_bits(rsa_of(back.get()), RSA_FLAG_TYPE_MASK),
              c.type == EVP_PKEY_RSA_PSS ? RSA_FLAG_TYPE_RSASSAPSS : RSA_FLAG_TYPE_RSA);
    const RSA_PSS_RESTRICTIONS *r = krvn_rsa_pss_params_30(rsa_of(back.get()));
    // A key read back without a restriction reports digest 0, which shows that none was made up in
    // decoding.
    EXPECT_EQ(krvn_rsa_pss_params_30_digest_nid(r), c.pss_md != nullptr ? EVP_MD_get_type(c.pss_md) : 0);
    if (c.pss_md != nullptr) {
      EXPECT_EQ(krvn_rsa_pss_params_30_salt_length(r), 48);
    }
  }
}

TEST_F(RsaKeyMethod, Pkcs8OfBrokenKeyBytes) {
  PKCS8_PRIV_KEY_INFO *p8 = PKCS8_PRIV_KEY_INFO_new();
  ASSERT_NE(p8, nullptr);
  auto *junk = static_cast<unsigned char *>(KRVN_malloc(3));
  // The SEQUENCE header announces one byte of content, and a single byte cannot hold a complete
  // element. Wrapping does not parse it, so the fault first shows in priv_decode.
  junk[0] = 0x30, junk[1] = 0x01, junk[2] = 0x00;
  // On success p8 owns junk and frees it, which is why it comes from KRVN_malloc and is not freed
  // here.
  ASSERT_EQ(PKCS8_pkey_set0(p8, OBJ_nid2obj(EVP_PKEY_RSA), 0, V_ASN1_NULL, nullptr, junk, 3), 1);
  Pkey back(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(back.get(), EVP_PKEY_RSA), 1);
  EXPECT_EQ(EVP_PKEY_get0_asn1(back.get())->priv_decode(back.get(), p8),
            0);
  EXPECT_TRUE(kmtest::raised(ERR_LIB_RSA, ERR_R_RSA_LIB));
  // A failed decode must leave the object typed but without a key, not holding a half-filled one.
  EXPECT_EQ(EVP_PKEY_get0(back.get()), nullptr);
  PKCS8_PRIV_KEY_INFO_free(p8);
}

TEST_F(RsaKeyMethod, BarePrivateKeyRoundTrip) {
  Pkey pk = key_object("three-prime 3072");
  const EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_get0_asn1(pk.get());
  // A null pointer asks the encoder to allocate the buffer itself, and the test frees it below.
  unsigned char *der = nullptr;
  const int len = m->old_priv_encode(pk.get(), &der);
  ASSERT_GT(len, 0);
  // Called with no output, i2d_RSAPrivateKey only measures, so this vector serves for its length
  // alone.
  std::vector<unsigned char> expect(static_cast<size_t>(i2d_RSAPrivateKey(rsa_of(pk.get()), nullptr)));
  ASSERT_EQ(static_cast<int>(expect.size()), len);
  Pkey back(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(back.get(), EVP_PKEY_RSA), 1);
  const unsigned char *p = der;
  ASSERT_EQ(m->old_priv_decode(back.get(), &p, len), 1);
  // The decoder must have consumed every byte, leaving p just past the end.
  EXPECT_EQ(p, der + len);
  KRVN_free(der);
  kmtest::expect_same_numbers(rsa_of(pk.get()), rsa_of(back.get()));
}

TEST_F(RsaKeyMethod, CopiesEveryPart) {
  Pkey pk = key_object("three-prime 3072", EVP_PKEY_RSA_PSS, EVP_sha256(), 32);
  Pkey dup(EVP_PKEY_dup(pk.get()));
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(dup.get()), EVP_PKEY_RSA_PSS);
  // The copy must have an RSA key of its own; sharing the pointer would also pass the comparison
  // of numbers that follows.
  EXPECT_NE(rsa_of(dup.get()), rsa_of(pk.get()));
  kmtest::expect_same_numbers(rsa_of(pk.get()), rsa_of(dup.get()));
  ASSERT_NE(rsa_of(dup.get())->pss, nullptr);
  int nid = 0;
  // A result of 2 makes the digest mandatory, so the restriction itself was copied and not just
  // the RSA-PSS type.
  EXPECT_EQ(EVP_PKEY_get_default_digest_nid(dup.get(), &nid), 2);
  EXPECT_EQ(nid, EVP_MD_get_type(EVP_sha256()));

  // A typed key object without a key copies as one.
  Pkey typed(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_set_type(typed.get(), EVP_PKEY_RSA), 1);
  Pkey typed_dup(EVP_PKEY_dup(typed.get()));
  ASSERT_NE(typed_dup, nullptr);
  EXPECT_EQ(EVP_PKEY_get_id(typed_dup.get()), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_get0(typed_dup.get()), nullptr);
}

TEST_F(RsaKeyMethod, DefaultDigest) {
  // An unrestricted key merely suggests SHA-256 and returns 1; a restricted key insists on its own
  // digest and returns 2.
  const struct {
    int type;
    const EVP_MD *pss_md;
    int nid, result;
  } cases[] = {{EVP_PKEY_RSA, nullptr, 672, 1},
               {EVP_PKEY_RSA_PSS, nullptr, 672, 1},
               {EVP_PKEY_RSA_PSS, EVP_sha384(), 673, 2},
               {EVP_PKEY_RSA_PSS, EVP_sha1(), 64, 2}};
  for (const auto &c : cases) {
    Pkey pk = key_object("two-prime 496", c.type, c.pss_md, 20);
    int nid = 0;
    EXPECT_EQ(EVP_PKEY_get_default_digest_nid(pk.get(), &nid), c.result);
    EXPECT_EQ(nid, c.nid);
  }
  // A restriction that cannot be read is no digest at all.
  Pkey bad = key_object("two-prime 496", EVP_PKEY_RSA_PSS, EVP_sha256(), 20);
  RSA_PSS_PARAMS *pss = rsa_of(bad.get())->pss;
  // 20 is the default salt length of the PSS parameters, so it is left out of the structure. The
  // test therefore has to create the field before it can store a negative length in it.
  ASSERT_EQ(pss->saltLength, nullptr);
  pss->saltLength = ASN1_INTEGER_new();
  ASSERT_EQ(ASN1_INTEGER_set(pss->saltLength, -1), 1);
  const EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_get0_asn1(bad.get());
  int nid = 0;
  // The record is called directly so that its own 0 is seen; an unreadable restriction must not
  // fall back to the suggested SHA-256.
  EXPECT_EQ(m->pkey_ctrl(bad.get(), ASN1_PKEY_CTRL_DEFAULT_MD_NID, 0L, &nid), 0);
  EXPECT_TRUE(kmtest::raised(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR));
  // A control the record does not know gives -2, which callers can tell from the 0 of a failure.
  EXPECT_EQ(m->pkey_ctrl(bad.get(), 99, 0L, &nid), -2);
}

}  // namespace
