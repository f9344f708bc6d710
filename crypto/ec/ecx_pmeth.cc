// The key-operation records of X25519, X448, Ed25519 and Ed448 for key
// contexts on the legacy road: key generation, X25519 and X448 agreement,
// and pure Ed25519 and Ed448 signatures over the whole message, which the
// digest-sign layer hands over unhashed (the custom signing context flag).
#include <cstddef>
#include <cstdint>

#include "include/internal/curve25519.h"
#include "include/internal/curve448.h"
#include "include/internal/ec_pmeth.h"
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

// Serves key generation, agreement and signatures through four constant method records, one for
// each key type. Generation and agreement take the key id from the context's record, while the
// signature templates have theirs fixed at compile time, as they do the signature size and the
// curve function. Agreement checks both keys before it touches the output; signing and verifying
// first fetch the key from the digest context's key context, then call a thin wrapper for the
// curve. The code keeps no changing state of its own: everything that varies lives in the contexts
// passed in.
constexpr int kNotApplicable = -2;
constexpr int kCtrlPeerKey = 2;

// The id read from the method record both selects what is generated and labels the result in pkey,
// so one function serves all four records and the two uses cannot disagree.
int pkey_ecx_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  const int id = ctx->pmeth->pkey_id;
  return krvn_ecx_assign(pkey, id, krvn_ecx_key_op(nullptr, nullptr, 0, id, KEY_OP_KEYGEN, nullptr, nullptr));
}

// The context's own private key and the peer's public key, both of the
// record's key length: a key of another length would be read past its end.
int validate_ecx_derive(EVP_PKEY_CTX *ctx, size_t keylen, const unsigned char **privkey,
                        const unsigned char **pubkey) {
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr || ctx->peerkey == nullptr, ERR_LIB_EC, EC_R_KEYS_NOT_SET, 0);
  const int id = ctx->pmeth->pkey_id;
  const ECX_KEY *ecxkey = evp_pkey_get0_ECX_KEY(ctx->pkey, id);
  const ECX_KEY *peerkey = evp_pkey_get0_ECX_KEY(ctx->peerkey, id);
  // The context's own key needs its private half, so a record holding only a public key stops
  // here, though the same record would pass as the peer below.
  KRVN_RAISE_RETURN_IF(ecxkey == nullptr || ecxkey->privkey == nullptr || ecxkey->keylen != keylen, ERR_LIB_EC,
                       EC_R_INVALID_PRIVATE_KEY, 0);
  KRVN_RAISE_RETURN_IF(peerkey == nullptr || peerkey->keylen != keylen, ERR_LIB_EC, EC_R_INVALID_PEER_KEY, 0);
  *privkey = ecxkey->privkey;
  *pubkey = peerkey->pubkey;
  return 1;
}

// The agreement of one curve; a low-order peer (an all-zero secret) fails
// without an error of its own.
template <size_t Keylen, int (*Agree)(uint8_t *, const uint8_t *, const uint8_t *)>
int ecx_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen) {
  // Both pointers are borrowed from the key records, so they are not freed here and stay usable
  // only as long as those keys do.
  const unsigned char *privkey = nullptr, *pubkey = nullptr;
  if (validate_ecx_derive(ctx, Keylen, &privkey, &pubkey) == 0) return 0;
  // A null key is a size query: it skips the agreement and just reports Keylen, but only after
  // both keys have passed validation. Otherwise *keylen must hold the buffer's capacity on entry;
  // for X448, a capacity of 32 is refused because the secret takes 56 bytes.
  if (key != nullptr) {
    KRVN_RAISE_RETURN_IF(*keylen < Keylen, ERR_LIB_EC, EC_R_BUFFER_TOO_SMALL, 0);
    if (Agree(key, privkey, pubkey) == 0) return 0;
  }
  *keylen = Keylen;
  return 1;
}

int pkey_ecx_derive25519(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen) {
  return ecx_derive<X25519_KEYLEN, krvn_x25519>(ctx, key, keylen);
}

int pkey_ecx_derive448(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen) {
  return ecx_derive<X448_KEYLEN, krvn_x448>(ctx, key, keylen);
}

