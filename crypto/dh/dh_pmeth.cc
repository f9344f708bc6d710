// The DH and X9.42 DH key-operation records: a key context's settings with
// their life cycle, parameter and key generation, and key agreement with
// the optional X9.42 derivation, run directly on the key's DH methods.
// Both records share every function; they differ only in their key type.
// The records take no automatic output length, so the derivation checks
// the caller's buffer itself.
#include <cstddef>
#include <cstdint>

#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/dh_pmeth.h"
#include "include/internal/err.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/internal/pmeth_common.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dh.h"
#include "include/korvane/dherr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"

namespace {

using krvn::pmeth::decimal;

constexpr int kNotSupported = -2;
constexpr int kDefaultPrimeLen = 2048;
constexpr int kDefaultGenerator = 2;
constexpr int kMinPrimeLen = 256;
// Named-group identifiers up to this one are the RFC 5114 groups, whose
// keys are X9.42 ones.
constexpr int kLastRfc5114 = 3;

// Numbered controls of these records beyond the DH setters' own.
enum : int {
  kCtrlPeerKey = EVP_PKEY_CTRL_PEER_KEY,
  kCtrlPrimeLen = 4097,
  kCtrlGenerator = 4098,
  kCtrlSubprimeLen = 4100,
  kCtrlPad = 4112,
};

// The derivation's controls, the four numbered ones this record's own.
constexpr krvn::pmeth::KdfControls kKdfControls{.type = EVP_PKEY_CTRL_DH_KDF_TYPE,
                                               .md = EVP_PKEY_CTRL_DH_KDF_MD,
                                               .get_md = EVP_PKEY_CTRL_GET_DH_KDF_MD,
                                               .outlen = 4105,
                                               .get_outlen = 4106,
                                               .ukm = 4107,
                                               .get_ukm = 4108,
                                               .none = EVP_PKEY_DH_KDF_NONE,
                                               .kdf = EVP_PKEY_DH_KDF_X9_42};

struct DH_PKEY_CTX {
  int prime_len;
  int generator;
  int paramgen_type;
  // -1: chosen from prime_len when parameters are generated.
  int subprime_len;
  int pad;
  const EVP_MD *md;
  int param_nid;
  int gentmp[2];
  krvn::pmeth::KdfParts kdf;
  ASN1_OBJECT *kdf_oid;
};

DH_PKEY_CTX *data_of(const EVP_PKEY_CTX *ctx) { return static_cast<DH_PKEY_CTX *>(ctx->data); }

int pkey_dh_init(EVP_PKEY_CTX *ctx) {
  auto *dctx = static_cast<DH_PKEY_CTX *>(KRVN_zalloc(sizeof(DH_PKEY_CTX)));
  if (dctx == nullptr) return 0;
  dctx->prime_len = kDefaultPrimeLen;
  dctx->generator = kDefaultGenerator;
  dctx->subprime_len = -1;
  dctx->kdf.type = EVP_PKEY_DH_KDF_NONE;
  ctx->data = dctx;
  krvn::pmeth::bind_keygen_info(ctx, dctx->gentmp);
  return 1;
}

void pkey_dh_cleanup(EVP_PKEY_CTX *ctx) {
  DH_PKEY_CTX *dctx = data_of(ctx);
  if (dctx == nullptr) return;
  krvn::pmeth::free_kdf_parts(dctx->kdf);
  ASN1_OBJECT_free(dctx->kdf_oid);
  KRVN_free(dctx);
  ctx->data = nullptr;
}

// The copy's own parts; false leaves what was copied for the caller to free.
bool copy_parts(DH_PKEY_CTX *dctx, const DH_PKEY_CTX *sctx) {
  dctx->prime_len = sctx->prime_len;
  dctx->generator = sctx->generator;
  dctx->paramgen_type = sctx->paramgen_type;
  dctx->subprime_len = sctx->subprime_len;
  dctx->pad = sctx->pad;
  dctx->md = sctx->md;
  dctx->param_nid = sctx->param_nid;
  if (sctx->kdf_oid != nullptr && (dctx->kdf_oid = OBJ_dup(sctx->kdf_oid)) == nullptr) return false;
  return krvn::pmeth::copy_kdf_parts(dctx->kdf, sctx->kdf);
}

int pkey_dh_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src) {
  if (pkey_dh_init(dst) == 0) return 0;
  if (copy_parts(data_of(dst), data_of(src))) return 1;
  // A refused copy is freed without the record's cleanup.
  pkey_dh_cleanup(dst);
  return 0;
}

