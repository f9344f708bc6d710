// What the DH and DSA key-method records share: both keys embed the same
// domain-parameter record beside a public and a private value and count
// their changes alike, so their records' life-cycle, size, comparison,
// parameter-copy, export, import and copy entries are one frame here. A
// key family names its key type and its few differences in a small traits
// record, one per record (so a record's key id is fixed at compile time):
//   Key                  the key record (DH, DSA)
//   kId                  the key id the record's keys are assigned with
//   kLib, kLibReason     the error library and its "lib" reason
//   kBnReason            its "bn error" reason
//   kDecodeReason, kParamEncodingReason, kBnDecodeReason  its "decode
//                        error", "parameter encoding error" and "bn decode
//                        error" reasons
//   kParamsOptional      whether a public key may come without parameters
//   make(libctx)         a fresh key
//   release(key)         frees one reference
//   dup(key, selection)  a copy of what the selection names, or null
//   set_kind(key)        fits a fresh key to the record's key id
//   missing(params)      1 when the parameters the type needs are absent
//   kIgnoreQ             whether parameter comparison leaves q out
//   copy_extra(to, from) what a parameter copy carries beyond the domain
//                        parameters
//   priv_len(key)        the recommended private length (0: none)
//   params_fromdata(key, params), key_fromdata(key, params, private)
//   encode_params(key, out), decode_params(in, len)  the record's DER form
//   from_pkcs8(p8)       a key from PKCS#8 private-key information
//   may_encode_private(key)  whether a private encoding may start (raises)
//   print(bio, key, indent, kind)  with the kinds below
//   size(key), bits(key), security_bits(key)  the module's size answers
#ifndef QUORIX_INTERNAL_FFC_AMETH_H
#define QUORIX_INTERNAL_FFC_AMETH_H

#include <cstddef>

#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

extern "C" {

// Hands the key's domain parameters ("p", "g", "q" when present,
// "priv_len" when above 0) and values ("pub", "priv" when present) to a
// key manager's import function (an importer of that signature, called
// through the bridge), with the selection naming what was sent.
int krvn_ffc_pkey_export(const FFC_PARAMS *params, const BIGNUM *pub, const BIGNUM *priv, int priv_len,
                         void *to_keydata, void *importer);

}  // extern "C"

