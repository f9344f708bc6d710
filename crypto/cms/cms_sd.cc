// Signed data: the message made signed, its signers added and identified,
// the digest chain its content passes and the signatures made once it has
// passed, with the signature algorithm chosen by key type.
#include <cstring>

#include "crypto/cms/cms_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/ess.h"
#include "include/internal/owned.h"
#include "include/internal/smime_caps.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/ess.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

using namespace krvn::cms;

namespace {

constexpr int kNidContentType = 50;
constexpr int kNidMessageDigest = 51;
constexpr int kNidSigningTime = 52;
constexpr int kNidSmimeCaps = 167;
constexpr int kNidSigningCert = 223;
constexpr int kNidSigningCertV2 = 1086;

// The key method's control for a signer's set-up.
constexpr int kCtrlCmsSign = ASN1_PKEY_CTRL_CMS_SIGN;
// These values are also handed to krvn_cms_rsa_sign and to key methods as the command, so they
// cannot be renumbered here alone.
constexpr int kCmdSign = 0;
constexpr int kCmdVerify = 1;

// Longer names are cut; no digest has one this long.
constexpr int kDigestNameLen = 50;

// Checks the content type before touching the union, since d.signedData means something only for
// signed data. func names the public caller in the error raised.
CMS_SignedData *signed_data(CMS_ContentInfo *ci, const char *func) {
  KRVN_RAISE_FOR_RETURN_IF(OBJ_obj2nid(ci->contentType) != kNidSigned || ci->d.signedData == nullptr, func,
                           ERR_LIB_CMS, CMS_R_CONTENT_TYPE_NOT_SIGNED_DATA, nullptr);
  return ci->d.signedData;
}

CMS_SignedData *cms_signed_data_init(CMS_ContentInfo *ci) {
  // d is a union, so a non-null otherData means that some content is already there. It must then
  // be signed data, and a repeated call returns the same structure instead of replacing it.
  if (ci->d.otherData != nullptr) return signed_data(ci, "cms_signed_data_init");
  auto *sd = reinterpret_cast<CMS_SignedData *>(ASN1_item_new(CMS_SignedData_it()));
  // Raised before ci is touched, so a failed allocation leaves the message as it was.
  KRVN_RAISE_FOR_RETURN_IF(sd == nullptr, "cms_signed_data_init", ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  sd->version = 1;
  ASN1_OBJECT_free(sd->encapContentInfo->eContentType);
  sd->encapContentInfo->eContentType = OBJ_nid2obj(kNidData);
  // Marks the message as still being built. krvn_cms_SignedData_init_bio recomputes versions only
  // while this is set, and krvn_cms_SignedData_final clears it.
  sd->encapContentInfo->partial = 1;
  ASN1_OBJECT_free(ci->contentType);
  ci->contentType = OBJ_nid2obj(kNidSigned);
  ci->d.signedData = sd;
  return sd;
}

// Only ever raises, so the order in which rules are applied does not matter. Starting from 1,
// floors of 3, 5 and 4 give 3, then 5, and it stays at 5.
void raise_to(int32_t *version, int32_t floor) {
  if (*version < floor) *version = floor;
}

// Derives the versions from what the message holds: the highest floor that any certificate,
// revocation entry, content type or signer demands. With plain certificates, data content and
// issuer-and-serial signers it stays at 1, while one key-identifier signer lifts both that signer
// and the message to 3.
void recompute_versions(CMS_SignedData *sd) {
  // A missing stack counts as -1, so the loops here need no null checks.
  for (int i = 0; i < sk_CMS_CertificateChoices_num(sd->certificates); ++i) {
    switch (sk_CMS_CertificateChoices_value(sd->certificates, i)->type) {
      case CMS_CERTCHOICE_OTHER:
        raise_to(&sd->version, 5);
        break;
      case CMS_CERTCHOICE_V2ACERT:
        raise_to(&sd->version, 4);
        break;
      case CMS_CERTCHOICE_V1ACERT:
        raise_to(&sd->version, 3);
        break;
      default:
        break;
    }
  }
  for (int i = 0; i < sk_CMS_RevocationInfoChoice_num(sd->crls); ++i)
    if (sk_CMS_RevocationInfoChoice_value(sd->crls, i)->type == CMS_REVCHOICE_OTHER) raise_to(&sd->version, 5);
  if (OBJ_obj2nid(sd->encapContentInfo->eContentType) != kNidData) raise_to(&sd->version, 3);
  for (int i = 0; i < sk_CMS_SignerInfo_num(sd->signerInfos); ++i) {
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(sd->signerInfos, i);
    if (si->sid->type == CMS_SIGNERINFO_KEYIDENTIFIER) {
      raise_to(&si->version, 3);
      raise_to(&sd->version, 3);
    } else {
      raise_to(&si->version, 1);
    }
  }
  raise_to(&sd->version, 1);
}

// The key type's NID as the signature index knows it.
int key_type_nid(EVP_PKEY *pkey) {
  const int nid = EVP_PKEY_get_id(pkey);
  // A key without a legacy numeric id reports a value that is not positive; its type name is
  // looked up instead.
  return nid > 0 ? nid : OBJ_sn2nid(EVP_PKEY_get0_type_name(pkey));
}

// Picks the signature algorithm from the pair of digest and key type; SHA-256 with an EC key, for
// example, gives ecdsa-with-SHA256. Verification needs no set-up. si->digestAlgorithm must already
// be set when signing, and failures give -1.
int generic_sign_setup(CMS_SignerInfo *si, int cmd) {
  if (cmd == kCmdVerify) return 1;
  if (cmd != kCmdSign || si->digestAlgorithm == nullptr) return -1;
  const int dig_nid = OBJ_obj2nid(si->digestAlgorithm->algorithm);
  if (dig_nid == NID_undef) return -1;
  int sig_nid = NID_undef;
  if (OBJ_find_sigid_by_algs(&sig_nid, dig_nid, key_type_nid(si->pkey)) == 0) return -1;
  // V_ASN1_UNDEF leaves the parameters out of the identifier altogether, unlike the NULL written
  // for RSA.
  return X509_ALGOR_set0(si->signatureAlgorithm, OBJ_nid2obj(sig_nid), V_ASN1_UNDEF, nullptr) != 0 ? 1 : -1;
}

// Chooses the set-up by key type: DSA and EC use the generic pairing, RSA has its own code, and
// other keys go to their method's control if they have one. The differing results of those routes
// are reduced to 1 or 0.
int cms_sd_asn1_ctrl(CMS_SignerInfo *si, int cmd) {
  EVP_PKEY *pkey = si->pkey;
  if (EVP_PKEY_is_a(pkey, "DSA") != 0 || EVP_PKEY_is_a(pkey, "EC") != 0)
    return generic_sign_setup(si, cmd) > 0 ? 1 : 0;
  if (EVP_PKEY_is_a(pkey, "RSA") != 0 || EVP_PKEY_is_a(pkey, "RSA-PSS") != 0)
    return krvn_cms_rsa_sign(si, cmd) > 0 ? 1 : 0;
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pkey);
  EVP_PKEY_ASN1_CTRL_FN *ctrl = ameth != nullptr ? ameth->pkey_ctrl : nullptr;
  if (ctrl == nullptr) return generic_sign_setup(si, cmd) > 0 ? 1 : 0;
  const int ret = krvn_call(ctrl, pkey, kCtrlCmsSign, static_cast<long>(cmd), static_cast<void *>(si));
  // A control answers -2 for a command it does not know, which is reported apart from a control
  // that tried and failed.
  KRVN_RAISE_FOR_RETURN_IF(ret == -2, "cms_sd_asn1_ctrl", ERR_LIB_CMS, CMS_R_NOT_SUPPORTED_FOR_THIS_KEY_TYPE, 0);
  KRVN_RAISE_FOR_RETURN_IF(ret <= 0, "cms_sd_asn1_ctrl", ERR_LIB_CMS, CMS_R_CTRL_FAILURE, 0);
  return 1;
}

// Adds the DER of a record as a signed attribute of type SEQUENCE.
int add_der_attribute(CMS_SignerInfo *si, int nid, const ASN1_VALUE *val, const ASN1_ITEM *it) {
  // A null start makes the encoder allocate the buffer. It is freed here whether or not the
  // attribute was added, so the attribute must hold its own copy.
  unsigned char *der = nullptr;
  const int len = ASN1_item_i2d(val, &der, it);
  if (len <= 0) return 0;
  const int ok = CMS_signed_add1_attr_by_NID(si, nid, V_ASN1_SEQUENCE, der, len);
  KRVN_free(der);
  return ok;
}

// Binds the signer's certificate into the signed attributes. The older attribute form serves SHA-1
// and takes no digest argument; for other digests the second form is built with md.
int add_signing_cert(CMS_SignerInfo *si, X509 *signer, const EVP_MD *md) {
  if (EVP_MD_is_a(md, "SHA1") != 0) {
    ESS_SIGNING_CERT *sc = KRVN_ESS_signing_cert_new_init(signer, nullptr, 1);
    if (sc == nullptr) return 0;
    const int ok = add_der_attribute(si, kNidSigningCert, reinterpret_cast<ASN1_VALUE *>(sc), ESS_SIGNING_CERT_it());
    ESS_SIGNING_CERT_free(sc);
    return ok;
  }
  ESS_SIGNING_CERT_V2 *sc = KRVN_ESS_signing_cert_v2_new_init(md, signer, nullptr, 1);
  if (sc == nullptr) return 0;
  const int ok =
      add_der_attribute(si, kNidSigningCertV2, reinterpret_cast<ASN1_VALUE *>(sc), ESS_SIGNING_CERT_V2_it());
  ESS_SIGNING_CERT_V2_free(sc);
  return ok;
}

// The messageDigest of the first other signer with signed attributes and
// the same digest algorithm, copied to si.
int cms_copy_messageDigest(CMS_SignedData *sd, CMS_SignerInfo *si) {
  for (int i = 0; i < sk_CMS_SignerInfo_num(sd->signerInfos); ++i) {
    CMS_SignerInfo *other = sk_CMS_SignerInfo_value(sd->signerInfos, i);
    // A negative count means the signer has no signed attributes at all, so it carries no
    // messageDigest to copy.
    if (other == si || CMS_signed_get_attr_count(other) < 0) continue;
    if (OBJ_cmp(other->digestAlgorithm->algorithm, si->digestAlgorithm->algorithm) != 0) continue;
    const auto *md = static_cast<const ASN1_OCTET_STRING *>(
        CMS_signed_get0_data_by_OBJ(other, OBJ_nid2obj(kNidMessageDigest), -3, V_ASN1_OCTET_STRING));
    // The search ends at the first signer that matches. If its digest cannot be read the call
    // fails, and later signers are not tried.
    KRVN_RAISE_FOR_RETURN_IF(md == nullptr, "cms_copy_messageDigest", ERR_LIB_CMS,
                             CMS_R_ERROR_READING_MESSAGEDIGEST_ATTRIBUTE, 0);
    return CMS_signed_add1_attr_by_NID(si, kNidMessageDigest, V_ASN1_OCTET_STRING, md->data, md->length);
  }
  KRVN_RAISE_FOR("cms_copy_messageDigest", ERR_LIB_CMS, CMS_R_NO_MATCHING_DIGEST);
  return 0;
}

int add_content_type(CMS_SignedData *sd, CMS_SignerInfo *si) {
  // The type comes from the encapsulated content, so it must be set before this runs. Length -1
  // goes with a typed ASN.1 object; attributes given as bytes pass their real length.
  return CMS_signed_add1_attr_by_NID(si, kNidContentType, V_ASN1_OBJECT, sd->encapContentInfo->eContentType, -1);
}

// Compares by name, so the entry's object is first turned into text and md is asked whether it
// answers to that name.
bool listed_digest(const CMS_SignedData *sd, const EVP_MD *md) {
  for (int i = 0; i < sk_X509_ALGOR_num(sd->digestAlgorithms); ++i) {
    char name[kDigestNameLen + 1];
    OBJ_obj2txt(name, sizeof(name), sk_X509_ALGOR_value(sd->digestAlgorithms, i)->algorithm, 0);
    if (EVP_MD_is_a(md, name) != 0) return true;
  }
  return false;
}

// Keeps one entry per digest: two SHA-256 signers share one, and the chain built from this list
// then gets one filter for both.
int add_digest_algorithm(CMS_SignedData *sd, const EVP_MD *md) {
  if (listed_digest(sd, md)) return 1;
  X509_ALGOR *alg = X509_ALGOR_new();
  KRVN_RAISE_RETURN_IF(alg == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
  X509_ALGOR_set_md(alg, md);
  if (sd->digestAlgorithms == nullptr) sd->digestAlgorithms = sk_X509_ALGOR_new_null();
  if (sd->digestAlgorithms == nullptr || sk_X509_ALGOR_push(sd->digestAlgorithms, alg) == 0) {
    // A failed push leaves alg with this function, so it has to be freed here.
    X509_ALGOR_free(alg);
    KRVN_RAISE_RETURN(ERR_LIB_CMS, ERR_R_CRYPTO_LIB, 0);
  }
  return 1;
}

// Goes from key to digest NID to short name to digest. Null means either step failed, with an
// error that carries the NID concerned.
const EVP_MD *default_digest(EVP_PKEY *pkey) {
  int nid = NID_undef;
  if (EVP_PKEY_get_default_digest_nid(pkey, &nid) <= 0) {
    ERR_raise_data(ERR_LIB_CMS, CMS_R_NO_DEFAULT_DIGEST, "pkey nid=%d", EVP_PKEY_get_id(pkey));
    return nullptr;
  }
  const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(nid));
  if (md == nullptr) ERR_raise_data(ERR_LIB_CMS, CMS_R_NO_DEFAULT_DIGEST, "default md nid=%d", nid);
  return md;
}

// Steps 9 of adding a signer: its signed attributes, and with a reused
// digest its signature.
int add_signed_attributes(CMS_SignedData *sd, CMS_SignerInfo *si, X509 *signer, const EVP_MD *md,
                          unsigned int flags) {
  // Even an empty stack matters: cms_SignerInfo_content_sign takes a count of 0 or more as signed
  // attributes being wanted, and only a missing stack makes it sign the content digest directly.
  if (si->signedAttrs == nullptr) si->signedAttrs = sk_X509_ATTRIBUTE_new_null();
  KRVN_RAISE_RETURN_IF(si->signedAttrs == nullptr, ERR_LIB_CMS, ERR_R_CRYPTO_LIB, 0);
  if ((flags & CMS_NOSMIMECAP) == 0) {
    KORVANE_STACK_OF(X509_ALGOR) *caps = nullptr;
    const int ok = CMS_add_standard_smimecap(&caps) != 0 && CMS_add_smimecap(si, caps) != 0;
    // The list is freed on success and failure alike, since the attribute holds an encoding of it
    // and a failed build may leave it half filled.
    sk_X509_ALGOR_pop_free(caps, X509_ALGOR_free);
    KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_CMS, kCmsCommon, 0);
  }
  if ((flags & CMS_CADES) != 0 && add_signing_cert(si, signer, md) == 0) return 0;
  if ((flags & CMS_REUSE_DIGEST) != 0) {
    if (cms_copy_messageDigest(sd, si) == 0 || add_content_type(sd, si) == 0) return 0;
    // The copied digest is all the signature lacks, so it can be made at once. It is put off if
    // the caller still means to add attributes (CMS_PARTIAL) or adjust the key context
    // (CMS_KEY_PARAM).
    if ((flags & (CMS_PARTIAL | CMS_KEY_PARAM)) == 0 && CMS_SignerInfo_sign(si) == 0) return 0;
  }
  return 1;
}

