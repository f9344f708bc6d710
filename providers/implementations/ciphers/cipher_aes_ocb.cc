// The AES-OCB rows. The OCB core takes whole blocks until the last call of
// a message, so updates hand it whole blocks only and keep up to 15 bytes
// of payload and 15 of additional data for the final; the nonce is given
// to the core once, at the first update or final, and never again after
// that final.
#include "providers/implementations/ciphers/cipher_aes_ocb.h"

#include "include/internal/err.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/ciphercommon_block.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

constexpr size_t kBlock = 16;
// A nonce has 1 to 15 bytes. Initialisation and the IV length parameter both hold to this bound.
constexpr size_t kMaxIvLen = 15;
// Used until a tag parameter with a length and no data sets another.
constexpr size_t kDefaultTagLen = 16;
constexpr uint64_t kFlags = PROV_CIPHER_FLAG_AEAD | PROV_CIPHER_FLAG_CUSTOM_IV;

PROV_AES_OCB_CTX *as_ctx(void *vctx) { return static_cast<PROV_AES_OCB_CTX *>(vctx); }

// Gives a stored nonce to the OCB state; false without a usable one.
bool update_iv(PROV_AES_OCB_CTX *ctx) {
  switch (ctx->iv_state) {
    case KRVN_OCB_IV_BUFFERED:
      // The core takes the tag length together with the nonce, so both lengths must be settled
      // before the first update or final. If the core refuses, the state stays buffered.
      if (CRYPTO_ocb128_setiv(&ctx->ocb, ctx->base.running_iv, ctx->base.iv_length, ctx->tag_len) != 1) return false;
      ctx->iv_state = KRVN_OCB_IV_COPIED;
      return true;
    case KRVN_OCB_IV_COPIED:
      return true;
    default:  // no nonce, or the nonce of a finished message
      return false;
  }
}

// The direction comes from the last initialisation. Any length that is not a multiple of 16 ends
// the text for the core, so only the final or a one-shot call may pass one.
int aes_generic_ocb_cipher(PROV_AES_OCB_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len) {
  if (ctx->base.encrypting) return CRYPTO_ocb128_encrypt(&ctx->ocb, in, out, len) ? 1 : 0;
  return CRYPTO_ocb128_decrypt(&ctx->ocb, in, out, len) ? 1 : 0;
}

// The unused output parameter gives this the same signature as the cipher function, so the update
// can call either through one pointer.
int cipher_updateaad(PROV_AES_OCB_CTX *ctx, const unsigned char *in, unsigned char *, size_t len) {
  return CRYPTO_ocb128_aad(&ctx->ocb, in, len) == 1 ? 1 : 0;
}

using OcbFn = int (*)(PROV_AES_OCB_CTX *ctx, const unsigned char *in, unsigned char *out, size_t len);

// Declared ahead because initialisation ends by applying its parameters through it.
int aes_ocb_set_ctx_params(void *vctx, const KRVN_PARAM params[]);

// Key and nonce are both optional and may come in separate calls and in either order. A nonce is
// only stored here; update_iv hands it to the core later, when the key is sure to be there.
int aes_ocb_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                 const KRVN_PARAM params[], int enc) {
  PROV_AES_OCB_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running()) return 0;
  // Bytes held back from an unfinished message are dropped, so they cannot run into the next one.
  ctx->aad_buf_len = ctx->data_buf_len = 0;
  ctx->base.encrypting = enc != 0;
  if (iv != nullptr) {
    // A nonce of another valid length changes the context's length: after 12 bytes, an 8-byte
    // nonce makes iv_length 8. The length is stored first because get_iv and update_iv read it
    // from the context.
    if (ivlen != ctx->base.iv_length) {
      if (ivlen < 1 || ivlen > kMaxIvLen) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
      ctx->base.iv_length = ivlen;
    }
    if (!krvn_cipher_generic_initiv(&ctx->base, iv, ivlen)) return 0;
    ctx->iv_state = KRVN_OCB_IV_BUFFERED;
  }
  if (key != nullptr) {
    if (keylen != ctx->base.key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
    if (!krvn_call(ctx->base.hw->init, &ctx->base, key, keylen)) return 0;
    // The key set-up starts a fresh OCB state: a nonce it had taken is given
    // again to the new one.
    if (ctx->iv_state == KRVN_OCB_IV_COPIED) ctx->iv_state = KRVN_OCB_IV_BUFFERED;
  }
  // Applied last, with the direction already set, so a decrypting call can bring its expected tag.
  // An IV length here that differs from the nonce just given discards that nonce.
  return aes_ocb_set_ctx_params(ctx, params);
}

int aes_ocb_einit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return aes_ocb_init(vctx, key, keylen, iv, ivlen, params, 1);
}

