// Per-opener data: every writable global of the toolkit lives in one data
// section; each opener of the library has its own copy of that section, and
// a global is reached through the copy that the current slot entry installed.
//
//   KRVN_GLOBAL(static, int, counter, 0);   // file-local global
//   KRVN_G(counter) += 1;                   // this opener's copy
//
// Globals must be constant-initialised and trivially copyable: the copy is
// made byte for byte from the section's initial image. Anything bigger is
// allocated on first use and held by a pointer global.
#ifndef QUORIX_RUNTIME_PER_OPENER_H
#define QUORIX_RUNTIME_PER_OPENER_H

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace krvn::data {

// The current data base: the value that, added to a global's address in the
// section image, gives its address in the current opener's copy. 0 means no
// slot entry is active on this thread.
extern constinit thread_local uintptr_t t_base;

// The base for a thread without a slot entry: in the static archive the
// implicit opener that serves direct callers, made on first use; in the
// library file there is none, and the call stops with the fatal requester.
uintptr_t implicit_base();

// The implicit opener's base once it is made; 0 before, and always in the
// library file.
extern std::atomic<uintptr_t> g_implicit_base;

// implicit_base() installed as the thread's own base: a direct caller's
// thread finds every later global through t_base alone, as a slot entry's
// does. A scope the thread enters later restores it as it found it.
uintptr_t adopt_implicit_base();

inline uintptr_t current_base() {
  const uintptr_t b = t_base;
  return b != 0 ? b : adopt_implicit_base();
}

template <class T>
inline T &resolve(T &image) {
  return *reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(&image) + current_base());
}

// A global in the copy at `base`, for a caller that holds the current base
// already and reaches globals of several layers with it.
template <class T>
inline T &resolve_at(T &image, uintptr_t base) {
  return *reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(&image) + base);
}

// Installs a data base for the life of the scope and restores the previous one.
class Scope {
 public:
  explicit Scope(uintptr_t base) : saved_(t_base) { t_base = base; }
  ~Scope() { t_base = saved_; }
  Scope(const Scope &) = delete;
  Scope &operator=(const Scope &) = delete;

 private:
  uintptr_t saved_;
};

// Size of the section image, for the frame's copy and for tests.
uintptr_t image_size();

// A fresh copy of the initial image, as a data base (0 when memory is
// short), and its release: what an Open does, for callers that are their
// own opener (the implicit opener, tests of per-opener state).
uintptr_t new_copy();
void free_copy(uintptr_t base);

}  // namespace krvn::data

#define KRVN_DATA_SECTION __attribute__((section("krvn_data"), used))

#define KRVN_GLOBAL_IMAGE_(name) name##_krvn_image

// Defines a global. `linkage` is `static` for a file-local global or empty
// for one that other files declare with KRVN_GLOBAL_EXTERN.
#define KRVN_GLOBAL(linkage, type, name, ...)                                     \
  static_assert(std::is_trivially_copyable_v<type>, "per-opener globals are copied bytewise"); \
  linkage constinit KRVN_DATA_SECTION type KRVN_GLOBAL_IMAGE_(name) = __VA_ARGS__

#define KRVN_GLOBAL_EXTERN(type, name) extern type KRVN_GLOBAL_IMAGE_(name)

// This opener's copy of a global, as an lvalue.
#define KRVN_G(name) (::krvn::data::resolve(KRVN_GLOBAL_IMAGE_(name)))
// The same, with the current base that the caller found.
#define KRVN_G_AT(base, name) (::krvn::data::resolve_at(KRVN_GLOBAL_IMAGE_(name), base))

#endif
