// What the tests of the curve key managers share: the four managers with
// their sizes, their operations found by number in their tables, a
// provider context to call them with, and owners of keys, key contexts and
// parameter arrays.
#ifndef QUORIX_TESTS_PROVIDERS_KEYMGMT_ECX_ECX_KMGMT_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_KEYMGMT_ECX_ECX_KMGMT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "include/internal/ecx.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace ecxkm {

using Bytes = std::vector<unsigned char>;

struct Manager {
  const char *name;
  ECX_KEY_TYPE type;
  const KRVN_DISPATCH *table;
  size_t keylen;
  int bits, security_bits, max_size;
  bool montgomery;
};

inline const Manager kManagers[] = {
    {"X25519", ECX_KEY_TYPE_X25519, krvn_x25519_keymgmt_functions, 32, 253, 128, 32, true},
    {"X448", ECX_KEY_TYPE_X448, krvn_x448_keymgmt_functions, 56, 448, 224, 56, true},
    {"ED25519", ECX_KEY_TYPE_ED25519, krvn_ed25519_keymgmt_functions, 32, 256, 128, 64, false},
    {"ED448", ECX_KEY_TYPE_ED448, krvn_ed448_keymgmt_functions, 57, 456, 224, 114, false},
};

inline void PrintTo(const Manager &m, std::ostream *os) { *os << m.name; }
inline std::string manager_name(const ::testing::TestParamInfo<Manager> &info) { return info.param.name; }

inline const Manager &manager(const std::string &name) {
  for (const Manager &m : kManagers)
    if (name == m.name) return m;
  throw qtest::KatError("no manager " + name);
}

inline std::string vectors(const char *file) { return std::string(QUORIX_VECTORS_DIR) + file; }

// The table's function of that number, as the caller must type it.
template <class Fn>
Fn *op(const Manager &m, int number) {
  for (const KRVN_DISPATCH *d = m.table; d->function_id != 0; ++d)
    if (d->function_id == number) return reinterpret_cast<Fn *>(d->function);
  ADD_FAILURE() << m.name << " has no operation " << number;
  return nullptr;
}

// The default provider's context, as the managers are called with it.
inline void *provctx() {
  static KRVN_PROVIDER *prov = KRVN_PROVIDER_load(nullptr, "default");
  return KRVN_PROVIDER_get0_provider_ctx(prov);
}

using Pkey = qtest::Pkey;
using Ctx = qtest::PkeyCtx;
struct ParamsFree {
  void operator()(KRVN_PARAM *p) const { KRVN_PARAM_free(p); }
};
using Params = std::unique_ptr<KRVN_PARAM, ParamsFree>;

// Key data of the manager, freed by the manager.
struct KeyFree {
  void operator()(ECX_KEY *k) const { krvn_ecx_key_free(k); }
};
using Key = std::unique_ptr<ECX_KEY, KeyFree>;

inline Bytes octets(const KRVN_PARAM *params, const char *name) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  const void *v = nullptr;
  size_t n = 0;
  if (p == nullptr || KRVN_PARAM_get_octet_string_ptr(p, &v, &n) == 0) return {};
  return Bytes(static_cast<const unsigned char *>(v), static_cast<const unsigned char *>(v) + n);
}

// The names of an array, in order.
inline std::vector<std::string> names_of(const KRVN_PARAM *params) {
  std::vector<std::string> out;
  for (const KRVN_PARAM *p = params; p != nullptr && p->key != nullptr; ++p) out.emplace_back(p->key);
  return out;
}

// "pub" and/or "priv" over the bytes (empty: left out), ended.
inline std::vector<KRVN_PARAM> key_params(const Bytes &pub, const Bytes &priv) {
  std::vector<KRVN_PARAM> params;
  if (!pub.empty())
    params.push_back(KRVN_PARAM_construct_octet_string("pub", const_cast<unsigned char *>(pub.data()), pub.size()));
  if (!priv.empty())
    params.push_back(
        KRVN_PARAM_construct_octet_string("priv", const_cast<unsigned char *>(priv.data()), priv.size()));
  params.push_back(KRVN_PARAM_construct_end());
  return params;
}

// A key object of the manager through the public key API.
inline Pkey from_data(KRVN_LIB_CTX *libctx, const Manager &m, const Bytes &pub, const Bytes &priv, int selection) {
  Ctx ctx(EVP_PKEY_CTX_new_from_name(libctx, m.name, nullptr));
  EVP_PKEY *pk = nullptr;
  std::vector<KRVN_PARAM> params = key_params(pub, priv);
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pk, selection, params.data()) != 1)
    return nullptr;
  return Pkey(pk);
}

}  // namespace ecxkm

#endif
