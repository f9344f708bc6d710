// Address blocks and AS identifiers as values: configuration text gives the
// DER an independent encoder writes for the same set, that DER prints as
// the text form, refused texts leave their reason, and the set operations
// answer as the canonical form implies.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/ext_text.h"
#include "tests/x509v3/resources/resource_text.h"

namespace {

// The value that is printed is parsed from the record's own DER, not taken from the one built from
// text, so an error in one direction cannot hide an error in the other.
TEST(ResourceValues, TextDerTextRoundTrips) {
  for (const auto &c : qtest::read_kat(qtest::kResourceDir + "values.txt")) {
    SCOPED_TRACE(c.where());
    const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(std::stoi(c["Nid"]));
    ASSERT_NE(m, nullptr);
    qtest::ResourceValue built{m, qtest::resource_from_text(m, c["Text"])};
    ASSERT_NE(built.v, nullptr) << qtest::one_error().reason;
    EXPECT_EQ(built.der(), c["Der"]);
    const auto der = qtest::unhex(c["Der"]);
    // The decoder advances the pointer it is given, so it works on a separate one.
    const unsigned char *in = der.data();
    qtest::ResourceValue read{
        m, ASN1_item_d2i(nullptr, &in, static_cast<long>(der.size()), m->item())};
    ASSERT_NE(read.v, nullptr);
    EXPECT_EQ(qtest::printed([&](BIO *b) { EXPECT_EQ(m->i2r(m, read.v, b, 0), 1); }),
              qtest::unescape(c["Out"]));
    EXPECT_EQ(read.canonical(), 1);
  }
}

TEST(ResourceValues, RefusedTextsLeaveTheirReason) {
  for (const auto &c : qtest::read_kat(qtest::kResourceDir + "refused.txt")) {
    SCOPED_TRACE(c.where());
    const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(std::stoi(c["Nid"]));
    ASSERT_NE(m, nullptr);
    // Leftover errors would be mistaken for this text's, above all in the records that expect
    // none.
    ERR_clear_error();
    EXPECT_EQ(qtest::resource_from_text(m, c["Text"]), nullptr);
    const auto errs = qtest::drain_errors();
    // Some texts are refused without queueing an error; for these the null result is the whole
    // answer.
    if (c["Reason"] == "none") {
      EXPECT_TRUE(errs.empty());
      continue;
    }
    // The checks below read the last entry, which an empty queue does not have.
    ASSERT_FALSE(errs.empty());
    // Reason is either a number or this one name, whose constant is reduced to its reason part so
    // that both compare alike.
    const int want = c["Reason"] == "X509V3 lib" ? ERR_GET_REASON(ERR_R_X509V3_LIB)
                                                 : std::stoi(c["Reason"]);
    EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_X509V3);
    EXPECT_EQ(ERR_GET_REASON(errs.back().code), want);
    // A record without Data demands that the error carries none, whereas a missing Func leaves the
    // function unchecked.
    EXPECT_EQ(errs.back().data, c.get("Data").value_or(""));
    if (auto func = c.get("Func")) {
      EXPECT_EQ(errs.back().func, *func);
    }
  }
}

// The result is a raw pointer the caller must own, here by putting it straight into a
// ResourceValue; a refused text gives null.
IPAddrBlocks *blocks(const char *text) {
  return static_cast<IPAddrBlocks *>(
      qtest::resource_from_text(X509V3_EXT_get_nid(290), text));
}

ASIdentifiers *asids(const char *text) {
  return static_cast<ASIdentifiers *>(qtest::resource_from_text(X509V3_EXT_get_nid(291), text));
}

TEST(ResourceValues, AddressSubsetsAndRanges) {
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(290);
  qtest::ResourceValue wide{m, blocks("IPv4:10.0.0.0/8, IPv6:2001:db8::/32")};
  qtest::ResourceValue narrow{m, blocks("IPv4:10.0.1.0-10.0.2.9, IPv4:10.9.0.0/16")};
  qtest::ResourceValue other{m, blocks("IPv4:11.0.0.0/8")};
  qtest::ResourceValue inherit{m, blocks("IPv4:inherit")};
  auto *w = static_cast<IPAddrBlocks *>(wide.v);
  auto *n = static_cast<IPAddrBlocks *>(narrow.v);
  auto *o = static_cast<IPAddrBlocks *>(other.v);
  auto *h = static_cast<IPAddrBlocks *>(inherit.v);
  EXPECT_EQ(X509v3_addr_subset(n, w), 1);
  EXPECT_EQ(X509v3_addr_subset(w, n), 0);
  EXPECT_EQ(X509v3_addr_subset(o, w), 0);
  // Null counts as the empty set: it fits into any set, and a set with addresses does not fit into
  // it.
  EXPECT_EQ(X509v3_addr_subset(nullptr, w), 1);
  EXPECT_EQ(X509v3_addr_subset(n, nullptr), 0);
  // One pointer on both sides answers 1 even though the value inherits; the equal but separate
  // value below does not.
  EXPECT_EQ(X509v3_addr_subset(h, h), 1);
  // Inheritance is never a subset, not even of the same content.
  qtest::ResourceValue inherit2{m, blocks("IPv4:inherit")};
  EXPECT_EQ(X509v3_addr_subset(h, static_cast<IPAddrBlocks *>(inherit2.v)), 0);
  EXPECT_EQ(X509v3_addr_subset(n, h), 0);
  EXPECT_EQ(X509v3_addr_inherits(h), 1);
  EXPECT_EQ(X509v3_addr_inherits(w), 0);

  // Both entries of narrow are IPv4, so they share the family at index 0. It lists addresses
  // rather than inheriting, which makes addressesOrRanges the valid union member.
  const IPAddressFamily *f = sk_IPAddressFamily_value(n, 0);
  EXPECT_EQ(X509v3_addr_get_afi(f), 1u);
  unsigned char lo[16], hi[16];
  IPAddressOrRange *r = sk_IPAddressOrRange_value(f->ipAddressChoice->u.addressesOrRanges, 0);
  ASSERT_EQ(X509v3_addr_get_range(r, 1, lo, hi, 4), 4);
  EXPECT_EQ(qtest::hex(lo, 4) + "-" + qtest::hex(hi, 4), "0a000100-0a000209");
  // Three bytes cannot hold an IPv4 address. In the next call the buffers are large enough, but 3
  // is neither of the address families used here, 1 and 2.
  EXPECT_EQ(X509v3_addr_get_range(r, 1, lo, hi, 3), 0);
  EXPECT_EQ(X509v3_addr_get_range(r, 3, lo, hi, 16), 0);
}

