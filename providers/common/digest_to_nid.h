// A digest method's object number (NID) by its names: for the signature
// implementations, which name their AlgorithmIdentifier by the digest.
#ifndef QUORIX_PROVIDERS_COMMON_DIGEST_TO_NID_H
#define QUORIX_PROVIDERS_COMMON_DIGEST_TO_NID_H

#include <cstddef>

#include "include/korvane/core.h"
#include "include/korvane/types.h"

extern "C" {
// The number of the first row (number, name) whose name the digest is
// known by; 0 for no digest or no such row.
int krvn_digest_md_to_nid(const EVP_MD *md, const KRVN_ITEM *it, size_t it_len);
// Over the digests every signature accepts: SHA-1, SHA-2, SHA-3.
int krvn_digest_get_accepted_nid(const EVP_MD *md);
// Those, and then the older digests an RSA signature may also name.
int krvn_digest_rsa_sign_get_md_nid(const EVP_MD *md);
}

#endif
