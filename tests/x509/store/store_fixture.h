// Certificates and lists of tests/vectors/x509_store, owners for the
// store's records, and a verification context of the store's fields.
#ifndef QUORIX_TESTS_X509_STORE_STORE_FIXTURE_H
#define QUORIX_TESTS_X509_STORE_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/internal/x509_vfy.h"
#include "include/korvane/bio.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/per_opener.h"

namespace qtest {

struct StoreFree {
  void operator()(X509_STORE *s) const { X509_STORE_free(s); }
  void operator()(X509 *x) const { X509_free(x); }
  void operator()(X509_CRL *x) const { X509_CRL_free(x); }
  void operator()(X509_OBJECT *x) const { X509_OBJECT_free(x); }
  void operator()(X509_VERIFY_PARAM *x) const { X509_VERIFY_PARAM_free(x); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;
using CertPtr = std::unique_ptr<X509, StoreFree>;
using CrlPtr = std::unique_ptr<X509_CRL, StoreFree>;
using ParamPtr = std::unique_ptr<X509_VERIFY_PARAM, StoreFree>;

inline std::string store_vector(const std::string &name, const std::string &folder = "x509_store") {
  return std::string(QUORIX_VECTORS_DIR) + "/" + folder + "/" + name;
}

inline void *read_first_pem(const std::string &name, d2i_of_void *d2i, const char *type,
                            const std::string &folder = "x509_store") {
  // Files need the opener that the first toolkit call would make.
  (void)krvn::data::implicit_base();
  BIO *in = BIO_new_file(store_vector(name, folder).c_str(), "r");
  if (in == nullptr) return nullptr;
  void *x = PEM_ASN1_read_bio(d2i, type, in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return x;
}

inline CertPtr load_cert(const std::string &name, const std::string &folder = "x509_store") {
  return CertPtr(
      static_cast<X509 *>(read_first_pem(name, reinterpret_cast<d2i_of_void *>(d2i_X509), "CERTIFICATE", folder)));
}

inline CrlPtr load_crl(const std::string &name) {
  return CrlPtr(static_cast<X509_CRL *>(read_first_pem(name, reinterpret_cast<d2i_of_void *>(d2i_X509_CRL), "X509 CRL")));
}

// The fields of a verification context that the store's searches read.
struct SearchContext {
  X509_STORE_CTX ctx{};
  ParamPtr param{X509_VERIFY_PARAM_new()};
  explicit SearchContext(X509_STORE *store) {
    ctx.store = store;
    ctx.param = param.get();
  }
  // Searches at a fixed time: 2024-06-01.
  void at_fixed_time() { X509_VERIFY_PARAM_set_time(param.get(), 1717200000); }
};

inline int cert_count(KORVANE_STACK_OF(X509) *sk) { return sk_X509_num(sk); }

}  // namespace qtest

#endif
