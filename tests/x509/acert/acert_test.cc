// Attribute certificates written by an independent DER writer: they decode
// and re-encode byte for byte, read back their fields, take the setters in
// the profile's forms, gain attributes from a configuration section and
// print in the dump's layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/conf.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_acert.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/x509/cert/cert_fixture.h"
#include "tests/x509/crl/crl_fixture.h"

namespace {

using qtest::Bytes;

// Lets unique_ptr release a certificate on every way out of a test, including the early return of
// a failed ASSERT.
struct AcertFree {
  void operator()(X509_ACERT *a) const { X509_ACERT_free(a); }
};
using AcertPtr = std::unique_ptr<X509_ACERT, AcertFree>;

// The decoder moves p past what it read, so the check on p catches bytes left over after the
// certificate. A failed decode gives an empty pointer, which callers check before they use it.
AcertPtr load_acert(const std::string &name) {
  const Bytes der = qtest::read_vector("x509_acert/" + name);
  const unsigned char *p = der.data();
  AcertPtr a(d2i_X509_ACERT(nullptr, &p, static_cast<long>(der.size())));
  EXPECT_EQ(p, der.data() + der.size());
  return a;
}

// Prints the name into a memory BIO. That buffer is not a terminated string, so the text is copied
// by length, and it is copied before BIO_free, which releases the buffer.
std::string text_of(const X509_NAME *n) {
  BIO *b = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(b, n, 0, XN_FLAG_ONELINE);
  char *data = nullptr;
  const long len = BIO_get_mem_data(b, &data);
  std::string s(data, static_cast<size_t>(len));
  BIO_free(b);
  return s;
}

// Expects the print to succeed, so a test of a failing print calls X509_ACERT_print_ex itself. The
// bits in cflag switch sections off: X509_FLAG_COMPAT prints them all, and the complement of one
// flag prints that section alone.
std::string print_of(X509_ACERT *a, unsigned long cflag) {
  BIO *b = BIO_new(BIO_s_mem());
  EXPECT_EQ(X509_ACERT_print_ex(b, a, XN_FLAG_COMPAT, cflag), 1);
  char *data = nullptr;
  const long len = BIO_get_mem_data(b, &data);
  std::string s(data, static_cast<size_t>(len));
  BIO_free(b);
  return s;
}

std::string read_text(const std::string &name) {
  const Bytes b = qtest::read_vector(name);
  return std::string(b.begin(), b.end());
}

TEST(Acert, IndependentFilesRoundTripAndRead) {
  for (const char *file : {"rfc5755.der", "v1form.der", "two_names.der"}) {
    SCOPED_TRACE(file);
    AcertPtr a = load_acert(file);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(qtest::der_with(i2d_X509_ACERT, static_cast<const X509_ACERT *>(a.get())),
              qtest::read_vector(std::string("x509_acert/") + file));
    // The field holds one less than the version's name, so 1 means version 2, which the dump shows
    // as "2 (0x1)".
    EXPECT_EQ(X509_ACERT_get_version(a.get()), 1);
    EXPECT_EQ(X509_ACERT_get_attr_count(a.get()), 2);
  }
  AcertPtr a = load_acert("rfc5755.der");
  EXPECT_EQ(text_of(X509_ACERT_get0_issuerName(a.get())), "O = Example Org, CN = Attribute Authority");
  const KRVN_ISSUER_SERIAL *base = X509_ACERT_get0_holder_baseCertId(a.get());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(text_of(KRVN_ISSUER_SERIAL_get0_issuer(base)), "O = Example Org, CN = Example CA");
  EXPECT_EQ(ASN1_INTEGER_get(KRVN_ISSUER_SERIAL_get0_serial(base)), 0x1234);
  EXPECT_EQ(sk_GENERAL_NAME_num(X509_ACERT_get0_holder_entityName(a.get())), 1);
  EXPECT_EQ(X509_ACERT_get0_holder_digest(a.get()), nullptr);
  EXPECT_EQ(X509_ACERT_get_signature_nid(a.get()), OBJ_txt2nid("sha256WithRSAEncryption"));
  // The search begins after the given position, so -1 starts at the first attribute, and the
  // answer 0 is an index, not a failure.
  EXPECT_EQ(X509_ACERT_get_attr_by_NID(a.get(), OBJ_txt2nid("role"), -1), 0);
  EXPECT_EQ(sk_X509_EXTENSION_num(X509_ACERT_get0_extensions(a.get())), 1);

  // Only a v2Form issuer of exactly one directory name names an issuer.
  EXPECT_EQ(X509_ACERT_get0_issuerName(load_acert("v1form.der").get()), nullptr);
  // The temporary certificate lives until the end of the full expression, so the pointer from
  // get() holds while the issuer is read.
  EXPECT_EQ(X509_ACERT_get0_issuerName(load_acert("two_names.der").get()), nullptr);
}

TEST(Acert, SettersKeepTheProfilesForms) {
  AcertPtr a = load_acert("v1form.der");
  ASSERT_NE(a, nullptr);
  X509_NAME *name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("New AA"), -1, -1, 0);
  ASSERT_EQ(X509_ACERT_set1_issuerName(a.get(), name), 1);
  // The file came in with the other issuer form; setting a name must switch the choice as well as
  // store the name.
  EXPECT_EQ(a->acinfo->issuer.type, X509_ACERT_ISSUER_V2);
  EXPECT_EQ(text_of(X509_ACERT_get0_issuerName(a.get())), "CN = New AA");

