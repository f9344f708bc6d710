#include "runtime/x86_64/host_cpu.h"

namespace {

void cpuid(unsigned int leaf, unsigned int sub, unsigned int r[4]) {
  unsigned int a = leaf, b, c = sub, d;
  __asm__ volatile("cpuid" : "+a"(a), "=b"(b), "+c"(c), "=d"(d));
  r[0] = a, r[1] = b, r[2] = c, r[3] = d;
}

// The instructions alone are not enough: unless the system saves the SSE,
// AVX and the three AVX-512 state components (XCR0 bits 1, 2, 5, 6, 7) on a
// switch, the registers would be lost between tasks.
bool os_saves_avx512() {
  unsigned int r[4];
  cpuid(1, 0, r);
  if ((r[2] & (1u << 27)) == 0) return false;  // OSXSAVE: xgetbv is usable
  unsigned int lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  const unsigned int state = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
  return (lo & state) == state;
}

}  // namespace

extern "C" void rt_host_cpu_query(struct rt_host_cpu_info *info) {
  info->mulx_adx = 0;
  info->avx512_ifma = 0;
  unsigned int r[4];
  cpuid(0, 0, r);
  if (r[0] < 7) return;
  cpuid(7, 0, r);
  const unsigned int b = r[1];
  // Leaf 7, EBX: bit 8 is BMI2, bit 19 ADX; bit 16 AVX512F, bit 21
  // AVX512IFMA, bit 31 AVX512VL.
  info->mulx_adx = (b & (1u << 8)) != 0 && (b & (1u << 19)) != 0;
  const unsigned int avx512 = (1u << 16) | (1u << 21) | (1u << 31);
  info->avx512_ifma = (b & avx512) == avx512 && os_saves_avx512();
}
