// RSA keys as parameter arrays, the way the providers hold them: the
// numbers, the restrictions of an RSA-PSS key, and copies of a key by the
// parts a key manager selects.
#include <cstdint>
#include <cstring>

#include "include/internal/owned.h"
#include "include/internal/params.h"
#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/rsa_gen.h"
#include "include/internal/rsa_padding.h"
#include "include/internal/x509_algor.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/ex_data.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"

namespace {

// Converts RSA keys to and from parameter arrays and duplicates them in memory.
// krvn_rsa_export_params writes the numbers through krvn_rsa_todata and, for a key with PSS
// parameters, its restrictions through krvn_rsa_pss_params_30_todata. krvn_rsa_import_params goes
// the opposite way round, restrictions first, so that restrictions on a key type that cannot have
// them are refused before a number is loaded. Parsed numbers sit in owning wrappers until a set0
// call has accepted them, and are released only then. A failed import can leave its RSA object
// partly filled, so the caller has to discard it.
constexpr int kNidSha1 = 64;

// A key leaves with at most 10 factors, 10 exponents and 9 coefficients.
constexpr const char *kFactorNames[] = {"rsa-factor1", "rsa-factor2", "rsa-factor3", "rsa-factor4",
                              "rsa-factor5", "rsa-factor6", "rsa-factor7", "rsa-factor8",
                              "rsa-factor9", "rsa-factor10", nullptr};
constexpr const char *kExponentNames[] = {"rsa-exponent1", "rsa-exponent2", "rsa-exponent3", "rsa-exponent4",
                                "rsa-exponent5", "rsa-exponent6", "rsa-exponent7", "rsa-exponent8",
                                "rsa-exponent9", "rsa-exponent10", nullptr};
// One coefficient fewer than factors, because recombining u primes by the CRT takes u - 1 steps.
// The null entry at the end of each list is what stops collect.
constexpr const char *kCoefficientNames[] = {"rsa-coefficient1", "rsa-coefficient2", "rsa-coefficient3",
                                   "rsa-coefficient4", "rsa-coefficient5", "rsa-coefficient6",
                                   "rsa-coefficient7", "rsa-coefficient8", "rsa-coefficient9", nullptr};

constexpr const char *kDigest = "digest";
constexpr const char *kMgf = "mgf";
constexpr const char *kMgf1Digest = "mgf1-digest";
constexpr const char *kSaltLen = "saltlen";
constexpr const char *kProperties = "properties";

// Frees the stack alone: its numbers are borrowed from the key and must outlive it.
void free_const_stack(KORVANE_STACK_OF(BIGNUM_const) * s) { sk_BIGNUM_const_free(s); }
// Frees the numbers as well and wipes each one first, since this stack owns the primes and CRT
// values of an import.
void clear_free_stack(KORVANE_STACK_OF(BIGNUM) * s) { sk_BIGNUM_pop_free(s, BN_clear_free); }

using ConstStack = krvn::Owned<KORVANE_STACK_OF(BIGNUM_const), free_const_stack>;
using SecretStack = krvn::Owned<KORVANE_STACK_OF(BIGNUM), clear_free_stack>;
using Secret = krvn::Owned<BIGNUM, BN_clear_free>;
using Number = krvn::Owned<BIGNUM, BN_free>;
using OwnedMd = krvn::Owned<EVP_MD, EVP_MD_free>;

void raise_null_parameter() { ERR_raise(ERR_LIB_RSA, ERR_R_PASSED_NULL_PARAMETER); }

// Whether an array asks for n, e, d or any factor, exponent or coefficient
// (the names above all begin "rsa-").
bool names_a_component(const KRVN_PARAM *params) {
  for (; params->key != nullptr; ++params) {
    const char *k = params->key;
    // A single letter counts only when the name ends right after it, so "d" matches and "digest"
    // does not. The prefix also matches names outside the three lists, such as
    // "rsa-derive-from-pq"; that merely sends krvn_rsa_todata down its full path.
    if (((k[0] == 'n' || k[0] == 'e' || k[0] == 'd') && k[1] == '\0') || std::strncmp(k, "rsa-", 4) == 0)
      return true;
  }
  return false;
}

// Two numbers that must both be present and readable.
bool read_both(const KRVN_PARAM params[], const char *key_a, const char *key_b, BIGNUM **a, BIGNUM **b) {
  const KRVN_PARAM *pa = KRVN_PARAM_locate_const(params, key_a);
  const KRVN_PARAM *pb = KRVN_PARAM_locate_const(params, key_b);
  // If the second read fails, *a may already hold a number, so callers pass the out() of an owner
  // that frees it on their early return.
  if (pa != nullptr && pb != nullptr && KRVN_PARAM_get_BN(pa, a) != 0 && KRVN_PARAM_get_BN(pb, b) != 0)
    return true;
  raise_null_parameter();
  return false;
}

// Every present name of the list, in order, onto the stack.
bool collect(const KRVN_PARAM params[], const char *const names[], KORVANE_STACK_OF(BIGNUM) * out) {
  for (int i = 0; names[i] != nullptr; ++i) {
    const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, names[i]);
    // A missing name is skipped, not an end mark, and the stack closes the gap: with only
    // "rsa-factor1" and "rsa-factor3" present, the latter lands at index 1.
    if (p == nullptr) continue;
    Secret v;
    // Until the push succeeds v still owns the number and wipes it on return; releasing it earlier
    // would leak it when the push fails. Numbers already pushed are cleared by the caller's stack.
    if (KRVN_PARAM_get_BN(p, v.out()) == 0 || sk_BIGNUM_push(out, v.get()) <= 0) return false;
    v.release();
  }
  return true;
}

