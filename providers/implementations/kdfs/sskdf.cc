// The one-step derivation of SP 800-56C (counter, Z, FixedInfo through a
// hash, HMAC or KMAC) and the ANSI X9.63 derivation (Z, counter, SharedInfo
// through a hash) over one context type. Z is a key-agreement secret and
// the salt keys the MAC: both are wiped with the FixedInfo.
#include <cstdint>
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/params.h"
#include "include/korvane/core_names.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_mac.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::drop_bytes;
using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;
using krvn::store_be32;

// Caps Z, the info and the output at 2^30 bytes each. Since every block yields at least one byte,
// the 32-bit block counter cannot wrap within that limit.
constexpr size_t kMaxInputLen = size_t{1} << 30;
constexpr size_t kBlock = 64;  // the largest digest and fixed KMAC output
// The two KMAC lengths size the zero salt that is made when the caller gives none.
constexpr size_t kKmac128DefaultSaltLen = 164;
constexpr size_t kKmac256DefaultSaltLen = 132;
// Three characters with no terminator, so sizeof gives 3 and no zero byte enters the customisation
// string.
constexpr unsigned char kKmacCustom[] = {'K', 'D', 'F'};

// Shared by both derivations, and filled by the same setter. Whether macctx is set picks the
// auxiliary function: null means the plain hash, otherwise HMAC or KMAC. The context owns the
// secret, info and salt buffers, and all of them outlast a single derive.
struct KDF_SSKDF {
  void *provctx;
  EVP_MAC_CTX *macctx;
  PROV_DIGEST digest;
  unsigned char *secret;
  size_t secret_len;
  unsigned char *info;
  size_t info_len;
  unsigned char *salt;
  size_t salt_len;
  // The MAC output size asked for, used only with KMAC; 0 means not set and lets the derived
  // length decide.
  size_t out_len;
  int is_kmac;
};

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_SSKDF, kdf::Provider<&KDF_SSKDF::provctx>, kdf::Mac<&KDF_SSKDF::macctx>,
                             kdf::Secret<&KDF_SSKDF::info, &KDF_SSKDF::info_len>,
                             kdf::Secret<&KDF_SSKDF::salt, &KDF_SSKDF::salt_len>,
                             kdf::Secret<&KDF_SSKDF::secret, &KDF_SSKDF::secret_len>, kdf::Digest<&KDF_SSKDF::digest>,
                             kdf::Value<&KDF_SSKDF::out_len>, kdf::Value<&KDF_SSKDF::is_kmac>>;

// Z and the info may be empty, but an output of zero bytes is refused.
bool lengths_in_range(size_t z_len, size_t info_len, size_t out_len) {
  return z_len <= kMaxInputLen && info_len <= kMaxInputLen && out_len <= kMaxInputLen && out_len != 0;
}

