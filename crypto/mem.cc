// The toolkit's allocation wrappers. Every opener has its own heap (the
// C-runtime pool of the frame) and its own hooks; a hook that holds the
// wrapper's own entry selects the built-in path. Hooks can be replaced only
// until the first built-in allocation, so no block is ever freed by an
// allocator other than the one that made it.
#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/err.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"

namespace {

// One record, so that every allocation finds this opener's hooks with a
// single look-up of its data.
struct MemHooks {
  CRYPTO_malloc_fn malloc_fn;
  CRYPTO_realloc_fn realloc_fn;
  CRYPTO_free_fn free_fn;
  int allow_customize;
};

}  // namespace

KRVN_GLOBAL(static, MemHooks, mem_hooks, {&CRYPTO_malloc, &CRYPTO_realloc, &CRYPTO_free, 1});

namespace {

// Only callers that say where they are get an error record: the error
// queue's own allocations pass neither file nor line and so never recurse.
void *malloc_failed(const char *file, int line) {
  if (file != nullptr || line != 0) {
    KRVN_RAISE_AT(file, line, nullptr, ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE);
  }
  return nullptr;
}

// The allocation of CRYPTO_malloc, for it and CRYPTO_zalloc alike: the
// cleared form is the most common, and a second call per block shows on
// the target.
// An application's hooks are called out of line: the built-in path of
// every allocation and free stays short.
[[gnu::noinline]] void *call_malloc_hook(CRYPTO_malloc_fn hook, uint32_t num, const char *file, int line) {
  void *p = krvn_call(hook, num, file, line);
  if (p != nullptr || num == 0) return p;
  return malloc_failed(file, line);
}

[[gnu::noinline]] void call_free_hook(CRYPTO_free_fn hook, void *addr, const char *file, int line) {
  krvn_call(hook, addr, file, line);
}

inline void *allocate(uint32_t num, const char *file, int line) {
  uintptr_t base = krvn::data::current_base();
  MemHooks &hooks = KRVN_G_AT(base, mem_hooks);
  if (hooks.malloc_fn != &CRYPTO_malloc) return call_malloc_hook(hooks.malloc_fn, num, file, line);
  if (num == 0) return nullptr;
  // Every task's first allocation closes the hooks at once: the flag is
  // only ever cleared, so a relaxed word is all it needs.
  if (__atomic_load_n(&hooks.allow_customize, __ATOMIC_RELAXED) != 0)
    __atomic_store_n(&hooks.allow_customize, 0, __ATOMIC_RELAXED);
  void *p = rt_malloc_at(base, num);
  if (p != nullptr) return p;
  return malloc_failed(file, line);
}

}  // namespace

extern "C" {

void *CRYPTO_malloc(uint32_t num, const char *file, int line) { return allocate(num, file, line); }

void *CRYPTO_zalloc(uint32_t num, const char *file, int line) {
  void *p = allocate(num, file, line);
  if (p != nullptr) std::memset(p, 0, num);
  return p;
}

void *CRYPTO_realloc(void *addr, uint32_t num, const char *file, int line) {
  CRYPTO_realloc_fn hook = KRVN_G(mem_hooks).realloc_fn;
  if (hook != &CRYPTO_realloc) return krvn_call(hook, addr, num, file, line);
  if (addr == nullptr) return CRYPTO_malloc(num, file, line);
  if (num == 0) {
    CRYPTO_free(addr, file, line);
    return nullptr;
  }
  return rt_realloc(addr, num);
}

void CRYPTO_free(void *addr, const char *file, int line) {
  CRYPTO_free_fn hook = KRVN_G(mem_hooks).free_fn;
  if (hook != &CRYPTO_free) {
    call_free_hook(hook, addr, file, line);
    return;
  }
  rt_free(addr);
}

void CRYPTO_clear_free(void *addr, uint32_t num, const char *file, int line) {
  if (addr == nullptr) return;
  if (num != 0) KORVANE_cleanse(addr, num);
  CRYPTO_free(addr, file, line);
}

void *CRYPTO_clear_realloc(void *addr, uint32_t old_num, uint32_t num, const char *file, int line) {
  if (addr == nullptr) return CRYPTO_malloc(num, file, line);
  if (num == 0) {
    CRYPTO_clear_free(addr, old_num, file, line);
    return nullptr;
  }
  // A shrink keeps the block: what it gives up is wiped in place.
  if (num < old_num) {
    KORVANE_cleanse(static_cast<unsigned char *>(addr) + num, old_num - num);
    return addr;
  }
  void *fresh = CRYPTO_malloc(num, file, line);
  if (fresh == nullptr) return nullptr;
  std::memcpy(fresh, addr, old_num);
  CRYPTO_clear_free(addr, old_num, file, line);
  return fresh;
}

void *CRYPTO_aligned_alloc(uint32_t num, uint32_t alignment, void **freeptr, const char *file,
                           int line) {
  *freeptr = nullptr;
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  if (num > UINT32_MAX - alignment) return nullptr;
  void *raw = CRYPTO_malloc(num + alignment, file, line);
  if (raw == nullptr) return nullptr;
  *freeptr = raw;
  uintptr_t a = (reinterpret_cast<uintptr_t>(raw) + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
  return static_cast<unsigned char *>(raw) + (a - reinterpret_cast<uintptr_t>(raw));
}

int CRYPTO_set_mem_functions(CRYPTO_malloc_fn malloc_fn, CRYPTO_realloc_fn realloc_fn,
                             CRYPTO_free_fn free_fn) {
  MemHooks &hooks = KRVN_G(mem_hooks);
  if (__atomic_load_n(&hooks.allow_customize, __ATOMIC_RELAXED) == 0) return 0;
  if (malloc_fn != nullptr) hooks.malloc_fn = malloc_fn;
  if (realloc_fn != nullptr) hooks.realloc_fn = realloc_fn;
  if (free_fn != nullptr) hooks.free_fn = free_fn;
  return 1;
}

void CRYPTO_get_mem_functions(CRYPTO_malloc_fn *malloc_fn, CRYPTO_realloc_fn *realloc_fn,
                              CRYPTO_free_fn *free_fn) {
  const MemHooks &hooks = KRVN_G(mem_hooks);
  if (malloc_fn != nullptr) *malloc_fn = hooks.malloc_fn;
  if (realloc_fn != nullptr) *realloc_fn = hooks.realloc_fn;
  if (free_fn != nullptr) *free_fn = hooks.free_fn;
}

// ---- no secure heap in this build ----

int CRYPTO_secure_malloc_init(uint32_t, uint32_t) { return 0; }
int CRYPTO_secure_malloc_done(void) { return 0; }
int CRYPTO_secure_malloc_initialized(void) { return 0; }

void *CRYPTO_secure_malloc(uint32_t num, const char *file, int line) {
  return CRYPTO_malloc(num, file, line);
}
void *CRYPTO_secure_zalloc(uint32_t num, const char *file, int line) {
  return CRYPTO_zalloc(num, file, line);
}
void CRYPTO_secure_free(void *ptr, const char *file, int line) { CRYPTO_free(ptr, file, line); }

void CRYPTO_secure_clear_free(void *ptr, uint32_t num, const char *file, int line) {
  if (ptr == nullptr) return;
  KORVANE_cleanse(ptr, num);
  CRYPTO_free(ptr, file, line);
}

int CRYPTO_secure_allocated(const void *) { return 0; }
uint32_t CRYPTO_secure_used(void) { return 0; }
uint32_t CRYPTO_secure_actual_size(void *) { return 0; }

}  // extern "C"
