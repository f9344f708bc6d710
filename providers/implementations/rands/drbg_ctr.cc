// "CTR-DRBG": the block-cipher generator of SP 800-90A, with or without the
// block-cipher derivation function, over any CTR-mode cipher the envelope
// can fetch. The ECB twin of the cipher does the update and the
// derivation; the CTR variant makes the output in long runs.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/rands/drbg_local.h"
#include "providers/implementations/rands/rands.h"
#include "runtime/runtime.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr size_t kBlock = 16;

struct PROV_DRBG_CTR {
  EVP_CIPHER_CTX *ctx_ecb;
  EVP_CIPHER_CTX *ctx_ctr;
  EVP_CIPHER_CTX *ctx_df;
  EVP_CIPHER *cipher_ecb;
  EVP_CIPHER *cipher_ctr;
  size_t keylen;
  int use_df;
  unsigned char K[32];
  unsigned char V[kBlock];
  unsigned char bltmp[kBlock];
  size_t bltmp_pos;
  unsigned char KX[48];
};

// The derivation function's fixed key; its first keylen bytes are used.
constexpr unsigned char kDfKey[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a,
                                      0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                      0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};

PROV_DRBG_CTR *ctr_of(PROV_DRBG *drbg) { return static_cast<PROV_DRBG_CTR *>(drbg->data); }

uint32_t load_be32(const unsigned char *p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
void store_be32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Adds 1 to the big-endian number in the first n bytes. V is the
// generator's secret state, so the carry runs through every byte instead of
// stopping where it ends.
void inc_be(unsigned char *p, size_t n) {
  unsigned carry = 1;
  for (size_t i = n; i-- > 0;) {
    carry += p[i];
    p[i] = static_cast<unsigned char>(carry);
    carry >>= 8;
  }
}

// XORs up to seedlen bytes into K || V from the start.
void xor_into_kv(PROV_DRBG_CTR *ctr, const unsigned char *in, size_t inlen) {
  const size_t n = inlen < ctr->keylen + kBlock ? inlen : ctr->keylen + kBlock;
  for (size_t i = 0; i < n; ++i) {
    if (i < ctr->keylen)
      ctr->K[i] ^= in[i];
    else
      ctr->V[i - ctr->keylen] ^= in[i];
  }
}

// Encrypts exactly len bytes under ctx.
bool ecb(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  int outl = 0;
  return EVP_CipherUpdate(ctx, out, &outl, in, static_cast<int>(len)) && outl == static_cast<int>(len);
}

size_t chains(const PROV_DRBG_CTR *ctr) { return ctr->keylen == 16 ? 2 : 3; }

// One block B of the derivation input through every chain at once:
// chain_j = E(chain_j XOR B_j), with B_j the same block for all j but the
// first, where each chain gets its own starting block.
bool bcc_blocks(PROV_DRBG_CTR *ctr, const unsigned char *blocks, size_t stride) {
  unsigned char in[48];
  const size_t n = chains(ctr);
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < kBlock; ++i) in[j * kBlock + i] = ctr->KX[j * kBlock + i] ^ blocks[j * stride + i];
  bool ok = ecb(ctr->ctx_df, ctr->KX, in, n * kBlock);
  KORVANE_cleanse(in, sizeof(in));
  return ok;
}

bool bcc_update(PROV_DRBG_CTR *ctr, const unsigned char *in, size_t inlen) {
  if (in == nullptr || inlen == 0) return true;
  if (ctr->bltmp_pos > 0) {
    size_t left = kBlock - ctr->bltmp_pos;
    if (inlen < left) {
      std::memcpy(ctr->bltmp + ctr->bltmp_pos, in, inlen);
      ctr->bltmp_pos += inlen;
      return true;
    }
    std::memcpy(ctr->bltmp + ctr->bltmp_pos, in, left);
    in += left;
    inlen -= left;
    ctr->bltmp_pos = 0;
    if (!bcc_blocks(ctr, ctr->bltmp, 0)) return false;
  }
  for (; inlen >= kBlock; in += kBlock, inlen -= kBlock)
    if (!bcc_blocks(ctr, in, 0)) return false;
  if (inlen > 0) {
    std::memcpy(ctr->bltmp, in, inlen);
    ctr->bltmp_pos = inlen;
  }
  return true;
}

