// POLYVAL is GHASH with the bytes of every block reversed and the key
// multiplied by x (RFC 8452 Appendix A), so the GCM code's 4-bit table
// serves both.
#include "include/internal/byte_order.h"
#include "include/internal/modes.h"
#include "providers/implementations/ciphers/cipher_aes_gcm_siv.h"

namespace {

void reversed(unsigned char out[16], const unsigned char in[16]) {
  for (int i = 0; i < 16; ++i) out[i] = in[15 - i];
}

}  // namespace

extern "C" {

void krvn_polyval_ghash_init(KRVN_GCM_U128 Htable[16], const unsigned char H[16]) {
  unsigned char r[16];
  reversed(r, H);
  uint64_t hi = krvn::load_be64(r), lo = krvn::load_be64(r + 8);
  const uint64_t carry = lo & 1;
  lo = (lo >> 1) | (hi << 63);
  hi = (hi >> 1) ^ (carry != 0 ? uint64_t{0xE1} << 56 : 0);
  const uint64_t v[2] = {hi, lo};
  krvn_gcm_init_4bit(Htable, v);
}

void krvn_polyval_ghash_hash(const KRVN_GCM_U128 Htable[16], unsigned char S[16], const unsigned char *data,
                             size_t len) {
  unsigned char x[16], block[16];
  reversed(x, S);
  for (; len >= 16; data += 16, len -= 16) {
    reversed(block, data);
    krvn_gcm_ghash_4bit(x, Htable, block, 16);
  }
  reversed(S, x);
}
}
