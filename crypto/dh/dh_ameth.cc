// The key-method records of DH keys: PKCS #3 ("DH", key id 28) and X9.42
// ("X9.42 DH", 920). The two differ in the DER form of their parameters,
// in whether q takes part in comparisons and in their controls; the rest
// is the finite-field frame over the DH key.
#include <cstddef>

#include "include/internal/asn1_method.h"
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/dh_ameth.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/ffc.h"
#include "include/internal/ffc_ameth.h"
#include "include/korvane/dh.h"
#include "include/korvane/dherr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

namespace fa = krvn::ffc_ameth;

// The key controls of the PKCS #3 record: the public value as the octets
// of a TLS key share, set and fetched.
constexpr int kCtrlSetEncodedPoint = ASN1_PKEY_CTRL_SET1_TLS_ENCPT;
constexpr int kCtrlGetEncodedPoint = ASN1_PKEY_CTRL_GET1_TLS_ENCPT;

template <int kKeyId>
struct DhKind {
  using Key = DH;
  static constexpr int kId = kKeyId;
  static constexpr bool kX942 = kKeyId == EVP_PKEY_DHX;
  static constexpr int kLib = ERR_LIB_DH;
  static constexpr int kLibReason = ERR_R_DH_LIB;
  static constexpr int kBnReason = DH_R_BN_ERROR;
  static constexpr int kDecodeReason = DH_R_DECODE_ERROR;
  static constexpr int kParamEncodingReason = DH_R_PARAMETER_ENCODING_ERROR;
  static constexpr int kBnDecodeReason = DH_R_BN_DECODE_ERROR;
  static constexpr bool kParamsOptional = false;
  // Only X9.42 parameters carry a q of their own.
  static constexpr bool kIgnoreQ = !kX942;

  static DH *make(KRVN_LIB_CTX *libctx) { return krvn_dh_new_ex(libctx); }
  static void release(DH *dh) { DH_free(dh); }
  static DH *dup(const DH *dh, int selection) { return krvn_dh_dup(dh, selection); }
  static void set_kind(DH *dh) {
    dh->flags = (dh->flags & ~DH_FLAG_TYPE_MASK) | (kX942 ? DH_FLAG_TYPE_DHX : DH_FLAG_TYPE_DH);
  }
  static bool missing(const FFC_PARAMS *params) { return params->p == nullptr || params->g == nullptr; }
  // With X9.42 parameters the private length follows from q.
  static void copy_extra(DH *to, const DH *from) {
    if (!kX942) to->length = from->length;
  }
  static int priv_len(const DH *dh) { return dh->length; }
  static int params_fromdata(DH *dh, const KRVN_PARAM params[]) { return krvn_dh_params_fromdata(dh, params); }
  static int key_fromdata(DH *dh, const KRVN_PARAM params[], int include_private) {
    return krvn_dh_key_fromdata(dh, params, include_private);
  }
  static int encode_params(const DH *dh, unsigned char **out) {
    return kX942 ? i2d_DHxparams(dh, out) : i2d_DHparams(dh, out);
  }
  static DH *decode_params(const unsigned char **in, long len) {
    return kX942 ? d2i_DHxparams(nullptr, in, len) : d2i_DHparams(nullptr, in, len);
  }
  static DH *from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8) { return krvn_dh_key_from_pkcs8(p8, nullptr, nullptr); }
  static bool may_encode_private(const DH *dh) {
    KRVN_RAISE_RETURN_IF(dh == nullptr, ERR_LIB_DH, ERR_R_PASSED_NULL_PARAMETER, false);
    return true;
  }
  static int print(BIO *bp, const DH *dh, int indent, int kind) { return krvn_dh_print(bp, dh, indent, kind); }
  static int size(const DH *dh) { return DH_size(dh); }
  static int bits(const DH *dh) { return DH_bits(dh); }
  static int security_bits(const DH *dh) { return DH_security_bits(dh); }
};

using Dh = DhKind<EVP_PKEY_DH>;
using Dhx = DhKind<EVP_PKEY_DHX>;

static_assert(fa::kPrintParameters == KRVN_DH_PRINT_PARAMETERS && fa::kPrintPublic == KRVN_DH_PRINT_PUBLIC &&
              fa::kPrintPrivate == KRVN_DH_PRINT_PRIVATE);

// Only a key the module itself holds takes a key share; a key held by a
// provider is set through its key manager.
int dh_pkey_ctrl(EVP_PKEY *pkey, int op, long arg1, void *arg2) {
  DH *dh = fa::key_of<Dh>(pkey);
  switch (op) {
    case kCtrlSetEncodedPoint:
      if (pkey->keymgmt != nullptr || dh == nullptr || arg1 < 0) return 0;
      return krvn_dh_buf2key(dh, static_cast<const unsigned char *>(arg2), static_cast<size_t>(arg1));
    case kCtrlGetEncodedPoint:
      if (dh == nullptr) return 0;
      return static_cast<int>(krvn_dh_key2buf(dh, static_cast<unsigned char **>(arg2), 0, 1));
    default:
      return -2;
  }
}

int dhx_pkey_ctrl(EVP_PKEY *, int, long, void *) { return -2; }

int dh_pkey_public_check(const EVP_PKEY *pkey) {
  const DH *dh = fa::key_of<Dh>(pkey);
  KRVN_RAISE_RETURN_IF(dh == nullptr || dh->pub_key == nullptr, ERR_LIB_DH, DH_R_MISSING_PUBKEY, 0);
  return DH_check_pub_key_ex(dh, dh->pub_key);
}

int dh_pkey_param_check(const EVP_PKEY *pkey) {
  const DH *dh = fa::key_of<Dh>(pkey);
  KRVN_RAISE_RETURN_IF(dh == nullptr, ERR_LIB_DH, ERR_R_PASSED_NULL_PARAMETER, 0);
  return DH_check_ex(dh);
}

template <class K>
constexpr EVP_PKEY_ASN1_METHOD dh_record(const char *pem, const char *info, EVP_PKEY_ASN1_CTRL_FN *ctrl) {
  EVP_PKEY_ASN1_METHOD m = fa::record<K>(pem, info);
  m.pkey_ctrl = ctrl;
  m.pkey_public_check = dh_pkey_public_check;
  m.pkey_param_check = dh_pkey_param_check;
  return m;
}

}  // namespace

constinit const EVP_PKEY_ASN1_METHOD krvn_dh_asn1_meth = dh_record<Dh>("DH", "Korvane PKCS#3 DH method", dh_pkey_ctrl);
constinit const EVP_PKEY_ASN1_METHOD krvn_dhx_asn1_meth =
    dh_record<Dhx>("X9.42 DH", "Korvane X9.42 DH method", dhx_pkey_ctrl);
