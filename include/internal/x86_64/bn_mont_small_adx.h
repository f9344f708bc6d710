// Whole Montgomery products at four and six limbs (P-256's and P-384's
// fields) in one block of mulx with the two carry chains: each round adds
// a * b[i] and then m * n into a window of registers that is renamed from
// round to round, so the double-width value never reaches memory, and the
// final subtraction ends in cmov. Inlined into the caller's straight-line
// field code, a product costs no call, no copy and no switch. Only where
// the host's path record is the mulx one (include/internal/x86_64/x86_path.h).
//
// The result is a * b * 2^(-64 K) mod n fully reduced, the value of every
// other Montgomery routine here: after each round the window holds less
// than 2n, so one conditional subtraction ends it. r may be a or b: it is
// written last.
#ifndef QUORIX_CRYPTO_BN_X86_64_BN_MONT_SMALL_ADX_H
#define QUORIX_CRYPTO_BN_X86_64_BN_MONT_SMALL_ADX_H

#include <cstdint>

#include "include/internal/bn_mont_small.h"
#include "include/internal/x86_64/bn_limbs_adx.h"

// One limb of a row: the product of rdx and the limb at off of src, its
// low half onto lo on the carry chain, its high half onto hi on the
// overflow chain.
#define KRVN_FM_LIMB(off, src, lo, hi)    \
  "mulxq " off "(%[" src "]), %%rax, %%rcx\n\t" \
  "adcxq %%rax, " lo "\n\t"               \
  "adoxq %%rcx, " hi "\n\t"
// The two chains' last carries into the window's top and the spare limb f.
#define KRVN_FM_TAIL(top, f)              \
  "movl $0, %%eax\n\t"                    \
  "adcxq %%rax, " top "\n\t"              \
  "adoxq %%rax, " f "\n\t"                \
  "adcxq %%rax, " f "\n\t"
#define KRVN_FM_ROW4(src, w0, w1, w2, w3, w4, f) \
  KRVN_FM_LIMB("0", src, w0, w1)                 \
  KRVN_FM_LIMB("8", src, w1, w2)                 \
  KRVN_FM_LIMB("16", src, w2, w3)                \
  KRVN_FM_LIMB("24", src, w3, w4)                \
  KRVN_FM_TAIL(w4, f)
#define KRVN_FM_ROW6(src, w0, w1, w2, w3, w4, w5, w6, f) \
  KRVN_FM_LIMB("0", src, w0, w1)                         \
  KRVN_FM_LIMB("8", src, w1, w2)                         \
  KRVN_FM_LIMB("16", src, w2, w3)                        \
  KRVN_FM_LIMB("24", src, w3, w4)                        \
  KRVN_FM_LIMB("32", src, w4, w5)                        \
  KRVN_FM_LIMB("40", src, w5, w6)                        \
  KRVN_FM_TAIL(w6, f)
// b's address, r's and n0 sit in a record the block reaches through one
// register ([o]: b at 0, r at 8, n0 at 16), which leaves the others to the
// window. b[i] into rdx:
#define KRVN_FM_B(boff)                   \
  "movq 0(%[o]), %%rdx\n\t"               \
  "movq " boff "(%%rdx), %%rdx\n\t"
// Round i > 0: window += a * b[i] (f, cleared by the xor with both flags,
// takes the top), then the reduction row; the next round's window starts
// one register on. Round 0 writes the window instead of adding to it.
// RED is the reduction row: the generic one or a prime's own.
#define KRVN_FM_ROUND4(boff, w0, w1, w2, w3, w4, f, RED) \
  KRVN_FM_B(boff)                                        \
  "xorq " f ", " f "\n\t"                                \
  KRVN_FM_ROW4("a", w0, w1, w2, w3, w4, f)               \
  RED(w0, w1, w2, w3, w4, f)
#define KRVN_FM_REDUCE4(w0, w1, w2, w3, w4, f)           \
  "movq " w0 ", %%rdx\n\t"                               \
  "imulq 16(%[o]), %%rdx\n\t"                               \
  "xorl %%eax, %%eax\n\t"                                \
  KRVN_FM_ROW4("n", w0, w1, w2, w3, w4, f)
