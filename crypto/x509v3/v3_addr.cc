// IP address delegation: families of prefixes and ranges, kept in the one
// canonical form the standard allows (sorted, merged, every range that is
// a prefix written as one, each address in its fewest bits), read from
// configuration text, printed, compared as sets and checked along a chain.
#include <cstdlib>
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/x509v3_ipaddr.h"
#include "crypto/x509v3/v3_local.h"
#include "crypto/x509v3/v3_resource_path.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/internal/x509v3_ext_callbacks.h"
#include "include/korvane/x509v3.h"

namespace {

// The id under which the chain walk looks up each certificate's blocks; the method record at the
// end uses it too.
constexpr int kNidIpAddrBlocks = 290;
// The bytes of an IPv6 address, the longest that addr_length returns. Every address buffer on the
// stack has this size, so a family with longer addresses would need it raised first.
constexpr int kMaxAddrLength = 16;

// The bounds are BIT STRINGs cut to their significant bits, not full addresses: the missing bits
// of min read as zeros and those of max as ones.
const ASN1_TEMPLATE kRangeFields[] = {
    KRVN_ASN1_TT(0, 0, IPAddressRange, min, ASN1_BIT_STRING),
    KRVN_ASN1_TT(0, 0, IPAddressRange, max, ASN1_BIT_STRING),
};

// Neither arm is tagged; a BIT STRING means a prefix and a SEQUENCE means a range. The order of
// the arms must agree with the IPAddressOrRange_ type constants.
const ASN1_TEMPLATE kOrRangeChoice[] = {
    KRVN_ASN1_TT(0, 0, IPAddressOrRange, u.addressPrefix, ASN1_BIT_STRING),
    KRVN_ASN1_TT(0, 0, IPAddressOrRange, u.addressRange, IPAddressRange),
};

// Told apart by their own tags as well: NULL means that the addresses come from the issuer, a
// SEQUENCE OF lists them.
const ASN1_TEMPLATE kChoiceFields[] = {
    KRVN_ASN1_TT(0, 0, IPAddressChoice, u.inherit, ASN1_NULL),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, IPAddressChoice, u.addressesOrRanges, IPAddressOrRange),
};

// The addressFamily string holds two bytes of AFI in network order and, optionally, one byte of
// SAFI. All sorting and matching of families goes by these bytes.
const ASN1_TEMPLATE kFamilyFields[] = {
    KRVN_ASN1_TT(0, 0, IPAddressFamily, addressFamily, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(0, 0, IPAddressFamily, ipAddressChoice, IPAddressChoice),
};

}  // namespace

// Each item is defined before its functions, and the inner types before the families that contain
// them.
KRVN_ASN1_SEQUENCE_ITEM(IPAddressRange, IPAddressRange, kRangeFields, nullptr)
KRVN_ITEM_FUNCS(IPAddressRange)

KRVN_ASN1_CHOICE_ITEM(IPAddressOrRange, IPAddressOrRange, type, kOrRangeChoice, nullptr)
KRVN_ITEM_FUNCS(IPAddressOrRange)

KRVN_ASN1_CHOICE_ITEM(IPAddressChoice, IPAddressChoice, type, kChoiceFields, nullptr)
KRVN_ITEM_FUNCS(IPAddressChoice)

KRVN_ASN1_SEQUENCE_ITEM(IPAddressFamily, IPAddressFamily, kFamilyFields, nullptr)
KRVN_ITEM_FUNCS(IPAddressFamily)

namespace {

// The extension's value is the stack of families itself, without a struct around it.
const ASN1_TEMPLATE kBlocksTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "IPAddrBlocks", IPAddressFamily);

}  // namespace

// Internal: the extension's value item, reached through its method.
KRVN_ASN1_ITEM_TEMPLATE_ITEM(IPAddrBlocks, kBlocksTemplate)

namespace {

// Frees the list along with everything in it, by way of the item. A list that only borrows its
// families, like the working copy in the chain walk, must not come here.
void blocks_free(IPAddrBlocks *addr) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(addr), IPAddrBlocks_it());
}

// The address size in bytes, or 0 for a family whose address format is not known here. Callers
// pass the 0 on as a length, and X509v3_addr_get_range refuses it outright.
int addr_length(unsigned afi) {
  switch (afi) {
    case IANA_AFI_IPV4:
      return 4;
    case IANA_AFI_IPV6:
      return 16;
    default:
      return 0;
  }
}

// The low three bits of the flags count the bits at the end of the last byte that do not belong to
// the string, 0 to 7.
int unused_bits(const ASN1_BIT_STRING *bs) { return static_cast<int>(bs->flags & 0x07u); }

// Clears the old count before the new one goes in, since or-ing alone would mix the two, and marks
// the count as explicitly set.
void set_unused_bits(ASN1_BIT_STRING *bs, int bits) {
  bs->flags = (bs->flags & ~0x07u) | ASN1_STRING_FLAG_BITS_LEFT | static_cast<uint32_t>(bits & 7);
}

// A BIT STRING widened to a full address of length bytes with fill.
int addr_expand(unsigned char *addr, const ASN1_BIT_STRING *bs, int length, unsigned char fill) {
  // A string longer than the family's address would overrun the caller's buffer. An empty string
  // is allowed and stands for the prefix of length 0.
  if (bs == nullptr || bs->length < 0 || bs->length > length) return 0;
  if (bs->length > 0) {
    std::memcpy(addr, bs->data, static_cast<size_t>(bs->length));
    const int bits = unused_bits(bs);
    if (bits != 0) {
      const auto mask = static_cast<unsigned char>(0xFFu >> (8 - bits));
      if (fill == 0)
        addr[bs->length - 1] &= static_cast<unsigned char>(~mask);
      else
        addr[bs->length - 1] |= mask;
    }
  }
  // The bytes the string leaves out take the fill whole. With an empty string this is the entire
  // address, so 0/0 spans everything from all zeros to all ones.
  std::memset(addr + bs->length, fill, static_cast<size_t>(length - bs->length));
  return 1;
}

