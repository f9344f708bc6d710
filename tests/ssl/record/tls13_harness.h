// A TLS 1.3 layer pair for the protection tests: layers made with keys,
// and the wire record a writing layer's cipher makes of an inner plaintext.
#ifndef QUORIX_TESTS_SSL_RECORD_TLS13_HARNESS_H
#define QUORIX_TESTS_SSL_RECORD_TLS13_HARNESS_H

#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "tests/ssl/record/rl_harness.h"
#include "tests/support/kat_file.h"

namespace qtest::rl13 {

using Bytes = std::vector<unsigned char>;
using qtest::rl::Layer;
using qtest::rl::LayerSetup;
using qtest::rl::record;
using qtest::rl::operator+;

inline std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

constexpr size_t kGcmTag = 16;

struct Cipher {
  explicit Cipher(const char *name) : c(EVP_CIPHER_fetch(nullptr, name, nullptr)) {}
  ~Cipher() { EVP_CIPHER_free(c); }
  Cipher(const Cipher &) = delete;
  Cipher &operator=(const Cipher &) = delete;
  EVP_CIPHER *c;
};

inline LayerSetup tls13(const EVP_CIPHER *ciph, const Bytes &key, const Bytes &iv, int direction,
                 size_t taglen = kGcmTag) {
  LayerSetup s;
  s.version = TLS1_3_VERSION;
  s.level = KRVN_RECORD_PROTECTION_LEVEL_APPLICATION;
  s.ciph = ciph;
  s.key = key;
  s.iv = iv;
  s.taglen = taglen;
  s.direction = direction;
  return s;
}

inline void advance(Layer &l, unsigned n) {
  for (unsigned i = 0; i < n; ++i) ASSERT_EQ(qtest::rl::tls().increment_sequence_ctr(l.rl), 1);
}

// The wire record a writing layer's cipher makes of an inner plaintext
// (content, type byte, padding), under the outer type given.
inline Bytes protect(Layer &w, const Bytes &inner, uint8_t outer = KRVN_RT_APPLICATION_DATA) {
  Bytes buf(inner);
  buf.resize(inner.size() + w.rl->taglen);
  TLS_RL_RECORD rec{};
  rec.type = outer;
  rec.rec_version = TLS1_2_VERSION;
  rec.length = inner.size();
  rec.data = rec.input = buf.data();
  EXPECT_EQ(w.rl->funcs->cipher(w.rl, &rec, 1, 1, nullptr, 0), 1);
  buf.resize(rec.length);
  return record(outer, TLS1_2_VERSION, buf);
}

inline Bytes inner_of(const Bytes &content, uint8_t type, size_t zeros = 0) {
  Bytes b(content);
  b.push_back(type);
  b.resize(b.size() + zeros, 0);
  return b;
}

}  // namespace qtest::rl13

#endif
