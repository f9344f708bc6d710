// Round toward zero for the life of a scope, then the caller's
// floating-point status and control exactly as they were. The register is
// read and written directly where we know it: on PowerPC the FPSCR (the C
// library's environment calls use instruction forms the G4 lacks), on
// x86-64 the SSE control and status word, which is all that double
// arithmetic there uses (the C library's environment calls also save and
// reload the x87 environment, which costs more than a short message).
// Elsewhere the C library's floating-point environment.
#ifndef QUORIX_CRYPTO_POLY1305_POLY1305_ROUNDING_H
#define QUORIX_CRYPTO_POLY1305_POLY1305_ROUNDING_H

#include <cstdint>

#if !defined(__powerpc__) && !defined(__x86_64__)
#include <cfenv>
#endif

namespace krvn::poly1305 {

class TowardZero {
 public:
#if defined(__powerpc__)
  TowardZero() {
    __asm__ volatile("mffs %0" : "=f"(saved_) : : "memory");
    // Field 7: inexact trap off, non-IEEE mode off, rounding 01 (toward zero).
    __asm__ volatile("mtfsfi 7, 1" : : : "memory");
  }
  ~TowardZero() { __asm__ volatile("mtfsf 0xff, %0" : : "f"(saved_) : "memory"); }
#elif defined(__x86_64__)
  TowardZero() {
    __asm__ volatile("stmxcsr %0" : "=m"(saved_) : : "memory");
    // Rounding control 11 (toward zero) and the inexact exception masked,
    // as on PowerPC: the carries' deliberate roundings must not trap.
    uint32_t mode = saved_ | kRoundTowardZero | kInexactMask;
    __asm__ volatile("ldmxcsr %0" : : "m"(mode) : "memory");
  }
  ~TowardZero() { __asm__ volatile("ldmxcsr %0" : : "m"(saved_) : "memory"); }
#else
  TowardZero() {
    std::fegetenv(&saved_);
    std::fesetround(FE_TOWARDZERO);
  }
  ~TowardZero() { std::fesetenv(&saved_); }
#endif
  TowardZero(const TowardZero &) = delete;
  TowardZero &operator=(const TowardZero &) = delete;

 private:
#if defined(__powerpc__)
  double saved_;
#elif defined(__x86_64__)
  static constexpr uint32_t kRoundTowardZero = 0x6000;
  static constexpr uint32_t kInexactMask = 0x1000;
  uint32_t saved_;
#else
  std::fenv_t saved_;
#endif
};

}  // namespace krvn::poly1305

#endif
