// Argon2d, Argon2i and Argon2id (RFC 9106) over the provider's BLAKE2b:
// the parameters and their limits, the hashing of the inputs into the
// first blocks of each lane and of the last blocks into the tag. Lanes are
// filled one after another on the calling task.
#include <cstdint>
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto_str.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/kdfs/argon2_fill.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::drop_bytes;
using krvn::prov::param_descr;
using krvn::prov::param_end;
namespace a2 = krvn::prov::argon2;

constexpr uint32_t kDefaultOutlen = 64;
constexpr uint32_t kDefaultTCost = 3;
// Two blocks for each of the four segments of a single lane, so 8 blocks. The derivation asks for
// this much per lane.
constexpr uint32_t kMinMemory = 2 * a2::kSyncPoints;
constexpr uint32_t kDefaultLanes = 1;
constexpr uint32_t kDefaultThreads = 1;
constexpr uint32_t kVersion13 = 0x13;
constexpr uint32_t kMinSalt = 8;
constexpr uint32_t kMinOutlen = 4;
constexpr uint32_t kMaxLanes = 0xFFFFFF;
constexpr uint32_t kMaxThreads = 0xFFFFFF;
constexpr size_t kPrehashLen = 64;
// H0 takes 64 bytes, then come the block index and the lane number as 32-bit values, 72 bytes in
// all.
constexpr size_t kSeedLen = kPrehashLen + 8;

struct KDF_ARGON2 {
  uint32_t outlen;
  unsigned char *pwd;
  uint32_t pwdlen;
  unsigned char *salt;
  uint32_t saltlen;
  unsigned char *secret;
  uint32_t secretlen;
  unsigned char *ad;
  uint32_t adlen;
  // m_cost counts blocks of 1024 bytes. lanes changes the tag, while threads does not enter it.
  uint32_t t_cost, m_cost, lanes, threads, version, early_clean, type;
  // Non-null only while argon2_run is working. The numbers below are worked out by
  // kdf_argon2_derive just before that, and free_matrix needs memory_blocks unchanged to know the
  // size.
  a2::Block *memory;
  uint32_t passes, memory_blocks, segment_length, lane_length;
  KRVN_LIB_CTX *libctx;
  EVP_MD *md;
  EVP_MAC *mac;
  char *propq;
};

// The owned buffers carry 32-bit lengths; these adapt them to the shared
// wipe-and-free helper.
void drop(unsigned char *&p, uint32_t &len) {
  size_t n = len;
  drop_bytes(p, n);
  // The helper worked on the widened copy, so the stored length has to be cleared separately.
  len = 0;
}

// Replaces a buffer with a copy of the parameter's bytes, the old one wiped.
int take(const KRVN_PARAM *p, unsigned char *&dst, uint32_t &len) {
  // The old bytes go first, so a parameter that is then refused leaves the buffer empty rather
  // than at its former value.
  drop(dst, len);
  // An empty value is accepted only with a non-null data pointer. The upper bound keeps the later
  // narrowing to 32 bits exact.
  if (p->data == nullptr || p->data_size > UINT32_MAX) return 0;
  size_t n = 0;
  if (krvn::prov::take_bytes(p, dst, n) == 0) return 0;
  len = static_cast<uint32_t>(n);
  return 1;
}

// These values pass the memory check together: one lane needs 8 blocks and gets 8. Raising only
// the lanes to 2 makes the derivation fail until m_cost is at least 16.
void set_defaults(KDF_ARGON2 *c) {
  c->outlen = kDefaultOutlen;
  c->t_cost = kDefaultTCost;
  c->m_cost = kMinMemory;
  c->lanes = kDefaultLanes;
  c->threads = kDefaultThreads;
  c->version = kVersion13;
}

