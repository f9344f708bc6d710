// The RSA and RSA-PSS key-operation records: a key context's settings with
// their life cycle, key generation, and signing, verification, recovery,
// encryption and decryption run directly on the key's RSA methods. The
// records ask the caller for automatic output lengths, so every output
// buffer here holds at least the modulus size.
#include <climits>
#include <cstring>

#include "crypto/rsa/rsa_pmeth_local.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/owned.h"
#include "include/internal/pmeth_common.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/rsa_pmeth.h"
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

constexpr int kDefaultBits = 2048;
constexpr int kDefaultPrimes = 2;
constexpr BN_ULONG kDefaultPubexp = 65537;
constexpr int kNidMdc2 = 95;

// The caller does not own the result and must not free it. It may be null, which each operation
// tests before using it.
RSA *key_of(const EVP_PKEY_CTX *ctx) { return evp_pkey_get0_RSA_int(ctx->pkey); }

// The RSA module counts in int; a longer input is no input it could take.
bool fits_int(size_t n) { return n <= static_cast<size_t>(INT_MAX); }

// The work buffer, made at the modulus size the first time it is needed.
bool setup_tbuf(RSA_PKEY_CTX *rctx, RSA *rsa) {
  // The buffer is kept for the context's later operations and freed in pkey_rsa_cleanup. Its
  // length is set only once the allocation has succeeded, so the two fields agree.
  if (rctx->tbuf != nullptr) return true;
  const int size = RSA_modulus_bytes(rsa);
  if (size <= 0) return false;
  rctx->tbuf = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(size)));
  if (rctx->tbuf == nullptr) return false;
  rctx->tbuf_len = static_cast<size_t>(size);
  return true;
}

// A digest's size, or 0 with the reason when the digest has none or the
// data is not a digest of it.
bool digest_fits(const EVP_MD *md, size_t tbslen) {
  const int size = EVP_MD_get_size(md);
  KRVN_RAISE_RETURN_IF(size <= 0 || tbslen != static_cast<size_t>(size), ERR_LIB_RSA, RSA_R_INVALID_DIGEST_LENGTH,
                       false);
  return true;
}

// The record starts zeroed, so a null pub_exp, digest, label or work buffer means not chosen or
// not made yet.
int pkey_rsa_init(EVP_PKEY_CTX *ctx) {
  auto *rctx = static_cast<RSA_PKEY_CTX *>(KRVN_zalloc(sizeof(RSA_PKEY_CTX)));
  if (rctx == nullptr) return 0;
  rctx->nbits = kDefaultBits;
  rctx->primes = kDefaultPrimes;
  rctx->pad_mode = is_pss(ctx) ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING;
  // set_pss_params also reads this value as no salt length having been chosen.
  rctx->saltlen = RSA_PSS_SALTLEN_AUTO;
  // No minimum applies until pkey_pss_init puts the key's own here.
  rctx->min_saltlen = -1;
  rctx->implicit_rejection = 1;
  ctx->data = rctx;
  krvn::pmeth::bind_keygen_info(ctx, rctx->gentmp);
  return 1;
}

int pkey_rsa_copy(EVP_PKEY_CTX *dst, const EVP_PKEY_CTX *src) {
  // This gives dst a record of its own. The work buffer is not copied, as setup_tbuf makes one on
  // first use. After an early return below, the partly filled record stays in dst->data.
  if (pkey_rsa_init(dst) == 0) return 0;
  const RSA_PKEY_CTX *sctx = data_of(src);
  RSA_PKEY_CTX *dctx = data_of(dst);
  dctx->nbits = sctx->nbits;
  // Each context frees its own exponent in cleanup, so sharing the pointer would free it twice.
  // The digest pointers below can be shared because cleanup leaves them alone.
  if (sctx->pub_exp != nullptr && (dctx->pub_exp = BN_dup(sctx->pub_exp)) == nullptr) return 0;
  dctx->primes = sctx->primes;
  dctx->pad_mode = sctx->pad_mode;
  dctx->md = sctx->md;
  dctx->mgf1md = sctx->mgf1md;
  dctx->saltlen = sctx->saltlen;
  // A copy of a restricted context stays bound by the key's restriction.
  dctx->min_saltlen = sctx->min_saltlen;
  dctx->implicit_rejection = sctx->implicit_rejection;
  if (sctx->oaep_label != nullptr) {
    dctx->oaep_label = static_cast<unsigned char *>(KRVN_memdup(sctx->oaep_label, sctx->oaep_labellen));
    if (dctx->oaep_label == nullptr) return 0;
    dctx->oaep_labellen = sctx->oaep_labellen;
  }
  return 1;
}

