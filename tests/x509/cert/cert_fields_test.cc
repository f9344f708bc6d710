// The certificate's setters and getters, its trust-data accessors, the
// kinds of its key and signature, and its signature information.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/x509_pubkey.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509err.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertPtr;

// Exercises the certificate's setters, getters, trust data, type mask and signature information on
// real certificates, and on empty records where absence matters. The setter tests look at the
// body's modified flag, which decides whether encoding uses the fields or the kept bytes, and then
// encode and decode again to see that the new values were written. The signature tests swap the
// algorithm identifier inside a loaded certificate, so one file serves many algorithms. A last
// test covers the private key holder.
bool modified(const X509 *x) { return x->cert_info.enc.modified != 0; }

TEST(Setters, VersionIsMarkedOnlyWhenItChanges) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  // An unneeded mark would make the body be encoded afresh, which could change bytes the signature
  // covers.
  EXPECT_EQ(X509_set_version(x.get(), 2), 1);
  EXPECT_FALSE(modified(x.get())) << "the same version changes nothing";
  EXPECT_EQ(X509_set_version(x.get(), 0), 1);
  EXPECT_TRUE(modified(x.get()));
  EXPECT_EQ(x->cert_info.version, nullptr) << "version 1 is not encoded";
  EXPECT_EQ(X509_get_version(x.get()), 0);

  CertPtr v1 = qtest::load_cert("x509_cert/rsa_v1.der");
  // A version 1 certificate has no version field to update, so the setter has to create one;
  // decoding the result shows it was written.
  ASSERT_EQ(X509_set_version(v1.get(), 2), 1);
  CertPtr back = qtest::decode_cert(qtest::der_of(v1.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509_get_version(back.get()), 2);
  EXPECT_EQ(X509_set_version(nullptr, 2), 0);
}

TEST(Setters, TimesNamesSerialAndKey) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_v1.der");
  ASSERT_NE(x, nullptr);
  const ASN1_TIME *before = X509_get0_notAfter(x.get());
  // A null time is refused before anything is replaced, so the certificate keeps a usable end
  // date.
  EXPECT_EQ(X509_set1_notAfter(x.get(), nullptr), 0);
  EXPECT_EQ(X509_get0_notAfter(x.get()), before) << "the old time stays";
  // The argument is the certificate's own time object. The setter has to notice this, as freeing
  // the old value before copying would destroy its source.
  EXPECT_EQ(X509_set1_notAfter(x.get(), X509_getm_notAfter(x.get())), 1);
  EXPECT_FALSE(modified(x.get())) << "its own time changes nothing";

  ASN1_TIME *t = ASN1_TIME_new();
  ASSERT_EQ(ASN1_TIME_set_string(t, "20300101000000Z"), 1);
  ASSERT_EQ(X509_set1_notBefore(x.get(), t), 1);
  EXPECT_NE(X509_get0_notBefore(x.get()), t) << "a copy";
  EXPECT_EQ(ASN1_TIME_compare(X509_get0_notBefore(x.get()), t), 0);
  EXPECT_TRUE(modified(x.get()));
  ASN1_TIME_free(t);

  CertPtr other = qtest::load_cert("x509_name/rsa.der");
  // One name is used for both subject and issuer, and other still owns it afterwards, so the
  // setters must copy it. The comparisons after decoding rely on other being unchanged.
  ASSERT_EQ(X509_set_subject_name(x.get(), other->cert_info.subject), 1);
  ASSERT_EQ(X509_set_issuer_name(x.get(), other->cert_info.subject), 1);
  ASN1_INTEGER *serial = ASN1_INTEGER_new();
  ASSERT_EQ(ASN1_INTEGER_set(serial, 99), 1);
  ASSERT_EQ(X509_set_serial_number(x.get(), serial), 1);
  ASN1_INTEGER_free(serial);
  // The key is borrowed from the other certificate and encoded afresh here. Equal key bits after
  // decoding show that nothing was lost on the way.
  ASSERT_EQ(X509_set_public_key(x.get(), X509_PUBKEY_get0(other->cert_info.key)), 1);

  CertPtr back = qtest::decode_cert(qtest::der_of(x.get()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(&back->cert_info.serialNumber), 99);
  EXPECT_EQ(qtest::name_der(back->cert_info.subject), qtest::name_der(other->cert_info.subject));
  EXPECT_EQ(qtest::name_der(back->cert_info.issuer), qtest::name_der(other->cert_info.subject));
  EXPECT_EQ(ASN1_STRING_cmp(X509_get0_pubkey_bits(back.get()), X509_get0_pubkey_bits(other.get())), 0);
  EXPECT_EQ(X509_get0_pubkey_bits(nullptr), nullptr);
}

