// The C-runtime layer of one opener: its memory pools made and deleted, the
// list of open C-runtime streams and the offset of local time from GMT.
#include "runtime/library_base.h"
#include "runtime/opener_globals.h"
#include "runtime/shared_state.h"
#include "platform/timezone/timezone.h"

KRVN_GLOBAL(, struct rt_state, rt_crt, {});

namespace {

void read_gmt_offset(rt_state &rt) {
  Library *tz_base = IExec->OpenLibrary(IExec, "timezone.library", 52);
  TimezoneIFace *itz = nullptr;
  if (tz_base != nullptr)
    itz = reinterpret_cast<TimezoneIFace *>(IExec->GetInterface(IExec, tz_base, "main", 1, nullptr));
  if (itz != nullptr) {
    LONG minutes = 0;
    TagItem q[] = {{TZA_UTCOffset, reinterpret_cast<QX_WORD>(&minutes)}, {TAG_END, 0}};
    itz->GetTimezoneAttrs(itz, q);
    rt.gmt_offset = minutes;
    IExec->DropInterface(IExec, reinterpret_cast<Interface *>(itz));
    IExec->CloseLibrary(IExec, tz_base);
    return;
  }
  if (tz_base != nullptr) IExec->CloseLibrary(IExec, tz_base);
  if (Locale *loc = rt.ilocale->OpenLocale(rt.ilocale, nullptr)) {
    rt.gmt_offset = loc->loc_GMTOffset;
    rt.ilocale->CloseLocale(rt.ilocale, loc);
  }
}

void close_locale_library(rt_state &rt) {
  if (rt.ilocale != nullptr) IExec->DropInterface(IExec, reinterpret_cast<Interface *>(rt.ilocale));
  if (rt.locale_base != nullptr) IExec->CloseLibrary(IExec, rt.locale_base);
  rt.ilocale = nullptr;
  rt.locale_base = nullptr;
}

}  // namespace

extern "C" {

int rt_runtime_init(void) {
  rt_state &rt = KRVN_G(rt_crt);
  // The name goes in after: an address in the initializer would make the
  // compiler keep the whole list as unnamed writable data of the library.
  TagItem pool_tags[] = {{ASOPOOL_MFlags, MEMF_SHARED},
                         {ASOPOOL_Puddle, RT_POOL_PUDDLE},
                         {ASOPOOL_Threshold, RT_POOL_THRESHOLD},
                         {ASOPOOL_Name, 0},
                         {ASOPOOL_Protected, 1},
                         {TAG_END, 0}};
  pool_tags[3].ti_Data = reinterpret_cast<QX_WORD>("Quorix");
  rt.pool = IExec->AllocSysObject(IExec, ASOT_MEMPOOL, pool_tags);
  rt.stream_list.lh_Head = reinterpret_cast<Node *>(&rt.stream_list.lh_Tail);
  rt.stream_list.lh_Tail = nullptr;
  rt.stream_list.lh_TailPred = reinterpret_cast<Node *>(&rt.stream_list.lh_Head);
  if (rt.pool != nullptr) rt.stream_mutex = IExec->AllocSysObject(IExec, ASOT_MUTEX, nullptr);
  if (rt.pool == nullptr || rt.stream_mutex == nullptr || rt_task_heaps_init() == 0) {
    close_locale_library(rt);
    if (rt.stream_mutex != nullptr) IExec->FreeSysObject(IExec, ASOT_MUTEX, rt.stream_mutex);
    if (rt.pool != nullptr) IExec->FreeSysObject(IExec, ASOT_MEMPOOL, rt.pool);
    rt.stream_mutex = nullptr;
    rt.pool = nullptr;
    return 0;
  }
  rt.locale_base = IExec->OpenLibrary(IExec, "locale.library", 50);
  if (rt.locale_base != nullptr)
    rt.ilocale = reinterpret_cast<LocaleIFace *>(IExec->GetInterface(IExec, rt.locale_base, "main", 1, nullptr));
  if (rt.ilocale == nullptr) return 1;  // no offset: local time is taken as GMT
  read_gmt_offset(rt);
  return 1;
}

void rt_runtime_exit(void) {
  rt_state &rt = KRVN_G(rt_crt);
  close_locale_library(rt);
  if (rt.stream_mutex != nullptr) IExec->FreeSysObject(IExec, ASOT_MUTEX, rt.stream_mutex);
  rt.stream_mutex = nullptr;
  rt_task_heaps_exit();
  if (rt.pool != nullptr) IExec->FreeSysObject(IExec, ASOT_MEMPOOL, rt.pool);
  rt.pool = nullptr;
}

}  // extern "C"
