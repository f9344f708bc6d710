// SSL 3.0 to TLS 1.2 layers for the protection tests: layers made from a
// known-answer case (or by hand), a random source that hands out the
// bytes a case names, and one record written or read whole.
#ifndef QUORIX_TESTS_SSL_RECORD_TLS1_HARNESS_H
#define QUORIX_TESTS_SSL_RECORD_TLS1_HARNESS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "tests/ssl/record/tls13_harness.h"
#include "tests/ssl/record/wrapped_cbc.h"

namespace qtest::rl1 {

using Bytes = std::vector<unsigned char>;
using qtest::rl::Layer;
using qtest::rl::LayerSetup;
using qtest::rl13::hex;

// A cipher fetched from the provider, the built-in object (which runs as
// the provider's once started), or, for AES-CBC, the application's own
// wrapping of it: the first two are padded and unpadded by the provider,
// the last by the layer. A form a cipher lacks leaves c null.
enum class Form { kFetched, kLegacy, kWrapped };

struct CipherOf {
  CipherOf(const std::string &name, Form form) {
    if (form == Form::kFetched) {
      owned = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      c = owned;
    } else if (form == Form::kLegacy) {
      c = EVP_get_cipherbyname(name.c_str());
    } else if (name == "AES-128-CBC" || name == "AES-256-CBC") {
      wrapped = std::make_unique<WrappedCbc>(name == "AES-128-CBC" ? 16 : 32);
      c = wrapped->get();
    }
  }
  ~CipherOf() { EVP_CIPHER_free(owned); }
  CipherOf(const CipherOf &) = delete;
  CipherOf &operator=(const CipherOf &) = delete;
  const EVP_CIPHER *c = nullptr;
  EVP_CIPHER *owned = nullptr;
  std::unique_ptr<WrappedCbc> wrapped;
};

struct DigestOf {
  explicit DigestOf(const std::string &name)
      : md(name.empty() ? nullptr : EVP_MD_fetch(nullptr, name.c_str(), nullptr)) {}
  ~DigestOf() { EVP_MD_free(md); }
  DigestOf(const DigestOf &) = delete;
  DigestOf &operator=(const DigestOf &) = delete;
  EVP_MD *md;
};

// While alive, every random draw takes the next of the given bytes; a
// draw beyond them fails.
class GivenRandom {
 public:
  explicit GivenRandom(Bytes b) {
    bytes_ = std::move(b);
    at_ = 0;
    RAND_set_rand_method(&kMethod);
  }
  ~GivenRandom() { RAND_set_rand_method(nullptr); }
  GivenRandom(const GivenRandom &) = delete;
  GivenRandom &operator=(const GivenRandom &) = delete;
  size_t unused() const { return bytes_.size() - at_; }

 private:
  static int draw(unsigned char *buf, int num) {
    if (num < 0 || bytes_.size() - at_ < static_cast<size_t>(num)) return 0;
    if (num == 0) return 1;
    std::copy(bytes_.begin() + static_cast<long>(at_), bytes_.begin() + static_cast<long>(at_) + num, buf);
    at_ += static_cast<size_t>(num);
    return 1;
  }
  static int ok() { return 1; }
  static inline Bytes bytes_;
  static inline size_t at_ = 0;
  static inline const RAND_METHOD kMethod = {nullptr, draw, nullptr, nullptr, draw, ok};
};

inline Bytes be64(uint64_t v) {
  Bytes b(8);
  for (size_t i = 0; i < 8; ++i) b[7 - i] = static_cast<unsigned char>(v >> (8 * i));
  return b;
}

inline uint64_t sequence_of(const TLS_RECORD_LAYER *rl) {
  uint64_t v = 0;
  for (unsigned char c : rl->sequence) v = v << 8 | c;
  return v;
}

inline void set_sequence(TLS_RECORD_LAYER *rl, const Bytes &seq) { std::copy(seq.begin(), seq.end(), rl->sequence); }

// A layer of a version below 1.3 at the application level.
inline LayerSetup older(int version, const EVP_CIPHER *c, const EVP_MD *md, const Bytes &key, const Bytes &iv,
                        const Bytes &mackey, int direction, int use_etm = 0) {
  LayerSetup s;
  s.version = version;
  s.level = KRVN_RECORD_PROTECTION_LEVEL_APPLICATION;
  s.direction = direction;
  s.ciph = c;
  s.md = md;
  s.mactype = EVP_PKEY_HMAC;
  s.key = key;
  s.iv = iv;
  s.mackey = mackey;
  s.use_etm = use_etm;
  s.taglen = 16;
  return s;
}

// One record of that type and content through the layer's writer.
inline Bytes write_one(Layer &w, uint8_t type, const Bytes &content) {
  KRVN_RECORD_TEMPLATE t{type, static_cast<unsigned int>(w.rl->version), content.data(), content.size()};
  EXPECT_EQ(qtest::rl::tls().write_records(w.rl, &t, 1), KRVN_RECORD_RETURN_SUCCESS) << qtest::rl::reason_text();
  return w.sent();
}

inline std::vector<KatCase> records_kat() { return read_kat(QUORIX_VECTORS_DIR "/ssl/record/tls12_records.txt"); }

}  // namespace qtest::rl1

#endif
