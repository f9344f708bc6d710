// x86 instructions no list of mnemonics held, and a PowerPC one that is
// not among the listed templates: each refused outside an x86_64/ folder.
inline unsigned long add_and_count(unsigned long a, unsigned long b, long *counter) {
  __asm__("addq %1, %0" : "+r"(a) : "r"(b));
  unsigned long top;
  __asm__("bsrq %1, %0" : "=r"(top) : "r"(a));
  long one = 1;
  __asm__ volatile("lock; xaddq %0, %1" : "+r"(one), "+m"(*counter) : : "memory");
  __asm__ volatile("sync" : : : "memory");
  return top;
}
