// KMAC128 and KMAC256 of NIST SP 800-185, and their extendable-output form,
// over the cSHAKE-padded Keccak digests. The key and the customisation
// string are kept encoded and padded, so that each init only feeds prepared
// bytes into a digest context.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "providers/common/prov_digest.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/macs/maccommon.h"
#include "providers/implementations/macs/macs.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr size_t kMinKeyLen = 4;
constexpr size_t kMaxKeyLen = 512;
constexpr size_t kMaxCustom = 512;
// In bits this is 0xFFFFF8, which still fits the three length bytes right_encode then writes.
constexpr size_t kMaxOutLen = 0x1FFFFF;  // 2^21 - 1 bytes
constexpr size_t kMaxEncodedHeader = 4;  // count byte and up to 3 length bytes
constexpr size_t kMaxEncodedString = kMaxEncodedHeader + kMaxKeyLen;
// Room for the longest key at the larger rate, 168 bytes for KMAC128: 512 key bytes encode to 515,
// the two bytes of left_encode(w) make 517, and padding rounds that up to 4 x 168 = 672. At
// KMAC256's rate of 136 the same key takes 544.
constexpr size_t kMaxKeyEncoded = 168 * 4;
// encode_string("KMAC")
constexpr unsigned char kKmacName[] = {0x01, 0x20, 0x4B, 0x4D, 0x41, 0x43};

// The key is stored fully padded to whole blocks, while the customisation string is only encoded,
// since kmac_init pads it together with the function name. Setting either one does not touch the
// digest context; both are absorbed at the next init.
struct KmacCtx {
  void *provctx;
  EVP_MD_CTX *ctx;
  PROV_DIGEST digest;
  // In bytes; starts as the digest's size and is replaced by "size".
  size_t out_len;
  // Length of the padded form, not of the caller's key; 0 means no key is set.
  size_t key_len;
  size_t custom_len;  // 0: not set yet
  int xof_mode;
  unsigned char key[kMaxKeyEncoded];
  unsigned char custom[kMaxEncodedString];
};

// kmac_new and kmac_dup also call this on half-built contexts, where the digest context may be
// null and both lengths are still 0 from KRVN_zalloc.
void kmac_free(void *vctx) {
  KmacCtx *ctx = static_cast<KmacCtx *>(vctx);
  if (ctx == nullptr) return;
  EVP_MD_CTX_free(ctx->ctx);
  krvn_prov_digest_reset(&ctx->digest);
  KORVANE_cleanse(ctx->key, ctx->key_len);
  KORVANE_cleanse(ctx->custom, ctx->custom_len);
  KRVN_free(ctx);
}

// The number of bytes that hold n, at least 1.
size_t byte_count(size_t n) {
  // Gives 1 for 0 and for 255, 2 for 256. In the loop, the bound on c is tested first, because
  // shifting by the full width of size_t would be undefined.
  size_t c = 1;
  while (c < sizeof(size_t) && (n >> (8 * c)) != 0) ++c;
  return c;
}

// c, then 8 x |in| in c big-endian bytes, then in.
int encode_string(unsigned char *out, size_t out_max, size_t *out_len, const unsigned char *in, size_t in_len) {
  // A null string gives no bytes at all, while an empty one gives the two bytes 01 00. Callers
  // that mean "empty" must therefore pass a real pointer with length 0.
  if (in == nullptr) {
    *out_len = 0;
    return 1;
  }
  const size_t bits = 8 * in_len;
  const size_t c = byte_count(bits);
  const size_t len = 1 + c + in_len;
  // in_len is tested by itself as well, because for a huge value the sum in len could wrap round
  // to something small.
  if (in_len > out_max || len > out_max) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_LENGTH_TOO_LARGE, 0);
  out[0] = static_cast<unsigned char>(c);
  // For 512 bytes, bits is 4096 or 0x1000, so c is 2 and the output starts 02 10 00; the whole
  // encoding is 515 bytes.
  for (size_t i = 0; i < c; ++i) out[1 + i] = static_cast<unsigned char>(bits >> (8 * (c - 1 - i)));
  if (in_len != 0) std::memcpy(out + 1 + c, in, in_len);
  *out_len = len;
  return 1;
}

