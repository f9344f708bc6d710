// The numbered and text controls of the RSA and RSA-PSS key-operation
// records. A context bound by an RSA-PSS key's restriction keeps its
// digests and refuses shorter salts; refused settings answer -2, settings
// that fail their check 0.
#include <climits>
#include <cstring>

#include "crypto/rsa/rsa_pmeth_local.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/internal/pmeth_common.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "include/korvane/rsaerr.h"

namespace {

using krvn::rsa_pmeth::data_of;
using krvn::rsa_pmeth::is_pss;
using krvn::rsa_pmeth::is_restricted;
using krvn::rsa_pmeth::nid_of;
using krvn::pmeth::decimal;

// Settings for an RSA key operation arrive here by control number in pkey_rsa_ctrl or by name in
// pkey_rsa_ctrl_str. The text side parses a value and hands it to an EVP setter instead of writing
// the record itself, so the checks live with the numbered controls. Those read and write the
// RSA_PKEY_CTX that hangs on the context, and their order matters: salt length, MGF1 digest, OAEP
// settings and implicit rejection are refused until a fitting padding mode is in place.
constexpr int kNotSupported = -2;
constexpr int kMinKeyBits = 512;

// The digests a PKCS #1 signature or OAEP may name: MD2, MD5, SHA-1,
// MDC2, MD5-SHA1, RIPEMD-160, MD4, SHA-256/384/512/224,
// SHA-512/224, SHA-512/256 and SHA3-224 to SHA3-512.
bool is_allowed_digest(int nid) {
  // These are object numbers as EVP_MD_get_type gives them. The newer families sit in unbroken
  // blocks, so 672 and 1099 pass while 676 and 1100 fail.
  switch (nid) {
    case 3: case 4: case 64: case 95: case 114: case 117: case 257:
      return true;
    default:
      return (nid >= 672 && nid <= 675) || (nid >= 1094 && nid <= 1099);
  }
}

// Decides whether a digest and a padding mode can go together. set_padding passes the stored
// digest with a new mode, set_md a new digest with the stored mode, so the rule holds in either
// order of calls.
bool check_padding_md(const EVP_MD *md, int padding) {
  // No digest suits any mode, even RSA_NO_PADDING; set_padding may fill in a default afterwards.
  if (md == nullptr) return true;
  KRVN_RAISE_RETURN_IF(padding == RSA_NO_PADDING, ERR_LIB_RSA, RSA_R_INVALID_PADDING_MODE, false);
  const int mdnid = EVP_MD_get_type(md);
  if (padding == RSA_X931_PADDING) {
    // X9.31 names the hash by an identifier in its trailer, so a digest without one (-1) cannot be
    // used.
    KRVN_RAISE_RETURN_IF(RSA_X931_hash_id(mdnid) == -1, ERR_LIB_RSA, RSA_R_INVALID_X931_DIGEST, false);
    return true;
  }
  KRVN_RAISE_RETURN_IF(!is_allowed_digest(mdnid), ERR_LIB_RSA, RSA_R_INVALID_DIGEST, false);
  return true;
}

int refuse_padding() { KRVN_RAISE_RETURN(ERR_LIB_RSA, RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE, kNotSupported); }

// The checks all run before the first write, so a refused mode leaves pad_mode and md as they
// were. A mode that does not fit the key or the operation answers -2, a clash with the digest 0.
int set_padding(EVP_PKEY_CTX *ctx, RSA_PKEY_CTX *rctx, int p1) {
  if (p1 < RSA_PKCS1_PADDING || p1 > RSA_PKCS1_PSS_PADDING) return refuse_padding();
  if (!check_padding_md(rctx->md, p1)) return 0;
  if (p1 == RSA_PKCS1_PSS_PADDING) {
    // PSS gives a verdict and no recovered digest, so the context must be one that signs or
    // verifies. The other branch keeps a PSS key from taking any other mode.
    if ((ctx->operation & (EVP_PKEY_OP_SIGN | EVP_PKEY_OP_VERIFY)) == 0) return refuse_padding();
  } else if (is_pss(ctx)) {
    return refuse_padding();
  }
  if (p1 == RSA_PKCS1_OAEP_PADDING && (ctx->operation & KRVN_PKEY_OP_TYPE_CRYPT) == 0) return refuse_padding();
  // Both schemes hash as part of their encoding and need a digest from here on. A digest chosen
  // earlier stays.
  if ((p1 == RSA_PKCS1_PSS_PADDING || p1 == RSA_PKCS1_OAEP_PADDING) && rctx->md == nullptr) rctx->md = EVP_sha1();
  rctx->pad_mode = p1;
  return 1;
}

int set_saltlen(EVP_PKEY_CTX *ctx, RSA_PKEY_CTX *rctx, int p1) {
  if (p1 < RSA_PSS_SALTLEN_MAX) return kNotSupported;
  if (is_restricted(rctx)) {
    // On verification the automatic setting accepts whatever salt length it finds, which would
    // bypass the key's minimum. When signing it means the longest salt that fits, so it is let
    // through.
    KRVN_RAISE_RETURN_IF(p1 == RSA_PSS_SALTLEN_AUTO && ctx->operation == EVP_PKEY_OP_VERIFY, ERR_LIB_RSA,
                         RSA_R_INVALID_PSS_SALTLEN, kNotSupported);
    const int hlen = EVP_MD_get_size(rctx->md);
    KRVN_RAISE_RETURN_IF(hlen <= 0, ERR_LIB_RSA, RSA_R_INVALID_DIGEST_LENGTH, kNotSupported);
    // With a minimum of 32, a length of 20 fails and 32 passes; the digest setting passes with
    // SHA-256 (32 bytes) and fails with SHA-1 (20 bytes). The maximum setting is not compared, as
    // its length depends on the modulus.
    KRVN_RAISE_RETURN_IF((p1 == RSA_PSS_SALTLEN_DIGEST && rctx->min_saltlen > hlen) ||
                             (p1 >= 0 && p1 < rctx->min_saltlen),
                         ERR_LIB_RSA, RSA_R_PSS_SALTLEN_TOO_SMALL, 0);
  }
  rctx->saltlen = p1;
  return 1;
}

// A restricted context takes only the digest it has already.
int set_md(RSA_PKEY_CTX *rctx, const EVP_MD *md) {
  // A null digest passes this check; on an unrestricted context it then clears the stored one.
  if (!check_padding_md(md, rctx->pad_mode)) return 0;
  if (is_restricted(rctx)) {
    // Digests are compared by number, so a different EVP_MD object for the same digest is
    // accepted. Nothing is stored: 1 only says that the request matches.
    KRVN_RAISE_RETURN_IF(nid_of(rctx->md) != nid_of(md), ERR_LIB_RSA, RSA_R_DIGEST_NOT_ALLOWED, 0);
    return 1;
  }
  rctx->md = md;
  return 1;
}

int set_mgf1_md(RSA_PKEY_CTX *rctx, const EVP_MD *md) {
  if (is_restricted(rctx)) {
    KRVN_RAISE_RETURN_IF(nid_of(rctx->mgf1md) != nid_of(md), ERR_LIB_RSA, RSA_R_MGF1_DIGEST_NOT_ALLOWED, 0);
    return 1;
  }
  rctx->mgf1md = md;
  return 1;
}

int set_pubexp(RSA_PKEY_CTX *rctx, BIGNUM *e) {
  // The exponent needs an inverse modulo an even number, so it must be odd, and 1 would leave the
  // message unchanged. 3 and 65537 pass; 0, 1 and 4 do not.
  KRVN_RAISE_RETURN_IF(e == nullptr || BN_is_odd(e) == 0 || BN_is_one(e) != 0, ERR_LIB_RSA, RSA_R_BAD_E_VALUE,
                       kNotSupported);
  // From here the context owns e and releases the one it replaces. After a refusal above, e is
  // still the caller's to free.
  BN_free(rctx->pub_exp);
  rctx->pub_exp = e;
  return 1;
}

// The context keeps a copy: the label reaches this control through the
// parameter bridge as well, which frees its own buffer when the control
// returns, and the public setter frees the caller's.
int set_label(RSA_PKEY_CTX *rctx, int p1, const void *p2) {
  // The old label goes first and both fields are reset, so a failed copy leaves no label rather
  // than a pointer to freed memory. A null pointer or a length of zero or less just clears the
  // label and succeeds.
  KRVN_free(rctx->oaep_label);
  rctx->oaep_label = nullptr;
  rctx->oaep_labellen = 0;
  if (p2 != nullptr && p1 > 0) {
    rctx->oaep_label = static_cast<unsigned char *>(KRVN_memdup(p2, static_cast<size_t>(p1)));
    if (rctx->oaep_label == nullptr) return 0;
    rctx->oaep_labellen = static_cast<size_t>(p1);
  }
  return 1;
}

bool pss_or_oaep(const RSA_PKEY_CTX *rctx) {
  return rctx->pad_mode == RSA_PKCS1_PSS_PADDING || rctx->pad_mode == RSA_PKCS1_OAEP_PADDING;
}

// The controls that need a padding mode first, after its check: -2 with
// the reason when the mode is not the one the control belongs to.
int oaep_ctrl(RSA_PKEY_CTX *rctx, int type, int p1, void *p2) {
  KRVN_RAISE_RETURN_IF(rctx->pad_mode != RSA_PKCS1_OAEP_PADDING, ERR_LIB_RSA, RSA_R_INVALID_PADDING_MODE,
                       kNotSupported);
  switch (type) {
    case EVP_PKEY_CTRL_RSA_OAEP_MD:
      rctx->md = static_cast<const EVP_MD *>(p2);
      return 1;
    case EVP_PKEY_CTRL_GET_RSA_OAEP_MD:
      *static_cast<const EVP_MD **>(p2) = rctx->md;
      return 1;
    case EVP_PKEY_CTRL_RSA_OAEP_LABEL:
      return set_label(rctx, p1, p2);
    default:  // EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL
      KRVN_RAISE_RETURN_IF(p2 == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
      *static_cast<unsigned char **>(p2) = rctx->oaep_label;
      // The pointer handed out is the context's own buffer, good until the label is next replaced,
      // and the return value is its length. With no label set this gives a null pointer and 0.
      return static_cast<int>(rctx->oaep_labellen);
  }
}

int pss_ctrl(EVP_PKEY_CTX *ctx, RSA_PKEY_CTX *rctx, int type, int p1, void *p2) {
  KRVN_RAISE_RETURN_IF(rctx->pad_mode != RSA_PKCS1_PSS_PADDING, ERR_LIB_RSA, RSA_R_INVALID_PSS_SALTLEN,
                       kNotSupported);
  if (type == EVP_PKEY_CTRL_GET_RSA_PSS_SALTLEN) {
    *static_cast<int *>(p2) = rctx->saltlen;
    return 1;
  }
  return set_saltlen(ctx, rctx, p1);
}

int mgf1_ctrl(RSA_PKEY_CTX *rctx, int type, void *p2) {
  KRVN_RAISE_RETURN_IF(!pss_or_oaep(rctx), ERR_LIB_RSA, RSA_R_INVALID_MGF1_MD, kNotSupported);
  // Without a mask digest the main one is reported, which matches the fallback in the PSS encoder
  // and verifier.
  if (type == EVP_PKEY_CTRL_GET_RSA_MGF1_MD) {
    *static_cast<const EVP_MD **>(p2) = rctx->mgf1md != nullptr ? rctx->mgf1md : rctx->md;
    return 1;
  }
  return set_mgf1_md(rctx, static_cast<const EVP_MD *>(p2));
}

int str_padding(EVP_PKEY_CTX *ctx, const char *value) {
  struct Mode {
    const char *name;
    int mode;
  };
  // "oeap" is the spelling older configurations carry.
  static constexpr Mode kModes[] = {{"pkcs1", RSA_PKCS1_PADDING},     {"none", RSA_NO_PADDING},
                                    {"oeap", RSA_PKCS1_OAEP_PADDING}, {"oaep", RSA_PKCS1_OAEP_PADDING},
                                    {"x931", RSA_X931_PADDING},       {"pss", RSA_PKCS1_PSS_PADDING}};
  // Names must match whole and in case: "pss" is found, "PSS" is not.
  for (const Mode &m : kModes)
    if (std::strcmp(value, m.name) == 0) return EVP_PKEY_CTX_set_rsa_pad_mode(ctx, m.mode);
  KRVN_RAISE_RETURN(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE, kNotSupported);
}

int str_saltlen(EVP_PKEY_CTX *ctx, const char *value) {
  int saltlen;
  if (std::strcmp(value, "digest") == 0)
    saltlen = RSA_PSS_SALTLEN_DIGEST;
  else if (std::strcmp(value, "max") == 0)
    saltlen = RSA_PSS_SALTLEN_MAX;
  else if (std::strcmp(value, "auto") == 0)
    saltlen = RSA_PSS_SALTLEN_AUTO;
  else
    saltlen = decimal(value);
  return EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, saltlen);
}

int str_bits(EVP_PKEY_CTX *ctx, const char *value) { return EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, decimal(value)); }

