// Lists made here: filled through the setters and sorted at their first
// look-up, signed with the issuer's key and read back with their derived
// values; the extension accessors, the method records and the default
// method; comparison, streams and the PEM reader's record.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "tests/support/default_context.h"
#include "tests/x509/crl/crl_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CrlPtr;

// Builds revocation lists through the setters, signs them, encodes them and decodes them again,
// checking the answers at each stage. entry and build_list make the input, while serial_at and
// lookup read a list by position and by serial. Derived values appear on decoding, and a filled
// list is sorted only by its first look-up, so the order of the checks matters. The default method
// is global state, and the test that changes it must set it back before other lists are made.
constexpr int kNidCrlNumber = 88;
constexpr int kNidCrlReason = 141;

ASN1_TIME *time_of(const char *text) {
  ASN1_TIME *t = ASN1_TIME_new();
  EXPECT_EQ(ASN1_TIME_set_string(t, text), 1);
  return t;
}

// An extension of nid whose value is der.
X509_EXTENSION *ext_of(int nid, const Bytes &der) {
  // Freed again below, because the extension keeps its own copy of the value. The caller owns the
  // extension that is returned.
  ASN1_OCTET_STRING *value = ASN1_OCTET_STRING_new();
  EXPECT_EQ(ASN1_OCTET_STRING_set(value, der.data(), static_cast<int>(der.size())), 1);
  X509_EXTENSION *ex = X509_EXTENSION_create_by_NID(nullptr, nid, 0, value);
  ASN1_OCTET_STRING_free(value);
  return ex;
}

// Makes an entry that the caller owns. A negative reason leaves the extension out altogether,
// which is not the same as stating reason 0.
X509_REVOKED *entry(long serial_value, int reason) {
  X509_REVOKED *rev = X509_REVOKED_new();
  ASN1_INTEGER *serial = qtest::new_serial(serial_value);
  EXPECT_EQ(X509_REVOKED_set_serialNumber(rev, serial), 1);
  ASN1_INTEGER_free(serial);
  ASN1_TIME *when = time_of("20261201100000Z");
  EXPECT_EQ(X509_REVOKED_set_revocationDate(rev, when), 1);
  ASN1_TIME_free(when);
  if (reason >= 0) {
    // The value is a DER ENUMERATED of one byte, so reason 8 becomes 0A 01 08. One byte holds 0 to
    // 127; from 128 on it would read as negative.
    X509_EXTENSION *ex = ext_of(kNidCrlReason, {0x0A, 0x01, static_cast<unsigned char>(reason)});
    EXPECT_EQ(X509_REVOKED_add_ext(rev, ex, -1), 1);
    X509_EXTENSION_free(ex);
  }
  return rev;
}

// A list by ca's subject with entries 30, 5 (keyCompromise) and 17
// (removeFromCRL), added out of order, and list number 2.
CrlPtr build_list(const X509 *ca) {
  CrlPtr crl(X509_CRL_new());
  // The version field counts from zero, so 1 stands for v2, the version that may carry extensions.
  EXPECT_EQ(X509_CRL_set_version(crl.get(), 1), 1);
  EXPECT_EQ(X509_CRL_set_issuer_name(crl.get(), ca->cert_info.subject), 1);
  ASN1_TIME *last = time_of("20261201100000Z");
  ASN1_TIME *next = time_of("20361201100000Z");
  // The set1 calls copy the times, so both originals are freed here.
  EXPECT_EQ(X509_CRL_set1_lastUpdate(crl.get(), last), 1);
  EXPECT_EQ(X509_CRL_set1_nextUpdate(crl.get(), next), 1);
  ASN1_TIME_free(last);
  ASN1_TIME_free(next);
  // add0 hands each entry over to the list, so none is freed here. The pair is serial and reason,
  // and -1 gives serial 30 no reason.
  for (auto [serial, reason] : {std::pair{30L, -1}, std::pair{5L, 1}, std::pair{17L, 8}})
    EXPECT_EQ(X509_CRL_add0_revoked(crl.get(), entry(serial, reason)), 1);
  // DER for INTEGER 2: tag 02, length 01, value 02.
  X509_EXTENSION *number = ext_of(kNidCrlNumber, {0x02, 0x01, 0x02});
  EXPECT_EQ(X509_CRL_add_ext(crl.get(), number, -1), 1);
  X509_EXTENSION_free(number);
  return crl;
}

