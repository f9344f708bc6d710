// RSA encryption and decryption of the default provider: PKCS #1 v1.5
// (implicit rejection unless switched off), OAEP with MGF1 and a label, raw
// blocks, and the TLS pre-master secret form. The paddings and the key's
// operations are the RSA module's; this file picks among them, checks the
// lengths, and keeps what a decryption learns about a block out of its
// branches.
#include <climits>
#include <cstring>

#include "include/internal/constant_time.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "providers/common/param_descr.h"
#include "providers/common/named_values.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/securitycheck.h"
#include "providers/implementations/asymciphers/asymciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
namespace ct = krvn::ct;

// krvn_rsa_key_op_get_protect switches on the same numbers, so the values must agree with its
// cases.
constexpr int kOpEncrypt = 512;
constexpr int kOpDecrypt = 1024;
// PKCS #1 v1.5 whose block must hold a TLS pre-master secret.
constexpr int kPadTls = 7;
// For the TLS form this is all the room the output needs, whatever the size of the key.
constexpr size_t kPremasterLen = 48;
// Limits on strlen, without the ending zero: a digest name of 49 characters passes, one of 50
// fails.
constexpr size_t kNameMax = 49;
constexpr size_t kPropertiesMax = 255;

// The setter, the getter and both descriptor tables use these constants, so a key cannot be
// spelled differently in one of them.
constexpr char kDigest[] = "digest";
constexpr char kDigestProps[] = "digest-props";
constexpr char kPadMode[] = "pad-mode";
constexpr char kMgf1Digest[] = "mgf1-digest";
constexpr char kMgf1Props[] = "mgf1-properties";
constexpr char kLabel[] = "oaep-label";
constexpr char kClientVersion[] = "tls-client-version";
constexpr char kNegotiatedVersion[] = "tls-negotiated-version";
constexpr char kImplicitRejection[] = "implicit-rejection";

// The first name of a mode is the one it is read back as; "oeap" is the
// spelling older configurations carry.
constexpr krvn::prov::NamedValue kPadNames[] = {{RSA_PKCS1_PADDING, "pkcs1"},
                                 {RSA_NO_PADDING, "none"},
                                 {RSA_PKCS1_OAEP_PADDING, "oaep"},
                                 {RSA_PKCS1_OAEP_PADDING, "oeap"}};

// Settings that last from an init through the calls after it. Apart from libctx, each pointer here
// is owned: a reference on the key and on each digest, and a private label buffer. A new owning
// field needs handling in both rsa_freectx and rsa_dupctx.
struct PROV_RSA_CIPHER_CTX {
  KRVN_LIB_CTX *libctx;
  RSA *rsa;  // one reference held
  int pad_mode;
  int operation;
  // Null until a digest is set or oaep_digest fetches the default.
  EVP_MD *oaep_md;
  // Null means that the OAEP digest serves for the mask as well.
  EVP_MD *mgf1_md;
  unsigned char *oaep_label;
  size_t oaep_labellen;
  unsigned int client_version;  // 0: not set
  unsigned int alt_version;
  // Non-zero makes a v1.5 decryption with bad padding give a synthetic message instead of an
  // error; matters to that padding only.
  unsigned int implicit_rejection;
};

PROV_RSA_CIPHER_CTX *as_ctx(void *vctx) { return static_cast<PROV_RSA_CIPHER_CTX *>(vctx); }

// The zeroed record has no key yet, and encrypt and decrypt refuse to work until an init has
// stored one.
void *rsa_newctx(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = static_cast<PROV_RSA_CIPHER_CTX *>(KRVN_zalloc(sizeof(PROV_RSA_CIPHER_CTX)));
  if (ctx == nullptr) return nullptr;
  ctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  return ctx;
}

// Also run by rsa_dupctx on a copy that is only partly built, so members may still be null here.
void rsa_freectx(void *vctx) {
  PROV_RSA_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  RSA_free(ctx->rsa);
  EVP_MD_free(ctx->oaep_md);
  EVP_MD_free(ctx->mgf1_md);
  KRVN_free(ctx->oaep_label);
  KRVN_free(ctx);
}