// Steps 5 to 7 of an import with d: the factors and CRT values, derived
// from p and q (and d) when asked, and nothing may be left unused.
bool take_factors(RSA *rsa, const KRVN_PARAM params[], bool derive, BN_CTX *ctx) {
  SecretStack factors(sk_BIGNUM_new_null());
  SecretStack exps(sk_BIGNUM_new_null());
  SecretStack coeffs(sk_BIGNUM_new_null());
  if (!factors || !exps || !coeffs || !collect(params, kFactorNames, factors.get()) ||
      !collect(params, kExponentNames, exps.get()) || !collect(params, kCoefficientNames, coeffs.get()))
    return false;
  const int nfactors = sk_BIGNUM_num(factors.get());
  // Derivation applies only when the array brought no exponent and no coefficient. If it brought
  // even one, the supplied values are taken as they are, whatever derive says.
  if (derive && sk_BIGNUM_num(exps.get()) == 0 && sk_BIGNUM_num(coeffs.get()) == 0) {
    if (nfactors < 2) {
      raise_null_parameter();
      return false;
    }
    // Two primes go straight into the key and the CRT values are computed there. With three or
    // more, the missing exponents and coefficients are first derived onto the stacks and then
    // handed over together with the factors.
    if (nfactors == 2) {
      BIGNUM *p = sk_BIGNUM_value(factors.get(), 0);
      BIGNUM *q = sk_BIGNUM_value(factors.get(), 1);
      // On success the key owns p and q, so both must be shifted off the stack before it is
      // destroyed, or they would be freed twice. On failure they are still on the stack and are
      // wiped with it.
      if (RSA_set0_factors(rsa, p, q) == 0) {
        ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
        return false;
      }
      (void)sk_BIGNUM_shift(factors.get());
      (void)sk_BIGNUM_shift(factors.get());
      if (krvn_rsa_sp800_56b_derive_params_from_pq(rsa, RSA_modulus_bits(rsa), nullptr, ctx) != 1) {
        ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
        return false;
      }
    } else if (krvn_rsa_multiprime_derive(rsa, RSA_modulus_bits(rsa), nfactors, rsa->e, factors.get(), exps.get(),
                                          coeffs.get()) != 1 ||
               krvn_rsa_set0_all_params(rsa, factors.get(), exps.get(), coeffs.get()) == 0) {
      ERR_raise(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR);
      return false;
    }
  } else if (nfactors > 0 && krvn_rsa_set0_all_params(rsa, factors.get(), exps.get(), coeffs.get()) == 0) {
    return false;
  }
  // Whatever the key took has left the stacks by now. Two exponents sent without any factor, for
  // example, skip both branches above and show up here as 0, 2, 0, which fails the import. An
  // array with d and none of these values passes with three zeros.
  const int left[3] = {sk_BIGNUM_num(factors.get()), sk_BIGNUM_num(exps.get()), sk_BIGNUM_num(coeffs.get())};
  if (left[0] != 0 || left[1] != 0 || left[2] != 0) {
    ERR_raise_data(ERR_LIB_RSA, ERR_R_INTERNAL_ERROR,
                   "There are %d, %d, %d elements left on our factors, exps, coeffs stacks\n", left[0], left[1],
                   left[2]);
    return false;
  }
  return true;
}