  // A UTCTime is refused without a record and leaves the old time.
  const ASN1_GENERALIZEDTIME *old = X509_ACERT_get0_notBefore(a.get());
  ASN1_TIME *utc = ASN1_UTCTIME_set(nullptr, 86400);
  EXPECT_EQ(X509_ACERT_set1_notBefore(a.get(), utc), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The same pointer, not just an equal time, shows that nothing was replaced.
  EXPECT_EQ(X509_ACERT_get0_notBefore(a.get()), old);
  // The same instant as utc, 86400 seconds after the epoch, so only the ASN.1 form decides between
  // refusal and acceptance.
  ASN1_TIME *gen = ASN1_GENERALIZEDTIME_set(nullptr, 86400);
  EXPECT_EQ(X509_ACERT_set1_notAfter(a.get(), gen), 1);
  EXPECT_EQ(ASN1_TIME_compare(X509_ACERT_get0_notAfter(a.get()), gen), 0);

  // An issuer list of several names becomes one directory name.
  KRVN_ISSUER_SERIAL *isss = KRVN_ISSUER_SERIAL_new();
  for (int i = 0; i < 2; ++i) {
    GENERAL_NAME *gn = GENERAL_NAME_new();
    // set0 hands the name over to gn, so each round needs its own copy; name itself is used again
    // below and freed at the end.
    GENERAL_NAME_set0_value(gn, GEN_DIRNAME, X509_NAME_dup(name));
    sk_GENERAL_NAME_push(isss->issuer, gn);
  }
  EXPECT_EQ(KRVN_ISSUER_SERIAL_get0_issuer(isss), nullptr);
  ASSERT_EQ(KRVN_ISSUER_SERIAL_set1_issuer(isss, name), 1);
  EXPECT_EQ(sk_GENERAL_NAME_num(isss->issuer), 1);
  EXPECT_EQ(text_of(KRVN_ISSUER_SERIAL_get0_issuer(isss)), "CN = New AA");
  // The certificate takes over isss here, so the test must not free it.
  X509_ACERT_set0_holder_baseCertId(a.get(), isss);

  // A holder of only an object digest.
  KRVN_OBJECT_DIGEST_INFO *odi = KRVN_OBJECT_DIGEST_INFO_new();
  X509_ALGOR *alg = X509_ALGOR_new();
  // V_ASN1_UNDEF leaves the algorithm's parameters out altogether, which differs from an explicit
  // NULL.
  X509_ALGOR_set0(alg, OBJ_txt2obj("sha256", 0), V_ASN1_UNDEF, nullptr);
  ASN1_BIT_STRING *digest = ASN1_BIT_STRING_new();
  ASN1_BIT_STRING_set(digest, const_cast<unsigned char *>(reinterpret_cast<const unsigned char *>("0123")), 4);
  ASSERT_EQ(KRVN_OBJECT_DIGEST_INFO_set1_digest(odi, KRVN_OBJECT_DIGEST_INFO_PUBLIC_KEY_CERT, alg, digest), 1);
  AcertPtr fresh(X509_ACERT_new());
  // odi passes to the certificate. The other two holder forms were not set, so their getters must
  // give null and not empty objects.
  X509_ACERT_set0_holder_digest(fresh.get(), odi);
  EXPECT_EQ(X509_ACERT_get0_holder_baseCertId(fresh.get()), nullptr);
  EXPECT_EQ(X509_ACERT_get0_holder_entityName(fresh.get()), nullptr);
  int type = -1;
  const ASN1_BIT_STRING *got = nullptr;
  // The null argument skips the algorithm, which this test does not look at.
  KRVN_OBJECT_DIGEST_INFO_get0_digest(X509_ACERT_get0_holder_digest(fresh.get()), &type, nullptr, &got);
  EXPECT_EQ(type, KRVN_OBJECT_DIGEST_INFO_PUBLIC_KEY_CERT);
  EXPECT_EQ(ASN1_STRING_cmp(got, digest), 0);

  // The set1 calls copied what they were given, so these objects still belong to the test. isss
  // and odi are missing from the list because their certificates own them.
  X509_ALGOR_free(alg);
  ASN1_BIT_STRING_free(digest);
  ASN1_TIME_free(utc);
  ASN1_TIME_free(gen);
  X509_NAME_free(name);
}

// The caller frees the result with NCONF_free. The length -1 tells the BIO to measure the text up
// to its terminating zero.
CONF *conf_of(const char *text) {
  CONF *conf = NCONF_new(nullptr);
  BIO *b = BIO_new_mem_buf(text, -1);
  long eline = 0;
  EXPECT_EQ(NCONF_load_bio(conf, b, &eline), 1);
  BIO_free(b);
  return conf;
}

TEST(Acert, AttributesFromConfiguration) {
  CONF *conf = conf_of(
      "[good]\nrole = admin\n2.5.4.3 = ASN1:UTF8String:x\n"
      "[unknown]\nrole = a\nnotAnObject = b\n"
      "[twice]\nrole = a\n2.5.4.72 = b\n");
  AcertPtr a(X509_ACERT_new());
  ERR_clear_error();
  ASSERT_EQ(X509_ACERT_add_attr_nconf(conf, "good", a.get()), 1);
  ASSERT_EQ(X509_ACERT_get_attr_count(a.get()), 2);
  const ASN1_TYPE *octets = X509_ATTRIBUTE_get0_type(X509_ACERT_get_attr(a.get(), 0), 0);
  EXPECT_EQ(octets->type, V_ASN1_OCTET_STRING);
  // The SEQUENCE value holds the string's whole encoding, so the list's
  // copy reads it back as that string: what is encoded is tag, length and
  // content.
  const ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(X509_ACERT_get_attr(a.get(), 1), 0);
  // Tag 0C for UTF8String, length 1, then the content.
  const Bytes whole = {0x0C, 0x01, 'x'};
  EXPECT_EQ(qtest::der_with(i2d_ASN1_TYPE, value), whole);

  AcertPtr b(X509_ACERT_new());
  EXPECT_EQ(X509_ACERT_add_attr_nconf(conf, "unknown", b.get()), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), X509_R_INVALID_FIELD_NAME);
  EXPECT_EQ(errs.back().data, "name=notAnObject");
  // The role line came before the bad name and stays in place: a failure part way does not undo
  // what was already added.
  EXPECT_EQ(X509_ACERT_get_attr_count(b.get()), 1);

