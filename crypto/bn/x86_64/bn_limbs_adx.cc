// Limb rows with the x86-64 host's mulx and its two independent carry
// chains (adcx through the carry flag for the low halves of the products,
// adox through the overflow flag for the high halves): the compiler does
// not keep two chains apart on its own, and one limb then costs little more
// than its product. The loops run on limb counts only.
#include "include/internal/x86_64/bn_limbs_adx.h"

namespace {

// One limb of a row at byte offset off: the product's low half onto s on
// the carry chain, the previous high half (in lo_in) on the overflow chain;
// the new high half goes to hi_out.
#define KRVN_ADX_LIMB(off, lo_in, hi_out)                 \
  "mulx " off "(%[x]), %%r8, " hi_out "\n\t"              \
  "adcx " off "(%[s]), %%r8\n\t"                          \
  "adox " lo_in ", %%r8\n\t"                              \
  "movq %%r8, " off "(%[s])\n\t"
#define KRVN_ADX_QUAD(o0, o1, o2, o3)                     \
  KRVN_ADX_LIMB(o0, "%%rax", "%%r9")                      \
  KRVN_ADX_LIMB(o1, "%%r9", "%%rax")                      \
  KRVN_ADX_LIMB(o2, "%%rax", "%%r9")                      \
  KRVN_ADX_LIMB(o3, "%%r9", "%%rax")

// The row s[0 .. k - 1] += x[0 .. k - 1] * m for m in rdx, with operands
// [s], [x] and the counts [rest] = k mod 4, [quad] = (k / 4) mod 2 and
// [octs] = k / 8: single limbs, one group of four, then groups of eight
// (the loop's own instructions are a sixth of a group of four). On exit rax
// holds the carry limb and s points at s[k]. Nothing between the first add
// and the last may touch the carry or the overflow flag: the pointers and
// the counts move by lea, and the loops end on jrcxz.
#define KRVN_ADX_ROW                                      \
  "xorl %%eax, %%eax\n\t"                                 \
  "movq %[rest], %%rcx\n\t"                               \
  "jrcxz 2f\n"                                            \
  "1:\n\t"                                                \
  KRVN_ADX_LIMB("", "%%rax", "%%r9")                      \
  "movq %%r9, %%rax\n\t"                                  \
  "leaq 8(%[x]), %[x]\n\t"                                \
  "leaq 8(%[s]), %[s]\n\t"                                \
  "leaq -1(%%rcx), %%rcx\n\t"                             \
  "jrcxz 2f\n\t"                                          \
  "jmp 1b\n"                                              \
  "2:\n\t"                                                \
  "movq %[quad], %%rcx\n\t"                               \
  "jrcxz 3f\n\t"                                          \
  KRVN_ADX_QUAD("", "8", "16", "24")                      \
  "leaq 32(%[x]), %[x]\n\t"                               \
  "leaq 32(%[s]), %[s]\n"                                 \
  "3:\n\t"                                                \
  "movq %[octs], %%rcx\n\t"                               \
  /* jrcxz reaches 127 bytes: past the loop through a jmp. */ \
  "jrcxz 6f\n\t"                                          \
  "jmp 4f\n"                                              \
  "6:\n\t"                                                \
  "jmp 5f\n"                                              \
  "4:\n\t"                                                \
  KRVN_ADX_QUAD("", "8", "16", "24")                      \
  KRVN_ADX_QUAD("32", "40", "48", "56")                   \
  "leaq 64(%[x]), %[x]\n\t"                               \
  "leaq 64(%[s]), %[s]\n\t"                               \
  "leaq -1(%%rcx), %%rcx\n\t"                             \
  "jrcxz 5f\n\t"                                          \
  "jmp 4b\n"                                              \
  "5:\n\t"                                                \
  /* The carry limb cannot wrap: s + x * m stays below 2^(64 (k + 1)). */ \
  "movl $0, %%ecx\n\t"                                    \
  "adcx %%rcx, %%rax\n\t"                                 \
  "adox %%rcx, %%rax\n\t"

// s[0 .. k - 1] += x[0 .. k - 1] * m, returning the carry limb; inlined
// into the loops below so that a row costs no call.
__attribute__((always_inline)) inline uint64_t adx_row(uint64_t *s, const uint64_t *x, long k, uint64_t m) {
  uint64_t carry;
  const long octs = k >> 3, quad = (k >> 2) & 1, rest = k & 3;
  __asm__ volatile(KRVN_ADX_ROW
                   : "=&a"(carry), [s] "+r"(s), [x] "+r"(x)
                   : "d"(m), [rest] "r"(rest), [quad] "r"(quad), [octs] "r"(octs)
                   : "rcx", "r8", "r9", "cc", "memory");
  return carry;
}

// One row of the Montgomery reduction: s[0 .. k - 1] += x * m, and its
// carry limb with the running carry added into s[k] at once, in registers
// (through a 128-bit sum the compiler spills the carry to the stack and
// every row waits on the reload). Returns the carry out of s[k].
__attribute__((always_inline)) inline uint64_t adx_reduce_row(uint64_t *s, const uint64_t *x, long k, uint64_t m,
                                                              uint64_t carry) {
  const long octs = k >> 3, quad = (k >> 2) & 1, rest = k & 3;
  __asm__ volatile(KRVN_ADX_ROW
                   "movq (%[s]), %%r8\n\t"
                   "xorl %%ecx, %%ecx\n\t"
                   "addq %%rax, %%r8\n\t"
                   "adcq $0, %%rcx\n\t"
                   "addq %[carry], %%r8\n\t"
                   "adcq $0, %%rcx\n\t"
                   "movq %%r8, (%[s])\n\t"
                   "movq %%rcx, %[carry]\n\t"
                   : [carry] "+r"(carry), [s] "+r"(s), [x] "+r"(x)
                   : "d"(m), [rest] "r"(rest), [quad] "r"(quad), [octs] "r"(octs)
                   : "rax", "rcx", "r8", "r9", "cc", "memory");
  return carry;
}

// Rows of a count fixed at compile time, for the field-size routines: the
// limbs laid out straight, with no counts, no loop and no pointer moves.
// Limb j takes the previous high half from rax or r9 in turn, so after the
// last limb the carry limb is in rax for even counts and in r9 for odd ones.
#define KRVN_ADX_L0 KRVN_ADX_LIMB("0", "%%rax", "%%r9")
#define KRVN_ADX_L1 KRVN_ADX_L0 KRVN_ADX_LIMB("8", "%%r9", "%%rax")
#define KRVN_ADX_L2 KRVN_ADX_L1 KRVN_ADX_LIMB("16", "%%rax", "%%r9")
#define KRVN_ADX_L3 KRVN_ADX_L2 KRVN_ADX_LIMB("24", "%%r9", "%%rax")
#define KRVN_ADX_L4 KRVN_ADX_L3 KRVN_ADX_LIMB("32", "%%rax", "%%r9")
#define KRVN_ADX_L5 KRVN_ADX_L4 KRVN_ADX_LIMB("40", "%%r9", "%%rax")
#define KRVN_ADX_L6 KRVN_ADX_L5 KRVN_ADX_LIMB("48", "%%rax", "%%r9")
#define KRVN_ADX_L7 KRVN_ADX_L6 KRVN_ADX_LIMB("56", "%%r9", "%%rax")
#define KRVN_ADX_L8 KRVN_ADX_L7 KRVN_ADX_LIMB("64", "%%rax", "%%r9")
#define KRVN_ADX_ODD "movq %%r9, %%rax\n\t"
#define KRVN_ADX_START "xorl %%eax, %%eax\n\t"
#define KRVN_ADX_FIXED_TAIL                                                                     \
  "movl $0, %%ecx\n\t"                                                                          \
  "adcx %%rcx, %%rax\n\t"                                                                       \
  "adox %%rcx, %%rax\n\t"

// s[0 .. K - 1] += x[0 .. K - 1] * m, returning the carry limb.
template <int K>
__attribute__((always_inline)) inline uint64_t adx_row_fixed(uint64_t *s, const uint64_t *x, uint64_t m) {
  static_assert(K >= 1 && K <= 9);
  uint64_t carry;
#define KRVN_ADX_FIXED(body)                                                                   \
  __asm__ volatile(KRVN_ADX_START body KRVN_ADX_FIXED_TAIL                                     \
                   : "=&a"(carry)                                                              \
                   : [s] "r"(s), [x] "r"(x), "d"(m)                                            \
                   : "rcx", "r8", "r9", "cc", "memory")
  if constexpr (K == 1) {
    KRVN_ADX_FIXED(KRVN_ADX_L0 KRVN_ADX_ODD);
  } else if constexpr (K == 2) {
    KRVN_ADX_FIXED(KRVN_ADX_L1);
  } else if constexpr (K == 3) {
    KRVN_ADX_FIXED(KRVN_ADX_L2 KRVN_ADX_ODD);
  } else if constexpr (K == 4) {
    KRVN_ADX_FIXED(KRVN_ADX_L3);
  } else if constexpr (K == 5) {
    KRVN_ADX_FIXED(KRVN_ADX_L4 KRVN_ADX_ODD);
  } else if constexpr (K == 6) {
    KRVN_ADX_FIXED(KRVN_ADX_L5);
  } else if constexpr (K == 7) {
    KRVN_ADX_FIXED(KRVN_ADX_L6 KRVN_ADX_ODD);
  } else if constexpr (K == 8) {
    KRVN_ADX_FIXED(KRVN_ADX_L7);
  } else {
    KRVN_ADX_FIXED(KRVN_ADX_L8 KRVN_ADX_ODD);
  }
#undef KRVN_ADX_FIXED
  return carry;
}

#undef KRVN_ADX_FIXED_TAIL
#undef KRVN_ADX_START
#undef KRVN_ADX_ODD
#undef KRVN_ADX_L8
#undef KRVN_ADX_L7
#undef KRVN_ADX_L6
#undef KRVN_ADX_L5
#undef KRVN_ADX_L4
#undef KRVN_ADX_L3
#undef KRVN_ADX_L2
#undef KRVN_ADX_L1
#undef KRVN_ADX_L0

// The cross products of a^2 from row i on, into s (zero on entry): row i
// has K - 1 - i limbs, a count known here for each row.
template <int K, int I>
__attribute__((always_inline)) inline void adx_cross_rows(uint64_t *s, const uint64_t *a) {
  if constexpr (I + 1 < K) {
    s[I + K] = adx_row_fixed<K - 1 - I>(s + 2 * I + 1, a + I + 1, a[I]);
    adx_cross_rows<K, I + 1>(s, a);
  }
}

// Rows of the reduction held in registers: the window w0 .. w(K - 1) (w0
// to vanish) takes m n with m = w0 n0, the limb above (wK) is loaded as it
// joins, and the carry of the row before (in c, 0 or 1) enters with the
// low halves' last carry; c then takes the carries out of wK. mov and
// mulx touch no flag.
#define KRVN_MULX_LIMB(base, off, lo_w, hi_w)            \
  "mulxq " off "(%[" base "]), %%rax, %%rcx\n\t"          \
  "adcxq %%rax, " lo_w "\n\t"                             \
  "adoxq %%rcx, " hi_w "\n\t"
#define KRVN_RED_LIMB(off, lo_w, hi_w) KRVN_MULX_LIMB("n", off, lo_w, hi_w)
#define KRVN_RED_HEAD(w0, wk, soff)                       \
  "movq " soff "(%[s]), " wk "\n\t"                       \
  "movq " w0 ", %%rdx\n\t"                                \
  "imulq %[n0], %%rdx\n\t"                                \
  "xorl %%eax, %%eax\n\t"
#define KRVN_RED_TAIL(wk, c)                              \
  "adcxq " c ", " wk "\n\t"                               \
  "movq $0, " c "\n\t"                                    \
  "adcxq " c ", " c "\n\t"                                \
  "movl $0, %%eax\n\t"                                    \
  "adoxq %%rax, " c "\n\t"
#define KRVN_RED4_ROW(w0, w1, w2, w3, w4, soff)           \
  KRVN_RED_HEAD(w0, w4, soff)                             \
  KRVN_RED_LIMB("0", w0, w1)                              \
  KRVN_RED_LIMB("8", w1, w2)                              \
  KRVN_RED_LIMB("16", w2, w3)                             \
  KRVN_RED_LIMB("24", w3, w4)                             \
  KRVN_RED_TAIL(w4, "%%r13")
#define KRVN_RED6_ROW(w0, w1, w2, w3, w4, w5, w6, soff)   \
  KRVN_RED_HEAD(w0, w6, soff)                             \
  KRVN_RED_LIMB("0", w0, w1)                              \
  KRVN_RED_LIMB("8", w1, w2)                              \
  KRVN_RED_LIMB("16", w2, w3)                             \
  KRVN_RED_LIMB("24", w3, w4)                             \
  KRVN_RED_LIMB("32", w4, w5)                             \
  KRVN_RED_LIMB("40", w5, w6)                             \
  KRVN_RED_TAIL(w6, "%%r15")

// Reduce s[0 .. 2K - 1] as krvn_bn_limbs_mont_reduce describes, the window
// of K + 1 limbs renamed from row to row so no limb goes back to memory
// until it is final; return the carry.
__attribute__((always_inline)) inline uint64_t adx_reduce4(uint64_t *s, const uint64_t *n, uint64_t n0) {
  uint64_t carry;
  __asm__ volatile(
      "movq 0(%[s]), %%r8\n\t"
      "movq 8(%[s]), %%r9\n\t"
      "movq 16(%[s]), %%r10\n\t"
      "movq 24(%[s]), %%r11\n\t"
      "xorl %%r13d, %%r13d\n\t"
      KRVN_RED4_ROW("%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "32")
      KRVN_RED4_ROW("%%r9", "%%r10", "%%r11", "%%r12", "%%r8", "40")
      KRVN_RED4_ROW("%%r10", "%%r11", "%%r12", "%%r8", "%%r9", "48")
      KRVN_RED4_ROW("%%r11", "%%r12", "%%r8", "%%r9", "%%r10", "56")
      "movq %%r12, 32(%[s])\n\t"
      "movq %%r8, 40(%[s])\n\t"
      "movq %%r9, 48(%[s])\n\t"
      "movq %%r10, 56(%[s])\n\t"
      "movq %%r13, %[carry]\n\t"
      : [carry] "=r"(carry)
      : [s] "r"(s), [n] "r"(n), [n0] "r"(n0)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "cc", "memory");
  return carry;
}
__attribute__((always_inline)) inline uint64_t adx_reduce6(uint64_t *s, const uint64_t *n, uint64_t n0) {
  uint64_t carry;
  __asm__ volatile(
      "movq 0(%[s]), %%r8\n\t"
      "movq 8(%[s]), %%r9\n\t"
      "movq 16(%[s]), %%r10\n\t"
      "movq 24(%[s]), %%r11\n\t"
      "movq 32(%[s]), %%r12\n\t"
      "movq 40(%[s]), %%r13\n\t"
      "xorl %%r15d, %%r15d\n\t"
      KRVN_RED6_ROW("%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "48")
      KRVN_RED6_ROW("%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r8", "56")
      KRVN_RED6_ROW("%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r8", "%%r9", "64")
      KRVN_RED6_ROW("%%r11", "%%r12", "%%r13", "%%r14", "%%r8", "%%r9", "%%r10", "72")
      KRVN_RED6_ROW("%%r12", "%%r13", "%%r14", "%%r8", "%%r9", "%%r10", "%%r11", "80")
      KRVN_RED6_ROW("%%r13", "%%r14", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "88")
      "movq %%r14, 48(%[s])\n\t"
      "movq %%r8, 56(%[s])\n\t"
      "movq %%r9, 64(%[s])\n\t"
      "movq %%r10, 72(%[s])\n\t"
      "movq %%r11, 80(%[s])\n\t"
      "movq %%r12, 88(%[s])\n\t"
      "movq %%r15, %[carry]\n\t"
      : [carry] "=r"(carry)
      : [s] "r"(s), [n] "r"(n), [n0] "m"(n0)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", "memory");
  return carry;
}

// A row of the six-limb product held in registers: the window w0 .. w5
// takes a b[i] with the new top limb w6, and w0, then final, is stored.
#define KRVN_MUL6_ROW(boff, w0, w1, w2, w3, w4, w5, w6)  \
  "movq " boff "(%[b]), %%rdx\n\t"                       \
  "xorl %%eax, %%eax\n\t"                                \
  "movq %%rax, " w6 "\n\t"                               \
  KRVN_MULX_LIMB("a", "0", w0, w1)                       \
  KRVN_MULX_LIMB("a", "8", w1, w2)                       \
  KRVN_MULX_LIMB("a", "16", w2, w3)                      \
  KRVN_MULX_LIMB("a", "24", w3, w4)                      \
  KRVN_MULX_LIMB("a", "32", w4, w5)                      \
  KRVN_MULX_LIMB("a", "40", w5, w6)                      \
  "movl $0, %%eax\n\t"                                   \
  "adcxq %%rax, " w6 "\n\t"                              \
  "movq " w0 ", " boff "(%[t])\n\t"

// t[0 .. 11] = a[0 .. 5] * b[0 .. 5], the window renamed from row to row.
__attribute__((always_inline)) inline void adx_mul6(uint64_t *t, const uint64_t *a, const uint64_t *b) {
  __asm__ volatile(
      "xorl %%r8d, %%r8d\n\t"
      "movq %%r8, %%r9\n\t"
      "movq %%r8, %%r10\n\t"
      "movq %%r8, %%r11\n\t"
      "movq %%r8, %%r12\n\t"
      "movq %%r8, %%r13\n\t"
      KRVN_MUL6_ROW("0", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14")
      KRVN_MUL6_ROW("8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r8")
      KRVN_MUL6_ROW("16", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r8", "%%r9")
      KRVN_MUL6_ROW("24", "%%r11", "%%r12", "%%r13", "%%r14", "%%r8", "%%r9", "%%r10")
      KRVN_MUL6_ROW("32", "%%r12", "%%r13", "%%r14", "%%r8", "%%r9", "%%r10", "%%r11")
      KRVN_MUL6_ROW("40", "%%r13", "%%r14", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12")
      "movq %%r14, 48(%[t])\n\t"
      "movq %%r8, 56(%[t])\n\t"
      "movq %%r9, 64(%[t])\n\t"
      "movq %%r10, 72(%[t])\n\t"
      "movq %%r11, 80(%[t])\n\t"
      "movq %%r12, 88(%[t])\n\t"
      :
      : [t] "r"(t), [a] "r"(a), [b] "r"(b)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "cc", "memory");
}

#undef KRVN_MUL6_ROW
#undef KRVN_MULX_LIMB
#undef KRVN_RED6_ROW
#undef KRVN_RED4_ROW
#undef KRVN_RED_TAIL
#undef KRVN_RED_HEAD
#undef KRVN_RED_LIMB

// s[0 .. 2K - 1] = a * b (or a^2 when b is a), reduced as
// krvn_bn_limbs_mont_reduce describes; returns the carry out of the upper
// half.
template <int K>
uint64_t adx_mont_fixed(uint64_t *s, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0) {
  if constexpr (K == 4) {
    if (a == b)
      krvn_bn_limbs_sqr4_adx(s, a);
    else
      krvn_bn_limbs_mul4_adx(s, a, b);
    return adx_reduce4(s, n, n0);
  }
  if constexpr (K == 6) {
    // Six limbs: the square through the product, the window in registers
    // doing more for it than the halved count of memory rows.
    adx_mul6(s, a, b);
    return adx_reduce6(s, n, n0);
  }
  if (a == b) {
    for (int j = 0; j < 2 * K; ++j) s[j] = 0;
    adx_cross_rows<K, 0>(s, a);
    krvn_bn_limbs_double_add_squares_adx(s, a, K);
  } else {
    for (int j = 0; j < K; ++j) s[j] = 0;
#pragma GCC unroll 16
    for (int i = 0; i < K; ++i) s[i + K] = adx_row_fixed<K>(s + i, a, b[i]);
  }
  uint64_t carry = 0;
#pragma GCC unroll 16
  for (int i = 0; i < K; ++i) {
    const uint64_t c = adx_row_fixed<K>(s + i, n, s[i] * n0);
    uint64_t v;
    const unsigned char c1 = krvn::bn::limbs::add_carry(0, s[i + K], c, &v);
    const unsigned char c2 = krvn::bn::limbs::add_carry(0, v, carry, &s[i + K]);
    carry = static_cast<uint64_t>(c1) + c2;
  }
  return carry;
}

#undef KRVN_ADX_ROW
#undef KRVN_ADX_QUAD
#undef KRVN_ADX_LIMB

}  // namespace

extern "C" uint64_t krvn_bn_limbs_addmul_adx(uint64_t *s, const uint64_t *x, long k, uint64_t m) {
  return adx_row(s, x, k, m);
}

extern "C" void krvn_bn_limbs_product_adx(uint64_t *t, const uint64_t *a, long ka, const uint64_t *b, long kb) {
  for (long j = 0; j < ka; ++j) t[j] = 0;
  for (long i = 0; i < kb; ++i) t[i + ka] = adx_row(t + i, a, ka, b[i]);
}

extern "C" void krvn_bn_limbs_square_cross_adx(uint64_t *s, const uint64_t *a, long k) {
  for (long i = 0; i + 1 < k; ++i) s[i + k] = adx_row(s + 2 * i + 1, a + i + 1, k - i - 1, a[i]);
}

extern "C" uint64_t krvn_bn_limbs_reduce_adx(uint64_t *s, const uint64_t *n, long k, uint64_t n0) {
  uint64_t carry = 0;
  for (long i = 0; i < k; ++i) carry = adx_reduce_row(s + i, n, k, s[i] * n0, carry);
  return carry;
}

// r[0 .. 7] = a[0 .. 3] * b[0 .. 3]: four rows, the window of five limbs
// kept in registers and renamed from row to row, so nothing is stored
// before it is final. xor clears both flags at the start of a row; mov and
// mulx touch neither.
extern "C" void krvn_bn_limbs_mul4_adx(uint64_t *r, const uint64_t *a, const uint64_t *b) {
  __asm__ volatile(
      "movq (%[b]), %%rdx\n\t"
      "mulxq (%[a]), %%r8, %%r9\n\t"
      "mulxq 8(%[a]), %%rax, %%r10\n\t"
      "addq %%rax, %%r9\n\t"
      "mulxq 16(%[a]), %%rax, %%r11\n\t"
      "adcq %%rax, %%r10\n\t"
      "mulxq 24(%[a]), %%rax, %%r12\n\t"
      "adcq %%rax, %%r11\n\t"
      "adcq $0, %%r12\n\t"
      "movq %%r8, (%[r])\n\t"
      // Row 1: window r9 r10 r11 r12, new top r8.
      "movq 8(%[b]), %%rdx\n\t"
      "xorl %%r8d, %%r8d\n\t"
      "mulxq (%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r9\n\t"
      "adoxq %%rcx, %%r10\n\t"
      "mulxq 8(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r10\n\t"
      "adoxq %%rcx, %%r11\n\t"
      "mulxq 16(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r11\n\t"
      "adoxq %%rcx, %%r12\n\t"
      "mulxq 24(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r12\n\t"
      "adoxq %%rcx, %%r8\n\t"
      "movl $0, %%eax\n\t"
      "adcxq %%rax, %%r8\n\t"
      "movq %%r9, 8(%[r])\n\t"
      // Row 2: window r10 r11 r12 r8, new top r9.
      "movq 16(%[b]), %%rdx\n\t"
      "xorl %%r9d, %%r9d\n\t"
      "mulxq (%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r10\n\t"
      "adoxq %%rcx, %%r11\n\t"
      "mulxq 8(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r11\n\t"
      "adoxq %%rcx, %%r12\n\t"
      "mulxq 16(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r12\n\t"
      "adoxq %%rcx, %%r8\n\t"
      "mulxq 24(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r8\n\t"
      "adoxq %%rcx, %%r9\n\t"
      "movl $0, %%eax\n\t"
      "adcxq %%rax, %%r9\n\t"
      "movq %%r10, 16(%[r])\n\t"
      // Row 3: window r11 r12 r8 r9, new top r10.
      "movq 24(%[b]), %%rdx\n\t"
      "xorl %%r10d, %%r10d\n\t"
      "mulxq (%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r11\n\t"
      "adoxq %%rcx, %%r12\n\t"
      "mulxq 8(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r12\n\t"
      "adoxq %%rcx, %%r8\n\t"
      "mulxq 16(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r8\n\t"
      "adoxq %%rcx, %%r9\n\t"
      "mulxq 24(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r9\n\t"
      "adoxq %%rcx, %%r10\n\t"
      "movl $0, %%eax\n\t"
      "adcxq %%rax, %%r10\n\t"
      "movq %%r11, 24(%[r])\n\t"
      "movq %%r12, 32(%[r])\n\t"
      "movq %%r8, 40(%[r])\n\t"
      "movq %%r9, 48(%[r])\n\t"
      "movq %%r10, 56(%[r])\n\t"
      :
      : [r] "r"(r), [a] "r"(a), [b] "r"(b)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "cc", "memory");
}

// r[0 .. 7] = a[0 .. 3]^2: the six cross products summed once, then
// doubled on the carry chain while the four squares join on the overflow
// chain.
extern "C" void krvn_bn_limbs_sqr4_adx(uint64_t *r, const uint64_t *a) {
  __asm__ volatile(
      // Cross products into r8 .. r13 (limbs 1 .. 6).
      "movq (%[a]), %%rdx\n\t"
      "mulxq 8(%[a]), %%r8, %%r9\n\t"
      "mulxq 16(%[a]), %%rax, %%r10\n\t"
      "addq %%rax, %%r9\n\t"
      "mulxq 24(%[a]), %%rax, %%r11\n\t"
      "adcq %%rax, %%r10\n\t"
      "adcq $0, %%r11\n\t"
      "movq 8(%[a]), %%rdx\n\t"
      "xorl %%r14d, %%r14d\n\t"
      "mulxq 16(%[a]), %%rax, %%rcx\n\t"
      "adcxq %%rax, %%r10\n\t"
      "adoxq %%rcx, %%r11\n\t"
      "mulxq 24(%[a]), %%rax, %%r12\n\t"
      "adcxq %%rax, %%r11\n\t"
      "adoxq %%r14, %%r12\n\t"
      "adcxq %%r14, %%r12\n\t"
      "movq 16(%[a]), %%rdx\n\t"
      "mulxq 24(%[a]), %%rax, %%r13\n\t"
      "addq %%rax, %%r12\n\t"
      "adcq $0, %%r13\n\t"
      // Doubled, with the squares; r14 stays zero.
      "xorl %%r14d, %%r14d\n\t"
      "movq (%[a]), %%rdx\n\t"
      "mulxq %%rdx, %%rax, %%rcx\n\t"
      "movq %%rax, (%[r])\n\t"
      "adcxq %%r8, %%r8\n\t"
      "adoxq %%rcx, %%r8\n\t"
      "movq %%r8, 8(%[r])\n\t"
      "movq 8(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %%rax, %%rcx\n\t"
      "adcxq %%r9, %%r9\n\t"
      "adoxq %%rax, %%r9\n\t"
      "movq %%r9, 16(%[r])\n\t"
      "adcxq %%r10, %%r10\n\t"
      "adoxq %%rcx, %%r10\n\t"
      "movq %%r10, 24(%[r])\n\t"
      "movq 16(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %%rax, %%rcx\n\t"
      "adcxq %%r11, %%r11\n\t"
      "adoxq %%rax, %%r11\n\t"
      "movq %%r11, 32(%[r])\n\t"
      "adcxq %%r12, %%r12\n\t"
      "adoxq %%rcx, %%r12\n\t"
      "movq %%r12, 40(%[r])\n\t"
      "movq 24(%[a]), %%rdx\n\t"
      "mulxq %%rdx, %%rax, %%rcx\n\t"
      "adcxq %%r13, %%r13\n\t"
      "adoxq %%rax, %%r13\n\t"
      "movq %%r13, 48(%[r])\n\t"
      // The square fits eight limbs: the top limb takes both carries.
      "adcxq %%r14, %%rcx\n\t"
      "adoxq %%r14, %%rcx\n\t"
      "movq %%rcx, 56(%[r])\n\t"
      :
      : [r] "r"(r), [a] "r"(a)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "cc", "memory");
}

// s[0 .. k - 1] -= x[0 .. k - 1] * w for a one-word w, returning what is
// still to be taken from the limb above. The products' limbs form on the
// overflow chain; the subtraction runs on the carry chain as the addition
// of the complement with a carry in of 1 (sbb would also write the
// overflow flag), so a clear carry at the end is a borrow.
extern "C" uint64_t krvn_bn_limbs_submul_adx(uint64_t *s, const uint64_t *x, long k, uint64_t w) {
  uint64_t top;
  __asm__ volatile(
      "xorl %%eax, %%eax\n\t"
      "stc\n\t"
      "movq %[k], %%rcx\n\t"
      "jrcxz 2f\n"
      "1:\n\t"
      "mulxq (%[x]), %%r8, %%r9\n\t"
      "adoxq %%rax, %%r8\n\t"
      "notq %%r8\n\t"
      "adcxq (%[s]), %%r8\n\t"
      "movq %%r8, (%[s])\n\t"
      "movq %%r9, %%rax\n\t"
      "leaq 8(%[x]), %[x]\n\t"
      "leaq 8(%[s]), %[s]\n\t"
      "leaq -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "movl $0, %%ecx\n\t"
      "adoxq %%rcx, %%rax\n\t"
      "cmc\n\t"
      "adcxq %%rcx, %%rax\n\t"
      : "=&a"(top), [s] "+r"(s), [x] "+r"(x)
      : "d"(w), [k] "r"(k)
      : "rcx", "r8", "r9", "cc", "memory");
  return top;
}

// s[0 .. 2k - 1] = 2 s + the squares a_i^2 at limb 2i: the doubling on the
// carry chain, the squares on the overflow chain. Nothing carries out when
// s holds the cross products of a^2.
extern "C" void krvn_bn_limbs_double_add_squares_adx(uint64_t *s, const uint64_t *a, long k) {
  __asm__ volatile(
      "xorl %%eax, %%eax\n\t"
      "movq %[k], %%rcx\n\t"
      "jrcxz 2f\n"
      "1:\n\t"
      "movq (%[a]), %%rdx\n\t"
      "mulxq %%rdx, %%r10, %%r11\n\t"
      "movq (%[s]), %%r8\n\t"
      "adcxq %%r8, %%r8\n\t"
      "adoxq %%r10, %%r8\n\t"
      "movq %%r8, (%[s])\n\t"
      "movq 8(%[s]), %%r9\n\t"
      "adcxq %%r9, %%r9\n\t"
      "adoxq %%r11, %%r9\n\t"
      "movq %%r9, 8(%[s])\n\t"
      "leaq 8(%[a]), %[a]\n\t"
      "leaq 16(%[s]), %[s]\n\t"
      "leaq -1(%%rcx), %%rcx\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n"
      "2:\n\t"
      : [s] "+r"(s), [a] "+r"(a)
      : [k] "r"(k)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "cc", "memory");
}

// One limb of the Karatsuba middle term at byte offset off: lo + hi on the
// carry chain, then the middle limb (in a register, complemented when it is
// subtracted) on the overflow chain.
#define KRVN_MID_LIMB(off, load_mid)      \
  load_mid                                \
  "movq " off "(%[lo]), %%r8\n\t"         \
  "adcx " off "(%[hi]), %%r8\n\t"         \
  "adox %%r9, %%r8\n\t"                   \
  "movq %%r8, " off "(%[mid])\n\t"
#define KRVN_MID_ADD(off) KRVN_MID_LIMB(off, "movq " off "(%[mid]), %%r9\n\t")
#define KRVN_MID_SUB(off) KRVN_MID_LIMB(off, "movq " off "(%[mid]), %%r9\n\t" "notq %%r9\n\t")
#define KRVN_MID_LOOP(step)                                                \
  "1:\n\t" step("") step("8") step("16") step("24")                        \
  "leaq 32(%[lo]), %[lo]\n\t"                                              \
  "leaq 32(%[hi]), %[hi]\n\t"                                              \
  "leaq 32(%[mid]), %[mid]\n\t"                                            \
  "leaq -1(%%rcx), %%rcx\n\t"                                              \
  "jrcxz 2f\n\t"                                                           \
  "jmp 1b\n"                                                               \
  "2:\n\t"                                                                 \
  "setc %%al\n\t"                                                          \
  "seto %%dl\n\t"

// mid = lo + hi + mid, or lo + hi - mid (as lo + hi + ~mid + 1, the 1 the
// overflow chain's carry in), over k limbs, k a positive multiple of four;
// the two passes of the word form in one. Returns the carry word of the
// word form: the sum's carry plus the addition's carry, or minus the
// subtraction's borrow.
extern "C" long krvn_bn_limbs_karatsuba_mid_adx(uint64_t *mid, const uint64_t *lo, const uint64_t *hi, long k,
                                                int neg) {
  unsigned long c_sum, c_mid;
  const long quads = k >> 2;
#define KRVN_MID_OPERANDS                                                              \
  : "=&a"(c_sum), "=&d"(c_mid), [mid] "+r"(mid), [lo] "+r"(lo), [hi] "+r"(hi) \
  : [quads] "r"(quads)                                                         \
  : "rcx", "r8", "r9", "cc", "memory"
  if (neg != 0) {
    __asm__ volatile(
        "movq %[quads], %%rcx\n\t"
        // Carry flag clear, overflow flag set: 2^63 - 1 + 1.
        "movabsq $0x7FFFFFFFFFFFFFFF, %%rax\n\t"
        "addq $1, %%rax\n\t"
        "movl $0, %%eax\n\t"
        "movl $0, %%edx\n\t" KRVN_MID_LOOP(KRVN_MID_SUB)
        KRVN_MID_OPERANDS);
    return static_cast<long>(c_sum) - 1 + static_cast<long>(c_mid);
  }
  __asm__ volatile(
      "movq %[quads], %%rcx\n\t"
      "xorl %%eax, %%eax\n\t"
      "movl $0, %%edx\n\t" KRVN_MID_LOOP(KRVN_MID_ADD)
      KRVN_MID_OPERANDS);
  return static_cast<long>(c_sum + c_mid);
}

#undef KRVN_MID_OPERANDS
#undef KRVN_MID_LOOP
#undef KRVN_MID_SUB
#undef KRVN_MID_ADD
#undef KRVN_MID_LIMB

extern "C" uint64_t krvn_bn_limbs_mont_small_adx(uint64_t *s, const uint64_t *a, const uint64_t *b, const uint64_t *n,
                                                 uint64_t n0, int k) {
  switch (k) {
    case 2: return adx_mont_fixed<2>(s, a, b, n, n0);
    case 3: return adx_mont_fixed<3>(s, a, b, n, n0);
    case 4: return adx_mont_fixed<4>(s, a, b, n, n0);
    case 5: return adx_mont_fixed<5>(s, a, b, n, n0);
    case 6: return adx_mont_fixed<6>(s, a, b, n, n0);
    case 7: return adx_mont_fixed<7>(s, a, b, n, n0);
    case 8: return adx_mont_fixed<8>(s, a, b, n, n0);
    default: return adx_mont_fixed<9>(s, a, b, n, n0);
  }
}