// For example, 2 bytes with 5 unused bits make 16 - 5 = 11.
int prefix_length(const ASN1_BIT_STRING *bs) { return bs->length * 8 - unused_bits(bs); }

// Two bytes are an AFI alone, three an AFI with a SAFI; nothing else is a valid key.
int key_length_ok(const IPAddressFamily *f) {
  return f != nullptr && f->addressFamily != nullptr &&
         (f->addressFamily->length == 2 || f->addressFamily->length == 3);
}

// Null covers both a family that inherits and one that is malformed, so callers that must tell
// them apart also ask family_inherits.
IPAddressOrRanges *family_list(const IPAddressFamily *f) {
  if (f == nullptr || f->ipAddressChoice == nullptr ||
      f->ipAddressChoice->type != IPAddressChoice_addressesOrRanges)
    return nullptr;
  return f->ipAddressChoice->u.addressesOrRanges;
}

int family_inherits(const IPAddressFamily *f) {
  return f != nullptr && f->ipAddressChoice != nullptr &&
         f->ipAddressChoice->type == IPAddressChoice_inherit;
}

// Turns either form of entry into its full lowest and highest address, so the code that compares,
// merges and checks needs no case for prefixes. A prefix is one string expanded twice, with zeros
// and then with ones.
int extract_min_max(const IPAddressOrRange *aor, unsigned char *min, unsigned char *max,
                    int length) {
  if (aor == nullptr) return 0;
  switch (aor->type) {
    case IPAddressOrRange_addressPrefix:
      return addr_expand(min, aor->u.addressPrefix, length, 0x00) &&
             addr_expand(max, aor->u.addressPrefix, length, 0xFF);
    case IPAddressOrRange_addressRange:
      return aor->u.addressRange != nullptr &&
             addr_expand(min, aor->u.addressRange->min, length, 0x00) &&
             addr_expand(max, aor->u.addressRange->max, length, 0xFF);
    default:
      return 0;
  }
}

int or_range_cmp(const IPAddressOrRange *a, const IPAddressOrRange *b, int length) {
  unsigned char addr_a[kMaxAddrLength];
  unsigned char addr_b[kMaxAddrLength];
  int len_a = 0;
  int len_b = 0;
  const IPAddressOrRange *in[2] = {a, b};
  unsigned char *out[2] = {addr_a, addr_b};
  int *plen[2] = {&len_a, &len_b};
  for (int k = 0; k < 2; ++k) {
    const IPAddressOrRange *e = in[k];
    if (e->type == IPAddressOrRange_addressPrefix) {
      if (!addr_expand(out[k], e->u.addressPrefix, length, 0x00)) return -1;
      *plen[k] = prefix_length(e->u.addressPrefix);
    } else if (e->type == IPAddressOrRange_addressRange) {
      if (!addr_expand(out[k], e->u.addressRange->min, length, 0x00)) return -1;
      *plen[k] = length * 8;
    } else {
      return -1;
    }
  }
  const int r = std::memcmp(addr_a, addr_b, static_cast<size_t>(length));
  return r != 0 ? r : len_a - len_b;
}

// The stack's comparison function has no argument for the length, so each address size needs a
// function of its own.
int v4_or_range_cmp(const IPAddressOrRange *const *a, const IPAddressOrRange *const *b) {
  return or_range_cmp(*a, *b, 4);
}

int v6_or_range_cmp(const IPAddressOrRange *const *a, const IPAddressOrRange *const *b) {
  return or_range_cmp(*a, *b, 16);
}

// Compares the key bytes first and then the lengths, so IPv4 (00 01) sorts before IPv4 with SAFI 1
// (00 01 01). The two count as different families: a search for one does not find the other.
int family_cmp(const IPAddressFamily *const *a, const IPAddressFamily *const *b) {
  const ASN1_OCTET_STRING *ka = (*a)->addressFamily;
  const ASN1_OCTET_STRING *kb = (*b)->addressFamily;
  const int len = ka->length < kb->length ? ka->length : kb->length;
  const int r = len > 0 ? std::memcmp(ka->data, kb->data, static_cast<size_t>(len)) : 0;
  return r != 0 ? r : ka->length - kb->length;
}

// The prefix length that writes [min, max] as one prefix, or -1.
int range_should_be_prefix(const unsigned char *min, const unsigned char *max, int length) {
  // i stops at the first byte where the bounds differ, j at the last byte that is not 00 in min
  // and FF in max. For a prefix, the equal bytes and the 00/FF bytes must meet with at most one
  // mixed byte between them.
  int i = 0;
  while (i < length && min[i] == max[i]) ++i;
  int j = length - 1;
  while (j >= 0 && min[j] == 0x00 && max[j] == 0xFF) --j;
  if (i < j) return -1;
  if (i > j) return i * 8;
  const auto mask = static_cast<unsigned char>(min[i] ^ max[i]);
  int bits;
  switch (mask) {
    case 0x01: bits = 7; break;
    case 0x03: bits = 6; break;
    case 0x07: bits = 5; break;
    case 0x0F: bits = 4; break;
    case 0x1F: bits = 3; break;
    case 0x3F: bits = 2; break;
    case 0x7F: bits = 1; break;
    default: return -1;
  }
  // The shape of the mask is not enough: 0x01 and 0x02 also differ by 0x03. The differing bits
  // must be all zeros in min and all ones in max.
  if ((min[i] & mask) != 0 || (max[i] & mask) != mask) return -1;
  return i * 8 + bits;
}

