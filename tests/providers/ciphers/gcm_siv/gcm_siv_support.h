// Shared by the GCM-SIV tests: one message sealed or opened through the
// provider's dispatch table, the additional data fed in pieces.
#ifndef QUORIX_TESTS_PROVIDERS_GCM_SIV_GCM_SIV_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_GCM_SIV_GCM_SIV_SUPPORT_H

#include <optional>
#include <string>

#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace gstest {

using ctest::Bytes;

inline std::string row_for(size_t key_bytes) { return "AES-" + std::to_string(key_bytes * 8) + "-GCM-SIV"; }

struct Message {
  Bytes key, nonce, aad, text;
};

inline int set_tag(pctest::Cipher &ci, const Bytes &tag) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, const_cast<unsigned char *>(tag.data()),
                                                      tag.size()),
                    KRVN_PARAM_construct_end()};
  return ci.set_params(p);
}

inline std::optional<Bytes> get_tag(pctest::Cipher &ci, size_t len = 16) {
  Bytes tag(len);
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, tag.data(), tag.size()),
                    KRVN_PARAM_construct_end()};
  if (ci.get_params(p) != 1) return std::nullopt;
  return tag;
}

// Additional data in pieces of `piece` bytes (0: one call), then the text
// in one update; the output, or nothing when a call fails.
inline std::optional<Bytes> feed(pctest::Cipher &ci, const Message &m, size_t piece) {
  size_t outl = 0;
  const size_t step = piece == 0 || piece > m.aad.size() ? m.aad.size() : piece;
  for (size_t off = 0; off < m.aad.size(); off += step) {
    const size_t n = std::min(step, m.aad.size() - off);
    if (ci.update(nullptr, &outl, n, m.aad.data() + off, n) != 1) return std::nullopt;
  }
  Bytes out(m.text.size());
  if (ci.update(out.data(), &outl, out.size(), m.text.data(), m.text.size()) != 1 || outl != m.text.size())
    return std::nullopt;
  return out;
}

// Ciphertext and tag, on a context keyed for encryption.
inline std::optional<Bytes> seal_on(pctest::Cipher &ci, const Message &m, size_t piece = 0) {
  auto out = feed(ci, m, piece);
  size_t outl = 1;
  if (!out || ci.final(nullptr, &outl, 0) != 1 || outl != 0) return std::nullopt;
  auto tag = get_tag(ci);
  if (!tag) return std::nullopt;
  out->insert(out->end(), tag->begin(), tag->end());
  return out;
}

inline std::optional<Bytes> seal(const Message &m, size_t piece = 0) {
  pctest::Cipher ci(row_for(m.key.size()));
  if (ci.init(true, m.key, m.nonce) != 1) return std::nullopt;
  return seal_on(ci, m, piece);
}

// The plaintext of ciphertext and tag, or nothing when it does not open.
inline std::optional<Bytes> open(const Message &m, const Bytes &sealed, size_t piece = 0) {
  if (sealed.size() < 16) return std::nullopt;
  pctest::Cipher ci(row_for(m.key.size()));
  const Bytes tag(sealed.end() - 16, sealed.end());
  Message c = m;
  c.text.assign(sealed.begin(), sealed.end() - 16);
  if (ci.init(false, m.key, m.nonce) != 1 || set_tag(ci, tag) != 1) return std::nullopt;
  auto out = feed(ci, c, piece);
  size_t outl = 1;
  if (!out || ci.final(nullptr, &outl, 0) != 1) return std::nullopt;
  return out;
}

}  // namespace gstest

#endif
