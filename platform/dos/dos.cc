#include "platform/dos/dos.h"

#include "platform/common/fault.h"
#include "platform/common/system_libs.h"

namespace {

const TagItem *find(const TagItem *t, Tag tag) {
  for (; t != nullptr && t->ti_Tag != TAG_END; ++t)
    if (t->ti_Tag == tag) return t;
  return nullptr;
}

LONG get_seglist_info(DOSIFace *, APTR seglist, const TagItem *tags) {
  LONG answers = 0;
  if (const TagItem *t = find(tags, GSLI_ElfHandle)) {
    // A loaded file's ELF handle is its segment list record itself.
    *reinterpret_cast<APTR *>(t->ti_Data) =
        (seglist != nullptr && !qx_fault_hit("dos.GetSegListInfo")) ? seglist : nullptr;
    ++answers;
  }
  return answers;
}

DOSIFace g_idos = {QX_IFACE_STD_INIT(DOSIFace, "main"), get_seglist_info};

}  // namespace

extern "C" struct Interface *qx_dos_main_iface(void) {
  return reinterpret_cast<Interface *>(&g_idos);
}
