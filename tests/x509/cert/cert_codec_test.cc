// Certificates made by an independent tool decode and encode to their own
// bytes; the body keeps bytes that are not canonical DER until a field
// changes; the auxiliary form; duplicates keep their library context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509err.h"
#include "tests/x509/cert/cert_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertPtr;

// Checks how certificates move between DER and the X509 record. Decoding keeps the body's original
// bytes, encoding writes those back, and a setter, an extension change or i2d_re_X509_tbs makes
// the next encoding come from the fields instead. The non-canonical fixture makes that switch
// visible, since its kept bytes differ from what its fields encode to. Later tests follow what
// hangs on the record beside the body: trust data, library context, references and application
// data, including what happens to them when a record is decoded into again.
struct Vector {
  const char *file;
  long version;
  int extensions;
};

class RoundTrip : public ::testing::TestWithParam<Vector> {};

// The version is the encoded number, one less than the usual name: 2 is a version 3 certificate, 0
// a version 1 certificate, which has no extensions.
TEST_P(RoundTrip, EncodesItsOwnBytes) {
  const Vector &v = GetParam();
  const Bytes der = qtest::read_vector(v.file);
  CertPtr x = qtest::decode_cert(der);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(X509_get_version(x.get()), v.version);
  EXPECT_EQ(X509_count_exts(x.get()), v.extensions);
  EXPECT_EQ(qtest::der_of(x.get()), der);
  EXPECT_EQ(qtest::der_with(i2d_X509_AUX, static_cast<const X509 *>(x.get())), der) << "no trust data";

  CertPtr copy(X509_dup(x.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(qtest::der_of(copy.get()), der);

  // The body encoded from its fields is the tool's DER too.
  Bytes tbs = qtest::der_with(i2d_re_X509_tbs, x.get());
  ASSERT_FALSE(tbs.empty());
  // After i2d_re_X509_tbs the body is no longer taken from the kept bytes, so this comparison
  // tests the field encoder, where the earlier ones could pass on kept bytes alone.
  EXPECT_EQ(qtest::der_of(x.get()), der);
}

INSTANTIATE_TEST_SUITE_P(Certtool, RoundTrip,
                         ::testing::Values(Vector{"x509_cert/rsa_v3.der", 2, 5}, Vector{"x509_cert/rsa_v1.der", 0, 0},
                                           Vector{"x509_cert/rsa_pss.der", 2, 3}, Vector{"x509_cert/ed448.der", 2, 3},
                                           Vector{"x509_cert/p256_v1.der", 0, 0}, Vector{"x509_name/rsa.der", 2, 2},
                                           Vector{"x509_name/ed25519.der", 2, 3},
                                           Vector{"x509_name/p256_ca.der", 2, 2}));

TEST(Certificate, ItemsAreListed) {
  EXPECT_EQ(ASN1_ITEM_lookup("X509"), X509_it());
  EXPECT_EQ(ASN1_ITEM_lookup("X509_CINF"), X509_CINF_it());
  EXPECT_EQ(ASN1_ITEM_lookup("X509_CERT_AUX"), X509_CERT_AUX_it());
}

TEST(Certificate, TruncatedInputFailsAndLeavesThePointer) {
  const Bytes der = qtest::read_vector("x509_cert/rsa_v3.der");
  // The cuts leave just the outer tag, then a part of the certificate, then everything but the
  // last byte. Each must fail without moving p, so a caller can retry from the same place.
  for (size_t cut : {size_t{1}, size_t{100}, der.size() - 1}) {
    const unsigned char *p = der.data();
    EXPECT_EQ(d2i_X509(nullptr, &p, static_cast<long>(cut)), nullptr) << cut;
    EXPECT_EQ(p, der.data());
  }
  ERR_clear_error();
}

// The fixture's certificate spells out a default value that DER requires to be left out. It
// decodes, but its bytes differ from what its own fields encode to, which shows whether an
// encoding used the kept bytes or the fields.
class NonCanonical : public ::testing::Test {
 protected:
  void SetUp() override {
    der = qtest::read_vector("x509_cert/noncanonical.der");
    x = qtest::decode_cert(der);
    ASSERT_NE(x, nullptr);
  }
  // The same certificate with the default criticality left out, as
  // encoding from the fields writes it.
  Bytes canonical() const { return qtest::read_vector("x509_cert/rsa_v3.der"); }

  Bytes der;
  CertPtr x;
};

TEST_F(NonCanonical, SurvivesARoundTripUntilASetterRuns) {
  EXPECT_EQ(qtest::der_of(x.get()), der);
  // The copy keeps the unusual bytes as well, so duplicating a certificate doesn't disturb a
  // signature made over them.
  CertPtr copy(X509_dup(x.get()));
  EXPECT_EQ(qtest::der_of(copy.get()), der);

  // Reading does not change anything.
  EXPECT_EQ(X509_find_ext_by_critical(x.get(), 1, -1), 0);
  // A start position of -1 searches from the first extension. Extension 0 is the critical one, and
  // 1 is the first that isn't, even though the encoding spells its default out or leaves it out.
  EXPECT_EQ(X509_find_ext_by_critical(x.get(), 0, -1), 1);
  EXPECT_NE(X509_ext_at(x.get(), 4), nullptr);
  EXPECT_EQ(qtest::der_of(x.get()), der);

  ASN1_INTEGER *serial = ASN1_INTEGER_new();
  // The result equals the canonical certificate, so 4660 is the serial already there. Setting the
  // same number still marks the body, unlike X509_set_version, which leaves it unmarked when
  // nothing changes.
  ASSERT_EQ(ASN1_INTEGER_set(serial, 4660), 1);
  EXPECT_EQ(X509_set_serial_number(x.get(), serial), 1);
  ASN1_INTEGER_free(serial);
  EXPECT_EQ(qtest::der_of(x.get()), canonical());
}

TEST_F(NonCanonical, ReencodingTheBodyWritesItsFields) {
  const Bytes want = canonical();
  Bytes tbs = qtest::der_with(i2d_re_X509_tbs, x.get());
  // The body of the canonical certificate starts after its 4-byte header.
  ASSERT_GT(want.size(), tbs.size() + 4);
  // The header is the SEQUENCE tag, a byte saying two length bytes follow, and those two bytes.
  // The body is the first element inside, so it begins at offset 4.
  EXPECT_EQ(Bytes(want.begin() + 4, want.begin() + 4 + static_cast<long>(tbs.size())), tbs);
  // Asking for the body alone also changes later encodings of the whole certificate: the kept
  // bytes are gone from here on.
  EXPECT_EQ(qtest::der_of(x.get()), want);
}

// Every change of the extension list is written out.
TEST_F(NonCanonical, ExtensionChangesMarkTheBody) {
  // Removal hands the extension to the caller, who must free it. Index 4 is the last of five, so
  // appending it again later restores the original order.
  X509_EXTENSION *last = X509_remove_ext_at(x.get(), 4);
  ASSERT_NE(last, nullptr);
  Bytes without = qtest::der_of(x.get());
  EXPECT_LT(without.size(), der.size());
  CertPtr back = qtest::decode_cert(without);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509_count_exts(back.get()), 4);

  // Position -1 appends. The list holds its own extension, so the caller's can be freed before the
  // certificate is encoded.
  ASSERT_EQ(X509_add_ext(back.get(), last, -1), 1);
  X509_EXTENSION_free(last);
  EXPECT_EQ(qtest::der_of(back.get()), canonical());

  // Out of range: nothing removed, nothing marked.
  CertPtr fresh = qtest::decode_cert(der);
  // With five extensions the valid indexes are 0 to 4, so 5 is the first one past the end. The
  // non-canonical bytes must survive, or a failed removal would have altered a signed body.
  EXPECT_EQ(X509_remove_ext_at(fresh.get(), 5), nullptr);
  EXPECT_EQ(qtest::der_of(fresh.get()), der);
}

TEST(AuxForm, TrustDataTravelsAfterTheCertificate) {
  const Bytes der = qtest::read_vector("x509_cert/rsa_v1.der");
  CertPtr x = qtest::decode_cert(der);
  ASSERT_NE(x, nullptr);
  // A length of -1 has the text measured up to its terminator, so the alias read back is the nine
  // characters of "my server".
  ASSERT_EQ(X509_alias_set1(x.get(), reinterpret_cast<const unsigned char *>("my server"), -1), 1);
  ASN1_OBJECT *server_auth = OBJ_txt2obj("1.3.6.1.5.5.7.3.1", 1);
  // Both lists take the object without taking ownership, so one object serves for both and is
  // freed here once.
  ASSERT_EQ(X509_add1_trust_object(x.get(), server_auth), 1);
  ASSERT_EQ(X509_add1_reject_object(x.get(), server_auth), 1);
  ASN1_OBJECT_free(server_auth);

  Bytes aux = qtest::der_with(i2d_X509_AUX, static_cast<const X509 *>(x.get()));
  ASSERT_GT(aux.size(), der.size());
  EXPECT_EQ(Bytes(aux.begin(), aux.begin() + static_cast<long>(der.size())), der);
  EXPECT_EQ(qtest::der_of(x.get()), der) << "the plain form carries no trust data";

  // The in-place form writes the same bytes.
  Bytes buf(aux.size());
  unsigned char *w = buf.data();
  // With a buffer supplied, the encoder writes at w and moves it past the last byte written. The
  // return value, the final position and the content must agree with the allocating form.
  EXPECT_EQ(i2d_X509_AUX(x.get(), &w), static_cast<int>(aux.size()));
  EXPECT_EQ(w, buf.data() + buf.size());
  EXPECT_EQ(buf, aux);

  const unsigned char *p = aux.data();
  CertPtr back(d2i_X509_AUX(nullptr, &p, static_cast<long>(aux.size())));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(p, aux.data() + aux.size());
  int len = 0;
  const unsigned char *alias = X509_alias_get0(back.get(), &len);
  ASSERT_NE(alias, nullptr);
  // The alias comes with its length and points into the record, so the string is built from both
  // and not from a terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(alias), static_cast<size_t>(len)), "my server");
  EXPECT_EQ(sk_ASN1_OBJECT_num(X509_get0_trust_objects(back.get())), 1);
  EXPECT_EQ(sk_ASN1_OBJECT_num(X509_get0_reject_objects(back.get())), 1);
  EXPECT_EQ(X509_keyid_get0(back.get(), &len), nullptr);

  // Decoding another certificate into the record drops its trust data.
  p = der.data();
  // The decoder takes the address of a record pointer, so it gets a raw copy. It returns the same
  // record on success, and back stays the owner.
  X509 *reused = back.get();
  ASSERT_EQ(d2i_X509(&reused, &p, static_cast<long>(der.size())), back.get());
  EXPECT_EQ(X509_has_aux(back.get()), 0);
}

TEST(AuxForm, TrailingGarbageFailsAndFreesWhatItMade) {
  Bytes in = qtest::read_vector("x509_cert/ed448.der");
  const size_t cert_len = in.size();
  // These bytes are a well-formed SEQUENCE holding the INTEGER 0, so the certificate itself
  // decodes and the failure comes from reading them as trust data.
  in.insert(in.end(), {0x30, 0x03, 0x02, 0x01, 0x00});

  X509 *made = reinterpret_cast<X509 *>(1);
  X509 **slot = &made;
  made = nullptr;
  const unsigned char *p = in.data();
  // The slot holds null, so the call has to make the record itself. By the time the trailing part
  // fails that record exists, which is why the slot is checked as well as the return value.
  EXPECT_EQ(d2i_X509_AUX(slot, &p, static_cast<long>(in.size())), nullptr);
  EXPECT_EQ(made, nullptr) << "freed, and the slot cleared";
  EXPECT_EQ(p, in.data());
  p = in.data();
  EXPECT_EQ(d2i_X509_AUX(nullptr, &p, static_cast<long>(in.size())), nullptr);
  ERR_clear_error();

  // Only the certificate: no trust data.
  p = in.data();
  // The length given stops at the certificate's end, so the extra bytes still in the buffer are
  // not looked at.
  CertPtr only(d2i_X509_AUX(nullptr, &p, static_cast<long>(cert_len)));
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(X509_has_aux(only.get()), 0);
}

TEST(LibraryContext, NewAndDupCarryIt) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  const char *propq = "provider=default";
  CertPtr x(X509_new_with_libctx(ctx, propq));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->libctx, ctx);
  ASSERT_NE(x->propq, nullptr);
  EXPECT_NE(x->propq, propq) << "a copy";
  EXPECT_STREQ(x->propq, propq);

  const Bytes der = qtest::read_vector("x509_name/ed25519.der");
  const unsigned char *p = der.data();
  X509 *into = x.get();
  // Reusing a record replaces the certificate's contents but not the context it was created with.
  ASSERT_EQ(d2i_X509(&into, &p, static_cast<long>(der.size())), x.get());
  EXPECT_EQ(x->libctx, ctx) << "decoding into the record keeps its context";

  CertPtr copy(X509_dup(x.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->libctx, ctx);
  ASSERT_NE(copy->propq, nullptr);
  // Each record has its own property string, so clearing or freeing one can't leave the other
  // pointing at released memory.
  EXPECT_NE(copy->propq, x->propq);
  EXPECT_STREQ(copy->propq, propq);

  // A null certificate counts as success. For a real one, a null property query removes the stored
  // string.
  EXPECT_EQ(krvn_x509_set_library_context(nullptr, ctx, propq), 1);
  ASSERT_EQ(krvn_x509_set_library_context(copy.get(), nullptr, nullptr), 1);
  EXPECT_EQ(copy->propq, nullptr);
  // The records hold a plain pointer to the context, so they are released before it. Left to the
  // end of the scope, they would be destroyed after the context was gone.
  copy.reset();
  x.reset();
  KRVN_LIB_CTX_free(ctx);
}

