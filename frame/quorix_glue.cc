// The library file's frame: resident tag, creation tags, the init routine,
// Open/Close/Expunge of the manager interface and the set-up and tear-down
// of one opener.
#include <cstdlib>
#include <utility>

#include "frame/library.h"
#include "runtime/opener_globals.h"
#include "frame/interface_main.h"
#include "runtime/shared_state.h"
#include "frame/slot_entry.h"
#include "runtime/sockets.h"
#include "runtime/task_record.h"
#include "runtime/task_registry.h"
#include "include/internal/toolkit_hooks.h"
#include "platform/dos/dos.h"

// These exist once per opener. KRVN_G reaches them through the data base that a Scope installs, so
// code that uses them must run inside one. frame_opener_setup fills them in.
KRVN_GLOBAL(, struct rt_library_base *, rt_master_base, nullptr);
KRVN_GLOBAL(, struct rt_library_base *, rt_opener_base, nullptr);
KRVN_GLOBAL(, struct Library *, UtilityBase, nullptr);
KRVN_GLOBAL(, struct UtilityIFace *, IUtility, nullptr);
KRVN_GLOBAL(, struct Library *, IntuitionBase, nullptr);
KRVN_GLOBAL(, struct IntuitionIFace *, IIntuition, nullptr);

namespace {

// The cast relies on the Library node standing first in rt_library_base.
rt_library_base *fb(Library *lib) { return reinterpret_cast<rt_library_base *>(lib); }

// ---- manager interface "__library" ----

ULONG mgr_obtain(Interface *self) {
  return __atomic_add_fetch(&self->Data.RefCount, 1, __ATOMIC_SEQ_CST);
}
ULONG mgr_release(Interface *self) {
  return __atomic_sub_fetch(&self->Data.RefCount, 1, __ATOMIC_SEQ_CST);
}

// Position decides the meaning: entries 0 and 1 count references, 4 to 6 are open, close and
// expunge. The null entries must stay to keep the later ones in place.
const APTR kManagerVectors[] = {
    reinterpret_cast<APTR>(&mgr_obtain),       reinterpret_cast<APTR>(&mgr_release),
    nullptr,                                   nullptr,
    reinterpret_cast<APTR>(&frame_lib_open),   reinterpret_cast<APTR>(&frame_lib_close),
    reinterpret_cast<APTR>(&frame_lib_expunge), nullptr,
    QX_VECTOR_END};

// An extension base has no open, close or expunge of its own: frame_ext_base_new and drop_ext_base
// govern its life.
const APTR kEmptyManagerVectors[] = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, QX_VECTOR_END};

const TagItem kManagerTags[] = {{MIT_Name, reinterpret_cast<QX_WORD>("__library")},
                                {MIT_VectorTable, reinterpret_cast<QX_WORD>(kManagerVectors)},
                                {MIT_Version, 1},
                                {TAG_END, 0}};
const TagItem kMainTags[] = {{MIT_Name, reinterpret_cast<QX_WORD>("main")},
                             {MIT_VectorTable, reinterpret_cast<QX_WORD>(frame_main_vectors)},
                             {MIT_Version, 1},
                             {TAG_END, 0}};
const TagItem kExtManagerTags[] = {{MIT_Name, reinterpret_cast<QX_WORD>("__library")},
                                   {MIT_VectorTable, reinterpret_cast<QX_WORD>(kEmptyManagerVectors)},
                                   {MIT_Version, 1},
                                   {TAG_END, 0}};

const TagItem *const kInterfaces[] = {kManagerTags, kMainTags, nullptr};
const TagItem *const kExtInterfaces[] = {kExtManagerTags, nullptr};

// Used for two kinds of base: the resident tag creates the master from these tags, and
// frame_lib_open creates every opener's base from them. Both therefore run frame_lib_init, which
// tells them apart by the segment list.
const TagItem kCreationTags[] = {
    {CLT_DataSize, sizeof(rt_library_base)},
    {CLT_InitFunc, reinterpret_cast<QX_WORD>(&frame_lib_init)},
    {CLT_Interfaces, reinterpret_cast<QX_WORD>(kInterfaces)},
    {CLT_Vector68K, reinterpret_cast<QX_WORD>(&frame_68k_opener_vectors)},
    {TAG_END, 0}};

