// RSA signatures of the default provider: the composable algorithm, which
// signs a digest the caller made or hashes the message itself, and the rows
// that fix their digest with PKCS #1 v1.5 padding. The paddings, DigestInfo
// and the private-key operation are the RSA module's; this file chooses
// among them, keeps the order of calls and holds an RSA-PSS key to its
// restrictions.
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

// Made at the modulus size the first time an operation of func needs it.
int setup_tbuf(PROV_RSA_SIG_CTX *ctx, const char *func) {
  // The buffer is kept between operations. It still fits because rsa_signverify_init frees it
  // whenever it takes a new key.
  if (ctx->tbuf != nullptr) return 1;
  const size_t k = modulus_size(ctx);
  // A zero size is refused before the allocation. On failure tbuf stays null, so a later call
  // tries again.
  if (k == 0 || (ctx->tbuf = static_cast<unsigned char *>(KRVN_malloc(k))) == nullptr) {
    KRVN_RAISE_FOR(func, ERR_LIB_PROV, ERR_R_PROV_LIB);
    return 0;
  }
  return 1;
}

// Wipes the buffer but keeps it for the next operation. The length comes from the current key, so
// the buffer must belong to that key.
void clear_tbuf(PROV_RSA_SIG_CTX *ctx) {
  if (ctx->tbuf != nullptr) KORVANE_cleanse(ctx->tbuf, modulus_size(ctx));
}

// Has to run while ctx->rsa is still the key the buffer was made for, since the wipe length is
// read through it. Setting tbuf to null makes setup_tbuf allocate again at the new key's size.
void free_tbuf(PROV_RSA_SIG_CTX *ctx) {
  KRVN_clear_free(ctx->tbuf, modulus_size(ctx));
  ctx->tbuf = nullptr;
}

// The salt fields are set again by every init, but flag_allow_md is not: the inits below only
// lower it, so a context starts out free to choose its digest and keeps that choice once it is
// fixed.
void *rsa_newctx(void *provctx, const char *propq) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *ctx = alloc_ctx<PROV_RSA_SIG_CTX>(provctx, propq);
  if (ctx == nullptr) return nullptr;
  ctx->flag_allow_md = 1;
  ctx->saltlen = RSA_PSS_SALTLEN_AUTO_DIGEST_MAX;
  ctx->min_saltlen = kNoMinSaltlen;
  return ctx;
}

// Answers whether the padding mode can go with a digest about to be set. A null name means that
// digest is not being changed; mdnid belongs to whichever digest is being set, the message's or
// the mask's.
int rsa_check_padding(const PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mgf1_mdname, int mdnid) {
  switch (ctx->pad_mode) {
    case RSA_NO_PADDING:
      // Raw RSA has no place for a digest. The test on mdnid also refuses a mask digest, for which
      // fetch_sign_md passes a null mdname but a positive nid.
      if (mdname != nullptr || mdnid != 0) {
        ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE);
        return 0;
      }
      break;
    case RSA_X931_PADDING:
      // X9.31 ends its block with a one-byte hash identifier, so a digest that has none (-1)
      // cannot be used.
      if (RSA_X931_hash_id(mdnid) == -1) {
        ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_X931_DIGEST);
        return 0;
      }
      break;
    case RSA_PKCS1_PSS_PADDING:
      // Under a restricted key ctx->md and ctx->mgf1_md already hold the digests the key permits,
      // so a new name passes only if it names the same digest again.
      if (pss_restricted(ctx) && ((mdname != nullptr && !EVP_MD_is_a(ctx->md, mdname)) ||
                                  (mgf1_mdname != nullptr && !EVP_MD_is_a(ctx->mgf1_md, mgf1_mdname)))) {
        ERR_raise(ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED);
        return 0;
      }
      break;
    default:
      break;
  }
  return 1;
}

