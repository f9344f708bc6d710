// Libraries and interfaces: creation from tag lists, the library list,
// in-process system libraries and library files loaded from the library folder.
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common/fault.h"
#include "platform/common/system_libs.h"
#include "platform/exec/exec_control.h"
#include "platform/exec/exec_internal.h"

namespace qx_exec {

// Creates library bases from tag lists and opens, closes and removes libraries by name. An open
// looks in the table of system libraries, then in the list of added bases, and last loads a file
// whose resident tag supplies the creation tags. System libraries merely count their opens; the
// others do the work in their own "__library" interface. The list lock is held around those calls
// and is recursive, so a library may open another from inside them. A segment list returned by
// close or expunge means the file can be unloaded.
struct LibPriv {
  std::vector<Interface *> owned;    // interfaces made from the creation tags
  // Not freed by delete_library, unlike the owned ones, so they have to outlive this base or be
  // static.
  std::vector<Interface *> aliases;  // interfaces of other bases made reachable here
  const Qx68kVectors *vec68k = nullptr;
  APTR seglist = nullptr;
  bool listed = false;
  bool system = false;
  size_t data_size = 0;
};

namespace {

// The private header sits in front of the base, as the real system keeps the
// vectors in front of it; the base record itself is what the caller sees.
struct Block {
  LibPriv *priv;
  // The alignment puts the base 16 bytes into the record, with 4-byte and 8-byte pointers alike.
  // priv_of steps back by the same offset.
  alignas(16) unsigned char base[1];
};

// Valid only for a base from create_raw. A static base such as exec's own has no header in front
// of it.
LibPriv *priv_of(Library *lib) {
  auto *raw = reinterpret_cast<unsigned char *>(lib) - offsetof(Block, base);
  return reinterpret_cast<Block *>(raw)->priv;
}

// Held for the life of the process, as the system's library list is: never
// destroyed, so what it lists stays reachable at exit.
std::recursive_mutex &g_list_lock = *new std::recursive_mutex;
std::vector<Library *> &g_list = *new std::vector<Library *>;
// Empty means not chosen yet; the next file load then fills it from the environment or with
// "libs".
std::string &g_libs_dir = *new std::string;

}  // namespace

std::recursive_mutex &library_list_lock() { return g_list_lock; }

namespace {

// The base stays null until the library is first opened.
struct SystemEntry {
  QxSystemLib info;
  Library *base;
};

std::vector<SystemEntry> &system_table() {
  static std::vector<SystemEntry> &table = *new std::vector<SystemEntry>{
      {{"dos.library", 54, 30, qx_dos_main_iface}, nullptr},
      {{"elf.library", 53, 35, qx_elf_main_iface}, nullptr},
      {{"utility.library", 54, 3, qx_utility_main_iface}, nullptr},
      {{"intuition.library", 54, 6, qx_intuition_main_iface}, nullptr},
      {{"requester.class", 53, 23, qx_requester_main_iface}, nullptr},
      {{"locale.library", 54, 2, qx_locale_main_iface}, nullptr},
      {{"timezone.library", 53, 4, qx_timezone_main_iface}, nullptr},
      {{"bsdsocket.library", 4, 7, qx_bsdsocket_main_iface}, nullptr},
  };
  return table;
}


// Counts the table's entries up to QX_VECTOR_END, then allocates the record and its vectors as one
// piece: three functions give n = 3 and room for three pointers behind the Interface. The vectors
// are copied, but the name is kept as a pointer and must stay valid as long as the interface.
Interface *make_interface(Library *lib, const TagItem *tags) {
  const char *name = reinterpret_cast<const char *>(tag_data(tags, MIT_Name, 0));
  auto *table = reinterpret_cast<const APTR *>(tag_data(tags, MIT_VectorTable, 0));
  ULONG n = 0;
  if (table != nullptr)
    while (table[n] != QX_VECTOR_END) ++n;
  auto *iface = static_cast<Interface *>(std::calloc(1, sizeof(Interface) + n * sizeof(APTR)));
  if (iface == nullptr) return nullptr;
  iface->Data.LibBase = lib;
  iface->Data.Name = name;
  iface->Data.Version = static_cast<ULONG>(tag_data(tags, MIT_Version, 1));
  iface->Data.NumVectors = n;
  for (ULONG i = 0; i < n; ++i) qx_iface_vectors(iface)[i] = table[i];
  ++live_objects;
  return iface;
}

// Owned interfaces are searched before aliases and the first match wins, so an alias cannot hide
// an owned interface of the same name.
Interface *find_iface(Library *lib, const char *name) {
  LibPriv *p = priv_of(lib);
  for (Interface *i : p->owned)
    if (i->Data.Name != nullptr && std::strcmp(i->Data.Name, name) == 0) return i;
  for (Interface *i : p->aliases)
    if (i->Data.Name != nullptr && std::strcmp(i->Data.Name, name) == 0) return i;
  return nullptr;
}

// The caller holds the list lock, which keeps two opens from creating the same base twice.
Library *system_base(SystemEntry &e) {
  if (e.base == nullptr) {
    Interface *main = e.info.main_iface();
    TagItem none[] = {{TAG_END, 0}};
    Library *lib = create_raw(qx_exec_iface(), none);
    lib->lib_Node.ln_Name = e.info.name;
    lib->lib_Node.ln_Type = NT_LIBRARY;
    lib->lib_Version = e.info.version;
    lib->lib_Revision = e.info.revision;
    // From here on close_library only lowers the open count, and rem_library refuses the base.
    priv_of(lib)->system = true;
    priv_of(lib)->aliases.push_back(main);
    main->Data.LibBase = lib;
    --live_objects;  // lives for the whole process
    e.base = lib;
  }
  return e.base;
}

// Searching the loaded file for its resident tag reads whole segments,
// padding included, so the address checker must not watch it.
__attribute__((no_sanitize_address)) const Resident *scan_segment(const unsigned char *p,
                                                                   size_t len) {
  // The bound keeps a whole Resident inside the segment; a segment shorter than that is not read
  // at all.
  for (size_t off = 0; off + sizeof(Resident) <= len; off += alignof(Resident)) {
    auto *r = reinterpret_cast<const Resident *>(p + off);
    // The match word alone could occur by chance. A real tag also holds its own address, which
    // rules out stray data.
    if (r->rt_MatchWord == RTC_MATCHWORD && r->rt_MatchTag == r) return r;
  }
  return nullptr;
}

struct ScanState {
  QX_WORD bias;
  const Resident *found;
};

int scan_object(struct dl_phdr_info *info, size_t, void *arg) {
  auto *st = static_cast<ScanState *>(arg);
  // The load bias picks out the one object just opened. Returning 0 lets the walk go on to the
  // next object, and the non-zero result below ends it.
  if (info->dlpi_addr != st->bias || st->found != nullptr) return 0;
  for (int i = 0; i < info->dlpi_phnum && st->found == nullptr; ++i) {
    const auto &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_R) == 0) continue;
    st->found = scan_segment(reinterpret_cast<const unsigned char *>(info->dlpi_addr + ph.p_vaddr),
                             ph.p_memsz);
  }
  return st->found != nullptr ? 1 : 0;
}

