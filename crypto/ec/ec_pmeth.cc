// The EC key-operation record of key contexts on the legacy road: curve
// parameters and keys generated, ECDSA over a digest, ECDH with the
// cofactor mode and the X9.63 derivation, and the controls that steer
// them. Each context carries its settings in an EC_PKEY_CTX.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/internal/ec_pmeth.h"
#include "include/internal/err.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/internal/pmeth_common.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ec.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"

namespace {

// Implements parameter and key generation, ECDSA and ECDH for EC key contexts and offers them as
// one constant method table. Init has to run first: it hangs an EC_PKEY_CTX on ctx->data, which
// the operations use without a null test. Numbered controls write the curve, digest, cofactor mode
// and derivation settings there, and the operations read them later. Text controls only translate
// their value and call the matching EVP setter. Derivation goes through the KDF layer, which calls
// the raw ECDH step below it.
constexpr int kNidSha1 = 64;
// Returned when a value or state is outside what a control handles, as with a cofactor mode of 2
// or an unknown encoding name. It differs from 0, which reports a failure.
constexpr int kNotApplicable = -2;

// Digests an ECDSA signature may be made over: SHA-1 (and its ECDSA
// identifier), the SHA-2 and SHA-3 families and SM3.
constexpr int kSignatureDigests[] = {64, 416, 675, 672, 673, 674, 1096, 1097, 1098, 1099, 1143};

// Numbered controls of this record beyond the EC setters' own.
enum : int {
  // This control and the two signing ones below are answered with 1 and change nothing; derivation
  // reads the peer from ctx->peerkey.
  kCtrlPeerKey = 2,
  kCtrlPkcs7Sign = 5,
  kCtrlCmsSign = 11,
  kCtrlCofactorMode = 4099,
};

// The derivation's controls, the four numbered ones this record's own.
constexpr krvn::pmeth::KdfControls kKdfControls{.type = EVP_PKEY_CTRL_EC_KDF_TYPE,
                                               .md = EVP_PKEY_CTRL_EC_KDF_MD,
                                               .get_md = EVP_PKEY_CTRL_GET_EC_KDF_MD,
                                               .outlen = 4103,
                                               .get_outlen = 4104,
                                               .ukm = 4105,
                                               .get_ukm = 4106,
                                               .none = EVP_PKEY_ECDH_KDF_NONE,
                                               .kdf = EVP_PKEY_ECDH_KDF_X9_63};

// The settings of one context, created by pkey_ec_init and released by pkey_ec_cleanup.
struct EC_PKEY_CTX {
  // Owned. Null until a curve is chosen; parameter generation uses it, and key generation does so
  // when the context has no key.
  EC_GROUP *gen_group;
  // Borrowed, so it is neither duplicated nor freed. Null makes signatures use the SHA-1 type.
  const EVP_MD *md;
  // Owned copy of the context's key whose cofactor flag may differ from the original. When set,
  // derivation uses it instead of that key.
  EC_KEY *co_key;
  // -1 follows the key's own flag; 0 and 1 are modes fixed by a control.
  int8_t cofactor_mode;
  krvn::pmeth::KdfParts kdf;
};

EC_PKEY_CTX *data_of(const EVP_PKEY_CTX *ctx) { return static_cast<EC_PKEY_CTX *>(ctx->data); }

// Null when the context has no key. The result still belongs to the key object, so callers must
// not free it.
EC_KEY *own_key(const EVP_PKEY_CTX *ctx) {
  return ctx->pkey != nullptr ? evp_pkey_get0_EC_KEY_int(ctx->pkey) : nullptr;
}

// Zeroed memory already gives null pointers, so only the mode and the derivation type need
// explicit starting values.
int pkey_ec_init(EVP_PKEY_CTX *ctx) {
  auto *dctx = static_cast<EC_PKEY_CTX *>(KRVN_zalloc(sizeof(EC_PKEY_CTX)));
  if (dctx == nullptr) return 0;
  dctx->cofactor_mode = -1;
  dctx->kdf.type = EVP_PKEY_ECDH_KDF_NONE;
  ctx->data = dctx;
  return 1;
}

// Accepts a context whose data is missing and clears the pointer at the end, so a second call does
// nothing.
void pkey_ec_cleanup(EVP_PKEY_CTX *ctx) {
  EC_PKEY_CTX *dctx = data_of(ctx);
  if (dctx == nullptr) return;
  EC_GROUP_free(dctx->gen_group);
  EC_KEY_free(dctx->co_key);
  krvn::pmeth::free_kdf_parts(dctx->kdf);
  KRVN_free(dctx);
  ctx->data = nullptr;
}

// The copy's own parts; false leaves what was copied for the caller to free.
bool copy_parts(EC_PKEY_CTX *dctx, const EC_PKEY_CTX *sctx) {
  // Each context frees its own group and key, so these are duplicated, while the digest pointer
  // can be shared.
  if (sctx->gen_group != nullptr && (dctx->gen_group = EC_GROUP_dup(sctx->gen_group)) == nullptr) return false;
  dctx->md = sctx->md;
  if (sctx->co_key != nullptr && (dctx->co_key = EC_KEY_dup(sctx->co_key)) == nullptr) return false;
  return krvn::pmeth::copy_kdf_parts(dctx->kdf, sctx->kdf);
}

// The cofactor mode is not copied: the copy follows the key again while
// it still computes with the source's co_key.
int pkey_ec_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src) {
  if (pkey_ec_init(dst) == 0) return 0;
  if (copy_parts(data_of(dst), data_of(src))) return 1;
  // A refused copy is freed without the record's cleanup.
  pkey_ec_cleanup(dst);
  return 0;
}

