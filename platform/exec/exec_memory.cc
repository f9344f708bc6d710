// System objects (mutexes, memory pools), pooled and vector allocations.
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/common/fault.h"
#include "platform/exec/exec_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QX_POISON(p, n) __asan_poison_memory_region((p), (n))
#define QX_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define QX_POISON(p, n) ((void)(p), (void)(n))
#define QX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace qx_exec {
namespace {

struct Mutex {
  pthread_mutex_t m;
};

// Small blocks are carved from puddles and recycled by size; blocks above
// the threshold get memory of their own. Freed pieces are poisoned so the
// address checker still sees use after free inside a puddle.
struct Pool {
  std::mutex lock;
  bool protect = false;
  size_t puddle = 8192;
  size_t threshold = 4096;
  bool clear = false;
  std::vector<unsigned char *> puddles;
  size_t used_in_last = 0;
  std::unordered_map<size_t, std::vector<unsigned char *>> free_by_size;
  std::unordered_set<void *> large;
  long live = 0;
};

constexpr size_t kGrain = 16;
size_t round_up(size_t n) { return (n + kGrain - 1) / kGrain * kGrain; }

void *pool_alloc_locked(Pool *p, size_t size) {
  if (size == 0) return nullptr;
  if (size > p->threshold) {
    void *m = std::calloc(1, size);
    if (m != nullptr) p->large.insert(m);
    return m;
  }
  size_t r = round_up(size);
  auto &fl = p->free_by_size[r];
  unsigned char *m = nullptr;
  if (!fl.empty()) {
    m = fl.back();
    fl.pop_back();
  } else {
    size_t cap = p->puddle > r ? p->puddle : r;
    if (p->puddles.empty() || p->used_in_last + r > cap) {
      auto *pud = static_cast<unsigned char *>(std::malloc(cap));
      if (pud == nullptr) return nullptr;
      QX_POISON(pud, cap);
      p->puddles.push_back(pud);
      p->used_in_last = 0;
    }
    m = p->puddles.back() + p->used_in_last;
    p->used_in_last += r;
  }
  QX_UNPOISON(m, size);
  std::memset(m, 0, size);
  return m;
}

MsgPort *alloc_port() {
  if (qx_fault_hit("exec.AllocSysObject(port)")) return nullptr;
  auto *port = static_cast<MsgPort *>(std::calloc(1, sizeof(MsgPort)));
  if (port == nullptr) return nullptr;
  List &l = port->mp_MsgList;
  l.lh_Head = reinterpret_cast<Node *>(&l.lh_Tail);
  l.lh_TailPred = reinterpret_cast<Node *>(&l.lh_Head);
  port->mp_SigTask = find_task(nullptr, nullptr);
  ++live_objects;
  return port;
}

// A request is at least an IORequest and always names its reply port.
IORequest *alloc_io_request(const TagItem *tags) {
  QX_WORD size = tag_data(tags, ASOIOR_Size, sizeof(IORequest));
  auto *port = reinterpret_cast<MsgPort *>(tag_data(tags, ASOIOR_ReplyPort, 0));
  if (size < sizeof(IORequest) || size > 0xFFFF || port == nullptr) return nullptr;
  if (qx_fault_hit("exec.AllocSysObject(ioreq)")) return nullptr;
  auto *req = static_cast<IORequest *>(std::calloc(1, size));
  if (req == nullptr) return nullptr;
  req->io_Message.mn_ReplyPort = port;
  req->io_Message.mn_Length = static_cast<UWORD>(size);
  ++live_objects;
  return req;
}

}  // namespace