// A reduction round for p = 2^256 - 2^224 + 2^192 + 2^96 - 1, where
// -1/p mod 2^64 is 1 and so m = W, the round's low limb: W + m (2^96 - 1)
// is m 2^96, two shifted halves into A and B; p's top limb 2^64 - 2^32 + 1
// takes m 2^64 - m 2^32 + m, a subtraction with borrow, into C and the
// spent W (its high limb). No multiply stands between
// one round's low limb and the next round's, which is what the generic
// row's imul and mulx chain costs.
#define KRVN_FM_P256_ROUND(W, A, B, C)    \
  "movq " W ", %%rax\n\t"                \
  "shlq $32, %%rax\n\t"                  \
  "movq " W ", %%rcx\n\t"                \
  "shrq $32, %%rcx\n\t"                  \
  "movq " W ", %%rdx\n\t"                \
  "subq %%rax, %%rdx\n\t"                \
  "sbbq %%rcx, " W "\n\t"                \
  "addq %%rax, " A "\n\t"                \
  "adcq %%rcx, " B "\n\t"                \
  "adcq %%rdx, " C "\n\t"
// The round on a whole double-width value: the carry into W, which holds
// it until the final sum.
#define KRVN_FM_P256_LOW(W, A, B, C)      \
  KRVN_FM_P256_ROUND(W, A, B, C)         \
  "adcq $0, " W "\n\t"
// The window's reduction row by that round, the high limb and the carry
// straight onto w4 and f.
#define KRVN_FM_REDUCE_P256(w0, w1, w2, w3, w4, f)       \
  KRVN_FM_P256_ROUND(w0, w1, w2, w3)                     \
  "adcq " w0 ", " w4 "\n\t"                              \
  "adcq $0, " f "\n\t"
// Round 0's product row: the window written from a * b[0], its limbs to
// w3 here and the rest by the count's own tail.
#define KRVN_FM_HEAD(w0, w1, w2, w3)                      \
  KRVN_FM_B("0")                                         \
  "mulxq 0(%[a]), " w0 ", " w1 "\n\t"                     \
  "mulxq 8(%[a]), %%rax, " w2 "\n\t"                     \
  "addq %%rax, " w1 "\n\t"                               \
  "mulxq 16(%[a]), %%rax, " w3 "\n\t"                    \
  "adcq %%rax, " w2 "\n\t"
#define KRVN_FM_NEXT(off, lo, hi)                        \
  "mulxq " off "(%[a]), %%rax, " hi "\n\t"                \
  "adcq %%rax, " lo "\n\t"
#define KRVN_FM_FIRST4(w0, w1, w2, w3, w4, f, RED)       \
  KRVN_FM_HEAD(w0, w1, w2, w3)                           \
  KRVN_FM_NEXT("24", w3, w4)                             \
  "adcq $0, " w4 "\n\t"                                  \
  "xorq " f ", " f "\n\t"                                \
  RED(w0, w1, w2, w3, w4, f)
#define KRVN_FM_ROUND6(boff, w0, w1, w2, w3, w4, w5, w6, f, RED) \
  KRVN_FM_B(boff)                                                \
  "xorq " f ", " f "\n\t"                                        \
  KRVN_FM_ROW6("a", w0, w1, w2, w3, w4, w5, w6, f)               \
  RED(w0, w1, w2, w3, w4, w5, w6, f)
#define KRVN_FM_REDUCE6(w0, w1, w2, w3, w4, w5, w6, f)      \
  "movq " w0 ", %%rdx\n\t"                                  \
  "imulq 16(%[o]), %%rdx\n\t"                                  \
  "xorl %%eax, %%eax\n\t"                                   \
  KRVN_FM_ROW6("n", w0, w1, w2, w3, w4, w5, w6, f)
#define KRVN_FM_FIRST6(w0, w1, w2, w3, w4, w5, w6, f, RED)  \
  KRVN_FM_HEAD(w0, w1, w2, w3)                              \
  KRVN_FM_NEXT("24", w3, w4)                                \
  KRVN_FM_NEXT("32", w4, w5)                                \
  KRVN_FM_NEXT("40", w5, w6)                                \
  "adcq $0, " w6 "\n\t"                                     \
  "xorq " f ", " f "\n\t"                                   \
  RED(w0, w1, w2, w3, w4, w5, w6, f)
