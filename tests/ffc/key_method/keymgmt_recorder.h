// A test provider "ffcrec" whose key managers "DH", "DHX" (also "X9.42 DH")
// and "DSA" keep what an import hands them: the selection and a copy of
// the parameter array, which an export hands back unchanged.
#ifndef QUORIX_TESTS_FFC_KEY_METHOD_KEYMGMT_RECORDER_H
#define QUORIX_TESTS_FFC_KEY_METHOD_KEYMGMT_RECORDER_H

#include "include/korvane/evp.h"
#include "include/korvane/params.h"

namespace recorder {

struct Received {
  int selection = 0;
  KRVN_PARAM *params = nullptr;
  int imports = 0;
};

// Adds and loads the provider once.
void load();

// The recorder's key manager of that name (one reference).
EVP_KEYMGMT *fetch(const char *name);

}  // namespace recorder

#endif