// Block_Cipher_df over in1 || nonce || in2 into KX (seedlen bytes).
bool ctr_df(PROV_DRBG_CTR *ctr, const unsigned char *in1, size_t in1len, const unsigned char *in2, size_t in2len,
            const unsigned char *in3, size_t in3len) {
  static constexpr unsigned char kEnd = 0x80;
  unsigned char ivs[48] = {0};
  for (size_t j = 0; j < 3; ++j) store_be32(ivs + j * kBlock, static_cast<uint32_t>(j));
  std::memset(ctr->KX, 0, sizeof(ctr->KX));
  ctr->bltmp_pos = 0;
  if (!bcc_blocks(ctr, ivs, kBlock)) return false;

  const size_t inlen = (in1 != nullptr ? in1len : 0) + (in2 != nullptr ? in2len : 0) + (in3 != nullptr ? in3len : 0);
  unsigned char lengths[8];
  store_be32(lengths, static_cast<uint32_t>(inlen));
  store_be32(lengths + 4, static_cast<uint32_t>(ctr->keylen + kBlock));
  if (!bcc_update(ctr, lengths, sizeof(lengths)) || !bcc_update(ctr, in1, in1len) || !bcc_update(ctr, in2, in2len) ||
      !bcc_update(ctr, in3, in3len) || !bcc_update(ctr, &kEnd, 1))
    return false;
  if (ctr->bltmp_pos > 0) {
    std::memset(ctr->bltmp + ctr->bltmp_pos, 0, kBlock - ctr->bltmp_pos);
    if (!bcc_blocks(ctr, ctr->bltmp, 0)) return false;
    ctr->bltmp_pos = 0;
  }
  unsigned char x[kBlock];
  std::memcpy(x, ctr->KX + ctr->keylen, kBlock);
  bool ok = EVP_CipherInit_ex2(ctr->ctx_ecb, nullptr, ctr->KX, nullptr, -1, nullptr) &&
            ecb(ctr->ctx_ecb, ctr->KX, x, kBlock) && ecb(ctr->ctx_ecb, ctr->KX + 16, ctr->KX, kBlock) &&
            (ctr->keylen == 16 || ecb(ctr->ctx_ecb, ctr->KX + 32, ctr->KX + 16, kBlock));
  KORVANE_cleanse(x, sizeof(x));
  KORVANE_cleanse(ctr->bltmp, sizeof(ctr->bltmp));
  return ok;
}

// The ECB context holds no secret between updates: after the derivation
// function keyed it, it is keyed with zeros again (an old key left in it
// would undo the update's backtracking resistance).
bool forget_ecb_key(PROV_DRBG_CTR *ctr) {
  static const unsigned char kZeroKey[32] = {};
  return EVP_CipherInit_ex2(ctr->ctx_ecb, nullptr, kZeroKey, nullptr, -1, nullptr) != 0;
}

// T = E(V) || E(V+1) [|| E(V+2)] under K. The CTR context holds K and, run
// from V, yields exactly these blocks, which spares keying the ECB context
// with every new K; where the low word of V would wrap inside the run,
// the blocks are made one by one under the ECB context instead.
bool update_blocks(PROV_DRBG_CTR *ctr, unsigned char *t, size_t n) {
  const size_t len = n * kBlock;
  if (load_be32(ctr->V + 12) <= 0xFFFFFFFFu - static_cast<uint32_t>(n - 1)) {
    unsigned char zeros[48] = {};
    int outl = 0;
    return EVP_CipherInit_ex2(ctr->ctx_ctr, nullptr, nullptr, ctr->V, -1, nullptr) &&
           EVP_CipherUpdate(ctr->ctx_ctr, t, &outl, zeros, static_cast<int>(len)) && outl == static_cast<int>(len);
  }
  unsigned char in[48], v[kBlock];
  std::memcpy(v, ctr->V, kBlock);
  for (size_t j = 0; j < n; ++j) {
    std::memcpy(in + j * kBlock, v, kBlock);
    inc_be(v, kBlock);
  }
  const bool ok = EVP_CipherInit_ex2(ctr->ctx_ecb, nullptr, ctr->K, nullptr, -1, nullptr) && ecb(ctr->ctx_ecb, t, in, len) &&
                  forget_ecb_key(ctr);
  KORVANE_cleanse(in, sizeof(in));
  KORVANE_cleanse(v, sizeof(v));
  return ok;
}

