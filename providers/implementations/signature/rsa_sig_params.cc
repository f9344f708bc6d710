// The settings of the RSA signatures: padding mode, salt length and the
// restrictions of an RSA-PSS key, the AlgorithmIdentifier of what is
// signed, and the parameters that read and set them.
//
// The two files are one family: its records name rsa_sig, as the frame's
// raising templates that both instantiate must (one definition each).
#undef KRVN_FILE
#define KRVN_FILE "providers/implementations/signature/rsa_sig"
#include <climits>
#include <cstdlib>
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/internal/wpacket.h"
#include "include/korvane/bio.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "providers/common/der/der_sig_algid.h"
#include "providers/common/digest_to_nid.h"
#include "providers/common/named_values.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/common/securitycheck.h"
#include "providers/implementations/signature/digest_sig_parts.h"
#include "providers/implementations/signature/rsa_sig_local.h"
#include "providers/implementations/signature/sig_common.h"
#include "providers/implementations/signature/signatures.h"

namespace krvn::prov::rsa_sig {

namespace {

// A setting's value and the word that names it.
using krvn::prov::NamedValue;

// Searched both ways: read_pad_mode turns a name into the mode, and rsa_get_ctx_params turns the
// mode back into a name. RSA_PKCS1_OAEP_PADDING has no entry, so it can reach the checks in
// read_pad_mode only as an integer.
constexpr NamedValue kPadNames[] = {
    {RSA_PKCS1_PADDING, "pkcs1"},
    {RSA_NO_PADDING, "none"},
    {RSA_X931_PADDING, "x931"},
    {RSA_PKCS1_PSS_PADDING, "pss"},
};

// parse_saltlen and get_saltlen share this table, so a special value reads back as the same word
// that set it. A length outside the table is written and read as a decimal number.
constexpr NamedValue kSaltNames[] = {
    {RSA_PSS_SALTLEN_DIGEST, "digest"},
    {RSA_PSS_SALTLEN_MAX, "max"},
    {RSA_PSS_SALTLEN_AUTO, "auto"},
    {RSA_PSS_SALTLEN_AUTO_DIGEST_MAX, "auto-digestmax"},
};

}  // namespace

// The key's salt length must leave room for the digest in the modulus.
int rsa_check_parameters(PROV_RSA_SIG_CTX *ctx, int min_saltlen) {
  // Both the key and ctx->md must be set before this runs. With a 2048-bit key and a 32-byte
  // digest the bound is 256 - 32 = 224.
  int max_saltlen = RSA_modulus_bytes(ctx->rsa) - EVP_MD_get_size(ctx->md);
  // PSS encodes into one bit less than the modulus. When the bit count is one more than a multiple
  // of 8, that costs a whole byte: a 1025-bit modulus takes 129 bytes, but the encoded message
  // only 128.
  if ((RSA_modulus_bits(ctx->rsa) & 0x7) == 1) max_saltlen--;
  if (min_saltlen < 0 || min_saltlen > max_saltlen) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
    return 0;
  }
  // The value is known to be non-negative here, so it cannot be mistaken for kNoMinSaltlen. A
  // stored minimum of 0 therefore still makes pss_restricted true.
  ctx->min_saltlen = min_saltlen;
  return 1;
}

