// Slot entries of the formatted-output functions that take variable
// arguments: they take the caller's arguments after the interface and hand
// them on as a list.
#ifndef QUORIX_FRAME_BIO_PRINT_SLOTS_H
#define QUORIX_FRAME_BIO_PRINT_SLOTS_H

#include <cstddef>

#include "include/korvane/types.h"
#include "platform/common/amiga_types.h"

namespace krvn::bio {
int slot_printf(struct Interface *self, BIO *bio, const char *format, ...);
int slot_snprintf(struct Interface *self, char *buf, size_t n, const char *format, ...);
}  // namespace krvn::bio

#endif
