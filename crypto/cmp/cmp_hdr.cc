// The message header: filled from the transaction context when a message
// is made, its transaction ID and nonces drawn fresh, the marker for
// implicit confirmation, and the small accessors the message, protection
// and validation code share.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "include/internal/cmp.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/rand.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidImplicitConfirm = 310;
constexpr int kPvno = 2;
// Transaction IDs and sender nonces: 128 bits, as the protocol advises.
constexpr int kNonceLength = 16;

using Itav = krvn::Owned<KRVN_CMP_ITAV, KRVN_CMP_ITAV_free>;
using Utf8 = krvn::Owned<ASN1_UTF8STRING, ASN1_UTF8STRING_free>;

// The names a header takes from its context, in their order of preference.
const X509_NAME *sender_of(const KRVN_CMP_CTX *ctx) {
  if (ctx->cert != nullptr) return X509_get0_subject_name(ctx->cert);
  if (ctx->oldCert != nullptr) return X509_get0_subject_name(ctx->oldCert);
  if (ctx->p10CSR != nullptr) return X509_REQ_get0_subject_name(ctx->p10CSR);
  return ctx->subjectName;
}

const X509_NAME *recipient_of(const KRVN_CMP_CTX *ctx) {
  // The first name present wins, and an explicitly set recipient outranks the rest. oldCert comes
  // before cert here, whereas sender_of looks at cert first: with only these two set, the sender
  // is cert's subject and the recipient is oldCert's issuer.
  if (ctx->recipient != nullptr) return ctx->recipient;
  if (ctx->srvCert != nullptr) return X509_get0_subject_name(ctx->srvCert);
  if (ctx->issuer != nullptr) return ctx->issuer;
  if (ctx->oldCert != nullptr) return X509_get0_issuer_name(ctx->oldCert);
  if (ctx->cert != nullptr) return X509_get0_issuer_name(ctx->cert);
  return nullptr;
}

// The freeText list, made on first use and dropped again when the first
// append fails, so a failed push leaves the header as it was.
int push_freeText(KRVN_CMP_PKIHEADER *hdr, ASN1_UTF8STRING *text) {
  const bool made = hdr->freeText == nullptr;
  if (made && (hdr->freeText = sk_ASN1_UTF8STRING_new_null()) == nullptr) return 0;
  if (sk_ASN1_UTF8STRING_push(hdr->freeText, text) != 0) return 1;
  if (made) {
    sk_ASN1_UTF8STRING_free(hdr->freeText);
    hdr->freeText = nullptr;
  }
  return 0;
}

// Fills *tgt with len fresh bytes from the context's generator.
int set_random(ASN1_OCTET_STRING **tgt, KRVN_CMP_CTX *ctx, int len) {
  if (tgt == nullptr || ctx == nullptr || len <= 0) return 0;
  krvn::OwnedBytes<> bytes(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(len))));
  // RAND_bytes_ex reports failure with zero or a negative value, hence the comparison. *tgt is
  // written only after the bytes have been drawn, so a failed draw leaves its old value in place.
  KRVN_RAISE_RETURN_IF(!bytes || RAND_bytes_ex(ctx->libctx, bytes.get(), static_cast<size_t>(len), 0) <= 0,
                       ERR_LIB_CMP, CMP_R_FAILURE_OBTAINING_RANDOM, 0);
  return krvn_cmp_asn1_octet_string_set1_bytes(tgt, bytes.get(), len);
}

// The transaction ID as the log shows it: hexadecimal byte pairs between
// colons.
void log_new_transaction(const KRVN_CMP_CTX *ctx, const ASN1_OCTET_STRING *id) {
  char *text = KORVANE_buf2hexstr(id->data, id->length);
  // Logging is best effort: without memory for the text the transaction simply goes on.
  if (text == nullptr) return;
  // The name is written out because __func__ would name this helper rather than the function that
  // starts the transaction.
  krvn_cmp_print_log(KRVN_CMP_LOG_DEBUG, ctx, "krvn_cmp_hdr_set_transactionID", KRVN_FILE, __LINE__, "DEBUG",
                     "Starting new transaction with ID=%s", text);
  KRVN_free(text);
}

}  // namespace

