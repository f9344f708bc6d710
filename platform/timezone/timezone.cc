/*
 * Answers time zone queries from one shared atomic offset in minutes, which the C functions at the
 * end set and read.
 */
#include "platform/timezone/timezone.h"

#include <atomic>

#include "platform/common/system_libs.h"

namespace {

std::atomic<LONG> g_offset{0};

LONG get_attrs(TimezoneIFace *, const TagItem *tags) {
  LONG n = 0;
  for (const TagItem *t = tags; t != nullptr && t->ti_Tag != TAG_END; ++t) {
    // A null list gives 0; a tag asked for twice is answered and counted twice.
    if (t->ti_Tag == TZA_UTCOffset) {
      *reinterpret_cast<LONG *>(t->ti_Data) = g_offset.load();
      ++n;
    }
  }
  return n;
}

TimezoneIFace g_itimezone = {QX_IFACE_STD_INIT(TimezoneIFace, "main"), get_attrs};

}  // namespace

extern "C" {
struct Interface *qx_timezone_main_iface(void) { return reinterpret_cast<Interface *>(&g_itimezone); }
void qx_timezone_set_utc_offset(LONG minutes) { g_offset = minutes; }
LONG qx_timezone_utc_offset(void) { return g_offset.load(); }
}
