// The ChaCha20 core: XOR a buffer with the keystream of a 256-bit key, a
// 32-bit block counter and a 96-bit nonce.
#ifndef QUORIX_INTERNAL_CHACHA_H
#define QUORIX_INTERNAL_CHACHA_H

#include <cstdint>

extern "C" {
// key: state words 4..11; counter: word 0 the block counter, words 1..3
// the nonce, each formed little-endian from the bytes. The counter wraps
// modulo 2^32 without carrying into the nonce, and counter is never
// written. In and out may be the same buffer; nothing needs alignment.
void ChaCha20_ctr32(unsigned char *out, const unsigned char *inp, uint32_t len, const uint32_t key[8],
                    const uint32_t counter[4]);
// One block at a time in integer registers.
void ChaCha20_ctr32_int(unsigned char *out, const unsigned char *inp, uint32_t len, const uint32_t key[8],
                        const uint32_t counter[4]);
// Four blocks at a time on the vector unit from 256 bytes; chosen only when
// the capability word has KRVN_PPC_ALTIVEC.
void ChaCha20_ctr32_vmx(unsigned char *out, const unsigned char *inp, uint32_t len, const uint32_t key[8],
                        const uint32_t counter[4]);
// The four-block routine without the vector unit, which the tests compare
// the vector code with.
void krvn_chacha_quad_twin(unsigned char *out, const unsigned char *inp, uint32_t len, const uint32_t key[8],
                           const uint32_t counter[4]);
}

#endif
