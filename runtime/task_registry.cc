// Task records in the master's registry. One task may register with several
// openers, so the registry holds one entry per task and opener: the key is
// the task, and the entry of the current opener is the one whose record
// carries that opener's number.
#include "runtime/task_registry.h"

#include <cstdarg>

#include "runtime/library_base.h"
#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"
#include "runtime/sockets.h"
#include "include/quorix/quorix.h"
#include "platform/common/tags.h"

namespace krvn::tasks {

// What the calling thread last found for one opener (its data base names
// it): its record, or that it has none, good while no registry of the
// process has changed since. Error operations and the errno services look
// the record up on every call, and this spares each of them the registry
// and its mutex. An opener's data is reused only after its last Close,
// whose purge counts as a change.
struct Found {
  uintptr_t base;  // 0: nothing looked up yet
  uint32_t changes;
  task_record *record;
};
constinit thread_local Found t_found = {0, 0, nullptr};

// Counts the changes of every registry in the process, each made under its
// registry's mutex.
constinit uint32_t g_changes = 0;

}  // namespace krvn::tasks

namespace {

using krvn::tasks::g_changes;
using krvn::tasks::t_found;

struct Registry {
  rt_int_table *table;
  APTR mutex;
};

// Direct callers of the static archive have no master: their implicit
// opener keeps a registry of its own, made on first use and kept for the
// life of the process like the opener itself.
KRVN_GLOBAL(static, Registry *, implicit_registry, nullptr);

void *shared_alloc(size_t size) {
  TagItem tags[] = {{AVT_Type, MEMF_SHARED}, {TAG_END, 0}};
  return IExec->AllocVecTags(IExec, static_cast<ULONG>(size), tags);
}
void shared_free(void *memory) { IExec->FreeVec(IExec, memory); }

Registry *make_implicit_registry() {
  auto *r = static_cast<Registry *>(shared_alloc(sizeof(Registry)));
  if (r == nullptr) return nullptr;
  r->table = rt_int_table_new(7, shared_alloc, shared_free);
  r->mutex = r->table != nullptr ? IExec->AllocSysObject(IExec, ASOT_MUTEX, nullptr) : nullptr;
  if (r->mutex == nullptr) {
    rt_int_table_free(r->table);
    shared_free(r);
    return nullptr;
  }
  Registry *expected = nullptr;
  if (__atomic_compare_exchange_n(&KRVN_G(implicit_registry), &expected, r, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE))
    return r;
  // Another task of the program made it first.
  IExec->FreeSysObject(IExec, ASOT_MUTEX, r->mutex);
  rt_int_table_free(r->table);
  shared_free(r);
  return expected;
}

// The registry that serves the current opener; false when there is none
// (and `create` does not ask for the implicit one to be made).
bool registry(Registry *out, bool create) {
  if (rt_library_base *master = KRVN_G(rt_master_base)) {
    *out = Registry{master->registry, master->registry_mutex};
    return out->table != nullptr && out->mutex != nullptr;
  }
  Registry *r = __atomic_load_n(&KRVN_G(implicit_registry), __ATOMIC_ACQUIRE);
  if (r == nullptr && create) r = make_implicit_registry();
  if (r == nullptr) return false;
  *out = *r;
  return true;
}

uint32_t current_opener_number() {
  rt_library_base *opener = KRVN_G(rt_opener_base);
  return opener != nullptr ? opener->opener_number : 0;
}

uintptr_t current_task_key() { return reinterpret_cast<uintptr_t>(IExec->FindTask(IExec, nullptr)); }

int of_opener(void *value, void *arg) {
  return static_cast<task_record *>(value)->opener_number == *static_cast<uint32_t *>(arg) ? 1 : 0;
}

task_record *find_record(const Registry &r, uintptr_t key, uint32_t opener_number) {
  return static_cast<task_record *>(rt_int_table_find_match(r.table, key, of_opener, &opener_number));
}

QX_WORD tag_value(const TagItem *tags, Tag tag) {
  const TagItem *t = nullptr;
  if (UtilityIFace *iu = KRVN_G(IUtility))
    t = iu->FindTagItem(iu, tag, tags);
  else
    t = qx_find_tag(tags, tag);  // the implicit opener has no utility.library of its own
  return t != nullptr ? t->ti_Data : 0;
}

template <class T>
void store_through(QX_WORD address, T value) {
  if (address != 0) *reinterpret_cast<T *>(address) = value;
}

// Steps 2 to 5 of registration, on a record already in the registry.
int apply_tags(task_record *rec, Interface *self, const TagItem *tags) {
  rt_library_base *opener = KRVN_G(rt_opener_base);
  QX_WORD base = tag_value(tags, QUORIX_SocketBase);
  QX_WORD iface = tag_value(tags, QUORIX_SocketIFace);
  QX_WORD iface_addr = tag_value(tags, QUORIX_SocketIFaceAddr);
  rec->lib_base = opener != nullptr ? &opener->lib : nullptr;
  rec->main_iface = self;

  if (iface != 0 || iface_addr != 0) base = 0;
  if (iface_addr == 0) {
    rec->socket_iface_ptr = &rec->socket_iface;
    rec->socket_iface = reinterpret_cast<Interface *>(iface);
  } else {
    rec->socket_iface_ptr = reinterpret_cast<Interface **>(iface_addr);  // the program's variable wins
  }
  if (base != 0) {
    auto *lib = reinterpret_cast<Library *>(base);
    Interface *obtained = IExec->GetInterface(IExec, lib, "main", 1, nullptr);
    if (obtained == nullptr) return 1;
    rec->socket_base = lib;
    rec->socket_iface = obtained;
  }

  store_through(tag_value(tags, QUORIX_GetMainIFace), self);
  if (QX_WORD errno_addr = tag_value(tags, QUORIX_ErrnoAddr)) rec->errno_ptr = reinterpret_cast<int32_t *>(errno_addr);
  store_through(tag_value(tags, QUORIX_GetLibBase), rec->lib_base);
  store_through(tag_value(tags, QUORIX_GetExtBase), opener != nullptr ? opener->ext_base : nullptr);

  rt_socket_setup(rec);
  return 0;
}

// Ends a record of the calling task itself: the socket library forgets an
// errno address inside the record before the record's memory goes.
void retire(task_record *rec) {
  rt_socket_redirect_errno(rec, nullptr);
  rt_task_record_release(rec);
}

// The tag list of the variable arguments, from the opener's pool; the
// caller frees it. Null when memory is short.
TagItem *tags_from(va_list ap) {
  va_list count;
  va_copy(count, ap);
  size_t n = 0;
  while (va_arg(count, ULONG) != TAG_END) {
    (void)va_arg(count, QX_WORD);
    ++n;
  }
  va_end(count);
  auto *tags = static_cast<TagItem *>(rt_malloc((n + 1) * sizeof(TagItem)));
  if (tags == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) {
    tags[i].ti_Tag = va_arg(ap, ULONG);
    tags[i].ti_Data = va_arg(ap, QX_WORD);
  }
  tags[n] = TagItem{TAG_END, 0};
  return tags;
}

// The registry's look-up for rt_current_task_record, which remembers what
// it finds; kept apart so that the remembered answer costs no frame.
[[gnu::noinline]] task_record *look_up_record(uintptr_t base, uint32_t changes) {
  task_record *rec = nullptr;
  Registry r;
  if (registry(&r, false)) {
    const uintptr_t key = current_task_key();
    IExec->MutexObtain(IExec, r.mutex);
    rec = find_record(r, key, current_opener_number());
    IExec->MutexRelease(IExec, r.mutex);
  }
  t_found = {base, changes, rec};
  return rec;
}

}  // namespace

