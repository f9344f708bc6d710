// What the resource tests share: the vector folder, a value built from
// configuration text by its method, and an owner that frees it.
#ifndef QUORIX_TESTS_X509V3_RESOURCES_RESOURCE_TEXT_H
#define QUORIX_TESTS_X509V3_RESOURCES_RESOURCE_TEXT_H

#include <string>

#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509v3.h"
#include "tests/support/kat_file.h"
#include "tests/x509v3/ext_text.h"

namespace qtest {

// Ends in a slash, so callers append a bare file name.
inline const std::string kResourceDir = std::string(QUORIX_VECTORS_DIR) + "/x509v3_resources/";

// Null means either that the list did not parse or that the method refused it. The caller owns the
// result.
inline void *resource_from_text(const X509V3_EXT_METHOD *m, const std::string &text) {
  ConfList values(X509V3_parse_list(text.c_str()));
  if (!values) return nullptr;
  return m->v2i(m, nullptr, values.get());
}

// Owns v and frees it through the item of m, so v must be null or a value of that method's type.
// Copying is disabled because two owners would free it twice.
struct ResourceValue {
  const X509V3_EXT_METHOD *m;
  void *v;
  ResourceValue(const X509V3_EXT_METHOD *method, void *value) : m(method), v(value) {}
  ResourceValue(const ResourceValue &) = delete;
  ResourceValue &operator=(const ResourceValue &) = delete;
  ~ResourceValue() { ASN1_item_free(static_cast<ASN1_VALUE *>(v), m->item()); }
  // With out null the encoder allocates the buffer, which is freed here once its hex is taken.
  std::string der() const {
    unsigned char *out = nullptr;
    const int n = ASN1_item_i2d(static_cast<ASN1_VALUE *>(v), &out, m->item());
    std::string h = n > 0 ? hex(out, static_cast<size_t>(n)) : "<none>";
    KRVN_free(out);
    return h;
  }
  int canonical() const {
    return m->nid == 290 ? X509v3_addr_is_canonical(static_cast<IPAddrBlocks *>(v))
                             : X509v3_asid_is_canonical(static_cast<ASIdentifiers *>(v));
  }
};

}  // namespace qtest

#endif
