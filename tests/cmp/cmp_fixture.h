// Values of the message and request types decoded from the vector files
// through their items, owners for them and the DER they encode to.
#ifndef QUORIX_TESTS_CMP_CMP_FIXTURE_H
#define QUORIX_TESTS_CMP_CMP_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "tests/support/kat_file.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

// A value of any item, freed through that item.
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

// The value der decodes to as a whole (null when it does not).
inline ItemValue decode_item(const Bytes &der, const ASN1_ITEM *it) {
  const unsigned char *p = der.data();
  ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), it);
  if (v != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return ItemValue(v, it);
}

inline Bytes item_der(const void *v, const ASN1_ITEM *it) {
  unsigned char *out = nullptr;
  const int len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(v), &out, it);
  if (len <= 0) return {};
  Bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

inline std::vector<KatCase> cmp_vectors(const std::string &file) {
  return read_kat(std::string(QUORIX_VECTORS_DIR) + "/cmp/" + file);
}

}  // namespace qtest

#endif
