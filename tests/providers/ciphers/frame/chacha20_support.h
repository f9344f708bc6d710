// Shared by the ChaCha20 tests: a context of the envelope, fetched and
// application-built ciphers, and one pass of a context over a message cut
// into pieces.
#ifndef QUORIX_TESTS_PROVIDERS_CIPHERS_CHACHA20_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_CIPHERS_CHACHA20_SUPPORT_H

#include <memory>
#include <string>

#include "include/korvane/evp.h"
#include "prov_cipher.h"

namespace chachatest {

using ctest::Bytes;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

struct CipherFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
struct MethFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_meth_free(c); }
};
// A fetched cipher, and an application-built copy of a built-in record
// (the envelope runs the record's own functions: the legacy path).
using Fetched = std::unique_ptr<EVP_CIPHER, CipherFree>;
using Record = std::unique_ptr<EVP_CIPHER, MethFree>;

// One pass through a context, the input in pieces of at most piece bytes
// (0: one call); the empty string stands for a failed step.
inline std::string through(EVP_CIPHER_CTX *ctx, const Bytes &in, size_t piece) {
  Bytes out(in.size() + 16);
  int total = 0;
  const size_t step = piece == 0 ? in.size() : piece;
  for (size_t off = 0; off < in.size(); off += step) {
    int n = 0;
    const int len = static_cast<int>(std::min(step, in.size() - off));
    if (EVP_CipherUpdate(ctx, out.data() + total, &n, in.data() + off, len) != 1 || n != len) return "";
    total += n;
  }
  int n = -1;
  if (EVP_CipherFinal_ex(ctx, out.data() + total, &n) != 1 || n != 0) return "";
  return ctest::hex(out.data(), static_cast<size_t>(total));
}

// A fresh context on cipher with key and IV for one direction.
inline Ctx started(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &iv, int enc) {
  Ctx ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), enc), 1);
  return ctx;
}

}  // namespace chachatest

#endif
