// The pieces of ChaCha20-Poly1305 that do not depend on how a caller keeps
// its message state: the one-time key, the zero pads, the lengths block,
// and a whole TLS record in one pass.
#include "include/internal/chacha_aead.h"

#include "include/internal/chacha.h"

namespace {

constexpr size_t kBlock = 64;
constexpr size_t kShortRecord = 64;  // payloads that fit the block after the key block
constexpr unsigned char kZeros[16] = {};

constexpr size_t round16(size_t n) { return (n + 15) & ~size_t{15}; }

}  // namespace

extern "C" {

void krvn_chacha_aead_key_mac(KRVN_CHACHA_STREAM *st, POLY1305 *poly) {
  unsigned char block[kBlock] = {};
  st->counter[0] = 0;
  ChaCha20_ctr32(block, block, kBlock, st->key_words, st->counter);
  Poly1305_Init(poly, block);
  KORVANE_cleanse(block, sizeof block);
  st->counter[0] = 1;
  st->partial_len = 0;
}

void krvn_chacha_aead_pad16(POLY1305 *poly, uint64_t len) {
  const size_t rem = static_cast<size_t>(len % 16);
  if (rem != 0) Poly1305_Update(poly, kZeros, 16 - rem);
}

void krvn_chacha_aead_lengths(POLY1305 *poly, uint64_t aad_len, uint64_t text_len) {
  unsigned char block[16];
  krvn::store_le64(block, aad_len);
  krvn::store_le64(block + 8, text_len);
  Poly1305_Update(poly, block, sizeof block);
}

int krvn_chacha_aead_tls_record(KRVN_CHACHA_STREAM *st, POLY1305 *poly, int enc, const unsigned char header[16],
                                unsigned char tag[16], unsigned char *out, const unsigned char *in, size_t plen) {
  st->counter[0] = 0;
  st->partial_len = 0;
  if (plen <= kShortRecord) {
    // Two keystream blocks in one call; the header data goes over the tail
    // of block 0 (the one-time key takes only its first 32 bytes), the
    // ciphertext over block 1's keystream as it is used, then the zero pad
    // and the lengths block: one authenticator update covers the record.
    alignas(16) unsigned char work[2 * kBlock + 16] = {};
    ChaCha20_ctr32(work, work, 2 * kBlock, st->key_words, st->counter);
    Poly1305_Init(poly, work);
    std::memcpy(work + kBlock - 16, header, 16);
    unsigned char *ks = work + kBlock;
    for (size_t i = 0; i < plen; ++i) {
      const unsigned char c = in[i];
      const unsigned char x = static_cast<unsigned char>(c ^ ks[i]);
      out[i] = x;
      ks[i] = enc ? x : c;
    }
    const size_t end = kBlock + round16(plen);
    std::memset(work + kBlock + plen, 0, end - kBlock - plen);
    krvn::store_le64(work + end, krvn::chacha_aead::kTlsHeaderLen);
    krvn::store_le64(work + end + 8, plen);
    Poly1305_Update(poly, work + kBlock - 16, end + 16 - (kBlock - 16));
    KORVANE_cleanse(work, sizeof work);
  } else {
    // The payload streams straight through the core and the authenticator.
    alignas(16) unsigned char block[kBlock] = {};
    ChaCha20_ctr32(block, block, kBlock, st->key_words, st->counter);
    Poly1305_Init(poly, block);
    KORVANE_cleanse(block, sizeof block);
    st->counter[0] = 1;
    Poly1305_Update(poly, header, 16);
    const auto n = static_cast<uint32_t>(plen);
    if (enc) {
      ChaCha20_ctr32(out, in, n, st->key_words, st->counter);
      Poly1305_Update(poly, out, plen);
    } else {
      Poly1305_Update(poly, in, plen);
      ChaCha20_ctr32(out, in, n, st->key_words, st->counter);
    }
    krvn_chacha_aead_pad16(poly, plen);
    krvn_chacha_aead_lengths(poly, krvn::chacha_aead::kTlsHeaderLen, plen);
  }

  if (enc) {
    Poly1305_Final(poly, tag);
    std::memcpy(out + plen, tag, 16);
    return 1;
  }
  unsigned char computed[16];
  Poly1305_Final(poly, computed);
  const bool ok = CRYPTO_memcmp(computed, in + plen, 16) == 0;
  KORVANE_cleanse(computed, sizeof computed);
  if (!ok) KORVANE_cleanse(out, plen);
  return ok ? 1 : 0;
}
}