extern "C" {

int rt_task_register(Interface *self, const TagItem *tags) {
  Registry r;
  if (!registry(&r, true)) return 1;
  auto *rec = static_cast<task_record *>(rt_malloc(sizeof(task_record)));
  if (rec == nullptr) return 1;
  *rec = task_record{};
  const uintptr_t key = current_task_key();
  rec->task = reinterpret_cast<Task *>(key);
  rec->errno_ptr = &rec->own_errno;
  rec->opener_number = current_opener_number();

  IExec->MutexObtain(IExec, r.mutex);
  task_record *old = find_record(r, key, rec->opener_number);
  bool inserted = rt_int_table_insert(r.table, key, rec) != nullptr;
  // A second registration replaces the first rather than hiding behind it.
  if (inserted && old != nullptr) rt_int_table_remove_value(r.table, key, old);
  rt_task_registry_changed();
  IExec->MutexRelease(IExec, r.mutex);
  if (!inserted) {
    rt_free(rec);
    return 1;
  }
  if (old != nullptr) retire(old);
  return apply_tags(rec, self, tags);
}

int rt_task_register_va(Interface *self, va_list ap) {
  TagItem *tags = tags_from(ap);
  if (tags == nullptr) return 1;
  int result = rt_task_register(self, tags);
  rt_free(tags);
  return result;
}

void rt_task_unregister(void) {
  Registry r;
  if (!registry(&r, false)) return;
  const uintptr_t key = current_task_key();
  IExec->MutexObtain(IExec, r.mutex);
  task_record *rec = find_record(r, key, current_opener_number());
  if (rec != nullptr) rt_int_table_remove_value(r.table, key, rec);
  rt_task_registry_changed();
  IExec->MutexRelease(IExec, r.mutex);
  if (rec != nullptr) retire(rec);
}

void rt_task_registry_changed(void) { __atomic_add_fetch(&g_changes, 1, __ATOMIC_RELEASE); }

task_record *rt_current_task_record(void) {
  const uintptr_t base = krvn::data::current_base();
  // Read before the look-up: a change after it makes the next call look
  // again.
  const uint32_t changes = __atomic_load_n(&g_changes, __ATOMIC_ACQUIRE);
  const krvn::tasks::Found &found = t_found;
  if (found.base == base && found.changes == changes) return found.record;
  return look_up_record(base, changes);
}

void rt_set_errno(int32_t value) {
  if (task_record *rec = rt_current_task_record()) *rec->errno_ptr = value;
}

int32_t rt_get_errno(void) {
  task_record *rec = rt_current_task_record();
  return rec != nullptr ? *rec->errno_ptr : -1;
}

void rt_set_toolkit_errno(int32_t value) {
  if (task_record *rec = rt_current_task_record()) rec->toolkit_errno = value;
}

void rt_keep_task_errno(void) {
  if (task_record *rec = rt_current_task_record()) rec->toolkit_errno = *rec->errno_ptr;
}

int32_t rt_get_toolkit_errno(void) {
  task_record *rec = rt_current_task_record();
  return rec != nullptr ? rec->toolkit_errno : -1;
}

Interface *rt_task_main_iface(void) {
  task_record *rec = rt_current_task_record();
  return rec != nullptr ? rec->main_iface : nullptr;
}

Interface *rt_get_socket_iface(void) {
  task_record *rec = rt_current_task_record();
  if (rec == nullptr) return nullptr;
  if (!rec->socket_setup_done) rt_socket_setup(rec);
  return rt_task_socket_iface(rec);
}

}  // extern "C"