// Neither the library's code nor its data may be used after this, so it runs only once close or
// expunge has returned, or after a failed creation.
void unload(APTR seglist) {
  auto *seg = static_cast<QxSegList *>(seglist);
  dlclose(seg->dl);
  std::free(seg);
  --live_objects;
}

Library *load_library_file(const char *name) {
  if (g_libs_dir.empty()) {
    const char *env = std::getenv("QUORIX_LIBS");
    g_libs_dir = env != nullptr ? env : "libs";
  }
  std::string path = g_libs_dir + "/" + name;
  // Binding everything now makes a missing symbol fail here, where it becomes a null result, and
  // not later in the middle of a call.
  void *dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) return nullptr;
  struct link_map *lm = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || lm == nullptr) {
    dlclose(dl);
    return nullptr;
  }
  ScanState st{static_cast<QX_WORD>(lm->l_addr), nullptr};
  dl_iterate_phdr(scan_object, &st);
  // Without the auto-init flag rt_Init cannot be taken as a tag list, which is how it is used
  // below.
  if (st.found == nullptr || (st.found->rt_Flags & RTF_AUTOINIT) == 0) {
    dlclose(dl);
    return nullptr;
  }
  auto *seg = static_cast<QxSegList *>(std::calloc(1, sizeof(QxSegList)));
  seg->dl = dl;
  std::snprintf(seg->path, sizeof seg->path, "%s", path.c_str());
  seg->load_bias = static_cast<QX_WORD>(lm->l_addr);
  ++live_objects;
  // TAG_MORE continues in the library's own tag list, so this array needs no TAG_END.
  TagItem tags[] = {{CLT_Seglist, reinterpret_cast<QX_WORD>(seg)},
                    {TAG_MORE, reinterpret_cast<QX_WORD>(st.found->rt_Init)}};
  Library *master = create_library(qx_exec_iface(), tags);
  if (master == nullptr) {
    unload(seg);
    return nullptr;
  }
  // Listed only after creation succeeded, so a failed library is never found by name.
  add_library(qx_exec_iface(), master);
  return master;
}

