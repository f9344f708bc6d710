// Name hashes against an independent digest of the canonical encodings,
// name and certificate comparison, certificate lists with their add flags,
// private-key checks and the Suite B chain checks, on certificates made by
// another tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509err.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509/cmp/cmp_fixture.h"
#include "tests/x509/name/name_fixture.h"

namespace {

using qtest::Bytes;
using qtest::CertPtr;
using qtest::CertStack;

using qtest::NamePtr;

// Runs the name, certificate, list, key and Suite B calls on decoded vectors and compares the
// answers with recorded hashes or with tables written out here. Table rows run under SCOPED_TRACE,
// so a failure names its row. The library's error queue is shared by successive calls, so checks
// that it is empty stand before the calls that are meant to fail. Certificates stay owned by
// CertPtr, while plain stacks built from raw pointers merely borrow them and are freed without
// their elements.
NamePtr decode_name(const std::string &hex) { return qtest::decode_name(qtest::unhex(hex)); }

// Pads to eight digits, as the vector file writes them: 0xabc becomes 00000abc. The buffer holds
// those eight and the terminator, so a wider value would be cut.
std::string hash_hex(unsigned long h) {
  char buf[9];
  snprintf(buf, sizeof buf, "%08lx", h);
  return buf;
}

std::vector<qtest::KatCase> name_cases() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/x509_cmp/name_hashes.txt");
}

