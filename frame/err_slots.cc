/*
 * Enters the data scope of the given interface, then gathers the trailing arguments into a va_list
 * for the toolkit's list-taking functions; the list is ended before the scope closes.
 */
#include "frame/err_slots.h"

#include <cstdarg>

#include "frame/slot_entry.h"
#include "include/korvane/err.h"

namespace krvn::err {

void slot_add_error_data(struct Interface *self, int num, ...) {
  krvn::data::Scope scope(frame::slot::env_of(self));
  va_list args;
  va_start(args, num);
  ERR_add_error_vdata(num, args);
  va_end(args);
}

void slot_set_error(struct Interface *self, int lib, int reason, const char *fmt, ...) {
  krvn::data::Scope scope(frame::slot::env_of(self));
  va_list args;
  va_start(args, fmt);
  ERR_vset_error(lib, reason, fmt, args);
  va_end(args);
}

}  // namespace krvn::err
