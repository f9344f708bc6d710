// The stand-ins: the library's install call is replaced at link time by
// one that keeps what it was asked and succeeds (no record method is chosen
// yet), a path stream answers the datagram controls, and the application's
// cookie callbacks.
#include "tests/ssl/dtls/dtls_fixture.h"

#include <cstring>

#include "ssl/ssl_keysched.h"
#include "tests/support/kat_file.h"

namespace qtest {

// Supplies the replacements that the DTLS tests link against or install: a record-layer install
// that only takes notes, a datagram stream with scripted answers, and cookie callbacks. Tests and
// replacements meet in function statics returned by reference, so a test writes the answers before
// a call and reads the traces after it. That state outlives a single test and has to be reset
// between them.
std::vector<RecordInstall> &record_installs() {
  static std::vector<RecordInstall> v;
  return v;
}

PathAnswers &path() {
  static PathAnswers p;
  return p;
}

namespace {

const unsigned char kCookie[4] = {0xC0, 0x0C, 0x1E, 0x01};

}  // namespace

CookieAnswers &cookie_answers() {
  static CookieAnswers c;
  return c;
}

int generate_cookie(SSL *, unsigned char *cookie, unsigned int *len) {
  // The same four bytes are written whatever gen_len says, so a test can claim a length that does
  // not match the cookie, or make the callback fail.
  std::memcpy(cookie, kCookie, sizeof kCookie);
  *len = cookie_answers().gen_len;
  return cookie_answers().gen_result;
}

int verify_cookie(SSL *, const unsigned char *cookie, unsigned int len) {
  // The length is compared first, so memcmp never reads past the four bytes of kCookie.
  return len == sizeof kCookie && std::memcmp(cookie, kCookie, len) == 0 ? 1 : 0;
}

std::vector<unsigned char> listen_datagram(const std::string &title) {
  for (const KatCase &c : read_kat(std::string(QUORIX_VECTORS_DIR) + "/ssl/dtls/listen_client_hellos.txt"))
    if (c["Title"] == title) return unhex(c["Datagram"]);
  // An unknown title fails the test but does not stop it, and the caller gets an empty datagram.
  ADD_FAILURE() << "no case " << title;
  return {};
}

namespace {

long path_ctrl(BIO *, int cmd, long larg, void *parg) {
  PathAnswers &p = path();
  switch (cmd) {
    case BIO_CTRL_DGRAM_GET_FALLBACK_MTU:
      return p.fallback_mtu;
    case BIO_CTRL_DGRAM_GET_MTU_OVERHEAD:
      return p.overhead;
    case BIO_CTRL_DGRAM_QUERY_MTU:
      return p.queried_mtu;
    case BIO_CTRL_DGRAM_SET_MTU:
      p.set_mtu = larg;
      return larg;
    case BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT:
      // The time is copied by value, so it can be read after the caller's structure is gone.
      p.next_timeout = *static_cast<const bsd_timeval *>(parg);
      return 1;
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

int path_create(BIO *b) {
  // A BIO counts as ready for use only once its init flag is set.
  BIO_set_init(b, 1);
  return 1;
}

}  // namespace

BIO *new_path_bio() {
  static BIO_METHOD *method = [] {
    BIO_METHOD *m = BIO_meth_new(BIO_TYPE_SOURCE_SINK | BIO_get_new_index(), "datagram path");
    BIO_meth_set_ctrl(m, path_ctrl);
    BIO_meth_set_create(m, path_create);
    return m;
  }();
  // Each new stream starts from default answers, so a test must set its own after this call. The
  // method above is built once and shared.
  path() = PathAnswers{};
  return BIO_new(method);
}

}  // namespace qtest

// The C linkage and the parameter list must match the library's declaration, or the library's
// calls would not resolve to this function.
extern "C" int ssl_set_new_record_layer(SSL_CONNECTION *, int version, int direction, int level, unsigned char *,
                                        size_t, unsigned char *, size_t, unsigned char *, size_t, unsigned char *,
                                        size_t, const EVP_CIPHER *, size_t, int, const EVP_MD *, const SSL_COMP *,
                                        const EVP_MD *) {
  qtest::record_installs().push_back({version, direction, level});
  return 1;
}
