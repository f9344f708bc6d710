// The four-block ChaCha20 routine without the vector unit: the reference
// the AltiVec build is compared with, and the vector entry of builds that
// have no AltiVec file.
#define KRVN_CHACHA_QUAD_ENTRY krvn_chacha_quad_twin
#include "crypto/chacha/chacha_quad.inc"

#if !defined(__powerpc__)
extern "C" void ChaCha20_ctr32_vmx(unsigned char *out, const unsigned char *inp, uint32_t len,
                                   const uint32_t key[8], const uint32_t counter[4]) {
  krvn_chacha_quad_twin(out, inp, len, key, counter);
}
#endif