  AcertPtr c(X509_ACERT_new());
  EXPECT_EQ(X509_ACERT_add_attr_nconf(conf, "twice", c.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), X509_R_DUPLICATE_ATTRIBUTE);
  NCONF_free(conf);
}

TEST(Acert, PrintsInTheDumpLayout) {
  AcertPtr a = load_acert("rfc5755.der");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(print_of(a.get(), X509_FLAG_COMPAT), read_text("x509_acert/rfc5755.txt"));
  // The holder and the issuer without a single directory name.
  AcertPtr two = load_acert("two_names.der");
  // All sections but the issuer are switched off, so the expected text is that one line.
  EXPECT_EQ(print_of(two.get(), ~static_cast<unsigned long>(X509_FLAG_NO_ISSUER)),
            "        Issuer: Unsupported Issuer Type\n");
}

TEST(Acert, PemFormRoundTrips) {
  AcertPtr a = load_acert("rfc5755.der");
  BIO *b = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_write_bio_X509_ACERT(b, a.get()), 1);
  char *data = nullptr;
  // Looking at the memory does not consume it, so the PEM reader below still gets the whole text.
  BIO_get_mem_data(b, &data);
  EXPECT_EQ(std::string(data, 37), "-----BEGIN ATTRIBUTE CERTIFICATE-----");
  AcertPtr back(PEM_read_bio_X509_ACERT(b, nullptr, nullptr, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qtest::der_with(i2d_X509_ACERT, static_cast<const X509_ACERT *>(back.get())),
            qtest::read_vector("x509_acert/rfc5755.der"));
  BIO_free(b);
}

