// The same chain and the carry built-in in an x86_64/ folder: allowed.
inline unsigned char add_pass(unsigned long *r, const unsigned long *a) {
  unsigned char c;
  __asm__ volatile("clc\n\tmovq (%[a]), %%r8\n\tadcq %%r8, (%[r])\n\tsetc %[c]" : [c] "=r"(c), [a] "+r"(a), [r] "+r"(r) : : "r8", "cc");
  unsigned long long s;
  return __builtin_ia32_addcarryx_u64(c, 1, 2, &s);
}
