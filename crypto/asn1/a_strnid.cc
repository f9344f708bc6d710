// Strings for attribute values: the table of allowed types and sizes per
// object, the rows configuration adds to it, and the global mask that
// limits the types every opener's strings may take.
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "include/internal/bsearch.h"
#include "include/internal/err.h"
#include "runtime/runtime.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/stack.h"

namespace {

// Decides which string types and sizes an attribute value may have, then builds the value by that
// rule. A lookup by nid tries the rows added at run time first and falls back to the sorted
// built-in table, so an added row hides the built-in one with the same nid. ASN1_STRING_set_by_NID
// takes the row's mask, narrows it by the global mask unless the row carries STABLE_NO_MASK, and
// passes it with the size limits to the mbstring copier. The global mask and the stack of added
// rows are the shared state, and cleanup drops that stack.
constexpr unsigned long kMaskT61 = 0x4;
constexpr unsigned long kMaskIa5 = 0x10;
constexpr unsigned long kMaskBmp = 0x800;
constexpr unsigned long kMaskUtf8 = 0x2000;
constexpr unsigned long kAllTypes = 0xFFFFFFFFUL;

// Sorted by nid: looked up by binary search.
constexpr ASN1_STRING_TABLE kBuiltinTable[] = {
    {13, 1, 64, DIRSTRING_TYPE, 0},                // commonName
    {14, 2, 2, 0x2, STABLE_NO_MASK},               // countryName
    {15, 1, 128, DIRSTRING_TYPE, 0},               // localityName
    {16, 1, 128, DIRSTRING_TYPE, 0},               // stateOrProvinceName
    {17, 1, 64, DIRSTRING_TYPE, 0},                // organizationName
    {18, 1, 64, DIRSTRING_TYPE, 0},                // organizationalUnitName
    {48, 1, 128, kMaskIa5, STABLE_NO_MASK},        // emailAddress
    {49, 1, -1, 0x2816, 0},                        // unstructuredName
    {54, 1, -1, 0x2816, 0},                        // challengePassword
    {55, 1, -1, DIRSTRING_TYPE, 0},                // unstructuredAddress
    {99, 1, 32768, DIRSTRING_TYPE, 0},             // givenName
    {100, 1, 32768, DIRSTRING_TYPE, 0},            // surname
    {101, 1, 32768, DIRSTRING_TYPE, 0},            // initials
    {105, 1, 64, 0x2, STABLE_NO_MASK},             // serialNumber
    {156, -1, -1, kMaskBmp, STABLE_NO_MASK},       // friendlyName
    {173, 1, 32768, DIRSTRING_TYPE, 0},            // name
    {174, -1, -1, 0x2, STABLE_NO_MASK},            // dnQualifier
    {391, 1, -1, kMaskIa5, STABLE_NO_MASK},        // domainComponent
    {417, -1, -1, kMaskBmp, STABLE_NO_MASK},       // CSPName
    {460, 1, 256, kMaskIa5, STABLE_NO_MASK},       // rfc822Mailbox
    {957, 2, 2, 0x2, STABLE_NO_MASK},              // jurisdictionCountryName
    {1004, 1, 12, 0x1, STABLE_NO_MASK},            // INN
    {1005, 1, 13, 0x1, STABLE_NO_MASK},            // OGRN
    {1006, 1, 11, 0x1, STABLE_NO_MASK},            // SNILS
    {1090, 3, 3, 0x2, STABLE_NO_MASK},             // countryCode3c
    {1091, 3, 3, 0x1, STABLE_NO_MASK},             // countryCode3n
    {1092, 0, -1, kMaskUtf8, STABLE_NO_MASK},      // dnsName
    {1208, 1, 128, kMaskUtf8, STABLE_NO_MASK},     // id-on-SmtpUTF8Mailbox
};

constexpr int kBuiltinCount = static_cast<int>(sizeof kBuiltinTable / sizeof kBuiltinTable[0]);

// The starting value equals what "utf8only" sets. The keyword "default" does not restore it, since
// that one allows all types.
KRVN_GLOBAL(static, unsigned long, global_mask, kMaskUtf8);
KRVN_GLOBAL(static, KORVANE_STACK *, stable, nullptr);

int table_cmp(const void *a, const void *b) {
  const int na = static_cast<const ASN1_STRING_TABLE *>(a)->nid;
  const int nb = static_cast<const ASN1_STRING_TABLE *>(b)->nid;
  // Compares instead of subtracting, because na - nb could overflow an int for values far apart.
  return na < nb ? -1 : (na > nb ? 1 : 0);
}

// The stack hands its comparison the addresses of two element slots.
int sk_table_cmp(const void *a, const void *b) {
  // One more dereference than table_cmp needs: the stack stores row pointers, while the built-in
  // array stores the rows themselves.
  return table_cmp(*static_cast<const ASN1_STRING_TABLE *const *>(a),
                   *static_cast<const ASN1_STRING_TABLE *const *>(b));
}

void st_free(void *p) {
  auto *row = static_cast<ASN1_STRING_TABLE *>(p);
  // Rows made by ASN1_STRING_TABLE_add carry the flag. Clearing it on such a row would leave the
  // row unfreed at cleanup.
  if ((row->flags & STABLE_FLAGS_MALLOC) != 0) KRVN_free(row);
}

ASN1_STRING_TABLE *find_added(int nid) {
  KORVANE_STACK *st = KRVN_G(stable);
  if (st == nullptr) return nullptr;
  ASN1_STRING_TABLE key{};
  key.nid = nid;
  // New rows are pushed at the end, so the stack is sorted before the search. Only the row
  // pointers move; a row keeps its address.
  KORVANE_sk_sort(st);
  const int idx = KORVANE_sk_find(st, &key);
  if (idx < 0) return nullptr;
  return static_cast<ASN1_STRING_TABLE *>(KORVANE_sk_value(st, idx));
}

const ASN1_STRING_TABLE *find_builtin(int nid) {
  // Only nid is set in the key because table_cmp reads nothing else.
  ASN1_STRING_TABLE key{};
  key.nid = nid;
  return static_cast<const ASN1_STRING_TABLE *>(
      krvn_bsearch(&key, kBuiltinTable, kBuiltinCount, static_cast<int>(sizeof(ASN1_STRING_TABLE)),
                   table_cmp, 0));
}

}  // namespace

