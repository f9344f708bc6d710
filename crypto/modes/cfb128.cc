// CFB: the full-block form with a caller-kept position, and the narrow
// forms (8-bit and 1-bit) that shift the register by the width each step.
#include <cstring>

#include "crypto/modes/modes_local.h"
#include "include/internal/modes.h"

using krvn::modes::run_block;

extern "C" {

// Turns a 16-byte block function into a stream cipher by encrypting a register, XORing it with the
// text and feeding the ciphertext back. Both directions use the block function's encryption. The
// full-block form keeps its position in num and the unused keystream in ivec, so a message may
// come in pieces. The narrow forms go through cfbr_encrypt_block, spend one block call per byte or
// bit, and ignore num.
void CRYPTO_cfb128_encrypt(const unsigned char *in, unsigned char *out, size_t len, const void *key,
                           unsigned char ivec[16], int *num, int enc, block128_f block) {
  if (*num < 0) {
    *num = -1;
    return;
  }
  unsigned int n = static_cast<unsigned int>(*num) & 15;
  // One byte of the register: the ciphertext byte takes the place of the
  // keystream byte it used.
  auto step = [&](size_t i) {
    if (enc) {
      ivec[n] = static_cast<unsigned char>(ivec[n] ^ in[i]);
      out[i] = ivec[n];
    } else {
      // Saved first, since writing out[i] may overwrite in[i].
      unsigned char c = in[i];
      out[i] = static_cast<unsigned char>(ivec[n] ^ c);
      ivec[n] = c;
    }
  };
  size_t i = 0;
  // Uses up keystream left by the previous call. From position 13, 20 bytes split into 3 here, one
  // whole block and 1 in the tail, leaving position 1.
  for (; n != 0 && i < len; ++i, n = (n + 1) & 15) step(i);
  if (i == len) {
    *num = static_cast<int>(n);
    return;
  }
  const krvn::modes::BlockFn run(block);
  for (; len - i >= 16; i += 16) {
    run(ivec, ivec, key);
    if (enc) {
      krvn::modes::xor16(ivec, ivec, in + i);
      krvn::modes::copy16(out + i, ivec);
    } else {
      unsigned char c[16];
      krvn::modes::copy16(c, in + i);  // in may be out
      krvn::modes::xor16(out + i, ivec, c);
      krvn::modes::copy16(ivec, c);
    }
  }
  if (i != len) {
    run(ivec, ivec, key);
    for (; i < len; ++i, ++n) step(i);
  }
  *num = static_cast<int>(n);
}

void cfbr_encrypt_block(const unsigned char *in, unsigned char *out, int nbits, const void *key,
                        unsigned char ivec[16], int enc, block128_f block) {
  if (nbits <= 0 || nbits > 128) return;
  // Holds the old register followed by the new ciphertext; the next register is the 16 bytes that
  // start nbits into it.
  unsigned char w[32];
  std::memcpy(w, ivec, 16);
  run_block(block, ivec, ivec, key);
  const int nbytes = (nbits + 7) / 8;
  for (int i = 0; i < nbytes; ++i) {
    if (enc) {
      out[i] = static_cast<unsigned char>(in[i] ^ ivec[i]);
      w[16 + i] = out[i];
    } else {
      w[16 + i] = in[i];
      out[i] = static_cast<unsigned char>(in[i] ^ ivec[i]);
    }
  }
  const int q = nbits / 8, r = nbits % 8;
  // Whole bytes need their own case: at 128 bits the shifting loop would read w[32], past the end.
  if (r == 0) {
    std::memcpy(ivec, w + q, 16);
  } else {
    for (int i = 0; i < 16; ++i)
      ivec[i] = static_cast<unsigned char>((w[q + i] << r) | (w[q + i + 1] >> (8 - r)));
  }
}

void CRYPTO_cfb128_8_encrypt(const unsigned char *in, unsigned char *out, size_t length, const void *key,
                             unsigned char ivec[16], int *num, int enc, block128_f block) {
  (void)num;
  for (size_t i = 0; i < length; ++i) cfbr_encrypt_block(in + i, out + i, 8, key, ivec, enc, block);
}

void CRYPTO_cfb128_1_encrypt(const unsigned char *in, unsigned char *out, size_t bits, const void *key,
                             unsigned char ivec[16], int *num, int enc, block128_f block) {
  (void)num;
  for (size_t i = 0; i < bits; ++i) {
    // Bits run from the top of each byte: bit 10 is in byte 1 at shift 5.
    const unsigned int shift = 7 - static_cast<unsigned int>(i % 8);
    unsigned char c[1] = {static_cast<unsigned char>(((in[i / 8] >> shift) & 1) << 7)};
    unsigned char d[1];
    cfbr_encrypt_block(c, d, 1, key, ivec, enc, block);
    // Replaces one bit and keeps the others, so when working in place the input bits still to come
    // survive.
    out[i / 8] = static_cast<unsigned char>((out[i / 8] & ~(1u << shift)) | ((d[0] & 0x80u) >> (7 - shift)));
  }
}

}  // extern "C"
