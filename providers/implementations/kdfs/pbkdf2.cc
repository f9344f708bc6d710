// PBKDF2 with HMAC (PKCS #5 v2), SHA-1 and 2048 iterations unless told
// otherwise, and the SP 800-132 minimums when "pkcs5" is 0.
#include <cstdint>
#include <cstring>

#include "include/internal/byte_order.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/sha.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/proverr.h"
#include "include/korvane/provider.h"
#include "include/korvane/sha.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/kdfs/kdfcommon.h"
#include "providers/implementations/kdfs/kdfs.h"

namespace {

using krvn::prov::libctx_of;
using krvn::prov::param_descr;
using krvn::prov::param_end;

// Derives keys of nearly any length by chaining HMAC over password and salt, one digest-sized
// output block at a time. The setter fills the context and applies the optional minimums, and the
// derive entry runs it again before handing the stored values to pbkdf2_derive, which repeats the
// checks on the final combination. From there a digest owned by the "default" provider and listed
// in kRows goes to a fast path built on the raw compression function, while others take ordinary
// HMAC contexts. Both paths follow the same block scheme and XOR each step straight into the
// caller's key buffer.
constexpr uint64_t kDefaultIter = 2048;
constexpr size_t kMinKeyBits = 112;
constexpr size_t kMinSalt = 16;
constexpr uint64_t kMinIter = 1000;
constexpr size_t kBlock = 64;

struct KDF_PBKDF2 {
  void *provctx;
  unsigned char *pass;
  size_t pass_len;
  unsigned char *salt;
  size_t salt_len;
  uint64_t iter;
  PROV_DIGEST digest;
  // The inverse of the "pkcs5" parameter: a value of 0 stores 1 here and turns the minimums on, a
  // non-zero value stores 0.
  int lower_bound_checks;
};

void init_defaults(KDF_PBKDF2 *ctx) {
  krvn::prov::load_default_digest(&ctx->digest, "SHA1", libctx_of(ctx));
  ctx->iter = kDefaultIter;
  ctx->lower_bound_checks = 0;
}

namespace kdf = krvn::prov::kdf;
using Frame = kdf::ContextOf<KDF_PBKDF2, kdf::Provider<&KDF_PBKDF2::provctx>, kdf::Fresh<init_defaults>,
                             kdf::Secret<&KDF_PBKDF2::salt, &KDF_PBKDF2::salt_len>,
                             kdf::Secret<&KDF_PBKDF2::pass, &KDF_PBKDF2::pass_len>, kdf::Digest<&KDF_PBKDF2::digest>,
                             kdf::Value<&KDF_PBKDF2::iter>, kdf::Value<&KDF_PBKDF2::lower_bound_checks>>;

int kdf_pbkdf2_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PBKDF2 *>(vctx);
  if (params == nullptr) return 1;
  if (KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_DIGEST) != nullptr) {
    if (krvn::prov::load_fixed_digest(&ctx->digest, params, libctx_of(ctx)) == 0) return 0;
  }
  // Read before salt and iteration count, because both are checked below against the flag this
  // sets. Moving it down would judge them by the setting of an earlier call.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PKCS5); p != nullptr) {
    int pkcs5 = 0;
    if (KRVN_PARAM_get_int(p, &pkcs5) == 0) return 0;
    ctx->lower_bound_checks = pkcs5 == 0 ? 1 : 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_PASSWORD); p != nullptr) {
    if (krvn::prov::store_present_bytes(p, ctx->pass, ctx->pass_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_SALT); p != nullptr) {
    // Refused before storing, so the salt already in the context survives. A salt stored while the
    // checks were off is caught later, in pbkdf2_derive.
    if (ctx->lower_bound_checks != 0 && p->data_size < kMinSalt) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
      return 0;
    }
    if (krvn::prov::store_present_bytes(p, ctx->salt, ctx->salt_len) == 0) return 0;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_KDF_PARAM_ITER); p != nullptr) {
    uint64_t iter = 0;
    if (KRVN_PARAM_get_uint64(p, &iter) == 0) return 0;
    // Zero is refused even with the minimums off, so a count that is stored is at least 1. Reading
    // into a local keeps the old count when the new one is refused.
    if (iter < (ctx->lower_bound_checks != 0 ? kMinIter : 1)) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_ITERATION_COUNT);
      return 0;
    }
    ctx->iter = iter;
  }
  return 1;
}