// An RSA-PSS key's restrictions become the context's digests and salt
// length; its minimum salt length holds from then on.
int rsa_apply_pss_restrictions(PROV_RSA_SIG_CTX *ctx) {
  const RSA_PSS_RESTRICTIONS *pss = krvn_rsa_pss_params_30(ctx->rsa);
  // Default restrictions count as success and leave the digests, the salt length and min_saltlen
  // as they were, so pss_restricted goes on answering as before.
  if (krvn_rsa_pss_params_30_is_default(pss)) return 1;
  // The restrictions hold digests as NIDs while the setup functions take names, so both are
  // translated first. A NID without a name gives null and is refused below, before anything in the
  // context has been changed.
  const char *mdname = krvn_rsa_oaeppss_nid_to_digest_name(krvn_rsa_pss_params_30_digest_nid(pss));
  const char *mgf1_mdname = krvn_rsa_oaeppss_nid_to_digest_name(krvn_rsa_pss_params_30_mgf1_digest_nid(pss));
  const int min_saltlen = krvn_rsa_pss_params_30_salt_length(pss);
  if (mdname == nullptr) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "PSS restrictions lack hash algorithm");
    return 0;
  }
  if (mgf1_mdname == nullptr) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST,
                        "PSS restrictions lack MGF1 hash algorithm");
    return 0;
  }
  // strlcpy returns the length of the whole source, so a result equal to the buffer size already
  // means the name was cut. A shortened name is refused, as it could not be relied on to name the
  // same digest.
  if (KORVANE_strlcpy(ctx->mdname, mdname, sizeof ctx->mdname) >= sizeof ctx->mdname) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "hash algorithm name too long");
    return 0;
  }
  if (KORVANE_strlcpy(ctx->mgf1_mdname, mgf1_mdname, sizeof ctx->mgf1_mdname) >= sizeof ctx->mgf1_mdname) {
    KRVN_RAISE_DATA_FOR(kSignverifyInit, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "MGF1 hash algorithm name too long");
    return 0;
  }
  // The key's minimum also becomes the salt length in use, until a "saltlen" parameter replaces
  // it.
  ctx->saltlen = min_saltlen;
  // The order matters: rsa_check_parameters takes the size of ctx->md, so rsa_setup_md has to
  // succeed first. min_saltlen is written last, and a failure in any of the three steps leaves it
  // unset by this call.
  return rsa_setup_mgf1_md(ctx, mgf1_mdname, ctx->propq) && rsa_setup_md(ctx, mdname, ctx->propq) &&
         rsa_check_parameters(ctx, min_saltlen);
}

// The text of a salt length: a word, or a decimal number and nothing else.
bool parse_saltlen(const char *text, int *saltlen) {
  // Words are tried before numbers. One that matches yields its special value directly, without
  // passing through the range test below.
  if (const NamedValue *word = krvn::prov::find_named(kSaltNames, text)) {
    *saltlen = word->value;
    return true;
  }
  // Read wider than int on every word size, so an overflow is seen.
  char *end = nullptr;
  const long long v = strtoll(text, &end, 10);
  // Three kinds of text fail here: text with no digits, where end never moves; text with a tail,
  // such as "20x"; and numbers outside int. With a 32-bit int, 5000000000 fits in v but exceeds
  // INT_MAX, and longer numbers saturate at the limit of long long and fail the same test.
  if (end == text || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *saltlen = static_cast<int>(v);
  // Negative numbers pass, so "-1" is accepted as readily as "32". The lower bound is applied by
  // read_saltlen, to text and integers alike.
  return true;
}

// "pad-mode": the pending padding, checked against the key and the
// operation.
int read_pad_mode(const PROV_RSA_SIG_CTX *ctx, const KRVN_PARAM *p, int *pad_mode) {
  // The mode may come as a number or as a name. Both forms end in the same switch below, so an
  // integer gets no further than the name for the same mode would. A parameter of another type is
  // refused without an error being raised.
  switch (p->data_type) {
    case KRVN_PARAM_INTEGER:
      if (!KRVN_PARAM_get_int(p, pad_mode)) return 0;
      break;
    case KRVN_PARAM_UTF8_STRING: {
      const char *name = nullptr;
      if (!KRVN_PARAM_get_utf8_string_ptr(p, &name)) return 0;
      const NamedValue *found = krvn::prov::find_named(kPadNames, name);
      // An unknown name changes nothing and says so: keeping the old
      // padding would sign with one the caller did not ask for.
      if (found == nullptr) {
        KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE);
        return 0;
      }
      *pad_mode = found->value;
      break;
    }
    default:
      return 0;
  }
  // An RSA-PSS key may be used with PSS padding only, so each of the other signature paddings is
  // refused for it with its own message. A plain RSA key may use any of the four modes in
  // kPadNames, subject to the operation check for PSS.
  const bool pss_key = is_pss_key(ctx->rsa);
  switch (*pad_mode) {
    case RSA_PKCS1_PADDING:
      if (!pss_key) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "PKCS#1 padding not allowed with RSA-PSS");
      return 0;
    case RSA_NO_PADDING:
      if (!pss_key) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "No padding not allowed with RSA-PSS");
      return 0;
    case RSA_X931_PADDING:
      if (!pss_key) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "X.931 padding not allowed with RSA-PSS");
      return 0;
    case RSA_PKCS1_OAEP_PADDING:
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                          "OAEP padding not allowed for signing / verifying");
      return 0;
    case RSA_PKCS1_PSS_PADDING:
      // PSS is tied to the operation as well as to the key: it needs one of these four sign or
      // verify operations, so an operation that recovers the signed data cannot select it.
      // ctx->operation must therefore be set before the parameters are read.
      switch (ctx->operation) {
        case kOpSign:
        case kOpVerify:
        case kOpSignMessage:
        case kOpVerifyMessage:
          return 1;
        default:
          KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE,
                              "PSS padding only allowed for sign and verify operations");
          return 0;
      }
    default:
      KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE);
      return 0;
  }
}

