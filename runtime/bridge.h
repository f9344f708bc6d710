// Every call the toolkit makes through a caller's function pointer goes
// through krvn_call: native code is called directly, 68k code is run by the
// system's emulation with each argument as one 32-bit register word. (68k
// callers of the library's own vectors have a wider convention:
// frame/m68k_forms.h.)
#ifndef QUORIX_RUNTIME_BRIDGE_H
#define QUORIX_RUNTIME_BRIDGE_H

#include <cstdint>
#include <type_traits>

#include "platform/common/amiga_types.h"

extern "C" {
// The system's answer for code outside the toolkit's own image (without
// exec, as for direct callers of the static archive, all code is native).
// Ask runtime::is_native, which answers for the toolkit's own code first.
int rt_system_is_native(const void *fn);
QX_WORD rt_call_68k_function(int nargs, const void *fn, const QX_WORD *args);
// The bounds of the code the toolkit is linked into, from the linker: the
// library file's own text, or that of the program linking the static
// archive (the image's headers up to the end of its text).
extern const char __ehdr_start[] __attribute__((visibility("hidden")));
extern const char _etext[] __attribute__((visibility("hidden")));
// Records that a 68k function could not be called: its signature has no
// 68k form. The error is the toolkit's, so the toolkit defines it
// (crypto/foreign_call.cc).
void rt_no_68k_form(void);
}

namespace runtime {

// No 68k code is ever loaded inside the toolkit's own image, so a target
// there is native without asking the emulation: every function the
// toolkit places in its own records (the blocks of the modes, the methods
// of its streams, the provider calls of the envelope) is decided by two
// comparisons. Anything else is the system's to say.
inline bool is_own_code(const void *fn) {
  const auto a = reinterpret_cast<uintptr_t>(fn);
  return a >= reinterpret_cast<uintptr_t>(__ehdr_start) && a < reinterpret_cast<uintptr_t>(_etext);
}

// The one test of whether a function pointer is native code.
inline bool is_native(const void *fn) { return is_own_code(fn) || rt_system_is_native(fn) != 0; }

template <class T>
constexpr bool is_word() {
  if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T> || std::is_enum_v<T>)
    return true;
  else if constexpr (std::is_integral_v<T>)
    return sizeof(T) <= sizeof(uint32_t);
  else
    return false;
}
template <class T>
constexpr bool kWordArgument = is_word<T>();

template <class T>
inline QX_WORD to_word(T v) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<QX_WORD>(v);
  else if constexpr (std::is_null_pointer_v<T>)
    return 0;
  else if constexpr (std::is_signed_v<T> || std::is_enum_v<T>)
    return static_cast<QX_WORD>(static_cast<uint32_t>(static_cast<int32_t>(v)));
  else
    return static_cast<QX_WORD>(v);
}

template <class R>
inline R from_word(QX_WORD w) {
  if constexpr (std::is_void_v<R>)
    return;
  else if constexpr (std::is_pointer_v<R>)
    return reinterpret_cast<R>(w);
  else if constexpr (std::is_signed_v<R> || std::is_enum_v<R>)
    return static_cast<R>(static_cast<int32_t>(static_cast<uint32_t>(w)));
  else
    return static_cast<R>(w);
}

// Whether a call of R(P...) has a 68k form: at most 13 arguments, each one
// register word, and a one-word result.
template <class R, class... P>
constexpr bool kHas68kForm = sizeof...(P) <= 13 && (kWordArgument<P> && ...) &&
                             (std::is_void_v<R> || kWordArgument<R>);

// The emulated path; a signature without a 68k form runs nothing and leaves
// *result as it is.
template <class R, class... P, class... A>
inline void call_68k(R *result, R (*f)(P...), A &&...args) {
  if constexpr (kHas68kForm<R, P...>) {
    const QX_WORD words[sizeof...(P) + 1] = {to_word(static_cast<P>(args))..., 0};
    QX_WORD d0 = rt_call_68k_function(static_cast<int>(sizeof...(P)),
                                         reinterpret_cast<const void *>(f), words);
    if constexpr (!std::is_void_v<R>) *result = from_word<R>(d0);
  } else {
    rt_no_68k_form();
  }
}

// Calls f once its kind is known: straight when native, else through the
// emulation with the result 0 (null, false) when the signature has no 68k
// form.
template <class R, class... P, class... A>
[[gnu::always_inline]] inline R call_as(bool native, R (*f)(P...), A &&...args) {
  if (native) return f(static_cast<P>(args)...);
  if constexpr (std::is_void_v<R>) {
    call_68k(static_cast<void *>(nullptr), f, static_cast<A &&>(args)...);
  } else {
    R result{};
    call_68k(&result, f, static_cast<A &&>(args)...);
    return result;
  }
}

// A function pointer whose kind is asked once, where it is taken, for the
// hot paths that call it many times (a mode's block function, a hash
// table's hash): a function does not change between native and 68k code.
template <class F>
class NativeFn;

template <class R, class... P>
class NativeFn<R (*)(P...)> {
 public:
  using Fn = R (*)(P...);
  constexpr NativeFn() = default;
  explicit NativeFn(Fn f) : f_(f), native_(is_native(reinterpret_cast<const void *>(f))) {}

  Fn get() const { return f_; }
  bool native() const { return native_; }

  template <class... A>
  [[gnu::always_inline]] R operator()(A &&...args) const {
    return call_as(native_, f_, static_cast<A &&>(args)...);
  }

 private:
  Fn f_ = nullptr;
  bool native_ = false;
};

// A caller's function with the adapter that calls it by its own type
// (a typed container's thunk: thunk(args..., f) casts f back and calls it).
// A native function goes through its adapter; a 68k one, whose register
// words carry no type, is run by the emulation as it is, and so is a
// function given without an adapter. Both kinds are asked once, here.
template <class F, class Thunk>
class Adapted {
 public:
  Adapted(F f, Thunk thunk) : f_(f) {
    if (thunk != nullptr && f_.native()) thunk_ = NativeFn<Thunk>(thunk);
  }

  template <class... A>
  [[gnu::always_inline]] auto operator()(A &&...args) const {
    if (thunk_.get() != nullptr) return thunk_(static_cast<A &&>(args)..., f_.get());
    return f_(static_cast<A &&>(args)...);
  }

 private:
  NativeFn<F> f_;
  NativeFn<Thunk> thunk_;
};

}  // namespace runtime

// Calls f(args...). On the emulated path each argument must be one register
// word and there are at most 13: a 68k function whose signature holds wider
// values (64-bit integers, reals; on the 64-bit host also longs and sizes)
// is not called, the error "passed invalid argument" is recorded and the
// call gives its caller's failure value: 0 (null, false) from krvn_call, or
// the value given to krvn_call_or.
template <class R, class... P, class... A>
inline R krvn_call_or(std::type_identity_t<R> failure, R (*f)(P...), A &&...args) {
  if (runtime::is_native(reinterpret_cast<const void *>(f))) return f(static_cast<P>(args)...);
  R result = failure;
  runtime::call_68k(&result, f, static_cast<A &&>(args)...);
  return result;
}

template <class R, class... P, class... A>
inline R krvn_call(R (*f)(P...), A &&...args) {
  return runtime::call_as(runtime::is_native(reinterpret_cast<const void *>(f)), f, static_cast<A &&>(args)...);
}

#endif
