/*
 * Offers tag-list lookup and case-insensitive comparison through one interface table. Lookups step
 * through the list with qx_next_tag, and the unlimited comparison runs through the limited one.
 */
#include "platform/utility/utility.h"

#include <cctype>

#include "platform/common/system_libs.h"
#include "platform/common/tags.h"

namespace {

TagItem *next_tag(UtilityIFace *, const TagItem **cursor) { return qx_next_tag(cursor); }

TagItem *find_tag_item(UtilityIFace *self, Tag tag, const TagItem *tags) {
  const TagItem *cur = tags;
  while (TagItem *t = next_tag(self, &cur))
    if (t->ti_Tag == tag) return t;
  return nullptr;
}

QX_WORD get_tag_data(UtilityIFace *self, Tag tag, QX_WORD dflt, const TagItem *tags) {
  TagItem *t = find_tag_item(self, tag, tags);
  return t != nullptr ? t->ti_Data : dflt;
}

// The cast keeps bytes above 127 from reaching tolower as negative numbers, for which its
// behaviour is undefined.
int fold(char c) { return std::tolower(static_cast<unsigned char>(c)); }

LONG strnicmp_impl(UtilityIFace *, CONST_STRPTR a, CONST_STRPTR b, LONG n) {
  // A negative n means no limit, so the terminator ends the loop; with n at 0 the strings count as
  // equal.
  for (LONG i = 0; n < 0 || i < n; ++i) {
    int ca = fold(a[i]), cb = fold(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

LONG stricmp_impl(UtilityIFace *self, CONST_STRPTR a, CONST_STRPTR b) {
  return strnicmp_impl(self, a, b, -1);
}

UtilityIFace g_iutility = {QX_IFACE_STD_INIT(UtilityIFace, "main"), find_tag_item, get_tag_data,
                           next_tag, stricmp_impl, strnicmp_impl};

}  // namespace

extern "C" struct Interface *qx_utility_main_iface(void) {
  return reinterpret_cast<Interface *>(&g_iutility);
}
