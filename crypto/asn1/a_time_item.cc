// The ASN1_TIME item, a choice of UTCTime and GeneralizedTime by tag, and
// the item functions of the three time types.
#include <cstdint>

#include "crypto/asn1/asn1_local.h"

namespace {

// Connects the time types to the generic item code: each function passes its pointer, cast where
// needed, together with the item that describes the type, and the generic routine does the
// creating, freeing, decoding, encoding or copying. No time text is parsed here.
constexpr int32_t kTimeTypes = 0x4000 | 0x8000;  // UTCTime, GeneralizedTime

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

// The item must match the type being copied: this one covers both tags in kTimeTypes, while the
// two functions below pass the item of their own single type.
ASN1_TIME *ASN1_TIME_dup(const ASN1_TIME *a) {
  return static_cast<ASN1_TIME *>(ASN1_item_dup(ASN1_TIME_it(), a));
}

ASN1_UTCTIME *ASN1_UTCTIME_dup(const ASN1_UTCTIME *a) {
  return static_cast<ASN1_UTCTIME *>(ASN1_item_dup(ASN1_UTCTIME_it(), a));
}

ASN1_GENERALIZEDTIME *ASN1_GENERALIZEDTIME_dup(const ASN1_GENERALIZEDTIME *a) {
  return static_cast<ASN1_GENERALIZEDTIME *>(ASN1_item_dup(ASN1_GENERALIZEDTIME_it(), a));
}

}  // extern "C"
