// The message itself: its life in a library context, the parts every
// content type shares (content, inner type, certificate and CRL sets)
// found through one table, the identifiers signers and recipients share,
// and the chain the content passes through.
#include <cstdint>

#include "crypto/cms/cms_local.h"
#include "include/internal/err.h"
#include "include/internal/md_filter.h"
#include "include/internal/owned.h"
#include "include/internal/x509_cert.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

using namespace krvn::cms;

namespace {

using CertChoices = KORVANE_STACK_OF(CMS_CertificateChoices);
using RevChoices = KORVANE_STACK_OF(CMS_RevocationInfoChoice);


// The caller names both the type and its template, and nothing checks that they agree, so a
// mismatched pair would compile and misread memory.
template <class T>
T *new_record(const ASN1_ITEM *it) {
  return reinterpret_cast<T *>(ASN1_item_new(it));
}

// A bare memory BIO's type; the chain search wants it exactly.
constexpr int kMemBioType = BIO_TYPE_MEM;

// The parts of a content type the table gives, each null when the type has
// none; `with_sets` marks the types whose sets hang off originatorInfo and
// so may be missing without fault.
struct Parts {
  // These are addresses of fields inside the message, so callers can replace the value as well as
  // read it. They stay valid while the structure holding the field does.
  ASN1_OCTET_STRING **content = nullptr;
  ASN1_OBJECT **inner = nullptr;
  CertChoices **certs = nullptr;
  RevChoices **crls = nullptr;
  bool optional_sets = false;
};

// An absent structure leaves both slots null, which the callers report as an unsupported content
// type.
void encap_parts(CMS_EncapsulatedContentInfo *eci, Parts *p) {
  if (eci == nullptr) return;
  p->content = &eci->eContent;
  p->inner = &eci->eContentType;
}

void encrypted_parts(CMS_EncryptedContentInfo *eci, Parts *p) {
  if (eci == nullptr) return;
  p->content = &eci->encryptedContent;
  p->inner = &eci->contentType;
}

void originator_sets(CMS_OriginatorInfo *oi, Parts *p) {
  // Set before the null test, since it is the absent originatorInfo that has to be told apart from
  // a type without sets.
  p->optional_sets = true;
  if (oi == nullptr) return;
  p->certs = &oi->certificates;
  p->crls = &oi->crls;
}

// The dispatch of the content types to their shared parts.
Parts parts_of(CMS_ContentInfo *ci) {
  // Starts with each slot null, so a type has to fill in what it supports. Digested data, for
  // instance, gets content and inner type but no certificate or CRL slot.
  Parts p;
  const int nid = OBJ_obj2nid(ci->contentType);
  // Data's own string is the slot; an absent one is detached content.
  if (nid == kNidData) {
    // Returns before the null test below, because a null string is a valid state here: the slot
    // exists and its value is absent.
    p.content = &ci->d.data;
    return p;
  }
  // The union members are pointers, so this one test covers the bodies dereferenced in the switch.
  // A message without a body yields no slots.
  if (ci->d.otherData == nullptr) return p;
  switch (nid) {
    case kNidSigned:
      encap_parts(ci->d.signedData->encapContentInfo, &p);
      p.certs = &ci->d.signedData->certificates;
      p.crls = &ci->d.signedData->crls;
      break;
    case kNidEnveloped:
      encrypted_parts(ci->d.envelopedData->encryptedContentInfo, &p);
      originator_sets(ci->d.envelopedData->originatorInfo, &p);
      break;
    case kNidAuthEnveloped:
      encrypted_parts(ci->d.authEnvelopedData->authEncryptedContentInfo, &p);
      originator_sets(ci->d.authEnvelopedData->originatorInfo, &p);
      break;
    case kNidDigested:
      encap_parts(ci->d.digestedData->encapContentInfo, &p);
      break;
    case kNidEncrypted:
      encrypted_parts(ci->d.encryptedData->encryptedContentInfo, &p);
      break;
    case kNidAuthData:
      encap_parts(ci->d.authenticatedData->encapContentInfo, &p);
      break;
    case kNidCompressed:
      encap_parts(ci->d.compressedData->encapContentInfo, &p);
      break;
    default:
      // An unrecognised type still has content if its body is a plain OCTET STRING; with another
      // body the slot stays null.
      if (ci->d.other->type == V_ASN1_OCTET_STRING) p.content = &ci->d.other->value.octet_string;
      break;
  }
  return p;
}

ASN1_OBJECT **econtent_type_slot(CMS_ContentInfo *ci) {
  // Parts is a temporary, but the slot it held points into ci and so outlives it.
  ASN1_OBJECT **slot = parts_of(ci).inner;
  KRVN_RAISE_FOR_RETURN_IF(slot == nullptr, "cms_get0_econtent_type", ERR_LIB_CMS, CMS_R_UNSUPPORTED_CONTENT_TYPE,
                           nullptr);
  return slot;
}

// The certificate set's slot; for a type whose sets hang off an absent
// originatorInfo, null without an error.
CertChoices **certificate_choices(CMS_ContentInfo *ci) {
  // Callers must expect two kinds of null. Signed data always has a slot, digested data gives null
  // with an error, and enveloped data without originatorInfo gives null and no error.
  const Parts p = parts_of(ci);
  KRVN_RAISE_FOR_RETURN_IF(p.certs == nullptr && !p.optional_sets, "cms_get0_certificate_choices", ERR_LIB_CMS,
                           CMS_R_UNSUPPORTED_CONTENT_TYPE, nullptr);
  return p.certs;
}

RevChoices **revocation_choices(CMS_ContentInfo *ci) {
  const Parts p = parts_of(ci);
  KRVN_RAISE_FOR_RETURN_IF(p.crls == nullptr && !p.optional_sets, "cms_get0_revocation_choices", ERR_LIB_CMS,
                           CMS_R_UNSUPPORTED_CONTENT_TYPE, nullptr);
  return p.crls;
}

// Appends a new record to the list in *slot, making the list when absent.
template <class List, class T>
T *append_new(List **slot, const ASN1_ITEM *it, int (*push)(List *, T *), List *(*make)(void)) {
  // The list is created on first use, so a message that never had a set can still be added to.
  if (*slot == nullptr) *slot = make();
  if (*slot == nullptr) return nullptr;
  T *rec = new_record<T>(it);
  if (rec == nullptr) return nullptr;
  if (push(*slot, rec) == 0) {
    // The list did not take the record, so it is freed here. After a successful push the list owns
    // it and the caller gets a borrowed pointer to fill in.
    ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(rec), it);
    return nullptr;
  }
  return rec;
}

