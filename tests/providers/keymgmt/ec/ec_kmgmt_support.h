// What the EC key-manager tests share: the manager's operations by number,
// owners for keys and parameter arrays, keys made from hex, and parameter
// arrays built from a short list.
#ifndef QUORIX_TESTS_PROVIDERS_KEYMGMT_EC_EC_KMGMT_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_KEYMGMT_EC_EC_KMGMT_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/ec.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace ectest_km {

using Bytes = std::vector<unsigned char>;

template <class T, void (*Free)(T *)>
struct Deleter {
  void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using Ptr = std::unique_ptr<T, Deleter<T, Free>>;

using Key = Ptr<EC_KEY, EC_KEY_free>;
using Pkey = qtest::Pkey;
using PkeyCtx = qtest::PkeyCtx;
using Params = Ptr<KRVN_PARAM, KRVN_PARAM_free>;
using Bld = Ptr<KRVN_PARAM_BLD, KRVN_PARAM_BLD_free>;
using Bn = Ptr<BIGNUM, BN_free>;

inline const KRVN_DISPATCH *table(bool sm2) { return sm2 ? krvn_sm2_keymgmt_functions : krvn_ec_keymgmt_functions; }

// The operation of that number, or null when the table lacks it.
template <class Fn>
Fn *op(bool sm2, int id) {
  for (const KRVN_DISPATCH *d = table(sm2); d->function_id != 0; ++d)
    if (d->function_id == id) return reinterpret_cast<Fn *>(d->function);
  return nullptr;
}

inline int nid_of(const std::string &curve) {
  int nid = EC_curve_nist_name_to_nid(curve.c_str());
  if (nid == 0) nid = OBJ_sn2nid(curve.c_str());
  return nid;
}

inline Bn bn_hex(const std::string &h) {
  BIGNUM *b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, h.c_str()), 0) << h;
  return Bn(b);
}

// A legacy key on the named curve with the point (and scalar, when given).
inline Key key_on(int nid, const std::string &pub_hex, const std::string &priv_hex = "") {
  Key k(EC_KEY_new_by_curve_name(nid));
  if (!k) return k;
  if (!pub_hex.empty()) {
    const Bytes pub = qtest::unhex(pub_hex);
    if (!EC_KEY_oct2key(k.get(), pub.data(), pub.size(), nullptr)) return Key();
  }
  if (!priv_hex.empty() && !EC_KEY_set_private_scalar(k.get(), bn_hex(priv_hex).get())) return Key();
  return k;
}

// "group", "pub" and "priv" as an import reads them; empty strings are
// left out.
inline Params key_params(const std::string &group, const Bytes &pub, const std::string &priv_hex = "") {
  Bld bld(KRVN_PARAM_BLD_new());
  Bn priv;
  if (!group.empty()) KRVN_PARAM_BLD_push_utf8_string(bld.get(), "group", group.c_str(), 0);
  if (!pub.empty()) KRVN_PARAM_BLD_push_octet_string(bld.get(), "pub", pub.data(), pub.size());
  if (!priv_hex.empty()) {
    priv = bn_hex(priv_hex);
    KRVN_PARAM_BLD_push_BN(bld.get(), "priv", priv.get());
  }
  return Params(KRVN_PARAM_BLD_to_param(bld.get()));
}

inline Bytes pub_of(const EC_KEY *k, point_conversion_form_t form = POINT_CONVERSION_UNCOMPRESSED) {
  unsigned char *buf = nullptr;
  const size_t n = EC_KEY_key2buf(k, form, &buf, nullptr);
  Bytes out(buf, buf + n);
  CRYPTO_free(buf, __FILE__, __LINE__);
  return out;
}

}  // namespace ectest_km

#endif
