// Autonomous-system identifier delegation: AS numbers and routing domain
// identifiers as sorted, merged lists of numbers and ranges, read from
// configuration text, printed, compared as sets and checked along a chain.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "crypto/x509v3/v3_local.h"
#include "crypto/x509v3/v3_resource_path.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/internal/x509v3_ext_callbacks.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidAsIdentifiers = 291;

const ASN1_TEMPLATE kRangeFields[] = {
    KRVN_ASN1_TT(0, 0, ASRange, min, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, ASRange, max, ASN1_INTEGER),
};

// Neither alternative needs a context tag, because an INTEGER and a SEQUENCE already differ in
// their universal tags. The same holds for NULL and SEQUENCE in the choice below.
const ASN1_TEMPLATE kIdOrRangeChoice[] = {
    KRVN_ASN1_TT(0, 0, ASIdOrRange, u.id, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, ASIdOrRange, u.range, ASRange),
};

const ASN1_TEMPLATE kChoiceFields[] = {
    KRVN_ASN1_TT(0, 0, ASIdentifierChoice, u.inherit, ASN1_NULL),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, ASIdentifierChoice, u.asIdsOrRanges, ASIdOrRange),
};

// Both parts have the same type and both are optional, so only the explicit tags 0 and 1 tell AS
// numbers from routing domain identifiers.
const ASN1_TEMPLATE kIdentifiersFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 0, ASIdentifiers, asnum,
                 ASIdentifierChoice),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL, 1, ASIdentifiers, rdi,
                 ASIdentifierChoice),
};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(ASRange, ASRange, kRangeFields, nullptr)
KRVN_ITEM_FUNCS(ASRange)

KRVN_ASN1_CHOICE_ITEM(ASIdOrRange, ASIdOrRange, type, kIdOrRangeChoice, nullptr)
KRVN_ITEM_FUNCS(ASIdOrRange)

KRVN_ASN1_CHOICE_ITEM(ASIdentifierChoice, ASIdentifierChoice, type, kChoiceFields, nullptr)
KRVN_ITEM_FUNCS(ASIdentifierChoice)

KRVN_ASN1_SEQUENCE_ITEM(ASIdentifiers, ASIdentifiers, kIdentifiersFields, nullptr)
KRVN_ITEM_FUNCS(ASIdentifiers)

namespace {

constexpr const char *kCanonizeFunc = "ASIdentifierChoice_canonize";
constexpr const char *kIsCanonicalFunc = "ASIdentifierChoice_is_canonical";

// Returns the address of the slot, not its content, so that the add functions can fill a slot that
// is still empty. An unknown which gives null, as does a null asid.
ASIdentifierChoice **choice_of(ASIdentifiers *asid, int which) {
  if (asid == nullptr) return nullptr;
  switch (which) {
    case V3_ASID_ASNUM:
      return &asid->asnum;
    case V3_ASID_RDI:
      return &asid->rdi;
    default:
      return nullptr;
  }
}

int choice_inherits(const ASIdentifierChoice *choice) {
  return choice != nullptr && choice->type == ASIdentifierChoice_inherit;
}

// Null covers both an absent choice and an inherited one; a caller that must tell them apart has
// to test for that separately.
ASIdOrRanges *choice_list(const ASIdentifierChoice *choice) {
  if (choice == nullptr || choice->type != ASIdentifierChoice_asIdsOrRanges) return nullptr;
  return choice->u.asIdsOrRanges;
}

// Gives both kinds of entry the same shape: the number 5 yields 5 as minimum and maximum, through
// the same pointer. The integers stay owned by aor, so callers must not free them. The result is 0
// when a bound is missing or the type is unknown.
int extract_min_max(const ASIdOrRange *aor, ASN1_INTEGER **min, ASN1_INTEGER **max) {
  if (aor == nullptr) return 0;
  switch (aor->type) {
    case ASIdOrRange_id:
      *min = *max = aor->u.id;
      return *min != nullptr;
    case ASIdOrRange_range:
      if (aor->u.range == nullptr) return 0;
      *min = aor->u.range->min;
      *max = aor->u.range->max;
      return *min != nullptr && *max != nullptr;
    default:
      return 0;
  }
}

// Orders by lower bound, and two ranges with the same lower bound by their upper one. A number and
// a range that start alike compare equal, which does no harm: they overlap, and canonizing refuses
// them in either order.
int id_or_range_cmp(const ASIdOrRange *const *pa, const ASIdOrRange *const *pb) {
  const ASIdOrRange *a = *pa;
  const ASIdOrRange *b = *pb;
  const ASN1_INTEGER *a_first = a->type == ASIdOrRange_id ? a->u.id : a->u.range->min;
  const ASN1_INTEGER *b_first = b->type == ASIdOrRange_id ? b->u.id : b->u.range->min;
  const int r = ASN1_INTEGER_cmp(a_first, b_first);
  if (r != 0 || a->type != ASIdOrRange_range || b->type != ASIdOrRange_range) return r;
  return ASN1_INTEGER_cmp(a->u.range->max, b->u.range->max);
}

// a + 1 as a new integer, the failure recorded for func; null on failure.
ASN1_INTEGER *plus_one(const ASN1_INTEGER *a, const char *func) {
  // The sum is formed as a BIGNUM because the integers have no fixed width: 4294967295 becomes
  // 4294967296 instead of wrapping to 0.
  BIGNUM *bn = ASN1_INTEGER_to_BN(a, nullptr);
  if (bn == nullptr || !BN_add_word(bn, 1)) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509V3, ERR_R_BN_LIB);
    BN_free(bn);
    return nullptr;
  }
  ASN1_INTEGER *r = BN_to_ASN1_INTEGER(bn, nullptr);
  BN_free(bn);
  if (r == nullptr) KRVN_RAISE_FOR(func, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
  return r;
}