// The iterations over the SHA-1 and SHA-2 digests of this provider run on
// the compression function alone: the keyed inner and outer states are
// kept, and each Uj is one padded block through each of them. A generic
// HMAC step would copy three digest contexts and pad through the digest's
// buffering every time, more than doubling the cost of the two
// compressions (600,000 iterations are a common setting).
namespace direct {

// Binds one context type to its update, final and transform functions at compile time, so the
// inner loop calls them directly. Word is the width of a chaining word: 4 bytes for SHA-1 and
// SHA-256, 8 for SHA-512.
template <class Ctx, class Word, int (*Update)(Ctx *, const void *, size_t), int (*Final)(unsigned char *, Ctx *),
          void (*Transform)(Ctx *, const unsigned char *), size_t Block>
struct Family {
  using State = Ctx;
  static constexpr size_t kBlock = Block;
  static constexpr auto update = Update;
  static constexpr auto final = Final;
  static constexpr auto transform = Transform;

  // The digest's first hlen bytes as the start of a block, the padding
  // after them kept.
  static void put_digest(unsigned char *block, const Ctx &c, size_t hlen) {
    // Rounded up to whole words, since a digest may end inside one. SHA-512/224 has hlen = 28, so
    // four 8-byte words are written, covering 32 bytes.
    const size_t words = (hlen + sizeof(Word) - 1) / sizeof(Word);
    for (size_t i = 0; i < words; ++i) {
      if constexpr (sizeof(Word) == 4)
        krvn::store_be32(block + 4 * i, c.h[i]);
      else
        krvn::store_be64(block + 8 * i, c.h[i]);
    }
    // The last word then ran over the padding, which is put back: with hlen = 28, byte 28 becomes
    // 0x80 again and bytes 29 to 31 become zero. When hlen is a multiple of the word size, the
    // padding was never touched.
    if (hlen % sizeof(Word) != 0) {
      block[hlen] = 0x80;
      std::memset(block + hlen + 1, 0, words * sizeof(Word) - hlen - 1);
    }
  }
};

using Sha1 = Family<SHA_CTX, uint32_t, SHA1_Update, SHA1_Final, SHA1_Transform, SHA_CBLOCK>;
using Sha256 = Family<SHA256_CTX, uint32_t, SHA256_Update, SHA256_Final, SHA256_Transform, SHA256_CBLOCK>;
using Sha512 = Family<SHA512_CTX, uint64_t, SHA512_Update, SHA512_Final, SHA512_Transform, SHA512_CBLOCK>;

struct Input {
  const unsigned char *pass;
  size_t passlen;
  const unsigned char *salt;
  size_t saltlen;
  uint64_t iter;
  // Passed along because a Family does not fix it: SHA-224 and SHA-256 share one and differ in the
  // initial state and in this length.
  size_t hlen;
};

// Everything secret of one derivation, wiped when it ends.
template <class F>
struct Keyed {
  // inner and outer hold the states after the key pads and stay unchanged once set; work is the
  // copy that gets consumed.
  typename F::State inner, outer, work;
  // These buffers change roles: mid is the key block and later the inner digest, while a and b are
  // the two key pads and later the padded message blocks of the iteration.
  unsigned char a[F::kBlock], b[F::kBlock], mid[F::kBlock];
  ~Keyed() { KORVANE_cleanse(this, sizeof *this); }
};

// Works in 4-byte steps through memcpy, so neither pointer needs alignment, then finishes byte by
// byte: n = 30 takes seven words and two single bytes.
void xor_into(unsigned char *out, const unsigned char *u, size_t n) {
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    uint32_t x, y;
    std::memcpy(&x, out + k, 4);
    std::memcpy(&y, u + k, 4);
    x ^= y;
    std::memcpy(out + k, &x, 4);
  }
  for (; k < n; ++k) out[k] ^= u[k];
}

// A block of hlen bytes of message after one block of key: the message
// bytes, then the padding and the bit count of both.
template <class F>
void pad_block(unsigned char *block, size_t hlen) {
  // The count includes the key block already absorbed: for SHA-1 it is (64 + 20) * 8 = 672 bits.
  // SHA-512 has a 16-byte length field, whose upper half stays zero from the memset.
  std::memset(block, 0, F::kBlock);
  block[hlen] = 0x80;
  krvn::store_be64(block + F::kBlock - 8, static_cast<uint64_t>(F::kBlock + hlen) * 8);
}

