// What the PFX tests share: files read and written, owners of the objects.
#ifndef QUORIX_TESTS_PKCS12_PFX_PFX_SUPPORT_H
#define QUORIX_TESTS_PKCS12_PFX_PFX_SUPPORT_H

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/pem.h"
#include "include/korvane/pkcs12.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"

namespace qtest::p12 {

// Loads test certificates, keys and PKCS#12 files from the vector directory and converts files to
// and from DER. from_der, pem_cert and pem_key return raw pointers that the caller owns and that
// are null when decoding fails, so tests put them straight into an owner such as Pfx. A file that
// cannot be opened throws KatError instead.
struct Pkcs12Free {
  void operator()(PKCS12 *p) const { PKCS12_free(p); }
};
using Pfx = std::unique_ptr<PKCS12, Pkcs12Free>;

inline std::string vector_file(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/pkcs12/" + name, std::ios::binary);
  if (!in) throw KatError("cannot open " + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline PKCS12 *from_der(const std::string &der) {
  // Decoding advances the pointer it is given, so it gets a local one.
  const auto *p = reinterpret_cast<const unsigned char *>(der.data());
  return d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
}

inline std::string to_der(const PKCS12 *p12) {
  unsigned char *out = nullptr;
  const int n = i2d_PKCS12(p12, &out);
  // A failed encoding gives a negative n, which would become a huge size_t; it yields an empty
  // string instead.
  std::string s(reinterpret_cast<char *>(out), n > 0 ? static_cast<size_t>(n) : 0);
  KRVN_free(out);
  return s;
}

inline X509 *pem_cert(const std::string &name) {
  const std::string pem = vector_file(name);
  // The BIO reads pem's memory in place, so pem must outlive it.
  BIO *b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509 *x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
  BIO_free(b);
  return x;
}

inline EVP_PKEY *pem_key(const std::string &name) {
  const std::string pem = vector_file(name);
  BIO *b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY *k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
  BIO_free(b);
  return k;
}

}  // namespace qtest::p12

#endif
