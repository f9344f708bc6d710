// The built-in RSA method: the four raw operations with their paddings,
// every private-key operation blinded, and the key-derivation key that
// lets a PKCS #1 v1.5 decryption answer a bad block with a synthetic
// message instead of an error.
#include <cstdint>
#include <cstring>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/cleanse.h"
#include "include/internal/constant_time.h"
#include "include/internal/err.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/rsa.h"
#include "runtime/runtime.h"

namespace {

// Each operation builds a Work for its scratch memory, turns the input into the number w.f, raises
// it through public_power or private_power into w.ret, and writes w.ret out at the full modulus
// width. The encrypt directions pad before the power; the decrypt directions check and strip
// padding after it. Private powers are blinded with objects cached on the key, created under its
// lock, while the Montgomery form of n is shared by both kinds of power. Callers reach all of this
// through the method table at the end, whose init hook turns the caching on and whose finish hook
// frees the Montgomery contexts.
constexpr int kMaxModulusBits = 16384;
// Above this modulus size a public exponent may have at most 64 bits, which
// bounds the cost of a public operation on a hostile key.
constexpr int kSmallModulusBits = 3072;
constexpr int kSmallExponentBits = 64;

// The big-number context, the two temporaries and the modulus-sized work
// buffer of one operation; the buffer is wiped whatever the outcome.
class Work {
 public:
  // An early return leaves the remaining pointers null, so callers must test ready() before using
  // any of them. The modulus must already be set, because its byte length sizes buf.
  explicit Work(const RSA *rsa) : num_(BN_num_bytes(rsa->n)) {
    ctx_ = BN_CTX_new_ex(rsa->libctx);
    if (ctx_ == nullptr) return;
    BN_CTX_start(ctx_);
    f = BN_CTX_get(ctx_);
    ret = BN_CTX_get(ctx_);
    if (num_ > 0) buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(num_)));
  }
  // The size passed here must be the one buf was allocated with, so that all of it is wiped. It
  // can hold padded plaintext or the bytes of d.
  ~Work() {
    if (buf != nullptr) KRVN_clear_free(buf, static_cast<uint32_t>(num_));
    if (ctx_ != nullptr) {
      BN_CTX_end(ctx_);
      BN_CTX_free(ctx_);
    }
  }
  Work(const Work &) = delete;
  Work &operator=(const Work &) = delete;

  bool ready() const { return ctx_ != nullptr && f != nullptr && ret != nullptr && buf != nullptr; }
  BN_CTX *ctx() { return ctx_; }
  int num() const { return num_; }

  // Both numbers are borrowed from ctx_ and die with its frame in the destructor; they must not be
  // freed or kept beyond the Work.
  BIGNUM *f = nullptr;
  BIGNUM *ret = nullptr;
  unsigned char *buf = nullptr;

 private:
  int num_;
  BN_CTX *ctx_ = nullptr;
};

// The limits are strict comparisons: a 3072-bit modulus may carry a 65-bit exponent, while a
// 4096-bit one may not, though 65537 with its 17 bits passes. An exponent equal to n or above it
// is refused at any size.
bool public_key_fits(const RSA *rsa) {
  const int nbits = BN_num_bits(rsa->n);
  KRVN_RAISE_RETURN_IF(nbits > kMaxModulusBits, ERR_LIB_RSA, RSA_R_MODULUS_TOO_LARGE, false);
  KRVN_RAISE_RETURN_IF(BN_ucmp(rsa->n, rsa->e) <= 0, ERR_LIB_RSA, RSA_R_BAD_E_VALUE, false);
  KRVN_RAISE_RETURN_IF(nbits > kSmallModulusBits && BN_num_bits(rsa->e) > kSmallExponentBits, ERR_LIB_RSA,
                       RSA_R_BAD_E_VALUE, false);
  return true;
}

// Reads bits 0 to 3 only, so a value ending in hex 1C gives 4 + 8 = 12.
int low_nibble(const BIGNUM *a) {
  int v = 0;
  for (int i = 0; i < 4; ++i) v |= BN_is_bit_set(a, i) << i;
  return v;
}

// Values at or above n would be reduced by the power and could not be recovered, so they are
// refused first. Equal byte length is not enough: with n = C5 hex, the one-byte input F0 is still
// too large.
bool below_modulus(const BIGNUM *f, const RSA *rsa) {
  KRVN_RAISE_RETURN_IF(BN_ucmp(f, rsa->n) >= 0, ERR_LIB_RSA, RSA_R_DATA_TOO_LARGE_FOR_MODULUS, false);
  return true;
}

