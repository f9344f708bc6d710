// The signed messages the host and target benchmarks verify: the RSA-2048
// and P-256 signers of tests/vectors/cms/signing, content of a given
// length, and the message as a receiver reads it (signed attributes, the
// signer's certificate inside).
#ifndef QUORIX_BENCH_CMS_INPUTS_H
#define QUORIX_BENCH_CMS_INPUTS_H

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/cms.h"
#include "include/korvane/crypto.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

namespace cinputs {

inline constexpr size_t kShort = 1024;
inline constexpr size_t kLong = 1024 * 1024;

// A file under tests/vectors/cms/signing; empty when missing.
inline std::vector<unsigned char> signing_file(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR "/cms/signing/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A signer ("rsa" or "p256"): its certificate and key, each null when
// missing.
struct Signer {
  X509 *cert = nullptr;
  EVP_PKEY *key = nullptr;
  explicit Signer(const std::string &name) {
    const std::vector<unsigned char> c = signing_file(name + "_cert.der"), k = signing_file(name + "_key.der");
    const unsigned char *p = c.data();
    if (!c.empty()) cert = d2i_X509(nullptr, &p, static_cast<long>(c.size()));
    p = k.data();
    if (!k.empty()) key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(k.size()));
  }
  ~Signer() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  Signer(const Signer &) = delete;
  Signer &operator=(const Signer &) = delete;
};

inline std::vector<unsigned char> content(size_t len) {
  std::vector<unsigned char> c(len);
  for (size_t i = 0; i < len; ++i) c[i] = static_cast<unsigned char>(i * 0x9D + 0x5A);
  return c;
}

// The message s signs over c, as DER; empty on failure.
inline std::vector<unsigned char> signed_der(const Signer &s, const std::vector<unsigned char> &c, bool detached) {
  BIO *in = BIO_new_mem_buf(c.data(), static_cast<int>(c.size()));
  CMS_ContentInfo *ci = in != nullptr && s.key != nullptr
                            ? CMS_sign(s.cert, s.key, nullptr, in, CMS_BINARY | (detached ? CMS_DETACHED : 0))
                            : nullptr;
  unsigned char *der = nullptr;
  const int len = ci != nullptr ? i2d_CMS_ContentInfo(ci, &der) : 0;
  std::vector<unsigned char> out(der, der + (len > 0 ? len : 0));
  KRVN_free(der);
  CMS_ContentInfo_free(ci);
  BIO_free(in);
  return out;
}

inline CMS_ContentInfo *decoded(const std::vector<unsigned char> &der) {
  const unsigned char *p = der.data();
  return der.empty() ? nullptr : d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size()));
}

// A store that trusts the signer's own certificate; null on failure.
inline X509_STORE *store_of(const Signer &s) {
  X509_STORE *store = s.cert != nullptr ? X509_STORE_new() : nullptr;
  if (store != nullptr && X509_STORE_add_cert(store, s.cert) != 1) {
    X509_STORE_free(store);
    store = nullptr;
  }
  return store;
}

}  // namespace cinputs

#endif