// Accepting the peer-key control needs no work here, since derivation reads the peer from the
// context itself. Type 2 returns 1, and any other type, such as 1, returns -2 rather than 0, which
// keeps "not applicable" apart from failure.
int pkey_ecx_ctrl(EVP_PKEY_CTX *, int type, int, void *) { return type == kCtrlPeerKey ? 1 : kNotApplicable; }

// Ed25519 and Ed448 hash the message themselves: no digest but none.
int pkey_ecd_ctrl(EVP_PKEY_CTX *, int type, int, void *p2) {
  switch (type) {
    case EVP_PKEY_CTRL_MD:
      // Two values pass: a null pointer and the null digest. Any real digest raises an error and
      // returns 0, not -2, because the control is known and only its argument is wrong.
      KRVN_RAISE_RETURN_IF(p2 != nullptr && static_cast<const EVP_MD *>(p2) != EVP_md_null(), ERR_LIB_EC,
                           EC_R_INVALID_DIGEST_TYPE, 0);
      return 1;
    case EVP_PKEY_CTRL_DIGESTINIT: return 1;
    default: return kNotApplicable;
  }
}

// The key of the digest context's key context, when it is one of the type.
const ECX_KEY *ecd_key(EVP_MD_CTX *mctx, int id) {
  // Either link may be missing, the key context or its key; both cases end in the same null result
  // and the same error as a failed lookup.
  EVP_PKEY_CTX *pctx = EVP_MD_CTX_get_pkey_ctx(mctx);
  const ECX_KEY *key = pctx != nullptr && pctx->pkey != nullptr ? evp_pkey_get0_ECX_KEY(pctx->pkey, id) : nullptr;
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_EC, EC_R_INVALID_KEY, nullptr);
  return key;
}

// Pure Ed25519 (no prehash, no context) under the key's library context.
int ed25519_sign(const ECX_KEY *key, unsigned char *sig, const unsigned char *tbs, size_t tbslen) {
  return krvn_ecx_ed25519_sign(key, sig, tbs, tbslen, 0, 0, 0, nullptr, 0);
}

// Reads the private key without a check of its own, so it relies on ecd_digestsign having refused
// a null one first.
int ed448_sign(const ECX_KEY *key, unsigned char *sig, const unsigned char *tbs, size_t tbslen) {
  return krvn_ed448_sign(key->libctx, sig, tbs, tbslen, key->pubkey, key->privkey, nullptr, 0, 0, key->propq);
}

int ed25519_verify(const ECX_KEY *key, const unsigned char *sig, const unsigned char *tbs, size_t tbslen) {
  return krvn_ed25519_verify(tbs, tbslen, sig, key->pubkey, 0, 0, 0, nullptr, 0, key->libctx, key->propq);
}

int ed448_verify(const ECX_KEY *key, const unsigned char *sig, const unsigned char *tbs, size_t tbslen) {
  return krvn_ed448_verify(key->libctx, tbs, tbslen, sig, key->pubkey, nullptr, 0, 0, key->propq);
}

// The order of checks matters to callers: the key must be present even for a size query, but the
// private half is only required once a real signature is asked for. *siglen is capacity on entry
// and the written length on success; a failure leaves it unchanged.
template <int Id, size_t SigSize, int (*Sign)(const ECX_KEY *, unsigned char *, const unsigned char *, size_t)>
int ecd_digestsign(EVP_MD_CTX *mctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  const ECX_KEY *key = ecd_key(mctx, Id);
  if (key == nullptr) return 0;
  if (sig == nullptr) {
    *siglen = SigSize;
    return 1;
  }
  KRVN_RAISE_RETURN_IF(*siglen < SigSize, ERR_LIB_EC, EC_R_BUFFER_TOO_SMALL, 0);
  // A public key alone signs nothing.
  KRVN_RAISE_RETURN_IF(key->privkey == nullptr, ERR_LIB_EC, EC_R_INVALID_PRIVATE_KEY, 0);
  // The Ed25519 wrapper raises its own error when signing fails, so none is added here.
  if (Sign(key, sig, tbs, tbslen) == 0) return 0;
  *siglen = SigSize;
  return 1;
}