// Success without the flag means only that nothing had to be cached; _method_mod_n may then be
// null, and BN_mod_exp_mont builds a context for itself.
bool cache_mont_n(RSA *rsa, BN_CTX *ctx) {
  if ((rsa->flags & RSA_FLAG_CACHE_PUBLIC) == 0) return true;
  return BN_MONT_CTX_set_locked(&rsa->_method_mod_n, rsa->lock, rsa->n, ctx) != nullptr;
}

// The public power through the method's exponentiation slot.
bool public_power(Work &w, RSA *rsa) {
  // The && matters: _method_mod_n is read as an argument only after cache_mont_n has had the
  // chance to fill it.
  return cache_mont_n(rsa, w.ctx()) &&
         krvn_call(rsa->meth->bn_mod_exp, w.ret, w.f, rsa->e, rsa->n, w.ctx(), rsa->_method_mod_n) != 0;
}

// The blinding of this thread when it made the key's, else the one all
// other threads share (*local false: its factor must go to the caller).
BN_BLINDING *rsa_get_blinding(RSA *rsa, bool *local, BN_CTX *ctx) {
  // The common case needs only the read lock. Creation drops it, takes the write lock and tests
  // the pointer again, since another thread may have built the blinding in between; without the
  // second test that one would be overwritten while in use.
  if (!CRYPTO_THREAD_read_lock(rsa->lock)) return nullptr;
  if (rsa->blinding == nullptr) {
    CRYPTO_THREAD_unlock(rsa->lock);
    if (!CRYPTO_THREAD_write_lock(rsa->lock)) return nullptr;
    if (rsa->blinding == nullptr) rsa->blinding = RSA_setup_blinding(rsa, ctx);
  }
  BN_BLINDING *ret = rsa->blinding;
  if (ret == nullptr) {
    CRYPTO_THREAD_unlock(rsa->lock);
    return nullptr;
  }
  *local = BN_BLINDING_is_current_thread(ret) != 0;
  // Whichever lock is held here, read or write, is released before the write lock is taken,
  // because the lock cannot be upgraded in place.
  if (!*local) {
    if (rsa->mt_blinding == nullptr) {
      CRYPTO_THREAD_unlock(rsa->lock);
      if (!CRYPTO_THREAD_write_lock(rsa->lock)) return nullptr;
      if (rsa->mt_blinding == nullptr) rsa->mt_blinding = RSA_setup_blinding(rsa, ctx);
    }
    // This may still be null when the setup failed; the lock is released all the same and
    // private_power reports the error.
    ret = rsa->mt_blinding;
  }
  CRYPTO_THREAD_unlock(rsa->lock);
  return ret;
}

// The blinded private power: f is blinded, raised to d (by the CRT when the
// key allows) and unblinded into ret.
bool private_power(Work &w, RSA *rsa) {
  BN_CTX *ctx = w.ctx();
  if (!cache_mont_n(rsa, ctx)) return false;
  BN_BLINDING *blinding = nullptr;
  BIGNUM *unblind = nullptr;
  bool local = true;
  if ((rsa->flags & RSA_FLAG_NO_BLINDING) == 0) {
    blinding = rsa_get_blinding(rsa, &local, ctx);
    KRVN_RAISE_RETURN_IF(blinding == nullptr, ERR_LIB_RSA, ERR_R_INTERNAL_ERROR, false);
    // Shared blinding changes with each conversion, so this call's unblinding factor is copied
    // into its own number while the lock is held. The inversion below can then run unlocked, even
    // if another thread has converted since. A blinding owned by this thread keeps the factor
    // inside itself, hence the null.
    if (!local) {
      unblind = BN_CTX_get(ctx);
      KRVN_RAISE_RETURN_IF(unblind == nullptr, ERR_LIB_RSA, ERR_R_BN_LIB, false);
      if (!BN_BLINDING_lock(blinding)) return false;
      const int ok = BN_BLINDING_convert_ex(w.f, unblind, blinding, ctx);
      BN_BLINDING_unlock(blinding);
      if (!ok) return false;
    } else if (!BN_BLINDING_convert_ex(w.f, nullptr, blinding, ctx)) {
      return false;
    }
  }
  // A multi-prime key (version 1) or an external one takes the CRT path without its fields being
  // examined here. Otherwise all five values are needed: if only iqmp is absent, the plain power
  // with d is used instead.
  const bool crt = (rsa->flags & RSA_FLAG_EXT_PKEY) != 0 || rsa->version == 1 ||
                   (rsa->p != nullptr && rsa->q != nullptr && rsa->dmp1 != nullptr && rsa->dmq1 != nullptr &&
                    rsa->iqmp != nullptr);
  if (crt) {
    // The built-in power is recognised by its address and called in its fixed-width form, so the
    // length of the secret result does not show; a replaced slot is called as supplied.
    const bool built_in = rsa->meth->rsa_mod_exp == rsa_krvn_mod_exp;
    if (built_in ? !rsa_krvn_mod_exp_fixed_top(w.ret, w.f, rsa, ctx)
                 : !krvn_call(rsa->meth->rsa_mod_exp, w.ret, w.f, rsa, ctx))
      return false;
  } else {
    KRVN_RAISE_RETURN_IF(rsa->d == nullptr, ERR_LIB_RSA, RSA_R_MISSING_PRIVATE_KEY, false);
    krvn::rsa::SecretView d(rsa->d);
    if (!krvn_call(rsa->meth->bn_mod_exp, w.ret, w.f, d.get(), rsa->n, ctx, rsa->_method_mod_n)) return false;
  }
  // The flag is set before unblinding so that the steps that follow treat the result as secret.
  BN_set_flags(w.ret, BN_FLG_CONSTTIME);
  if (blinding != nullptr) return BN_BLINDING_invert_ex(w.ret, unblind, blinding, ctx) != 0;
  // The built-in power leaves the secret result at the modulus' width.
  bn_correct_top_consttime(w.ret);
  return true;
}