// Step 11: the key context the caller may adjust before signing.
int prepare_key_context(CMS_ContentInfo *ci, CMS_SignerInfo *si, EVP_PKEY *pk, const EVP_MD *md,
                        unsigned int flags) {
  // Without attributes the finished content digest is signed directly, which takes a plain signing
  // context. With attributes their encoding is hashed and signed in one go, so the context comes
  // from si->mctx.
  if ((flags & CMS_NOATTR) != 0) {
    PkeyCtxOwner pctx(EVP_PKEY_CTX_new_from_pkey(ci->ctx.libctx, pk, ci->ctx.propq));
    if (!pctx || EVP_PKEY_sign_init(pctx.get()) <= 0 || EVP_PKEY_CTX_set_signature_md(pctx.get(), md) <= 0)
      return 0;
    si->pctx = pctx.release();
    return 1;
  }
  EVP_PKEY_CTX *pctx = nullptr;
  if (EVP_DigestSignInit_ex(si->mctx, &pctx, EVP_MD_get0_name(md), ci->ctx.libctx, ci->ctx.propq, pk, nullptr) <= 0)
    return 0;
  // CMS_SignerInfo_sign resets mctx; the flag keeps the key context alive through that, as
  // si->pctx points to it.
  EVP_MD_CTX_set_flags(si->mctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  si->pctx = pctx;
  return 1;
}

// Records the content digest as an attribute. A null md means it is finished from mctx and mdlen
// is overwritten; otherwise the caller's md and mdlen are used as they are.
int add_message_digest(CMS_SignerInfo *si, EVP_MD_CTX *mctx, const unsigned char *md, unsigned int mdlen) {
  unsigned char buf[EVP_MAX_MD_SIZE];
  if (md == nullptr) {
    if (EVP_DigestFinal_ex(mctx, buf, &mdlen) <= 0) return 0;
    md = buf;
  }
  return CMS_signed_add1_attr_by_NID(si, kNidMessageDigest, V_ASN1_OCTET_STRING, md, static_cast<int>(mdlen));
}

// Signs the digest with the key context the caller prepared; the context
// is spent.
int sign_with_key_context(CMS_SignerInfo *si, EVP_MD_CTX *mctx, const unsigned char *md, unsigned int mdlen) {
  // Ownership moves out of si first, so every return below frees the context and none leaves si
  // pointing to it.
  PkeyCtxOwner pctx(si->pctx);
  si->pctx = nullptr;
  unsigned char buf[EVP_MAX_MD_SIZE];
  if (md == nullptr) {
    if (EVP_DigestFinal_ex(mctx, buf, &mdlen) <= 0) return 0;
    md = buf;
  }
  // This is the largest size a signature can have. EVP_PKEY_sign lowers siglen to the bytes
  // written, which matters for key types whose signatures vary in length.
  size_t siglen = static_cast<size_t>(EVP_PKEY_get_size(si->pkey));
  if (siglen == 0) return 0;
  krvn::OwnedBytes<> sig(static_cast<unsigned char *>(KRVN_malloc(siglen)));
  if (!sig) return 0;
  if (EVP_PKEY_sign(pctx.get(), sig.get(), &siglen, md, mdlen) <= 0) return 0;
  // The signature string takes the buffer over, so it must not be freed here.
  ASN1_STRING_set0(si->signature, sig.release(), static_cast<int>(siglen));
  return 1;
}

// Makes one signer's signature once the content has passed through chain. Signed attributes come
// first: the digest goes into them and they are signed. Otherwise the digest itself is signed,
// with the prepared key context or, failing that, directly with the key.
int cms_SignerInfo_content_sign(CMS_ContentInfo *ci, CMS_SignerInfo *si, BIO *chain, const unsigned char *md,
                                unsigned int mdlen) {
  MdCtxOwner mctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!mctx, ERR_LIB_CMS, kCmsCommon, 0);
  KRVN_RAISE_RETURN_IF(si->pkey == nullptr, ERR_LIB_CMS, CMS_R_NO_PRIVATE_KEY, 0);
  // Needed even when md is given: without a filter for this signer's digest in the chain the call
  // fails.
  if (krvn_cms_DigestAlgorithm_find_ctx(mctx.get(), chain, si->digestAlgorithm) == 0) return 0;
  // The caller may have changed the padding or other parameters since the signer was added, so the
  // signature identifier is written from the context now, before anything is signed.
  if (si->pctx != nullptr && cms_sd_asn1_ctrl(si, kCmdSign) == 0) return 0;
  if (CMS_signed_get_attr_count(si) >= 0) {
    if (add_message_digest(si, mctx.get(), md, mdlen) == 0) return 0;
    if (add_content_type(ci->d.signedData, si) == 0) return 0;
    return CMS_SignerInfo_sign(si);
  }
  if (si->pctx != nullptr) return sign_with_key_context(si, mctx.get(), md, mdlen);
  // EVP_SignFinal_ex finishes a running digest itself and has no way to take a ready-made one, so
  // a precomputed digest needs a key context or signed attributes.
  KRVN_RAISE_RETURN_IF(md != nullptr, ERR_LIB_CMS, CMS_R_OPERATION_UNSUPPORTED, 0);
  const int maxlen = EVP_PKEY_get_size(si->pkey);
  if (maxlen <= 0) return 0;
  krvn::OwnedBytes<> sig(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(maxlen))));
  if (!sig) return 0;
  unsigned int siglen = 0;
  KRVN_RAISE_RETURN_IF(EVP_SignFinal_ex(mctx.get(), sig.get(), &siglen, si->pkey, ci->ctx.libctx, ci->ctx.propq) <= 0,
                       ERR_LIB_CMS, CMS_R_SIGNFINAL_ERROR, 0);
  ASN1_STRING_set0(si->signature, sig.release(), static_cast<int>(siglen));
  return 1;
}

