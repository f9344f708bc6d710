// What an attribute certificate holds: reading its fields, setting them in
// the forms the attribute-certificate profile allows (the issuer always as
// v2Form, validity as GeneralizedTime), its attribute and extension lists,
// and attributes made from a configuration section.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/conf.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509_acert.h"
#include "include/korvane/x509v3.h"

namespace {

// The name when the list is exactly one directory name.
const X509_NAME *single_dirname(const GENERAL_NAMES *names) {
  if (names == nullptr || sk_GENERAL_NAME_num(names) != 1) return nullptr;
  const GENERAL_NAME *gn = sk_GENERAL_NAME_value(names, 0);
  return gn->type == GEN_DIRNAME ? gn->d.directoryName : nullptr;
}

// Replaces *names by a list of one directory name holding a copy of name.
int replace_dirName(GENERAL_NAMES **names, const X509_NAME *name, const char *func) {
  X509_NAME *copy = X509_NAME_dup(name);
  GENERAL_NAMES *list = copy != nullptr ? GENERAL_NAMES_new() : nullptr;
  GENERAL_NAME *gn = list != nullptr ? GENERAL_NAME_new() : nullptr;
  if (gn == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509, ERR_R_ASN1_LIB);
    X509_NAME_free(copy);
    GENERAL_NAMES_free(list);
    return 0;
  }
  if (sk_GENERAL_NAME_push(list, gn) <= 0) {
    KRVN_RAISE_FOR(func, ERR_LIB_X509, ERR_R_CRYPTO_LIB);
    GENERAL_NAME_free(gn);
    X509_NAME_free(copy);
    GENERAL_NAMES_free(list);
    return 0;
  }
  GENERAL_NAME_set0_value(gn, GEN_DIRNAME, copy);
  GENERAL_NAMES_free(*names);
  *names = list;
  return 1;
}

int replace_gentime(ASN1_TIME **slot, const ASN1_GENERALIZEDTIME *time, const char *func) {
  if (time == nullptr || ASN1_STRING_type(time) != V_ASN1_GENERALIZEDTIME) return 0;
  if (*slot == time) return 1;
  ASN1_TIME *copy = ASN1_STRING_dup(time);
  KRVN_RAISE_FOR_RETURN_IF(copy == nullptr, func, ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
  ASN1_TIME_free(*slot);
  *slot = copy;
  return 1;
}

constexpr char kAsn1Prefix[] = "ASN1:";
constexpr size_t kAsn1PrefixLen = sizeof(kAsn1Prefix) - 1;

// One "ASN1:" value: the generated DER as the attribute's SEQUENCE value.
int add_generated_attr(CONF *conf, X509_ACERT *acert, const char *name, const char *text) {
  X509V3_CTX ctx;
  std::memset(&ctx, 0, sizeof(ctx));
  X509V3_set_nconf(&ctx, conf);
  ASN1_TYPE *value = ASN1_generate_v3(text, &ctx);
  if (value == nullptr) return 0;
  unsigned char *der = nullptr;
  const int der_len = i2d_ASN1_TYPE(value, &der);
  int ok = 0;
  if (der_len > 0) ok = X509_ACERT_add1_attr_by_txt(acert, name, V_ASN1_SEQUENCE, der, der_len);
  KRVN_free(der);
  ASN1_TYPE_free(value);
  return ok;
}

}  // namespace

