// The constant-time routines of a decrypted CBC record, which the provider
// ciphers' record mode and the TLS record layer both use: padding and MAC
// removal in time that depends only on the record's public length, and the
// MAC over the unpadded data with the same sequence of block operations
// whatever the padding was.
#ifndef QUORIX_INCLUDE_INTERNAL_TLS_RECORD_CBC_H
#define QUORIX_INCLUDE_INTERNAL_TLS_RECORD_CBC_H

#include <cstddef>

#include "include/korvane/types.h"

extern "C" {

// A result of 1 only says the record was long enough to work on: bad
// padding shows as a random MAC, which the caller's comparison rejects just
// as it rejects a wrong MAC. *mac points into recdata (*alloced 0) or to an
// allocated copy the caller frees (*alloced 1).
int tls1_cbc_remove_padding_and_mac(size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac,
                                    int *alloced, size_t block_size, size_t mac_size, int aead,
                                    KRVN_LIB_CTX *libctx);

int ssl3_cbc_remove_padding_and_mac(size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac,
                                    int *alloced, size_t block_size, size_t mac_size, KRVN_LIB_CTX *libctx);

// header: for TLS the 13-byte MAC pseudo-header; for SSL 3.0 the secret,
// the 0x36 pad, sequence number, type and length. data holds
// data_plus_mac_plus_padding_size readable bytes, of which data_size (a
// secret) are the payload. md_out receives the digest's size of bytes.
int ssl3_cbc_digest_record(const EVP_MD *md, unsigned char *md_out, size_t *md_out_size, const unsigned char *header,
                           const unsigned char *data, size_t data_size, size_t data_plus_mac_plus_padding_size,
                           const unsigned char *mac_secret, size_t mac_secret_length, char is_sslv3);
}

#endif