// A restriction digest under its table name; a digest the table does not
// name fails, since leaving it out would read back as SHA-1.
bool write_digest(KRVN_PARAM_BLD *bld, KRVN_PARAM params[], const char *key, int nid) {
  // Success with nothing written: an absent digest parameter stands for SHA-1.
  if (nid == kNidSha1) return true;
  const char *name = krvn_rsa_oaeppss_nid_to_digest_name(nid);
  if (name == nullptr) {
    ERR_raise(ERR_LIB_RSA, RSA_R_UNKNOWN_DIGEST);
    return false;
  }
  return krvn_param_build_set_utf8_string(bld, params, key, name) != 0;
}

// The OAEP/PSS number of the digest a parameter names.
bool read_digest(const KRVN_PARAM *p, KRVN_LIB_CTX *libctx, const char *propq, int *nid) {
  const char *name = nullptr;
  if (KRVN_PARAM_get_utf8_string_ptr(p, &name) == 0) return false;
  // The fetched digest serves only to look up its number and is freed on return, so an algorithm
  // that the library context cannot supply under propq makes the read fail.
  OwnedMd md(EVP_MD_fetch(libctx, name, propq));
  if (!md) return false;
  *nid = krvn_rsa_oaeppss_digest_to_nid(md.get());
  return true;
}

// A null source is success and leaves the target null, so optional values such as the CRT numbers
// need no test at the call. The new number is stored in *to before the copy, so if the copy fails
// it is freed along with the key it belongs to.
bool copy_number(BIGNUM **to, const BIGNUM *from, bool secret) {
  if (from == nullptr) return true;
  *to = secret ? BN_secure_new() : BN_new();
  if (*to == nullptr || BN_copy(*to, from) == nullptr) return false;
  if (secret) BN_set_flags(*to, BN_FLG_CONSTTIME);
  return true;
}

bool copy_prime_infos(RSA *to, const RSA *from) {
  const int pnum = sk_RSA_PRIME_INFO_num(from->prime_infos);
  if (pnum <= 0) return true;
  // Room for every entry is reserved up front, which is why the result of the push below can be
  // ignored. Each entry joins the list before it is filled, so on an early return the new key
  // already owns it.
  to->prime_infos = sk_RSA_PRIME_INFO_new_reserve(nullptr, pnum);
  if (to->prime_infos == nullptr) return false;
  for (int i = 0; i < pnum; ++i) {
    const RSA_PRIME_INFO *src = sk_RSA_PRIME_INFO_value(from->prime_infos, i);
    RSA_PRIME_INFO *dst = krvn_rsa_multip_info_new();
    if (dst == nullptr) return false;
    (void)sk_RSA_PRIME_INFO_push(to->prime_infos, dst);
    if ((src->r != nullptr && BN_copy(dst->r, src->r) == nullptr) ||
        (src->d != nullptr && BN_copy(dst->d, src->d) == nullptr) ||
        (src->t != nullptr && BN_copy(dst->t, src->t) == nullptr))
      return false;
  }
  // Runs after the loop because it works from the primes just copied; krvn_rsa_dup has likewise
  // set p and q by this point.
  return krvn_rsa_multip_calc_product(to) == 1;
}

bool copy_pss(RSA *to, const RSA *from) {
  if (from->pss == nullptr) return true;
  to->pss = RSA_PSS_PARAMS_dup(from->pss);
  if (to->pss == nullptr) return false;
  if (to->pss->maskGenAlgorithm == nullptr) return true;
  // maskHash is decoded again from the copied algorithm, so that it belongs to the copy and not to
  // the source key. Without a mask algorithm there is nothing to decode.
  to->pss->maskHash = krvn_x509_algor_mgf1_decode(to->pss->maskGenAlgorithm);
  return to->pss->maskHash != nullptr;
}

using OwnedRsa = krvn::Owned<RSA, RSA_free>;

}  // namespace