// The rest of CTR_DRBG_Update once T is made: K and V from T, the inputs
// mixed in, and the CTR context keyed with the new K.
bool update_from(PROV_DRBG_CTR *ctr, const unsigned char *t, const unsigned char *in1, size_t in1len,
                 const unsigned char *in2, size_t in2len, const unsigned char *nonce, size_t noncelen) {
  std::memcpy(ctr->K, t, ctr->keylen);
  std::memcpy(ctr->V, t + ctr->keylen, kBlock);
  bool ok = true;
  bool derived = false;
  if (ctr->use_df) {
    if (in1 != nullptr || nonce != nullptr || in2 != nullptr) {
      ok = ctr_df(ctr, in1, in1len, nonce, noncelen, in2, in2len);
      derived = true;
    }
    if (ok && in1len != 0) xor_into_kv(ctr, ctr->KX, ctr->keylen + kBlock);
  } else {
    if (in1 != nullptr) xor_into_kv(ctr, in1, in1len);
    if (in2 != nullptr) xor_into_kv(ctr, in2, in2len);
  }
  return ok && (!derived || forget_ecb_key(ctr)) &&
         EVP_CipherInit_ex2(ctr->ctx_ctr, nullptr, ctr->K, nullptr, -1, nullptr);
}

// CTR_DRBG_Update, with V already one ahead of the standard's V; the CTR
// context holds K on entry.
bool ctr_update(PROV_DRBG *drbg, const unsigned char *in1, size_t in1len, const unsigned char *in2, size_t in2len,
                const unsigned char *nonce, size_t noncelen) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  unsigned char t[48];
  const bool ok = update_blocks(ctr, t, chains(ctr)) && update_from(ctr, t, in1, in1len, in2, in2len, nonce, noncelen);
  KORVANE_cleanse(t, sizeof(t));
  return ok;
}

// A short request's output and the update's T are consecutive blocks of
// one counter run from V under the same K: one run makes both, where the
// general path starts the counter twice. It needs the run's low word not
// to wrap, as the update's own run does.
constexpr size_t kShortRequest = 64;

bool short_generate(PROV_DRBG_CTR *ctr, unsigned char *out, size_t outlen, const unsigned char *adin,
                    size_t adinlen, bool *done) {
  const size_t blocks = (outlen + kBlock - 1) / kBlock;
  const size_t n = chains(ctr);
  *done = outlen <= kShortRequest && load_be32(ctr->V + 12) <= 0xFFFFFFFFu - static_cast<uint32_t>(blocks + n - 1);
  if (!*done) return false;
  unsigned char run[kShortRequest + 48] = {};
  const int len = static_cast<int>((blocks + n) * kBlock);
  int outl = 0;
  bool ok = EVP_CipherInit_ex2(ctr->ctx_ctr, nullptr, nullptr, ctr->V, -1, nullptr) &&
            EVP_CipherUpdate(ctr->ctx_ctr, run, &outl, run, len) && outl == len;
  if (ok) {
    std::memcpy(out, run, outlen);
    ok = update_from(ctr, run + blocks * kBlock, adin, adinlen, nullptr, 0, nullptr, 0);
  }
  KORVANE_cleanse(run, sizeof(run));
  return ok;
}

int drbg_ctr_instantiate(PROV_DRBG *drbg, const unsigned char *entropy, size_t entropylen,
                         const unsigned char *nonce, size_t noncelen, const unsigned char *pers, size_t perslen) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  // Without a cipher there is nothing to key.
  if (entropy == nullptr || ctr->ctx_ecb == nullptr) return 0;
  std::memset(ctr->K, 0, sizeof(ctr->K));
  std::memset(ctr->V, 0, sizeof(ctr->V));
  if (!EVP_CipherInit_ex2(ctr->ctx_ctr, nullptr, ctr->K, nullptr, -1, nullptr)) return 0;
  inc_be(ctr->V, kBlock);
  return ctr_update(drbg, entropy, entropylen, pers, perslen, nonce, noncelen);
}

