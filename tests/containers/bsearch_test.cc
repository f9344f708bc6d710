/*
 * Checks the binary search helper on small sorted int arrays, once with a native comparison and
 * once with one that runs in the 68k emulation, and checks that opening files by name fails. The
 * native cases go through find, which turns the returned pointer into an index so that a table can
 * state the result. The emulated case needs the opener brought up before its comparison is
 * registered.
 */
#include <gtest/gtest.h>

#include "include/internal/bsearch.h"
#include "include/internal/file_open.h"
#include "include/korvane/crypto.h"
#include "platform/exec/exec_control.h"

namespace {

// The 68k emulation is exec's; the implicit opener brings exec up.
void bring_up_opener() { CRYPTO_free(CRYPTO_malloc(1, nullptr, 0), nullptr, 0); }

// The key comes first and the element second. Comparing instead of subtracting keeps the sign
// right where a difference would overflow.
int cmp(const void *k, const void *e) {
  const int a = *static_cast<const int *>(k), b = *static_cast<const int *>(e);
  return (a > b) - (a < b);
}

// Index of the element found, -1 for null.
int find(const int *base, int n, int key, int flags) {
  const void *r = krvn_bsearch(&key, base, n, sizeof(int), cmp, flags);
  return r == nullptr ? -1 : static_cast<int>(static_cast<const int *>(r) - base);
}

TEST(BSearch, FlagsChooseNearestAndFirst) {
  const int odd[] = {1, 3, 5};
  // The plain search meets the middle 3 at index 2; the first-value flag has to move back to index
  // 1.
  const int runs[] = {1, 3, 3, 3, 5};
  struct {
    const int *base;
    int n, key, flags, want;
  } cases[] = {
      {odd, 3, 4, 0, -1},
      {odd, 3, 4, KRVN_BSEARCH_VALUE_ON_NOMATCH, 2},  // compared 3, then 5
      {odd, 3, 0, KRVN_BSEARCH_VALUE_ON_NOMATCH, 0},
      {odd, 3, 9, KRVN_BSEARCH_VALUE_ON_NOMATCH, 2},
      {odd, 3, 5, 0, 2},
      {runs, 5, 3, 0, 2},
      {runs, 5, 3, KRVN_BSEARCH_FIRST_VALUE_ON_MATCH, 1},
      {runs, 5, 3, KRVN_BSEARCH_FIRST_VALUE_ON_MATCH | KRVN_BSEARCH_VALUE_ON_NOMATCH, 1},
      {runs, 5, 4, KRVN_BSEARCH_FIRST_VALUE_ON_MATCH, -1},
      {runs, 0, 3, KRVN_BSEARCH_VALUE_ON_NOMATCH, -1},
      {runs, -1, 3, KRVN_BSEARCH_VALUE_ON_NOMATCH, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(find(c.base, c.n, c.key, c.flags), c.want) << "key " << c.key << " n " << c.n << " flags " << c.flags;
}

// The arguments arrive as words that hold the two addresses. The result goes through uint32_t, so
// -1 is returned as the 32-bit pattern 0xFFFFFFFF.
QX_WORD emul_cmp(const QX_WORD *stack, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  const int a = *reinterpret_cast<const int *>(stack[0]), b = *reinterpret_cast<const int *>(stack[1]);
  return static_cast<QX_WORD>(static_cast<uint32_t>((a > b) - (a < b)));
}

TEST(BSearch, SixtyEightKComparisonRunsInTheEmulation) {
  bring_up_opener();
  int calls = 0;
  APTR code = qx_emul_register(emul_cmp, &calls);
  const int v[] = {2, 4, 6, 8, 10, 12};
  const int key = 10;
  const void *r = krvn_bsearch(&key, v, 6, sizeof(int), reinterpret_cast<int (*)(const void *, const void *)>(code), 0);
  EXPECT_EQ(r, &v[4]);
  // Shows that the registered routine itself did the comparing.
  EXPECT_GT(calls, 0);
  qx_emul_unregister(code);
}

// Files are never opened by name on this platform.
TEST(FileOpen, AlwaysFails) {
  EXPECT_EQ(KORVANE_fopen("Quorix:korvane.rnd", "rb"), nullptr);
  EXPECT_EQ(KORVANE_fopen(nullptr, nullptr), nullptr);
}

}  // namespace
