// General-information values and key specifications: made from their
// parts, read back with their type checked, collected in lists; and CRL
// status records, made from their source or derived from a CRL or a
// certificate.
#include <climits>
#include <cstdint>

#include "include/internal/cmp.h"
#include "include/internal/crmf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Builds and reads typed attribute values, where an object identifier next to the value tells
// which arm of it is in use. The ITAV constructors for a fixed type start from typed_itav and then
// fill the fitting arm; their get0 counterparts pass through is_typed before they touch it.
// Functions marked 0 hand over or lend a pointer, while those that copy keep the copy in an Owned
// wrapper until nothing more can fail. KRVN_CMP_CRLSTATUS_create looks for a CRL's source in a
// fixed order of preference and lets KRVN_CMP_CRLSTATUS_new1 copy it, so the decoded extensions
// can be freed on return.
constexpr int kNidCaCerts = 1223;
constexpr int kNidRootCaKeyUpdate = 1224;
constexpr int kNidCertReqTemplate = 1225;
constexpr int kNidRootCaCert = 1254;
constexpr int kNidCertProfile = 1255;
constexpr int kNidCrlStatusList = 1256;
constexpr int kNidCrls = 1257;
constexpr int kNidAlgId = 1259;
constexpr int kNidRsaKeyLen = 1260;
constexpr int kNidAuthorityKeyId = 90;
constexpr int kNidCrlDistPoints = 103;
constexpr int kNidIssuingDistPoint = 770;

// Tags for the source of a CRL status: they say whether value.dpn or value.issuer is in use, so
// tag and arm must change together.
constexpr int kSourceDpn = 0;
constexpr int kSourceIssuer = 1;

using Itav = krvn::Owned<KRVN_CMP_ITAV, KRVN_CMP_ITAV_free>;
using Atav = krvn::Owned<KRVN_CMP_ATAV, KRVN_CRMF_ATTRIBUTETYPEANDVALUE_free>;
using Names = krvn::Owned<GENERAL_NAMES, GENERAL_NAMES_free>;

// An ITAV of the given type without value yet.
KRVN_CMP_ITAV *typed_itav(int nid) { return KRVN_CMP_ITAV_create(OBJ_nid2obj(nid), nullptr); }

// The check every typed getter makes before it lends its value.
bool is_typed(const KRVN_CMP_ITAV *itav, const void *out, int nid, const char *func) {
  // The out pointer is tested here as well, so a getter can write through it once this check has
  // passed. Errors are raised under func, the getter's own name, and not under the name of this
  // helper.
  if (itav == nullptr || out == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_CMP, ERR_R_PASSED_NULL_PARAMETER);
    return false;
  }
  if (OBJ_obj2nid(itav->infoType) != nid) {
    KRVN_RAISE_FOR(func, ERR_LIB_CMP, ERR_R_PASSED_INVALID_ARGUMENT);
    return false;
  }
  return true;
}

// A deep copy: the names themselves are duplicated, so the result shares nothing with the source
// list and needs its own free.
GENERAL_NAMES *copy_names(const GENERAL_NAMES *names) {
  return sk_GENERAL_NAME_deep_copy(names, GENERAL_NAME_dup, GENERAL_NAME_free);
}

// With only_dn the issuer must be told by one directory name.
bool names_qualify(const GENERAL_NAMES *names, int only_dn) {
  // With only_dn zero the names pass whatever they hold. Otherwise a list of one directory name
  // passes, while a directory name followed by a URI fails on its count of 2, and a single URI
  // fails on its type.
  if (only_dn == 0) return true;
  return sk_GENERAL_NAME_num(names) == 1 && sk_GENERAL_NAME_value(names, 0)->type == GEN_DIRNAME;
}

// The key specifications a request template may carry.
bool is_keyspec_type(int nid) { return nid == kNidAlgId || nid == kNidRsaKeyLen; }

// Gives a printable name for error texts: the long name first, then the short one, then a fixed
// word. The result is not null, so it can go straight into a %s.
const char *type_name(const ASN1_OBJECT *type) {
  const int nid = OBJ_obj2nid(type);
  if (const char *ln = OBJ_nid2ln(nid); ln != nullptr) return ln;
  if (const char *sn = OBJ_nid2sn(nid); sn != nullptr) return sn;
  return "<undef>";
}

