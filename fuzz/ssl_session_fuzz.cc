// Fuzz target of the session encoding: a decoded session is printed,
// written as a key-log line, encoded, and decoded again both fresh and
// over the first session; each decoding must encode to the same bytes, so
// no field is lost, invented or read differently the second time. The
// general decoder alone must give every input the same verdict: the
// public function reads our own encoder's form with a reader of its own.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "include/korvane/crypto.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"

namespace {

struct Der {
  unsigned char *data = nullptr;
  int len = 0;
  explicit Der(const SSL_SESSION *s) { len = i2d_SSL_SESSION(s, &data); }
  ~Der() { KRVN_free(data); }
  bool operator==(const Der &o) const {
    return len == o.len && (len <= 0 || std::memcmp(data, o.data, static_cast<size_t>(len)) == 0);
  }
};

SSL_SESSION *decode(SSL_SESSION **into, const Der &der) {
  const unsigned char *p = der.data;
  SSL_SESSION *s = d2i_SSL_SESSION(into, &p, der.len);
  if (s == nullptr || p != der.data + der.len) std::abort();
  return s;
}

// The verdict of the general decoder on the same input: none where the
// public function found none, else the same session read as far (both
// given the same time, which an absent one leaves to the clock).
void same_as_general(const uint8_t *data, size_t size, SSL_SESSION *s, const unsigned char *end) {
  const unsigned char *p = data;
  SSL_SESSION *g = krvn_d2i_session_general(nullptr, &p, static_cast<long>(size), nullptr, nullptr);
  if ((g == nullptr) != (s == nullptr)) std::abort();
  if (g == nullptr) return;
  if (p != end) std::abort();
  SSL_SESSION_set_time(s, 1700000000);
  SSL_SESSION_set_time(g, 1700000000);
  if (!(Der(g) == Der(s))) std::abort();
  SSL_SESSION_free(g);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const unsigned char *p = data;
  SSL_SESSION *s = d2i_SSL_SESSION(nullptr, &p, static_cast<long>(size));
  same_as_general(data, size, s, p);
  if (s != nullptr) {
    if (p < data || p > data + size) std::abort();
    BIO *out = qfuzz::sink();
    SSL_SESSION_print(out, s);
    SSL_SESSION_print_keylog(out, s);
    BIO_free(out);
    const Der first(s);
    if (first.len <= 0) std::abort();
    SSL_SESSION *again = decode(nullptr, first);
    if (!(Der(again) == first)) std::abort();
    SSL_SESSION_free(again);
    // Decoding over the session replaces every field it holds.
    if (decode(&s, first) != s || !(Der(s) == first)) std::abort();
    SSL_SESSION_free(s);
  }
  qfuzz::settle();
  return 0;
}
