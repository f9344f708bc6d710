// Algorithm identifiers: what the setters leave in the encoding, what the
// getter reports, comparison and copying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/x509_algor.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"

namespace {

constexpr int kNidSha256 = 672;
constexpr int kNidSha1 = 64;
constexpr int kNidRsa = 6;

// Encodes into a buffer that the encoder allocates, because out starts as null, and so it has to
// be released here. A failed or empty encoding becomes a text that no hex string can equal, which
// makes the comparison in the caller fail.
std::string der_hex(const X509_ALGOR *a) {
  unsigned char *out = nullptr;
  const int n = i2d_X509_ALGOR(a, &out);
  if (n <= 0) return "<fail>";
  std::string h = qtest::hex(out, static_cast<size_t>(n));
  KRVN_free(out);
  return h;
}

// The caller owns the result. The tests hand it to X509_ALGOR_set0, after which the identifier
// owns it and it must not be freed separately.
ASN1_INTEGER *integer(long v) {
  ASN1_INTEGER *i = ASN1_INTEGER_new();
  EXPECT_EQ(ASN1_INTEGER_set(i, v), 1);
  return i;
}

// The sha256 identifier with a NULL parameter, as a starting point.
X509_ALGOR *sha256_with_null() {
  // The returned identifier belongs to the caller. It starts with a parameter in place, so tests
  // can tell replacing a parameter from merely adding one.
  X509_ALGOR *a = X509_ALGOR_new();
  EXPECT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(kNidSha256), V_ASN1_NULL, nullptr), 1);
  return a;
}

TEST(AlgorSet0, ParameterTypesGiveTheseEncodings) {
  struct Case {
    const char *what;
    int nid;
    int ptype;
    long int_value;  // for V_ASN1_INTEGER
    const char *der;
  };
  // The length octets show what each call left behind. For type 0 the SEQUENCE holds 9 bytes: 7
  // for the SHA-1 object and 2 for the old NULL (0500). For type -1 only the 7 object bytes
  // remain. The RSA row has 11 object bytes and 3 for the INTEGER 5 (020105), which makes 14, or
  // 0e.
  const Case cases[] = {
      {"type 0 replaces only the object", kNidSha1, V_ASN1_EOC, 0, "300906052b0e03021a0500"},
      {"type -1 removes the parameter", kNidSha1, V_ASN1_UNDEF, 0, "300706052b0e03021a"},
      {"type 5 with no value is NULL", kNidSha1, V_ASN1_NULL, 0, "300906052b0e03021a0500"},
      {"another type replaces the parameter", kNidRsa, V_ASN1_INTEGER, 5,
       "300e06092a864886f70d010101020105"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    X509_ALGOR *a = sha256_with_null();
    // Only the INTEGER row carries a value. It is never freed here because a successful set0
    // passes it to the identifier, and X509_ALGOR_free releases both.
    void *val = c.ptype == V_ASN1_INTEGER ? integer(c.int_value) : nullptr;
    ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(c.nid), c.ptype, val), 1);
    EXPECT_EQ(der_hex(a), c.der);
    X509_ALGOR_free(a);
  }
}

TEST(AlgorSet0, FreshIdentifierAndNullArguments) {
  X509_ALGOR *a = X509_ALGOR_new();
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(kNidSha256), V_ASN1_UNDEF, nullptr), 1);
  // The absent parameter is a null pointer, not a value of some empty type, and the encoding then
  // ends after the object.
  EXPECT_EQ(a->parameter, nullptr);
  EXPECT_EQ(der_hex(a), "300b0609608648016503040201");
  X509_ALGOR_free(a);
  // A null identifier is reported as failure instead of being dereferenced.
  EXPECT_EQ(X509_ALGOR_set0(nullptr, nullptr, V_ASN1_NULL, nullptr), 0);
}

