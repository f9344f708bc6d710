// The connection's kept HMAC contexts (ssl/kept_hmac.h).
#include "ssl/kept_hmac.h"

#include <cstring>

#include "include/internal/constant_time.h"
#include "include/korvane/crypto.h"
#include "include/korvane/hmac.h"

namespace {

// Chooses the context to rekey; the set must not be empty. Where two entries differ in once, the
// one marked once is picked, else the older use. With uses 5 (again), 9 (once) and 7 (once) the
// pick moves from 5 to 9 to 7.
krvn_kept_hmac *victim(const krvn_kept_hmacs &set) {
  krvn_kept_hmac *pick = &set.kept[0];
  for (size_t i = 0; i < set.n; ++i) {
    krvn_kept_hmac &k = set.kept[i];
    if (k.ctx == nullptr || k.md == nullptr) return &k;
    if (k.once != pick->once ? k.once : k.last_use < pick->last_use) pick = &k;
  }
  return pick;
}

}  // namespace

namespace krvn::ssl {

HMAC_CTX *kept_hmac(const krvn_kept_hmacs &set, const EVP_MD *md, const unsigned char *key, size_t keylen, KeyUse use,
                    bool *fresh) {
  if (md == nullptr || set.n == 0 || keylen > static_cast<size_t>(INT32_MAX)) return nullptr;
  for (size_t i = 0; i < set.n; ++i) {
    krvn_kept_hmac &k = set.kept[i];
    if (k.md == md && k.keylen == keylen && krvn::ct::equal_bytes(k.key, key, keylen)) {
      k.last_use = ++*set.uses;
      // The mark can only be cleared here: a key once asked for with kAgain stays protected.
      k.once = k.once && use == KeyUse::kOnce;
      *fresh = false;
      return k.ctx;
    }
  }
  krvn_kept_hmac *k = victim(set);
  if (k->ctx == nullptr && (k->ctx = HMAC_CTX_new()) == nullptr) return nullptr;
  // Cleared first, so that a failed init leaves an entry no lookup can match.
  k->md = nullptr;
  // HMAC_Init_ex takes a null key as "keep the key": an empty one needs
  // an address.
  static const unsigned char kNone[1] = {0};
  if (HMAC_Init_ex(k->ctx, keylen != 0 ? key : kNone, static_cast<int>(keylen), md, nullptr) == 0) return nullptr;
  *fresh = true;
  // md stays null, so the next key not held may take this very context; the caller must be done
  // with it by then.
  if (keylen > sizeof k->key) return k->ctx;
  k->md = md;
  k->keylen = keylen;
  if (keylen != 0) memcpy(k->key, key, keylen);
  k->last_use = ++*set.uses;
  k->once = use == KeyUse::kOnce;
  return k->ctx;
}

void forget_kept_hmacs(const krvn_kept_hmacs &set) {
  // Lookups need a matching md, so clearing it is enough; the contexts stay allocated for new
  // keys.
  for (size_t i = 0; i < set.n; ++i) set.kept[i].md = nullptr;
}

void free_kept_hmacs(const krvn_kept_hmacs &set) {
  for (size_t i = 0; i < set.n; ++i) {
    // Must come before the wipe, which erases the pointers as well.
    HMAC_CTX_free(set.kept[i].ctx);
    set.kept[i].ctx = nullptr;
  }
  KORVANE_cleanse(set.kept, set.n * sizeof *set.kept);
}

}  // namespace krvn::ssl
