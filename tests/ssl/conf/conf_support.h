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

// The control row of issue 100 (groups) or 101 (signature algorithms)
// still records "should not have been called" and answers 0.
inline bool row_waiting(int issue) {
  const int cmd = issue == 100 ? krvn::ssl::ctrl::SET_GROUPS_LIST : krvn::ssl::ctrl::SET_SIGALGS_LIST;
  const char *list = issue == 100 ? "P-256" : "RSA-PSS+SHA256";
  ERR_set_mark();
  const long r = SSL_CTX_control(nullptr, cmd, 0, const_cast<char *>(list));
  const bool waiting =
      r == 0 && ERR_GET_REASON(ERR_peek_last_error()) == ERR_GET_REASON(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  ERR_pop_to_mark();
  return waiting;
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
