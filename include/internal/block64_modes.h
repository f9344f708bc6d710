// The four mode functions shared by every cipher with an 8-byte block: ECB
// on one block, CBC over a buffer, and byte-wise 64-bit CFB and OFB with a
// caller-held position. A cipher takes part through a small value type with
// encrypt(uint32_t w[2]) and decrypt(uint32_t w[2]) members and the byte
// order in which it splits a block into two words; the modes are inlined
// into each cipher's public functions, so no function pointer is involved.
//
// In and out may be the same buffer in every form: each block or byte is
// read before it is written.
#ifndef QUORIX_INTERNAL_BLOCK64_MODES_H
#define QUORIX_INTERNAL_BLOCK64_MODES_H

#include <cstdint>

#include "include/internal/byte_order.h"

namespace krvn::block64 {

enum class Order { big, little };

template <Order O>
inline void load(const unsigned char *p, uint32_t w[2]) {
  if constexpr (O == Order::big) {
    w[0] = load_be32(p);
    w[1] = load_be32(p + 4);
  } else {
    w[0] = load_le32(p);
    w[1] = load_le32(p + 4);
  }
}

template <Order O>
inline void store(unsigned char *p, const uint32_t w[2]) {
  if constexpr (O == Order::big) {
    store_be32(p, w[0]);
    store_be32(p + 4, w[1]);
  } else {
    store_le32(p, w[0]);
    store_le32(p + 4, w[1]);
  }
}

template <Order O, class C>
inline void ecb(const unsigned char *in, unsigned char *out, const C &c, int enc) {
  uint32_t w[2];
  load<O>(in, w);
  if (enc)
    c.encrypt(w);
  else
    c.decrypt(w);
  store<O>(out, w);
}

// A partial last block is zero-padded and written whole when encrypting,
// and read whole, with only its first bytes written, when decrypting.
template <Order O, class C>
inline void cbc(const unsigned char *in, unsigned char *out, int32_t length, const C &c, unsigned char *ivec,
                int enc) {
  if (length <= 0) return;
  uint32_t iv[2];
  load<O>(ivec, iv);
  int32_t left = length;
  if (enc) {
    for (; left > 0; left -= 8, in += 8, out += 8) {
      unsigned char blk[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (int i = 0; i < 8 && i < left; ++i) blk[i] = in[i];
      uint32_t w[2];
      load<O>(blk, w);
      w[0] ^= iv[0];
      w[1] ^= iv[1];
      c.encrypt(w);
      store<O>(out, w);
      iv[0] = w[0];
      iv[1] = w[1];
    }
  } else {
    for (; left > 0; left -= 8, in += 8, out += 8) {
      uint32_t w[2], kept[2];
      load<O>(in, w);
      kept[0] = w[0];
      kept[1] = w[1];
      c.decrypt(w);
      w[0] ^= iv[0];
      w[1] ^= iv[1];
      unsigned char blk[8];
      store<O>(blk, w);
      for (int i = 0; i < 8 && i < left; ++i) out[i] = blk[i];
      iv[0] = kept[0];
      iv[1] = kept[1];
    }
  }
  store<O>(ivec, iv);
}

// CheckNum: a negative position ends the call after setting it to -1.
// Otherwise only the low three bits of the position count, so a counter out
// of range never reaches outside the 8-byte chaining value.
template <Order O, bool CheckNum = false, class C>
inline void cfb64(const unsigned char *in, unsigned char *out, int32_t length, const C &c, unsigned char *ivec,
                  int32_t *num, int enc) {
  int32_t n = *num;
  if constexpr (CheckNum) {
    if (n < 0) {
      *num = -1;
      return;
    }
  }
  n &= 7;
  for (int32_t i = 0; i < length; ++i) {
    if (n == 0) {
      uint32_t w[2];
      load<O>(ivec, w);
      c.encrypt(w);
      store<O>(ivec, w);
    }
    unsigned char x = in[i];
    if (enc) {
      x = static_cast<unsigned char>(x ^ ivec[n]);
      out[i] = x;
    } else {
      out[i] = static_cast<unsigned char>(x ^ ivec[n]);
    }
    ivec[n] = x;
    n = (n + 1) & 7;
  }
  *num = n;
}

template <Order O, bool CheckNum = false, class C>
inline void ofb64(const unsigned char *in, unsigned char *out, int32_t length, const C &c, unsigned char *ivec,
                  int32_t *num) {
  int32_t n = *num;
  if constexpr (CheckNum) {
    if (n < 0) {
      *num = -1;
      return;
    }
  }
  n &= 7;
  uint32_t w[2];
  load<O>(ivec, w);
  unsigned char ks[8];
  for (int i = 0; i < 8; ++i) ks[i] = ivec[i];
  bool fresh = false;
  for (int32_t i = 0; i < length; ++i) {
    if (n == 0) {
      c.encrypt(w);
      store<O>(ks, w);
      fresh = true;
    }
    out[i] = static_cast<unsigned char>(in[i] ^ ks[n]);
    n = (n + 1) & 7;
  }
  if (fresh) store<O>(ivec, w);
  *num = n;
}

// The cipher value of a core whose block functions work on two words in
// place.
template <class Key, void (*Enc)(uint32_t *, const Key *), void (*Dec)(uint32_t *, const Key *)>
struct WordCipher {
  const Key *key;
  void encrypt(uint32_t w[2]) const { Enc(w, key); }
  void decrypt(uint32_t w[2]) const { Dec(w, key); }
};

}  // namespace krvn::block64

// The four public mode functions of such a core, within extern "C"; each
// is named in full so that it stays findable by its name.
#define KRVN_BLOCK64_MODE_FUNCTIONS(ORDER, KEY, ENC, DEC, ECB, CBC, CFB64, OFB64)                                  \
  void ECB(const unsigned char *in, unsigned char *out, const KEY *key, int enc) {                                 \
    krvn::block64::ecb<ORDER>(in, out, krvn::block64::WordCipher<KEY, ENC, DEC>{key}, enc);                        \
  }                                                                                                                \
  void CBC(const unsigned char *in, unsigned char *out, int32_t length, const KEY *key, unsigned char *ivec,       \
           int enc) {                                                                                              \
    krvn::block64::cbc<ORDER>(in, out, length, krvn::block64::WordCipher<KEY, ENC, DEC>{key}, ivec, enc);          \
  }                                                                                                                \
  void CFB64(const unsigned char *in, unsigned char *out, int32_t length, const KEY *key, unsigned char *ivec,     \
             int32_t *num, int enc) {                                                                              \
    krvn::block64::cfb64<ORDER>(in, out, length, krvn::block64::WordCipher<KEY, ENC, DEC>{key}, ivec, num, enc);   \
  }                                                                                                                \
  void OFB64(const unsigned char *in, unsigned char *out, int32_t length, const KEY *key, unsigned char *ivec,     \
             int32_t *num) {                                                                                       \
    krvn::block64::ofb64<ORDER>(in, out, length, krvn::block64::WordCipher<KEY, ENC, DEC>{key}, ivec, num);        \
  }

#endif