// Produces a key object that holds only the chosen group, with no key pair in it.
int pkey_ec_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  const EC_PKEY_CTX *dctx = data_of(ctx);
  KRVN_RAISE_RETURN_IF(dctx->gen_group == nullptr, ERR_LIB_EC, EC_R_NO_PARAMETERS_SET, 0);
  krvn::Owned<EC_KEY, EC_KEY_free> ec(EC_KEY_new());
  // Assignment comes last because it hands the key to pkey. If an earlier step fails, the owner
  // still frees it.
  if (!ec || EC_KEY_set_ec_group(ec.get(), dctx->gen_group) == 0 || EVP_PKEY_assign(pkey, EVP_PKEY_EC, ec.get()) == 0)
    return 0;
  // pkey owns the key now; without the release it would be freed twice.
  ec.release();
  return 1;
}

// The group comes from the context's key if there is one, otherwise from the curve set by control.
// With both present, the key wins.
int pkey_ec_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  const EC_PKEY_CTX *dctx = data_of(ctx);
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr && dctx->gen_group == nullptr, ERR_LIB_EC, EC_R_NO_PARAMETERS_SET, 0);
  EC_KEY *ec = EC_KEY_new();
  if (ec == nullptr) return 0;
  // Assigned before it has a group, because copying parameters works on pkey and needs the EC key
  // inside it. If the assignment fails, the key still belongs to this function.
  if (EVP_PKEY_assign(pkey, EVP_PKEY_EC, ec) == 0) {
    EC_KEY_free(ec);
    return 0;
  }
  // From here the key object owns the key, made or half made.
  const int ok = ctx->pkey != nullptr ? EVP_PKEY_copy_parameters(pkey, ctx->pkey)
                                      : EC_KEY_set_ec_group(ec, dctx->gen_group);
  return ok != 0 ? EC_KEY_generate_key(ec) : 0;
}

// Gives the digest's NID for ECDSA, with 64, SHA-1, standing in when no digest was set.
int signature_type(const EC_PKEY_CTX *dctx) { return dctx->md != nullptr ? EVP_MD_get_type(dctx->md) : kNidSha1; }

