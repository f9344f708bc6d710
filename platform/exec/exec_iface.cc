// exec's own base and interface, and the tag readers it uses itself.
#include <cstdlib>
#include <cstring>

#include "platform/common/tags.h"
#include "platform/exec/exec_control.h"
#include "platform/exec/exec_internal.h"

namespace qx_exec {

// Holds exec's single static base and the interface table that leads callers to the functions of
// the other exec files. It also keeps the count of live objects that those files raise and lower,
// and reads tag lists for them.
std::atomic<long> live_objects{0};

const TagItem *find_tag(const TagItem *tags, Tag tag) { return qx_find_tag(tags, tag); }

// The default stands in only for a missing tag. A tag that is present with the value 0 yields 0,
// even where the default is 1.
QX_WORD tag_data(const TagItem *tags, Tag tag, QX_WORD dflt) {
  const TagItem *t = find_tag(tags, tag);
  return t != nullptr ? t->ti_Data : dflt;
}

namespace {

ULONG iface_obtain(ExecIFace *self) {
  return __atomic_add_fetch(&self->Data.RefCount, 1, __ATOMIC_SEQ_CST);
}
ULONG iface_release(ExecIFace *self) {
  return __atomic_sub_fetch(&self->Data.RefCount, 1, __ATOMIC_SEQ_CST);
}

Library g_exec_base = {
    {nullptr, nullptr, NT_LIBRARY, 0, "exec.library"}, LIBF_SUMUSED | LIBF_CHANGED, 0, 0, 0,
    54, 46, "exec 54.46 (quorix stand-in)", 0, 1};

// Filled by position, so the entries must keep the member order of ExecIFace. A swapped pair would
// send calls to the wrong function.
ExecIFace g_iexec = {
    {&g_exec_base, 1, 1, 0, "main", 0, nullptr},
    iface_obtain,
    iface_release,
    nullptr,
    nullptr,
    open_library,
    close_library,
    rem_library,
    get_interface,
    drop_interface,
    create_library,
    delete_library,
    add_library,
    remove_library,
    add_interface,
    alloc_sys_object,
    free_sys_object,
    mutex_obtain,
    mutex_attempt,
    mutex_release,
    alloc_pooled,
    free_pooled,
    alloc_vec_tags,
    free_vec,
    find_task,
    get_cpu_info,
    is_native,
    emulate_tags,
    open_device,
    close_device,
    do_io,
};

}  // namespace
}  // namespace qx_exec

extern "C" {

struct Library *qx_exec_base(void) { return &qx_exec::g_exec_base; }
struct ExecIFace *qx_exec_iface(void) { return &qx_exec::g_iexec; }

// Changes only the two numbers; the text in the base keeps saying 54.46.
void qx_exec_set_version(UWORD version, UWORD revision) {
  qx_exec::g_exec_base.lib_Version = version;
  qx_exec::g_exec_base.lib_Revision = revision;
}

long qx_exec_live_objects(void) { return qx_exec::live_objects.load() + qx_exec::pooled_blocks(); }

}  // extern "C"