TEST(Certificate, NewRecordAndReferences) {
  CertPtr x(X509_new());
  ASSERT_NE(x, nullptr);
  // In a new record -1 marks path lengths and strength as not known, as 0 would be a real value.
  // An absent version field reads as 0, which is version 1.
  EXPECT_EQ(x->ex_pathlen, -1);
  EXPECT_EQ(x->ex_pcpathlen, -1);
  EXPECT_EQ(x->siginf.secbits, -1);
  EXPECT_EQ(X509_get_version(x.get()), 0);
  EXPECT_EQ(X509_add_ref(x.get()), 1);
  X509_free(x.get());  // the reference just taken
  EXPECT_EQ(x->references, 1);

  ASN1_OCTET_STRING *id = ASN1_OCTET_STRING_new();
  ASSERT_EQ(ASN1_OCTET_STRING_set(id, reinterpret_cast<const unsigned char *>("1234567812345678"), 16), 1);
  // The certificate takes ownership of id, so the test doesn't free it and the getter returns the
  // same pointer.
  X509_set0_distinguishing_id(x.get(), id);
  EXPECT_EQ(X509_get0_distinguishing_id(x.get()), id);
  X509_free(nullptr);
}

// The application's slots are the certificate's: decoding another
// certificate into the record starts them afresh, and freeing calls the
// slot's free function.
int g_freed = 0;
// The callback can run for a certificate whose slot was never filled, so only non-null values are
// counted. It frees nothing, which lets the test store the address of a local variable.
void count_free(void *, void *ptr, CRYPTO_EX_DATA *, int, int32_t, void *) {
  if (ptr != nullptr) g_freed++;
}