Interface *manager_of(Library *lib) { return find_iface(lib, "__library"); }

}  // namespace

Interface *standard_iface(Library *lib, const char *name) { return find_iface(lib, name); }

const Qx68kVectors *vectors_68k(Library *lib) { return priv_of(lib)->vec68k; }

// System libraries and devices call create_raw directly, so an injected failure here does not
// reach them.
Library *create_library(ExecIFace *iexec, const TagItem *tags) {
  if (qx_fault_hit("exec.CreateLibrary")) return nullptr;
  return create_raw(iexec, tags);
}

Library *create_raw(ExecIFace *iexec, const TagItem *tags) {
  size_t size = tag_data(tags, CLT_DataSize, sizeof(Library));
  if (size < sizeof(Library)) size = sizeof(Library);
  auto *blk = static_cast<Block *>(std::calloc(1, offsetof(Block, base) + size));
  if (blk == nullptr) return nullptr;
  // Allocated apart from the block because its vectors need a constructor and destructor, which
  // calloc and free do not run.
  blk->priv = new LibPriv;
  auto *lib = reinterpret_cast<Library *>(blk->base);
  LibPriv *p = blk->priv;
  p->data_size = size;
  p->vec68k = reinterpret_cast<const Qx68kVectors *>(tag_data(tags, CLT_Vector68K, 0));
  p->seglist = reinterpret_cast<APTR>(tag_data(tags, CLT_Seglist, 0));
  ++live_objects;
  auto *lists = reinterpret_cast<const TagItem *const *>(tag_data(tags, CLT_Interfaces, 0));
  for (size_t i = 0; lists != nullptr && lists[i] != nullptr; ++i) {
    Interface *iface = make_interface(lib, lists[i]);
    // The interfaces made so far are already in the owned list, so deleting the base frees them
    // too.
    if (iface == nullptr) {
      delete_library(iexec, lib);
      return nullptr;
    }
    p->owned.push_back(iface);
  }
  // Runs last, when the interfaces can already be looked up. Whatever it returns, null included,
  // is the result of the creation.
  auto init = reinterpret_cast<QxLibInitFunc>(tag_data(tags, CLT_InitFunc, 0));
  if (init != nullptr) return init(lib, p->seglist, iexec);  // a failing init deletes the base
  return lib;
}

// Does not touch the library list. A listed base must go through remove_library first, or the list
// keeps a pointer to freed memory.
void delete_library(ExecIFace *, Library *lib) {
  if (lib == nullptr) return;
  LibPriv *p = priv_of(lib);
  for (Interface *i : p->owned) {
    std::free(i);
    --live_objects;
  }
  auto *raw = reinterpret_cast<unsigned char *>(lib) - offsetof(Block, base);
  delete p;
  std::free(raw);
  --live_objects;
}

void add_library(ExecIFace *, Library *lib) {
  std::lock_guard<std::recursive_mutex> g(g_list_lock);
  g_list.push_back(lib);
  priv_of(lib)->listed = true;
}

void remove_library(ExecIFace *, Library *lib) {
  std::lock_guard<std::recursive_mutex> g(g_list_lock);
  for (auto it = g_list.begin(); it != g_list.end(); ++it)
    if (*it == lib) {
      g_list.erase(it);
      break;
    }
  priv_of(lib)->listed = false;
}

void add_interface(ExecIFace *, Library *lib, Interface *iface) {
  priv_of(lib)->aliases.push_back(iface);
}

