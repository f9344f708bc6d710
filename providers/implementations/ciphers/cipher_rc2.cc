// RC2 (RFC 2268) in the legacy provider: variable key length with its own
// effective key size, ECB, CBC, OFB and 64-bit CFB over the core's own
// modes, and the RC2 algorithm-identifier parameters (version and IV) that
// PKCS#7, CMS and PKCS#12 carry.
#include "include/internal/err.h"
#include "include/internal/rc2_version.h"
#include "include/korvane/asn1.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rc2.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/ciphers/cipher_legacy_hw.h"
#include "providers/implementations/ciphers/ciphers.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Supplies RC2's key setup and parameter handling and leaves the modes to the shared legacy
// templates. Two sizes run side by side: base.key_length counts bytes of key material, while
// key_bits limits the effective strength of the schedule. Row gives key_bits its starting value,
// the parameter setters may change it, and rc2_initkey reads it when a key is installed. The
// algorithm-identifier functions convert between key_bits plus IV and their DER form. A changed
// key_bits needs a key set after it to reach the schedule.
struct PROV_RC2_CTX {
  PROV_CIPHER_CTX base;  // first: the frame works on it
  union {
    double align;
    RC2_KEY ks;
  } ks;
  size_t key_bits;  // effective key size
};

PROV_RC2_CTX *rc2(void *vctx) { return static_cast<PROV_RC2_CTX *>(vctx); }

// Takes the effective size from the context, not from the key: 16 bytes of key with key_bits at 40
// give a schedule built from all 16 bytes but reduced to 40 bits of strength. So key_bits has to
// be right before this runs.
int rc2_initkey(PROV_CIPHER_CTX *ctx, const unsigned char *key, size_t keylen) {
  PROV_RC2_CTX *r = rc2(ctx);
  RC2_set_key(&r->ks.ks, static_cast<int32_t>(keylen), key, static_cast<int32_t>(r->key_bits));
  return 1;
}

using Rc2 = krvn::prov::CoreFamily<PROV_RC2_CTX, RC2_KEY, RC2_ecb_encrypt, RC2_cbc_encrypt, RC2_ofb64_encrypt,
                                   RC2_cfb64_encrypt, rc2_initkey>;

// Hides the base row's newctx so that a fresh context starts with an effective size equal to the
// row's nominal key size, 40 for Rc240Cbc for instance. The cast to PROV_RC2_CTX relies on base
// being its first member.
template <size_t KeyBits, unsigned int Mode>
struct Row : krvn::prov::LegacyRow<Rc2, KeyBits, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH> {
  static void *newctx(void *) {
    using Base = krvn::prov::LegacyRow<Rc2, KeyBits, 64, Mode, PROV_CIPHER_FLAG_VARIABLE_LENGTH>;
    void *ctx = Base::newctx(nullptr);
    if (ctx != nullptr) rc2(ctx)->key_bits = KeyBits;
    return ctx;
  }
};

using Rc2Ecb = Row<128, EVP_CIPH_ECB_MODE>;
using Rc2Cbc = Row<128, EVP_CIPH_CBC_MODE>;
using Rc240Cbc = Row<40, EVP_CIPH_CBC_MODE>;
using Rc264Cbc = Row<64, EVP_CIPH_CBC_MODE>;
using Rc2Cfb = Row<128, EVP_CIPH_CFB_MODE>;
using Rc2Ofb = Row<128, EVP_CIPH_OFB_MODE>;