// The adders' push functions: the stack pushers return a count.
int push_cert_choice(CertChoices *sk, CMS_CertificateChoices *c) { return sk_CMS_CertificateChoices_push(sk, c); }
CertChoices *new_cert_choices() { return sk_CMS_CertificateChoices_new_null(); }
int push_rev_choice(RevChoices *sk, CMS_RevocationInfoChoice *c) { return sk_CMS_RevocationInfoChoice_push(sk, c); }
RevChoices *new_rev_choices() { return sk_CMS_RevocationInfoChoice_new_null(); }

template <class List>
const KORVANE_STACK *untyped(const List *sk) {
  return reinterpret_cast<const KORVANE_STACK *>(sk);
}

X509 *cert_of(CMS_CertificateChoices *c) { return c->d.certificate; }
X509_CRL *crl_of(CMS_RevocationInfoChoice *c) { return c->d.crl; }

// A new list (room for every choice) holding one reference to the item of
// each choice of the kind, in set order; null when it cannot be made.
template <class Choice, class Item>
KORVANE_STACK *collect_refs(const KORVANE_STACK *choices, int kind, Item *(*item)(Choice *), int (*up)(Item *),
                            void (*drop)(Item *)) {
  // The count can be negative for an absent list; it is then reserved as 0, the loop is skipped
  // and an empty list is returned.
  const int n = KORVANE_sk_num(choices);
  KORVANE_STACK *list = KORVANE_sk_new_reserve(nullptr, n > 0 ? n : 0);
  if (list == nullptr) return nullptr;
  for (int i = 0; i < n; ++i) {
    auto *c = static_cast<Choice *>(KORVANE_sk_value(choices, i));
    // Choices of other kinds are skipped without an error, so the result may be shorter than the
    // set.
    if (c->type != kind) continue;
    Item *x = item(c);
    // The reference is taken before the push, so the list never holds an item it does not own.
    const bool held = up(x) != 0;
    if (held && KORVANE_sk_push(list, x) != 0) continue;
    // If the push failed, this item's reference is not in the list and must be dropped on its own.
    // The loop after it drops those already stored; with two items held and a third failing, three
    // references are released.
    if (held) drop(x);
    while (KORVANE_sk_num(list) > 0) drop(static_cast<Item *>(KORVANE_sk_pop(list)));
    KORVANE_sk_free(list);
    return nullptr;
  }
  return list;
}

}  // namespace