// A digest an RSA signature may name, fetched and held to the padding: as
// the message's digest, which may not be of extendable output, or (mgf1)
// as the mask's. Null with the reason, recorded against func; len is the
// name's length, which fits a name buffer.
EVP_MD *fetch_sign_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops, bool mgf1, int *mdnid,
                      size_t *len, const char *func) {
  // The caller's property query wins over the context's own. The reference fetched here either
  // goes to the caller or is released at the end.
  EVP_MD *md = EVP_MD_fetch(ctx->libctx, mdname, mdprops != nullptr ? mdprops : ctx->propq);
  if (md == nullptr) {
    KRVN_RAISE_DATA_FOR(func, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s could not be fetched", mdname);
    return nullptr;
  }
  *mdnid = krvn_digest_rsa_sign_get_md_nid(md);
  *len = strlen(mdname);
  // The nid is stored even when a refusal follows, so callers may use it only when they get a
  // digest back.
  if (*mdnid <= 0) {
    KRVN_RAISE_DATA_FOR(func, ERR_LIB_PROV, PROV_R_DIGEST_NOT_ALLOWED, "digest=%s", mdname);
  } else if (!mgf1 && (EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0) {
    KRVN_RAISE_FOR(func, ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  } else if (rsa_check_padding(ctx, mgf1 ? nullptr : mdname, mgf1 ? mdname : nullptr, *mdnid)) {
    // A refusal of the padding check is recorded there.
    if (*len < kDigestNameBuffer) return md;
    // The limit is strict to leave room for the terminator: the longest accepted name has
    // kDigestNameBuffer - 1 characters, and callers copy len + 1 bytes.
    KRVN_RAISE_DATA_FOR(func, ERR_LIB_PROV, PROV_R_INVALID_DIGEST, "%s exceeds name buffer length", mdname);
  }
  EVP_MD_free(md);
  return nullptr;
}

// Sets the message's digest and, unless the mask's digest was chosen explicitly, the mask's along
// with it. A null name changes nothing and succeeds; a failed fetch leaves the old digests in
// place.
int rsa_setup_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops) {
  if (mdname == nullptr) return 1;
  int mdnid = 0;
  size_t len = 0;
  EVP_MD *md = fetch_sign_md(ctx, mdname, mdprops, false, &mdnid, &len, __func__);
  if (md == nullptr) return 0;
  // After a digest-sign or fixed-digest init the digest may not be swapped under a running hash,
  // so the request goes to keep_md and the fields below stay as they are.
  if (!ctx->flag_allow_md) return keep_md(ctx, md, mdname, __func__);
  // With SHA-256 set here, the mask uses SHA-256 too. If the mask is then set to SHA-1, a later
  // change of the message's digest to SHA-512 leaves the mask at SHA-1.
  if (!ctx->mgf1_md_set) {
    // Two fields will hold the same digest and each is released separately, so the mask needs a
    // reference of its own.
    if (!EVP_MD_up_ref(md)) {
      EVP_MD_free(md);
      return 0;
    }
    EVP_MD_free(ctx->mgf1_md);
    ctx->mgf1_md = md;
    ctx->mgf1_mdnid = mdnid;
    memcpy(ctx->mgf1_mdname, mdname, len + 1);
  }
  replace_md(ctx, md);
  ctx->mdnid = mdnid;
  memcpy(ctx->mdname, mdname, len + 1);
  return 1;
}

// The mask's digest follows no message, so it may change at any time.
int rsa_setup_mgf1_md(PROV_RSA_SIG_CTX *ctx, const char *mdname, const char *mdprops) {
  int mdnid = 0;
  size_t len = 0;
  // Fetched and checked before anything is changed, so a refused name leaves the former mask
  // digest working.
  EVP_MD *md = fetch_sign_md(ctx, mdname, mdprops, true, &mdnid, &len, __func__);
  if (md == nullptr) return 0;
  memcpy(ctx->mgf1_mdname, mdname, len + 1);
  EVP_MD_free(ctx->mgf1_md);
  ctx->mgf1_md = md;
  ctx->mgf1_mdnid = mdnid;
  // From here on rsa_setup_md no longer makes the mask follow the message's digest.
  ctx->mgf1_md_set = 1;
  return 1;
}

// The common start of every init: it settles the key, resets the order flags and salt limits,
// picks the padding from the key type, and applies the caller's parameters last so that they act
// on these defaults. A null key reuses the one from an earlier init.
int rsa_signverify_init(PROV_RSA_SIG_CTX *ctx, void *vrsa, int (*set)(void *, const KRVN_PARAM[]),
                        const KRVN_PARAM params[], int operation) {
  if (!krvn_prov_is_running() || ctx == nullptr) return 0;
  auto *rsa = static_cast<RSA *>(vrsa);
  if (rsa == nullptr && ctx->rsa == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_NO_KEY_SET);
    return 0;
  }
  // The key the operation will run on is checked, given now or kept.
  int protect = 0;
  // Runs before the context is touched, so a key unfit for the operation leaves the earlier state
  // as it was.
  if (!krvn_rsa_key_op_get_protect(rsa != nullptr ? rsa : ctx->rsa, operation, &protect)) return 0;
  if (rsa != nullptr) {
    // The new reference is taken before the old one is dropped. Passing the key the context
    // already holds therefore cannot free it: its count goes up by one and down by one.
    if (!RSA_add_ref(rsa)) return 0;
    // A work buffer sized for the old key would not fit the new one.
    free_tbuf(ctx);
    RSA_free(ctx->rsa);
    ctx->rsa = rsa;
  }
  // rsa_sign and rsa_verify read this later to tell a message from a ready digest.
  ctx->operation = operation;
  ctx->flag_allow_update = 1;
  ctx->flag_allow_final = 1;
  ctx->flag_allow_oneshot = 1;
  // Set back so that salt limits taken from an earlier RSA-PSS key do not carry over to this one.
  ctx->saltlen = RSA_PSS_SALTLEN_AUTO_DIGEST_MAX;
  ctx->min_saltlen = kNoMinSaltlen;
  switch (RSA_test_flag_bits(ctx->rsa, RSA_FLAG_TYPE_MASK)) {
    case RSA_FLAG_TYPE_RSA:
      ctx->pad_mode = RSA_PKCS1_PADDING;
      break;
    case RSA_FLAG_TYPE_RSASSAPSS:
      ctx->pad_mode = RSA_PKCS1_PSS_PADDING;
      // Comes before the caller's parameters, so that rsa_check_padding can hold any digest named
      // there to the key's restrictions.
      if (!rsa_apply_pss_restrictions(ctx)) return 0;
      break;
    default:
      ERR_raise(ERR_LIB_PROV, PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
      return 0;
  }
  // The setter differs by caller: the composable inits pass rsa_set_ctx_params, the fixed-digest
  // ones rsa_sigalg_set_ctx_params.
  return set(ctx, params);
}

// Refusals record their own reason; a failed RSA operation is left to the
// caller to record.
constexpr int kRefused = -1;

// PKCS #1 v1.5, X9.31 or PSS over a digest of the context's digest: the
// signature's length, 0 for a failed RSA operation, or kRefused.
int sign_digest(PROV_RSA_SIG_CTX *ctx, unsigned char *sig, const unsigned char *tbs, size_t tbslen, size_t k) {
  unsigned int sltmp = 0;
  // MDC2 is signed as a bare OCTET STRING instead of a DigestInfo. That form exists only inside a
  // PKCS #1 v1.5 block, so other paddings are refused.
  if (EVP_MD_is_a(ctx->md, "MDC2")) {
    if (ctx->pad_mode != RSA_PKCS1_PADDING) {
      KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE,
                          "only PKCS#1 padding supported with MDC2");
      return kRefused;
    }
    const int ret = RSA_sign_ASN1_OCTET_STRING(0, tbs, static_cast<unsigned int>(tbslen), sig, &sltmp, ctx->rsa);
    // This call returns a success flag and puts the length in sltmp, unlike
    // RSA_encrypt_with_private_key below, whose return value is itself the length.
    return ret > 0 ? static_cast<int>(sltmp) : 0;
  }
  switch (ctx->pad_mode) {
    case RSA_X931_PADDING: {
      // The block carries the digest plus one identifier byte: a 32-byte digest needs a modulus of
      // at least 33 bytes.
      if (k < tbslen + 1) {
        KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_KEY_SIZE_TOO_SMALL,
                            "RSA key size = %d, expected minimum = %d", static_cast<int>(k),
                            static_cast<int>(tbslen + 1));
        return kRefused;
      }
      if (!setup_tbuf(ctx, kSignDirectly)) return kRefused;
      memcpy(ctx->tbuf, tbs, tbslen);
      // For a 32-byte digest, bytes 0 to 31 are the digest and byte 32 the identifier, and 33
      // bytes go to the RSA call. recover_x931 takes this apart again.
      ctx->tbuf[tbslen] = static_cast<unsigned char>(RSA_X931_hash_id(ctx->mdnid));
      const int ret =
          RSA_encrypt_with_private_key(static_cast<int>(tbslen) + 1, ctx->tbuf, sig, ctx->rsa, RSA_X931_PADDING);
      // The result is already in ret, so the buffer is wiped after a failure as well as after a
      // success.
      clear_tbuf(ctx);
      return ret;
    }
    case RSA_PKCS1_PADDING:
      return RSA_sign(ctx->mdnid, tbs, static_cast<unsigned int>(tbslen), sig, &sltmp, ctx->rsa) > 0
                 ? static_cast<int>(sltmp)
                 : 0;
    case RSA_PKCS1_PSS_PADDING: {
      // A restricted key may demand a minimum salt. The two tests cover the two ways a length can
      // be given: as the digest's size, or as a plain number.
      if (pss_restricted(ctx)) {
        const int mdsize = EVP_MD_get_size(ctx->md);
        // RSA_PSS_SALTLEN_DIGEST is a marker and not a length, so the digest's size is compared in
        // its place. With a minimum of 48, SHA-256 gives only 32 and is refused.
        if (ctx->saltlen == RSA_PSS_SALTLEN_DIGEST && mdsize < ctx->min_saltlen) {
          KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                              "minimum salt length set to %d, but the digest only gives %d", ctx->min_saltlen, mdsize);
          return kRefused;
        }
        // An explicit length is compared directly: 16 under a minimum of 20 is refused. Other
        // markers are negative and go on to the padding code.
        if (ctx->saltlen >= 0 && ctx->saltlen < ctx->min_saltlen) {
          KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_PSS_SALTLEN_TOO_SMALL,
                              "minimum salt length set to %d, but the actual salt length is only set to %d",
                              ctx->min_saltlen, ctx->saltlen);
          return kRefused;
        }
      }
      if (!setup_tbuf(ctx, kSignDirectly)) return kRefused;
      // The padding call takes the length through a pointer. A local copy keeps the context's
      // setting, perhaps a marker, unchanged for the next signature.
      int saltlen = ctx->saltlen;
      int ret = 0;
      // The PSS block fills the whole modulus, so the RSA operation then runs on k bytes without
      // adding padding. If the block cannot be built, ret stays 0 and the caller records the
      // failure.
      if (krvn_rsa_padding_add_PKCS1_PSS_mgf1(ctx->rsa, ctx->tbuf, tbs, ctx->md, ctx->mgf1_md, &saltlen))
        ret = RSA_encrypt_with_private_key(static_cast<int>(k), ctx->tbuf, sig, ctx->rsa, RSA_NO_PADDING);
      clear_tbuf(ctx);
      return ret;
    }
    default:
      KRVN_RAISE_DATA_FOR(kSignDirectly, ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE,
                          "Only X.931, PKCS#1 v1.5 or PSS padding allowed");
      return kRefused;
  }
}

