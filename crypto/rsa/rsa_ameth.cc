// The key-method records of RSA and RSA-PSS key objects: what the key
// object layer calls to free, size, compare, check, print, encode as
// PKCS #8 or as a bare RSAPrivateKey, copy and control an RSA key, and to
// move it to and from a key manager. The signing entries are
// rsa_ameth_sign.cc.
#include <cstddef>

#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/owned.h"
#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/asn1.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"

namespace {

constexpr int kNidRsaEncryption = 6;
constexpr int kNidRsassaPss = 912;
constexpr int kNidSha256 = 672;

using OwnedRsa = krvn::Owned<RSA, RSA_free>;
using OwnedBld = krvn::Owned<KRVN_PARAM_BLD, KRVN_PARAM_BLD_free>;
using OwnedParams = krvn::Owned<KRVN_PARAM, KRVN_PARAM_free>;
using OwnedString = krvn::Owned<ASN1_STRING, ASN1_STRING_free>;

// What a key manager's import entry looks like; export_to receives it
// untyped.
using Importer = int(void *keydata, int selection, const KRVN_PARAM params[]);

// The key object's own RSA key. The legacy copy of a provider key is put
// in this place before it is freed, so the field is read directly.
RSA *rsa_of(const EVP_PKEY *pk) { return static_cast<RSA *>(pk->pkey); }

// A key without a modulus has no size: the caller reports it unknown
// rather than reading a missing number.
const BIGNUM *modulus_of(const EVP_PKEY *pk) {
  const RSA *rsa = rsa_of(pk);
  return rsa != nullptr ? rsa->n : nullptr;
}

bool is_pss_key(const RSA *rsa) { return RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK) == RSA_FLAG_TYPE_RSASSAPSS; }

// The AlgorithmIdentifier parameter of a key: NULL for a plain RSA key,
// none for an unrestricted RSA-PSS key, the restriction as a SEQUENCE
// otherwise.
bool param_encode(const RSA *rsa, ASN1_STRING **pstr, int *pstrtype) {
  *pstr = nullptr;
  if (!is_pss_key(rsa)) {
    *pstrtype = V_ASN1_NULL;
    return true;
  }
  if (rsa->pss == nullptr) {
    *pstrtype = V_ASN1_UNDEF;
    return true;
  }
  if (ASN1_item_pack(rsa->pss, RSA_PSS_PARAMS_it(), pstr) == nullptr) return false;
  *pstrtype = V_ASN1_SEQUENCE;
  return true;
}

int rsa_pub_cmp(const EVP_PKEY *a, const EVP_PKEY *b) {
  const RSA *ra = rsa_of(a);
  const RSA *rb = rsa_of(b);
  if (ra == nullptr || rb == nullptr) return 0;
  // A method that keeps its key elsewhere has no numbers to compare.
  if (((RSA_get_method_flags(ra) | RSA_get_method_flags(rb)) & RSA_METHOD_FLAG_NO_CHECK) != 0) return 1;
  if (ra->n == nullptr || rb->n == nullptr || ra->e == nullptr || rb->e == nullptr) return 0;
  return BN_cmp(ra->n, rb->n) == 0 && BN_cmp(ra->e, rb->e) == 0 ? 1 : 0;
}

int rsa_pub_encode(X509_PUBKEY *pub, const EVP_PKEY *pkey) {
  ASN1_STRING *param = nullptr;
  int paramtype = V_ASN1_UNDEF;
  if (!param_encode(rsa_of(pkey), &param, &paramtype)) return 0;
  OwnedString str(param);
  unsigned char *penc = nullptr;
  const int penclen = i2d_RSAPublicKey(rsa_of(pkey), &penc);
  if (penclen <= 0) return 0;
  if (X509_PUBKEY_set0_parts(pub, OBJ_nid2obj(pkey->ameth->pkey_id), paramtype, str.get(), penc, penclen) == 0) {
    KRVN_free(penc);
    return 0;
  }
  str.release();
  return 1;
}

// The key's type bits follow the method it is decoded under.
void set_type_flags(RSA *rsa, int id) {
  RSA_clear_flags(rsa, RSA_FLAG_TYPE_MASK);
  if (id == kNidRsaEncryption)
    RSA_set_flags(rsa, RSA_FLAG_TYPE_RSA);
  else if (id == kNidRsassaPss)
    RSA_set_flags(rsa, RSA_FLAG_TYPE_RSASSAPSS);
}

int rsa_pub_decode(EVP_PKEY *pkey, const X509_PUBKEY *pub) {
  OwnedRsa rsa(krvn_rsa_pub_decode(pub, pkey->ameth->pkey_id));
  if (!rsa || EVP_PKEY_assign(pkey, pkey->ameth->pkey_id, rsa.get()) == 0) return 0;
  rsa.release();
  return 1;
}

}  // namespace

