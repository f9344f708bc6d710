// Shared by the ChaCha20-Poly1305 tests: the ways a caller reaches the
// cipher, the capability settings they run under, one AEAD message through
// an envelope context, and TLS 1.2 records (RFC 7905) around it.
#ifndef QUORIX_TESTS_PROVIDERS_CHACHA_POLY_CHACHA_POLY_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_CHACHA_POLY_CHACHA_POLY_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "include/internal/evp_cipher.h"
#include "tests/providers/ciphers/frame/chacha20_support.h"

namespace cptest {

using chachatest::Ctx;
using chachatest::Fetched;
using chachatest::Record;
using ctest::Bytes;
using ctest::hex;
using ctest::tls_header;
using ctest::unhex;
using pctest::Caps;

constexpr const char *kName = "ChaCha20-Poly1305";


inline Fetched fetched(const char *name = kName) { return Fetched(EVP_CIPHER_fetch(nullptr, name, nullptr)); }
inline Record record() { return Record(EVP_CIPHER_meth_dup(EVP_chacha20_poly1305())); }

// The vector unit on and off, each with Poly1305's integer and
// floating-point routines.
inline std::vector<Caps> settings() {
  std::vector<Caps> out;
  for (const Caps &c : pctest::capability_settings()) {
    out.push_back(c);
    const std::string name = c.name;
    out.push_back({name == "portable" ? "portable-fpu" : name == "vector" ? "vector-fpu" : "vector-twin-fpu",
                   c.word | KRVN_PPC_FPU});
  }
  return out;
}

class Settings : public ::testing::TestWithParam<Caps> {
 protected:
  void SetUp() override { caps_ = std::make_unique<pctest::CapsScope>(GetParam().word); }
  void TearDown() override { caps_.reset(); }

 private:
  std::unique_ptr<pctest::CapsScope> caps_;
};

inline Ctx started(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &nonce, int enc) {
  Ctx ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), nonce.empty() ? nullptr : nonce.data(), enc),
            1);
  return ctx;
}

struct Result {
  bool ok = false;
  std::string failed;  // the step that failed
  Bytes text;
  Bytes tag;
};

// One message through a started context: the additional data and then the
// payload, each in pieces of at most `piece` bytes (0: one call), then
// final. Encrypting reads the 16-byte tag after final; decrypting sets
// `tag` first (none when it is empty).
inline Result run(EVP_CIPHER_CTX *ctx, const Bytes &aad, const Bytes &in, size_t piece, const Bytes &tag = {}) {
  Result r;
  const bool enc = EVP_CIPHER_CTX_is_encrypting(ctx) != 0;
  if (!enc && !tag.empty() &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag.size()),
                          const_cast<unsigned char *>(tag.data())) != 1) {
    r.failed = "set tag";
    return r;
  }
  for (size_t off = 0, step = piece == 0 ? aad.size() : piece; off < aad.size(); off += step) {
    int n = 0;
    const int len = static_cast<int>(std::min(step, aad.size() - off));
    if (EVP_CipherUpdate(ctx, nullptr, &n, aad.data() + off, len) != 1) {
      r.failed = "aad at " + std::to_string(off);
      return r;
    }
  }
  r.text.resize(in.size());
  for (size_t off = 0, step = piece == 0 ? in.size() : piece; off < in.size(); off += step) {
    int n = 0;
    const int len = static_cast<int>(std::min(step, in.size() - off));
    if (EVP_CipherUpdate(ctx, r.text.data() + off, &n, in.data() + off, len) != 1 || n != len) {
      r.failed = "update at " + std::to_string(off);
      return r;
    }
  }
  int n = -1;
  unsigned char spare[16];
  if (EVP_CipherFinal_ex(ctx, spare, &n) != 1 || n != 0) {
    r.failed = "final";
    return r;
  }
  if (enc) {
    r.tag.resize(16);
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, r.tag.data()) != 1) {
      r.failed = "get tag";
      return r;
    }
  }
  r.ok = true;
  return r;
}

// RFC 7905's record nonce: the connection IV with the sequence number
// (big-endian) XORed into its last 8 bytes.
inline Bytes record_nonce(const Bytes &iv, uint64_t seq) {
  Bytes n = iv;
  for (int i = 0; i < 8; ++i) n[4 + i] ^= static_cast<unsigned char>(seq >> (56 - 8 * i));
  return n;
}

// One record in place through a context that holds the connection IV: its
// header data by control 22 (whose answer lands in *pad), then one
// EVP_Cipher over payload and tag; EVP_Cipher's answer.
inline int tls_record(EVP_CIPHER_CTX *ctx, const Bytes &header, Bytes &buf, int *pad) {
  *pad = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_TLS1_AAD, static_cast<int>(header.size()),
                             const_cast<unsigned char *>(header.data()));
  if (*pad <= 0) return -2;
  return EVP_Cipher(ctx, buf.data(), buf.data(), static_cast<unsigned int>(buf.size()));
}

inline std::string setting_name(const ::testing::TestParamInfo<Caps> &info) { return pctest::caps_name(info); }

}  // namespace cptest

#endif