int cms_add1_signingTime(CMS_SignerInfo *si) {
  ASN1_TIME *now = X509_set_time_now_plus(nullptr, 0);
  KRVN_RAISE_FOR_RETURN_IF(now == nullptr, "cms_add1_signingTime", ERR_LIB_CMS, ERR_R_X509_LIB, 0);
  // The time's own type is passed on, so the attribute keeps whichever of the ASN.1 time forms was
  // chosen.
  const int ok = CMS_signed_add1_attr_by_NID(si, kNidSigningTime, now->type, now, -1);
  ASN1_TIME_free(now);
  KRVN_RAISE_FOR_RETURN_IF(ok == 0, "cms_add1_signingTime", ERR_LIB_CMS, kCmsCommon, 0);
  return 1;
}

// Hashes and signs the DER of the signed attributes. All of them must be in place before this, as
// one added later would not be covered by the signature.
int sign_attributes(CMS_SignerInfo *si, const char *mdname) {
  // An existing context was set up with mctx by prepare_key_context and may carry the caller's
  // parameters. Starting over would lose them, so only a missing one is created.
  if (si->pctx == nullptr) {
    EVP_MD_CTX_reset(si->mctx);
    if (EVP_DigestSignInit_ex(si->mctx, &si->pctx, mdname, krvn_cms_ctx_get0_libctx(si->cms_ctx),
                              krvn_cms_ctx_get0_propq(si->cms_ctx), si->pkey, nullptr) <= 0) {
      // Cleared so that si does not keep a pointer from a failed set-up, which a later call would
      // take for a ready context.
      si->pctx = nullptr;
      return 0;
    }
    EVP_MD_CTX_set_flags(si->mctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  }
  unsigned char *der = nullptr;
  // Signing uses an item of its own, because the bytes signed carry the SET OF tag and not the
  // implicit tag the attributes have inside the message.
  const int derlen = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(si->signedAttrs), &der, CMS_Attributes_Sign_it());
  // Owned before the length is checked, so each return below frees the encoding.
  krvn::OwnedBytes<> owned_der(der);
  if (derlen <= 0) return 0;
  if (EVP_DigestSignUpdate(si->mctx, der, static_cast<size_t>(derlen)) <= 0) return 0;
  size_t siglen = 0;
  // With no buffer this only reports the space needed. The second call signs and sets siglen to
  // the length really used.
  if (EVP_DigestSignFinal(si->mctx, nullptr, &siglen) <= 0) return 0;
  krvn::OwnedBytes<> sig(static_cast<unsigned char *>(KRVN_malloc(siglen)));
  if (!sig) return 0;
  if (EVP_DigestSignFinal(si->mctx, sig.get(), &siglen) <= 0) return 0;
  ASN1_STRING_set0(si->signature, sig.release(), static_cast<int>(siglen));
  return 1;
}

}  // namespace

