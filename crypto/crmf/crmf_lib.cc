// Filling and reading request messages: the request id, the template with
// its validity and extensions, controls and registration information,
// publication information and certificate identifiers; creating and
// checking the proof of possession; and opening a certificate delivered
// encrypted.
#include <climits>
#include <cstdint>
#include <cstring>

#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crmf.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// The setter stamps the object of one of these NIDs on a pair and the getter of the same row
// searches for that NID, so the values have to agree with the table behind OBJ_nid2obj and
// OBJ_obj2nid.
constexpr int kNidRegToken = 315;
constexpr int kNidAuthenticator = 316;
constexpr int kNidPkiPublicationInfo = 317;
constexpr int kNidOldCertId = 319;
constexpr int kNidProtocolEncrKey = 320;
constexpr int kNidUtf8Pairs = 321;
constexpr int kNidCertReq = 322;

// Inclusive upper limits for the two publication setters below, which take 0 up to these values.
constexpr int kPubMethodLdap = 3;
constexpr int kActionPleasePublish = 1;
// Selects the subsequentMessage member of the private key record that fill_popo builds for a
// KEYENC proof.
constexpr int kSubsequentMessage = 1;

using Atav = krvn::Owned<KRVN_CRMF_ATTRIBUTETYPEANDVALUE, KRVN_CRMF_ATTRIBUTETYPEANDVALUE_free>;
using AtavList = KORVANE_STACK_OF(KRVN_CRMF_ATTRIBUTETYPEANDVALUE);

// Raises no error, unlike KRVN_CRMF_MSG_get0_tmpl: a missing message, request or template gives
// null, and the caller reports it with a reason of its own.
KRVN_CRMF_CERTTEMPLATE *template_of(const KRVN_CRMF_MSG *crm) {
  return crm != nullptr && crm->certReq != nullptr ? crm->certReq->certTemplate : nullptr;
}

// Where a row's pairs live: the request's controls or the message's
// registration information.
enum class List { kControls, kRegInfo };

// Returns the address of the list pointer, not the list, so that push_creating can store a new
// list there. The message must not be null, which push0_pair checks first. Controls live in the
// request and need one, while the registration information sits in the message itself.
AtavList **list_of(KRVN_CRMF_MSG *crm, List list) {
  if (list == List::kRegInfo) return &crm->regInfo;
  return crm->certReq != nullptr ? &crm->certReq->controls : nullptr;
}

// The reading form accepts a null message. Null stands both for a missing request and for a list
// that was not created yet, and PairRow::get0 makes no difference between them.
const AtavList *list_of(const KRVN_CRMF_MSG *crm, List list) {
  if (crm == nullptr) return nullptr;
  if (list == List::kRegInfo) return crm->regInfo;
  return crm->certReq != nullptr ? crm->certReq->controls : nullptr;
}

// The message owns the pair only when this returns 1. After 0 the caller still has to free it, and
// PairRow::set1 relies on that.
int push0_pair(KRVN_CRMF_MSG *crm, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *pair, List list) {
  AtavList **slot = crm != nullptr ? list_of(crm, list) : nullptr;
  KRVN_RAISE_RETURN_IF(slot == nullptr || pair == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  return krvn::crmf::push_creating(slot, pair) > 0;
}

// A row of the control and registration-information table: its object,
// its list, the value's type with its copy, and the value member.
template <int Nid, List L, class T, T *(*Dup)(const T *), T **(*Slot)(KRVN_CRMF_ATTRIBUTETYPEANDVALUE *)>
struct PairRow {
  // Adds a pair holding a copy, so the caller keeps its value. An earlier pair of the same NID is
  // neither looked for nor replaced; since get0 stops at the first match, it is the one a reader
  // sees.
  static int set1(KRVN_CRMF_MSG *msg, const T *value) {
    if (msg == nullptr || value == nullptr) return 0;
    Atav pair(KRVN_CRMF_ATTRIBUTETYPEANDVALUE_new());
    if (!pair) return 0;
    // The copy is made before the type is touched, so a failure here frees a pair that is still as
    // it was created.
    T *copy = Dup(value);
    if (copy == nullptr) return 0;
    // The type goes first: it chooses the member the pair frees.
    ASN1_OBJECT_free(pair->type);
    pair->type = OBJ_nid2obj(Nid);
    *Slot(pair.get()) = copy;
    if (push0_pair(msg, pair.get(), L) == 0) return 0;
    // Ownership is given up only once the list holds the pair; sooner would leak it on failure,
    // later would free it twice.
    pair.release();
    return 1;
  }

  // The result points into the message and must not be freed by the caller. Null means that no
  // pair carries the NID, or that the matching pair has no value.
  static T *get0(const KRVN_CRMF_MSG *msg) {
    const AtavList *pairs = list_of(msg, L);
    for (int i = 0; i < sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_num(pairs); ++i) {
      KRVN_CRMF_ATTRIBUTETYPEANDVALUE *pair = sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(pairs, i);
      if (OBJ_obj2nid(pair->type) == Nid) return *Slot(pair);
    }
    return nullptr;
  }
};

}  // namespace