// The transported parameters; key_length follows the key size they give.
bool set_alg_id(PROV_RC2_CTX *ctx, const KRVN_PARAM *p) {
  // The length test protects the 16-byte stack buffer below, as iv_length is the limit given for
  // writing into it.
  if (p->data_type != KRVN_PARAM_OCTET_STRING || ctx->base.iv_length > 16) return false;
  // A local pointer, because d2i_ASN1_TYPE moves it past what it has read; p->data itself must
  // stay put.
  const unsigned char *der = static_cast<const unsigned char *>(p->data);
  ASN1_TYPE *type = d2i_ASN1_TYPE(nullptr, &der, static_cast<long>(p->data_size));
  if (type == nullptr) return false;
  unsigned char iv[16];
  long version = 0;
  const int ivlen = ASN1_TYPE_get_int_octetstring(type, &version, iv, static_cast<int>(ctx->base.iv_length));
  ASN1_TYPE_free(type);
  // The IV must have exactly the length this row uses; a shorter or longer one is refused. The
  // negative case, a failed decode, is tested before the cast to size_t.
  if (ivlen < 0 || static_cast<size_t>(ivlen) != ctx->base.iv_length ||
      !krvn_cipher_generic_initiv(&ctx->base, iv, static_cast<size_t>(ivlen)))
    return false;
  // The version is a code for the effective size, not the size itself, and 0 bits marks one that
  // is not known.
  ctx->key_bits = krvn::rc2::bits_of(version);
  if (ctx->key_bits == 0) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_UNSUPPORTED_KEY_SIZE, false);
  // Bits to bytes: 64 effective bits make the expected key 8 bytes long, 128 make it 16. The
  // caller must then supply a key of that length.
  ctx->base.key_length = ctx->key_bits / 8;
  return true;
}

// The order decides who wins: key length first, then effective bits, then the algorithm
// identifier, which overwrites both. An array holding key bits of 128 and an identifier for 40
// ends with key_bits 40 and key_length 5. A failure part of the way through leaves the earlier
// changes in place.
int rc2_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  if (params == nullptr) return 1;
  if (!krvn_cipher_var_keylen_set_ctx_params(vctx, params)) return 0;
  PROV_RC2_CTX *ctx = rc2(vctx);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_RC2_KEYBITS);
  if (p != nullptr && !KRVN_PARAM_get_size_t(p, &ctx->key_bits))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_GET_PARAMETER, 0);
  p = KRVN_PARAM_locate_const(params, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS);
  if (p != nullptr && !set_alg_id(ctx, p)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

// Writes the encoding into p, or its length alone where p has no buffer;
// a buffer too small for it is refused rather than overrun.
bool put_encoding(KRVN_PARAM *p, const ASN1_TYPE *type, int len) {
  // Set before the buffer is looked at, so a caller whose buffer is missing or too small still
  // learns the size needed.
  p->return_size = static_cast<uint32_t>(len);
  if (p->data == nullptr) return true;
  if (p->data_size < static_cast<size_t>(len)) return false;
  unsigned char *out = static_cast<unsigned char *>(p->data);
  // The encoder advances the pointer it is given, hence the local out. The result is compared with
  // the length measured earlier, so a failed or differing encoding counts as an error.
  return i2d_ASN1_TYPE(type, &out) == len;
}

// Fills one or both of two parameters with the same encoding; either pointer may be null. Both
// types are checked first, so a wrong one fails before anything is written.
int get_alg_id(PROV_RC2_CTX *ctx, KRVN_PARAM *p, KRVN_PARAM *old) {
  if ((p != nullptr && p->data_type != KRVN_PARAM_OCTET_STRING) ||
      (old != nullptr && old->data_type != KRVN_PARAM_OCTET_STRING))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  long version = 0;
  // Not every effective size has a version code. A context set to one without can still report its
  // key bits, but not its algorithm identifier.
  if (!krvn::rc2::version_of(ctx->key_bits, &version)) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_UNSUPPORTED_KEY_SIZE, 0);
  ASN1_TYPE *type = ASN1_TYPE_new();
  if (type == nullptr) KRVN_RAISE_RETURN(ERR_LIB_PROV, ERR_R_ASN1_LIB, 0);
  if (!ASN1_TYPE_set_int_octetstring(type, version, ctx->base.running_iv, static_cast<int>(ctx->base.iv_length))) {
    ASN1_TYPE_free(type);
    KRVN_RAISE_RETURN(ERR_LIB_PROV, ERR_R_ASN1_LIB, 0);
  }
  // With no output pointer this only measures, and the length then serves both parameters.
  const int len = i2d_ASN1_TYPE(type, nullptr);
  // Evaluated left to right: if p cannot be filled, old is not touched. The type object is freed
  // once, after both, whatever the outcome.
  const bool ok = len > 0 && (p == nullptr || put_encoding(p, type, len)) && (old == nullptr || put_encoding(old, type, len));
  ASN1_TYPE_free(type);
  if (!ok) KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  return 1;
}

