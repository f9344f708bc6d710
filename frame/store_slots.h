// The slot entry of the store control call, whose argument comes as a
// variable argument: it takes the caller's arguments after the interface
// and hands them on as a list.
#ifndef QUORIX_FRAME_STORE_SLOTS_H
#define QUORIX_FRAME_STORE_SLOTS_H

#include "include/korvane/store.h"
#include "platform/common/amiga_types.h"

namespace krvn::store {
int slot_ctrl(struct Interface *self, KRVN_STORE_CTX *ctx, int cmd, ...);
}  // namespace krvn::store

#endif
