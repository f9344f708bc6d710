// Signed data checked: each signer's certificate found, its signature over
// the signed attributes, its content digest (or, without attributes, its
// signature over that digest) and its signing-certificate attributes
// against the verified chain.
#include <cstring>

#include "crypto/cms/cms_local.h"
#include "include/internal/cms.h"
#include "include/internal/err.h"
#include "include/internal/ess.h"
#include "include/internal/md_filter.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cms.h"
#include "include/korvane/err.h"
#include "include/korvane/ess.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

namespace {

// Ties signers to certificates and checks what their signatures cover. For a signer with signed
// attributes the proof has two links: CMS_SignerInfo_verify checks the signature over the
// attributes, and CMS_SignerInfo_verify_content compares the digest held in them with that of the
// content, so both must succeed. Without attributes, CMS_SignerInfo_verify_content checks the
// signature over the content digest itself. That digest is taken from the BIO chain the content
// has passed through, so the content must have gone through to its end first. Certificates are
// attached before all this, since CMS_SignerInfo_verify refuses a signer without a public key.
constexpr int kNidMessageDigest = 51;
constexpr int kNidSigningCert = 223;
constexpr int kNidSigningCertV2 = 1086;
constexpr int kCmdVerify = 1;

using EssV1Owner = krvn::Owned<ESS_SIGNING_CERT, ESS_SIGNING_CERT_free>;
using EssV2Owner = krvn::Owned<ESS_SIGNING_CERT_V2, ESS_SIGNING_CERT_V2_free>;
using MdOwner = krvn::Owned<EVP_MD, EVP_MD_free>;

// The first certificate of certs the signer's identifier names.
X509 *matching_cert(CMS_SignerInfo *si, KORVANE_STACK_OF(X509) *certs) {
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    X509 *x = sk_X509_value(certs, i);
    if (CMS_SignerInfo_cert_cmp(si, x) == 0) return x;
  }
  return nullptr;
}

// The certificates inside the message are held in a tagged union, so d.certificate is read only
// when the type says the entry is a plain certificate; other kinds are passed over.
X509 *matching_choice(CMS_SignerInfo *si, KORVANE_STACK_OF(CMS_CertificateChoices) *choices) {
  for (int i = 0; i < sk_CMS_CertificateChoices_num(choices); ++i) {
    CMS_CertificateChoices *cc = sk_CMS_CertificateChoices_value(choices, i);
    if (cc->type == CMS_CERTCHOICE_CERT && CMS_SignerInfo_cert_cmp(si, cc->d.certificate) == 0)
      return cc->d.certificate;
  }
  return nullptr;
}

// The signing-certificate attribute of the number decoded, null when it is
// absent; *bad set when it is present but does not decode.
void *decoded_attr(const CMS_SignerInfo *si, int nid, const ASN1_ITEM *it, bool *bad) {
  const auto *seq =
      static_cast<const ASN1_STRING *>(CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(nid), -3, V_ASN1_SEQUENCE));
  if (seq == nullptr) return nullptr;
  void *val = ASN1_item_unpack(seq, it);
  // The flag is raised here but not cleared, so one flag can gather the result of several calls;
  // the caller starts it at false.
  if (val == nullptr) *bad = true;
  return val;
}

// Step 5 of the content check: the signature over the digest itself.
int verify_digest_signature(CMS_SignerInfo *si, const EVP_MD_CTX *mctx, const unsigned char *md, unsigned int mlen) {
  const CMS_CTX *ctx = si->cms_ctx;
  PkeyCtxOwner pkctx(EVP_PKEY_CTX_new_from_pkey(krvn_cms_ctx_get0_libctx(ctx), si->pkey, krvn_cms_ctx_get0_propq(ctx)));
  if (!pkctx || EVP_PKEY_verify_init(pkctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(pkctx.get(), EVP_MD_CTX_get0_md(mctx)) <= 0)
    return -1;
  // The key type's set-up reads the context it is lent through the signer.
  EVP_PKEY_CTX_free(si->pctx);
  // The signer only borrows this context. The pointer is cleared right after the set-up, before
  // any return, because pkctx frees the context when the function ends.
  si->pctx = pkctx.get();
  const int setup = krvn_cms_sd_asn1_ctrl(si, kCmdVerify);
  si->pctx = nullptr;
  if (setup <= 0) return -1;
  const int r = EVP_PKEY_verify(pkctx.get(), si->signature->data, static_cast<size_t>(si->signature->length), md, mlen);
  KRVN_RAISE_FOR_RETURN_IF(r <= 0, "CMS_SignerInfo_verify_content", ERR_LIB_CMS, CMS_R_VERIFICATION_FAILURE, 0);
  return 1;
}

}  // namespace