namespace krvn::crmf {

// Takes the caller's file, line and function so that the error queue names the place that asked.
// INT_MIN and INT_MAX themselves pass. With a 32-bit int, 2147483648 is read into res without
// trouble and then fails as too large, while a number beyond 64 bits, or a null pointer, is
// reported as invalid. On failure *out keeps its old value.
bool asn1_get_int(const ASN1_INTEGER *a, int *out, const char *file, int line, const char *func) {
  int64_t res = 0;
  int reason = 0;
  if (a == nullptr || ASN1_INTEGER_get_int64(&res, a) == 0) {
    reason = ASN1_R_INVALID_NUMBER;
  } else if (res < INT_MIN) {
    reason = ASN1_R_TOO_SMALL;
  } else if (res > INT_MAX) {
    reason = ASN1_R_TOO_LARGE;
  }
  if (reason != 0) {
    KRVN_RAISE_AT(file, line, func, ERR_LIB_ASN1, reason);
    return false;
  }
  *out = static_cast<int>(res);
  return true;
}

// Some key types, Ed25519 for one, do their own hashing, and a query for their default digest
// answers "UNDEF". If the query fails the result is false, so sign_request goes on with the digest
// it was given.
bool signs_without_digest(EVP_PKEY *pkey) {
  char name[80];
  return EVP_PKEY_get_default_digest_name(pkey, name, sizeof(name)) > 0 && std::strcmp(name, "UNDEF") == 0;
}

}  // namespace krvn::crmf

