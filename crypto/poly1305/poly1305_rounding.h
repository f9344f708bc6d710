// Round toward zero for the life of a scope, then the caller's
// floating-point status and control exactly as they were. On PowerPC the
// FPSCR is read and written directly (the C library's environment calls
// use instruction forms the G4 lacks); elsewhere, the test host included,
// the C library's floating-point environment.
#ifndef QUORIX_CRYPTO_POLY1305_POLY1305_ROUNDING_H
#define QUORIX_CRYPTO_POLY1305_POLY1305_ROUNDING_H

#include <cstdint>

#if !defined(__powerpc__)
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
#else
  // The environment is held with every exception masked, as on PowerPC:
  // the carries' deliberate roundings must not trap.
  TowardZero() {
    std::feholdexcept(&saved_);
    std::fesetround(FE_TOWARDZERO);
  }
  ~TowardZero() { std::fesetenv(&saved_); }
#endif
  TowardZero(const TowardZero &) = delete;
  TowardZero &operator=(const TowardZero &) = delete;

 private:
#if defined(__powerpc__)
  double saved_;
#else
  std::fenv_t saved_;
#endif
};

}  // namespace krvn::poly1305

#endif
