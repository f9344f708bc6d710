// Shared by the authenticated AES record tests: application-built copies of
// the records (so that contexts take the legacy path to the records' own
// functions), and one message through a context.
#ifndef QUORIX_TESTS_EVP_AEAD_RECORDS_SUPPORT_H
#define QUORIX_TESTS_EVP_AEAD_RECORDS_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "tests/evp/aes_records/records_support.h"
#include "include/korvane/evp.h"

namespace aead {

using aesrec::Bytes;
using aesrec::hex;
using aesrec::unhex;

using aesrec::Ctx;
using aesrec::Record;

inline Record copy_of(const EVP_CIPHER *builtin) { return Record(EVP_CIPHER_meth_dup(builtin)); }

inline const EVP_CIPHER *record_for(uint32_t mode, size_t key_len) {
  const size_t i = (key_len - 16) / 8;
  using Getter = const EVP_CIPHER *(*)(void);
  static const Getter gcm[] = {EVP_aes_128_gcm, EVP_aes_192_gcm, EVP_aes_256_gcm};
  static const Getter ccm[] = {EVP_aes_128_ccm, EVP_aes_192_ccm, EVP_aes_256_ccm};
  static const Getter ocb[] = {EVP_aes_128_ocb, EVP_aes_192_ocb, EVP_aes_256_ocb};
  return (mode == EVP_CIPH_GCM_MODE ? gcm : mode == EVP_CIPH_CCM_MODE ? ccm : ocb)[i]();
}

struct AeadMessage {
  Bytes key, iv, aad, text, tag;  // text: plaintext to seal, ciphertext to open
};

// One message through a fresh context over the record's copy, AAD and text
// in pieces of at most piece bytes (CCM takes each in one call). The
// output, then the tag when sealing; nothing for any failed step.
inline std::optional<std::string> run_message(const EVP_CIPHER *builtin, int enc, const AeadMessage &m, size_t piece) {
  Record rec = copy_of(builtin);
  Ctx ctx(EVP_CIPHER_CTX_new());
  const uint32_t mode = EVP_CIPHER_get_mode(builtin);
  const int taglen = static_cast<int>(m.tag.size());
  unsigned char *tag = enc ? nullptr : const_cast<unsigned char *>(m.tag.data());
  if (EVP_CipherInit_ex(ctx.get(), rec.get(), nullptr, nullptr, nullptr, enc) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(m.iv.size()), nullptr) != 1) return std::nullopt;
  // CCM and OCB take the tag length before the key, CCM the expected tag too.
  if (mode != EVP_CIPH_GCM_MODE &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, taglen, mode == EVP_CIPH_CCM_MODE ? tag : nullptr) != 1)
    return std::nullopt;
  if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, m.key.data(), m.iv.data(), enc) != 1) return std::nullopt;
  if (!enc && mode != EVP_CIPH_CCM_MODE && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, taglen, tag) != 1)
    return std::nullopt;
  int n = 0;
  size_t aad_piece = piece;
  if (mode == EVP_CIPH_CCM_MODE) {
    // CCM: the total length first, then AAD and text in one call each.
    if (EVP_CipherUpdate(ctx.get(), nullptr, &n, nullptr, static_cast<int>(m.text.size())) != 1) return std::nullopt;
    piece = std::max<size_t>(m.text.size(), 1);
    aad_piece = std::max<size_t>(m.aad.size(), 1);
  }
  for (size_t off = 0; off < m.aad.size(); off += aad_piece) {
    const int len = static_cast<int>(std::min(aad_piece, m.aad.size() - off));
    if (EVP_CipherUpdate(ctx.get(), nullptr, &n, m.aad.data() + off, len) != 1) return std::nullopt;
  }
  Bytes out(m.text.size() + 16);
  int total = 0;
  for (size_t off = 0; off < m.text.size(); off += piece) {
    const int len = static_cast<int>(std::min(piece, m.text.size() - off));
    if (EVP_CipherUpdate(ctx.get(), out.data() + total, &n, m.text.data() + off, len) != 1) return std::nullopt;
    total += n;
  }
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &n) != 1) return std::nullopt;
  total += n;
  std::string result = hex(out.data(), static_cast<size_t>(total));
  if (enc) {
    Bytes t(m.tag.size());
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, taglen, t.data()) != 1) return std::nullopt;
    result += hex(t);
  }
  return result;
}

}  // namespace aead

#endif
