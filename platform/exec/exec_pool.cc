// Memory pools. The address-checking builds give every pooled block to the C
// library's allocator on its own, so a byte written past a block, a use after
// FreePooled and a block nobody frees are all seen by the sanitizers; the
// other builds carve small blocks from puddles as the real system does.
//
// As on the real system, only a pool made with MEMF_CLEAR hands out cleared
// blocks. The address-checking builds fill the others with a pattern, so
// that code reading a block it never wrote does not pass there by luck.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "platform/exec/exec_internal.h"

#if QX_EXEC_SEPARATE_BLOCKS
#include <sanitizer/asan_interface.h>
#endif

namespace qx_exec {
namespace {

std::atomic<long> g_pool_leaks{0};
std::atomic<bool> g_leaks_fatal{QX_EXEC_SEPARATE_BLOCKS != 0};

// A pool's count of its blocks is written by its one user at a time (under
// its lock, or by the owner its lack of one promises) and read by the live
// count from any thread: a plain load and store, no locked add.
template <class P>
inline void add_live(P *p, long n) {
  p->live.store(p->live.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

#if QX_EXEC_SEPARATE_BLOCKS

// The pool knows its blocks only by their inverted addresses: while it
// lives, a block the toolkit lost is still a leak to the leak checker.
struct Pool {
  std::mutex lock;
  bool protect = true;
  bool clear = false;
  std::string name;
  std::unordered_map<uintptr_t, size_t> blocks;  // ~address -> size
  std::atomic<long> live{0};                     // blocks.size(), for readers on other threads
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
  add_live(p, 1);
  return m;
}

void pool_free_locked(Pool *p, void *m, size_t size) {
  auto it = p->blocks.find(hidden(m));
  if (it == p->blocks.end()) misuse(p, m, "a block this pool did not hand out");
  if (it->second != size) misuse(p, m, "a size other than the one allocated");
  p->blocks.erase(it);
  add_live(p, -1);
  std::free(m);
}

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

// A block above the threshold is memory of its own behind a header that
// links it into its pool's ring, as the real system keeps them: freeing
// one unlinks it without a search, and deleting the pool walks the ring.
struct LargeLink {
  LargeLink *prev;
  LargeLink *next;
};
constexpr size_t kLargeHeader = (sizeof(LargeLink) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                alignof(std::max_align_t);

// Small blocks are carved from puddles and recycled by their rounded size;
// blocks above the threshold get memory of their own. The words every
// allocation and free reads come first.
struct Pool {
  bool protect = true;
  bool clear = false;
  size_t threshold = 4096;
  // Indexed by the rounded size in grains: a small block is found without
  // hashing its size. A free block links to the next of its size through
  // its own first bytes, so freeing and reusing one moves no other memory.
  std::vector<unsigned char *> free_by_size;
  std::atomic<long> live{0};
  std::mutex lock;
  std::string name;
  size_t puddle = 8192;
  std::vector<unsigned char *> puddles;
  size_t used_in_last = 0;
  LargeLink large{&large, &large};
};

constexpr size_t kGrain = 16;
size_t round_up(size_t n) { return (n + kGrain - 1) / kGrain * kGrain; }

// What a free list cannot serve: a block of its own, or one carved from the
// last puddle (a new puddle when that one is full).
[[gnu::noinline]] void *pool_alloc_new(Pool *p, size_t size) {
  if (size == 0) return nullptr;
  unsigned char *m;
  if (size > p->threshold) {
    if (size > SIZE_MAX - kLargeHeader) return nullptr;
    const size_t whole = kLargeHeader + size;
    auto *raw = static_cast<unsigned char *>(p->clear ? std::calloc(1, whole) : std::malloc(whole));
    if (raw == nullptr) return nullptr;
    auto *link = reinterpret_cast<LargeLink *>(raw);
    link->prev = &p->large;
    link->next = p->large.next;
    p->large.next->prev = link;
    p->large.next = link;
    m = raw + kLargeHeader;
  } else {
    size_t r = round_up(size);
    size_t cap = p->puddle > r ? p->puddle : r;
    if (p->puddles.empty() || p->used_in_last + r > cap) {
      auto *pud = static_cast<unsigned char *>(std::malloc(cap));
      if (pud == nullptr) return nullptr;
      p->puddles.push_back(pud);
      p->used_in_last = 0;
    }
    m = p->puddles.back() + p->used_in_last;
    p->used_in_last += r;
    if (p->clear) std::memset(m, 0, size);
  }
  add_live(p, 1);
  return m;
}

[[gnu::noinline]] void *cleared(void *m, size_t size) { return std::memset(m, 0, size); }

// Sizes 1 to the threshold are one unsigned comparison; they are the
// blocks a free list serves.
inline bool small(const Pool *p, size_t size) { return size - 1 < p->threshold; }

inline void *pool_alloc_locked(Pool *p, size_t size) {
  if (small(p, size)) {
    unsigned char *&head = p->free_by_size[round_up(size) / kGrain];
    unsigned char *m = head;
    if (m != nullptr) {
      std::memcpy(&head, m, sizeof head);
      add_live(p, 1);
      return p->clear ? cleared(m, size) : m;
    }
  }
  return pool_alloc_new(p, size);
}

// Counted here, so that the small blocks' path ends in a jump to it and
// keeps no frame of its own.
[[gnu::noinline]] void pool_free_large(Pool *p, void *m) {
  unsigned char *raw = static_cast<unsigned char *>(m) - kLargeHeader;
  auto *link = reinterpret_cast<LargeLink *>(raw);
  link->prev->next = link->next;
  link->next->prev = link->prev;
  std::free(raw);
  add_live(p, -1);
}

inline void pool_free_locked(Pool *p, void *m, size_t size) {
  if (size > p->threshold) return pool_free_large(p, m);
  unsigned char *&head = p->free_by_size[round_up(size) / kGrain];
  std::memcpy(m, &head, sizeof head);
  head = static_cast<unsigned char *>(m);
  add_live(p, -1);
}

void pool_release_all(Pool *p) {
  for (LargeLink *l = p->large.next; l != &p->large;) {
    LargeLink *next = l->next;
    std::free(l);
    l = next;
  }
  for (unsigned char *pud : p->puddles) std::free(pud);
}

#endif

long pool_live(const Pool *p) { return p->live.load(std::memory_order_relaxed); }

// Every pool alive, so that the live count can add up their blocks: the
// allocation paths count only in their own pool.
struct PoolList {
  std::mutex lock;
  std::unordered_set<Pool *> pools;
};
PoolList &pool_list() {
  static PoolList list;
  return list;
}

}  // namespace

long pooled_blocks() {
  PoolList &l = pool_list();
  std::lock_guard<std::mutex> g(l.lock);
  long n = 0;
  for (const Pool *p : l.pools) n += pool_live(p);
  return n;
}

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
  PoolList &l = pool_list();
  std::lock_guard<std::mutex> g(l.lock);
  l.pools.insert(p);
  return p;
}

long pool_delete(APTR pool) {
  auto *p = static_cast<Pool *>(pool);
  {
    PoolList &l = pool_list();
    std::lock_guard<std::mutex> g(l.lock);
    l.pools.erase(p);
  }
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

// The interface's pooled allocations: failure injection here, the pool's
// own work and its count of blocks above. An unprotected pool's owner
// promises that one task at a time uses it, so it takes no lock. What the
// common case does not need stays out of line, so that it saves nothing.
namespace {

[[gnu::noinline]] void *pool_alloc_protected(Pool *p, size_t size) {
  std::lock_guard<std::mutex> g(p->lock);
  return pool_alloc_locked(p, size);
}

[[gnu::noinline]] void pool_free_protected(Pool *p, void *m, size_t size) {
  std::lock_guard<std::mutex> g(p->lock);
  pool_free_locked(p, m, size);
}

inline APTR allocate(Pool *p, ULONG size) {
  return p->protect ? pool_alloc_protected(p, size) : pool_alloc_locked(p, size);
}

[[gnu::noinline]] APTR allocate_watched(Pool *p, ULONG size) {
  if (qx_fault_hit("exec.AllocPooled") || qx_fault_is_set("alloc")) return nullptr;
  return allocate(p, size);
}

}  // namespace

APTR alloc_pooled(ExecIFace *, APTR pool, ULONG size) {
  if (pool == nullptr) return nullptr;
  auto *p = static_cast<Pool *>(pool);
  if (!QX_FAULT_QUIET()) return allocate_watched(p, size);
  return allocate(p, size);
}

void free_pooled(ExecIFace *, APTR pool, APTR memory, ULONG size) {
  if (pool == nullptr || memory == nullptr) return;
  auto *p = static_cast<Pool *>(pool);
  if (!p->protect) {
    pool_free_locked(p, memory, size);
  } else {
    pool_free_protected(p, memory, size);
  }
}

}  // namespace qx_exec

extern "C" {

long qx_exec_pool_leaks(void) { return qx_exec::g_pool_leaks.load(); }

void qx_exec_set_pool_leaks_fatal(int on) { qx_exec::g_leaks_fatal = on != 0; }

}  // extern "C"
