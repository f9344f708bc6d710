// Authority and subject information access: lists of access methods with
// the general name where each is reached.
#include <cstdio>
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidInfoAccess = 177;
constexpr int kNidSinfoAccess = 398;

const ASN1_TEMPLATE kAccessDescriptionFields[] = {
    KRVN_ASN1_TT(0, 0, ACCESS_DESCRIPTION, method, ASN1_OBJECT),
    KRVN_ASN1_TT(0, 0, ACCESS_DESCRIPTION, location, GENERAL_NAME),
};

const ASN1_TEMPLATE kInfoAccessTemplate =
    KRVN_ASN1_TT_ITEM(ASN1_TFLG_SEQUENCE_OF, 0, "GeneralNames", ACCESS_DESCRIPTION);

using ConfList = KORVANE_STACK_OF(CONF_VALUE);

// Renames the pair just appended to "method - kind".
int prefix_method(const ACCESS_DESCRIPTION *desc, CONF_VALUE *vtmp) {
  char objtmp[80];
  i2t_ASN1_OBJECT(objtmp, sizeof objtmp, desc->method);
  const size_t len = std::strlen(objtmp) + std::strlen(vtmp->name) + 4;
  char *name = static_cast<char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (name == nullptr) return 0;
  std::snprintf(name, len, "%s - %s", objtmp, vtmp->name);
  KRVN_free(vtmp->name);
  vtmp->name = name;
  return 1;
}

}  // namespace

extern "C" KORVANE_STACK_OF(CONF_VALUE) *i2v_AUTHORITY_INFO_ACCESS(const X509V3_EXT_METHOD *method,
                                                                   const AUTHORITY_INFO_ACCESS *ainfo,
                                                                   KORVANE_STACK_OF(CONF_VALUE) *ret) {
  ConfList *list = ret;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(ainfo); ++i) {
    const ACCESS_DESCRIPTION *desc = sk_ACCESS_DESCRIPTION_value(ainfo, i);
    ConfList *got = i2v_GENERAL_NAME(method, desc->location, list);
    if (got == nullptr) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      if (ret == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
      return nullptr;
    }
    list = got;
    if (!prefix_method(desc, sk_CONF_VALUE_value(list, sk_CONF_VALUE_num(list) - 1))) {
      if (ret == nullptr) sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
      return nullptr;
    }
  }
  if (list == nullptr) return sk_CONF_VALUE_new_null();
  return list;
}

namespace {

// Errors of one description belong to the list's reader.
constexpr const char *kV2iFunc = "v2i_AUTHORITY_INFO_ACCESS";

ACCESS_DESCRIPTION *access_description(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                                       const CONF_VALUE *cnf) {
  const char *semi = std::strchr(cnf->name, ';');
  if (semi == nullptr) {
    KRVN_RAISE_FOR(kV2iFunc, ERR_LIB_X509V3, X509V3_R_INVALID_SYNTAX);
    return nullptr;
  }
  krvn::Owned<ACCESS_DESCRIPTION, ACCESS_DESCRIPTION_free> desc(ACCESS_DESCRIPTION_new());
  if (!desc) {
    KRVN_RAISE_FOR(kV2iFunc, ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    return nullptr;
  }
  CONF_VALUE ctmp{nullptr, const_cast<char *>(semi + 1), cnf->value};
  if (v2i_GENERAL_NAME_ex(desc->location, method, ctx, &ctmp, 0) == nullptr) return nullptr;
  char *objtmp = KRVN_strndup(cnf->name, static_cast<size_t>(semi - cnf->name));
  if (objtmp == nullptr) return nullptr;
  desc->method = OBJ_txt2obj(objtmp, 0);
  if (desc->method == nullptr) {
    KRVN_RAISE_DATA_FOR(kV2iFunc, ERR_LIB_X509V3, X509V3_R_BAD_OBJECT, "value=%s", objtmp);
    KRVN_free(objtmp);
    return nullptr;
  }
  KRVN_free(objtmp);
  return desc.release();
}

}  // namespace

extern "C" AUTHORITY_INFO_ACCESS *v2i_AUTHORITY_INFO_ACCESS(const X509V3_EXT_METHOD *method,
                                                        X509V3_CTX *ctx,
                                                        KORVANE_STACK_OF(CONF_VALUE) *nval) {
  const int num = sk_CONF_VALUE_num(nval);
  AUTHORITY_INFO_ACCESS *ainfo = sk_ACCESS_DESCRIPTION_new_reserve(nullptr, num);
  if (ainfo == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    ACCESS_DESCRIPTION *desc = access_description(method, ctx, sk_CONF_VALUE_value(nval, i));
    if (desc == nullptr) {
      sk_ACCESS_DESCRIPTION_pop_free(ainfo, ACCESS_DESCRIPTION_free);
      return nullptr;
    }
    sk_ACCESS_DESCRIPTION_push(ainfo, desc);  // room reserved above
  }
  return ainfo;
}

namespace {

ConfList *i2v_aia(const X509V3_EXT_METHOD *method, void *value, ConfList *list) {
  return i2v_AUTHORITY_INFO_ACCESS(method, static_cast<const AUTHORITY_INFO_ACCESS *>(value), list);
}

void *v2i_aia(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx, ConfList *values) {
  return v2i_AUTHORITY_INFO_ACCESS(method, ctx, values);
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(ACCESS_DESCRIPTION, ACCESS_DESCRIPTION, kAccessDescriptionFields, nullptr)
KRVN_ITEM_FUNCS(ACCESS_DESCRIPTION)

KRVN_ASN1_ITEM_TEMPLATE_ITEM(AUTHORITY_INFO_ACCESS, kInfoAccessTemplate)
KRVN_ITEM_CODEC_FUNCS(AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS)

extern "C" AUTHORITY_INFO_ACCESS *AUTHORITY_INFO_ACCESS_new(void) {
  return krvn::asn1::item_new<AUTHORITY_INFO_ACCESS>(AUTHORITY_INFO_ACCESS_it());
}

extern "C" void AUTHORITY_INFO_ACCESS_free(AUTHORITY_INFO_ACCESS *a) {
  krvn::asn1::item_free(a, AUTHORITY_INFO_ACCESS_it());
}

extern "C" int i2a_ACCESS_DESCRIPTION(BIO *bp, const ACCESS_DESCRIPTION *a) {
  i2a_ASN1_OBJECT(bp, a->method);
  return 2;
}

extern const X509V3_EXT_METHOD krvn_v3_info = {
    kNidInfoAccess, X509V3_EXT_MULTILINE, AUTHORITY_INFO_ACCESS_it, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, i2v_aia, v2i_aia, nullptr,
    nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_sinfo = {
    kNidSinfoAccess, X509V3_EXT_MULTILINE, AUTHORITY_INFO_ACCESS_it, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, i2v_aia, v2i_aia, nullptr,
    nullptr, nullptr};