// "saltlen": only under PSS padding, and within the key's restrictions.
int read_saltlen(const PROV_RSA_SIG_CTX *ctx, const KRVN_PARAM *p, int pad_mode, int *saltlen) {
  // The mode tested is the pending one, not ctx->pad_mode. A call that sets "pad-mode" to "pss"
  // and "saltlen" together is accepted, whatever order the two have in the array.
  if (pad_mode != RSA_PKCS1_PSS_PADDING) {
    KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_NOT_SUPPORTED,
                        "PSS saltlen can only be specified if PSS padding has been specified first");
    return 0;
  }
  switch (p->data_type) {
    case KRVN_PARAM_INTEGER:
      if (!KRVN_PARAM_get_int(p, saltlen)) return 0;
      break;
    case KRVN_PARAM_UTF8_STRING: {
      const char *text = nullptr;
      if (!KRVN_PARAM_get_utf8_string_ptr(p, &text)) return 0;
      // Text that is no number is refused rather than read as salt length 0.
      if (!parse_saltlen(text, saltlen)) {
        KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
        return 0;
      }
      break;
    }
    default:
      return 0;
  }
  // RSA_PSS_SALTLEN_AUTO_DIGEST_MAX serves as the lowest value accepted. This applies to
  // unrestricted keys too, which return right after it.
  if (*saltlen < RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    KRVN_RAISE_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH);
    return 0;
  }
  if (!pss_restricted(ctx)) return 1;
  switch (*saltlen) {
    case RSA_PSS_SALTLEN_AUTO:
    case RSA_PSS_SALTLEN_AUTO_DIGEST_MAX:
      if (ctx->operation == kOpVerify || ctx->operation == kOpVerifyMessage) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_SALT_LENGTH,
                          "Cannot use autodetected salt length");
      return 0;
    case RSA_PSS_SALTLEN_DIGEST: {
      // The size is that of the digest the context holds now, because rsa_set_ctx_params sets up a
      // digest named in the same call only after this check. With a minimum of 20 a 32-byte digest
      // passes; with a minimum of 48 it is refused.
      const int size = EVP_MD_get_size(ctx->md);
      if (size >= ctx->min_saltlen) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                          "Should be more than %d, but would be set to match digest size (%d)", ctx->min_saltlen, size);
      return 0;
    }
    case RSA_PSS_SALTLEN_MAX:
      return 1;
    default:
      // An explicit length equal to the minimum is allowed: with a minimum of 32, a salt length of
      // 32 passes and 31 is refused.
      if (*saltlen >= ctx->min_saltlen) return 1;
      KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                          "Should be more than %d, but would be set to %d", ctx->min_saltlen, *saltlen);
      return 0;
  }
}

// A name parameter read in place, with its optional property query.
int read_name(const KRVN_PARAM params[], const char *key, const char *props_key, const char **name,
              const char **props) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  // A missing name is no error: *name stays null, which the caller takes as "not given". The
  // property query is then not looked at, so properties sent without their digest name have no
  // effect.
  if (p == nullptr) return 1;
  if (!KRVN_PARAM_get_utf8_string_ptr(p, name)) return 0;
  // A name as long as the buffer is refused too, since the terminator needs the last byte.
  if (strlen(*name) >= kDigestNameBuffer) {
    KRVN_RAISE_DATA_FOR(kSetCtxParams, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s exceeds name buffer length", *name);
    return 0;
  }
  const KRVN_PARAM *pp = KRVN_PARAM_locate_const(params, props_key);
  return pp == nullptr || (KRVN_PARAM_get_utf8_string_ptr(pp, props) && strlen(*props) <= kPropertiesMax);
}

