// Slot entries of the error queue's variable-argument functions: they take
// the caller's arguments after the interface and hand them on as a list.
#ifndef QUORIX_FRAME_ERR_SLOTS_H
#define QUORIX_FRAME_ERR_SLOTS_H

#include "platform/common/amiga_types.h"

namespace krvn::err {
void slot_add_error_data(struct Interface *self, int num, ...);
void slot_set_error(struct Interface *self, int lib, int reason, const char *fmt, ...);
}  // namespace krvn::err

#endif