extern "C" {

// ---- the message and its context ----

CMS_ContentInfo *CMS_ContentInfo_new_ex(KRVN_LIB_CTX *libctx, const char *propq) {
  // The owner frees the message if copying the property query fails.
  CiOwner ci(new_record<CMS_ContentInfo>(CMS_ContentInfo_it()));
  if (!ci) return nullptr;
  ci->ctx.libctx = libctx;
  if (propq != nullptr) {
    // The query string is copied, so the caller may free its own afterwards. The library context
    // is stored as a bare pointer and must outlive the message.
    ci->ctx.propq = KRVN_strdup(propq);
    if (ci->ctx.propq == nullptr) return nullptr;
  }
  return ci.release();
}

CMS_ContentInfo *CMS_ContentInfo_new(void) { return CMS_ContentInfo_new_ex(nullptr, nullptr); }

void CMS_ContentInfo_free(CMS_ContentInfo *cms) { free_ci(cms); }

int CMS_ContentInfo_print_ctx(BIO *out, const CMS_ContentInfo *x, int indent, const ASN1_PCTX *pctx) {
  return ASN1_item_print(out, reinterpret_cast<const ASN1_VALUE *>(x), indent, CMS_ContentInfo_it(), pctx);
}

// The result points into the message itself. Signers and recipients keep such a pointer, so it
// must not be used once the message is freed.
const CMS_CTX *krvn_cms_get0_cmsctx(const CMS_ContentInfo *ci) { return ci != nullptr ? &ci->ctx : nullptr; }

KRVN_LIB_CTX *krvn_cms_ctx_get0_libctx(const CMS_CTX *ctx) { return ctx != nullptr ? ctx->libctx : nullptr; }

const char *krvn_cms_ctx_get0_propq(const CMS_CTX *ctx) { return ctx != nullptr ? ctx->propq : nullptr; }

// Passes the message's library context on to the parts that keep their own link to it: signers,
// recipients and plain certificates.
void krvn_cms_resolve_libctx(CMS_ContentInfo *ci) {
  krvn_cms_SignerInfos_set_cmsctx(ci);
  const int nid = OBJ_obj2nid(ci->contentType);
  // Restricted to the two types that carry recipients.
  if (nid == kNidEnveloped || nid == kNidAuthEnveloped) krvn_cms_RecipientInfos_set_cmsctx(ci);
  CertChoices **certs = certificate_choices(ci);
  if (certs == nullptr) return;
  for (int i = 0; i < sk_CMS_CertificateChoices_num(*certs); ++i) {
    CMS_CertificateChoices *cc = sk_CMS_CertificateChoices_value(*certs, i);
    // The union holds an X509 under this type alone, so other choices must be passed over.
    if (cc->type == CMS_CERTCHOICE_CERT)
      krvn_x509_set_library_context(cc->d.certificate, ci->ctx.libctx, ci->ctx.propq);
  }
}

CMS_ContentInfo *krvn_cms_Data_create(KRVN_LIB_CTX *libctx, const char *propq) {
  CiOwner ci(CMS_ContentInfo_new_ex(libctx, propq));
  if (!ci) return nullptr;
  ci->contentType = OBJ_nid2obj(kNidData);
  ci->d.data = ASN1_OCTET_STRING_new();
  KRVN_RAISE_RETURN_IF(ci->d.data == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, nullptr);
  // Marks the empty string as waiting for content. krvn_cms_content_bio then supplies a memory BIO
  // and krvn_cms_DataFinal copies what it gathered into the string.
  ci->d.data->flags |= kContentToFill;
  return ci.release();
}

// ---- dispatch ----

const ASN1_OBJECT *CMS_get0_type(const CMS_ContentInfo *cms) { return cms->contentType; }

// Returns the slot, not the string: a null result means the type has no content, while a slot
// holding null means the content is detached.
ASN1_OCTET_STRING **CMS_get0_content(CMS_ContentInfo *cms) {
  ASN1_OCTET_STRING **slot = parts_of(cms).content;
  KRVN_RAISE_RETURN_IF(slot == nullptr, ERR_LIB_CMS, CMS_R_UNSUPPORTED_CONTENT_TYPE, nullptr);
  return slot;
}

const ASN1_OBJECT *CMS_get0_eContentType(CMS_ContentInfo *cms) {
  ASN1_OBJECT **slot = econtent_type_slot(cms);
  return slot != nullptr ? *slot : nullptr;
}

int CMS_set1_eContentType(CMS_ContentInfo *cms, const ASN1_OBJECT *oid) {
  ASN1_OBJECT **slot = econtent_type_slot(cms);
  if (slot == nullptr) return 0;
  // A null oid changes nothing and counts as success, provided the type has an inner content type
  // at all.
  if (oid == nullptr) return 1;
  // Copied before the old object is freed, so a failed copy leaves the message unchanged and
  // passing in the current object works.
  ASN1_OBJECT *copy = OBJ_dup(oid);
  if (copy == nullptr) return 0;
  ASN1_OBJECT_free(*slot);
  *slot = copy;
  return 1;
}

// Returns 1 for detached, 0 for present and -1 when the type has no content slot, so the result
// should not be tested as a plain boolean.
int CMS_is_detached(CMS_ContentInfo *cms) {
  ASN1_OCTET_STRING **slot = CMS_get0_content(cms);
  if (slot == nullptr) return -1;
  return *slot == nullptr ? 1 : 0;
}

int CMS_set_detached(CMS_ContentInfo *cms, int detached) {
  ASN1_OCTET_STRING **slot = CMS_get0_content(cms);
  if (slot == nullptr) return 0;
  if (detached != 0) {
    // Detaching frees the content string, and pointers obtained from it earlier become invalid.
    ASN1_OCTET_STRING_free(*slot);
    *slot = nullptr;
    return 1;
  }
  // An existing string is kept along with its bytes. It is still marked to be filled, so
  // krvn_cms_DataFinal will overwrite what it holds.
  if (*slot == nullptr) *slot = ASN1_OCTET_STRING_new();
  KRVN_RAISE_RETURN_IF(*slot == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
  (*slot)->flags |= kContentToFill;
  return 1;
}

// ---- certificate and CRL sets ----

CMS_CertificateChoices *CMS_add0_CertificateChoices(CMS_ContentInfo *cms) {
  CertChoices **slot = certificate_choices(cms);
  if (slot == nullptr) return nullptr;
  return append_new(slot, CMS_CertificateChoices_it(), push_cert_choice, new_cert_choices);
}

CMS_RevocationInfoChoice *CMS_add0_RevocationInfoChoice(CMS_ContentInfo *cms) {
  RevChoices **slot = revocation_choices(cms);
  if (slot == nullptr) return nullptr;
  return append_new(slot, CMS_RevocationInfoChoice_it(), push_rev_choice, new_rev_choices);
}

// Takes over the caller's reference when it returns 1 and leaves it alone when it returns 0.
// CMS_add1_cert depends on this.
int CMS_add0_cert(CMS_ContentInfo *cms, X509 *cert) {
  CertChoices **slot = certificate_choices(cms);
  if (slot == nullptr) return 0;
  for (int i = 0; i < sk_CMS_CertificateChoices_num(*slot); ++i) {
    const CMS_CertificateChoices *cc = sk_CMS_CertificateChoices_value(*slot, i);
    // A certificate already in the set is not added twice. The reference is freed and success
    // returned, so the caller must not use cert afterwards unless it holds another reference.
    if (cc->type == CMS_CERTCHOICE_CERT && X509_compare_certs(cc->d.certificate, cert) == 0) {
      X509_free(cert);
      return 1;
    }
  }
  CMS_CertificateChoices *cc = CMS_add0_CertificateChoices(cms);
  if (cc == nullptr) return 0;
  // The type and the union member are filled in together, since the type decides how the member is
  // read and freed.
  cc->type = CMS_CERTCHOICE_CERT;
  cc->d.certificate = cert;
  return 1;
}

int CMS_add1_cert(CMS_ContentInfo *cms, X509 *cert) {
  // Takes an extra reference for CMS_add0_cert to consume, and gives it back below if the
  // certificate was not accepted.
  if (X509_add_ref(cert) == 0) return 0;
  if (CMS_add0_cert(cms, cert) != 0) return 1;
  X509_free(cert);
  return 0;
}

// Owns crl on success, as CMS_add0_cert does for certificates, but does not look for duplicates:
// adding the same CRL twice stores it twice.
int CMS_add0_crl(CMS_ContentInfo *cms, X509_CRL *crl) {
  CMS_RevocationInfoChoice *rc = CMS_add0_RevocationInfoChoice(cms);
  if (rc == nullptr) return 0;
  rc->type = CMS_REVCHOICE_CRL;
  rc->d.crl = crl;
  return 1;
}

int CMS_add1_crl(CMS_ContentInfo *cms, X509_CRL *crl) {
  if (X509_CRL_add_ref(crl) == 0) return 0;
  if (CMS_add0_crl(cms, crl) != 0) return 1;
  X509_CRL_free(crl);
  return 0;
}

int krvn_cms_get1_certs_ex(CMS_ContentInfo *ci, KORVANE_STACK_OF(X509) **certs) {
  *certs = nullptr;
  CertChoices **slot = certificate_choices(ci);
  // Also taken when originatorInfo is absent, in which case no error has been raised and *certs
  // stays null.
  if (slot == nullptr) return 0;
  *certs = reinterpret_cast<KORVANE_STACK_OF(X509) *>(
      collect_refs<CMS_CertificateChoices, X509>(untyped(*slot), CMS_CERTCHOICE_CERT, cert_of, X509_add_ref, X509_free));
  // An empty list is still a success here, which lets a caller tell "no certificates" from a
  // failure; CMS_get1_certs below merges the two.
  return *certs != nullptr ? 1 : 0;
}

KORVANE_STACK_OF(X509) *CMS_get1_certs(CMS_ContentInfo *cms) {
  KORVANE_STACK_OF(X509) *certs = nullptr;
  if (krvn_cms_get1_certs_ex(cms, &certs) == 0) return nullptr;
  // The caller owns the list and one reference to each certificate in it. An empty list is freed
  // and reported as null.
  if (sk_X509_num(certs) > 0) return certs;
  sk_X509_free(certs);
  return nullptr;
}

int krvn_cms_get1_crls_ex(CMS_ContentInfo *ci, KORVANE_STACK_OF(X509_CRL) **crls) {
  *crls = nullptr;
  RevChoices **slot = revocation_choices(ci);
  if (slot == nullptr) return 0;
  *crls = reinterpret_cast<KORVANE_STACK_OF(X509_CRL) *>(collect_refs<CMS_RevocationInfoChoice, X509_CRL>(
      untyped(*slot), CMS_REVCHOICE_CRL, crl_of, X509_CRL_add_ref, X509_CRL_free));
  return *crls != nullptr ? 1 : 0;
}

KORVANE_STACK_OF(X509_CRL) *CMS_get1_crls(CMS_ContentInfo *cms) {
  KORVANE_STACK_OF(X509_CRL) *crls = nullptr;
  if (krvn_cms_get1_crls_ex(cms, &crls) == 0) return nullptr;
  // As with certificates, null stands for both failure and a message without CRLs.
  if (sk_X509_CRL_num(crls) > 0) return crls;
  sk_X509_CRL_free(crls);
  return nullptr;
}

// ---- identifiers ----

int krvn_cms_set1_ias(CMS_IssuerAndSerialNumber **pias, X509 *cert) {
  auto *ias = new_record<CMS_IssuerAndSerialNumber>(CMS_IssuerAndSerialNumber_it());
  KRVN_RAISE_RETURN_IF(ias == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
  // Frees the half-built record on the failure paths, so *pias is not touched until the new value
  // is complete.
  const auto drop = [ias]() { ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(ias), CMS_IssuerAndSerialNumber_it()); };
  if (X509_NAME_set_copy(&ias->issuer, X509_get0_issuer_name(cert)) == 0) {
    drop();
    KRVN_RAISE_RETURN(ERR_LIB_CMS, ERR_R_X509_LIB, 0);
  }
  ASN1_INTEGER *serial = ASN1_INTEGER_dup(X509_get0_serial_number(cert));
  if (serial == nullptr) {
    drop();
    KRVN_RAISE_RETURN(ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
  }
  // The new record comes with a serial number of its own, which has to be freed before the copy
  // takes its place.
  ASN1_INTEGER_free(ias->serialNumber);
  ias->serialNumber = serial;
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(*pias), CMS_IssuerAndSerialNumber_it());
  *pias = ias;
  return 1;
}

int krvn_cms_set1_keyid(ASN1_OCTET_STRING **pkeyid, X509 *cert) {
  const ASN1_OCTET_STRING *skid = X509_get0_subject_key_id(cert);
  // The extension is optional in a certificate, so identifying one by key id can fail for an
  // otherwise usable certificate.
  KRVN_RAISE_RETURN_IF(skid == nullptr, ERR_LIB_CMS, CMS_R_CERTIFICATE_HAS_NO_KEYID, 0);
  ASN1_OCTET_STRING *copy = ASN1_OCTET_STRING_dup(skid);
  KRVN_RAISE_RETURN_IF(copy == nullptr, ERR_LIB_CMS, ERR_R_ASN1_LIB, 0);
  // The old value is freed once the copy exists, so a failure leaves the caller's identifier
  // intact.
  ASN1_OCTET_STRING_free(*pkeyid);
  *pkeyid = copy;
  return 1;
}

// Zero means a match. The serial number is compared only when the issuers are equal, as it is
// unique just within one issuer.
int krvn_cms_ias_cert_cmp(const CMS_IssuerAndSerialNumber *ias, X509 *cert) {
  const int ret = X509_NAME_compare(ias->issuer, X509_get0_issuer_name(cert));
  if (ret != 0) return ret;
  return ASN1_INTEGER_cmp(ias->serialNumber, X509_get0_serial_number(cert));
}

int krvn_cms_keyid_cert_cmp(const ASN1_OCTET_STRING *keyid, X509 *cert) {
  const ASN1_OCTET_STRING *skid = X509_get0_subject_key_id(cert);
  // A certificate without a key identifier cannot match, so it is reported as different and no
  // error is raised.
  if (skid == nullptr) return -1;
  return ASN1_OCTET_STRING_cmp(keyid, skid);
}

// ---- the processing chain ----

BIO *krvn_cms_content_bio(CMS_ContentInfo *ci) {
  ASN1_OCTET_STRING **slot = CMS_get0_content(ci);
  if (slot == nullptr) return nullptr;
  // Detached content is not kept in the message: data written through the chain is processed by
  // the filters and then discarded.
  if (*slot == nullptr) return BIO_new(BIO_s_null());
  // A writable memory BIO collects the new content until krvn_cms_DataFinal moves it into the
  // string.
  if ((*slot)->flags == kContentToFill) return BIO_new(BIO_s_mem());
  // Existing content is read in place through a read-only BIO, so the string must stay alive and
  // unchanged while the BIO is in use.
  return BIO_new_mem_buf((*slot)->data, (*slot)->length);
}

// Builds the chain that content is written to or read from, with the type's filters in front of
// the content BIO. A BIO passed as icont is not freed on failure, whereas one made here is.
BIO *CMS_dataInit(CMS_ContentInfo *cms, BIO *icont) {
  BioOwner made;
  if (icont == nullptr) {
    made.reset(krvn_cms_content_bio(cms));
    KRVN_RAISE_RETURN_IF(!made, ERR_LIB_CMS, CMS_R_NO_CONTENT, nullptr);
    icont = made.get();
  }
  BIO *chain = nullptr;
  switch (OBJ_obj2nid(cms->contentType)) {
    case kNidData:
      // Plain data needs no filter, so the content BIO is the whole chain. Ownership passes to the
      // caller, hence the release.
      made.release();
      return icont;
    case kNidSigned:
      chain = krvn_cms_SignedData_init_bio(cms);
      break;
    case kNidDigested:
      chain = krvn_cms_DigestedData_init_bio(cms);
      break;
    case kNidEncrypted:
      chain = krvn_cms_EncryptedData_init_bio(cms);
      break;
    case kNidEnveloped:
      chain = krvn_cms_EnvelopedData_init_bio(cms);
      break;
    case kNidAuthEnveloped:
      chain = krvn_cms_AuthEnvelopedData_init_bio(cms);
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_TYPE, nullptr);
  }
  // A signed message without digest algorithms gives no chain; nothing
  // more is said about it here.
  if (chain == nullptr) return nullptr;
  // Released just before the push, because from then on freeing the chain frees the content BIO as
  // well.
  made.release();
  return BIO_push(chain, icont);
}

int krvn_cms_DataFinal(CMS_ContentInfo *ci, BIO *chain, const unsigned char *precomp_md, unsigned int precomp_mdlen) {
  ASN1_OCTET_STRING **slot = CMS_get0_content(ci);
  if (slot == nullptr) return 0;
  // Collected bytes are copied first, since the type's own final step below may need the finished
  // content. Detached or already present content skips this.
  if (*slot != nullptr && ((*slot)->flags & kContentToFill) != 0) {
    // The search relies on the memory BIO that CMS_dataInit placed in the chain. A chain ending in
    // another sort of BIO gives "content not found".
    BIO *mem = BIO_find_type(chain, kMemBioType);
    KRVN_RAISE_RETURN_IF(mem == nullptr, ERR_LIB_CMS, CMS_R_CONTENT_NOT_FOUND, 0);
    char *bytes = nullptr;
    const long len = BIO_get_mem_data(mem, &bytes);
    // The content string keeps a copy: the BIO's own buffer goes with it,
    // whatever was read from it meanwhile.
    BIO_set_mem_eof_return(mem, 0);
    // On failure the flag stays set, so the string is still marked as waiting for its content.
    KRVN_RAISE_RETURN_IF(ASN1_STRING_set(*slot, bytes, static_cast<int>(len)) == 0, ERR_LIB_CMS, ERR_R_ASN1_LIB,
                         0);
    (*slot)->flags &= ~kContentToFill;
  }
  switch (OBJ_obj2nid(ci->contentType)) {
    case kNidData:
    case kNidEncrypted:
    case kNidCompressed:
      return 1;
    // The remaining types finish by reading results out of the filters in the chain, so the chain
    // must have been flushed and not yet freed. The precomputed digest is passed on for signed
    // data alone.
    case kNidSigned:
      return krvn_cms_SignedData_final(ci, chain, precomp_md, precomp_mdlen);
    case kNidEnveloped:
      return krvn_cms_EnvelopedData_final(ci, chain);
    case kNidAuthEnveloped:
      return krvn_cms_AuthEnvelopedData_final(ci, chain);
    case kNidDigested:
      return krvn_cms_DigestedData_do_final(ci, chain, 0);
    default:
      KRVN_RAISE_RETURN(ERR_LIB_CMS, CMS_R_UNSUPPORTED_TYPE, 0);
  }
}

int CMS_dataFinal(CMS_ContentInfo *cms, BIO *bio) { return krvn_cms_DataFinal(cms, bio, nullptr, 0); }

BIO *krvn_cms_DigestAlgorithm_init_bio(const X509_ALGOR *digestAlgorithm, const CMS_CTX *ctx) {
  // Receives the cause when no filter is made, so that an unknown digest can be told from other
  // setup failures.
  int fault = 0;
  BIO *filter = krvn_md_filter_new(digestAlgorithm->algorithm, krvn_cms_ctx_get0_libctx(ctx),
                                   krvn_cms_ctx_get0_propq(ctx), 1, &fault);
  KRVN_RAISE_RETURN_IF(filter == nullptr && fault == KRVN_MD_FILTER_UNKNOWN_DIGEST, ERR_LIB_CMS,
                       CMS_R_UNKNOWN_DIGEST_ALGORITHM, nullptr);
  KRVN_RAISE_RETURN_IF(filter == nullptr, ERR_LIB_CMS, CMS_R_MD_BIO_INIT_ERROR, nullptr);
  return filter;
}

// Copies the running digest out of the chain's matching filter into mctx. The filter keeps its own
// state, so several signers using the same digest can each finish a separate copy.
int krvn_cms_DigestAlgorithm_find_ctx(EVP_MD_CTX *mctx, BIO *chain, const X509_ALGOR *mdalg) {
  EVP_MD_CTX *found = nullptr;
  // On success found points at a context still owned by the filter, so it is copied and not freed
  // here.
  KRVN_RAISE_RETURN_IF(krvn_md_filter_find(chain, OBJ_obj2nid(mdalg->algorithm), 1, &found) == nullptr, ERR_LIB_CMS,
                       CMS_R_NO_MATCHING_DIGEST, 0);
  return EVP_MD_CTX_copy_ex(mctx, found);
}

}  // extern "C"
