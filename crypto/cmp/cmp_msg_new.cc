// Building every kind of message from a context: an empty body per type,
// the certificate request the context describes, and one constructor per
// message kind that fills header and body and protects the result. Each
// constructor frees all it built when a step fails and adds its own reason
// after the failing step's.
#include <cstdint>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"
#include "runtime/runtime.h"

namespace {

// Turns the settings of a context into finished messages in one common flow: krvn_cmp_msg_create
// makes the header and an empty body of the wanted type, the constructor fills that body, and
// protection comes last. That order matters because protection covers header and body, and a later
// change would make it invalid. New parts stay in Owned wrappers until a push into the message has
// succeeded and release has passed them on, so an early return frees the rest. The helpers fail
// and protect_or_fail record the reason under the name of the constructor that called them.
constexpr int kNidSubjectAltName = 85;
constexpr int kNidCertificatePolicies = 89;
constexpr int kNidCrlReason = 141;
constexpr int kPvnoWithHashAlg = 3;
// The largest failure value with 27 bits, numbered 0 to 26: 134217727. krvn_cmp_certConf_new
// refuses anything above it.
constexpr int kMaxFailInfo = (1 << 27) - 1;
// The largest value of 32 bits. Error texts are looked up with a uint32_t, so a larger code such
// as 4294967296 would be cut to 0 and must not reach the lookup.
constexpr int64_t kMaxErrorCode = 4294967295LL;

using Msg = krvn::Owned<KRVN_CMP_MSG, KRVN_CMP_MSG_free>;
using Crm = krvn::Owned<KRVN_CRMF_MSG, KRVN_CRMF_MSG_free>;
using CertResponse = krvn::Owned<KRVN_CMP_CERTRESPONSE, KRVN_CMP_CERTRESPONSE_free>;
using CertStatus = krvn::Owned<KRVN_CMP_CERTSTATUS, KRVN_CMP_CERTSTATUS_free>;
using RevDetails = krvn::Owned<KRVN_CMP_REVDETAILS, KRVN_CMP_REVDETAILS_free>;
using PollReq = krvn::Owned<KRVN_CMP_POLLREQ, KRVN_CMP_POLLREQ_free>;
using PollRep = krvn::Owned<KRVN_CMP_POLLREP, KRVN_CMP_POLLREP_free>;
using Pkisi = krvn::Owned<KRVN_CMP_PKISI, KRVN_CMP_PKISI_free>;
using CertId = krvn::Owned<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_free>;
using Itav = krvn::Owned<KRVN_CMP_ITAV, KRVN_CMP_ITAV_free>;
using Ext = krvn::Owned<X509_EXTENSION, X509_EXTENSION_free>;
using Md = krvn::Owned<EVP_MD, EVP_MD_free>;
using Time = krvn::Owned<ASN1_TIME, ASN1_TIME_free>;
using Enumerated = krvn::Owned<ASN1_ENUMERATED, ASN1_ENUMERATED_free>;

void free_extensions(X509_EXTENSIONS *exts) { sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free); }
void free_general_names(GENERAL_NAMES *names) { GENERAL_NAMES_free(names); }
using Exts = krvn::Owned<X509_EXTENSIONS, free_extensions>;
using Names = krvn::Owned<GENERAL_NAMES, free_general_names>;

// A name without entries counts as no name, so an application can set an empty subject or issuer
// to leave the field out.
bool is_null_dn(const X509_NAME *name) { return name == nullptr || X509_NAME_count_entries(name) == 0; }

// Looks at the context alone, in its list of names and in its ready-made extensions. Names in a
// PKCS#10 request or in the reference certificate do not count here.
bool has_san(const KRVN_CMP_CTX *ctx) {
  return sk_GENERAL_NAME_num(ctx->subjectAltNames) > 0 ||
         X509v3_find_ext_by_nid(ctx->reqExtensions, kNidSubjectAltName, -1) >= 0;
}

const X509_NAME *request_subject(const KRVN_CMP_CTX *ctx, const X509 *ref, int for_kur) {
  // A subject set in the context decides the matter even when it is empty: the result is then null
  // and no other source is tried.
  if (ctx->subjectName != nullptr) return is_null_dn(ctx->subjectName) ? nullptr : ctx->subjectName;
  if (ctx->p10CSR != nullptr) return X509_REQ_get0_subject_name(ctx->p10CSR);
  // The reference certificate's subject is used for a key update, or when the context names no
  // alternative names. For an IR with such names and no subject set, the result is null, and the
  // names then identify the requester.
  if (for_kur != 0 || !has_san(ctx)) return ref != nullptr ? X509_get0_subject_name(ref) : nullptr;
  return nullptr;
}