TEST(NameHash, CanonicalAndOldHashesMatchAnIndependentDigest) {
  for (const auto &c : name_cases()) {
    SCOPED_TRACE(c.where());
    NamePtr name = decode_name(c["Der"]);
    ASSERT_NE(name, nullptr);
    // Starts at a value that is neither success nor failure, so reading 1 below shows that the
    // call wrote it.
    int ok = -1;
    EXPECT_EQ(hash_hex(X509_NAME_canonical_hash_ex(name.get(), nullptr, nullptr, &ok)), c["Hash"]);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(hash_hex(X509_NAME_canonical_hash(name.get())), c["Hash"]);
    EXPECT_EQ(hash_hex(X509_NAME_hash_old(name.get())), c["OldHash"]);
  }
  // Looked at once after the loop, so an error left behind by any row's successful call shows up
  // here.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Names that differ only in spelling are one name to comparison and to the
// canonical hash; the older hash, over the DER, tells them apart.
TEST(NameHash, NamesEqualOnlyAfterCanonicalisation) {
  const auto cases = name_cases();
  int pairs = 0;
  for (const auto &c : cases) {
    // Same holds the Name of another row that spells the same name differently; rows without it
    // have no partner to compare.
    if (!c.has("Same")) continue;
    const auto other = std::find_if(cases.begin(), cases.end(), [&](const auto &o) { return o["Name"] == c["Same"]; });
    // Must stop the test here, since the iterator is dereferenced just below.
    ASSERT_NE(other, cases.end());
    NamePtr a = decode_name(c["Der"]);
    NamePtr b = decode_name((*other)["Der"]);
    EXPECT_EQ(X509_NAME_compare(a.get(), b.get()), 0);
    EXPECT_EQ(X509_NAME_canonical_hash(a.get()), X509_NAME_canonical_hash(b.get()));
    EXPECT_NE(X509_NAME_hash_old(a.get()), X509_NAME_hash_old(b.get()));
    pairs++;
  }
  // Without this, a vector file that had no Same rows would pass with nothing compared.
  EXPECT_GT(pairs, 0);
}

// A name built entry by entry is encoded afresh before it is hashed.
TEST(NameHash, ABuiltNameIsHashedAsItsEncoding) {
  NamePtr built = qtest::build_name({{"O", "Quorix  TESTS"}});
  // Hashing now gives the name an encoding before it grows. If adding the CN left that encoding in
  // use, the next hash would still equal this one.
  const unsigned long before = X509_NAME_canonical_hash(built.get());
  // Length -1 takes the text up to its terminator, position -1 appends, and set 0 puts the entry
  // in an RDN of its own.
  ASSERT_EQ(X509_NAME_add_entry_by_txt(built.get(), "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char *>("Foo Bar"), -1, -1, 0),
            1);
  EXPECT_NE(X509_NAME_canonical_hash(built.get()), before);
  for (const auto &c : name_cases()) {
    if (c["Name"] == "plain") {
      EXPECT_EQ(hash_hex(X509_NAME_canonical_hash(built.get())), c["Hash"]);
    }
  }
}

TEST(NameCompare, NullsAndOrder) {
  // An empty SEQUENCE, the shortest name there is.
  NamePtr empty = decode_name("3000");
  // The lengths nest: 0e is 14 bytes of content, 0c the SET's 12, 0a the SEQUENCE's 10, made of 5
  // for the OID and 5 for the UTF8String with its 3 letters.
  NamePtr shorter = decode_name("300e310c300a06035504030c03616263");  // CN=abc
  // One more letter raises every enclosing length by one, to 0f, 0d, 0b and 04, so this name
  // differs from the one above in size as well as in text.
  NamePtr longer = decode_name("300f310d300b06035504030c0461626364");  // CN=abcd
  // As long as CN=abc and different in the last byte only, 64 against 63, so content alone must
  // order the two.
  NamePtr later = decode_name("300e310c300a06035504030c03616264");    // CN=abd
  ASSERT_TRUE(empty && shorter && longer && later);
  // A null name sorts before any name that is present, and two nulls are equal. The results are
  // checked as exactly -1, 0 or 1, not merely by sign.
  EXPECT_EQ(X509_NAME_compare(nullptr, nullptr), 0);
  EXPECT_EQ(X509_NAME_compare(shorter.get(), nullptr), 1);
  EXPECT_EQ(X509_NAME_compare(nullptr, shorter.get()), -1);
  EXPECT_EQ(X509_NAME_compare(empty.get(), empty.get()), 0);
  EXPECT_EQ(X509_NAME_compare(empty.get(), shorter.get()), -1);
  EXPECT_EQ(X509_NAME_compare(shorter.get(), longer.get()), -1);
  EXPECT_EQ(X509_NAME_compare(later.get(), shorter.get()), 1);
  EXPECT_EQ(X509_NAME_compare(shorter.get(), later.get()), -1);
}

TEST(CertCompare, SameBytesAreEqualDifferentCertificatesAreNot) {
  const Bytes der = qtest::read_vector("x509_sign/p256_leaf.der");
  // Decoded twice on purpose: two separate objects have to compare equal by content, not because
  // the pointers are the same.
  CertPtr a = qtest::decode_cert(der);
  CertPtr b = qtest::decode_cert(der);
  CertPtr other = qtest::load_sign_cert("p384_leaf");
  ASSERT_TRUE(a && b && other);
  EXPECT_EQ(X509_compare_certs(a.get(), b.get()), 0);
  EXPECT_NE(X509_compare_certs(a.get(), other.get()), 0);
  // Swapping the arguments must flip the sign, or the function could not serve as a sorting order.
  EXPECT_EQ(X509_compare_certs(a.get(), other.get()), -X509_compare_certs(other.get(), a.get()));
  // Changed after its fingerprint was taken, it still compares by that.
  ASSERT_EQ(ASN1_INTEGER_set(X509_get_serial_number(b.get()), 99), 1);
  // The serial was changed in place through its pointer, so the body is marked by hand as needing
  // a new encoding.
  b->cert_info.enc.modified = 1;
  EXPECT_EQ(X509_compare_certs(a.get(), b.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Without fingerprints, two different certificates whose bodies are
// marked for encoding afresh must not compare equal: the encodings decide.
TEST(CertCompare, WithoutFingerprintsTheEncodingsDecide) {
  const Bytes der = qtest::read_vector("x509_sign/p256_leaf.der");
  CertPtr a = qtest::decode_cert(der);
  CertPtr same = qtest::decode_cert(der);
  CertPtr other = qtest::load_sign_cert("p384_leaf");
  ASSERT_TRUE(a && same && other);
  for (X509 *x : {a.get(), same.get(), other.get()}) {
    // EXFLAG_SET marks the derived values as already worked out, and EXFLAG_NO_FINGERPRINT says
    // that no fingerprint came of it. Together they send the comparison to the encodings.
    x->ex_flags |= EXFLAG_SET | EXFLAG_NO_FINGERPRINT;
    x->cert_info.enc.modified = 1;
  }
  EXPECT_NE(X509_compare_certs(a.get(), other.get()), 0);
  EXPECT_EQ(X509_compare_certs(a.get(), same.get()), 0);
  // Only the serial differs from a now, and the result changes with it. In the test above the same
  // change went unnoticed, because there the fingerprint decided.
  ASSERT_EQ(ASN1_INTEGER_set(X509_get_serial_number(same.get()), 99), 1);
  EXPECT_NE(X509_compare_certs(a.get(), same.get()), 0);
}

TEST(CertCompare, IssuerSubjectAndSerial) {
  CertPtr leaf = qtest::load_sign_cert("p256_leaf");
  CertPtr ca = qtest::load_sign_cert("p384_ca");
  CertPtr other_ca = qtest::load_sign_cert("p256_ca");
  ASSERT_TRUE(leaf && ca && other_ca);
  EXPECT_EQ(X509_NAME_compare(X509_get0_issuer_name(leaf.get()), X509_get0_subject_name(ca.get())), 0);
  // Both CAs carry the same subject and serial, as the templates give them.
  EXPECT_EQ(X509_subject_name_cmp(ca.get(), other_ca.get()), 0);
  EXPECT_EQ(X509_issuer_and_serial_cmp(ca.get(), other_ca.get()), 0);
  EXPECT_EQ(X509_issuer_and_serial_cmp(leaf.get(), ca.get()), 1);  // serial 2 against 1
  EXPECT_EQ(X509_issuer_and_serial_cmp(ca.get(), leaf.get()), -1);
  EXPECT_EQ(X509_issuer_and_serial_cmp(ca.get(), nullptr), 1);
  EXPECT_EQ(X509_issuer_and_serial_cmp(nullptr, ca.get()), -1);
  // The leaf's issuer is also the CA's issuer, and by the first check it is the CA's subject too,
  // so the CA is self-issued.
  EXPECT_EQ(X509_issuer_name_cmp(leaf.get(), ca.get()), 0);
  EXPECT_NE(X509_subject_name_cmp(leaf.get(), ca.get()), 0);
  EXPECT_EQ(X509_issuer_name_hash(leaf.get()), X509_subject_name_hash(ca.get()));
  EXPECT_EQ(X509_issuer_name_hash_old(leaf.get()), X509_subject_name_hash_old(ca.get()));
  // Both certificates have the same issuer name, so the serials, 2 and 1, are what must separate
  // these hashes.
  EXPECT_NE(X509_issuer_and_serial_hash(leaf.get()), X509_issuer_and_serial_hash(ca.get()));
  EXPECT_NE(X509_issuer_and_serial_hash(leaf.get()), 0u);
}

// Keeps three certificates alive for the whole test. Lists that own their elements must take
// references of their own, because certs_ releases its references as well.
class CertList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order here fixes the indexes that leaf(), other_leaf() and ca() use.
    for (const char *n : {"p256_leaf", "p384_leaf", "p384_ca"}) {
      certs_.push_back(qtest::load_sign_cert(n));
      // A fatal failure in SetUp keeps the test body from running, so the accessors never meet a
      // null entry.
      ASSERT_NE(certs_.back(), nullptr);
    }
  }
  X509 *leaf() { return certs_[0].get(); }
  X509 *other_leaf() { return certs_[1].get(); }
  X509 *ca() { return certs_[2].get(); }
  std::vector<CertPtr> certs_;
};

TEST_F(CertList, FlagsDecideWhatIsAddedAndWhere) {
  // CertStack releases one reference for each element, which is why the adds below pass
  // X509_ADD_FLAG_UP_REF. Without it the list and certs_ would both release the same reference.
  CertStack sk(sk_X509_new_null());
  ASSERT_EQ(X509_add_cert(sk.get(), leaf(), X509_ADD_FLAG_UP_REF), 1);
  // A copy decoded from the same bytes is a duplicate.
  CertPtr copy = qtest::load_sign_cert("p256_leaf");
  // Skipping a duplicate counts as success: the call returns 1 and the list stays at one element.
  EXPECT_EQ(X509_add_cert(sk.get(), copy.get(), X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP), 1);
  EXPECT_EQ(sk_X509_num(sk.get()), 1);
  // A self-signed certificate is skipped under NO_SS, a leaf is not.
  EXPECT_EQ(X509_add_cert(sk.get(), ca(), X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_SS), 1);
  EXPECT_EQ(sk_X509_num(sk.get()), 1);
  // The prepended certificate takes index 0 and pushes the first leaf to index 1.
  EXPECT_EQ(X509_add_cert(sk.get(), other_leaf(), X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_SS | X509_ADD_FLAG_PREPEND),
            1);
  ASSERT_EQ(sk_X509_num(sk.get()), 2);
  EXPECT_EQ(sk_X509_value(sk.get(), 0), other_leaf());
  // A null certificate is refused without an error record, whereas a null list leaves one, so the
  // empty queue is checked between the two calls.
  EXPECT_EQ(X509_add_cert(sk.get(), nullptr, 0), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(X509_add_cert(nullptr, leaf(), 0), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, ""}));
}

TEST_F(CertList, PrependedListsKeepTheirOrderInFront) {
  CertStack sk(sk_X509_new_null());
  ASSERT_EQ(X509_add_cert(sk.get(), ca(), X509_ADD_FLAG_UP_REF), 1);
  // Borrows both pointers without taking references, so it is freed further down with
  // sk_X509_free, which leaves the certificates alone.
  KORVANE_STACK_OF(X509) *more = sk_X509_new_null();
  sk_X509_push(more, leaf());
  sk_X509_push(more, other_leaf());
  // Putting each element at index 0 in turn would give other_leaf, leaf, ca. The flag has to keep
  // the added list's own order: leaf, other_leaf, ca.
  ASSERT_EQ(X509_add_certs(sk.get(), more, X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_PREPEND), 1);
  sk_X509_free(more);
  ASSERT_EQ(sk_X509_num(sk.get()), 3);
  EXPECT_EQ(sk_X509_value(sk.get(), 0), leaf());
  EXPECT_EQ(sk_X509_value(sk.get(), 1), other_leaf());
  EXPECT_EQ(sk_X509_value(sk.get(), 2), ca());
  EXPECT_EQ(X509_add_certs(nullptr, sk.get(), 0), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, ERR_R_PASSED_NULL_PARAMETER, ""}));

  // The copy holds references of its own; the searches find by name.
  CertStack dup(X509_chain_dup_with_refs(sk.get()));
  ASSERT_NE(dup, nullptr);
  // Releases the first list before the copy is searched, so the copy cannot lean on references
  // that sk held.
  sk.reset();
  EXPECT_EQ(X509_find_by_subject(dup.get(), X509_get0_subject_name(ca())), ca());
  EXPECT_EQ(X509_find_by_issuer_and_serial(dup.get(), X509_get0_issuer_name(ca()), X509_get0_serial_number(leaf())),
            leaf());
  // Right serial but wrong issuer: the leaf's subject issued nothing in this list, so both fields
  // have to match.
  EXPECT_EQ(X509_find_by_issuer_and_serial(dup.get(), X509_get0_subject_name(leaf()), X509_get0_serial_number(leaf())),
            nullptr);
  EXPECT_EQ(X509_find_by_subject(nullptr, X509_get0_subject_name(ca())), nullptr);
}

