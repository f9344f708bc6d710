/* SHA-1 and SHA-2 over caller-owned state records. */
#ifndef KORVANE_SHA_H
#define KORVANE_SHA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SHA_DIGEST_LENGTH 20
/* SHA-224 is SHA-256 with other starting values and the last word dropped: 32 - 4 = 28 bytes. */
#define SHA224_DIGEST_LENGTH 28
#define SHA256_DIGEST_LENGTH 32
#define SHA384_DIGEST_LENGTH 48
#define SHA512_DIGEST_LENGTH 64
#define SHA_CBLOCK 64
#define SHA256_CBLOCK 64
/* SHA-384 and SHA-512 work on sixteen 64-bit words at a time, 16 * 8 = 128 bytes, twice the block
   of SHA-1 and SHA-256. */
#define SHA512_CBLOCK 128

typedef struct SHAstate_st {
  uint32_t h[5];
  uint32_t Nl, Nh;
  unsigned char data[SHA_CBLOCK];
  uint32_t num;
} SHA_CTX;

/* Serves SHA-224 and SHA-256 alike. The Init call that ran decides which of the two is computed,
   so keep to one family of calls for a record. */
typedef struct SHA256state_st {
  uint32_t h[8];
  uint32_t Nl, Nh;
  unsigned char data[SHA256_CBLOCK];
  uint32_t num;
  uint32_t md_len;
} SHA256_CTX;

typedef struct SHA512state_st {
  uint64_t h[8];
  uint64_t Nl, Nh;
  unsigned char data[SHA512_CBLOCK];
  uint32_t num;
  uint32_t md_len;
} SHA512_CTX;

int SHA1_Init(SHA_CTX *c);
int SHA1_Update(SHA_CTX *c, const void *data, size_t len);
int SHA1_Final(unsigned char *md, SHA_CTX *c);
void SHA1_Transform(SHA_CTX *c, const unsigned char *data);

int SHA224_Init(SHA256_CTX *c);
int SHA224_Update(SHA256_CTX *c, const void *data, size_t len);
int SHA224_Final(unsigned char *md, SHA256_CTX *c);
int SHA256_Init(SHA256_CTX *c);
int SHA256_Update(SHA256_CTX *c, const void *data, size_t len);
int SHA256_Final(unsigned char *md, SHA256_CTX *c);
void SHA256_Transform(SHA256_CTX *c, const unsigned char *data);

/* Uses the 64-bit record and 128-byte blocks of SHA-512, but different starting values, so its 48
   bytes are not a prefix of the SHA-512 digest of the same data. */
int SHA384_Init(SHA512_CTX *c);
int SHA384_Update(SHA512_CTX *c, const void *data, size_t len);
int SHA384_Final(unsigned char *md, SHA512_CTX *c);
int SHA512_Init(SHA512_CTX *c);
int SHA512_Update(SHA512_CTX *c, const void *data, size_t len);
int SHA512_Final(unsigned char *md, SHA512_CTX *c);
void SHA512_Transform(SHA512_CTX *c, const unsigned char *data);

/* One-shots; without an output buffer each writes into its own static
 * buffer, overwritten by the next call. */
unsigned char *SHA1(const unsigned char *d, size_t n, unsigned char *md);
unsigned char *SHA224(const unsigned char *d, size_t n, unsigned char *md);
unsigned char *SHA256(const unsigned char *d, size_t n, unsigned char *md);
/* A buffer passed as md needs 48 bytes here; its size is not passed and cannot be checked. */
unsigned char *SHA384(const unsigned char *d, size_t n, unsigned char *md);
unsigned char *SHA512(const unsigned char *d, size_t n, unsigned char *md);

#ifdef __cplusplus
}
#endif

#endif
