// A whole message apart from building and protecting it: the object with
// its library context, its encodings in memory, streams and files, its
// header and body type, the fields refreshed before it is sent again, and
// the parts of a response found by request identifier.
#include <cstddef>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/internal/x509_libctx.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"

namespace {

// Wraps the ASN.1 description of a message for allocation, decoding and encoding, and gives access
// to the parts of a decoded one. The decoders take library context and property query from the
// message passed in for reuse, which is why KRVN_CMP_MSG_read makes an empty message first.
// KRVN_CMP_MSG_get_bodytype guards the use of the body, as it answers -1 when message or body is
// missing. The update functions change a header field and then protect the message again. Lookups
// lend pointers into the message, while krvn_cmp_certresponse_get1_cert returns a certificate the
// caller must free.
constexpr const char *kBodyTypeTexts[] = {
    "IR",     "IP",     "CR",      "CP",      "P10CR",    "POPDECC", "POPDECR", "KUR",    "KUP",
    "KRR",    "KRP",    "RR",      "RP",      "CCR",      "CCP",     "CKUANN",  "CANN",   "RANN",
    "CRLANN", "PKICONF", "NESTED", "GENM",    "GENP",     "ERROR",   "CERTCONF", "POLLREQ", "POLLREP",
};
// The table is indexed by body type, so it needs one text per number from 0 to
// KRVN_CMP_PKIBODY_POLLREP. This stops the build when an entry is missing or added; the order must
// be kept by hand.
static_assert(sizeof kBodyTypeTexts / sizeof kBodyTypeTexts[0] == KRVN_CMP_PKIBODY_POLLREP + 1);

constexpr int kCertificate = 0;
constexpr int kEncryptedCert = 1;

using Msg = krvn::Owned<KRVN_CMP_MSG, KRVN_CMP_MSG_free>;
using Bio = krvn::Owned<BIO, BIO_free_all>;

// The first entry of a response list whose certReqId is rid (any for -1);
// entries whose number cannot be read are reported and passed over.
template <class Entry, class List>
Entry *entry_for_rid(const List *list, int (*num)(const List *), Entry *(*value)(const List *, int), int rid,
                     const char *func) {
  for (int i = 0; i < num(list); i++) {
    Entry *entry = value(list, i);
    // With -1 the first entry is returned without reading its number. For entries numbered 0 and
    // 1, rid -1 gives the first and rid 1 the second; an empty list falls through to the error
    // below in both cases.
    if (rid == -1) return entry;
    const int id = krvn_cmp_asn1_get_int(entry->certReqId);
    // Numbers below -1 count as unreadable, because -1 itself is a legal request number. The error
    // stays recorded even if a later entry matches.
    if (id < -1) {
      KRVN_RAISE_FOR(func, ERR_LIB_CMP, CMP_R_BAD_REQUEST_ID);
      continue;
    }
    if (id == rid) return entry;
  }
  KRVN_RAISE_DATA_FOR(func, ERR_LIB_CMP, CMP_R_CERTRESPONSE_NOT_FOUND, "expected certReqId = %d", rid);
  return nullptr;
}

// These small functions give the stack accessors an address and one common form, so that
// entry_for_rid can work on both list types.
int certresponses_num(const KORVANE_STACK_OF(KRVN_CMP_CERTRESPONSE) *sk) { return sk_KRVN_CMP_CERTRESPONSE_num(sk); }
KRVN_CMP_CERTRESPONSE *certresponses_value(const KORVANE_STACK_OF(KRVN_CMP_CERTRESPONSE) *sk, int i) {
  return sk_KRVN_CMP_CERTRESPONSE_value(sk, i);
}
int pollreps_num(const KRVN_CMP_POLLREPCONTENT *sk) { return sk_KRVN_CMP_POLLREP_num(sk); }
KRVN_CMP_POLLREP *pollreps_value(const KRVN_CMP_POLLREPCONTENT *sk, int i) { return sk_KRVN_CMP_POLLREP_value(sk, i); }

// The header changed: a protected message is protected again over it.
int reprotect_if_protected(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg) {
  // Returns 1 for a message without a protection algorithm, which needs nothing, and otherwise the
  // success of protecting it again.
  return msg->header->protectionAlg == nullptr || krvn_cmp_msg_protect(ctx, msg) != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

KRVN_CMP_MSG *krvn_cmp_msg_new(KRVN_LIB_CTX *libctx, const char *propq) {
  Msg msg(reinterpret_cast<KRVN_CMP_MSG *>(ASN1_item_new(KRVN_CMP_MSG_it())));
  // The library context is attached right after allocation; if that fails, the wrapper frees the
  // message.
  if (!msg || krvn_cmp_msg_set0_libctx(msg.get(), libctx, propq) == 0) return nullptr;
  return msg.release();
}

void KRVN_CMP_MSG_free(KRVN_CMP_MSG *msg) { ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(msg), KRVN_CMP_MSG_it()); }

int krvn_cmp_msg_set0_libctx(KRVN_CMP_MSG *msg, KRVN_LIB_CTX *libctx, const char *propq) {
  return krvn::x509::bind_library_context(msg, libctx, propq);
}

KRVN_CMP_MSG *d2i_KRVN_CMP_MSG(KRVN_CMP_MSG **msg, const unsigned char **in, long len) {
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  if (msg != nullptr && *msg != nullptr) {
    libctx = (*msg)->libctx;
    propq = (*msg)->propq;
  }
  // The decoder works on a local slot of the generic type. It is copied back to *msg whatever the
  // outcome, so the caller sees the pointer the decoder left and does not keep one that was
  // replaced or dropped.
  ASN1_VALUE *slot = msg != nullptr ? reinterpret_cast<ASN1_VALUE *>(*msg) : nullptr;
  ASN1_VALUE *got = ASN1_item_d2i_ex(msg != nullptr ? &slot : nullptr, in, len, KRVN_CMP_MSG_it(), libctx, propq);
  if (msg != nullptr) *msg = reinterpret_cast<KRVN_CMP_MSG *>(slot);
  return reinterpret_cast<KRVN_CMP_MSG *>(got);
}

int i2d_KRVN_CMP_MSG(const KRVN_CMP_MSG *msg, unsigned char **out) {
  return ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(msg), out, KRVN_CMP_MSG_it());
}

