// Digested data: content carried with its digest, which finishing either
// stores or compares with the one held.
#include <cstring>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"

using namespace krvn::cms;

extern "C" {

// Builds digested-data content and later settles its digest. Creation sets version 0, an inner
// type of plain data and the digest algorithm; that stored algorithm is then used both to make the
// digest BIO and to find its context again in the chain. The content therefore has to pass through
// the chain before the final step, which either stores the result or compares it with the digest
// held.
CMS_ContentInfo *krvn_cms_DigestedData_create(const EVP_MD *md, KRVN_LIB_CTX *libctx, const char *propq) {
  CiOwner ci(CMS_ContentInfo_new_ex(libctx, propq));
  if (!ci) return nullptr;
  auto *dd = reinterpret_cast<CMS_DigestedData *>(ASN1_item_new(CMS_DigestedData_it()));
  // Nothing has been changed in ci yet, and its owner frees it on this return.
  if (dd == nullptr) return nullptr;
  ASN1_OBJECT_free(ci->contentType);
  ci->contentType = OBJ_nid2obj(kNidDigested);
  ci->d.digestedData = dd;
  dd->version = 0;
  ASN1_OBJECT_free(dd->encapContentInfo->eContentType);
  dd->encapContentInfo->eContentType = OBJ_nid2obj(kNidData);
  X509_ALGOR_set_md(dd->digestAlgorithm, md);
  return ci.release();
}

// Reads d.digestedData without testing the content type, so ci must already be digested data.
BIO *krvn_cms_DigestedData_init_bio(const CMS_ContentInfo *ci) {
  return krvn_cms_DigestAlgorithm_init_bio(ci->d.digestedData->digestAlgorithm, krvn_cms_get0_cmsctx(ci));
}

// A verify of 0 writes the computed digest into the structure; any other value compares and leaves
// the structure as it was.
int krvn_cms_DigestedData_do_final(const CMS_ContentInfo *ci, BIO *chain, int verify) {
  const CMS_DigestedData *dd = ci->d.digestedData;
  MdCtxOwner mctx(EVP_MD_CTX_new());
  KRVN_RAISE_RETURN_IF(!mctx, ERR_LIB_CMS, ERR_R_EVP_LIB, 0);
  if (krvn_cms_DigestAlgorithm_find_ctx(mctx.get(), chain, dd->digestAlgorithm) == 0) return 0;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  if (EVP_DigestFinal_ex(mctx.get(), md, &mdlen) <= 0) return 0;
  if (verify == 0) return ASN1_STRING_set(dd->digest, md, static_cast<int>(mdlen));
  // The lengths must agree before the bytes are compared, so memcmp stays inside both buffers. A
  // 32-byte result against a held digest of 20 bytes stops here.
  KRVN_RAISE_RETURN_IF(dd->digest == nullptr || mdlen != static_cast<unsigned int>(dd->digest->length), ERR_LIB_CMS,
                       CMS_R_MESSAGEDIGEST_WRONG_LENGTH, 0);
  KRVN_RAISE_RETURN_IF(std::memcmp(md, dd->digest->data, mdlen) != 0, ERR_LIB_CMS, CMS_R_VERIFICATION_FAILURE, 0);
  return 1;
}

}  // extern "C"