// Keeps only the bytes the prefix needs: a /20 takes (20 + 7) / 8 = 3 bytes, of which the last has
// 4 bits in use. Returns null for a length outside the family's range; the caller owns the result.
IPAddressOrRange *make_addressPrefix(const unsigned char *addr, int prefixlen, int length) {
  if (prefixlen < 0 || prefixlen > length * 8) return nullptr;
  const int bytelen = (prefixlen + 7) / 8;
  const int bitlen = prefixlen % 8;
  IPAddressOrRange *aor = IPAddressOrRange_new();
  if (aor == nullptr) return nullptr;
  // Set before the string is allocated, so that freeing the entry on failure releases the right
  // arm of the union.
  aor->type = IPAddressOrRange_addressPrefix;
  aor->u.addressPrefix = ASN1_BIT_STRING_new();
  if (aor->u.addressPrefix == nullptr ||
      !ASN1_BIT_STRING_set(aor->u.addressPrefix, addr, bytelen)) {
    IPAddressOrRange_free(aor);
    return nullptr;
  }
  // Host bits the caller left in the address are cleared, so equal prefixes have equal encodings:
  // for a /20 the last byte is masked with 0xF0. With bitlen 0 no byte is partly used, and for /0
  // there is no byte at all to mask.
  if (bitlen != 0)
    aor->u.addressPrefix->data[bytelen - 1] &= static_cast<unsigned char>(~(0xFFu >> bitlen));
  // The outer & 7 turns the 8 that a bitlen of 0 gives into 0.
  set_unused_bits(aor->u.addressPrefix, (8 - bitlen) & 7);
  return aor;
}

// A range bound in its fewest bits: the trailing bytes that equal pad are
// dropped, and the trailing bits of the last byte that equal pad's bits
// become unused (and are stored as zero, as DER wants).
int encode_bound(ASN1_BIT_STRING *bs, const unsigned char *addr, int length, unsigned char pad) {
  // Whole bytes are dropped first. An address made entirely of pad, such as a max of all ones,
  // becomes an empty string.
  int i = length;
  while (i > 0 && addr[i - 1] == pad) --i;
  if (!ASN1_BIT_STRING_set(bs, addr, i)) return 0;
  int bits = 0;
  if (i > 0) {
    unsigned char last = addr[i - 1];
    const unsigned bit = pad == 0 ? 0u : 1u;
    while (bits < 7 && ((last >> bits) & 1u) == bit) ++bits;
    bs->data[i - 1] = static_cast<unsigned char>(last & (0xFFu << bits));
  }
  set_unused_bits(bs, bits);
  return 1;
}

// The one place where ranges are made, and it returns a prefix whenever the bounds allow one, so
// no caller has to test for that. Null means that min lies above max or that memory ran out.
IPAddressOrRange *make_addressRange(const unsigned char *min, const unsigned char *max,
                                    int length) {
  if (std::memcmp(min, max, static_cast<size_t>(length)) > 0) return nullptr;
  const int prefixlen = range_should_be_prefix(min, max, length);
  if (prefixlen >= 0) return make_addressPrefix(min, prefixlen, length);
  IPAddressOrRange *aor = IPAddressOrRange_new();
  if (aor == nullptr) return nullptr;
  aor->type = IPAddressOrRange_addressRange;
  aor->u.addressRange = IPAddressRange_new();
  if (aor->u.addressRange == nullptr || !encode_bound(aor->u.addressRange->min, min, length, 0x00) ||
      !encode_bound(aor->u.addressRange->max, max, length, 0xFF)) {
    IPAddressOrRange_free(aor);
    return nullptr;
  }
  return aor;
}

// Finds the family with this key or appends an empty one, so repeated additions for one AFI and
// SAFI land in the same family. The result belongs to addr and must not be freed by the caller.
IPAddressFamily *make_IPAddressFamily(IPAddrBlocks *addr, unsigned afi, const unsigned *safi) {
  if (addr == nullptr) return nullptr;
  unsigned char key[3];
  int keylen = 2;
  key[0] = static_cast<unsigned char>((afi >> 8) & 0xFF);
  key[1] = static_cast<unsigned char>(afi & 0xFF);
  // Only a non-null safi lengthens the key, so SAFI 0 and no SAFI remain distinct.
  if (safi != nullptr) key[keylen++] = static_cast<unsigned char>(*safi & 0xFF);
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i) {
    IPAddressFamily *f = sk_IPAddressFamily_value(addr, i);
    if (f->addressFamily->length == keylen &&
        std::memcmp(f->addressFamily->data, key, static_cast<size_t>(keylen)) == 0)
      return f;
  }
  IPAddressFamily *f = IPAddressFamily_new();
  // The family is still owned here until the push succeeds, which is why a failure of either step
  // frees it.
  if (f == nullptr || !ASN1_OCTET_STRING_set(f->addressFamily, key, keylen) ||
      !sk_IPAddressFamily_push(addr, f)) {
    IPAddressFamily_free(f);
    return nullptr;
  }
  return f;
}

// Returns the family's list, creating it on first use. The list stays owned by the family.
IPAddressOrRanges *make_prefix_or_range(IPAddrBlocks *addr, unsigned afi, const unsigned *safi) {
  IPAddressFamily *f = make_IPAddressFamily(addr, afi, safi);
  if (f == nullptr || f->ipAddressChoice == nullptr) return nullptr;
  IPAddressChoice *choice = f->ipAddressChoice;
  if (choice->type == IPAddressChoice_addressesOrRanges && choice->u.addressesOrRanges != nullptr)
    return choice->u.addressesOrRanges;
  // A family either inherits or lists its addresses; entries cannot be added to one that already
  // inherits.
  if (choice->type == IPAddressChoice_inherit && choice->u.inherit != nullptr) return nullptr;
  // The comparison is tied to the list when it is created, and the sort in or_ranges_canonize
  // relies on it. Other families get none, as their address size is not known.
  sk_IPAddressOrRange_compfunc cmp = nullptr;
  if (afi == IANA_AFI_IPV4) cmp = v4_or_range_cmp;
  if (afi == IANA_AFI_IPV6) cmp = v6_or_range_cmp;
  IPAddressOrRanges *aors = sk_IPAddressOrRange_new(cmp);
  if (aors == nullptr) return nullptr;
  // The type and the pointer are set only once the list exists, so a failure above leaves the
  // choice as it was.
  choice->type = IPAddressChoice_addressesOrRanges;
  choice->u.addressesOrRanges = aors;
  return aors;
}

// Takes over aor in every case: the list owns it on success and it is freed on failure. A null
// entry counts as failure, so callers can pass the result of a make function directly.
int push_entry(IPAddressOrRanges *aors, IPAddressOrRange *aor) {
  if (aor == nullptr) return 0;
  if (!sk_IPAddressOrRange_push(aors, aor)) {
    IPAddressOrRange_free(aor);
    return 0;
  }
  return 1;
}

