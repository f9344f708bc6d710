// scrypt (RFC 7914): PBKDF2-HMAC-SHA256 around the sequential memory-hard
// ROMix of each block, under a ceiling on the memory one derivation takes.
#include <cstdint>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/pbkdf2.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/provider_util.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Derives a key that is costly in memory as well as time: PBKDF2 expands password and salt into p
// chunks, each chunk is mixed against a large table, and PBKDF2 runs again with the mixed chunks
// as its salt. The setter validates costs one at a time, while scrypt_alg checks them against each
// other and the memory ceiling before it allocates. SHA-256 is fetched when a property query is
// set, or else at the first derivation, and kept in the context. One allocation holds the chunks
// and the work areas, which the chunks use in turn.
constexpr uint64_t kDefaultN = uint64_t{1} << 20;
constexpr uint64_t kDefaultR = 8;
constexpr uint64_t kDefaultP = 1;
// Leaves room for the default costs: N = 2^20 and r = 8 need 128 * 8 * (2^20 + 2) bytes plus 1024
// for B, slightly over 1024 MiB.
constexpr uint64_t kDefaultMaxMem = uint64_t{1025} * 1024 * 1024;
constexpr uint64_t kMaxPR = (uint64_t{1} << 30) - 1;
// The largest 32-bit int, because the length of B is passed to PBKDF2 as an int.
constexpr uint64_t kMaxBlen = 2147483647;
// Even a larger ceiling set by the caller is cut to this, so the total size fits a 32-bit size_t.
// ro_mix also relies on the bound it puts on N.
constexpr uint64_t kMaxMemCap = 4294967295u;

struct KDF_SCRYPT {
  KRVN_LIB_CTX *libctx;
  char *propq;
  unsigned char *pass;
  size_t pass_len;
  unsigned char *salt;
  size_t salt_len;
  uint64_t N, r, p, maxmem_bytes;
  // Null until the first fetch; set_digest replaces it and kdf_scrypt_derive fills it on demand.
  EVP_MD *sha256;
};

void set_defaults(KDF_SCRYPT *ctx) {
  ctx->N = kDefaultN;
  ctx->r = kDefaultR;
  ctx->p = kDefaultP;
  ctx->maxmem_bytes = kDefaultMaxMem;
}

// A reset drops the secrets and returns the costs to their defaults; the
// query and the digest fetched under it stay.
namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_SCRYPT, kdf::LibraryOf<&KDF_SCRYPT::libctx>, kdf::Fresh<set_defaults>,
                             kdf::Keep<kdf::Fetched<&KDF_SCRYPT::sha256>>, kdf::Keep<kdf::Text<&KDF_SCRYPT::propq>>,
                             kdf::Secret<&KDF_SCRYPT::salt, &KDF_SCRYPT::salt_len>,
                             kdf::Secret<&KDF_SCRYPT::pass, &KDF_SCRYPT::pass_len>, kdf::Value<&KDF_SCRYPT::N>,
                             kdf::Value<&KDF_SCRYPT::r>, kdf::Value<&KDF_SCRYPT::p>,
                             kdf::Value<&KDF_SCRYPT::maxmem_bytes>>;

int set_digest(KDF_SCRYPT *ctx) {
  // The old digest is released before the fetch, and the field takes the fetch's result even when
  // that is null. A failure therefore leaves no stale pointer, and the next derivation tries
  // again.
  EVP_MD_free(ctx->sha256);
  ctx->sha256 = EVP_MD_fetch(ctx->libctx, "sha256", ctx->propq);
  if (ctx->sha256 == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UNABLE_TO_LOAD_SHA256);
    return 0;
  }
  return 1;
}

// A cost that is present must be a non-zero unsigned 64-bit value.
int read_cost(const KRVN_PARAM params[], const char *name, uint64_t *out) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, name);
  if (p == nullptr) return 1;
  uint64_t v = 0;
  // The check runs on a local, so a refused value leaves the stored cost unchanged.
  KRVN_RAISE_RETURN_IF(KRVN_PARAM_get_uint64(p, &v) == 0 || v == 0, ERR_LIB_EVP, EVP_R_ILLEGAL_SCRYPT_PARAMETERS, 0);
  *out = v;
  return 1;
}

