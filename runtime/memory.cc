// Allocation for one opener. A task allocates from a pool it holds for
// itself, unprotected, so that its allocations and frees take no lock; the
// opener's shared, protected pool serves the tasks beyond the few pools
// there are, and a task that holds one with another opener. Failure
// injection and the count of live blocks stay with the pools, so every
// block is seen there as before.
//
// The task pools are made with the opener's runtime, so that taking and
// letting go of one can never fail: an operation's fallible steps stay the
// same whichever task runs it and whatever ran before.
//
// A block names its pool in its header. A task freeing a block of a pool it
// does not hold cannot touch that pool, so it pushes the block on the pool's
// list of returned blocks (no lock: only pushes race, and the holder takes
// the whole list at once); the holder gives them back at its next
// allocation. A task that stops lets go of its pool for the next task that
// needs one. The opener's last Close gives back what is pending and deletes
// every pool, as it does the shared one.
#include <cstdint>
#include <cstring>

#include "runtime/library_base.h"
#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"

namespace krvn::heap {

// The pool the calling thread holds and the opener it belongs to.
struct Binding {
  uint32_t epoch;  // the opener's heap_epoch; 0 when the thread holds none
  rt_task_heap *heap;
};
constinit thread_local Binding t_binding = {0, nullptr};

// Each opener's runtime takes the next number, never reused in the process:
// a binding left from a closed opener can never be taken for a later one.
constinit uint32_t g_epochs = 0;

}  // namespace krvn::heap