int aes_ocb_dinit(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                  const KRVN_PARAM params[]) {
  return aes_ocb_init(vctx, key, keylen, iv, ivlen, params, 0);
}

// Payload and additional data follow the same path, each with its own buffer, so pieces of the two
// may alternate. With an empty buffer, 37 bytes send 32 to the core and keep 5. If 30 more follow,
// 11 complete the held block, 16 go straight through and 3 are kept.
int aes_ocb_block_update_internal(void *vctx, unsigned char *out, size_t *outl, size_t outsize,
                                  const unsigned char *in, size_t inl) {
  PROV_AES_OCB_CTX *ctx = as_ctx(vctx);
  // Even an empty update gives the nonce to the core. After a finished message this fails until a
  // new nonce is set.
  if (!ctx->ocb_key_set || !update_iv(ctx)) return 0;
  if (inl == 0) {
    *outl = 0;
    return 1;
  }
  // No output: additional data, which is absorbed and writes nothing.
  unsigned char *buf;
  // A pointer to the chosen counter, so the changes below land in the context.
  size_t *buflen;
  OcbFn fn;
  if (out == nullptr) {
    buf = ctx->aad_buf;
    buflen = &ctx->aad_buf_len;
    fn = cipher_updateaad;
  } else {
    buf = ctx->data_buf;
    buflen = &ctx->data_buf_len;
    fn = aes_generic_ocb_cipher;
  }
  // The number of input bytes that can go to the core as whole blocks once any held bytes have
  // been completed. With nothing held this is the length rounded down: 37 gives 32.
  size_t nextblocks = *buflen != 0 ? krvn_cipher_fill_partial_block(buf, buflen, kBlock, &in, &inl)
                                   : inl & ~(kBlock - 1);
  size_t outlint = 0;
  // The held block goes first, since its bytes came before the rest of the input.
  if (*buflen == kBlock) {
    if (outsize < kBlock) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
    if (!fn(ctx, buf, out, kBlock)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
    *buflen = 0;
    outlint = kBlock;
    // Additional data has no output to move along, and the null pointer must stay null.
    if (out != nullptr) out += kBlock;
  }
  if (nextblocks > 0) {
    // The total includes a completed held block, so the room is checked against everything this
    // call writes. Additional data is counted in the same way, though nothing is written for it.
    outlint += nextblocks;
    if (outsize < outlint) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
    if (!fn(ctx, in, out, nextblocks)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
    in += nextblocks;
    inl -= nextblocks;
  }
  // Fewer than 16 bytes are left here; they wait for the next update or the final.
  if (inl != 0 && !krvn_cipher_trailingdata(buf, buflen, kBlock, &in, &inl)) return 0;
  *outl = outlint;
  return 1;
}

// Sends the held bytes to the core, then makes or checks the tag. The order matters: the tag
// covers payload and additional data, so both remainders must be in before it is taken.
int aes_ocb_block_final(void *vctx, unsigned char *out, size_t *outl, size_t outsize) {
  PROV_AES_OCB_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running()) return 0;
  // A message without any update gets its nonce here, so an empty message still has a tag.
  if (!ctx->ocb_key_set || !update_iv(ctx)) return 0;
  *outl = 0;
  if (ctx->data_buf_len > 0) {
    // The remainder is written out whole: the envelope's final gives a
    // block of room, and a smaller stated room is refused.
    if (outsize < ctx->data_buf_len) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
    if (!aes_generic_ocb_cipher(ctx, ctx->data_buf, out, ctx->data_buf_len)) return 0;
    *outl = ctx->data_buf_len;
    // Cleared once the core has taken the bytes, so they cannot be processed twice.
    ctx->data_buf_len = 0;
  }
  if (ctx->aad_buf_len > 0) {
    if (!cipher_updateaad(ctx, ctx->aad_buf, nullptr, ctx->aad_buf_len)) return 0;
    ctx->aad_buf_len = 0;
  }
  if (ctx->base.encrypting) {
    // The tag is kept in the context, where the tag parameter reads it after the final.
    if (CRYPTO_ocb128_tag(&ctx->ocb, ctx->tag, ctx->tag_len) <= 0) return 0;
  } else {
    // With no tag length there is nothing to compare, so decryption cannot succeed.
    if (ctx->tag_len == 0) return 0;
    // Zero means the tags match; any other result fails the final. Plaintext from earlier updates
    // has already been handed out by then, so the caller may rely on it only after this succeeds.
    if (CRYPTO_ocb128_finish(&ctx->ocb, ctx->tag, ctx->tag_len) != 0) return 0;
  }
  // Marks the nonce as spent: update_iv refuses from now on, and a new key alone does not change
  // that. Only an initialisation with a nonce starts another message.
  ctx->iv_state = KRVN_OCB_IV_FINISHED;
  return 1;
}

// Hands the input to the core in one piece, without the buffers and without making or checking a
// tag. A length such as 20 therefore ends the text, and no more payload may follow.
int aes_ocb_cipher(void *vctx, unsigned char *out, size_t *outl, size_t outsize, const unsigned char *in,
                   size_t inl) {
  PROV_AES_OCB_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running()) return 0;
  if (outsize < inl) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, 0);
  // The core has no key or nonce to work with otherwise, and no place to
  // write to without an output.
  if (!ctx->ocb_key_set || !update_iv(ctx) || (out == nullptr && inl != 0)) return 0;
  if (!aes_generic_ocb_cipher(ctx, in, out, inl)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_CIPHER_OPERATION_FAILED, 0);
  *outl = inl;
  return 1;
}