// There is no init function and no "main" here; frame_ext_base_new adds the opener's "main"
// afterwards.
const TagItem kExtCreationTags[] = {
    {CLT_DataSize, sizeof(rt_library_base)},
    {CLT_Interfaces, reinterpret_cast<QX_WORD>(kExtInterfaces)},
    {CLT_Vector68K, reinterpret_cast<QX_WORD>(&frame_68k_ext_vectors)},
    {CLT_NoLegacyIFace, 1},
    {TAG_END, 0}};

const char kName[] = QUORIX_LIB_NAME;

}  // namespace

// The version string of the file; the library node shows it without "$VER: ".
extern "C" __attribute__((used)) const char frame_version_string[] =
    "$VER: " QUORIX_LIB_IDSTRING;

// The second and third fields are the tag's own address and the address just past it. Adding 6 to
// the version string skips the six characters of "$VER: ".
extern "C" __attribute__((used)) const struct Resident frame_resident = {
    RTC_MATCHWORD,
    &frame_resident,
    const_cast<Resident *>(&frame_resident + 1),
    RTF_AUTOINIT | RTF_NATIVE,
    QUORIX_LIB_VERSION,
    NT_LIBRARY,
    0,
    kName,
    frame_version_string + 6,
    kCreationTags};

namespace {

// The caller owns the reference it gets and must drop it.
APTR obtain_iface(Library *lib, const char *name, ULONG version) {
  return IExec->GetInterface(IExec, lib, name, version, nullptr);
}

// The "main" interface exec made for a base; the pointer lives as long as the base.
Interface *main_of(Library *lib) {
  Interface *main = IExec->GetInterface(IExec, lib, "main", 1, nullptr);
  if (main != nullptr) IExec->DropInterface(IExec, main);
  return main;
}

// The registry allocates through this: the table hangs off the master and is used on behalf of all
// openers, so its memory is shared.
void *shared_alloc(size_t size) {
  TagItem tags[] = {{AVT_Type, MEMF_SHARED}, {TAG_END, 0}};
  return IExec->AllocVecTags(IExec, static_cast<ULONG>(size), tags);
}
void shared_free(void *memory) { IExec->FreeVec(IExec, memory); }

APTR new_mutex() { return IExec->AllocSysObject(IExec, ASOT_MUTEX, nullptr); }
void free_mutex(APTR m) {
  if (m != nullptr) IExec->FreeSysObject(IExec, ASOT_MUTEX, m);
}

// The interface goes before its library. Either may be null after a half-finished set-up, and both
// end as null, so a second call does nothing.
void close_system_lib(Library **base, Interface **iface) {
  if (*iface != nullptr) IExec->DropInterface(IExec, *iface);
  if (*base != nullptr) IExec->CloseLibrary(IExec, *base);
  *iface = nullptr;
  *base = nullptr;
}

// The drop has to come before the deletion, because "main" is looked up through the extension base
// itself.
void drop_ext_base(Library *ext) {
  if (ext == nullptr) return;
  if (Interface *main = main_of(ext)) IExec->DropInterface(IExec, main);  // the reference taken at creation
  IExec->DeleteLibrary(IExec, ext);
}

// Table walk callback: arg holds the master and the number of the opener that is leaving. Entries
// are removed while the walk is running, so the walk must tolerate losing the entry it is
// visiting.
void purge_records_of(uintptr_t, void *value, void *arg) {
  auto *rec = static_cast<task_record *>(value);
  auto *ctx = static_cast<std::pair<rt_library_base *, uint32_t> *>(arg);
  if (rec->opener_number != ctx->second) return;
  rt_int_table_remove_value(ctx->first->registry, reinterpret_cast<uintptr_t>(rec->task), rec);
  // The task may go on using its socket library: its late error numbers
  // must land in memory that stays, not in the record's freed storage.
  rt_socket_redirect_errno(rec, &ctx->first->errno_fallback);
  // Last, because the removal and the redirection above still read the record.
  rt_task_record_release(rec);
}

}  // namespace

