// "HMAC-DRBG": the HMAC_DRBG of SP 800-90A, its HMAC computed through a
// MAC context of the MAC named by "mac" over the digest named by "digest".
#include <cstring>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "providers/common/prov_mac.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/rands/drbg_hmac.h"
#include "providers/implementations/rands/drbg_local.h"
#include "providers/implementations/rands/rands.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Runs HMAC-DRBG on a K and V pair kept in a PROV_DRBG_HMAC that hangs off the frame's generic
// record, and this cast is how each callback reaches it. Parameters must come first, since they
// supply the MAC context and the block length that every HMAC call depends on. Instantiate then
// seeds K and V, and reseed, generate and additional input all change them through hmac_update.
// The two extern "C" functions work on the inner record alone, so they need no PROV_DRBG. The
// dispatch table at the end mixes the callbacks here with the frame's shared entries.
PROV_DRBG_HMAC *hmac_of(PROV_DRBG *drbg) { return static_cast<PROV_DRBG_HMAC *>(drbg->data); }

// out = HMAC(K; in1 || in2 || in3 || in4), null or empty inputs skipped.
bool do_hmac(PROV_DRBG_HMAC *hmac, unsigned char *out, const unsigned char *in1, size_t in1len,
             const unsigned char *in2, size_t in2len, const unsigned char *in3, size_t in3len,
             const unsigned char *in4, size_t in4len, const unsigned char *in5, size_t in5len) {
  // Feeding the pieces one after another gives the MAC of their concatenation without building a
  // joined buffer.
  const struct {
    const unsigned char *p;
    size_t n;
  } parts[] = {{in1, in1len}, {in2, in2len}, {in3, in3len}, {in4, in4len}, {in5, in5len}};
  // K is passed again on each call because hmac_update replaces it between calls, so a context
  // still keyed from the last call would use the wrong key.
  if (!EVP_MAC_init(hmac->ctx, hmac->K, hmac->blocklen, nullptr)) return false;
  for (const auto &part : parts)
    if (part.p != nullptr && part.n != 0 && !EVP_MAC_update(hmac->ctx, part.p, part.n)) return false;
  size_t outl = 0;
  // out may be K or V itself, as in hmac_update. That works because the key and all inputs have
  // been absorbed before this last step writes.
  return EVP_MAC_final(hmac->ctx, out, &outl, sizeof(hmac->V)) != 0;
}

