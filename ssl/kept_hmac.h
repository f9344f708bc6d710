// HMAC contexts a connection keeps with the keys they hold, for the key
// schedules (the TLS 1.2 PRF's one, the TLS 1.3 schedule's few): a MAC
// under a key one of them holds starts from that context's padded key
// instead of padding the key into the digest again.
#ifndef QUORIX_SSL_KEPT_HMAC_H
#define QUORIX_SSL_KEPT_HMAC_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/evp.h"

struct krvn_kept_hmac {
  HMAC_CTX *ctx;
  const EVP_MD *md;  // null: the key is not known here
  size_t keylen;
  unsigned char key[EVP_MAX_MD_SIZE];
  uint32_t last_use;
  bool once;
};

// A set of n kept contexts and the count of their uses, which says which
// was used longest ago.
struct krvn_kept_hmacs {
  krvn_kept_hmac *kept;
  size_t n;
  uint32_t *uses;
};

namespace krvn::ssl {

// Whether a key will key another MAC: one that serves a single MAC goes
// where it pushes out nothing that is used again.
enum class KeyUse { kOnce, kAgain };

// One of the set's contexts keyed with key (keylen bytes, none when 0)
// under md. *fresh tells a context keyed now, standing at its key, from
// one that held the key already and stands where its last MAC left it.
// A key not held goes to an empty context, else to one holding a key used
// once, else to the one used longest ago; a key longer than any digest is
// used, not kept. Keys are compared in constant time. Null on failure.
HMAC_CTX *kept_hmac(const krvn_kept_hmacs &set, const EVP_MD *md, const unsigned char *key, size_t keylen, KeyUse use,
                    bool *fresh);

// The contexts forget their keys (their digests came from a context the
// connection is leaving), or are freed and wiped with the keys they held.
void forget_kept_hmacs(const krvn_kept_hmacs &set);
void free_kept_hmacs(const krvn_kept_hmacs &set);

}  // namespace krvn::ssl

#endif
