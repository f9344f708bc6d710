/*
 * Checks calls through function pointers that may lead to native code or to emulated 68k routines.
 * A recorder registered with the emulation copies its stack words into a Seen record, and the
 * tests compare those words with the arguments passed. Calls that have no 68k form must fail with
 * a recorded error and never reach the recorder. The remaining tests count the queries made to the
 * emulation, to show when an address is settled without one. Every test calls implicit_base first,
 * because registering and running routines needs exec to be up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "runtime/bridge.h"
#include "runtime/library_base.h"
#include "runtime/per_opener.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "platform/exec/exec_control.h"

namespace {

// The 68k routine records what its emulated stack holds.
struct Seen {
  std::vector<QX_WORD> args;
  // Set before the call: the stack carries no argument count, so this tells the recorder how many
  // words to copy.
  int nargs;
};

// The result 0xD0D0 shows that the call really went through the emulation. user must point to a
// Seen whenever the routine runs.
QX_WORD recorder(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto *s = static_cast<Seen *>(user);
  s->args.assign(stack, stack + s->nargs);
  return 0xD0D0;
}

TEST(Bridge, SixtyEightKCodeGetsUpToThirteenArgumentsInOrder) {
  krvn::data::implicit_base();  // brings up the implicit opener and with it exec
  for (int n = 0; n <= 13; ++n) {
    Seen seen{{}, n};
    APTR code = qx_emul_register(recorder, &seen);
    std::vector<QX_WORD> args;
    // Distinct values from 100 upwards, so a swapped or missing argument shows in the comparison.
    for (int i = 0; i < n; ++i) args.push_back(static_cast<QX_WORD>(100 + i));
    EXPECT_EQ(rt_call_68k_function(n, code, args.data()), 0xD0D0u) << n;
    EXPECT_EQ(seen.args, args) << n << " arguments";
    qx_emul_unregister(code);
  }
}

TEST(Bridge, TypedCallsPickTheirPath) {
  krvn::data::implicit_base();
  Seen seen{{}, 2};
  APTR code = qx_emul_register(recorder, &seen);
  using Cmp = int (*)(const void *, const void *);
  int a = 1, b = 2;
  auto emulated = reinterpret_cast<Cmp>(code);
  EXPECT_EQ(krvn_call(emulated, &a, &b), 0xD0D0);
  EXPECT_EQ(seen.args, (std::vector<QX_WORD>{reinterpret_cast<QX_WORD>(&a), reinterpret_cast<QX_WORD>(&b)}))
      << "the first element pointer is on top of the 68k stack";
  qx_emul_unregister(code);

  // A negative int keeps its value through the 32-bit register word.
  Seen neg{{}, 1};
  APTR code2 = qx_emul_register(recorder, &neg);
  krvn_call(reinterpret_cast<void (*)(int)>(code2), -5);
  // -5 as a 32-bit word is 2^32 - 5, or 0xFFFFFFFB. The cast compares only those 32 bits, whatever
  // the width of QX_WORD.
  EXPECT_EQ(static_cast<uint32_t>(neg.args[0]), 0xFFFFFFFBu);
  qx_emul_unregister(code2);
}

// Peeking leaves the error on the queue, so a test has to clear it before the next call or an old
// record would satisfy the check.
bool last_error_is_invalid_argument() {
  unsigned long e = ERR_peek_last_error();
  return ERR_GET_LIB(e) == ERR_LIB_CRYPTO && ERR_GET_REASON(e) == ERR_R_PASSED_INVALID_ARGUMENT;
}

TEST(Bridge, ACallWithNoSixtyEightKFormRunsNothingRecordsAndFails) {
  krvn::data::implicit_base();
  // The count must not be 0: had the recorder run, it would have stored two words, and that is
  // what makes the empty args below a proof.
  Seen seen{{}, 2};
  APTR code = qx_emul_register(recorder, &seen);
  // A 64-bit or real argument, or a 64-bit result, has no 68k form.
  ERR_clear_error();
  EXPECT_EQ(krvn_call(reinterpret_cast<int (*)(int, uint64_t)>(code), 1, uint64_t{1}), 0);
  EXPECT_TRUE(last_error_is_invalid_argument());
  ERR_clear_error();
  EXPECT_EQ(krvn_call_or(-1, reinterpret_cast<int (*)(double)>(code), 2.5), -1) << "the caller's failure value";
  EXPECT_TRUE(last_error_is_invalid_argument());
  ERR_clear_error();
  EXPECT_EQ(krvn_call(reinterpret_cast<uint64_t (*)(void *)>(code), nullptr), 0u);
  EXPECT_TRUE(last_error_is_invalid_argument());
  ERR_clear_error();
  krvn_call(reinterpret_cast<void (*)(uint64_t, void *)>(code), uint64_t{7}, nullptr);
  EXPECT_TRUE(last_error_is_invalid_argument()) << "a call without a result records it too";
  EXPECT_TRUE(seen.args.empty()) << "the 68k function never ran";
  // A call that has its form records nothing.
  ERR_clear_error();
  EXPECT_EQ(krvn_call_or(-1, reinterpret_cast<int (*)(int, int)>(code), 1, 2), 0xD0D0);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  qx_emul_unregister(code);
}

// The weights on a2 and a15 expose shifted or lost arguments. The call below gives 1 + 2 * 2 + 12
// ones + 100 * 3 = 317.
int native_sum(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10,
               int a11, int a12, int a13, int a14, int a15) {
  return a1 + 2 * a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + 100 * a15;
}

TEST(Bridge, NativeCallbacksGetTheirArgumentsUnchangedEvenBeyondThirteen) {
  krvn::data::implicit_base();
  EXPECT_EQ(krvn_call(&native_sum, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3), 1 + 4 + 12 + 300);
}

// The toolkit's own code is native by where it lies; everything else is
// the emulation's to decide.
TEST(Bridge, OwnCodeIsNativeByItsAddressAndNothingElseIs) {
  krvn::data::implicit_base();
  // The null user pointer does no harm, since this routine is only asked about and never called.
  APTR routine = qx_emul_register(recorder, nullptr);
  const int on_stack = 0;
  void *heap = std::malloc(16);
  const struct {
    const char *what;
    const void *address;
    bool own;
  } cases[] = {
      {"a toolkit function", reinterpret_cast<const void *>(&BIO_write), true},
      {"a function of the program linking the toolkit", reinterpret_cast<const void *>(&native_sum), true},
      {"a 68k routine", routine, false},
      {"heap memory", heap, false},
      {"the stack", &on_stack, false},
      {"address 0", nullptr, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(runtime::is_own_code(c.address), c.own) << c.what;
    // Read after is_own_code, so the difference below counts only what is_native asks.
    const ULONG asked = qx_exec_native_queries();
    // Heap, stack and null addresses count as native too, but only after one query each; own code
    // needs none.
    EXPECT_EQ(runtime::is_native(c.address), c.address != routine) << c.what;
    EXPECT_EQ(qx_exec_native_queries() - asked, c.own ? 0u : 1u) << c.what << ": the emulation asked";
  }
  std::free(heap);
  qx_emul_unregister(routine);
}

TEST(Bridge, AMemoryStreamWriteAsksTheEmulationNothing) {
  krvn::data::implicit_base();
  BIO *b = BIO_new(BIO_s_mem());
  ASSERT_NE(b, nullptr);
  // Taken after the stream is made, so only the write and the read are measured.
  const ULONG asked = qx_exec_native_queries();
  EXPECT_EQ(BIO_write(b, "hello", 5), 5);
  char buf[5];
  EXPECT_EQ(BIO_read(b, buf, 5), 5);
  EXPECT_EQ(qx_exec_native_queries(), asked);
  BIO_free(b);
}

}  // namespace