// The key-derivation key of implicit rejection: HMAC-SHA-256 over the
// ciphertext, left-padded to the modulus, keyed with SHA-256 of d. Every
// value that derives from d is wiped.
bool derive_kdk(int flen, const unsigned char *from, RSA *rsa, unsigned char *buf, int num,
                unsigned char *kdk) {
  // buf must hold num bytes and is overwritten as scratch, and kdk receives KRVN_RSA_KDK_LEN
  // bytes. The caller must have checked that flen is not above num.
  KRVN_RAISE_RETURN_IF(rsa->d == nullptr, ERR_LIB_RSA, RSA_R_MISSING_PRIVATE_KEY, false);
  krvn::rsa::SecretView d(rsa->d);
  KRVN_RAISE_RETURN_IF(BN_bn2binpad(d.get(), buf, num) < 0, ERR_LIB_RSA, ERR_R_INTERNAL_ERROR, false);
  EVP_MD *md = EVP_MD_fetch(rsa->libctx, "sha256", nullptr);
  KRVN_RAISE_RETURN_IF(md == nullptr, ERR_LIB_RSA, ERR_R_FETCH_FAILED, false);
  unsigned char d_hash[32];
  bool ok = false;
  HMAC_CTX *hmac = nullptr;
  if (!EVP_Digest(buf, static_cast<size_t>(num), d_hash, nullptr, md, nullptr)) {
    ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
  } else if ((hmac = HMAC_CTX_new()) == nullptr) {
    ERR_raise(ERR_LIB_RSA, ERR_R_CRYPTO_LIB);
  } else if (!HMAC_Init_ex(hmac, d_hash, sizeof(d_hash), md, nullptr)) {
    ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
  } else {
    ok = true;
    if (flen < num) {
      // buf still holds the bytes of d, so its front is zeroed before serving as the padding. With
      // num = 256 and flen = 254, two zero bytes go in ahead of the ciphertext, giving the same
      // key as a 256-byte input with those zeros written out.
      KORVANE_cleanse(buf, static_cast<size_t>(num - flen));
      ok = HMAC_Update(hmac, buf, static_cast<size_t>(num - flen)) != 0;
    }
    unsigned int len = 0;
    ok = ok && HMAC_Update(hmac, from, static_cast<size_t>(flen)) && HMAC_Final(hmac, kdk, &len) &&
         len == KRVN_RSA_KDK_LEN;
    if (!ok) ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
  }
  // Success and failure both arrive here, so the hash of d and the scratch buffer are wiped in
  // either case.
  krvn::cleanse_fixed<sizeof(d_hash)>(d_hash);
  KORVANE_cleanse(buf, static_cast<size_t>(num));
  HMAC_CTX_free(hmac);
  EVP_MD_free(md);
  return ok;
}