int inverted(const ASIdOrRange *aor) {
  return aor->type == ASIdOrRange_range &&
         ASN1_INTEGER_cmp(aor->u.range->min, aor->u.range->max) > 0;
}

// Canonical means ascending entries, no inverted range, and at least one unused number between
// neighbours: 1-3 and 5 pass, 1-3 and 4 do not, since they should be 1-4. An absent or inherited
// choice passes, an empty list fails. The list is only read, not repaired.
int ASIdentifierChoice_is_canonical(const ASIdentifierChoice *choice) {
  if (choice == nullptr || choice->type == ASIdentifierChoice_inherit) return 1;
  const ASIdOrRanges *list = choice_list(choice);
  if (list == nullptr || sk_ASIdOrRange_num(list) == 0) return 0;
  for (int i = 0; i < sk_ASIdOrRange_num(list) - 1; ++i) {
    const ASIdOrRange *a = sk_ASIdOrRange_value(list, i);
    const ASIdOrRange *b = sk_ASIdOrRange_value(list, i + 1);
    ASN1_INTEGER *a_min, *a_max, *b_min, *b_max;
    if (!extract_min_max(a, &a_min, &a_max) || !extract_min_max(b, &b_min, &b_max)) return 0;
    if (ASN1_INTEGER_cmp(a_min, b_min) >= 0 || ASN1_INTEGER_cmp(a_min, a_max) > 0 ||
        ASN1_INTEGER_cmp(b_min, b_max) > 0)
      return 0;
    ASN1_INTEGER *next = plus_one(a_max, kIsCanonicalFunc);
    if (next == nullptr) return 0;
    const int gap = ASN1_INTEGER_cmp(next, b_min) < 0;
    ASN1_INTEGER_free(next);
    if (!gap) return 0;
  }
  const ASIdOrRange *last = sk_ASIdOrRange_value(list, sk_ASIdOrRange_num(list) - 1);
  // The loop looks at entries in pairs, so a list with a single range has not had its bounds
  // compared yet.
  if (last->type == ASIdOrRange_range) {
    ASN1_INTEGER *min, *max;
    if (!extract_min_max(last, &min, &max) || ASN1_INTEGER_cmp(min, max) > 0) return 0;
  }
  return 1;
}

// b's maximum, taken out of b so that freeing b leaves it alone.
ASN1_INTEGER *take_max(ASIdOrRange *b) {
  ASN1_INTEGER *max;
  if (b->type == ASIdOrRange_id) {
    max = b->u.id;
    b->u.id = nullptr;
  } else {
    max = b->u.range->max;
    b->u.range->max = nullptr;
  }
  return max;
}

