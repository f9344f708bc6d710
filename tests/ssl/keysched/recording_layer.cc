// The recording record layer: the library's install call is replaced at
// link time by this one, which keeps its arguments and succeeds.
#include "tests/ssl/keysched/keysched_fixture.h"

namespace qtest {

// Keeps the arguments of each record layer install in one process-wide vector and key log lines in
// another, for tests to read back through installs() and keylog_lines(). Both live until the
// program ends, so the KsConnection constructor clears them to keep one test's entries out of the
// next.
std::vector<Install> &installs() {
  static std::vector<Install> v;
  return v;
}

std::vector<std::string> &keylog_lines() {
  static std::vector<std::string> v;
  return v;
}

namespace {
void keep_line(const SSL *, const char *line) { keylog_lines().emplace_back(line); }
Bytes copy(const unsigned char *p, size_t n) { return p == nullptr ? Bytes() : Bytes(p, p + n); }
}  // namespace

void KsConnection::log_keys() { ctx_->keylog_callback = keep_line; }

}  // namespace qtest

extern "C" int ssl_set_new_record_layer(SSL_CONNECTION *, int version, int direction, int level,
                                        unsigned char *secret, size_t secretlen, unsigned char *key, size_t keylen,
                                        unsigned char *iv, size_t ivlen, unsigned char *mackey, size_t mackeylen,
                                        const EVP_CIPHER *ciph, size_t taglen, int mactype, const EVP_MD *md,
                                        const SSL_COMP *, const EVP_MD *kdfdigest) {
  using qtest::copy;
  // Buffers are copied, not kept by pointer, so an entry outlives the caller's key memory; a null
  // pointer becomes an empty vector.
  qtest::installs().push_back({version, direction, level, copy(secret, secretlen), copy(key, keylen), copy(iv, ivlen),
                               copy(mackey, mackeylen), ciph, taglen, mactype, md, kdfdigest});
  return 1;
}