int rsa_krvn_public_encrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding) {
  if (!public_key_fits(rsa)) return -1;
  Work w(rsa);
  if (!w.ready()) return -1;
  const int num = w.num();
  int i;
  switch (padding) {
    case RSA_PKCS1_PADDING:
      i = krvn_rsa_padding_add_PKCS1_type_2_ex(rsa->libctx, w.buf, num, from, flen);
      break;
    case RSA_PKCS1_OAEP_PADDING:
      i = krvn_rsa_padding_add_PKCS1_OAEP_mgf1_ex(rsa->libctx, w.buf, num, from, flen, nullptr, 0, nullptr,
                                                  nullptr);
      break;
    case RSA_NO_PADDING:
      i = RSA_padding_add_none(w.buf, num, from, flen);
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE, -1);
  }
  // The order is fixed: pad, convert, check the range, then raise. The range check matters most
  // for RSA_NO_PADDING, where the caller's bytes alone decide the value.
  if (i <= 0 || BN_bin2bn(w.buf, num, w.f) == nullptr || !below_modulus(w.f, rsa) || !public_power(w, rsa))
    return -1;
  // Leading zeros are kept, so the output always fills num bytes and the destination must have
  // room for them.
  return BN_bn2binpad(w.ret, to, num);
}

int rsa_krvn_public_decrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding) {
  if (!public_key_fits(rsa)) return -1;
  Work w(rsa);
  if (w.ret == nullptr && w.f != nullptr) KRVN_RAISE_RETURN(ERR_LIB_RSA, ERR_R_BN_LIB, -1);
  if (!w.ready()) return -1;
  const int num = w.num();
  // A shorter input is accepted and read as a number with its leading zeros dropped; only a longer
  // one is refused.
  KRVN_RAISE_RETURN_IF(flen > num, ERR_LIB_RSA, RSA_R_DATA_GREATER_THAN_MOD_LEN, -1);
  if (BN_bin2bn(from, flen, w.f) == nullptr || !below_modulus(w.f, rsa) || !public_power(w, rsa)) return -1;
  // X9.31 signatures are min(s, n - s): the form with the right low nibble
  // is the one that was padded.
  if (padding == RSA_X931_PADDING && low_nibble(w.ret) != 12 && !BN_sub(w.ret, rsa->n, w.ret)) return -1;
  // The padding checks need the block at its full width, leading zero byte included, which a plain
  // conversion of the number would lose.
  if (BN_bn2binpad(w.ret, w.buf, num) < 0) return -1;
  int r;
  switch (padding) {
    case RSA_PKCS1_PADDING:
      r = RSA_padding_check_PKCS1_type_1(to, num, w.buf, num, num);
      break;
    case RSA_X931_PADDING:
      r = RSA_padding_check_X931(to, num, w.buf, num, num);
      break;
    case RSA_NO_PADDING:
      memcpy(to, w.buf, static_cast<size_t>(num));
      r = num;
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE, -1);
  }
  if (r < 0) ERR_raise(ERR_LIB_RSA, RSA_R_PADDING_CHECK_FAILED);
  return r;
}

int rsa_krvn_private_encrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding) {
  Work w(rsa);
  if (!w.ready()) return -1;
  const int num = w.num();
  int i;
  switch (padding) {
    case RSA_PKCS1_PADDING:
      i = RSA_padding_add_PKCS1_type_1(w.buf, num, from, flen);
      break;
    case RSA_X931_PADDING:
      i = RSA_padding_add_X931(w.buf, num, from, flen);
      break;
    case RSA_NO_PADDING:
      i = RSA_padding_add_none(w.buf, num, from, flen);
      break;
    default:
      KRVN_RAISE_RETURN(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE, -1);
  }
  if (i <= 0 || BN_bin2bn(w.buf, num, w.f) == nullptr || !below_modulus(w.f, rsa) || !private_power(w, rsa))
    return -1;
  const BIGNUM *res = w.ret;
  // X9.31 publishes the smaller of s and n - s. With n = 53 and s = 40, w.f becomes 13 and is
  // chosen; with s = 13 it becomes 40 and s stays. The public side undoes this: for n = 53, a
  // recovered 25 ends in nibble 9, so it takes 53 - 25 = 28, hex 1C.
  if (padding == RSA_X931_PADDING) {
    if (!BN_sub(w.f, rsa->n, w.ret)) return -1;
    if (BN_cmp(w.ret, w.f) > 0) res = w.f;
  }
  return BN_bn2binpad(res, to, num);
}

