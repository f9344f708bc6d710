// The ASN1_TIME item, a choice of UTCTime and GeneralizedTime by tag, and
// the item functions of the three time types.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

constexpr int32_t kTimeTypes = 0x4000 | 0x8000;  // UTCTime, GeneralizedTime

// A copy through the value's own encoding, so that what comes back is
// exactly what a reader of that encoding would get.
ASN1_VALUE *dup_through_der(const ASN1_ITEM *it, const ASN1_VALUE *x) {
  if (x == nullptr) return nullptr;
  unsigned char *der = nullptr;
  const int len = ASN1_item_i2d(x, &der, it);
  if (len <= 0 || der == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ERR_R_ASN1_LIB);
    return nullptr;
  }
  const unsigned char *p = der;
  ASN1_VALUE *ret = ASN1_item_d2i(nullptr, &p, len, it);
  KRVN_free(der);
  return ret;
}

const ASN1_VALUE *as_value(const ASN1_STRING *s) { return reinterpret_cast<const ASN1_VALUE *>(s); }

}  // namespace

KRVN_ASN1_MSTRING_ITEM(ASN1_TIME, kTimeTypes)

extern "C" {

ASN1_TIME *ASN1_TIME_new(void) { return reinterpret_cast<ASN1_TIME *>(ASN1_item_new(ASN1_TIME_it())); }

void ASN1_TIME_free(ASN1_TIME *a) { ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(a), ASN1_TIME_it()); }

ASN1_TIME *d2i_ASN1_TIME(ASN1_TIME **a, const unsigned char **in, long len) {
  return reinterpret_cast<ASN1_TIME *>(
      ASN1_item_d2i(reinterpret_cast<ASN1_VALUE **>(a), in, len, ASN1_TIME_it()));
}

int i2d_ASN1_TIME(const ASN1_TIME *a, unsigned char **out) {
  return ASN1_item_i2d(as_value(a), out, ASN1_TIME_it());
}

ASN1_TIME *ASN1_TIME_dup(const ASN1_TIME *a) {
  return reinterpret_cast<ASN1_TIME *>(dup_through_der(ASN1_TIME_it(), as_value(a)));
}

ASN1_UTCTIME *ASN1_UTCTIME_dup(const ASN1_UTCTIME *a) {
  return reinterpret_cast<ASN1_UTCTIME *>(dup_through_der(ASN1_UTCTIME_it(), as_value(a)));
}

ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_dup(const ASN1_GENERALIZEDTIME *a) {
  return reinterpret_cast<ASN1_GENERALIZEDTIME *>(
      dup_through_der(ASN1_GENERALIZEDTIME_it(), as_value(a)));
}

}  // extern "C"