int rc2_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_RC2_CTX *ctx = rc2(vctx);
  if (!krvn_cipher_generic_get_ctx_params(vctx, params)) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_RC2_KEYBITS);
  if (p != nullptr && !KRVN_PARAM_set_size_t(p, ctx->key_bits))
    KRVN_RAISE_RETURN(ERR_LIB_PROV, PROV_R_FAILED_TO_SET_PARAMETER, 0);
  p = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS);
  KRVN_PARAM *old = KRVN_PARAM_locate(params, KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS_OLD);
  // Leaves before any encoding, so ordinary queries do not fail for a key size that has no version
  // code.
  if (p == nullptr && old == nullptr) return 1;
  return get_alg_id(ctx, p, old);
}

}  // namespace

extern "C" {

// The template argument routes the init parameters through rc2_set_ctx_params, so key bits and
// algorithm identifier can also be given here. The last argument is the direction, 1 to encrypt
// and 0 to decrypt.
int krvn_rc2_encrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<rc2_set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 1);
}

int krvn_rc2_decrypt_init(void *vctx, const unsigned char *key, size_t keylen, const unsigned char *iv, size_t ivlen,
                          const KRVN_PARAM params[]) {
  return krvn::prov::init_then_params<rc2_set_ctx_params>(vctx, key, keylen, iv, ivlen, params, 0);
}

const KRVN_PARAM *krvn_rc2_gettable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      KRVN_CIPHER_GETTABLE_CTX_COMMON,
      param_descr(KRVN_CIPHER_PARAM_RC2_KEYBITS, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

const KRVN_PARAM *krvn_rc2_settable_ctx_params(void *, void *) {
  static const KRVN_PARAM known[] = {
      KRVN_CIPHER_SETTABLE_CTX_COMMON,
      param_descr(KRVN_CIPHER_PARAM_KEYLEN, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_RC2_KEYBITS, KRVN_PARAM_UNSIGNED_INTEGER, 4),
      param_descr(KRVN_CIPHER_PARAM_ALGORITHM_ID_PARAMS, KRVN_PARAM_OCTET_STRING, 0),
      param_end(),
  };
  return known;
}

// These are positional arguments to the table macros. The two inits share one signature, as do the
// two descriptor lists, so the types would not reveal a swap within either pair.
#define RC2_PARAMS                                                                                         \
  krvn_rc2_encrypt_init, krvn_rc2_decrypt_init, rc2_get_ctx_params, rc2_set_ctx_params,                    \
      krvn_rc2_gettable_ctx_params, krvn_rc2_settable_ctx_params
const KRVN_DISPATCH krvn_rc2128ecb_functions[] = KRVN_LEGACY_BLOCK_TABLE(Rc2Ecb, RC2_PARAMS);
const KRVN_DISPATCH krvn_rc2128cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(Rc2Cbc, RC2_PARAMS);
const KRVN_DISPATCH krvn_rc240cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(Rc240Cbc, RC2_PARAMS);
const KRVN_DISPATCH krvn_rc264cbc_functions[] = KRVN_LEGACY_BLOCK_TABLE(Rc264Cbc, RC2_PARAMS);
// CFB and OFB use the stream table, since they turn out as many bytes as they take in and need no
// padding; ECB and CBC above work on whole blocks.
const KRVN_DISPATCH krvn_rc2128cfb64_functions[] = KRVN_LEGACY_STREAM_TABLE(Rc2Cfb, RC2_PARAMS);
const KRVN_DISPATCH krvn_rc2128ofb64_functions[] = KRVN_LEGACY_STREAM_TABLE(Rc2Ofb, RC2_PARAMS);
#undef RC2_PARAMS
}
