// RSA in messages: the key-transport identifier names PKCS #1 v1.5 or OAEP
// with its digests and label, the signature identifier v1.5 or PSS with
// its parameters, and a receiving key context is set up from either.
#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/x509_algor.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

namespace {

using OaepOwner = krvn::Owned<RSA_OAEP_PARAMS, RSA_OAEP_PARAMS_free>;
using StringOwner = krvn::Owned<ASN1_STRING, ASN1_STRING_free>;
using LabelOwner = krvn::OwnedBytes<>;

constexpr int kNidRsaEncryption = 6;
constexpr int kNidRsaesOaep = 919;
constexpr int kNidRsassaPss = 912;
constexpr int kNidPSpecified = 935;

// Writes an explicit NULL parameter rather than leaving it out. alg belongs to the message and is
// rewritten in place.
int set_rsa_encryption(X509_ALGOR *alg) {
  return X509_ALGOR_set0(alg, OBJ_nid2obj(kNidRsaEncryption), V_ASN1_NULL, nullptr) != 0 ? 1 : 0;
}

// The padding mode of a context, PKCS #1 v1.5 without one; 0 when it
// cannot be read.
int padding_of(EVP_PKEY_CTX *pkctx, int *mode) {
  *mode = RSA_PKCS1_PADDING;
  // mode already holds v1.5 here, so a null context succeeds with that default, and only a context
  // that refuses the query gives 0.
  return pkctx == nullptr || EVP_PKEY_CTX_get_rsa_pad_mode(pkctx, mode) > 0 ? 1 : 0;
}

// "PSPECIFIED" over a copy of the label.
X509_ALGOR *label_source(const unsigned char *label, int llen) {
  krvn::Owned<X509_ALGOR, X509_ALGOR_free> alg(X509_ALGOR_new());
  StringOwner los(ASN1_OCTET_STRING_new());
  if (!alg || !los || ASN1_OCTET_STRING_set(los.get(), label, llen) == 0) return nullptr;
  if (X509_ALGOR_set0(alg.get(), OBJ_nid2obj(kNidPSpecified), V_ASN1_OCTET_STRING, los.get()) == 0) return nullptr;
  // After a successful set0 the identifier owns the string, so los must let go or it would be
  // freed twice.
  los.release();
  return alg.release();
}

// Writes the key-transport identifier from the padding set on the recipient's key context, so the
// message names what the key operation will use. Gives 1 on success and 0 for a padding other than
// v1.5 or OAEP or for any failed step.
int rsa_cms_encrypt(CMS_RecipientInfo *ri) {
  X509_ALGOR *alg = nullptr;
  if (CMS_RecipientInfo_ktri_get0_algs(ri, nullptr, nullptr, &alg) <= 0) return 0;
  EVP_PKEY_CTX *pkctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  int mode = 0;
  if (padding_of(pkctx, &mode) == 0) return 0;
  if (mode == RSA_PKCS1_PADDING) return set_rsa_encryption(alg);
  if (mode != RSA_PKCS1_OAEP_PADDING) return 0;
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  unsigned char *label = nullptr;
  if (EVP_PKEY_CTX_get_rsa_oaep_md(pkctx, &md) <= 0 || EVP_PKEY_CTX_get_rsa_mgf1_md(pkctx, &mgf1md) <= 0) return 0;
  const int llen = EVP_PKEY_CTX_get0_rsa_oaep_label(pkctx, &label);
  if (llen < 0) return 0;
  OaepOwner oaep(RSA_OAEP_PARAMS_new());
  if (!oaep || krvn_x509_algor_new_from_md(&oaep->hashFunc, md) == 0 ||
      krvn_x509_algor_md_to_mgf1(&oaep->maskGenFunc, mgf1md) == 0)
    return 0;
  // An empty label leaves pSourceFunc unset, so the field is absent from the encoding. A label of
  // 4 bytes, say, is written as a 4-byte OCTET STRING under the source identifier.
  if (llen > 0) {
    oaep->pSourceFunc = label_source(label, llen);
    if (oaep->pSourceFunc == nullptr) return 0;
  }
  // The parameters travel as a packed DER string. alg takes that string over only if set0
  // succeeds, hence the release after the check and not before.
  StringOwner os(ASN1_item_pack(oaep.get(), RSA_OAEP_PARAMS_it(), nullptr));
  if (!os || X509_ALGOR_set0(alg, OBJ_nid2obj(kNidRsaesOaep), V_ASN1_SEQUENCE, os.get()) == 0) return 0;
  os.release();
  return 1;
}

// The label a "PSPECIFIED" source holds, taken out of the parameters; -1
// with its reason when the source is another or holds no OCTET STRING.
int take_label(X509_ALGOR *source, LabelOwner *label, int *llen) {
  KRVN_RAISE_FOR_RETURN_IF(OBJ_obj2nid(source->algorithm) != kNidPSpecified, "rsa_cms_decrypt", ERR_LIB_CMS,
                           CMS_R_UNSUPPORTED_LABEL_SOURCE, -1);
  KRVN_RAISE_FOR_RETURN_IF(source->parameter == nullptr || source->parameter->type != V_ASN1_OCTET_STRING,
                           "rsa_cms_decrypt", ERR_LIB_CMS, CMS_R_INVALID_LABEL, -1);
  ASN1_STRING *los = source->parameter->value.octet_string;
  *llen = los->length;
  // The buffer moves from the string to label. Clearing data and length keeps the later release of
  // the OAEP parameters from freeing the same bytes again.
  label->reset(los->data);
  los->data = nullptr;
  los->length = 0;
  return 1;
}

// The reverse of rsa_cms_encrypt: reads the message's identifier and sets the receiving context to
// match. Gives 1 when the context is ready, 0 without a context, and -1 when the identifier or its
// parameters cannot be used.
int rsa_cms_decrypt(CMS_RecipientInfo *ri) {
  EVP_PKEY_CTX *pkctx = CMS_RecipientInfo_get0_pkey_ctx(ri);
  if (pkctx == nullptr) return 0;
  X509_ALGOR *alg = nullptr;
  if (CMS_RecipientInfo_ktri_get0_algs(ri, nullptr, nullptr, &alg) <= 0) return -1;
  const int nid = OBJ_obj2nid(alg->algorithm);
  // For v1.5 nothing is set, so the context keeps the padding it came with.
  if (nid == kNidRsaEncryption) return 1;
  KRVN_RAISE_FOR_RETURN_IF(nid != kNidRsaesOaep, "rsa_cms_decrypt", ERR_LIB_CMS, CMS_R_UNSUPPORTED_ENCRYPTION_TYPE,
                           -1);
  OaepOwner oaep(static_cast<RSA_OAEP_PARAMS *>(ASN1_TYPE_unpack_sequence(RSA_OAEP_PARAMS_it(), alg->parameter)));
  // An absent mask function is accepted and leaves maskHash null. One that is present but does not
  // decode is an error, which the next check tells apart by testing both fields.
  if (oaep && oaep->maskGenFunc != nullptr) oaep->maskHash = krvn_x509_algor_mgf1_decode(oaep->maskGenFunc);
  KRVN_RAISE_FOR_RETURN_IF(!oaep || (oaep->maskGenFunc != nullptr && oaep->maskHash == nullptr), "rsa_cms_decrypt",
                           ERR_LIB_CMS, CMS_R_INVALID_OAEP_PARAMETERS, -1);
  const EVP_MD *mgf1md = krvn_x509_algor_get_md(oaep->maskHash);
  const EVP_MD *md = krvn_x509_algor_get_md(oaep->hashFunc);
  if (mgf1md == nullptr || md == nullptr) return -1;
  LabelOwner label;
  int llen = 0;
  if (oaep->pSourceFunc != nullptr && take_label(oaep->pSourceFunc, &label, &llen) < 0) return -1;
  // The padding mode goes first, because the digest and mask settings belong to OAEP.
  if (EVP_PKEY_CTX_set_rsa_pad_mode(pkctx, RSA_PKCS1_OAEP_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_rsa_oaep_md(pkctx, md) <= 0 || EVP_PKEY_CTX_set_rsa_mgf1_md(pkctx, mgf1md) <= 0)
    return -1;
  // The context takes the label buffer over on success, so it is released only afterwards. On
  // failure label still owns the buffer and frees it on return.
  if (label && EVP_PKEY_CTX_set0_rsa_oaep_label(pkctx, label.get(), llen) <= 0) return -1;
  label.release();
  return 1;
}

// Writes the signature identifier from the signer's key context. With no context padding_of
// reports v1.5, so a plain RSA key gets rsaEncryption.
int rsa_cms_sign(CMS_SignerInfo *si) {
  X509_ALGOR *alg = nullptr;
  EVP_PKEY *pkey = nullptr;
  CMS_SignerInfo_get0_algs(si, &pkey, nullptr, nullptr, &alg);
  EVP_PKEY_CTX *pkctx = CMS_SignerInfo_get0_pkey_ctx(si);
  // An RSA-PSS key signs PSS whatever is written; without a context there
  // are no parameters to name, and "rsaEncryption" would be false.
  KRVN_RAISE_FOR_RETURN_IF(pkctx == nullptr && pkey != nullptr && EVP_PKEY_is_a(pkey, "RSA-PSS") != 0,
                           "rsa_cms_sign", ERR_LIB_RSA, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, 0);
  int mode = 0;
  if (alg == nullptr || padding_of(pkctx, &mode) == 0) return 0;
  if (mode == RSA_PKCS1_PADDING) return set_rsa_encryption(alg);
  if (mode != RSA_PKCS1_PSS_PADDING) return 0;
  // PSS has digest, mask and salt parameters, which are read from the context into alg.
  return krvn_rsa_ctx_to_pss_algor(pkctx, alg, nullptr) ? 1 : 0;
}

// Prepares the verifying context from the signature identifier. Only PSS changes the context; the
// accepted v1.5 identifiers merely return 1.
int rsa_cms_verify(CMS_SignerInfo *si) {
  X509_ALGOR *alg = nullptr;
  CMS_SignerInfo_get0_algs(si, nullptr, nullptr, nullptr, &alg);
  EVP_PKEY_CTX *pkctx = CMS_SignerInfo_get0_pkey_ctx(si);
  if (alg == nullptr || pkctx == nullptr) return 0;
  const int nid = OBJ_obj2nid(alg->algorithm);
  if (nid == kNidRsassaPss) return krvn_rsa_pss_to_ctx(nullptr, pkctx, alg, nullptr) > 0 ? 1 : 0;
  // An RSA-PSS key is bound to PSS whatever the identifier claims.
  KRVN_RAISE_FOR_RETURN_IF(EVP_PKEY_is_a(EVP_PKEY_CTX_get0_pkey(pkctx), "RSA-PSS") != 0, "rsa_cms_verify",
                           ERR_LIB_RSA, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, 0);
  if (nid == kNidRsaEncryption) return 1;
  // Other producers name the digest with the key, as in
  // sha256WithRSAEncryption.
  int pknid = NID_undef;
  // Only the key half of the combined identifier is asked for. For sha256WithRSAEncryption the
  // lookup yields pknid 6, which equals kNidRsaEncryption and gives 1; an ECDSA identifier yields
  // another key type and gives 0.
  return OBJ_find_sigid_algs(nid, nullptr, &pknid) != 0 && pknid == kNidRsaEncryption ? 1 : 0;
}

}  // namespace

extern "C" {

// Takes decrypt as exactly 0 or 1; any other value raises an error. The -1 of rsa_cms_decrypt
// passes through, so callers must test for a result above 0 and not merely for nonzero.
int krvn_cms_rsa_envelope(CMS_RecipientInfo *ri, int decrypt) {
  if (decrypt == 1) return rsa_cms_decrypt(ri);
  if (decrypt == 0) return rsa_cms_encrypt(ri);
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
}

// The verify values match kCmdSign (0) and kCmdVerify (1), which cms_sd_asn1_ctrl passes straight
// in.
int krvn_cms_rsa_sign(CMS_SignerInfo *si, int verify) {
  if (verify == 1) return rsa_cms_verify(si);
  if (verify == 0) return rsa_cms_sign(si);
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
}

}  // extern "C"
