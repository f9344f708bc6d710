// The DH parameter-generation types by name and number, as key-context
// controls and the DH key manager name them.
#include <cstring>

#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"

namespace {

struct GenType {
  const char *name;
  int id;
  int flavour;  // -1 any, 0 DH, DH_FLAG_TYPE_DHX
};

constexpr GenType kGenTypes[] = {
    {"group", 3, -1},
    {"generator", 0, 0},
    {"fips186_4", 2, DH_FLAG_TYPE_DHX},
    {"fips186_2", 1, DH_FLAG_TYPE_DHX},
};

}  // namespace

extern "C" {

const char *krvn_dh_gen_type_id2name(int id) {
  for (const GenType &t : kGenTypes)
    if (t.id == id) return t.name;
  return nullptr;
}

int krvn_dh_gen_type_name2id(const char *name, int flavour) {
  if (name == nullptr) return -1;
  for (const GenType &t : kGenTypes)
    if ((t.flavour == -1 || t.flavour == flavour) && std::strcmp(t.name, name) == 0) return t.id;
  return -1;
}

}  // extern "C"