extern "C" {

// Runs once with a segment list, for the master, and again without one for each opener's base.
// Only the master run opens the system libraries and sets the shared globals.
Library *frame_lib_init(Library *base, APTR seglist, ExecIFace *iexec) {
  rt_library_base *b = fb(base);
  base->lib_Node.ln_Type = NT_LIBRARY;
  base->lib_Node.ln_Pri = 0;
  base->lib_Node.ln_Name = kName;
  base->lib_Flags = LIBF_SUMUSED | LIBF_CHANGED;
  base->lib_Version = QUORIX_LIB_VERSION;
  base->lib_Revision = QUORIX_LIB_REVISION;
  base->lib_IdString = frame_version_string + 6;
  if (seglist == nullptr) return base;  // an opener or extension base: the node is all

  IExec = iexec;
  SysBase = iexec->Data.LibBase;
  Library *elf_base = nullptr;
  DOSBase = iexec->OpenLibrary(iexec, "dos.library", 52);
  if (DOSBase != nullptr) IDOS = static_cast<DOSIFace *>(obtain_iface(DOSBase, "main", 1));
  // From here each step runs only if the one before succeeded, so a failure falls through to the
  // test at the end. The tests read fields that a skipped step never wrote, so the base must start
  // out zeroed.
  if (IDOS != nullptr) b->base_mutex = new_mutex();
  if (b->base_mutex != nullptr) elf_base = iexec->OpenLibrary(iexec, "elf.library", 52);
  if (elf_base != nullptr) b->elf_iface = static_cast<ElfIFace *>(obtain_iface(elf_base, "main", 1));
  APTR file = nullptr;
  if (b->elf_iface != nullptr) {
    TagItem q[] = {{GSLI_ElfHandle, reinterpret_cast<QX_WORD>(&file)}, {TAG_END, 0}};
    IDOS->GetSegListInfo(IDOS, seglist, q);
  }
  if (file != nullptr) {
    // True from 53.35 on: 53.34 gives false, 54.0 gives true.
    bool recent = elf_base->lib_Version > 53 ||
                  (elf_base->lib_Version == 53 && elf_base->lib_Revision > 34);
    TagItem o[] = {{OET_ElfHandle, reinterpret_cast<QX_WORD>(file)},
                   {OET_ReadOnlyCopy, recent ? 1u : 0u},
                   {TAG_END, 0}};
    b->elf_handle = b->elf_iface->OpenElf(b->elf_iface, o);
  }
  if (b->elf_handle != nullptr) {
    // The master points to itself; frame_lib_expunge recognises it by that.
    b->master = b;
    b->seglist = seglist;
    b->registry = rt_int_table_new(7, shared_alloc, shared_free);
    b->opener_counter = 0;
  }
  if (b->registry != nullptr) b->registry_mutex = new_mutex();
  // This mutex is the last link of the chain, so having it proves that every earlier step
  // succeeded.
  if (b->registry_mutex != nullptr) return base;

  // Undo in reverse order.
  rt_int_table_free(b->registry);
  if (b->elf_handle != nullptr) {
    TagItem c[] = {{CET_ReClose, 1}, {TAG_END, 0}};
    b->elf_iface->CloseElf(b->elf_iface, b->elf_handle, c);
  }
  if (b->elf_iface != nullptr) iexec->DropInterface(iexec, reinterpret_cast<Interface *>(b->elf_iface));
  if (elf_base != nullptr) iexec->CloseLibrary(iexec, elf_base);
  free_mutex(b->base_mutex);
  if (IDOS != nullptr) iexec->DropInterface(iexec, reinterpret_cast<Interface *>(IDOS));
  if (DOSBase != nullptr) iexec->CloseLibrary(iexec, DOSBase);
  IDOS = nullptr;
  DOSBase = nullptr;
  iexec->DeleteLibrary(iexec, base);
  return nullptr;
}

// Each open builds a base of its own, with its own extension base and data segment copy, and
// returns that instead of the master. A null result means that nothing of the attempt is left.
Library *frame_lib_open(Interface *manager, ULONG) {
  rt_library_base *master = fb(manager->Data.LibBase)->master;
  // A new open cancels an expunge that was put off.
  master->lib.lib_Flags &= static_cast<UBYTE>(~LIBF_DELEXP);
  // A temporary count keeps frame_lib_expunge from removing the master while this call waits or
  // works. Starting from 0, the count is 1 here, 2 after success and 1 on return; after a failure
  // it is back at 0.
  ++master->lib.lib_OpenCnt;
  IExec->MutexObtain(IExec, master->base_mutex);

  rt_library_base *b = fb(IExec->CreateLibrary(IExec, kCreationTags));
  Interface *main = nullptr;
  QX_WORD offset = 0;
  bool ok = b != nullptr;
  if (ok) {
    b->master = master;
    // 0 marks a base without a number; frame_opener_setup hands out numbers from 1.
    b->opener_number = 0;
    b->base_mutex = new_mutex();
    ok = b->base_mutex != nullptr;
  }
  if (ok) ok = (b->ext_base = frame_ext_base_new(b)) != nullptr;
  if (ok) ok = (b->data_copy = master->elf_iface->CopyDataSegment(master->elf_iface, master->elf_handle, &offset)) != nullptr;
  if (ok) ok = (main = main_of(&b->lib)) != nullptr;
  if (ok) {
    b->lib.lib_OpenCnt = 1;
    // Slot entries take their data base from this pointer. It is the copy's start plus the offset
    // that CopyDataSegment reported, while data_copy keeps the plain start, which
    // FreeDataSegmentCopy needs.
    main->Data.EnvironmentPointer =
        reinterpret_cast<APTR>(reinterpret_cast<QX_WORD>(b->data_copy) + offset);
    ok = frame_opener_setup(main, b) == 0;
  }
  if (ok) {
    // This count stands for the opener and is taken back in frame_lib_close.
    ++master->lib.lib_OpenCnt;
  } else if (b != nullptr) {
    // One clean-up path for every failed step.
    if (b->data_copy != nullptr) master->elf_iface->FreeDataSegmentCopy(master->elf_iface, master->elf_handle, b->data_copy);
    // A failed frame_opener_setup has already undone its own work, so only the pieces made in this
    // function remain.
    drop_ext_base(b->ext_base);
    free_mutex(b->base_mutex);
    IExec->DeleteLibrary(IExec, &b->lib);
    b = nullptr;
  }
  IExec->MutexRelease(IExec, master->base_mutex);
  // Dropped only after the mutex is released: at zero the master, and the mutex with it, may be
  // removed.
  --master->lib.lib_OpenCnt;
  return b != nullptr ? &b->lib : nullptr;
}

Library *frame_ext_base_new(rt_library_base *opener) {
  Library *ext = IExec->CreateLibrary(IExec, kExtCreationTags);
  if (ext == nullptr) return nullptr;
  // 68k callers of the extension table reach the opener's own interface.
  auto *main = static_cast<Interface *>(obtain_iface(&opener->lib, "main", 1));
  if (main == nullptr) {
    IExec->DeleteLibrary(IExec, ext);
    return nullptr;
  }
  IExec->AddInterface(IExec, ext, main);
  return ext;
}

// Returns 0 on success and 1 on failure. Once rt_runtime_init has succeeded, every failure goes
// through frame_opener_teardown, so the caller must not tear down again.
int frame_opener_setup(Interface *main, rt_library_base *opener) {
  // Without this scope the KRVN_G lines below would have no opener's copy to write to.
  krvn::data::Scope scope(frame::slot::env_of(main));
  KRVN_G(rt_opener_base) = opener;
  KRVN_G(rt_master_base) = opener->master;
  if (rt_runtime_init() == 0) return 1;
  rt_library_base *master = opener->master;
  IExec->MutexObtain(IExec, master->registry_mutex);
  // Numbered under the registry mutex so that two openers cannot get the same value, and before
  // any step whose failure calls the teardown, which finds task records by this number.
  opener->opener_number = ++master->opener_counter;
  IExec->MutexRelease(IExec, master->registry_mutex);
  if (krvn_threads_init() == 0) {
    frame_opener_teardown(main, opener);
    return 1;
  }
  KRVN_G(IntuitionBase) = IExec->OpenLibrary(IExec, "intuition.library", 50);
  if (KRVN_G(IntuitionBase) != nullptr)
    KRVN_G(IIntuition) = static_cast<IntuitionIFace *>(obtain_iface(KRVN_G(IntuitionBase), "main", 1));
  if (KRVN_G(IIntuition) != nullptr) KRVN_G(UtilityBase) = IExec->OpenLibrary(IExec, "utility.library", 50);
  if (KRVN_G(UtilityBase) != nullptr)
    KRVN_G(IUtility) = static_cast<UtilityIFace *>(obtain_iface(KRVN_G(UtilityBase), "main", 1));
  // The chain above ends with IUtility, so this one test catches a failure of any of the four
  // steps.
  if (KRVN_G(IUtility) == nullptr) {
    frame_opener_teardown(main, opener);
    return 1;
  }
  return 0;
}

// Serves both frame_lib_close and a set-up that failed half way, so it copes with system libraries
// that were never opened.
void frame_opener_teardown(Interface *main, rt_library_base *opener) {
  // The close call comes through the manager interface, which installs no data base, so it is done
  // here.
  krvn::data::Scope scope(frame::slot::env_of(main));
  KORVANE_cleanup();
  krvn_threads_fini();
  rt_library_base *master = opener->master;
  if (master->registry != nullptr) {
    IExec->MutexObtain(IExec, master->registry_mutex);
    std::pair<rt_library_base *, uint32_t> ctx{master, opener->opener_number};
    // The mutex is held over the whole walk, since other openers' tasks share this table.
    rt_int_table_walk(master->registry, purge_records_of, &ctx);
    rt_task_registry_changed();
    IExec->MutexRelease(IExec, master->registry_mutex);
  }
  close_system_lib(&KRVN_G(UtilityBase), reinterpret_cast<Interface **>(&KRVN_G(IUtility)));
  close_system_lib(&KRVN_G(IntuitionBase), reinterpret_cast<Interface **>(&KRVN_G(IIntuition)));
  rt_runtime_exit();
}

APTR frame_lib_close(Interface *manager) {
  rt_library_base *b = fb(manager->Data.LibBase);
  // Taking and releasing the mutex waits until a present holder has let go; it is freed further
  // down.
  IExec->MutexObtain(IExec, b->base_mutex);
  IExec->MutexRelease(IExec, b->base_mutex);
  if (--b->lib.lib_OpenCnt != 0) return nullptr;
  rt_library_base *master = b->master;
  // Remembered now because an open that comes during the teardown clears the flag.
  bool delayed = (master->lib.lib_Flags & LIBF_DELEXP) != 0;
  free_mutex(b->base_mutex);
  b->base_mutex = nullptr;
  // The extension base holds a reference to this base's "main", so it goes before the base does.
  drop_ext_base(b->ext_base);
  b->ext_base = nullptr;
  Interface *main = main_of(&b->lib);
  if (main != nullptr) frame_opener_teardown(main, b);
  // Only after the teardown, which still works on the globals inside this copy.
  master->elf_iface->FreeDataSegmentCopy(master->elf_iface, master->elf_handle, b->data_copy);
  b->data_copy = nullptr;
  IExec->DeleteLibrary(IExec, &b->lib);
  --master->lib.lib_OpenCnt;
  if (!delayed) return nullptr;
  // An expunge put off earlier is carried out by the last close, which then returns the segment
  // list. With openers left, the request is noted again.
  if (master->lib.lib_OpenCnt == 0) return frame_lib_remove(master);
  master->lib.lib_Flags |= LIBF_DELEXP;
  return nullptr;
}

// Removal needs the master itself with no openers. In any other case, also when called on an
// opener's base, the request is only noted on the master and null says that nothing can be
// unloaded yet.
APTR frame_lib_expunge(Interface *manager) {
  rt_library_base *b = fb(manager->Data.LibBase);
  rt_library_base *master = b->master;
  if (master == b && master->lib.lib_OpenCnt == 0) return frame_lib_remove(master);
  master->lib.lib_Flags |= LIBF_DELEXP;
  return nullptr;
}

APTR frame_lib_remove(rt_library_base *master) {
  ExecIFace *iexec = IExec;
  TagItem c[] = {{CET_ReClose, 1}, {TAG_END, 0}};
  master->elf_iface->CloseElf(master->elf_iface, master->elf_handle, c);
  // Read before the interface is dropped: the base was kept only in a local of frame_lib_init.
  Library *elf_base = master->elf_iface->Data.LibBase;
  iexec->DropInterface(iexec, reinterpret_cast<Interface *>(master->elf_iface));
  iexec->CloseLibrary(iexec, elf_base);
  free_mutex(master->base_mutex);
  iexec->RemoveLibrary(iexec, &master->lib);
  rt_int_table_free(master->registry);
  rt_task_registry_changed();
  free_mutex(master->registry_mutex);
  iexec->DropInterface(iexec, reinterpret_cast<Interface *>(IDOS));
  iexec->CloseLibrary(iexec, DOSBase);
  IDOS = nullptr;
  DOSBase = nullptr;
  // Saved before DeleteLibrary frees the base that holds it.
  APTR seglist = master->seglist;
  iexec->DeleteLibrary(iexec, &master->lib);
  return seglist;
}

}  // extern "C"