// Sorts one family's entries and merges the neighbours that touch; fails
// on overlap or an entry that cannot be read.
int or_ranges_canonize(IPAddressOrRanges *aors, unsigned afi) {
  const int length = addr_length(afi);
  unsigned char a_min[kMaxAddrLength], a_max[kMaxAddrLength];
  unsigned char b_min[kMaxAddrLength], b_max[kMaxAddrLength];
  sk_IPAddressOrRange_sort(aors);
  // The index moves on only when two neighbours do not merge. After a merge the new entry stays at
  // i and is compared with the next one, so a run of touching entries collapses into one.
  for (int i = 0; i < sk_IPAddressOrRange_num(aors) - 1;) {
    IPAddressOrRange *a = sk_IPAddressOrRange_value(aors, i);
    IPAddressOrRange *b = sk_IPAddressOrRange_value(aors, i + 1);
    if (!extract_min_max(a, a_min, a_max, length) || !extract_min_max(b, b_min, b_max, length))
      return 0;
    const auto n = static_cast<size_t>(length);
    // Both entries must run upwards before they are compared with each other; the test below means
    // nothing for reversed bounds.
    if (std::memcmp(a_min, a_max, n) > 0 || std::memcmp(b_min, b_max, n) > 0) return 0;
    // After sorting, a starts no later than b, so a_max reaching b_min means that they overlap or
    // are the same. This is refused, not merged.
    if (std::memcmp(a_max, b_min, n) >= 0) return 0;
    // a touches b when a_max + 1 == b_min: step a_max up, carrying.
    int j = length - 1;
    while (j >= 0 && a_max[j] == 0xFF) a_max[j--] = 0x00;
    if (j >= 0) a_max[j]++;
    if (j < 0 || std::memcmp(a_max, b_min, n) != 0) {
      ++i;
      continue;
    }
    IPAddressOrRange *merged = make_addressRange(a_min, b_max, length);
    if (merged == nullptr) return 0;
    sk_IPAddressOrRange_set(aors, i, merged);
    sk_IPAddressOrRange_delete(aors, i + 1);
    // The old entries are freed only after the list has let go of both; merged now belongs to the
    // list in their place.
    IPAddressOrRange_free(a);
    IPAddressOrRange_free(b);
  }
  // The loop looks at pairs, so a list with a single entry never enters it. The last entry, if it
  // is a range, has its bounds checked here.
  const int last = sk_IPAddressOrRange_num(aors) - 1;
  if (last >= 0) {
    const IPAddressOrRange *a = sk_IPAddressOrRange_value(aors, last);
    if (a->type == IPAddressOrRange_addressRange) {
      if (!extract_min_max(a, a_min, a_max, length) ||
          std::memcmp(a_min, a_max, static_cast<size_t>(length)) > 0)
        return 0;
    }
  }
  return 1;
}

// Checks the order, the gaps and the form of the entries without changing them. A null or empty
// list is not canonical, because a family must either inherit or list something.
int or_ranges_is_canonical(const IPAddressOrRanges *aors, int length) {
  if (aors == nullptr || sk_IPAddressOrRange_num(aors) == 0) return 0;
  unsigned char a_min[kMaxAddrLength], a_max[kMaxAddrLength];
  unsigned char b_min[kMaxAddrLength], b_max[kMaxAddrLength];
  const auto n = static_cast<size_t>(length);
  for (int j = 0; j < sk_IPAddressOrRange_num(aors) - 1; ++j) {
    const IPAddressOrRange *a = sk_IPAddressOrRange_value(aors, j);
    const IPAddressOrRange *b = sk_IPAddressOrRange_value(aors, j + 1);
    if (!extract_min_max(a, a_min, a_max, length) || !extract_min_max(b, b_min, b_max, length))
      return 0;
    // Lowest addresses must strictly rise, so duplicates fail here too.
    if (std::memcmp(a_min, b_min, n) >= 0 || std::memcmp(a_min, a_max, n) > 0 ||
        std::memcmp(b_min, b_max, n) > 0)
      return 0;
    // Neighbours must leave a gap: a_max < b_min - 1.
    int k = length - 1;
    while (k >= 0 && b_min[k] == 0x00) b_min[k--] = 0xFF;
    if (k >= 0) b_min[k]--;
    if (std::memcmp(a_max, b_min, n) >= 0) return 0;
    // A range that could be written as a prefix has two encodings, and only the prefix is
    // canonical.
    if (a->type == IPAddressOrRange_addressRange && range_should_be_prefix(a_min, a_max, length) >= 0)
      return 0;
  }
  // In the loop only the first of each pair had its form checked, which leaves the last entry to
  // be tested here.
  const int last = sk_IPAddressOrRange_num(aors) - 1;
  const IPAddressOrRange *a = sk_IPAddressOrRange_value(aors, last);
  if (a->type == IPAddressOrRange_addressRange) {
    if (!extract_min_max(a, a_min, a_max, length) || std::memcmp(a_min, a_max, n) > 0 ||
        range_should_be_prefix(a_min, a_max, length) >= 0)
      return 0;
  }
  return 1;
}

// Whether every entry of child lies within parent; both sorted and canonical.
int addr_contains(const IPAddressOrRanges *parent, const IPAddressOrRanges *child, int length) {
  // An absent child asks for nothing, so it is contained in anything, even an absent parent. The
  // order of these two tests matters.
  if (child == nullptr || parent == child) return 1;
  if (parent == nullptr) return 0;
  unsigned char c_min[kMaxAddrLength], c_max[kMaxAddrLength];
  unsigned char p_min[kMaxAddrLength], p_max[kMaxAddrLength];
  const auto n = static_cast<size_t>(length);
  int p = 0;
  for (int c = 0; c < sk_IPAddressOrRange_num(child); ++c) {
    if (!extract_min_max(sk_IPAddressOrRange_value(child, c), c_min, c_max, length)) return 0;
    for (;; ++p) {
      if (p >= sk_IPAddressOrRange_num(parent)) return 0;
      if (!extract_min_max(sk_IPAddressOrRange_value(parent, p), p_min, p_max, length)) return 0;
      // Stops at the first parent entry that ends at or after the child's end; the test below then
      // needs only the start.
      if (std::memcmp(p_max, c_max, n) >= 0) break;
    }
    // One parent entry must hold the whole child entry. That is enough because a canonical parent
    // has no touching entries, so a child that crosses from one to another also covers addresses
    // in the gap.
    if (std::memcmp(p_min, c_min, n) > 0) return 0;
  }
  return 1;
}