// Signs tbs as it stands, without hashing. With a digest set, tbs must be a value of that digest
// and sign_digest pads it; without one, it goes to the RSA operation under the context's padding
// mode.
int rsa_sign_directly(PROV_RSA_SIG_CTX *ctx, unsigned char *sig, size_t *siglen, size_t sigsize,
                      const unsigned char *tbs, size_t tbslen) {
  const size_t k = modulus_size(ctx);
  // A null sig asks only for the size. It is answered before tbs is looked at, which lets
  // rsa_sign_message_final pass null and 0 for it.
  if (sig == nullptr) {
    *siglen = k;
    return 1;
  }
  // The full modulus size is demanded up front, because the RSA calls write to sig without being
  // told its size. A 2048-bit key needs 256 bytes.
  if (sigsize < k) {
    ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_SIGNATURE_SIZE, "is %zu, should be at least %zu", sigsize, k);
    return 0;
  }
  // The RSA module counts in int; nothing longer is a block it could take.
  if (tbslen > static_cast<size_t>(INT_MAX)) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH);
    return 0;
  }
  int ret;
  if (ctx->md != nullptr) {
    // With SHA-256 set, only 32 bytes are accepted; a whole message passed by mistake is refused
    // here.
    if (tbslen != md_size(ctx)) {
      ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH);
      return 0;
    }
    ret = sign_digest(ctx, sig, tbs, tbslen, k);
    if (ret == kRefused) return 0;
  } else {
    ret = RSA_encrypt_with_private_key(static_cast<int>(tbslen), tbs, sig, ctx->rsa, ctx->pad_mode);
  }
  if (ret <= 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
    return 0;
  }
  *siglen = static_cast<size_t>(ret);
  return 1;
}