extern "C" {

int CMS_SignedData_init(CMS_ContentInfo *cms) { return cms_signed_data_init(cms) != nullptr ? 1 : 0; }

CMS_SignedData *krvn_cms_get0_signed(CMS_ContentInfo *ci) { return signed_data(ci, "cms_get0_signed"); }

KORVANE_STACK_OF(CMS_SignerInfo) *CMS_get0_SignerInfos(CMS_ContentInfo *cms) {
  CMS_SignedData *sd = krvn_cms_get0_signed(cms);
  return sd != nullptr ? sd->signerInfos : nullptr;
}

int krvn_cms_sd_asn1_ctrl(CMS_SignerInfo *si, int cmd) { return cms_sd_asn1_ctrl(si, cmd); }

// Points each signer back at this message's context, from which sign_attributes takes its library
// context and property query. The signers borrow it, so ci must outlive them.
void krvn_cms_SignerInfos_set_cmsctx(CMS_ContentInfo *ci) {
  // Being called on content that is not signed data is no failure here. The mark lets the error
  // raised by the lookup be dropped, and the null stack makes the loop do nothing.
  ERR_set_mark();
  KORVANE_STACK_OF(CMS_SignerInfo) *sis = CMS_get0_SignerInfos(ci);
  ERR_pop_to_mark();
  for (int i = 0; i < sk_CMS_SignerInfo_num(sis); ++i) sk_CMS_SignerInfo_value(sis, i)->cms_ctx = &ci->ctx;
}

int krvn_cms_set1_SignerIdentifier(CMS_SignerIdentifier *sid, X509 *cert, int type, const CMS_CTX *) {
  switch (type) {
    case CMS_SIGNERINFO_ISSUER_SERIAL:
      if (krvn_cms_set1_ias(&sid->d.issuerAndSerialNumber, cert) == 0) return 0;
      break;
    case CMS_SIGNERINFO_KEYIDENTIFIER:
      if (krvn_cms_set1_keyid(&sid->d.subjectKeyIdentifier, cert) == 0) return 0;
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNKNOWN_ID, 0);
  }
  // Set only after the matching member was filled, so a failure never leaves the type naming an
  // empty choice.
  sid->type = type;
  return 1;
}