// Printing.

int i2r_address(BIO *out, unsigned afi, unsigned char fill, const ASN1_BIT_STRING *bs) {
  // fill chooses which end of the entry is shown: 0x00 for a prefix or the lower bound, 0xFF for
  // the upper bound.
  unsigned char addr[kMaxAddrLength];
  if (bs->length < 0) return 0;
  switch (afi) {
    case IANA_AFI_IPV4:
      if (!addr_expand(addr, bs, 4, fill)) return 0;
      BIO_printf(out, "%d.%d.%d.%d", addr[0], addr[1], addr[2], addr[3]);
      break;
    case IANA_AFI_IPV6: {
      if (!addr_expand(addr, bs, 16, fill)) return 0;
      // Trailing pairs of zero bytes are left out and shown as "::". For 2001:db8::/32 n falls to
      // 4, the loop prints "2001:db8:" and one more colon follows. With n = 0 the loop prints
      // nothing, so both extra colons are needed.
      int n = 16;
      while (n > 1 && addr[n - 1] == 0x00 && addr[n - 2] == 0x00) n -= 2;
      for (int i = 0; i < n; i += 2)
        BIO_printf(out, "%x%s", (addr[i] << 8) | addr[i + 1], i < 14 ? ":" : "");
      if (n < 16) BIO_puts(out, ":");
      if (n == 0) BIO_puts(out, ":");
      break;
    }
    default:
      // For an unknown family the address size is not known, so the raw bytes are printed with the
      // count of unused bits in brackets, as in 0a:20[5].
      for (int i = 0; i < bs->length; ++i) BIO_printf(out, "%s%02x", i > 0 ? ":" : "", bs->data[i]);
      BIO_printf(out, "[%d]", unused_bits(bs));
      break;
  }
  return 1;
}

int i2r_or_ranges(BIO *out, int indent, const IPAddressOrRanges *aors, unsigned afi) {
  for (int i = 0; i < sk_IPAddressOrRange_num(aors); ++i) {
    const IPAddressOrRange *aor = sk_IPAddressOrRange_value(aors, i);
    BIO_printf(out, "%*s", indent, "");
    switch (aor->type) {
      case IPAddressOrRange_addressPrefix:
        if (!i2r_address(out, afi, 0x00, aor->u.addressPrefix)) return 0;
        BIO_printf(out, "/%d\n", prefix_length(aor->u.addressPrefix));
        break;
      case IPAddressOrRange_addressRange:
        if (!i2r_address(out, afi, 0x00, aor->u.addressRange->min)) return 0;
        BIO_puts(out, "-");
        if (!i2r_address(out, afi, 0xFF, aor->u.addressRange->max)) return 0;
        BIO_puts(out, "\n");
        break;
      default:
        return 0;
    }
  }
  return 1;
}

const char *safi_name(unsigned safi) {
  switch (safi) {
    case 1: return " (Unicast)";
    case 2: return " (Multicast)";
    case 3: return " (Unicast/Multicast)";
    case 4: return " (MPLS)";
    case 64: return " (Tunnel)";
    case 65: return " (VPLS)";
    case 66: return " (BGP MDT)";
    case 128: return " (MPLS-labeled VPN)";
    default: return nullptr;
  }
}

// These sets only find where an address ends in the text; krvn_a2i_ipadd decides whether it is
// valid. IPv6 includes the dot for addresses that end in dotted IPv4 form.
constexpr const char *const kV4Chars = "0123456789.";
constexpr const char *const kV6Chars = "0123456789.:abcdefABCDEF";

size_t skip_blanks(const char *s) { return std::strspn(s, " \t"); }

}  // namespace

// Reads the first two key bytes in network order. A missing or short key gives 0, for which
// addr_length also gives 0.
extern "C" unsigned int X509v3_addr_get_afi(const IPAddressFamily *f) {
  if (f == nullptr || f->addressFamily == nullptr || f->addressFamily->data == nullptr ||
      f->addressFamily->length < 2)
    return 0;
  return (static_cast<unsigned>(f->addressFamily->data[0]) << 8) | f->addressFamily->data[1];
}

extern "C" int X509v3_addr_inherits(IPAddrBlocks *addr) {
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i)
    if (family_inherits(sk_IPAddressFamily_value(addr, i))) return 1;
  return 0;
}

// Adding inheritance twice succeeds without change, but a family that already lists addresses
// refuses it.
extern "C" int X509v3_addr_add_inherit(IPAddrBlocks *addr, const unsigned afi,
                                       const unsigned *safi) {
  IPAddressFamily *f = make_IPAddressFamily(addr, afi, safi);
  if (f == nullptr || f->ipAddressChoice == nullptr) return 0;
  IPAddressChoice *choice = f->ipAddressChoice;
  if (choice->type == IPAddressChoice_addressesOrRanges && choice->u.addressesOrRanges != nullptr)
    return 0;
  if (choice->type == IPAddressChoice_inherit && choice->u.inherit != nullptr) return 1;
  choice->u.inherit = ASN1_NULL_new();
  if (choice->u.inherit == nullptr) return 0;
  // The type is set only after the NULL exists, so a failed allocation does not leave a family
  // that seems to inherit.
  choice->type = IPAddressChoice_inherit;
  return 1;
}

