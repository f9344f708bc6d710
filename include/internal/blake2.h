// BLAKE2b and BLAKE2s (RFC 7693), sequential form, for the digest records,
// the providers' digests and the BLAKE2 MACs. The parameter blocks are
// those of RFC 7693 byte for byte.
#ifndef QUORIX_INTERNAL_BLAKE2_H
#define QUORIX_INTERNAL_BLAKE2_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Two matching hash interfaces, the first built on 64-bit words and the second on 32-bit words. A
// caller fills a parameter block, hands it to an init function to set up a context, passes data
// through update and takes the digest with final.
#define BLAKE2B_BLOCKBYTES 128
#define BLAKE2B_OUTBYTES 64
#define BLAKE2B_KEYBYTES 64
#define BLAKE2B_SALTBYTES 16
#define BLAKE2B_PERSONALBYTES 16
#define BLAKE2S_BLOCKBYTES 64
#define BLAKE2S_OUTBYTES 32
#define BLAKE2S_KEYBYTES 32
#define BLAKE2S_SALTBYTES 8
#define BLAKE2S_PERSONALBYTES 8

// Byte-sized fields leave no padding: 4 + 4 + 8 + 2 + 14 + 16 + 16 = 64 bytes, the width of the
// eight 64-bit words of h.
typedef struct blake2b_param_st {
  uint8_t digest_length;
  uint8_t key_length;
  uint8_t fanout;
  uint8_t depth;
  uint8_t leaf_length[4];
  uint8_t node_offset[8];
  uint8_t node_depth;
  uint8_t inner_length;
  uint8_t reserved[14];
  uint8_t salt[BLAKE2B_SALTBYTES];
  uint8_t personal[BLAKE2B_PERSONALBYTES];
} BLAKE2B_PARAM;

// 4 + 4 + 6 + 2 + 8 + 8 = 32 bytes, matching eight 32-bit words; the node offset is two bytes
// shorter here.
typedef struct blake2s_param_st {
  uint8_t digest_length;
  uint8_t key_length;
  uint8_t fanout;
  uint8_t depth;
  uint8_t leaf_length[4];
  uint8_t node_offset[6];
  uint8_t node_depth;
  uint8_t inner_length;
  uint8_t salt[BLAKE2S_SALTBYTES];
  uint8_t personal[BLAKE2S_PERSONALBYTES];
} BLAKE2S_PARAM;

typedef struct blake2b_ctx_st {
  uint64_t h[8];
  uint64_t t[2];
  uint64_t f[2];
  // The last block is compressed with a finalisation flag, so a full block has to wait here until
  // more input or the final call arrives.
  uint8_t buf[BLAKE2B_BLOCKBYTES];
  uint32_t buflen;
  uint32_t outlen;
} BLAKE2B_CTX;

typedef struct blake2s_ctx_st {
  uint32_t h[8];
  uint32_t t[2];
  uint32_t f[2];
  uint8_t buf[BLAKE2S_BLOCKBYTES];
  uint32_t buflen;
  uint32_t outlen;
} BLAKE2S_CTX;

void krvn_blake2b_param_init(BLAKE2B_PARAM *P);
void krvn_blake2b_param_set_digest_length(BLAKE2B_PARAM *P, uint8_t outlen);
void krvn_blake2b_param_set_key_length(BLAKE2B_PARAM *P, uint8_t keylen);
void krvn_blake2b_param_set_personal(BLAKE2B_PARAM *P, const uint8_t *personal, size_t length);
void krvn_blake2b_param_set_salt(BLAKE2B_PARAM *P, const uint8_t *salt, size_t length);
int krvn_blake2b_init(BLAKE2B_CTX *c, const BLAKE2B_PARAM *P);
// No key length is passed: it comes from key_length in P, so set that first.
int krvn_blake2b_init_key(BLAKE2B_CTX *c, const BLAKE2B_PARAM *P, const void *key);
int krvn_blake2b_update(BLAKE2B_CTX *c, const void *data, size_t datalen);
int krvn_blake2b_final(unsigned char *md, BLAKE2B_CTX *c);

void krvn_blake2s_param_init(BLAKE2S_PARAM *P);
void krvn_blake2s_param_set_digest_length(BLAKE2S_PARAM *P, uint8_t outlen);
void krvn_blake2s_param_set_key_length(BLAKE2S_PARAM *P, uint8_t keylen);
void krvn_blake2s_param_set_personal(BLAKE2S_PARAM *P, const uint8_t *personal, size_t length);
void krvn_blake2s_param_set_salt(BLAKE2S_PARAM *P, const uint8_t *salt, size_t length);
int krvn_blake2s_init(BLAKE2S_CTX *c, const BLAKE2S_PARAM *P);
int krvn_blake2s_init_key(BLAKE2S_CTX *c, const BLAKE2S_PARAM *P, const void *key);
int krvn_blake2s_update(BLAKE2S_CTX *c, const void *data, size_t datalen);
// md has no size argument; it needs room for the chosen digest length, at most 32 bytes.
int krvn_blake2s_final(unsigned char *md, BLAKE2S_CTX *c);

#ifdef __cplusplus
}
#endif

#endif