// Sorts the list in place, then joins neighbours that touch. For 5, 1-3, 4 the sorted list is 1-3,
// 4, 5; the first step makes 1-4, 5 and the second 1-5. Overlaps are errors and are not merged. A
// failure can leave the list sorted and partly joined, so the caller should not go on using it as
// canonical.
int ASIdentifierChoice_canonize(ASIdentifierChoice *choice) {
  if (choice == nullptr || choice->type == ASIdentifierChoice_inherit) return 1;
  ASIdOrRanges *list = choice_list(choice);
  if (list == nullptr || sk_ASIdOrRange_num(list) == 0) {
    KRVN_RAISE_FOR(kCanonizeFunc, ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR);
    return 0;
  }
  sk_ASIdOrRange_sort(list);
  for (int i = 0; i < sk_ASIdOrRange_num(list) - 1;) {
    ASIdOrRange *a = sk_ASIdOrRange_value(list, i);
    ASIdOrRange *b = sk_ASIdOrRange_value(list, i + 1);
    ASN1_INTEGER *a_min, *a_max, *b_min, *b_max;
    if (!extract_min_max(a, &a_min, &a_max) || !extract_min_max(b, &b_min, &b_max)) return 0;
    if (ASN1_INTEGER_cmp(a_min, b_min) > 0 || inverted(a) || inverted(b)) return 0;
    // After sorting, an overlap shows as a maximum that reaches the next minimum: 1-5 and 5-9
    // share 5. A number given twice is refused by the same test.
    if (ASN1_INTEGER_cmp(a_max, b_min) >= 0) {
      KRVN_RAISE_FOR(kCanonizeFunc, ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR);
      return 0;
    }
    ASN1_INTEGER *next = plus_one(a_max, kCanonizeFunc);
    if (next == nullptr) return 0;
    const int touch = ASN1_INTEGER_cmp(next, b_min) == 0;
    ASN1_INTEGER_free(next);
    if (!touch) {
      ++i;
      continue;
    }
    if (a->type == ASIdOrRange_id) {
      ASRange *r = ASRange_new();
      if (r == nullptr) return 0;
      // The new range comes with integers of its own, which must go before a's number and b's
      // maximum are moved in.
      ASN1_INTEGER_free(r->min);
      ASN1_INTEGER_free(r->max);
      // The integer is moved, not copied. Changing the type and overwriting the union just below
      // makes the range its only owner.
      r->min = a->u.id;
      r->max = take_max(b);
      a->type = ASIdOrRange_range;
      a->u.range = r;
    } else {
      ASN1_INTEGER_free(a->u.range->max);
      a->u.range->max = take_max(b);
    }
    // b leaves the list before it is freed, so the list holds no dangling entry. The index i is
    // not advanced, because the widened a must now be compared with the entry that has moved up
    // behind it.
    sk_ASIdOrRange_delete(list, i + 1);
    ASIdOrRange_free(b);
  }
  const ASIdOrRange *last = sk_ASIdOrRange_value(list, sk_ASIdOrRange_num(list) - 1);
  if (inverted(last)) return 0;
  // A last pass over the result ensures that success here implies the form the containment checks
  // rely on.
  return ASIdentifierChoice_is_canonical(choice);
}

// Whether every entry of child lies within parent; both canonical.
int asid_contains(const ASIdOrRanges *parent, const ASIdOrRanges *child) {
  // A null child asks for nothing and so fits in any parent, even a null one.
  if (child == nullptr || child == parent) return 1;
  if (parent == nullptr) return 0;
  // p moves only forward across the whole walk. Both lists ascend, so a parent entry that ends
  // before this child entry also ends before the later ones, and one pass over each list is
  // enough.
  int p = 0;
  for (int c = 0; c < sk_ASIdOrRange_num(child); ++c) {
    ASN1_INTEGER *c_min, *c_max, *p_min = nullptr, *p_max;
    if (!extract_min_max(sk_ASIdOrRange_value(child, c), &c_min, &c_max)) return 0;
    for (;; ++p) {
      if (p >= sk_ASIdOrRange_num(parent)) return 0;
      if (!extract_min_max(sk_ASIdOrRange_value(parent, p), &p_min, &p_max)) return 0;
      if (ASN1_INTEGER_cmp(p_max, c_max) >= 0) break;
    }
    // p is now the first parent entry that reaches c_max, and it must also start early enough.
    // Canonical neighbours have a gap between them, so two parent entries cannot cover one child
    // entry together: with parent 1-4, 6-9 and child 4-6, p stops at 6-9, and 6 > 4 means failure.
    if (ASN1_INTEGER_cmp(p_min, c_min) > 0) return 0;
  }
  return 1;
}