void *rsa_dupctx(void *vctx) {
  const PROV_RSA_CIPHER_CTX *src = as_ctx(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  auto *dst = static_cast<PROV_RSA_CIPHER_CTX *>(KRVN_memdup(src, sizeof(PROV_RSA_CIPHER_CTX)));
  if (dst == nullptr) return nullptr;
  // The copy owns nothing until each reference is taken for it.
  dst->rsa = nullptr;
  // Cleared before the first step that can fail: on a half-built copy rsa_freectx would otherwise
  // release the references and the label that belong to src.
  dst->oaep_md = dst->mgf1_md = nullptr;
  dst->oaep_label = nullptr;
  dst->oaep_labellen = 0;
  bool ok = true;
  // The pointer is stored only after its reference was taken, so a failed step leaves null and
  // rsa_freectx drops nothing the copy does not hold. The digests below follow the same pattern.
  if (src->rsa != nullptr) ok = RSA_add_ref(src->rsa) && (dst->rsa = src->rsa) != nullptr;
  if (ok && src->oaep_md != nullptr) ok = EVP_MD_up_ref(src->oaep_md) && (dst->oaep_md = src->oaep_md) != nullptr;
  if (ok && src->mgf1_md != nullptr) ok = EVP_MD_up_ref(src->mgf1_md) && (dst->mgf1_md = src->mgf1_md) != nullptr;
  if (ok && src->oaep_label != nullptr) {
    // The label has no reference count, so the copy gets its own bytes; sharing the buffer would
    // free it twice.
    dst->oaep_label = static_cast<unsigned char *>(KRVN_memdup(src->oaep_label, src->oaep_labellen));
    ok = dst->oaep_label != nullptr;
    if (ok) dst->oaep_labellen = src->oaep_labellen;
  }
  if (!ok) {
    rsa_freectx(dst);
    return nullptr;
  }
  return dst;
}

// A text parameter no longer than max, read in place; absent reads as null.
bool text_param(const KRVN_PARAM params[], const char *key, size_t max, const char **out) {
  *out = nullptr;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return true;
  // *out points into the caller's array and is good only as long as that array is. Text over the
  // limit fails instead of being cut.
  return KRVN_PARAM_get_utf8_string_ptr(p, out) && *out != nullptr && strlen(*out) <= max;
}

// The digest held in *slot is replaced by a fresh fetch of name; a failed
// fetch leaves none.
bool refetch(PROV_RSA_CIPHER_CTX *ctx, EVP_MD **slot, const char *name, const char *props) {
  // After a failed fetch the slot is null, which the rest of the code reads as not chosen: SHA-1
  // for OAEP, or the OAEP digest for the mask. Callers therefore have to stop on false.
  EVP_MD_free(*slot);
  *slot = EVP_MD_fetch(ctx->libctx, name, props);
  return *slot != nullptr;
}

// Takes the mode as a number or as a name. Numbers are not compared with kPadNames, which is how
// the TLS form, 7, can be chosen although it has no name.
bool read_pad_mode(const KRVN_PARAM *p, int *mode) {
  if (p->data_type == KRVN_PARAM_INTEGER) return KRVN_PARAM_get_int(p, mode) != 0;
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return false;
  const char *name = nullptr;
  if (!KRVN_PARAM_get_utf8_string_ptr(p, &name)) return false;
  const krvn::prov::NamedValue *found = krvn::prov::find_named(kPadNames, name);
  if (found == nullptr) return false;
  *mode = found->value;
  return true;
}

// An absent record counts as success and leaves *out at its earlier value.
bool read_uint(const KRVN_PARAM params[], const char *key, unsigned int *out) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  return p == nullptr || KRVN_PARAM_get_uint(p, out);
}

