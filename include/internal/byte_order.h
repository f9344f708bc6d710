// Loads and stores of multi-byte values in byte buffers, in a stated byte
// order, whatever the machine's own.
#ifndef QUORIX_INTERNAL_BYTE_ORDER_H
#define QUORIX_INTERNAL_BYTE_ORDER_H

#include <cstdint>

namespace krvn {

// Reads byte by byte, so p needs no alignment. Each byte is widened to uint32_t before its shift,
// because a plain byte promotes to signed int and 0x80 or more moved up by 24 would reach the sign
// bit. Bytes 12 34 56 78 (hex) give 0x12345678.
inline uint32_t load_be32(const unsigned char *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint32_t load_le32(const unsigned char *p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}
// The high half must be widened before the shift, since shifting a 32-bit value by 32 is
// undefined.
inline uint64_t load_be64(const unsigned char *p) {
  return (uint64_t{load_be32(p)} << 32) | load_be32(p + 4);
}
inline void store_be32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}
inline void store_le32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline void store_be64(unsigned char *p, uint64_t v) {
  store_be32(p, static_cast<uint32_t>(v >> 32));
  store_be32(p + 4, static_cast<uint32_t>(v));
}
inline uint64_t load_le64(const unsigned char *p) {
  return (uint64_t{load_le32(p + 4)} << 32) | load_le32(p);
}
// The low half goes first, mirroring load_le64, which takes its high half from p + 4.
inline void store_le64(unsigned char *p, uint64_t v) {
  store_le32(p, static_cast<uint32_t>(v));
  store_le32(p + 4, static_cast<uint32_t>(v >> 32));
}

// n must be 0 to 31. For n = 0 the mask turns the shift count 32 into 0, giving x | x = x instead
// of an undefined shift.
inline uint32_t rotl32(uint32_t x, unsigned n) { return (x << n) | (x >> ((32 - n) & 31)); }
inline uint32_t rotr32(uint32_t x, unsigned n) { return (x >> n) | (x << ((32 - n) & 31)); }
// Here n may run from 0 to 63.
inline uint64_t rotr64(uint64_t x, unsigned n) { return (x >> n) | (x << ((64 - n) & 63)); }

}  // namespace krvn

#endif
