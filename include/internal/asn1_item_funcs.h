// The new, free, d2i and i2d functions of a templated record type, each a
// thin call of the codec with the type's item.
#ifndef QUORIX_CRYPTO_ASN1_ITEM_FUNCS_H
#define QUORIX_CRYPTO_ASN1_ITEM_FUNCS_H

#include "include/korvane/asn1t.h"

namespace krvn::asn1 {

// The codec writes an ASN1_VALUE * slot; going through a local slot and
// copying the handle back keeps the caller's typed pointer from being
// written as a pointer of another type.
template <typename T>
T *item_d2i(T **a, const unsigned char **in, long len, const ASN1_ITEM *it) {
  ASN1_VALUE *slot = a != nullptr ? reinterpret_cast<ASN1_VALUE *>(*a) : nullptr;
  ASN1_VALUE *got = ASN1_item_d2i(a != nullptr ? &slot : nullptr, in, len, it);
  if (a != nullptr) *a = reinterpret_cast<T *>(slot);
  return reinterpret_cast<T *>(got);
}

template <typename T>
int item_i2d(const T *a, unsigned char **out, const ASN1_ITEM *it) {
  return ASN1_item_i2d(reinterpret_cast<const ASN1_VALUE *>(a), out, it);
}

template <typename T>
T *item_new(const ASN1_ITEM *it) {
  return reinterpret_cast<T *>(ASN1_item_new(it));
}

template <typename T>
void item_free(T *a, const ASN1_ITEM *it) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(a), it);
}

}  // namespace krvn::asn1

// d2i_name and i2d_name of a type coded by the item `item`.
#define KRVN_ITEM_CODEC_FUNCS_OF(type, name, item)                              \
  extern "C" type *d2i_##name(type **a, const unsigned char **in, long len) {   \
    return krvn::asn1::item_d2i(a, in, len, item##_it());                       \
  }                                                                             \
  extern "C" int i2d_##name(const type *a, unsigned char **out) {               \
    return krvn::asn1::item_i2d(a, out, item##_it());                           \
  }

#define KRVN_ITEM_CODEC_FUNCS(type, name) KRVN_ITEM_CODEC_FUNCS_OF(type, name, name)

#define KRVN_ITEM_FUNCS(type)                                                                  \
  extern "C" type *type##_new(void) { return krvn::asn1::item_new<type>(type##_it()); }        \
  extern "C" void type##_free(type *a) { krvn::asn1::item_free(a, type##_it()); }             \
  KRVN_ITEM_CODEC_FUNCS(type, type)

#endif
