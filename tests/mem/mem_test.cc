/*
 * Exercises the allocation calls in two groups. The Mem tests use the calls directly and inject
 * failures, with a fixture that clears the error queue before and after each test and turns
 * injection off. The MemHooks tests swap the allocation functions, each inside its own
 * FreshOpener, and read what arrived from g_log or from an array filled by an emulated function.
 * Blocks from a hook come from rt_malloc, so they must go back through rt_free.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/support/fresh_opener.h"

namespace {

class Mem : public ::testing::Test {
 protected:
  // The task's error state exists before any failure is injected.
  void SetUp() override { ERR_clear_error(); }
  // Injection is switched off here too, so a test that stops at a failed ASSERT does not make
  // later allocations fail.
  void TearDown() override {
    qx_fault_set("alloc", 0);
    ERR_clear_error();
  }
};

TEST_F(Mem, ZeroBytesIsNullWithoutAnError) {
  EXPECT_EQ(CRYPTO_malloc(0, "here", 1), nullptr);
  EXPECT_EQ(CRYPTO_zalloc(0, "here", 1), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Mem, AFailureIsRecordedOnlyForACallerThatSaysWhere) {
  // Each time only the allocation itself fails, not the copies of the names.
  qx_fault_arm(0);
  EXPECT_EQ(CRYPTO_malloc(10, nullptr, 0), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u) << "no file, no line: nothing recorded";
  qx_fault_arm(0);
  EXPECT_EQ(CRYPTO_malloc(10, "crypto/some/module", 77), nullptr);
  qx_fault_arm(0);
  EXPECT_EQ(CRYPTO_zalloc(10, nullptr, 5), nullptr);
  qx_fault_disarm();

  const char *file, *func, *data;
  int line, flags;
  uint32_t e = ERR_get_error_all(&file, &line, &func, &data, &flags);
  EXPECT_EQ(e, ERR_PACK(ERR_LIB_CRYPTO, 0, ERR_R_MALLOC_FAILURE));
  // The number is pinned as a literal as well, since a changed constant would move both sides of
  // the check above together.
  EXPECT_EQ(e, 0x078C0100u);
  EXPECT_STREQ(file, "crypto/some/module");
  EXPECT_EQ(line, 77);
  EXPECT_STREQ(func, "");
  EXPECT_STREQ(data, "");
  e = ERR_get_error_line(&file, &line);
  EXPECT_EQ(e, 0x078C0100u);
  EXPECT_STREQ(file, "") << "a line alone is enough";
  EXPECT_EQ(line, 5);
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(Mem, ZallocZeroesAndFreeTakesNull) {
  auto *p = static_cast<unsigned char *>(CRYPTO_zalloc(300, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
  CRYPTO_free(p, __FILE__, __LINE__);
  CRYPTO_free(nullptr, __FILE__, __LINE__);
  CRYPTO_clear_free(nullptr, 10, __FILE__, __LINE__);
}

TEST_F(Mem, ReallocOfNullAllocatesAndToZeroFrees) {
  auto *p = static_cast<char *>(CRYPTO_realloc(nullptr, 6, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "hello", 6);
  p = static_cast<char *>(CRYPTO_realloc(p, 4000, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "hello");
  // Size 0 releases the block, so p must not be freed again. The null result is not a failure,
  // hence the empty error queue.
  EXPECT_EQ(CRYPTO_realloc(p, 0, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(Mem, AFailedReallocKeepsTheBlockAndRecordsNothing) {
  auto *p = static_cast<char *>(CRYPTO_malloc(8, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "keepme!", 8);
  qx_fault_set("alloc", 1);
  // The old block still belongs to the caller after the null, so the result must not overwrite p.
  // Nothing is recorded even though this call gives a file and line.
  EXPECT_EQ(CRYPTO_realloc(p, 64, __FILE__, __LINE__), nullptr);
  EXPECT_EQ(CRYPTO_clear_realloc(p, 8, 64, nullptr, 0), nullptr);
  qx_fault_set("alloc", 0);
  EXPECT_STREQ(p, "keepme!");
  EXPECT_EQ(ERR_peek_error(), 0u);
  CRYPTO_free(p, __FILE__, __LINE__);
}

TEST_F(Mem, ClearReallocWipesWhatItGivesUp) {
  auto *p = static_cast<unsigned char *>(CRYPTO_malloc(16, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xA5, 16);
  auto *q = static_cast<unsigned char *>(CRYPTO_clear_realloc(p, 16, 8, __FILE__, __LINE__));
  // This has to stop the test on failure: the loop below reads q[8] to q[15], which is within
  // bounds only while q is still the 16-byte block.
  ASSERT_EQ(q, p) << "a shrink keeps the block";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], 0xA5) << i;
  for (int i = 8; i < 16; ++i) EXPECT_EQ(q[i], 0) << i;

  // The old length is now 8, so only the eight 0xA5 bytes have to survive the growth.
  q = static_cast<unsigned char *>(CRYPTO_clear_realloc(q, 8, 40, __FILE__, __LINE__));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q[i], 0xA5) << "old contents kept, " << i;
  EXPECT_EQ(CRYPTO_clear_realloc(q, 40, 0, __FILE__, __LINE__), nullptr);
  q = static_cast<unsigned char *>(CRYPTO_clear_realloc(nullptr, 0, 12, __FILE__, __LINE__));
  ASSERT_NE(q, nullptr);
  CRYPTO_clear_free(q, 12, __FILE__, __LINE__);
}

TEST_F(Mem, AlignedAllocationsLieInTheirRawBlock) {
  for (uint32_t align : {1u, 2u, 16u, 64u, 4096u}) {
    // The non-null start value is replaced by the call. The caller frees raw, not the aligned
    // pointer, which may lie inside the block.
    void *raw = reinterpret_cast<void *>(1);
    auto *p = static_cast<unsigned char *>(CRYPTO_aligned_alloc(100, align, &raw, __FILE__, __LINE__));
    ASSERT_NE(p, nullptr) << align;
    auto a = reinterpret_cast<uintptr_t>(p), r = reinterpret_cast<uintptr_t>(raw);
    EXPECT_EQ(a % align, 0u) << align;
    EXPECT_GE(a, r) << align;
    // The gap stays below the alignment: at most 63 bytes for 64, and none for 1, where both
    // pointers are equal.
    EXPECT_LT(a - r, align) << align;
    std::memset(p, 1, 100);  // the whole request fits in the raw block
    CRYPTO_free(raw, __FILE__, __LINE__);
  }
  // Alignments 0, 3 and 48 are not powers of two. In the last case the size is the problem:
  // 0xFFFFFFF0 plus 63 bytes of slack would wrap to 0x2F in 32 bits.
  struct Refused {
    uint32_t size, align;
  } const refused[] = {{100, 0}, {100, 3}, {100, 48}, {0xFFFFFFF0u, 64}};
  for (const Refused &c : refused) {
    void *raw = reinterpret_cast<void *>(1);
    EXPECT_EQ(CRYPTO_aligned_alloc(c.size, c.align, &raw, nullptr, 0), nullptr) << c.size << "/" << c.align;
    // A refused call must replace the start value with null, so that a caller who frees raw
    // regardless frees nothing.
    EXPECT_EQ(raw, nullptr);
  }
}

// Setting up the heap is refused, yet the secure calls still return usable memory. It is reported
// as ordinary: not secure, actual size 0, and nothing counted as used.
TEST_F(Mem, ThereIsNoSecureHeap) {
  EXPECT_EQ(CRYPTO_secure_malloc_init(32768, 16), 0);
  EXPECT_EQ(CRYPTO_secure_malloc_initialized(), 0);
  auto *p = static_cast<unsigned char *>(CRYPTO_secure_zalloc(32, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[31], 0);
  EXPECT_EQ(CRYPTO_secure_allocated(p), 0);
  EXPECT_EQ(CRYPTO_secure_actual_size(p), 0u);
  EXPECT_EQ(CRYPTO_secure_used(), 0u);
  CRYPTO_secure_clear_free(p, 0, __FILE__, __LINE__);
  CRYPTO_secure_clear_free(nullptr, 0, __FILE__, __LINE__);
  p = static_cast<unsigned char *>(CRYPTO_secure_malloc(8, __FILE__, __LINE__));
  ASSERT_NE(p, nullptr);
  CRYPTO_secure_free(p, __FILE__, __LINE__);
  EXPECT_EQ(CRYPTO_secure_malloc_done(), 0);
}

// ---- hooks, each test in an opener of its own ----

struct HookLog {
  int mallocs, reallocs, frees;
  uint32_t last_size;
  // Only the pointer is kept, so it can be read only while the string passed by the caller still
  // exists.
  const char *last_file;
  int last_line;
};
HookLog g_log;

void *log_malloc(uint32_t n, const char *file, int line) {
  ++g_log.mallocs;
  g_log.last_size = n;
  g_log.last_file = file;
  g_log.last_line = line;
  // Size 13 is the agreed way for a test to make this hook fail.
  return n == 13 ? nullptr : rt_malloc(n);
}
void *log_realloc(void *p, uint32_t n, const char *, int) {
  ++g_log.reallocs;
  return rt_realloc(p, n);
}
void log_free(void *p, const char *, int) {
  ++g_log.frees;
  rt_free(p);
}

TEST(MemHooks, CanBeReplacedUntilTheFirstBuiltInAllocation) {
  qtest::FreshOpener opener;
  CRYPTO_malloc_fn m;
  CRYPTO_realloc_fn r;
  CRYPTO_free_fn f;
  CRYPTO_get_mem_functions(&m, &r, &f);
  EXPECT_EQ(m, &CRYPTO_malloc);
  EXPECT_EQ(r, &CRYPTO_realloc);
  EXPECT_EQ(f, &CRYPTO_free);

  EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, log_realloc, nullptr), 1);
  CRYPTO_get_mem_functions(&m, &r, &f);
  EXPECT_EQ(m, &CRYPTO_malloc) << "a null argument leaves its hook";
  EXPECT_EQ(r, &log_realloc);
  EXPECT_EQ(f, &CRYPTO_free);
  CRYPTO_get_mem_functions(nullptr, nullptr, nullptr);

  // Puts the built-in realloc back, so the three functions match again before the first real
  // allocation.
  EXPECT_EQ(CRYPTO_set_mem_functions(nullptr, &CRYPTO_realloc, nullptr), 1) << "still allowed";
  void *p = CRYPTO_malloc(24, __FILE__, __LINE__);
  ASSERT_NE(p, nullptr);
  // The CRYPTO_malloc call above went to the built-in function, and from then on replacement is
  // refused as a whole.
  EXPECT_EQ(CRYPTO_set_mem_functions(log_malloc, log_realloc, log_free), 0);
  CRYPTO_get_mem_functions(&m, &r, &f);
  EXPECT_EQ(m, &CRYPTO_malloc) << "hooks unchanged";
  EXPECT_EQ(r, &CRYPTO_realloc);
  CRYPTO_free(p, __FILE__, __LINE__);
}

TEST(MemHooks, ReplacedHooksGetEveryCallAndKeepReplacementOpen) {
  qtest::FreshOpener opener;
  // The log is global and outlives a test, so it is zeroed before the hooks that count in it are
  // installed.
  g_log = {};
  ASSERT_EQ(CRYPTO_set_mem_functions(log_malloc, log_realloc, log_free), 1);
  void *p = CRYPTO_malloc(40, "a/file", 9);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(g_log.last_size, 40u);
  EXPECT_STREQ(g_log.last_file, "a/file");
  EXPECT_EQ(g_log.last_line, 9);
  p = CRYPTO_realloc(p, 80, nullptr, 0);
  ASSERT_NE(p, nullptr);
  CRYPTO_free(p, nullptr, 0);
  EXPECT_EQ(g_log.reallocs, 1);
  EXPECT_EQ(g_log.frees, 1);

  // The count is compared with this starting value, so it does not matter how many calls reached
  // the hook earlier.
  int before = g_log.mallocs;
  void *zero = CRYPTO_malloc(0, "z", 1);
  EXPECT_EQ(g_log.mallocs, before + 1) << "size 0 goes to the hook too, its answer unchanged";
  EXPECT_EQ(ERR_peek_error(), 0u);
  CRYPTO_free(zero, nullptr, 0);
  EXPECT_EQ(CRYPTO_malloc(13, "hook/refuses", 4), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0x078C0100u) << "a hook's null for a real size is a failure";
  ERR_clear_error();

  EXPECT_EQ(CRYPTO_set_mem_functions(&CRYPTO_malloc, &CRYPTO_realloc, &CRYPTO_free), 1)
      << "no built-in allocation happened";
}

// A 68k hook sees its three arguments as register words on the emulated stack.
QX_WORD emulated_malloc(const QX_WORD *stack, QxEmulRegs *, void *user) {
  // The user pointer is the array given at registration. The words arrive in argument order: size,
  // file, line.
  auto *seen = static_cast<QX_WORD *>(user);
  for (int i = 0; i < 3; ++i) seen[i] = stack[i];
  return reinterpret_cast<QX_WORD>(rt_malloc(static_cast<size_t>(stack[0])));
}

TEST(MemHooks, A68kHookIsCalledThroughTheEmulation) {
  qtest::FreshOpener opener;
  QX_WORD seen[3] = {};
  APTR code = qx_emul_register(emulated_malloc, seen);
  // Only malloc is replaced, by the address of emulated code cast to the hook type; realloc and
  // free stay built in.
  ASSERT_EQ(CRYPTO_set_mem_functions(reinterpret_cast<CRYPTO_malloc_fn>(code), nullptr, nullptr), 1);
  static const char kFile[] = "m68k/caller";
  void *p = CRYPTO_malloc(48, kFile, -3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(seen[0], 48u);
  EXPECT_EQ(seen[1], reinterpret_cast<QX_WORD>(kFile));
  // The line is an int passed in a word, so only its low 32 bits are compared, whatever the upper
  // bits hold.
  EXPECT_EQ(static_cast<int32_t>(seen[2]), -3);
  // The block came from rt_malloc inside the hook while the free hook is still the built-in one,
  // so CRYPTO_free would not match it.
  rt_free(p);
  qx_emul_unregister(code);
}

}  // namespace
