// Signed receipts: a signer's request for one, the digest of the signed
// attributes that binds a receipt to the signature it answers, the
// receipt's content and its check against the requesting message.
#include <cstring>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cms.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509v3.h"

using namespace krvn::cms;

namespace {

// These numbers index the library's object table: they are turned into objects to look attributes
// up and compared with what OBJ_obj2nid gives, so they must agree with that table.
constexpr int kNidContentType = 50;
constexpr int kNidReceiptContent = 204;
constexpr int kNidReceiptRequest = 212;
constexpr int kNidMsgSigDigest = 216;
constexpr int kIdentifierLen = 32;
// Selectors of the receiptsFrom choice. They decide which member of its union is live, so type and
// member must be set together.
constexpr int kReceiptsAllOrFirstTier = 0;
constexpr int kReceiptsList = 1;

// The owners below need plain functions of the exact pointer type; a receipt has no free function
// of its own here and goes through its ASN.1 item.
void free_receipt_request(CMS_ReceiptRequest *rr) { CMS_ReceiptRequest_free(rr); }
void free_receipt(CMS_Receipt *r) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(r), CMS_Receipt_it());
}
using RequestOwner = krvn::Owned<CMS_ReceiptRequest, free_receipt_request>;
using ReceiptOwner = krvn::Owned<CMS_Receipt, free_receipt>;
using OctetsOwner = krvn::Owned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>;

void free_name_lists(KORVANE_STACK_OF(GENERAL_NAMES) *sk) { sk_GENERAL_NAMES_pop_free(sk, GENERAL_NAMES_free); }

// The signer's content-type attribute, borrowed from si. The position -3 asks for a single
// attribute with a single value, so a repeated one comes back as null, just like a missing one.
const ASN1_OBJECT *content_type_of(const CMS_SignerInfo *si) {
  return static_cast<const ASN1_OBJECT *>(
      CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(kNidContentType), -3, V_ASN1_OBJECT));
}

}  // namespace

