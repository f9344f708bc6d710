// One measured operation of the instruction-count benchmark: its name on the
// command line and a run that sets up (keys, buffers, contexts), then does
// the operation the given number of times. The set-up's cost is the same
// for every count, so two runs' difference is the operations' alone.
#ifndef QUORIX_BENCH_TARGET_TARGET_BENCH_H
#define QUORIX_BENCH_TARGET_TARGET_BENCH_H

#include <cstddef>
#include <cstdint>
#include <span>

#include "include/internal/byte_order.h"

namespace tbench {

struct Operation {
  const char *name;
  // Folds every repeat's result into the value returned, so that no repeat
  // can be left out; false in ok when a call fails.
  uint32_t (*run)(unsigned long repeats, bool &ok);
};

// Each family's operations, in the order the table prints them.
std::span<const Operation> symmetric_operations();
std::span<const Operation> curve_operations();
std::span<const Operation> number_operations();
std::span<const Operation> x509_operations();
std::span<const Operation> ocsp_operations();
std::span<const Operation> cms_operations();
std::span<const Operation> ssl_operations();

// The message every bulk operation works on, and the short one that is
// signed.
inline constexpr size_t kBulkLen = 16 * 1024;
const uint8_t *bulk_input();
inline constexpr uint8_t kDigest[48] = {0x5A, 0x11, 0x93, 0xC7, 0x02, 0xEE, 0x4B, 0x81, 0x3D, 0x70, 0x29, 0xF6,
                                        0x18, 0xA4, 0xD5, 0x6E, 0xB0, 0x07, 0x9C, 0x35, 0x62, 0xCB, 0x1F, 0x88,
                                        0x47, 0xE3, 0x0A, 0xB9, 0x74, 0x26, 0xDD, 0x51, 0x9E, 0x03, 0x6A, 0xF1,
                                        0x2C, 0x85, 0xBE, 0x40, 0x17, 0xD9, 0x63, 0xAF, 0x38, 0xC2, 0x0B, 0x94};

// A value the compiler must treat as read, so that work whose result is
// otherwise unused stays in the repeat.
inline void keep(const void *p) { __asm__ volatile("" : : "r"(p) : "memory"); }

// The first bytes of an output as one word, to fold into a run's result.
inline uint32_t word_of(const uint8_t *p) {
  keep(p);
  return krvn::load_be32(p);
}

// Runs once() repeats times, each result rotated into the one returned.
template <class F>
uint32_t fold(unsigned long repeats, F once) {
  uint32_t acc = 0;
  for (unsigned long i = 0; i < repeats; ++i) acc = (acc << 1 | acc >> 31) ^ once();
  return acc;
}

}  // namespace tbench

#endif