// The variant is fixed when the context is made and stays over a reset.
// The matrix and its shape are made anew by each derivation, so no copy or
// reset has any to carry; the thread count is a plain value, refused above
// one only when a derivation runs.
namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<
    KDF_ARGON2, kdf::LibraryOf<&KDF_ARGON2::libctx>, kdf::Keep<kdf::Value<&KDF_ARGON2::type>>,
    kdf::Fresh<set_defaults>, kdf::Fetched<&KDF_ARGON2::md>, kdf::Fetched<&KDF_ARGON2::mac>,
    kdf::Text<&KDF_ARGON2::propq>, kdf::Secret<&KDF_ARGON2::pwd, &KDF_ARGON2::pwdlen>,
    kdf::Secret<&KDF_ARGON2::salt, &KDF_ARGON2::saltlen>, kdf::Secret<&KDF_ARGON2::secret, &KDF_ARGON2::secretlen>,
    kdf::Secret<&KDF_ARGON2::ad, &KDF_ARGON2::adlen>, kdf::Value<&KDF_ARGON2::outlen>,
    kdf::Value<&KDF_ARGON2::t_cost>, kdf::Value<&KDF_ARGON2::m_cost>, kdf::Value<&KDF_ARGON2::lanes>,
    kdf::Value<&KDF_ARGON2::threads>, kdf::Value<&KDF_ARGON2::version>, kdf::Value<&KDF_ARGON2::early_clean>>;

template <a2::Type T>
void *kdf_argon2_new(void *provctx) {
  KDF_ARGON2 *c = Frame::make(provctx);
  // The defaults do not touch the type, so it is set here once, and the frame carries it through
  // resets and copies.
  if (c != nullptr) c->type = T;
  return c;
}

int kdf_argon2_ctx_set_out_length(KDF_ARGON2 *c, uint32_t outlen) {
  if (outlen < kMinOutlen) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_OUTPUT_LENGTH, "min: %u", kMinOutlen);
    return 0;
  }
  c->outlen = outlen;
  return 1;
}

// The copy is already in place; a short one goes again, leaving no salt.
int kdf_argon2_ctx_set_salt(KDF_ARGON2 *c) {
  if (c->saltlen < kMinSalt) {
    // After a salt of 7 bytes the context has none at all, so a derivation stops with a missing
    // salt instead of going on with an earlier one.
    drop(c->salt, c->saltlen);
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH, "min: %u", kMinSalt);
    return 0;
  }
  return 1;
}

int kdf_argon2_ctx_set_t_cost(KDF_ARGON2 *c, uint32_t t) {
  if (t == 0) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_ITERATION_COUNT, "min: %u", 1u);
    return 0;
  }
  c->t_cost = t;
  return 1;
}

int kdf_argon2_ctx_set_threads(KDF_ARGON2 *c, uint32_t n) {
  if (n == 0) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_THREAD_POOL_SIZE, "min threads: %u", 1u);
    return 0;
  }
  if (n > kMaxThreads) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_THREAD_POOL_SIZE, "max threads: %u", kMaxThreads);
    return 0;
  }
  c->threads = n;
  return 1;
}

int kdf_argon2_ctx_set_lanes(KDF_ARGON2 *c, uint32_t n) {
  if (n > kMaxLanes) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, "max lanes: %u", kMaxLanes);
    return 0;
  }
  if (n == 0) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, "min lanes: %u", 1u);
    return 0;
  }
  c->lanes = n;
  return 1;
}

// Only the floor for a single lane is checked here. Lanes and memory may arrive in either order,
// so their relation is left to kdf_argon2_derive.
int kdf_argon2_ctx_set_m_cost(KDF_ARGON2 *c, uint32_t m) {
  if (m < kMinMemory) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_MEMORY_SIZE, "min: %u", kMinMemory);
    return 0;
  }
  c->m_cost = m;
  return 1;
}

int kdf_argon2_ctx_set_version(KDF_ARGON2 *c, uint32_t v) {
  if (v != a2::kVersion10 && v != kVersion13) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_MODE, "invalid Argon2 version");
    return 0;
  }
  c->version = v;
  return 1;
}

// Present → read as an unsigned 32-bit value; 0 when unreadable.
int read_u32(const KRVN_PARAM params[], const char *name, const KRVN_PARAM **p, uint32_t *v) {
  *p = KRVN_PARAM_locate_const(params, name);
  // An absent parameter counts as success and leaves the value untouched, so callers must look at
  // the returned pointer before using the value.
  return *p == nullptr || KRVN_PARAM_get_uint32(*p, v) != 0;
}

