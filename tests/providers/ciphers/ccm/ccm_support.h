// Shared by the CCM tests: a message and its expected output, and one run
// of it through an envelope context, fed in one of the orders CCM allows.
#ifndef QUORIX_TESTS_PROVIDERS_CCM_CCM_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_CCM_CCM_SUPPORT_H

#include <memory>
#include <optional>
#include <string>

#include "include/korvane/evp.h"
#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace ccmtest {

using ctest::Bytes;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;
struct CipherFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
using Cipher = std::unique_ptr<EVP_CIPHER, CipherFree>;

inline Cipher fetch(const std::string &name) { return Cipher(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr)); }

struct Message {
  Bytes key, nonce, aad, payload;  // payload: plaintext
  size_t taglen;
};

inline std::string row_for(size_t key_bytes) { return "AES-" + std::to_string(key_bytes * 8) + "-CCM"; }

// How the message reaches the provider. Announced: the total length first,
// then the AAD and the payload, each in one update. Direct: the payload
// alone (no AAD). OneShot: the same steps as Announced through EVP_Cipher.
enum class Feed { Announced, Direct, OneShot };

// A context set up for one direction: nonce length and tag (its length
// when encrypting, its bytes when decrypting) before key and nonce.
inline Ctx started(const EVP_CIPHER *cipher, const Message &m, int enc, const Bytes *tag = nullptr) {
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(m.nonce.size()), nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(m.taglen),
                          tag != nullptr ? const_cast<unsigned char *>(tag->data()) : nullptr) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, m.key.data(), m.nonce.data(), enc) != 1)
    return nullptr;
  return ctx;
}

using Result = std::optional<std::string>;

// The payload through a started context, as hex; nothing for a failed step.
// An empty payload is still a payload call, so its pointer is never null.
inline Result feed(EVP_CIPHER_CTX *ctx, const Message &m, const Bytes &payload, Feed how) {
  Bytes in(payload);
  in.reserve(1);
  Bytes out(in.size() + 1);
  int n = 0;
  const int len = static_cast<int>(in.size());
  if (how == Feed::OneShot) {
    if (EVP_Cipher(ctx, nullptr, nullptr, static_cast<unsigned int>(len)) != len) return std::nullopt;
    // An empty AAD is no call: a null input would announce a length.
    if (!m.aad.empty() && EVP_Cipher(ctx, nullptr, m.aad.data(), static_cast<unsigned int>(m.aad.size())) !=
                              static_cast<int>(m.aad.size()))
      return std::nullopt;
    if (EVP_Cipher(ctx, out.data(), in.data(), static_cast<unsigned int>(len)) != len) return std::nullopt;
    return ctest::hex(out.data(), in.size());
  }
  if (how == Feed::Announced) {
    if (EVP_CipherUpdate(ctx, nullptr, &n, nullptr, len) != 1) return std::nullopt;
    if (!m.aad.empty() && EVP_CipherUpdate(ctx, nullptr, &n, m.aad.data(), static_cast<int>(m.aad.size())) != 1)
      return std::nullopt;
  }
  if (EVP_CipherUpdate(ctx, out.data(), &n, in.data(), len) != 1 || n != len) return std::nullopt;
  int fin = -1;
  if (EVP_CipherFinal_ex(ctx, out.data() + n, &fin) != 1 || fin != 0) return std::nullopt;
  return ctest::hex(out.data(), in.size());
}

// Encryption: payload ciphertext followed by the tag.
inline Result seal(const EVP_CIPHER *cipher, const Message &m, Feed how) {
  Ctx ctx = started(cipher, m, 1);
  if (!ctx) return std::nullopt;
  const Result ct = feed(ctx.get(), m, m.payload, how);
  if (!ct) return std::nullopt;
  Bytes tag(m.taglen);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(m.taglen), tag.data()) != 1) return std::nullopt;
  return *ct + ctest::hex(tag);
}

// Decryption of ciphertext with its tag: the plaintext, or nothing when a
// step or the tag check fails.
inline Result open(const EVP_CIPHER *cipher, const Message &m, const Bytes &sealed, Feed how) {
  if (sealed.size() < m.taglen) return std::nullopt;
  const Bytes ct(sealed.begin(), sealed.end() - static_cast<long>(m.taglen));
  const Bytes tag(sealed.end() - static_cast<long>(m.taglen), sealed.end());
  Ctx ctx = started(cipher, m, 0, &tag);
  if (!ctx) return std::nullopt;
  return feed(ctx.get(), m, ct, how);
}

}  // namespace ccmtest

#endif
