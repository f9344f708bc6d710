// Removal of CBC padding and MAC from a decrypted TLS or SSL 3.0 record, in
// time that does not depend on the padding length or the MAC position.
// A result of 1 only says the record was long enough to work on: bad
// padding shows as a random MAC, which the caller's comparison rejects just
// as it rejects a wrong MAC.
#ifndef QUORIX_PROVIDERS_CIPHERS_TLS_PAD_H
#define QUORIX_PROVIDERS_CIPHERS_TLS_PAD_H

#include <cstddef>

#include "include/internal/tls_record_cbc.h"
#include "include/korvane/types.h"

extern "C" {

// By protocol version: SSL 3.0, TLS 1.0, or (TLS 1.1 and later, DTLS) the
// explicit IV block skipped first. *mac points into rec (*alloced 0) or to
// an allocated copy the caller frees (*alloced 1).
int krvn_cipher_tls_remove_padding(KRVN_LIB_CTX *libctx, unsigned int tlsversion, unsigned char *rec, size_t *reclen,
                                   size_t blocksize, unsigned char **mac, int *alloced, size_t macsize, int aead);

// tls1_cbc_remove_padding_and_mac and ssl3_cbc_remove_padding_and_mac
// are declared in include/internal/tls_record_cbc.h.

// The common tail: takes the MAC off the record's end under the mask good
// (all ones for good padding), a random MAC in its place otherwise.
int ssl3_cbc_copy_mac(size_t *reclen, size_t origreclen, unsigned char *recdata, unsigned char **mac, int *alloced,
                      size_t block_size, size_t mac_size, size_t good, KRVN_LIB_CTX *libctx);
}

#endif