void aes_ocb_freectx(void *vctx) {
  PROV_AES_OCB_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return;
  // The core's offset table is allocated apart from the context, so it is released before the
  // context is wiped.
  CRYPTO_ocb128_cleanup(&ctx->ocb);
  krvn_cipher_generic_free_tls_mac(&ctx->base);
  KRVN_clear_free(ctx, sizeof(*ctx));
}

void *aes_ocb_dupctx(void *vctx) {
  if (!krvn_prov_is_running()) return nullptr;
  PROV_AES_OCB_CTX *src = as_ctx(vctx);
  auto *copy = static_cast<PROV_AES_OCB_CTX *>(KRVN_malloc(sizeof(PROV_AES_OCB_CTX)));
  if (copy == nullptr) return nullptr;
  // Copies the held bytes, lengths, tag and nonce state, so the copy carries on at the same point
  // of the message. The pointers inside the OCB state still belong to the source until the next
  // step replaces them.
  std::memcpy(static_cast<void *>(copy), src, sizeof(*copy));
  // The copy gets its own offset table, over its own schedules.
  if (!CRYPTO_ocb128_copy_ctx(&copy->ocb, &src->ocb, &copy->ksenc, &copy->ksdec)) {
    aes_ocb_freectx(copy);
    return nullptr;
  }
  return copy;
}

// A parameter the caller did not ask for counts as success; only one that cannot be written fails.
bool set_size(KRVN_PARAM params[], const char *key, size_t value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  return p == nullptr || KRVN_PARAM_set_size_t(p, value);
}

// A nonce, iv_length bytes of it, into a parameter that holds that many.
int get_iv(const PROV_AES_OCB_CTX *ctx, KRVN_PARAM params[], const char *key, const unsigned char *iv) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  if (p == nullptr) return 1;
  const size_t n = ctx->base.iv_length;
  if (p->data_size < n) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_IV_LENGTH, 0);
  // The value is offered as an octet string first and as an octet pointer if that does not fit the
  // parameter's type.
  if (!KRVN_PARAM_set_octet_string(p, iv, n) && !KRVN_PARAM_set_octet_ptr(p, iv, n))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

// Answers whichever of the known parameters are present. A failure can come after earlier ones
// have been filled in, so the results count only on success.
int aes_ocb_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_AES_OCB_CTX *ctx = as_ctx(vctx);
  if (!set_size(params, KRVN_CIPHER_PARAM_IVLEN, ctx->base.iv_length) ||
      !set_size(params, KRVN_CIPHER_PARAM_KEYLEN, ctx->base.key_length) ||
      !set_size(params, KRVN_CIPHER_PARAM_AEAD_TAGLEN, ctx->tag_len))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  if (!get_iv(ctx, params, KRVN_CIPHER_PARAM_IV, ctx->base.initial_iv) ||
      !get_iv(ctx, params, KRVN_CIPHER_PARAM_UPDATED_IV, ctx->base.running_iv))
    return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // The buffer must have exactly the tag's length: with the default of 16, both 12 and 32 are
    // refused. A decrypting context holds the caller's expected tag in this field and does not
    // give it out.
    if (!ctx->base.encrypting || p->data_size != ctx->tag_len)
      KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_TAG_LENGTH, 0);
    if (p->data == nullptr) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
    // The final fills this field, so the tag is meaningful only after it.
    std::memcpy(p->data, ctx->tag, ctx->tag_len);
    p->return_size = ctx->tag_len;
  }
  return 1;
}

