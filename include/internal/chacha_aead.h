// ChaCha20-Poly1305 (RFC 8439) over a keystream position and a Poly1305
// state, with the one-call protection of TLS 1.2 records (RFC 7905). The
// built-in record and the provider cipher each keep the message state in
// a record of their own; the templates below run over any record with the
// members they name, so both take exactly the same steps.
#ifndef QUORIX_INTERNAL_CHACHA_AEAD_H
#define QUORIX_INTERNAL_CHACHA_AEAD_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/chacha_stream.h"
#include "include/internal/poly1305.h"
#include "include/korvane/crypto.h"

extern "C" {
// Keys the authenticator with the first 32 bytes of keystream block 0 and
// leaves the stream at the start of block 1.
void krvn_chacha_aead_key_mac(KRVN_CHACHA_STREAM *st, POLY1305 *poly);
// Zero bytes up to the next multiple of 16 after len bytes.
void krvn_chacha_aead_pad16(POLY1305 *poly, uint64_t len);
// The closing block: both lengths as 64-bit little-endian numbers.
void krvn_chacha_aead_lengths(POLY1305 *poly, uint64_t aad_len, uint64_t text_len);
// One whole TLS record under the stream's key and nonce words: the header
// data (13 bytes and 3 zeros), plen payload bytes and the 16-byte tag after
// them. Encrypting writes the ciphertext and then the tag to out, and the
// tag to tag as well; decrypting writes the plaintext and checks the tag
// that follows the ciphertext in in, zeroing the plaintext on a mismatch.
// 1 on success, 0 on a failed check.
int krvn_chacha_aead_tls_record(KRVN_CHACHA_STREAM *st, POLY1305 *poly, int enc, const unsigned char header[16],
                                unsigned char tag[16], unsigned char *out, const unsigned char *in, size_t plen);
}

