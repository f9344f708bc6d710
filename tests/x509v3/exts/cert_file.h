// The certtool-made certificates of the extension vectors.
#ifndef QUORIX_TESTS_X509V3_EXTS_CERT_FILE_H
#define QUORIX_TESTS_X509V3_EXTS_CERT_FILE_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include/korvane/x509.h"
#include "tests/x509v3/ext_text.h"

namespace qtest {

// Reads a DER certificate whole into memory and returns it in an owning Cert, which is empty when
// the bytes do not parse, so callers check it before use.
inline const std::string kExtVectors = std::string(QUORIX_VECTORS_DIR) + "/x509v3_exts/";

inline Cert load_cert(const std::string &name, const std::string &dir = kExtVectors) {
  std::ifstream in(dir + name, std::ios::binary);
  const std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  // d2i_X509 moves the pointer it is given, so it gets a separate one.
  const unsigned char *p = der.data();
  return Cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

}  // namespace qtest

#endif
