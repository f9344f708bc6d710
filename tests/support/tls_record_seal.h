// Protected TLS records made and opened outside a connection, as its peer
// would make them: TLS 1.3 under a traffic secret (from a key-log line),
// TLS 1.2 AES-GCM under a key and implicit IV from the key block. Shared by
// the scripted bad peers and the handshake fuzz targets, which hand a
// connection records it can read without holding the other side; so no
// test framework here, every step says whether it worked.
#ifndef QUORIX_TESTS_SUPPORT_TLS_RECORD_SEAL_H
#define QUORIX_TESTS_SUPPORT_TLS_RECORD_SEAL_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "include/korvane/ssl.h"
#include "ssl/ssl_keysched.h"

namespace qtest::tls_seal {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char kCcs = 20, kAlert = 21, kHandshake = 22, kAppData = 23;
constexpr size_t kTag = 16;

// A record header and its body.
inline Bytes record(unsigned char type, unsigned int version, const unsigned char *body, size_t len) {
  Bytes out = {type, static_cast<unsigned char>(version >> 8), static_cast<unsigned char>(version),
               static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
  out.insert(out.end(), body, body + len);
  return out;
}

// One line of a key log ("LABEL <client random> <secret>"), read into its
// label and secret; false for a line of another shape.
inline bool read_keylog_line(const char *line, std::string *label, Bytes *secret) {
  const std::string l(line);
  const size_t a = l.find(' '), b = l.rfind(' ');
  if (a == std::string::npos || b == a || (l.size() - b - 1) % 2 != 0) return false;
  secret->clear();
  for (size_t i = b + 1; i + 1 < l.size(); i += 2) {
    const auto nibble = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const int hi = nibble(l[i]), lo = nibble(l[i + 1]);
    if (hi < 0 || lo < 0) return false;
    secret->push_back(static_cast<unsigned char>(hi << 4 | lo));
  }
  label->assign(l, 0, a);
  return true;
}

// One AEAD pass with a 12-byte nonce and a 16-byte tag behind the text:
// sealing writes len + 16 bytes to out, opening reads them from in (len
// counting the text alone) and checks the tag.
inline bool aead(const EVP_CIPHER *cipher, const unsigned char *key, const unsigned char nonce[12], const Bytes &ad,
                 const unsigned char *in, size_t len, unsigned char *out, bool seal) {
  EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
  int n = 0, m = 0;
  bool ok = c != nullptr && EVP_CipherInit_ex(c, cipher, nullptr, key, nonce, seal ? 1 : 0) == 1 &&
            EVP_CipherUpdate(c, nullptr, &n, ad.data(), static_cast<int>(ad.size())) == 1;
  if (ok && !seal)
    ok = EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, kTag, const_cast<unsigned char *>(in + len)) == 1;
  ok = ok && EVP_CipherUpdate(c, out, &n, in, static_cast<int>(len)) == 1 && EVP_CipherFinal_ex(c, out + n, &m) == 1;
  if (ok && seal) ok = EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, kTag, out + len) == 1;
  EVP_CIPHER_CTX_free(c);
  return ok;
}

// The AEAD of a TLS 1.3 suite (AES-GCM or ChaCha20-Poly1305; none for
// another) and its hash.
struct Suite13 {
  const EVP_CIPHER *cipher = nullptr;
  const EVP_MD *md = nullptr;
};
inline Suite13 suite13(const SSL_CIPHER *c) {
  if (c == nullptr) return {};
  switch (SSL_CIPHER_get_protocol_id(c)) {
    case 0x1301: return {EVP_aes_128_gcm(), EVP_sha256()};
    case 0x1302: return {EVP_aes_256_gcm(), EVP_sha384()};
    case 0x1303: return {EVP_chacha20_poly1305(), EVP_sha256()};
    default: return {};
  }
}

// One direction's TLS 1.3 protection under one traffic secret. The record
// sequence counts the records sealed or counted as opened; update() moves
// to the next secret as a KeyUpdate does, from sequence 0.
class Tls13Protection {
 public:
  Tls13Protection() = default;
  Tls13Protection(const Bytes &secret, const Suite13 &suite) : suite_(suite), secret_(secret) { derive(); }
  bool ok() const { return ok_; }

  // The inner plaintext of a protected record's body at the current
  // sequence (content type last, padding stripped: empty if it was all
  // padding), or false when the body does not open; count says whether
  // the sequence moves on.
  bool open(const unsigned char *body, size_t len, Bytes *inner, bool count = true) {
    if (!ok_ || len < kTag + 1) return false;
    Bytes pt(len - kTag);
    unsigned char iv[12];
    nonce(iv);
    if (!aead(suite_.cipher, key_, iv, aad(len), body, pt.size(), pt.data(), false)) return false;
    while (!pt.empty() && pt.back() == 0) pt.pop_back();
    if (count) seq_++;
    *inner = std::move(pt);
    return true;
  }
  // The body of a protected record holding content and its inner type.
  Bytes seal(unsigned char inner_type, const unsigned char *content, size_t len) {
    Bytes pt(content, content + len);
    pt.push_back(inner_type);
    Bytes body(pt.size() + kTag);
    unsigned char iv[12];
    nonce(iv);
    if (!ok_ || !aead(suite_.cipher, key_, iv, aad(body.size()), pt.data(), pt.size(), body.data(), true)) return {};
    seq_++;
    return body;
  }
  bool update() {
    Bytes next(secret_.size());
    static const unsigned char kLabel[] = "traffic upd";
    ok_ = ok_ && tls13_hkdf_expand_ex(nullptr, nullptr, suite_.md, secret_.data(), kLabel, sizeof kLabel - 1, nullptr,
                                      0, next.data(), next.size(), 0) == 1;
    secret_ = next;
    seq_ = 0;
    if (ok_) derive();
    return ok_;
  }