extern "C" {

int krvn_rsa_todata(RSA *rsa, KRVN_PARAM_BLD *bld, KRVN_PARAM params[], int include_private) {
  if (rsa == nullptr) return 0;
  // The sizes every new key object asks for name no component, and a
  // private key's lists are made only for an array that wants one.
  if (bld == nullptr && params != nullptr && !names_a_component(params)) return 1;
  const BIGNUM *n = nullptr;
  const BIGNUM *e = nullptr;
  const BIGNUM *d = nullptr;
  RSA_get0_key(rsa, &n, &e, &d);
  // A number the key lacks is left out without an error; only a failed write counts as one.
  if ((n != nullptr && krvn_param_build_set_bn(bld, params, "n", n) == 0) ||
      (e != nullptr && krvn_param_build_set_bn(bld, params, "e", e) == 0))
    return 0;
  // Asking for private values of a key without d is still a success, with just the public numbers
  // written.
  if (include_private == 0 || d == nullptr) return 1;
  // The factor lists only for a private key: a public one has none.
  ConstStack factors(sk_BIGNUM_const_new_null());
  ConstStack exps(sk_BIGNUM_const_new_null());
  ConstStack coeffs(sk_BIGNUM_const_new_null());
  if (!factors || !exps || !coeffs) return 0;
  // The lists stay empty for a key that holds n, e and d but no primes.
  krvn_rsa_get0_all_params(rsa, factors.get(), exps.get(), coeffs.get());
  return krvn_param_build_set_bn(bld, params, "d", d) != 0 &&
         krvn_param_build_set_multi_key_bn(bld, params, kFactorNames, factors.get()) != 0 &&
         krvn_param_build_set_multi_key_bn(bld, params, kExponentNames, exps.get()) != 0 &&
         krvn_param_build_set_multi_key_bn(bld, params, kCoefficientNames, coeffs.get()) != 0;
}

int krvn_rsa_fromdata(RSA *rsa, const KRVN_PARAM params[], int include_private) {
  if (rsa == nullptr) return 0;
  Number n;
  Number e;
  Secret d;
  if (!read_both(params, "n", "e", n.out(), e.out())) return 0;
  int derive = 0;
  krvn::Owned<BN_CTX, BN_CTX_free> ctx;
  // Without include_private, a d or any factors in the array are ignored and the key is loaded as
  // a public one.
  if (include_private != 0) {
    const KRVN_PARAM *param_derive = KRVN_PARAM_locate_const(params, "rsa-derive-from-pq");
    // An absent flag means no derivation, but one that is present and unreadable fails the import.
    if (param_derive != nullptr && KRVN_PARAM_get_int(param_derive, &derive) == 0) return 0;
    const KRVN_PARAM *param_d = KRVN_PARAM_locate_const(params, "d");
    if (param_d != nullptr && KRVN_PARAM_get_BN(param_d, d.out()) == 0) {
      raise_null_parameter();
      return 0;
    }
    if (derive != 0) {
      ctx.reset(BN_CTX_new_ex(rsa->libctx));
      if (!ctx) return 0;
      // Only checked here: the factors are read again with the others.
      Secret p;
      Secret q;
      if (!read_both(params, kFactorNames[0], kFactorNames[1], p.out(), q.out())) return 0;
    }
  }
  // Noted now because the release below empties d.
  const bool has_d = static_cast<bool>(d);
  // Everything up to here only parsed, so an earlier failure leaves rsa unchanged. The call takes
  // ownership only when it succeeds, hence the releases after it and not before.
  if (RSA_set0_key(rsa, n.get(), e.get(), d.get()) == 0) return 0;
  n.release();
  e.release();
  d.release();
  if (has_d && !take_factors(rsa, params, derive != 0, ctx.get())) return 0;
  // Runs for public keys too, after all the numbers are in place.
  if (krvn_rsa_check_factors(rsa) == 0) {
    ERR_raise_data(ERR_LIB_RSA, RSA_R_INVALID_KEYPAIR, "RSA factors/exponents are too big for for n-modulus\n");
    return 0;
  }
  return 1;
}

int krvn_rsa_pss_params_30_todata(const RSA_PSS_RESTRICTIONS *pss, KRVN_PARAM_BLD *bld, KRVN_PARAM params[]) {
  // Default restrictions mean an unrestricted key, which is expressed by writing no parameter at
  // all.
  if (krvn_rsa_pss_params_30_is_default(pss) != 0) return 1;
  // The salt length is always written, so that a restricted key never
  // reads back as an unrestricted one; MGF1 is the only mask and is implied.
  return write_digest(bld, params, kDigest, krvn_rsa_pss_params_30_digest_nid(pss)) &&
         write_digest(bld, params, kMgf1Digest, krvn_rsa_pss_params_30_mgf1_digest_nid(pss)) &&
         krvn_param_build_set_int(bld, params, kSaltLen, krvn_rsa_pss_params_30_salt_length(pss)) != 0;
}

int krvn_rsa_pss_params_30_fromdata(RSA_PSS_RESTRICTIONS *pss_params, int *defaults_set, const KRVN_PARAM params[],
                                    KRVN_LIB_CTX *libctx) {
  if (pss_params == nullptr) return 0;
  const KRVN_PARAM *param_propq = KRVN_PARAM_locate_const(params, kProperties);
  const KRVN_PARAM *param_md = KRVN_PARAM_locate_const(params, kDigest);
  const KRVN_PARAM *param_mgf = KRVN_PARAM_locate_const(params, kMgf);
  const KRVN_PARAM *param_mgf1md = KRVN_PARAM_locate_const(params, kMgf1Digest);
  const KRVN_PARAM *param_saltlen = KRVN_PARAM_locate_const(params, kSaltLen);
  const char *propq = nullptr;
  // A property query of another data type is ignored and the digests are fetched without one.
  if (param_propq != nullptr && param_propq->data_type == KRVN_PARAM_UTF8_STRING)
    propq = static_cast<const char *>(param_propq->data);

  // The first restriction seen fills in all the defaults, and the values given then overwrite
  // them. With only "saltlen" = 32, the digests keep their defaults and the salt length becomes
  // 32. defaults_set is read as well as written, so a second call with the same flag keeps what
  // the first one set.
  if (*defaults_set == 0 &&
      (param_md != nullptr || param_mgf != nullptr || param_mgf1md != nullptr || param_saltlen != nullptr)) {
    if (krvn_rsa_pss_params_30_set_defaults(pss_params) == 0) return 0;
    *defaults_set = 1;
  }
  if (param_mgf != nullptr) {
    const char *name = nullptr;
    // The mask name is only compared, without regard to case, and not stored.
    if (KRVN_PARAM_get_utf8_string_ptr(param_mgf, &name) == 0 || KORVANE_strcasecmp(name, "MGF1") != 0) return 0;
  }
  const struct {
    const KRVN_PARAM *param;
    int (*set)(RSA_PSS_RESTRICTIONS *, int);
  } digests[] = {{param_md, krvn_rsa_pss_params_30_set_digest_nid},
                 {param_mgf1md, krvn_rsa_pss_params_30_set_mgf1_digest_nid}};
  // Both digests take the same route: fetch by name, map to a number, store through their own
  // setter. An absent one is skipped and keeps its present value.
  for (const auto &dg : digests) {
    int nid = 0;
    if (dg.param != nullptr && (!read_digest(dg.param, libctx, propq, &nid) || dg.set(pss_params, nid) == 0))
      return 0;
  }
  if (param_saltlen != nullptr) {
    int saltlen = 0;
    if (KRVN_PARAM_get_int(param_saltlen, &saltlen) == 0 ||
        krvn_rsa_pss_params_30_set_salt_length(pss_params, saltlen) == 0)
      return 0;
  }
  return 1;
}

int krvn_rsa_is_foreign(const RSA *rsa) {
  // The conditional binds more loosely than the or, so either an engine or a method table other
  // than the built-in one gives 1.
  return rsa->engine != nullptr || RSA_get_method(rsa) != RSA_PKCS1_Korvane() ? 1 : 0;
}

RSA *krvn_rsa_dup(const RSA *rsa, int selection) {
  // Only keys on the built-in method are duplicated; for others the caller gets null.
  if (krvn_rsa_is_foreign(rsa) != 0) return nullptr;
  OwnedRsa dupkey(krvn_rsa_new_with_ctx(rsa->libctx));
  if (!dupkey) return nullptr;
  RSA *to = dupkey.get();
  const bool priv = (selection & KRVN_RSA_SELECT_PRIVATE) != 0;
  // Selecting the private part brings n and e along, so a private copy is not left without its
  // public numbers.
  if ((selection & (KRVN_RSA_SELECT_PRIVATE | KRVN_RSA_SELECT_PUBLIC)) != 0 &&
      (!copy_number(&to->n, rsa->n, false) || !copy_number(&to->e, rsa->e, false)))
    return nullptr;
  if (priv && (!copy_number(&to->d, rsa->d, true) || !copy_number(&to->p, rsa->p, true) ||
               !copy_number(&to->q, rsa->q, true) || !copy_number(&to->dmp1, rsa->dmp1, true) ||
               !copy_number(&to->dmq1, rsa->dmq1, true) || !copy_number(&to->iqmp, rsa->iqmp, true)))
    return nullptr;
  to->flags = rsa->flags;
  to->pss_params = rsa->pss_params;
  if (priv && !copy_prime_infos(to, rsa)) return nullptr;
  // The version follows the extra primes the copy holds: a copy without
  // them is an ordinary two-prime key.
  to->version = to->prime_infos != nullptr ? rsa->version : 0;
  // PSS parameters and ex data are copied whatever the selection says, as are the flags and
  // pss_params above.
  if (!copy_pss(to, rsa)) return nullptr;
  if (CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_RSA, &to->ex_data, &rsa->ex_data) == 0) return nullptr;
  return dupkey.release();
}