extern "C" {

// Takes over id and both lists on success. The failing returns all come before any of them is
// stored, so on null the caller still owns what it passed.
CMS_ReceiptRequest *CMS_ReceiptRequest_create0_ex(unsigned char *id, int idlen, int allorfirst,
                                                  KORVANE_STACK_OF(GENERAL_NAMES) *receiptList,
                                                  KORVANE_STACK_OF(GENERAL_NAMES) *receiptsTo, KRVN_LIB_CTX *libctx) {
  RequestOwner rr(CMS_ReceiptRequest_new());
  KRVN_RAISE_RETURN_IF(!rr, ERR_LIB_CMS, kCmsCommon, nullptr);
  if (id != nullptr) {
    ASN1_STRING_set0(rr->signedContentIdentifier, id, idlen);
  } else {
    // Setting from null only makes room and records the length of 32; the random bytes are then
    // written straight into that buffer.
    KRVN_RAISE_RETURN_IF(ASN1_STRING_set(rr->signedContentIdentifier, nullptr, kIdentifierLen) == 0, ERR_LIB_CMS,
                         ERR_R_ASN1_LIB, nullptr);
    if (RAND_bytes_ex(libctx, rr->signedContentIdentifier->data, kIdentifierLen, 0) <= 0) return nullptr;
  }
  // A new request may already hold a list for this field, which would leak if it were simply
  // overwritten.
  free_name_lists(rr->receiptsTo);
  rr->receiptsTo = receiptsTo;
  // A given list wins and allorfirst is then ignored; the number is stored only when there is no
  // list.
  if (receiptList != nullptr) {
    rr->receiptsFrom->type = kReceiptsList;
    rr->receiptsFrom->d.receiptList = receiptList;
  } else {
    rr->receiptsFrom->type = kReceiptsAllOrFirstTier;
    rr->receiptsFrom->d.allOrFirstTier = allorfirst;
  }
  return rr.release();
}

CMS_ReceiptRequest *CMS_ReceiptRequest_create0(unsigned char *id, int idlen, int allorfirst,
                                               KORVANE_STACK_OF(GENERAL_NAMES) *receiptList,
                                               KORVANE_STACK_OF(GENERAL_NAMES) *receiptsTo) {
  return CMS_ReceiptRequest_create0_ex(id, idlen, allorfirst, receiptList, receiptsTo, nullptr);
}

// Everything handed out still belongs to rr, and any output pointer may be null. Of the two forms
// of receiptsFrom one is reported: a list gives -1 and the list, a tier value of 1 gives 1 and a
// null list.
void CMS_ReceiptRequest_get0_values(CMS_ReceiptRequest *rr, ASN1_STRING **pcid, int *pallorfirst,
                                    KORVANE_STACK_OF(GENERAL_NAMES) **plist,
                                    KORVANE_STACK_OF(GENERAL_NAMES) **prto) {
  if (pcid != nullptr) *pcid = rr->signedContentIdentifier;
  const bool listed = rr->receiptsFrom->type == kReceiptsList;
  if (pallorfirst != nullptr) *pallorfirst = listed ? -1 : static_cast<int>(rr->receiptsFrom->d.allOrFirstTier);
  if (plist != nullptr) *plist = listed ? rr->receiptsFrom->d.receiptList : nullptr;
  if (prto != nullptr) *prto = rr->receiptsTo;
}

int CMS_add1_ReceiptRequest(CMS_SignerInfo *si, CMS_ReceiptRequest *rr) {
  unsigned char *der = nullptr;
  const int len = i2d_CMS_ReceiptRequest(rr, &der);
  // Takes charge of the encoding before the length is tested, so it is freed on every return; the
  // attribute therefore has to keep its own copy.
  krvn::OwnedBytes<> owned(der);
  KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_CMS, kCmsCommon, 0);
  // The encoding is already a whole SEQUENCE and goes in as the attribute's value as it stands.
  KRVN_RAISE_RETURN_IF(CMS_signed_add1_attr_by_NID(si, kNidReceiptRequest, V_ASN1_SEQUENCE, der, len) == 0,
                       ERR_LIB_CMS, kCmsCommon, 0);
  return 1;
}

// Gives 1 when a request was found and decoded, 0 when there is none and -1 when its bytes do not
// decode. Callers must compare with 1, since -1 also counts as true. On 1 the caller owns *prr;
// with a null prr the request is decoded as a test and freed.
int CMS_get1_ReceiptRequest(CMS_SignerInfo *si, CMS_ReceiptRequest **prr) {
  if (prr != nullptr) *prr = nullptr;
  const auto *seq = static_cast<const ASN1_STRING *>(
      CMS_signed_get0_data_by_OBJ(si, OBJ_nid2obj(kNidReceiptRequest), -3, V_ASN1_SEQUENCE));
  // A repeated attribute also ends here, because -3 accepts just one occurrence with one value.
  if (seq == nullptr) return 0;
  RequestOwner rr(static_cast<CMS_ReceiptRequest *>(ASN1_item_unpack(seq, CMS_ReceiptRequest_it())));
  if (!rr) return -1;
  if (prr != nullptr) *prr = rr.release();
  return 1;
}

// Hashes the encoded signed attributes with the signer's own digest algorithm, so the length
// varies with the signer: 32 bytes for SHA-256, 64 for SHA-512. dig needs room for EVP_MAX_MD_SIZE
// bytes. An unknown digest gives 0 with nothing raised here; the callers raise their own error.
int krvn_cms_msgSigDigest(CMS_SignerInfo *si, unsigned char *dig, unsigned int *diglen) {
  const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(OBJ_obj2nid(si->digestAlgorithm->algorithm)));
  if (md == nullptr) return 0;
  return ASN1_item_digest(CMS_Attributes_Verify_it(), md, si->signedAttrs, dig, diglen) > 0 ? 1 : 0;
}