// A reason of 0 marks a pair that matches and must leave the error queue empty; otherwise it is
// the X509 reason expected on the last record.
struct KeyCase {
  const char *cert, *key;
  int ret, reason;
};

TEST(CheckPrivateKey, MatchAndEachMismatch) {
  const KeyCase cases[] = {
      {"p256_ca", "p256", 1, 0},
      {"rsa_self", "rsa", 1, 0},
      {"ed25519_self", "ed25519", 1, 0},
      {"p256_ca", "p256b", 0, X509_R_KEY_VALUES_MISMATCH},
      {"rsa_self", "p256", 0, X509_R_KEY_TYPE_MISMATCH},
  };
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(std::string(c.cert) + " / " + c.key);
    CertPtr cert = qtest::load_sign_cert(c.cert);
    qtest::Pkey key = qtest::load_sign_key(c.key);
    ASSERT_TRUE(cert && key);
    EXPECT_EQ(X509_check_private_key(cert.get(), key.get()), c.ret);
    if (c.reason != 0) {
      // The key comparison may say first why the keys differ.
      EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_X509);
      EXPECT_EQ(qtest::take_last_reason(), c.reason);
    } else {
      EXPECT_EQ(ERR_peek_error(), 0u);
    }
  }
  qtest::Pkey key = qtest::load_sign_key("p256");
  // With no certificate there is no public key to compare, which is reported under a reason of its
  // own and not as a mismatch.
  EXPECT_EQ(X509_check_private_key(nullptr, key.get()), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_X509, X509_R_UNABLE_TO_GET_CERTS_PUBLIC_KEY, ""}));
}