// Applies the settings in a fixed order, whatever the order of the records: OAEP digest, padding
// mode, mask digest, label, then the numbers. A failure on the way answers 0 but does not undo
// what was already applied.
int rsa_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_RSA_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;

  const char *mdname = nullptr, *mdprops = nullptr;
  if (!text_param(params, kDigest, kNameMax, &mdname) || !text_param(params, kDigestProps, kPropertiesMax, &mdprops))
    return 0;
  // A property query without a digest name is not lost: the default SHA1 fetch below still uses
  // it.
  if (mdprops == nullptr) mdprops = "";
  if (mdname != nullptr && !refetch(ctx, &ctx->oaep_md, mdname, mdprops)) return 0;

  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kPadMode);
  if (p != nullptr) {
    int mode = 0;
    // PSS pads signatures, not messages to encrypt. Only a number can ask for it, since kPadNames
    // has no entry for it.
    if (!read_pad_mode(p, &mode) || mode == RSA_PKCS1_PSS_PADDING) return 0;
    // The digest record was handled above, so one named in the same array is already held and SHA1
    // is fetched only when there is none. The mode is stored last, so a failed fetch keeps the old
    // one.
    if (mode == RSA_PKCS1_OAEP_PADDING && ctx->oaep_md == nullptr &&
        (ctx->oaep_md = EVP_MD_fetch(ctx->libctx, "SHA1", mdprops)) == nullptr)
      return 0;
    ctx->pad_mode = mode;
  }

  const char *mgf1name = nullptr, *mgf1props = nullptr;
  if (!text_param(params, kMgf1Digest, kNameMax, &mgf1name) ||
      !text_param(params, kMgf1Props, kPropertiesMax, &mgf1props))
    return 0;
  if (mgf1name != nullptr && !refetch(ctx, &ctx->mgf1_md, mgf1name, mgf1props)) return 0;

  if ((p = KRVN_PARAM_locate_const(params, kLabel)) != nullptr) {
    void *label = nullptr;
    size_t len = 0;
    // The bytes arrive in a buffer that becomes the context's own. The old label is freed only
    // after this has worked, so a bad record leaves it in place.
    if (!KRVN_PARAM_get_octet_string(p, &label, 0, &len)) return 0;
    KRVN_free(ctx->oaep_label);
    ctx->oaep_label = static_cast<unsigned char *>(label);
    ctx->oaep_labellen = len;
  }

  return read_uint(params, kClientVersion, &ctx->client_version) &&
                 read_uint(params, kNegotiatedVersion, &ctx->alt_version) &&
                 read_uint(params, kImplicitRejection, &ctx->implicit_rejection)
             ? 1
             : 0;
}

// Answers only the records present in the array; the first one that cannot be written ends the
// call with 0.
int rsa_get_ctx_params(void *vctx, KRVN_PARAM *params) {
  PROV_RSA_CIPHER_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kPadMode);
  if (p != nullptr) {
    // A mode set by number alone has no name; the others are still told.
    const int answered = krvn::prov::answer_named(p, ctx->pad_mode, kPadNames);
    if (answered < 0)
      ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    else if (answered == 0)
      return 0;
  }
  // While no digest is held an empty name is told, although a later OAEP call would use SHA-1.
  const char *oaep = ctx->oaep_md != nullptr ? EVP_MD_get0_name(ctx->oaep_md) : "";
  if ((p = KRVN_PARAM_locate(params, kDigest)) != nullptr && !KRVN_PARAM_set_utf8_string(p, oaep)) return 0;
  // Follows the same fallback as mgf1_digest: without a mask digest of its own, the OAEP digest's
  // name is told.
  if ((p = KRVN_PARAM_locate(params, kMgf1Digest)) != nullptr &&
      !KRVN_PARAM_set_utf8_string(p, ctx->mgf1_md != nullptr ? EVP_MD_get0_name(ctx->mgf1_md) : oaep))
    return 0;
  // Hands out the context's own buffer, not a copy; the pointer is dead once the label is replaced
  // or the context freed.
  if ((p = KRVN_PARAM_locate(params, kLabel)) != nullptr &&
      !KRVN_PARAM_set_octet_ptr(p, ctx->oaep_label, ctx->oaep_labellen))
    return 0;
  if ((p = KRVN_PARAM_locate(params, kClientVersion)) != nullptr && !KRVN_PARAM_set_uint(p, ctx->client_version))
    return 0;
  if ((p = KRVN_PARAM_locate(params, kNegotiatedVersion)) != nullptr && !KRVN_PARAM_set_uint(p, ctx->alt_version))
    return 0;
  if ((p = KRVN_PARAM_locate(params, kImplicitRejection)) != nullptr &&
      !KRVN_PARAM_set_uint(p, ctx->implicit_rejection))
    return 0;
  return 1;
}