int rsa_krvn_private_decrypt(int flen, const unsigned char *from, unsigned char *to, RSA *rsa, int padding) {
  // Implicit rejection needs d to derive its key, and an external key may not hold d here, so such
  // a key uses the variant that reports a bad block.
  if ((rsa->flags & RSA_FLAG_EXT_PKEY) != 0 && padding == RSA_PKCS1_PADDING)
    padding = RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING;
  Work w(rsa);
  if (w.ret == nullptr && w.f != nullptr) KRVN_RAISE_RETURN(ERR_LIB_RSA, ERR_R_BN_LIB, -1);
  if (!w.ready()) return -1;
  const int num = w.num();
  KRVN_RAISE_RETURN_IF(flen > num, ERR_LIB_RSA, RSA_R_DATA_GREATER_THAN_MOD_LEN, -1);
  KRVN_RAISE_RETURN_IF(flen < 1, ERR_LIB_RSA, RSA_R_DATA_TOO_SMALL, -1);
  if (BN_bin2bn(from, flen, w.f) == nullptr || !below_modulus(w.f, rsa) || !private_power(w, rsa)) return -1;
  unsigned char kdk[KRVN_RSA_KDK_LEN];
  // This must come before the result is written out, because derive_kdk uses w.buf as scratch and
  // wipes it; the decrypted number waits in w.ret meanwhile.
  if (padding == RSA_PKCS1_PADDING && !derive_kdk(flen, from, rsa, w.buf, num, kdk)) return -1;
  int r = -1;
  if (BN_bn2binpad(w.ret, w.buf, num) >= 0) {
    switch (padding) {
      case RSA_PKCS1_PADDING:
        r = krvn_rsa_padding_check_PKCS1_type_2(rsa->libctx, to, num, w.buf, num, num, kdk);
        break;
      case RSA_PKCS1_NO_IMPLICIT_REJECT_PADDING:
        r = RSA_padding_check_PKCS1_type_2(to, num, w.buf, num, num);
        break;
      case RSA_PKCS1_OAEP_PADDING:
        r = RSA_padding_check_PKCS1_OAEP(to, num, w.buf, num, num, nullptr, 0);
        break;
      case RSA_NO_PADDING:
        memcpy(to, w.buf, static_cast<size_t>(num));
        r = num;
        break;
      default:
        // This return bypasses the common wipe below, so the key is wiped here as well.
        krvn::cleanse_fixed<sizeof(kdk)>(kdk);
        KRVN_RAISE_RETURN(ERR_LIB_RSA, RSA_R_UNKNOWN_PADDING_TYPE, -1);
    }
    // Success and failure leave by the same path: the reason is always
    // recorded and cleared again without a branch when the check passed.
    ERR_raise(ERR_LIB_RSA, RSA_R_PADDING_CHECK_FAILED);
    // For r = 0, a valid empty message, the top bit is clear and the argument is 1, which removes
    // the error just recorded. For r = -1 the top bit is set, the argument is 0 and the error
    // stays.
    err_clear_last_constant_time(static_cast<int>(1 & ~krvn::ct::msb(static_cast<uint32_t>(r))));
  }
  krvn::cleanse_fixed<sizeof(kdk)>(kdk);
  return r;
}

// These flags make cache_mont_n keep the Montgomery form of n on the key instead of rebuilding it
// for every power.
int rsa_krvn_init(RSA *rsa) {
  rsa->flags |= RSA_FLAG_CACHE_PUBLIC | RSA_FLAG_CACHE_PRIVATE;
  return 1;
}

int rsa_krvn_finish(RSA *rsa) {
  for (int i = 0; i < sk_RSA_PRIME_INFO_num(rsa->prime_infos); ++i) {
    RSA_PRIME_INFO *pinfo = sk_RSA_PRIME_INFO_value(rsa->prime_infos, i);
    BN_MONT_CTX_free(pinfo->m);
    pinfo->m = nullptr;
  }
  BN_MONT_CTX_free(rsa->_method_mod_n);
  BN_MONT_CTX_free(rsa->_method_mod_p);
  BN_MONT_CTX_free(rsa->_method_mod_q);
  // The pointers are nulled so that nothing later finds a freed context on the key and a new one
  // can be cached.
  rsa->_method_mod_n = rsa->_method_mod_p = rsa->_method_mod_q = nullptr;
  return 1;
}

// Entries are positional and must follow the field order of RSA_METHOD. No key-generation hook is
// supplied, so rsa_multiprime_keygen falls through to builtin_keygen for keys using this method.
constexpr RSA_METHOD kKorvaneMethod = {
    "Korvane PKCS#1 RSA",
    rsa_krvn_public_encrypt,
    rsa_krvn_public_decrypt,
    rsa_krvn_private_encrypt,
    rsa_krvn_private_decrypt,
    rsa_krvn_mod_exp,
    BN_mod_exp_mont,
    rsa_krvn_init,
    rsa_krvn_finish,
    0x400,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

// The table is constant and lives as long as the program, so callers must not free it.
extern "C" const RSA_METHOD *RSA_PKCS1_Korvane(void) { return &kKorvaneMethod; }
