/* locale.library stand-in: the default locale with its offset from GMT. */
#ifndef QUORIX_PLATFORM_LOCALE_H
#define QUORIX_PLATFORM_LOCALE_H

#include "platform/common/iface_std.h"

#ifdef __cplusplus
extern "C" {
#endif

struct Locale {
  const char *loc_LocaleName;
  LONG loc_GMTOffset; /* minutes to add to local time to get GMT */
};

struct LocaleIFace {
  struct InterfaceData Data;
  QX_IFACE_STD_VECTORS(LocaleIFace);
  struct Locale *(*OpenLocale)(struct LocaleIFace *self, CONST_STRPTR name); /* null: default */
  void (*CloseLocale)(struct LocaleIFace *self, struct Locale *locale);
};

void qx_locale_set_gmt_offset(LONG minutes);
/* Locales open right now: a test's check that every one was closed. */
int qx_locale_open_count(void);

#ifdef __cplusplus
}
#endif

#endif