// The label is a pointer type here because the getter lends its buffer, while the settable table
// lists it as a string that is copied in. Property queries are missing because the context does
// not keep them.
constexpr KRVN_PARAM kGettable[] = {
    param_descr(kDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kLabel, KRVN_PARAM_OCTET_PTR, 0),
    param_descr(kClientVersion, KRVN_PARAM_UNSIGNED_INTEGER, 0),
    param_descr(kNegotiatedVersion, KRVN_PARAM_UNSIGNED_INTEGER, 0),
    param_descr(kImplicitRejection, KRVN_PARAM_UNSIGNED_INTEGER, 0),
    param_end(),
};

// The padding mode is listed as text, but read_pad_mode takes an integer too.
constexpr KRVN_PARAM kSettable[] = {
    param_descr(kDigest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kDigestProps, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kMgf1Props, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kLabel, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kClientVersion, KRVN_PARAM_UNSIGNED_INTEGER, 0),
    param_descr(kNegotiatedVersion, KRVN_PARAM_UNSIGNED_INTEGER, 0),
    param_descr(kImplicitRejection, KRVN_PARAM_UNSIGNED_INTEGER, 0),
    param_end(),
};

const KRVN_PARAM *rsa_gettable_ctx_params(void *, void *) { return kGettable; }
const KRVN_PARAM *rsa_settable_ctx_params(void *, void *) { return kSettable; }

// Shared by both inits. Padding and implicit rejection go back to their defaults, while digests,
// label and TLS versions from an earlier use stay until the array replaces them.
int rsa_init(void *vctx, void *vrsa, const KRVN_PARAM params[], int operation) {
  PROV_RSA_CIPHER_CTX *ctx = as_ctx(vctx);
  auto *rsa = static_cast<RSA *>(vrsa);
  if (!krvn_prov_is_running() || ctx == nullptr || rsa == nullptr) return 0;
  int protect = 0;
  // The new reference is taken before the old key is released, so a second init with the same key
  // cannot drop its last reference.
  if (!krvn_rsa_key_op_get_protect(rsa, operation, &protect) || !RSA_add_ref(rsa)) return 0;
  RSA_free(ctx->rsa);
  ctx->rsa = rsa;
  ctx->operation = operation;
  // Set ahead of reading the array, so that a record asking for 0 still has the last word.
  ctx->implicit_rejection = 1;
  // The context already owns the key at this point, so after this refusal rsa_freectx still
  // releases it.
  if (RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK) != RSA_FLAG_TYPE_RSA) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  ctx->pad_mode = RSA_PKCS1_PADDING;
  return rsa_set_ctx_params(ctx, params);
}

int rsa_encrypt_init(void *ctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_init(ctx, rsa, params, kOpEncrypt);
}

int rsa_decrypt_init(void *ctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_init(ctx, rsa, params, kOpDecrypt);
}

// The OAEP digest, SHA-1 when none was chosen; the mask digest follows it
// unless one of its own was.
const EVP_MD *oaep_digest(PROV_RSA_CIPHER_CTX *ctx) {
  // The fetched digest is kept in the context, where mgf1_digest finds it, later calls reuse it
  // and rsa_freectx releases it.
  if (ctx->oaep_md == nullptr) ctx->oaep_md = EVP_MD_fetch(ctx->libctx, "SHA-1", nullptr);
  return ctx->oaep_md;
}

const EVP_MD *mgf1_digest(const PROV_RSA_CIPHER_CTX *ctx) {
  // Reads the field without fetching, so oaep_digest has to run first; otherwise the result can be
  // null.
  return ctx->mgf1_md != nullptr ? ctx->mgf1_md : ctx->oaep_md;
}