// The recovered X9.31 digest, in the work buffer: its length, or 0.
int recover_x931(PROV_RSA_SIG_CTX *ctx, const unsigned char *sig, size_t siglen) {
  if (!setup_tbuf(ctx, kVerifyRecover)) return 0;
  int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, ctx->tbuf, ctx->rsa, RSA_X931_PADDING);
  if (ret <= 0) {
    KRVN_RAISE_FOR(kVerifyRecover, ERR_LIB_PROV, ERR_R_RSA_LIB);
    return 0;
  }
  // Steps back over the identifier byte: 33 recovered bytes give ret = 32, and tbuf[32] is the
  // identifier. Since ret was at least 1, the index cannot become negative.
  ret--;
  if (ctx->tbuf[ret] != RSA_X931_hash_id(ctx->mdnid)) {
    KRVN_RAISE_FOR(kVerifyRecover, ERR_LIB_PROV, PROV_R_ALGORITHM_MISMATCH);
    return 0;
  }
  // The identifier alone does not prove the length, so a block whose digest part is too short or
  // too long is refused too.
  if (static_cast<size_t>(ret) != md_size(ctx)) {
    KRVN_RAISE_DATA_FOR(kVerifyRecover, ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH, "Should be %d, but got %d",
                        static_cast<int>(md_size(ctx)), ret);
    return 0;
  }
  return ret;
}

// Nothing is written into a buffer too small for what would come out.
int output_fits(size_t routsize, size_t needed) {
  if (routsize >= needed) return 1;
  KRVN_RAISE_DATA_FOR(kVerifyRecover, ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, "buffer size is %zu, should be %zu",
                      routsize, needed);
  return 0;
}