TEST(Acert, AttributeValuesThatCannotBePrinted) {
  AcertPtr a(X509_ACERT_new());
  ASSERT_EQ(X509_ACERT_set_version(a.get(), X509_ACERT_VERSION_2), 1);
  const unsigned char one[] = {0x01};
  ASSERT_EQ(X509_ACERT_add1_attr_by_txt(a.get(), "2.5.4.72", V_ASN1_INTEGER, one, 1), 1);
  // Clearing two bits in the mask leaves the version and the attributes. A value of a type the
  // printer cannot show gets a line of its own and the dump still succeeds; 0x2 is INTEGER.
  EXPECT_EQ(print_of(a.get(), ~static_cast<unsigned long>(X509_FLAG_NO_ATTRIBUTES | X509_FLAG_NO_VERSION)),
            "        Version: 2 (0x1)\n        Attributes:\n"
            "            role                     :unable to print attribute of type 0x2\n");

  // An attribute without values fails the dump with its reason.
  X509_ATTRIBUTE *bare = X509_ATTRIBUTE_create_by_txt(nullptr, "2.5.4.3", 0, nullptr, -1);
  ASSERT_NE(bare, nullptr);
  // add1 stores a copy, so bare is freed straight after.
  ASSERT_EQ(X509_ACERT_add1_attr(a.get(), bare), 1);
  X509_ATTRIBUTE_free(bare);
  BIO *b = BIO_new(BIO_s_mem());
  ERR_clear_error();
  EXPECT_EQ(X509_ACERT_print_ex(b, a.get(), 0, ~static_cast<unsigned long>(X509_FLAG_NO_ATTRIBUTES)), 0);
  const auto errs = qtest::drain_errors();
  // Exactly one record: the failure is reported where it is found, and the callers above it add
  // none.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), X509_R_INVALID_ATTRIBUTES);
  EXPECT_EQ(errs[0].func, "print_attribute");
  BIO_free(b);
}

// Signed here and verified with the same key; an outer algorithm that is
// not the signed one fails quietly; the stream form gives the same bytes.
TEST(Acert, SignVerifyAndStream) {
  AcertPtr a = load_acert("rfc5755.der");
  ASSERT_NE(a, nullptr);
  qtest::Pkey key = qtest::issuer_key();
  ASSERT_NE(key, nullptr);
  ASSERT_GT(X509_ACERT_sign(a.get(), key.get(), nullptr), 0);
  EXPECT_EQ(X509_ACERT_verify(a.get(), key.get()), 1);

  BIO *b = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_X509_ACERT_bio(b, a.get()), 1);
  AcertPtr back(d2i_X509_ACERT_bio(b, nullptr));
  BIO_free(b);
  ASSERT_NE(back, nullptr);
  // The comparison is with the signed certificate's encoding and not the file's, since signing has
  // changed the signature.
  EXPECT_EQ(qtest::der_with(i2d_X509_ACERT, static_cast<const X509_ACERT *>(back.get())),
            qtest::der_with(i2d_X509_ACERT, static_cast<const X509_ACERT *>(a.get())));
  EXPECT_EQ(X509_ACERT_verify(back.get(), key.get()), 1);

  // This alters the outer sig_alg alone, so it no longer agrees with the algorithm inside the
  // signed part. The queue is cleared next so that the last check sees only what verify adds.
  ASSERT_EQ(X509_ALGOR_set0(&back->sig_alg, OBJ_nid2obj(668), V_ASN1_NULL, nullptr), 1);
  ERR_clear_error();
  EXPECT_EQ(X509_ACERT_verify(back.get(), key.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
