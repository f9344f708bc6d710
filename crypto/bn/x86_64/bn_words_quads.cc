// The whole-limb passes of bn_add_words and bn_sub_words on the x86-64
// host: one adc (sbb) chain over four limbs a pass, kept across the passes
// since lea and dec leave the carry flag alone. The compiler gives the
// carry built-ins a byte and a stack slot per limb, which costs more than
// the additions. Each pass loads before it stores, so r may be exactly a or
// b, or apart from both. The portable twin is limb_pass in bn_words.cc.
#include "include/internal/x86_64/bn_limbs_adx.h"

#define KRVN_LIMB_QUADS(op)                                                              \
  "clc\n"                                                                                \
  "1:\n\t"                                                                              \
  "movq (%[a]), %%r8\n\t"                                                               \
  "movq 8(%[a]), %%r9\n\t"                                                              \
  "movq 16(%[a]), %%r10\n\t"                                                            \
  "movq 24(%[a]), %%r11\n\t" op " (%[b]), %%r8\n\t" op " 8(%[b]), %%r9\n\t" op          \
  " 16(%[b]), %%r10\n\t" op " 24(%[b]), %%r11\n\t"                                      \
  "movq %%r8, (%[r])\n\t"                                                               \
  "movq %%r9, 8(%[r])\n\t"                                                              \
  "movq %%r10, 16(%[r])\n\t"                                                            \
  "movq %%r11, 24(%[r])\n\t"                                                            \
  "leaq 32(%[a]), %[a]\n\t"                                                             \
  "leaq 32(%[b]), %[b]\n\t"                                                             \
  "leaq 32(%[r]), %[r]\n\t"                                                             \
  "decq %[q]\n\t"                                                                       \
  "jnz 1b\n\t"                                                                          \
  "setc %[c]\n\t"

extern "C" {

uint64_t krvn_bn_limbs_add_quads_x86(uint64_t *r, const uint64_t *a, const uint64_t *b, long quads) {
  unsigned char c;
  __asm__ volatile(KRVN_LIMB_QUADS("adcq")
                   : [c] "=r"(c), [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), [q] "+r"(quads)
                   :
                   : "r8", "r9", "r10", "r11", "cc", "memory");
  return c;
}

uint64_t krvn_bn_limbs_sub_quads_x86(uint64_t *r, const uint64_t *a, const uint64_t *b, long quads) {
  unsigned char c;
  __asm__ volatile(KRVN_LIMB_QUADS("sbbq")
                   : [c] "=r"(c), [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), [q] "+r"(quads)
                   :
                   : "r8", "r9", "r10", "r11", "cc", "memory");
  return c;
}

}  // extern "C"