// The key object takes the key only when the assignment succeeds.
int assign(EVP_PKEY *pkey, int type, krvn::Owned<DH, DH_free> &dh) {
  if (EVP_PKEY_assign(pkey, type, dh.get()) == 0) return 0;
  dh.release();
  return 1;
}

// FIPS 186 parameters for an X9.42 key: a subgroup of the given size, or
// of 256 bits for primes of 2048 bits and more and 160 below.
int generate_fips186(const DH_PKEY_CTX *dctx, DH *dh, BN_GENCB *cb) {
  int qbits = dctx->subprime_len;
  if (qbits == -1) qbits = dctx->prime_len >= 2048 ? 256 : 160;
  if (dctx->md != nullptr &&
      krvn_ffc_set_digest(krvn_dh_ffc_params(dh), EVP_MD_get0_name(dctx->md), nullptr) == 0)
    return 0;
  return krvn_dh_generate_ffc_parameters(dh, dctx->paramgen_type, dctx->prime_len, qbits, cb);
}

int pkey_dh_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  const DH_PKEY_CTX *dctx = data_of(ctx);
  if (dctx->param_nid != 0) {
    krvn::Owned<DH, DH_free> dh(DH_new_by_nid(dctx->param_nid));
    if (!dh) return 0;
    return assign(pkey, dctx->param_nid <= kLastRfc5114 ? EVP_PKEY_DHX : EVP_PKEY_DH, dh);
  }
  krvn::pmeth::Gencb cb;
  if (!krvn::pmeth::progress_of(ctx, cb)) return 0;
  krvn::Owned<DH, DH_free> dh(DH_new());
  if (!dh) return 0;
  if (dctx->paramgen_type == DH_PARAMGEN_TYPE_GENERATOR) {
    if (dh_builtin_genparams(dh.get(), dctx->prime_len, dctx->generator, cb.get()) <= 0) return 0;
    return assign(pkey, EVP_PKEY_DH, dh);
  }
  if (generate_fips186(dctx, dh.get(), cb.get()) <= 0) return 0;
  return assign(pkey, EVP_PKEY_DHX, dh);
}

int pkey_dh_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  const DH_PKEY_CTX *dctx = data_of(ctx);
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr && dctx->param_nid == 0, ERR_LIB_DH, DH_R_NO_PARAMETERS_SET, 0);
  krvn::Owned<DH, DH_free> owned(dctx->param_nid != 0 ? DH_new_by_nid(dctx->param_nid) : DH_new());
  DH *dh = owned.get();
  if (dh == nullptr || assign(pkey, ctx->pmeth->pkey_id, owned) == 0) return 0;
  // From here the key object owns the key, made or half made.
  if (ctx->pkey != nullptr && EVP_PKEY_copy_parameters(pkey, ctx->pkey) == 0) return 0;
  return DH_generate_key(dh);
}

// The shared secret as long as p, computed into a block that is wiped.
int x942_derive(const DH_PKEY_CTX *dctx, DH *dh, const BIGNUM *peer_pub, unsigned char *key, size_t *keylen) {
  if (dctx->kdf.outlen == 0 || dctx->kdf_oid == nullptr) return 0;
  if (key == nullptr) {
    *keylen = dctx->kdf.outlen;
    return 1;
  }
  if (*keylen != dctx->kdf.outlen) return 0;
  const int zlen = DH_size(dh);
  if (zlen <= 0) return 0;
  krvn::SecretBytes z(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(zlen))), static_cast<size_t>(zlen));
  if (z.get() == nullptr || DH_compute_key_padded(z.get(), peer_pub, dh) <= 0) return 0;
  if (DH_KDF_X9_42(key, *keylen, z.get(), z.size(), dctx->kdf_oid, dctx->kdf.ukm, dctx->kdf.ukmlen,
                   dctx->kdf.md) == 0)
    return 0;
  *keylen = dctx->kdf.outlen;
  return 1;
}