int drbg_ctr_reseed(PROV_DRBG *drbg, const unsigned char *entropy, size_t entropylen, const unsigned char *adin,
                    size_t adinlen) {
  if (entropy == nullptr) return 0;
  inc_be(ctr_of(drbg)->V, kBlock);
  return ctr_update(drbg, entropy, entropylen, adin, adinlen, nullptr, 0);
}

int drbg_ctr_generate(PROV_DRBG *drbg, unsigned char *out, size_t outlen, const unsigned char *adin,
                      size_t adinlen) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  if (adin != nullptr && adinlen != 0) {
    inc_be(ctr->V, kBlock);
    if (!ctr_update(drbg, adin, adinlen, nullptr, 0, nullptr, 0)) return 0;
    // With the derivation function the final update XORs the same derived
    // block again instead of deriving it anew.
    if (ctr->use_df) {
      adin = nullptr;
      adinlen = 1;
    }
  } else {
    adin = nullptr;
    adinlen = 0;
  }
  inc_be(ctr->V, kBlock);
  if (outlen == 0) {
    inc_be(ctr->V, kBlock);
    return ctr_update(drbg, adin, adinlen, nullptr, 0, nullptr, 0);
  }
  bool done = false;
  const bool ok = short_generate(ctr, out, outlen, adin, adinlen, &done);
  if (done) return ok;
  std::memset(out, 0, outlen);
  do {
    if (!EVP_CipherInit_ex2(ctr->ctx_ctr, nullptr, nullptr, ctr->V, -1, nullptr)) return 0;
    size_t buflen = outlen > (size_t{1} << 30) ? (size_t{1} << 30) : outlen;
    uint32_t blocks = static_cast<uint32_t>((buflen + kBlock - 1) / kBlock);
    uint32_t ctr32 = load_be32(ctr->V + 12) + blocks;
    // The cipher's counter must not carry out of the low word inside a
    // run: end the run at the wrap and carry into the upper 96 bits here.
    if (ctr32 < blocks) {
      if (ctr32 != 0) {
        blocks -= ctr32;
        buflen = size_t{blocks} * kBlock;
        ctr32 = 0;
      }
      inc_be(ctr->V, 12);
    }
    store_be32(ctr->V + 12, ctr32);
    int outl = 0;
    if (!EVP_CipherUpdate(ctr->ctx_ctr, out, &outl, out, static_cast<int>(buflen)) ||
        outl != static_cast<int>(buflen))
      return 0;
    out += buflen;
    outlen -= buflen;
  } while (outlen != 0);
  return ctr_update(drbg, adin, adinlen, nullptr, 0, nullptr, 0);
}

int drbg_ctr_uninstantiate(PROV_DRBG *drbg) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  KORVANE_cleanse(ctr->K, sizeof(ctr->K));
  KORVANE_cleanse(ctr->V, sizeof(ctr->V));
  KORVANE_cleanse(ctr->bltmp, sizeof(ctr->bltmp));
  KORVANE_cleanse(ctr->KX, sizeof(ctr->KX));
  ctr->bltmp_pos = 0;
  return krvn_prov_drbg_uninstantiate(drbg);
}

void set_lengths(PROV_DRBG *drbg) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  drbg->max_request = KRVN_DRBG_MAX_REQUEST;
  if (ctr->use_df) {
    drbg->min_entropylen = ctr->keylen;
    drbg->max_entropylen = KRVN_DRBG_MAX_LENGTH;
    drbg->min_noncelen = ctr->keylen / 2;
    drbg->max_noncelen = KRVN_DRBG_MAX_LENGTH;
    drbg->max_perslen = KRVN_DRBG_MAX_LENGTH;
    drbg->max_adinlen = KRVN_DRBG_MAX_LENGTH;
  } else {
    const size_t len = ctr->keylen != 0 ? drbg->seedlen : KRVN_DRBG_MAX_LENGTH;
    drbg->min_entropylen = len;
    drbg->max_entropylen = len;
    drbg->min_noncelen = 0;
    drbg->max_noncelen = 0;
    drbg->max_perslen = len;
    drbg->max_adinlen = len;
  }
}