extern "C" {

void ASN1_STRING_set_default_mask(unsigned long mask) { KRVN_G(global_mask) = mask; }

unsigned long ASN1_STRING_get_default_mask(void) { return KRVN_G(global_mask); }

// Returns 1 after setting the mask. A null p is not accepted, and on an unknown keyword or a bad
// number the old mask stays in force.
int ASN1_STRING_set_default_mask_asc(const char *p) {
  unsigned long mask = 0;
  if (strncmp(p, "MASK:", 5) == 0) {
    if (p[5] == '\0') return 0;
    if (KORVANE_strtoul(p + 5, nullptr, 0, &mask) == 0) return 0;
  } else if (strcmp(p, "nombstr") == 0) {
    // Clears 0x800 and 0x2000, so a row mask of 0x2816 is narrowed to 0x16 under this setting.
    mask = kAllTypes & ~(kMaskBmp | kMaskUtf8);
  } else if (strcmp(p, "pkix") == 0) {
    mask = kAllTypes & ~kMaskT61;
  } else if (strcmp(p, "utf8only") == 0) {
    mask = kMaskUtf8;
  } else if (strcmp(p, "default") == 0) {
    mask = kAllTypes;
  } else {
    return 0;
  }
  ASN1_STRING_set_default_mask(mask);
  return 1;
}

ASN1_STRING_TABLE *ASN1_STRING_TABLE_get(int nid) {
  // Configuration may add rows, so it is loaded before the first lookup.
  KORVANE_init_crypto(KORVANE_INIT_LOAD_CONFIG, nullptr);
  if (ASN1_STRING_TABLE *row = find_added(nid)) return row;
  // Built-in rows are handed out read-only in spirit; the type is the
  // interface's.
  return const_cast<ASN1_STRING_TABLE *>(find_builtin(nid));
}

// Adds a row for nid or edits the one added before, in place, so a pointer handed out earlier sees
// the change. Negative sizes and a zero mask or zero flags mean "leave as is". For nid 14 with
// (-1, 3, 0, 0) the built-in row is copied and ends as minsize 2, maxsize 3, mask 0x2, still with
// STABLE_NO_MASK.
int ASN1_STRING_TABLE_add(int nid, long minsize, long maxsize, unsigned long mask,
                          unsigned long flags) {
  if (KRVN_G(stable) == nullptr) {
    KRVN_G(stable) = KORVANE_sk_new(sk_table_cmp);
    KRVN_RAISE_RETURN_IF(KRVN_G(stable) == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, 0);
  }
  ASN1_STRING_TABLE *row = find_added(nid);
  if (row == nullptr) {
    row = static_cast<ASN1_STRING_TABLE *>(KRVN_zalloc(sizeof(ASN1_STRING_TABLE)));
    KRVN_RAISE_RETURN_IF(row == nullptr, ERR_LIB_ASN1, ERR_R_ASN1_LIB, 0);
    if (KORVANE_sk_push(KRVN_G(stable), row) == 0) {
      // The stack did not take the row, so it is still owned here.
      KRVN_free(row);
      KRVN_RAISE_RETURN(ERR_LIB_ASN1, ERR_R_ASN1_LIB, 0);
    }
    // The built-in table is constant, so its row is copied and the copy is changed.
    if (const ASN1_STRING_TABLE *builtin = find_builtin(nid)) {
      *row = *builtin;
      row->flags |= STABLE_FLAGS_MALLOC;
    } else {
      // The zeroed allocation leaves the mask at 0, so a row for an nid without a built-in entry
      // allows no type until a mask is given.
      row->nid = nid;
      row->minsize = -1;
      row->maxsize = -1;
      row->flags = STABLE_FLAGS_MALLOC;
    }
  }
  if (minsize >= 0) row->minsize = minsize;
  if (maxsize >= 0) row->maxsize = maxsize;
  if (mask != 0) row->mask = mask;
  // Replaces the flags instead of adding to them: a copied STABLE_NO_MASK is lost unless the
  // caller passes it again. The malloc flag is put back because st_free depends on it.
  if (flags != 0) row->flags = flags | STABLE_FLAGS_MALLOC;
  return 1;
}

void ASN1_STRING_TABLE_cleanup(void) {
  KORVANE_STACK *tmp = KRVN_G(stable);
  // The global is cleared before the rows are freed, so it never points at a freed stack, and a
  // later add starts a new one. Pointers to added rows are invalid after this call.
  KRVN_G(stable) = nullptr;
  if (tmp == nullptr) return;
  KORVANE_sk_pop_free(tmp, st_free);
}

ASN1_STRING *ASN1_STRING_set_by_NID(ASN1_STRING **out, const unsigned char *in, int inlen,
                                    int inform, int nid) {
  ASN1_STRING *str = nullptr;
  // Without a caller's slot the result goes through the local one, and the return value is the
  // only way to reach the string, so the caller must keep it.
  if (out == nullptr) out = &str;
  const ASN1_STRING_TABLE *tbl = ASN1_STRING_TABLE_get(nid);
  int ret = 0;
  if (tbl != nullptr) {
    unsigned long mask = tbl->mask;
    // With the global mask at 0x2000, a row mask of 0x2816 becomes 0x2000. The countryName mask
    // 0x2 would become 0 and allow nothing, which is why that row opts out.
    if ((tbl->flags & STABLE_NO_MASK) == 0) mask &= KRVN_G(global_mask);
    ret = ASN1_mbstring_ncopy(out, in, inlen, inform, mask, tbl->minsize, tbl->maxsize);
  } else {
    // An nid with no row gets the directory string types under the global mask, with no size
    // limits from a table.
    ret = ASN1_mbstring_copy(out, in, inlen, inform, DIRSTRING_TYPE & KRVN_G(global_mask));
  }
  if (ret <= 0) return nullptr;
  return *out;
}

}  // extern "C"