// Reads the entry at its present position. This does not sort the list, so it can show the order
// before and after a look-up.
long serial_at(X509_CRL *crl, int i) {
  return ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(X509_CRL_get_revoked(crl), i)));
}

// Returns the library's answer unchanged: 0 for a serial that is not listed, 1 for a revoked one
// and 2 for an entry with removeFromCRL.
int lookup(X509_CRL *crl, long serial_value) {
  ASN1_INTEGER *serial = qtest::new_serial(serial_value);
  const int r = X509_CRL_get0_by_serial(crl, nullptr, serial);
  ASN1_INTEGER_free(serial);
  return r;
}

TEST(CrlBuild, FilledListSortsAtFirstLookupAndSignsHere) {
  qtest::CertPtr ca = qtest::load_cert("x509_crl/ca.der");
  ASSERT_NE(ca, nullptr);
  CrlPtr crl = build_list(ca.get());
  EXPECT_EQ(crl->flags & kCrlDerived, 0u);
  // Has to come before the first lookup call, which reorders the entries from 30, 5, 17 to 5, 17,
  // 30.
  EXPECT_EQ(serial_at(crl.get(), 0), 30);
  EXPECT_EQ(lookup(crl.get(), 5), 1);
  EXPECT_EQ(serial_at(crl.get(), 0), 5);
  EXPECT_EQ(serial_at(crl.get(), 1), 17);
  EXPECT_EQ(serial_at(crl.get(), 2), 30);
  EXPECT_EQ(lookup(crl.get(), 30), 1);
  // 6 falls between the listed 5 and 17, so a search that settled for the nearest entry would fail
  // here.
  EXPECT_EQ(lookup(crl.get(), 6), 0);

  qtest::Pkey key = qtest::issuer_key();
  ASSERT_NE(key, nullptr);
  // Success returns the signature's length, not 1, hence the comparison with 0.
  ASSERT_GT(X509_CRL_sign(crl.get(), key.get(), nullptr), 0);
  EXPECT_EQ(X509_CRL_verify(crl.get(), qtest::cert_key(ca.get())), 1);

  // Read back, the entries carry their reasons and removeFromCRL answers 2.
  const Bytes der = qtest::crl_der(crl.get());
  CrlPtr back = qtest::decode_crl(der);
  ASSERT_NE(back, nullptr);
  // Compared whole, so any further flag set by decoding would fail too.
  EXPECT_EQ(back->flags, kCrlDerived);
  EXPECT_EQ(ASN1_INTEGER_get(back->crl_number), 2);
  EXPECT_EQ(X509_CRL_verify(back.get(), qtest::cert_key(ca.get())), 1);
  EXPECT_EQ(lookup(back.get(), 5), 1);
  EXPECT_EQ(lookup(back.get(), 17), 2);
  EXPECT_EQ(lookup(back.get(), 30), 1);
  EXPECT_EQ(X509_CRL_cmp(back.get(), crl.get()), 0);
  EXPECT_EQ(qtest::crl_der(back.get()), der);

  // ERR_peek_error reads the oldest record, so the queue is emptied for it to show the failure of
  // the next call.
  ERR_clear_error();
  EXPECT_EQ(X509_CRL_sign(nullptr, key.get(), nullptr), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_error()), ERR_LIB_X509);
  ERR_clear_error();
}

