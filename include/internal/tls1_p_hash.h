// P_hash of the TLS 1.0 to 1.2 PRF (RFC 5246, section 5) over any MAC that
// keeps its key: the provider's KDF runs it on its MAC context, the
// connection on an HMAC it keyed once with the master secret, so that the
// key block and both Finished values share one key preparation.
#ifndef QUORIX_INTERNAL_TLS1_P_HASH_H
#define QUORIX_INTERNAL_TLS1_P_HASH_H

#include <cstddef>
#include <cstring>

#include "include/korvane/crypto.h"

namespace krvn::tls1 {

// The longest MAC output P_hash takes.
constexpr size_t kMaxPHashChunk = 64;

// One piece of the seed; the seed is the pieces in order (null or empty
// pieces add nothing).
struct SeedPiece {
  const void *data;
  size_t len;
};

// out = HMAC(secret, A(1) | seed) | HMAC(secret, A(2) | seed) | ..., A(0)
// = seed, A(i) = HMAC(secret, A(i-1)). Mac holds the secret already and
// offers restart() (back to the key, nothing fed), update(p, n), final(out,
// room, &n) and size(), each true on success (size: the output length);
// fresh says the first MAC needs no restart. 1 on success.
template <class Mac>
int p_hash(Mac &mac, bool fresh, const SeedPiece *seed, size_t pieces, unsigned char *out, size_t olen) {
  const size_t chunk = mac.size();
  if (chunk == 0 || chunk > kMaxPHashChunk) return 0;
  unsigned char Ai[kMaxPHashChunk];
  unsigned char last[kMaxPHashChunk];
  size_t Ai_len = 0;
  size_t n = 0;
  auto feed_seed = [&] {
    for (size_t i = 0; i < pieces; ++i)
      if (seed[i].data != nullptr && seed[i].len != 0 &&
          !mac.update(static_cast<const unsigned char *>(seed[i].data), seed[i].len))
        return false;
    return true;
  };
  // The context back at its key, A(i) fed.
  auto restart_with_ai = [&] { return mac.restart() && mac.update(Ai, Ai_len); };
  // A(1) from the seed.
  bool ok = (fresh || mac.restart()) && feed_seed() && mac.final(Ai, sizeof Ai, &Ai_len);
  while (ok) {
    // A short last block goes through a buffer of a whole one.
    unsigned char *dst = olen < chunk ? last : out;
    const size_t room = dst == last ? sizeof last : olen;
    ok = restart_with_ai() && feed_seed() && mac.final(dst, room, &n);
    if (!ok) break;
    if (olen <= chunk) {
      if (dst == last) std::memcpy(out, last, olen);
      break;
    }
    out += chunk;
    olen -= chunk;
    ok = restart_with_ai() && mac.final(Ai, sizeof Ai, &Ai_len);
  }
  KORVANE_cleanse(Ai, sizeof Ai);
  KORVANE_cleanse(last, sizeof last);
  return ok ? 1 : 0;
}

}  // namespace krvn::tls1

#endif