namespace {

using krvn::heap::t_binding;

// The header keeps the caller's block aligned for any type; it holds the
// block's task pool (null: the shared pool), the epoch of the opener whose
// pool that is and, in its last four bytes, the size of the whole block.
// With the epoch the block itself says whether the freeing task holds its
// pool, without a look-up of the opener.
constexpr size_t kRtHeader = 16;
constexpr size_t kEpochAt = 8;
constexpr size_t kSizeAt = kRtHeader - 4;
static_assert(sizeof(rt_task_heap *) <= kEpochAt);

rt_task_heap *pool_of(const unsigned char *block) {
  rt_task_heap *heap;
  std::memcpy(&heap, block, sizeof heap);
  return heap;
}

uint32_t epoch_of(const unsigned char *block) {
  uint32_t epoch;
  std::memcpy(&epoch, block + kEpochAt, 4);
  return epoch;
}

ULONG size_of(const unsigned char *block) {
  ULONG total;
  std::memcpy(&total, block + kSizeAt, 4);
  return total;
}

void *with_header(unsigned char *block, rt_task_heap *heap, uint32_t epoch, ULONG total) {
  if (block == nullptr) return nullptr;
  std::memcpy(block, &heap, sizeof heap);
  std::memcpy(block + kEpochAt, &epoch, 4);
  std::memcpy(block + kSizeAt, &total, 4);
  return block + kRtHeader;
}

// A returned block is linked through its pool's place in the header, so it
// needs none of the caller's bytes. Run by the holder only.
void take_returned(rt_task_heap *heap) {
  if (__atomic_load_n(&heap->returned, __ATOMIC_RELAXED) == nullptr) return;
  void *list = __atomic_exchange_n(&heap->returned, nullptr, __ATOMIC_ACQUIRE);
  while (list != nullptr) {
    auto *block = static_cast<unsigned char *>(list);
    std::memcpy(&list, block, sizeof list);
    IExec->FreePooled(IExec, heap->pool, block, size_of(block));
  }
}

void give_back(rt_task_heap *heap, unsigned char *block) {
  void *head = __atomic_load_n(&heap->returned, __ATOMIC_RELAXED);
  do {
    std::memcpy(block, &head, sizeof head);
  } while (!__atomic_compare_exchange_n(&heap->returned, &head, block, true, __ATOMIC_RELEASE, __ATOMIC_RELAXED));
}

// A block above the pools' threshold is memory of its own for the pool,
// got from the system at its allocation and given back at its free. A
// task's large blocks come in few sizes (the record and handshake buffers
// every connection makes and frees), so the holder keeps the last few it
// freed for its next allocation of the same size, until it lets go of the
// pool or the opener ends. A kept block is only ever handed out again
// whole and by its holder, as the pool hands out a freed small block;
// what must not outlive its use is wiped before it is freed, kept or not.
// The address-checking builds give back every block, so that a late use
// of one is still caught.
constexpr ULONG kPoolThreshold = RT_POOL_THRESHOLD;
constexpr ULONG kLargestSpare = 32768;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepSpares = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepSpares = false;
#else
constexpr bool kKeepSpares = true;
#endif
#else
constexpr bool kKeepSpares = true;
#endif

// A block that may be kept carries its opener's epoch with this bit set
// (epochs count up from 1 and never reach it): rt_free's common test then
// fails for it and the choice to keep it is made out of line, so a small
// block pays nothing for the kept ones.
constexpr uint32_t kKeepable = 0x80000000u;

// The epoch a task pool's block of this size carries.
uint32_t epoch_for(uint32_t epoch, ULONG total) {
  return kKeepSpares && total > kPoolThreshold && total <= kLargestSpare ? epoch | kKeepable : epoch;
}

void *take_spare(rt_task_heap *heap, ULONG total) {
  for (unsigned char *&spare : heap->spares) {
    if (spare == nullptr || size_of(spare) != total) continue;
    unsigned char *block = spare;
    spare = nullptr;
    return block + kRtHeader;
  }
  return nullptr;
}

bool keep_spare(rt_task_heap *heap, unsigned char *block) {
  for (unsigned char *&spare : heap->spares) {
    if (spare != nullptr) continue;
    spare = block;
    return true;
  }
  return false;
}

void free_spares(rt_task_heap *heap) {
  for (unsigned char *&spare : heap->spares) {
    if (spare == nullptr) continue;
    IExec->FreePooled(IExec, heap->pool, spare, size_of(spare));
    spare = nullptr;
  }
}

// The common case: the task holds its pool with this opener and no block
// waits there to be given back. Null otherwise.
inline rt_task_heap *ready_heap(const rt_state &rt) {
  const krvn::heap::Binding &b = t_binding;
  return b.epoch == rt.heap_epoch && b.heap != nullptr &&
                 __atomic_load_n(&b.heap->returned, __ATOMIC_RELAXED) == nullptr
             ? b.heap
             : nullptr;
}

// The calling task's pool with this opener, taken at its first allocation;
// null for the shared pool.
rt_task_heap *own_heap(rt_state &rt) {
  krvn::heap::Binding &b = t_binding;
  if (b.epoch == rt.heap_epoch) return b.heap;
  if (b.epoch != 0) return nullptr;
  for (rt_task_heap &heap : rt.heaps) {
    int free = 0;
    if (heap.pool != nullptr &&
        __atomic_compare_exchange_n(&heap.held, &free, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
      b = {rt.heap_epoch, &heap};
      return &heap;
    }
  }
  return nullptr;
}

// A task's first allocation with this opener, one after others returned
// blocks, and every allocation from the shared pool.
[[gnu::noinline]] void *rt_malloc_other(rt_state &rt, ULONG total) {
  if (rt.pool == nullptr) return nullptr;
  rt_task_heap *heap = own_heap(rt);
  if (heap != nullptr) take_returned(heap);
  auto *block = static_cast<unsigned char *>(IExec->AllocPooled(IExec, heap != nullptr ? heap->pool : rt.pool, total));
  return with_header(block, heap, heap != nullptr ? epoch_for(rt.heap_epoch, total) : 0, total);
}

// A request above the pools' threshold, or too large for a block's size
// word. A large block of the task's own pool may be one it kept.
[[gnu::noinline]] void *rt_malloc_large(rt_state &rt, size_t size) {
  if (size > 0xFFFFFFFFu - kRtHeader) return nullptr;
  auto total = static_cast<ULONG>(size + kRtHeader);
  rt_task_heap *heap = ready_heap(rt);
  if (heap == nullptr) return rt_malloc_other(rt, total);
  const uint32_t epoch = epoch_for(rt.heap_epoch, total);
  if (epoch != rt.heap_epoch) {
    void *kept = take_spare(heap, total);
    if (kept != nullptr) return kept;
  }
  auto *block = static_cast<unsigned char *>(IExec->AllocPooled(IExec, heap->pool, total));
  return with_header(block, heap, epoch, total);
}

// A block of the shared pool, one the task may keep, or one of a task pool
// the caller does not hold. The shared pool's blocks, which every task
// beyond the task pools frees, are tested for first.
[[gnu::noinline]] void rt_free_other(unsigned char *block, rt_task_heap *heap) {
  if (heap == nullptr) {
    IExec->FreePooled(IExec, KRVN_G(rt_crt).pool, block, size_of(block));
    return;
  }
  const krvn::heap::Binding &b = t_binding;
  const uint32_t epoch = epoch_of(block);
  if (b.heap == heap && (epoch & kKeepable) != 0 && b.epoch == (epoch & ~kKeepable)) {
    if (!keep_spare(heap, block)) IExec->FreePooled(IExec, heap->pool, block, size_of(block));
    return;
  }
  give_back(heap, block);
}

}  // namespace

extern "C" {

int rt_task_heaps_init(void) {
  rt_state &rt = KRVN_G(rt_crt);
  rt.heap_epoch = __atomic_add_fetch(&krvn::heap::g_epochs, 1, __ATOMIC_RELAXED);
  TagItem tags[] = {{ASOPOOL_MFlags, MEMF_SHARED},
                    {ASOPOOL_Puddle, RT_POOL_PUDDLE},
                    {ASOPOOL_Threshold, RT_POOL_THRESHOLD},
                    {ASOPOOL_Name, 0},
                    {ASOPOOL_Protected, 0},
                    {TAG_END, 0}};
  tags[3].ti_Data = reinterpret_cast<QX_WORD>("Quorix");
  for (rt_task_heap &heap : rt.heaps) {
    heap = {IExec->AllocSysObject(IExec, ASOT_MEMPOOL, tags), nullptr, 0, {}};
    if (heap.pool == nullptr) {
      rt_task_heaps_exit();
      return 0;
    }
  }
  return 1;
}

void rt_task_heaps_exit(void) {
  rt_state &rt = KRVN_G(rt_crt);
  if (t_binding.epoch == rt.heap_epoch) t_binding = {0, nullptr};
  for (rt_task_heap &heap : rt.heaps) {
    if (heap.pool == nullptr) continue;
    take_returned(&heap);
    free_spares(&heap);
    IExec->FreeSysObject(IExec, ASOT_MEMPOOL, heap.pool);
    heap = {nullptr, nullptr, 0, {}};
  }
}

void rt_task_heap_release(void) {
  krvn::heap::Binding &b = t_binding;
  if (b.epoch == 0 || b.epoch != KRVN_G(rt_crt).heap_epoch) return;
  rt_task_heap *heap = b.heap;
  b = {0, nullptr};
  take_returned(heap);
  free_spares(heap);
  __atomic_store_n(&heap->held, 0, __ATOMIC_RELEASE);
}

void *rt_malloc(size_t size) { return rt_malloc_at(krvn::data::current_base(), size); }

void *rt_malloc_at(uintptr_t base, size_t size) {
  rt_state &rt = KRVN_G_AT(base, rt_crt);
  if (size > kPoolThreshold - kRtHeader) return rt_malloc_large(rt, size);
  auto total = static_cast<ULONG>(size + kRtHeader);
  rt_task_heap *heap = ready_heap(rt);
  if (heap == nullptr) return rt_malloc_other(rt, total);
  auto *block = static_cast<unsigned char *>(IExec->AllocPooled(IExec, heap->pool, total));
  return with_header(block, heap, rt.heap_epoch, total);
}

void rt_free(void *memory) {
  if (memory == nullptr) return;
  auto *block = static_cast<unsigned char *>(memory) - kRtHeader;
  rt_task_heap *heap = pool_of(block);
  const krvn::heap::Binding &b = t_binding;
  if (heap != nullptr && b.heap == heap && b.epoch == epoch_of(block)) {
    IExec->FreePooled(IExec, heap->pool, block, size_of(block));
  } else {
    rt_free_other(block, heap);
  }
}

void *rt_realloc(void *memory, size_t size) {
  if (memory == nullptr) return rt_malloc(size);
  if (size == 0) {
    rt_free(memory);
    return nullptr;
  }
  void *fresh = rt_malloc(size);
  if (fresh == nullptr) return nullptr;  // the old block stays as it was
  size_t old = size_of(static_cast<unsigned char *>(memory) - kRtHeader) - kRtHeader;
  std::memcpy(fresh, memory, old < size ? old : size);
  rt_free(memory);
  return fresh;
}

}  // extern "C"