const X509_NAME *request_issuer(const KRVN_CMP_CTX *ctx, const X509 *ref) {
  // Without a reference certificate the context's issuer is the only source, so both cases end
  // here; an empty or missing one gives null.
  if (ctx->issuer != nullptr || ref == nullptr) return is_null_dn(ctx->issuer) ? nullptr : ctx->issuer;
  return X509_get0_issuer_name(ref);
}

// The value encoded as an extension of nid, inserted at the front.
bool push_front_extension(X509_EXTENSIONS **exts, int nid, int crit, void *value) {
  Ext ext(X509V3_EXT_i2d(nid, crit, value));
  // The list is given ext.get(), and the wrapper still frees its own extension afterwards, so the
  // list must hold a copy. Position 0 puts it in front of what is already there.
  return ext && X509v3_add_ext(exts, ext.get(), 0) != nullptr;
}

// The request's extensions in their fixed order: policies, subject
// alternative names, the PKCS#10 request's own, then reqExtensions.
bool collect_extensions(const KRVN_CMP_CTX *ctx, const X509 *ref, bool no_subject, X509_EXTENSIONS **out) {
  Exts exts;
  if (ctx->p10CSR != nullptr) {
    exts = Exts(X509_REQ_extensions_decoded(ctx->p10CSR));
    if (!exts) return false;
  }
  // The names become critical when the context says so or when the request has no subject. X.509
  // asks for this, since the names are then the sole identity in the certificate.
  const int san_crit = ctx->san_critical != 0 || no_subject ? 1 : 0;
  // Alternative names are taken over from the reference certificate unless the context has its own
  // or switches this default off. A certificate without them is no error: defaults stays null and
  // nothing is added.
  if (ctx->san_nodefault == 0 && !has_san(ctx) && ref != nullptr) {
    Names defaults(static_cast<GENERAL_NAMES *>(
        X509V3_get_ext_decoded(X509_get0_extensions(ref), kNidSubjectAltName, nullptr, nullptr)));
    // The add functions may create the list or change the pointer, so the wrapper gives it up for
    // the call. It goes back into a wrapper before the result is tested, so a failure still frees
    // it.
    X509_EXTENSIONS *list = exts.release();
    const bool ok = !defaults || push_front_extension(&list, kNidSubjectAltName, san_crit, defaults.get());
    exts = Exts(list);
    if (!ok) return false;
  }
  X509_EXTENSIONS *list = exts.release();
  // Later insertions at the front end up first. Starting from reqExtensions A, adding the names
  // gives SAN, A, and adding policies gives policies, SAN, A. Once ok is false the remaining steps
  // are skipped.
  bool ok = ctx->reqExtensions == nullptr || X509v3_add_extensions(&list, ctx->reqExtensions) != nullptr;
  if (ok && sk_GENERAL_NAME_num(ctx->subjectAltNames) > 0)
    ok = push_front_extension(&list, kNidSubjectAltName, san_crit, ctx->subjectAltNames);
  if (ok && ctx->policies != nullptr)
    ok = push_front_extension(&list, kNidCertificatePolicies, ctx->policies_critical != 0 ? 1 : 0, ctx->policies);
  exts = Exts(list);
  if (!ok) return false;
  *out = exts.release();
  return true;
}

bool set_validity(KRVN_CRMF_MSG *crm, int days) {
  // One reading of the clock serves both ends, so the period is exactly days long: with days 30 it
  // runs from now to the same second 30 days on.
  const auto now = static_cast<time_t>(rt_time(nullptr));
  Time from(ASN1_TIME_adj(nullptr, now, 0, 0));
  Time until(ASN1_TIME_adj(nullptr, now, days, 0));
  // The request takes both times on success. Until then the wrappers own them, and they are
  // released after the call, not before.
  if (!from || !until || KRVN_CRMF_MSG_set0_validity(crm, from.get(), until.get()) == 0) return false;
  from.release();
  until.release();
  return true;
}

// A protected message, or null with reason recorded after the failure.
KRVN_CMP_MSG *protect_or_fail(KRVN_CMP_CTX *ctx, Msg &msg, int reason, const char *func) {
  // Ownership leaves msg on success alone. On failure the message stays in the caller's wrapper
  // and is freed when the constructor returns.
  if (krvn_cmp_msg_protect(ctx, msg.get()) != 0) return msg.release();
  KRVN_RAISE_FOR(func, ERR_LIB_CMP, reason);
  return nullptr;
}

KRVN_CMP_MSG *fail(int reason, const char *func) {
  KRVN_RAISE_FOR(func, ERR_LIB_CMP, reason);
  return nullptr;
}