int drbg_ctr_init(PROV_DRBG *drbg) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  if (ctr->cipher_ctr == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_CIPHER);
    return 0;
  }
  ctr->keylen = static_cast<size_t>(EVP_CIPHER_get_key_length(ctr->cipher_ctr));
  if (ctr->ctx_ecb == nullptr) ctr->ctx_ecb = EVP_CIPHER_CTX_new();
  if (ctr->ctx_ctr == nullptr) ctr->ctx_ctr = EVP_CIPHER_CTX_new();
  if (ctr->ctx_ecb == nullptr || ctr->ctx_ctr == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_EVP_LIB);
    goto err;
  }
  if (!EVP_CipherInit_ex2(ctr->ctx_ecb, ctr->cipher_ecb, nullptr, nullptr, 1, nullptr) ||
      !EVP_CipherInit_ex2(ctr->ctx_ctr, ctr->cipher_ctr, nullptr, nullptr, 1, nullptr)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_INITIALISE_CIPHERS);
    goto err;
  }
  EVP_CIPHER_CTX_set_padding(ctr->ctx_ecb, 0);
  drbg->strength = static_cast<unsigned int>(ctr->keylen * 8);
  drbg->seedlen = ctr->keylen + kBlock;
  if (ctr->use_df) {
    if (ctr->ctx_df == nullptr) ctr->ctx_df = EVP_CIPHER_CTX_new();
    if (ctr->ctx_df == nullptr) {
      ERR_raise(ERR_LIB_PROV, ERR_R_EVP_LIB);
      goto err;
    }
    if (!EVP_CipherInit_ex2(ctr->ctx_df, ctr->cipher_ecb, kDfKey, nullptr, 1, nullptr)) {
      ERR_raise(ERR_LIB_PROV, PROV_R_DERIVATION_FUNCTION_INIT_FAILED);
      goto err;
    }
    EVP_CIPHER_CTX_set_padding(ctr->ctx_df, 0);
  }
  set_lengths(drbg);
  return 1;
err:
  EVP_CIPHER_CTX_free(ctr->ctx_ecb);
  EVP_CIPHER_CTX_free(ctr->ctx_ctr);
  ctr->ctx_ecb = ctr->ctx_ctr = nullptr;
  return 0;
}

int drbg_ctr_set_ctx_params_locked(PROV_DRBG *drbg, const KRVN_PARAM params[]) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  if (params == nullptr || params->key == nullptr) return 1;
  bool setup = false;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_DRBG_PARAM_USE_DF);
  if (p != nullptr) {
    int v = 0;
    if (!KRVN_PARAM_get_int(p, &v)) return 0;
    ctr->use_df = v != 0;
    setup = true;
  }
  const char *propquery = nullptr;
  p = KRVN_PARAM_locate_const(params, KRVN_DRBG_PARAM_PROPERTIES);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
    propquery = static_cast<const char *>(p->data);
  }
  p = KRVN_PARAM_locate_const(params, KRVN_DRBG_PARAM_CIPHER);
  if (p != nullptr) {
    const char *name = static_cast<const char *>(p->data);
    const size_t len = p->data_type == KRVN_PARAM_UTF8_STRING && name != nullptr ? std::strlen(name) : 0;
    if (len < 3) return 0;
    if (KORVANE_strcasecmp(name + len - 3, "CTR") != 0) {
      ERR_raise(ERR_LIB_PROV, PROV_R_REQUIRE_CTR_MODE_CIPHER);
      return 0;
    }
    char *ecb_name = KRVN_strdup(name);
    if (ecb_name == nullptr) return 0;
    std::memcpy(ecb_name + len - 3, "ECB", 3);
    EVP_CIPHER_free(ctr->cipher_ecb);
    EVP_CIPHER_free(ctr->cipher_ctr);
    KRVN_LIB_CTX *libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(drbg->provctx));
    ctr->cipher_ctr = EVP_CIPHER_fetch(libctx, name, propquery);
    ctr->cipher_ecb = EVP_CIPHER_fetch(libctx, ecb_name, propquery);
    KRVN_free(ecb_name);
    if (ctr->cipher_ctr == nullptr || ctr->cipher_ecb == nullptr) {
      ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_FIND_CIPHERS);
      return 0;
    }
    setup = true;
  }
  if (setup && !drbg_ctr_init(drbg)) return 0;
  return krvn_drbg_set_ctx_params(drbg, params);
}

