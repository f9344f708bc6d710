// What the encryption-level tests share: a recording stand-in for the
// receiving and sending record layers that installs what it is given into
// a level set of its own, and packet protection with a level's key slot,
// done as the record layers will do it (nonce = IV xor packet number).
#ifndef QUORIX_TESTS_SSL_QUIC_RECORD_SHARED_LEVELS_SUPPORT_H
#define QUORIX_TESTS_SSL_QUIC_RECORD_SHARED_LEVELS_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/internal/quic_record_shared.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace qtest::levels {

using Bytes = std::vector<unsigned char>;

inline std::string vectors(const char *name) { return std::string(QUORIX_VECTORS_DIR) + "/ssl/quic/" + name; }

inline OneError ssl_error(uint32_t reason) { return {ERR_LIB_SSL, ERR_GET_REASON(reason), ""}; }

// A level set with everything released when the test ends.
struct Levels {
  QRL_ENC_LEVEL_SET els{};
  Levels() = default;
  Levels(const Levels &) = delete;
  Levels &operator=(const Levels &) = delete;
  ~Levels() {
    for (uint32_t l = 0; l < KRVN_QUIC_ENC_LEVEL_NUM; ++l) krvn_qrl_enc_level_set_discard(&els, l);
  }
  QRL_ENC_LEVEL *el(uint32_t level) { return krvn_qrl_enc_level_set_get(&els, level, 0); }
  int provide(uint32_t level, uint32_t suite, const Bytes &secret, int is_tx, unsigned char key_phase = 0) {
    return krvn_qrl_enc_level_set_provide_secret(&els, nullptr, nullptr, level, suite, nullptr, secret.data(),
                                                 secret.size(), key_phase, is_tx);
  }
};

// A record layer as krvn_quic_provide_initial_secret sees it: it records
// each call, in the order of all stand-ins, and installs the secret (or,
// told to fail, refuses it and leaves the digest to the caller).
struct Recorder {
  QRL_SECRET_SINK sink{&Recorder::take};  // first, so the sink is the recorder
  Levels levels;
  int is_tx = 0;
  bool fail = false;
  struct Call {
    int order;
    uint32_t level, suite;
    Bytes secret;
  };
  std::vector<Call> calls;
  static inline int next_order = 0;

  explicit Recorder(int tx) : is_tx(tx) {}

  static int take(QRL_SECRET_SINK *sink, uint32_t level, uint32_t suite, EVP_MD *md, const unsigned char *secret,
                  size_t secret_len) {
    auto *r = reinterpret_cast<Recorder *>(sink);
    r->calls.push_back({next_order++, level, suite, Bytes(secret, secret + secret_len)});
    if (r->fail) return 0;
    return krvn_qrl_enc_level_set_provide_secret(&r->levels.els, nullptr, nullptr, level, suite, md, secret, secret_len,
                                                 0, r->is_tx);
  }
};

// The AEAD nonce of a packet: the slot's IV with the packet number xored
// into its last eight bytes.
inline Bytes nonce(const QRL_ENC_LEVEL *el, size_t slot, uint64_t pn) {
  const uint32_t iv_len = krvn_qrl_get_suite_cipher_iv_len(el->suite_id);
  Bytes n(el->iv[slot], el->iv[slot] + iv_len);
  for (size_t i = 0; i < 8; ++i) n[iv_len - 1 - i] ^= static_cast<unsigned char>(pn >> (8 * i));
  return n;
}

// Ciphertext and tag of a payload under slot's key, aad the header.
inline Bytes seal(QRL_ENC_LEVEL *el, size_t slot, uint64_t pn, const Bytes &aad, const Bytes &plain) {
  EVP_CIPHER_CTX *ctx = el->cctx[slot];
  Bytes out(plain.size() + el->tag_len);
  int l = 0;
  const Bytes iv = nonce(el, slot, pn);
  EXPECT_EQ(EVP_CipherInit_ex2(ctx, nullptr, nullptr, iv.data(), 1, nullptr), 1);
  EXPECT_EQ(EVP_CipherUpdate(ctx, nullptr, &l, aad.data(), static_cast<int>(aad.size())), 1);
  EXPECT_EQ(EVP_CipherUpdate(ctx, out.data(), &l, plain.data(), static_cast<int>(plain.size())), 1);
  EXPECT_EQ(EVP_CipherFinal_ex(ctx, out.data() + l, &l), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(el->tag_len), out.data() + plain.size()),
            1);
  return out;
}

// 1 when the ciphertext and tag open under slot's key to plain.
inline int opens(QRL_ENC_LEVEL *el, size_t slot, uint64_t pn, const Bytes &aad, const Bytes &sealed,
                 const Bytes &plain) {
  EVP_CIPHER_CTX *ctx = el->cctx[slot];
  if (ctx == nullptr || sealed.size() < el->tag_len) return 0;
  const size_t n = sealed.size() - el->tag_len;
  Bytes out(n + 16);
  Bytes tag(sealed.end() - el->tag_len, sealed.end());
  int l = 0, f = 0;
  const Bytes iv = nonce(el, slot, pn);
  const int ok = EVP_CipherInit_ex2(ctx, nullptr, nullptr, iv.data(), 0, nullptr) == 1 &&
                 EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(tag.size()), tag.data()) == 1 &&
                 EVP_CipherUpdate(ctx, nullptr, &l, aad.data(), static_cast<int>(aad.size())) == 1 &&
                 EVP_CipherUpdate(ctx, out.data(), &l, sealed.data(), static_cast<int>(n)) == 1 &&
                 EVP_CipherFinal_ex(ctx, out.data() + l, &f) == 1;
  ERR_clear_error();
  return ok && Bytes(out.begin(), out.begin() + static_cast<long>(n)) == plain;
}

// One sample packet of RFC 9001 appendix A, split as the record layers see
// it: clear header, payload, the protected packet.
struct Sample {
  uint32_t suite;
  Bytes secret, key, iv, header, plain, wire;
  uint64_t pn;
  size_t short_conn_id_len;
  Bytes ku;  // only for the 1-RTT sample
};

inline std::vector<Sample> rfc9001_samples() {
  std::vector<Sample> out;
  for (const auto &c : read_kat(vectors("rfc9001_packets.txt"))) {
    Sample s{static_cast<uint32_t>(std::stoul(c["Suite"])),
             unhex(c["Secret"]),
             unhex(c["Key"]),
             unhex(c["Iv"]),
             unhex(c["Unprotected"]),
             unhex(c["Plaintext"]),
             unhex(c["Protected"]),
             std::stoull(c["Pn"]),
             static_cast<size_t>(std::stoul(c["ShortConnIdLen"])),
             c.has("Ku") ? unhex(c["Ku"]) : Bytes{}};
    if (c.has("PadTo")) s.plain.resize(std::stoul(c["PadTo"]));
    out.push_back(s);
  }
  return out;
}

// Protects the sample packet with a level's slot and header protector as
// a sender does; the whole packet.
inline Bytes protect(QRL_ENC_LEVEL *el, size_t slot, const Sample &s) {
  Bytes pkt = s.header;
  const Bytes sealed = seal(el, slot, s.pn, s.header, s.plain);
  pkt.insert(pkt.end(), sealed.begin(), sealed.end());
  const size_t pn_at = s.header.size() - ((s.header[0] & 3) + 1);
  EXPECT_EQ(krvn_quic_hdr_protector_encrypt(&el->hpr, pkt.data() + pn_at + 4, pkt.size() - pn_at - 4, pkt.data(),
                                            pkt.data() + pn_at),
            1);
  return pkt;
}

}  // namespace qtest::levels

#endif
