// Every call the toolkit makes through a caller's function pointer goes
// through krvn_call: native code is called directly, 68k code is run by the
// system's emulation with each argument as one 32-bit register word.
#ifndef QUORIX_FRAME_BRIDGE_H
#define QUORIX_FRAME_BRIDGE_H

#include <cstdint>
#include <type_traits>

#include "frame/shared_state.h"
#include "platform/common/amiga_types.h"

extern "C" {
int frame_is_native_function(const void *fn);
QX_WORD frame_call_68k_function(int nargs, const void *fn, const QX_WORD *args);
}

namespace frame {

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

}  // namespace frame

// Calls f(args...). On the emulated path each argument must be one register
// word and there are at most 13; a call with wider arguments (64-bit
// integers, reals) has no 68k form and fails with a zero result.
template <class R, class... P, class... A>
inline R krvn_call(R (*f)(P...), A &&...args) {
  if (frame_is_native_function(reinterpret_cast<const void *>(f)))
    return f(static_cast<P>(args)...);
  if constexpr (sizeof...(P) <= 13 && (frame::kWordArgument<P> && ...) &&
                (std::is_void_v<R> || frame::kWordArgument<R>)) {
    const QX_WORD words[sizeof...(P) + 1] = {frame::to_word(static_cast<P>(args))..., 0};
    return frame::from_word<R>(
        frame_call_68k_function(static_cast<int>(sizeof...(P)), reinterpret_cast<const void *>(f), words));
  } else {
    if constexpr (!std::is_void_v<R>) return R{};
  }
}

#endif