// Gives back the data that was signed instead of comparing it. A null rout asks for the largest
// size needed, the modulus size.
int rsa_verify_recover(void *vctx, unsigned char *rout, size_t *routlen, size_t routsize, const unsigned char *sig,
                       size_t siglen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr) return 0;
  if (rout == nullptr) {
    *routlen = modulus_size(ctx);
    return 1;
  }
  // The lengths are cast to int for the RSA calls below, so a larger value must not reach them.
  if (siglen > static_cast<size_t>(INT_MAX)) return 0;
  if (ctx->md == nullptr) {
    // The recovered length is not known beforehand and the RSA call writes straight into rout, so
    // room for a whole modulus is required.
    if (!output_fits(routsize, modulus_size(ctx))) return 0;
    const int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, rout, ctx->rsa, ctx->pad_mode);
    // Only a negative result is a failure here. Zero is accepted and reported as an empty
    // recovered value.
    if (ret < 0) {
      ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
      return 0;
    }
    *routlen = static_cast<size_t>(ret);
    return 1;
  }
  switch (ctx->pad_mode) {
    case RSA_X931_PADDING: {
      const int ret = recover_x931(ctx, sig, siglen);
      if (ret <= 0) return 0;
      // The copy is skipped when the output is the work buffer itself, as memcpy must not be given
      // overlapping areas.
      if (rout != ctx->tbuf) {
        if (routsize < static_cast<size_t>(ret)) {
          ERR_raise_data(ERR_LIB_PROV, PROV_R_OUTPUT_BUFFER_TOO_SMALL, "buffer size is %d, should be %d",
                         static_cast<int>(routsize), ret);
          return 0;
        }
        memcpy(rout, ctx->tbuf, static_cast<size_t>(ret));
      }
      *routlen = static_cast<size_t>(ret);
      return 1;
    }
    case RSA_PKCS1_PADDING: {
      if (!output_fits(routsize, md_size(ctx))) return 0;
      size_t sltmp = 0;
      // Passing no digest and an output buffer instead makes the call hand back the digest found
      // in the signature, with its length in sltmp.
      if (krvn_rsa_verify(ctx->mdnid, nullptr, 0, rout, &sltmp, sig, siglen, ctx->rsa) <= 0) {
        ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
        return 0;
      }
      *routlen = sltmp;
      return 1;
    }
    // PSS lands here because its block holds a salted hash, from which the signed digest cannot be
    // recovered.
    default:
      ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE, "Only X.931 or PKCS#1 v1.5 padding allowed");
      return 0;
  }
}

// Returns 1 only for a match. PKCS #1 v1.5 and PSS are decided inside the RSA module and return
// from their own cases; X9.31 and the route without a digest leave the recovered bytes in tbuf for
// the comparison at the end.
int rsa_verify_directly(PROV_RSA_SIG_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                        size_t tbslen) {
  if (siglen > static_cast<size_t>(INT_MAX) || tbslen > static_cast<size_t>(INT_MAX)) return 0;
  size_t rslen = 0;
  if (ctx->md != nullptr) {
    switch (ctx->pad_mode) {
      case RSA_PKCS1_PADDING:
        if (RSA_verify(ctx->mdnid, tbs, static_cast<unsigned int>(tbslen), sig, static_cast<unsigned int>(siglen),
                       ctx->rsa) <= 0) {
          ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
          return 0;
        }
        return 1;
      case RSA_X931_PADDING: {
        const int ret = recover_x931(ctx, sig, siglen);
        if (ret <= 0) return 0;
        rslen = static_cast<size_t>(ret);
        break;
      }
      case RSA_PKCS1_PSS_PADDING: {
        // The PSS check below is given tbs without a length and relies on it being one digest
        // long, so this must be settled first.
        if (tbslen != md_size(ctx)) {
          ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_DIGEST_LENGTH, "Should be %d, but got %d",
                         static_cast<int>(md_size(ctx)), static_cast<int>(tbslen));
          return 0;
        }
        if (!setup_tbuf(ctx, __func__)) return 0;
        // Without padding removal the result is the whole encoded block, which the PSS check then
        // takes apart.
        if (RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, ctx->tbuf, ctx->rsa, RSA_NO_PADDING) <= 0) {
          ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
          return 0;
        }
        // A copy again, so that verifying does not alter the context's salt setting.
        int saltlen = ctx->saltlen;
        if (krvn_rsa_verify_PKCS1_PSS_mgf1(ctx->rsa, tbs, ctx->md, ctx->mgf1_md, ctx->tbuf, &saltlen) <= 0) {
          ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
          return 0;
        }
        return 1;
      }
      default:
        ERR_raise_data(ERR_LIB_PROV, PROV_R_INVALID_PADDING_MODE, "Only X.931, PKCS#1 v1.5 or PSS padding allowed");
        return 0;
    }
  } else {
    if (!setup_tbuf(ctx, __func__)) return 0;
    const int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, ctx->tbuf, ctx->rsa, ctx->pad_mode);
    if (ret <= 0) {
      ERR_raise(ERR_LIB_PROV, ERR_R_RSA_LIB);
      return 0;
    }
    rslen = static_cast<size_t>(ret);
  }
  // The lengths are compared first, so memcmp never reads past the end of tbs: 32 recovered bytes
  // against a 20-byte tbs fail before any byte is compared.
  return rslen == tbslen && memcmp(tbs, ctx->tbuf, rslen) == 0 ? 1 : 0;
}