int pkey_ec_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  EC_KEY *ec = own_key(ctx);
  const int size = ECDSA_size(ec);
  if (size <= 0) return 0;
  // A null buffer asks for the length. The answer is the largest a signature can be, not the
  // length of the next one.
  if (sig == nullptr) {
    *siglen = static_cast<size_t>(size);
    return 1;
  }
  // The buffer must hold the maximum even if the signature turns out shorter. On P-256 that is 72
  // bytes, so 71 is refused.
  KRVN_RAISE_RETURN_IF(*siglen < static_cast<size_t>(size), ERR_LIB_EC, EC_R_BUFFER_TOO_SMALL, 0);
  // The signer takes an int length; a longer digest would be cut short.
  if (tbslen > INT_MAX) return 0;
  unsigned int len = 0;
  const int ret = ECDSA_sign(signature_type(data_of(ctx)), tbs, static_cast<int>(tbslen), sig, &len, ec);
  // Zero and negative results reach the caller unchanged, and *siglen is then left as it was.
  if (ret <= 0) return ret;
  *siglen = len;
  return 1;
}

int pkey_ec_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                   size_t tbslen) {
  EC_KEY *ec = own_key(ctx);
  // Lengths above INT_MAX would change in the casts below. They return -1, an error, and not 0,
  // which means the signature did not match.
  if (ec == nullptr || siglen > INT_MAX || tbslen > INT_MAX) return -1;
  return ECDSA_verify(signature_type(data_of(ctx)), tbs, static_cast<int>(tbslen), sig, static_cast<int>(siglen),
                      ec);
}

// Computes the raw shared secret with no KDF. It needs a key and a peer in the context, and the
// peer must have a public point.
int pkey_ec_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen) {
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr || ctx->peerkey == nullptr, ERR_LIB_EC, EC_R_KEYS_NOT_SET, 0);
  const EC_KEY *peer = evp_pkey_get0_EC_KEY_int(ctx->peerkey);
  const EC_POINT *pubkey = peer != nullptr ? EC_KEY_get0_public_point(peer) : nullptr;
  KRVN_RAISE_RETURN_IF(pubkey == nullptr, ERR_LIB_EC, EC_R_KEYS_NOT_SET, 0);
  const EC_PKEY_CTX *dctx = data_of(ctx);
  // A copy made by the cofactor control takes precedence, which is how a fixed mode takes effect.
  const EC_KEY *eckey = dctx->co_key != nullptr ? dctx->co_key : own_key(ctx);
  KRVN_RAISE_RETURN_IF(eckey == nullptr, ERR_LIB_EC, EC_R_KEYS_NOT_SET, 0);
  if (key == nullptr) {
    const EC_GROUP *group = EC_KEY_get0_ec_group(eckey);
    // The length is the field degree rounded up to whole bytes: 256 bits give 32, and 521 give 528
    // / 8 = 66.
    if (group == nullptr) return 0;
    *keylen = static_cast<size_t>(EC_GROUP_get_degree(group) + 7) / 8;
    return 1;
  }
  // A shorter output takes the secret's leading bytes.
  const int ret = ECDH_compute_key(key, *keylen, pubkey, eckey, nullptr);
  if (ret <= 0) return 0;
  *keylen = static_cast<size_t>(ret);
  return 1;
}

// The derive entry of the table. Without a KDF it is the raw derivation; with one, the raw secret
// goes into a temporary buffer and X9.63 expands it to the configured length.
int pkey_ec_kdf_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen) {
  const EC_PKEY_CTX *dctx = data_of(ctx);
  if (dctx->kdf.type == EVP_PKEY_ECDH_KDF_NONE) return pkey_ec_derive(ctx, key, keylen);
  if (key == nullptr) {
    *keylen = dctx->kdf.outlen;
    return 1;
  }
  // The caller must ask for exactly the configured output length; anything shorter or longer
  // fails.
  if (*keylen != dctx->kdf.outlen) return 0;
  size_t ktmplen = 0;
  // The first call only asks for the secret's size; the second fills the buffer and updates
  // ktmplen to the bytes written, which is what the KDF reads.
  if (pkey_ec_derive(ctx, nullptr, &ktmplen) == 0) return 0;
  krvn::SecretBytes ktmp(static_cast<unsigned char *>(KRVN_malloc(ktmplen)), ktmplen);
  if (ktmp.get() == nullptr || pkey_ec_derive(ctx, ktmp.get(), &ktmplen) == 0) return 0;
  return krvn_ecdh_kdf_X9_63(key, *keylen, ktmp.get(), ktmplen, dctx->kdf.ukm, dctx->kdf.ukmlen, dctx->kdf.md,
                             ctx->libctx, ctx->propquery);
}