int kdf_scrypt_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_SCRYPT *>(vctx);
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PASSWORD); p != nullptr) {
    if (krvn::prov::store_present_bytes(p, ctx->pass, ctx->pass_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SALT); p != nullptr) {
    if (krvn::prov::store_present_bytes(p, ctx->salt, ctx->salt_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SCRYPT_N); p != nullptr) {
    uint64_t n = 0;
    // N must be a power of two above 1: 16384 & 16383 is 0 and passes, 24 & 23 is 16 and is
    // refused. Zero would pass the bit test, so n <= 1 has to catch it.
    KRVN_RAISE_RETURN_IF(KRVN_PARAM_get_uint64(p, &n) == 0 || n <= 1 || (n & (n - 1)) != 0, ERR_LIB_EVP,
                         EVP_R_ILLEGAL_SCRYPT_PARAMETERS, 0);
    ctx->N = n;
  }
  if (read_cost(params, KRVN_KDF_PARAM_SCRYPT_R, &ctx->r) == 0 ||
      read_cost(params, KRVN_KDF_PARAM_SCRYPT_P, &ctx->p) == 0 ||
      read_cost(params, KRVN_KDF_PARAM_SCRYPT_MAXMEM, &ctx->maxmem_bytes) == 0)
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PROPERTIES); p != nullptr) {
    if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
    KRVN_free(ctx->propq);
    // Cleared at once because a parameter with null data skips the copy, and the field would
    // otherwise point at freed memory. Such a parameter removes the query.
    ctx->propq = nullptr;
    if (p->data != nullptr && (ctx->propq = KRVN_strdup(static_cast<const char *>(p->data))) == nullptr) return 0;
    // A digest fetched under the old query may not match the new one, so it is fetched again right
    // away.
    if (set_digest(ctx) == 0) return 0;
  }
  return 1;
}

// n must lie between 1 and 31, as a shift by 32 is undefined; the calls below use 7, 9, 13 and 18.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The Salsa20 core with 8 rounds, the input added back in.
void salsa20_8(uint32_t b[16]) {
  uint32_t x[16];
  std::memcpy(x, b, sizeof x);
  // One pass is two rounds, first down the columns and then along the rows of the 4 by 4 matrix,
  // so four passes make eight. The statements must keep their order, since each uses words the
  // previous ones just changed.
  for (int i = 0; i < 8; i += 2) {
    x[4] ^= rotl(x[0] + x[12], 7), x[8] ^= rotl(x[4] + x[0], 9);
    x[12] ^= rotl(x[8] + x[4], 13), x[0] ^= rotl(x[12] + x[8], 18);
    x[9] ^= rotl(x[5] + x[1], 7), x[13] ^= rotl(x[9] + x[5], 9);
    x[1] ^= rotl(x[13] + x[9], 13), x[5] ^= rotl(x[1] + x[13], 18);
    x[14] ^= rotl(x[10] + x[6], 7), x[2] ^= rotl(x[14] + x[10], 9);
    x[6] ^= rotl(x[2] + x[14], 13), x[10] ^= rotl(x[6] + x[2], 18);
    x[3] ^= rotl(x[15] + x[11], 7), x[7] ^= rotl(x[3] + x[15], 9);
    x[11] ^= rotl(x[7] + x[3], 13), x[15] ^= rotl(x[11] + x[7], 18);
    x[1] ^= rotl(x[0] + x[3], 7), x[2] ^= rotl(x[1] + x[0], 9);
    x[3] ^= rotl(x[2] + x[1], 13), x[0] ^= rotl(x[3] + x[2], 18);
    x[6] ^= rotl(x[5] + x[4], 7), x[7] ^= rotl(x[6] + x[5], 9);
    x[4] ^= rotl(x[7] + x[6], 13), x[5] ^= rotl(x[4] + x[7], 18);
    x[11] ^= rotl(x[10] + x[9], 7), x[8] ^= rotl(x[11] + x[10], 9);
    x[9] ^= rotl(x[8] + x[11], 13), x[10] ^= rotl(x[9] + x[8], 18);
    x[12] ^= rotl(x[15] + x[14], 7), x[13] ^= rotl(x[12] + x[15], 9);
    x[14] ^= rotl(x[13] + x[12], 13), x[15] ^= rotl(x[14] + x[13], 18);
  }
  for (int i = 0; i < 16; ++i) b[i] += x[i];
  KORVANE_cleanse(x, sizeof x);
}