namespace krvn::ffc_ameth {

// The kinds of text both families' printers take.
inline constexpr int kPrintParameters = 0;
inline constexpr int kPrintPublic = 1;
inline constexpr int kPrintPrivate = 2;

// The parameters of a key object without a legacy key: none at all.
inline constexpr FFC_PARAMS kNoParams{};

template <class K>
typename K::Key *key_of(const EVP_PKEY *pk) {
  return static_cast<typename K::Key *>(pk->pkey);
}

template <class K>
const FFC_PARAMS *params_of(const EVP_PKEY *pk) {
  const typename K::Key *key = key_of<K>(pk);
  return key != nullptr ? &key->params : &kNoParams;
}

// The key object takes the reference; a refused assignment frees it.
template <class K>
int assign(EVP_PKEY *pk, int type, typename K::Key *key) {
  if (EVP_PKEY_assign(pk, type, key) != 0) return 1;
  K::release(key);
  return 0;
}

template <class K>
void pkey_free(EVP_PKEY *pk) {
  K::release(key_of<K>(pk));
}

template <class K>
size_t dirty_cnt(const EVP_PKEY *pk) {
  const typename K::Key *key = key_of<K>(pk);
  return key != nullptr ? key->dirty_cnt : 0;
}

// One of the size answers of the key module; 0 (unknown) without a key.
template <class K, int (*Answer)(const typename K::Key *)>
int size_answer(const EVP_PKEY *pk) {
  const typename K::Key *key = key_of<K>(pk);
  return key != nullptr ? Answer(key) : 0;
}

template <class K>
int param_missing(const EVP_PKEY *pk) {
  return K::missing(params_of<K>(pk)) ? 1 : 0;
}

template <class K>
int param_cmp(const EVP_PKEY *a, const EVP_PKEY *b) {
  return krvn_ffc_params_cmp(params_of<K>(a), params_of<K>(b), K::kIgnoreQ ? 1 : 0);
}

template <class K>
int pub_cmp(const EVP_PKEY *a, const EVP_PKEY *b) {
  if (param_cmp<K>(a, b) == 0) return 0;
  const typename K::Key *ka = key_of<K>(a), *kb = key_of<K>(b);
  const BIGNUM *pa = ka != nullptr ? ka->pub_key : nullptr, *pb = kb != nullptr ? kb->pub_key : nullptr;
  return BN_cmp(pa, pb) == 0 ? 1 : 0;
}

// The target's key is made when it has none, and handed to the target only
// once the copy succeeded.
template <class K>
int param_copy(EVP_PKEY *to, const EVP_PKEY *from) {
  const typename K::Key *src = key_of<K>(from);
  if (src == nullptr) return 0;
  typename K::Key *dst = key_of<K>(to);
  const bool made = dst == nullptr;
  if (made && (dst = K::make(nullptr)) == nullptr) return 0;
  if (krvn_ffc_params_copy(&dst->params, &src->params) == 0) {
    if (made) K::release(dst);
    return 0;
  }
  K::copy_extra(dst, src);
  dst->dirty_cnt++;
  return made ? assign<K>(to, to->type, dst) : 1;
}

template <class K, int kKind>
int print(BIO *bp, const EVP_PKEY *pk, int indent, ASN1_PCTX *) {
  const typename K::Key *key = key_of<K>(pk);
  KRVN_RAISE_RETURN_IF(key == nullptr, K::kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  return K::print(bp, key, indent, kKind);
}

template <class K>
int export_to(const EVP_PKEY *from, void *to_keydata, void *importer, KRVN_LIB_CTX *, const char *) {
  const typename K::Key *key = key_of<K>(from);
  if (key == nullptr || K::missing(&key->params)) return 0;
  return krvn_ffc_pkey_export(&key->params, key->pub_key, key->priv_key, K::priv_len(key), to_keydata, importer);
}

// Every part the key manager hands over, the private value included, goes
// into a key of the record's own type.
template <class K>
int import_from(const KRVN_PARAM params[], void *vpctx) {
  auto *pctx = static_cast<EVP_PKEY_CTX *>(vpctx);
  typename K::Key *key = K::make(pctx->libctx);
  KRVN_RAISE_RETURN_IF(key == nullptr, K::kLib, K::kLibReason, 0);
  K::set_kind(key);
  if (K::params_fromdata(key, params) == 0 || K::key_fromdata(key, params, 1) == 0) {
    K::release(key);
    return 0;
  }
  return assign<K>(pctx->pkey, K::kId, key);
}

// A source without a key leaves the target typed and empty, which is a
// copy of it.
template <class K>
int copy(EVP_PKEY *to, EVP_PKEY *from) {
  const typename K::Key *key = key_of<K>(from);
  if (key == nullptr) return EVP_PKEY_set_type(to, from->type);
  typename K::Key *dup = K::dup(key, KRVN_KEYMGMT_SELECT_ALL);
  if (dup == nullptr) return 0;
  return assign<K>(to, from->type, dup);
}

// The private value in PKCS#8 private-key information beside the
// parameters in the record's DER form.
template <class K>
int priv_encode(PKCS8_PRIV_KEY_INFO *p8, const EVP_PKEY *pk) {
  const typename K::Key *key = key_of<K>(pk);
  if (!K::may_encode_private(key)) return 0;
  unsigned char *params = nullptr;
  const int params_len = K::encode_params(key, &params);
  KRVN_RAISE_RETURN_IF(params_len <= 0, K::kLib, ERR_R_ASN1_LIB, 0);
  switch (krvn_ffc_pkcs8_set_private(p8, K::kId, params, params_len, key->priv_key)) {
    case KRVN_FFC_PKCS8_OK: return 1;
    case KRVN_FFC_PKCS8_ASN1_ERROR: KRVN_RAISE_RETURN(K::kLib, ERR_R_ASN1_LIB, 0);
    case KRVN_FFC_PKCS8_BN_ERROR: KRVN_RAISE_RETURN(K::kLib, K::kBnReason, 0);
    default: return 0;
  }
}

template <class K>
int priv_decode(EVP_PKEY *pk, const PKCS8_PRIV_KEY_INFO *p8) {
  typename K::Key *key = K::from_pkcs8(p8);
  return key != nullptr ? assign<K>(pk, K::kId, key) : 0;
}

template <class K>
int param_decode(EVP_PKEY *pk, const unsigned char **pder, int derlen) {
  typename K::Key *key = K::decode_params(pder, derlen);
  if (key == nullptr) return 0;
  key->dirty_cnt++;
  return assign<K>(pk, K::kId, key);
}

template <class K>
int param_encode(const EVP_PKEY *pk, unsigned char **pder) {
  const typename K::Key *key = key_of<K>(pk);
  return key != nullptr ? K::encode_params(key, pder) : 0;
}

// SubjectPublicKeyInfo: the parameters in the record's DER form as a
// SEQUENCE parameter (where they are optional, only when the key object
// keeps them and all of them are there), the public value as a DER INTEGER.
template <class K>
int pub_encode(X509_PUBKEY *pub, const EVP_PKEY *pk) {
  const typename K::Key *key = key_of<K>(pk);
  KRVN_RAISE_RETURN_IF(key == nullptr, K::kLib, ERR_R_PASSED_NULL_PARAMETER, 0);
  const FFC_PARAMS *params = &key->params;
  const bool with_params =
      !K::kParamsOptional ||
      (pk->save_parameters != 0 && params->p != nullptr && params->q != nullptr && params->g != nullptr);
  krvn::Owned<ASN1_STRING, ASN1_STRING_free> str;
  int ptype = V_ASN1_UNDEF;
  if (with_params) {
    str.reset(ASN1_STRING_new());
    KRVN_RAISE_RETURN_IF(!str, K::kLib, ERR_R_ASN1_LIB, 0);
    unsigned char *der = nullptr;
    const int len = K::encode_params(key, &der);
    KRVN_RAISE_RETURN_IF(len <= 0, K::kLib, ERR_R_ASN1_LIB, 0);
    ASN1_STRING_set0(str.get(), der, len);
    ptype = V_ASN1_SEQUENCE;
  }
  krvn::Owned<ASN1_INTEGER, ASN1_INTEGER_free> value(BN_to_ASN1_INTEGER(key->pub_key, nullptr));
  if (!value) return 0;
  unsigned char *penc = nullptr;
  const int penclen = i2d_ASN1_INTEGER(value.get(), &penc);
  KRVN_RAISE_RETURN_IF(penclen <= 0, K::kLib, ERR_R_ASN1_LIB, 0);
  if (X509_PUBKEY_set0_parts(pub, OBJ_nid2obj(K::kId), ptype, str.get(), penc, penclen) == 0) {
    KRVN_free(penc);
    KRVN_RAISE_RETURN(K::kLib, ERR_R_ASN1_LIB, 0);
  }
  str.release();
  return 1;
}

template <class K>
int pub_decode(EVP_PKEY *pk, const X509_PUBKEY *pub) {
  const unsigned char *p = nullptr;
  int pklen = 0;
  X509_ALGOR *palg = nullptr;
  if (X509_PUBKEY_get0_parts(nullptr, &p, &pklen, &palg, pub) == 0) return 0;
  int ptype = 0;
  const void *pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  typename K::Key *made = nullptr;
  if (ptype == V_ASN1_SEQUENCE) {
    const auto *pstr = static_cast<const ASN1_STRING *>(pval);
    const unsigned char *pm = pstr->data;
    made = K::decode_params(&pm, pstr->length);
    KRVN_RAISE_RETURN_IF(made == nullptr, K::kLib, K::kDecodeReason, 0);
  } else if (K::kParamsOptional && (ptype == V_ASN1_NULL || ptype == V_ASN1_UNDEF)) {
    made = K::make(nullptr);
    KRVN_RAISE_RETURN_IF(made == nullptr, K::kLib, K::kLibReason, 0);
  } else {
    KRVN_RAISE_RETURN(K::kLib, K::kParamEncodingReason, 0);
  }
  krvn::Owned<typename K::Key, K::release> key(made);
  krvn::Owned<ASN1_INTEGER, ASN1_INTEGER_free> value(d2i_ASN1_INTEGER(nullptr, &p, pklen));
  KRVN_RAISE_RETURN_IF(!value, K::kLib, K::kDecodeReason, 0);
  BIGNUM *bn = ASN1_INTEGER_to_BN(value.get(), nullptr);
  KRVN_RAISE_RETURN_IF(bn == nullptr, K::kLib, K::kBnDecodeReason, 0);
  BN_free(key->pub_key);
  key->pub_key = bn;
  key->dirty_cnt++;
  return assign<K>(pk, K::kId, key.release());
}

// A record with the entries the families fill alike; each adds its own
// controls, checks and forms.
template <class K>
constexpr EVP_PKEY_ASN1_METHOD record(const char *pem, const char *info) {
  EVP_PKEY_ASN1_METHOD m{};
  m.pkey_id = K::kId;
  m.pkey_base_id = K::kId;
  m.pem_str = const_cast<char *>(pem);
  m.info = const_cast<char *>(info);
  m.pub_decode = pub_decode<K>;
  m.pub_encode = pub_encode<K>;
  m.pub_cmp = pub_cmp<K>;
  m.pub_print = print<K, kPrintPublic>;
  m.priv_decode = priv_decode<K>;
  m.priv_encode = priv_encode<K>;
  m.priv_print = print<K, kPrintPrivate>;
  m.pkey_size = size_answer<K, K::size>;
  m.pkey_bits = size_answer<K, K::bits>;
  m.pkey_security_bits = size_answer<K, K::security_bits>;
  m.param_decode = param_decode<K>;
  m.param_encode = param_encode<K>;
  m.param_missing = param_missing<K>;
  m.param_copy = param_copy<K>;
  m.param_cmp = param_cmp<K>;
  m.param_print = print<K, kPrintParameters>;
  m.pkey_free = pkey_free<K>;
  m.dirty_cnt = dirty_cnt<K>;
  m.export_to = export_to<K>;
  m.import_from = import_from<K>;
  m.copy = copy<K>;
  return m;
}

}  // namespace krvn::ffc_ameth

#endif