TEST(AlgorGet0, ReportsObjectTypeAndValue) {
  X509_ALGOR *a = X509_ALGOR_new();
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(kNidSha256), V_ASN1_UNDEF, nullptr), 1);
  const ASN1_OBJECT *obj = nullptr;
  int ptype = 99;
  // Pointing pval at a local gives it a known value that is no parameter's address, so the check
  // below can tell "left alone" from "set to null".
  const void *pval = &ptype;
  X509_ALGOR_get0(&obj, &ptype, &pval, a);
  EXPECT_EQ(OBJ_obj2nid(obj), kNidSha256);
  EXPECT_EQ(ptype, V_ASN1_UNDEF);
  EXPECT_EQ(pval, &ptype);  // untouched without a parameter

  ASN1_INTEGER *five = integer(5);
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(kNidRsa), V_ASN1_INTEGER, five), 1);
  // Each output pointer may be null when the caller has no use for it. This call skips the object,
  // and the one below asks for nothing else.
  X509_ALGOR_get0(nullptr, &ptype, &pval, a);
  EXPECT_EQ(ptype, V_ASN1_INTEGER);
  // The getter returns the stored pointer itself, not a copy, so the value stays owned by the
  // identifier and must not be freed by the caller.
  EXPECT_EQ(pval, five);
  X509_ALGOR_get0(&obj, nullptr, nullptr, a);
  EXPECT_EQ(OBJ_obj2nid(obj), kNidRsa);
  X509_ALGOR_free(a);
}

TEST(AlgorCmp, EqualOnlyWithTheSameObjectAndParameter) {
  struct Case {
    const char *what;
    int nid_a, ptype_a;
    int nid_b, ptype_b;
    bool equal;
  };
  // An absent parameter and an explicit NULL have different encodings and so compare as different.
  // Both orders are tried, since a comparison that looks only at its first argument's parameter
  // would pass one of them.
  const Case cases[] = {
      {"both without parameter", kNidSha256, V_ASN1_UNDEF, kNidSha256, V_ASN1_UNDEF, true},
      {"both NULL", kNidSha256, V_ASN1_NULL, kNidSha256, V_ASN1_NULL, true},
      {"NULL against absent", kNidSha256, V_ASN1_NULL, kNidSha256, V_ASN1_UNDEF, false},
      {"absent against NULL", kNidSha256, V_ASN1_UNDEF, kNidSha256, V_ASN1_NULL, false},
      {"different objects", kNidSha256, V_ASN1_NULL, kNidSha1, V_ASN1_NULL, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    X509_ALGOR *a = X509_ALGOR_new();
    X509_ALGOR *b = X509_ALGOR_new();
    ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(c.nid_a), c.ptype_a, nullptr), 1);
    ASSERT_EQ(X509_ALGOR_set0(b, OBJ_nid2obj(c.nid_b), c.ptype_b, nullptr), 1);
    // Only zero against non-zero is checked; the sign of an unequal result is not relied on.
    EXPECT_EQ(X509_ALGOR_cmp(a, b) == 0, c.equal);
    X509_ALGOR_free(a);
    X509_ALGOR_free(b);
  }
}

TEST(AlgorCmp, ParameterValuesAreCompared) {
  X509_ALGOR *a = X509_ALGOR_new();
  X509_ALGOR *b = X509_ALGOR_new();
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(kNidRsa), V_ASN1_INTEGER, integer(5)), 1);
  ASSERT_EQ(X509_ALGOR_set0(b, OBJ_nid2obj(kNidRsa), V_ASN1_INTEGER, integer(6)), 1);
  EXPECT_NE(X509_ALGOR_cmp(a, b), 0);
  // Setting b again replaces its 6 by a separate INTEGER holding 5. The two identifiers then hold
  // equal values at different addresses, so equality has to come from the contents.
  ASSERT_EQ(X509_ALGOR_set0(b, OBJ_nid2obj(kNidRsa), V_ASN1_INTEGER, integer(5)), 1);
  EXPECT_EQ(X509_ALGOR_cmp(a, b), 0);
  X509_ALGOR_free(a);
  X509_ALGOR_free(b);
}