int krvn_rsa_export_params(RSA *rsa, KRVN_PARAM_BLD *bld, int *selection) {
  // n and e are required, while d is optional and decides whether the private bit is set below.
  // *selection is written only once everything has succeeded.
  if (rsa->n == nullptr || rsa->e == nullptr || krvn_rsa_todata(rsa, bld, nullptr, 1) == 0) return 0;
  int sel = KRVN_RSA_SELECT_PUBLIC | (rsa->d != nullptr ? KRVN_RSA_SELECT_PRIVATE : 0);
  if (rsa->pss != nullptr) {
    const EVP_MD *md = nullptr;
    const EVP_MD *mgf1md = nullptr;
    int saltlen = 0;
    RSA_PSS_RESTRICTIONS restrictions{};
    // The defaults go in first and the values of the key then replace them, so that fields not set
    // here are still filled.
    if (krvn_rsa_pss_get_param_unverified(rsa->pss, &md, &mgf1md, &saltlen, nullptr) == 0 ||
        krvn_rsa_pss_params_30_set_defaults(&restrictions) == 0 ||
        krvn_rsa_pss_params_30_set_digest_nid(&restrictions, EVP_MD_get_type(md)) == 0 ||
        krvn_rsa_pss_params_30_set_mgf1_digest_nid(&restrictions, EVP_MD_get_type(mgf1md)) == 0 ||
        krvn_rsa_pss_params_30_set_salt_length(&restrictions, saltlen) == 0 ||
        krvn_rsa_pss_params_30_todata(&restrictions, bld, nullptr) == 0)
      return 0;
    sel |= KRVN_RSA_SELECT_OTHER;
  }
  *selection = sel;
  return 1;
}

