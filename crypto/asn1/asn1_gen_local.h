// What the generator-string parser and its value conversion share, and the
// interface through which SEQUENCE and SET strings reach their sections.
#ifndef QUORIX_CRYPTO_ASN1_ASN1_GEN_LOCAL_H
#define QUORIX_CRYPTO_ASN1_ASN1_GEN_LOCAL_H

#include <cstddef>

#include "include/korvane/asn1.h"

// A source of configuration sections: `get` gives a section's lines (an
// opaque handle, null when there is no such section), `count` and `value`
// read its lines in order (the names are not needed), `release` gives the
// handle back.
struct krvn_asn1_gen_sections {
  void *arg;
  void *(*get)(void *arg, const char *name);
  int (*count)(void *arg, void *section);
  const char *(*value)(void *arg, void *section, int index);
  void (*release)(void *arg, void *section);
};

// How deep generated values may nest.
constexpr int kAsn1GenMaxDepth = 50;

extern "C" {
// Generates the value of `str`; sections come from `sections` (null: no
// configuration). A structural error is recorded as an ASN.1 reason.
ASN1_TYPE *krvn_asn1_generate(const char *str, const krvn_asn1_gen_sections *sections);
}

// The recursive generator: *perr receives a structural error code.
ASN1_TYPE *krvn_asn1_generate_at(const char *str, const krvn_asn1_gen_sections *sections,
                                 int depth, int *perr);
// The value of one type element: its argument converted in the given
// format (1 ASCII, 2 UTF8, 3 HEX, 4 BITLIST).
ASN1_TYPE *krvn_asn1_gen_value(const char *str, int format, int utype);
// A SEQUENCE (16) or SET (17) of the generated lines of a section.
ASN1_TYPE *krvn_asn1_gen_multi(int utype, const char *section,
                               const krvn_asn1_gen_sections *sections, int depth, int *perr);

namespace krvn::asn1 {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Splits `list` at `sep`, trims blanks around each element and calls
// cb(start, length) for it; an empty element is passed as (nullptr, 0).
// Stops at the first result below 1 and returns it; 1 when every element
// was accepted.
template <class F>
int split_list(const char *list, char sep, F &&cb) {
  const char *p = list;
  for (;;) {
    while (is_blank(*p)) p++;
    const char *end = p;
    while (*end != '\0' && *end != sep) end++;
    const char *last = end;
    while (last > p && is_blank(last[-1])) last--;
    const size_t len = static_cast<size_t>(last - p);
    const int r = len == 0 ? cb(static_cast<const char *>(nullptr), size_t{0}) : cb(p, len);
    if (r < 1) return r;
    if (*end == '\0') return 1;
    p = end + 1;
  }
}

}  // namespace krvn::asn1

#endif