// Copies each key specification of src into *out, refusing an entry that
// is missing or of a type no template carries.
bool copy_keyspecs(const KRVN_CMP_ATAVS *src, KRVN_CMP_ATAVS **out) {
  // The list is reserved at its final size and stored in *out before the first copy. After a
  // failure *out may therefore hold the entries copied so far, and the caller has to free the list
  // together with its elements.
  const int n = sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_num(src);
  *out = sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_new_reserve(nullptr, n);
  if (*out == nullptr) return false;
  for (int i = 0; i < n; ++i) {
    const KRVN_CMP_ATAV *spec = sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_value(src, i);
    // An entry without a type is refused here, before its type is looked up and named in the next
    // check.
    if (spec == nullptr || spec->type == nullptr) {
      ERR_raise_data(ERR_LIB_CMP, CMP_R_INVALID_KEYSPEC, "keySpec with index %d in certReqTemplate does not exist",
                     i);
      return false;
    }
    if (!is_keyspec_type(OBJ_obj2nid(spec->type))) {
      ERR_raise_data(ERR_LIB_CMP, CMP_R_INVALID_KEYSPEC, "keySpec with index %d in certReqTemplate has invalid type %s",
                     i, type_name(spec->type));
      return false;
    }
    if (KRVN_CMP_ATAV_push1(out, spec) == 0) return false;
  }
  return true;
}

// The certificate wins when both are given, which matches KRVN_CMP_CRLSTATUS_create: with a
// certificate at hand it looks for that certificate's CRL distribution points.
const X509_EXTENSIONS *extensions_of(const X509_CRL *crl, const X509 *cert) {
  return cert != nullptr ? X509_get0_extensions(cert) : X509_CRL_get0_extensions(crl);
}

}  // namespace