// kOpSign means that rsa_sign will be handed a finished digest or a raw block, so no hash context
// is started here.
int rsa_sign_init(void *vctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_signverify_init(as_ctx(vctx), rsa, rsa_set_ctx_params, params, kOpSign);
}

int rsa_verify_init(void *vctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_signverify_init(as_ctx(vctx), rsa, rsa_set_ctx_params, params, kOpVerify);
}

// rsa_verify_recover does not read the stored operation; the value matters for the key check in
// rsa_signverify_init.
int rsa_verify_recover_init(void *vctx, void *rsa, const KRVN_PARAM params[]) {
  return rsa_signverify_init(as_ctx(vctx), rsa, rsa_set_ctx_params, params, kOpVerifyRecover);
}

// Starts a hash-and-sign or hash-and-verify run. The parameters are applied before mdname is
// looked at, so a null mdname keeps whatever digest the context has by then.
int rsa_digest_signverify_init(void *vctx, const char *mdname, void *rsa, const KRVN_PARAM params[],
                               int operation) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!rsa_signverify_init(ctx, rsa, rsa_set_ctx_params, params, operation)) return 0;
  // A digest already set under the same name, in any letter case, is not fetched again. An empty
  // name is sent to rsa_setup_md explicitly, because on a context without a digest it would
  // compare equal to the empty stored name and be skipped.
  if (mdname != nullptr && (mdname[0] == '\0' || KORVANE_strcasecmp(ctx->mdname, mdname) != 0) &&
      !rsa_setup_md(ctx, mdname, ctx->propq))
    return 0;
  // Locked before hashing starts: data fed to one digest could not be finished under another.
  ctx->flag_allow_md = 0;
  return init_mdctx(ctx->mdctx, ctx->md, params);
}

int rsa_digest_sign_init(void *vctx, const char *mdname, void *rsa, const KRVN_PARAM params[]) {
  return rsa_digest_signverify_init(vctx, mdname, rsa, params, kOpSignMessage);
}

int rsa_digest_verify_init(void *vctx, const char *mdname, void *rsa, const KRVN_PARAM params[]) {
  return rsa_digest_signverify_init(vctx, mdname, rsa, params, kOpVerifyMessage);
}

// Init for the rows with a fixed digest. The key type decides pad_mode in rsa_signverify_init, and
// the test below reads it to turn RSA-PSS keys away before the padding is fixed.
int rsa_sigalg_signverify_init(void *vctx, void *rsa, const KRVN_PARAM params[], const char *mdname,
                               int operation) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!rsa_signverify_init(ctx, rsa, rsa_sigalg_set_ctx_params, params, operation)) return 0;
  // The rows fix PKCS #1 v1.5, which an RSA-PSS key never signs with.
  if (ctx->pad_mode == RSA_PKCS1_PSS_PADDING) {
    ERR_raise(ERR_LIB_PROV, PROV_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
    return 0;
  }
  // The digest must be set before flag_allow_md drops to 0, since rsa_setup_md would otherwise not
  // install it.
  if (!rsa_setup_md(ctx, mdname, ctx->propq)) return 0;
  ctx->pad_mode = RSA_PKCS1_PADDING;
  ctx->flag_sigalg = 1;
  ctx->flag_allow_md = 0;
  return init_mdctx(ctx->mdctx, ctx->md, params);
}

// Feeds message data to the hash, for signing and verifying alike. It needs an init that started a
// hash context; after a plain sign or verify init on a new context there is none.
int rsa_signverify_message_update(void *vctx, const unsigned char *data, size_t datalen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (ctx == nullptr || ctx->mdctx == nullptr) return 0;
  if (!ctx->flag_allow_update) {
    ERR_raise(ERR_LIB_PROV, PROV_R_UPDATE_CALL_OUT_OF_ORDER);
    return 0;
  }
  // Once part of a message is hashed, a one-shot call would add its own data to it and sign the
  // mixture, so that way is closed until the next init.
  ctx->flag_allow_oneshot = 0;
  return EVP_DigestUpdate(ctx->mdctx, data, datalen);
}

// The digest is finished before the raw operation runs; once it is, the
// context needs a new init whatever that operation answers.
int finish_digest(PROV_RSA_SIG_CTX *ctx, unsigned char *digest, unsigned int *dlen) {
  // If finishing fails, the flags stay as they were. On success all three ways in are closed,
  // because a finished hash can take no more data.
  if (!EVP_DigestFinal_ex(ctx->mdctx, digest, dlen)) return 0;
  ctx->flag_allow_update = 0;
  ctx->flag_allow_final = 0;
  ctx->flag_allow_oneshot = 0;
  return 1;
}

