// Extensions: RFC 5280 encodings decode and re-encode byte for byte with
// their DEFAULT FALSE criticality, the record's setters build the same
// bytes, and the list operations find, insert and merge as callers of a
// certificate's extension list rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "platform/common/fault.h"
#include "tests/support/der_hex.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds extension records and lists, mostly from short hex encodings, and compares what comes out
// as hex again. The helpers decode and octets make the inputs, and three() makes a list on which
// searches can be checked by position. Lists hold copies of what is added, so the owners Ext and
// Exts free records and lists independently of each other. The last test repeats an insertion, a
// merge and a creation with the allocation failure moved further along each time, until a pass
// runs without one.
constexpr int kNidSubjectKeyId = 82;
constexpr int kNidKeyUsage = 83;
constexpr int kNidBasicConstraints = 87;

// basicConstraints, critical, cA TRUE.
const char kBasicCritical[] = "300f0603551d130101ff040530030101ff";
// keyUsage keyCertSign and cRLSign, not critical: no BOOLEAN at all.
const char kKeyUsage[] = "300b0603551d0f040403020106";
// subjectKeyIdentifier 01 02 03.
const char kSubjectKeyId[] = "300c0603551d0e04050403010203";

struct ExtFree {
  void operator()(X509_EXTENSION *e) const { X509_EXTENSION_free(e); }
};
using Ext = std::unique_ptr<X509_EXTENSION, ExtFree>;
// A list owns its elements, so they are freed along with the stack; freeing the stack alone would
// leak the copies.
struct ExtsFree {
  void operator()(X509_EXTENSIONS *sk) const { sk_X509_EXTENSION_pop_free(sk, X509_EXTENSION_free); }
};
using Exts = std::unique_ptr<X509_EXTENSIONS, ExtsFree>;

Ext decode(const char *hex) {
  const Bytes der = qtest::unhex(hex);
  const unsigned char *p = der.data();
  Ext ext(d2i_X509_EXTENSION(nullptr, &p, static_cast<long>(der.size())));
  if (ext) {
    // Decoding reads one element and leaves p after it, so this catches input left over. For
    // kBasicCritical, 2 header octets and 0f (15) of content put p at 17.
    EXPECT_EQ(p, der.data() + der.size());
  }
  return ext;
}

// Gives the octets inside the OCTET STRING without its own header: from 04 04 03 02 01 06 it
// returns "03020106". ext must not be null.
std::string value_hex(const X509_EXTENSION *ext) {
  const ASN1_OCTET_STRING *v = X509_EXTENSION_get0_value(ext);
  return qtest::hex(v->data, static_cast<size_t>(v->length));
}

ASN1_OCTET_STRING *octets(const char *hex) {
  const Bytes b = qtest::unhex(hex);
  ASN1_OCTET_STRING *s = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(s, b.data(), static_cast<int>(b.size()));
  return s;
}

TEST(ExtensionRecord, DecodesAndReencodesWithDefaultCriticality) {
  struct Case {
    const char *der;
    int nid, critical;
    const char *value;
  };
  const Case cases[] = {
      {kBasicCritical, kNidBasicConstraints, 1, "30030101ff"},
      {kKeyUsage, kNidKeyUsage, 0, "03020106"},
      {kSubjectKeyId, kNidSubjectKeyId, 0, "0403010203"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.der);
    Ext ext = decode(c.der);
    ASSERT_TRUE(ext);
    EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(ext.get())), c.nid);
    EXPECT_EQ(X509_EXTENSION_is_critical(ext.get()), c.critical);
    EXPECT_EQ(value_hex(ext.get()), c.value);
    EXPECT_EQ(qtest::encoded_hex(ext.get(), i2d_X509_EXTENSION), c.der);
    Ext copy(X509_EXTENSION_dup(ext.get()));
    EXPECT_EQ(qtest::encoded_hex(copy.get(), i2d_X509_EXTENSION), c.der);
  }
  // Clearing the flag drops the BOOLEAN from the encoding.
  Ext ext = decode(kBasicCritical);
  ASSERT_EQ(X509_EXTENSION_set_critical(ext.get(), 0), 1);
  // Three octets go (01 01 ff), so the outer length falls from 0f to 0c.
  EXPECT_EQ(qtest::encoded_hex(ext.get(), i2d_X509_EXTENSION), "300c0603551d13040530030101ff");
  EXPECT_EQ(X509_EXTENSION_set_critical(nullptr, 1), 0);
  EXPECT_EQ(X509_EXTENSION_is_critical(nullptr), 0);
  EXPECT_EQ(X509_EXTENSION_get0_oid(nullptr), nullptr);
  EXPECT_EQ(X509_EXTENSION_get0_value(nullptr), nullptr);
}

