// Owners for the status-message records, the credentials certtool made,
// the DER any item encodes to, and the reason of the newest OCSP error.
#ifndef QUORIX_TESTS_OCSP_OCSP_FIXTURE_H
#define QUORIX_TESTS_OCSP_OCSP_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "include/internal/ocsp.h"
#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"
#include "tests/x509/cert/cert_fixture.h"

namespace qtest {

template <class T, void (*Free)(T *)>
struct FreeWith {
  void operator()(T *p) const { Free(p); }
};
template <class T, void (*Free)(T *)>
using OwnedBy = std::unique_ptr<T, FreeWith<T, Free>>;

using CertIdPtr = OwnedBy<OCSP_CERTID, OCSP_CERTID_free>;
using RequestPtr = OwnedBy<OCSP_REQUEST, OCSP_REQUEST_free>;
using ResponsePtr = OwnedBy<OCSP_RESPONSE, OCSP_RESPONSE_free>;
using BasicPtr = OwnedBy<OCSP_BASICRESP, OCSP_BASICRESP_free>;
using RespIdPtr = OwnedBy<OCSP_RESPID, OCSP_RESPID_free>;
using OneReqPtr = OwnedBy<OCSP_ONEREQ, OCSP_ONEREQ_free>;
using TimePtr = OwnedBy<ASN1_TIME, ASN1_TIME_free>;

// The DER of any value of item it; empty on failure.
inline Bytes item_der(const void *value, const ASN1_ITEM *it) {
  unsigned char *out = nullptr;
  const int len = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(value), &out, it);
  if (len <= 0) return {};
  Bytes b(out, out + len);
  KRVN_free(out);
  return b;
}

inline Pkey load_ocsp_key(const std::string &name) {
  const Bytes der = read_vector("ocsp/" + name + "_key.der");
  const unsigned char *p = der.data();
  return Pkey(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

inline CertPtr load_ocsp_cert(const std::string &name) { return load_cert("ocsp/" + name + "_cert.der"); }

// The reason of the newest error when it is the status library's, else 0.
inline int last_ocsp_reason() {
  const unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == ERR_LIB_OCSP ? ERR_GET_REASON(e) : 0;
}

inline Bytes octets(const ASN1_STRING *s) {
  if (s == nullptr) return {};
  const unsigned char *p = ASN1_STRING_get0_data(s);
  return Bytes(p, p + ASN1_STRING_length(s));
}

inline void write_file(const std::string &path, const Bytes &b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<long>(b.size()));
}

// A command's output with its error output, and its exit status.
inline std::string run_command(const std::string &cmd, int *rc) {
  FILE *peer = popen((cmd + " 2>&1").c_str(), "r");
  std::string out;
  *rc = -1;
  if (peer == nullptr) return out;
  for (int ch; (ch = std::fgetc(peer)) != EOF;) out += static_cast<char>(ch);
  *rc = pclose(peer);
  return out;
}

}  // namespace qtest

#endif