extern "C" {

// A stored -1 and a failure give the same result here; only the error queue, or asn1_get_int with
// its separate status, tells them apart.
int krvn_crmf_asn1_get_int(const ASN1_INTEGER *a) {
  int value = 0;
  return krvn::crmf::asn1_get_int(a, &value, KRVN_FILE, __LINE__, __func__) ? value : -1;
}

// The pointer still belongs to the message. A null template is returned without an error, which is
// why the setters test the result again; for a null message they therefore leave two errors on the
// queue.
KRVN_CRMF_CERTTEMPLATE *KRVN_CRMF_MSG_get0_tmpl(const KRVN_CRMF_MSG *crm) {
  KRVN_RAISE_RETURN_IF(crm == nullptr || crm->certReq == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, nullptr);
  return crm->certReq->certTemplate;
}

// Writes into the integer the request already holds, and fails when there is none instead of
// creating it.
int KRVN_CRMF_MSG_set_certReqId(KRVN_CRMF_MSG *crm, int rid) {
  KRVN_RAISE_RETURN_IF(crm == nullptr || crm->certReq == nullptr || crm->certReq->certReqId == nullptr,
                       ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  return ASN1_INTEGER_set(crm->certReq->certReqId, rid);
}

int KRVN_CRMF_MSG_get_certReqId(const KRVN_CRMF_MSG *crm) {
  KRVN_RAISE_RETURN_IF(crm == nullptr || crm->certReq == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, -1);
  return krvn_crmf_asn1_get_int(crm->certReq->certReqId);
}

// On success the template owns both times. Either may be null, which leaves that end of the period
// unset. On failure the caller keeps them.
int KRVN_CRMF_MSG_set0_validity(KRVN_CRMF_MSG *crm, ASN1_TIME *notBefore, ASN1_TIME *notAfter) {
  KRVN_CRMF_CERTTEMPLATE *tmpl = KRVN_CRMF_MSG_get0_tmpl(crm);
  KRVN_RAISE_RETURN_IF(tmpl == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  KRVN_CRMF_OPTIONALVALIDITY *vld = KRVN_CRMF_OPTIONALVALIDITY_new();
  if (vld == nullptr) return 0;
  vld->notBefore = notBefore;
  vld->notAfter = notAfter;
  // The old period is dropped only after the new record exists, so running out of memory leaves
  // the template unchanged.
  KRVN_CRMF_OPTIONALVALIDITY_free(tmpl->validity);
  tmpl->validity = vld;
  return 1;
}

// On success the list belongs to the template, or is already freed if it was empty, so the caller
// must not touch it again. Passing an empty list is thus a way to remove the extensions. When the
// template is missing the caller keeps the list.
int KRVN_CRMF_MSG_set0_extensions(KRVN_CRMF_MSG *crm, X509_EXTENSIONS *exts) {
  KRVN_CRMF_CERTTEMPLATE *tmpl = KRVN_CRMF_MSG_get0_tmpl(crm);
  KRVN_RAISE_RETURN_IF(tmpl == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  // An empty list would encode as an empty [9], which says nothing.
  if (sk_X509_EXTENSION_num(exts) <= 0) {
    sk_X509_EXTENSION_free(exts);
    exts = nullptr;
  }
  // The replaced list goes together with its elements, whereas the empty list above held none and
  // needed only its container freed.
  sk_X509_EXTENSION_pop_free(tmpl->extensions, X509_EXTENSION_free);
  tmpl->extensions = exts;
  return 1;
}

// The extension changes owner only when this returns 1. The list goes in by address because the
// template may not have one yet.
int KRVN_CRMF_MSG_push0_extension(KRVN_CRMF_MSG *crm, X509_EXTENSION *ext) {
  KRVN_CRMF_CERTTEMPLATE *tmpl = KRVN_CRMF_MSG_get0_tmpl(crm);
  KRVN_RAISE_RETURN_IF(tmpl == nullptr || ext == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  return krvn::crmf::push_creating(&tmpl->extensions, ext) > 0;
}

int KRVN_CRMF_MSG_push0_regCtrl(KRVN_CRMF_MSG *crm, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *ctrl) {
  return push0_pair(crm, ctrl, List::kControls);
}

int KRVN_CRMF_MSG_push0_regInfo(KRVN_CRMF_MSG *crm, KRVN_CRMF_ATTRIBUTETYPEANDVALUE *ri) {
  return push0_pair(crm, ri, List::kRegInfo);
}

}  // extern "C"

// The setter and getter of one row, by the list's and the object's names.
#define KRVN_CRMF_PAIR_ROW(list, name, nid, where, type, dup, member)                                              \
  namespace {                                                                                                    \
  type **slot_##list##_##name(KRVN_CRMF_ATTRIBUTETYPEANDVALUE *pair) { return &pair->value.member; }             \
  using Row_##list##_##name = PairRow<nid, where, type, dup, slot_##list##_##name>;                              \
  }                                                                                                              \
  extern "C" int KRVN_CRMF_MSG_set1_##list##_##name(KRVN_CRMF_MSG *msg, const type *value) {                     \
    return Row_##list##_##name::set1(msg, value);                                                                \
  }                                                                                                              \
  extern "C" type *KRVN_CRMF_MSG_get0_##list##_##name(const KRVN_CRMF_MSG *msg) {                                \
    return Row_##list##_##name::get0(msg);                                                                       \
  }

// Each row expands to a slot function, a PairRow type and two exported functions, here
// KRVN_CRMF_MSG_set1_regCtrl_regToken and KRVN_CRMF_MSG_get0_regCtrl_regToken. The first argument
// only forms the names; the List value decides where the pair is stored, so the two must be kept
// in step when a row is added. The last argument names the member of the value union and has to
// fit both the type and the NID.
KRVN_CRMF_PAIR_ROW(regCtrl, regToken, kNidRegToken, List::kControls, ASN1_UTF8STRING, ASN1_STRING_dup, regToken)
KRVN_CRMF_PAIR_ROW(regCtrl, authenticator, kNidAuthenticator, List::kControls, ASN1_UTF8STRING, ASN1_STRING_dup,
                   authenticator)
KRVN_CRMF_PAIR_ROW(regCtrl, pkiPublicationInfo, kNidPkiPublicationInfo, List::kControls,
                   KRVN_CRMF_PKIPUBLICATIONINFO, KRVN_CRMF_PKIPUBLICATIONINFO_dup, pkiPublicationInfo)
KRVN_CRMF_PAIR_ROW(regCtrl, oldCertID, kNidOldCertId, List::kControls, KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_dup,
                   oldCertID)
KRVN_CRMF_PAIR_ROW(regCtrl, protocolEncrKey, kNidProtocolEncrKey, List::kControls, X509_PUBKEY, X509_PUBKEY_dup,
                   protocolEncrKey)
KRVN_CRMF_PAIR_ROW(regInfo, utf8Pairs, kNidUtf8Pairs, List::kRegInfo, ASN1_UTF8STRING, ASN1_STRING_dup, utf8Pairs)
KRVN_CRMF_PAIR_ROW(regInfo, certReq, kNidCertReq, List::kRegInfo, KRVN_CRMF_CERTREQUEST, KRVN_CRMF_CERTREQUEST_dup,
                   certReq)

extern "C" {

// Accepts methods 0 to 3. The number is set before the location is touched, so after a failure the
// old location stays and the caller still owns nm. On success nm is taken over, and a null nm
// clears the location.
int KRVN_CRMF_MSG_set0_SinglePubInfo(KRVN_CRMF_SINGLEPUBINFO *spi, int method, GENERAL_NAME *nm) {
  KRVN_RAISE_RETURN_IF(spi == nullptr || method < 0 || method > kPubMethodLdap, ERR_LIB_CRMF,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (ASN1_INTEGER_set(spi->pubMethod, method) == 0) return 0;
  GENERAL_NAME_free(spi->pubLocation);
  spi->pubLocation = nm;
  return 1;
}

int KRVN_CRMF_MSG_PKIPublicationInfo_push0_SinglePubInfo(KRVN_CRMF_PKIPUBLICATIONINFO *pi,
                                                         KRVN_CRMF_SINGLEPUBINFO *spi) {
  KRVN_RAISE_RETURN_IF(pi == nullptr || spi == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  return krvn::crmf::push_creating(&pi->pubInfos, spi);
}

// Accepts only 0 and 1, and overwrites the number inside the existing action field.
int KRVN_CRMF_MSG_set_PKIPublicationInfo_action(KRVN_CRMF_PKIPUBLICATIONINFO *pi, int action) {
  KRVN_RAISE_RETURN_IF(pi == nullptr || action < 0 || action > kActionPleasePublish, ERR_LIB_CRMF,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  return ASN1_INTEGER_set(pi->action, action);
}

// A null argument other than tmpl leaves its field as it is, so the template can be filled in
// several calls. The fields are handled in turn without rollback: if copying the serial number
// fails, a new subject and issuer are already in place. The template needs its public key before a
// signature proof is created, because sign_request compares it with the signing key.
int KRVN_CRMF_CERTTEMPLATE_fill(KRVN_CRMF_CERTTEMPLATE *tmpl, EVP_PKEY *pubkey, const X509_NAME *subject,
                                const X509_NAME *issuer, const ASN1_INTEGER *serial) {
  KRVN_RAISE_RETURN_IF(tmpl == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  if (subject != nullptr && X509_NAME_set_copy(&tmpl->subject, subject) == 0) return 0;
  if (issuer != nullptr && X509_NAME_set_copy(&tmpl->issuer, issuer) == 0) return 0;
  if (serial != nullptr) {
    // Copying before freeing keeps the old number when memory runs out, and also lets the caller
    // pass the template's own serial number.
    ASN1_INTEGER *copy = ASN1_INTEGER_dup(serial);
    if (copy == nullptr) return 0;
    ASN1_INTEGER_free(tmpl->serialNumber);
    tmpl->serialNumber = copy;
  }
  // No key to set counts as success.
  return pubkey == nullptr || X509_PUBKEY_set(&tmpl->publicKey, pubkey) != 0;
}

// This getter and the four after it lend pointers that live as long as the template. Null means
// either no template or a field that is not set, and no error is raised for either.
X509_PUBKEY *KRVN_CRMF_CERTTEMPLATE_get0_publicKey(const KRVN_CRMF_CERTTEMPLATE *tmpl) {
  return tmpl != nullptr ? tmpl->publicKey : nullptr;
}

const ASN1_INTEGER *KRVN_CRMF_CERTTEMPLATE_get0_serialNumber(const KRVN_CRMF_CERTTEMPLATE *tmpl) {
  return tmpl != nullptr ? tmpl->serialNumber : nullptr;
}

const X509_NAME *KRVN_CRMF_CERTTEMPLATE_get0_subject(const KRVN_CRMF_CERTTEMPLATE *tmpl) {
  return tmpl != nullptr ? tmpl->subject : nullptr;
}

const X509_NAME *KRVN_CRMF_CERTTEMPLATE_get0_issuer(const KRVN_CRMF_CERTTEMPLATE *tmpl) {
  return tmpl != nullptr ? tmpl->issuer : nullptr;
}

X509_EXTENSIONS *KRVN_CRMF_CERTTEMPLATE_get0_extensions(const KRVN_CRMF_CERTTEMPLATE *tmpl) {
  return tmpl != nullptr ? tmpl->extensions : nullptr;
}

// Both arguments are copied, and the caller owns the result. Until the final release each early
// return frees the half-built identifier along with the parts already attached to it.
KRVN_CRMF_CERTID *KRVN_CRMF_CERTID_gen(const X509_NAME *issuer, const ASN1_INTEGER *serial) {
  KRVN_RAISE_RETURN_IF(issuer == nullptr || serial == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, nullptr);
  krvn::Owned<KRVN_CRMF_CERTID, KRVN_CRMF_CERTID_free> cid(KRVN_CRMF_CERTID_new());
  if (!cid) return nullptr;
  krvn::Owned<GENERAL_NAME, GENERAL_NAME_free> gen(GENERAL_NAME_new());
  X509_NAME *name = gen ? X509_NAME_dup(issuer) : nullptr;
  if (name == nullptr) return nullptr;
  // From here the general name owns the directory name. Nothing between the duplication and this
  // call can fail, so the bare pointer needs no guard.
  GENERAL_NAME_set0_value(gen.get(), GEN_DIRNAME, name);
  // A new identifier may already come with an issuer; overwriting the pointer without this would
  // leak it.
  GENERAL_NAME_free(cid->issuer);
  cid->issuer = gen.release();
  ASN1_INTEGER *copy = ASN1_INTEGER_dup(serial);
  if (copy == nullptr) return nullptr;
  ASN1_INTEGER_free(cid->serialNumber);
  cid->serialNumber = copy;
  return cid.release();
}

// The general name is a union whose type says which member is valid, so directoryName may be read
// only for GEN_DIRNAME. Another kind of name gives null, without an error.
const X509_NAME *KRVN_CRMF_CERTID_get0_issuer(const KRVN_CRMF_CERTID *cid) {
  if (cid == nullptr || cid->issuer == nullptr || cid->issuer->type != GEN_DIRNAME) return nullptr;
  return cid->issuer->d.directoryName;
}

const ASN1_INTEGER *KRVN_CRMF_CERTID_get0_serialNumber(const KRVN_CRMF_CERTID *cid) {
  return cid != nullptr ? cid->serialNumber : nullptr;
}

}  // extern "C"

namespace {

using Md = krvn::Owned<EVP_MD, EVP_MD_free>;

constexpr size_t kCipherNameLen = 50;

// Signs the encoded request with the key it asks to have certified, and stores the algorithm and
// the signature in ps. Later changes to the request make the proof stale, so the request must be
// complete by now.
int sign_request(KRVN_CRMF_POPOSIGNINGKEY *ps, const KRVN_CRMF_CERTREQUEST *cr, EVP_PKEY *pkey, const char *digest,
                 KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(cr == nullptr || pkey == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  const X509_PUBKEY *pub = cr->certTemplate != nullptr ? cr->certTemplate->publicKey : nullptr;
  // A signature by another key would prove nothing about the key in the template, so the two are
  // compared before signing.
  if (krvn_x509_check_private_key(pub != nullptr ? X509_PUBKEY_get0(pub) : nullptr, pkey) == 0) return 0;
  // The signature made here covers the request itself; a proof with a separate input would need
  // that input signed instead, which verify_signature_popo does handle when reading.
  KRVN_RAISE_RETURN_IF(ps->poposkInput != nullptr, ERR_LIB_CRMF, CRMF_R_POPOSKINPUT_NOT_SUPPORTED, 0);
  // For such a key the caller's choice is dropped: with Ed25519 and "SHA256", digest becomes null,
  // nothing is fetched, and the signing call gets a null digest.
  if (krvn::crmf::signs_without_digest(pkey)) digest = nullptr;
  Md md;
  if (digest != nullptr) {
    md.reset(EVP_MD_fetch(libctx, digest, propq));
    if (!md) return 0;
  }
  return ASN1_item_sign_ex(KRVN_CRMF_CERTREQUEST_it(), ps->algorithmIdentifier, nullptr, ps->signature, cr, nullptr,
                           pkey, md.get(), libctx, propq) > 0;
}

// The value of a proof of the given method; the record's type is set
// first, as it chooses the member the record frees.
int fill_popo(KRVN_CRMF_POPO *popo, int meth, const KRVN_CRMF_MSG *crm, EVP_PKEY *pkey, const char *digest,
              KRVN_LIB_CTX *libctx, const char *propq) {
  popo->type = meth;
  switch (meth) {
    case KRVN_CRMF_POPO_RAVERIFIED:
      return (popo->value.raVerified = ASN1_NULL_new()) != nullptr;
    case KRVN_CRMF_POPO_SIGNATURE:
      return (popo->value.signature = KRVN_CRMF_POPOSIGNINGKEY_new()) != nullptr &&
             sign_request(popo->value.signature, crm->certReq, pkey, digest, libctx, propq) != 0;
    case KRVN_CRMF_POPO_KEYENC: {
      // encrCert: the certificate comes back encrypted to the key.
      KRVN_CRMF_POPOPRIVKEY *pk = popo->value.keyEncipherment = KRVN_CRMF_POPOPRIVKEY_new();
      if (pk == nullptr) return 0;
      // As with the proof, the type is set before the member, so that a failed allocation leaves a
      // record which can still be freed. The 0 stored below is the number for encrCert.
      pk->type = kSubsequentMessage;
      pk->value.subsequentMessage = ASN1_INTEGER_new();
      return pk->value.subsequentMessage != nullptr && ASN1_INTEGER_set(pk->value.subsequentMessage, 0) != 0;
    }
    default:
      // No member was filled, so the type is put back to a value that selects none before the
      // caller frees the record.
      popo->type = -1;
      KRVN_RAISE_RETURN(ERR_LIB_CRMF, CRMF_R_UNSUPPORTED_METHOD_FOR_CREATING_POPO, 0);
  }
}

// Checks the signature over one of two structures: the separate input if the proof carries one,
// otherwise the whole request. The item and the pointer to the data must change together, since
// the item decides how the data is encoded for checking.
int verify_signature_popo(const KRVN_CRMF_MSG *req, KRVN_LIB_CTX *libctx, const char *propq) {
  const KRVN_CRMF_CERTTEMPLATE *tmpl = template_of(req);
  KRVN_RAISE_RETURN_IF(tmpl == nullptr || tmpl->publicKey == nullptr, ERR_LIB_CRMF, CRMF_R_POPO_MISSING_PUBLIC_KEY,
                       0);
  const KRVN_CRMF_POPOSIGNINGKEY *ps = req->popo->value.signature;
  const ASN1_ITEM *it = KRVN_CRMF_CERTREQUEST_it();
  const void *signed_part = req->certReq;
  if (ps->poposkInput != nullptr) {
    const X509_PUBKEY *given = ps->poposkInput->publicKey;
    KRVN_RAISE_RETURN_IF(given == nullptr, ERR_LIB_CRMF, CRMF_R_POPO_MISSING_PUBLIC_KEY, 0);
    // Only a result of exactly 1 means equal; the comparison can also give a negative number,
    // which a plain truth test would take for a match.
    KRVN_RAISE_RETURN_IF(X509_PUBKEY_equal(tmpl->publicKey, given) != 1, ERR_LIB_CRMF,
                         CRMF_R_POPO_INCONSISTENT_PUBLIC_KEY, 0);
    it = KRVN_CRMF_POPOSIGNINGKEYINPUT_it();
    signed_part = ps->poposkInput;
  } else {
    // Without its own input the signature binds the key only to a subject.
    KRVN_RAISE_RETURN_IF(tmpl->subject == nullptr, ERR_LIB_CRMF, CRMF_R_POPO_MISSING_SUBJECT, 0);
  }
  // The key comes from the template in both cases, so the signature is tied to the key that is to
  // be certified. A negative result is an error and counts as a failed check too.
  return ASN1_item_verify_ex(it, ps->algorithmIdentifier, ps->signature, signed_part, nullptr,
                             X509_PUBKEY_get0(tmpl->publicKey), libctx, propq) > 0;
}

// The cipher named by symmAlg, from the default context's providers or
// else the built-in table; null with "unsupported cipher".
const EVP_CIPHER *cipher_of(const X509_ALGOR *symm, KRVN_LIB_CTX *libctx, const char *propq,
                            krvn::Owned<EVP_CIPHER, EVP_CIPHER_free> *fetched) {
  char name[kCipherNameLen];
  if (OBJ_obj2txt(name, sizeof(name), symm->algorithm, 0) <= 0) name[0] = '\0';
  // A failed fetch leaves errors behind even when the built-in table then supplies the cipher. The
  // mark lets success discard them, while failure removes only the mark and keeps them beneath the
  // final reason.
  ERR_set_mark();
  // The caller's context, as for the key: a context of its own may be the
  // only one whose providers hold the cipher.
  fetched->reset(EVP_CIPHER_fetch(libctx, name, propq));
  // A fetched cipher is owned by the caller's holder, which must outlive each use of the returned
  // pointer. One from the built-in table is not owned, and the holder stays empty.
  const EVP_CIPHER *cipher = fetched->get() != nullptr ? fetched->get() : EVP_get_cipherbyname(name);
  if (cipher == nullptr) {
    ERR_clear_last_mark();
    KRVN_RAISE_RETURN(ERR_LIB_CRMF, CRMF_R_UNSUPPORTED_CIPHER, nullptr);
  }
  ERR_pop_to_mark();
  return cipher;
}

// The certificate under the content-encryption key; padding stays on the
// plaintext, whose DER says where the certificate ends.
X509 *decrypt_cert(const KRVN_CRMF_ENCRYPTEDVALUE *ecert, const EVP_CIPHER *cipher, const unsigned char *key,
                   KRVN_LIB_CTX *libctx, const char *propq) {
  const int ivlen = EVP_CIPHER_get_iv_length(cipher);
  // At least one byte is requested, so that a null result can only mean lack of memory, even for a
  // cipher that takes no IV.
  krvn::OwnedBytes<> iv(static_cast<unsigned char *>(KRVN_malloc(ivlen > 0 ? static_cast<size_t>(ivlen) : 1)));
  if (!iv) return nullptr;
  // The call returns the full length of the stored string but copies no more than ivlen bytes. For
  // a cipher with a 16-byte IV, a 12-byte parameter returns 12 and a 20-byte one returns 20, and
  // both are refused.
  KRVN_RAISE_RETURN_IF(ecert->symmAlg->parameter == nullptr ||
                           ASN1_TYPE_get_octetstring(ecert->symmAlg->parameter, iv.get(), ivlen) != ivlen,
                       ERR_LIB_CRMF, CRMF_R_MALFORMED_IV, nullptr);
  const int inlen = ecert->encValue->length;
  // Decryption may write up to one block more than it was given, hence the extra room.
  const int outcap = inlen + EVP_CIPHER_get_block_size(cipher);
  krvn::OwnedBytes<> out(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(outcap > 0 ? outcap : 1))));
  krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> cctx(EVP_CIPHER_CTX_new());
  if (!out || !cctx) return nullptr;
  int n = 0;
  int m = 0;
  // With padding off, the input to a block cipher must be a whole number of blocks or the final
  // step fails. A 1000-byte certificate sent in 16-byte blocks arrives as 1008 bytes; all of them
  // stay in the buffer and the DER parser stops after 1000.
  KRVN_RAISE_RETURN_IF(EVP_DecryptInit(cctx.get(), cipher, key, iv.get()) == 0 ||
                           EVP_CIPHER_CTX_set_padding(cctx.get(), 0) == 0 ||
                           EVP_DecryptUpdate(cctx.get(), out.get(), &n, ecert->encValue->data, inlen) == 0 ||
                           EVP_DecryptFinal(cctx.get(), out.get() + n, &m) == 0,
                       ERR_LIB_CRMF, CRMF_R_ERROR_DECRYPTING_CERTIFICATE, nullptr);
  // Created with the caller's context and property query, so that the certificate is bound to them
  // and not to the defaults; the parser then fills this object.
  X509 *cert = X509_new_with_libctx(libctx, propq);
  if (cert == nullptr) return nullptr;
  // Parsing moves p forward, while out keeps the start of the buffer for freeing.
  const unsigned char *p = out.get();
  if (d2i_X509(&cert, &p, n + m) == nullptr) {
    X509_free(cert);
    KRVN_RAISE_RETURN(ERR_LIB_CRMF, CRMF_R_ERROR_DECODING_CERTIFICATE, nullptr);
  }
  return cert;
}

}  // namespace

extern "C" {

// Replaces the proof of the message. For a signature the template must already hold the public key
// matching pkey. KRVN_CRMF_POPO_NONE needs no key and simply removes the proof.
int KRVN_CRMF_MSG_create_popo(int meth, KRVN_CRMF_MSG *crm, EVP_PKEY *pkey, const char *digest,
                              KRVN_LIB_CTX *libctx, const char *propq) {
  KRVN_RAISE_RETURN_IF(crm == nullptr || (meth == KRVN_CRMF_POPO_SIGNATURE && pkey == nullptr), ERR_LIB_CRMF,
                       CRMF_R_NULL_ARGUMENT, 0);
  if (meth == KRVN_CRMF_POPO_NONE) {
    KRVN_CRMF_POPO_free(crm->popo);
    crm->popo = nullptr;
    return 1;
  }
  krvn::Owned<KRVN_CRMF_POPO, KRVN_CRMF_POPO_free> popo(KRVN_CRMF_POPO_new());
  // The new proof is built completely on the side, so a failure leaves the message with the proof
  // it had.
  if (!popo || fill_popo(popo.get(), meth, crm, pkey, digest, libctx, propq) == 0) return 0;
  KRVN_CRMF_POPO_free(crm->popo);
  crm->popo = popo.release();
  return 1;
}

// rid is a position in the list, counted from 0, and not the request id stored in the message. A
// position outside the list is reported as a null argument.
int KRVN_CRMF_MSGS_verify_popo(const KRVN_CRMF_MSGS *reqs, int rid, int acceptRAVerified, KRVN_LIB_CTX *libctx,
                               const char *propq) {
  const KRVN_CRMF_MSG *req = reqs != nullptr ? sk_KRVN_CRMF_MSG_value(reqs, rid) : nullptr;
  KRVN_RAISE_RETURN_IF(req == nullptr, ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, 0);
  KRVN_RAISE_RETURN_IF(req->popo == nullptr, ERR_LIB_CRMF, CRMF_R_POPO_MISSING, 0);
  switch (req->popo->type) {
    case KRVN_CRMF_POPO_RAVERIFIED:
      // This proof carries no evidence of its own, only the statement that a registration
      // authority did the check, so it counts only when the caller has agreed to accept it.
      KRVN_RAISE_RETURN_IF(acceptRAVerified == 0, ERR_LIB_CRMF, CRMF_R_POPO_RAVERIFIED_NOT_ACCEPTED, 0);
      return 1;
    case KRVN_CRMF_POPO_SIGNATURE:
      return verify_signature_popo(req, libctx, propq);
    // A KEYENC proof ends here as well, although fill_popo can create one: it has no signature
    // that could be checked.
    default:
      KRVN_RAISE_RETURN(ERR_LIB_CRMF, CRMF_R_UNSUPPORTED_POPO_METHOD, 0);
  }
}

// Works in two stages: pkey recovers the content-encryption key from encSymmKey, then decrypt_cert
// uses that key on encValue. The caller owns the returned certificate.
X509 *KRVN_CRMF_ENCRYPTEDVALUE_get1_encCert(const KRVN_CRMF_ENCRYPTEDVALUE *ecert, KRVN_LIB_CTX *libctx,
                                            const char *propq, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(ecert == nullptr || ecert->symmAlg == nullptr || ecert->encSymmKey == nullptr ||
                           ecert->encValue == nullptr || pkey == nullptr,
                       ERR_LIB_CRMF, CRMF_R_NULL_ARGUMENT, nullptr);
  // Has to stay in scope until decrypt_cert returns, because cipher may point to what it owns.
  krvn::Owned<EVP_CIPHER, EVP_CIPHER_free> fetched;
  const EVP_CIPHER *cipher = cipher_of(ecert->symmAlg, libctx, propq, &fetched);
  if (cipher == nullptr) return nullptr;
  krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> pctx(EVP_PKEY_CTX_new_from_pkey(libctx, pkey, propq));
  unsigned char *ek = nullptr;
  size_t eklen = 0;
  // The cipher is looked up first because its key length is passed on here as the length expected
  // of the recovered key.
  if (!pctx || EVP_PKEY_decrypt_init(pctx.get()) <= 0 ||
      evp_pkey_decrypt_alloc(pctx.get(), &ek, &eklen, static_cast<size_t>(EVP_CIPHER_get_key_length(cipher)),
                             ecert->encSymmKey->data, static_cast<size_t>(ecert->encSymmKey->length)) <= 0)
    return nullptr;
  // Takes over the allocated key, so it is released on each way out of the decryption.
  krvn::SecretBytes key(ek, eklen);
  return decrypt_cert(ecert, cipher, key.get(), libctx, propq);
}

}  // extern "C"