TEST(ResourceValues, AddressBuildingRefusesWhatCannotBeCanonical) {
  // One value collects the additions of the whole test; the printout at the end shows that the
  // refused ones left nothing behind.
  IPAddrBlocks *addr = sk_IPAddressFamily_new_null();
  unsigned char a[4] = {10, 0, 0, 0}, b[4] = {10, 0, 0, 255};
  EXPECT_EQ(X509v3_addr_add_prefix(addr, 1, nullptr, a, 33), 0);
  EXPECT_EQ(X509v3_addr_add_range(addr, 1, nullptr, b, a), 0);
  ASSERT_EQ(X509v3_addr_add_range(addr, 1, nullptr, a, b), 1);
  // A family listing addresses cannot turn to inheritance.
  EXPECT_EQ(X509v3_addr_add_inherit(addr, 1, nullptr), 0);
  const unsigned safi = 1;
  ASSERT_EQ(X509v3_addr_add_inherit(addr, 2, &safi), 1);
  // Asking for inheritance again is accepted, but the family can no longer take addresses, as the
  // next call shows.
  EXPECT_EQ(X509v3_addr_add_inherit(addr, 2, &safi), 1);
  EXPECT_EQ(X509v3_addr_add_prefix(addr, 2, &safi, a, 8), 0);
  ASSERT_EQ(X509v3_addr_canonize(addr), 1);
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(290);
  // The range of a whole /24 is stored as that prefix.
  EXPECT_EQ(qtest::printed([&](BIO *out) { m->i2r(m, addr, out, 2); }),
            "  IPv4:\n    10.0.0.0/24\n  IPv6 (Unicast): inherit\n");
  // Takes ownership of addr so that it is freed when the test ends.
  qtest::ResourceValue own{m, addr};
}

TEST(ResourceValues, AsSubsetsAndAdditions) {
  const X509V3_EXT_METHOD *m = X509V3_EXT_get_nid(291);
  qtest::ResourceValue wide{m, asids("AS:100-200, RDI:5")};
  qtest::ResourceValue narrow{m, asids("AS:120, AS:150-160")};
  qtest::ResourceValue rdi{m, asids("RDI:6")};
  qtest::ResourceValue inherit{m, asids("AS:inherit")};
  auto *w = static_cast<ASIdentifiers *>(wide.v);
  auto *n = static_cast<ASIdentifiers *>(narrow.v);
  auto *r = static_cast<ASIdentifiers *>(rdi.v);
  auto *h = static_cast<ASIdentifiers *>(inherit.v);
  EXPECT_EQ(X509v3_asid_subset(n, w), 1);
  EXPECT_EQ(X509v3_asid_subset(w, n), 0);
  // The RDI lists are compared as well: 6 is not in the list that holds only 5.
  EXPECT_EQ(X509v3_asid_subset(r, w), 0);
  // Inheritance on either side answers 0, as here and in the next line.
  EXPECT_EQ(X509v3_asid_subset(h, w), 0);
  EXPECT_EQ(X509v3_asid_subset(n, h), 0);
  EXPECT_EQ(X509v3_asid_inherits(h), 1);
  EXPECT_EQ(X509v3_asid_inherits(n), 0);

  ASN1_INTEGER *one = ASN1_INTEGER_new();
  ASSERT_EQ(ASN1_INTEGER_set(one, 1), 1);
  // h already inherits its AS numbers, so it cannot take a listed one. The next call fails on its
  // selector, since 2 names neither the AS number list nor the RDI list.
  EXPECT_EQ(X509v3_asid_add_id_or_range(h, V3_ASID_ASNUM, one, nullptr), 0);
  EXPECT_EQ(X509v3_asid_add_id_or_range(h, 2, one, nullptr), 0);
  // Repeating the inheritance is accepted, while n, which lists numbers, cannot switch to it.
  EXPECT_EQ(X509v3_asid_add_inherit(h, V3_ASID_ASNUM), 1);
  EXPECT_EQ(X509v3_asid_add_inherit(n, V3_ASID_ASNUM), 0);
  // Refused integers stay the caller's.
  ASN1_INTEGER_free(one);
}

}  // namespace
