// The MAC of a decrypted CBC record (TLS HMAC or the SSL 3.0 MAC) computed
// with a sequence of block operations that depends only on public lengths,
// so that its timing does not reveal how much padding was removed.
#ifndef QUORIX_PROVIDERS_CIPHERS_SSL3_CBC_H
#define QUORIX_PROVIDERS_CIPHERS_SSL3_CBC_H

#include <cstddef>

#include "include/korvane/types.h"

extern "C" {

// header: for TLS the 13-byte MAC pseudo-header; for SSL 3.0 the secret,
// the 0x36 pad, sequence number, type and length. data holds
// data_plus_mac_plus_padding_size readable bytes, of which data_size (a
// secret) are the payload. md_out receives the digest's size of bytes.
int ssl3_cbc_digest_record(const EVP_MD *md, unsigned char *md_out, size_t *md_out_size, const unsigned char *header,
                           const unsigned char *data, size_t data_size, size_t data_plus_mac_plus_padding_size,
                           const unsigned char *mac_secret, size_t mac_secret_length, char is_sslv3);

// The chaining state serialised without padding.
void tls1_md5_final_raw(void *ctx, unsigned char *md_out);
void tls1_sha1_final_raw(void *ctx, unsigned char *md_out);
void tls1_sha256_final_raw(void *ctx, unsigned char *md_out);
void tls1_sha512_final_raw(void *ctx, unsigned char *md_out);
}

#endif