TEST(Getters, BodyParts) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(X509_get0_public_key_info(x.get()), x->cert_info.key);
  EXPECT_EQ(X509_get0_extensions(x.get()), x->cert_info.extensions);
  EXPECT_EQ(X509_get0_tbs_sigalg(x.get()), &x->cert_info.signature);
  // The pointers start as non-null markers, so finding null afterwards proves the call wrote both
  // outputs for a certificate without unique identifiers.
  const ASN1_BIT_STRING *iuid = reinterpret_cast<const ASN1_BIT_STRING *>(1);
  const ASN1_BIT_STRING *suid = iuid;
  X509_get0_uids(x.get(), &iuid, &suid);
  EXPECT_EQ(iuid, nullptr);
  EXPECT_EQ(suid, nullptr);
  const ASN1_BIT_STRING *sig = nullptr;
  const X509_ALGOR *alg = nullptr;
  X509_get0_signature(&sig, &alg, x.get());
  // The getter returns addresses inside the record, not copies, so they are valid only as long as
  // the certificate is.
  EXPECT_EQ(sig, &x->signature);
  EXPECT_EQ(alg, &x->sig_alg);
  // Either output may be null when the caller doesn't want it.
  X509_get0_signature(nullptr, nullptr, x.get());
  EXPECT_EQ(X509_get_signature_nid(x.get()), 668);
  // A signature algorithm that is no key type of its own has none.
  EXPECT_EQ(X509_get_signature_type(x.get()), 0);
  CertPtr ed = qtest::load_cert("x509_name/ed25519.der");
  EXPECT_EQ(X509_get_signature_type(ed.get()), EVP_PKEY_ED25519);
  // The search begins after the position given: -1 finds index 0, and starting from 0 finds no
  // second one and returns -1. Passing the last result back in therefore walks through all
  // matches.
  EXPECT_EQ(X509_find_ext_by_nid(x.get(), 87, -1), 0) << "basicConstraints first";
  EXPECT_EQ(X509_find_ext_by_nid(x.get(), 87, 0), -1);
}

TEST(TrustData, Accessors) {
  CertPtr x(X509_new());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(X509_alias_set1(x.get(), nullptr, 0), 1);
  EXPECT_EQ(X509_keyid_set1(x.get(), nullptr, 0), 1);
  EXPECT_EQ(X509_has_aux(x.get()), 0) << "removing creates nothing";
  // A null object is refused for the reject list, and no list is created.
  EXPECT_EQ(X509_add1_reject_object(x.get(), nullptr), 0);
  EXPECT_EQ(X509_get0_reject_objects(x.get()), nullptr);

  // The trust list differs: a null object succeeds and creates an empty list. An empty list is not
  // the same as none, for which the getter returns null, as it does after X509_trust_clear.
  EXPECT_EQ(X509_add1_trust_object(x.get(), nullptr), 1);
  ASSERT_NE(X509_get0_trust_objects(x.get()), nullptr);
  EXPECT_EQ(sk_ASN1_OBJECT_num(X509_get0_trust_objects(x.get())), 0);

  // The identifier has a zero byte in the middle, so it comes back whole only if the length of 5
  // is used throughout. Treated as text it would end after three bytes.
  const unsigned char id[] = {1, 2, 3, 0, 4};
  ASSERT_EQ(X509_keyid_set1(x.get(), id, 5), 1);
  int len = 0;
  const unsigned char *got = X509_keyid_get0(x.get(), &len);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Bytes(got, got + len), Bytes(id, id + 5));
  // The length output is optional, and the same stored bytes are returned without it.
  EXPECT_EQ(X509_keyid_get0(x.get(), nullptr), got);
  ASSERT_EQ(X509_keyid_set1(x.get(), nullptr, 0), 1);
  EXPECT_EQ(X509_keyid_get0(x.get(), &len), nullptr);

  ASN1_OBJECT *obj = OBJ_nid2obj(129);
  ASSERT_EQ(X509_add1_reject_object(x.get(), obj), 1);
  ASN1_OBJECT_free(obj);
  EXPECT_EQ(sk_ASN1_OBJECT_num(X509_get0_reject_objects(x.get())), 1);
  // The two lists are cleared separately, and each getter then reports null, not an empty list.
  X509_reject_clear(x.get());
  X509_trust_clear(x.get());
  EXPECT_EQ(X509_get0_reject_objects(x.get()), nullptr);
  EXPECT_EQ(X509_get0_trust_objects(x.get()), nullptr);
  // Setting data needs a certificate to hold it, so a null one fails, even where a null object
  // would be accepted.
  EXPECT_EQ(X509_alias_set1(nullptr, reinterpret_cast<const unsigned char *>("a"), 1), 0);
  EXPECT_EQ(X509_add1_trust_object(nullptr, nullptr), 0);
}

