// Driving a provider key derivation through the envelope: a context of a
// fetched derivation freed at scope end, and parameter arrays built from
// named byte strings and texts.
#ifndef QUORIX_TESTS_PROVIDERS_KDFS_KDF_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_KDFS_KDF_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "tests/support/kat_file.h"

namespace kdftest {

using Bytes = std::vector<unsigned char>;

// A parameter array under construction. Texts are kept here; the byte
// strings and integers it points at belong to the caller and must outlive
// it.
class Params {
 public:
  Params &text(const char *key, const std::string &v) {
    texts_.push_back(v);
    p_.push_back(KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(texts_.back().c_str()), 0));
    return *this;
  }
  // An empty string still points somewhere, as a caller's would.
  Params &bytes(const char *key, const Bytes &v) {
    static unsigned char none[1];
    unsigned char *data = v.empty() ? none : const_cast<unsigned char *>(v.data());
    p_.push_back(KRVN_PARAM_construct_octet_string(key, data, v.size()));
    return *this;
  }
  Params &uint64(const char *key, uint64_t *v) {
    p_.push_back(KRVN_PARAM_construct_uint64(key, v));
    return *this;
  }
  Params &integer(const char *key, int *v) {
    p_.push_back(KRVN_PARAM_construct_int(key, v));
    return *this;
  }
  const KRVN_PARAM *get() {
    p_.push_back(KRVN_PARAM_construct_end());
    return p_.data();
  }

 private:
  std::vector<KRVN_PARAM> p_;
  std::deque<std::string> texts_;  // stays put as it grows
};

// Random bytes, between min and max of them, for the comparisons with
// independent implementations.
inline Bytes random_bytes(std::mt19937 &g, size_t min, size_t max) {
  Bytes b(min + g() % (max - min + 1));
  for (auto &x : b) x = static_cast<unsigned char>(g());
  return b;
}

class Kdf {
 public:
  explicit Kdf(const char *name) {
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, name, nullptr);
    EXPECT_NE(kdf, nullptr) << name;
    ctx_ = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
  }
  ~Kdf() { EVP_KDF_CTX_free(ctx_); }
  Kdf(const Kdf &) = delete;
  Kdf &operator=(const Kdf &) = delete;

  EVP_KDF_CTX *get() const { return ctx_; }
  int set(const KRVN_PARAM *p) { return EVP_KDF_CTX_set_params(ctx_, p); }
  // The same derivation from a copy of the context, as hex.
  std::string derive_from_copy(size_t len) {
    EVP_KDF_CTX *copy = EVP_KDF_CTX_dup(ctx_);
    EXPECT_NE(copy, nullptr);
    if (copy == nullptr) return "no copy";
    Bytes out(len);
    const int ok = EVP_KDF_derive(copy, out.data(), len, nullptr);
    EVP_KDF_CTX_free(copy);
    return ok == 1 ? qtest::hex(out.data(), out.size()) : "";
  }
  // The derived bytes as hex, or "" when the derivation fails.
  std::string derive(size_t len, const KRVN_PARAM *p = nullptr) {
    Bytes out(len);
    if (EVP_KDF_derive(ctx_, out.data(), len, p) != 1) return "";
    return qtest::hex(out.data(), out.size());
  }

 private:
  EVP_KDF_CTX *ctx_ = nullptr;
};

}  // namespace kdftest

#endif
