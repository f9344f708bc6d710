// The length-hiding copies of the type 2 and OAEP checks.
#include "crypto/rsa/rsa_pad_local.h"

#include "include/internal/constant_time.h"

namespace krvn::rsa_pad {

void copy_right_aligned(unsigned char *em, int num, const unsigned char *from, int flen) {
  uint32_t left = static_cast<uint32_t>(flen);
  const unsigned char *p = from + flen;
  for (int i = num - 1; i >= 0; --i) {
    const uint32_t more = ~ct::is_zero<uint32_t>(left);
    left -= 1 & more;
    p -= 1 & more;
    em[i] = static_cast<unsigned char>(*p & more);
  }
}

void shift_to_front(unsigned char *region, int len, uint32_t gap) {
  for (int shift = 1; shift < len; shift <<= 1) {
    const uint32_t mask = ~ct::is_zero<uint32_t>(gap & static_cast<uint32_t>(shift));
    for (int i = 0; i < len - shift; ++i)
      region[i] = static_cast<unsigned char>(ct::select<uint32_t>(mask, region[i + shift], region[i]));
  }
}

void copy_message_out(unsigned char *to, int tlen, unsigned char *region, int region_len, uint32_t mlen,
                      uint32_t good) {
  good &= ct::ge<uint32_t>(static_cast<uint32_t>(tlen), mlen);
  if (tlen > region_len) tlen = region_len;
  // region_len - mlen wraps for a bad block; good is clear then and the
  // shifted bytes are never selected into the output.
  shift_to_front(region, region_len, static_cast<uint32_t>(region_len) - mlen);
  for (int i = 0; i < tlen; ++i) {
    const uint32_t mask = good & ct::lt<uint32_t>(static_cast<uint32_t>(i), mlen);
    to[i] = static_cast<unsigned char>(ct::select<uint32_t>(mask, region[i], to[i]));
  }
}

}  // namespace krvn::rsa_pad