// Finishes the hash and signs the result. The digest has just the length that rsa_sign_directly
// expects for the context's digest.
int rsa_sign_message_final(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr || ctx->mdctx == nullptr) return 0;
  if (!ctx->flag_allow_final) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FINAL_CALL_OUT_OF_ORDER);
    return 0;
  }
  // A size query must not finish the hash: the caller can ask for the length first and then call
  // again with a buffer.
  if (sig == nullptr) return rsa_sign_directly(ctx, nullptr, siglen, 0, nullptr, 0);
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (!finish_digest(ctx, digest, &dlen)) return 0;
  return rsa_sign_directly(ctx, sig, siglen, sigsize, digest, dlen);
}

// Takes no signature argument: the one to check must already be in the context, placed there by
// rsa_verify or through the parameters.
int rsa_verify_message_final(void *vctx) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr || ctx->mdctx == nullptr) return 0;
  if (!ctx->flag_allow_final) {
    ERR_raise(ERR_LIB_PROV, PROV_R_FINAL_CALL_OUT_OF_ORDER);
    return 0;
  }
  unsigned char digest[kMaxDigest];
  unsigned int dlen = 0;
  if (!finish_digest(ctx, digest, &dlen)) return 0;
  return rsa_verify_directly(ctx, ctx->sig, ctx->siglen, digest, dlen);
}

// One-shot signing. After a message init tbs is the message and is hashed first; after a plain
// init it is signed as it stands, and since no flag changes then, the call may be repeated.
int rsa_sign(void *vctx, unsigned char *sig, size_t *siglen, size_t sigsize, const unsigned char *tbs,
             size_t tbslen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr) return 0;
  if (!ctx->flag_allow_oneshot) {
    ERR_raise(ERR_LIB_PROV, PROV_R_ONESHOT_CALL_OUT_OF_ORDER);
    return 0;
  }
  if (ctx->operation == kOpSignMessage) {
    // When only the size is asked for, nothing is hashed. The one-shot flag stays up and the
    // second call, with a buffer, hashes the message once.
    if (sig != nullptr && !rsa_signverify_message_update(ctx, tbs, tbslen)) return 0;
    return rsa_sign_message_final(ctx, sig, siglen, sigsize);
  }
  return rsa_sign_directly(ctx, sig, siglen, sigsize, tbs, tbslen);
}

int rsa_verify(void *vctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs, size_t tbslen) {
  PROV_RSA_SIG_CTX *ctx = as_ctx(vctx);
  if (!krvn_prov_is_running() || ctx == nullptr || ctx->rsa == nullptr) return 0;
  if (!ctx->flag_allow_oneshot) {
    ERR_raise(ERR_LIB_PROV, PROV_R_ONESHOT_CALL_OUT_OF_ORDER);
    return 0;
  }
  if (ctx->operation == kOpVerifyMessage) {
    // The signature is stored first because rsa_verify_message_final reads it from the context. If
    // it cannot be stored, no data is hashed.
    if (!set_signature(ctx, rsa_sigalg_set_ctx_params, sig, siglen) || !rsa_signverify_message_update(ctx, tbs, tbslen))
      return 0;
    return rsa_verify_message_final(ctx);
  }
  return rsa_verify_directly(ctx, sig, siglen, tbs, tbslen);
}

// Releases the parts particular to RSA and then the context itself, which is wiped and must go
// last. The work buffer goes before the key, as its size is read through the key.
void free_rest(PROV_RSA_SIG_CTX *ctx) {
  KRVN_free(ctx->sig);
  EVP_MD_free(ctx->mgf1_md);
  free_tbuf(ctx);
  RSA_free(ctx->rsa);
  KRVN_clear_free(ctx, sizeof *ctx);
}

void rsa_freectx(void *vctx) { free_ctx(as_ctx(vctx), free_rest); }

// The copy makes its own work buffer when it needs one.
bool own_parts(PROV_RSA_SIG_CTX *dst, const PROV_RSA_SIG_CTX *src) {
  // All four pointers are cleared before any reference is taken, so freeing a half-made copy
  // cannot release what src still owns.
  dst->rsa = nullptr;
  dst->mgf1_md = nullptr;
  dst->tbuf = nullptr;
  dst->sig = nullptr;
  // Stops at the first failure, leaving the later pointers null. The stored signature is copied
  // byte by byte, so either context can replace its own.
  return take_ref(dst->rsa, src->rsa, RSA_add_ref) && take_ref(dst->mgf1_md, src->mgf1_md, EVP_MD_up_ref) &&
         copy_bytes(dst->sig, src->sig, src->siglen);
}