// HMAC_DRBG_Update over in1 || in2 || in3.
bool hmac_update(PROV_DRBG_HMAC *hmac, const unsigned char *in1, size_t in1len, const unsigned char *in2,
                 size_t in2len, const unsigned char *in3, size_t in3len) {
  // The byte between V and the input differs per round, so the two rounds never MAC the same
  // message layout.
  static constexpr unsigned char kZero = 0x00, kOne = 0x01;
  // K is replaced first and V is then recomputed under the new K. Swapping the two calls would
  // give a different generator.
  if (!do_hmac(hmac, hmac->K, hmac->V, hmac->blocklen, &kZero, 1, in1, in1len, in2, in2len, in3, in3len) ||
      !do_hmac(hmac, hmac->V, hmac->V, hmac->blocklen, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0))
    return false;
  const bool none = (in1 == nullptr || in1len == 0) && (in2 == nullptr || in2len == 0) &&
                    (in3 == nullptr || in3len == 0);
  // Without input one round is enough, which is the case at the end of a generate call with no
  // additional input.
  if (none) return true;
  return do_hmac(hmac, hmac->K, hmac->V, hmac->blocklen, &kOne, 1, in1, in1len, in2, in2len, in3, in3len) &&
         do_hmac(hmac, hmac->V, hmac->V, hmac->blocklen, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
}

int drbg_hmac_instantiate(PROV_DRBG *drbg, const unsigned char *ent, size_t ent_len, const unsigned char *nonce,
                          size_t nonce_len, const unsigned char *pstr, size_t pstr_len) {
  return krvn_drbg_hmac_init(hmac_of(drbg), ent, ent_len, nonce, nonce_len, pstr, pstr_len);
}

// Unlike instantiate, this does not reset K and V: the fresh entropy is mixed into the state
// already there.
int drbg_hmac_reseed(PROV_DRBG *drbg, const unsigned char *ent, size_t ent_len, const unsigned char *adin,
                     size_t adin_len) {
  return hmac_update(hmac_of(drbg), ent, ent_len, adin, adin_len, nullptr, 0);
}

int drbg_hmac_generate(PROV_DRBG *drbg, unsigned char *out, size_t outlen, const unsigned char *adin,
                       size_t adin_len) {
  return krvn_drbg_hmac_generate(hmac_of(drbg), out, outlen, adin, adin_len);
}

// Wipes the whole arrays and not just blocklen bytes, so nothing stays behind from an earlier,
// longer digest and drbg_hmac_zeroised, which tests the full arrays, can succeed. The frame's own
// uninstantiate comes last.
int drbg_hmac_uninstantiate(PROV_DRBG *drbg) {
  PROV_DRBG_HMAC *hmac = hmac_of(drbg);
  KORVANE_cleanse(hmac->K, sizeof(hmac->K));
  KORVANE_cleanse(hmac->V, sizeof(hmac->V));
  return krvn_prov_drbg_uninstantiate(drbg);
}

int drbg_hmac_set_ctx_params_locked(PROV_DRBG *drbg, const KRVN_PARAM params[]) {
  PROV_DRBG_HMAC *hmac = hmac_of(drbg);
  // An absent or empty list is a success that changes nothing.
  if (params == nullptr || params->key == nullptr) return 1;
  KRVN_LIB_CTX *libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(drbg->provctx));
  if (!krvn_prov_digest_load_from_params(&hmac->digest, params, libctx)) return 0;
  const EVP_MD *md = krvn_prov_digest_md(&hmac->digest);
  if (md != nullptr && !krvn_drbg_verify_digest(md)) return 0;
  // A MAC named after the digest still gets the digest held.
  if (!krvn_prov_macctx_load_from_params(&hmac->ctx, params, nullptr, nullptr,
                                         md != nullptr ? EVP_MD_get0_name(md) : nullptr, libctx))
    return 0;
  // Sizes are set only once both digest and MAC are held, so the two may arrive in separate calls.
  // With SHA-256, blocklen and seedlen both become 32.
  if (md != nullptr && hmac->ctx != nullptr) {
    const int size = EVP_MD_get_size(md);
    // Checked while still signed: a negative size cast to size_t would turn into a huge length.
    if (size <= 0) return 0;
    hmac->blocklen = static_cast<size_t>(size);
    krvn::drbg::set_digest_strength(drbg, hmac->blocklen);
    drbg->seedlen = hmac->blocklen;
  }
  return krvn_drbg_set_ctx_params(drbg, params);
}

// Answers only for the MAC and digest names. A name that is not asked for is skipped, but asking
// for one that has not been set yet returns 0.
int drbg_hmac_get_own(PROV_DRBG *drbg, KRVN_PARAM params[]) {
  PROV_DRBG_HMAC *hmac = hmac_of(drbg);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_MAC);
  if (p != nullptr &&
      (hmac->ctx == nullptr || !KRVN_PARAM_set_utf8_string(p, EVP_MAC_get0_name(EVP_MAC_CTX_get0_mac(hmac->ctx)))))
    return 0;
  p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_DIGEST);
  if (p == nullptr) return 1;
  const EVP_MD *md = krvn_prov_digest_md(&hmac->digest);
  return md != nullptr && KRVN_PARAM_set_utf8_string(p, EVP_MD_get0_name(md));
}

int drbg_hmac_zeroised(const PROV_DRBG *drbg) {
  const auto *hmac = static_cast<const PROV_DRBG_HMAC *>(drbg->data);
  return krvn::drbg::all_zero(hmac->K, sizeof(hmac->K)) && krvn::drbg::all_zero(hmac->V, sizeof(hmac->V));
}

// Binds this mechanism's three callbacks into Entries at compile time, which yields plain
// functions for the dispatch table.
constexpr krvn::drbg::EntryOps kOps = {drbg_hmac_set_ctx_params_locked, drbg_hmac_get_own, drbg_hmac_zeroised};
using Entries = krvn::drbg::Entries<kOps>;

int drbg_hmac_new(PROV_DRBG *drbg) {
  // Zeroed memory matters here: a null ctx is how krvn_drbg_hmac_init recognises that no MAC has
  // been set.
  auto *hmac = static_cast<PROV_DRBG_HMAC *>(KRVN_secure_zalloc(sizeof(PROV_DRBG_HMAC)));
  if (hmac == nullptr) return 0;
  drbg->data = hmac;
  drbg->max_request = KRVN_DRBG_MAX_REQUEST;
  return 1;
}

