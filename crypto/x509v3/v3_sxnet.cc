// Strong Extranet identifiers: a version and a list of zone/user pairs,
// each zone at most once.
#include <cstring>

#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/x509v3.h"

namespace {

// Builds, searches and prints a structure that maps integer zones to user strings. The variants
// taking text or an unsigned long turn the zone into an ASN1_INTEGER and then call the INTEGER
// variant, where the checks on user length and repeated zones are made. Configuration text arrives
// through sxnet_v2i, which adds one pair at a time and lets the first one create the structure.
// Ownership of the zone passes to the structure only when an addition succeeds; the lookups hand
// out pointers that stay owned by it.
constexpr int kNidSxnet = 143;
constexpr int kMaxUserLength = 64;

// The order of the rows is the order of the fields in the encoded SEQUENCE.
const ASN1_TEMPLATE kSxnetIdFields[] = {
    KRVN_ASN1_TT(0, 0, SXNETID, zone, ASN1_INTEGER),
    KRVN_ASN1_TT(0, 0, SXNETID, user, ASN1_OCTET_STRING),
};

const ASN1_TEMPLATE kSxnetFields[] = {
    KRVN_ASN1_TT(0, 0, SXNET, version, ASN1_INTEGER),
    KRVN_ASN1_TT(ASN1_TFLG_SEQUENCE_OF, 0, SXNET, ids, SXNETID),
};

int sxnet_i2r(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  (void)method;
  const auto *sx = static_cast<const SXNET *>(value);
  int64_t v = 0;
  // Values are limited to 32 bits so that they fit a long on platforms where it is that small, and
  // the top value is left out because v + 1 is printed. A stored 0 shows as "1 (0x0)".
  if (!ASN1_INTEGER_get_int64(&v, sx->version) || v >= 2147483647LL || v < -2147483648LL)
    BIO_printf(out, "%*sVersion: <unsupported>", indent, "");
  else
    BIO_printf(out, "%*sVersion: %ld (0x%lX)", indent, "", static_cast<long>(v + 1),
               static_cast<unsigned long>(static_cast<long>(v)));
  for (int i = 0; i < sk_SXNETID_num(sx->ids); ++i) {
    const SXNETID *id = sk_SXNETID_value(sx->ids, i);
    char *zone = i2s_ASN1_INTEGER(nullptr, id->zone);
    // The version and any earlier zones have already been written to out by the time this fails.
    if (zone == nullptr) return 0;
    BIO_printf(out, "\n%*sZone: %s, User: ", indent, "", zone);
    KRVN_free(zone);
    ASN1_STRING_print(out, id->user);
  }
  return 1;
}

void *sxnet_v2i(const X509V3_EXT_METHOD *method, X509V3_CTX *ctx,
                KORVANE_STACK_OF(CONF_VALUE) *nval) {
  (void)method;
  (void)ctx;
  SXNET *sx = nullptr;
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE *cnf = sk_CONF_VALUE_value(nval, i);
    const int len = cnf->value != nullptr ? static_cast<int>(std::strlen(cnf->value)) : 0;
    // The pair's name is the zone and its value the user. A pair without a value passes a null
    // user, which is refused, and everything gathered so far is dropped.
    if (!SXNET_add_id_asc(&sx, cnf->name, cnf->value, len)) {
      SXNET_free(sx);
      return nullptr;
    }
  }
  return sx;
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(SXNETID, SXNETID, kSxnetIdFields, nullptr)
KRVN_ITEM_FUNCS(SXNETID)

KRVN_ASN1_SEQUENCE_ITEM(SXNET, SXNET, kSxnetFields, nullptr)
KRVN_ITEM_FUNCS(SXNET)

extern "C" int SXNET_add_id_asc(SXNET **psx, const char *zone, const char *user, int userlen) {
  ASN1_INTEGER *izone = s2i_ASN1_INTEGER(nullptr, zone);
  if (izone == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_ERROR_CONVERTING_ZONE);
    return 0;
  }
  // On failure the zone still belongs to this function, and on success to the structure, so it is
  // freed on the failure path alone.
  if (!SXNET_add_id_INTEGER(psx, izone, user, userlen)) {
    ASN1_INTEGER_free(izone);
    return 0;
  }
  return 1;
}