int rsa_encrypt(void *vctx, unsigned char *out, size_t *outlen, size_t outsize, const unsigned char *in,
                size_t inlen) {
  PROV_RSA_CIPHER_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr || outlen == nullptr) return 0;
  const int k = RSA_modulus_bytes(ctx->rsa);
  // A null out only asks for the size: a 2048-bit key answers 256 and nothing is encrypted.
  if (out == nullptr) {
    KRVN_RAISE_RETURN_IF(k <= 0, ERR_LIB_PROV, PROV_R_INVALID_KEY, 0);
    *outlen = static_cast<size_t>(k);
    return 1;
  }
  // The ciphertext is as long as the modulus however short the input is, so out needs k bytes even
  // for a one-byte message.
  KRVN_RAISE_RETURN_IF(k <= 0 || outsize < static_cast<size_t>(k), ERR_LIB_PROV, PROV_R_BAD_LENGTH, 0);
  // No block is longer than the modulus; an input this long would not
  // even have an int length.
  KRVN_RAISE_RETURN_IF(inlen > static_cast<size_t>(INT_MAX) || ctx->oaep_labellen > static_cast<size_t>(INT_MAX),
                       ERR_LIB_PROV, PROV_R_BAD_LENGTH, 0);
  int ret;
  if (ctx->pad_mode == RSA_PKCS1_OAEP_PADDING) {
    krvn::SecretBytes block(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(k))),
                            static_cast<size_t>(k));
    if (block.get() == nullptr) return 0;
    const EVP_MD *md = oaep_digest(ctx);
    KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_PROV, ERR_R_INTERNAL_ERROR, 0);
    if (!krvn_rsa_padding_add_PKCS1_OAEP_mgf1_ex(ctx->libctx, block.get(), k, in, static_cast<int>(inlen),
                                                 ctx->oaep_label, static_cast<int>(ctx->oaep_labellen), md,
                                                 mgf1_digest(ctx)))
      return 0;
    // The block is already padded to k bytes, so the key operation must add no padding of its own.
    ret = RSA_encrypt_with_public_key(k, block.get(), out, ctx->rsa, RSA_NO_PADDING);
  } else {
    // Here the RSA function does the padding, and pad_mode goes to it unchanged.
    ret = RSA_encrypt_with_public_key(static_cast<int>(inlen), in, out, ctx->rsa, ctx->pad_mode);
  }
  // Tested before the cast below, which would turn a negative result into a huge length.
  if (ret < 0) return ret;
  *outlen = static_cast<size_t>(ret);
  return 1;
}

// The length takes the result only where the result is a length, and the
// answer is 1 exactly then; neither choice branches on it, so a synthetic
// message and a real one leave the same trace.
int decrypt_result(int ret, size_t *outlen) {
  // For ret = 48 the top bit is clear, so good is all ones, wide is all ones, *outlen becomes 48
  // and the answer is 1. For ret = -1 good and wide are 0, *outlen keeps its value and the answer
  // is 0.
  const uint32_t good = ~ct::msb<uint32_t>(static_cast<uint32_t>(ret));
  const size_t wide = static_cast<size_t>(0) - static_cast<size_t>(good & 1);
  *outlen = ct::select<size_t>(wide, static_cast<size_t>(static_cast<uint32_t>(ret) & good), *outlen);
  return ct::select_int(good, 1, 0);
}

