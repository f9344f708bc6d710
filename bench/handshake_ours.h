// Our side of the handshake benchmarks, on the host beside GnuTLS and on
// the target alone: a protocol configuration, a connection end behind a
// small interface, our contexts and connections made from a
// configuration, and the loop that steps two ends through a handshake in
// one thread.
#ifndef QUORIX_BENCH_HANDSHAKE_OURS_H
#define QUORIX_BENCH_HANDSHAKE_OURS_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/ssl_ctrl.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "include/korvane/x509_vfy.h"

namespace hbench {

inline std::string vector_path(const char *rel) { return std::string(QUORIX_VECTORS_DIR "/ssl/") + rel; }

// A self-signed server certificate (CN server.test) and its key; the
// client trusts the certificate itself.
struct Credential {
  const char *cert;
  const char *key;
};
inline constexpr Credential kEcdsaP256 = {"clnt_kex/ec_cert.pem", "clnt_kex/ec_key.pem"};
inline constexpr Credential kRsa2048 = {"clnt_kex/rsa_cert.pem", "clnt_kex/rsa_key.pem"};

// One protocol configuration, said both ways. Version 0 leaves the range
// open; an empty string leaves that setting at its default.
struct Config {
  const char *name;
  bool datagram;
  int version;
  const char *suites;      // our TLS 1.3 suites
  const char *cipher_list; // our TLS 1.2 and DTLS suites
  const char *groups;
  Credential cred;
  const char *gnutls_priority;
  // The signature scheme both sides are held to, where the row pins one
  // (our list; GnuTLS's priority string names the same).
  const char *sigalgs = "";
};

// A connection end, ours or GnuTLS's.
class End {
 public:
  virtual ~End() = default;
  // 1 when the handshake is done, 0 when it waits for the peer, -1 when it
  // failed.
  virtual int step() = 0;
  virtual bool resumed() const = 0;
  virtual bool write(const unsigned char *p, size_t n) = 0;
  // Bytes read, 0 when nothing waits, -1 on failure.
  virtual long read(unsigned char *p, size_t n) = 0;
};

// Both ends step in turn until both are done; false when one fails or
// nothing moves any more.
inline bool handshake(End &client, End &server) {
  int c = 0, s = 0;
  for (int round = 0; round < 64; ++round) {
    if (c == 0 && (c = client.step()) < 0) return false;
    if (s == 0 && (s = server.step()) < 0) return false;
    if (c == 1 && s == 1) return true;
  }
  return false;
}

// `total` bytes from one end to the other in writes of `chunk` bytes,
// each read whole before the next is written.
inline bool send_through(End &from, End &to, std::vector<unsigned char> &buf, size_t chunk, size_t total) {
  std::vector<unsigned char> back(chunk);
  for (size_t done = 0; done < total; done += chunk) {
    if (!from.write(buf.data(), chunk)) return false;
    for (size_t got = 0; got < chunk;) {
      const long n = to.read(back.data() + got, chunk - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
  }
  return true;
}

// The reason a failed row gives: our first queued error, if any.
inline std::string failure(const char *what) {
  std::string out = what;
  char buf[256];
  if (const unsigned long e = ERR_get_error(); e != 0) {
    ERR_error_string_n(e, buf, sizeof buf);
    out += std::string(": ") + buf;
  }
  ERR_clear_error();
  return out;
}

template <class T, void (*F)(T *)>
struct Free {
  void operator()(T *p) const { F(p); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, Free<SSL_CTX, SSL_CTX_free>>;
using SessPtr = std::unique_ptr<SSL_SESSION, Free<SSL_SESSION, SSL_SESSION_free>>;

inline bool configure(SSL_CTX *ctx, const Config &c) {
  namespace k = krvn::ssl::ctrl;
  return (c.version == 0 || (SSL_CTX_control(ctx, k::SET_MIN_PROTO_VERSION, c.version, nullptr) == 1 &&
                             SSL_CTX_control(ctx, k::SET_MAX_PROTO_VERSION, c.version, nullptr) == 1)) &&
         (*c.suites == '\0' || SSL_CTX_set_ciphersuites(ctx, c.suites) == 1) &&
         (*c.cipher_list == '\0' || SSL_CTX_set_cipher_list(ctx, c.cipher_list) == 1) &&
         (*c.groups == '\0' || SSL_CTX_control(ctx, k::SET_GROUPS_LIST, 0, const_cast<char *>(c.groups)) == 1) &&
         (*c.sigalgs == '\0' || SSL_CTX_control(ctx, k::SET_SIGALGS_LIST, 0, const_cast<char *>(c.sigalgs)) == 1);
}

// Our server's context with the credential; it sends two TLS 1.3
// tickets a handshake, its default and GnuTLS's.
inline SSL_CTX *our_server_ctx(const Config &c) {
  CtxPtr ctx(SSL_CTX_new(c.datagram ? DTLS_any_version_server_method() : TLS_any_version_server_method()));
  if (!ctx || !configure(ctx.get(), c) ||
      SSL_CTX_use_certificate_file(ctx.get(), vector_path(c.cred.cert).c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx.get(), vector_path(c.cred.key).c_str(), SSL_FILETYPE_PEM) != 1)
    return nullptr;
  return ctx.release();
}

// Our client's context: it verifies the server's certificate.
inline SSL_CTX *our_client_ctx(const Config &c) {
  CtxPtr ctx(SSL_CTX_new(c.datagram ? DTLS_any_version_client_method() : TLS_any_version_client_method()));
  if (!ctx || !configure(ctx.get(), c) || SSL_CTX_load_verify_file(ctx.get(), vector_path(c.cred.cert).c_str()) != 1)
    return nullptr;
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  return ctx.release();
}

// Our connection over `bio` (which it takes); in a datagram connection
// the MTU is set, not queried.
class OurEnd : public End {
 public:
  OurEnd(SSL_CTX *ctx, bool server, BIO *bio, SSL_SESSION *resume = nullptr, long mtu = 0) : ssl_(SSL_new(ctx)) {
    if (ssl_ == nullptr) {
      BIO_free(bio);
      return;
    }
    SSL_set_bio(ssl_, bio, bio);
    if (server)
      SSL_set_accept_state(ssl_);
    else
      SSL_set_connect_state(ssl_);
    if (resume != nullptr) SSL_set_session(ssl_, resume);
    if (mtu != 0) {
      SSL_set_options(ssl_, SSL_OP_NO_QUERY_MTU);
      SSL_control(ssl_, SSL_CTRL_SET_MTU, mtu, nullptr);
    }
  }
  ~OurEnd() override {
    // Both close_notify flags set, so that freeing keeps the session
    // resumable without a shutdown exchange.
    if (ssl_ != nullptr) SSL_set_shutdown_flags(ssl_, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
    SSL_free(ssl_);
  }
  SSL *ssl() const { return ssl_; }
  int step() override {
    if (ssl_ == nullptr) return -1;
    const int r = SSL_do_handshake(ssl_);
    return r == 1 ? 1 : waiting(r) ? 0 : -1;
  }
  bool resumed() const override { return SSL_session_reused(ssl_) == 1; }
  bool write(const unsigned char *p, size_t n) override {
    size_t w = 0;
    return SSL_write_ex(ssl_, p, n, &w) == 1 && w == n;
  }
  long read(unsigned char *p, size_t n) override {
    size_t got = 0;
    const int r = SSL_read_ex(ssl_, p, n, &got);
    if (r == 1) return static_cast<long>(got);
    return waiting(r) ? 0 : -1;
  }
  // The client's session once the server's ticket has been read.
  SSL_SESSION *session() {
    unsigned char b[16];
    (void)read(b, sizeof b);
    return SSL_get1_session(ssl_);
  }

 private:
  bool waiting(int r) const {
    const int e = SSL_get_error_kind(ssl_, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }
  SSL *ssl_;
};

// A new pair of linked BIOs: datagrams or a stream with room for a whole
// record each way.
inline bool new_bio_pair(bool datagram, BIO **a, BIO **b) {
  return (datagram ? BIO_new_bio_dgram_pair(a, 0, b, 0) : BIO_new_bio_pair(a, 1 << 16, b, 1 << 16)) == 1;
}

}  // namespace hbench

#endif