// One chain and the expected result of X509_chain_check_suiteb, where code 0 means accepted. Depth
// starts at -7, which is no position in a chain, so an untouched output can be told from depth 0.
struct SuiteBCase {
  const char *label;
  std::vector<const char *> chain;  // leaf first; vectors of x509_sign/ unless a path
  unsigned long flags;
  int code, depth;  // depth -7: left as it was
};

// A slash selects a path below the vector directory: x509_cert/p256_v1.der is used as it stands,
// while p256_leaf becomes x509_sign/p256_leaf.der.
CertPtr load_any(const std::string &name) {
  return name.find('/') != std::string::npos ? qtest::load_cert(name) : qtest::load_sign_cert(name);
}

TEST(SuiteB, ChainChecks) {
  // 0x10000 is the 128-bit level and 0x20000 the 192-bit level; 0x30000 allows both. The chain
  // p256_leaf, p384_ca passes only with both bits set: either level alone gives 60 at depth 0.
  const SuiteBCase cases[] = {
      {"P-256 leaf under a P-384 CA", {"p256_leaf", "p384_ca"}, 0x30000, 0, -7},
      {"P-384 leaf under a P-256 CA", {"p384_leaf", "p256_ca"}, 0x30000, 61, 0},
      {"P-384 CA at the 128-bit level only", {"p256_leaf", "p384_ca"}, 0x10000, 60, 0},
      {"P-256 leaf at the 192-bit level", {"p256_leaf", "p384_ca"}, 0x20000, 60, 0},
      {"no Suite B flag", {"rsa_self"}, 0, 0, -7},
      {"an RSA key", {"rsa_self"}, 0x30000, 57, 0},
      {"an Edwards key", {"ed25519_self"}, 0x30000, 57, 0},
      {"P-256 self-signed", {"p256_ca"}, 0x10000, 0, -7},
      {"version 1", {"x509_cert/p256_v1.der"}, 0x30000, 56, 0},
  };
  for (const SuiteBCase &c : cases) {
    SCOPED_TRACE(c.label);
    // Owns the row's certificates, while chain holds bare pointers to them. That is why chain is
    // freed with sk_X509_free and before owned goes out of scope.
    std::vector<CertPtr> owned;
    KORVANE_STACK_OF(X509) *chain = sk_X509_new_null();
    for (const char *n : c.chain) {
      owned.push_back(load_any(n));
      ASSERT_NE(owned.back(), nullptr);
      sk_X509_push(chain, owned.back().get());
    }
    int depth = -7;
    EXPECT_EQ(X509_chain_check_suiteb(&depth, nullptr, chain, c.flags), c.code);
    EXPECT_EQ(depth, c.depth);
    sk_X509_free(chain);
  }
}

// Trust settled without a chain: only the leaf's key is judged, and no
// depth is reported.
TEST(SuiteB, WithoutAChainTheKeyAloneCounts) {
  CertPtr leaf = qtest::load_sign_cert("p256_leaf");
  CertPtr rsa = qtest::load_sign_cert("rsa_self");
  // Not reset between the calls, since none of them may write it; the last line checks them all at
  // once.
  int depth = -7;
  EXPECT_EQ(X509_chain_check_suiteb(&depth, leaf.get(), nullptr, 0x10000), 0);
  EXPECT_EQ(X509_chain_check_suiteb(&depth, leaf.get(), nullptr, 0x20000), 60);
  EXPECT_EQ(X509_chain_check_suiteb(&depth, rsa.get(), nullptr, 0x30000), 57);
  KORVANE_STACK_OF(X509) *empty = sk_X509_new_null();
  // With neither a leaf nor an element in the chain there is no key to judge, and the answer is
  // the same 57 as for an RSA key.
  EXPECT_EQ(X509_chain_check_suiteb(&depth, nullptr, empty, 0x30000), 57);
  sk_X509_free(empty);
  EXPECT_EQ(depth, -7);
}

}  // namespace
