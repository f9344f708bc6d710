// A decoded value held with the item that frees it, and the two codec steps
// the structure tests take over every item: decode a whole encoding, encode
// a value again.
#ifndef QUORIX_TESTS_SUPPORT_ASN1_ITEM_SUPPORT_H
#define QUORIX_TESTS_SUPPORT_ASN1_ITEM_SUPPORT_H

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"

namespace qtest {

class ItemValue {
 public:
  ItemValue() = default;
  ItemValue(ASN1_VALUE *v, const ASN1_ITEM *it) : v_(v), it_(it) {}
  ItemValue(ItemValue &&o) noexcept : v_(o.v_), it_(o.it_) { o.v_ = nullptr; }
  ItemValue &operator=(ItemValue &&o) noexcept {
    std::swap(v_, o.v_);
    std::swap(it_, o.it_);
    return *this;
  }
  ~ItemValue() {
    if (v_ != nullptr) ASN1_item_free(v_, it_);
  }
  template <class T>
  T *as() const {
    return reinterpret_cast<T *>(v_);
  }
  ASN1_VALUE *get() const { return v_; }
  explicit operator bool() const { return v_ != nullptr; }

 private:
  ASN1_VALUE *v_ = nullptr;
  const ASN1_ITEM *it_ = nullptr;
};

// The value der decodes to as a whole (null when it does not decode); a
// decode that stops short of the end fails the test.
inline ItemValue decode_item(const std::vector<unsigned char> &der, const ASN1_ITEM *it) {
  const unsigned char *p = der.data();
  ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
  if (v != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return ItemValue(v, it);
}

// The DER of v, empty when it cannot be encoded.
inline std::vector<unsigned char> item_der(const void *v, const ASN1_ITEM *it) {
  unsigned char *out = nullptr;
  const int len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(v), &out, it);
  if (len <= 0) return {};
  std::vector<unsigned char> b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

}  // namespace qtest

#endif
