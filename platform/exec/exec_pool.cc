// Memory pools. The address-checking builds give every pooled block to the C
// library's allocator on its own, so a byte written past a block, a use after
// FreePooled and a block nobody frees are all seen by the sanitizers; the
// other builds carve small blocks from puddles as the real system does.
//
// As on the real system, only a pool made with MEMF_CLEAR hands out cleared
// blocks. The address-checking builds fill the others with a pattern, so
// that code reading a block it never wrote does not pass there by luck.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/exec/exec_control.h"
#include "platform/exec/exec_internal.h"

#if QX_EXEC_SEPARATE_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace qx_exec {
namespace {

std::atomic<long> g_pool_leaks{0};
std::atomic<bool> g_leaks_fatal{QX_EXEC_SEPARATE_BLOCKS != 0};

#if QX_EXEC_SEPARATE_BLOCKS

// The pool knows its blocks only by their inverted addresses: while it
// lives, a block the toolkit lost is still a leak to the leak checker.
struct Pool {
  std::mutex lock;
  bool protect = true;
  bool clear = false;
  std::string name;
  std::unordered_map<uintptr_t, size_t> blocks;  // ~address -> size
};

constexpr int kFill = 0xA5;

uintptr_t hidden(const void *m) { return ~reinterpret_cast<uintptr_t>(m); }

[[noreturn]] void misuse(const Pool *p, const void *m, const char *what) {
  std::fprintf(stderr, "exec: FreePooled on pool \"%s\": %s\n", p->name.c_str(), what);
  __asan_describe_address(const_cast<void *>(m));
  std::abort();
}

void *pool_alloc_locked(Pool *p, size_t size) {
  if (size == 0) return nullptr;
  void *m = std::malloc(size);
  if (m == nullptr) return nullptr;
  std::memset(m, p->clear ? 0 : kFill, size);
  p->blocks.emplace(hidden(m), size);
  return m;
}

void pool_free_locked(Pool *p, void *m, size_t size) {
  auto it = p->blocks.find(hidden(m));
  if (it == p->blocks.end()) misuse(p, m, "a block this pool did not hand out");
  if (it->second != size) misuse(p, m, "a size other than the one allocated");
  p->blocks.erase(it);
  std::free(m);
}

long pool_live(const Pool *p) { return static_cast<long>(p->blocks.size()); }

// The first blocks are described with the stacks that allocated them
// before the pool frees them all, as deleting a pool does on the real system.
void pool_release_all(Pool *p) {
  constexpr size_t kDescribed = 8;
  if (!p->blocks.empty()) {
    size_t bytes = 0;
    for (const auto &b : p->blocks) bytes += b.second;
    std::fprintf(stderr, "exec: pool \"%s\" deleted with %zu blocks (%zu bytes) still allocated\n",
                 p->name.c_str(), p->blocks.size(), bytes);
    size_t n = 0;
    for (const auto &b : p->blocks)
      if (n++ < kDescribed) __asan_describe_address(reinterpret_cast<void *>(~b.first));
    if (n > kDescribed) std::fprintf(stderr, "exec: and %zu blocks more\n", n - kDescribed);
  }
  for (const auto &b : p->blocks) std::free(reinterpret_cast<void *>(~b.first));
}

#else

// Small blocks are carved from puddles and recycled by their rounded size;
// blocks above the threshold get memory of their own.
struct Pool {
  std::mutex lock;
  bool protect = true;
  bool clear = false;
  std::string name;
  size_t puddle = 8192;
  size_t threshold = 4096;
  std::vector<unsigned char *> puddles;
  size_t used_in_last = 0;
  // Indexed by the rounded size in grains: a small block is found without
  // hashing its size. A free block links to the next of its size through
  // its own first bytes, so freeing and reusing one moves no other memory.
  std::vector<unsigned char *> free_by_size;
  std::unordered_set<void *> large;
  long live = 0;
};

constexpr size_t kGrain = 16;
size_t round_up(size_t n) { return (n + kGrain - 1) / kGrain * kGrain; }

void *pool_alloc_locked(Pool *p, size_t size) {
  if (size == 0) return nullptr;
  if (size > p->threshold) {
    void *m = p->clear ? std::calloc(1, size) : std::malloc(size);
    if (m == nullptr) return nullptr;
    p->large.insert(m);
    ++p->live;
    return m;
  }
  size_t r = round_up(size);
  unsigned char *&head = p->free_by_size[r / kGrain];
  unsigned char *m = head;
  if (m != nullptr) {
    std::memcpy(&head, m, sizeof head);
  } else {
    size_t cap = p->puddle > r ? p->puddle : r;
    if (p->puddles.empty() || p->used_in_last + r > cap) {
      auto *pud = static_cast<unsigned char *>(std::malloc(cap));
      if (pud == nullptr) return nullptr;
      p->puddles.push_back(pud);
      p->used_in_last = 0;
    }
    m = p->puddles.back() + p->used_in_last;
    p->used_in_last += r;
  }
  if (p->clear) std::memset(m, 0, size);
  ++p->live;
  return m;
}

void pool_free_locked(Pool *p, void *m, size_t size) {
  if (size > p->threshold) {
    if (p->large.erase(m) != 0) std::free(m);
  } else {
    unsigned char *&head = p->free_by_size[round_up(size) / kGrain];
    std::memcpy(m, &head, sizeof head);
    head = static_cast<unsigned char *>(m);
  }
  --p->live;
}

long pool_live(const Pool *p) { return p->live; }

void pool_release_all(Pool *p) {
  for (void *m : p->large) std::free(m);
  for (unsigned char *pud : p->puddles) std::free(pud);
}

#endif

}  // namespace

