// EC, X25519 and X448 keys from input keying material, as the DH-based key
// encapsulation of RFC 9180 derives them. EC: the labelled extract
// "dkp_prk", then labelled expands "candidate" with a counter until a
// candidate lies in [1, n). X25519 and X448: one labelled expand "sk",
// clamped by whoever uses the key.
// Candidates are secret: the range test reads every byte whatever the
// value, and only whether a candidate was taken decides the loop, as the
// derivation itself lays down.
#include "include/internal/ec.h"
#include "include/internal/ec_dhkem.h"
#include "include/internal/ecx.h"

#include <cstdint>

#include "crypto/ec/ec_local.h"
#include "include/internal/constant_time.h"
#include "include/internal/hpke_util.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"

namespace {

namespace ct = krvn::ct;

constexpr size_t kMaxSecret = 64;
constexpr size_t kMaxPrivate = 66;

// All ones when the big-endian candidate c is neither zero nor at least the
// big-endian order n of the same length; every byte read.
uint32_t in_range(const unsigned char *c, const unsigned char *n, size_t len) {
  uint32_t lt = 0, eq = ~0u, any = 0;
  for (size_t i = 0; i < len; ++i) {
    lt |= eq & ct::lt<uint32_t>(c[i], n[i]);
    eq &= ct::eq<uint32_t>(c[i], n[i]);
    any |= c[i];
  }
  return lt & ~ct::is_zero<uint32_t>(any);
}

}  // namespace

extern "C" {

int krvn_ec_dhkem_derive_private(EC_KEY *ec, BIGNUM *priv, const unsigned char *ikm, size_t ikmlen) {
  const EC_GROUP *group = ec->group;
  const char *curve = group != nullptr ? EC_curve_nid_to_nist_name(EC_GROUP_get_curve_nid(group)) : nullptr;
  const KRVN_HPKE_KEM_INFO *info = curve != nullptr ? krvn_HPKE_KEM_INFO_find_curve(curve) : nullptr;
  if (info == nullptr) return -2;
  if (priv == nullptr || (ikm == nullptr && ikmlen != 0)) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  EVP_KDF_CTX *kctx = krvn_kdf_ctx_create("HKDF", info->mdname, ec->libctx, ec->propq);
  if (kctx == nullptr) return 0;
  int ret = 0;
  unsigned char prk[kMaxSecret], candidate[kMaxPrivate], order[kMaxPrivate];
  const unsigned char suiteid[2] = {static_cast<unsigned char>(info->kem_id >> 8),
                                    static_cast<unsigned char>(info->kem_id)};
  const BIGNUM *n = EC_GROUP_get0_order(group);
  if (ikmlen < info->Nsk) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_INPUT_LENGTH, "ikm length is :%zu, should be at least %zu", ikmlen,
                   info->Nsk);
    goto done;
  }
  if (info->Nsecret > kMaxSecret || info->Nsk > kMaxPrivate || n == nullptr ||
      BN_bn2binpad(n, order, static_cast<int>(info->Nsk)) != static_cast<int>(info->Nsk))
    goto done;
  if (!krvn_hpke_labeled_extract(kctx, prk, info->Nsecret, nullptr, 0, "KEM", suiteid, sizeof suiteid, "dkp_prk",
                                 ikm, ikmlen))
    goto done;
  for (unsigned counter = 0; counter < 256; ++counter) {
    const unsigned char c = static_cast<unsigned char>(counter);
    if (!krvn_hpke_labeled_expand(kctx, candidate, info->Nsk, prk, info->Nsecret, "KEM", suiteid, sizeof suiteid,
                                  "candidate", &c, 1))
      goto done;
    candidate[0] &= info->Nskmask;
    if (in_range(candidate, order, info->Nsk) == 0) continue;
    if (BN_bin2bn(candidate, static_cast<int>(info->Nsk), priv) == nullptr) goto done;
    BN_set_flags(priv, BN_FLG_CONSTTIME);
    ret = 1;
    goto done;
  }
  ERR_raise(ERR_LIB_PROV, PROV_R_FAILED_TO_GENERATE_KEY);
done:
  KORVANE_cleanse(prk, sizeof prk);
  KORVANE_cleanse(candidate, sizeof candidate);
  EVP_KDF_CTX_free(kctx);
  return ret;
}

int krvn_ecx_dhkem_derive_private(ECX_KEY *ecx, unsigned char *privout, const unsigned char *ikm, size_t ikmlen) {
  if (ecx == nullptr || privout == nullptr || (ikm == nullptr && ikmlen != 0)) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const KRVN_HPKE_KEM_INFO *info = krvn_HPKE_KEM_INFO_find_curve(ecx->type != ECX_KEY_TYPE_X25519 ? "X448" : "X25519");
  if (info == nullptr) return 0;
  if (ikmlen < info->Nsk) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_INPUT_LENGTH, "ikm length is :%zu, should be at least %zu", ikmlen,
                   info->Nsk);
    return 0;
  }
  if (info->Nsecret > kMaxSecret) return 0;
  EVP_KDF_CTX *kctx = krvn_kdf_ctx_create("HKDF", info->mdname, ecx->libctx, ecx->propq);
  if (kctx == nullptr) return 0;
  unsigned char prk[kMaxSecret];
  const unsigned char suiteid[2] = {static_cast<unsigned char>(info->kem_id >> 8),
                                    static_cast<unsigned char>(info->kem_id)};
  const int ret = krvn_hpke_labeled_extract(kctx, prk, info->Nsecret, nullptr, 0, "KEM", suiteid, sizeof suiteid,
                                            "dkp_prk", ikm, ikmlen) &&
                          krvn_hpke_labeled_expand(kctx, privout, info->Nsk, prk, info->Nsecret, "KEM", suiteid,
                                                   sizeof suiteid, "sk", nullptr, 0)
                      ? 1
                      : 0;
  KORVANE_cleanse(prk, sizeof prk);
  EVP_KDF_CTX_free(kctx);
  return ret;
}

int krvn_ec_generate_key_dhkem(EC_KEY *eckey, const unsigned char *ikm, size_t ikmlen) {
  if (eckey == nullptr || eckey->group == nullptr) {
    ERR_raise(ERR_LIB_EC, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BN_CTX *ctx = nullptr;
  // The scalar and the point are the key's own from the start, so that a
  // failure below empties the key itself.
  if (eckey->priv_key == nullptr && (eckey->priv_key = BN_secure_new()) == nullptr) goto err;
  if (krvn_ec_dhkem_derive_private(eckey, eckey->priv_key, ikm, ikmlen) <= 0) goto err;
  if (eckey->pub_key == nullptr && (eckey->pub_key = EC_POINT_new(eckey->group)) == nullptr) goto err;
  if ((ctx = BN_CTX_new_ex(eckey->libctx)) == nullptr ||
      !EC_POINT_mul(eckey->group, eckey->pub_key, eckey->priv_key, nullptr, nullptr, ctx))
    goto err;
  BN_CTX_free(ctx);
  eckey->dirty_cnt++;
  return 1;
err:
  BN_CTX_free(ctx);
  BN_clear_free(eckey->priv_key);
  eckey->priv_key = nullptr;
  if (eckey->pub_key != nullptr) EC_POINT_set_to_infinity(eckey->group, eckey->pub_key);
  return 0;
}

}  // extern "C"