// src is the signer of the message being answered and dest the signer of the receipt;
// krvn_cms_Receipt_verify later recomputes the digest from src's side and compares it with this
// attribute.
int krvn_cms_msgSigDigest_add1(CMS_SignerInfo *dest, CMS_SignerInfo *src) {
  unsigned char dig[EVP_MAX_MD_SIZE];
  unsigned int diglen = 0;
  KRVN_RAISE_FOR_RETURN_IF(krvn_cms_msgSigDigest(src, dig, &diglen) == 0, "krvn_cms_msgSigDigest_add1", ERR_LIB_CMS,
                           CMS_R_MSGSIGDIGEST_ERROR, 0);
  KRVN_RAISE_FOR_RETURN_IF(CMS_signed_add1_attr_by_NID(dest, kNidMsgSigDigest, V_ASN1_OCTET_STRING, dig,
                                                       static_cast<int>(diglen)) == 0,
                           "krvn_cms_msgSigDigest_add1", ERR_LIB_CMS, kCmsCommon, 0);
  return 1;
}

ASN1_OCTET_STRING *krvn_cms_encode_Receipt(CMS_SignerInfo *si) {
  CMS_ReceiptRequest *got = nullptr;
  const int have = CMS_get1_ReceiptRequest(si, &got);
  // Owns the request from here on, because the receipt below borrows its identifier until the
  // packing is done.
  RequestOwner rr(got);
  // Both a missing request (0) and one that does not decode (-1) are reported as no request.
  KRVN_RAISE_FOR_RETURN_IF(have != 1, "krvn_cms_encode_Receipt", ERR_LIB_CMS, CMS_R_NO_RECEIPT_REQUEST, nullptr);
  const ASN1_OBJECT *ctype = content_type_of(si);
  KRVN_RAISE_FOR_RETURN_IF(ctype == nullptr, "krvn_cms_encode_Receipt", ERR_LIB_CMS, CMS_R_NO_CONTENT_TYPE, nullptr);
  // A receipt on the stack whose fields are borrowed from si and rr. It is only encoded, never
  // freed through CMS_Receipt_it, which would free fields that belong to others.
  CMS_Receipt rct;
  rct.version = 1;
  rct.contentType = const_cast<ASN1_OBJECT *>(ctype);
  rct.signedContentIdentifier = rr->signedContentIdentifier;
  rct.originatorSignatureValue = si->signature;
  return ASN1_item_pack(&rct, CMS_Receipt_it(), nullptr);
}

