// Key type names both ways: the fixed table the key object names itself
// by, then the object table behind it.
#include "runtime/runtime.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"

namespace {

struct TypeName {
  int type;
  const char *name;
};

// Both names of X9.42 DH lead to its identifier; the first row is the one
// the identifier is spelt by.
constexpr TypeName kTypeNames[] = {
    {EVP_PKEY_RSA, "RSA"},   {EVP_PKEY_RSA_PSS, "RSA-PSS"}, {EVP_PKEY_EC, "EC"},         {EVP_PKEY_ED25519, "ED25519"},
    {EVP_PKEY_ED448, "ED448"}, {EVP_PKEY_X25519, "X25519"},   {EVP_PKEY_X448, "X448"},     {EVP_PKEY_SM2, "SM2"},
    {EVP_PKEY_DH, "DH"},     {EVP_PKEY_DHX, "X9.42 DH"},    {EVP_PKEY_DHX, "DHX"},       {EVP_PKEY_DSA, "DSA"},
};

}  // namespace

extern "C" {

const char *evp_pkey_type2name(int type) {
  for (const TypeName &row : kTypeNames)
    if (row.type == type) return row.name;
  return OBJ_nid2sn(type);
}

int evp_pkey_name2type(const char *name) {
  for (const TypeName &row : kTypeNames)
    if (KORVANE_strcasecmp(name, row.name) == 0) return row.type;
  const int type = EVP_PKEY_type(OBJ_sn2nid(name));
  return type != EVP_PKEY_NONE ? type : EVP_PKEY_type(OBJ_ln2nid(name));
}

}  // extern "C"