void *rsa_dupctx(void *vctx) {
  const PROV_RSA_SIG_CTX *src = as_ctx(vctx);
  if (!krvn_prov_is_running() || src == nullptr) return nullptr;
  return dup_ctx(src, own_parts, rsa_freectx);
}

using RsaMdParams = MdParams<PROV_RSA_SIG_CTX>;

// Binds the digest's name at compile time: the dispatch table's init functions have no argument
// for it, so each digest gets its own set.
template <const char *Md>
using RsaInits = SigalgInits<rsa_sigalg_signverify_init, Md>;

// Reported by the fixed-digest tables as the key type they work with. It agrees with
// rsa_sigalg_signverify_init, which refuses RSA-PSS keys.
constexpr char kKeyType[] = "RSA";

using RsaComposable = Composable<PROV_RSA_SIG_CTX, rsa_signverify_message_update, rsa_sign_message_final,
                                 rsa_verify_message_final, rsa_sigalg_set_ctx_params>;

}  // namespace krvn::prov::rsa_sig

using namespace krvn::prov::rsa_sig;

extern "C" {

// The composable table. Its digest-sign and digest-verify steps go through RsaComposable, while
// the fixed-digest tables below bind the message functions directly. The zero entry ends the list.
const KRVN_DISPATCH krvn_rsa_signature_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, rsa_newctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, rsa_sign_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, rsa_sign),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, rsa_verify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, rsa_verify),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT, rsa_verify_recover_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER, rsa_verify_recover),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT, rsa_digest_sign_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE, RsaComposable::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL, RsaComposable::sign_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT, rsa_digest_verify_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE, RsaComposable::update),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL, RsaComposable::verify_final),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, rsa_freectx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, rsa_dupctx),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, rsa_get_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, rsa_gettable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, rsa_set_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, rsa_settable_ctx_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS, RsaMdParams::get),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS, RsaMdParams::gettable),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS, RsaMdParams::set),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS, RsaMdParams::settable),
    {0, nullptr},
};

// A fixed-digest row's table: its own inits, everything else shared.
#define RSA_SIGALG_TABLE(name, md)                                                                     \
  const KRVN_DISPATCH name[] = {                                                                       \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_NEWCTX, rsa_newctx),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, RsaInits<md>::sign_init),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, rsa_sign),                                         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_INIT, RsaInits<md>::verify_init),                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY, rsa_verify),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT, RsaInits<md>::verify_recover_init), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER, rsa_verify_recover),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_FREECTX, rsa_freectx),                                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_DUPCTX, rsa_dupctx),                                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS, rsa_get_ctx_params),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_PARAMS, rsa_gettable_ctx_params),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS, rsa_sigalg_set_ctx_params),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS, rsa_sigalg_settable_ctx_params),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES, query_key_types<kKeyType>),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT, RsaInits<md>::sign_message_init),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE, rsa_signverify_message_update),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL, rsa_sign_message_final),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT, RsaInits<md>::verify_message_init), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE, rsa_signverify_message_update),   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL, rsa_verify_message_final),         \
      {0, nullptr},                                                                                    \
  }

// Each row ties an exported table to one digest, and nothing checks that the two names agree. A
// row also signs ready digests through its plain init: here tbs must be the 20 bytes of a
// RIPEMD-160 value.
RSA_SIGALG_TABLE(krvn_rsa_ripemd160_signature_functions, kRipemd160);
RSA_SIGALG_TABLE(krvn_rsa_sha1_signature_functions, kSha1);
RSA_SIGALG_TABLE(krvn_rsa_sha224_signature_functions, kSha224);
RSA_SIGALG_TABLE(krvn_rsa_sha256_signature_functions, kSha256);
RSA_SIGALG_TABLE(krvn_rsa_sha384_signature_functions, kSha384);
RSA_SIGALG_TABLE(krvn_rsa_sha512_signature_functions, kSha512);
// SHA-512/224 is a digest of its own with 28 bytes of output, not a SHA-512 value cut short, so a
// 64-byte tbs is refused by this row.
RSA_SIGALG_TABLE(krvn_rsa_sha512_224_signature_functions, kSha512_224);
RSA_SIGALG_TABLE(krvn_rsa_sha512_256_signature_functions, kSha512_256);
// The SHA-3 rows use the fixed-length members. The extendable-output ones would fail in
// fetch_sign_md at the first init.
RSA_SIGALG_TABLE(krvn_rsa_sha3_224_signature_functions, kSha3_224);
RSA_SIGALG_TABLE(krvn_rsa_sha3_256_signature_functions, kSha3_256);
RSA_SIGALG_TABLE(krvn_rsa_sha3_384_signature_functions, kSha3_384);
RSA_SIGALG_TABLE(krvn_rsa_sha3_512_signature_functions, kSha3_512);
RSA_SIGALG_TABLE(krvn_rsa_sm3_signature_functions, kSm3);

}  // extern "C"
