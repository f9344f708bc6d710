/* Walking a tag list: the system tags (ignore, more, skip, end) are obeyed
 * here once for every stand-in that reads tags. */
#ifndef QUORIX_PLATFORM_TAGS_H
#define QUORIX_PLATFORM_TAGS_H

#include "platform/common/amiga_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The next user tag at *cursor, advancing the cursor; null at the end. */
static inline struct TagItem *qx_next_tag(const struct TagItem **cursor) {
  const struct TagItem *t = *cursor;
  while (t != NULL) {
    switch (t->ti_Tag) {
      case TAG_END:
        *cursor = NULL;
        return NULL;
      case TAG_IGNORE:
        ++t;
        break;
      case TAG_MORE:
        t = (const struct TagItem *)t->ti_Data;
        break;
      case TAG_SKIP:
        t += 1 + t->ti_Data;
        break;
      default:
        *cursor = t + 1;
        return (struct TagItem *)t;
    }
  }
  *cursor = NULL;
  return NULL;
}

static inline struct TagItem *qx_find_tag(const struct TagItem *tags, Tag tag) {
  const struct TagItem *cur = tags;
  struct TagItem *t;
  while ((t = qx_next_tag(&cur)) != NULL)
    if (t->ti_Tag == tag) return t;
  return NULL;
}

#ifdef __cplusplus
}
#endif

#endif