// Hands out pointers into sid, which the caller must not free. Only the outputs that belong to the
// identifier's form are written: with a key identifier, issuer and sno keep their old values, so
// callers should set them beforehand.
int krvn_cms_SignerIdentifier_get0_signer_id(CMS_SignerIdentifier *sid, ASN1_OCTET_STRING **keyid,
                                             X509_NAME **issuer, ASN1_INTEGER **sno) {
  if (sid->type == CMS_SIGNERINFO_ISSUER_SERIAL) {
    if (issuer != nullptr) *issuer = sid->d.issuerAndSerialNumber->issuer;
    if (sno != nullptr) *sno = sid->d.issuerAndSerialNumber->serialNumber;
    return 1;
  }
  if (sid->type == CMS_SIGNERINFO_KEYIDENTIFIER) {
    if (keyid != nullptr) *keyid = sid->d.subjectKeyIdentifier;
    return 1;
  }
  return 0;
}

int krvn_cms_SignerIdentifier_cert_cmp(CMS_SignerIdentifier *sid, X509 *cert) {
  if (sid->type == CMS_SIGNERINFO_ISSUER_SERIAL) return krvn_cms_ias_cert_cmp(sid->d.issuerAndSerialNumber, cert);
  if (sid->type == CMS_SIGNERINFO_KEYIDENTIFIER) return krvn_cms_keyid_cert_cmp(sid->d.subjectKeyIdentifier, cert);
  // An unknown form gives -1 and not 0, so it does not pass for an equal comparison.
  return -1;
}

