// What the DTLS tests stand on: a registered task with the stand-ins'
// clock under the test's control, a DTLS context and connection made the
// way an application makes them, a stream in the place of a datagram path
// that answers the MTU controls and keeps the timeout it is told, and the
// read layer installs the listener makes.
#ifndef QUORIX_TESTS_SSL_DTLS_DTLS_FIXTURE_H
#define QUORIX_TESTS_SSL_DTLS_DTLS_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/ssl.h"
#include "ssl/d1_local.h"
#include "tests/runtime/runtime_fixture.h"

namespace qtest {

// The installs ssl_set_new_record_layer was asked for: version, direction
// and protection level.
struct RecordInstall {
  int version;
  int direction;
  int level;
};
std::vector<RecordInstall> &record_installs();

// A datagram path: the fallback MTU, the datagram overhead and the MTU a
// query finds; what it was told.
struct PathAnswers {
  long fallback_mtu = 548;
  long overhead = 28;
  long queried_mtu = 0;
  long set_mtu = 0;
  bsd_timeval next_timeout{-1, -1};
};
PathAnswers &path();
// A new stream over path(), reset to its defaults.
BIO *new_path_bio();

// The application's cookie callbacks of the listening tests: the cookie is
// c00c1e01, made with the length and result the test sets, and the only
// one verified.
struct CookieAnswers {
  unsigned int gen_len = 4;
  int gen_result = 1;
};
CookieAnswers &cookie_answers();
int generate_cookie(SSL *s, unsigned char *cookie, unsigned int *len);
int verify_cookie(SSL *s, const unsigned char *cookie, unsigned int len);
// The datagram of the case with this title in
// tests/vectors/ssl/dtls/listen_client_hellos.txt.
std::vector<unsigned char> listen_datagram(const std::string &title);
// The titles of an answered ClientHello and of one with the right cookie.
inline const char kAnsweredHello[] = "message sequence 2 is still a first ClientHello";
inline const char kVerifiedHello[] = "the right cookie: the handshake goes on";

class DtlsTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ERR_clear_error();
    record_installs().clear();
  }
  void TearDown() override {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    RuntimeTest::TearDown();
  }
  // A connection of the method, its context kept for the test.
  void make(const SSL_METHOD *method) {
    ctx_ = SSL_CTX_new(method);
    ASSERT_NE(ctx_, nullptr);
    ssl_ = SSL_new(ctx_);
    ASSERT_NE(ssl_, nullptr);
    ASSERT_NE(d1(), nullptr);
  }
  SSL_CONNECTION *sc() const { return krvn::ssl::connection_of(ssl_); }
  DTLS_STATE *d1() const { return sc()->d1; }
  // The library's first error reason, 0 when there is none.
  static int first_reason() { return ERR_GET_REASON(ERR_peek_error()); }

  SSL_CTX *ctx_ = nullptr;
  SSL *ssl_ = nullptr;
};

}  // namespace qtest

#endif
