// MD5 and SHA-1 of the same data side by side, as the older SSL and TLS
// handshakes hash their messages.
#ifndef QUORIX_INTERNAL_MD5_SHA1_H
#define QUORIX_INTERNAL_MD5_SHA1_H

#include <stddef.h>

#include "include/korvane/md5.h"
#include "include/korvane/sha.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MD5_SHA1_DIGEST_LENGTH (MD5_DIGEST_LENGTH + SHA_DIGEST_LENGTH)
#define MD5_SHA1_CBLOCK MD5_CBLOCK

typedef struct md5_sha1_st {
  MD5_CTX md5;
  SHA_CTX sha1;
} MD5_SHA1_CTX;

int krvn_md5_sha1_init(MD5_SHA1_CTX *c);
int krvn_md5_sha1_update(MD5_SHA1_CTX *c, const void *data, size_t len);
int krvn_md5_sha1_final(unsigned char *md, MD5_SHA1_CTX *c);
/* Command 29 turns the handshake hash into the SSL 3.0 certificate-verify
 * hash with the 48-byte master secret; other commands give -2. */
int krvn_md5_sha1_ctrl(MD5_SHA1_CTX *c, int cmd, int mslen, void *ms);

#ifdef __cplusplus
}
#endif

#endif