// Works in two stages. The parameters are first read into locals, where a refusal leaves the
// context untouched; then padding and salt length are stored and the digests set up against them.
// Padding is read before salt length and MGF1 digest, because both are judged by the pending mode.
int rsa_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  // No parameters at all is success with nothing changed, so callers may pass null through.
  if (params == nullptr) return 1;
  int pad_mode = ctx->pad_mode;
  int saltlen = ctx->saltlen;
  const char *mdname = nullptr, *mdprops = nullptr;
  const char *mgf1_mdname = nullptr, *mgf1_mdprops = nullptr;
  if (!read_name(params, kParamDigest, kParamProperties, &mdname, &mdprops)) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kPadMode);
  if (p != nullptr && !read_pad_mode(ctx, p, &pad_mode)) return 0;
  if ((p = KRVN_PARAM_locate_const(params, kSaltlen)) != nullptr && !read_saltlen(ctx, p, pad_mode, &saltlen))
    return 0;
  // The MGF1 digest has a meaning only under PSS, so naming one with another padding fails the
  // call instead of being ignored.
  if (KRVN_PARAM_locate_const(params, kMgf1Digest) != nullptr) {
    if (pad_mode != RSA_PKCS1_PSS_PADDING) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_MGF1_MD);
      return 0;
    }
    if (!read_name(params, kMgf1Digest, kMgf1Properties, &mgf1_mdname, &mgf1_mdprops)) return 0;
  }
  // The digest setups check against the new padding; when they refuse, the
  // context keeps the padding and salt length it had.
  const int old_pad_mode = ctx->pad_mode;
  const int old_saltlen = ctx->saltlen;
  ctx->pad_mode = pad_mode;
  ctx->saltlen = saltlen;
  // PSS cannot work without a digest, so one is supplied when the context has none and the caller
  // names none. A digest already set is kept.
  if (ctx->md == nullptr && mdname == nullptr && pad_mode == RSA_PKCS1_PSS_PADDING) mdname = "SHA1";
  bool ok = mgf1_mdname == nullptr ||
            rsa_setup_mgf1_md(ctx, mgf1_mdname, mgf1_mdprops != nullptr ? mgf1_mdprops : ctx->propq);
  // With a digest named, rsa_setup_md takes it on, using the context's own property query unless
  // the call brought one. Without one, the padding may still have changed, so it is checked
  // against the digest already in place.
  if (ok)
    ok = mdname != nullptr ? rsa_setup_md(ctx, mdname, mdprops != nullptr ? mdprops : ctx->propq)
                           : rsa_check_padding(ctx, nullptr, nullptr, ctx->mdnid);
  if (!ok) {
    ctx->pad_mode = old_pad_mode;
    ctx->saltlen = old_saltlen;
    return 0;
  }
  return 1;
}

// The salt length a PSS identifier names: the special values resolved
// against the key and the digest.
int rsa_pss_compute_saltlen(const PROV_RSA_SIG_CTX *ctx) {
  int saltlen = ctx->saltlen;
  // md_size answers 0 when no digest is set, which the tests below turn into an error wherever the
  // result depends on the digest. An explicit salt length needs no digest here.
  const int mdsize = static_cast<int>(md_size(ctx));
  if (saltlen == RSA_PSS_SALTLEN_DIGEST) {
    if (mdsize <= 0) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST);
      return -1;
    }
    saltlen = mdsize;
  } else if (saltlen == RSA_PSS_SALTLEN_MAX || saltlen == RSA_PSS_SALTLEN_AUTO ||
             saltlen == RSA_PSS_SALTLEN_AUTO_DIGEST_MAX) {
    if (mdsize <= 0) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST);
      return -1;
    }
    const int k = RSA_modulus_bytes(ctx->rsa);
    // Two bytes of the encoded message are not available for hash or salt, hence k - 2. Testing
    // before subtracting gives a modulus too small for the digest an error that points at the key.
    if (k < 3 || k - 2 < mdsize) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY);
      return -1;
    }
    int largest = k - mdsize - 2;
    if ((RSA_modulus_bits(ctx->rsa) & 0x7) == 1) largest--;
    // A 2048-bit key with a 32-byte digest gives largest = 256 - 32 - 2 = 222, and
    // RSA_PSS_SALTLEN_AUTO_DIGEST_MAX lowers that to 32. A 1024-bit key with a 64-byte digest has
    // room for only 62, so there the same setting yields 62.
    saltlen = saltlen == RSA_PSS_SALTLEN_AUTO_DIGEST_MAX && mdsize < largest ? mdsize : largest;
  }
  // Catches a negative value that none of the branches resolved, and also largest falling to -1
  // when the digest fills the space exactly and the odd-bit byte is then taken off.
  if (saltlen < 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  // The minimum is tested again on the resolved length, because read_saltlen lets a value such as
  // RSA_PSS_SALTLEN_MAX through before its size is known. Without restrictions min_saltlen is -1
  // and this never fires.
  if (saltlen < ctx->min_saltlen) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL, "minimum salt length: %d, actual salt length: %d",
                   ctx->min_saltlen, saltlen);
    return -1;
  }
  return saltlen;
}