// Writes the title, then one line for each entry, two columns further in. Returns 0 for an unknown
// type or a failed conversion; what was printed up to then stays in the output.
int i2r_choice(BIO *out, const ASIdentifierChoice *choice, int indent, const char *title) {
  BIO_printf(out, "%*s%s:\n", indent, "", title);
  if (choice->type == ASIdentifierChoice_inherit) {
    BIO_printf(out, "%*sinherit\n", indent + 2, "");
    return 1;
  }
  if (choice->type != ASIdentifierChoice_asIdsOrRanges) return 0;
  for (int i = 0; i < sk_ASIdOrRange_num(choice->u.asIdsOrRanges); ++i) {
    const ASIdOrRange *aor = sk_ASIdOrRange_value(choice->u.asIdsOrRanges, i);
    char *s;
    switch (aor->type) {
      case ASIdOrRange_id:
        if ((s = i2s_ASN1_INTEGER(nullptr, aor->u.id)) == nullptr) return 0;
        BIO_printf(out, "%*s%s\n", indent + 2, "", s);
        KRVN_free(s);
        break;
      case ASIdOrRange_range:
        if ((s = i2s_ASN1_INTEGER(nullptr, aor->u.range->min)) == nullptr) return 0;
        BIO_printf(out, "%*s%s-", indent + 2, "", s);
        KRVN_free(s);
        if ((s = i2s_ASN1_INTEGER(nullptr, aor->u.range->max)) == nullptr) return 0;
        BIO_printf(out, "%s\n", s);
        KRVN_free(s);
        break;
      default:
        return 0;
    }
  }
  return 1;
}

constexpr const char *const kDigits = "0123456789";

// Returns a count rather than a pointer, because the range parser works with offsets into the
// value.
size_t skip_blanks(const char *s) { return std::strspn(s, " \t"); }

}  // namespace

// Asking for inheritance twice succeeds without a change, but a choice that already holds a list
// is refused, since one choice cannot be both.
extern "C" int X509v3_asid_add_inherit(ASIdentifiers *asid, int which) {
  ASIdentifierChoice **choice = choice_of(asid, which);
  if (choice == nullptr) return 0;
  if (*choice != nullptr) return choice_inherits(*choice);
  ASIdentifierChoice *made = ASIdentifierChoice_new();
  // The new choice goes into asid only when complete, so a failed allocation leaves the slot
  // empty.
  if (made == nullptr || (made->u.inherit = ASN1_NULL_new()) == nullptr) {
    ASIdentifierChoice_free(made);
    return 0;
  }
  made->type = ASIdentifierChoice_inherit;
  *choice = made;
  return 1;
}

// Adds a single number when max is null, otherwise a range. On success asid owns the integers;
// when 0 is returned they still belong to the caller. Neither the order of the bounds nor overlap
// with earlier entries is checked, so the list needs canonizing once the last entry is in.
extern "C" int X509v3_asid_add_id_or_range(ASIdentifiers *asid, int which, ASN1_INTEGER *min,
                                           ASN1_INTEGER *max) {
  ASIdentifierChoice **choice = choice_of(asid, which);
  if (choice == nullptr || min == nullptr) return 0;
  if (*choice == nullptr) {
    ASIdentifierChoice *made = ASIdentifierChoice_new();
    // The comparison function is attached at creation because the sort in canonizing depends on
    // it.
    if (made == nullptr || (made->u.asIdsOrRanges = sk_ASIdOrRange_new(id_or_range_cmp)) == nullptr) {
      ASIdentifierChoice_free(made);
      return 0;
    }
    made->type = ASIdentifierChoice_asIdsOrRanges;
    *choice = made;
  } else if ((*choice)->type != ASIdentifierChoice_asIdsOrRanges ||
             (*choice)->u.asIdsOrRanges == nullptr) {
    return 0;
  }
  ASIdOrRanges *list = (*choice)->u.asIdsOrRanges;
  ASIdOrRange *aor = ASIdOrRange_new();
  if (aor == nullptr) return 0;
  if (max == nullptr) {
    aor->type = ASIdOrRange_id;
    aor->u.id = min;
  } else {
    aor->type = ASIdOrRange_range;
    aor->u.range = ASRange_new();
    if (aor->u.range == nullptr) {
      ASIdOrRange_free(aor);
      return 0;
    }
    // The bounds that came with the new range are released first, as the caller's integers replace
    // them.
    ASN1_INTEGER_free(aor->u.range->min);
    ASN1_INTEGER_free(aor->u.range->max);
    aor->u.range->min = min;
    aor->u.range->max = max;
  }
  if (!sk_ASIdOrRange_push(list, aor)) {
    // The integers stay the caller's when they could not be added.
    if (max == nullptr) {
      aor->u.id = nullptr;
    } else {
      aor->u.range->min = nullptr;
      aor->u.range->max = nullptr;
    }
    ASIdOrRange_free(aor);
    return 0;
  }
  return 1;
}