void pkey_rsa_cleanup(EVP_PKEY_CTX *ctx) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  if (rctx == nullptr) return;
  BN_free(rctx->pub_exp);
  // The buffer may hold a decrypted OAEP block, so it is wiped as it is freed.
  KRVN_clear_free(rctx->tbuf, rctx->tbuf_len);
  KRVN_free(rctx->oaep_label);
  KRVN_free(rctx);
  ctx->data = nullptr;
}

// The key's PSS parameters, for an RSA-PSS generation that was given any.
bool set_pss_params(const EVP_PKEY_CTX *ctx, RSA *rsa) {
  const RSA_PKEY_CTX *rctx = data_of(ctx);
  if (!is_pss(ctx)) return true;
  // With none of these settings chosen, the generated key carries no restriction; a single one is
  // enough to create the parameters.
  if (rctx->md == nullptr && rctx->mgf1md == nullptr && rctx->saltlen == RSA_PSS_SALTLEN_AUTO) return true;
  // A digest chosen without a salt length gives a minimum of 0, since the AUTO marker is not a
  // length to store.
  RSA_PSS_PARAMS *pss = krvn_rsa_pss_params_create(
      rctx->md, rctx->mgf1md, rctx->saltlen == RSA_PSS_SALTLEN_AUTO ? 0 : rctx->saltlen);
  if (pss == nullptr) return false;
  return krvn_rsa_set0_pss_params(rsa, pss) != 0;
}

int pkey_rsa_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  // The default exponent is stored in the context, so later generations reuse it and cleanup frees
  // it.
  if (rctx->pub_exp == nullptr) {
    krvn::Owned<BIGNUM, BN_free> e(BN_new());
    if (!e || BN_set_word(e.get(), kDefaultPubexp) == 0) return 0;
    rctx->pub_exp = e.release();
  }
  krvn::Owned<RSA, RSA_free> rsa(RSA_new());
  if (!rsa) return 0;
  krvn::pmeth::Gencb cb;
  if (!krvn::pmeth::progress_of(ctx, cb)) return 0;
  const int ret = rsa_multiprime_keygen(rsa.get(), rctx->nbits, rctx->primes, rctx->pub_exp, cb.get());
  if (ret <= 0) return ret;
  if (!set_pss_params(ctx, rsa.get())) return 0;
  // The key object takes the key only when the assignment succeeds.
  if (EVP_PKEY_assign(pkey, ctx->pmeth->pkey_id, rsa.get()) == 0) return 0;
  // Without the release, the holder's destructor would free the key that pkey now has.
  rsa.release();
  return ret;
}

// An RSA-PSS key's restriction becomes the context's starting settings,
// so that its controls can hold every later choice to it.
int pkey_pss_init(EVP_PKEY_CTX *ctx) {
  if (!is_pss(ctx)) return 0;
  RSA *rsa = key_of(ctx);
  if (rsa == nullptr) return 0;
  const RSA_PSS_PARAMS *pss = RSA_get0_pss_params(rsa);
  // A key without parameters is accepted as it is, and the context keeps the settings it already
  // has.
  if (pss == nullptr) return 1;
  const EVP_MD *md = nullptr;
  const EVP_MD *mgf1md = nullptr;
  int min_saltlen = 0;
  if (krvn_rsa_pss_get_param(pss, &md, &mgf1md, &min_saltlen) == 0) return 0;
  const int hlen = EVP_MD_get_size(md);
  KRVN_RAISE_RETURN_IF(hlen <= 0, ERR_LIB_RSA, RSA_R_INVALID_DIGEST_LENGTH, 0);
  int max_saltlen = RSA_modulus_bytes(rsa) - hlen;
  // The PSS block covers one bit less than the modulus. At 2049 bits that is 2048 bits, or 256
  // bytes, while the modulus takes 257, so a 32-byte digest gives 257 - 32 - 1 = 224 here.
  if ((RSA_modulus_bits(rsa) & 0x7) == 1) max_saltlen--;
  KRVN_RAISE_RETURN_IF(min_saltlen > max_saltlen, ERR_LIB_RSA, RSA_R_INVALID_SALT_LENGTH, 0);
  RSA_PKEY_CTX *rctx = data_of(ctx);
  rctx->md = md;
  rctx->mgf1md = mgf1md;
  // The key's minimum becomes the chosen salt length as well as the floor. Nothing is written to
  // the context until the checks above have passed.
  rctx->saltlen = min_saltlen;
  rctx->min_saltlen = min_saltlen;
  return 1;
}