// Init is a separate argument so that digests of one family with different starting states can
// share this body. A return of 0 can come after some output was written, so key counts only when
// the result is 1.
template <class F, int (*Init)(typename F::State *)>
int derive(const Input &in, unsigned char *key, size_t keylen) {
  Keyed<F> k;
  // The key block, hashed first when longer than a block.
  std::memset(k.mid, 0, sizeof k.mid);
  // A password of exactly one block is used as it is; only a longer one is hashed. Shorter ones,
  // and the empty one, keep the zero fill as HMAC's key padding.
  if (in.passlen > F::kBlock) {
    if (Init(&k.work) != 1 || F::update(&k.work, in.pass, in.passlen) != 1 || F::final(k.mid, &k.work) != 1)
      return 0;
  } else if (in.passlen != 0) {
    std::memcpy(k.mid, in.pass, in.passlen);
  }
  for (size_t i = 0; i < F::kBlock; ++i) {
    k.a[i] = static_cast<unsigned char>(k.mid[i] ^ 0x36);
    k.b[i] = static_cast<unsigned char>(k.mid[i] ^ 0x5c);
  }
  // Each pad is one whole block, so both states land on a block boundary and their chaining words
  // alone describe them. The iteration loop depends on that.
  if (Init(&k.inner) != 1 || F::update(&k.inner, k.a, F::kBlock) != 1 || Init(&k.outer) != 1 ||
      F::update(&k.outer, k.b, F::kBlock) != 1)
    return 0;

  uint32_t block = 1;
  for (size_t done = 0; done < keylen; ++block) {
    // The last block may be cut short: keylen = 50 with SHA-1 gives pieces of 20, 20 and 10 bytes.
    const size_t n = keylen - done < in.hlen ? keylen - done : in.hlen;
    unsigned char index[4];
    krvn::store_be32(index, block);
    // U1 = HMAC(P, S || INT(i)) through the digest's own buffering.
    k.work = k.inner;
    if ((in.saltlen != 0 && F::update(&k.work, in.salt, in.saltlen) != 1) || F::update(&k.work, index, 4) != 1 ||
        F::final(k.mid, &k.work) != 1)
      return 0;
    k.work = k.outer;
    // The pads in a and b are already absorbed, so both can be reused. Padding must come before
    // the final call below, which writes U1 over the first hlen bytes of a and leaves the padding
    // behind it.
    pad_block<F>(k.a, in.hlen);
    pad_block<F>(k.b, in.hlen);
    if (F::update(&k.work, k.mid, in.hlen) != 1 || F::final(k.a, &k.work) != 1) return 0;
    unsigned char *out = key + done;
    std::memcpy(out, k.a, n);
    // Uj = HMAC(P, Uj-1): a holds U as the inner block, b the inner digest
    // as the outer block.
    for (uint64_t j = 1; j < in.iter; ++j) {
      // Restoring the chaining words is enough, because the transform takes a full block and needs
      // neither the byte count nor the buffer of the context.
      std::memcpy(k.work.h, k.inner.h, sizeof k.work.h);
      F::transform(&k.work, k.a);
      F::put_digest(k.b, k.work, in.hlen);
      std::memcpy(k.work.h, k.outer.h, sizeof k.work.h);
      F::transform(&k.work, k.b);
      F::put_digest(k.a, k.work, in.hlen);
      // Only n bytes reach the output, but a keeps the full digest, since the next step must hash
      // hlen bytes even for a shortened last block.
      xor_into(out, k.a, n);
    }
    done += n;
  }
  return 1;
}

// Pairs a digest name with its instantiation of derive; the shared signature lets different
// families sit in one table.
struct Row {
  const char *name;
  int (*derive)(const Input &in, unsigned char *key, size_t keylen);
};

constexpr Row kRows[] = {
    {"SHA1", derive<Sha1, SHA1_Init>},
    {"SHA2-224", derive<Sha256, SHA224_Init>},
    {"SHA2-256", derive<Sha256, SHA256_Init>},
    {"SHA2-384", derive<Sha512, SHA384_Init>},
    {"SHA2-512", derive<Sha512, SHA512_Init>},
    {"SHA2-512/224", derive<Sha512, krvn_sha512_224_init>},
    {"SHA2-512/256", derive<Sha512, krvn_sha512_256_init>},
};

// The direct form of a digest this provider implements itself; null for
// any other, which takes the generic HMAC steps.
const Row *row_for(const EVP_MD *md) {
  // The owner is checked as well as the name, so a digest of the same name from another provider
  // is computed by that provider's own code through HMAC.
  const KRVN_PROVIDER *prov = EVP_MD_get0_provider(md);
  const char *owner = prov != nullptr ? KRVN_PROVIDER_get0_name(prov) : nullptr;
  if (owner == nullptr || std::strcmp(owner, "default") != 0) return nullptr;
  for (const Row &r : kRows)
    if (EVP_MD_is_a(md, r.name)) return &r;
  return nullptr;
}

}  // namespace direct

