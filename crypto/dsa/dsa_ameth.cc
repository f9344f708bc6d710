// The key-method record of DSA keys ("DSA", key id 116): the finite-field
// frame over the DSA key, with the traditional private-key form, the
// signature printer and the default digest.
#include <cstddef>

#include "include/internal/asn1_hex_print.h"
#include "include/internal/asn1_method.h"
#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/dsa_ameth.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/ffc.h"
#include "include/internal/ffc_ameth.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/dsa.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

namespace fa = krvn::ffc_ameth;

// Builds the constant table through which EVP_PKEY code works on DSA keys. DsaKind gives the
// shared finite-field frame the key type, the error codes and the DSA calls it needs, and
// dsa_record lets the frame fill a table before putting in the entries special to DSA. A decoded
// key goes into its EVP_PKEY through fa::assign, and the encoder gets it back through fa::key_of.
// The table is made at compile time and holds no changing state.
constexpr int kNidSha256 = 672;

// The frame takes this type as a template argument. Its members are all static, so no object of it
// is needed.
struct DsaKind {
  using Key = DSA;
  static constexpr int kId = EVP_PKEY_DSA;
  static constexpr int kLib = ERR_LIB_DSA;
  static constexpr int kLibReason = ERR_R_DSA_LIB;
  static constexpr int kBnReason = DSA_R_BN_ERROR;
  static constexpr int kDecodeReason = DSA_R_DECODE_ERROR;
  static constexpr int kParamEncodingReason = DSA_R_PARAMETER_ENCODING_ERROR;
  static constexpr int kBnDecodeReason = DSA_R_BN_DECODE_ERROR;
  // A DSA key may take its parameters from elsewhere (the issuer's).
  static constexpr bool kParamsOptional = true;
  // q follows from p and g.
  static constexpr bool kIgnoreQ = true;

  static DSA *make(KRVN_LIB_CTX *libctx) { return krvn_dsa_new_ex(libctx); }
  static void release(DSA *dsa) { DSA_free(dsa); }
  static DSA *dup(const DSA *dsa, int selection) { return krvn_dsa_dup(dsa, selection); }
  // Does nothing, as the DSA record has no field for a kind.
  static void set_kind(DSA *) {}
  // One absent number is enough: a group without q counts as missing, even though kIgnoreQ is set.
  static bool missing(const FFC_PARAMS *params) {
    return params->p == nullptr || params->q == nullptr || params->g == nullptr;
  }
  static void copy_extra(DSA *, const DSA *) {}
  // The DSA record stores no private length, so there is none to report and the answer is 0.
  static int priv_len(const DSA *) { return 0; }
  static int params_fromdata(DSA *dsa, const KRVN_PARAM params[]) { return krvn_dsa_ffc_params_fromdata(dsa, params); }
  static int key_fromdata(DSA *dsa, const KRVN_PARAM params[], int include_private) {
    return krvn_dsa_key_fromdata(dsa, params, include_private);
  }
  static int encode_params(const DSA *dsa, unsigned char **out) { return i2d_DSAparams(dsa, out); }
  static DSA *decode_params(const unsigned char **in, long len) { return d2i_DSAparams(nullptr, in, len); }
  static DSA *from_pkcs8(const PKCS8_PRIV_KEY_INFO *p8) { return krvn_dsa_key_from_pkcs8(p8, nullptr, nullptr); }
  // Raises the error itself when there is no private value, so a caller need only pass the refusal
  // on.
  static bool may_encode_private(const DSA *dsa) {
    KRVN_RAISE_RETURN_IF(dsa == nullptr || dsa->priv_key == nullptr, ERR_LIB_DSA, DSA_R_MISSING_PARAMETERS, false);
    return true;
  }
  static int print(BIO *bp, const DSA *dsa, int indent, int kind) { return krvn_dsa_print(bp, dsa, indent, kind); }
  static int size(const DSA *dsa) { return DSA_size(dsa); }
  static int bits(const DSA *dsa) { return DSA_bits(dsa); }
  static int security_bits(const DSA *dsa) { return DSA_security_bits(dsa); }
};

// print passes the frame's kind on unchanged, so both sets of constants must agree; if they drift
// apart the build stops instead of the wrong parts being printed.
static_assert(fa::kPrintParameters == KRVN_DSA_PRINT_PARAMETERS && fa::kPrintPublic == KRVN_DSA_PRINT_PUBLIC &&
              fa::kPrintPrivate == KRVN_DSA_PRINT_PRIVATE);

int old_dsa_priv_decode(EVP_PKEY *pkey, const unsigned char **pder, int derlen) {
  DSA *dsa = d2i_DSAPrivateKey(nullptr, pder, derlen);
  KRVN_RAISE_RETURN_IF(dsa == nullptr, ERR_LIB_DSA, ERR_R_DSA_LIB, 0);
  // The codec writes the fields directly, without the counting that DSA_set0_key does, so the
  // change is counted here.
  dsa->dirty_cnt++;
  return fa::assign<DsaKind>(pkey, EVP_PKEY_DSA, dsa);
}

int old_dsa_priv_encode(const EVP_PKEY *pkey, unsigned char **pder) {
  const DSA *dsa = fa::key_of<DsaKind>(pkey);
  return dsa != nullptr ? i2d_DSAPrivateKey(dsa, pder) : 0;
}

using OwnedSig = krvn::Owned<DSA_SIG, DSA_SIG_free>;

int dsa_sig_print(BIO *bp, const X509_ALGOR *, const ASN1_STRING *sig, int indent, ASN1_PCTX *) {
  // Even without a signature the caller's line is ended.
  if (sig == nullptr) return BIO_puts(bp, "\n") > 0 ? 1 : 0;
  // Decoding moves the pointer it is given, so it gets a local copy and the string keeps its own.
  const unsigned char *p = ASN1_STRING_get0_data(sig);
  OwnedSig dsa_sig(d2i_DSA_SIG(nullptr, &p, ASN1_STRING_length(sig)));
  if (BIO_write(bp, "\n", 1) != 1) return 0;
  // Bytes that do not parse as an r and s pair are still shown, as a plain hex dump.
  if (!dsa_sig) return X509_signature_hex_dump(bp, sig, indent);
  const BIGNUM *r = nullptr, *s = nullptr;
  // r and s still belong to dsa_sig, which has to live until both are printed.
  DSA_SIG_get0(dsa_sig.get(), &r, &s);
  return ASN1_bn_print(bp, "r:   ", r, nullptr, indent) != 0 && ASN1_bn_print(bp, "s:   ", s, nullptr, indent) != 0
             ? 1
             : 0;
}

int dsa_pkey_ctrl(EVP_PKEY *, int op, long, void *arg2) {
  // -2 says that the control is not supported, as distinct from one that was tried and failed.
  if (op != ASN1_PKEY_CTRL_DEFAULT_MD_NID) return -2;
  *static_cast<int *>(arg2) = kNidSha256;
  return 1;
}

constexpr EVP_PKEY_ASN1_METHOD dsa_record() {
  // The frame's record comes first; filled in later, it would overwrite the four entries below.
  EVP_PKEY_ASN1_METHOD m = fa::record<DsaKind>("DSA", "Korvane DSA method");
  m.sig_print = dsa_sig_print;
  m.pkey_ctrl = dsa_pkey_ctrl;
  m.old_priv_decode = old_dsa_priv_decode;
  m.old_priv_encode = old_dsa_priv_encode;
  return m;
}

}  // namespace

constinit const EVP_PKEY_ASN1_METHOD krvn_dsa_asn1_meth = dsa_record();
