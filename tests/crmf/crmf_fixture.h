// The request-message fixtures (tests/vectors/crmf/): keys, certificates
// and the CRL certtool made, the vector files, owners for what the tests
// make, and the DER of a value.
#ifndef QUORIX_TESTS_CRMF_CRMF_FIXTURE_H
#define QUORIX_TESTS_CRMF_CRMF_FIXTURE_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/crmf.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"

namespace qtest::crmf {

using Bytes = std::vector<unsigned char>;

inline std::string vector_path(const std::string &name) {
  return std::string(QUORIX_VECTORS_DIR) + "/crmf/" + name;
}

inline Bytes fixture(const std::string &name) {
  // A missing file records a test failure but does not stop the test: the bytes come back empty,
  // so callers still have to check what they decode.
  std::ifstream in(vector_path(name), std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<KatCase> vectors(const std::string &name) { return read_kat(vector_path(name)); }

template <class T, void (*Free)(T *)>
struct Deleter {
  // The free function is part of the type, so an owner is built from the pointer alone and cannot
  // be paired with the wrong function.
  void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using Own = std::unique_ptr<T, Deleter<T, Free>>;

using Key = Own<EVP_PKEY, EVP_PKEY_free>;
using Cert = Own<X509, X509_free>;
using Crl = Own<X509_CRL, X509_CRL_free>;
using Msg = Own<KRVN_CRMF_MSG, KRVN_CRMF_MSG_free>;
using Msgs = Own<KRVN_CRMF_MSGS, KRVN_CRMF_MSGS_free>;

// Decodes der with a d2i function.
template <class T>
T *decoded(T *(*d2i)(T **, const unsigned char **, long), const Bytes &der) {
  // A d2i function moves the pointer it is given past what it read, so it gets a copy. Bytes left
  // over after the value are not reported.
  const unsigned char *p = der.data();
  return d2i(nullptr, &p, static_cast<long>(der.size()));
}

inline Key key(const std::string &name) { return Key(decoded(d2i_AutoPrivateKey, fixture(name))); }
inline Cert cert(const std::string &name) { return Cert(decoded(d2i_X509, fixture(name))); }
inline Crl crl(const std::string &name) { return Crl(decoded(d2i_X509_CRL, fixture(name))); }

template <class T>
Bytes der_of(const T *v, int (*i2d)(const T *, unsigned char **)) {
  // The first call has no buffer and returns the length; the second writes and moves p, which is
  // why out keeps its own start. An encoding that fails or has no length gives an empty result.
  const int n = i2d(v, nullptr);
  if (n <= 0) return {};
  Bytes out(static_cast<size_t>(n));
  unsigned char *p = out.data();
  i2d(v, &p);
  return out;
}

}  // namespace qtest::crmf

#endif