// out = BlockMix(in) over 2r blocks of 16 words: even steps to the first
// half of out, odd steps to the second.
void block_mix(uint32_t *out, const uint32_t *in, uint64_t r) {
  uint32_t x[16];
  // The chain starts from the last of the 2r input blocks, so the first output already depends on
  // both ends of the input.
  std::memcpy(x, in + (2 * r - 1) * 16, sizeof x);
  for (uint64_t i = 0; i < 2 * r; ++i) {
    for (int j = 0; j < 16; ++j) x[j] ^= in[i * 16 + j];
    salsa20_8(x);
    // For r = 8, blocks 0, 1, 2, 3 go to places 0, 8, 1, 9. Since out is written while in is still
    // being read, the two must not overlap.
    std::memcpy(out + ((i & 1) == 0 ? i / 2 : r + i / 2) * 16, x, sizeof x);
  }
  KORVANE_cleanse(x, sizeof x);
}

// ROMix of one 128r-byte chunk in place, over the work words X, T and V.
void ro_mix(unsigned char *chunk, uint64_t r, uint64_t N, uint32_t *X, uint32_t *T, uint32_t *V) {
  const uint64_t words = 32 * r;
  for (uint64_t k = 0; k < words; ++k) {
    const unsigned char *b = chunk + 4 * k;
    // Words are read as little-endian whatever the host order, and written back the same way at
    // the end. The chunk becomes entry 0 of the table V.
    V[k] = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
  }
  // Each table entry is the mix of the one before, so V has to be filled in order. X then takes
  // the step after the last entry.
  for (uint64_t i = 1; i < N; ++i) block_mix(V + i * words, V + (i - 1) * words, r);
  block_mix(X, V + (N - 1) * words, r);
  for (uint64_t i = 0; i < N; ++i) {
    // The table index comes from the first word of X's last 64-byte block. One 32-bit word is
    // enough: the memory cap limits N + 2 to (2^32 - 1) / 128, so N is at most 2^24, and as a
    // power of two it needs only the low bits.
    const uint64_t j = static_cast<uint64_t>(X[16 * (2 * r - 1)]) % N;
    // The XOR goes to T because block_mix cannot work in place; its result then replaces X.
    for (uint64_t k = 0; k < words; ++k) T[k] = X[k] ^ V[j * words + k];
    block_mix(X, T, r);
  }
  for (uint64_t k = 0; k < words; ++k) {
    unsigned char *b = chunk + 4 * k;
    b[0] = static_cast<unsigned char>(X[k]);
    b[1] = static_cast<unsigned char>(X[k] >> 8);
    b[2] = static_cast<unsigned char>(X[k] >> 16);
    b[3] = static_cast<unsigned char>(X[k] >> 24);
  }
}

