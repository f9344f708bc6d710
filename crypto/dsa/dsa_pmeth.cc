// The DSA key-operation record: a key context's settings with their life
// cycle, FIPS 186-4 parameter generation, key generation, and signing and
// verification over a digest run directly on the key's DSA methods. The
// record asks the caller for the automatic output length, so a signature
// buffer here holds at least the key's signature size.
#include <climits>

#include "crypto/dsa/dsa_local.h"
#include "include/internal/dsa.h"
#include "include/internal/dsa_pmeth.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/internal/pmeth_common.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/dsaerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"

namespace {

using krvn::pmeth::decimal;

constexpr int kNotSupported = -2;
constexpr int kDefaultBits = 2048;
constexpr int kDefaultQbits = 224;
constexpr int kMinBits = 256;
constexpr int kFips1864 = 2;

enum : int {
  kCtrlParamgenBits = 4097,
  kCtrlParamgenQbits = 4098,
};

// SHA-1, SHA-224 and SHA-256: what FIPS 186-4 generation takes.
constexpr int kParamgenDigests[] = {64, 675, 672};
// SHA-1 (and the two DSA identifiers that stand for it), the SHA-2 and
// the SHA-3 families.
constexpr int kSignatureDigests[] = {64, 116, 66, 675, 672, 673, 674, 1096, 1097, 1098, 1099};

struct DSA_PKEY_CTX {
  int nbits;
  int qbits;
  const EVP_MD *pmd;
  int gentmp[2];
  const EVP_MD *md;
};

DSA_PKEY_CTX *data_of(const EVP_PKEY_CTX *ctx) { return static_cast<DSA_PKEY_CTX *>(ctx->data); }

DSA *key_of(const EVP_PKEY_CTX *ctx) { return const_cast<DSA *>(EVP_PKEY_get0_DSA(ctx->pkey)); }

int pkey_dsa_init(EVP_PKEY_CTX *ctx) {
  auto *dctx = static_cast<DSA_PKEY_CTX *>(KRVN_zalloc(sizeof(DSA_PKEY_CTX)));
  if (dctx == nullptr) return 0;
  dctx->nbits = kDefaultBits;
  dctx->qbits = kDefaultQbits;
  ctx->data = dctx;
  krvn::pmeth::bind_keygen_info(ctx, dctx->gentmp);
  return 1;
}

int pkey_dsa_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src) {
  if (pkey_dsa_init(dst) == 0) return 0;
  const DSA_PKEY_CTX *sctx = data_of(src);
  DSA_PKEY_CTX *dctx = data_of(dst);
  dctx->nbits = sctx->nbits;
  dctx->qbits = sctx->qbits;
  dctx->pmd = sctx->pmd;
  dctx->md = sctx->md;
  return 1;
}

void pkey_dsa_cleanup(EVP_PKEY_CTX *ctx) {
  KRVN_free(ctx->data);
  ctx->data = nullptr;
}

// The data must be a digest of the signing digest when one is set.
bool digest_fits(const DSA_PKEY_CTX *dctx, size_t tbslen) {
  if (dctx->md == nullptr) return true;
  const int size = EVP_MD_get_size(dctx->md);
  return size > 0 && tbslen == static_cast<size_t>(size);
}

int pkey_dsa_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  DSA *dsa = key_of(ctx);
  // The signer takes an int length; a longer digest would be cut short.
  if (dsa == nullptr || !digest_fits(data_of(ctx), tbslen) || tbslen > INT_MAX) return 0;
  unsigned int len = 0;
  const int ret = DSA_sign(0, tbs, static_cast<int>(tbslen), sig, &len, dsa);
  if (ret <= 0) return ret;
  *siglen = len;
  return 1;
}

int pkey_dsa_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                    size_t tbslen) {
  DSA *dsa = key_of(ctx);
  if (dsa == nullptr || !digest_fits(data_of(ctx), tbslen)) return 0;
  if (tbslen > INT_MAX || siglen > INT_MAX) return -1;
  return DSA_verify(0, tbs, static_cast<int>(tbslen), sig, static_cast<int>(siglen), dsa);
}

// The generation digest set for it, else the signing digest: the
// parameters then suit the signatures they are made for.
const EVP_MD *paramgen_digest(const DSA_PKEY_CTX *dctx) { return dctx->pmd != nullptr ? dctx->pmd : dctx->md; }

