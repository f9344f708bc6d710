// The SSE control word by hand: refused; PowerPC's FPSCR beside it passes.
inline void toward_zero(unsigned *saved, double *fpscr) {
#if defined(__powerpc__)
  __asm__ volatile("mffs %0" : "=f"(*fpscr) : : "memory");
  __asm__ volatile("mtfsfi 7, 1" : : : "memory");
#else
  __asm__ volatile("stmxcsr %0" : "=m"(*saved) : : "memory");
#endif
}