Library *open_library(ExecIFace *, CONST_STRPTR name, ULONG version) {
  if (name == nullptr || !qx_library_present(name)) return nullptr;
  if (qx_fault_hit("exec.OpenLibrary")) return nullptr;
  std::lock_guard<std::recursive_mutex> g(g_list_lock);
  for (SystemEntry &e : system_table()) {
    if (std::strcmp(e.info.name, name) != 0) continue;
    // A system name never falls through to a file: elf.library is version 53, so asking for 54
    // gives null at once.
    if (version > e.info.version) return nullptr;
    Library *lib = system_base(e);
    ++lib->lib_OpenCnt;
    return lib;
  }
  Library *master = nullptr;
  // Bases without a name are passed over. The loop does not stop at a match, so of two equal names
  // the one added last is used.
  for (Library *l : g_list)
    if (l->lib_Node.ln_Name != nullptr && std::strcmp(l->lib_Node.ln_Name, name) == 0) master = l;
  if (master == nullptr) master = load_library_file(name);
  // A library just loaded but too old stays listed, so a later open finds it without loading the
  // file again.
  if (master == nullptr || version > master->lib_Version) return nullptr;
  Interface *mgr = manager_of(master);
  // Open is vector 4, so at least five must exist. The base it returns is what the caller gets,
  // and it need not be the master.
  if (mgr == nullptr || mgr->Data.NumVectors < 5) return nullptr;
  auto open = reinterpret_cast<Library *(*)(Interface *, ULONG)>(qx_iface_vectors(mgr)[4]);
  return open != nullptr ? open(mgr, version) : nullptr;
}

APTR close_library(ExecIFace *, Library *lib) {
  if (lib == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> g(g_list_lock);
  if (priv_of(lib)->system) {
    --lib->lib_OpenCnt;
    return nullptr;
  }
  Interface *mgr = manager_of(lib);
  if (mgr == nullptr || mgr->Data.NumVectors < 6) return nullptr;
  auto close = reinterpret_cast<APTR (*)(Interface *)>(qx_iface_vectors(mgr)[5]);
  APTR seg = close != nullptr ? close(mgr) : nullptr;
  // The segment list is freed here, so the returned pointer can only be tested for null.
  if (seg != nullptr) unload(seg);
  return seg;
}

APTR rem_library(ExecIFace *, Library *lib) {
  if (lib == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> g(g_list_lock);
  if (priv_of(lib)->system) return nullptr;
  Interface *mgr = manager_of(lib);
  // Expunge is vector 6, hence the minimum of seven.
  if (mgr == nullptr || mgr->Data.NumVectors < 7) return nullptr;
  auto expunge = reinterpret_cast<APTR (*)(Interface *)>(qx_iface_vectors(mgr)[6]);
  APTR seg = expunge != nullptr ? expunge(mgr) : nullptr;
  if (seg != nullptr) unload(seg);
  return seg;
}

Interface *get_interface(ExecIFace *, Library *lib, CONST_STRPTR name, ULONG version,
                         const TagItem *) {
  if (lib == nullptr || name == nullptr) return nullptr;
  if (qx_fault_hit("exec.GetInterface")) return nullptr;
  Interface *iface = find_iface(lib, name);
  if (iface == nullptr || iface->Data.Version < version) return nullptr;
  __atomic_add_fetch(&iface->Data.RefCount, 1, __ATOMIC_SEQ_CST);
  return iface;
}

// Only lowers the count, even to zero; the interface's memory goes when its base is deleted.
void drop_interface(ExecIFace *, Interface *iface) {
  if (iface != nullptr) __atomic_sub_fetch(&iface->Data.RefCount, 1, __ATOMIC_SEQ_CST);
}

}  // namespace qx_exec

extern "C" {

void qx_exec_set_libs_dir(const char *dir) {
  std::lock_guard<std::recursive_mutex> g(qx_exec::g_list_lock);
  // Null or an empty string returns to the default folder at the next load. Libraries already
  // listed are not affected.
  qx_exec::g_libs_dir = dir != nullptr ? dir : "";
}

ULONG qx_emul_vector_count(struct Library *base) {
  const Qx68kVectors *v = qx_exec::vectors_68k(base);
  return v != nullptr ? v->count : 0;
}

}  // extern "C"
