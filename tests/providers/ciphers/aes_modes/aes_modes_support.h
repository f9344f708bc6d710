// Shared by the AES special-mode tests: one-update runs through a row's
// dispatch table with a stated output room, and the envelope on a fetched
// cipher.
#ifndef QUORIX_TESTS_PROVIDERS_AES_MODES_AES_MODES_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_AES_MODES_AES_MODES_SUPPORT_H

#include <memory>
#include <string>

#include "include/korvane/evp.h"
#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace amtest {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;
using pctest::Cipher;

struct Outcome {
  bool ok = false;
  Bytes out;
};

// One update of the whole input with `room` bytes stated (and given), then
// final; the output as far as it was written.
inline Outcome one_update(Cipher &c, const Bytes &in, size_t room) {
  Outcome r;
  r.out.assign(room + 1, 0xa5);
  size_t outl = 0, fl = 0;
  if (c.update(r.out.data(), &outl, room, in.data(), in.size()) != 1) return r;
  if (c.final(r.out.data() + outl, &fl, room - outl) != 1 || fl != 0) return r;
  r.out.resize(outl);
  r.ok = true;
  return r;
}

struct CipherFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
using Fetched = std::unique_ptr<EVP_CIPHER, CipherFree>;
inline Fetched fetch(const std::string &name) { return Fetched(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr)); }

// The envelope's one update and final on a fetched cipher; wrap mode is
// allowed on the context.
inline Outcome envelope(const std::string &name, bool enc, const Bytes &key, const Bytes &iv, const Bytes &in) {
  Outcome r;
  Fetched cipher = fetch(name);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  if (cipher == nullptr || ctx == nullptr) {
    EVP_CIPHER_CTX_free(ctx);
    return r;
  }
  EVP_CIPHER_CTX_set_flags(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
  r.out.resize(in.size() + 32);
  int outl = 0, fl = 0;
  r.ok = EVP_CipherInit_ex(ctx, cipher.get(), nullptr, key.data(), iv.empty() ? nullptr : iv.data(), enc ? 1 : 0) ==
             1 &&
         EVP_CipherUpdate(ctx, r.out.data(), &outl, in.data(), static_cast<int>(in.size())) == 1 &&
         EVP_CipherFinal_ex(ctx, r.out.data() + outl, &fl) == 1;
  r.out.resize(r.ok ? static_cast<size_t>(outl + fl) : 0);
  EVP_CIPHER_CTX_free(ctx);
  return r;
}

}  // namespace amtest

#endif