int str_pubexp(EVP_PKEY_CTX *ctx, const char *value) {
  // The number is released when this function returns, which fits a set1 setter; the numbered
  // control in set_pubexp takes its argument over instead.
  krvn::Owned<BIGNUM, BN_free> e;
  if (BN_asc2bn(e.out(), value) == 0) return 0;
  return EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e.get());
}

int str_primes(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_set_rsa_keygen_primes(ctx, decimal(value));
}

int str_mgf1_md(EVP_PKEY_CTX *ctx, const char *value) {
  // The keygen variant below sends the same control number. The operation mask alone ties this
  // name to operations other than generation and that one to key generation.
  return EVP_PKEY_CTX_md(ctx, KRVN_PKEY_OP_TYPE_NOGEN, EVP_PKEY_CTRL_RSA_MGF1_MD, value);
}

int str_keygen_mgf1_md(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_MGF1_MD, value);
}

int str_keygen_md(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_md(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_MD, value);
}

int str_keygen_saltlen(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_set_rsa_pss_keygen_saltlen(ctx, decimal(value));
}

int str_oaep_md(EVP_PKEY_CTX *ctx, const char *value) {
  return EVP_PKEY_CTX_md(ctx, KRVN_PKEY_OP_TYPE_CRYPT, EVP_PKEY_CTRL_RSA_OAEP_MD, value);
}