int pkey_dsa_paramgen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  const DSA_PKEY_CTX *dctx = data_of(ctx);
  krvn::pmeth::Gencb cb;
  if (!krvn::pmeth::progress_of(ctx, cb)) return 0;
  krvn::Owned<DSA, DSA_free> dsa(DSA_new());
  if (!dsa) return 0;
  const EVP_MD *md = paramgen_digest(dctx);
  if (md != nullptr && krvn_ffc_set_digest(krvn_dsa_ffc_params(dsa.get()), EVP_MD_get0_name(md), nullptr) == 0)
    return 0;
  const int ret = krvn_dsa_generate_ffc_parameters(dsa.get(), kFips1864, dctx->nbits, dctx->qbits, cb.get());
  if (ret <= 0) return ret;
  // The key object takes the key only when the assignment succeeds.
  if (EVP_PKEY_assign(pkey, EVP_PKEY_DSA, dsa.get()) == 0) return 0;
  dsa.release();
  return ret;
}

int pkey_dsa_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  KRVN_RAISE_RETURN_IF(ctx->pkey == nullptr, ERR_LIB_DSA, DSA_R_NO_PARAMETERS_SET, 0);
  DSA *dsa = DSA_new();
  if (dsa == nullptr) return 0;
  if (EVP_PKEY_assign(pkey, EVP_PKEY_DSA, dsa) == 0) {
    DSA_free(dsa);
    return 0;
  }
  // From here the key object owns the key, made or half made.
  if (EVP_PKEY_copy_parameters(pkey, ctx->pkey) == 0) return 0;
  return DSA_generate_key(dsa);
}

int set_digest(const EVP_MD *&slot, void *p2, bool allowed) {
  KRVN_RAISE_RETURN_IF(!allowed, ERR_LIB_DSA, DSA_R_INVALID_DIGEST_TYPE, 0);
  slot = static_cast<const EVP_MD *>(p2);
  return 1;
}

int pkey_dsa_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2) {
  DSA_PKEY_CTX *dctx = data_of(ctx);
  const auto *md = static_cast<const EVP_MD *>(p2);
  switch (type) {
    case kCtrlParamgenBits:
      if (p1 < kMinBits) return kNotSupported;
      dctx->nbits = p1;
      return 1;
    case kCtrlParamgenQbits:
      if (p1 != 0 && p1 != 160 && p1 != 224 && p1 != 256) return kNotSupported;
      dctx->qbits = p1;
      return 1;
    case EVP_PKEY_CTRL_DSA_PARAMGEN_MD: return set_digest(dctx->pmd, p2, krvn::pmeth::digest_in(md, kParamgenDigests));
    case EVP_PKEY_CTRL_MD: return set_digest(dctx->md, p2, krvn::pmeth::digest_in(md, kSignatureDigests));
    case EVP_PKEY_CTRL_GET_MD: *static_cast<const EVP_MD **>(p2) = dctx->md; return 1;
    case EVP_PKEY_CTRL_PEER_KEY:
      KRVN_RAISE_RETURN(ERR_LIB_DSA, DSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, kNotSupported);
    case EVP_PKEY_CTRL_PKCS7_SIGN:
    case EVP_PKEY_CTRL_DIGESTINIT:
    case EVP_PKEY_CTRL_CMS_SIGN: return 1;
    default: return kNotSupported;
  }
}

int str_bits(EVP_PKEY_CTX *ctx, const char *value) { return EVP_PKEY_CTX_set_dsa_paramgen_bits(ctx, decimal(value)); }

int str_qbits(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_set_dsa_paramgen_q_bits(ctx, decimal(value));
}

int str_md(EVP_PKEY_CTX *ctx, const char *value) {
  const EVP_MD *md = EVP_get_digestbyname(value);
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_DSA, DSA_R_INVALID_DIGEST_TYPE, 0);
  return EVP_PKEY_CTX_set_dsa_paramgen_md(ctx, md);
}

constexpr krvn::pmeth::TextControl kTextControls[] = {
    {"dsa_paramgen_bits", str_bits},
    {"dsa_paramgen_q_bits", str_qbits},
    {"dsa_paramgen_md", str_md},
};

int pkey_dsa_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value) {
  return krvn::pmeth::apply_text_control(kTextControls, ctx, type, value);
}

constexpr EVP_PKEY_METHOD make_dsa_pkey_meth() {
  EVP_PKEY_METHOD m{};
  m.pkey_id = EVP_PKEY_DSA;
  m.flags = EVP_PKEY_FLAG_AUTOARGLEN;
  m.init = pkey_dsa_init;
  m.copy = pkey_dsa_copy;
  m.cleanup = pkey_dsa_cleanup;
  m.paramgen = pkey_dsa_paramgen;
  m.keygen = pkey_dsa_keygen;
  m.sign = pkey_dsa_sign;
  m.verify = pkey_dsa_verify;
  m.ctrl = pkey_dsa_ctrl;
  m.ctrl_str = pkey_dsa_ctrl_str;
  return m;
}

constexpr EVP_PKEY_METHOD kDsaMethod = make_dsa_pkey_meth();

}  // namespace

extern "C" {

const EVP_PKEY_METHOD *krvn_dsa_pkey_method(void) { return &kDsaMethod; }

}  // extern "C"