extern "C" int SXNET_add_id_ulong(SXNET **psx, unsigned long lzone, const char *user,
                                  int userlen) {
  ASN1_INTEGER *izone = ASN1_INTEGER_new();
  if (izone == nullptr || !ASN1_INTEGER_set_uint64(izone, lzone)) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    ASN1_INTEGER_free(izone);
    return 0;
  }
  if (!SXNET_add_id_INTEGER(psx, izone, user, userlen)) {
    ASN1_INTEGER_free(izone);
    return 0;
  }
  return 1;
}

// Adds one pair, creating the structure when *psx is null. On failure *psx and the list of an
// existing structure are as they were, and the caller keeps the zone.
extern "C" int SXNET_add_id_INTEGER(SXNET **psx, ASN1_INTEGER *zone, const char *user,
                                    int userlen) {
  if (psx == nullptr || zone == nullptr || user == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_INVALID_NULL_ARGUMENT);
    return 0;
  }
  // A length of -1 asks for the length of a terminated string. The limit applies to the result: 64
  // bytes pass, 65 do not.
  if (userlen == -1) userlen = static_cast<int>(std::strlen(user));
  if (userlen > kMaxUserLength) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_USER_TOO_LONG);
    return 0;
  }
  SXNET *sx = *psx;
  // Set only for a structure created in this call, so the error paths can free it without touching
  // one that the caller passed in.
  SXNET *made = nullptr;
  if (sx == nullptr) {
    sx = made = SXNET_new();
    if (sx == nullptr || !ASN1_INTEGER_set(sx->version, 0)) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
      SXNET_free(made);
      return 0;
    }
  } else if (SXNET_get_id_INTEGER(sx, zone) != nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_DUPLICATE_ZONE_ID);
    return 0;
  }
  SXNETID *id = SXNETID_new();
  if (id == nullptr || !ASN1_OCTET_STRING_set(id->user, reinterpret_cast<const unsigned char *>(user), userlen)) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    SXNETID_free(id);
    SXNET_free(made);
    return 0;
  }
  if (!sk_SXNETID_push(sx->ids, id)) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    SXNETID_free(id);
    SXNET_free(made);
    return 0;
  }
  // The swap waits until nothing more can fail. Done earlier, freeing id on an error would also
  // free the caller's zone.
  ASN1_INTEGER_free(id->zone);
  id->zone = zone;
  *psx = sx;
  return 1;
}

extern "C" ASN1_OCTET_STRING *SXNET_get_id_INTEGER(SXNET *sx, ASN1_INTEGER *zone) {
  for (int i = 0; i < sk_SXNETID_num(sx->ids); ++i) {
    SXNETID *id = sk_SXNETID_value(sx->ids, i);
    if (ASN1_INTEGER_cmp(id->zone, zone) == 0) return id->user;
  }
  return nullptr;
}

extern "C" ASN1_OCTET_STRING *SXNET_get_id_asc(SXNET *sx, const char *zone) {
  ASN1_INTEGER *izone = s2i_ASN1_INTEGER(nullptr, zone);
  if (izone == nullptr) {
    ERR_raise(ERR_LIB_X509V3, X509V3_R_ERROR_CONVERTING_ZONE);
    return nullptr;
  }
  ASN1_OCTET_STRING *oct = SXNET_get_id_INTEGER(sx, izone);
  // Only the search key goes; oct points into sx and must not be freed by the caller. Null means
  // either an unreadable zone, with an error raised, or one that is not in the list.
  ASN1_INTEGER_free(izone);
  return oct;
}

extern "C" ASN1_OCTET_STRING *SXNET_get_id_ulong(SXNET *sx, unsigned long lzone) {
  ASN1_INTEGER *izone = ASN1_INTEGER_new();
  if (izone == nullptr || !ASN1_INTEGER_set_uint64(izone, lzone)) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_ASN1_LIB);
    ASN1_INTEGER_free(izone);
    return nullptr;
  }
  ASN1_OCTET_STRING *oct = SXNET_get_id_INTEGER(sx, izone);
  ASN1_INTEGER_free(izone);
  return oct;
}

extern const X509V3_EXT_METHOD krvn_v3_sxnet = {
    kNidSxnet, X509V3_EXT_MULTILINE, SXNET_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, sxnet_v2i, sxnet_i2r, nullptr, nullptr};