TEST(AlgorCopy, CopiesObjectAndParameterIntoAFilledIdentifier) {
  X509_ALGOR *src = X509_ALGOR_new();
  // The second argument 1 makes OBJ_txt2obj accept dotted numbers only. The object encodes as
  // 2a030405, the first two arcs sharing one byte: 1 * 40 + 2 = 42 = 0x2a.
  ASSERT_EQ(X509_ALGOR_set0(src, OBJ_txt2obj("1.2.3.4.5", 1), V_ASN1_INTEGER, integer(5)), 1);
  // The destination already has an object and a parameter, so the copy must replace both and not
  // just fill empty fields.
  X509_ALGOR *dest = sha256_with_null();
  ASSERT_EQ(X509_ALGOR_copy(dest, src), 1);
  EXPECT_EQ(der_hex(dest), der_hex(src));
  EXPECT_EQ(der_hex(dest), "300906042a030405020105");
  // The copy needs its own parameter, because src and dest are freed separately at the end.
  EXPECT_NE(dest->parameter, src->parameter);
  EXPECT_EQ(X509_ALGOR_cmp(dest, src), 0);

  // A source without parameter leaves none behind.
  ASSERT_EQ(X509_ALGOR_set0(src, OBJ_nid2obj(kNidSha1), V_ASN1_UNDEF, nullptr), 1);
  // The INTEGER from the first copy is still in dest here. Keeping it would attach an old
  // parameter to the new object.
  ASSERT_EQ(X509_ALGOR_copy(dest, src), 1);
  EXPECT_EQ(dest->parameter, nullptr);
  EXPECT_EQ(der_hex(dest), "300706052b0e03021a");

  // Either argument being null is a failure, so callers must check the result before they use the
  // destination.
  EXPECT_EQ(X509_ALGOR_copy(nullptr, src), 0);
  EXPECT_EQ(X509_ALGOR_copy(dest, nullptr), 0);
  X509_ALGOR_free(src);
  X509_ALGOR_free(dest);
}

TEST(AlgorFromNid, MakesTheIdentifierOrNothing) {
  X509_ALGOR *a = krvn_X509_ALGOR_from_nid(kNidSha256, V_ASN1_NULL, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(der_hex(a), "300d06096086480165030402010500");
  X509_ALGOR_free(a);
  a = krvn_X509_ALGOR_from_nid(kNidSha256, V_ASN1_UNDEF, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(der_hex(a), "300b0609608648016503040201");
  X509_ALGOR_free(a);
  // A NID that names no object, whether negative or far too large, gives no identifier at all
  // rather than one without an object.
  EXPECT_EQ(krvn_X509_ALGOR_from_nid(-5, V_ASN1_NULL, nullptr), nullptr);
  EXPECT_EQ(krvn_X509_ALGOR_from_nid(1000000, V_ASN1_NULL, nullptr), nullptr);
}

}  // namespace

namespace {

TEST(AlgorDup, DuplicateEncodesTheSame) {
  X509_ALGOR *a = X509_ALGOR_new();
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(kNidRsa), V_ASN1_INTEGER, integer(5)), 1);
  X509_ALGOR *d = X509_ALGOR_dup(a);
  ASSERT_NE(d, nullptr);
  // The duplicate is a record of its own, which is why both are freed below.
  EXPECT_NE(d, a);
  EXPECT_EQ(der_hex(d), "300e06092a864886f70d010101020105");
  EXPECT_EQ(X509_ALGOR_dup(nullptr), nullptr);
  X509_ALGOR_free(a);
  X509_ALGOR_free(d);
}

TEST(AlgorMgf1, DecodesTheHashIdentifierOfAnMgf1Identifier) {
  struct Case {
    const char *what;
    const char *der;
    const char *hash_der;  // null: no result
  };
  // The outer length of the first row is 26 (1a): 11 bytes for the mgf1 object and 15 for the
  // nested sha256 identifier. The last row has the same shape and parameter but an object ending
  // in 01 instead of 08, so the parameter alone must not be enough for a result.
  const Case cases[] = {
      // id-mgf1 (RFC 8017) with the sha256 identifier as its parameter.
      {"mgf1 with sha256", "301a06092a864886f70d010108300d06096086480165030402010500",
       "300d06096086480165030402010500"},
      {"mgf1 without parameter", "300b06092a864886f70d010108", nullptr},
      {"mgf1 with a NULL parameter", "300d06092a864886f70d0101080500", nullptr},
      {"another algorithm", "301a06092a864886f70d010101300d06096086480165030402010500", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned char> der = qtest::unhex(c.der);
    const unsigned char *p = der.data();
    // Decoding succeeds for all the rows, even those without a result, so a null from the call
    // below comes from the mgf1 step and not from a malformed identifier.
    X509_ALGOR *a = d2i_X509_ALGOR(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(a, nullptr);
    X509_ALGOR *h = krvn_x509_algor_mgf1_decode(a);
    if (c.hash_der == nullptr) {
      EXPECT_EQ(h, nullptr);
    } else {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(der_hex(h), c.hash_der);
    }
    // In the rows without a result this passes null to the free function. Otherwise h is a
    // separate record that does not belong to a, so both need freeing.
    X509_ALGOR_free(h);
    X509_ALGOR_free(a);
  }
  EXPECT_EQ(krvn_x509_algor_mgf1_decode(nullptr), nullptr);
}

}  // namespace