TEST(CrlBuild, ExtensionChangesReencodeTheBody) {
  const Bytes der = qtest::read_vector("x509_crl/crl.der");
  CrlPtr crl = qtest::decode_crl(der);
  ASSERT_NE(crl, nullptr);
  // The removed extension now belongs to the test, which adds it back by copy and then frees it.
  X509_EXTENSION *ex = X509_CRL_remove_ext_at(crl.get(), X509_CRL_find_ext_by_nid(crl.get(), kNidCrlNumber, -1));
  ASSERT_NE(ex, nullptr);
  EXPECT_EQ(X509_CRL_count_exts(crl.get()), 1);
  EXPECT_NE(qtest::crl_der(crl.get()), der);
  // Position -1 appends. The bytes can match the file again only because the list number was the
  // last of the two extensions.
  EXPECT_EQ(X509_CRL_add_ext(crl.get(), ex, -1), 1);
  X509_EXTENSION_free(ex);
  EXPECT_EQ(qtest::crl_der(crl.get()), der);
  EXPECT_EQ(X509_CRL_find_ext_by_critical(crl.get(), 1, -1), -1);

  X509_REVOKED *rev = entry(9, 4);
  EXPECT_EQ(X509_REVOKED_count_exts(rev), 1);
  EXPECT_EQ(X509_REVOKED_find_ext_by_nid(rev, kNidCrlReason, -1), 0);
  // The search starts after the given position, so from 0 it passes over the only extension. The
  // call above starts from -1 and finds it at 0.
  EXPECT_EQ(X509_REVOKED_find_ext_by_object(rev, X509_EXTENSION_get0_oid(X509_REVOKED_ext_at(rev, 0)), 0), -1);
  X509_EXTENSION_free(X509_REVOKED_remove_ext_at(rev, 0));
  EXPECT_EQ(X509_REVOKED_count_exts(rev), 0);
  // Removing the extension also resets the cached reason to -1, the value for no reason.
  EXPECT_EQ(rev->reason, -1);
  X509_REVOKED *copy = X509_REVOKED_dup(rev);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(copy)), 9);
  X509_REVOKED_free(copy);
  X509_REVOKED_free(rev);
}

// A method that answers every look-up as revoked and counts its calls.
int g_lookups = 0;
int g_frees = 0;
// Leaves the entry pointer unwritten, so callers may rely on the return value alone.
int count_lookup(X509_CRL *, X509_REVOKED **, const ASN1_INTEGER *, const X509_NAME *) {
  ++g_lookups;
  return 1;
}
int count_free(X509_CRL *) {
  ++g_frees;
  return 1;
}
int refuse_init(X509_CRL *) { return 0; }

TEST(CrlBuild, ListsKeepTheMethodInForceWhenMade) {
  g_lookups = g_frees = 0;
  // The arguments are the initialise, free, look-up and verify functions. Verify is left null, and
  // X509_CRL_verify on such a list answers 0.
  X509_CRL_METHOD *meth = X509_CRL_METHOD_new(nullptr, count_free, count_lookup, nullptr);
  ASSERT_NE(meth, nullptr);
  CrlPtr before = qtest::load_crl("x509_crl/crl.der");
  X509_CRL_set_default_method(meth);
  CrlPtr during = qtest::load_crl("x509_crl/crl.der");
  // Reset before the third list is loaded, so that only the second one is made under meth.
  X509_CRL_set_default_method(nullptr);
  CrlPtr after = qtest::load_crl("x509_crl/crl.der");
  ASSERT_TRUE(before && during && after);

  EXPECT_EQ(lookup(during.get(), 99), 1);
  EXPECT_EQ(g_lookups, 1);
  EXPECT_EQ(X509_CRL_verify(during.get(), nullptr), 0);
  EXPECT_EQ(lookup(before.get(), 99), 0);
  EXPECT_EQ(lookup(after.get(), 99), 0);
  // Still 1: the look-ups on the other two lists did not reach count_lookup.
  EXPECT_EQ(g_lookups, 1);
  int data = 0;
  X509_CRL_set_meth_data(during.get(), &data);
  EXPECT_EQ(X509_CRL_get_meth_data(during.get()), &data);
  // Decoding releases what the method may hold before it starts, and so
  // does freeing.
  const int frees = g_frees;
  during.reset();
  EXPECT_EQ(g_frees, frees + 1);
  // Freed only after the list that uses it is gone, since freeing the list calls count_free
  // through this record.
  X509_CRL_METHOD_free(meth);

  // An initialise function that refuses fails the decode.
  X509_CRL_METHOD *refusing = X509_CRL_METHOD_new(refuse_init, nullptr, nullptr, nullptr);
  X509_CRL_set_default_method(refusing);
  const Bytes der = qtest::read_vector("x509_crl/crl.der");
  const unsigned char *p = der.data();
  X509_CRL *none = d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size()));
  // The default is put back before the record is freed, so no later list can pick up a dangling
  // method.
  X509_CRL_set_default_method(nullptr);
  EXPECT_EQ(none, nullptr);
  X509_CRL_free(none);
  X509_CRL_METHOD_free(refusing);
  ERR_clear_error();
}

