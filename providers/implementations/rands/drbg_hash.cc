// "HASH-DRBG": the Hash_DRBG of SP 800-90A over any fetchable digest that
// is not an extendable-output function. V and C are big-endian numbers of
// seedlen bytes; every addition is modulo 2^(8 x seedlen).
#include <cstring>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/evp.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/rands/drbg_local.h"
#include "providers/implementations/rands/rands.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Two sizes of V and C: 55 bytes (440 bits) for digests of up to 32 bytes, 111 bytes (888 bits)
// for longer ones. The arrays have the larger size, and seedlen says how many leading bytes are in
// use.
constexpr size_t kMaxSeedlen = 111;
constexpr size_t kShortSeedlen = 55;

struct PROV_DRBG_HASH {
  PROV_DIGEST digest;
  EVP_MD_CTX *ctx;
  // Output size of the digest in bytes, not the input block size of its compression function.
  size_t blocklen;
  // V changes with every generate call. C is derived from V at instantiation and reseeding, then
  // stays constant until the next reseed.
  unsigned char V[kMaxSeedlen];
  unsigned char C[kMaxSeedlen];
  // Scratch for digests that are cut short or added to V, and the running counter in hash_gen. It
  // must hold a full digest as well as seedlen bytes.
  unsigned char vtmp[kMaxSeedlen];
};

PROV_DRBG_HASH *hash_of(PROV_DRBG *drbg) { return static_cast<PROV_DRBG_HASH *>(drbg->data); }

// dst += in, in aligned at the end of dst's seedlen bytes.
void add_bytes(const PROV_DRBG *drbg, unsigned char *dst, const unsigned char *in, size_t inlen) {
  // inlen must not exceed seedlen, or d would run below zero. With seedlen 55 and a one-byte input
  // of 1, a dst[54] of 0xff becomes 0x00 and the carry of 1 goes on to dst[53].
  unsigned int carry = 0;
  size_t d = drbg->seedlen, s = inlen;
  while (s > 0) {
    --d;
    --s;
    carry += static_cast<unsigned int>(dst[d]) + in[s];
    dst[d] = static_cast<unsigned char>(carry);
    carry >>= 8;
  }
  // The input is used up, so only the carry moves towards the front. A carry out of dst[0] is
  // dropped, which makes the sum modular.
  while (d > 0 && carry != 0) {
    --d;
    carry += dst[d];
    dst[d] = static_cast<unsigned char>(carry);
    carry >>= 8;
  }
}

// Hashes prefix || in1 || in2 || in3 (absent inputs skipped) with a fresh
// init; the result is left for the caller to finish.
bool hash_start(PROV_DRBG_HASH *hash, const unsigned char *prefix, size_t prefixlen, const unsigned char *in1,
                size_t in1len, const unsigned char *in2, size_t in2len, const unsigned char *in3, size_t in3len) {
  return EVP_DigestInit_ex(hash->ctx, krvn_prov_digest_md(&hash->digest), nullptr) &&
         EVP_DigestUpdate(hash->ctx, prefix, prefixlen) && EVP_DigestUpdate(hash->ctx, in1, in1len) &&
         (in2 == nullptr || EVP_DigestUpdate(hash->ctx, in2, in2len)) &&
         (in3 == nullptr || EVP_DigestUpdate(hash->ctx, in3, in3len));
}

// Hash_df into out (seedlen bytes); inbyte < 0 means no prefix byte.
bool hash_df(PROV_DRBG *drbg, unsigned char *out, int inbyte, const unsigned char *in1, size_t in1len,
             const unsigned char *in2, size_t in2len, const unsigned char *in3, size_t in3len) {
  // The inputs are hashed again in every round while out is being filled, so out must not overlap
  // any of them, nor vtmp.
  PROV_DRBG_HASH *hash = hash_of(drbg);
  size_t outlen = drbg->seedlen;
  const uint32_t bits = static_cast<uint32_t>(outlen * 8);
  // Byte 0 is the round counter, bytes 1 to 4 the requested length in bits, big-endian. For 55
  // bytes that is 440, so the first round starts with 01 00 00 01 b8.
  unsigned char prefix[6] = {1, static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                             static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits),
                             static_cast<unsigned char>(inbyte)};
  const size_t prefixlen = inbyte >= 0 ? 6 : 5;
  for (;;) {
    if (!hash_start(hash, prefix, prefixlen, in1, in1len, in2, in2len, in3, in3len)) return false;
    // A last piece shorter than a digest goes through vtmp, since finishing straight into out
    // would write past its end. For seedlen 55 and a 32-byte digest, round one writes 32 bytes and
    // round two copies 23.
    if (outlen < hash->blocklen) {
      bool ok = EVP_DigestFinal_ex(hash->ctx, hash->vtmp, nullptr);
      if (ok) std::memcpy(out, hash->vtmp, outlen);
      KORVANE_cleanse(hash->vtmp, hash->blocklen);
      return ok;
    }
    if (!EVP_DigestFinal_ex(hash->ctx, out, nullptr)) return false;
    outlen -= hash->blocklen;
    if (outlen == 0) return true;
    out += hash->blocklen;
    prefix[0]++;
  }
}

