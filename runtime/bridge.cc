#include "runtime/bridge.h"

#include <array>
#include <utility>

#include "runtime/shared_state.h"

namespace {

// The 68k code that turns register arguments into an ordinary 68k C call:
// push the argument registers last to first (D0-D7, then A0-A4), call the
// function in A5, drop the pushed longwords, return. With no arguments it
// jumps straight to the function.
constexpr unsigned kMaxArgs = 13;
constexpr unsigned kTrampolineWords = kMaxArgs + 4;
using Trampoline = std::array<UWORD, kTrampolineWords>;

constexpr UWORD push_op(unsigned arg) {  // arg counts from 0
  return arg < 8 ? static_cast<UWORD>(0x2F00 | arg) : static_cast<UWORD>(0x2F08 | (arg - 8));
}

constexpr Trampoline make_trampoline(unsigned n) {
  Trampoline t{};
  unsigned i = 0;
  if (n == 0) {
    t[i++] = 0x4ED5;  // JMP (A5)
    return t;
  }
  for (unsigned a = n; a-- > 0;) t[i++] = push_op(a);
  t[i++] = 0x4E95;  // JSR (A5)
  t[i++] = 0x4FEF;  // LEA 4n(A7),A7
  t[i++] = static_cast<UWORD>(4 * n);
  t[i++] = 0x4E75;  // RTS
  return t;
}

template <size_t... I>
constexpr std::array<Trampoline, sizeof...(I)> make_all(std::index_sequence<I...>) {
  return {make_trampoline(I)...};
}

constexpr auto kTrampolines = make_all(std::make_index_sequence<kMaxArgs + 1>{});

}  // namespace

extern "C" {

int rt_system_is_native(const void *fn) { return IExec == nullptr || IExec->IsNative(IExec, fn) ? 1 : 0; }

QX_WORD rt_call_68k_function(int nargs, const void *fn, const QX_WORD *args) {
  if (nargs < 0 || nargs > static_cast<int>(kMaxArgs) || IExec == nullptr) return 0;
  TagItem tags[kMaxArgs + 3];
  unsigned t = 0;
  tags[t++] = {ET_RegisterA5, reinterpret_cast<QX_WORD>(fn)};
  tags[t++] = {ET_SaveRegs, 1};
  for (int i = 0; i < nargs; ++i)
    tags[t++] = {static_cast<Tag>(ET_RegisterD0 + i), args[i]};  // D0-D7 run on into A0-A4
  tags[t] = {TAG_END, 0};
  return IExec->EmulateTags(IExec, kTrampolines[nargs].data(), tags);
}

}  // extern "C"
