// Messages, certificates and keys read from the vector files, owners for
// them and the DER they encode to.
#ifndef QUORIX_TESTS_PKCS7_PK7_FIXTURE_H
#define QUORIX_TESTS_PKCS7_PK7_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pkcs7.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"
#include "tests/support/mem_bio.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509/cert/cert_fixture.h"

namespace qtest {

struct P7Free {
  void operator()(PKCS7 *p) const { PKCS7_free(p); }
};
using P7Ptr = std::unique_ptr<PKCS7, P7Free>;

inline P7Ptr decode_p7(const Bytes &der) {
  const unsigned char *p = der.data();
  P7Ptr m(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
  if (m != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return m;
}

inline P7Ptr load_p7(const std::string &name) { return decode_p7(read_vector(name)); }

inline Bytes p7_der(const PKCS7 *m) { return der_with(i2d_PKCS7, m); }

inline Bytes octets(const ASN1_OCTET_STRING *s) {
  if (s == nullptr) return {};
  const unsigned char *p = ASN1_STRING_get0_data(s);
  return Bytes(p, p + ASN1_STRING_length(s));
}

inline Bytes text_bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// The key certtool made for the signer certificate.
inline Pkey load_key(const std::string &name) {
  const Bytes der = read_vector(name);
  const unsigned char *p = der.data();
  return Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// The reason of the newest error of the message library, 0 when the
// newest error is of another library or there is none.
inline int last_pkcs7_reason() {
  const unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == ERR_LIB_PKCS7 ? ERR_GET_REASON(e) : 0;
}

}  // namespace qtest

#endif