// H(counter | Z | info) for SP 800-56C, H(Z | counter | info) for X9.63,
// counter from 1, blocks joined until the output is full.
int SSKDF_hash_kdm(const EVP_MD *md, const unsigned char *z, size_t z_len, const unsigned char *info,
                   size_t info_len, bool append_ctr, unsigned char *derived_key, size_t derived_key_len) {
  if (!lengths_in_range(z_len, info_len, derived_key_len)) return 0;
  // A size of zero or less is refused before the cast, since a block length of 0 would keep the
  // loop below from ever advancing.
  const int hlen = EVP_MD_get_size(md);
  if (hlen <= 0) return 0;
  const size_t h = static_cast<size_t>(hlen);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  EVP_MD_CTX *ctx_init = EVP_MD_CTX_new();
  unsigned char mac[kBlock];
  // The digest is set up once in ctx_init, and each block starts from a copy of it. If either
  // allocation failed, ok is 0, the loop is skipped and the shared cleanup still runs.
  int ok = ctx != nullptr && ctx_init != nullptr && EVP_DigestInit(ctx_init, md) != 0;
  unsigned char *out = derived_key;
  size_t len = derived_key_len;
  for (uint32_t counter = 1; ok != 0; ++counter) {
    unsigned char c[4];
    store_be32(c, counter);
    // The two conditions on append_ctr are opposites, so exactly one of the counter updates runs:
    // before Z when it is false, after Z when it is true.
    ok = EVP_MD_CTX_copy_ex(ctx, ctx_init) != 0 && (append_ctr || EVP_DigestUpdate(ctx, c, sizeof c) != 0) &&
         EVP_DigestUpdate(ctx, z, z_len) != 0 && (!append_ctr || EVP_DigestUpdate(ctx, c, sizeof c) != 0) &&
         EVP_DigestUpdate(ctx, info, info_len) != 0;
    if (ok == 0) break;
    // Full blocks are written straight into the output, which is allowed only while a whole digest
    // fits. With SHA-256 and 80 bytes wanted, len goes 80, 48, 16, and the last 16 bytes come by
    // way of mac.
    if (len >= h) {
      ok = EVP_DigestFinal_ex(ctx, out, nullptr);
      out += h;
      len -= h;
      // Leaves at an exact multiple of the digest size; without this, one more block would be
      // computed with nothing to copy.
      if (len == 0) break;
    } else {
      ok = EVP_DigestFinal_ex(ctx, mac, nullptr);
      if (ok != 0) std::memcpy(out, mac, len);
      break;
    }
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_CTX_free(ctx_init);
  // Holds the whole last block when only a part of it was given out.
  KORVANE_cleanse(mac, sizeof mac);
  return ok != 0 ? 1 : 0;
}

// KMAC takes the customisation "KDF" and an output of its own length: the
// one requested, or one of the fixed sizes the MAC-based option allows.
int kmac_init(EVP_MAC_CTX *ctx, const unsigned char *custom, size_t custom_len, size_t kmac_out_len,
              size_t derived_key_len, unsigned char **out, size_t *out_len) {
  // One slot and the end marker are enough, as the customisation string and the size are passed in
  // two separate calls.
  KRVN_PARAM params[2];
  params[0] = KRVN_PARAM_construct_octet_string(KRVN_MAC_PARAM_CUSTOM, const_cast<unsigned char *>(custom),
                                                custom_len);
  params[1] = KRVN_PARAM_construct_end();
  if (EVP_MAC_CTX_set_params(ctx, params) <= 0) return 0;
  // A set size must be the derived length or one of the five fixed ones. With 32 set and 100 bytes
  // wanted, the caller makes four blocks; with nothing set, a single MAC of 100 bytes does it all.
  if (kmac_out_len == 0) {
    kmac_out_len = derived_key_len;
  } else if (kmac_out_len != derived_key_len && kmac_out_len != 20 && kmac_out_len != 28 && kmac_out_len != 32 &&
             kmac_out_len != 48 && kmac_out_len != 64) {
    return 0;
  }
  params[0] = KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &kmac_out_len);
  if (EVP_MAC_CTX_set_params(ctx, params) <= 0) return 0;
  // A size above 64 can only be the derived length itself, as the fixed sizes end there. The heap
  // buffer passes to the caller, which must wipe and free it.
  if (kmac_out_len > kBlock) {
    *out = static_cast<unsigned char *>(KRVN_zalloc(kmac_out_len));
    if (*out == nullptr) return 0;
    *out_len = kmac_out_len;
  }
  return 1;
}