// Signing over a digest, by padding mode; the signature's length or a
// result of 0 or below.
int sign_digest(RSA_PKEY_CTX *rctx, RSA *rsa, unsigned char *sig, const unsigned char *tbs, size_t tbslen) {
  const int mdnid = EVP_MD_get_type(rctx->md);
  const auto mlen = static_cast<unsigned int>(tbslen);
  unsigned int sltmp = 0;
  // An MDC2 digest is signed as an ASN.1 octet string, and only with PKCS #1 v1.5 padding; another
  // mode is refused.
  if (mdnid == kNidMdc2) {
    if (rctx->pad_mode != RSA_PKCS1_PADDING) return -1;
    const int ret = RSA_sign_ASN1_OCTET_STRING(0, tbs, mlen, sig, &sltmp, rsa);
    return ret <= 0 ? ret : static_cast<int>(sltmp);
  }
  switch (rctx->pad_mode) {
    case RSA_X931_PADDING: {
      // The digest is followed by a one-byte id, so a 32-byte digest needs 33 bytes. As the work
      // buffer has the modulus size, this test also keeps the copy and the id inside it.
      KRVN_RAISE_RETURN_IF(static_cast<size_t>(RSA_modulus_bytes(rsa)) < tbslen + 1, ERR_LIB_RSA,
                           RSA_R_KEY_SIZE_TOO_SMALL, -1);
      KRVN_RAISE_RETURN_IF(!setup_tbuf(rctx, rsa), ERR_LIB_RSA, ERR_R_RSA_LIB, -1);
      std::memcpy(rctx->tbuf, tbs, tbslen);
      rctx->tbuf[tbslen] = static_cast<unsigned char>(RSA_X931_hash_id(mdnid));
      return RSA_encrypt_with_private_key(static_cast<int>(tbslen) + 1, rctx->tbuf, sig, rsa, RSA_X931_PADDING);
    }
    case RSA_PKCS1_PADDING: {
      const int ret = RSA_sign(mdnid, tbs, mlen, sig, &sltmp, rsa);
      return ret <= 0 ? ret : static_cast<int>(sltmp);
    }
    case RSA_PKCS1_PSS_PADDING:
      if (!setup_tbuf(rctx, rsa)) return -1;
      // The PSS block is built at the full modulus size, so the private operation that follows
      // must add no padding of its own.
      if (RSA_padding_add_PKCS1_PSS_mgf1(rsa, rctx->tbuf, tbs, rctx->md, rctx->mgf1md, rctx->saltlen) == 0)
        return -1;
      return RSA_encrypt_with_private_key(RSA_modulus_bytes(rsa), rctx->tbuf, sig, rsa, RSA_NO_PADDING);
    default:
      return -1;
  }
}

int pkey_rsa_sign(EVP_PKEY_CTX *ctx, unsigned char *sig, size_t *siglen, const unsigned char *tbs, size_t tbslen) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  RSA *rsa = key_of(ctx);
  if (rsa == nullptr || !fits_int(tbslen)) return -1;
  int ret;
  if (rctx->md != nullptr) {
    if (!digest_fits(rctx->md, tbslen)) return -1;
    ret = sign_digest(rctx, rsa, sig, tbs, tbslen);
  } else {
    // With no digest set, the input goes in as it is under the context's padding mode, and its
    // length is not tied to any digest.
    ret = RSA_encrypt_with_private_key(static_cast<int>(tbslen), tbs, sig, rsa, rctx->pad_mode);
  }
  if (ret <= 0) return ret < 0 ? ret : 0;
  *siglen = static_cast<size_t>(ret);
  return 1;
}

// An X9.31 signature's digest, recovered into the work buffer: its length,
// or 0 when the block names another digest or has the wrong size.
int recover_x931(RSA_PKEY_CTX *rctx, RSA *rsa, const unsigned char *sig, size_t siglen) {
  if (!setup_tbuf(rctx, rsa)) return -1;
  int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, rctx->tbuf, rsa, RSA_X931_PADDING);
  // A failure and an empty result both become 0, and the decrement below cannot go under zero.
  if (ret < 1) return 0;
  // The recovered bytes are the digest and then its id. For a 32-byte digest ret is 33, drops to
  // 32, and tbuf[32] is the id.
  ret--;
  KRVN_RAISE_RETURN_IF(rctx->tbuf[ret] != RSA_X931_hash_id(EVP_MD_get_type(rctx->md)), ERR_LIB_RSA,
                       RSA_R_ALGORITHM_MISMATCH, 0);
  KRVN_RAISE_RETURN_IF(ret != EVP_MD_get_size(rctx->md), ERR_LIB_RSA, RSA_R_INVALID_DIGEST_LENGTH, 0);
  return ret;
}