int drbg_ctr_get_own(PROV_DRBG *drbg, KRVN_PARAM params[]) {
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_USE_DF);
  if (p != nullptr && !KRVN_PARAM_set_int(p, ctr->use_df)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_DRBG_PARAM_CIPHER);
  if (p != nullptr &&
      (ctr->cipher_ctr == nullptr || !KRVN_PARAM_set_utf8_string(p, EVP_CIPHER_get0_name(ctr->cipher_ctr))))
    return 0;
  return 1;
}

int drbg_ctr_zeroised(const PROV_DRBG *drbg) {
  const auto *ctr = static_cast<const PROV_DRBG_CTR *>(drbg->data);
  return krvn::drbg::all_zero(ctr->K, sizeof(ctr->K)) && krvn::drbg::all_zero(ctr->V, sizeof(ctr->V)) &&
         krvn::drbg::all_zero(ctr->bltmp, sizeof(ctr->bltmp)) && krvn::drbg::all_zero(ctr->KX, sizeof(ctr->KX)) &&
         ctr->bltmp_pos == 0;
}

constexpr krvn::drbg::EntryOps kOps = {drbg_ctr_set_ctx_params_locked, drbg_ctr_get_own, drbg_ctr_zeroised};

int drbg_ctr_new(PROV_DRBG *drbg) {
  auto *ctr = static_cast<PROV_DRBG_CTR *>(KRVN_secure_zalloc(sizeof(PROV_DRBG_CTR)));
  if (ctr == nullptr) return 0;
  ctr->use_df = 1;
  drbg->data = ctr;
  set_lengths(drbg);
  return 1;
}

void drbg_ctr_free(void *vdrbg) {
  auto *drbg = static_cast<PROV_DRBG *>(vdrbg);
  if (drbg == nullptr) return;
  PROV_DRBG_CTR *ctr = ctr_of(drbg);
  if (ctr != nullptr) {
    EVP_CIPHER_CTX_free(ctr->ctx_ecb);
    EVP_CIPHER_CTX_free(ctr->ctx_ctr);
    EVP_CIPHER_CTX_free(ctr->ctx_df);
    EVP_CIPHER_free(ctr->cipher_ecb);
    EVP_CIPHER_free(ctr->cipher_ctr);
    KRVN_secure_clear_free(ctr, sizeof(PROV_DRBG_CTR));
  }
  krvn_rand_drbg_free(drbg);
}

void *drbg_ctr_new_wrapper(void *provctx, void *parent, const KRVN_DISPATCH *parent_dispatch) {
  return krvn_rand_drbg_new(provctx, parent, parent_dispatch, drbg_ctr_new, drbg_ctr_free, drbg_ctr_instantiate,
                            drbg_ctr_uninstantiate, drbg_ctr_reseed, drbg_ctr_generate);
}

using Entries = krvn::drbg::Entries<kOps>;

const KRVN_PARAM *drbg_ctr_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_DRBG_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_DRBG_PARAM_USE_DF, KRVN_PARAM_INTEGER, sizeof(int)),
                                     KRVN_DRBG_GETTABLE_COMMON, param_end()};
  return known;
}

const KRVN_PARAM *drbg_ctr_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_DRBG_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_DRBG_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_DRBG_PARAM_USE_DF, KRVN_PARAM_INTEGER, sizeof(int)),
                                     KRVN_DRBG_SETTABLE_COMMON, param_end()};
  return known;
}

}  // namespace

extern "C" const KRVN_DISPATCH krvn_drbg_ctr_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_NEWCTX, drbg_ctr_new_wrapper),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_RAND_FREECTX, drbg_ctr_free),
    KRVN_DRBG_DISPATCH_ENTRIES(Entries, drbg_ctr_gettable_ctx_params, drbg_ctr_settable_ctx_params),
    KRVN_DISPATCH_END,
};