extern "C" {

// ---- plain values ----

KRVN_CMP_ITAV *KRVN_CMP_ITAV_create(ASN1_OBJECT *type, ASN1_TYPE *value) {
  // A null type gives null, so typed_itav also fails cleanly when the object lookup finds nothing
  // for its number. On a null return the caller still owns value.
  if (type == nullptr) return nullptr;
  KRVN_CMP_ITAV *itav = KRVN_CMP_ITAV_new();
  if (itav == nullptr) return nullptr;
  KRVN_CMP_ITAV_set0(itav, type, value);
  return itav;
}

// Stores both pointers as they are, without copying them and without freeing what the fields held
// before. It fits a fresh ITAV, as in KRVN_CMP_ITAV_create; itav itself must not be null.
void KRVN_CMP_ITAV_set0(KRVN_CMP_ITAV *itav, ASN1_OBJECT *type, ASN1_TYPE *value) {
  itav->infoType = type;
  itav->infoValue.other = value;
}

ASN1_OBJECT *KRVN_CMP_ITAV_get0_type(const KRVN_CMP_ITAV *itav) {
  return itav != nullptr ? itav->infoType : nullptr;
}

ASN1_TYPE *KRVN_CMP_ITAV_get0_value(const KRVN_CMP_ITAV *itav) {
  return itav != nullptr ? itav->infoValue.other : nullptr;
}

// On success the list owns itav. On a 0 return it still belongs to the caller, who must free it;
// push1_itavs relies on this by releasing its copy after the call has succeeded.
int KRVN_CMP_ITAV_push0_stack_item(KORVANE_STACK_OF(KRVN_CMP_ITAV) **itav_sk_p, KRVN_CMP_ITAV *itav) {
  KRVN_RAISE_RETURN_IF(itav_sk_p == nullptr || itav == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  return krvn::crmf::push_creating(itav_sk_p, itav) > 0;
}

KRVN_CMP_ATAV *KRVN_CMP_ATAV_create(ASN1_OBJECT *type, ASN1_TYPE *value) {
  KRVN_CMP_ATAV *atav = KRVN_CRMF_ATTRIBUTETYPEANDVALUE_new();
  if (atav == nullptr) return nullptr;
  KRVN_CMP_ATAV_set0(atav, type, value);
  return atav;
}

// Like the ITAV setter, this takes over both pointers without a copy and without freeing earlier
// contents.
void KRVN_CMP_ATAV_set0(KRVN_CMP_ATAV *atav, ASN1_OBJECT *type, ASN1_TYPE *value) {
  atav->type = type;
  atav->value.other = value;
}

ASN1_OBJECT *KRVN_CMP_ATAV_get0_type(const KRVN_CMP_ATAV *atav) { return atav != nullptr ? atav->type : nullptr; }

ASN1_TYPE *KRVN_CMP_ATAV_get0_value(const KRVN_CMP_ATAV *atav) {
  return atav != nullptr ? atav->value.other : nullptr;
}

KRVN_CMP_ATAV *KRVN_CMP_ATAV_new_algId(const X509_ALGOR *alg) {
  KRVN_RAISE_RETURN_IF(alg == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  // The copy is made before the ATAV exists, so a failure in either step leaves nothing half
  // filled: the wrapper frees the copy if the ATAV cannot be created.
  krvn::Owned<X509_ALGOR, X509_ALGOR_free> copy(X509_ALGOR_dup(alg));
  if (!copy) return nullptr;
  KRVN_CMP_ATAV *atav = KRVN_CMP_ATAV_create(OBJ_nid2obj(kNidAlgId), nullptr);
  if (atav == nullptr) return nullptr;
  // The ATAV was created with a null value, so nothing is lost when this arm is set. From here on
  // the ATAV owns the copy.
  atav->value.algId = copy.release();
  return atav;
}

X509_ALGOR *KRVN_CMP_ATAV_get0_algId(const KRVN_CMP_ATAV *atav) {
  // The type is compared before the arm is read, because value.algId has no meaning under another
  // type. The pointer is lent, and a null ATAV or a foreign type gives null without an error
  // entry.
  return atav != nullptr && OBJ_obj2nid(atav->type) == kNidAlgId ? atav->value.algId : nullptr;
}

KRVN_CMP_ATAV *KRVN_CMP_ATAV_new_rsaKeyLen(int len) {
  // Zero and negative lengths are refused here, so what this constructor stores lies in the range
  // that KRVN_CMP_ATAV_get_rsaKeyLen accepts.
  KRVN_RAISE_RETURN_IF(len <= 0, ERR_LIB_CMP, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  krvn::Owned<ASN1_INTEGER, ASN1_INTEGER_free> bits(ASN1_INTEGER_new());
  if (!bits || ASN1_INTEGER_set(bits.get(), len) == 0) return nullptr;
  KRVN_CMP_ATAV *atav = KRVN_CMP_ATAV_create(OBJ_nid2obj(kNidRsaKeyLen), nullptr);
  if (atav == nullptr) return nullptr;
  atav->value.rsaKeyLen = bits.release();
  return atav;
}

int KRVN_CMP_ATAV_get_rsaKeyLen(const KRVN_CMP_ATAV *atav) {
  int64_t len = 0;
  // Returns -1 when there is no readable key length at all: a null ATAV, another type, or an
  // integer that does not fit 64 bits.
  if (atav == nullptr || OBJ_obj2nid(atav->type) != kNidRsaKeyLen ||
      ASN1_INTEGER_get_int64(&len, atav->value.rsaKeyLen) == 0)
    return -1;
  // Returns -2 for a number that was read but cannot be a length in an int. A stored 2048 comes
  // back as 2048, while 0, -5 or 2147483648 give -2, so callers must test for a negative result
  // and not just for -1.
  return len >= 1 && len <= INT_MAX ? static_cast<int>(len) : -2;
}

int KRVN_CMP_ATAV_push1(KRVN_CMP_ATAVS **sk_p, const KRVN_CMP_ATAV *atav) {
  KRVN_RAISE_RETURN_IF(sk_p == nullptr || atav == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  // The list gets a copy and the caller keeps atav. The copy stays in its wrapper until the push
  // has succeeded, so a failed push frees it, and release then prevents a second free.
  Atav copy(KRVN_CRMF_ATTRIBUTETYPEANDVALUE_dup(atav));
  if (!copy || krvn::crmf::push_creating(sk_p, copy.get()) == 0) return 0;
  copy.release();
  return 1;
}

// ---- typed general-information values ----

KRVN_CMP_ITAV *KRVN_CMP_ITAV_new0_certProfile(KORVANE_STACK_OF(ASN1_UTF8STRING) *certProfile) {
  // Ownership of certProfile moves with a successful return. If the ITAV cannot be created the
  // list is untouched and remains the caller's to free.
  KRVN_CMP_ITAV *itav = typed_itav(kNidCertProfile);
  if (itav != nullptr) itav->infoValue.certProfile = certProfile;
  return itav;
}

int KRVN_CMP_ITAV_get0_certProfile(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(ASN1_UTF8STRING) **out) {
  if (!is_typed(itav, out, kNidCertProfile, __func__)) return 0;
  *out = itav->infoValue.certProfile;
  return 1;
}

KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_caCerts(const KORVANE_STACK_OF(X509) *caCerts) {
  Itav itav(typed_itav(kNidCaCerts));
  if (!itav) return nullptr;
  // A null or empty list leaves the value unset and still yields a valid ITAV, which is how a
  // request for CA certificates without an answer in it is made.
  if (sk_X509_num(caCerts) > 0) {
    itav->infoValue.caCerts = sk_X509_deep_copy(caCerts, X509_dup, X509_free);
    if (itav->infoValue.caCerts == nullptr) return nullptr;
  }
  return itav.release();
}

int KRVN_CMP_ITAV_get0_caCerts(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(X509) **out) {
  // An empty list is reported as null, so the caller has one case to test for "no certificates".
  // The return value is still 1, because the type was right.
  if (!is_typed(itav, out, kNidCaCerts, __func__)) return 0;
  *out = sk_X509_num(itav->infoValue.caCerts) > 0 ? itav->infoValue.caCerts : nullptr;
  return 1;
}

KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_rootCaCert(const X509 *rootCaCert) {
  Itav itav(typed_itav(kNidRootCaCert));
  if (!itav) return nullptr;
  // A null certificate is allowed and leaves the value unset; a failed copy is an error, and the
  // wrapper then frees the ITAV.
  if (rootCaCert != nullptr && (itav->infoValue.rootCaCert = X509_dup(rootCaCert)) == nullptr) return nullptr;
  return itav.release();
}

int KRVN_CMP_ITAV_get0_rootCaCert(const KRVN_CMP_ITAV *itav, X509 **out) {
  if (!is_typed(itav, out, kNidRootCaCert, __func__)) return 0;
  *out = itav->infoValue.rootCaCert;
  return 1;
}

KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_rootCaKeyUpdate(const X509 *newWithNew, const X509 *newWithOld,
                                                 const X509 *oldWithNew) {
  Itav itav(typed_itav(kNidRootCaKeyUpdate));
  // Without newWithNew the ITAV is returned with no value, and the other two certificates are
  // ignored even when given. The same line returns null if the ITAV could not be created.
  if (!itav || newWithNew == nullptr) return itav.release();
  KRVN_CMP_ROOTCAKEYUPDATE *upd = itav->infoValue.rootCaKeyUpdate = KRVN_CMP_ROOTCAKEYUPDATE_new();
  if (upd == nullptr) return nullptr;
  // The new structure may already hold a certificate in this field, so it is freed before the copy
  // takes its place. The two optional fields below are filled when the caller gives a certificate
  // for them.
  X509_free(upd->newWithNew);
  if ((upd->newWithNew = X509_dup(newWithNew)) == nullptr) return nullptr;
  if (newWithOld != nullptr && (upd->newWithOld = X509_dup(newWithOld)) == nullptr) return nullptr;
  if (oldWithNew != nullptr && (upd->oldWithNew = X509_dup(oldWithNew)) == nullptr) return nullptr;
  return itav.release();
}

int KRVN_CMP_ITAV_get0_rootCaKeyUpdate(const KRVN_CMP_ITAV *itav, X509 **newWithNew, X509 **newWithOld,
                                       X509 **oldWithNew) {
  // newWithNew is the one output that must be given; the other two may be null. A value that is
  // absent sets the requested outputs to null and still returns 1.
  if (!is_typed(itav, newWithNew, kNidRootCaKeyUpdate, __func__)) return 0;
  const KRVN_CMP_ROOTCAKEYUPDATE *upd = itav->infoValue.rootCaKeyUpdate;
  *newWithNew = upd != nullptr ? upd->newWithNew : nullptr;
  if (newWithOld != nullptr) *newWithOld = upd != nullptr ? upd->newWithOld : nullptr;
  if (oldWithNew != nullptr) *oldWithNew = upd != nullptr ? upd->oldWithNew : nullptr;
  return 1;
}

KRVN_CMP_ITAV *KRVN_CMP_ITAV_new0_certReqTemplate(KRVN_CRMF_CERTTEMPLATE *certTemplate, KRVN_CMP_ATAVS *keySpec) {
  // Key specifications say nothing without the template they refine.
  KRVN_RAISE_RETURN_IF(certTemplate == nullptr && keySpec != nullptr, ERR_LIB_CMP, ERR_R_PASSED_INVALID_ARGUMENT,
                       nullptr);
  // Nothing can fail once certTemplate and keySpec have been stored. On a null return both
  // therefore still belong to the caller, and on success both belong to the ITAV.
  Itav itav(typed_itav(kNidCertReqTemplate));
  if (!itav || certTemplate == nullptr) return itav.release();
  KRVN_CMP_CERTREQTEMPLATE *tmpl = itav->infoValue.certReqTemplate = KRVN_CMP_CERTREQTEMPLATE_new();
  if (tmpl == nullptr) return nullptr;
  // The constructor's own template is freed first, since the caller's template replaces it and the
  // old pointer would be lost.
  KRVN_CRMF_CERTTEMPLATE_free(tmpl->certTemplate);
  tmpl->certTemplate = certTemplate;
  tmpl->keySpec = keySpec;
  return itav.release();
}

int KRVN_CMP_ITAV_get1_certReqTemplate(const KRVN_CMP_ITAV *itav, KRVN_CRMF_CERTTEMPLATE **certTemplate,
                                       KRVN_CMP_ATAVS **keySpec) {
  KRVN_RAISE_RETURN_IF(itav == nullptr || certTemplate == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  *certTemplate = nullptr;
  // The outputs are cleared before the type check, so after a wrong type or a failed copy they
  // read as null and not as old pointers.
  if (keySpec != nullptr) *keySpec = nullptr;
  KRVN_RAISE_RETURN_IF(OBJ_obj2nid(itav->infoType) != kNidCertReqTemplate, ERR_LIB_CMP,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  const KRVN_CMP_CERTREQTEMPLATE *value = itav->infoValue.certReqTemplate;
  // An ITAV of the right type without a value counts as success; the caller tells it apart by the
  // null template.
  if (value == nullptr) return 1;
  krvn::Owned<KRVN_CRMF_CERTTEMPLATE, KRVN_CRMF_CERTTEMPLATE_free> tmpl(
      KRVN_CRMF_CERTTEMPLATE_dup(value->certTemplate));
  if (!tmpl) return 0;
  if (keySpec != nullptr && value->keySpec != nullptr) {
    KRVN_CMP_ATAVS *specs = nullptr;
    // The key specifications are copied before either output is set, so a bad entry leaves both
    // null. The list may be partly filled at that point and is freed along with its elements.
    if (!copy_keyspecs(value->keySpec, &specs)) {
      sk_KRVN_CRMF_ATTRIBUTETYPEANDVALUE_pop_free(specs, KRVN_CRMF_ATTRIBUTETYPEANDVALUE_free);
      return 0;
    }
    *keySpec = specs;
  }
  *certTemplate = tmpl.release();
  return 1;
}

KRVN_CMP_ITAV *KRVN_CMP_ITAV_new0_crlStatusList(KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) *crlStatusList) {
  KRVN_CMP_ITAV *itav = typed_itav(kNidCrlStatusList);
  if (itav != nullptr) itav->infoValue.crlStatusList = crlStatusList;
  return itav;
}

int KRVN_CMP_ITAV_get0_crlStatusList(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(KRVN_CMP_CRLSTATUS) **out) {
  if (!is_typed(itav, out, kNidCrlStatusList, __func__)) return 0;
  *out = itav->infoValue.crlStatusList;
  return 1;
}

KRVN_CMP_ITAV *KRVN_CMP_ITAV_new_crls(const X509_CRL *crl) {
  Itav itav(typed_itav(kNidCrls));
  // A null CRL gives an ITAV of this type without a value. Otherwise the list made below holds
  // exactly one copy of crl.
  if (!itav || crl == nullptr) return itav.release();
  KORVANE_STACK_OF(X509_CRL) *crls = itav->infoValue.crls = sk_X509_CRL_new_null();
  krvn::Owned<X509_CRL, X509_CRL_free> copy(X509_CRL_dup(crl));
  // The new list is already attached to the ITAV, so an early return frees it there. The copy has
  // its own owner until the push succeeds.
  if (crls == nullptr || !copy || sk_X509_CRL_push(crls, copy.get()) <= 0) return nullptr;
  copy.release();
  return itav.release();
}

int KRVN_CMP_ITAV_get0_crls(const KRVN_CMP_ITAV *itav, KORVANE_STACK_OF(X509_CRL) **out) {
  if (!is_typed(itav, out, kNidCrls, __func__)) return 0;
  *out = itav->infoValue.crls;
  return 1;
}

// ---- CRL status ----

KRVN_CMP_CRLSTATUS *KRVN_CMP_CRLSTATUS_new1(const DIST_POINT_NAME *dpn, const GENERAL_NAMES *issuer,
                                            const ASN1_TIME *thisUpdate) {
  // Exactly one of dpn and issuer must be given: none is reported as a missing parameter, both as
  // an invalid one. The inputs are copied and stay with the caller.
  KRVN_RAISE_RETURN_IF(dpn == nullptr && issuer == nullptr, ERR_LIB_CMP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  KRVN_RAISE_RETURN_IF(dpn != nullptr && issuer != nullptr, ERR_LIB_CMP, ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  krvn::Owned<KRVN_CMP_CRLSTATUS, KRVN_CMP_CRLSTATUS_free> status(KRVN_CMP_CRLSTATUS_new());
  if (!status) return nullptr;
  // A source is allocated here if the constructor left the field empty; one that is already there
  // is reused.
  if (status->source == nullptr && (status->source = KRVN_CMP_CRLSOURCE_new()) == nullptr) return nullptr;
  KRVN_CMP_CRLSOURCE *src = status->source;
  if (dpn != nullptr) {
    // The tag is set before its arm is filled, so if the copy fails the status is freed under the
    // tag that belongs to the empty arm.
    src->type = kSourceDpn;
    if ((src->value.dpn = DIST_POINT_NAME_dup(dpn)) == nullptr) return nullptr;
  } else {
    src->type = kSourceIssuer;
    if ((src->value.issuer = copy_names(issuer)) == nullptr) return nullptr;
  }
  if (thisUpdate != nullptr && (status->thisUpdate = ASN1_TIME_dup(thisUpdate)) == nullptr) return nullptr;
  return status.release();
}

int KRVN_CMP_CRLSTATUS_get0(const KRVN_CMP_CRLSTATUS *crlstatus, DIST_POINT_NAME **dpn, GENERAL_NAMES **issuer,
                            ASN1_TIME **thisUpdate) {
  KRVN_RAISE_RETURN_IF(crlstatus == nullptr || dpn == nullptr || issuer == nullptr, ERR_LIB_CMP,
                       CMP_R_NULL_ARGUMENT, 0);
  const KRVN_CMP_CRLSOURCE *src = crlstatus->source;
  // A tag other than the two known ones is refused before any output is written. After success
  // exactly one of the two tags applies, and the output for the other is null.
  KRVN_RAISE_RETURN_IF(src == nullptr || (src->type != kSourceDpn && src->type != kSourceIssuer), ERR_LIB_CMP,
                       ERR_R_PASSED_INVALID_ARGUMENT, 0);
  *dpn = src->type == kSourceDpn ? src->value.dpn : nullptr;
  *issuer = src->type == kSourceIssuer ? src->value.issuer : nullptr;
  if (thisUpdate != nullptr) *thisUpdate = crlstatus->thisUpdate;
  return 1;
}

KRVN_CMP_CRLSTATUS *KRVN_CMP_CRLSTATUS_create(const X509_CRL *crl, const X509 *cert, int only_DN) {
  KRVN_RAISE_RETURN_IF(crl == nullptr && cert == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  // The update time can come from the CRL alone. With a certificate and no CRL it stays null, and
  // the status is made without a time.
  const ASN1_TIME *last = crl != nullptr ? X509_CRL_get0_lastUpdate(crl) : nullptr;
  const X509_EXTENSIONS *exts = extensions_of(crl, cert);

  krvn::Owned<CRL_DIST_POINTS, CRL_DIST_POINTS_free> points;
  krvn::Owned<ISSUING_DIST_POINT, ISSUING_DIST_POINT_free> idp;
  const DIST_POINT_NAME *dpn = nullptr;
  const GENERAL_NAMES *issuers = nullptr;
  if (cert != nullptr) {
    points.reset(static_cast<CRL_DIST_POINTS *>(X509V3_get_ext_decoded(exts, kNidCrlDistPoints, nullptr, nullptr)));
    // The first point with a name wins and ends the loop, even over a qualifying CRL issuer found
    // earlier. With point 0 holding just a CRLissuer and point 1 a distpoint, the result uses
    // point 1; without point 1 it would use the issuer of point 0.
    for (int i = 0; i < sk_DIST_POINT_num(points.get()); ++i) {
      const DIST_POINT *dp = sk_DIST_POINT_value(points.get(), i);
      if (dp == nullptr) continue;
      if (dp->distpoint != nullptr) {
        dpn = dp->distpoint;
        break;
      }
      if (issuers == nullptr && dp->CRLissuer != nullptr && names_qualify(dp->CRLissuer, only_DN))
        issuers = dp->CRLissuer;
    }
  } else {
    idp.reset(static_cast<ISSUING_DIST_POINT *>(X509V3_get_ext_decoded(exts, kNidIssuingDistPoint, nullptr, nullptr)));
    if (idp && idp->distpoint != nullptr) dpn = idp->distpoint;
  }
  // dpn and issuers point into points or idp, which live until the function returns.
  // KRVN_CMP_CRLSTATUS_new1 copies them before that happens.
  if (dpn != nullptr) return KRVN_CMP_CRLSTATUS_new1(dpn, nullptr, last);
  if (issuers != nullptr) return KRVN_CMP_CRLSTATUS_new1(nullptr, issuers, last);

  // No distribution point names the CRL: its issuer does.
  krvn::Owned<AUTHORITY_KEYID, AUTHORITY_KEYID_free> akid(
      static_cast<AUTHORITY_KEYID *>(X509V3_get_ext_decoded(exts, kNidAuthorityKeyId, nullptr, nullptr)));
  if (akid && akid->issuer != nullptr && names_qualify(akid->issuer, only_DN))
    return KRVN_CMP_CRLSTATUS_new1(nullptr, akid->issuer, last);
  Names own(sk_GENERAL_NAME_new_null());
  krvn::Owned<GENERAL_NAME, GENERAL_NAME_free> gen(GENERAL_NAME_new());
  // Last resort: a list with one directory name, the issuer of the certificate or, without one, of
  // the CRL. Such a list satisfies only_DN by its form.
  X509_NAME *name = X509_NAME_dup(cert != nullptr ? X509_get0_issuer_name(cert) : X509_CRL_get_issuer(crl));
  if (!own || !gen || name == nullptr) {
    // name has no wrapper yet, so it is freed by hand here. After GENERAL_NAME_set0_value it
    // belongs to gen, and after the push gen belongs to the list.
    X509_NAME_free(name);
    return nullptr;
  }
  GENERAL_NAME_set0_value(gen.get(), GEN_DIRNAME, name);
  if (sk_GENERAL_NAME_push(own.get(), gen.get()) <= 0) return nullptr;
  gen.release();
  return KRVN_CMP_CRLSTATUS_new1(nullptr, own.get(), last);
}

}  // extern "C"