// The secret itself is at most as long as p; a shorter buffer could not
// take it, and nothing is written into one.
int plain_derive(const DH_PKEY_CTX *dctx, DH *dh, const BIGNUM *peer_pub, unsigned char *key, size_t *keylen) {
  const int size = DH_size(dh);
  if (size <= 0) return 0;
  if (key == nullptr) {
    *keylen = static_cast<size_t>(size);
    return 1;
  }
  KRVN_RAISE_RETURN_IF(*keylen < static_cast<size_t>(size), ERR_LIB_DH, DH_R_INVALID_SIZE, 0);
  const int ret = dctx->pad != 0 ? DH_compute_key_padded(key, peer_pub, dh) : DH_compute_key(key, peer_pub, dh);
  // No secret (0) is a failure as much as an error (below 0) is.
  if (ret <= 0) return ret;
  *keylen = static_cast<size_t>(ret);
  return 1;
}

int pkey_dh_derive(EVP_PKEY_CTX *ctx, unsigned char *key, size_t *keylen) {
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr || ctx->peerkey == nullptr, ERR_LIB_DH, DH_R_KEYS_NOT_SET, 0);
  DH *dh = evp_pkey_get0_DH_int(ctx->pkey);
  const DH *peer = evp_pkey_get0_DH_int(ctx->peerkey);
  const BIGNUM *peer_pub = peer != nullptr ? DH_get0_public_key(peer) : nullptr;
  KRVN_RAISE_RETURN_IF(dh == nullptr || peer_pub == nullptr, ERR_LIB_DH, DH_R_KEYS_NOT_SET, 0);
  const DH_PKEY_CTX *dctx = data_of(ctx);
  switch (dctx->kdf.type) {
    case EVP_PKEY_DH_KDF_NONE: return plain_derive(dctx, dh, peer_pub, key, keylen);
    case EVP_PKEY_DH_KDF_X9_42: return x942_derive(dctx, dh, peer_pub, key, keylen);
    default: return 0;
  }
}

int set_oid(DH_PKEY_CTX *dctx, void *p2) {
  auto *oid = static_cast<ASN1_OBJECT *>(p2);
  if (oid != dctx->kdf_oid) ASN1_OBJECT_free(dctx->kdf_oid);
  dctx->kdf_oid = oid;
  return 1;
}

// The generation settings; -2 for a value the current settings refuse.
int paramgen_ctrl(DH_PKEY_CTX *dctx, int type, int p1) {
  switch (type) {
    case kCtrlPrimeLen:
      if (p1 < kMinPrimeLen) return kNotSupported;
      dctx->prime_len = p1;
      return 1;
    case kCtrlGenerator:
      if (dctx->paramgen_type != DH_PARAMGEN_TYPE_GENERATOR) return kNotSupported;
      dctx->generator = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_RFC5114:
      if (p1 < 1 || p1 > kLastRfc5114 || dctx->param_nid != 0) return kNotSupported;
      dctx->param_nid = p1;
      return 1;
    case kCtrlSubprimeLen:
      if (dctx->paramgen_type == DH_PARAMGEN_TYPE_GENERATOR) return kNotSupported;
      dctx->subprime_len = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_PARAMGEN_TYPE:
      if (p1 < DH_PARAMGEN_TYPE_GENERATOR || p1 > DH_PARAMGEN_TYPE_FIPS_186_4) return kNotSupported;
      dctx->paramgen_type = p1;
      return 1;
    default:  // EVP_PKEY_CTRL_DH_NID
      if (p1 <= 0 || dctx->param_nid != 0) return kNotSupported;
      dctx->param_nid = p1;
      return 1;
  }
}