RSA *krvn_rsa_pub_decode(const X509_PUBKEY *pub, int id) {
  const unsigned char *p = nullptr;
  int pklen = 0;
  X509_ALGOR *alg = nullptr;
  if (X509_PUBKEY_get0_parts(nullptr, &p, &pklen, &alg, pub) == 0) return nullptr;
  OwnedRsa rsa(d2i_RSAPublicKey(nullptr, &p, pklen));
  if (!rsa || krvn_rsa_param_decode(rsa.get(), alg) == 0) return nullptr;
  set_type_flags(rsa.get(), id);
  return rsa.release();
}

namespace {

int rsa_priv_encode(PKCS8_PRIV_KEY_INFO *p8, const EVP_PKEY *pkey) {
  ASN1_STRING *param = nullptr;
  int paramtype = V_ASN1_UNDEF;
  if (!param_encode(rsa_of(pkey), &param, &paramtype)) return 0;
  OwnedString str(param);
  unsigned char *rk = nullptr;
  const int rklen = i2d_RSAPrivateKey(rsa_of(pkey), &rk);
  KRVN_RAISE_RETURN_IF(rklen <= 0, ERR_LIB_RSA, ERR_R_ASN1_LIB, 0);
  if (PKCS8_pkey_set0(p8, OBJ_nid2obj(pkey->ameth->pkey_id), 0, paramtype, str.get(), rk, rklen) == 0) {
    KRVN_clear_free(rk, static_cast<size_t>(rklen));
    KRVN_RAISE_RETURN(ERR_LIB_RSA, ERR_R_ASN1_LIB, 0);
  }
  str.release();
  return 1;
}

int rsa_priv_decode(EVP_PKEY *pkey, const PKCS8_PRIV_KEY_INFO *p8) {
  OwnedRsa rsa(krvn_rsa_key_from_pkcs8(p8, nullptr, nullptr));
  if (!rsa || EVP_PKEY_assign(pkey, pkey->ameth->pkey_id, rsa.get()) == 0) return 0;
  rsa.release();
  return 1;
}

int old_rsa_priv_decode(EVP_PKEY *pkey, const unsigned char **pder, int derlen) {
  OwnedRsa rsa(d2i_RSAPrivateKey(nullptr, pder, derlen));
  if (!rsa || EVP_PKEY_assign(pkey, pkey->ameth->pkey_id, rsa.get()) == 0) return 0;
  rsa.release();
  return 1;
}

int old_rsa_priv_encode(const EVP_PKEY *pkey, unsigned char **pder) { return i2d_RSAPrivateKey(rsa_of(pkey), pder); }

int rsa_pkey_size(const EVP_PKEY *pkey) { return modulus_of(pkey) != nullptr ? RSA_modulus_bytes(rsa_of(pkey)) : 0; }

int rsa_pkey_bits(const EVP_PKEY *pkey) { return modulus_of(pkey) != nullptr ? BN_num_bits(modulus_of(pkey)) : 0; }

int rsa_pkey_security_bits(const EVP_PKEY *pkey) {
  return modulus_of(pkey) != nullptr ? RSA_security_bits(rsa_of(pkey)) : 0;
}

void rsa_pkey_free(EVP_PKEY *pkey) { RSA_free(rsa_of(pkey)); }

// Only the default digest is answered; an RSA-PSS restriction makes its
// digest the mandatory one (2).
int rsa_pkey_ctrl(EVP_PKEY *pkey, int op, long, void *arg2) {
  if (op != ASN1_PKEY_CTRL_DEFAULT_MD_NID) return -2;
  const RSA *rsa = rsa_of(pkey);
  if (rsa->pss == nullptr) {
    *static_cast<int *>(arg2) = kNidSha256;
    return 1;
  }
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int min_saltlen = 0;
  KRVN_RAISE_RETURN_IF(krvn_rsa_pss_get_param(rsa->pss, &md, &mgf1md, &min_saltlen) == 0, ERR_LIB_RSA,
                       ERR_R_INTERNAL_ERROR, 0);
  *static_cast<int *>(arg2) = EVP_MD_get_type(md);
  return 2;
}

int rsa_pkey_check(const EVP_PKEY *pkey) { return RSA_check_key_ex(rsa_of(pkey), nullptr); }

size_t rsa_pkey_dirty_count(const EVP_PKEY *pkey) {
  const RSA *rsa = rsa_of(pkey);
  return rsa != nullptr ? static_cast<size_t>(static_cast<uint32_t>(rsa->dirty_cnt)) : 0;
}

// The key manager's type follows from the key, not from the record, so
// both records export alike.
int rsa_pkey_export_to(const EVP_PKEY *from, void *to_keydata, void *importer, KRVN_LIB_CTX *, const char *) {
  OwnedBld bld(KRVN_PARAM_BLD_new());
  int selection = 0;
  if (!bld || krvn_rsa_export_params(rsa_of(from), bld.get(), &selection) == 0) return 0;
  OwnedParams params(KRVN_PARAM_BLD_to_param(bld.get()));
  if (!params) return 0;
  return krvn_call(reinterpret_cast<Importer *>(importer), to_keydata, selection,
                   static_cast<const KRVN_PARAM *>(params.get()));
}

int rsa_int_import_from(const KRVN_PARAM params[], void *vpctx, int rsa_type) {
  auto *pctx = static_cast<EVP_PKEY_CTX *>(vpctx);
  OwnedRsa rsa(krvn_rsa_import_params(params, EVP_PKEY_CTX_get0_libctx(pctx), rsa_type));
  if (!rsa) return 0;
  const int id = rsa_type == RSA_FLAG_TYPE_RSASSAPSS ? kNidRsassaPss : kNidRsaEncryption;
  if (EVP_PKEY_assign(EVP_PKEY_CTX_get0_pkey(pctx), id, rsa.get()) == 0) return 0;
  rsa.release();
  return 1;
}

int rsa_pkey_import_from(const KRVN_PARAM params[], void *vpctx) {
  return rsa_int_import_from(params, vpctx, RSA_FLAG_TYPE_RSA);
}

int rsa_pss_pkey_import_from(const KRVN_PARAM params[], void *vpctx) {
  return rsa_int_import_from(params, vpctx, RSA_FLAG_TYPE_RSASSAPSS);
}

// A typed key object without an RSA key copies as a typed key object
// without one: there is nothing to duplicate, and nothing failed.
int rsa_pkey_copy(EVP_PKEY *to, EVP_PKEY *from) {
  const RSA *rsa = rsa_of(from);
  if (rsa == nullptr) return EVP_PKEY_set_type(to, from->type);
  OwnedRsa dupkey(krvn_rsa_dup(rsa, KRVN_KEYMGMT_SELECT_ALL));
  if (!dupkey || EVP_PKEY_assign(to, from->type, dupkey.get()) == 0) return 0;
  dupkey.release();
  return 1;
}

struct Entries {
  int id;
  const char *pem;
  const char *info;
  EVP_PKEY_ASN1_DER_DECODE_FN *old_priv_decode;
  EVP_PKEY_ASN1_DER_ENCODE_FN *old_priv_encode;
  int (*export_to)(const EVP_PKEY *, void *, void *, KRVN_LIB_CTX *, const char *);
  int (*import_from)(const KRVN_PARAM[], void *);
};

constexpr EVP_PKEY_ASN1_METHOD record(const Entries &e) {
  EVP_PKEY_ASN1_METHOD m{};
  m.pkey_id = e.id;
  m.pkey_base_id = e.id;
  m.pkey_flags = ASN1_PKEY_SIGPARAM_NULL;
  m.pem_str = const_cast<char *>(e.pem);
  m.info = const_cast<char *>(e.info);
  m.pub_decode = rsa_pub_decode;
  m.pub_encode = rsa_pub_encode;
  m.pub_cmp = rsa_pub_cmp;
  m.pub_print = rsa_pub_print;
  m.priv_decode = rsa_priv_decode;
  m.priv_encode = rsa_priv_encode;
  m.priv_print = rsa_priv_print;
  m.pkey_size = rsa_pkey_size;
  m.pkey_bits = rsa_pkey_bits;
  m.pkey_security_bits = rsa_pkey_security_bits;
  m.sig_print = rsa_sig_print;
  m.pkey_free = rsa_pkey_free;
  m.pkey_ctrl = rsa_pkey_ctrl;
  m.old_priv_decode = e.old_priv_decode;
  m.old_priv_encode = e.old_priv_encode;
  m.item_verify = rsa_item_verify;
  m.item_sign = rsa_item_sign;
  m.siginf_set = rsa_sig_info_set;
  m.pkey_check = rsa_pkey_check;
  m.dirty_cnt = rsa_pkey_dirty_count;
  m.export_to = e.export_to;
  m.import_from = e.import_from;
  m.copy = rsa_pkey_copy;
  return m;
}

}  // namespace

