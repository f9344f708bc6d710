// The pseudorandom function of TLS 1.0 to 1.2: P_hash of RFC 5246 over
// HMAC contexts, and for "MD5-SHA1" the older split of P_MD5 over the
// secret's first half XOR P_SHA1 over its second.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/tls1_p_hash.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_digest.h"
#include "providers/common/prov_mac.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::prov::take_bytes;

// Holds two keyed-hash contexts, the secret and the joined seed. P_sha1 doubles as the mode
// switch: when it is null, P_hash alone makes the output, and when it is set, P_hash runs MD5 over
// the first half of the secret and P_sha1 covers the second. The secret is replaced when given
// again, whereas seeds add up.
struct TLS1_PRF {
  void *provctx;
  EVP_MAC_CTX *P_hash;
  EVP_MAC_CTX *P_sha1;
  unsigned char *sec;
  size_t seclen;
  unsigned char *seed;
  size_t seedlen;
};

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<TLS1_PRF, kdf::Provider<&TLS1_PRF::provctx>, kdf::Mac<&TLS1_PRF::P_hash>,
                             kdf::Mac<&TLS1_PRF::P_sha1>, kdf::Secret<&TLS1_PRF::sec, &TLS1_PRF::seclen>,
                             kdf::Secret<&TLS1_PRF::seed, &TLS1_PRF::seedlen>>;

// Appends one seed record's bytes to the stored seed, the old block wiped
// as it grows.
int append_seed(TLS1_PRF *ctx, const KRVN_PARAM *p) {
  const void *v = nullptr;
  size_t n = 0;
  // An empty record adds nothing and succeeds, so optional seed parts may be passed with no data.
  if (p->data_size == 0 || p->data == nullptr) return 1;
  if (KRVN_PARAM_get_octet_string_ptr(p, &v, &n) == 0) return 0;
  // Keeps the total within 32 bits, which makes the casts below lossless and the subtraction free
  // of wrap. With 0xFFFFFFF0 bytes stored, 15 more are accepted and 16 are refused.
  if (n > 0xFFFFFFFFu - ctx->seedlen) return 0;
  auto *grown = static_cast<unsigned char *>(
      KRVN_clear_realloc(ctx->seed, static_cast<uint32_t>(ctx->seedlen), static_cast<uint32_t>(ctx->seedlen + n)));
  if (grown == nullptr) return 0;
  std::memcpy(grown + ctx->seedlen, v, n);
  // The stored pointer and length change only once the larger block exists, so they keep
  // describing the same buffer.
  ctx->seed = grown;
  ctx->seedlen += n;
  return 1;
}

// Loads the HMAC contexts for the named digest, then checks the digest itself. The name is
// compared without regard to case.
int load_digest(TLS1_PRF *ctx, const KRVN_PARAM params[], const char *name) {
  KRVN_LIB_CTX *libctx = libctx_of(ctx);
  if (KORVANE_strcasecmp(name, "MD5-SHA1") == 0) {
    if (krvn_prov_macctx_load_from_params(&ctx->P_hash, params, "HMAC", nullptr, "MD5", libctx) == 0 ||
        krvn_prov_macctx_load_from_params(&ctx->P_sha1, params, "HMAC", nullptr, "SHA1", libctx) == 0)
      return 0;
  } else {
    // Drops the SHA-1 half of an earlier "MD5-SHA1" choice; left in place, it would make the
    // derive split the secret. It is set to null before the load, so a failed load leaves no
    // dangling pointer.
    EVP_MAC_CTX_free(ctx->P_sha1);
    ctx->P_sha1 = nullptr;
    if (krvn_prov_macctx_load_from_params(&ctx->P_hash, params, "HMAC", nullptr, nullptr, libctx) == 0) return 0;
  }
  // The digest is loaded into a local only to learn whether it is acceptable; the HMAC contexts do
  // the work, so it is released at once.
  PROV_DIGEST digest = {};
  const int ok = krvn::prov::load_fixed_digest(&digest, params, libctx);
  krvn_prov_digest_reset(&digest);
  return ok;
}

int kdf_tls1_prf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<TLS1_PRF *>(vctx);
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST); p != nullptr) {
    const char *name = nullptr;
    if (KRVN_PARAM_get_utf8_string_ptr(p, &name) == 0 || load_digest(ctx, params, name) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SECRET); p != nullptr) {
    if (take_bytes(p, ctx->sec, ctx->seclen) == 0) return 0;
  }
  // Seeds may occur several times and are joined in array order, so a label, a client random and a
  // server random can be three records. Each search resumes one past the last match. Nothing here
  // clears earlier seeds, so those passed to a derive also join what is stored.
  for (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SEED); p != nullptr;
       p = KRVN_PARAM_locate_const(p + 1, KRVN_KDF_PARAM_SEED)) {
    if (append_seed(ctx, p) == 0) return 0;
  }
  return 1;
}