// The length of bytepad(X1 || X2, w).
size_t bytepad_len(size_t len1, size_t len2, size_t w) { return (2 + len1 + len2 + w - 1) / w * w; }

// left_encode(w), X1, X2, zero bytes up to a multiple of w; out holds
// bytepad_len bytes.
int bytepad(unsigned char *out, const unsigned char *in1, size_t len1, const unsigned char *in2, size_t len2,
            size_t w) {
  // The prefix written below has exactly one byte for w, so a larger block size could not be
  // encoded.
  if (w == 0 || w > 255) return 0;
  const size_t total = bytepad_len(len1, len2, w);
  unsigned char *p = out;
  *p++ = 0x01;
  *p++ = static_cast<unsigned char>(w);
  std::memcpy(p, in1, len1);
  p += len1;
  if (in2 != nullptr && len2 != 0) {
    std::memcpy(p, in2, len2);
    p += len2;
  }
  // With w = 168 and 18 bytes of input, 20 bytes are in place by now and 148 zeros follow. When
  // the data already ends on a multiple of w, nothing is added.
  std::memset(p, 0, total - static_cast<size_t>(p - out));
  return 1;
}

// The bytes of n, most significant first, then their count.
size_t right_encode(unsigned char out[sizeof(size_t) + 1], size_t n) {
  // For n = 256 this writes 01 00 02 and returns 3; for n = 0 it writes 00 01 and returns 2, so
  // zero still has a digit byte.
  const size_t c = byte_count(n);
  for (size_t i = 0; i < c; ++i) out[i] = static_cast<unsigned char>(n >> (8 * (c - 1 - i)));
  out[c] = static_cast<unsigned char>(c);
  return c + 1;
}

const EVP_MD *md_of(KmacCtx *ctx) { return krvn_prov_digest_md(&ctx->digest); }

// Prepares the key for later inits and leaves the digest context alone, so a MAC in progress goes
// on under the old key. The digest must already be loaded, because its block size decides the
// padding.
int kmac_setkey(KmacCtx *ctx, const unsigned char *key, size_t keylen) {
  if (keylen < kMinKeyLen || keylen > kMaxKeyLen) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  const int w = EVP_MD_get_block_size(md_of(ctx));
  if (w <= 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH, 0);
  unsigned char scratch[kMaxEncodedString];
  size_t len = 0;
  int ok = encode_string(scratch, sizeof scratch, &len, key, keylen);
  if (ok) {
    const size_t padded = bytepad_len(len, 0, static_cast<size_t>(w));
    // bytepad does not check the room in its output, so the size test has to come first. A failure
    // here sets key_len to 0, and kmac_init then reports that no key is set.
    ok = padded <= kMaxKeyEncoded && bytepad(ctx->key, scratch, len, nullptr, 0, static_cast<size_t>(w));
    ctx->key_len = ok ? padded : 0;
  }
  // scratch holds the raw key bytes, so it is wiped on success and failure alike.
  KORVANE_cleanse(scratch, sizeof scratch);
  return ok;
}

// "xof" and "size" are read in kmac_final, so they still count when set after the data. "key" and
// "custom" are read only by kmac_init and wait for the next one. Values are stored as they are
// met, so a failure leaves the earlier ones in place.
int kmac_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  KmacCtx *ctx = static_cast<KmacCtx *>(vctx);
  if (params == nullptr || params->key == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_XOF);
  if (p != nullptr && !KRVN_PARAM_get_int(p, &ctx->xof_mode)) return 0;
  p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_SIZE);
  if (p != nullptr) {
    size_t sz = 0;
    if (!KRVN_PARAM_get_size_t(p, &sz)) return 0;
    if (sz > kMaxOutLen) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_OUTPUT_LENGTH, 0);
    ctx->out_len = sz;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_KEY);
  if (p != nullptr) {
    const void *key = nullptr;
    size_t keylen = 0;
    if (!KRVN_PARAM_get_octet_string_ptr(p, &key, &keylen) ||
        !kmac_setkey(ctx, static_cast<const unsigned char *>(key), keylen))
      return 0;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_CUSTOM);
  if (p != nullptr) {
    const void *custom = nullptr;
    size_t len = 0;
    if (!KRVN_PARAM_get_octet_string_ptr(p, &custom, &len)) return 0;
    if (len > kMaxCustom) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_CUSTOM_LENGTH, 0);
    // An empty string is still a string: encode it, not nothing.
    static const unsigned char kNone = 0;
    // The dummy byte is never read, as len is 0; it only keeps encode_string off its null path.
    // The stored length is then 2, so kmac_init sees a string that has been set.
    if (!encode_string(ctx->custom, sizeof ctx->custom, &ctx->custom_len,
                       custom != nullptr ? static_cast<const unsigned char *>(custom) : &kNone, len))
      return 0;
  }
  return 1;
}

