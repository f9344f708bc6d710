// The purpose table's answer to the verification parameters. The table
// itself (its built-in rows and registrations) is not part of the toolkit
// yet, so no id is known and every purpose is refused as unknown.
#include "include/internal/x509_vfy.h"

extern "C" {

int krvn_x509_purpose_index(int) { return -1; }

}  // extern "C"