// The KDF's MAC context as P_hash drives it.
struct EvpMac {
  // Borrowed from the KDF context, which remains its owner.
  EVP_MAC_CTX *ctx;
  size_t size() const { return EVP_MAC_CTX_get_mac_size(ctx); }
  // A null key asks the MAC to start again with the key it already has.
  bool restart() const { return EVP_MAC_init(ctx, nullptr, 0, nullptr) != 0; }
  bool update(const unsigned char *p, size_t n) const { return EVP_MAC_update(ctx, p, n) != 0; }
  bool final(unsigned char *out, size_t room, size_t *n) const { return EVP_MAC_final(ctx, out, n, room) != 0; }
};

// The context is keyed once; each MAC after the first restarts it from the
// kept key state, which spares a context copy per MAC.
int tls1_prf_P_hash(EVP_MAC_CTX *ctx, const unsigned char *sec, size_t sec_len, const unsigned char *seed,
                    size_t seed_len, unsigned char *out, size_t olen) {
  // Stands in for a null secret, which EVP_MAC_init would take as a request to keep the old key.
  static const unsigned char kNone[1] = {0};
  if (EVP_MAC_init(ctx, sec != nullptr ? sec : kNone, sec_len, nullptr) == 0) return 0;
  EvpMac mac{ctx};
  const krvn::tls1::SeedPiece piece{seed, seed_len};
  return krvn::tls1::p_hash(mac, true, &piece, 1, out, olen);
}

// Stores the late parameters, checks that all inputs are there, then runs one P_hash or the MD5
// and SHA-1 pair.
int kdf_tls1_prf_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<TLS1_PRF *>(vctx);
  if (!krvn_prov_is_running() || kdf_tls1_prf_set_ctx_params(ctx, params) == 0) return 0;
  if (ctx->P_hash == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  if (ctx->sec == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_SECRET);
    return 0;
  }
  // The length is tested because records without data leave the seed empty.
  if (ctx->seedlen == 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_SEED);
    return 0;
  }
  if (keylen == 0) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  if (ctx->P_sha1 == nullptr)
    return tls1_prf_P_hash(ctx->P_hash, ctx->sec, ctx->seclen, ctx->seed, ctx->seedlen, key, keylen);
  // An odd-length secret shares its middle byte between the halves.
  const size_t half = (ctx->seclen + 1) / 2;
  // The MD5 stream goes straight into the caller's buffer and the SHA-1 stream is XORed over it
  // afterwards, so key does not hold the final result until the loop has run.
  if (tls1_prf_P_hash(ctx->P_hash, ctx->sec, half, ctx->seed, ctx->seedlen, key, keylen) == 0) return 0;
  auto *tmp = static_cast<unsigned char *>(KRVN_malloc(keylen));
  if (tmp == nullptr) return 0;
  // The second half is counted back from the end. A secret of 5 bytes gives halves of 3: bytes 0
  // to 2 for MD5 and 2 to 4 for SHA-1. One of 48 bytes splits into two separate halves of 24.
  int ok = tls1_prf_P_hash(ctx->P_sha1, ctx->sec + ctx->seclen - half, half, ctx->seed, ctx->seedlen, tmp, keylen);
  if (ok != 0)
    for (size_t i = 0; i < keylen; ++i) key[i] ^= tmp[i];
  // Together with the output, the SHA-1 stream would reveal the MD5 one, so it is wiped before it
  // is freed.
  KRVN_clear_free(tmp, keylen);
  return ok;
}

// The seed is listed once, although the setter accepts it repeatedly.
const KRVN_PARAM *kdf_tls1_prf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SECRET, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SEED, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

}  // namespace

extern "C" {

// P_hash fills whatever nonzero length is asked for, so the size getter here is not tied to the
// digest.
const KRVN_DISPATCH krvn_kdf_tls1_prf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_tls1_prf_derive, krvn::prov::size_gettable_ctx_params,
                             kdf_tls1_prf_settable_ctx_params, krvn::prov::get_unlimited_size<1>,
                             kdf_tls1_prf_set_ctx_params)};

}  // extern "C"