template <int Id, size_t SigSize, int (*Verify)(const ECX_KEY *, const unsigned char *, const unsigned char *, size_t)>
int ecd_digestverify(EVP_MD_CTX *mctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                     size_t tbslen) {
  const ECX_KEY *key = ecd_key(mctx, Id);
  if (key == nullptr) return 0;
  // The length must match exactly, because Verify receives no length and reads a full signature. A
  // 63-byte or 65-byte Ed25519 signature is therefore rejected as a plain mismatch, with no error
  // raised.
  if (siglen != SigSize) return 0;
  return Verify(key, sig, tbs, tbslen);
}

int pkey_ecd_digestsign25519(EVP_MD_CTX *mctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs,
                             size_t tbslen) {
  return ecd_digestsign<ECX_NID_ED25519, ED25519_SIGSIZE, ed25519_sign>(mctx, sig, siglen, tbs, tbslen);
}

int pkey_ecd_digestsign448(EVP_MD_CTX *mctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs,
                           size_t tbslen) {
  return ecd_digestsign<ECX_NID_ED448, ED448_SIGSIZE, ed448_sign>(mctx, sig, siglen, tbs, tbslen);
}

int pkey_ecd_digestverify25519(EVP_MD_CTX *mctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                               size_t tbslen) {
  return ecd_digestverify<ECX_NID_ED25519, ED25519_SIGSIZE, ed25519_verify>(mctx, sig, siglen, tbs, tbslen);
}

int pkey_ecd_digestverify448(EVP_MD_CTX *mctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                             size_t tbslen) {
  return ecd_digestverify<ECX_NID_ED448, ED448_SIGSIZE, ed448_verify>(mctx, sig, siglen, tbs, tbslen);
}

// Fields not assigned here keep their value-initialised state, so an agreement record gets no
// digest-sign or digest-verify function.
constexpr EVP_PKEY_METHOD x_meth(int id, decltype(EVP_PKEY_METHOD::derive) derive) {
  EVP_PKEY_METHOD m{};
  m.pkey_id = id;
  m.keygen = pkey_ecx_keygen;
  m.derive = derive;
  m.ctrl = pkey_ecx_ctrl;
  return m;
}

constexpr EVP_PKEY_METHOD ed_meth(int id, decltype(EVP_PKEY_METHOD::digestsign) sign,
                                  decltype(EVP_PKEY_METHOD::digestverify) verify) {
  EVP_PKEY_METHOD m{};
  m.pkey_id = id;
  // Tells the digest-sign layer to pass the message itself; both schemes hash it internally, and
  // handing them a digest would sign something else.
  m.flags = EVP_PKEY_FLAG_SIGCTX_CUSTOM;
  m.keygen = pkey_ecx_keygen;
  m.ctrl = pkey_ecd_ctrl;
  m.digestsign = sign;
  m.digestverify = verify;
  return m;
}

constexpr EVP_PKEY_METHOD ecx25519_pkey_meth = x_meth(ECX_NID_X25519, pkey_ecx_derive25519);
constexpr EVP_PKEY_METHOD ecx448_pkey_meth = x_meth(ECX_NID_X448, pkey_ecx_derive448);
constexpr EVP_PKEY_METHOD ed25519_pkey_meth =
    ed_meth(ECX_NID_ED25519, pkey_ecd_digestsign25519, pkey_ecd_digestverify25519);
constexpr EVP_PKEY_METHOD ed448_pkey_meth = ed_meth(ECX_NID_ED448, pkey_ecd_digestsign448, pkey_ecd_digestverify448);

}  // namespace

extern "C" {

// The records have static storage, so the returned pointers stay valid for the whole program and
// callers must not free them.
const EVP_PKEY_METHOD *krvn_ecx25519_pkey_method(void) { return &ecx25519_pkey_meth; }
const EVP_PKEY_METHOD *krvn_ecx448_pkey_method(void) { return &ecx448_pkey_meth; }
const EVP_PKEY_METHOD *krvn_ed25519_pkey_method(void) { return &ed25519_pkey_meth; }
const EVP_PKEY_METHOD *krvn_ed448_pkey_method(void) { return &ed448_pkey_meth; }

}  // extern "C"