// The buffer a must hold as many bytes as the prefix covers, rounded up; it is copied, and host
// bits in it are dropped. The entry goes at the end, so the blocks need X509v3_addr_canonize once
// all have been added.
extern "C" int X509v3_addr_add_prefix(IPAddrBlocks *addr, const unsigned afi,
                                      const unsigned *safi, unsigned char *a,
                                      const int prefixlen) {
  if (a == nullptr) return 0;
  IPAddressOrRanges *aors = make_prefix_or_range(addr, afi, safi);
  if (aors == nullptr) return 0;
  return push_entry(aors, make_addressPrefix(a, prefixlen, addr_length(afi)));
}

// Both buffers must hold a full address of the family. Bounds that form a prefix are stored as
// one, and reversed bounds fail.
extern "C" int X509v3_addr_add_range(IPAddrBlocks *addr, const unsigned afi,
                                     const unsigned *safi, unsigned char *min,
                                     unsigned char *max) {
  if (min == nullptr || max == nullptr) return 0;
  IPAddressOrRanges *aors = make_prefix_or_range(addr, afi, safi);
  if (aors == nullptr) return 0;
  return push_entry(aors, make_addressRange(min, max, addr_length(afi)));
}

// Returns the number of bytes written to each buffer, 4 or 16, or 0 on failure. length is the room
// in the buffers and may be larger than needed.
extern "C" int X509v3_addr_get_range(IPAddressOrRange *aor, const unsigned afi,
                                     unsigned char *min, unsigned char *max, const int length) {
  const int afi_length = addr_length(afi);
  if (aor == nullptr || min == nullptr || max == nullptr || afi_length == 0 ||
      length < afi_length)
    return 0;
  return extract_min_max(aor, min, max, afi_length) ? afi_length : 0;
}

// An absent extension is canonical, which lets the chain walk call this before it tests for null.
extern "C" int X509v3_addr_is_canonical(IPAddrBlocks *addr) {
  if (addr == nullptr) return 1;
  const int num = sk_IPAddressFamily_num(addr);
  for (int i = 0; i < num - 1; ++i) {
    const IPAddressFamily *a = sk_IPAddressFamily_value(addr, i);
    const IPAddressFamily *b = sk_IPAddressFamily_value(addr, i + 1);
    // Families must strictly rise by key, so the same AFI and SAFI cannot appear twice.
    if (!key_length_ok(a) || !key_length_ok(b) || family_cmp(&a, &b) >= 0) return 0;
  }
  for (int i = 0; i < num; ++i) {
    const IPAddressFamily *f = sk_IPAddressFamily_value(addr, i);
    if (f == nullptr || f->ipAddressChoice == nullptr) return 0;
    if (f->ipAddressChoice->type == IPAddressChoice_inherit) continue;
    if (f->ipAddressChoice->type != IPAddressChoice_addressesOrRanges || !key_length_ok(f))
      return 0;
    if (!or_ranges_is_canonical(f->ipAddressChoice->u.addressesOrRanges,
                                addr_length(X509v3_addr_get_afi(f))))
      return 0;
  }
  return 1;
}

// Each family's entries are put in order first, then the families themselves. The closing check
// catches what sorting cannot mend, such as two families with one key or an empty list.
extern "C" int X509v3_addr_canonize(IPAddrBlocks *addr) {
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i) {
    IPAddressFamily *f = sk_IPAddressFamily_value(addr, i);
    if (!key_length_ok(f)) return 0;
    IPAddressOrRanges *aors = family_list(f);
    if (aors != nullptr && !or_ranges_canonize(aors, X509v3_addr_get_afi(f))) return 0;
  }
  sk_IPAddressFamily_set_cmp_func(addr, family_cmp);
  sk_IPAddressFamily_sort(addr);
  return X509v3_addr_is_canonical(addr);
}

// Tests whether each family of a lies within the same family of b. Note that b may be reordered by
// the call, while a keeps its order.
extern "C" int X509v3_addr_subset(IPAddrBlocks *a, IPAddrBlocks *b) {
  if (a == nullptr || a == b) return 1;
  if (b == nullptr) return 0;
  // Inherited addresses are known only from the issuer, so a set that inherits cannot be compared
  // on its own.
  if (X509v3_addr_inherits(a) || X509v3_addr_inherits(b)) return 0;
  // The search below uses b's comparison function, so the function has to be in place and the list
  // sorted first.
  sk_IPAddressFamily_set_cmp_func(b, family_cmp);
  sk_IPAddressFamily_sort(b);
  for (int i = 0; i < sk_IPAddressFamily_num(a); ++i) {
    IPAddressFamily *fa = sk_IPAddressFamily_value(a, i);
    const int j = sk_IPAddressFamily_find(b, fa);
    if (j < 0) return 0;
    const IPAddressFamily *fb = sk_IPAddressFamily_value(b, j);
    if (!key_length_ok(fa) || !key_length_ok(fb)) return 0;
    if (!addr_contains(family_list(fb), family_list(fa), addr_length(X509v3_addr_get_afi(fb))))
      return 0;
  }
  return 1;
}