extern "C" {

long X509_ACERT_get_version(const X509_ACERT *x) { return ASN1_INTEGER_get(&x->acinfo->version); }

void X509_ACERT_get0_signature(const X509_ACERT *x, const ASN1_BIT_STRING **psig, const X509_ALGOR **palg) {
  if (psig != nullptr) *psig = &x->signature;
  if (palg != nullptr) *palg = &x->sig_alg;
}

int X509_ACERT_get_signature_nid(const X509_ACERT *x) { return OBJ_obj2nid(x->sig_alg.algorithm); }

const X509_ALGOR *X509_ACERT_get0_info_sigalg(const X509_ACERT *x) { return &x->acinfo->signature; }

const KRVN_ISSUER_SERIAL *X509_ACERT_get0_holder_baseCertId(const X509_ACERT *x) {
  return x->acinfo->holder.baseCertificateID;
}

const GENERAL_NAMES *X509_ACERT_get0_holder_entityName(const X509_ACERT *x) { return x->acinfo->holder.entityName; }

const KRVN_OBJECT_DIGEST_INFO *X509_ACERT_get0_holder_digest(const X509_ACERT *x) {
  return x->acinfo->holder.objectDigestInfo;
}

const X509_NAME *X509_ACERT_get0_issuerName(const X509_ACERT *x) {
  const X509_ACERT_ISSUER &issuer = x->acinfo->issuer;
  if (issuer.type != X509_ACERT_ISSUER_V2 || issuer.u.v2Form == nullptr) return nullptr;
  return single_dirname(issuer.u.v2Form->issuerName);
}

const ASN1_BIT_STRING *X509_ACERT_get0_issuerUID(const X509_ACERT *x) { return x->acinfo->issuerUID; }
const ASN1_INTEGER *X509_ACERT_get0_serialNumber(const X509_ACERT *x) { return &x->acinfo->serialNumber; }

const ASN1_GENERALIZEDTIME *X509_ACERT_get0_notBefore(const X509_ACERT *x) {
  return x->acinfo->validityPeriod.notBefore;
}

const ASN1_GENERALIZEDTIME *X509_ACERT_get0_notAfter(const X509_ACERT *x) {
  return x->acinfo->validityPeriod.notAfter;
}

const X509_EXTENSIONS *X509_ACERT_get0_extensions(const X509_ACERT *x) { return x->acinfo->extensions; }

const X509_NAME *KRVN_ISSUER_SERIAL_get0_issuer(const KRVN_ISSUER_SERIAL *isss) {
  return single_dirname(isss->issuer);
}

const ASN1_INTEGER *KRVN_ISSUER_SERIAL_get0_serial(const KRVN_ISSUER_SERIAL *isss) { return &isss->serial; }
const ASN1_BIT_STRING *KRVN_ISSUER_SERIAL_get0_issuerUID(const KRVN_ISSUER_SERIAL *isss) { return isss->issuerUID; }

void KRVN_OBJECT_DIGEST_INFO_get0_digest(const KRVN_OBJECT_DIGEST_INFO *o, int *digestedObjectType,
                                         const X509_ALGOR **digestAlgorithm, const ASN1_BIT_STRING **digest) {
  if (digestedObjectType != nullptr)
    *digestedObjectType = static_cast<int>(ASN1_ENUMERATED_get(&o->digestedObjectType));
  if (digestAlgorithm != nullptr) *digestAlgorithm = &o->digestAlgorithm;
  if (digest != nullptr) *digest = &o->objectDigest;
}

int X509_ACERT_set_version(X509_ACERT *x, long version) { return ASN1_INTEGER_set(&x->acinfo->version, version); }

void X509_ACERT_set0_holder_entityName(X509_ACERT *x, GENERAL_NAMES *name) {
  GENERAL_NAMES_free(x->acinfo->holder.entityName);
  x->acinfo->holder.entityName = name;
}

void X509_ACERT_set0_holder_baseCertId(X509_ACERT *x, KRVN_ISSUER_SERIAL *isss) {
  KRVN_ISSUER_SERIAL_free(x->acinfo->holder.baseCertificateID);
  x->acinfo->holder.baseCertificateID = isss;
}

void X509_ACERT_set0_holder_digest(X509_ACERT *x, KRVN_OBJECT_DIGEST_INFO *dinfo) {
  KRVN_OBJECT_DIGEST_INFO_free(x->acinfo->holder.objectDigestInfo);
  x->acinfo->holder.objectDigestInfo = dinfo;
}

int X509_ACERT_set1_issuerName(X509_ACERT *x, const X509_NAME *name) {
  X509_ACERT_ISSUER &issuer = x->acinfo->issuer;
  if (issuer.type != X509_ACERT_ISSUER_V2 || issuer.u.v2Form == nullptr) {
    X509_ACERT_ISSUER_V2FORM *v2 = X509_ACERT_ISSUER_V2FORM_new();
    KRVN_RAISE_RETURN_IF(v2 == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
    if (issuer.type == X509_ACERT_ISSUER_V1) GENERAL_NAMES_free(issuer.u.v1Form);
    issuer.u.v2Form = v2;
    issuer.type = X509_ACERT_ISSUER_V2;
  }
  return replace_dirName(&issuer.u.v2Form->issuerName, name, __func__);
}

int X509_ACERT_set1_serialNumber(X509_ACERT *x, const ASN1_INTEGER *serial) {
  return ASN1_STRING_copy(&x->acinfo->serialNumber, serial);
}

int X509_ACERT_set1_notBefore(X509_ACERT *x, const ASN1_GENERALIZEDTIME *time) {
  return replace_gentime(&x->acinfo->validityPeriod.notBefore, time, __func__);
}

int X509_ACERT_set1_notAfter(X509_ACERT *x, const ASN1_GENERALIZEDTIME *time) {
  return replace_gentime(&x->acinfo->validityPeriod.notAfter, time, __func__);
}

int KRVN_ISSUER_SERIAL_set1_issuer(KRVN_ISSUER_SERIAL *isss, const X509_NAME *issuer) {
  return replace_dirName(&isss->issuer, issuer, __func__);
}

int KRVN_ISSUER_SERIAL_set1_serial(KRVN_ISSUER_SERIAL *isss, const ASN1_INTEGER *serial) {
  return ASN1_STRING_copy(&isss->serial, serial);
}

int KRVN_ISSUER_SERIAL_set1_issuerUID(KRVN_ISSUER_SERIAL *isss, const ASN1_BIT_STRING *uid) {
  ASN1_BIT_STRING_free(isss->issuerUID);
  isss->issuerUID = ASN1_STRING_dup(uid);
  KRVN_RAISE_RETURN_IF(isss->issuerUID == nullptr, ERR_LIB_X509, ERR_R_ASN1_LIB, 0);
  return 1;
}

int KRVN_OBJECT_DIGEST_INFO_set1_digest(KRVN_OBJECT_DIGEST_INFO *o, int digestedObjectType,
                                        X509_ALGOR *digestAlgorithm, ASN1_BIT_STRING *digest) {
  return ASN1_ENUMERATED_set(&o->digestedObjectType, digestedObjectType) != 0 &&
         X509_ALGOR_copy(&o->digestAlgorithm, digestAlgorithm) != 0 &&
         ASN1_STRING_copy(&o->objectDigest, digest) != 0;
}

int X509_ACERT_get_attr_count(const X509_ACERT *x) { return X509at_attr_count(x->acinfo->attributes); }

int X509_ACERT_get_attr_by_NID(const X509_ACERT *x, int nid, int lastpos) {
  return X509at_find_attr_by_nid(x->acinfo->attributes, nid, lastpos);
}

int X509_ACERT_get_attr_by_OBJ(const X509_ACERT *x, const ASN1_OBJECT *obj, int lastpos) {
  return X509at_find_attr_by_object(x->acinfo->attributes, obj, lastpos);
}

X509_ATTRIBUTE *X509_ACERT_get_attr(const X509_ACERT *x, int loc) { return X509at_get_attr(x->acinfo->attributes, loc); }

X509_ATTRIBUTE *X509_ACERT_delete_attr(X509_ACERT *x, int loc) {
  return X509at_delete_attr(x->acinfo->attributes, loc);
}

int X509_ACERT_add1_attr(X509_ACERT *x, X509_ATTRIBUTE *attr) {
  return X509at_add1_attr(&x->acinfo->attributes, attr) != nullptr;
}

int X509_ACERT_add1_attr_by_OBJ(X509_ACERT *x, const ASN1_OBJECT *obj, int type, const void *bytes, int len) {
  return X509at_add1_attr_by_OBJ(&x->acinfo->attributes, obj, type, static_cast<const unsigned char *>(bytes),
                                 len) != nullptr;
}

int X509_ACERT_add1_attr_by_NID(X509_ACERT *x, int nid, int type, const void *bytes, int len) {
  return X509at_add1_attr_by_NID(&x->acinfo->attributes, nid, type, static_cast<const unsigned char *>(bytes),
                                 len) != nullptr;
}

int X509_ACERT_add1_attr_by_txt(X509_ACERT *x, const char *attrname, int type, const unsigned char *bytes,
                                int len) {
  return X509at_add1_attr_by_txt(&x->acinfo->attributes, attrname, type, bytes, len) != nullptr;
}

void *X509_ACERT_get_ext_d2i(const X509_ACERT *x, int nid, int *crit, int *idx) {
  return X509V3_get_ext_decoded(x->acinfo->extensions, nid, crit, idx);
}

int X509_ACERT_add1_ext_i2d(X509_ACERT *x, int nid, void *value, int crit, unsigned long flags) {
  return X509V3_add1_i2d(&x->acinfo->extensions, nid, value, crit, flags);
}

int X509_ACERT_add_attr_nconf(CONF *conf, const char *section, X509_ACERT *acert) {
  KORVANE_STACK_OF(CONF_VALUE) *attrs = NCONF_get_section(conf, section);
  if (attrs == nullptr) return 0;
  for (int i = 0; i < sk_CONF_VALUE_num(attrs); ++i) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(attrs, i);
    if (v->value == nullptr) {
      ERR_raise_data(ERR_LIB_X509, X509_R_INVALID_ATTRIBUTES, "name=%s,section=%s", v->name, section);
      return 0;
    }
    int ok;
    if (std::strncmp(v->value, kAsn1Prefix, kAsn1PrefixLen) == 0) {
      const char *text = v->value + kAsn1PrefixLen;
      while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
      ok = add_generated_attr(conf, acert, v->name, text);
    } else {
      ok = X509_ACERT_add1_attr_by_txt(acert, v->name, V_ASN1_OCTET_STRING,
                                       reinterpret_cast<const unsigned char *>(v->value),
                                       static_cast<int>(std::strlen(v->value)));
    }
    if (!ok) return 0;
  }
  return 1;
}

}  // extern "C"