// OAEP and the TLS form check the raw block here, where the context's
// digests, label and versions are.
int decrypt_block(PROV_RSA_CIPHER_CTX *ctx, unsigned char *out, size_t outsize, const unsigned char *in,
                  size_t inlen, int k) {
  krvn::SecretBytes block(static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(k))),
                          static_cast<size_t>(k));
  // Failures in this function are -1, not 0: decrypt_result takes 0 for a message of length zero
  // and would report success.
  if (block.get() == nullptr) return -1;
  const int raw = RSA_decrypt_with_private_key(static_cast<int>(inlen), in, block.get(), ctx->rsa, RSA_NO_PADDING);
  // The raw operation answers the modulus' length or fails, whatever the
  // block holds: this branch sees nothing secret.
  KRVN_RAISE_RETURN_IF(raw != k, ERR_LIB_PROV, PROV_R_FAILED_TO_DECRYPT, -1);
  if (ctx->pad_mode == RSA_PKCS1_OAEP_PADDING) {
    const EVP_MD *md = oaep_digest(ctx);
    KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_PROV, ERR_R_INTERNAL_ERROR, -1);
    // The padding check takes an int, so outsize is capped at k before the cast; with k = 256 and
    // outsize = 1000, tlen is 256.
    const int tlen = outsize < static_cast<size_t>(k) ? static_cast<int>(outsize) : k;
    // The result goes back without a test, since a branch on it would show whether the padding was
    // good.
    return RSA_padding_check_PKCS1_OAEP_mgf1(out, tlen, block.get(), k, k, ctx->oaep_label,
                                             static_cast<int>(ctx->oaep_labellen), md, mgf1_digest(ctx));
  }
  // Only the TLS form gets this far. Its check compares versions, so a client version has to be
  // set before decrypting; 0 counts as not set.
  KRVN_RAISE_RETURN_IF(ctx->client_version == 0, ERR_LIB_PROV, PROV_R_BAD_TLS_CLIENT_VERSION, -1);
  return krvn_rsa_padding_check_PKCS1_type_2_TLS(ctx->libctx, out, outsize, block.get(), static_cast<size_t>(k),
                                                 static_cast<int>(ctx->client_version),
                                                 static_cast<int>(ctx->alt_version));
}

int rsa_decrypt(void *vctx, unsigned char *out, size_t *outlen, size_t outsize, const unsigned char *in,
                size_t inlen) {
  PROV_RSA_CIPHER_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr || outlen == nullptr) return 0;
  const int k = RSA_modulus_bytes(ctx->rsa);
  // A failed size lookup becomes 0 instead of wrapping to a huge size_t. With a 2048-bit key need
  // is 256, or 48 for the TLS form.
  const size_t need = ctx->pad_mode == kPadTls ? kPremasterLen : static_cast<size_t>(k > 0 ? k : 0);
  if (out == nullptr) {
    KRVN_RAISE_RETURN_IF(need == 0, ERR_LIB_PROV, PROV_R_INVALID_KEY, 0);
    *outlen = need;
    return 1;
  }
  // These tests look at sizes alone, not at decrypted content, so they may branch and raise errors
  // freely.
  KRVN_RAISE_RETURN_IF(k <= 0 || outsize < need, ERR_LIB_PROV, PROV_R_BAD_LENGTH, 0);
  KRVN_RAISE_RETURN_IF(inlen > static_cast<size_t>(INT_MAX) || ctx->oaep_labellen > static_cast<size_t>(INT_MAX),
                       ERR_LIB_PROV, PROV_R_BAD_LENGTH, 0);
  int ret;
  if (ctx->pad_mode == RSA_PKCS1_OAEP_PADDING || ctx->pad_mode == kPadTls) {
    ret = decrypt_block(ctx, out, outsize, in, inlen, k);
  } else {
    // Switching implicit rejection off changes the padding number for v1.5 only; a raw decryption
    // passes its own mode through.
    const int pad = ctx->pad_mode == RSA_PKCS1_PADDING && ctx->implicit_rejection == 0
                        ? RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING
                        : ctx->pad_mode;
    ret = RSA_decrypt_with_private_key(static_cast<int>(inlen), in, out, ctx->rsa, pad);
  }
  // ret is handed on without a test or an error record, because either would tell a failed padding
  // check from a good one.
  return decrypt_result(ret, outlen);
}

}  // namespace

// Encryption and decryption share one context type, so both inits work with the same new, free,
// duplicate and parameter functions. The end entry closes the table for readers that walk it.
extern "C" const KRVN_DISPATCH krvn_rsa_asym_cipher_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_NEWCTX, rsa_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT, rsa_encrypt_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_ENCRYPT, rsa_encrypt),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT, rsa_decrypt_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DECRYPT, rsa_decrypt),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_FREECTX, rsa_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_DUPCTX, rsa_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_GET_CTX_PARAMS, rsa_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_GETTABLE_CTX_PARAMS, rsa_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_SET_CTX_PARAMS, rsa_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_ASYM_CIPHER_SETTABLE_CTX_PARAMS, rsa_settable_ctx_params),
    KRVN_DISPATCH_END,
};