TEST(CrlBuild, CopiesStreamsAndFingerprints) {
  qtest::DefaultContext dc;
  const Bytes der = qtest::read_vector("x509_crl/crl.der");
  CrlPtr crl(X509_CRL_new_with_libctx(dc.ctx, "provider=default"));
  ASSERT_NE(crl, nullptr);
  const unsigned char *p = der.data();
  // d2i decodes into the object that slot points to, so the list keeps the context and property
  // query it was created with. crl remains the owner.
  X509_CRL *slot = crl.get();
  ASSERT_EQ(d2i_X509_CRL(&slot, &p, static_cast<long>(der.size())), crl.get());
  CrlPtr copy(X509_CRL_dup(crl.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->libctx, dc.ctx);
  EXPECT_STREQ(copy->propq, "provider=default");
  EXPECT_EQ(X509_CRL_match(copy.get(), crl.get()), 0);
  EXPECT_EQ(X509_CRL_add_ref(copy.get()), 1);
  // Drops the reference just added; the copy stays alive under its owning pointer.
  X509_CRL_free(copy.get());

  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_EQ(i2d_X509_CRL_bio(mem, crl.get()), 1);
  CrlPtr read(d2i_X509_CRL_bio(mem, nullptr));
  BIO_free(mem);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(qtest::crl_der(read.get()), der);

  const auto crafted = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_crl/crafted.txt");
  CrlPtr other = qtest::decode_crl(qtest::unhex(crafted.at(0)["Der"]));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(X509_CRL_match(other.get(), crl.get()), 0);
  EXPECT_EQ(X509_CRL_match(other.get(), crl.get()), -X509_CRL_match(crl.get(), other.get()));
  // With no fingerprint to compare, the result is -2, which stands apart from the ordering
  // results.
  other->flags |= kCrlNoFingerprint;
  EXPECT_EQ(X509_CRL_match(other.get(), crl.get()), -2);
}

TEST(CrlBuild, InfoRecordFreesWhatItHolds) {
  X509_INFO *info = X509_INFO_new();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->x509, nullptr);
  EXPECT_EQ(info->crl, nullptr);
  EXPECT_EQ(info->x_pkey, nullptr);
  EXPECT_EQ(info->enc_len, 0);
  // release() gives up ownership, so X509_INFO_free is the only one to free the certificate and
  // the list.
  info->x509 = qtest::load_cert("x509_crl/ca.der").release();
  info->crl = qtest::load_crl("x509_crl/crl.der").release();
  info->x_pkey = X509_PKEY_new();
  // Comes from the library's allocator because the record frees it along with the rest.
  info->enc_data = static_cast<char *>(KRVN_malloc(16));
  info->enc_len = 16;
  X509_INFO_free(info);
  X509_INFO_free(nullptr);
}

}  // namespace