int str_oaep_label(EVP_PKEY_CTX *ctx, const char *value) {
  long len = 0;
  // The text is hex, so "6b6579" becomes the three bytes of "key".
  unsigned char *label = KORVANE_hexstr2buf(value, &len);
  if (label == nullptr) return 0;
  // The decoder reports a long, but the setter and the control carry the length as an int.
  if (len > INT_MAX) {
    KRVN_free(label);
    return 0;
  }
  const int ret = EVP_PKEY_CTX_set0_rsa_oaep_label(ctx, label, static_cast<int>(len));
  // A set0 setter takes the buffer over only when it succeeds, so after a failure it must be freed
  // here.
  if (ret <= 0) KRVN_free(label);
  return ret;
}

// The key-generation restrictions of PSS keys are no other key's: on an
// RSA context they are controls the record does not take.
template <int (*Apply)(EVP_PKEY_CTX *, const char *)>
int pss_only(EVP_PKEY_CTX *ctx, const char *value) {
  // Apply is a template argument, so each instance is a plain function that fits the table. On an
  // RSA context the value is not even parsed.
  return is_pss(ctx) ? Apply(ctx, value) : kNotSupported;
}

// Tried in this order.
constexpr krvn::pmeth::TextControl kTextControls[] = {
    {"rsa_padding_mode", str_padding},
    {"rsa_pss_saltlen", str_saltlen},
    {"rsa_keygen_bits", str_bits},
    {"rsa_keygen_pubexp", str_pubexp},
    {"rsa_keygen_primes", str_primes},
    {"rsa_mgf1_md", str_mgf1_md},
    {"rsa_pss_keygen_mgf1_md", pss_only<str_keygen_mgf1_md>},
    {"rsa_pss_keygen_md", pss_only<str_keygen_md>},
    {"rsa_pss_keygen_saltlen", pss_only<str_keygen_saltlen>},
    {"rsa_oaep_md", str_oaep_md},
    {"rsa_oaep_label", str_oaep_label},
};

}  // namespace

