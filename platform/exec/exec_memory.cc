// System objects (mutexes, memory pools, ports, requests) and vector
// allocations; pooled allocations are exec_pool.cc's.
#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "platform/common/fault.h"
#include "platform/exec/exec_internal.h"

namespace qx_exec {
namespace {

struct Mutex {
  pthread_mutex_t m;
};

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
      // Every key object makes one: the failure points are asked only
      // when a test set one up, as the pooled allocations do.
      if (!QX_FAULT_QUIET() && (qx_fault_hit("exec.AllocSysObject(mutex)") || qx_fault_is_set("mutex")))
        return nullptr;
      // The kinds start from their static forms rather than through an
      // attribute object each time.
      const bool recursive = tag_data(tags, ASOMUTEX_Recursive, 1) != 0;
      auto *m = new Mutex{recursive ? pthread_mutex_t(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP)
                                    : pthread_mutex_t(PTHREAD_ERRORCHECK_MUTEX_INITIALIZER_NP)};
      ++live_objects;
      return m;
    }
    case ASOT_MEMPOOL: {
      if (qx_fault_hit("exec.AllocSysObject(pool)") || qx_fault_is_set("pool")) return nullptr;
      APTR p = pool_create(tags);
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
      pool_delete(object);  // its blocks leave the live count with it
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
