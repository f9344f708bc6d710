// What the client key-exchange tests share: a client connection on a real
// context with a session and a pending suite, the keys and certificates of
// tests/vectors/ssl/clnt_kex/, message bodies as bytes, and the one alert
// and reason a refusal leaves.
#ifndef QUORIX_TESTS_SSL_CLNT_KEX_CLNT_KEX_FIXTURE_H
#define QUORIX_TESTS_SSL_CLNT_KEX_CLNT_KEX_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/err.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/statem.h"
#include "tests/ssl/ssl_fixture.h"

namespace qtest::clnt_kex {

using Bytes = std::vector<unsigned char>;

template <class T, void (*F)(T *)>
struct Free {
  void operator()(T *p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Free<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;

inline std::string fixture(const std::string &name) { return QUORIX_VECTORS_DIR "/ssl/clnt_kex/" + name; }

inline X509 *read_cert(const std::string &name) {
  BioPtr b(BIO_new_file(fixture(name).c_str(), "r"));
  return b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr;
}
inline EVP_PKEY *read_key(const std::string &name) {
  BioPtr b(BIO_new_file(fixture(name).c_str(), "r"));
  return b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr;
}
inline Bytes der_of(X509 *x) {
  unsigned char *p = nullptr;
  const int n = i2d_X509(x, &p);
  Bytes out(p, p + (n > 0 ? n : 0));
  KRVN_free(p);
  return out;
}

// Big-endian length prefixes around a body.
inline Bytes prefixed(size_t width, const Bytes &body) {
  Bytes out;
  for (size_t i = width; i > 0; i--) out.push_back(static_cast<unsigned char>(body.size() >> (8 * (i - 1))));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A client connection with a fresh session, the pending suite and version
// set as a ServerHello would leave them.
class Client : public RealConnection {
 public:
  Client(const SSL_METHOD *method, int version, const char *suite) : RealConnection(method, version, suite) {
    get()->client_version = version;
  }
};

// Runs a processing function over a body.
template <class F>
int process(F f, Client &c, const Bytes &body) {
  PACKET pkt;
  EXPECT_EQ(packet_buf_init(&pkt, body.data(), body.size()), 1);
  return f(c.get(), &pkt);
}

// Runs a construction function; the body it wrote, or nothing when it
// failed (*result tells).
template <class F>
Bytes construct(F f, Client &c, int *result) {
  BUF_MEM *buf = BUF_MEM_new();
  WPACKET pkt;
  Bytes out;
  EXPECT_EQ(wpacket_init(&pkt, buf), 1);
  *result = f(c.get(), &pkt);
  size_t written = 0;
  if (*result == KRVN_CONSTRUCT_SUCCESS && wpacket_get_total_written(&pkt, &written) && wpacket_finish(&pkt))
    out.assign(reinterpret_cast<unsigned char *>(buf->data), reinterpret_cast<unsigned char *>(buf->data) + written);
  else
    wpacket_cleanup(&pkt);
  BUF_MEM_free(buf);
  return out;
}

// The reason of the last error queued (the queue is emptied).
inline int last_reason() {
  const unsigned long e = ERR_peek_last_error();
  ERR_clear_error();
  return ERR_GET_REASON(e);
}

// Whether the queue holds an error of the TLS library with this reason
// (the queue is emptied).
inline bool queued(int reason) {
  bool found = false;
  while (const unsigned long e = ERR_get_error()) found = found || (ERR_GET_LIB(e) == ERR_LIB_SSL && ERR_GET_REASON(e) == reason);
  return found;
}

}  // namespace qtest::clnt_kex

#endif
