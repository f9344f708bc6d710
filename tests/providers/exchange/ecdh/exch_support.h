// What the key-exchange tests share: keys of the default provider made from
// vector values or generated, a derivation through the key API, and the
// newest error as its reason, function and file.
#ifndef QUORIX_TESTS_PROVIDERS_EXCHANGE_ECDH_EXCH_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_EXCHANGE_ECDH_EXCH_SUPPORT_H

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace exchtest {

using Bytes = std::vector<unsigned char>;
using Ctx = qtest::PkeyCtx;
using Pkey = qtest::Pkey;
struct BnFree {
  void operator()(BIGNUM *b) const { BN_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

inline std::string vectors(const char *file) { return std::string(QUORIX_VECTORS_DIR) + file; }

// A key of the type from a parameter array, or null when refused.
inline Pkey from_data(const char *type, std::vector<KRVN_PARAM> params, int selection) {
  params.push_back(KRVN_PARAM_construct_end());
  Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY *pk = nullptr;
  if (ctx == nullptr || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
      EVP_PKEY_fromdata(ctx.get(), &pk, selection, params.data()) != 1)
    return nullptr;
  return Pkey(pk);
}

// An EC key on the named curve: the encoded public point and, when priv
// is not empty, the big-endian private scalar.
struct EcKeyData {
  std::string group;
  Bytes pub, priv;
  int cofactor_flag = -1;  // -1: not given
  const char *type = "EC";  // the key manager: "SM2" for a key on the SM2 curve
};

inline Pkey ec_key(const EcKeyData &d) {
  std::vector<KRVN_PARAM> params;
  params.push_back(KRVN_PARAM_construct_utf8_string("group", const_cast<char *>(d.group.c_str()), 0));
  params.push_back(KRVN_PARAM_construct_octet_string("pub", const_cast<unsigned char *>(d.pub.data()), d.pub.size()));
  // Numbers in a parameter array are in the machine's own byte order.
  Bytes native = d.priv;
  if constexpr (std::endian::native == std::endian::little) native.assign(d.priv.rbegin(), d.priv.rend());
  if (!d.priv.empty()) params.push_back(KRVN_PARAM_construct_BN("priv", native.data(), native.size()));
  int flag = d.cofactor_flag;
  if (flag >= 0) params.push_back(KRVN_PARAM_construct_int("use-cofactor-flag", &flag));
  return from_data(d.type, params,
                   d.priv.empty() ? KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS
                                  : KRVN_KEYMGMT_SELECT_ALL);
}

inline Bytes uncompressed(const std::string &x, const std::string &y) {
  Bytes pub{0x04};
  for (const Bytes &b : {qtest::unhex(x), qtest::unhex(y)}) pub.insert(pub.end(), b.begin(), b.end());
  return pub;
}

inline Pkey generated(const char *type, const char *group = nullptr) {
  Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr));
  EVP_PKEY *pk = nullptr;
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
      (group != nullptr && EVP_PKEY_CTX_set_group_name(ctx.get(), group) != 1) ||
      EVP_PKEY_generate(ctx.get(), &pk) != 1)
    return nullptr;
  return Pkey(pk);
}

inline Pkey raw_key(const char *type, const Bytes &bytes, bool priv) {
  EVP_PKEY *pk = priv ? EVP_PKEY_new_raw_private_key_ex(nullptr, type, nullptr, bytes.data(), bytes.size())
                      : EVP_PKEY_new_raw_public_key_ex(nullptr, type, nullptr, bytes.data(), bytes.size());
  return Pkey(pk);
}

// A derivation context of own with peer set (unchecked, so that the
// exchange's own checks are what is tested), or null.
inline Ctx derive_ctx(EVP_PKEY *own, EVP_PKEY *peer, const KRVN_PARAM *params = nullptr) {
  Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
  if (ctx == nullptr || EVP_PKEY_derive_init_ex(ctx.get(), params) != 1) return nullptr;
  if (peer != nullptr && EVP_PKEY_derive_set_peer_ex(ctx.get(), peer, 0) != 1) return nullptr;
  return ctx;
}

// The secret of a context, sized by the context's own answer; nullopt
// when the derivation fails.
inline std::optional<Bytes> derive(EVP_PKEY_CTX *ctx) {
  size_t len = 0;
  if (EVP_PKEY_derive(ctx, nullptr, &len) != 1) return std::nullopt;
  Bytes out(len);
  if (EVP_PKEY_derive(ctx, out.data(), &len) != 1) return std::nullopt;
  out.resize(len);
  return out;
}

inline std::optional<Bytes> derive(EVP_PKEY *own, EVP_PKEY *peer) {
  Ctx ctx = derive_ctx(own, peer);
  if (ctx == nullptr) return std::nullopt;
  return derive(ctx.get());
}

// The newest error as "reason text @ function @ file"; the queue is emptied.
inline std::string last_error() {
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  if (errs.empty()) return "no error";
  const qtest::ErrRecord &e = errs.back();
  const char *text = ERR_reason_error_string(e.code);
  return std::string(text != nullptr ? text : "?") + " @ " + e.func + " @ " + e.file;
}

}  // namespace exchtest

#endif