KRVN_CMP_MSG *d2i_KRVN_CMP_MSG_bio(BIO *bio, KRVN_CMP_MSG **msg) {
  KRVN_LIB_CTX *libctx = nullptr;
  const char *propq = nullptr;
  if (msg != nullptr && *msg != nullptr) {
    libctx = (*msg)->libctx;
    propq = (*msg)->propq;
  }
  return static_cast<KRVN_CMP_MSG *>(ASN1_item_d2i_bio_ex(KRVN_CMP_MSG_it(), bio, msg, libctx, propq));
}

int i2d_KRVN_CMP_MSG_bio(BIO *bio, const KRVN_CMP_MSG *msg) {
  return ASN1_item_i2d_bio(KRVN_CMP_MSG_it(), bio, msg);
}

KRVN_CMP_MSG *KRVN_CMP_MSG_read(const char *file, KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(file == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  // The empty message carries libctx and propq into d2i_KRVN_CMP_MSG_bio, which reads them from
  // the object it is given.
  KRVN_CMP_MSG *msg = krvn_cmp_msg_new(libctx, propq);
  KRVN_RAISE_RETURN_IF(msg == nullptr, ERR_LIB_CMP, ERR_R_CMP_LIB, nullptr);
  Bio bio(BIO_new_file(file, "rb"));
  // A file that cannot be opened and one that cannot be decoded end here alike: whatever msg then
  // points to is freed, and null is returned.
  if (!bio || d2i_KRVN_CMP_MSG_bio(bio.get(), &msg) == nullptr) {
    KRVN_CMP_MSG_free(msg);
    return nullptr;
  }
  return msg;
}

int KRVN_CMP_MSG_write(const char *file, const KRVN_CMP_MSG *msg) {
  // The results differ by cause: -1 for a missing argument, -2 when the file cannot be opened, 0
  // when encoding or writing fails and 1 on success. A plain test for non-zero would take the
  // negative ones for success.
  KRVN_RAISE_RETURN_IF(file == nullptr || msg == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, -1);
  Bio bio(BIO_new_file(file, "wb"));
  if (!bio) return -2;
  return i2d_KRVN_CMP_MSG_bio(bio.get(), msg) != 0 ? 1 : 0;
}

KRVN_CMP_PKIHEADER *KRVN_CMP_MSG_get0_header(const KRVN_CMP_MSG *msg) {
  KRVN_RAISE_RETURN_IF(msg == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  return msg->header;
}

int KRVN_CMP_MSG_get_bodytype(const KRVN_CMP_MSG *msg) {
  return msg != nullptr && msg->body != nullptr ? msg->body->type : -1;
}

int krvn_cmp_msg_set_bodytype(KRVN_CMP_MSG *msg, int type) {
  if (msg == nullptr || msg->body == nullptr) return 0;
  // Changes the tag alone and leaves the value as it is, so the caller must fill the matching arm
  // afterwards, as krvn_cmp_msg_create does.
  msg->body->type = type;
  return 1;
}

const char *krvn_cmp_bodytype_to_string(int type) {
  return type >= 0 && type <= KRVN_CMP_PKIBODY_POLLREP ? kBodyTypeTexts[type] : "illegal body type";
}

int krvn_cmp_is_error_with_waiting(const KRVN_CMP_MSG *msg) {
  // The type test comes first because value.error is valid for error bodies alone; it also covers
  // a null message or body, whose type is -1.
  if (KRVN_CMP_MSG_get_bodytype(msg) != KRVN_CMP_PKIBODY_ERROR || msg->body->value.error == nullptr) return 0;
  return krvn_cmp_pkisi_get_status(msg->body->value.error->pKIStatusInfo) == KRVN_CMP_PKISTATUS_waiting ? 1 : 0;
}

X509_PUBKEY *KRVN_CMP_MSG_get0_certreq_publickey(const KRVN_CMP_MSG *msg) {
  const int type = KRVN_CMP_MSG_get_bodytype(msg);
  KRVN_RAISE_RETURN_IF(type != KRVN_CMP_PKIBODY_IR && type != KRVN_CMP_PKIBODY_CR && type != KRVN_CMP_PKIBODY_KUR,
                       ERR_LIB_CMP, CMP_R_UNEXPECTED_PKIBODY, nullptr);
  // IR, CR and KUR bodies share the ir arm, so one read serves the three. The first request in the
  // list is the one looked at, and an empty list gives null, reported on the next line.
  const KRVN_CRMF_MSG *crm = sk_KRVN_CRMF_MSG_value(msg->body->value.ir, 0);
  KRVN_RAISE_RETURN_IF(crm == nullptr, ERR_LIB_CMP, CMP_R_CERTREQMSG_NOT_FOUND, nullptr);
  const KRVN_CRMF_CERTTEMPLATE *tmpl = crm->certReq != nullptr ? crm->certReq->certTemplate : nullptr;
  X509_PUBKEY *key = tmpl != nullptr ? tmpl->publicKey : nullptr;
  // Recorded under the request library, whose reason this is.
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_CRMF, CRMF_R_POPO_MISSING_PUBLIC_KEY, nullptr);
  return key;
}

int krvn_cmp_certstatus_set0_certHash(KRVN_CMP_CERTSTATUS *cert_status, ASN1_OCTET_STRING *cert_hash) {
  if (cert_status == nullptr) return 0;
  // Takes ownership of cert_hash and frees the hash it replaces; passing null clears the field. On
  // a 0 return the hash still belongs to the caller.
  ASN1_OCTET_STRING_free(cert_status->certHash);
  cert_status->certHash = cert_hash;
  return 1;
}

int KRVN_CMP_MSG_update_transactionID(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || msg == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  if (krvn_cmp_hdr_set_transactionID(ctx, msg->header) == 0) return 0;
  return reprotect_if_protected(ctx, msg);
}

int KRVN_CMP_MSG_update_recipNonce(KRVN_CMP_CTX *ctx, KRVN_CMP_MSG *msg) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || msg == nullptr || msg->header == nullptr, ERR_LIB_CMP,
                       CMP_R_NULL_ARGUMENT, 0);
  // With no nonce in the context the message stays as it is, and this counts as success.
  if (ctx->recipNonce == nullptr) return 1;
  if (krvn_cmp_asn1_octet_string_set1(&msg->header->recipNonce, ctx->recipNonce) == 0) return 0;
  return reprotect_if_protected(ctx, msg);
}