// MAC(salt, counter | Z | info), counter from 1; the salt keys the MAC once
// and each block works on a copy of the keyed context.
int SSKDF_mac_kdm(EVP_MAC_CTX *ctx_init, const unsigned char *kmac_custom, size_t kmac_custom_len,
                  size_t kmac_out_len, const unsigned char *salt, size_t salt_len, const unsigned char *z,
                  size_t z_len, const unsigned char *info, size_t info_len, unsigned char *derived_key,
                  size_t derived_key_len) {
  if (!lengths_in_range(z_len, info_len, derived_key_len)) return 0;
  unsigned char mac_buf[kBlock];
  unsigned char *large = nullptr;
  size_t large_len = 0;
  EVP_MAC_CTX *ctx = nullptr;
  int ok = 1;
  // The customisation and size go in before the MAC is initialised, because KMAC absorbs the
  // customisation string ahead of the key.
  if (kmac_custom != nullptr)
    ok = kmac_init(ctx_init, kmac_custom, kmac_custom_len, kmac_out_len, derived_key_len, &large, &large_len);
  size_t out_len = 0;
  if (ok != 0) ok = EVP_MAC_init(ctx_init, salt, salt_len, nullptr);
  if (ok != 0) {
    // The size is read back from the initialised MAC instead of being assumed. Zero is refused,
    // since the loop would then make no progress, and a size above 64 is accepted only if the
    // larger buffer exists.
    out_len = EVP_MAC_CTX_get_mac_size(ctx_init);
    ok = out_len != 0 && (out_len <= kBlock || large != nullptr) ? 1 : 0;
  }
  unsigned char *mac = large != nullptr ? large : mac_buf;
  unsigned char *out = derived_key;
  size_t len = derived_key_len;
  for (uint32_t counter = 1; ok != 0; ++counter) {
    unsigned char c[4];
    store_be32(c, counter);
    // Finishing a MAC uses up its context, so the previous block's copy is freed and a new one
    // taken from ctx_init, which is never updated itself and keeps its keyed state.
    EVP_MAC_CTX_free(ctx);
    ctx = EVP_MAC_CTX_dup(ctx_init);
    ok = ctx != nullptr && EVP_MAC_update(ctx, c, sizeof c) != 0 && EVP_MAC_update(ctx, z, z_len) != 0 &&
         EVP_MAC_update(ctx, info, info_len) != 0;
    if (ok == 0) break;
    // As in the hash version, whole MACs go directly to the output and a shorter tail goes through
    // mac. With HMAC-SHA256 and 40 bytes wanted, the second block supplies 8 bytes.
    if (len >= out_len) {
      ok = EVP_MAC_final(ctx, out, nullptr, len);
      out += out_len;
      len -= out_len;
      if (len == 0) break;
    } else {
      ok = EVP_MAC_final(ctx, mac, nullptr, out_len);
      if (ok != 0) std::memcpy(out, mac, len);
      break;
    }
  }
  EVP_MAC_CTX_free(ctx);
  // The cleanup is reached from every exit of the loop, so both buffers are wiped whether or not
  // the derivation succeeded.
  if (large != nullptr) KRVN_clear_free(large, large_len);
  KORVANE_cleanse(mac_buf, sizeof mac_buf);
  return ok != 0 ? 1 : 0;
}

// Stores what is given and leaves the rest for later calls. The MAC comes first because is_kmac is
// taken from the loaded context. A failure returns at once and does not undo the steps before it.
int sskdf_common_set_ctx_params(KDF_SSKDF *ctx, const KRVN_PARAM params[]) {
  KRVN_LIB_CTX *libctx = libctx_of(ctx);
  if (krvn_prov_macctx_load_from_params(&ctx->macctx, params, nullptr, nullptr, nullptr, libctx) == 0) return 0;
  if (ctx->macctx != nullptr) {
    const EVP_MAC *mac = EVP_MAC_CTX_get0_mac(ctx->macctx);
    if (EVP_MAC_is_a(mac, "KMAC128") != 0 || EVP_MAC_is_a(mac, "KMAC256") != 0) ctx->is_kmac = 1;
  }
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr &&
      krvn::prov::load_fixed_digest(&ctx->digest, params, libctx) == 0)
    return 0;
  // The secret can come under either name; when both are present, the secret parameter wins and
  // the key parameter is not read.
  const char *zname =
      KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SECRET) != nullptr ? KRVN_KDF_PARAM_SECRET : KRVN_KDF_PARAM_KEY;
  if (krvn_param_get1_octet_string(params, zname, &ctx->secret, &ctx->secret_len) == 0) return 0;
  // Without an info parameter, the info stored by an earlier call stays in use.
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_INFO) != nullptr &&
      krvn_param_get1_concat_octet_string(params, KRVN_KDF_PARAM_INFO, &ctx->info, &ctx->info_len, 0) == 0)
    return 0;
  if (krvn_param_get1_octet_string(params, KRVN_KDF_PARAM_SALT, &ctx->salt, &ctx->salt_len) == 0) return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_MAC_SIZE); p != nullptr) {
    size_t sz = 0;
    // A size of zero is refused because a stored 0 already means that none was chosen.
    if (KRVN_PARAM_get_size_t(p, &sz) == 0 || sz == 0) return 0;
    ctx->out_len = sz;
  }
  return 1;
}

// A null array counts as nothing to set and succeeds, so a derive can be called without
// parameters.
int sskdf_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  return sskdf_common_set_ctx_params(static_cast<KDF_SSKDF *>(vctx), params);
}

// Tests the pointer, not the length, and raises the error itself, so callers only have to return.
bool has_secret(const KDF_SSKDF *ctx) {
  if (ctx->secret != nullptr) return true;
  ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_SECRET);
  return false;
}

