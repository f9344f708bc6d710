// One line of an "oid_section": `short = dotted` or `short = long name, dotted`.
// The configuration module hands each line of its section here.
#include <string.h>

#include "include/internal/ctype.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

namespace {

// Splits a configuration value at its last comma into an optional long name and a dotted OID,
// trims the blanks around the name, and registers the result under the short name through
// OBJ_create.
bool is_space(char c) { return krvn_ctype_check(static_cast<unsigned char>(c), CTYPE_MASK_space) != 0; }

}  // namespace

extern "C" int krvn_asn1_oid_line_create(const char *name, const char *value) {
  // Taking the last comma lets a long name hold commas itself: "A, B, 1.2.3" gives the long name
  // "A, B" and the OID "1.2.3".
  const char *comma = value != nullptr ? strrchr(value, ',') : nullptr;
  // When the value carries no long name, the short name serves as both.
  const char *ln = name;
  const char *ostr = value;
  char *lntmp = nullptr;
  bool ok = value != nullptr;
  if (ok && comma != nullptr && comma != value) {
    ostr = comma + 1;
    const char *start = value;
    while (start < comma && is_space(*start)) ++start;
    const char *end = comma;
    while (end > start && is_space(end[-1])) --end;
    // A line with nothing after the comma, or with only blanks before it, is refused.
    if (*ostr == '\0' || start == end) {
      ok = false;
    } else {
      while (is_space(*ostr)) ++ostr;
      lntmp = static_cast<char *>(KRVN_malloc(static_cast<size_t>(end - start) + 1));
      if (lntmp == nullptr) {
        ok = false;
      } else {
        memcpy(lntmp, start, static_cast<size_t>(end - start));
        lntmp[end - start] = '\0';
        ln = lntmp;
      }
    }
  } else if (ok && comma == value) {
    ostr = comma + 1;
  }
  if (ok) ok = OBJ_create(ostr, name, ln) != 0;
  KRVN_free(lntmp);
  if (!ok) ERR_raise(ERR_LIB_ASN1, ASN1_R_ADDING_OBJECT);
  return ok ? 1 : 0;
}