 private:
  void derive() {
    ok_ = suite_.cipher != nullptr && suite_.md != nullptr &&
          static_cast<size_t>(EVP_MD_get_size(suite_.md)) == secret_.size() &&
          expand("key", key_, static_cast<size_t>(EVP_CIPHER_get_key_length(suite_.cipher))) &&
          expand("iv", iv_, sizeof iv_);
  }
  bool expand(const char *label, unsigned char *out, size_t n) const {
    return n <= sizeof key_ &&
           tls13_hkdf_expand_ex(nullptr, nullptr, suite_.md, secret_.data(),
                                reinterpret_cast<const unsigned char *>(label), std::strlen(label), nullptr, 0, out, n,
                                0) == 1;
  }
  void nonce(unsigned char out[12]) const {
    std::memcpy(out, iv_, 12);
    for (int i = 0; i < 8; i++) out[11 - i] ^= static_cast<unsigned char>(seq_ >> (8 * i));
  }
  // The additional data is the record's header with the sealed length.
  static Bytes aad(size_t sealed) {
    return {kAppData, 0x03, 0x03, static_cast<unsigned char>(sealed >> 8), static_cast<unsigned char>(sealed)};
  }

  Suite13 suite_;
  Bytes secret_;
  unsigned char key_[32] = {}, iv_[12] = {};
  uint64_t seq_ = 0;
  bool ok_ = false;
};

// The AES-GCM cipher of a TLS 1.2 suite, or none for another.
inline const EVP_CIPHER *suite12_gcm(const SSL_CIPHER *c) {
  if (c == nullptr) return nullptr;
  const int nid = SSL_CIPHER_get_cipher_nid(c);
  for (const EVP_CIPHER *gcm : {EVP_aes_128_gcm(), EVP_aes_256_gcm()})
    if (EVP_CIPHER_get_nid(gcm) == nid) return gcm;
  return nullptr;
}

// One direction's TLS 1.2 AES-GCM protection: the write key and 4-byte
// implicit IV of the key block (client key, server key, client IV, server
// IV; no MAC keys in an AEAD suite), the sequence counting from the
// ChangeCipherSpec. A body is the explicit nonce (the sequence), then the
// sealed text.
class Tls12GcmProtection {
 public:
  Tls12GcmProtection() = default;
  Tls12GcmProtection(const EVP_CIPHER *cipher, const unsigned char *key_block, size_t len, bool to_client)
      : cipher_(cipher) {
    const size_t k = cipher != nullptr ? static_cast<size_t>(EVP_CIPHER_get_key_length(cipher)) : 0;
    if (k == 0 || k > sizeof key_ || len < 2 * k + 8) return;
    std::memcpy(key_, key_block + (to_client ? k : 0), k);
    std::memcpy(salt_, key_block + 2 * k + (to_client ? 4 : 0), 4);
    ok_ = true;
  }
  bool ok() const { return ok_; }
  void set_sequence(uint64_t seq) { seq_ = seq; }

  Bytes seal(unsigned char type, const unsigned char *pt, size_t len) {
    unsigned char iv[12];
    nonce(iv);
    Bytes body(iv + 4, iv + 12);
    body.resize(8 + len + kTag);
    if (!ok_ || !aead(cipher_, key_, iv, aad(type, len), pt, len, body.data() + 8, true)) return {};
    seq_++;
    return body;
  }
  // The plaintext of a body of this type at the current sequence, or
  // false when it does not open; count says whether the sequence moves on.
  bool open(unsigned char type, const unsigned char *body, size_t len, Bytes *pt, bool count = true) {
    if (!ok_ || len < 8 + kTag) return false;
    unsigned char iv[12];
    std::memcpy(iv, salt_, 4);
    std::memcpy(iv + 4, body, 8);
    Bytes out(len - 8 - kTag);
    if (!aead(cipher_, key_, iv, aad(type, out.size()), body + 8, out.size(), out.data(), false)) return false;
    if (count) seq_++;
    *pt = std::move(out);
    return true;
  }

 private:
  void nonce(unsigned char out[12]) const {
    std::memcpy(out, salt_, 4);
    for (int i = 0; i < 8; i++) out[4 + i] = static_cast<unsigned char>(seq_ >> (56 - 8 * i));
  }
  // The sequence, then the header with the plaintext's length.
  Bytes aad(unsigned char type, size_t len) const {
    Bytes ad(8);
    for (int i = 0; i < 8; i++) ad[i] = static_cast<unsigned char>(seq_ >> (56 - 8 * i));
    ad.insert(ad.end(), {type, 0x03, 0x03, static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)});
    return ad;
  }

  const EVP_CIPHER *cipher_ = nullptr;
  unsigned char key_[32] = {}, salt_[4] = {};
  uint64_t seq_ = 0;
  bool ok_ = false;
};

}  // namespace qtest::tls_seal

#endif