// The two variants differ only in the digest named here, which fixes the block size and the
// default output length. The name goes through the same parameter loader that other MACs use for a
// caller's "digest".
void *kmac_new(void *provctx, const char *digest_name) {
  if (!krvn_prov_is_running()) return nullptr;
  KmacCtx *ctx = static_cast<KmacCtx *>(KRVN_zalloc(sizeof(KmacCtx)));
  if (ctx == nullptr) return nullptr;
  ctx->provctx = provctx;
  ctx->ctx = EVP_MD_CTX_new();
  char name[24];
  std::strncpy(name, digest_name, sizeof name - 1);
  // strncpy leaves out the terminator when the source fills the space it is given.
  name[sizeof name - 1] = '\0';
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, name, 0),
                         KRVN_PARAM_construct_end()};
  if (ctx->ctx == nullptr ||
      !krvn_prov_digest_load_from_params(&ctx->digest, params,
                                         krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)))) {
    kmac_free(ctx);
    return nullptr;
  }
  const int size = EVP_MD_get_size(md_of(ctx));
  if (size <= 0) {
    kmac_free(ctx);
    return nullptr;
  }
  ctx->out_len = static_cast<size_t>(size);
  return ctx;
}

void *kmac128_new(void *provctx) { return kmac_new(provctx, "KECCAK-KMAC-128"); }
void *kmac256_new(void *provctx) { return kmac_new(provctx, "KECCAK-KMAC-256"); }

// Copies the fetched digest from the source instead of looking it up by name again, which is why
// it does not go through kmac_new.
void *kmac_dup(void *vsrc) {
  if (!krvn_prov_is_running()) return nullptr;
  const KmacCtx *src = static_cast<const KmacCtx *>(vsrc);
  KmacCtx *dst = static_cast<KmacCtx *>(KRVN_zalloc(sizeof(KmacCtx)));
  if (dst == nullptr) return nullptr;
  dst->provctx = src->provctx;
  dst->ctx = EVP_MD_CTX_new();
  if (dst->ctx == nullptr || !EVP_MD_CTX_copy(dst->ctx, src->ctx) ||
      !krvn_prov_digest_copy(&dst->digest, &src->digest)) {
    kmac_free(dst);
    return nullptr;
  }
  dst->out_len = src->out_len;
  dst->key_len = src->key_len;
  dst->custom_len = src->custom_len;
  dst->xof_mode = src->xof_mode;
  // Only the used part of each array is copied; the lengths set above keep later code from reading
  // further.
  std::memcpy(dst->key, src->key, src->key_len);
  std::memcpy(dst->custom, src->custom, src->custom_len);
  return dst;
}

