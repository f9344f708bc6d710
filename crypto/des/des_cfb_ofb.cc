// CFB and OFB of DES and triple DES: with a feedback width of 1 to 64 bits,
// and byte-wise over the whole 64-bit block with a position counter.
#include "crypto/des/des_local.h"

namespace {

using krvn::des::kOrder;
using krvn::des::Single;
using krvn::des::Triple;

uint64_t load_be_bytes(const unsigned char *p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | (i < n ? p[i] : 0u);
  return v;
}

void store_be64(unsigned char *p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

uint64_t load_le_bytes(const unsigned char *p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void store_le_bytes(unsigned char *p, int n, uint64_t v) {
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

template <class C>
void encrypt_bytes(const C &c, const unsigned char in[8], unsigned char out[8]) {
  uint32_t w[2];
  krvn::des::load_block(in, w);
  c.encrypt(w);
  krvn::des::store_block(out, w);
}

// CFB-k: the register moves on by k bits of the ciphertext unit, read as a
// bit string from the top bit of its first byte.
template <class C>
void cfb_k(const unsigned char *in, unsigned char *out, int numbits, int32_t length, const C &c,
           unsigned char *ivec, int enc) {
  if (numbits < 1 || numbits > 64) return;
  const int unit = (numbits + 7) / 8;
  unsigned char reg[8], ks[8];
  for (int i = 0; i < 8; ++i) reg[i] = ivec[i];
  for (int32_t left = length; left >= unit; left -= unit, in += unit, out += unit) {
    encrypt_bytes(c, reg, ks);
    unsigned char ct[8];
    for (int i = 0; i < unit; ++i) {
      unsigned char x = in[i];
      out[i] = static_cast<unsigned char>(x ^ ks[i]);
      ct[i] = enc ? out[i] : x;
    }
    uint64_t feed = load_be_bytes(ct, unit);
    uint64_t r = numbits == 64 ? feed : (load_be_bytes(reg, 8) << numbits) | (feed >> (64 - numbits));
    store_be64(reg, r);
  }
  for (int i = 0; i < 8; ++i) ivec[i] = reg[i];
}

}  // namespace

extern "C" {

void DES_cfb_encrypt(const unsigned char *in, unsigned char *out, int numbits, int32_t length,
                     const DES_key_schedule *schedule, DES_cblock *ivec, int enc) {
  cfb_k(in, out, numbits, length, Single{schedule}, *ivec, enc);
}

void DES_ede3_cfb_encrypt(const unsigned char *in, unsigned char *out, int numbits, int32_t length,
                          const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                          const DES_key_schedule *ks3, DES_cblock *ivec, int enc) {
  cfb_k(in, out, numbits, length, Triple{ks1, ks2, ks3}, *ivec, enc);
}

// The bits of a unit and of the register are taken in little-endian order;
// for widths that are whole bytes this is the usual OFB-k. A width of 0 or
// below has no unit to produce, so the call leaves everything as it was.
void DES_ofb_encrypt(const unsigned char *in, unsigned char *out, int numbits, int32_t length,
                     const DES_key_schedule *schedule, DES_cblock *ivec) {
  if (numbits < 1 || numbits > 64) return;
  const int unit = (numbits + 7) / 8;
  const uint64_t mask = numbits == 64 ? ~uint64_t{0} : (uint64_t{1} << numbits) - 1;
  const Single c{schedule};
  unsigned char reg[8], o[8];
  for (int i = 0; i < 8; ++i) reg[i] = (*ivec)[i];
  for (int32_t n = 0; n < length; ++n, in += unit, out += unit) {
    encrypt_bytes(c, reg, o);
    uint64_t v = load_le_bytes(reg, 8), w = load_le_bytes(o, 8);
    store_le_bytes(out, unit, (load_le_bytes(in, unit) ^ w) & mask);
    v = numbits == 64 ? w : (v >> numbits) | (w << (64 - numbits));
    store_le_bytes(reg, 8, v);
  }
  for (int i = 0; i < 8; ++i) (*ivec)[i] = reg[i];
}

void DES_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                       const DES_key_schedule *schedule, DES_cblock *ivec, int32_t *num, int enc) {
  krvn::block64::cfb64<kOrder>(in, out, length, Single{schedule}, *ivec, num, enc);
}

void DES_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                       const DES_key_schedule *schedule, DES_cblock *ivec, int32_t *num) {
  krvn::block64::ofb64<kOrder>(in, out, length, Single{schedule}, *ivec, num);
}

void DES_ede3_cfb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                            const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                            const DES_key_schedule *ks3, DES_cblock *ivec, int32_t *num, int enc) {
  krvn::block64::cfb64<kOrder>(in, out, length, Triple{ks1, ks2, ks3}, *ivec, num, enc);
}

void DES_ede3_ofb64_encrypt(const unsigned char *in, unsigned char *out, int32_t length,
                            const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                            const DES_key_schedule *ks3, DES_cblock *ivec, int32_t *num) {
  krvn::block64::ofb64<kOrder>(in, out, length, Triple{ks1, ks2, ks3}, *ivec, num);
}

}  // extern "C"
