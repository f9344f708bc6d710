// Shared by the AES-GCM tests: the known-answer cases, envelope contexts
// on a fetched cipher with an IV of any length, and one message sealed or
// opened with its data fed in pieces.
#ifndef QUORIX_TESTS_PROVIDERS_GCM_GCM_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_GCM_GCM_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace gcmtest {

using ctest::Bytes;
using ctest::hex;
using ctest::tls_header;
using ctest::unhex;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
struct CipherFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
using Fetched = std::unique_ptr<EVP_CIPHER, CipherFree>;

inline Fetched fetch(const std::string &name) { return Fetched(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr)); }

inline std::string row_name(size_t key_bytes) { return "AES-" + std::to_string(key_bytes * 8) + "-GCM"; }

struct Case {
  std::string where;
  Bytes key, iv, aad, pt, ct, tag;
};

// The test cases of the GCM submission that SP 800-38D's validation draws
// on, first cases of the CAVP groups, and long messages.
inline std::vector<Case> known_answers() {
  std::vector<Case> out;
  for (const char *file : {"modes/gcm.txt", "providers_gcm/gcm_cavp.txt", "providers_gcm/gcm_long.txt"})
    for (auto &c : ctest::vectors(file))
      out.push_back({c.where(), unhex(c["Key"]), unhex(c["IV"]), unhex(c["AAD"]), unhex(c["Plaintext"]),
                     unhex(c["Ciphertext"]), unhex(c["Tag"])});
  return out;
}

// A context on cipher for one direction, keyed, with an IV of the given
// length (12 bytes needs no length setting).
inline Ctx started(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &iv, int enc) {
  Ctx ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, enc), 1);
  if (!iv.empty() && iv.size() != 12) {
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr), 1);
  }
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), enc), 1);
  return ctx;
}

// Feeds in through updates of at most piece bytes (0: one call): additional
// data when out is null, else text whose output is appended to *out.
inline bool feed(EVP_CIPHER_CTX *ctx, const Bytes &in, size_t piece, Bytes *out) {
  const size_t step = piece == 0 ? in.size() : piece;
  for (size_t off = 0; off < in.size(); off += step) {
    const int n = static_cast<int>(std::min(step, in.size() - off));
    int outl = -1;
    unsigned char *dst = nullptr;
    if (out != nullptr) {
      out->resize(out->size() + static_cast<size_t>(n));
      dst = out->data() + out->size() - static_cast<size_t>(n);
    }
    if (EVP_CipherUpdate(ctx, dst, &outl, in.data() + off, n) != 1 || outl != n) return false;
  }
  return true;
}

struct Sealed {
  bool ok = false;
  Bytes ct, tag;
};

inline Sealed seal(const EVP_CIPHER *cipher, const Case &c, size_t piece) {
  Sealed s;
  Ctx ctx = started(cipher, c.key, c.iv, 1);
  if (!feed(ctx.get(), c.aad, piece, nullptr) || !feed(ctx.get(), c.pt, piece, &s.ct)) return s;
  unsigned char end[16];
  int outl = -1;
  if (EVP_CipherFinal_ex(ctx.get(), end, &outl) != 1 || outl != 0) return s;
  s.tag.resize(16);
  s.ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, s.tag.data()) == 1;
  return s;
}

// Decrypts c.ct into *pt and checks it against tag; the final's answer.
inline bool open(const EVP_CIPHER *cipher, const Case &c, size_t piece, Bytes tag, Bytes *pt) {
  Ctx ctx = started(cipher, c.key, c.iv, 0);
  if (!feed(ctx.get(), c.aad, piece, nullptr) || !feed(ctx.get(), c.ct, piece, pt)) return false;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag.size()), tag.data()) != 1)
    return false;
  unsigned char end[16];
  int outl = -1;
  return EVP_CipherFinal_ex(ctx.get(), end, &outl) == 1 && outl == 0;
}

// Context parameters through the envelope.
inline int set_octets(EVP_CIPHER_CTX *ctx, const char *name, const Bytes &data) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, const_cast<unsigned char *>(data.data()), data.size()),
                    KRVN_PARAM_construct_end()};
  return EVP_CIPHER_CTX_set_params(ctx, p);
}
inline int set_size(EVP_CIPHER_CTX *ctx, const char *name, size_t value) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(name, &value), KRVN_PARAM_construct_end()};
  return EVP_CIPHER_CTX_set_params(ctx, p);
}
// Fills buf (its size is the parameter's); the call's answer.
inline int get_octets(EVP_CIPHER_CTX *ctx, const char *name, Bytes &buf) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(name, buf.data(), buf.size()), KRVN_PARAM_construct_end()};
  return EVP_CIPHER_CTX_get_params(ctx, p);
}
inline size_t get_size(EVP_CIPHER_CTX *ctx, const char *name) {
  size_t v = 12345;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_size_t(name, &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_CTX_get_params(ctx, p), 1) << name;
  return v;
}
inline unsigned int get_uint(EVP_CIPHER_CTX *ctx, const char *name) {
  unsigned int v = 12345;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(name, &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_CTX_get_params(ctx, p), 1) << name;
  return v;
}

// One update or final step; true when it succeeded.
inline bool step(EVP_CIPHER_CTX *ctx, unsigned char *out, const Bytes &in) {
  int outl = -1;
  return EVP_CipherUpdate(ctx, out, &outl, in.data(), static_cast<int>(in.size())) == 1;
}
inline bool finish(EVP_CIPHER_CTX *ctx) {
  unsigned char end[16];
  int outl = -1;
  return EVP_CipherFinal_ex(ctx, end, &outl) == 1;
}

// A control whose argument is a buffer and its length.
inline int ctrl(EVP_CIPHER_CTX *ctx, int type, Bytes &data) {
  return EVP_CIPHER_CTX_ctrl(ctx, type, static_cast<int>(data.size()), data.data());
}

}  // namespace gcmtest

#endif