int pkey_rsa_verifyrecover(EVP_PKEY_CTX *ctx, unsigned char *rout, size_t *routlen, const unsigned char *sig,
                           size_t siglen) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  RSA *rsa = key_of(ctx);
  if (rsa == nullptr || !fits_int(siglen)) return -1;
  int ret;
  if (rctx->md == nullptr) {
    ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, rout, rsa, rctx->pad_mode);
    // Only a negative result fails here; a result of 0 is reported as an empty recovery.
    if (ret < 0) return ret;
  } else if (rctx->pad_mode == RSA_X931_PADDING) {
    ret = recover_x931(rctx, rsa, sig, siglen);
    if (ret <= 0) return ret;
    // With a null rout only the length is reported.
    if (rout != nullptr) std::memcpy(rout, rctx->tbuf, static_cast<size_t>(ret));
  } else if (rctx->pad_mode == RSA_PKCS1_PADDING) {
    size_t sltmp = 0;
    if (krvn_rsa_verify(EVP_MD_get_type(rctx->md), nullptr, 0, rout, &sltmp, sig, siglen, rsa) <= 0) return 0;
    ret = static_cast<int>(sltmp);
  } else {
    return -1;
  }
  *routlen = static_cast<size_t>(ret);
  return 1;
}

int pkey_rsa_verify(EVP_PKEY_CTX *ctx, const unsigned char *sig, size_t siglen, const unsigned char *tbs,
                    size_t tbslen) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  RSA *rsa = key_of(ctx);
  if (rsa == nullptr || !fits_int(siglen) || !fits_int(tbslen)) return -1;
  size_t rslen = 0;
  if (rctx->md != nullptr) {
    if (rctx->pad_mode == RSA_PKCS1_PADDING)
      return RSA_verify(EVP_MD_get_type(rctx->md), tbs, static_cast<unsigned int>(tbslen), sig,
                        static_cast<unsigned int>(siglen), rsa);
    if (!digest_fits(rctx->md, tbslen)) return -1;
    if (rctx->pad_mode == RSA_X931_PADDING) {
      const int ret = recover_x931(rctx, rsa, sig, siglen);
      if (ret <= 0) return 0;
      rslen = static_cast<size_t>(ret);
    } else if (rctx->pad_mode == RSA_PKCS1_PSS_PADDING) {
      if (!setup_tbuf(rctx, rsa)) return -1;
      // The raw public operation leaves the PSS block in the work buffer. It is not the digest
      // itself, so it needs the PSS check instead of the comparison at the end.
      if (RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, rctx->tbuf, rsa, RSA_NO_PADDING) <= 0) return 0;
      return RSA_verify_PKCS1_PSS_mgf1(rsa, tbs, rctx->md, rctx->mgf1md, rctx->tbuf, rctx->saltlen) > 0 ? 1 : 0;
    } else {
      return -1;
    }
  } else {
    if (!setup_tbuf(rctx, rsa)) return -1;
    const int ret = RSA_decrypt_with_public_key(static_cast<int>(siglen), sig, rctx->tbuf, rsa, rctx->pad_mode);
    if (ret <= 0) return 0;
    rslen = static_cast<size_t>(ret);
  }
  // The X9.31 path and the path without a digest both leave their content in the work buffer.
  // Lengths are compared first, so memcmp does not read past the shorter side.
  return rslen == tbslen && std::memcmp(tbs, rctx->tbuf, rslen) == 0 ? 1 : 0;
}

int pkey_rsa_encrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  RSA *rsa = key_of(ctx);
  if (rsa == nullptr || !fits_int(inlen)) return -1;
  int ret;
  if (rctx->pad_mode == RSA_PKCS1_OAEP_PADDING) {
    const int klen = RSA_modulus_bytes(rsa);
    if (!setup_tbuf(rctx, rsa)) return -1;
    // OAEP padding is done here because the context carries a label and two digests, which
    // RSA_encrypt_with_public_key has no arguments for. The finished block fills the modulus and
    // is then encrypted without further padding.
    if (RSA_padding_add_PKCS1_OAEP_mgf1(rctx->tbuf, klen, in, static_cast<int>(inlen), rctx->oaep_label,
                                        static_cast<int>(rctx->oaep_labellen), rctx->md, rctx->mgf1md) == 0)
      return -1;
    ret = RSA_encrypt_with_public_key(klen, rctx->tbuf, out, rsa, RSA_NO_PADDING);
  } else {
    ret = RSA_encrypt_with_public_key(static_cast<int>(inlen), in, out, rsa, rctx->pad_mode);
  }
  if (ret < 0) return ret;
  *outlen = static_cast<size_t>(ret);
  return 1;
}

