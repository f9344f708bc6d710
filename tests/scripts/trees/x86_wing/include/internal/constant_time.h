// An empty template, the optimiser's barrier: allowed.
inline unsigned barrier(unsigned v) {
  __asm__ volatile("" : "+r"(v));
  return v;
}