TEST(Certificate, ExtraDataBelongsToTheRecord) {
  const int idx = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_X509, 0, nullptr, nullptr, nullptr, count_free);
  ASSERT_GE(idx, 0);
  const Bytes der = qtest::read_vector("x509_cert/rsa_v1.der");
  CertPtr x = qtest::decode_cert(der);
  ASSERT_NE(x, nullptr);
  int value = 5;
  ASSERT_EQ(X509_set_ex_data(x.get(), idx, &value), 1);
  EXPECT_EQ(X509_get_ex_data(x.get(), idx), &value);
  g_freed = 0;
  const unsigned char *p = der.data();
  X509 *into = x.get();
  // Decoding again frees the old slot value, making the count 1, and leaves the slot empty. The
  // value set afterwards is freed with the record, making it 2.
  ASSERT_EQ(d2i_X509(&into, &p, static_cast<long>(der.size())), x.get());
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(X509_get_ex_data(x.get(), idx), nullptr);
  ASSERT_EQ(X509_set_ex_data(x.get(), idx, &value), 1);
  x.reset();
  EXPECT_EQ(g_freed, 2);
  // The index is released only after the certificate, because freeing the certificate still has to
  // find count_free registered.
  CRYPTO_free_ex_index(CRYPTO_EX_INDEX_X509, idx);
}

}  // namespace
