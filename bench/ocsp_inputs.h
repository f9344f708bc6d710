// The status responses the host and target benchmarks verify: the
// independent responder's basic responses of tests/vectors/ocsp, and the
// CA that issued their signers.
#ifndef QUORIX_BENCH_OCSP_INPUTS_H
#define QUORIX_BENCH_OCSP_INPUTS_H

#include <fstream>
#include <string>
#include <vector>

#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"

namespace oinputs {

// The DER of the named case of verify_responses.txt; empty when missing.
inline std::vector<unsigned char> basic_der(const std::string &name) {
  std::ifstream in(QUORIX_VECTORS_DIR "/ocsp/verify_responses.txt");
  std::vector<unsigned char> out;
  bool mine = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Name = ", 0) == 0) mine = line.substr(7) == name;
    if (!mine || line.rfind("Der = ", 0) != 0) continue;
    for (size_t i = 6; i + 1 < line.size(); i += 2)
      out.push_back(static_cast<unsigned char>(std::stoi(line.substr(i, 2), nullptr, 16)));
    break;
  }
  return out;
}

inline OCSP_BASICRESP *decoded_basic(const std::string &name) {
  const std::vector<unsigned char> der = basic_der(name);
  const unsigned char *p = der.data();
  return der.empty() ? nullptr : d2i_OCSP_BASICRESP(nullptr, &p, static_cast<long>(der.size()));
}

inline std::vector<unsigned char> ca_der() {
  std::ifstream in(QUORIX_VECTORS_DIR "/ocsp/ca_cert.der", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A store that trusts the CA; null on failure.
inline X509_STORE *ca_store() {
  const std::vector<unsigned char> der = ca_der();
  const unsigned char *p = der.data();
  X509 *ca = der.empty() ? nullptr : d2i_X509(nullptr, &p, static_cast<long>(der.size()));
  X509_STORE *store = ca != nullptr ? X509_STORE_new() : nullptr;
  if (store != nullptr && X509_STORE_add_cert(store, ca) != 1) {
    X509_STORE_free(store);
    store = nullptr;
  }
  X509_free(ca);
  return store;
}

}  // namespace oinputs

#endif