namespace krvn::chacha_aead {

constexpr size_t kTagLen = 16;
constexpr size_t kTlsHeaderLen = 13;
constexpr size_t kNonceLen = 12;
// The TLS payload length that stands for "no record armed".
constexpr uint32_t kNoRecord = 0xffffffffu;

// The message state a record S carries:
//   uint32_t nonce[3];             the nonce words the message keys start from
//   unsigned char tag[16];         the computed tag, or the expected one
//   unsigned char tls_aad[16];     a TLS record's header data, zero-filled
//   uint64_t aad_len, text_len;    bytes authenticated so far
//   aad_pending, mac_inited        flags: unpadded additional data; a message open
//   tag_len                        bytes of the expected tag; 0 when none was given
//   tls_payload_length             of the armed TLS record, or kNoRecord

// A new key or nonce: no message open and no record armed.
template <class S>
void restart(S &s) {
  s.aad_len = 0;
  s.text_len = 0;
  s.aad_pending = 0;
  s.mac_inited = 0;
  s.tls_payload_length = kNoRecord;
}

// The nonce words as the stream now holds them.
template <class S>
void keep_nonce(S &s, const KRVN_CHACHA_STREAM &st) {
  for (int i = 0; i < 3; ++i) s.nonce[i] = st.counter[i + 1];
}

// A TLS connection's IV, always the whole 12 bytes: the nonce of every
// record until the sequence number is mixed in.
template <class S>
bool set_fixed_iv(S &s, KRVN_CHACHA_STREAM *st, const unsigned char *iv, size_t len) {
  if (len != kNonceLen) return false;
  for (int i = 0; i < 3; ++i) s.nonce[i] = st->counter[i + 1] = krvn::load_le32(iv + 4 * i);
  return true;
}

// The 13 bytes of a record's header data arm the record: its payload
// length (a decrypted record's length field counts the tag, which is not
// authenticated as payload), and its nonce, the IV with the 8-byte
// sequence number XORed into its last 8 bytes. 16, the bytes the record
// carries beyond its payload, or 0.
template <class S>
size_t set_tls_header(S &s, KRVN_CHACHA_STREAM *st, bool enc, const unsigned char *aad, size_t len) {
  if (len != kTlsHeaderLen) return 0;
  uint32_t length = (uint32_t{aad[11]} << 8) | aad[12];
  if (!enc) {
    if (length < kTagLen) return 0;
    length -= kTagLen;
  }
  std::memcpy(s.tls_aad, aad, kTlsHeaderLen);
  std::memset(s.tls_aad + kTlsHeaderLen, 0, sizeof(s.tls_aad) - kTlsHeaderLen);
  s.tls_aad[11] = static_cast<unsigned char>(length >> 8);
  s.tls_aad[12] = static_cast<unsigned char>(length);
  s.tls_payload_length = length;
  st->counter[1] = s.nonce[0];
  st->counter[2] = s.nonce[1] ^ krvn::load_le32(s.tls_aad);
  st->counter[3] = s.nonce[2] ^ krvn::load_le32(s.tls_aad + 4);
  s.mac_inited = 0;
  return kTagLen;
}

// One step of a message. in without out is additional data; in with out
// is payload (for an armed TLS record, the payload and its tag); no in
// finishes the message, checking the expected tag when decrypting. On
// success *outl is the bytes taken: the in length, less the tag for a
// decrypted record. false on a record of the wrong length (nothing is
// written then) or a failed tag check.
template <class S>
bool step(S &s, KRVN_CHACHA_STREAM *st, POLY1305 *poly, bool enc, unsigned char *out, size_t *outl,
          const unsigned char *in, size_t len) {
  const bool armed = s.tls_payload_length != kNoRecord;
  size_t plen = s.tls_payload_length;
  if (!s.mac_inited) {
    if (armed && out != nullptr) {
      // A record stands alone: it never opens a message.
      if (len != plen + kTagLen) return false;
      const int ok = krvn_chacha_aead_tls_record(st, poly, enc, s.tls_aad, s.tag, out, in, plen);
      s.aad_len = kTlsHeaderLen;
      s.text_len = plen;
      s.tls_payload_length = kNoRecord;
      if (ok == 0) return false;
      *outl = enc ? len : plen;
      return true;
    }
    krvn_chacha_aead_key_mac(st, poly);
    s.aad_len = 0;
    s.text_len = 0;
    s.mac_inited = 1;
    if (armed) {
      Poly1305_Update(poly, s.tls_aad, kTlsHeaderLen);
      s.aad_len = kTlsHeaderLen;
      s.aad_pending = 1;
    }
  }
  if (in != nullptr && out == nullptr) {
    Poly1305_Update(poly, in, len);
    s.aad_len += len;
    s.aad_pending = 1;
    *outl = len;
    return true;
  }
  unsigned char *const payload = out;
  if (in != nullptr) {
    if (s.aad_pending) {
      krvn_chacha_aead_pad16(poly, s.aad_len);
      s.aad_pending = 0;
    }
    s.tls_payload_length = kNoRecord;
    if (!armed) {
      plen = len;
    } else if (len != plen + kTagLen) {
      *outl = 0;
      return false;
    }
    if (enc) {
      krvn_chacha_stream_xor(st, out, in, plen);
      Poly1305_Update(poly, out, plen);
    } else {
      Poly1305_Update(poly, in, plen);
      krvn_chacha_stream_xor(st, out, in, plen);
    }
    s.text_len += plen;
    in += plen;
    out += plen;
    if (len == plen) {
      *outl = len;
      return true;
    }
  }

  // The end of the message: an explicit final, or the tag that follows a
  // record's payload.
  if (s.aad_pending) {
    krvn_chacha_aead_pad16(poly, s.aad_len);
    s.aad_pending = 0;
  }
  krvn_chacha_aead_pad16(poly, s.text_len);
  krvn_chacha_aead_lengths(poly, s.aad_len, s.text_len);
  unsigned char computed[kTagLen];
  Poly1305_Final(poly, enc ? s.tag : computed);
  s.mac_inited = 0;
  *outl = 0;
  bool ok = true;
  if (in != nullptr) {
    if (enc) {
      std::memcpy(out, s.tag, kTagLen);
      *outl = len;
    } else if (CRYPTO_memcmp(computed, in, kTagLen) != 0) {
      KORVANE_cleanse(payload, plen);
      ok = false;
    } else {
      *outl = plen;
    }
  } else if (!enc) {
    const size_t expected = static_cast<size_t>(s.tag_len);
    ok = expected != 0 && CRYPTO_memcmp(computed, s.tag, expected) == 0;
  }
  KORVANE_cleanse(computed, sizeof computed);
  return ok;
}

}  // namespace krvn::chacha_aead

#endif