extern "C" {

ASN1_OCTET_STRING *KRVN_CMP_HDR_get0_transactionID(const KRVN_CMP_PKIHEADER *hdr) {
  KRVN_RAISE_RETURN_IF(hdr == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  return hdr->transactionID;
}

ASN1_OCTET_STRING *KRVN_CMP_HDR_get0_recipNonce(const KRVN_CMP_PKIHEADER *hdr) {
  KRVN_RAISE_RETURN_IF(hdr == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  return hdr->recipNonce;
}

KORVANE_STACK_OF(KRVN_CMP_ITAV) *KRVN_CMP_HDR_get0_geninfo_ITAVs(const KRVN_CMP_PKIHEADER *hdr) {
  KRVN_RAISE_RETURN_IF(hdr == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  return hdr->generalInfo;
}

int krvn_cmp_hdr_set_pvno(KRVN_CMP_PKIHEADER *hdr, int pvno) {
  return hdr != nullptr ? ASN1_INTEGER_set(hdr->pvno, pvno) : 0;
}

int krvn_cmp_hdr_get_pvno(const KRVN_CMP_PKIHEADER *hdr) {
  if (hdr == nullptr) return -1;
  int64_t pvno = 0;
  // Values that do not fit an int are rejected before the cast. A null header, an unreadable
  // number and an out-of-range one all give -1, which cannot be confused with an accepted version.
  if (ASN1_INTEGER_get_int64(&pvno, hdr->pvno) == 0 || pvno < 0 || pvno > INT_MAX) return -1;
  return static_cast<int>(pvno);
}

int krvn_cmp_hdr_get_protection_nid(const KRVN_CMP_PKIHEADER *hdr) {
  // 0 is the undefined NID, which OBJ_obj2nid also returns for an unknown algorithm, so a caller
  // cannot tell a header without protectionAlg from one whose algorithm is not in the object
  // table.
  if (hdr == nullptr || hdr->protectionAlg == nullptr) return 0;
  return OBJ_obj2nid(hdr->protectionAlg->algorithm);
}

ASN1_OCTET_STRING *krvn_cmp_hdr_get0_senderNonce(const KRVN_CMP_PKIHEADER *hdr) {
  return hdr != nullptr ? hdr->senderNonce : nullptr;
}

int krvn_cmp_general_name_is_NULL_DN(GENERAL_NAME *name) {
  // A missing name counts as empty, while a name of another type, such as a DNS name, does not.
  // The type has to be tested first because d is a union.
  return name == nullptr || (name->type == GEN_DIRNAME && X509_NAME_count_entries(name->d.directoryName) == 0) ? 1
                                                                                                              : 0;
}

int krvn_cmp_hdr_set1_sender(KRVN_CMP_PKIHEADER *hdr, const X509_NAME *nm) {
  return hdr != nullptr ? GENERAL_NAME_set1_X509_NAME(&hdr->sender, nm) : 0;
}

int krvn_cmp_hdr_set1_recipient(KRVN_CMP_PKIHEADER *hdr, const X509_NAME *nm) {
  return hdr != nullptr ? GENERAL_NAME_set1_X509_NAME(&hdr->recipient, nm) : 0;
}

int krvn_cmp_hdr_update_messageTime(KRVN_CMP_PKIHEADER *hdr) {
  if (hdr == nullptr) return 0;
  // An existing time object is reused, so a header can be stamped again without leaking the
  // earlier one.
  if (hdr->messageTime == nullptr && (hdr->messageTime = ASN1_GENERALIZEDTIME_new()) == nullptr) return 0;
  return X509_set_time_now_plus(hdr->messageTime, 0) != nullptr ? 1 : 0;
}

int krvn_cmp_hdr_set1_senderKID(KRVN_CMP_PKIHEADER *hdr, const ASN1_OCTET_STRING *senderKID) {
  return hdr != nullptr ? krvn_cmp_asn1_octet_string_set1(&hdr->senderKID, senderKID) : 0;
}

int krvn_cmp_hdr_push0_freeText(KRVN_CMP_PKIHEADER *hdr, ASN1_UTF8STRING *text) {
  // On success the header owns text; on 0 it remains the caller's to free.
  if (hdr == nullptr || text == nullptr) return 0;
  return push_freeText(hdr, text);
}

int krvn_cmp_hdr_push1_freeText(KRVN_CMP_PKIHEADER *hdr, const ASN1_UTF8STRING *text) {
  if (hdr == nullptr || text == nullptr) return 0;
  Utf8 copy(ASN1_UTF8STRING_new());
  if (!copy || ASN1_STRING_set(copy.get(), ASN1_STRING_get0_data(text), ASN1_STRING_length(text)) == 0) return 0;
  if (push_freeText(hdr, copy.get()) == 0) return 0;
  copy.release();
  return 1;
}

int krvn_cmp_hdr_generalInfo_push0_item(KRVN_CMP_PKIHEADER *hdr, KRVN_CMP_ITAV *itav) {
  if (hdr == nullptr) return 0;
  return KRVN_CMP_ITAV_push0_stack_item(&hdr->generalInfo, itav);
}

int krvn_cmp_hdr_generalInfo_push1_items(KRVN_CMP_PKIHEADER *hdr, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs) {
  if (hdr == nullptr) return 0;
  for (int i = 0; i < sk_KRVN_CMP_ITAV_num(itavs); i++) {
    Itav copy(KRVN_CMP_ITAV_dup(sk_KRVN_CMP_ITAV_value(itavs, i)));
    // Each copy stays with its wrapper until the header has taken it. Copies appended earlier
    // remain when a later one fails: if the third of three fails, two are in generalInfo and the
    // result is 0.
    if (!copy || krvn_cmp_hdr_generalInfo_push0_item(hdr, copy.get()) == 0) return 0;
    copy.release();
  }
  return 1;
}

int krvn_cmp_hdr_set_implicitConfirm(KRVN_CMP_PKIHEADER *hdr) {
  if (hdr == nullptr) return 0;
  Itav itav(KRVN_CMP_ITAV_new());
  if (!itav) return 0;
  itav->infoType = OBJ_nid2obj(kNidImplicitConfirm);
  // The value that goes with this type is an ASN.1 NULL. Until the push succeeds, the wrapper
  // frees the half-built ITAV on return.
  if (itav->infoType == nullptr || (itav->infoValue.implicitConfirm = ASN1_NULL_new()) == nullptr) return 0;
  if (krvn_cmp_hdr_generalInfo_push0_item(hdr, itav.get()) == 0) return 0;
  itav.release();
  return 1;
}

int krvn_cmp_hdr_has_implicitConfirm(const KRVN_CMP_PKIHEADER *hdr) {
  if (hdr == nullptr) return 0;
  // Only the type is looked at, not the value; an absent generalInfo gives no iterations and so 0.
  for (int i = 0; i < sk_KRVN_CMP_ITAV_num(hdr->generalInfo); i++)
    if (OBJ_obj2nid(sk_KRVN_CMP_ITAV_value(hdr->generalInfo, i)->infoType) == kNidImplicitConfirm) return 1;
  return 0;
}

int krvn_cmp_hdr_set_transactionID(KRVN_CMP_CTX *ctx, KRVN_CMP_PKIHEADER *hdr) {
  if (ctx == nullptr || hdr == nullptr) return 0;
  // The ID is drawn once and then reused, so that later messages belong to the same transaction:
  // the first header makes the context store 16 random bytes, and the second copies those same
  // bytes. Only a fresh draw is logged.
  if (ctx->transactionID == nullptr) {
    if (set_random(&ctx->transactionID, ctx, kNonceLength) == 0) return 0;
    log_new_transaction(ctx, ctx->transactionID);
  }
  return krvn_cmp_asn1_octet_string_set1(&hdr->transactionID, ctx->transactionID);
}

int krvn_cmp_hdr_init(KRVN_CMP_CTX *ctx, KRVN_CMP_PKIHEADER *hdr) {
  if (ctx == nullptr || hdr == nullptr) return 0;
  // A failure in this sequence returns 0 with the earlier fields already set, so a header is
  // complete only after a result of 1.
  if (krvn_cmp_hdr_set_pvno(hdr, kPvno) == 0) return 0;
  if (krvn_cmp_hdr_set1_sender(hdr, sender_of(ctx)) == 0) return 0;
  if (krvn_cmp_hdr_set1_recipient(hdr, recipient_of(ctx)) == 0) return 0;
  if (krvn_cmp_hdr_update_messageTime(hdr) == 0) return 0;
  // With no recipNonce in the context, as before a first reply, the field is left as it is rather
  // than treated as an error.
  if (ctx->recipNonce != nullptr && krvn_cmp_asn1_octet_string_set1(&hdr->recipNonce, ctx->recipNonce) == 0)
    return 0;
  if (krvn_cmp_hdr_set_transactionID(ctx, hdr) == 0) return 0;
  // Unlike the transaction ID, the sender nonce is drawn anew for each header. The context keeps a
  // copy, as a reply is expected to return it as its recipNonce. Two headers made from one context
  // thus share the ID but not the nonce.
  if (set_random(&hdr->senderNonce, ctx, kNonceLength) == 0) return 0;
  if (krvn_cmp_asn1_octet_string_set1(&ctx->senderNonce, hdr->senderNonce) == 0) return 0;
  if (ctx->freeText != nullptr && krvn_cmp_hdr_push1_freeText(hdr, ctx->freeText) == 0) return 0;
  return 1;
}

}  // extern "C"