extern "C" {

// Getters write through p2, which must point to a variable of the type it is cast to. Settings
// answer 1 when taken; the label getter is the exception, as it answers a length.
int pkey_rsa_ctrl(EVP_PKEY_CTX *ctx, int type, int p1, void *p2) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_RSA_PADDING:
      return set_padding(ctx, rctx, p1);
    case EVP_PKEY_CTRL_GET_RSA_PADDING:
      *static_cast<int *>(p2) = rctx->pad_mode;
      return 1;
    case EVP_PKEY_CTRL_RSA_PSS_SALTLEN:
    case EVP_PKEY_CTRL_GET_RSA_PSS_SALTLEN:
      return pss_ctrl(ctx, rctx, type, p1, p2);
    case EVP_PKEY_CTRL_RSA_KEYGEN_BITS:
      KRVN_RAISE_RETURN_IF(p1 < kMinKeyBits, ERR_LIB_RSA, RSA_R_KEY_SIZE_TOO_SMALL, kNotSupported);
      rctx->nbits = p1;
      return 1;
    case EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP:
      return set_pubexp(rctx, static_cast<BIGNUM *>(p2));
    case EVP_PKEY_CTRL_RSA_OAEP_MD:
    case EVP_PKEY_CTRL_GET_RSA_OAEP_MD:
    case EVP_PKEY_CTRL_RSA_OAEP_LABEL:
    case EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL:
      return oaep_ctrl(rctx, type, p1, p2);
    case EVP_PKEY_CTRL_RSA_IMPLICIT_REJECTION:
      // Implicit rejection belongs to PKCS #1 v1.5 decryption, where bad padding yields a
      // substitute message instead of an error.
      KRVN_RAISE_RETURN_IF(rctx->pad_mode != RSA_PKCS1_PADDING, ERR_LIB_RSA, RSA_R_INVALID_PADDING_MODE,
                           kNotSupported);
      rctx->implicit_rejection = p1;
      return 1;
    case EVP_PKEY_CTRL_RSA_MGF1_MD:
    case EVP_PKEY_CTRL_GET_RSA_MGF1_MD:
      return mgf1_ctrl(rctx, type, p2);
    case EVP_PKEY_CTRL_MD:
      return set_md(rctx, static_cast<const EVP_MD *>(p2));
    case EVP_PKEY_CTRL_GET_MD:
      *static_cast<const EVP_MD **>(p2) = rctx->md;
      return 1;
    case EVP_PKEY_CTRL_RSA_KEYGEN_PRIMES:
      // The count includes p and q, so 2 is ordinary RSA and 3 means one extra prime.
      KRVN_RAISE_RETURN_IF(p1 < 2 || p1 > RSA_MAX_PRIME_NUM, ERR_LIB_RSA, RSA_R_KEY_PRIME_NUM_INVALID,
                           kNotSupported);
      rctx->primes = p1;
      return 1;
    case EVP_PKEY_CTRL_PEER_KEY:
      KRVN_RAISE_RETURN(ERR_LIB_RSA, RSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, kNotSupported);
    case EVP_PKEY_CTRL_PKCS7_ENCRYPT:
    case EVP_PKEY_CTRL_PKCS7_DECRYPT:
    case EVP_PKEY_CTRL_CMS_ENCRYPT:
    case EVP_PKEY_CTRL_CMS_DECRYPT:
      // An RSA-PSS key is for signatures only, so enveloping is refused. For plain RSA nothing
      // needs setting up, and 1 lets the caller go on.
      KRVN_RAISE_RETURN_IF(is_pss(ctx), ERR_LIB_RSA, RSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, kNotSupported);
      return 1;
    case EVP_PKEY_CTRL_PKCS7_SIGN:
    case EVP_PKEY_CTRL_DIGESTINIT:
    case EVP_PKEY_CTRL_CMS_SIGN:
      return 1;
    default:
      return kNotSupported;
  }
}

int pkey_rsa_ctrl_str(EVP_PKEY_CTX *ctx, const char *type, const char *value) {
  // The handlers pass the value straight to strcmp and the parsers, so a missing one has to stop
  // here.
  KRVN_RAISE_RETURN_IF(value == nullptr, ERR_LIB_RSA, RSA_R_VALUE_MISSING, 0);
  return krvn::pmeth::apply_text_control(kTextControls, ctx, type, value);
}

}  // extern "C"
