// Shared by the AES-SIV tests: one message sealed or opened through the
// provider's dispatch table, each associated-data string one update.
#ifndef QUORIX_TESTS_PROVIDERS_SIV_SIV_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_SIV_SIV_SUPPORT_H

#include <optional>
#include <string>
#include <vector>

#include "tests/providers/ciphers/frame/prov_cipher.h"

namespace sivtest {

using ctest::Bytes;

// SIV runs on the fetched "CMAC"; a build without it cannot run these.
inline bool have_cmac() {
  EVP_MAC *mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
  EVP_MAC_free(mac);
  ERR_clear_error();
  return mac != nullptr;
}
#define SIV_NEEDS_CMAC() \
  if (!sivtest::have_cmac()) GTEST_SKIP() << "no CMAC MAC in this build"

inline std::string row_for(size_t key_bytes) { return "AES-" + std::to_string(key_bytes * 4) + "-SIV"; }

struct Message {
  Bytes key;
  std::vector<Bytes> strings;  // associated data, in order
  Bytes text;
};

inline int set_tag(pctest::Cipher &ci, const Bytes &tag) {
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, const_cast<unsigned char *>(tag.data()),
                                                      tag.size()),
                    KRVN_PARAM_construct_end()};
  return ci.set_params(p);
}

inline std::optional<Bytes> get_tag(pctest::Cipher &ci) {
  Bytes tag(16);
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TAG, tag.data(), tag.size()),
                    KRVN_PARAM_construct_end()};
  if (ci.get_params(p) != 1) return std::nullopt;
  return tag;
}

// The strings, then the text in one update; the output, or nothing.
inline std::optional<Bytes> feed(pctest::Cipher &ci, const Message &m, Bytes *out) {
  size_t outl = 0;
  for (const auto &s : m.strings)
    if (ci.update(nullptr, &outl, s.size(), s.data(), s.size()) != 1) return std::nullopt;
  out->assign(m.text.size(), 0xa5);
  if (ci.update(out->data(), &outl, out->size(), m.text.data(), m.text.size()) != 1 || outl != m.text.size())
    return std::nullopt;
  if (ci.final(nullptr, &outl, 0) != 1) return std::nullopt;
  return *out;
}

// Synthetic IV followed by the ciphertext, on a context keyed to encrypt.
inline std::optional<Bytes> seal_on(pctest::Cipher &ci, const Message &m) {
  Bytes out;
  if (!feed(ci, m, &out)) return std::nullopt;
  auto tag = get_tag(ci);
  if (!tag) return std::nullopt;
  tag->insert(tag->end(), out.begin(), out.end());
  return tag;
}

inline std::optional<Bytes> seal(const Message &m) {
  pctest::Cipher ci(row_for(m.key.size()));
  if (ci.init(true, &m.key, nullptr) != 1) return std::nullopt;
  return seal_on(ci, m);
}

// The plaintext, or nothing; `written` gets what the update left in the output.
inline std::optional<Bytes> open(const Message &m, const Bytes &sealed, Bytes *written = nullptr) {
  pctest::Cipher ci(row_for(m.key.size()));
  Message c = m;
  c.text.assign(sealed.begin() + 16, sealed.end());
  if (ci.init(false, &m.key, nullptr) != 1 || set_tag(ci, Bytes(sealed.begin(), sealed.begin() + 16)) != 1)
    return std::nullopt;
  Bytes out;
  auto r = feed(ci, c, &out);
  if (written != nullptr) *written = out;
  return r;
}

}  // namespace sivtest

#endif
