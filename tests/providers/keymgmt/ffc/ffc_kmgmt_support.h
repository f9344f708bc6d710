// What the finite-field key-manager tests share: the tables' functions by
// number, owners for the objects they make, parameter arrays built from
// hexadecimal numbers, and the keys of the key-method tests.
#ifndef QUORIX_TESTS_PROVIDERS_KEYMGMT_FFC_FFC_KMGMT_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_KEYMGMT_FFC_FFC_KMGMT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "tests/ffc/key_method/ffc_keys.h"
#include "tests/support/bn_hex.h"
#include "tests/support/core_table.h"
#include "tests/support/pkey_owners.h"

namespace ffckm {

using ffckeys::Pkey;

// The table's function of that number, or null.
template <class F>
F *fn(const KRVN_DISPATCH *table, int id) {
  return qtest::provider_fn<F>(table, id);
}

using PkeyCtx = qtest::PkeyCtx;

struct ParamsFree {
  void operator()(KRVN_PARAM *p) const { KRVN_PARAM_free(p); }
};
using Params = std::unique_ptr<KRVN_PARAM, ParamsFree>;

// One entry of a test's parameter array: a number in hexadecimal, an int,
// a text or octets (given in hexadecimal).
struct Entry {
  enum Kind { kBn, kInt, kText, kOctets } kind;
  std::string key, value;
};

inline std::vector<unsigned char> unhex(const std::string &hex) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The array keeps the keys' pointers, so the keys live as long as the
// program.
inline const char *interned(const std::string &key) {
  static std::set<std::string> keys;
  return keys.insert(key).first->c_str();
}

inline Params build(const std::vector<Entry> &entries) {
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  std::vector<qtest::Bn> numbers;
  std::vector<std::vector<unsigned char>> octets;
  for (const Entry &e : entries) {
    switch (e.kind) {
      case Entry::kBn:
        numbers.emplace_back(qtest::bn(e.value));
        EXPECT_EQ(KRVN_PARAM_BLD_push_BN(bld, interned(e.key), numbers.back().get()), 1);
        break;
      case Entry::kInt:
        EXPECT_EQ(KRVN_PARAM_BLD_push_int(bld, interned(e.key), std::stoi(e.value)), 1);
        break;
      case Entry::kText:
        EXPECT_EQ(KRVN_PARAM_BLD_push_utf8_string(bld, interned(e.key), e.value.c_str(), 0), 1);
        break;
      case Entry::kOctets:
        octets.emplace_back(unhex(e.value));
        EXPECT_EQ(KRVN_PARAM_BLD_push_octet_string(bld, interned(e.key), octets.back().data(), octets.back().size()),
                  1);
        break;
    }
  }
  Params out(KRVN_PARAM_BLD_to_param(bld));
  KRVN_PARAM_BLD_free(bld);
  return out;
}

// A key of the named type made from the array by the default provider.
inline Pkey from_data(const char *name, int selection, const KRVN_PARAM *params, KRVN_LIB_CTX *libctx = nullptr) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(libctx, name, nullptr));
  EVP_PKEY *pk = nullptr;
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pk, selection, const_cast<KRVN_PARAM *>(params)) != 1)
    return nullptr;
  return Pkey(pk);
}

// The keys of the descriptor array, in order.
inline std::vector<std::string> keys_of(const KRVN_PARAM *p) {
  std::vector<std::string> out;
  for (; p != nullptr && p->key != nullptr; ++p)
    out.push_back(p->key + std::string(":") + std::to_string(p->data_type));
  return out;
}

}  // namespace ffckm

#endif