extern "C" void *v2i_IPAddrBlocks(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                  KORVANE_STACK_OF(CONF_VALUE) *values) {
  (void)method;
  (void)ctx;
  // Built with family_cmp from the start; the families are appended in the order of the text and
  // sorted at the end.
  IPAddrBlocks *addr = sk_IPAddressFamily_new(family_cmp);
  if (addr == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  // Declared outside the loop so that the error path can free the copy of whichever entry failed.
  char *s = nullptr;
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(values, i);
    unsigned afi;
    unsigned safi = 0;
    unsigned *safi_p = nullptr;
    if (v3_name_cmp(val->name, "IPv4") == 0) {
      afi = IANA_AFI_IPV4;
    } else if (v3_name_cmp(val->name, "IPv6") == 0) {
      afi = IANA_AFI_IPV6;
    } else if (v3_name_cmp(val->name, "IPv4-SAFI") == 0) {
      afi = IANA_AFI_IPV4;
      safi_p = &safi;
    } else if (v3_name_cmp(val->name, "IPv6-SAFI") == 0) {
      afi = IANA_AFI_IPV6;
      safi_p = &safi;
    } else {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_NAME_ERROR, "%s", val->name);
      goto err;
    }
    // Every entry needs a value; the missing one is named whatever the keyword.
    if (val->value == nullptr) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_MISSING_VALUE);
      goto err;
    }
    {
      const char *text = val->value;
      if (safi_p != nullptr) {
        char *t = nullptr;
        // Base 0 also accepts hex such as 0x80. The SAFI ends at the first colon, so
        // "1:2001:db8::/32" gives SAFI 1 and the address 2001:db8::/32, while "2001:db8::/32"
        // without a SAFI fails because 2001 exceeds 0xFF.
        const unsigned long n = std::strtoul(val->value, &t, 0);
        t += skip_blanks(t);
        if (n > 0xFF || *t != ':') {
          ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_SAFI, "name=%s, value=%s", val->name,
                         val->value);
          goto err;
        }
        safi = static_cast<unsigned>(n);
        ++t;
        text = t + skip_blanks(t);
      }
      // A private copy, because the parsing below writes a terminator into it, while the messages
      // still print val->value whole.
      s = KRVN_strdup(text);
      if (s == nullptr) goto err;
    }
    if (std::strcmp(s, "inherit") == 0) {
      if (!X509v3_addr_add_inherit(addr, afi, safi_p)) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_INHERITANCE, "name=%s, value=%s",
                       val->name, val->value);
        goto err;
      }
    } else {
      const char *chars = afi == IANA_AFI_IPV4 ? kV4Chars : kV6Chars;
      const int length = addr_length(afi);
      unsigned char min[kMaxAddrLength], max[kMaxAddrLength];
      const size_t i1 = std::strspn(s, chars);
      size_t i2 = i1 + skip_blanks(s + i1);
      const char delim = s[i2];
      s[i1] = '\0';
      // The parsed size must be the one the keyword names; the character set alone would let a
      // dotted IPv4 address through under IPv6.
      if (krvn_a2i_ipadd(min, s) != length) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_IPADDRESS, "name=%s, value=%s",
                       val->name, val->value);
        goto err;
      }
      int added;
      if (delim == '\0') {
        // An address on its own is a prefix of full length, /32 for IPv4 or /128 for IPv6.
        added = X509v3_addr_add_prefix(addr, afi, safi_p, min, length * 8);
      } else if (delim == '/') {
        ++i2;
        char *t = nullptr;
        const unsigned long prefixlen = std::strtoul(s + i2, &t, 10);
        // Refuses a missing number, text after it and a length beyond the address. The limit is
        // tested on the unsigned long, before the cast to int could change the value.
        if (t == s + i2 || *t != '\0' || prefixlen > static_cast<unsigned long>(length) * 8) {
          ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR, "name=%s, value=%s",
                         val->name, val->value);
          goto err;
        }
        added = X509v3_addr_add_prefix(addr, afi, safi_p, min, static_cast<int>(prefixlen));
      } else if (delim == '-') {
        ++i2;
        const size_t j1 = i2 + skip_blanks(s + i2);
        const size_t j2 = j1 + std::strspn(s + j1, chars);
        // The second address must not be empty and must run to the end of the text.
        if (j1 == j2 || s[j2] != '\0') {
          ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR, "name=%s, value=%s",
                         val->name, val->value);
          goto err;
        }
        if (krvn_a2i_ipadd(max, s + j1) != length) {
          ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_IPADDRESS, "name=%s, value=%s",
                         val->name, val->value);
          goto err;
        }
        // make_addressRange would refuse this as well, but testing here lets the error name the
        // entry at fault.
        if (std::memcmp(min, max, static_cast<size_t>(length)) > 0) {
          ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR, "name=%s, value=%s",
                         val->name, val->value);
          goto err;
        }
        added = X509v3_addr_add_range(addr, afi, safi_p, min, max);
      } else {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR, "name=%s, value=%s",
                       val->name, val->value);
        goto err;
      }
      if (!added) {
        ERR_raise(ERR_LIB_X509V3, ERR_R_X509V3_LIB);
        goto err;
      }
    }
    KRVN_free(s);
    // Cleared because the error path frees s; a later entry that fails before making its own copy
    // would otherwise free this one again.
    s = nullptr;
  }
  if (!X509v3_addr_canonize(addr)) goto err;
  return addr;
err:
  KRVN_free(s);
  blocks_free(addr);
  return nullptr;
}

extern "C" int i2r_IPAddrBlocks(const X509V3_EXT_METHOD *method, void *ext, BIO *out,
                                int indent) {
  (void)method;
  const auto *addr = static_cast<const IPAddrBlocks *>(ext);
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i) {
    const IPAddressFamily *f = sk_IPAddressFamily_value(addr, i);
    const unsigned afi = X509v3_addr_get_afi(f);
    if (afi == IANA_AFI_IPV4)
      BIO_printf(out, "%*sIPv4", indent, "");
    else if (afi == IANA_AFI_IPV6)
      BIO_printf(out, "%*sIPv6", indent, "");
    else
      BIO_printf(out, "%*sUnknown AFI %u", indent, "", afi);
    // A third key byte is the SAFI and follows the family name, so the heading reads, for example,
    // "IPv4 (Unicast): inherit".
    if (f->addressFamily->length > 2) {
      const unsigned safi = f->addressFamily->data[2];
      const char *name = safi_name(safi);
      if (name != nullptr)
        BIO_puts(out, name);
      else
        BIO_printf(out, " (Unknown SAFI %u)", safi);
    }
    if (family_inherits(f)) {
      BIO_puts(out, ": inherit\n");
    } else {
      BIO_puts(out, ":\n");
      const IPAddressOrRanges *aors = family_list(f);
      if (aors != nullptr && !i2r_or_ranges(out, indent + 2, aors, afi)) return 0;
    }
  }
  return 1;
}

// The walk along the chain.

