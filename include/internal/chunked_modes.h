// How a buffer of any size reaches a cipher core whose mode functions take
// int lengths (DES, triple DES, RC2, RC5, Blowfish, CAST5, IDEA, SEED):
// in pieces of 2^30 bytes, the keystream position carried from piece to
// piece, and 1-bit CFB one bit per call. Shared by the built-in cipher
// records and the providers' method tables; the callers bring the core
// call as a small function object.
#ifndef QUORIX_INTERNAL_CHUNKED_MODES_H
#define QUORIX_INTERNAL_CHUNKED_MODES_H

#include <cstddef>
#include <cstdint>

namespace krvn::chunked {

constexpr size_t kPiece = size_t{1} << 30;
// 1-bit CFB over bytes: the bit count of a piece must stay an int.
constexpr size_t kBitPiece = size_t{1} << 27;

// Each whole block on its own; bytes past the last whole block are left.
template <class Block>
void blocks(const unsigned char *in, unsigned char *out, size_t len, size_t bl, Block block) {
  if (len < bl) return;
  for (size_t i = 0; i <= len - bl; i += bl) block(in + i, out + i);
}

// run(in, out, n) over pieces of at most Piece bytes.
template <size_t Piece = kPiece, class Run>
void pieces(const unsigned char *in, unsigned char *out, size_t len, Run run) {
  while (len > 0) {
    const size_t n = len < Piece ? len : Piece;
    run(in, out, static_cast<int32_t>(n));
    len -= n;
    in += n;
    out += n;
  }
}

// run(in, out, n, &num) over pieces, the position read from and stored
// back into *position around the whole.
template <class Position, class Run>
void positioned(const unsigned char *in, unsigned char *out, size_t len, Position *position, Run run) {
  int32_t num = static_cast<int32_t>(*position);
  pieces(in, out, len, [&](const unsigned char *i, unsigned char *o, int32_t n) { run(i, o, n, &num); });
  *position = static_cast<Position>(num);
}

// 1-bit CFB over nbits bits, most significant first: bit(c, d) runs the
// core with 1-bit feedback over one unit, the bit in the top of c[0]. The
// other bits of an output byte keep what they held, so a bit count that
// ends inside a byte leaves the rest of that byte alone.
template <class Bit>
void cfb1_bits(const unsigned char *in, unsigned char *out, size_t nbits, Bit bit) {
  for (size_t n = 0; n < nbits; ++n) {
    const unsigned char mask = static_cast<unsigned char>(0x80 >> (n % 8));
    const unsigned char c[1] = {static_cast<unsigned char>((in[n / 8] & mask) != 0 ? 0x80 : 0)};
    unsigned char d[1];
    bit(c, d);
    out[n / 8] = static_cast<unsigned char>((out[n / 8] & ~mask) | ((d[0] & 0x80) != 0 ? mask : 0));
  }
}

// 1-bit CFB over len bytes.
template <class Bit>
void cfb1_bytes(const unsigned char *in, unsigned char *out, size_t len, Bit bit) {
  pieces<kBitPiece>(in, out, len,
                    [&](const unsigned char *i, unsigned char *o, int32_t n) { cfb1_bits(i, o, size_t(n) * 8, bit); });
}

// The shapes of a core's own mode functions over its key type.
template <class Key>
struct CoreShapes {
  using Ecb = void (*)(const unsigned char *, unsigned char *, const Key *, int);
  using Cbc = void (*)(const unsigned char *, unsigned char *, int32_t, const Key *, unsigned char *, int);
  using Ofb = void (*)(const unsigned char *, unsigned char *, int32_t, const Key *, unsigned char *, int32_t *);
  using Cfb = void (*)(const unsigned char *, unsigned char *, int32_t, const Key *, unsigned char *, int32_t *, int);
};

}  // namespace krvn::chunked

#endif