TEST(ExtensionRecord, CreatedByNidOrObjectEncodeAsDecoded) {
  ASN1_OCTET_STRING *bc = octets("30030101ff");
  // Any non-zero criticality counts as TRUE: 7 is encoded as ff, the DER form.
  Ext made(X509_EXTENSION_create_by_NID(nullptr, kNidBasicConstraints, 7, bc));
  ASSERT_TRUE(made);
  EXPECT_EQ(qtest::encoded_hex(made.get(), i2d_X509_EXTENSION), kBasicCritical);

  // The caller's record is filled, not replaced.
  X509_EXTENSION *mine = X509_EXTENSION_new();
  X509_EXTENSION *slot = mine;
  ASN1_OCTET_STRING *ku = octets("03020106");
  EXPECT_EQ(X509_EXTENSION_create_by_OBJ(&slot, OBJ_nid2obj(kNidKeyUsage), 0, ku), mine);
  EXPECT_EQ(slot, mine);
  EXPECT_EQ(qtest::encoded_hex(mine, i2d_X509_EXTENSION), kKeyUsage);
  X509_EXTENSION_free(mine);

  // A new record goes into an empty slot.
  slot = nullptr;
  X509_EXTENSION *fresh = X509_EXTENSION_create_by_NID(&slot, kNidKeyUsage, 0, ku);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(slot, fresh);
  X509_EXTENSION_free(fresh);

  ERR_clear_error();
  // 999999 belongs to no object, and the reason is taken right away, before the next failing call
  // can queue its own.
  EXPECT_EQ(X509_EXTENSION_create_by_NID(nullptr, 999999, 0, ku), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), X509_R_UNKNOWN_NID);
  EXPECT_EQ(X509_EXTENSION_create_by_OBJ(nullptr, nullptr, 0, ku), nullptr);
  ERR_clear_error();
  // The records took copies of these values: ku went into two of them, and made still holds its
  // own after bc is freed.
  ASN1_OCTET_STRING_free(bc);
  ASN1_OCTET_STRING_free(ku);
}

// Three extensions [keyUsage critical, basicConstraints, keyUsage].
Exts three() {
  Exts list(sk_X509_EXTENSION_new_null());
  Ext ku = decode(kKeyUsage);
  Ext bc = decode(kBasicCritical);
  X509_EXTENSION_set_critical(bc.get(), 0);
  X509_EXTENSION_set_critical(ku.get(), 1);
  // X509v3_add_ext takes the address of a list pointer. As the list exists already, sk keeps
  // pointing at it and list remains its owner.
  X509_EXTENSIONS *sk = list.get();
  X509v3_add_ext(&sk, ku.get(), -1);
  X509v3_add_ext(&sk, bc.get(), -1);
  // This cannot reach the critical copy already at index 0, so the same record can be added again
  // as a non-critical one at index 2.
  X509_EXTENSION_set_critical(ku.get(), 0);
  X509v3_add_ext(&sk, ku.get(), -1);
  return list;
}