// The type is a bit mask combining what the certificate's key can do with the kind of its
// signature, so one number describes both.
struct TypeCase {
  const char *file;
  int type;
};

class CertificateType : public ::testing::TestWithParam<TypeCase> {};

TEST_P(CertificateType, KeyAndSignerKinds) {
  CertPtr x = qtest::load_cert(GetParam().file);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(X509_certificate_type(x.get(), nullptr), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Certtool, CertificateType,
                         ::testing::Values(TypeCase{"x509_cert/rsa_v3.der", 0x131},
                                           TypeCase{"x509_name/ed25519.der", 0x10},
                                           TypeCase{"x509_cert/ed448.der", 0x10},
                                           TypeCase{"x509_name/p256_ca.der", 0x458},
                                           TypeCase{"x509_cert/rsa_pss.der", 0x11}));

TEST(CertificateTypeArgs, GivenKeyAndNone) {
  CertPtr rsa = qtest::load_cert("x509_cert/rsa_v3.der");
  CertPtr ed = qtest::load_cert("x509_name/ed25519.der");
  // The key given wins over the certificate's own.
  EXPECT_EQ(X509_certificate_type(rsa.get(), X509_PUBKEY_get0(ed->cert_info.key)), 0x110);
  EXPECT_EQ(X509_certificate_type(nullptr, nullptr), 0);
  // A new record has no usable key, so the mask is 0, the same answer as for no certificate at
  // all.
  CertPtr empty(X509_new());
  EXPECT_EQ(X509_certificate_type(empty.get(), nullptr), 0);
  ERR_clear_error();
}

// The strength is usually half the digest's length, its resistance to collisions: SHA-256 gives
// 128 and SHA-224 gives 112. SHA-1 and MD5 sit below half, at 63 and 39, because of known
// collision attacks. The flags are 3 for most rows but only 1 for MD5 and SHA-224, so a row can be
// valid without the second bit.
struct SigCase {
  const char *sigalg;  // dotted OID put in place of the certificate's own
  int mdnid;
  int pknid;
  int secbits;
  uint32_t flags;
};

class SignatureInfo : public ::testing::TestWithParam<SigCase> {};

TEST_P(SignatureInfo, FromTheSignatureAlgorithm) {
  const SigCase &c = GetParam();
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  // Only the outer algorithm is replaced; the RSA key and the signature stay. The ECDSA row still
  // expects an elliptic curve key type, so the answer comes from the identifier and not from the
  // certificate's key. The identifier takes ownership of the object.
  ASSERT_EQ(X509_ALGOR_set0(&x->sig_alg, OBJ_txt2obj(c.sigalg, 1), V_ASN1_NULL, nullptr), 1);
  // The starting values appear in none of the rows, so an output left unwritten makes the
  // comparison fail.
  int mdnid = -7, pknid = -7, secbits = -7;
  uint32_t flags = 77;
  ASSERT_EQ(X509_get_signature_info(x.get(), &mdnid, &pknid, &secbits, &flags), 1);
  EXPECT_EQ(mdnid, c.mdnid);
  EXPECT_EQ(pknid, c.pknid);
  EXPECT_EQ(secbits, c.secbits);
  EXPECT_EQ(flags, c.flags);
  // The call above stored its findings in the record's siginf, so reading that directly now
  // reports valid. All four outputs may be null.
  EXPECT_EQ(X509_SIG_INFO_get(&x->siginf, nullptr, nullptr, nullptr, nullptr), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Digests, SignatureInfo,
    ::testing::Values(SigCase{"1.2.840.113549.1.1.11", 672, 6, 128, 3},  // sha256WithRSAEncryption
                      SigCase{"1.2.840.113549.1.1.5", 64, 6, 63, 3},     // sha1WithRSAEncryption
                      SigCase{"1.2.840.113549.1.1.4", 4, 6, 39, 1},      // md5WithRSAEncryption
                      SigCase{"1.2.840.113549.1.1.12", 673, 6, 192, 3},  // sha384WithRSAEncryption
                      SigCase{"1.2.840.113549.1.1.13", 674, 6, 256, 3},  // sha512WithRSAEncryption
                      SigCase{"1.2.840.113549.1.1.14", 675, 6, 112, 1},  // sha224WithRSAEncryption
                      SigCase{"1.2.840.10045.4.3.2", 672, 408, 128, 3}));  // ecdsa-with-SHA256

TEST(SignatureInfoKey, NoDigestTakesTheKeysStrength) {
  // An RSASSA-PSS identifier without parameters says nothing of its own, so
  // the certificate's 2048-bit key decides.
  CertPtr x = qtest::load_cert("x509_cert/rsa_v3.der");
  ASSERT_NE(x, nullptr);
  // V_ASN1_UNDEF leaves the parameters out altogether, where the table's rows have an explicit
  // NULL.
  ASSERT_EQ(X509_ALGOR_set0(&x->sig_alg, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_UNDEF, nullptr), 1);
  int mdnid = -1, pknid = -1, secbits = -1;
  uint32_t flags = 0;
  ASSERT_EQ(X509_get_signature_info(x.get(), &mdnid, &pknid, &secbits, &flags), 1);
  EXPECT_EQ(mdnid, 0);
  EXPECT_EQ(pknid, EVP_PKEY_RSA_PSS);
  // 112 bits is the usual strength given to a 2048-bit RSA key. No digest is named, so its
  // identifier is 0, and only the valid flag is set.
  EXPECT_EQ(secbits, 112);
  EXPECT_EQ(flags, static_cast<uint32_t>(X509_SIG_INFO_VALID));

  // Without a usable key there is nothing to go by.
  CertPtr empty(X509_new());
  ASSERT_EQ(X509_ALGOR_set0(&empty->sig_alg, OBJ_nid2obj(EVP_PKEY_RSA_PSS), V_ASN1_UNDEF, nullptr), 1);
  // The queue is emptied first, so the reason read afterwards must come from the failing call.
  ERR_clear_error();
  EXPECT_EQ(X509_get_signature_info(empty.get(), nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_ERROR_USING_SIGINF_SET);
  ERR_clear_error();
}

TEST(SignatureInfoKey, UnknownAlgorithm) {
  CertPtr x = qtest::load_cert("x509_cert/rsa_v1.der");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(X509_ALGOR_set0(&x->sig_alg, OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1), -1, nullptr), 1);
  ERR_clear_error();
  int secbits = 5;
  // Outputs are written even on failure: secbits goes from 5 to -1, the value for unknown. The
  // return value has to be checked before using it.
  EXPECT_EQ(X509_get_signature_info(x.get(), nullptr, nullptr, &secbits, nullptr), 0);
  EXPECT_EQ(secbits, -1);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_UNKNOWN_SIGID_ALGS);
  ERR_clear_error();

  X509_SIG_INFO info;
  // The arguments are stored as given, and the valid bit is not added for the caller. With just
  // another flag set, the getter returns 0 but still fills the outputs, so md becomes 1.
  X509_sig_info_assign(&info, 1, 2, 3, X509_SIG_INFO_TC);
  int md = 0;
  EXPECT_EQ(X509_SIG_INFO_get(&info, &md, nullptr, nullptr, nullptr), 0) << "not marked valid";
  EXPECT_EQ(md, 1);
}

}  // namespace

namespace {

// A new holder comes with its algorithm and encrypted key fields allocated, while the decoded key
// stays null until someone sets it.
TEST(PrivateKeyHolder, MadeWithItsTwoFields) {
  X509_PKEY *k = X509_PKEY_new();
  ASSERT_NE(k, nullptr);
  EXPECT_NE(k->enc_algor, nullptr);
  EXPECT_NE(k->enc_pkey, nullptr);
  EXPECT_EQ(k->dec_pkey, nullptr);
  // The buffer is allocated with the library's allocator and key_free is set, so its release is
  // left to X509_PKEY_free; the test doesn't free it itself.
  k->key_data = static_cast<unsigned char *>(KRVN_malloc(8));
  k->key_length = 8;
  k->key_free = 1;
  X509_PKEY_free(k);
  X509_PKEY_free(nullptr);
}

}  // namespace
