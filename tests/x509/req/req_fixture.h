// Requests and keys read from the vector files, and owners for them.
#ifndef QUORIX_TESTS_X509_REQ_REQ_FIXTURE_H
#define QUORIX_TESTS_X509_REQ_REQ_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/internal/x509_req.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509/cert/cert_fixture.h"

namespace qtest {

struct ReqFree {
  void operator()(X509_REQ *r) const { X509_REQ_free(r); }
};
using ReqPtr = std::unique_ptr<X509_REQ, ReqFree>;

// The decoder moves p past what it consumed, so p must end at the last byte plus one; trailing
// bytes are reported as a test failure, yet the request is still returned. Undecodable input gives
// a null owner, which callers assert on.
inline ReqPtr decode_req(const Bytes &der) {
  const unsigned char *p = der.data();
  ReqPtr r(d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size())));
  if (r != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return r;
}

inline ReqPtr load_req(const std::string &name) { return decode_req(read_vector("x509_req/" + name)); }

inline Bytes req_der(const X509_REQ *r) { return der_with(i2d_X509_REQ, r); }

// The key type is worked out from the DER itself, so RSA and Ed25519 files load alike; a failed
// decode gives a null owner.
inline Pkey load_key(const std::string &name) {
  const Bytes der = read_vector("x509_req/" + name);
  const unsigned char *p = der.data();
  return Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

}  // namespace qtest

#endif
