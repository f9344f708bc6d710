// The MAC of a decrypted CBC record (TLS HMAC or the SSL 3.0 MAC) computed
// with a sequence of block operations that depends only on public lengths,
// so that its timing does not reveal how much padding was removed.
#ifndef QUORIX_PROVIDERS_CIPHERS_SSL3_CBC_H
#define QUORIX_PROVIDERS_CIPHERS_SSL3_CBC_H

#include <cstddef>

#include "include/internal/tls_record_cbc.h"
#include "include/korvane/types.h"

extern "C" {

// ssl3_cbc_digest_record is declared in include/internal/tls_record_cbc.h.

// The chaining state serialised without padding.
void tls1_md5_final_raw(void *ctx, unsigned char *md_out);
void tls1_sha1_final_raw(void *ctx, unsigned char *md_out);
void tls1_sha256_final_raw(void *ctx, unsigned char *md_out);
void tls1_sha512_final_raw(void *ctx, unsigned char *md_out);
}

#endif