extern "C" {

RSA *krvn_rsa_key_from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *, const char *) {
  const unsigned char *p = nullptr;
  int pklen = 0;
  const X509_ALGOR *alg = nullptr;
  if (PKCS8_pkey_get0(nullptr, &p, &pklen, &alg, p8inf) == 0) return nullptr;
  OwnedRsa rsa(d2i_RSAPrivateKey(nullptr, &p, pklen));
  KRVN_RAISE_RETURN_IF(!rsa, ERR_LIB_RSA, ERR_R_RSA_LIB, nullptr);
  if (krvn_rsa_param_decode(rsa.get(), alg) == 0) return nullptr;
  set_type_flags(rsa.get(), OBJ_obj2nid(alg->algorithm));
  return rsa.release();
}

constinit const EVP_PKEY_ASN1_METHOD krvn_rsa_asn1_meth = record({kNidRsaEncryption, "RSA", "Korvane RSA method",
                                                        old_rsa_priv_decode, old_rsa_priv_encode,
                                                        rsa_pkey_export_to, rsa_pkey_import_from});

constinit const EVP_PKEY_ASN1_METHOD krvn_rsa_pss_asn1_meth =
    record({kNidRsassaPss, "RSA-PSS", "Korvane RSA-PSS method", nullptr, nullptr, rsa_pkey_export_to,
            rsa_pss_pkey_import_from});

}  // extern "C"
