// Wiping secrets and comparing them without giving away where they differ.
// Both are written so that the compiler can neither drop the stores of a
// wipe nor end a comparison early.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/korvane/crypto.h"

extern "C" {

void KORVANE_cleanse(void *ptr, size_t len) {
  if (ptr == nullptr || len == 0) return;
  std::memset(ptr, 0, len);
  // The barrier makes the zeros observable, so the stores stay even when
  // the memory is freed right after.
  __asm__ __volatile__("" : : "r"(ptr) : "memory");
}

int CRYPTO_memcmp(const void *a, const void *b, size_t len) {
  const auto *x = static_cast<const volatile unsigned char *>(a);
  const auto *y = static_cast<const volatile unsigned char *>(b);
  unsigned char acc = 0;
  for (size_t i = 0; i < len; ++i) acc |= static_cast<unsigned char>(x[i] ^ y[i]);
  // 1 for any nonzero difference, without a branch on it.
  return static_cast<int>((static_cast<unsigned>(acc) + 0xFFu) >> 8);
}

}  // extern "C"