int pkey_dh_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2) {
  DH_PKEY_CTX *dctx = data_of(ctx);
  switch (type) {
    case kCtrlPrimeLen:
    case kCtrlGenerator:
    case EVP_PKEY_CTRL_DH_RFC5114:
    case kCtrlSubprimeLen:
    case EVP_PKEY_CTRL_DH_PARAMGEN_TYPE:
    case EVP_PKEY_CTRL_DH_NID: return paramgen_ctrl(dctx, type, p1);
    case EVP_PKEY_CTRL_DH_KDF_OID: return set_oid(dctx, p2);
    case EVP_PKEY_CTRL_GET_DH_KDF_OID: *static_cast<ASN1_OBJECT **>(p2) = dctx->kdf_oid; return 1;
    case kCtrlPad: dctx->pad = p1; return 1;
    case kCtrlPeerKey: return 1;
    default: return krvn::pmeth::kdf_ctrl(dctx->kdf, kKdfControls, type, p1, p2);
  }
}

int str_prime_len(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_set_dh_paramgen_prime_len(ctx, decimal(value));
}

// 0 clears the group.
int str_rfc5114(EVP_PKEY_CTX *ctx, const char *value) {
  const int group = decimal(value);
  if (group < 0 || group > kLastRfc5114) return kNotSupported;
  data_of(ctx)->param_nid = group;
  return 1;
}

int str_param(EVP_PKEY_CTX *ctx, const char *value) {
  const int nid = OBJ_sn2nid(value);
  KRVN_RAISE_RETURN_IF(nid == 0, ERR_LIB_DH, DH_R_INVALID_PARAMETER_NAME, kNotSupported);
  data_of(ctx)->param_nid = nid;
  return 1;
}

int str_generator(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_set_dh_paramgen_generator(ctx, decimal(value));
}

int str_subprime_len(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_set_dh_paramgen_subprime_len(ctx, decimal(value));
}

int str_type(EVP_PKEY_CTX *ctx, const char *value) { return EVP_PKEY_CTX_set_dh_paramgen_type(ctx, decimal(value)); }

int str_pad(EVP_PKEY_CTX *ctx, const char *value) { return EVP_PKEY_CTX_set_dh_pad(ctx, decimal(value)); }

constexpr krvn::pmeth::TextControl kTextControls[] = {
    {"dh_paramgen_prime_len", str_prime_len},
    {"dh_rfc5114", str_rfc5114},
    {"dh_param", str_param},
    {"dh_paramgen_generator", str_generator},
    {"dh_paramgen_subprime_len", str_subprime_len},
    {"dh_paramgen_type", str_type},
    {"dh_pad", str_pad},
};

int pkey_dh_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value) {
  return krvn::pmeth::apply_text_control(kTextControls, ctx, type, value);
}

constexpr EVP_PKEY_METHOD make_dh_pkey_meth(int id) {
  EVP_PKEY_METHOD m{};
  m.pkey_id = id;
  m.init = pkey_dh_init;
  m.copy = pkey_dh_copy;
  m.cleanup = pkey_dh_cleanup;
  m.paramgen = pkey_dh_paramgen;
  m.keygen = pkey_dh_keygen;
  m.derive = pkey_dh_derive;
  m.ctrl = pkey_dh_ctrl;
  m.ctrl_str = pkey_dh_ctrl_str;
  return m;
}

constexpr EVP_PKEY_METHOD kDhMethod = make_dh_pkey_meth(EVP_PKEY_DH);
constexpr EVP_PKEY_METHOD kDhxMethod = make_dh_pkey_meth(EVP_PKEY_DHX);

}  // namespace

extern "C" {

const EVP_PKEY_METHOD *krvn_dh_pkey_method(void) { return &kDhMethod; }

const EVP_PKEY_METHOD *krvn_dhx_pkey_method(void) { return &kDhxMethod; }

}  // extern "C"