// The checks of the costs against each other and the ceiling, then (with
// an output) the derivation. Memory is counted in 64 bits: B, then X, T
// and the N blocks of V in one allocation.
int scrypt_alg(const unsigned char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint64_t N,
               uint64_t r, uint64_t p, uint64_t maxmem, unsigned char *key, size_t keylen, EVP_MD *sha256,
               KRVN_LIB_CTX *libctx, const char *propq) {
  // Comes first because the following checks divide by r, and because the table index needs N to
  // be a power of two.
  if (r == 0 || p == 0 || N < 2 || (N & (N - 1)) != 0) return 0;
  // Written as a division so that r * p cannot overflow. It also bounds r below 2^30, which keeps
  // 16 * r and 128 * r * p within 64 bits.
  KRVN_RAISE_RETURN_IF(p > kMaxPR / r, ERR_LIB_EVP, EVP_R_MEMORY_LIMIT_EXCEEDED, 0);
  // N must be below 2^(16r): with r = 1, 32768 is accepted and 65536 refused. From r = 4 on the
  // limit exceeds 64 bits, so the test is skipped and the shift never reaches 64.
  KRVN_RAISE_RETURN_IF(16 * r <= 63 && N >= (uint64_t{1} << (16 * r)), ERR_LIB_EVP, EVP_R_MEMORY_LIMIT_EXCEEDED, 0);
  const uint64_t blen = 128 * r * p;
  KRVN_RAISE_RETURN_IF(blen > kMaxBlen, ERR_LIB_EVP, EVP_R_MEMORY_LIMIT_EXCEEDED, 0);
  // Proves that the product on the next line fits in 64 bits. The + 2 stands for X and T, each as
  // large as one table entry.
  KRVN_RAISE_RETURN_IF(N + 2 > UINT64_MAX / 128 / r, ERR_LIB_EVP, EVP_R_MEMORY_LIMIT_EXCEEDED, 0);
  const uint64_t vlen = 128 * r * (N + 2);
  KRVN_RAISE_RETURN_IF(blen > UINT64_MAX - vlen, ERR_LIB_EVP, EVP_R_MEMORY_LIMIT_EXCEEDED, 0);
  if (maxmem > kMaxMemCap) maxmem = kMaxMemCap;
  KRVN_RAISE_RETURN_IF(blen + vlen > maxmem, ERR_LIB_EVP, EVP_R_MEMORY_LIMIT_EXCEEDED, 0);
  // A null key asks for the checks alone: success here means the costs fit the ceiling, with
  // nothing allocated.
  if (key == nullptr) return 1;
  // The PBKDF2 entry takes int lengths.
  if (passlen > INT32_MAX || saltlen > INT32_MAX || keylen > INT32_MAX) return 0;
  const size_t total = static_cast<size_t>(blen + vlen);
  auto *mem = static_cast<unsigned char *>(KRVN_malloc(total));
  if (mem == nullptr) return 0;
  unsigned char *B = mem;
  // blen is a multiple of 128, so X keeps the alignment of the allocation. X and T take 32 * r
  // words each and V fills the rest.
  auto *X = reinterpret_cast<uint32_t *>(mem + blen);
  uint32_t *T = X + 32 * r;
  uint32_t *V = T + 32 * r;
  int ok = 0;
  // One iteration suffices for this expansion, as the cost lies in the mixing that follows.
  if (krvn_pkcs5_pbkdf2_hmac_ex(reinterpret_cast<const char *>(pass), static_cast<int>(passlen), salt,
                                static_cast<int>(saltlen), 1, sha256, static_cast<int>(blen), B, libctx, propq) == 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_PBKDF2_ERROR);
  } else {
    // The chunks are mixed one after another over the same X, T and V, so a higher p adds time and
    // 128 * r bytes of B per chunk, but no second table.
    for (uint64_t i = 0; i < p; ++i) ro_mix(B + 128 * r * i, r, N, X, T, V);
    ok = krvn_pkcs5_pbkdf2_hmac_ex(reinterpret_cast<const char *>(pass), static_cast<int>(passlen), B,
                                   static_cast<int>(blen), 1, sha256, static_cast<int>(keylen), key, libctx, propq);
    if (ok == 0) ERR_raise(ERR_LIB_EVP, EVP_R_PBKDF2_ERROR);
  }
  // The whole block is wiped, since B, X, T and V all hold values derived from the password.
  KRVN_clear_free(mem, total);
  return ok;
}

int kdf_scrypt_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_SCRYPT *>(vctx);
  if (!krvn_prov_is_running() || kdf_scrypt_set_ctx_params(ctx, params) == 0) return 0;
  KRVN_RAISE_RETURN_IF(ctx->pass == nullptr, ERR_LIB_PROV, PROV_R_MISSING_PASS, 0);
  KRVN_RAISE_RETURN_IF(ctx->salt == nullptr, ERR_LIB_PROV, PROV_R_MISSING_SALT, 0);
  // Fetched only now if no property query caused it earlier; later derivations reuse it.
  if (ctx->sha256 == nullptr && set_digest(ctx) == 0) return 0;
  return scrypt_alg(ctx->pass, ctx->pass_len, ctx->salt, ctx->salt_len, ctx->N, ctx->r, ctx->p, ctx->maxmem_bytes, key,
                    keylen, ctx->sha256, ctx->libctx, ctx->propq);
}

const KRVN_PARAM *kdf_scrypt_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_KDF_PARAM_PASSWORD, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_KDF_PARAM_SCRYPT_N, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t)),
      param_descr(KRVN_KDF_PARAM_SCRYPT_R, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_SCRYPT_P, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_SCRYPT_MAXMEM, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t)),
      param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
      param_end()};
  return known;
}

}  // namespace

extern "C" {

// The setter is listed beside the derive function, so costs can be set ahead of a derivation or
// passed with it.
const KRVN_DISPATCH krvn_kdf_scrypt_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_scrypt_derive, krvn::prov::size_gettable_ctx_params,
                             kdf_scrypt_settable_ctx_params, krvn::prov::get_unlimited_size<-2>,
                             kdf_scrypt_set_ctx_params)};

}  // extern "C"