// Control 4099: -2 reads the mode, -1 follows the key again, 0 and 1 fix
// it on a copy of the key with the cofactor flag to match.
int cofactor_mode_ctrl(EVP_PKEY_CTX *ctx, EC_PKEY_CTX *dctx, int mode) {
  if (mode == -2) {
    // A fixed mode answers for itself; with -1 the answer is the key's own flag, or 0 without a
    // key.
    if (dctx->cofactor_mode != -1) return dctx->cofactor_mode;
    const EC_KEY *ec = own_key(ctx);
    return ec != nullptr && (EC_KEY_get_flag_bits(ec) & EC_FLAG_COFACTOR_ECDH) != 0 ? 1 : 0;
  }
  if (mode < -1 || mode > 1) return kNotApplicable;
  dctx->cofactor_mode = static_cast<int8_t>(mode);
  if (mode == -1) {
    // Dropping the copy sends derivation back to the context's key. The pointer is cleared so that
    // cleanup does not free it again.
    EC_KEY_free(dctx->co_key);
    dctx->co_key = nullptr;
    return 1;
  }
  // Only a key record of our own can be copied with another flag.
  KRVN_RAISE_FOR_RETURN_IF(ctx->pkey == nullptr || ctx->pkey->keymgmt != nullptr, "pkey_ec_ctrl", ERR_LIB_EC,
                           ERR_R_UNSUPPORTED, 0);
  const EC_KEY *ec = own_key(ctx);
  const EC_GROUP *group = ec != nullptr ? EC_KEY_get0_ec_group(ec) : nullptr;
  if (group == nullptr) return kNotApplicable;
  // With cofactor 1 the multiplication changes nothing, so both modes give the same secret and no
  // copy is needed.
  if (BN_is_one(EC_GROUP_get0_cofactor(group))) return 1;
  // A copy from an earlier call is reused, so the flag must be cleared as explicitly as it is set.
  if (dctx->co_key == nullptr && (dctx->co_key = EC_KEY_dup(ec)) == nullptr) return 0;
  if (mode == 1)
    EC_KEY_set_flag_bits(dctx->co_key, EC_FLAG_COFACTOR_ECDH);
  else
    EC_KEY_clear_flag_bits(dctx->co_key, EC_FLAG_COFACTOR_ECDH);
  return 1;
}

int pkey_ec_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2) {
  EC_PKEY_CTX *dctx = data_of(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID: {
      // The new group is made before the old one is freed, so an unknown curve leaves the earlier
      // choice in place.
      EC_GROUP *group = EC_GROUP_new_by_curve_name(p1);
      KRVN_RAISE_RETURN_IF(group == nullptr, ERR_LIB_EC, EC_R_INVALID_CURVE, 0);
      EC_GROUP_free(dctx->gen_group);
      dctx->gen_group = group;
      return 1;
    }
    case EVP_PKEY_CTRL_EC_PARAM_ENC:
      // The encoding is stored on the group itself, so a curve must be chosen first, and choosing
      // another one later discards it.
      KRVN_RAISE_RETURN_IF(dctx->gen_group == nullptr, ERR_LIB_EC, EC_R_NO_PARAMETERS_SET, 0);
      EC_GROUP_set_asn1_flag(dctx->gen_group, p1);
      return 1;
    case kCtrlCofactorMode: return cofactor_mode_ctrl(ctx, dctx, p1);
    case EVP_PKEY_CTRL_MD:
      KRVN_RAISE_RETURN_IF(!krvn::pmeth::digest_in(static_cast<const EVP_MD *>(p2), kSignatureDigests), ERR_LIB_EC,
                           EC_R_INVALID_DIGEST_TYPE, 0);
      dctx->md = static_cast<const EVP_MD *>(p2);
      return 1;
    // Reports null when no digest was set, even though signing then uses the SHA-1 type.
    case EVP_PKEY_CTRL_GET_MD: *static_cast<const EVP_MD **>(p2) = dctx->md; return 1;
    case kCtrlPeerKey:
    case kCtrlPkcs7Sign:
    case EVP_PKEY_CTRL_DIGESTINIT:
    case kCtrlCmsSign: return 1;
    // Everything else is offered to the shared derivation controls, which work on this context's
    // kdf part.
    default: return krvn::pmeth::kdf_ctrl(dctx->kdf, kKdfControls, type, p1, p2);
  }
}