RSA *krvn_rsa_import_params(const KRVN_PARAM params[], KRVN_LIB_CTX *libctx, int rsa_type) {
  OwnedRsa rsa(krvn_rsa_new_with_ctx(libctx));
  if (!rsa) {
    ERR_raise(ERR_LIB_RSA, ERR_R_RSA_LIB);
    return nullptr;
  }
  // The type bits are cleared first because setting flags only adds bits, and a type already
  // present would mix with the new one.
  RSA_clear_flags(rsa.get(), RSA_FLAG_TYPE_MASK);
  RSA_set_flags(rsa.get(), rsa_type);
  RSA_PSS_RESTRICTIONS restrictions{};
  int defaults_set = 0;
  // Read for a plain RSA key too, so that restrictions sent with it are noticed and refused
  // instead of being dropped.
  if (krvn_rsa_pss_params_30_fromdata(&restrictions, &defaults_set, params, libctx) == 0) return nullptr;
  const bool restricted = krvn_rsa_pss_params_30_is_default(&restrictions) == 0;
  if (rsa_type == RSA_FLAG_TYPE_RSA) {
    if (restricted) return nullptr;
  } else if (rsa_type == RSA_FLAG_TYPE_RSASSAPSS) {
    // An RSA-PSS key without restrictions is valid and simply gets no PSS parameters.
    if (restricted) {
      // A digest outside the seven names reads as 0 and has no digest to
      // look up; taking the default in its place would change the key.
      const EVP_MD *md = EVP_get_digestbyname(OBJ_nid2sn(krvn_rsa_pss_params_30_digest_nid(&restrictions)));
      const EVP_MD *mgf1md =
          EVP_get_digestbyname(OBJ_nid2sn(krvn_rsa_pss_params_30_mgf1_digest_nid(&restrictions)));
      if (md == nullptr || mgf1md == nullptr) return nullptr;
      RSA_PSS_PARAMS *pss =
          krvn_rsa_pss_params_create(md, mgf1md, krvn_rsa_pss_params_30_salt_length(&restrictions));
      if (pss == nullptr) return nullptr;
      krvn_rsa_set0_pss_params(rsa.get(), pss);
    }
  } else {
    return nullptr;
  }
  // Private values are allowed but not required: an array with just n and e yields a public key.
  if (krvn_rsa_fromdata(rsa.get(), params, 1) == 0) return nullptr;
  return rsa.release();
}

}  // extern "C"
