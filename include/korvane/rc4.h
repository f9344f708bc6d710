/* The RC4 stream cipher. */
#ifndef KORVANE_RC4_H
#define KORVANE_RC4_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rc4_key_st {
  uint8_t x, y;
  uint8_t data[256];
} RC4_KEY;

const char *RC4_options(void);
/* Only the first 256 key bytes count; a length below 1 gives the state of
 * one zero byte. */
void RC4_set_key(RC4_KEY *key, int32_t len, const unsigned char *data);
/* XORs len bytes with the keystream and carries the state on; in and out
 * may be the same buffer. */
void RC4(RC4_KEY *key, uint32_t len, const unsigned char *indata, unsigned char *outdata);

#ifdef __cplusplus
}
#endif

#endif
