// Shared between the exec stand-in's files; not seen by anyone else.
#ifndef QUORIX_PLATFORM_EXEC_INTERNAL_H
#define QUORIX_PLATFORM_EXEC_INTERNAL_H

#include <atomic>
#include <mutex>

#include "platform/exec/exec.h"

namespace qx_exec {

// The objects alive other than pooled blocks, which each pool counts itself.
extern std::atomic<long> live_objects;

// Private header that exec keeps in front of every base it creates.
struct LibPriv;

// What the system's Forbid is to a library's Open, Close and Expunge: exec
// holds it around every call of them (exec_libraries.cc).
std::recursive_mutex &library_list_lock();

struct Interface *standard_iface(struct Library *lib, const char *name);
const Qx68kVectors *vectors_68k(struct Library *lib);

// Individual operations, wired into the interface by exec_iface.cc.
struct Library *open_library(ExecIFace *, CONST_STRPTR name, ULONG version);
APTR close_library(ExecIFace *, struct Library *lib);
APTR rem_library(ExecIFace *, struct Library *lib);
struct Interface *get_interface(ExecIFace *, struct Library *lib, CONST_STRPTR name,
                                ULONG version, const TagItem *tags);
void drop_interface(ExecIFace *, struct Interface *iface);
struct Library *create_library(ExecIFace *, const TagItem *tags);
struct Library *create_raw(ExecIFace *, const TagItem *tags);  // no failure injection
void delete_library(ExecIFace *, struct Library *lib);
void add_library(ExecIFace *, struct Library *lib);
void remove_library(ExecIFace *, struct Library *lib);
void add_interface(ExecIFace *, struct Library *lib, struct Interface *iface);

APTR alloc_sys_object(ExecIFace *, ULONG type, const TagItem *tags);
void free_sys_object(ExecIFace *, ULONG type, APTR object);
void mutex_obtain(ExecIFace *, APTR mutex);
BOOL mutex_attempt(ExecIFace *, APTR mutex);
void mutex_release(ExecIFace *, APTR mutex);
APTR alloc_pooled(ExecIFace *, APTR pool, ULONG size);
void free_pooled(ExecIFace *, APTR pool, APTR memory, ULONG size);
// Pools without their accounting and failure injection (exec_pool.cc,
// beside the pooled allocations); deletion returns the number of blocks
// that were still allocated.
APTR pool_create(const TagItem *tags);
long pool_delete(APTR pool);
// The blocks the living pools hold, which the live count adds to the other
// objects' (the pools count their own blocks).
long pooled_blocks();
APTR alloc_vec_tags(ExecIFace *, ULONG size, const TagItem *tags);
void free_vec(ExecIFace *, APTR memory);

struct Task *find_task(ExecIFace *, CONST_STRPTR name);
void get_cpu_info(ExecIFace *, const TagItem *tags);
BOOL is_native(ExecIFace *, const void *code);
QX_WORD emulate_tags(ExecIFace *, const void *code, const TagItem *tags);
BYTE open_device(ExecIFace *, CONST_STRPTR name, ULONG unit, IORequest *request, ULONG flags);
void close_device(ExecIFace *, IORequest *request);
BYTE do_io(ExecIFace *, IORequest *request);

// Tag helpers (exec reads tag lists itself, without utility.library).
const TagItem *find_tag(const TagItem *tags, Tag tag);
QX_WORD tag_data(const TagItem *tags, Tag tag, QX_WORD dflt);

}  // namespace qx_exec

#endif