// Starts a new MAC: parameters, then the key argument, then the digest is reset and fed the prefix
// and the key. Since both stay stored in prepared form, an init with no arguments repeats the
// set-up for another message.
int kmac_init(void *vctx, const unsigned char *key, size_t keylen, const KRVN_PARAM params[]) {
  KmacCtx *ctx = static_cast<KmacCtx *>(vctx);
  if (!krvn_prov_is_running() || !kmac_set_ctx_params(ctx, params)) return 0;
  if (key != nullptr) {
    if (!kmac_setkey(ctx, key, keylen)) return 0;
  } else if (ctx->key_len == 0) {
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_NO_KEY_SET, 0);
  }
  if (!EVP_DigestInit_ex(ctx->ctx, md_of(ctx), nullptr)) return 0;
  const int w = EVP_MD_get_block_size(md_of(ctx));
  if (w <= 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH, 0);
  // When no string was ever given, the empty one is encoded and kept, so custom_len is not 0 after
  // this point.
  if (ctx->custom_len == 0) {
    static const unsigned char kEmpty = 0;
    encode_string(ctx->custom, sizeof ctx->custom, &ctx->custom_len, &kEmpty, 0);
  }
  // An empty customisation string takes 2 bytes: with 6 for the name and 2 for left_encode(w),
  // that makes 10, padded to one block.
  const size_t len = bytepad_len(sizeof kKmacName, ctx->custom_len, static_cast<size_t>(w));
  unsigned char *prefix = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (prefix == nullptr) return 0;
  // The order is part of the algorithm: name and customisation block first, then the padded key,
  // then the caller's data. Both prepared parts are whole blocks, so the data starts on a block
  // boundary.
  const int ok = bytepad(prefix, kKmacName, sizeof kKmacName, ctx->custom, ctx->custom_len, static_cast<size_t>(w)) &&
                 EVP_DigestUpdate(ctx->ctx, prefix, len) && EVP_DigestUpdate(ctx->ctx, ctx->key, ctx->key_len);
  KRVN_free(prefix);
  return ok;
}

int kmac_update(void *vctx, const unsigned char *in, size_t inl) {
  return EVP_DigestUpdate(static_cast<KmacCtx *>(vctx)->ctx, in, inl);
}

// A buffer with less room than "size" is refused before anything is
// squeezed.
int kmac_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
  KmacCtx *ctx = static_cast<KmacCtx *>(vctx);
  if (!krvn_prov_is_running() || outsize < ctx->out_len) return 0;
  unsigned char encoded[sizeof(size_t) + 1];
  // The output length in bits goes into the hash, so a 16-byte tag is not the start of a 32-byte
  // one. XOF mode encodes 0 instead, and there a shorter output is a prefix of a longer one.
  const size_t n = ctx->xof_mode ? 0 : 8 * ctx->out_len;
  const size_t len = right_encode(encoded, n);
  // The encoded length must be the last input, since squeezing ends the absorbing phase.
  const int ok = EVP_DigestUpdate(ctx->ctx, encoded, len) && EVP_DigestFinalXOF(ctx->ctx, out, ctx->out_len);
  *outl = ctx->out_len;
  return ok;
}

int kmac_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  KmacCtx *ctx = static_cast<KmacCtx *>(vctx);
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_SIZE);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, ctx->out_len)) return 0;
  p = KRVN_PARAM_locate(params, KRVN_MAC_PARAM_BLOCK_SIZE);
  // The block size reported is the digest's rate, the same w the padding uses.
  if (p != nullptr && !KRVN_PARAM_set_int(p, EVP_MD_get_block_size(md_of(ctx)))) return 0;
  return 1;
}

const KRVN_PARAM *kmac_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(KRVN_MAC_PARAM_XOF, KRVN_PARAM_INTEGER, sizeof(int)),
                                     param_descr(KRVN_MAC_PARAM_SIZE, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(unsigned)),
                                     param_descr(KRVN_MAC_PARAM_KEY, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_CUSTOM, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

}  // namespace

// Both variants share everything except the constructor. The list ends with its own
// KRVN_DISPATCH_END, so nothing can usefully be added after it in a table.
#define KRVN_KMAC_ENTRIES(NEW)                                                           \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_NEWCTX, NEW), KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_DUPCTX, kmac_dup), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FREECTX, kmac_free),                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_INIT, kmac_init),                                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_UPDATE, kmac_update),                             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_FINAL, kmac_final),                               \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GETTABLE_CTX_PARAMS, krvn::prov::size_and_block_size_gettable),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_GET_CTX_PARAMS, kmac_get_ctx_params),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SETTABLE_CTX_PARAMS, kmac_settable_ctx_params),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_MAC_SET_CTX_PARAMS, kmac_set_ctx_params), KRVN_DISPATCH_END

extern "C" {
const KRVN_DISPATCH krvn_kmac128_functions[] = {KRVN_KMAC_ENTRIES(kmac128_new)};
const KRVN_DISPATCH krvn_kmac256_functions[] = {KRVN_KMAC_ENTRIES(kmac256_new)};
}