// Output is H(V), H(V+1), H(V+2) and so on, the last one cut to fit: 70 bytes from a 32-byte
// digest take two whole blocks and 6 bytes of the third. Counting is done in vtmp, so V itself is
// unchanged, and drbg_hash_generate relies on that for its closing hash.
bool hash_gen(PROV_DRBG *drbg, unsigned char *out, size_t outlen) {
  PROV_DRBG_HASH *hash = hash_of(drbg);
  static constexpr unsigned char kOne = 1;
  if (outlen == 0) return true;
  std::memcpy(hash->vtmp, hash->V, drbg->seedlen);
  for (;;) {
    if (!EVP_DigestInit_ex(hash->ctx, krvn_prov_digest_md(&hash->digest), nullptr) ||
        !EVP_DigestUpdate(hash->ctx, hash->vtmp, drbg->seedlen))
      return false;
    if (outlen < hash->blocklen) {
      // The digest overwrites the counter in vtmp, which is fine only because this is the last
      // block.
      if (!EVP_DigestFinal_ex(hash->ctx, hash->vtmp, nullptr)) return false;
      std::memcpy(out, hash->vtmp, outlen);
      return true;
    }
    if (!EVP_DigestFinal_ex(hash->ctx, out, nullptr)) return false;
    outlen -= hash->blocklen;
    if (outlen == 0) return true;
    out += hash->blocklen;
    add_bytes(drbg, hash->vtmp, &kOne, 1);
  }
}

int drbg_hash_instantiate(PROV_DRBG *drbg, const unsigned char *ent, size_t ent_len, const unsigned char *nonce,
                          size_t nonce_len, const unsigned char *pstr, size_t pstr_len) {
  PROV_DRBG_HASH *hash = hash_of(drbg);
  // A fresh context replaces the one of an earlier instantiation; on the first call the pointer is
  // null and the free does nothing.
  EVP_MD_CTX_free(hash->ctx);
  hash->ctx = EVP_MD_CTX_new();
  // V must be complete first, because C is derived from it with prefix byte 0x00.
  return hash->ctx != nullptr && hash_df(drbg, hash->V, -1, ent, ent_len, nonce, nonce_len, pstr, pstr_len) &&
         hash_df(drbg, hash->C, 0x00, hash->V, drbg->seedlen, nullptr, 0, nullptr, 0);
}

int drbg_hash_reseed(PROV_DRBG *drbg, const unsigned char *ent, size_t ent_len, const unsigned char *adin,
                     size_t adin_len) {
  PROV_DRBG_HASH *hash = hash_of(drbg);
  // The new V is built in C because the old V is an input to each round of hash_df. Written in
  // place, round one would change what round two hashes. The old C is not an input, so it can be
  // overwritten.
  if (!hash_df(drbg, hash->C, 0x01, hash->V, drbg->seedlen, ent, ent_len, adin, adin_len)) return 0;
  std::memcpy(hash->V, hash->C, drbg->seedlen);
  return hash_df(drbg, hash->C, 0x00, hash->V, drbg->seedlen, nullptr, 0, nullptr, 0);
}

int drbg_hash_generate(PROV_DRBG *drbg, unsigned char *out, size_t outlen, const unsigned char *adin,
                       size_t adin_len) {
  PROV_DRBG_HASH *hash = hash_of(drbg);
  // No context means that instantiation has not set one up.
  if (hash->ctx == nullptr) return 0;
  const uint32_t c = drbg->generate_counter;
  const unsigned char counter[4] = {static_cast<unsigned char>(c >> 24), static_cast<unsigned char>(c >> 16),
                                    static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c)};
  static constexpr unsigned char k02 = 0x02, k03 = 0x03;
  // Additional input is folded in before any output is made: V += H(0x02 || V || adin). An empty
  // input leaves V as it is.
  if (adin != nullptr && adin_len != 0) {
    if (!hash_start(hash, &k02, 1, hash->V, drbg->seedlen, adin, adin_len, nullptr, 0) ||
        !EVP_DigestFinal_ex(hash->ctx, hash->vtmp, nullptr))
      return 0;
    add_bytes(drbg, hash->V, hash->vtmp, hash->blocklen);
  }
  // The 0x03 hash has to see the V that the output came from, so it is taken before the additions
  // below. Those give V = V + H(0x03 || V) + C + counter, and their order among themselves does
  // not matter.
  if (!hash_gen(drbg, out, outlen) || !hash_start(hash, &k03, 1, hash->V, drbg->seedlen, nullptr, 0, nullptr, 0) ||
      !EVP_DigestFinal_ex(hash->ctx, hash->vtmp, nullptr))
    return 0;
  add_bytes(drbg, hash->V, hash->vtmp, hash->blocklen);
  add_bytes(drbg, hash->V, hash->C, drbg->seedlen);
  add_bytes(drbg, hash->V, counter, sizeof(counter));
  return 1;
}