namespace {

using krvn::resource::set_error;
using krvn::resource::tell;

// Walks from the first certificate towards the trust anchor, keeping in working the addresses the
// next issuer must cover. With ext given, ext is the starting set and chain[0] the first to cover
// it; without it, chain[0]'s own blocks are the start. Problems go to tell, whose nonzero answer
// lets the walk go on.
int addr_validate_path_internal(const krvn_resource_reporter *rep,
                                KORVANE_STACK_OF(X509) *chain, IPAddrBlocks *ext) {
  const int n = sk_X509_num(chain);
  if (n <= 0 || (rep == nullptr && ext == nullptr) || (rep != nullptr && rep->report == nullptr)) {
    set_error(rep, kResourceErrUnspecified);
    return 0;
  }
  krvn::resource::ChainValues blocks(chain, kNidIpAddrBlocks, IPAddrBlocks_it());
  if (!blocks.ok()) {
    set_error(rep, kResourceErrOutOfMemory);
    return 0;
  }
  X509 *x = nullptr;
  IPAddrBlocks *child = ext;
  IPAddrBlocks *x_blocks = nullptr;
  int depth = -1;
  int i = 0;
  if (child == nullptr) {
    x = sk_X509_value(chain, 0);
    child = x_blocks = static_cast<IPAddrBlocks *>(blocks.at(0));
    // A first certificate without the extension claims no addresses, so there is nothing to check.
    if (child == nullptr) return 1;
    depth = 0;
    i = 1;
  }
  if (!X509v3_addr_is_canonical(child) && !tell(rep, kResourceErrInvalidExtension, depth, x))
    return 0;
  sk_IPAddressFamily_set_cmp_func(child, family_cmp);
  // Only the list is copied, not the families, so entries can be replaced and sorted during the
  // walk without changing child. The comparison is set first so that the copy sorts and searches
  // by key.
  IPAddrBlocks *working = sk_IPAddressFamily_dup(child);
  if (working == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    set_error(rep, kResourceErrOutOfMemory);
    return 0;
  }
  sk_IPAddressFamily_sort(working);
  int ret = 1;
  for (; i < n && ret; ++i) {
    x = sk_X509_value(chain, i);
    x_blocks = static_cast<IPAddrBlocks *>(blocks.at(i));
    if (!X509v3_addr_is_canonical(x_blocks) && !tell(rep, kResourceErrInvalidExtension, i, x)) {
      ret = 0;
      break;
    }
    // An issuer without the extension holds no addresses. That is a fault as soon as one family in
    // working lists some; families that still inherit are carried on to the next issuer. One
    // report for each certificate is enough, hence the break.
    if (x_blocks == nullptr) {
      for (int j = 0; j < sk_IPAddressFamily_num(working); ++j) {
        const IPAddressFamily *c = sk_IPAddressFamily_value(working, j);
        if (!key_length_ok(c)) {
          ret = 0;
          break;
        }
        if (!family_inherits(c)) {
          if (!tell(rep, kResourceErrNotSubset, i, x)) ret = 0;
          break;
        }
      }
      continue;
    }
    sk_IPAddressFamily_set_cmp_func(x_blocks, family_cmp);
    sk_IPAddressFamily_sort(x_blocks);
    for (int j = 0; j < sk_IPAddressFamily_num(working); ++j) {
      IPAddressFamily *c = sk_IPAddressFamily_value(working, j);
      const int k = sk_IPAddressFamily_find(x_blocks, c);
      if (k < 0) {
        // The issuer lacks this family altogether, which matters only if the addresses are already
        // known; an inheriting family waits for a later issuer.
        if (family_list(c) != nullptr) {
          if (!tell(rep, kResourceErrNotSubset, i, x)) ret = 0;
          break;
        }
        continue;
      }
      IPAddressFamily *p = sk_IPAddressFamily_value(x_blocks, k);
      if (!key_length_ok(c) || !key_length_ok(p)) {
        ret = 0;
        break;
      }
      // The issuer inherits too, so the entry in working stays and is held against the next
      // certificate up.
      if (family_list(p) == nullptr) continue;
      if (family_inherits(c) ||
          addr_contains(family_list(p), family_list(c), addr_length(X509v3_addr_get_afi(c)))) {
        sk_IPAddressFamily_set(working, j, p);
      } else if (!tell(rep, kResourceErrNotSubset, i, x)) {
        ret = 0;
        break;
      }
    }
  }
  // A trust anchor has no issuer to inherit from.
  if (ret && x_blocks != nullptr) {
    for (int j = 0; j < sk_IPAddressFamily_num(x_blocks); ++j) {
      IPAddressFamily *fx = sk_IPAddressFamily_value(x_blocks, j);
      if (!family_inherits(fx)) continue;
      if (!key_length_ok(fx)) {
        ret = 0;
        break;
      }
      // An anchor that inherits is at fault only for families the chain below uses. The depth
      // reported is n, one past the last certificate.
      if (sk_IPAddressFamily_find(working, fx) >= 0 && !tell(rep, kResourceErrNotSubset, n, x)) {
        ret = 0;
        break;
      }
    }
  }
  // Frees the list alone; its families belong to ext or to the values read from the certificates.
  sk_IPAddressFamily_free(working);
  return ret;
}

}  // namespace

int krvn_addr_validate_chain(const krvn_resource_reporter *rep, KORVANE_STACK_OF(X509) *chain,
                             IPAddrBlocks *ext) {
  return addr_validate_path_internal(rep, chain, ext);
}

// Checks a set that need not be in a certificate. An absent set passes before the chain is looked
// at, so it passes with an empty chain too.
extern "C" int X509v3_addr_validate_resource_set(KORVANE_STACK_OF(X509) *chain,
                                                 IPAddrBlocks *ext, int allow_inheritance) {
  if (ext == nullptr) return 1;
  if (sk_X509_num(chain) <= 0) return 0;
  // Without allow_inheritance, one family that inherits is enough to refuse the set, as its
  // addresses would depend on the chain.
  if (!allow_inheritance && X509v3_addr_inherits(ext)) return 0;
  return addr_validate_path_internal(nullptr, chain, ext);
}

// Text is read through the v2i slot, as a list of name and value pairs, and printed through i2r;
// the other conversion slots stay empty.
extern const X509V3_EXT_METHOD krvn_v3_addr = {
    kNidIpAddrBlocks, 0,       IPAddrBlocks_it, nullptr,          nullptr,          nullptr, nullptr,
    nullptr,          nullptr, nullptr,         v2i_IPAddrBlocks, i2r_IPAddrBlocks, nullptr, nullptr};