// Settings are applied one by one in a fixed order, and the first bad one ends the call. Those
// handled before it stay changed, so a failure does not restore the earlier state.
int kdf_argon2_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *c = static_cast<KDF_ARGON2 *>(vctx);
  if (params == nullptr) return 1;
  const KRVN_PARAM *p;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PASSWORD)) != nullptr && take(p, c->pwd, c->pwdlen) == 0)
    return 0;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SECRET)) != nullptr &&
      take(p, c->secret, c->secretlen) == 0)
    return 0;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_ARGON2_AD)) != nullptr && take(p, c->ad, c->adlen) == 0)
    return 0;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SALT)) != nullptr &&
      (take(p, c->salt, c->saltlen) == 0 || kdf_argon2_ctx_set_salt(c) == 0))
    return 0;
  // One variable serves all the numbers and may still hold the previous setting's value, which is
  // why each use is guarded by p being non-null.
  uint32_t v = 0;
  if (!read_u32(params, KRVN_KDF_PARAM_SIZE, &p, &v) || (p != nullptr && kdf_argon2_ctx_set_out_length(c, v) == 0))
    return 0;
  if (!read_u32(params, KRVN_KDF_PARAM_ITER, &p, &v) || (p != nullptr && kdf_argon2_ctx_set_t_cost(c, v) == 0))
    return 0;
  if (!read_u32(params, KRVN_KDF_PARAM_THREADS, &p, &v) || (p != nullptr && kdf_argon2_ctx_set_threads(c, v) == 0))
    return 0;
  if (!read_u32(params, KRVN_KDF_PARAM_ARGON2_LANES, &p, &v) ||
      (p != nullptr && kdf_argon2_ctx_set_lanes(c, v) == 0))
    return 0;
  if (!read_u32(params, KRVN_KDF_PARAM_ARGON2_MEMCOST, &p, &v) ||
      (p != nullptr && kdf_argon2_ctx_set_m_cost(c, v) == 0))
    return 0;
  if (!read_u32(params, KRVN_KDF_PARAM_EARLY_CLEAN, &p, &v)) return 0;
  if (p != nullptr) c->early_clean = v != 0 ? 1 : 0;
  if (!read_u32(params, KRVN_KDF_PARAM_ARGON2_VERSION, &p, &v) ||
      (p != nullptr && kdf_argon2_ctx_set_version(c, v) == 0))
    return 0;
  if ((p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PROPERTIES)) != nullptr) {
    if (p->data_type != KRVN_PARAM_UTF8_STRING) return 0;
    KRVN_free(c->propq);
    c->propq = nullptr;
    if (p->data != nullptr && (c->propq = KRVN_strdup(static_cast<const char *>(p->data))) == nullptr) return 0;
    // The fetched algorithms were chosen under the old query. Dropping them makes the next
    // derivation fetch again, otherwise the new query would have no effect on a context that has
    // already been used.
    EVP_MD_free(c->md);
    c->md = nullptr;
    EVP_MAC_free(c->mac);
    c->mac = nullptr;
  }
  return 1;
}

// Incremental BLAKE2b of a chosen output length (1 to 64) over byte runs.
class Blake2b {
 public:
  // The output length is a parameter of BLAKE2b itself and changes its starting state, so a
  // 32-byte hash is not the first half of a 64-byte one. It must therefore be known before any
  // input is added.
  Blake2b(const EVP_MD *md, size_t outlen) : ctx_(EVP_MD_CTX_new()) {
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_DIGEST_PARAM_SIZE, &outlen), KRVN_PARAM_construct_end()};
    ok_ = ctx_ != nullptr && EVP_DigestInit_ex2(ctx_, md, params) == 1;
  }
  ~Blake2b() { EVP_MD_CTX_free(ctx_); }
  Blake2b(const Blake2b &) = delete;
  Blake2b &operator=(const Blake2b &) = delete;

  Blake2b &add(const void *p, size_t n) {
    // A failure sticks: later additions do nothing and finish reports it, so calls can be chained
    // without a check after each. Empty runs are skipped, so an unset input may come with a null
    // pointer.
    if (ok_ && n != 0) ok_ = EVP_DigestUpdate(ctx_, p, n) == 1;
    return *this;
  }
  Blake2b &add_le32(uint32_t v) {
    // Built by shifts, so the bytes are the same on any host: 0x13 becomes 13 00 00 00.
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return add(b, sizeof b);
  }
  bool finish(unsigned char *out) { return ok_ && EVP_DigestFinal_ex(ctx_, out, nullptr) == 1; }

 private:
  EVP_MD_CTX *ctx_;
  bool ok_;
};

int blake2b_md(const EVP_MD *md, unsigned char *out, size_t outlen, const unsigned char *in, size_t inlen) {
  return Blake2b(md, outlen).add(in, inlen).finish(out) ? 1 : 0;
}