int drbg_hash_uninstantiate(PROV_DRBG *drbg) {
  PROV_DRBG_HASH *hash = hash_of(drbg);
  // The whole arrays are wiped, not just seedlen bytes, since drbg_hash_zeroised checks them in
  // full.
  KORVANE_cleanse(hash->V, sizeof(hash->V));
  KORVANE_cleanse(hash->C, sizeof(hash->C));
  KORVANE_cleanse(hash->vtmp, sizeof(hash->vtmp));
  return krvn_prov_drbg_uninstantiate(drbg);
}

int drbg_hash_set_ctx_params_locked(PROV_DRBG *drbg, const KRVN_PARAM params[]) {
  PROV_DRBG_HASH *hash = hash_of(drbg);
  if (params == nullptr || params->key == nullptr) return 1;
  KRVN_LIB_CTX *libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(drbg->provctx));
  if (!krvn_prov_digest_load_from_params(&hash->digest, params, libctx)) return 0;
  const EVP_MD *md = krvn_prov_digest_md(&hash->digest);
  // With no digest chosen yet, the sizes keep their earlier values and only the common parameters
  // are handled.
  if (md != nullptr) {
    if (!krvn_drbg_verify_digest(md)) return 0;
    const int size = EVP_MD_get_size(md);
    if (size <= 0) return 0;
    hash->blocklen = static_cast<size_t>(size);
    krvn::drbg::set_digest_strength(drbg, hash->blocklen);
    // A 32-byte digest gets 55 bytes, a 48-byte or 64-byte one 111.
    drbg->seedlen = hash->blocklen <= 32 ? kShortSeedlen : kMaxSeedlen;
  }
  return krvn_drbg_set_ctx_params(drbg, params);
}

// Not being asked for the digest counts as success; being asked before one is set is a failure.
int drbg_hash_get_own(PROV_DRBG *drbg, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_DIGEST);
  if (p == nullptr) return 1;
  const EVP_MD *md = krvn_prov_digest_md(&hash_of(drbg)->digest);
  return md != nullptr && KRVN_PARAM_set_utf8_string(p, EVP_MD_get0_name(md));
}

int drbg_hash_zeroised(const PROV_DRBG *drbg) {
  const auto *hash = static_cast<const PROV_DRBG_HASH *>(drbg->data);
  return krvn::drbg::all_zero(hash->V, sizeof(hash->V)) && krvn::drbg::all_zero(hash->C, sizeof(hash->C)) &&
         krvn::drbg::all_zero(hash->vtmp, sizeof(hash->vtmp));
}

constexpr krvn::drbg::EntryOps kOps = {drbg_hash_set_ctx_params_locked, drbg_hash_get_own, drbg_hash_zeroised};
using Entries = krvn::drbg::Entries<kOps>;

int drbg_hash_new(PROV_DRBG *drbg) {
  // The zeroed allocation gives a null ctx, which the first instantiation and drbg_hash_free both
  // depend on.
  auto *hash = static_cast<PROV_DRBG_HASH *>(KRVN_secure_zalloc(sizeof(PROV_DRBG_HASH)));
  if (hash == nullptr) return 0;
  drbg->data = hash;
  drbg->max_request = KRVN_DRBG_MAX_REQUEST;
  // The larger size stands until a digest is set and drbg_hash_set_ctx_params_locked picks the
  // real one.
  drbg->seedlen = kMaxSeedlen;
  return 1;
}

void drbg_hash_free(void *vdrbg) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (drbg == nullptr) return;
  PROV_DRBG_HASH *hash = hash_of(drbg);
  // data is still null if drbg_hash_new could not allocate. Otherwise ctx and digest are released
  // before the structure holding them, which is wiped as it is freed.
  if (hash != nullptr) {
    EVP_MD_CTX_free(hash->ctx);
    krvn_prov_digest_reset(&hash->digest);
    KRVN_secure_clear_free(hash, sizeof(PROV_DRBG_HASH));
  }
  krvn_rand_drbg_free(drbg);
}

void *drbg_hash_new_wrapper(void *provctx, void *parent, const KRVN_DISPATCH *parent_dispatch) {
  return krvn_rand_drbg_new(provctx, parent, parent_dispatch, drbg_hash_new, drbg_hash_free, drbg_hash_instantiate,
                            drbg_hash_uninstantiate, drbg_hash_reseed, drbg_hash_generate);
}

const KRVN_PARAM *drbg_hash_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_DRBG_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     KRVN_DRBG_GETTABLE_COMMON, param_end()};
  return known;
}

// The property query can be set but is not in the gettable list.
const KRVN_PARAM *drbg_hash_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_DRBG_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_DRBG_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     KRVN_DRBG_SETTABLE_COMMON, param_end()};
  return known;
}

}  // namespace

// The functions above have internal linkage, so this table is how code elsewhere reaches them.
extern "C" const KRVN_DISPATCH krvn_drbg_hash_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NEWCTX, drbg_hash_new_wrapper),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_FREECTX, drbg_hash_free),
    KRVN_DRBG_DISPATCH_ENTRIES(Entries, drbg_hash_gettable_ctx_params, drbg_hash_settable_ctx_params),
    KRVN_DISPATCH_END,
};