KRVN_CMP_CERTRESPONSE *krvn_cmp_certrepmessage_get0_certresponse(const KRVN_CMP_CERTREPMESSAGE *crm, int rid) {
  if (crm == nullptr || crm->response == nullptr) return nullptr;
  return entry_for_rid(crm->response, certresponses_num, certresponses_value, rid, __func__);
}

KRVN_CMP_POLLREP *krvn_cmp_pollrepcontent_get0_pollrep(const KRVN_CMP_POLLREPCONTENT *prc, int rid) {
  if (prc == nullptr) return nullptr;
  return entry_for_rid(prc, pollreps_num, pollreps_value, rid, __func__);
}

KRVN_CMP_PKISI *krvn_cmp_revrepcontent_get_pkisi(const KRVN_CMP_REVREPCONTENT *rrep, int rsid) {
  if (rrep == nullptr) return nullptr;
  // rsid is a position in the list, not a request number to search for. A position outside the
  // list gives null, which is then reported; a null rrep returns null without an error entry.
  KRVN_CMP_PKISI *status = sk_KRVN_CMP_PKISI_value(rrep->status, rsid);
  KRVN_RAISE_RETURN_IF(status == nullptr, ERR_LIB_CMP, CMP_R_PKISTATUSINFO_NOT_FOUND, nullptr);
  return status;
}