// A curve by its NIST name, else its short, else its long object name.
int curve_nid(const char *name) {
  // Each lookup gives 0 for an unknown name, which lets the next one try. "P-256" is found at
  // once, while "prime256v1" is found as a short name.
  int nid = EC_curve_nist_name_to_nid(name);
  if (nid == 0) nid = OBJ_sn2nid(name);
  if (nid == 0) nid = OBJ_ln2nid(name);
  return nid;
}

int str_paramgen_curve(EVP_PKEY_CTX *ctx, const char *value) {
  const int nid = curve_nid(value);
  KRVN_RAISE_RETURN_IF(nid == 0, ERR_LIB_EC, EC_R_INVALID_CURVE, 0);
  return EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, nid);
}

int str_param_enc(EVP_PKEY_CTX *ctx, const char *value) {
  // The match is exact and case-sensitive.
  if (std::strcmp(value, "explicit") == 0) return EVP_PKEY_CTX_set_ec_param_enc(ctx, 0);
  if (std::strcmp(value, "named_curve") == 0) return EVP_PKEY_CTX_set_ec_param_enc(ctx, 1);
  return kNotApplicable;
}

int str_kdf_md(EVP_PKEY_CTX *ctx, const char *value) {
  const EVP_MD *md = EVP_get_digestbyname(value);
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_EC, EC_R_INVALID_DIGEST, 0);
  return EVP_PKEY_CTX_set_ecdh_kdf_md(ctx, md);
}

int str_cofactor_mode(EVP_PKEY_CTX *ctx, const char *value) {
  // Reads base 10; text that does not begin with a number gives 0, which fixes the mode to off.
  return EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx, static_cast<int>(std::strtol(value, nullptr, 10)));
}

// Maps the text controls to their handlers; a new one needs only a row here.
constexpr krvn::pmeth::TextControl kTextControls[] = {
    {"ec_paramgen_curve", str_paramgen_curve},
    {"ec_param_enc", str_param_enc},
    {"ecdh_kdf_md", str_kdf_md},
    {"ecdh_cofactor_mode", str_cofactor_mode},
};

int pkey_ec_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value) {
  return krvn::pmeth::apply_text_control(kTextControls, ctx, type, value);
}

constexpr EVP_PKEY_METHOD make_ec_pkey_meth() {
  // Value-initialised, so an operation not assigned below stays null in the table.
  EVP_PKEY_METHOD m{};
  m.pkey_id = EVP_PKEY_EC;
  m.init = pkey_ec_init;
  m.copy = pkey_ec_copy;
  m.cleanup = pkey_ec_cleanup;
  m.paramgen = pkey_ec_paramgen;
  m.keygen = pkey_ec_keygen;
  m.sign = pkey_ec_sign;
  m.verify = pkey_ec_verify;
  // Points to the KDF-aware function, since pkey_ec_derive alone would ignore the derivation
  // settings.
  m.derive = pkey_ec_kdf_derive;
  m.ctrl = pkey_ec_ctrl;
  m.ctrl_str = pkey_ec_ctrl_str;
  return m;
}

constexpr EVP_PKEY_METHOD ec_pkey_meth = make_ec_pkey_meth();

}  // namespace

extern "C" {

// The table is a constant with static lifetime, so callers share it and must not free it.
const EVP_PKEY_METHOD *krvn_ec_pkey_method(void) { return &ec_pkey_meth; }

}  // extern "C"
