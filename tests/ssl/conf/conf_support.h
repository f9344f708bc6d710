// What the configuration-command tests share: the vector folder as the
// volume "Vectors:", a made context with a connection on it, owning
// pointers, and the text of a cipher list.
#ifndef QUORIX_TESTS_SSL_CONF_CONF_SUPPORT_H
#define QUORIX_TESTS_SSL_CONF_CONF_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/internal/ssl_ctrl.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "platform/dos/dos.h"
#include "ssl/ssl_local.h"

namespace qtest::conf {

template <class T, void (*F)(T *)>
struct Free {
  void operator()(T *p) const { F(p); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, Free<SSL_CTX, SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, Free<SSL, SSL_free>>;
using CctxPtr = std::unique_ptr<SSL_CONF_CTX, Free<SSL_CONF_CTX, SSL_CONF_CTX_free>>;

inline std::string cipher_names(KORVANE_STACK_OF(SSL_CIPHER) * sk) {
  std::string out;
  for (int i = 0; i < sk_SSL_CIPHER_num(sk); i++) {
    if (i != 0) out += ':';
    out += SSL_CIPHER_get_name(sk_SSL_CIPHER_value(sk, i));
  }
  return out;
}

class ConfCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qx_dos_set_volumes("Vectors=" QUORIX_VECTORS_DIR "/");
    ERR_clear_error();
    cctx_.reset(SSL_CONF_CTX_new());
    ASSERT_NE(cctx_, nullptr);
  }
  void TearDown() override {
    cctx_.reset();
    ssl_.reset();
    ctx_.reset();
    qx_dos_set_volumes(nullptr);
    ERR_clear_error();
  }
  // A context, and a connection on it unless with_ssl is false.
  void make(const SSL_METHOD *meth, bool with_ssl = true) {
    ctx_.reset(SSL_CTX_new(meth));
    ASSERT_NE(ctx_, nullptr);
    if (!with_ssl) return;
    ssl_.reset(SSL_new(ctx_.get()));
    ASSERT_NE(ssl_, nullptr);
  }
  SSL_CONNECTION *sc() const { return krvn::ssl::connection_of(ssl_.get()); }

  CtxPtr ctx_;
  SslPtr ssl_;
  CctxPtr cctx_;
};

}  // namespace qtest::conf

#endif
