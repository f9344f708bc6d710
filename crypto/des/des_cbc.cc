// The CBC family of DES and triple DES (plain, propagating, DESX) and the
// CBC checksum.
#include <cstring>

#include "crypto/des/des_local.h"

namespace {

using krvn::des::load_block;
using krvn::des::Single;
using krvn::des::store_block;
using krvn::des::Triple;
using krvn::des::kOrder;

// The next block of input: a partial one is padded with zero bytes.
void load_padded(const unsigned char *in, int32_t left, uint32_t w[2]) {
  unsigned char blk[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  // left must be positive, as the callers' loops ensure. With left = 3, three bytes are read and
  // five stay zero, so nothing past the input's end is touched.
  std::memcpy(blk, in, left < 8 ? static_cast<size_t>(left) : 8u);
  load_block(blk, w);
}

// Writes the first left bytes (at most 8) of a block.
void store_partial(unsigned char *out, int32_t left, const uint32_t w[2]) {
  unsigned char blk[8];
  store_block(blk, w);
  std::memcpy(out, blk, left < 8 ? static_cast<size_t>(left) : 8u);
}

}  // namespace

namespace krvn::des {

// Only the last chaining block is kept. 20 bytes make three blocks, the last with four zero bytes
// of padding; a length of 0 or less returns iv itself.
void cbc_mac(const unsigned char *in, int32_t length, const DES_key_schedule *ks, const unsigned char iv[8],
             unsigned char out[8]) {
  uint32_t t[2];
  load_block(iv, t);
  for (int32_t left = length; left > 0; left -= 8, in += 8) {
    uint32_t w[2];
    load_padded(in, left, w);
    t[0] ^= w[0];
    t[1] ^= w[1];
    DES_encrypt1(t, ks, DES_ENCRYPT);
  }
  store_block(out, t);
}

}  // namespace krvn::des

extern "C" {

// Hands over the caller's ivec itself, so the chain can continue into the next call, unlike
// DES_cbc_encrypt.
void DES_ncbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                      const DES_key_schedule *schedule, DES_cblock *ivec, int enc) {
  krvn::block64::cbc<kOrder>(input, output, length, Single{schedule}, *ivec, enc);
}

void DES_cbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                     const DES_key_schedule *schedule, DES_cblock *ivec, int enc) {
  // Chaining runs on this copy, which leaves the caller's ivec unchanged; a caller that splits a
  // message must supply the next IV itself.
  DES_cblock iv;
  std::memcpy(iv, *ivec, 8);
  krvn::block64::cbc<kOrder>(input, output, length, Single{schedule}, iv, enc);
}

void DES_ede3_cbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                          const DES_key_schedule *ks1, const DES_key_schedule *ks2,
                          const DES_key_schedule *ks3, DES_cblock *ivec, int enc) {
  krvn::block64::cbc<kOrder>(input, output, length, Triple{ks1, ks2, ks3}, *ivec, enc);
}

// Encryption writes whole blocks and decryption reads whole blocks, but the decrypted tail is cut
// to length: for 13 bytes, 16 are written one way, and 16 read and 13 written the other. ivec is
// not updated.
void DES_pcbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                      const DES_key_schedule *schedule, DES_cblock *ivec, int enc) {
  uint32_t x[2];
  load_block(*ivec, x);
  for (int32_t left = length; left > 0; left -= 8, input += 8, output += 8) {
    uint32_t p[2], c[2];
    if (enc) {
      load_padded(input, left, p);
      c[0] = p[0] ^ x[0];
      c[1] = p[1] ^ x[1];
      DES_encrypt1(c, schedule, DES_ENCRYPT);
      store_block(output, c);
    } else {
      load_block(input, c);
      // The cipher works in place, so the ciphertext is kept in c for the chaining step.
      p[0] = c[0];
      p[1] = c[1];
      DES_encrypt1(p, schedule, DES_DECRYPT);
      p[0] ^= x[0];
      p[1] ^= x[1];
      store_partial(output, left, p);
    }
    // The next block is masked with this block's plaintext XOR ciphertext. Both come from local
    // words, so input and output may be the same buffer.
    x[0] = p[0] ^ c[0];
    x[1] = p[1] ^ c[1];
  }
}

// DESX: inw is XORed in before the cipher and outw after it, around ordinary CBC chaining. Partial
// blocks are handled as in DES_pcbc_encrypt.
void DES_xcbc_encrypt(const unsigned char *input, unsigned char *output, int32_t length,
                      const DES_key_schedule *schedule, DES_cblock *ivec, const_DES_cblock *inw,
                      const_DES_cblock *outw, int enc) {
  uint32_t iv[2], in_w[2], out_w[2];
  load_block(*ivec, iv);
  load_block(*inw, in_w);
  load_block(*outw, out_w);
  for (int32_t left = length; left > 0; left -= 8, input += 8, output += 8) {
    uint32_t w[2];
    if (enc) {
      load_padded(input, left, w);
      w[0] ^= iv[0] ^ in_w[0];
      w[1] ^= iv[1] ^ in_w[1];
      DES_encrypt1(w, schedule, DES_ENCRYPT);
      w[0] ^= out_w[0];
      w[1] ^= out_w[1];
      store_block(output, w);
      // The chain takes the ciphertext after the outw XOR, the same value decryption reads from
      // its input.
      iv[0] = w[0];
      iv[1] = w[1];
    } else {
      uint32_t c[2];
      load_block(input, c);
      w[0] = c[0] ^ out_w[0];
      w[1] = c[1] ^ out_w[1];
      DES_encrypt1(w, schedule, DES_DECRYPT);
      w[0] ^= iv[0] ^ in_w[0];
      w[1] ^= iv[1] ^ in_w[1];
      store_partial(output, left, w);
      iv[0] = c[0];
      iv[1] = c[1];
    }
  }
  // Lets a following call continue the chain; it should start on a block boundary, since a short
  // block was padded.
  store_block(*ivec, iv);
}

uint32_t DES_cbc_cksum(const unsigned char *input, DES_cblock *output, int32_t length,
                       const DES_key_schedule *schedule, const_DES_cblock *ivec) {
  // The result goes through a local buffer because output may be null when only the return value
  // is wanted.
  unsigned char t[8];
  krvn::des::cbc_mac(input, length, schedule, *ivec, t);
  if (output != nullptr) std::memcpy(*output, t, 8);
  // Returns the second half of the checksum: final bytes 01 02 03 04 give 0x01020304.
  return krvn::load_be32(t + 4);
}

}  // extern "C"
