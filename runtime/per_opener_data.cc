// The current data base of each thread and the copies of the data section.
// What a thread without a slot entry gets (implicit_base) differs between
// the two linkings: implicit_opener.cc for the static archive,
// no_opener.cc for the library file.
#include <cstdlib>

#include "runtime/per_opener.h"

// The linker marks the bounds of the section.
extern "C" {
extern char __start_krvn_data[] __attribute__((visibility("hidden")));
extern char __stop_krvn_data[] __attribute__((visibility("hidden")));
}

namespace {
__attribute__((no_sanitize_address)) void copy_image_to(unsigned char *to);
}

namespace krvn::data {

constinit thread_local uintptr_t t_base = 0;
constinit std::atomic<uintptr_t> g_implicit_base{0};

uintptr_t adopt_implicit_base() {
  const uintptr_t b = implicit_base();
  t_base = b;
  return b;
}

uintptr_t image_size() {
  return static_cast<uintptr_t>(__stop_krvn_data - __start_krvn_data);
}

uintptr_t new_copy() {
  auto *copy = static_cast<unsigned char *>(std::calloc(1, image_size() + 1));
  if (copy == nullptr) return 0;
  copy_image_to(copy);
  return reinterpret_cast<uintptr_t>(copy) - reinterpret_cast<uintptr_t>(__start_krvn_data);
}

void free_copy(uintptr_t base) {
  if (base != 0) std::free(reinterpret_cast<void *>(base + reinterpret_cast<uintptr_t>(__start_krvn_data)));
}

}  // namespace krvn::data

namespace {
// Copying the image reads the padding between globals that the address
// checker guards, so the copy is a plain loop it does not watch.
__attribute__((no_sanitize_address)) void copy_image_to(unsigned char *to) {
  const unsigned char *from = reinterpret_cast<const unsigned char *>(__start_krvn_data);
  for (uintptr_t i = 0, n = krvn::data::image_size(); i < n; ++i) to[i] = from[i];
}
}  // namespace