// The identifier of the padding in use, into the end-first writer.
int rsa_generate_signature_aid(const PROV_RSA_SIG_CTX *ctx, WPACKET *pkt) {
  switch (ctx->pad_mode) {
    case RSA_PKCS1_PADDING: {
      // The writer's result has three outcomes: above 0 is success, -1 is reported as a digest for
      // which no identifier is supported, and anything else as an internal error.
      const int ret = krvn_DER_w_algorithmIdentifier_MDWithRSAEncryption(pkt, -1, ctx->mdnid);
      if (ret > 0) return 1;
      if (ret == -1)
        ERR_raise_data(ERR_LIB_PROV, ERR_R_UNSUPPORTED, "Algorithm ID generation - md NID: %d", ctx->mdnid);
      else
        ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    case RSA_PKCS1_PSS_PADDING: {
      // The identifier must carry a real length, since a special value such as RSA_PSS_SALTLEN_MAX
      // means nothing to its reader. An error has already been raised when this fails.
      const int saltlen = rsa_pss_compute_saltlen(ctx);
      if (saltlen < 0) return 0;
      RSA_PSS_RESTRICTIONS pss{};
      // Defaults go in first and the context's digests and salt length are written over them. The
      // chain stops at the first step that fails, so no identifier is written from a half-filled
      // record.
      if (!krvn_rsa_pss_params_30_set_defaults(&pss) || !krvn_rsa_pss_params_30_set_digest_nid(&pss, ctx->mdnid) ||
          !krvn_rsa_pss_params_30_set_mgf1_digest_nid(&pss, ctx->mgf1_mdnid) ||
          !krvn_rsa_pss_params_30_set_salt_length(&pss, saltlen) ||
          !krvn_DER_w_algorithmIdentifier_RSA_PSS(pkt, -1, RSA_FLAG_TYPE_RSASSAPSS, &pss)) {
        ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
        return 0;
      }
      return 1;
    }
    default:
      // Modes such as RSA_NO_PADDING and RSA_X931_PADDING end here: they can be selected, but have
      // no identifier to report.
      ERR_raise_data(ERR_LIB_PROV, ERR_R_UNSUPPORTED, "Algorithm ID generation - pad mode: %d", ctx->pad_mode);
      return 0;
  }
}

int get_algorithm_id(const PROV_RSA_SIG_CTX *ctx, KRVN_PARAM *p) {
  unsigned char buf[kRsaAlgIdBuffer];
  WPACKET pkt;
  if (!wpacket_init_der(&pkt, buf, sizeof buf)) {
    KRVN_RAISE_FOR(kGetCtxParams, ERR_LIB_PROV, ERR_R_CRYPTO_LIB);
    return 0;
  }
  size_t len = 0;
  // The writer fills buf from its end towards its start, so the finished identifier begins at
  // wpacket_get_curr and not at buf. Length and position are taken only after wpacket_finish has
  // succeeded.
  const int ok = rsa_generate_signature_aid(ctx, &pkt) && wpacket_finish(&pkt) &&
                 wpacket_get_total_written(&pkt, &len) && KRVN_PARAM_set_octet_string(p, wpacket_get_curr(&pkt), len);
  // Reached on success and failure alike, so every writer that was initialised is also cleaned up.
  wpacket_cleanup(&pkt);
  return ok;
}

int get_saltlen(const PROV_RSA_SIG_CTX *ctx, KRVN_PARAM *p) {
  // Reports the setting as stored, not the length it resolves to. An integer request can therefore
  // receive one of the special values, for which a string request gets the word.
  if (p->data_type == KRVN_PARAM_INTEGER) return KRVN_PARAM_set_int(p, ctx->saltlen);
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return 1;
  if (const char *word = krvn::prov::name_of(kSaltNames, ctx->saltlen)) return KRVN_PARAM_set_utf8_string(p, word);
  const int len = BIO_snprintf(static_cast<char *>(p->data), p->data_size, "%d", ctx->saltlen);
  if (len <= 0) return 0;
  // The size counts the characters without the terminator: a salt length of 20 is written as "20"
  // with return_size 2.
  p->return_size = static_cast<size_t>(len);
  return 1;
}

int rsa_get_ctx_params(void *vctx, KRVN_PARAM params[]) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kParamAlgId);
  // The identifier comes first, and failing to build it ends the call. Asking for it under "none"
  // or "x931" padding therefore leaves the other requested parameters unanswered.
  if (p != nullptr && !get_algorithm_id(ctx, p)) return 0;
  if ((p = KRVN_PARAM_locate(params, kPadMode)) != nullptr) {
    const int answered = krvn::prov::answer_named(p, ctx->pad_mode, kPadNames);
    if (answered < 0)
      ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    else if (answered == 0)
      return 0;
  }
  if ((p = KRVN_PARAM_locate(params, kParamDigest)) != nullptr && !KRVN_PARAM_set_utf8_string(p, ctx->mdname)) return 0;
  if ((p = KRVN_PARAM_locate(params, kMgf1Digest)) != nullptr && !KRVN_PARAM_set_utf8_string(p, ctx->mgf1_mdname))
    return 0;
  if ((p = KRVN_PARAM_locate(params, kSaltlen)) != nullptr && !get_saltlen(ctx, p)) return 0;
  return 1;
}