// The quotient of a reduction round for p = 2^384 - q, q = 2^128 + 2^96 -
// 2^32 + 1, where -1/p mod 2^64 is 2^32 + 1: with u = W 2^32 mod 2^64,
// m = W + u (into W) with carry c. W + m p = W - m q + m 2^384, and m q has
// W for its low limb, so the round takes Q = (m q) >> 64 = u - m>>32 - c +
// (m + m>>32) 2^64 off the limbs above W and adds m at 2^384: Q in
// rax, rdx, rcx (limbs 0..2, the last 0 or 1). Shifts, adds and borrows in
// place of the imul and the row of six mulx; m less the borrow is never
// negative (m = 0 leaves Q zero).
#define KRVN_FM_P384_Q(W)                 \
  "movq " W ", %%rax\n\t"                \
  "shlq $32, %%rax\n\t"                  \
  "addq %%rax, " W "\n\t"                \
  "movl $32, %%edx\n\t"                  \
  "shrxq %%rdx, " W ", %%rcx\n\t"        \
  "sbbq %%rcx, %%rax\n\t"                \
  "movq " W ", %%rdx\n\t"                \
  "sbbq $0, %%rdx\n\t"                   \
  "addq %%rcx, %%rdx\n\t"                \
  "movl $0, %%ecx\n\t"                   \
  "adcq $0, %%rcx\n\t"
// Q off w1..w5 in one borrow chain, then m less its borrow onto w6 and f.
#define KRVN_FM_P384_SUB_Q(A1, A2, A3, A4, A5, W) \
  "subq %%rax, " A1 "\n\t"                      \
  "sbbq %%rdx, " A2 "\n\t"                      \
  "sbbq %%rcx, " A3 "\n\t"                      \
  "sbbq $0, " A4 "\n\t"                         \
  "sbbq $0, " A5 "\n\t"                         \
  "sbbq $0, " W "\n\t"
#define KRVN_FM_REDUCE_P384(w0, w1, w2, w3, w4, w5, w6, f)  \
  KRVN_FM_P384_Q(w0)                                        \
  KRVN_FM_P384_SUB_Q(w1, w2, w3, w4, w5, w0)                \
  "addq " w0 ", " w6 "\n\t"                                 \
  "adcq $0, " f "\n\t"
// r[j] = the window limb w minus n[j] with the borrow, through rax; and
// after the borrow out is known, r[j] = w again when it was set.
#define KRVN_FM_SUB(off, w, op)           \
  "movq " w ", %%rax\n\t"                 \
  op " " off "(%[n]), %%rax\n\t"          \
  "movq %%rax, " off "(%%rdx)\n\t"
#define KRVN_FM_KEEP(off, w)              \
  "movq " off "(%%rdx), %%rax\n\t"        \
  "cmovcq " w ", %%rax\n\t"               \
  "movq %%rax, " off "(%%rdx)\n\t"

// The first four limbs of the subtraction and of the choice.
#define KRVN_FM_SUB4(w0, w1, w2, w3)                                              \
  KRVN_FM_SUB("0", w0, "subq") KRVN_FM_SUB("8", w1, "sbbq") KRVN_FM_SUB("16", w2, "sbbq") \
  KRVN_FM_SUB("24", w3, "sbbq")
#define KRVN_FM_KEEP4(w0, w1, w2, w3) \
  KRVN_FM_KEEP("0", w0) KRVN_FM_KEEP("8", w1) KRVN_FM_KEEP("16", w2) KRVN_FM_KEEP("24", w3)

