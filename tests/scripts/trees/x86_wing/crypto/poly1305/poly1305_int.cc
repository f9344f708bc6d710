// The carry built-in outside an x86_64/ folder: refused (this comment's
// __builtin_ia32_addcarryx_u64 is not code and does not count).
inline unsigned long long add_carry(unsigned char c, unsigned long long a, unsigned long long b) {
  unsigned long long s;
  return __builtin_ia32_addcarryx_u64(c, a, b, &s) + s;
}