APTR alloc_sys_object(ExecIFace *, ULONG type, const TagItem *tags) {
  switch (type) {
    case ASOT_MUTEX: {
      if (qx_fault_hit("exec.AllocSysObject(mutex)") || qx_fault_is_set("mutex")) return nullptr;
      auto *m = new Mutex;
      pthread_mutexattr_t a;
      pthread_mutexattr_init(&a);
      bool recursive = tag_data(tags, ASOMUTEX_Recursive, 1) != 0;
      pthread_mutexattr_settype(&a, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK);
      pthread_mutex_init(&m->m, &a);
      pthread_mutexattr_destroy(&a);
      ++live_objects;
      return m;
    }
    case ASOT_MEMPOOL: {
      if (qx_fault_hit("exec.AllocSysObject(pool)") || qx_fault_is_set("pool")) return nullptr;
      auto *p = new Pool;
      p->puddle = tag_data(tags, ASOPOOL_Puddle, 8192);
      p->threshold = tag_data(tags, ASOPOOL_Threshold, 4096);
      p->protect = tag_data(tags, ASOPOOL_Protected, 0) != 0;
      p->clear = (tag_data(tags, ASOPOOL_MFlags, 0) & MEMF_CLEAR) != 0;
      if (p->threshold > p->puddle) p->threshold = p->puddle;
      ++live_objects;
      return p;
    }
    case ASOT_PORT:
      return alloc_port();
    case ASOT_IOREQUEST:
      return alloc_io_request(tags);
    default:
      return nullptr;
  }
}

void free_sys_object(ExecIFace *, ULONG type, APTR object) {
  if (object == nullptr) return;
  switch (type) {
    case ASOT_MUTEX: {
      auto *m = static_cast<Mutex *>(object);
      pthread_mutex_destroy(&m->m);
      delete m;
      --live_objects;
      break;
    }
    case ASOT_MEMPOOL: {
      auto *p = static_cast<Pool *>(object);
      for (void *m : p->large) std::free(m);
      for (unsigned char *pud : p->puddles) {
        QX_UNPOISON(pud, p->puddle);
        std::free(pud);
      }
      live_objects -= p->live;
      delete p;
      --live_objects;
      break;
    }
    case ASOT_PORT:
    case ASOT_IOREQUEST:
      std::free(object);
      --live_objects;
      break;
    default:
      break;
  }
}

void mutex_obtain(ExecIFace *, APTR mutex) { pthread_mutex_lock(&static_cast<Mutex *>(mutex)->m); }

BOOL mutex_attempt(ExecIFace *, APTR mutex) {
  return pthread_mutex_trylock(&static_cast<Mutex *>(mutex)->m) == 0;
}

void mutex_release(ExecIFace *, APTR mutex) {
  pthread_mutex_unlock(&static_cast<Mutex *>(mutex)->m);
}

APTR alloc_pooled(ExecIFace *, APTR pool, ULONG size) {
  if (pool == nullptr) return nullptr;
  if (qx_fault_hit("exec.AllocPooled") || qx_fault_is_set("alloc")) return nullptr;
  auto *p = static_cast<Pool *>(pool);
  std::lock_guard<std::mutex> g(p->lock);
  void *m = pool_alloc_locked(p, size);
  if (m != nullptr) {
    ++p->live;
    ++live_objects;
  }
  return m;
}

void free_pooled(ExecIFace *, APTR pool, APTR memory, ULONG size) {
  if (pool == nullptr || memory == nullptr) return;
  auto *p = static_cast<Pool *>(pool);
  std::lock_guard<std::mutex> g(p->lock);
  if (size > p->threshold) {
    if (p->large.erase(memory) != 0) std::free(memory);
  } else {
    QX_POISON(memory, round_up(size));
    p->free_by_size[round_up(size)].push_back(static_cast<unsigned char *>(memory));
  }
  --p->live;
  --live_objects;
}

namespace {
struct VecHeader {
  size_t size;
  alignas(16) unsigned char data[1];
};
}  // namespace

APTR alloc_vec_tags(ExecIFace *, ULONG size, const TagItem *tags) {
  if (qx_fault_hit("exec.AllocVecTags") || qx_fault_is_set("alloc")) return nullptr;
  auto *h = static_cast<VecHeader *>(std::malloc(offsetof(VecHeader, data) + (size ? size : 1)));
  if (h == nullptr) return nullptr;
  h->size = size;
  const TagItem *clear = find_tag(tags, AVT_ClearWithValue);
  if (clear != nullptr) std::memset(h->data, static_cast<int>(clear->ti_Data & 0xFF), size);
  ++live_objects;
  return h->data;
}

void free_vec(ExecIFace *, APTR memory) {
  if (memory == nullptr) return;
  auto *raw = static_cast<unsigned char *>(memory) - offsetof(VecHeader, data);
  std::free(raw);
  --live_objects;
}

}  // namespace qx_exec