namespace krvn::bn::limbs::fixed {

struct Operands {
  const uint64_t *b;
  uint64_t *r;
  uint64_t n0;
};

// The four rounds with reduction row RED, then the masked subtraction of n.
#define KRVN_FM_MONT4(RED)                                                  \
  KRVN_FM_FIRST4("%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", RED)   \
  KRVN_FM_ROUND4("8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r8", RED)  \
  KRVN_FM_ROUND4("16", "%%r10", "%%r11", "%%r12", "%%r13", "%%r8", "%%r9", RED) \
  KRVN_FM_ROUND4("24", "%%r11", "%%r12", "%%r13", "%%r8", "%%r9", "%%r10", RED) \
  /* The value: r12 r13 r8 r9, carry limb r10. */                           \
  "movq 8(%[o]), %%rdx\n\t"                                                \
  KRVN_FM_SUB4("%%r12", "%%r13", "%%r8", "%%r9")                            \
  "sbbq $0, %%r10\n\t"                                                     \
  KRVN_FM_KEEP4("%%r12", "%%r13", "%%r8", "%%r9")
#define KRVN_FM_MONT4_OPERANDS                                              \
  :                                                                         \
  : [o] "r"(o), [a] "r"(a), [n] "r"(n)                                      \
  : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "cc", "memory"

__attribute__((always_inline)) inline void mont4_adx(uint64_t *r, const uint64_t *a, const uint64_t *b,
                                                     const uint64_t *n, uint64_t n0) {
  const Operands ops{b, r, n0};
  const Operands *o = &ops;
  __asm__ volatile(KRVN_FM_MONT4(KRVN_FM_REDUCE4) KRVN_FM_MONT4_OPERANDS);
}

// mont4_adx for n the P-256 prime (n0 = 1), bit for bit, its reduction rows
// by shifts and adds.
__attribute__((always_inline)) inline void mont4_p256_adx(uint64_t *r, const uint64_t *a, const uint64_t *b,
                                                          const uint64_t *n) {
  const Operands ops{b, r, 1};
  const Operands *o = &ops;
  __asm__ volatile(KRVN_FM_MONT4(KRVN_FM_REDUCE_P256) KRVN_FM_MONT4_OPERANDS);
}

// The six-limb value in w0..w5 with its carry limb in c, below 2n, less n
// where that does not borrow, into r.
#define KRVN_FM_FINAL6(w0, w1, w2, w3, w4, w5, c) \
  "movq 8(%[o]), %%rdx\n\t"                      \
  KRVN_FM_SUB4(w0, w1, w2, w3)                    \
  KRVN_FM_SUB("32", w4, "sbbq")                   \
  KRVN_FM_SUB("40", w5, "sbbq")                   \
  "sbbq $0, " c "\n\t"                           \
  KRVN_FM_KEEP4(w0, w1, w2, w3)                   \
  KRVN_FM_KEEP("32", w4)                          \
  KRVN_FM_KEEP("40", w5)
// The six rounds with reduction row RED, then the masked subtraction of n.
#define KRVN_FM_MONT6(RED)                                                                         \
  KRVN_FM_FIRST6("%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15", RED)        \
  KRVN_FM_ROUND6("8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8", RED)   \
  KRVN_FM_ROUND6("16", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9", RED)  \
  KRVN_FM_ROUND6("24", "%%r11", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9", "%%r10", RED)  \
  KRVN_FM_ROUND6("32", "%%r12", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9", "%%r10", "%%r11", RED)  \
  KRVN_FM_ROUND6("40", "%%r13", "%%r14", "%%r15", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12", RED)  \
  KRVN_FM_FINAL6("%%r14", "%%r15", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12")
#define KRVN_FM_MONT6_OPERANDS \
  :                            \
  : [o] "r"(o), [a] "r"(a), [n] "r"(n) \
  : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", "memory"

__attribute__((always_inline)) inline void mont6_adx(uint64_t *r, const uint64_t *a, const uint64_t *b,
                                                     const uint64_t *n, uint64_t n0) {
  const Operands ops{b, r, n0};
  const Operands *o = &ops;
  __asm__ volatile(KRVN_FM_MONT6(KRVN_FM_REDUCE6) KRVN_FM_MONT6_OPERANDS);
}

// mont6_adx for n the P-384 prime (n0 = 2^32 + 1), bit for bit, its
// reduction rows by shifts, adds and subtractions.
__attribute__((always_inline)) inline void mont6_p384_adx(uint64_t *r, const uint64_t *a, const uint64_t *b,
                                                          const uint64_t *n) {
  const Operands ops{b, r, 0x100000001u};
  const Operands *o = &ops;
  __asm__ volatile(KRVN_FM_MONT6(KRVN_FM_REDUCE_P384) KRVN_FM_MONT6_OPERANDS);
}

// The double-width value in r8..r15 reduced: four rounds LOW on the low
// half, each leaving its carry limb in the register it spent, the sum of
// those and the high half, and the masked subtraction into r.
#define KRVN_FM_FINISH4(LOW)                         \
  LOW("%%r8", "%%r9", "%%r10", "%%r11")              \
  LOW("%%r9", "%%r10", "%%r11", "%%r8")              \
  LOW("%%r10", "%%r11", "%%r8", "%%r9")              \
  LOW("%%r11", "%%r8", "%%r9", "%%r10")              \
  /* The value: the high half plus r8..r11, carry limb rcx. */ \
  "addq %%r8, %%r12\n\t"                             \
  "adcq %%r9, %%r13\n\t"                             \
  "adcq %%r10, %%r14\n\t"                            \
  "adcq %%r11, %%r15\n\t"                            \
  "movl $0, %%ecx\n\t"                               \
  "adcq $0, %%rcx\n\t"                               \
  "movq 8(%[o]), %%rdx\n\t"                          \
  KRVN_FM_SUB4("%%r12", "%%r13", "%%r14", "%%r15")   \
  "sbbq $0, %%rcx\n\t"                               \
  KRVN_FM_KEEP4("%%r12", "%%r13", "%%r14", "%%r15")
// The last limb of a row whose high half goes into the fresh register top
// (or one the row's sum has just cleared), which then takes both chains'
// carries: wherever this stands the sum so far never reaches the limb
// above.
#define KRVN_FM_LIMB_TOP(off, src, lo, top)         \
  "mulxq " off "(%[" src "]), %%rax, " top "\n\t"  \
  "adcxq %%rax, " lo "\n\t"                        \
  "movl $0, %%eax\n\t"                             \
  "adoxq %%rax, " top "\n\t"                       \
  "adcxq %%rax, " top "\n\t"
// The generic round on a whole double-width value: m = W n0 and W.. += m n,
// the high half of the last limb's product written over W, which the sum
// has cleared (the round's total is below 2^(64 (K + 1))).
#define KRVN_FM_LOW_HEAD(W)               \
  "movq " W ", %%rdx\n\t"                \
  "imulq 16(%[o]), %%rdx\n\t"            \
  "xorl %%eax, %%eax\n\t"
#define KRVN_FM_LOW4(W, A, B, C)          \
  KRVN_FM_LOW_HEAD(W)                    \
  KRVN_FM_LIMB("0", "n", W, A)           \
  KRVN_FM_LIMB("8", "n", A, B)           \
  KRVN_FM_LIMB("16", "n", B, C)          \
  KRVN_FM_LIMB_TOP("24", "n", C, W)
// a_i^2 onto lo and hi.
#define KRVN_FM_DIAG(off, lo, hi)         \
  "movq " off "(%[a]), %%rdx\n\t"        \
  "mulxq %%rdx, %%rax, %%rcx\n\t"        \
  "adcq %%rax, " lo "\n\t"               \
  "adcq %%rcx, " hi "\n\t"
// a^2 over four limbs into r8..r15: the cross products once, doubled, the
// squares of the limbs on them.
#define KRVN_FM_SQR4                      \
  /* a0 a1, a0 a2, a0 a3, a1 a3 in r9..r13. */ \
  "movq 0(%[a]), %%rdx\n\t"              \
  "mulxq 8(%[a]), %%r9, %%r10\n\t"       \
  "mulxq 16(%[a]), %%rax, %%r11\n\t"     \
  "addq %%rax, %%r10\n\t"                \
  "mulxq 24(%[a]), %%rax, %%r12\n\t"     \
  "adcq %%rax, %%r11\n\t"                \
  "movq 8(%[a]), %%rdx\n\t"              \
  "mulxq 24(%[a]), %%rax, %%r13\n\t"     \
  "adcq %%rax, %%r12\n\t"                \
  "adcq $0, %%r13\n\t"                   \
  /* a1 a2 and a2 a3. */                 \
  "mulxq 16(%[a]), %%rax, %%rcx\n\t"     \
  "addq %%rax, %%r11\n\t"                \
  "adcq %%rcx, %%r12\n\t"                \
  "movq 16(%[a]), %%rdx\n\t"             \
  "mulxq 24(%[a]), %%rax, %%r14\n\t"     \
  "adcq %%rax, %%r13\n\t"                \
  "adcq $0, %%r14\n\t"                   \
  /* Doubled, the top bit into r15. */   \
  "xorl %%r15d, %%r15d\n\t"              \
  "addq %%r9, %%r9\n\t"                  \
  "adcq %%r10, %%r10\n\t"                \
  "adcq %%r11, %%r11\n\t"                \
  "adcq %%r12, %%r12\n\t"                \
  "adcq %%r13, %%r13\n\t"                \
  "adcq %%r14, %%r14\n\t"                \
  "adcq $0, %%r15\n\t"                   \
  /* The limbs' squares. */              \
  "movq 0(%[a]), %%rdx\n\t"              \
  "mulxq %%rdx, %%r8, %%rax\n\t"         \
  "addq %%rax, %%r9\n\t"                 \
  KRVN_FM_DIAG("8", "%%r10", "%%r11")    \
  KRVN_FM_DIAG("16", "%%r12", "%%r13")   \
  KRVN_FM_DIAG("24", "%%r14", "%%r15")
#define KRVN_FM_SQR4_OPERANDS \
  :                           \
  : [o] "r"(o), [a] "r"(a), [n] "r"(n) \
  : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", "memory"

// mont4_p256_adx(r, a, a, n): the square, then the four reduction rounds
// and the masked subtraction.
__attribute__((always_inline)) inline void mont4_p256_sqr_adx(uint64_t *r, const uint64_t *a, const uint64_t *n) {
  const Operands ops{nullptr, r, 1};
  const Operands *o = &ops;
  __asm__ volatile(KRVN_FM_SQR4 KRVN_FM_FINISH4(KRVN_FM_P256_LOW) KRVN_FM_SQR4_OPERANDS);
}

// mont4_adx(r, a, a, n, n0) the same way, the rounds by the generic row.
__attribute__((always_inline)) inline void mont4_sqr_adx(uint64_t *r, const uint64_t *a, const uint64_t *n,
                                                         uint64_t n0) {
  const Operands ops{nullptr, r, n0};
  const Operands *o = &ops;
  __asm__ volatile(KRVN_FM_SQR4 KRVN_FM_FINISH4(KRVN_FM_LOW4) KRVN_FM_SQR4_OPERANDS);
}

// At six limbs the double-width value does not fit the registers beside
// the pointers, so the square keeps its low seven limbs there and parks the
// upper five in the record until the rounds are done; the one register the
// pointers leave holds a while the square is formed and n after. The
// record: n at 0, r at 8, n0 at 16, the parked limbs 7..11 at 24..56
// (cleared before the block ends).
struct SquareOperands6 {
  const uint64_t *n;
  uint64_t *r;
  uint64_t n0;
  uint64_t parked[5];
};

// Limbs lo and hi of the square: the cross products' limbs doubled on the
// carry chain, a_i^2 (at off) added on the overflow chain.
#define KRVN_FM_DOUBLE_DIAG(off, src, lo, hi)       \
  "movq " off "(%[" src "]), %%rdx\n\t"            \
  "mulxq %%rdx, %%rcx, %%rdx\n\t"                  \
  "adcxq " lo ", " lo "\n\t"                       \
  "adoxq %%rcx, " lo "\n\t"                        \
  "adcxq " hi ", " hi "\n\t"                       \
  "adoxq %%rdx, " hi "\n\t"
// a^2 over six limbs (a at src): limbs 0..6 in r8..r14, limbs 7..11
// parked. The cross products of limbs 1..9 sit in r9..r15, rbx, r8 and
// their limb 10 in the record until the doubling reaches it.
#define KRVN_FM_SQR6(src)                                                     \
  /* a0 a1..a5 */                                                             \
  "movq 0(%[" src "]), %%rdx\n\t"                                             \
  "mulxq 8(%[" src "]), %%r9, %%r10\n\t"                                      \
  "mulxq 16(%[" src "]), %%rax, %%r11\n\t"                                    \
  "addq %%rax, %%r10\n\t"                                                     \
  "mulxq 24(%[" src "]), %%rax, %%r12\n\t"                                    \
  "adcq %%rax, %%r11\n\t"                                                     \
  "mulxq 32(%[" src "]), %%rax, %%r13\n\t"                                    \
  "adcq %%rax, %%r12\n\t"                                                     \
  "mulxq 40(%[" src "]), %%rax, %%r14\n\t"                                    \
  "adcq %%rax, %%r13\n\t"                                                     \
  "adcq $0, %%r14\n\t"                                                        \
  /* a1 a2..a5 */                                                             \
  "movq 8(%[" src "]), %%rdx\n\t"                                             \
  "xorl %%eax, %%eax\n\t"                                                     \
  KRVN_FM_LIMB("16", src, "%%r11", "%%r12")                                   \
  KRVN_FM_LIMB("24", src, "%%r12", "%%r13")                                   \
  KRVN_FM_LIMB("32", src, "%%r13", "%%r14")                                   \
  KRVN_FM_LIMB_TOP("40", src, "%%r14", "%%r15")                               \
  /* a2 a3..a5 */                                                             \
  "movq 16(%[" src "]), %%rdx\n\t"                                            \
  "xorl %%eax, %%eax\n\t"                                                     \
  KRVN_FM_LIMB("24", src, "%%r13", "%%r14")                                   \
  KRVN_FM_LIMB("32", src, "%%r14", "%%r15")                                   \
  KRVN_FM_LIMB_TOP("40", src, "%%r15", "%%rbx")                               \
  /* a3 a4, a3 a5 */                                                          \
  "movq 24(%[" src "]), %%rdx\n\t"                                            \
  "xorl %%eax, %%eax\n\t"                                                     \
  KRVN_FM_LIMB("32", src, "%%r15", "%%rbx")                                   \
  KRVN_FM_LIMB_TOP("40", src, "%%rbx", "%%r8")                                \
  /* a4 a5 */                                                                 \
  "movq 32(%[" src "]), %%rdx\n\t"                                            \
  "mulxq 40(%[" src "]), %%rax, %%rcx\n\t"                                    \
  "addq %%rax, %%r8\n\t"                                                      \
  "adcq $0, %%rcx\n\t"                                                        \
  "movq %%rcx, 48(%[o])\n\t"                                                  \
  /* Limb 0 waits in rax for r8; test clears both chains' flags. */          \
  "movq 0(%[" src "]), %%rdx\n\t"                                             \
  "mulxq %%rdx, %%rax, %%rcx\n\t"                                             \
  "testq %%rax, %%rax\n\t"                                                    \
  "adcxq %%r9, %%r9\n\t"                                                      \
  "adoxq %%rcx, %%r9\n\t"                                                     \
  KRVN_FM_DOUBLE_DIAG("8", src, "%%r10", "%%r11")                             \
  KRVN_FM_DOUBLE_DIAG("16", src, "%%r12", "%%r13")                            \
  KRVN_FM_DOUBLE_DIAG("24", src, "%%r14", "%%r15")                            \
  "movq %%r15, 24(%[o])\n\t"                                                  \
  KRVN_FM_DOUBLE_DIAG("32", src, "%%rbx", "%%r8")                             \
  "movq %%rbx, 32(%[o])\n\t"                                                  \
  "movq %%r8, 40(%[o])\n\t"                                                   \
  /* Limb 10 from the parked cross limb, added once on each chain. */        \
  "movq 40(%[" src "]), %%rdx\n\t"                                            \
  "mulxq %%rdx, %%rcx, %%rdx\n\t"                                             \
  "adcxq 48(%[o]), %%rcx\n\t"                                                 \
  "adoxq 48(%[o]), %%rcx\n\t"                                                 \
  "movq %%rcx, 48(%[o])\n\t"                                                  \
  "movl $0, %%r15d\n\t"                                                       \
  "adcxq %%r15, %%rdx\n\t"                                                    \
  "adoxq %%r15, %%rdx\n\t"                                                    \
  "movq %%rdx, 56(%[o])\n\t"                                                  \
  "movq %%rax, %%r8\n\t"
#define KRVN_FM_LOW6(W, A1, A2, A3, A4, A5) \
  KRVN_FM_LOW_HEAD(W)                      \
  KRVN_FM_LIMB("0", "n", W, A1)            \
  KRVN_FM_LIMB("8", "n", A1, A2)           \
  KRVN_FM_LIMB("16", "n", A2, A3)          \
  KRVN_FM_LIMB("24", "n", A3, A4)          \
  KRVN_FM_LIMB("32", "n", A4, A5)          \
  KRVN_FM_LIMB_TOP("40", "n", A5, W)
// The P-384 round on a whole double-width value: Q off A1..A5 and m less
// its borrow left in W, the limb at 2^384.
#define KRVN_FM_P384_LOW(W, A1, A2, A3, A4, A5) \
  KRVN_FM_P384_Q(W)                            \
  KRVN_FM_P384_SUB_Q(A1, A2, A3, A4, A5, W)
// The square, n into the pointer register, six rounds LOW on the low half
// (each leaving its carry limb in the register it spent), the sum of those
// and the high half, the masked subtraction, and the parked limbs cleared.
#define KRVN_FM_MONT6_SQR(LOW)                                       \
  KRVN_FM_SQR6("n")                                                  \
  "movq 0(%[o]), %[n]\n\t"                                           \
  LOW("%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13")            \
  LOW("%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r8")            \
  LOW("%%r10", "%%r11", "%%r12", "%%r13", "%%r8", "%%r9")            \
  LOW("%%r11", "%%r12", "%%r13", "%%r8", "%%r9", "%%r10")            \
  LOW("%%r12", "%%r13", "%%r8", "%%r9", "%%r10", "%%r11")            \
  LOW("%%r13", "%%r8", "%%r9", "%%r10", "%%r11", "%%r12")            \
  "addq %%r14, %%r8\n\t"                                             \
  "adcq 24(%[o]), %%r9\n\t"                                          \
  "adcq 32(%[o]), %%r10\n\t"                                         \
  "adcq 40(%[o]), %%r11\n\t"                                         \
  "adcq 48(%[o]), %%r12\n\t"                                         \
  "adcq 56(%[o]), %%r13\n\t"                                         \
  "movl $0, %%r14d\n\t"                                              \
  "adcq $0, %%r14\n\t"                                               \
  KRVN_FM_FINAL6("%%r8", "%%r9", "%%r10", "%%r11", "%%r12", "%%r13", "%%r14") \
  "movq $0, 24(%[o])\n\t"                                            \
  "movq $0, 32(%[o])\n\t"                                            \
  "movq $0, 40(%[o])\n\t"                                            \
  "movq $0, 48(%[o])\n\t"                                            \
  "movq $0, 56(%[o])\n\t"
#define KRVN_FM_MONT6_SQR_OPERANDS \
  : [n] "+r"(x)                    \
  : [o] "r"(o)                     \
  : "rax", "rbx", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "r15", "cc", "memory"

// mont6_p384_adx(r, a, a, n) bit for bit: the square and the prime's own
// reduction rows.
__attribute__((always_inline)) inline void mont6_p384_sqr_adx(uint64_t *r, const uint64_t *a, const uint64_t *n) {
  SquareOperands6 ops{n, r, 0x100000001u, {}};
  SquareOperands6 *o = &ops;
  const uint64_t *x = a;
  __asm__ volatile(KRVN_FM_MONT6_SQR(KRVN_FM_P384_LOW) KRVN_FM_MONT6_SQR_OPERANDS);
}

// mont6_adx(r, a, a, n, n0) bit for bit, the rounds by the generic row.
__attribute__((always_inline)) inline void mont6_sqr_adx(uint64_t *r, const uint64_t *a, const uint64_t *n,
                                                         uint64_t n0) {
  SquareOperands6 ops{n, r, n0, {}};
  SquareOperands6 *o = &ops;
  const uint64_t *x = a;
  __asm__ volatile(KRVN_FM_MONT6_SQR(KRVN_FM_LOW6) KRVN_FM_MONT6_SQR_OPERANDS);
}

// The odd word counts (P-224's 7 words, P-521's 17) as mont_limbs_odd
// computes them, the rows in the assembly row routine: the product, K - 1
// full reduction rounds and the half round on 32-bit quotients. s is the
// caller's scratch of 2K limbs.
template <int K>
inline void mont_odd_adx(uint64_t *r, const uint64_t *a, const uint64_t *b, const uint64_t *n, uint64_t n0,
                         uint64_t *s) {
  krvn_bn_limbs_product_adx(s, a, K, b, K);
  uint64_t carry = 0;
  for (int i = 0; i < K; ++i) {
    const uint64_t m = i + 1 < K ? s[i] * n0 : static_cast<uint32_t>(s[i] * n0);
    const uint64_t c = krvn_bn_limbs_addmul_adx(s + i, n, K, m);
    uint64_t v;
    const unsigned char c1 = add_carry(0, s[i + K], c, &v);
    const unsigned char c2 = add_carry(0, v, carry, &s[i + K]);
    carry = static_cast<uint64_t>(c1) + c2;
  }
  shift_half_and_reduce<K>(r, n, s);
}

}  // namespace krvn::bn::limbs::fixed

#undef KRVN_FM_MONT6_OPERANDS
#undef KRVN_FM_MONT6
#undef KRVN_FM_REDUCE_P384
#undef KRVN_FM_P384_SUB_Q
#undef KRVN_FM_P384_Q
#undef KRVN_FM_MONT4_OPERANDS
#undef KRVN_FM_MONT4
#undef KRVN_FM_REDUCE_P256
#undef KRVN_FM_DIAG
#undef KRVN_FM_MONT6_SQR_OPERANDS
#undef KRVN_FM_MONT6_SQR
#undef KRVN_FM_P384_LOW
#undef KRVN_FM_LOW6
#undef KRVN_FM_SQR6
#undef KRVN_FM_DOUBLE_DIAG
#undef KRVN_FM_SQR4_OPERANDS
#undef KRVN_FM_SQR4
#undef KRVN_FM_LOW4
#undef KRVN_FM_LOW_HEAD
#undef KRVN_FM_LIMB_TOP
#undef KRVN_FM_FINISH4
#undef KRVN_FM_FINAL6
#undef KRVN_FM_P256_LOW
#undef KRVN_FM_P256_ROUND
#undef KRVN_FM_KEEP4
#undef KRVN_FM_SUB4
#undef KRVN_FM_KEEP
#undef KRVN_FM_SUB
#undef KRVN_FM_FIRST6
#undef KRVN_FM_REDUCE6
#undef KRVN_FM_ROUND6
#undef KRVN_FM_FIRST4
#undef KRVN_FM_REDUCE4
#undef KRVN_FM_ROUND4
#undef KRVN_FM_NEXT
#undef KRVN_FM_HEAD
#undef KRVN_FM_B
#undef KRVN_FM_ROW6
#undef KRVN_FM_ROW4
#undef KRVN_FM_TAIL
#undef KRVN_FM_LIMB

#endif
