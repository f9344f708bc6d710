/*
 * Hands out locale objects carrying a GMT offset that can be set from outside, and counts those
 * still open.
 */
#include "platform/locale/locale.h"

#include <atomic>

#include "platform/common/fault.h"
#include "platform/common/system_libs.h"

namespace {

std::atomic<LONG> g_offset{0};
std::atomic<int> g_open{0};

Locale *open_locale(LocaleIFace *, CONST_STRPTR name) {
  // A failed open returns before the count rises, so it needs no close.
  if (name != nullptr || qx_fault_hit("locale.OpenLocale")) return nullptr;
  ++g_open;
  // The offset is read once, at opening; later changes reach only locales opened afterwards.
  return new Locale{"default", g_offset.load()};
}

void close_locale(LocaleIFace *, Locale *locale) {
  if (locale == nullptr) return;
  --g_open;
  delete locale;
}

LocaleIFace g_ilocale = {QX_IFACE_STD_INIT(LocaleIFace, "main"), open_locale, close_locale};

}  // namespace

extern "C" {
struct Interface *qx_locale_main_iface(void) { return reinterpret_cast<Interface *>(&g_ilocale); }
void qx_locale_set_gmt_offset(LONG minutes) { g_offset = minutes; }
int qx_locale_open_count(void) { return g_open.load(); }
}