extern "C" {

// Returns how many signers were given a certificate by this call, or -1 when the message is not
// signed data. Signers that already have one are neither changed nor counted: of three signers
// with one set, two matches return 2.
int CMS_set1_signers_certs(CMS_ContentInfo *cms, KORVANE_STACK_OF(X509) *scerts, unsigned int flags) {
  CMS_SignedData *sd = krvn_cms_get0_signed(cms);
  if (sd == nullptr) return -1;
  int count = 0;
  for (int i = 0; i < sk_CMS_SignerInfo_num(sd->signerInfos); ++i) {
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(sd->signerInfos, i);
    if (si->signer != nullptr) continue;
    X509 *x = matching_cert(si, scerts);
    // Certificates the caller supplies win over those carried in the message, and CMS_NOINTERN
    // shuts the latter out.
    if (x == nullptr && (flags & CMS_NOINTERN) == 0) x = matching_choice(si, sd->certificates);
    if (x == nullptr) continue;
    CMS_SignerInfo_set1_signer_cert(si, x);
    ++count;
  }
  return count;
}

// The returned stack is the caller's to free, but the certificates in it stay the signers' own, as
// no reference is taken. Null means either that no signer has a certificate or that the stack
// could not be built.
KORVANE_STACK_OF(X509) *CMS_get0_signers(CMS_ContentInfo *cms) {
  KORVANE_STACK_OF(CMS_SignerInfo) *sis = CMS_get0_SignerInfos(cms);
  KORVANE_STACK_OF(X509) *signers = nullptr;
  for (int i = 0; i < sk_CMS_SignerInfo_num(sis); ++i) {
    X509 *x = sk_CMS_SignerInfo_value(sis, i)->signer;
    if (x == nullptr) continue;
    if (signers == nullptr) signers = sk_X509_new_null();
    if (signers == nullptr || sk_X509_push(signers, x) == 0) {
      sk_X509_free(signers);
      return nullptr;
    }
  }
  return signers;
}

int CMS_SignerInfo_verify(CMS_SignerInfo *si) {
  KRVN_RAISE_RETURN_IF(si->pkey == nullptr, ERR_LIB_CMS, CMS_R_NO_PUBLIC_KEY, -1);
  if (krvn_cms_si_check_attributes(si) == 0) return -1;
  const CMS_CTX *ctx = si->cms_ctx;
  KRVN_LIB_CTX *libctx = krvn_cms_ctx_get0_libctx(ctx);
  const char *propq = krvn_cms_ctx_get0_propq(ctx);
  EVP_MD *fetched = nullptr;
  const EVP_MD *md = krvn_md_by_object(si->digestAlgorithm->algorithm, libctx, propq, 1, &fetched);
  MdOwner fetched_owner(fetched);
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_CMS, CMS_R_UNKNOWN_DIGEST_ALGORITHM, -1);
  if (si->mctx == nullptr) si->mctx = EVP_MD_CTX_new();
  KRVN_RAISE_RETURN_IF(si->mctx == nullptr, ERR_LIB_CMS, ERR_R_EVP_LIB, -1);
  EVP_PKEY_CTX_free(si->pctx);
  si->pctx = nullptr;
  // The digest context is reset on every way out; the key context stays
  // with the signer as the last verification left it.
  struct ResetOnExit {
    EVP_MD_CTX *m;
    ~ResetOnExit() { EVP_MD_CTX_reset(m); }
  } reset{si->mctx};
  if (EVP_DigestVerifyInit_ex(si->mctx, &si->pctx, EVP_MD_get0_name(md), libctx, propq, si->pkey, nullptr) <= 0) {
    // Until the keep flag below is set, a key context made by the initialisation belongs to mctx
    // and goes with its reset, so the signer must not be left pointing to it.
    si->pctx = nullptr;
    return -1;
  }
  EVP_MD_CTX_set_flags(si->mctx, EVP_MD_CTX_FLAG_KEEP_PKEY_CTX);
  if (krvn_cms_sd_asn1_ctrl(si, kCmdVerify) <= 0) return -1;
  unsigned char *der = nullptr;
  // The signature covers a DER encoding of the attributes rather than their bytes inside the
  // message, so they are encoded again with the template meant for verifying.
  const int derlen = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE *>(si->signedAttrs), &der, CMS_Attributes_Verify_it());
  krvn::OwnedBytes<> owned_der(der);
  if (derlen <= 0 || EVP_DigestVerifyUpdate(si->mctx, der, static_cast<size_t>(derlen)) <= 0) return -1;
  const int r = EVP_DigestVerifyFinal(si->mctx, si->signature->data, static_cast<size_t>(si->signature->length));
  KRVN_RAISE_RETURN_IF(r <= 0, ERR_LIB_CMS, CMS_R_VERIFICATION_FAILURE, r);
  return 1;
}

