/*
 * Gathers the caller's variable arguments into a va_list and runs KRVN_STORE_vctrl on the opener's
 * data base.
 */
#include "frame/store_slots.h"

#include <cstdarg>

#include "frame/slot_entry.h"

namespace krvn::store {

int slot_ctrl(struct Interface *self, KRVN_STORE_CTX *ctx, int cmd, ...) {
  krvn::data::Scope scope(frame::slot::env_of(self));
  va_list args;
  va_start(args, cmd);
  const int result = KRVN_STORE_vctrl(ctx, cmd, args);
  va_end(args);
  return result;
}

}  // namespace krvn::store