TEST(ExtensionList, FindsAfterLastpos) {
  Exts list = three();
  ASSERT_EQ(X509v3_count_exts(list.get()), 3);
  // A negative lastpos starts at index 0; otherwise the search starts one past it. From 0 it
  // therefore skips the first keyUsage and finds index 2, and from 2 nothing is left.
  EXPECT_EQ(X509v3_find_ext_by_nid(list.get(), kNidKeyUsage, -5), 0);
  EXPECT_EQ(X509v3_find_ext_by_nid(list.get(), kNidKeyUsage, 0), 2);
  EXPECT_EQ(X509v3_find_ext_by_nid(list.get(), kNidKeyUsage, 2), -1);
  EXPECT_EQ(X509v3_find_ext_by_nid(list.get(), kNidSubjectKeyId, -1), -1);
  // An unknown NID gives -2, apart from the -1 of a known extension that the list lacks.
  EXPECT_EQ(X509v3_find_ext_by_nid(list.get(), 999999, -1), -2);
  EXPECT_EQ(X509v3_find_ext_by_object(list.get(), OBJ_nid2obj(kNidBasicConstraints), -1), 1);
  // Any non-zero criticality asks for critical extensions.
  EXPECT_EQ(X509v3_find_ext_by_critical(list.get(), 7, -1), 0);
  EXPECT_EQ(X509v3_find_ext_by_critical(list.get(), 7, 0), -1);
  EXPECT_EQ(X509v3_find_ext_by_critical(list.get(), 0, -1), 1);
  EXPECT_EQ(X509v3_find_ext_by_critical(list.get(), 0, 1), 2);
  EXPECT_EQ(ERR_peek_error(), 0u);

  EXPECT_EQ(X509v3_count_exts(nullptr), 0);
  EXPECT_EQ(X509v3_find_ext_by_nid(nullptr, kNidKeyUsage, -1), -1);
  EXPECT_EQ(X509v3_find_ext_by_critical(nullptr, 1, -1), -1);
  EXPECT_EQ(X509v3_ext_at(nullptr, 0), nullptr);
  EXPECT_EQ(X509v3_ext_at(list.get(), 3), nullptr);
  EXPECT_EQ(X509v3_ext_at(list.get(), -1), nullptr);
  EXPECT_EQ(X509v3_remove_ext_at(list.get(), 3), nullptr);

  // Removal hands the record to the caller, hence the owner here; the second keyUsage moves down
  // to index 1.
  Ext removed(X509v3_remove_ext_at(list.get(), 1));
  ASSERT_TRUE(removed);
  EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(removed.get())), kNidBasicConstraints);
  EXPECT_EQ(X509v3_count_exts(list.get()), 2);
}

