// The X25519/X448/Ed25519/Ed448 key record: creation, references, the
// private-key buffer, the X25519/X448 shared secret and the Ed25519
// signature.
#include "include/internal/curve25519.h"
#include "include/internal/curve448.h"
#include "include/internal/ecx.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "include/internal/refcount.h"

// Creates, shares, frees and uses one key record. A record starts zeroed with a single reference
// and no private buffer, so that buffer has to be allocated before the record can derive or sign;
// both operations raise an error when it is null. Each further holder takes a reference and gives
// it back through the free call. Agreement reads the private half of one record and the public
// half of another, while signing reads both halves of the same record and lets its pair_checked
// flag choose the signing routine.
ECX_KEY *krvn_ecx_key_new(KRVN_LIB_CTX *libctx, ECX_KEY_TYPE type, int haspubkey, const char *propq) {
  auto *key = static_cast<ECX_KEY *>(KRVN_zalloc(sizeof(ECX_KEY)));
  if (key == nullptr) return nullptr;
  key->libctx = libctx;
  key->haspubkey = haspubkey != 0 ? 1 : 0;
  key->keylen = ecx_keylen_of_type(type);
  key->type = type;
  key->references = 1;
  if (propq != nullptr) {
    key->propq = KRVN_strdup(propq);
    if (key->propq == nullptr) {
      KRVN_free(key);
      return nullptr;
    }
  }
  return key;
}

void krvn_ecx_key_set0_libctx(ECX_KEY *key, KRVN_LIB_CTX *libctx) { key->libctx = libctx; }

// Clears pair_checked because a new buffer holds no key yet, so an earlier finding about the pair
// cannot stand. A failed allocation leaves privkey null and returns null.
uint8_t *krvn_ecx_key_allocate_privkey(ECX_KEY *key) {
  key->privkey = static_cast<uint8_t *>(KRVN_secure_zalloc(key->keylen));
  key->pair_checked = 0;
  return key->privkey;
}

int krvn_ecx_key_up_ref(ECX_KEY *key) { return krvn::refcount::up(key->references); }

void krvn_ecx_key_free(ECX_KEY *key) {
  if (key == nullptr) return;
  // Only the call that drops the last reference goes on: with two holders, the first call stops
  // here and the second releases the buffers.
  if (!krvn::refcount::down_is_last(key->references)) return;
  KRVN_free(key->propq);
  // The length comes from the record, so keylen must still be the value the buffer was allocated
  // with.
  KRVN_secure_clear_free(key->privkey, key->keylen);
  KRVN_free(key);
}

int krvn_ecx_compute_key(ECX_KEY *peer, ECX_KEY *priv, size_t keylen, unsigned char *secret, size_t *secretlen,
                         size_t outlen) {
  if (priv == nullptr || priv->privkey == nullptr || peer == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_KEY);
    return 0;
  }
  // The length must be both keys' own: a longer one would read past them.
  if ((keylen != X25519_KEYLEN && keylen != X448_KEYLEN) || keylen != priv->keylen || keylen != peer->keylen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  // A null secret asks for the size only; outlen is ignored, but the key checks above still apply.
  if (secret == nullptr) {
    *secretlen = keylen;
    return 1;
  }
  if (outlen < keylen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL);
    return 0;
  }
  // After the length check only two values remain, so anything other than X25519_KEYLEN means
  // X448.
  const int ok = keylen == X25519_KEYLEN ? krvn_x25519(secret, priv->privkey, peer->pubkey)
                                         : krvn_x448(secret, priv->privkey, peer->pubkey);
  if (ok == 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_DURING_DERIVATION);
    return 0;
  }
  *secretlen = keylen;
  return 1;
}

int krvn_ecx_ed25519_sign(const ECX_KEY *key, uint8_t out_sig[64], const uint8_t *tbs, size_t tbs_len,
                          int dom2flag, int phflag, int csflag, const uint8_t *context, size_t context_len) {
  if (key == nullptr || key->privkey == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_KEY);
    return 0;
  }
  if (key->type != ECX_KEY_TYPE_ED25519) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY);
    return 0;
  }
  // A pair the record derived needs no check; recomputing its public key
  // would cost every signature three quarters as much again.
  auto *const sign = key->pair_checked != 0 ? krvn_ed25519_sign_own_pair : krvn_ed25519_sign;
  if (sign(out_sig, tbs, tbs_len, key->pubkey, key->privkey, dom2flag, phflag, csflag, context, context_len,
           key->libctx, key->propq) == 1)
    return 1;
  ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_TO_SIGN);
  return 0;
}
