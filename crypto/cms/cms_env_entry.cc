// What the core asks of the encrypting content types: their recipients
// share the message's context; their chains and finishing are refused
// until content encryption exists.
#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"

using namespace krvn::cms;

namespace {

// Lends out the recipient stack that the message itself owns, or null when its content type has
// none.
KORVANE_STACK_OF(CMS_RecipientInfo) *recipient_infos(CMS_ContentInfo *ci) {
  // The members of d share storage, so a null otherData means there is no content of either type
  // to follow.
  if (ci->d.otherData == nullptr) return nullptr;
  switch (OBJ_obj2nid(ci->contentType)) {
    case kNidEnveloped:
      return ci->d.envelopedData->recipientInfos;
    case kNidAuthEnveloped:
      return ci->d.authEnvelopedData->recipientInfos;
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

// Hands out the address of the context held inside ci, not a copy, so the recipients must not use
// it after ci is freed.
void krvn_cms_RecipientInfos_set_cmsctx(CMS_ContentInfo *ci) {
  KORVANE_STACK_OF(CMS_RecipientInfo) *ris = recipient_infos(ci);
  // For other content types ris is null; the loop relies on the count of a null stack not being
  // positive.
  for (int i = 0; i < sk_CMS_RecipientInfo_num(ris); ++i) {
    CMS_RecipientInfo *ri = sk_CMS_RecipientInfo_value(ris, i);
    // The type says which member of d is live; a recipient of another kind is left untouched.
    switch (ri->type) {
      case CMS_RECIPINFO_TRANS:
        ri->d.ktri->cms_ctx = &ci->ctx;
        break;
      case CMS_RECIPINFO_AGREE:
        ri->d.kari->cms_ctx = &ci->ctx;
        break;
      case CMS_RECIPINFO_KEK:
        ri->d.kekri->cms_ctx = &ci->ctx;
        break;
      case CMS_RECIPINFO_PASS:
        ri->d.pwri->cms_ctx = &ci->ctx;
        break;
      default:
        break;
    }
  }
}

// Raises and gives null, so no chain is ever returned; the finishing calls report the same refusal
// as 0.
BIO *krvn_cms_EnvelopedData_init_bio(CMS_ContentInfo *) { KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_TYPE, nullptr); }

BIO *krvn_cms_AuthEnvelopedData_init_bio(CMS_ContentInfo *) {
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_TYPE, nullptr);
}

int krvn_cms_EnvelopedData_final(CMS_ContentInfo *, BIO *) { KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_TYPE, 0); }

int krvn_cms_AuthEnvelopedData_final(CMS_ContentInfo *, BIO *) {
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_TYPE, 0);
}

BIO *krvn_cms_EncryptedData_init_bio(const CMS_ContentInfo *) {
  KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_TYPE, nullptr);
}

}  // extern "C"