// H' of RFC 9106: outputs longer than one BLAKE2b chain 64-byte hashes and
// keep the first half of each.
int blake2b_long(const EVP_MD *md, unsigned char *out, size_t outlen, const unsigned char *in, size_t inlen) {
  // The output length is hashed as a 32-bit prefix, hence the upper bound. Because of that prefix,
  // asking for a different length gives an unrelated result, not a longer or shorter cut of the
  // same one.
  if (out == nullptr || outlen == 0 || outlen > UINT32_MAX) return 0;
  const size_t first = outlen < kPrehashLen ? outlen : kPrehashLen;
  // Up to 64 bytes need a single hash made at exactly the wanted length, with no chaining.
  if (outlen <= kPrehashLen)
    return Blake2b(md, first).add_le32(static_cast<uint32_t>(outlen)).add(in, inlen).finish(out) ? 1 : 0;
  unsigned char v[kPrehashLen], next[kPrehashLen];
  int ok = Blake2b(md, kPrehashLen).add_le32(static_cast<uint32_t>(outlen)).add(in, inlen).finish(v) ? 1 : 0;
  size_t remain = outlen;
  // Each round writes 32 bytes and hashes the full 64-byte value again for the next. For a
  // 1024-byte block, 30 rounds write 960 bytes and leave 64; for 65 bytes, one round leaves 33.
  while (ok == 1) {
    std::memcpy(out, v, kPrehashLen / 2);
    out += kPrehashLen / 2;
    remain -= kPrehashLen / 2;
    if (remain <= kPrehashLen) break;
    ok = blake2b_md(md, next, kPrehashLen, v, kPrehashLen);
    std::memcpy(v, next, kPrehashLen);
  }
  // Here 33 to 64 bytes remain. They come from one last hash made at that very length and written
  // whole, so nothing is cut off.
  if (ok == 1) ok = blake2b_md(md, out, remain, v, kPrehashLen);
  KORVANE_cleanse(v, sizeof v);
  KORVANE_cleanse(next, sizeof next);
  return ok;
}

void load_block(a2::Block &b, const unsigned char *in) {
  for (size_t i = 0; i < a2::kBlockWords; ++i) {
    uint64_t w = 0;
    // Going from the highest byte down puts the first input byte in the lowest place: 01 02
    // followed by six zeros gives 0x0201. store_block is the exact reverse.
    for (int k = 7; k >= 0; --k) w = (w << 8) | in[8 * i + k];
    b.v[i] = w;
  }
}

void store_block(unsigned char *out, const a2::Block &b) {
  for (size_t i = 0; i < a2::kBlockWords; ++i)
    for (int k = 0; k < 8; ++k) out[8 * i + k] = static_cast<unsigned char>(b.v[i] >> (8 * k));
}

void put_le32(unsigned char *p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}

// Argon2i and Argon2id take their matrix from the secure heap, Argon2d from the ordinary one.
// Allocation and release both ask this function, since memory must go back to the heap it came
// from.
bool secure_matrix(const KDF_ARGON2 *c) { return c->type != a2::kArgon2d; }

void free_matrix(KDF_ARGON2 *c) {
  if (c->memory == nullptr) return;
  // This cannot overflow, as a matrix exists only after initialize has checked the same product in
  // 64 bits.
  const uint32_t bytes = c->memory_blocks * static_cast<uint32_t>(a2::kBlockBytes);
  if (secure_matrix(c))
    KRVN_secure_clear_free(c->memory, bytes);
  else
    KRVN_clear_free(c->memory, bytes);
  c->memory = nullptr;
}

