// An adc chain through a macro, outside an x86_64/ folder: refused.
#define LIMB_PASS(op) \
  "clc\n"           \
  "1:\n\t"          \
  "movq (%[a]), %%r8\n\t" op " (%[b]), %%r8\n\t"
inline unsigned char add_pass(unsigned long *r, const unsigned long *a, const unsigned long *b) {
  unsigned char c;
  __asm__ volatile(LIMB_PASS("adcq") "setc %[c]\n\t" : [c] "=r"(c), [a] "+r"(a), [b] "+r"(b), [r] "+r"(r) : : "r8", "cc");
  return c;
}