extern "C" int X509v3_asid_inherits(ASIdentifiers *asid) {
  return asid != nullptr && (choice_inherits(asid->asnum) || choice_inherits(asid->rdi));
}

extern "C" int X509v3_asid_is_canonical(ASIdentifiers *asid) {
  return asid == nullptr || (ASIdentifierChoice_is_canonical(asid->asnum) &&
                             ASIdentifierChoice_is_canonical(asid->rdi));
}

// The AS numbers come first; if they fail, the routing domain identifiers are left as they were.
extern "C" int X509v3_asid_canonize(ASIdentifiers *asid) {
  if (asid == nullptr) return 1;
  return ASIdentifierChoice_canonize(asid->asnum) && ASIdentifierChoice_canonize(asid->rdi);
}

// Whether a lies within b. An inherited part names no actual numbers, so there is nothing to
// compare and the answer is 0, unless a is null or the same object as b.
extern "C" int X509v3_asid_subset(ASIdentifiers *a, ASIdentifiers *b) {
  if (a == nullptr || a == b) return 1;
  if (b == nullptr) return 0;
  if (X509v3_asid_inherits(a) || X509v3_asid_inherits(b)) return 0;
  // A part that a lacks needs no cover, while a part that a has and b lacks cannot be covered.
  if (a->asnum != nullptr &&
      (b->asnum == nullptr || !asid_contains(choice_list(b->asnum), choice_list(a->asnum))))
    return 0;
  if (a->rdi != nullptr &&
      (b->rdi == nullptr || !asid_contains(choice_list(b->rdi), choice_list(a->rdi))))
    return 0;
  return 1;
}

// Each pair adds one entry: "AS" or "RDI" picks the list, and the value is "inherit", a number or
// a range. The integers being read live in min and max outside the loop, so that the shared exit
// can free them after a failure at any point.
extern "C" void *v2i_ASIdentifiers(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                   KORVANE_STACK_OF(CONF_VALUE) *values) {
  (void)method;
  (void)ctx;
  ASIdentifiers *asid = ASIdentifiers_new();
  if (asid == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_X509V3_LIB);
    return nullptr;
  }
  ASN1_INTEGER *min = nullptr;
  ASN1_INTEGER *max = nullptr;
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE *val = sk_CONF_VALUE_value(values, i);
    // The empty string stands in for a missing value only to keep the error messages printable;
    // the missing value itself is refused after the name has been checked.
    const char *value = val->value != nullptr ? val->value : "";
    int which;
    if (v3_name_cmp(val->name, "AS") == 0) {
      which = V3_ASID_ASNUM;
    } else if (v3_name_cmp(val->name, "RDI") == 0) {
      which = V3_ASID_RDI;
    } else {
      ERR_raise_data(ERR_LIB_X509V3, X509V3_R_EXTENSION_NAME_ERROR, "name=%s, value=%s",
                     val->name, value);
      goto err;
    }
    if (val->value == nullptr) {
      ERR_raise(ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR);
      goto err;
    }
    if (std::strcmp(value, "inherit") == 0) {
      if (!X509v3_asid_add_inherit(asid, which)) {
        ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_INHERITANCE, "name=%s, value=%s",
                       val->name, value);
        goto err;
      }
      continue;
    }
    {
      const size_t i1 = std::strspn(value, kDigits);
      // Digits up to the end mean a single number, and max stays null to say so.
      if (value[i1] == '\0') {
        if (!X509V3_get_value_int(val, &min)) {
          ERR_raise(ERR_LIB_X509V3, ERR_R_X509V3_LIB);
          goto err;
        }
      } else {
        // For "5 - 9" the digits end at i1 = 1, and skipping the blank puts i2 on the dash at 2.
        // Past the dash and the next blank i2 is 4, where the second number starts, and i3 = 5
        // must be the end of the text.
        size_t i2 = i1 + skip_blanks(value + i1);
        if (value[i2] != '-') {
          ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_ASNUMBER, "name=%s, value=%s",
                         val->name, value);
          goto err;
        }
        ++i2;
        i2 += skip_blanks(value + i2);
        const size_t i3 = i2 + std::strspn(value + i2, kDigits);
        if (value[i3] != '\0') {
          ERR_raise_data(ERR_LIB_X509V3, X509V3_R_INVALID_ASRANGE, "name=%s, value=%s",
                         val->name, value);
          goto err;
        }
        // The first number needs a terminated copy because more text follows it; the second runs
        // to the end of the value and can be converted in place.
        char *first = KRVN_strndup(value, i1);
        if (first == nullptr) goto err;
        min = s2i_ASN1_INTEGER(nullptr, first);
        KRVN_free(first);
        max = s2i_ASN1_INTEGER(nullptr, value + i2);
        if (min == nullptr || max == nullptr) {
          ERR_raise(ERR_LIB_X509V3, ERR_R_X509V3_LIB);
          goto err;
        }
        // Canonizing would also refuse a reversed range such as 9-5, but without recording an
        // error, so it is reported here.
        if (ASN1_INTEGER_cmp(min, max) > 0) {
          ERR_raise(ERR_LIB_X509V3, X509V3_R_EXTENSION_VALUE_ERROR);
          goto err;
        }
      }
    }
    if (!X509v3_asid_add_id_or_range(asid, which, min, max)) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_X509V3_LIB);
      goto err;
    }
    // The entries own the integers now. Clearing the pointers keeps the error exit from freeing
    // them again, and a max left over from a range would turn the next single number into a range.
    min = max = nullptr;
  }
  // Done once at the end, because the pairs may come in any order and neighbours may still have to
  // be joined.
  if (!X509v3_asid_canonize(asid)) goto err;
  return asid;
