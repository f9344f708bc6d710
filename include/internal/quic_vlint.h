// QUIC variable-length integers: the two top bits of the first byte give the
// size (00: 1 byte, 01: 2, 10: 4, 11: 8), the remaining bits hold the value
// most significant byte first. The packet writer and reader share these.
#ifndef QUORIX_INTERNAL_QUIC_VLINT_H
#define QUORIX_INTERNAL_QUIC_VLINT_H

#include <cstddef>
#include <cstdint>

// Largest value any encoding can hold: 2^62 - 1.
inline constexpr uint64_t KRVN_QUIC_VARINT_MAX = (uint64_t{1} << 62) - 1;

// Bytes the minimal encoding of v takes: 1, 2, 4 or 8; 0 when v is too big.
inline constexpr size_t krvn_quic_varint_encode_len(uint64_t v) {
  if (v < (uint64_t{1} << 6)) return 1;
  if (v < (uint64_t{1} << 14)) return 2;
  if (v < (uint64_t{1} << 30)) return 4;
  if (v < (uint64_t{1} << 62)) return 8;
  return 0;
}

// Bytes an encoding takes, from its first byte alone.
inline constexpr size_t krvn_quic_varint_decode_len(uint8_t first) { return size_t{1} << (first >> 6); }

// Writes v in exactly len bytes (1, 2, 4 or 8); the caller makes sure v fits.
inline void krvn_quic_varint_encode_n(uint8_t *out, uint64_t v, size_t len) {
  uint8_t size_bits = 0;
  switch (len) {
    case 1: size_bits = 0x00; break;
    case 2: size_bits = 0x40; break;
    case 4: size_bits = 0x80; break;
    default: size_bits = 0xC0; len = 8; break;
  }
  for (size_t i = len; i-- > 0;) {
    out[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
  out[0] = static_cast<uint8_t>((out[0] & 0x3F) | size_bits);
}

// Writes v (below 2^62) in its minimal size.
inline void krvn_quic_varint_encode(uint8_t *out, uint64_t v) {
  krvn_quic_varint_encode_n(out, v, krvn_quic_varint_encode_len(v));
}

// Reads the integer that starts at in; the caller has checked that all of
// its bytes are present.
inline uint64_t krvn_quic_varint_decode_unchecked(const uint8_t *in) {
  size_t len = krvn_quic_varint_decode_len(in[0]);
  uint64_t v = in[0] & 0x3F;
  for (size_t i = 1; i < len; ++i) v = (v << 8) | in[i];
  return v;
}

// Reads an integer from the len bytes at in: the bytes it took, or 0 when
// the buffer ends before the integer does.
inline size_t krvn_quic_varint_decode(const uint8_t *in, size_t len, uint64_t *v) {
  if (len == 0) return 0;
  size_t need = krvn_quic_varint_decode_len(in[0]);
  if (len < need) return 0;
  *v = krvn_quic_varint_decode_unchecked(in);
  return need;
}

#endif
