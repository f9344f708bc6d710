// Small helpers for the extension tests: name/value lists as one text,
// what a printer wrote, and owners of the records the tests build.
#ifndef QUORIX_TESTS_X509V3_EXT_TEXT_H
#define QUORIX_TESTS_X509V3_EXT_TEXT_H

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/x509v3.h"

namespace qtest {

// "name=value" per pair ("name" without value, "=value" without name),
// joined by " | "; "<null>" for no list.
inline std::string pairs_text(const KORVANE_STACK_OF(CONF_VALUE) *list) {
  if (list == nullptr) return "<null>";
  std::string out;
  for (int i = 0; i < sk_CONF_VALUE_num(list); ++i) {
    const CONF_VALUE *v = sk_CONF_VALUE_value(list, i);
    if (i > 0) out += " | ";
    if (v->name != nullptr) out += v->name;
    if (v->value != nullptr) out += std::string("=") + v->value;
  }
  return out;
}

struct ConfListFree {
  void operator()(KORVANE_STACK_OF(CONF_VALUE) *l) const {
    sk_CONF_VALUE_pop_free(l, X509V3_conf_free);
  }
};
using ConfList = std::unique_ptr<KORVANE_STACK_OF(CONF_VALUE), ConfListFree>;

// What f wrote to a memory stream.
template <typename F>
std::string printed(F f) {
  BIO *b = BIO_new(BIO_s_mem());
  f(b);
  char *data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  std::string s(data, n > 0 ? static_cast<size_t>(n) : 0);
  BIO_free(b);
  return s;
}

struct GenFree {
  void operator()(GENERAL_NAME *g) const { GENERAL_NAME_free(g); }
};
using Gen = std::unique_ptr<GENERAL_NAME, GenFree>;
struct GensFree {
  void operator()(GENERAL_NAMES *g) const { GENERAL_NAMES_free(g); }
};
using Gens = std::unique_ptr<GENERAL_NAMES, GensFree>;
struct X509Free {
  void operator()(X509 *x) const { X509_free(x); }
};
using Cert = std::unique_ptr<X509, X509Free>;
struct ExtFree {
  void operator()(X509_EXTENSION *e) const { X509_EXTENSION_free(e); }
};
using Ext = std::unique_ptr<X509_EXTENSION, ExtFree>;

}  // namespace qtest

#endif