APTR pool_create(const TagItem *tags) {
  auto *p = new Pool;
  auto *name = reinterpret_cast<const char *>(tag_data(tags, ASOPOOL_Name, 0));
  p->name = name != nullptr ? name : "";
  // Only a pool declared unprotected goes without its lock: its owner
  // promises that one task at a time uses it.
  p->protect = tag_data(tags, ASOPOOL_Protected, 1) != 0;
  p->clear = (tag_data(tags, ASOPOOL_MFlags, 0) & MEMF_CLEAR) != 0;
#if !QX_EXEC_SEPARATE_BLOCKS
  p->puddle = tag_data(tags, ASOPOOL_Puddle, 8192);
  p->threshold = tag_data(tags, ASOPOOL_Threshold, 4096);
  if (p->threshold > p->puddle) p->threshold = p->puddle;
  p->free_by_size.assign(round_up(p->threshold) / kGrain + 1, nullptr);
#endif
  return p;
}

long pool_delete(APTR pool) {
  auto *p = static_cast<Pool *>(pool);
  long left = pool_live(p);
  pool_release_all(p);
  delete p;
  if (left != 0) {
    g_pool_leaks += left;
    if (g_leaks_fatal.load()) {
      std::fprintf(stderr, "exec: a block left in a pool at its deletion is a leak of its owner\n");
      std::abort();
    }
  }
  return left;
}

APTR pool_alloc(APTR pool, ULONG size) {
  auto *p = static_cast<Pool *>(pool);
  if (!p->protect) return pool_alloc_locked(p, size);
  std::lock_guard<std::mutex> g(p->lock);
  return pool_alloc_locked(p, size);
}

void pool_free(APTR pool, APTR memory, ULONG size) {
  auto *p = static_cast<Pool *>(pool);
  if (!p->protect) {
    pool_free_locked(p, memory, size);
    return;
  }
  std::lock_guard<std::mutex> g(p->lock);
  pool_free_locked(p, memory, size);
}

}  // namespace qx_exec

extern "C" {

long qx_exec_pool_leaks(void) { return qx_exec::g_pool_leaks.load(); }

void qx_exec_set_pool_leaks_fatal(int on) { qx_exec::g_leaks_fatal = on != 0; }

}  // extern "C"