// H0 over the costs and inputs, then the first two blocks of every lane.
// The password and secret may be forgotten as soon as they are hashed.
int initialize(KDF_ARGON2 *c) {
  // The byte count is kept in 32 bits, so the matrix must stay below 4 GiB: 4194304 blocks of 1024
  // bytes would already be one byte too many.
  if (uint64_t{c->memory_blocks} * a2::kBlockBytes > UINT32_MAX) return 0;
  const uint32_t bytes = c->memory_blocks * static_cast<uint32_t>(a2::kBlockBytes);
  void *mem = secure_matrix(c) ? KRVN_secure_zalloc(bytes) : KRVN_zalloc(bytes);
  if (mem == nullptr) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_MEMORY_SIZE, "cannot allocate required memory");
    return 0;
  }
  c->memory = static_cast<a2::Block *>(mem);
  unsigned char seed[kSeedLen] = {};
  Blake2b h0(c->md, kPrehashLen);
  // The order of these fields is fixed by RFC 9106, and any change gives other tags. m_cost goes
  // in as it was requested, not as the rounded block count. Each input of variable length follows
  // its own length, so bytes cannot move from one input to the next and still give the same hash.
  h0.add_le32(c->lanes).add_le32(c->outlen).add_le32(c->m_cost).add_le32(c->t_cost);
  h0.add_le32(c->version).add_le32(c->type).add_le32(c->pwdlen).add(c->pwd, c->pwdlen);
  // Wiping is allowed only once the length and the bytes have both been added, since drop sets the
  // length to zero. A further derivation on this context then needs the password set again, and
  // likewise the secret.
  if (c->early_clean != 0) drop(c->pwd, c->pwdlen);
  h0.add_le32(c->saltlen).add(c->salt, c->saltlen).add_le32(c->secretlen).add(c->secret, c->secretlen);
  if (c->early_clean != 0) drop(c->secret, c->secretlen);
  h0.add_le32(c->adlen).add(c->ad, c->adlen);
  if (!h0.finish(seed)) return 0;
  unsigned char block[a2::kBlockBytes];
  int ok = 1;
  // Each starting block is the long hash of H0, block index and lane, so only the last 8 bytes of
  // the seed change. In a lane of 32 blocks, lane 2 gets its blocks at 64 and 65.
  for (uint32_t l = 0; l < c->lanes && ok == 1; ++l) {
    put_le32(seed + kPrehashLen + 4, l);
    for (uint32_t j = 0; j < 2 && ok == 1; ++j) {
      put_le32(seed + kPrehashLen, j);
      ok = blake2b_long(c->md, block, sizeof block, seed, sizeof seed);
      if (ok == 1) load_block(c->memory[uint64_t{l} * c->lane_length + j], block);
    }
  }
  KORVANE_cleanse(block, sizeof block);
  KORVANE_cleanse(seed, sizeof seed);
  return ok;
}

// The last blocks of all lanes XORed together, hashed to the tag.
int finalize(KDF_ARGON2 *c, unsigned char *out, size_t outlen) {
  // The accumulator starts with the final block of lane 0, so the loop begins at lane 1. With 3
  // lanes of 32 blocks, the blocks at 31, 63 and 95 are combined.
  a2::Block acc = c->memory[c->lane_length - 1];
  for (uint32_t l = 1; l < c->lanes; ++l) {
    const a2::Block &last = c->memory[uint64_t{l} * c->lane_length + c->lane_length - 1];
    for (size_t i = 0; i < a2::kBlockWords; ++i) acc.v[i] ^= last.v[i];
  }
  unsigned char bytes[a2::kBlockBytes];
  store_block(bytes, acc);
  const int ok = blake2b_long(c->md, out, outlen, bytes, sizeof bytes);
  KORVANE_cleanse(&acc, sizeof acc);
  KORVANE_cleanse(bytes, sizeof bytes);
  return ok;
}

int argon2_run(KDF_ARGON2 *c, unsigned char *out, size_t outlen) {
  int ok = initialize(c);
  if (ok == 1) {
    const a2::Shape shape{c->memory,         c->passes,     c->lanes,   c->memory_blocks,
                          c->segment_length, c->lane_length, c->version, c->type};
    // The slice loop has to stay outside the lane loop. Blocks may refer to finished segments of
    // other lanes, so every lane must complete a slice before any lane starts the next.
    for (uint32_t r = 0; r < c->passes; ++r)
      for (uint32_t s = 0; s < a2::kSyncPoints; ++s)
        for (uint32_t l = 0; l < c->lanes; ++l) a2::fill_segment(shape, r, l, s);
    ok = finalize(c, out, outlen);
  }
  // Runs on failure too: initialize may have stopped after allocating, and when it stopped earlier
  // the null pointer makes this do nothing.
  free_matrix(c);
  return ok;
}