// Each block is U1 ^ U2 ^ ... ^ Uc with U1 = HMAC(P, S | INT(i)) and
// Uj = HMAC(P, Uj-1); the keyed template spares re-keying every step.
int pbkdf2_derive(const unsigned char *pass, size_t passlen, const unsigned char *salt, size_t saltlen, uint64_t iter,
                  const EVP_MD *md, unsigned char *key, size_t keylen, int lower_bound_checks) {
  const int sz = md != nullptr ? EVP_MD_get_size(md) : 0;
  if (sz <= 0) return 0;
  const size_t hlen = static_cast<size_t>(sz);
  // The block index is 32 bits wide and starts at 1. Bounding the number of blocks here keeps it
  // from wrapping, which would repeat output blocks.
  if (keylen / hlen >= 0xFFFFFFFFu) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH);
    return 0;
  }
  if (lower_bound_checks != 0) {
    // The 112-bit minimum equals 14 bytes: a 13-byte key has 104 bits and is refused.
    if (keylen * 8 < kMinKeyBits) {
      ERR_raise(ERR_LIB_PROV, PROV_R_KEY_SIZE_TOO_SMALL);
      return 0;
    }
    // Checked again although the setter does so, because the salt may have been stored before the
    // minimums were turned on. The same holds for the count below, and for the default count no
    // setter call has seen.
    if (saltlen < kMinSalt) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
      return 0;
    }
    if (iter < kMinIter) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_ITERATION_COUNT);
      return 0;
    }
  }
  // Taken after the checks above, so both paths run under the same limits and with a positive
  // hlen.
  if (const direct::Row *row = direct::row_for(md); row != nullptr)
    return row->derive({pass, passlen, salt, saltlen, iter, hlen}, key, keylen);
  // keyed is set up once with the password and then only copied from; work is the copy each HMAC
  // consumes.
  HMAC_CTX *keyed = HMAC_CTX_new();
  HMAC_CTX *work = HMAC_CTX_new();
  unsigned char u[kBlock];
  int ok =
      keyed != nullptr && work != nullptr && HMAC_Init_ex(keyed, pass, static_cast<int>(passlen), md, nullptr) != 0;
  uint32_t block = 1;
  for (size_t done = 0; ok != 0 && done < keylen; ++block) {
    const size_t n = keylen - done < hlen ? keylen - done : hlen;
    // The block index goes in big-endian, byte by byte: block 1 is 00 00 00 01 on hosts of either
    // byte order.
    const unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                    static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    ok = HMAC_CTX_copy(work, keyed) != 0 && (saltlen == 0 || HMAC_Update(work, salt, saltlen) != 0) &&
         HMAC_Update(work, index, 4) != 0 && HMAC_Final(work, u, nullptr) != 0;
    if (ok == 0) break;
    unsigned char *out = key + done;
    std::memcpy(out, u, n);
    for (uint64_t j = 1; ok != 0 && j < iter; ++j) {
      // u is both message and result: the update has taken in the old value before the final call
      // overwrites it.
      ok = HMAC_CTX_copy(work, keyed) != 0 && HMAC_Update(work, u, hlen) != 0 && HMAC_Final(work, u, nullptr) != 0;
      for (size_t k = 0; k < n; ++k) out[k] ^= u[k];
    }
    done += n;
  }
  // Reached on failure as well, since the loops above end through ok and do not return.
  KORVANE_cleanse(u, sizeof u);
  HMAC_CTX_free(work);
  HMAC_CTX_free(keyed);
  return ok;
}

int kdf_pbkdf2_derive(void *vctx, unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  auto *ctx = static_cast<KDF_PBKDF2 *>(vctx);
  if (!krvn_prov_is_running() || kdf_pbkdf2_set_ctx_params(ctx, params) == 0) return 0;
  // Tested by pointer, not by length, so this asks whether a password was stored, not whether it
  // has bytes in it.
  if (ctx->pass == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_PASS);
    return 0;
  }
  if (ctx->salt == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_MISSING_SALT);
    return 0;
  }
  return pbkdf2_derive(ctx->pass, ctx->pass_len, ctx->salt, ctx->salt_len, ctx->iter, krvn_prov_digest_md(&ctx->digest),
                       key, keylen, ctx->lower_bound_checks);
}

const KRVN_PARAM *kdf_pbkdf2_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_KDF_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_PASSWORD, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_SALT, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_KDF_PARAM_ITER, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(uint64_t)),
                                     param_descr(KRVN_KDF_PARAM_PKCS5, KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_end()};
  return known;
}

}  // namespace

extern "C" {

// The functions above have internal linkage, so this table is how code elsewhere reaches them.
const KRVN_DISPATCH krvn_kdf_pbkdf2_functions[] = {
    KRVN_KDF_FRAME_FUNCTIONS(Frame, kdf_pbkdf2_derive, krvn::prov::size_gettable_ctx_params,
                             kdf_pbkdf2_settable_ctx_params, krvn::prov::get_unlimited_size<1>,
                             kdf_pbkdf2_set_ctx_params)};

}  // extern "C"