KRVN_CRMF_CERTID *krvn_cmp_revrepcontent_get_CertId(const KRVN_CMP_REVREPCONTENT *rrep, int rsid) {
  if (rrep == nullptr) return nullptr;
  KRVN_CRMF_CERTID *cid = sk_KRVN_CRMF_CERTID_value(rrep->revCerts, rsid);
  KRVN_RAISE_RETURN_IF(cid == nullptr, ERR_LIB_CMP, CMP_R_CERTID_NOT_FOUND, nullptr);
  return cid;
}

X509 *krvn_cmp_certresponse_get1_cert(const KRVN_CMP_CTX *ctx, const KRVN_CMP_CERTRESPONSE *crep) {
  if (ctx == nullptr || crep == nullptr) return nullptr;
  const KRVN_CMP_CERTIFIEDKEYPAIR *pair = crep->certifiedKeyPair;
  KRVN_RAISE_RETURN_IF(pair == nullptr || pair->certOrEncCert == nullptr, ERR_LIB_CMP, CMP_R_CERTIFICATE_NOT_FOUND,
                       nullptr);
  const KRVN_CMP_CERTORENCCERT *coec = pair->certOrEncCert;
  X509 *cert = nullptr;
  if (coec->type == kCertificate) {
    // Both branches produce a certificate of its own, a copy or a decrypted one, so the result
    // outlives the response.
    cert = X509_dup(coec->value.certificate);
  } else if (coec->type == kEncryptedCert) {
    // An encrypted certificate can be opened just with the private key that belongs to the
    // requested one, so a missing key is reported as such before decryption is tried.
    EVP_PKEY *pkey = KRVN_CMP_CTX_get0_newPkey(ctx, 1);
    KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_CMP, CMP_R_MISSING_PRIVATE_KEY, nullptr);
    cert = KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert(coec->value.encryptedCert, ctx->libctx, ctx->propq, pkey);
  } else {
    KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_UNKNOWN_CERT_TYPE, nullptr);
  }
  KRVN_RAISE_RETURN_IF(cert == nullptr, ERR_LIB_CMP, CMP_R_CERTIFICATE_NOT_FOUND, nullptr);
  // The certificate is tied to the context's library context and property query, so that later
  // work on it uses the same ones. If that fails it is freed, as the caller gets null.
  if (krvn_x509_set_library_context(cert, ctx->libctx, ctx->propq) == 0) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

}  // extern "C"