// Applies the given settings, checks what can only be judged with all of them known, works out the
// shape of the matrix and runs. The settings stay in the context for later calls.
int kdf_argon2_derive(void *vctx, unsigned char *out, size_t outlen, const KRVN_PARAM params[]) {
  auto *c = static_cast<KDF_ARGON2 *>(vctx);
  if (!krvn_prov_is_running() || kdf_argon2_set_ctx_params(c, params) == 0) return 0;
  if (c->mac == nullptr && (c->mac = EVP_MAC_fetch(c->libctx, "blake2bmac", c->propq)) == nullptr) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_MISSING_MAC, "cannot fetch blake2bmac");
    return 0;
  }
  // Fetched on first use and kept for later derivations, until a new property query clears it.
  if (c->md == nullptr && (c->md = EVP_MD_fetch(c->libctx, "blake2b512", c->propq)) == nullptr) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_MISSING_MESSAGE_DIGEST, "cannot fetch blake2b512");
    return 0;
  }
  KRVN_RAISE_RETURN_IF(c->salt == nullptr || c->saltlen == 0, ERR_LIB_PROV, PROV_R_MISSING_SALT, 0);
  // The tag length is hashed into H0, so the context must agree with the buffer before the run.
  // With the default of 64 and a 32-byte buffer, the length becomes 32 and stays so in the
  // context; if this same call also names a size of 64, it is refused.
  if (outlen != c->outlen) {
    KRVN_RAISE_RETURN_IF(KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SIZE) != nullptr, ERR_LIB_PROV,
                         PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
    if (outlen > UINT32_MAX || kdf_argon2_ctx_set_out_length(c, static_cast<uint32_t>(outlen)) == 0) return 0;
  }
  if (c->type > a2::kArgon2id) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_MODE, "invalid Argon2 type");
    return 0;
  }
  if (c->threads > 1) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_THREAD_POOL_SIZE,
                   "requested %u threads, single-threaded mode supported only", c->threads);
    return 0;
  }
  // This gives every segment at least two blocks. The first two blocks of each lane, which
  // initialize writes, then fit within its first segment.
  if (uint64_t{c->m_cost} < uint64_t{kMinMemory} * c->lanes) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_MEMORY_SIZE,
                   "m_cost must be greater or equal than 8 times the number of lanes");
    return 0;
  }
  // Memory is rounded down to whole segments of equal length. With m_cost 100 and 3 lanes, a
  // segment has 100 / 12 = 8 blocks, a lane 32 and the matrix 96, so 4 blocks go unused.
  c->segment_length = c->m_cost / (a2::kSyncPoints * c->lanes);
  c->memory_blocks = a2::kSyncPoints * c->lanes * c->segment_length;
  c->lane_length = a2::kSyncPoints * c->segment_length;
  c->passes = c->t_cost;
  return argon2_run(c, out, outlen);
}

int kdf_argon2_get_ctx_params(void *, KRVN_PARAM params[]) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_KDF_PARAM_SIZE);
  // The largest 32-bit value stands for an output of any length, not for the length now set. A
  // request without the size entry gets -2, which differs from the 0 of a failure.
  return p == nullptr ? -2 : KRVN_PARAM_set_uint32(p, UINT32_MAX);
}

const KRVN_PARAM *kdf_argon2_settable_ctx_params(void *, void *) {
  // Static, so the returned pointer stays valid without an owner. The entries match the names
  // kdf_argon2_set_ctx_params looks up, and a new setting has to be added in both places.
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_KDF_PARAM_PASSWORD, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_KDF_PARAM_SECRET, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_KDF_PARAM_ARGON2_AD, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_KDF_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_ITER, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_THREADS, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_ARGON2_LANES, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_ARGON2_MEMCOST, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_EARLY_CLEAN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_ARGON2_VERSION, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint32_t)),
      param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
      param_end()};
  return known;
}

}  // namespace

// The three variants differ only in the context they make.
#define KRVN_ARGON2_FUNCTIONS(newctx)                                                                                \
  KRVN_KDF_FUNCTIONS(newctx, &Frame::dupctx, &Frame::freectx, &Frame::reset, kdf_argon2_derive,                     \
                     krvn::prov::size_gettable_ctx_params, kdf_argon2_settable_ctx_params, kdf_argon2_get_ctx_params, \
                     kdf_argon2_set_ctx_params)

extern "C" {

// The type chosen here enters H0 and the filling of the matrix, so equal inputs give a different
// tag under each table.
const KRVN_DISPATCH krvn_kdf_argon2i_functions[] = {KRVN_ARGON2_FUNCTIONS(kdf_argon2_new<a2::kArgon2i>)};
const KRVN_DISPATCH krvn_kdf_argon2d_functions[] = {KRVN_ARGON2_FUNCTIONS(kdf_argon2_new<a2::kArgon2d>)};
const KRVN_DISPATCH krvn_kdf_argon2id_functions[] = {KRVN_ARGON2_FUNCTIONS(kdf_argon2_new<a2::kArgon2id>)};

}  // extern "C"