err:
  ASN1_INTEGER_free(min);
  ASN1_INTEGER_free(max);
  ASIdentifiers_free(asid);
  return nullptr;
}

extern "C" int i2r_ASIdentifiers(const X509V3_EXT_METHOD *method, void *ext, BIO *out,
                                 int indent) {
  (void)method;
  // The two parts are independent; an absent one prints nothing, not even its title.
  const auto *asid = static_cast<const ASIdentifiers *>(ext);
  if (asid->asnum != nullptr && !i2r_choice(out, asid->asnum, indent, "Autonomous System Numbers"))
    return 0;
  if (asid->rdi != nullptr && !i2r_choice(out, asid->rdi, indent, "Routing Domain Identifiers"))
    return 0;
  return 1;
}

namespace {

using krvn::resource::set_error;
using krvn::resource::tell;

// One choice's state on the way up: the list the next issuer must cover,
// or the mark that the child inherits it.
struct Climb {
  // Null with inherit unset means that the choice was absent, so there is nothing for an issuer to
  // cover.
  const ASIdOrRanges *child = nullptr;
  bool inherit = false;

  explicit Climb(const ASIdentifierChoice *start)
      : child(choice_list(start)), inherit(choice_inherits(start) != 0) {}

  // Steps to issuer choice p; *report when the child is not within it.
  void step(const ASIdentifierChoice *p, bool *report) {
    *report = false;
    if (p == nullptr) {
      // The state is cleared after the report, so that the same gap is not reported again at the
      // next issuer that lacks this choice.
      if (child != nullptr) {
        *report = true;
        child = nullptr;
        inherit = false;
      }
      return;
    }
    const ASIdOrRanges *list = choice_list(p);
    // An issuer that itself inherits states no numbers, so the child's list is carried up
    // unchanged and compared with the next issuer.
    if (list == nullptr) return;
    // From here on the issuer's list is the one to cover. That is enough because containment
    // carries over: what fits in this list also fits in whatever contains it. An inheriting child
    // simply takes the issuer's list. After a failed test the old child stays in place.
    if (inherit || asid_contains(list, child)) {
      child = list;
      inherit = false;
      return;
    }
    *report = true;
  }
};

// Walks from the start of the chain up to its last certificate. With ext given, that is the child
// and certificate 0 is its first issuer; otherwise certificate 0 supplies the child and the walk
// starts at 1. Returns 1 if nothing was found, otherwise the answer to the last finding, and stops
// at the first answer of 0.
int asid_validate_path_internal(const krvn_resource_reporter *rep,
                                KORVANE_STACK_OF(X509) *chain, ASIdentifiers *ext) {
  const int n = sk_X509_num(chain);
  // Either a reporter or an explicit ext is required, and a reporter must have its callback, since
  // findings are passed through it.
  if (n <= 0 || (rep == nullptr && ext == nullptr) || (rep != nullptr && rep->report == nullptr)) {
    set_error(rep, kResourceErrUnspecified);
    return 0;
  }
  krvn::resource::ChainValues ids(chain, kNidAsIdentifiers, ASIdentifiers_it());
  if (!ids.ok()) {
    set_error(rep, kResourceErrOutOfMemory);
    return 0;
  }
  int ret = 1;
  // Every finding goes to the reporter; its answer is the result so far.
  auto finding = [&](int error, int depth, X509 *cert) {
    ret = tell(rep, error, depth, cert);
    return ret != 0;
  };
  X509 *x = nullptr;
  ASIdentifiers *child = ext;
  ASIdentifiers *x_ids = nullptr;
  // A depth of -1 with a null x marks findings about ext, which belongs to no certificate in the
  // chain.
  int depth = -1;
  int i = 0;
  if (child == nullptr) {
    x = sk_X509_value(chain, 0);
    child = x_ids = static_cast<ASIdentifiers *>(ids.at(0));
    // A first certificate without the extension claims no resources, so there is nothing to check
    // further up.
    if (child == nullptr) return 1;
    depth = 0;
    i = 1;
  }
  // The containment walk relies on sorted entries with gaps, so the form is checked before any
  // comparison.
  if (!X509v3_asid_is_canonical(child) && !finding(kResourceErrInvalidExtension, depth, x))
    return 0;
  Climb as(child->asnum);
  Climb rdi(child->rdi);
  for (; i < n; ++i) {
    x = sk_X509_value(chain, i);
    if (x == nullptr) {
      set_error(rep, kResourceErrUnspecified);
      return 0;
    }
    x_ids = static_cast<ASIdentifiers *>(ids.at(i));
    if (x_ids == nullptr) {
      // An issuer without the extension cannot cover a list. Unlike in step(), the child lists are
      // kept, so if the reporter lets the walk go on, the next issuer is still measured against
      // them.
      if ((as.child != nullptr || rdi.child != nullptr) && !finding(kResourceErrNotSubset, i, x))
        return 0;
      continue;
    }
    if (!X509v3_asid_is_canonical(x_ids) && !finding(kResourceErrInvalidExtension, i, x))
      return 0;
    bool report;
    as.step(x_ids->asnum, &report);
    if (report && !finding(kResourceErrNotSubset, i, x)) return 0;
    rdi.step(x_ids->rdi, &report);
    if (report && !finding(kResourceErrNotSubset, i, x)) return 0;
  }
  // A trust anchor has no issuer to inherit from.
  if (x_ids != nullptr) {
    // x_ids is still the value of the last certificate, also when the chain has just one and the
    // loop did not run. The depth n is one past its index, as though a further issuer had been
    // asked for.
    if (choice_inherits(x_ids->asnum) && !finding(kResourceErrNotSubset, n, x)) return 0;
    if (choice_inherits(x_ids->rdi) && !finding(kResourceErrNotSubset, n, x)) return 0;
  }
  return ret;
}

}  // namespace

int krvn_asid_validate_chain(const krvn_resource_reporter *rep, KORVANE_STACK_OF(X509) *chain,
                             ASIdentifiers *ext) {
  return asid_validate_path_internal(rep, chain, ext);
}

// Checks ext against the chain without a reporter, so the outcome is only the return value. A null
// ext asks for nothing and passes even with an empty chain. Unless allow_inheritance is set, an
// ext that inherits either part is refused before the walk.
extern "C" int X509v3_asid_validate_resource_set(KORVANE_STACK_OF(X509) *chain,
                                                 ASIdentifiers *ext, int allow_inheritance) {
  if (ext == nullptr) return 1;
  if (sk_X509_num(chain) <= 0) return 0;
  if (!allow_inheritance && X509v3_asid_inherits(ext)) return 0;
  return asid_validate_path_internal(nullptr, chain, ext);
}

extern const X509V3_EXT_METHOD krvn_v3_asid = {
    kNidAsIdentifiers, 0,       ASIdentifiers_it, nullptr,           nullptr,           nullptr, nullptr,
    nullptr,           nullptr, nullptr,          v2i_ASIdentifiers, i2r_ASIdentifiers, nullptr, nullptr};