// Appends a copy of each ITAV to a list; the copy is freed at a failure.
int push1_itavs(KORVANE_STACK_OF(KRVN_CMP_ITAV) **list, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs) {
  for (int i = 0; i < sk_KRVN_CMP_ITAV_num(itavs); i++) {
    Itav copy(KRVN_CMP_ITAV_dup(sk_KRVN_CMP_ITAV_value(itavs, i)));
    // The copies go in one by one, so after a failure the list may already hold earlier ones. The
    // callers here return failure, and gen_new frees the whole message.
    if (!copy || KRVN_CMP_ITAV_push0_stack_item(list, copy.get()) == 0) return 0;
    copy.release();
  }
  return 1;
}

bool is_certreq(int type) {
  return type == KRVN_CMP_PKIBODY_IR || type == KRVN_CMP_PKIBODY_CR || type == KRVN_CMP_PKIBODY_KUR ||
         type == KRVN_CMP_PKIBODY_P10CR;
}

// An unprotected rejection is sent as it is when the caller asks for it.
KRVN_CMP_MSG *finish_response(KRVN_CMP_CTX *ctx, Msg &msg, const KRVN_CMP_PKISI *si, int unprotected_errors,
                              int reason, const char *func) {
  // Both conditions are needed: a response with another status is protected even if unprotected
  // errors are allowed, since just a rejection may go out without protection.
  if (unprotected_errors != 0 && krvn_cmp_pkisi_get_status(si) == KRVN_CMP_PKISTATUS_rejection)
    return msg.release();
  return protect_or_fail(ctx, msg, reason, func);
}

KRVN_CMP_MSG *gen_new(KRVN_CMP_CTX *ctx, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs, int bodytype, int reason,
                      const char *func) {
  Msg msg(krvn_cmp_msg_create(ctx, bodytype));
  if (!msg) return nullptr;
  // A null list is fine and leaves the body an empty list; the values given are copied, so the
  // caller keeps its own.
  if (itavs != nullptr && krvn_cmp_msg_gen_push1_ITAVs(msg.get(), itavs) == 0) return fail(reason, func);
  return protect_or_fail(ctx, msg, reason, func);
}

}  // namespace