// Builds a signer, joins it to the message and returns a pointer that the message owns. Until the
// push succeeds si is owned here and freed on any failure. What was already added to the message
// by then, such as a digest algorithm or the certificate, stays.
CMS_SignerInfo *CMS_add1_signer(CMS_ContentInfo *cms, X509 *signer, EVP_PKEY *pk, const EVP_MD *md,
                                unsigned int flags) {
  KRVN_RAISE_RETURN_IF(X509_check_private_key(signer, pk) == 0, ERR_LIB_CMS,
                       CMS_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, nullptr);
  CMS_SignedData *sd = cms_signed_data_init(cms);
  if (sd == nullptr) return nullptr;
  SiOwner si(reinterpret_cast<CMS_SignerInfo *>(ASN1_item_new(CMS_SignerInfo_it())));
  KRVN_RAISE_RETURN_IF(!si, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  // Caches the certificate's extensions, the key identifier among them.
  X509_check_purpose_by_id(signer, -1, -1);
  // The pointer is stored only once its reference is held, since freeing si gives that reference
  // back. The key below follows the same order.
  if (X509_add_ref(signer) == 0) return nullptr;
  si->signer = signer;
  if (EVP_PKEY_up_ref(pk) == 0) return nullptr;
  si->pkey = pk;
  // Needed before the attributes are added, because signing with a reused digest happens there and
  // reads this context.
  si->cms_ctx = &cms->ctx;
  si->mctx = EVP_MD_CTX_new();
  KRVN_RAISE_RETURN_IF(si->mctx == nullptr, ERR_LIB_CMS, ERR_R_EVP_LIB, nullptr);
  int sid_type = CMS_SIGNERINFO_ISSUER_SERIAL;
  si->version = 1;
  if ((flags & CMS_USE_KEYID) != 0) {
    si->version = 3;
    raise_to(&sd->version, 3);
    sid_type = CMS_SIGNERINFO_KEYIDENTIFIER;
  }
  if (krvn_cms_set1_SignerIdentifier(si->sid, signer, sid_type, &cms->ctx) == 0) return nullptr;
  if (md == nullptr) md = default_digest(pk);
  if (md == nullptr) return nullptr;
  // The digest must be settled before the key type's set-up, which derives the signature algorithm
  // from it, and before a reused digest is looked up by algorithm.
  X509_ALGOR_set_md(si->digestAlgorithm, md);
  if (add_digest_algorithm(sd, md) == 0) return nullptr;
  // With CMS_KEY_PARAM the identifier depends on parameters the caller has yet to set, so this
  // waits until cms_SignerInfo_content_sign.
  if ((flags & CMS_KEY_PARAM) == 0 && cms_sd_asn1_ctrl(si.get(), kCmdSign) == 0) {
    ERR_raise_data(ERR_LIB_CMS, CMS_R_UNSUPPORTED_SIGNATURE_ALGORITHM, "pkey nid=%d", EVP_PKEY_get_id(pk));
    return nullptr;
  }
  if ((flags & CMS_NOATTR) == 0 && add_signed_attributes(sd, si.get(), signer, md, flags) == 0) return nullptr;
  KRVN_RAISE_RETURN_IF((flags & CMS_NOCERTS) == 0 && CMS_add1_cert(cms, signer) == 0, ERR_LIB_CMS, kCmsCommon,
                       nullptr);
  if ((flags & CMS_KEY_PARAM) != 0 && prepare_key_context(cms, si.get(), pk, md, flags) == 0) return nullptr;
  if (sd->signerInfos == nullptr) sd->signerInfos = sk_CMS_SignerInfo_new_null();
  KRVN_RAISE_RETURN_IF(sd->signerInfos == nullptr || sk_CMS_SignerInfo_push(sd->signerInfos, si.get()) == 0,
                       ERR_LIB_CMS, ERR_R_CRYPTO_LIB, nullptr);
  return si.release();
}

// Signs the attributes as they stand, adding only a signing time if there is none, so a time the
// caller set is kept. The attributes are checked after that addition and before signing, and mctx
// is reset whether signing worked or not.
int CMS_SignerInfo_sign(CMS_SignerInfo *si) {
  char mdname[kDigestNameLen + 1];
  if (OBJ_obj2txt(mdname, sizeof(mdname), si->digestAlgorithm->algorithm, 0) <= 0) return 0;
  if (CMS_signed_get_attr_by_NID(si, kNidSigningTime, -1) < 0 && cms_add1_signingTime(si) == 0) return 0;
  if (krvn_cms_si_check_attributes(si) == 0) return 0;
  const int ok = sign_attributes(si, mdname);
  EVP_MD_CTX_reset(si->mctx);
  return ok;
}

BIO *krvn_cms_SignedData_init_bio(CMS_ContentInfo *ci) {
  CMS_SignedData *sd = signed_data(ci, "krvn_cms_SignedData_init_bio");
  if (sd == nullptr) return nullptr;
  // Only a message still being built has its versions adjusted; a finished one keeps those it has.
  if (sd->encapContentInfo->partial != 0) recompute_versions(sd);
  BioOwner chain;
  for (int i = 0; i < sk_X509_ALGOR_num(sd->digestAlgorithms); ++i) {
    BIO *filter = krvn_cms_DigestAlgorithm_init_bio(sk_X509_ALGOR_value(sd->digestAlgorithms, i), &ci->ctx);
    if (filter == nullptr) return nullptr;
    BIO *head = chain.release();
    // The new filter goes to the tail and the head stays first. With digests A and B the chain is
    // A then B, and content written to A passes through both.
    chain.reset(head != nullptr ? BIO_push(head, filter) : filter);
  }
  return chain.release();
}

// Signs for the signers in order and stops at the first failure. The message then stays marked
// partial, though earlier signers already have their signatures.
int krvn_cms_SignedData_final(CMS_ContentInfo *ci, BIO *chain, const unsigned char *precomp_md,
                              unsigned int precomp_mdlen) {
  CMS_SignedData *sd = signed_data(ci, "krvn_cms_SignedData_final");
  if (sd == nullptr) return 0;
  for (int i = 0; i < sk_CMS_SignerInfo_num(sd->signerInfos); ++i)
    if (cms_SignerInfo_content_sign(ci, sk_CMS_SignerInfo_value(sd->signerInfos, i), chain, precomp_md,
                                    precomp_mdlen) == 0)
      return 0;
  sd->encapContentInfo->partial = 0;
  return 1;
}

// ---- a signer's parts ----

void CMS_SignerInfo_get0_algs(CMS_SignerInfo *si, EVP_PKEY **pk, X509 **signer, X509_ALGOR **pdig,
                              X509_ALGOR **psig) {
  // Each output is optional and receives a borrowed pointer. The algorithms are the signer's own,
  // which is how the RSA code rewrites the signature identifier in place.
  if (pk != nullptr) *pk = si->pkey;
  if (signer != nullptr) *signer = si->signer;
  if (pdig != nullptr) *pdig = si->digestAlgorithm;
  if (psig != nullptr) *psig = si->signatureAlgorithm;
}

EVP_PKEY_CTX *CMS_SignerInfo_get0_pkey_ctx(CMS_SignerInfo *si) { return si->pctx; }

EVP_MD_CTX *CMS_SignerInfo_get0_md_ctx(CMS_SignerInfo *si) { return si->mctx; }

ASN1_OCTET_STRING *CMS_SignerInfo_get0_signature(CMS_SignerInfo *si) { return si->signature; }

// Gives the signer a certificate and, if its public key can be had, that key in place of the old
// one. A null signer drops the certificate and leaves the key alone.
void CMS_SignerInfo_set1_signer_cert(CMS_SignerInfo *si, X509 *signer) {
  if (signer != nullptr && X509_add_ref(signer) != 0) {
    EVP_PKEY *pub = X509_get0_public_key(signer);
    // The key is only borrowed from the certificate, so it needs a reference of its own before si
    // may hold it.
    if (pub != nullptr && EVP_PKEY_up_ref(pub) != 0) {
      EVP_PKEY_free(si->pkey);
      si->pkey = pub;
    }
  }
  // The old certificate goes last, so passing the one already set does not free it before its new
  // reference is taken.
  X509_free(si->signer);
  si->signer = signer;
}

int CMS_SignerInfo_get0_signer_id(CMS_SignerInfo *si, ASN1_OCTET_STRING **keyid, X509_NAME **issuer,
                                  ASN1_INTEGER **sno) {
  return krvn_cms_SignerIdentifier_get0_signer_id(si->sid, keyid, issuer, sno);
}

int CMS_SignerInfo_cert_cmp(CMS_SignerInfo *si, X509 *cert) { return krvn_cms_SignerIdentifier_cert_cmp(si->sid, cert); }

// ---- capabilities ----

int CMS_add_simple_smimecap(KORVANE_STACK_OF(X509_ALGOR) **algs, int algnid, int keysize) {
  krvn::Owned<X509_ALGOR, X509_ALGOR_free> alg(X509_ALGOR_new());
  if (!alg) return 0;
  // A key size becomes an INTEGER parameter: 128 is written as the number 128. Zero or less leaves
  // the parameter out, for algorithms whose identifier needs no size.
  if (keysize > 0) {
    krvn::Owned<ASN1_INTEGER, ASN1_INTEGER_free> bits(ASN1_INTEGER_new());
    if (!bits || ASN1_INTEGER_set(bits.get(), keysize) == 0) return 0;
    if (X509_ALGOR_set0(alg.get(), OBJ_nid2obj(algnid), V_ASN1_INTEGER, bits.get()) == 0) return 0;
    bits.release();
  } else if (X509_ALGOR_set0(alg.get(), OBJ_nid2obj(algnid), V_ASN1_UNDEF, nullptr) == 0) {
    return 0;
  }
  // The list is created on first use and belongs to the caller, even if the push then fails. The
  // entry is released only once the list holds it.
  if (*algs == nullptr) *algs = sk_X509_ALGOR_new_null();
  if (*algs == nullptr || sk_X509_ALGOR_push(*algs, alg.get()) == 0) return 0;
  alg.release();
  return 1;
}

// Appends the standard capabilities in the order they are supplied. On failure the entries already
// added remain in smcap, so the caller frees the list either way, as add_signed_attributes does.
int CMS_add_standard_smimecap(KORVANE_STACK_OF(X509_ALGOR) **smcap) {
  KrvnSmimeCap caps[KRVN_SMIME_CAPS_MAX];
  const int n = krvn_smime_standard_caps(caps);
  for (int i = 0; i < n; ++i)
    if (CMS_add_simple_smimecap(smcap, caps[i].nid, caps[i].key_bits) == 0) return 0;
  return 1;
}

// Encodes the whole list as one SEQUENCE attribute. algs is only read and stays the caller's to
// free.
int CMS_add_smimecap(CMS_SignerInfo *si, KORVANE_STACK_OF(X509_ALGOR) *algs) {
  unsigned char *der = nullptr;
  const int len = i2d_X509_ALGORS(algs, &der);
  if (len <= 0) return 0;
  const int ok = CMS_signed_add1_attr_by_NID(si, kNidSmimeCaps, V_ASN1_SEQUENCE, der, len);
  KRVN_free(der);
  return ok;
}

}  // extern "C"
