/*
 * Checks that a call through a function pointer reaches both emulated 68k routines and native
 * functions with its arguments intact. A test registers recorder together with a Seen, calls the
 * address it gets back, and compares the words that were captured. The implicit opener must be up
 * before anything is registered, and each routine is unregistered while its Seen still exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame/bridge.h"
#include "frame/frame_base.h"
#include "include/internal/per_opener.h"
#include "platform/exec/exec_control.h"

namespace {

// The 68k routine records what its emulated stack holds.
struct Seen {
  // nargs has to be set before the call, because the routine cannot tell from the stack how many
  // words were pushed.
  std::vector<QX_WORD> args;
  int nargs;
};

QX_WORD recorder(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto *s = static_cast<Seen *>(user);
  s->args.assign(stack, stack + s->nargs);
  return 0xD0D0;
}

TEST(Bridge, SixtyEightKCodeGetsUpToThirteenArgumentsInOrder) {
  krvn::data::implicit_base();  // brings up the implicit opener and with it exec
  // Thirteen is included, and with n at 0 the bridge gets an empty vector's data pointer, which
  // may be null.
  for (int n = 0; n <= 13; ++n) {
    Seen seen{{}, n};
    APTR code = qx_emul_register(recorder, &seen);
    std::vector<QX_WORD> args;
    for (int i = 0; i < n; ++i) args.push_back(static_cast<QX_WORD>(100 + i));
    EXPECT_EQ(frame_call_68k_function(n, code, args.data()), 0xD0D0u) << n;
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
  // -5 is 0xFFFFFFFB in 32 bits; the cast compares just those bits, whatever the width of the
  // word.
  EXPECT_EQ(static_cast<uint32_t>(neg.args[0]), 0xFFFFFFFBu);
  // A 64-bit argument has no 68k form: the call fails without running anything.
  neg.args.clear();
  EXPECT_EQ(krvn_call(reinterpret_cast<int (*)(uint64_t)>(code2), uint64_t{1}), 0);
  EXPECT_TRUE(neg.args.empty());
  qx_emul_unregister(code2);
}

int native_sum(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10,
               int a11, int a12, int a13, int a14, int a15) {
  // The second and the last argument carry weights, so a shifted list shows: 1 + 4 + 12 + 300 =
  // 317.
  return a1 + 2 * a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + 100 * a15;
}

TEST(Bridge, NativeCallbacksGetTheirArgumentsUnchangedEvenBeyondThirteen) {
  krvn::data::implicit_base();
  EXPECT_EQ(krvn_call(&native_sum, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3), 1 + 4 + 12 + 300);
}

}  // namespace