extern "C" {

KRVN_CMP_MSG *krvn_cmp_msg_create(KRVN_CMP_CTX *ctx, int bodytype) {
  if (ctx == nullptr) return nullptr;
  Msg msg(krvn_cmp_msg_new(ctx->libctx, ctx->propq));
  // The type is set before the body value is allocated, because it tells which arm the later steps
  // fill and which arm is freed with the message.
  if (!msg || krvn_cmp_hdr_init(ctx, msg->header) == 0 || krvn_cmp_msg_set_bodytype(msg.get(), bodytype) == 0)
    return nullptr;
  if (ctx->geninfo_ITAVs != nullptr && krvn_cmp_hdr_generalInfo_push1_items(msg->header, ctx->geninfo_ITAVs) == 0)
    return nullptr;
  auto &v = msg->body->value;
  bool made = false;
  switch (bodytype) {
    case KRVN_CMP_PKIBODY_IR:
    case KRVN_CMP_PKIBODY_CR:
    case KRVN_CMP_PKIBODY_KUR:
      // The three request types share one arm, as the three response types share ip and the two
      // general ones genm. Code that reads such a body may use the shared arm for its whole group.
      made = (v.ir = sk_KRVN_CRMF_MSG_new_null()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_IP:
    case KRVN_CMP_PKIBODY_CP:
    case KRVN_CMP_PKIBODY_KUP:
      made = (v.ip = KRVN_CMP_CERTREPMESSAGE_new()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_P10CR:
      // The one body that is filled here rather than by the constructor: it is a copy of the
      // context's PKCS#10 request, which must therefore be set.
      KRVN_RAISE_RETURN_IF(ctx->p10CSR == nullptr, ERR_LIB_CMP, CMP_R_MISSING_P10CSR, nullptr);
      made = (v.p10cr = X509_REQ_dup(ctx->p10CSR)) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_RR:
      made = (v.rr = sk_KRVN_CMP_REVDETAILS_new_null()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_RP:
      made = (v.rp = KRVN_CMP_REVREPCONTENT_new()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_CERTCONF:
      made = (v.certConf = sk_KRVN_CMP_CERTSTATUS_new_null()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_PKICONF:
      if ((v.pkiconf = ASN1_TYPE_new()) != nullptr) {
        // A confirmation has no content, so its body is an explicit ASN.1 NULL and not an absent
        // value.
        ASN1_TYPE_set(v.pkiconf, V_ASN1_NULL, nullptr);
        made = true;
      }
      break;
    case KRVN_CMP_PKIBODY_POLLREQ:
      made = (v.pollReq = sk_KRVN_CMP_POLLREQ_new_null()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_POLLREP:
      made = (v.pollRep = sk_KRVN_CMP_POLLREP_new_null()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_GENM:
    case KRVN_CMP_PKIBODY_GENP:
      made = (v.genm = sk_KRVN_CMP_ITAV_new_null()) != nullptr;
      break;
    case KRVN_CMP_PKIBODY_ERROR:
      made = (v.error = KRVN_CMP_ERRORMSGCONTENT_new()) != nullptr;
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_CMP, CMP_R_UNEXPECTED_PKIBODY, nullptr);
  }
  // A failed allocation leaves made false, and the message with its header is freed by the
  // wrapper.
  return made ? msg.release() : nullptr;
}

KRVN_CRMF_MSG *KRVN_CMP_CTX_setup_CRM(KRVN_CMP_CTX *ctx, int for_KUR, int rid) {
  if (ctx == nullptr) return nullptr;
  // The reference certificate is the one to be updated, or else the context's own. It supplies
  // default subject, issuer and alternative names, and may be null.
  const X509 *ref = ctx->oldCert != nullptr ? ctx->oldCert : ctx->cert;
  EVP_PKEY *rkey = krvn_cmp_ctx_get0_newPubkey(ctx);
  const X509_NAME *subject = request_subject(ctx, ref, for_KUR);
  const X509_NAME *issuer = request_issuer(ctx, ref);
  KRVN_RAISE_RETURN_IF(rkey == nullptr, ERR_LIB_CMP, CMP_R_MISSING_PUBLIC_KEY, nullptr);
  // A key update needs something to refer to: a reference certificate or a PKCS#10 request. With
  // the request alone no oldCertID control is added further down.
  KRVN_RAISE_RETURN_IF(for_KUR != 0 && ref == nullptr && ctx->p10CSR == nullptr, ERR_LIB_CMP,
                       CMP_R_MISSING_REFERENCE_CERT, nullptr);
  Crm crm(KRVN_CRMF_MSG_new());
  if (!crm || KRVN_CRMF_MSG_set_certReqId(crm.get(), rid) == 0 ||
      KRVN_CRMF_CERTTEMPLATE_fill(KRVN_CRMF_MSG_get0_tmpl(crm.get()), rkey, subject, issuer, nullptr) == 0)
    return nullptr;
  // Zero days means that no validity is asked for, and the field stays out of the request.
  if (ctx->days != 0 && !set_validity(crm.get(), ctx->days)) return nullptr;
  X509_EXTENSIONS *exts = nullptr;
  if (!collect_extensions(ctx, ref, subject == nullptr, &exts)) return nullptr;
  // The request takes the extensions on success. On failure they are still owned here and must be
  // freed by hand, since exts is a plain pointer.
  if (KRVN_CRMF_MSG_set0_extensions(crm.get(), exts) == 0) {
    free_extensions(exts);
    return nullptr;
  }
  // A key update names the certificate it replaces by issuer and serial number. The control is set
  // from a copy, so cid keeps its own free.
  if (for_KUR != 0 && ref != nullptr) {
    CertId cid(KRVN_CRMF_CERTID_gen(X509_get0_issuer_name(ref), X509_get0_serial_number(ref)));
    if (!cid || KRVN_CRMF_MSG_set1_regCtrl_oldCertID(crm.get(), cid.get()) == 0) return nullptr;
  }
  return crm.release();
}

KRVN_CMP_MSG *krvn_cmp_certreq_new(KRVN_CMP_CTX *ctx, int type, const KRVN_CRMF_MSG *crm) {
  if (ctx == nullptr) return nullptr;
  // A PKCS#10 body comes from the context, so a ready request in crm would have no place in it and
  // is refused.
  KRVN_RAISE_RETURN_IF(!is_certreq(type) || (type == KRVN_CMP_PKIBODY_P10CR && crm != nullptr), ERR_LIB_CMP,
                       CMP_R_INVALID_ARGS, nullptr);
  Msg msg(krvn_cmp_msg_create(ctx, type));
  if (!msg || (ctx->implicit_confirm != 0 && krvn_cmp_hdr_set_implicitConfirm(msg->header) == 0))
    return fail(CMP_R_ERROR_CREATING_CERTREQ, __func__);
  if (type != KRVN_CMP_PKIBODY_P10CR) {
    EVP_PKEY *privkey = KRVN_CMP_CTX_get0_newPkey(ctx, 1);
    // Proof methods above KRVN_CRMF_POPO_RAVERIFIED need the private key. The check comes before
    // the request is built and also applies when the caller brings a finished one in crm.
    if (ctx->popo_method > KRVN_CRMF_POPO_RAVERIFIED && privkey == nullptr) {
      KRVN_RAISE_FOR(__func__, ERR_LIB_CMP, CMP_R_MISSING_PRIVATE_KEY_FOR_POPO);
      return fail(CMP_R_ERROR_CREATING_CERTREQ, __func__);
    }
    Crm req;
    if (crm == nullptr) {
      req = Crm(KRVN_CMP_CTX_setup_CRM(ctx, type == KRVN_CMP_PKIBODY_KUR ? 1 : 0, 0));
      // The proof is made after the request is complete, as it covers its contents. If it fails,
      // req is emptied, and the test below reports this like any other missing request.
      if (req && KRVN_CRMF_MSG_create_popo(ctx->popo_method, req.get(), privkey,
                                           ctx->digest != nullptr ? EVP_MD_get0_name(ctx->digest) : nullptr,
                                           ctx->libctx, ctx->propq) == 0)
        req = Crm();
    } else {
      // A request given by the caller is copied as it stands, with the proof it may carry; none is
      // added here.
      req = Crm(KRVN_CRMF_MSG_dup(crm));
    }
    if (!req || sk_KRVN_CRMF_MSG_push(msg->body->value.ir, req.get()) == 0)
      return fail(CMP_R_ERROR_CREATING_CERTREQ, __func__);
    req.release();
  }
  return protect_or_fail(ctx, msg, CMP_R_ERROR_CREATING_CERTREQ, __func__);
}

KRVN_CMP_MSG *krvn_cmp_certrep_new(KRVN_CMP_CTX *ctx, int bodytype, int certReqId, const KRVN_CMP_PKISI *si,
                                   X509 *cert, const EVP_PKEY *encryption_recip, KORVANE_STACK_OF(X509) *chain,
                                   KORVANE_STACK_OF(X509) *caPubs, int unprotectedErrors) {
  if (ctx == nullptr || si == nullptr) return nullptr;
  constexpr int kReason = CMP_R_ERROR_CREATING_CERTREP;
  Msg msg(krvn_cmp_msg_create(ctx, bodytype));
  if (!msg || (ctx->implicit_confirm != 0 && krvn_cmp_hdr_set_implicitConfirm(msg->header) == 0))
    return fail(kReason, __func__);
  // The body is read through the ip arm, so bodytype must be IP, CP or KUP, the types for which
  // krvn_cmp_msg_create fills it.
  KRVN_CMP_CERTREPMESSAGE *repMsg = msg->body->value.ip;
  CertResponse resp(KRVN_CMP_CERTRESPONSE_new());
  if (!resp || repMsg == nullptr) return fail(kReason, __func__);
  // The status made by the constructor is freed before the copy of si replaces it.
  KRVN_CMP_PKISI_free(resp->status);
  if ((resp->status = KRVN_CMP_PKISI_dup(si)) == nullptr || ASN1_INTEGER_set(resp->certReqId, certReqId) == 0)
    return fail(kReason, __func__);
  const int status = krvn_cmp_pkisi_get_status(resp->status);
  // A rejection or a waiting answer carries no certificate, even if the caller passes one. For
  // other statuses a null cert simply leaves the key pair out.
  if (status != KRVN_CMP_PKISTATUS_rejection && status != KRVN_CMP_PKISTATUS_waiting && cert != nullptr) {
    if (encryption_recip != nullptr) {
      ERR_raise(ERR_LIB_CMP, ERR_R_UNSUPPORTED);
      return fail(kReason, __func__);
    }
    // The reference is taken before cert is stored, so the response owns one of its own. The
    // caller keeps its reference, and freeing the response does not take it away.
    if ((resp->certifiedKeyPair = KRVN_CMP_CERTIFIEDKEYPAIR_new()) == nullptr || X509_add_ref(cert) == 0)
      return fail(kReason, __func__);
    resp->certifiedKeyPair->certOrEncCert->type = 0;
    resp->certifiedKeyPair->certOrEncCert->value.certificate = cert;
  }
  if (sk_KRVN_CMP_CERTRESPONSE_push(repMsg->response, resp.get()) == 0) return fail(kReason, __func__);
  resp.release();
  // CA certificates are sent with an IP body; for CP and KUP the argument is ignored.
  if (bodytype == KRVN_CMP_PKIBODY_IP && caPubs != nullptr &&
      (repMsg->caPubs = X509_chain_dup_with_refs(caPubs)) == nullptr)
    return fail(kReason, __func__);
  if (sk_X509_num(chain) > 0) {
    if (msg->extraCerts == nullptr && (msg->extraCerts = sk_X509_new_null()) == nullptr)
      return fail(kReason, __func__);
    // The chain's certificates are added with references of their own and without repeats, so one
    // that is already in extraCerts is not sent twice.
    if (X509_add_certs(msg->extraCerts, chain, X509_ADD_FLAG_UP_REF | X509_ADD_FLAG_NO_DUP) == 0)
      return fail(kReason, __func__);
  }
  return finish_response(ctx, msg, si, unprotectedErrors, kReason, __func__);
}

KRVN_CMP_MSG *krvn_cmp_rr_new(KRVN_CMP_CTX *ctx) {
  // The certificate to revoke must be identifiable in one of three ways: an old certificate, a
  // PKCS#10 request, or serial number and issuer together. A serial number alone is not enough.
  if (ctx == nullptr || (ctx->oldCert == nullptr && ctx->p10CSR == nullptr &&
                         (ctx->serialNumber == nullptr || ctx->issuer == nullptr)))
    return nullptr;
  constexpr int kReason = CMP_R_ERROR_CREATING_RR;
  RevDetails rd(KRVN_CMP_REVDETAILS_new());
  if (!rd) return fail(kReason, __func__);
  KRVN_CRMF_CERTTEMPLATE *tmpl = rd->certDetails;
  int filled;
  // An explicit serial number with issuer goes before the old certificate, and that before the
  // PKCS#10 request, which has neither and is matched by public key and subject.
  if (ctx->serialNumber != nullptr && ctx->issuer != nullptr)
    filled = KRVN_CRMF_CERTTEMPLATE_fill(tmpl, nullptr, nullptr, ctx->issuer, ctx->serialNumber);
  else if (ctx->oldCert != nullptr)
    filled = KRVN_CRMF_CERTTEMPLATE_fill(tmpl, nullptr, nullptr, X509_get0_issuer_name(ctx->oldCert),
                                         X509_get0_serial_number(ctx->oldCert));
  else
    filled = KRVN_CRMF_CERTTEMPLATE_fill(tmpl, X509_REQ_get0_pubkey(ctx->p10CSR),
                                         X509_REQ_get0_subject_name(ctx->p10CSR), nullptr, nullptr);
  if (filled == 0) return fail(kReason, __func__);
  // -1 means that no reason was set. A reason of 0 is a real value and is still written as an
  // extension.
  if (ctx->revocation_reason != -1) {
    Enumerated reason(ASN1_ENUMERATED_new());
    if (!reason || ASN1_ENUMERATED_set(reason.get(), ctx->revocation_reason) == 0 ||
        X509V3_add1_i2d(&rd->crlEntryDetails, kNidCrlReason, reason.get(), 0, X509V3_ADD_DEFAULT) <= 0)
      return fail(kReason, __func__);
  }
  Msg msg(krvn_cmp_msg_create(ctx, KRVN_CMP_PKIBODY_RR));
  // The details are complete before they enter the message. After the push they belong to it,
  // hence the release that follows.
  if (!msg || sk_KRVN_CMP_REVDETAILS_push(msg->body->value.rr, rd.get()) == 0) return fail(kReason, __func__);
  rd.release();
  return protect_or_fail(ctx, msg, kReason, __func__);
}

KRVN_CMP_MSG *krvn_cmp_rp_new(KRVN_CMP_CTX *ctx, const KRVN_CMP_PKISI *si, const KRVN_CRMF_CERTID *cid,
                              int unprotectedErrors) {
  if (ctx == nullptr || si == nullptr) return nullptr;
  constexpr int kReason = CMP_R_ERROR_CREATING_RP;
  Msg msg(krvn_cmp_msg_create(ctx, KRVN_CMP_PKIBODY_RP));
  if (!msg) return fail(kReason, __func__);
  KRVN_CMP_REVREPCONTENT *rep = msg->body->value.rp;
  Pkisi status(KRVN_CMP_PKISI_dup(si));
  if (!status || sk_KRVN_CMP_PKISI_push(rep->status, status.get()) == 0) return fail(kReason, __func__);
  status.release();
  // The list is made even when there is no cid, so the response then has an empty one.
  // krvn_cmp_revrepcontent_get_CertId reports this as not found.
  if ((rep->revCerts = sk_KRVN_CRMF_CERTID_new_null()) == nullptr) return fail(kReason, __func__);
  if (cid != nullptr) {
    CertId copy(KRVN_CRMF_CERTID_dup(cid));
    if (!copy || sk_KRVN_CRMF_CERTID_push(rep->revCerts, copy.get()) == 0) return fail(kReason, __func__);
    copy.release();
  }
  return finish_response(ctx, msg, si, unprotectedErrors, kReason, __func__);
}

KRVN_CMP_MSG *krvn_cmp_pkiconf_new(KRVN_CMP_CTX *ctx) {
  if (ctx == nullptr) return nullptr;
  Msg msg(krvn_cmp_msg_create(ctx, KRVN_CMP_PKIBODY_PKICONF));
  if (!msg) return fail(CMP_R_ERROR_CREATING_PKICONF, __func__);
  return protect_or_fail(ctx, msg, CMP_R_ERROR_CREATING_PKICONF, __func__);
}

int krvn_cmp_msg_gen_push0_ITAV(KRVN_CMP_MSG *msg, KRVN_CMP_ITAV *itav) {
  // The type is checked first because genm is the right arm for GENM and GENP alone; it also stops
  // a null message, whose type is -1. On failure the caller still owns itav.
  const int type = KRVN_CMP_MSG_get_bodytype(msg);
  KRVN_RAISE_RETURN_IF(type != KRVN_CMP_PKIBODY_GENM && type != KRVN_CMP_PKIBODY_GENP, ERR_LIB_CMP,
                       CMP_R_INVALID_ARGS, 0);
  return KRVN_CMP_ITAV_push0_stack_item(&msg->body->value.genm, itav) != 0 ? 1 : 0;
}

int krvn_cmp_msg_gen_push1_ITAVs(KRVN_CMP_MSG *msg, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs) {
  const int type = KRVN_CMP_MSG_get_bodytype(msg);
  KRVN_RAISE_RETURN_IF(type != KRVN_CMP_PKIBODY_GENM && type != KRVN_CMP_PKIBODY_GENP, ERR_LIB_CMP,
                       CMP_R_INVALID_ARGS, 0);
  return push1_itavs(&msg->body->value.genm, itavs);
}

KRVN_CMP_MSG *krvn_cmp_genm_new(KRVN_CMP_CTX *ctx) {
  if (ctx == nullptr) return nullptr;
  return gen_new(ctx, ctx->genm_ITAVs, KRVN_CMP_PKIBODY_GENM, CMP_R_ERROR_CREATING_GENM, __func__);
}

KRVN_CMP_MSG *krvn_cmp_genp_new(KRVN_CMP_CTX *ctx, const KORVANE_STACK_OF(KRVN_CMP_ITAV) *itavs) {
  if (ctx == nullptr) return nullptr;
  return gen_new(ctx, itavs, KRVN_CMP_PKIBODY_GENP, CMP_R_ERROR_CREATING_GENP, __func__);
}

KRVN_CMP_MSG *krvn_cmp_error_new(KRVN_CMP_CTX *ctx, const KRVN_CMP_PKISI *si, int64_t errorCode,
                                 const char *details, int unprotected) {
  if (ctx == nullptr || si == nullptr) return nullptr;
  constexpr int kReason = CMP_R_ERROR_CREATING_ERROR;
  Msg msg(krvn_cmp_msg_create(ctx, KRVN_CMP_PKIBODY_ERROR));
  if (!msg) return fail(kReason, __func__);
  KRVN_CMP_ERRORMSGCONTENT *content = msg->body->value.error;
  KRVN_CMP_PKISI_free(content->pKIStatusInfo);
  if ((content->pKIStatusInfo = KRVN_CMP_PKISI_dup(si)) == nullptr) return fail(kReason, __func__);
  // The number is stored in full, including values that are outside the range for which texts are
  // looked up below.
  if ((content->errorCode = ASN1_INTEGER_new()) == nullptr ||
      ASN1_INTEGER_set_int64(content->errorCode, errorCode) == 0)
    return fail(kReason, __func__);
  const char *lib = nullptr;
  const char *reason = nullptr;
  if (errorCode > 0 && errorCode <= kMaxErrorCode) {
    lib = ERR_lib_error_string(static_cast<uint32_t>(errorCode));
    reason = ERR_reason_error_string(static_cast<uint32_t>(errorCode));
  }
  // The list of details stays absent unless there is something to put in it. Its order is library
  // text, reason text, then the caller's details, and a missing or empty text from the lookup is
  // skipped.
  if (lib != nullptr || reason != nullptr || details != nullptr) {
    if ((content->errorDetails = sk_ASN1_UTF8STRING_new_null()) == nullptr) return fail(kReason, __func__);
    const char *const texts[] = {lib, reason};
    for (const char *text : texts) {
      if (text != nullptr && *text != '\0' &&
          krvn_cmp_sk_ASN1_UTF8STRING_push_str(content->errorDetails, text, -1) == 0)
        return fail(kReason, __func__);
    }
    if (details != nullptr && krvn_cmp_sk_ASN1_UTF8STRING_push_str(content->errorDetails, details, -1) == 0)
      return fail(kReason, __func__);
  }
  // Here the flag alone decides: an error message may go out unprotected whatever status si holds,
  // unlike the responses that end in finish_response.
  if (unprotected != 0) return msg.release();
  return protect_or_fail(ctx, msg, kReason, __func__);
}

KRVN_CMP_MSG *krvn_cmp_certConf_new(KRVN_CMP_CTX *ctx, int certReqId, int fail_info, const char *text) {
  // Needs the newly received certificate in the context. The request number must be 0, as used by
  // krvn_cmp_certreq_new, or -1.
  if (ctx == nullptr || ctx->newCert == nullptr || (certReqId != -1 && certReqId != 0)) return nullptr;
  KRVN_RAISE_RETURN_IF(fail_info < 0 || fail_info > kMaxFailInfo, ERR_LIB_CMP, CMP_R_FAIL_INFO_OUT_OF_RANGE,
                       nullptr);
  constexpr int kReason = CMP_R_ERROR_CREATING_CERTCONF;
  Msg msg(krvn_cmp_msg_create(ctx, KRVN_CMP_PKIBODY_CERTCONF));
  if (!msg) return fail(kReason, __func__);
  CertStatus status(KRVN_CMP_CERTSTATUS_new());
  if (!status || ASN1_INTEGER_set(status->certReqId, certReqId) == 0) return fail(kReason, __func__);
  // The digest the certificate's signature implies; an algorithm that
  // names none (EdDSA) takes a default, which the receiver must be told.
  EVP_MD *used = nullptr;
  int fallback = 0;
  ASN1_OCTET_STRING *hash = X509_digest_sig(ctx->newCert, &used, &fallback);
  // The digest handed back belongs to this function, so the wrapper takes it at once and frees it
  // on the paths below.
  Md md(used);
  // If storing fails, the hash has not been taken over and is freed here; when it was null to
  // begin with, that free does nothing.
  if (hash == nullptr || krvn_cmp_certstatus_set0_certHash(status.get(), hash) == 0) {
    ASN1_OCTET_STRING_free(hash);
    return fail(kReason, __func__);
  }
  if (fallback != 0) {
    // The field that names the hash algorithm came with version 3 of the protocol, so the header's
    // version is raised together with it. This happens before protection, which covers the header.
    if (krvn_cmp_hdr_set_pvno(msg->header, kPvnoWithHashAlg) == 0 || (status->hashAlg = X509_ALGOR_new()) == nullptr)
      return fail(kReason, __func__);
    X509_ALGOR_set_md(status->hashAlg, md.get());
  }
  // Any failure bit turns the confirmation into a rejection: fail_info 0 gives accepted, 1 gives
  // rejection with that bit set.
  const int code = fail_info != 0 ? KRVN_CMP_PKISTATUS_rejection : KRVN_CMP_PKISTATUS_accepted;
  if ((status->statusInfo = KRVN_CMP_STATUSINFO_new(code, fail_info, text)) == nullptr ||
      sk_KRVN_CMP_CERTSTATUS_push(msg->body->value.certConf, status.get()) == 0)
    return fail(kReason, __func__);
  status.release();
  return protect_or_fail(ctx, msg, kReason, __func__);
}

KRVN_CMP_MSG *krvn_cmp_pollReq_new(KRVN_CMP_CTX *ctx, int crid) {
  if (ctx == nullptr) return nullptr;
  constexpr int kReason = CMP_R_ERROR_CREATING_POLLREQ;
  Msg msg(krvn_cmp_msg_create(ctx, KRVN_CMP_PKIBODY_POLLREQ));
  PollReq entry(KRVN_CMP_POLLREQ_new());
  // Both objects are created before either is tested, and whichever exists is freed by its wrapper
  // if the other is missing.
  if (!msg || !entry || ASN1_INTEGER_set(entry->certReqId, crid) == 0 ||
      sk_KRVN_CMP_POLLREQ_push(msg->body->value.pollReq, entry.get()) == 0)
    return fail(kReason, __func__);
  entry.release();
  return protect_or_fail(ctx, msg, kReason, __func__);
}

KRVN_CMP_MSG *krvn_cmp_pollRep_new(KRVN_CMP_CTX *ctx, int crid, int64_t poll_after) {
  if (ctx == nullptr) return nullptr;
  constexpr int kReason = CMP_R_ERROR_CREATING_POLLREP;
  Msg msg(krvn_cmp_msg_create(ctx, KRVN_CMP_PKIBODY_POLLREP));
  PollRep entry(KRVN_CMP_POLLREP_new());
  if (!msg || !entry || ASN1_INTEGER_set(entry->certReqId, crid) == 0 ||
      ASN1_INTEGER_set_int64(entry->checkAfter, poll_after) == 0 ||
      sk_KRVN_CMP_POLLREP_push(msg->body->value.pollRep, entry.get()) == 0)
    return fail(kReason, __func__);
  entry.release();
  return protect_or_fail(ctx, msg, kReason, __func__);
}

}  // extern "C"
