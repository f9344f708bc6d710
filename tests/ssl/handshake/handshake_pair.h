// A client and a server of our own over one BIO pair, stepped in turn in
// one thread until both have finished the handshake or one has failed.
#ifndef QUORIX_TESTS_SSL_HANDSHAKE_HANDSHAKE_PAIR_H
#define QUORIX_TESTS_SSL_HANDSHAKE_HANDSHAKE_PAIR_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/ssl_ctrl.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/pem.h"
#include "include/korvane/ssl.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509_vfy.h"

namespace qtest::hs {

template <class T, void (*F)(T *)>
struct Free {
  void operator()(T *p) const { F(p); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, Free<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Free<SSL, SSL_free>>;
using SessPtr = std::unique_ptr<SSL_SESSION, Free<SSL_SESSION, SSL_SESSION_free>>;
using X509Ptr = std::unique_ptr<X509, Free<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;

inline std::string vector_path(const std::string &rel) { return QUORIX_VECTORS_DIR "/ssl/" + rel; }

inline X509 *read_cert(const std::string &rel) {
  BioPtr b(BIO_new_file(vector_path(rel).c_str(), "r"));
  return b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr;
}
inline EVP_PKEY *read_key(const std::string &rel) {
  BioPtr b(BIO_new_file(vector_path(rel).c_str(), "r"));
  return b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr;
}

inline std::vector<unsigned char> der_of(X509 *x) {
  unsigned char *p = nullptr;
  const int n = i2d_X509(x, &p);
  std::vector<unsigned char> out(p, p + (n > 0 ? n : 0));
  KRVN_free(p);
  return out;
}

// A certificate and its key on a context; its certificate also trusted on
// another context, so that the peer verifies it.
inline bool use_cert(SSL_CTX *ctx, const std::string &cert, const std::string &key) {
  X509Ptr x(read_cert(cert));
  KeyPtr k(read_key(key));
  return x && k && SSL_CTX_use_certificate(ctx, x.get()) == 1 && SSL_CTX_use_PrivateKey(ctx, k.get()) == 1;
}
inline bool trust(SSL_CTX *ctx, const std::string &cert) {
  X509Ptr x(read_cert(cert));
  return x && X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), x.get()) == 1;
}

inline long ctx_control(SSL_CTX *ctx, int cmd, long larg, void *parg = nullptr) {
  return SSL_CTX_control(ctx, cmd, larg, parg);
}
inline bool set_version(SSL_CTX *ctx, int version) {
  namespace c = krvn::ssl::ctrl;
  return ctx_control(ctx, c::SET_MIN_PROTO_VERSION, version) == 1 &&
         ctx_control(ctx, c::SET_MAX_PROTO_VERSION, version) == 1;
}
inline bool set_groups(SSL_CTX *ctx, const char *groups) {
  return ctx_control(ctx, krvn::ssl::ctrl::SET_GROUPS_LIST, 0, const_cast<char *>(groups)) == 1;
}

// Everything the error queue holds, for a failure message.
inline std::string drain_errors() {
  std::string out;
  uint32_t e;
  char buf[256];
  while ((e = ERR_get_error()) != 0) {
    ERR_error_string_n(e, buf, sizeof buf);
    out += buf;
    out += '\n';
  }
  return out;
}

class Pair {
 public:
  Pair(SSL_CTX *client_ctx, SSL_CTX *server_ctx, SSL_SESSION *resume = nullptr)
      : client_(SSL_new(client_ctx)), server_(SSL_new(server_ctx)) {
    BIO *cb = nullptr, *sb = nullptr;
    EXPECT_EQ(BIO_new_bio_pair(&cb, 0, &sb, 0), 1);
    SSL_set_bio(client_.get(), cb, cb);
    SSL_set_bio(server_.get(), sb, sb);
    SSL_set_connect_state(client_.get());
    SSL_set_accept_state(server_.get());
    if (resume != nullptr) {
      EXPECT_EQ(SSL_set_session(client_.get(), resume), 1);
    }
  }
  SSL *client() const { return client_.get(); }
  SSL *server() const { return server_.get(); }

  // Both sides step until both are done; a failure names the side and its
  // errors.
  ::testing::AssertionResult handshake() {
    bool cdone = false, sdone = false;
    for (int round = 0; round < 64 && !(cdone && sdone); round++) {
      if (!cdone && !step(client_.get(), cdone)) return ::testing::AssertionFailure() << "client: " << drain_errors();
      if (!sdone && !step(server_.get(), sdone)) return ::testing::AssertionFailure() << "server: " << drain_errors();
    }
    if (!(cdone && sdone)) return ::testing::AssertionFailure() << "no progress";
    return ::testing::AssertionSuccess();
  }

  // A message each way, read whole on the other side.
  ::testing::AssertionResult exchange() {
    if (!one_way(client_.get(), server_.get(), "ping from the client")) return ::testing::AssertionFailure() << "client to server: " << drain_errors();
    if (!one_way(server_.get(), client_.get(), "pong from the server")) return ::testing::AssertionFailure() << "server to client: " << drain_errors();
    return ::testing::AssertionSuccess();
  }

  // Both sides send close_notify: a connection freed without it marks its
  // session unfit for resumption.
  void shut_down() {
    for (SSL *s : {client_.get(), server_.get()}) EXPECT_GE(SSL_shutdown(s), 0);
  }

  // The client's session after the handshake; in TLS 1.3 the ticket comes
  // after it, so the client reads (and finds nothing more) first.
  SSL_SESSION *client_session() {
    unsigned char buf[16];
    (void)SSL_read(client_.get(), buf, sizeof buf);
    return SSL_get1_session(client_.get());
  }

 private:
  static bool step(SSL *s, bool &done) {
    const int r = SSL_do_handshake(s);
    if (r == 1) {
      done = true;
      return true;
    }
    const int e = SSL_get_error_kind(s, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }
  static bool one_way(SSL *from, SSL *to, const std::string &msg) {
    if (SSL_write(from, msg.data(), static_cast<int>(msg.size())) != static_cast<int>(msg.size())) return false;
    std::string got;
    char buf[64];
    for (int i = 0; i < 8 && got.size() < msg.size(); i++) {
      const int n = SSL_read(to, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<size_t>(n));
      } else if (SSL_get_error_kind(to, n) != SSL_ERROR_WANT_READ) {
        return false;
      }
    }
    return got == msg;
  }

  SslPtr client_, server_;
};

}  // namespace qtest::hs

#endif