void drbg_hmac_free(void *vdrbg) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (drbg == nullptr) return;
  PROV_DRBG_HMAC *hmac = hmac_of(drbg);
  // data is null if drbg_hmac_new failed to allocate. The inner record goes first because it is
  // reachable only through drbg, which the last call releases.
  if (hmac != nullptr) {
    EVP_MAC_CTX_free(hmac->ctx);
    krvn_prov_digest_reset(&hmac->digest);
    KRVN_secure_clear_free(hmac, sizeof(PROV_DRBG_HMAC));
  }
  krvn_rand_drbg_free(drbg);
}

// The dispatch signature has no room for the mechanism's functions, so this wrapper adds them.
void *drbg_hmac_new_wrapper(void *provctx, void *parent, const KRVN_DISPATCH *parent_dispatch) {
  return krvn_rand_drbg_new(provctx, parent, parent_dispatch, drbg_hmac_new, drbg_hmac_free, drbg_hmac_instantiate,
                            drbg_hmac_uninstantiate, drbg_hmac_reseed, drbg_hmac_generate);
}

const KRVN_PARAM *drbg_hmac_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_DRBG_PARAM_MAC, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_DRBG_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     KRVN_DRBG_GETTABLE_COMMON, param_end()};
  return known;
}

// The property query can be set but is not among the gettable parameters.
const KRVN_PARAM *drbg_hmac_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_DRBG_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_DRBG_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_DRBG_PARAM_MAC, KRVN_PARAM_UTF8_STRING, 0),
                                     KRVN_DRBG_SETTABLE_COMMON, param_end()};
  return known;
}

}  // namespace

extern "C" {

int krvn_drbg_hmac_init(PROV_DRBG_HMAC *hmac, const unsigned char *ent, size_t ent_len, const unsigned char *nonce,
                        size_t nonce_len, const unsigned char *pstr, size_t pstr_len) {
  if (hmac->ctx == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_MAC);
    return 0;
  }
  // Fixed starting values for K and V, so the resulting state depends only on the entropy, nonce
  // and personalisation string mixed in next.
  std::memset(hmac->K, 0x00, hmac->blocklen);
  std::memset(hmac->V, 0x01, hmac->blocklen);
  return hmac_update(hmac, ent, ent_len, nonce, nonce_len, pstr, pstr_len);
}

int krvn_drbg_hmac_generate(PROV_DRBG_HMAC *hmac, unsigned char *out, size_t outlen, const unsigned char *adin,
                            size_t adin_len) {
  // The emptiness test is needed: hmac_update with no input still runs one round and would change
  // the output.
  if (adin != nullptr && adin_len != 0 && !hmac_update(hmac, adin, adin_len, nullptr, 0, nullptr, 0)) return 0;
  const unsigned char *temp = hmac->V;
  for (;;) {
    // Full blocks are written straight into out, each one the HMAC of the block before it. For 100
    // bytes with a blocklen of 32, three blocks go directly to out and the last 4 bytes come from
    // V.
    if (outlen > hmac->blocklen) {
      if (!do_hmac(hmac, out, temp, hmac->blocklen, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)) return 0;
      temp = out;
      out += hmac->blocklen;
      outlen -= hmac->blocklen;
      continue;
    }
    // The comparison above is strict, so the final block passes through V even when it is a full
    // one. V therefore ends up holding the last block, which the closing update needs.
    if (!do_hmac(hmac, hmac->V, temp, hmac->blocklen, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)) return 0;
    std::memcpy(out, hmac->V, outlen);
    break;
  }
  // Runs after every request, so K and V have moved on and the output just given cannot be
  // recomputed from the state that remains.
  return hmac_update(hmac, adin, adin_len, nullptr, 0, nullptr, 0);
}

}  // extern "C"

extern "C" const KRVN_DISPATCH krvn_drbg_hmac_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NEWCTX, drbg_hmac_new_wrapper),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_FREECTX, drbg_hmac_free),
    KRVN_DRBG_DISPATCH_ENTRIES(Entries, drbg_hmac_gettable_ctx_params, drbg_hmac_settable_ctx_params),
    KRVN_DISPATCH_END,
};
