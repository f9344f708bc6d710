/*
 * Each entry holds a data scope, built from the interface's environment, while a va_list formatter
 * runs, and returns that formatter's result unchanged.
 */
#include "frame/bio_print_slots.h"

#include <cstdarg>

#include "frame/slot_entry.h"
#include "include/korvane/bio.h"

namespace krvn::bio {

int slot_printf(struct Interface *self, BIO *bio, const char *format, ...) {
  krvn::data::Scope scope(frame::slot::env_of(self));
  va_list args;
  va_start(args, format);
  // Kept in a local because va_end must run before the return.
  const int result = BIO_vprintf(bio, format, args);
  va_end(args);
  return result;
}

int slot_snprintf(struct Interface *self, char *buf, size_t n, const char *format, ...) {
  krvn::data::Scope scope(frame::slot::env_of(self));
  va_list args;
  // The list starts after format, so self, buf and n are not in it.
  va_start(args, format);
  const int result = BIO_vsnprintf(buf, n, format, args);
  va_end(args);
  return result;
}

}  // namespace krvn::bio