TEST(ExtensionList, InsertsCopiesWhereAsked) {
  X509_EXTENSIONS *sk = nullptr;
  Ext ku = decode(kKeyUsage);
  Ext bc = decode(kBasicCritical);
  Ext skid = decode(kSubjectKeyId);
  // An empty slot gets a new list.
  ASSERT_NE(X509v3_add_ext(&sk, ku.get(), 5), nullptr);
  // The first call made the list, so it gets its owner only now. The later calls must return the
  // same pointer, or owned would free the wrong one.
  Exts owned(sk);
  ASSERT_NE(sk, nullptr);
  // Index 0 gives [bc, ku], -1 appends skid, and 99, past the end, appends bc again.
  EXPECT_EQ(X509v3_add_ext(&sk, bc.get(), 0), sk);
  EXPECT_EQ(X509v3_add_ext(&sk, skid.get(), -1), sk);
  EXPECT_EQ(X509v3_add_ext(&sk, bc.get(), 99), sk);
  const int expected[] = {kNidBasicConstraints, kNidKeyUsage, kNidSubjectKeyId, kNidBasicConstraints};
  ASSERT_EQ(X509v3_count_exts(sk), 4);
  for (int i = 0; i < 4; i++) {
    const X509_EXTENSION *at = X509v3_ext_at(sk, i);
    EXPECT_EQ(OBJ_obj2nid(X509_EXTENSION_get0_oid(at)), expected[i]) << i;
    // Copies: the caller's records stay the caller's.
    EXPECT_NE(at, ku.get());
    EXPECT_NE(at, bc.get());
    EXPECT_NE(at, skid.get());
  }
  ERR_clear_error();
  EXPECT_EQ(X509v3_add_ext(nullptr, ku.get(), 0), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

TEST(ExtensionList, MergeReplacesEveryExtensionOfTheSameObject) {
  Exts target(sk_X509_EXTENSION_new_null());
  X509_EXTENSIONS *sk = target.get();
  Ext ku = decode(kKeyUsage);
  Ext bc = decode(kBasicCritical);
  X509v3_add_ext(&sk, ku.get(), -1);
  X509v3_add_ext(&sk, ku.get(), -1);
  X509v3_add_ext(&sk, bc.get(), -1);
  Exts source(sk_X509_EXTENSION_new_null());
  X509_EXTENSIONS *src = source.get();
  ASN1_OCTET_STRING *other = octets("03020780");
  Ext ku2(X509_EXTENSION_create_by_NID(nullptr, kNidKeyUsage, 1, other));
  ASN1_OCTET_STRING_free(other);
  X509v3_add_ext(&src, ku2.get(), -1);

  EXPECT_EQ(X509v3_add_extensions(&sk, source.get()), sk);
  // [ku, ku, bc] merged with [ku2] gives [bc, ku2]: both old keyUsage records go, and the new one
  // lands at the end, not where the first stood.
  ASSERT_EQ(X509v3_count_exts(sk), 2);
  EXPECT_EQ(qtest::encoded_hex(X509v3_ext_at(sk, 0), i2d_X509_EXTENSION), kBasicCritical);
  EXPECT_EQ(qtest::encoded_hex(X509v3_ext_at(sk, 1), i2d_X509_EXTENSION),
            qtest::encoded_hex(ku2.get(), i2d_X509_EXTENSION));

  // Into an empty slot: nothing to merge leaves it empty, something makes
  // the list.
  X509_EXTENSIONS *none = nullptr;
  EXPECT_EQ(X509v3_add_extensions(&none, nullptr), nullptr);
  // EXPECT_EQ takes its arguments by reference, so none is read after the call has filled it.
  EXPECT_EQ(X509v3_add_extensions(&none, source.get()), none);
  Exts made(none);
  EXPECT_EQ(X509v3_count_exts(none), 1);
  EXPECT_EQ(X509v3_add_extensions(nullptr, source.get()), nullptr);
  ERR_clear_error();
}

TEST(ExtensionList, BareListRoundTrips) {
  // 1e is 30, the 17 octets of the first record plus the 13 of the second.
  const std::string der = std::string("301e") + kBasicCritical + kKeyUsage;
  const Bytes bytes = qtest::unhex(der);
  const unsigned char *p = bytes.data();
  Exts list(d2i_X509_EXTENSIONS(nullptr, &p, static_cast<long>(bytes.size())));
  ASSERT_TRUE(list);
  EXPECT_EQ(p, bytes.data() + bytes.size());
  EXPECT_EQ(X509v3_count_exts(list.get()), 2);
  EXPECT_EQ(qtest::encoded_hex(list.get(), i2d_X509_EXTENSIONS), der);
}

// Whatever allocation fails, an insertion into an empty slot leaves it
// empty or holds the copy, and a merge keeps what it merged so far.
TEST(ExtensionList, EveryAllocationFailureLeavesListsWhole) {
  Ext ku = decode(kKeyUsage);
  Exts source(sk_X509_EXTENSION_new_null());
  X509_EXTENSIONS *src = source.get();
  X509v3_add_ext(&src, ku.get(), -1);
  // Each pass arms a later step. A pass in which nothing fired ran to the end undisturbed, and
  // ends the loop.
  bool fired = true;
  for (long step = 0; fired; step++) {
    SCOPED_TRACE(step);
    X509_EXTENSIONS *fresh = nullptr;
    X509_EXTENSIONS *merged = nullptr;
    // ku and source were built before arming, so the failure can fall only in the calls below.
    qx_fault_arm(step);
    X509_EXTENSIONS *got = X509v3_add_ext(&fresh, ku.get(), 0);
    X509_EXTENSIONS *merge_got = X509v3_add_extensions(&merged, source.get());
    X509_EXTENSION *made = X509_EXTENSION_create_by_NID(nullptr, kNidKeyUsage, 0, X509_EXTENSION_get0_value(ku.get()));
    // Read and disarmed before the checks, whose own allocations must succeed.
    fired = qx_fault_fired() != 0;
    qx_fault_disarm();
    Exts a(fresh), b(merged);
    Ext c(made);
    EXPECT_EQ(got, fresh);
    if (got != nullptr) {
      EXPECT_EQ(qtest::encoded_hex(X509v3_ext_at(fresh, 0), i2d_X509_EXTENSION), kKeyUsage);
    }
    if (merge_got != nullptr) {
      EXPECT_EQ(X509v3_count_exts(merged), 1);
    }
    if (made != nullptr) {
      EXPECT_EQ(qtest::encoded_hex(made, i2d_X509_EXTENSION), kKeyUsage);
    }
    ERR_clear_error();
  }
}

}  // namespace
