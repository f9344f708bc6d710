// What the padding checks share: moving a decrypted block and the message
// inside it without an access pattern or branch that depends on a length
// found in the block.
#ifndef QUORIX_CRYPTO_RSA_RSA_PAD_LOCAL_H
#define QUORIX_CRYPTO_RSA_RSA_PAD_LOCAL_H

#include <cstddef>
#include <cstdint>

namespace krvn::rsa_pad {

// em (num bytes) = from (flen <= num bytes) right-aligned behind zeros. The
// input is read backwards under a mask, so every step touches memory the
// same way whatever flen is.
void copy_right_aligned(unsigned char *em, int num, const unsigned char *from, int flen);

// Moves region[gap ..] to region[0 ..] in log2(len) passes that read and
// select every byte whatever gap is; the tail keeps stale bytes.
void shift_to_front(unsigned char *region, int len, uint32_t gap);

// The message is the last mlen bytes of region (region_len bytes). When good
// is all ones and mlen <= tlen, its bytes go to to[0 .. mlen-1]; otherwise
// to stays as it was. Every byte of region is read and selected in every
// case: the message is shifted to the front in log2(region_len) passes. tlen
// is public and is capped at region_len here.
void copy_message_out(unsigned char *to, int tlen, unsigned char *region, int region_len, uint32_t mlen,
                      uint32_t good);

}  // namespace krvn::rsa_pad

#endif