int rsa_sigalg_set_ctx_params(void *vctx, const KRVN_PARAM params[]) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr) return 0;
  if (params == nullptr) return 1;
  // Only verifying a whole message takes its signature as a parameter. Any other operation is
  // refused, even when the array holds no signature; a null array has already returned success
  // above.
  if (ctx->operation != kOpVerifyMessage) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kParamSignature);
  return p == nullptr ? 1 : store_signature(ctx->sig, ctx->siglen, p);
}

// Salt length and padding mode are listed as text, though get_saltlen also answers integer
// requests.
constexpr KRVN_PARAM kGettable[] = {
    param_descr(kParamAlgId, KRVN_PARAM_OCTET_STRING, 0),   param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),   param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kSaltlen, KRVN_PARAM_UTF8_STRING, 0),  param_end(),
};

// The full list, for a context whose digest may still be changed and for a caller that has no
// context yet.
constexpr KRVN_PARAM kSettable[] = {
    param_descr(kParamDigest, KRVN_PARAM_UTF8_STRING, 0),      param_descr(kParamProperties, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),     param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kMgf1Properties, KRVN_PARAM_UTF8_STRING, 0), param_descr(kSaltlen, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

// While a message is hashed its digest is fixed.
constexpr KRVN_PARAM kSettableLocked[] = {
    param_descr(kPadMode, KRVN_PARAM_UTF8_STRING, 0),     param_descr(kMgf1Digest, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kMgf1Properties, KRVN_PARAM_UTF8_STRING, 0), param_descr(kSaltlen, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

constexpr KRVN_PARAM kSigalgSettable[] = {
    param_descr(kParamSignature, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

const KRVN_PARAM *rsa_gettable_ctx_params(void *, void *) { return kGettable; }

const KRVN_PARAM *rsa_settable_ctx_params(void *vctx, void *) {
  const PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  // The list only tells callers what they may set. rsa_set_ctx_params does not consult it and
  // hands a digest name to rsa_setup_md in either state, so a change to one table needs a matching
  // look at the setter.
  return ctx == nullptr || ctx->flag_allow_md ? kSettable : kSettableLocked;
}

const KRVN_PARAM *rsa_sigalg_settable_ctx_params(void *vctx, void *) {
  const PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  // Uses the same condition as rsa_sigalg_set_ctx_params, so the signature is offered exactly when
  // the setter would take it. The two tests have to change together.
  return ctx != nullptr && ctx->operation == kOpVerifyMessage ? kSigalgSettable : nullptr;
}

}  // namespace krvn::prov::rsa_sig