int CMS_SignerInfo_verify_content(CMS_SignerInfo *si, BIO *chain) {
  MdCtxOwner mctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!mctx, ERR_LIB_CMS, ERR_R_EVP_LIB, -1);
  const ASN1_OCTET_STRING *attr = nullptr;
  // A count of 0 still means the attributes are present, so the digest attribute is then required;
  // only a negative count selects the signature check without attributes.
  if (CMS_signed_get_attr_count(si) >= 0) {
    attr = static_cast<const ASN1_OCTET_STRING *>(
        CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(kNidMessageDigest), -3, V_ASN1_OCTET_STRING));
    KRVN_RAISE_RETURN_IF(attr == nullptr, ERR_LIB_CMS, CMS_R_ERROR_READING_MESSAGEDIGEST_ATTRIBUTE, -1);
  }
  if (krvn_cms_DigestAlgorithm_find_ctx(mctx.get(), chain, si->digestAlgorithm) == 0) return -1;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mlen = 0;
  KRVN_RAISE_RETURN_IF(EVP_DigestFinal_ex(mctx.get(), md, &mlen) <= 0, ERR_LIB_CMS, CMS_R_UNABLE_TO_FINALIZE_CONTEXT,
                       -1);
  if (attr == nullptr) return verify_digest_signature(si, mctx.get(), md, mlen);
  // Lengths are compared first so memcmp stays within the attribute: a 20-byte attribute against a
  // 32-byte digest ends here with -1, while equal lengths with different bytes give 0.
  KRVN_RAISE_RETURN_IF(static_cast<unsigned int>(attr->length) != mlen, ERR_LIB_CMS,
                       CMS_R_MESSAGEDIGEST_ATTRIBUTE_WRONG_LENGTH, -1);
  KRVN_RAISE_RETURN_IF(std::memcmp(md, attr->data, mlen) != 0, ERR_LIB_CMS, CMS_R_VERIFICATION_FAILURE, 0);
  return 1;
}

int krvn_cms_check_signing_certs(const CMS_SignerInfo *si, const KORVANE_STACK_OF(X509) *chain) {
  bool bad = false;
  EssV1Owner v1(static_cast<ESS_SIGNING_CERT *>(decoded_attr(si, kNidSigningCert, ESS_SIGNING_CERT_it(), &bad)));
  EssV2Owner v2(
      static_cast<ESS_SIGNING_CERT_V2 *>(decoded_attr(si, kNidSigningCertV2, ESS_SIGNING_CERT_V2_it(), &bad)));
  if (bad) return 0;
  return KRVN_ESS_check_signing_certs(v1.get(), v2.get(), chain, 1) == 1 ? 1 : 0;
}

}  // extern "C"