// Applies the late parameters, then picks the auxiliary function from the stored state. Hash and
// HMAC need a digest, while KMAC runs without one.
int sskdf_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_SSKDF *>(vctx);
  if (!krvn_prov_is_running() || sskdf_set_ctx_params(ctx, params) == 0) return 0;
  if (!has_secret(ctx)) return 0;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  // With no MAC loaded this is the plain hash option; a stored salt plays no part in it.
  if (ctx->macctx == nullptr) {
    if (md == nullptr) {
      ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
      return 0;
    }
    return SSKDF_hash_kdm(md, ctx->secret, ctx->secret_len, ctx->info, ctx->info_len, false, key, keylen);
  }
  const EVP_MAC *mac = EVP_MAC_CTX_get0_mac(ctx->macctx);
  const unsigned char *custom = nullptr;
  size_t custom_len = 0;
  size_t default_salt_len = 0;
  // HMAC's default salt is as long as the digest output, for example 32 bytes with SHA-256. The
  // custom pointer stays null, which makes SSKDF_mac_kdm skip the KMAC setup.
  if (EVP_MAC_is_a(mac, "HMAC") != 0) {
    if (md == nullptr) {
      ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
      return 0;
    }
    const int sz = EVP_MD_get_size(md);
    if (sz <= 0) return 0;
    default_salt_len = static_cast<size_t>(sz);
  } else if (ctx->is_kmac != 0) {
    custom = kKmacCustom;
    custom_len = sizeof kKmacCustom;
    default_salt_len = EVP_MAC_is_a(mac, "KMAC128") != 0 ? kKmac128DefaultSaltLen : kKmac256DefaultSaltLen;
  } else {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNSUPPORTED_MAC_TYPE);
    return 0;
  }
  // The default salt is all zeros of the length the auxiliary function
  // takes; once made it is kept like a given one.
  if (ctx->salt == nullptr || ctx->salt_len == 0) {
    // A salt of length zero may still own a block, so it is released before the pointer is
    // overwritten.
    drop_bytes(ctx->salt, ctx->salt_len);
    ctx->salt = static_cast<unsigned char *>(KRVN_zalloc(default_salt_len));
    if (ctx->salt == nullptr) return 0;
    ctx->salt_len = default_salt_len;
  }
  return SSKDF_mac_kdm(ctx->macctx, custom, custom_len, ctx->out_len, ctx->salt, ctx->salt_len, ctx->secret,
                       ctx->secret_len, ctx->info, ctx->info_len, key, keylen);
}

// Uses the common setter and hash loop, but passes true so that the counter follows Z.
int x963kdf_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_SSKDF *>(vctx);
  if (!krvn_prov_is_running() || sskdf_set_ctx_params(ctx, params) == 0) return 0;
  if (!has_secret(ctx)) return 0;
  // The common setter accepts a MAC for either derivation, so this one has to refuse it here.
  if (ctx->macctx != nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NOT_SUPPORTED);
    return 0;
  }
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  if (md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  return SSKDF_hash_kdm(md, ctx->secret, ctx->secret_len, ctx->info, ctx->info_len, true, key, keylen);
}

// KMAC has no digest size to report, as its output length is set by request. For the others the
// result is one digest length, although the derive itself joins blocks to reach longer outputs.
size_t sskdf_size(const KDF_SSKDF *ctx) {
  if (ctx->is_kmac != 0) return 0xFFFFFFFFu;
  const EVP_MD *md = krvn_prov_digest_md(&ctx->digest);
  if (md == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST);
    return 0;
  }
  const int len = EVP_MD_get_size(md);
  return len > 0 ? static_cast<size_t>(len) : 0;
}

int sskdf_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_SIZE);
  // Size is the one value that can be read; asking for others is not an error and leaves them
  // unset.
  if (p == nullptr) return 1;
  return KRVN_PARAM_set_size_t(p, sskdf_size(static_cast<const KDF_SSKDF *>(vctx)));
}

// Serves both derivations, so it also lists the MAC parameters to callers of X9.63.
const KRVN_PARAM *sskdf_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_SECRET, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_INFO, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_MAC, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_MAC_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

// Both derivations take and report the same parameters; only the derive
// differs.
const KRVN_DISPATCH krvn_kdf_sskdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, sskdf_derive, krvn::prov::size_gettable_ctx_params, sskdf_settable_ctx_params,
                             sskdf_get_ctx_params, sskdf_set_ctx_params)};

// Shares the frame, the setter and the getter with the table above, so a change to any of them
// reaches both derivations.
const KRVN_DISPATCH krvn_kdf_x963_kdf_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, x963kdf_derive, krvn::prov::size_gettable_ctx_params, sskdf_settable_ctx_params,
                             sskdf_get_ctx_params, sskdf_set_ctx_params)};

}  // extern "C"