// Whether the block was good is secret until the caller sees the result,
// so the length and the answer are chosen without a branch on it.
int pkey_rsa_decrypt(EVP_PKEY_CTX *ctx, unsigned char *out, size_t *outlen, const unsigned char *in, size_t inlen) {
  RSA_PKEY_CTX *rctx = data_of(ctx);
  RSA *rsa = key_of(ctx);
  if (rsa == nullptr || !fits_int(inlen)) return -1;
  int ret;
  if (rctx->pad_mode == RSA_PKCS1_OAEP_PADDING) {
    if (!setup_tbuf(rctx, rsa)) return -1;
    ret = RSA_decrypt_with_private_key(static_cast<int>(inlen), in, rctx->tbuf, rsa, RSA_NO_PADDING);
    // This early return depends only on the raw private operation, before any padding has been
    // looked at.
    if (ret <= 0) return ret;
    // The one length serves as output size, input length and block length, so out must have room
    // for that many bytes.
    ret = RSA_padding_check_PKCS1_OAEP_mgf1(out, ret, rctx->tbuf, ret, ret, rctx->oaep_label,
                                            static_cast<int>(rctx->oaep_labellen), rctx->md, rctx->mgf1md);
  } else {
    // Under implicit rejection a bad block is answered with a substitute message; a setting of 0
    // swaps in the mode that reports the failure. Other padding modes pass through unchanged.
    const int pad = rctx->pad_mode == RSA_PKCS1_PADDING && rctx->implicit_rejection == 0
                        ? RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING
                        : rctx->pad_mode;
    ret = RSA_decrypt_with_private_key(static_cast<int>(inlen), in, out, rsa, pad);
  }
  const auto uret = static_cast<uint32_t>(ret);
  // The sign of ret becomes a mask. A ret of 48 sets *outlen to 48 and returns 1; a ret of -1
  // leaves *outlen alone and returns -1. A ret of 0 is an empty message and counts as success.
  const uint32_t failed = krvn::ct::msb<uint32_t>(uret);
  // The mask is rebuilt at the width of size_t, because widening the 32-bit one would leave the
  // upper half clear on a 64-bit platform.
  const size_t failed_s = static_cast<size_t>(0) - static_cast<size_t>(failed & 1u);
  *outlen = krvn::ct::select<size_t>(failed_s, *outlen, static_cast<size_t>(uret));
  return krvn::ct::select_int(failed, ret, 1);
}

// The record is built at compile time, and an operation not assigned here stays null.
constexpr EVP_PKEY_METHOD kRsaMethod = [] {
  EVP_PKEY_METHOD m{};
  m.pkey_id = EVP_PKEY_RSA;
  m.flags = EVP_PKEY_FLAG_AUTOARGLEN;
  m.init = pkey_rsa_init;
  m.copy = pkey_rsa_copy;
  m.cleanup = pkey_rsa_cleanup;
  m.keygen = pkey_rsa_keygen;
  m.sign = pkey_rsa_sign;
  m.verify = pkey_rsa_verify;
  m.verify_recover = pkey_rsa_verifyrecover;
  m.encrypt = pkey_rsa_encrypt;
  m.decrypt = pkey_rsa_decrypt;
  m.ctrl = pkey_rsa_ctrl;
  m.ctrl_str = pkey_rsa_ctrl_str;
  return m;
}();

// RSA-PSS keys only sign and verify, from their restriction onwards.
constexpr EVP_PKEY_METHOD kRsaPssMethod = [] {
  EVP_PKEY_METHOD m{};
  m.pkey_id = EVP_PKEY_RSA_PSS;
  m.flags = EVP_PKEY_FLAG_AUTOARGLEN;
  m.init = pkey_rsa_init;
  m.copy = pkey_rsa_copy;
  m.cleanup = pkey_rsa_cleanup;
  m.keygen = pkey_rsa_keygen;
  // Both signing and verifying load the key's restriction when they start, so neither can run on
  // the bare defaults of pkey_rsa_init when the key has one.
  m.sign_init = pkey_pss_init;
  m.sign = pkey_rsa_sign;
  m.verify_init = pkey_pss_init;
  m.verify = pkey_rsa_verify;
  m.ctrl = pkey_rsa_ctrl;
  m.ctrl_str = pkey_rsa_ctrl_str;
  return m;
}();

}  // namespace

extern "C" {

const EVP_PKEY_METHOD *krvn_rsa_pkey_method(void) { return &kRsaMethod; }

const EVP_PKEY_METHOD *krvn_rsa_pss_pkey_method(void) { return &kRsaPssMethod; }

}  // extern "C"
