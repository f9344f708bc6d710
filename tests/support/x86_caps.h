// The capability word of the x86-64 host for the span of a scope, so that a
// test or benchmark can run the code paths of a processor with fewer
// instructions than this one (or one with the opt-in forms,
// KRVN_X86_IFMA_LOOP); elsewhere the scope does nothing.
#ifndef QUORIX_TESTS_SUPPORT_X86_CAPS_H
#define QUORIX_TESTS_SUPPORT_X86_CAPS_H

#include <cstdint>

#include "include/internal/cpuid.h"

namespace qtest {

class CapsScope {
 public:
#if defined(__x86_64__)
  // The word and the path record it chooses go together.
  explicit CapsScope(uint32_t caps) : saved_(KRVN_G(KORVANE_x86cap)) { krvn_cpuid_set_x86(caps); }
  ~CapsScope() { krvn_cpuid_set_x86(saved_); }
#else
  explicit CapsScope(uint32_t) {}
#endif
  CapsScope(const CapsScope &) = delete;
  CapsScope &operator=(const CapsScope &) = delete;

#if defined(__x86_64__)
 private:
  uint32_t saved_;
#endif
};

}  // namespace qtest

#endif
