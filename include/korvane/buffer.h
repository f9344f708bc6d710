/* The growable byte buffer: one owned heap block and how much of it is in
 * use. Growth is geometric; every byte that a growth exposes is zero; in
 * secure mode old contents are wiped whenever the block moves or is freed. */
#ifndef KORVANE_BUFFER_H
#define KORVANE_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Wipe old contents on every move and on free. */
#define BUF_MEM_FLAG_SECURE 0x01u

typedef struct buf_mem_st {
  uint32_t length; /* bytes in use */
  char *data;      /* the owned block; null until the first growth */
  uint32_t max;    /* allocated size of data */
  uint32_t flags;
} BUF_MEM;

BUF_MEM *BUF_MEM_new(void);
BUF_MEM *BUF_MEM_new_ex(uint32_t flags);
void BUF_MEM_free(BUF_MEM *a);
/* The new length, or 0 on failure (so growing to 0 looks like a failure:
 * callers compare with what they asked for). */
uint32_t BUF_MEM_grow(BUF_MEM *str, uint32_t len);
/* As BUF_MEM_grow, but bytes cut off by a shrink are zeroed and a moved
 * block is wiped before it is released. */
uint32_t BUF_MEM_grow_clean(BUF_MEM *str, uint32_t len);
/* Byte i of in goes to byte size-1-i of out (the areas must not overlap);
 * with a null in, out is reversed in place. */
void BUF_reverse(unsigned char *out, const unsigned char *in, size_t size);

#ifdef __cplusplus
}
#endif

#endif
