// How a 68k caller's registers carry the arguments and the result of a slot.
//
// The convention of the library's 68k vectors: A6 holds the library base;
// the arguments take the registers D0-D7 and then A0-A4, in order, at most
// 13 register words in all. A value of 32 bits or fewer (an integer, a
// pointer, a single real as its bit pattern) takes one register. A 64-bit
// integer or a double takes two consecutive registers, the high word first,
// as the big-endian target lays the value out in memory (a pair that starts
// in D7 ends in A0). A result of 32 bits or fewer comes back in D0; a 64-bit
// integer or a double comes back with its high word in D0 and its low word
// in D1.
//
// Slots whose arguments are all one word are served by the plain word path
// of the vector trap. A slot whose signature holds a wide or a real value
// has a typed trap (Typed below), listed in frame/m68k_wide_forms.inc: that
// list is generated from the slot manifest and the functions' types on the
// target (scripts/gen/gen_68k_forms.py), because on the 64-bit host a long, a
// size and a 64-bit integer are one type. The PowerPC build holds every
// entry of the list to the function's type and the manifest to the list.
#ifndef QUORIX_FRAME_M68K_FORMS_H
#define QUORIX_FRAME_M68K_FORMS_H

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "runtime/bridge.h"
#include "platform/exec/exec.h"

namespace frame::m68k {

constexpr unsigned kRegisterWords = 13;

// Whether this build's types have the target's widths (ILP32), so that the
// register words of a type follow from the type alone.
constexpr bool kTargetWidths = sizeof(void *) == 4 && LONG_MAX == INT32_MAX;

// Register words of a value of type T on the target: 0 for no result, 1 or
// 2, and kNoForm for what no register carries (records by value).
constexpr unsigned kNoForm = 99;
template <class T>
constexpr unsigned target_words() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_void_v<U>)
    return 0;
  else if constexpr (std::is_pointer_v<U> || std::is_enum_v<U> || std::is_null_pointer_v<U>)
    return 1;
  else if constexpr (std::is_arithmetic_v<U>)
    return sizeof(U) > 4 ? (sizeof(U) == 8 ? 2 : kNoForm) : 1;
  else
    return kNoForm;
}

// Whether a function of this type needs a typed trap: a real anywhere, or
// (where the types tell) a value of two words.
template <class T>
constexpr bool needs_typed_value() {
  return std::is_floating_point_v<T> || (kTargetWidths && target_words<T>() == 2);
}
// Read from the function's type by deduction rather than by matching it, so
// a no-return function (whose pointer type carries the attribute under some
// compilers) is read like any other.
template <class R, class... A>
constexpr bool needs_typed(R (*)(A...)) {
  return needs_typed_value<R>() || (needs_typed_value<A>() || ...);
}
template <class R, class... A>
constexpr bool needs_typed(R (*)(A..., ...)) {
  return false;  // variable arguments have no vector at all
}
template <class F>
constexpr bool kNeedsTyped = needs_typed(static_cast<F>(nullptr));

// Whether W register words can carry a T of this build. An emulated
// register is pointer-wide (QX_WORD), so on the 64-bit host one register
// also holds what is 32 bits on the target and 64 on the host (a long, a size).
template <class T>
constexpr bool carries(unsigned w) {
  if constexpr (std::is_void_v<T>)
    return w == 0;
  else if constexpr (std::is_floating_point_v<T>)
    return w == target_words<T>();
  else if constexpr (std::is_pointer_v<T> || std::is_enum_v<T> || std::is_integral_v<T>)
    return (w == 1 && sizeof(T) <= sizeof(QX_WORD)) || (w == 2 && std::is_integral_v<T> && sizeof(T) == 8);
  else
    return false;
}

inline QX_WORD reg(const QxEmulRegs *r, unsigned i) { return i < 8 ? r->d[i] : r->a[i - 8]; }

inline uint64_t pair(const QxEmulRegs *r, unsigned i) {
  return (uint64_t{static_cast<uint32_t>(reg(r, i))} << 32) | static_cast<uint32_t>(reg(r, i + 1));
}

template <class T, unsigned W>
T take(const QxEmulRegs *r, unsigned i) {
  if constexpr (W == 2 && std::is_floating_point_v<T>)
    return std::bit_cast<T>(pair(r, i));
  else if constexpr (W == 2)
    return static_cast<T>(pair(r, i));
  else if constexpr (std::is_floating_point_v<T>)
    return std::bit_cast<T>(static_cast<uint32_t>(reg(r, i)));
  else
    return runtime::from_word<T>(reg(r, i));
}

// Puts a result into D0 (and D1): the value of D0 is returned.
template <class T, unsigned W>
QX_WORD give(QxEmulRegs *r, T v) {
  if constexpr (W == 2) {
    uint64_t bits;
    if constexpr (std::is_floating_point_v<T>)
      bits = std::bit_cast<uint64_t>(v);
    else
      bits = static_cast<uint64_t>(v);
    r->d[1] = static_cast<uint32_t>(bits);
    return static_cast<uint32_t>(bits >> 32);
  } else if constexpr (std::is_floating_point_v<T>) {
    return std::bit_cast<uint32_t>(v);
  } else {
    return runtime::to_word(v);
  }
}

// The typed trap of slot `Slot`, whose function F takes its arguments in
// AW... register words each and returns RW words: it reads the registers,
// calls the slot of interface "main" with the values, and puts the result
// back, so the call runs exactly as a native caller's.
template <unsigned Slot, auto F, unsigned RW, unsigned... AW>
struct Typed;

template <unsigned Slot, class R, class... A, R (*F)(A...), unsigned RW, unsigned... AW>
struct Typed<Slot, F, RW, AW...> {
  static_assert(sizeof...(AW) == sizeof...(A), "one word count per argument");
  static_assert((AW + ... + 0u) <= kRegisterWords, "at most 13 register words");
  static_assert(carries<R>(RW) && (carries<A>(AW) && ...), "the word counts fit the types");
  static_assert(!kTargetWidths || (RW == target_words<R>() && ((AW == target_words<A>()) && ...)),
                "the word counts are those of the types on the target: run scripts/gen/gen_68k_forms.py");

  static constexpr std::array<unsigned, sizeof...(A) + 1> kFirst = [] {
    std::array<unsigned, sizeof...(A) + 1> first{};
    constexpr unsigned words[] = {AW..., 0u};
    for (unsigned i = 0; i < sizeof...(A); ++i) first[i + 1] = first[i] + words[i];
    return first;
  }();

  template <size_t... I>
  static QX_WORD call(QxEmulRegs *r, Interface *main, std::index_sequence<I...>) {
    auto slot = reinterpret_cast<R (*)(Interface *, A...)>(qx_iface_vectors(main)[Slot]);
    if constexpr (std::is_void_v<R>) {
      slot(main, take<A, AW>(r, kFirst[I])...);
      return 0;
    } else {
      return give<R, RW>(r, slot(main, take<A, AW>(r, kFirst[I])...));
    }
  }
  static QX_WORD trap(QxEmulRegs *r, Interface *main) {
    return call(r, main, std::index_sequence_for<A...>{});
  }
};

}  // namespace frame::m68k

#endif
