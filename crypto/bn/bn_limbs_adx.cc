// s += x * m over limbs with the x86-64 host's mulx and its two independent
// carry chains (adcx through the carry flag for the limbs of s, adox
// through the overflow flag for the high halves of the products): the
// compiler does not keep two chains apart on its own, and one limb then
// costs little more than its product. The loop runs on the limb count only.
#include "crypto/bn/bn_limbs.h"

#if defined(KRVN_BN_LIMBS_ADX)

extern "C" uint64_t krvn_bn_limbs_addmul_adx(uint64_t *s, const uint64_t *x, long k, uint64_t m) {
  uint64_t carry;
  const long quads = k >> 2, rest = k & 3;
  // Nothing between the first add and the last may touch the carry or the
  // overflow flag: the pointers and the count move by lea, and the loops end
  // on jrcxz.
  __asm__ volatile(
      "xorl %%eax, %%eax\n\t"
      "movq %[rest], %%rcx\n\t"
      "jrcxz 2f\n"
      "1:\n\t"
      "mulx (%[x]), %%r8, %%r9\n\t"
      "adcx (%[s]), %%r8\n\t"
      "adox %%rax, %%r8\n\t"
      "movq %%r8, (%[s])\n\t"
      "movq %%r9, %%rax\n\t"
      "leaq 8(%[x]), %[x]\n\t"
      "leaq 8(%[s]), %[s]\n\t"
      "leaq -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "movq %[quads], %%rcx\n\t"
      "jrcxz 4f\n"
      "3:\n\t"
      "mulx (%[x]), %%r8, %%r9\n\t"
      "adcx (%[s]), %%r8\n\t"
      "adox %%rax, %%r8\n\t"
      "movq %%r8, (%[s])\n\t"
      "mulx 8(%[x]), %%r8, %%rax\n\t"
      "adcx 8(%[s]), %%r8\n\t"
      "adox %%r9, %%r8\n\t"
      "movq %%r8, 8(%[s])\n\t"
      "mulx 16(%[x]), %%r8, %%r9\n\t"
      "adcx 16(%[s]), %%r8\n\t"
      "adox %%rax, %%r8\n\t"
      "movq %%r8, 16(%[s])\n\t"
      "mulx 24(%[x]), %%r8, %%rax\n\t"
      "adcx 24(%[s]), %%r8\n\t"
      "adox %%r9, %%r8\n\t"
      "movq %%r8, 24(%[s])\n\t"
      "leaq 32(%[x]), %[x]\n\t"
      "leaq 32(%[s]), %[s]\n\t"
      "leaq -1(%%rcx), %%rcx\n\t"
      "jrcxz 4f\n\t"
      "jmp 3b\n"
      "4:\n\t"
      // The carry limb cannot wrap: s + x * m stays below 2^(64 (k + 1)).
      "movl $0, %%ecx\n\t"
      "adcx %%rcx, %%rax\n\t"
      "adox %%rcx, %%rax\n\t"
      : "=&a"(carry), [s] "+r"(s), [x] "+r"(x)
      : "d"(m), [rest] "r"(rest), [quads] "r"(quads)
      : "rcx", "r8", "r9", "cc", "memory");
  return carry;
}

#endif