// req_cms is the receipt and cms the message it answers. The receipt is tied to one signer of cms
// by signature value, then the digest, content type and identifier must agree with that signer;
// the first mismatch raises its own reason and gives 0.
int krvn_cms_Receipt_verify(CMS_ContentInfo *req_cms, CMS_ContentInfo *cms) {
  constexpr const char *kFunc = "krvn_cms_Receipt_verify";
  KORVANE_STACK_OF(CMS_SignerInfo) *rsis = CMS_get0_SignerInfos(req_cms);
  KORVANE_STACK_OF(CMS_SignerInfo) *osis = CMS_get0_SignerInfos(cms);
  if (rsis == nullptr || osis == nullptr) return 0;
  KRVN_RAISE_FOR_RETURN_IF(sk_CMS_SignerInfo_num(rsis) != 1, kFunc, ERR_LIB_CMS, CMS_R_NEED_ONE_SIGNER, 0);
  CMS_SignerInfo *rsi = sk_CMS_SignerInfo_value(rsis, 0);
  KRVN_RAISE_FOR_RETURN_IF(OBJ_obj2nid(CMS_get0_eContentType(req_cms)) != kNidReceiptContent, kFunc, ERR_LIB_CMS,
                           CMS_R_NOT_A_SIGNED_RECEIPT, 0);
  ASN1_OCTET_STRING **pcont = CMS_get0_content(req_cms);
  KRVN_RAISE_FOR_RETURN_IF(pcont == nullptr || *pcont == nullptr, kFunc, ERR_LIB_CMS, CMS_R_NO_CONTENT, 0);
  ReceiptOwner rct(static_cast<CMS_Receipt *>(ASN1_item_unpack(*pcont, CMS_Receipt_it())));
  KRVN_RAISE_FOR_RETURN_IF(!rct, kFunc, ERR_LIB_CMS, CMS_R_RECEIPT_DECODE_ERROR, 0);
  CMS_SignerInfo *osi = nullptr;
  // The loop stops at the first signer whose signature equals the one quoted in the receipt; later
  // signers are not looked at.
  for (int i = 0; osi == nullptr && i < sk_CMS_SignerInfo_num(osis); ++i) {
    CMS_SignerInfo *si = sk_CMS_SignerInfo_value(osis, i);
    if (ASN1_STRING_cmp(si->signature, rct->originatorSignatureValue) == 0) osi = si;
  }
  KRVN_RAISE_FOR_RETURN_IF(osi == nullptr, kFunc, ERR_LIB_CMS, CMS_R_NO_MATCHING_SIGNATURE, 0);
  // The digest attribute sits on the receipt's signer, while the value it is compared with is
  // computed from the original signer.
  const auto *msig = static_cast<const ASN1_OCTET_STRING *>(
      CMS_signed_get0_data_by_OBJ(rsi, OBJ_nid2obj(kNidMsgSigDigest), -3, V_ASN1_OCTET_STRING));
  KRVN_RAISE_FOR_RETURN_IF(msig == nullptr, kFunc, ERR_LIB_CMS, CMS_R_NO_MSGSIGDIGEST, 0);
  unsigned char dig[EVP_MAX_MD_SIZE];
  unsigned int diglen = 0;
  KRVN_RAISE_FOR_RETURN_IF(krvn_cms_msgSigDigest(osi, dig, &diglen) == 0, kFunc, ERR_LIB_CMS,
                           CMS_R_MSGSIGDIGEST_ERROR, 0);
  // Must come before the comparison of bytes, which reads diglen bytes from the attribute: with a
  // 32-byte digest, a 20-byte attribute would be read past its end.
  KRVN_RAISE_FOR_RETURN_IF(static_cast<unsigned int>(msig->length) != diglen, kFunc, ERR_LIB_CMS,
                           CMS_R_MSGSIGDIGEST_WRONG_LENGTH, 0);
  KRVN_RAISE_FOR_RETURN_IF(std::memcmp(dig, msig->data, diglen) != 0, kFunc, ERR_LIB_CMS,
                           CMS_R_MSGSIGDIGEST_VERIFICATION_FAILURE, 0);
  const ASN1_OBJECT *octype = content_type_of(osi);
  KRVN_RAISE_FOR_RETURN_IF(octype == nullptr, kFunc, ERR_LIB_CMS, CMS_R_NO_CONTENT_TYPE, 0);
  KRVN_RAISE_FOR_RETURN_IF(OBJ_cmp(octype, rct->contentType) != 0, kFunc, ERR_LIB_CMS, CMS_R_CONTENT_TYPE_MISMATCH,
                           0);
  CMS_ReceiptRequest *got = nullptr;
  // The request is read again from the original signer, so the receipt's identifier is held
  // against what was asked for, not against anything the receipt says.
  const int have = CMS_get1_ReceiptRequest(osi, &got);
  RequestOwner rr(got);
  KRVN_RAISE_FOR_RETURN_IF(have != 1, kFunc, ERR_LIB_CMS, CMS_R_NO_RECEIPT_REQUEST, 0);
  KRVN_RAISE_FOR_RETURN_IF(ASN1_STRING_cmp(rr->signedContentIdentifier, rct->signedContentIdentifier) != 0, kFunc,
                           ERR_LIB_CMS, CMS_R_CONTENTIDENTIFIER_MISMATCH, 0);
  return 1;
}

}  // extern "C"
