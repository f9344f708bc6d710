// The distinguished-name printer reads a name through this view, so it
// needs nothing of the name record's layout: the certificate module hands
// it accessors over its own entries.
#ifndef QUORIX_INTERNAL_ASN1_NAME_PRINT_H
#define QUORIX_INTERNAL_ASN1_NAME_PRINT_H

#include "include/korvane/asn1.h"
#include "include/korvane/types.h"

extern "C" {

// One entry: its attribute type, its value and the number of the relative
// distinguished name it belongs to (equal numbers form one multi-valued
// entry).
typedef struct krvn_name_entry_view_st {
  const ASN1_OBJECT *object;
  const ASN1_STRING *value;
  int set;
} KRVN_NAME_ENTRY_VIEW;

typedef struct krvn_name_view_st {
  const void *name;
  // The number of entries.
  int (*count)(const void *name);
  // Fills *entry for index 0 .. count - 1; 1, or 0 when there is none.
  int (*entry)(const void *name, int index, KRVN_NAME_ENTRY_VIEW *entry);
} KRVN_NAME_VIEW;

// Prints the name under the name print options (any separator style but
// the compatibility form 0, which the certificate module's older printer
// serves): the characters written, or -1 after a failed write, a value
// that cannot be printed or an unknown separator style.
int krvn_asn1_name_print_ex(BIO *out, const KRVN_NAME_VIEW *view, int indent,
                            unsigned long flags);
}

#endif