// The tag parameter has two uses: without data it sets the tag length, with data it supplies the
// expected tag. For a 12-byte tag, first pass size 12 with null data, then the 12 bytes
// themselves.
int aes_ocb_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_AES_OCB_CTX *ctx = as_ctx(vctx);
  if (params == nullptr) return 1;

  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_AEAD_TAG);
  if (p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (p->data == nullptr) {
      // A length alone; 0 is taken here and refused by every final.
      if (p->data_size > KRVN_OCB_MAX_TAG) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_TAG_LENGTH, 0);
      ctx->tag_len = p->data_size;
    } else {
      // An encrypting context computes its tag, so one from outside is refused as a misuse.
      if (ctx->base.encrypting) KRVN_RAISE_RETURN(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT, 0);
      // The size must equal the length already set, so a shorter tag cannot quietly weaken the
      // comparison.
      if (p->data_size != ctx->tag_len) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_TAG_LENGTH, 0);
      std::memcpy(ctx->tag, p->data, p->data_size);
    }
  }

  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_IVLEN);
  if (p != nullptr) {
    size_t sz;
    if (!KRVN_PARAM_get_size_t(p, &sz)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    if (sz < 1 || sz > kMaxIvLen) return 0;
    // Setting the length already in use keeps the stored nonce. Going from 12 to 8 drops it, and
    // updates fail until an initialisation brings another.
    if (ctx->base.iv_length != sz) {
      // A new length wants a new nonce.
      ctx->base.iv_length = sz;
      ctx->iv_state = KRVN_OCB_IV_UNINITIALISED;
    }
  }

  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_KEYLEN);
  if (p != nullptr) {
    size_t keylen;
    if (!KRVN_PARAM_get_size_t(p, &keylen)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
    // The key length is fixed by the row; the parameter can only confirm it.
    if (keylen != ctx->base.key_length) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_INVALID_KEY_LENGTH, 0);
  }
  return 1;
}

// The array is static because the caller receives a pointer to it. It should stay in step with
// what aes_ocb_get_ctx_params answers.
const KRVN_PARAM *aes_ocb_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAGLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_UPDATED_IV, KRVN_PARAM_OCTET_STRING, 0),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

// The tag length is not listed by itself, as it is set through the tag parameter without data.
const KRVN_PARAM *aes_ocb_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_IVLEN, KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
      param_descr(KRVN_CIPHER_PARAM_AEAD_TAG, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

// Holds the two functions that depend on the key size; the rest read it from the context.
template <size_t KeyBits>
struct OcbRow {
  static void *newctx(void *) {
    if (!krvn_prov_is_running()) return nullptr;
    auto *ctx = static_cast<PROV_AES_OCB_CTX *>(KRVN_zalloc(sizeof(PROV_AES_OCB_CTX)));
    if (ctx == nullptr) return nullptr;
    // Sizes are in bits: a 128-bit block is 16 bytes, and 96 bits make the initial nonce length 12
    // bytes.
    krvn_cipher_generic_init_ctx(&ctx->base, KeyBits, 128, 96, EVP_CIPH_OCB_MODE, kFlags,
                                 krvn_prov_cipher_hw_aes_ocb(KeyBits), nullptr);
    // Zeroed memory would leave a tag length of 0, which decryption refuses.
    ctx->tag_len = kDefaultTagLen;
    return ctx;
  }
  static int get_params(KRVN_PARAM params[]) {
    return krvn_cipher_generic_get_params(params, EVP_CIPH_OCB_MODE, kFlags, KeyBits, 128, 96);
  }
};

using Aes256Ocb = OcbRow<256>;
using Aes192Ocb = OcbRow<192>;
using Aes128Ocb = OcbRow<128>;

}  // namespace

// R supplies creation and the fixed parameters; every other entry is common to the three key
// sizes. The closing entry marks the end of the table and must stay last.
#define KRVN_OCB_TABLE(R)                                                                            \
  {                                                                                                  \
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_NEWCTX, &R::newctx),                                        \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_ENCRYPT_INIT, &aes_ocb_einit),                          \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DECRYPT_INIT, &aes_ocb_dinit),                          \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_UPDATE, &aes_ocb_block_update_internal),                \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FINAL, &aes_ocb_block_final),                           \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_CIPHER, &aes_ocb_cipher),                               \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_FREECTX, &aes_ocb_freectx),                             \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_DUPCTX, &aes_ocb_dupctx),                               \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_PARAMS, &R::get_params),                            \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GET_CTX_PARAMS, &aes_ocb_get_ctx_params),               \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SET_CTX_PARAMS, &aes_ocb_set_ctx_params),               \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_PARAMS, &krvn_cipher_generic_gettable_params), \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_GETTABLE_CTX_PARAMS, &aes_ocb_gettable_ctx_params),     \
        KRVN_DISPATCH_ENTRY(KRVN_FUNC_CIPHER_SETTABLE_CTX_PARAMS, &aes_ocb_settable_ctx_params),     \
        KRVN_DISPATCH_END                                                                            \
  }

extern "C" {
const KRVN_DISPATCH krvn_aes256ocb_functions[] = KRVN_OCB_TABLE(Aes256Ocb);
const KRVN_DISPATCH krvn_aes192ocb_functions[] = KRVN_OCB_TABLE(Aes192Ocb);
const KRVN_DISPATCH krvn_aes128ocb_functions[] = KRVN_OCB_TABLE(Aes128Ocb);
}
