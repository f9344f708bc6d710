// Shared by the AES record tests: a context driven by hand the way the
// envelope's legacy path drives a record, and the AES paths as a test
// parameter.
#ifndef QUORIX_TESTS_EVP_AES_RECORDS_SUPPORT_H
#define QUORIX_TESTS_EVP_AES_RECORDS_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <ostream>
#include <vector>

#include "crypto/evp/e_aes_local.h"
#include "include/internal/aes_path.h"
#include "include/internal/cpuid.h"
#include "include/internal/evp_cipher.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "runtime/per_opener.h"
#include "tests/support/cipher_support.h"
#include "tests/support/err_records.h"
#include "tests/support/machine_cpu.h"

namespace aesrec {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;

using Getter = const EVP_CIPHER *(*)(void);

// Owners of an application-built record and of a context.
struct MethFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_meth_free(c); }
};
struct CtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Record = std::unique_ptr<EVP_CIPHER, MethFree>;
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// The record of a mode of the SP 800-38A file, by key length in bytes.
inline const EVP_CIPHER *classic_record(const std::string &mode, size_t key_len) {
  static const std::map<std::string, std::array<Getter, 3>> records = {
      {"ECB", {EVP_aes_128_ecb, EVP_aes_192_ecb, EVP_aes_256_ecb}},
      {"CBC", {EVP_aes_128_cbc, EVP_aes_192_cbc, EVP_aes_256_cbc}},
      {"CFB1", {EVP_aes_128_cfb1, EVP_aes_192_cfb1, EVP_aes_256_cfb1}},
      {"CFB8", {EVP_aes_128_cfb8, EVP_aes_192_cfb8, EVP_aes_256_cfb8}},
      {"CFB128", {EVP_aes_128_cfb128, EVP_aes_192_cfb128, EVP_aes_256_cfb128}},
      {"OFB", {EVP_aes_128_ofb, EVP_aes_192_ofb, EVP_aes_256_ofb}},
      {"CTR", {EVP_aes_128_ctr, EVP_aes_192_ctr, EVP_aes_256_ctr}},
  };
  return records.at(mode).at((key_len - 16) / 8)();
}

// The key-wrap record of a key-encryption key length.
inline const EVP_CIPHER *wrap_record(size_t kek_len, bool padded) {
  switch (kek_len) {
    case 16:
      return padded ? EVP_aes_128_wrap_pad() : EVP_aes_128_wrap();
    case 24:
      return padded ? EVP_aes_192_wrap_pad() : EVP_aes_192_wrap();
    default:
      return padded ? EVP_aes_256_wrap_pad() : EVP_aes_256_wrap();
  }
}

// A legacy context over one record: zero-filled state of the record's size,
// the record's key length, control 0 where the record asks for it, and
// wrapping allowed.
class LegacyCtx {
 public:
  LegacyCtx(const EVP_CIPHER *cipher, int enc) : state_(static_cast<size_t>(cipher->ctx_size)) {
    ctx_.cipher = cipher;
    ctx_.encrypt = enc;
    ctx_.key_len = cipher->key_len;
    ctx_.iv_len = -1;
    ctx_.flags = EVP_CIPHER_CTX_FLAG_WRAP_ALLOW;
    ctx_.cipher_data = state_.data();
    if ((cipher->flags & EVP_CIPH_CTRL_INIT) != 0) init_ctrl_ = cipher->ctrl(&ctx_, EVP_CTRL_INIT, 0, nullptr);
  }
  LegacyCtx(const LegacyCtx &) = delete;
  LegacyCtx &operator=(const LegacyCtx &) = delete;

  // The envelope's IV handling for the records without their own, then
  // the record's set-up.
  int init(const unsigned char *key, const unsigned char *iv) {
    if ((ctx_.cipher->flags & EVP_CIPH_CUSTOM_IV) == 0 && iv != nullptr) {
      std::memcpy(ctx_.iv, iv, 16);
      ctx_.num = 0;
    }
    return ctx_.cipher->init(&ctx_, key, iv, ctx_.encrypt);
  }
  int init(const Bytes &key, const Bytes &iv) { return init(key.data(), iv.empty() ? nullptr : iv.data()); }

  int cipher(unsigned char *out, const unsigned char *in, size_t len) {
    return ctx_.cipher->do_cipher(&ctx_, out, in, len);
  }
  // Input in consecutive pieces of at most piece bytes; every call must
  // succeed.
  Bytes run(const Bytes &in, size_t piece) {
    Bytes out(in.size(), 0);
    for (size_t off = 0; off < in.size(); off += piece) {
      const size_t n = std::min(piece, in.size() - off);
      EXPECT_EQ(cipher(out.data() + off, in.data() + off, n), 1) << "piece at " << off;
    }
    return out;
  }
  int ctrl(int type, int arg, void *ptr) { return ctx_.cipher->ctrl(&ctx_, type, arg, ptr); }

  EVP_CIPHER_CTX *get() { return &ctx_; }
  template <class State>
  State *state() {
    return reinterpret_cast<State *>(state_.data());
  }
  int init_ctrl_result() const { return init_ctrl_; }

 private:
  EVP_CIPHER_CTX ctx_{};
  std::vector<unsigned char> state_;
  int init_ctrl_ = 1;
};

// The capability word that selects an AES path. The vector path runs on
// the host (as the routines' portable twin) and on a PowerPC that has the
// unit.
struct AesPath {
  const char *name;
  uint32_t caps;
};

inline void PrintTo(const AesPath &p, std::ostream *os) { *os << p.name; }

inline std::vector<AesPath> aes_paths() {
  std::vector<AesPath> p = {{"integer", 0}};
#if defined(__powerpc__)
  if (qtest::machine_has_altivec()) p.push_back({"vector", KRVN_PPC_ALTIVEC});
#else
  p.push_back({"vector", KRVN_PPC_ALTIVEC});
#endif
  return p;
}

// A test over one path: the capability word is set for its run.
class OnAesPath : public ::testing::TestWithParam<AesPath> {
 protected:
  void SetUp() override {
    // The library's start fills the capability word from the machine: it
    // must have run before the word is set for the test.
    ASSERT_EQ(KORVANE_init_crypto(0, nullptr), 1);
    saved_ = KRVN_G(KORVANE_ppccap);
    KRVN_G(KORVANE_ppccap) = GetParam().caps;
    ERR_clear_error();
  }
  void TearDown() override { KRVN_G(KORVANE_ppccap) = saved_; }

 private:
  uint32_t saved_ = 0;
};

}  // namespace aesrec

#endif
