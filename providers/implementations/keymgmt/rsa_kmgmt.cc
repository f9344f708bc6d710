// The RSA and RSA-PSS key managers. Both hold an RSA object and differ
// only in its type flags, in what a new or generated key is stamped with,
// and in the RSA-PSS key's optional restriction (digest, MGF1 digest, salt
// length), which travels as "other parameters".
#include <climits>
#include <cstddef>

#include "include/internal/dispatch_fn.h"
#include "include/internal/params.h"
#include "include/internal/rsa.h"
#include "include/internal/rsa_backend.h"
#include "include/internal/rsa_gen.h"
#include "include/internal/rsa_padding.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rsa.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/keymgmt_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
namespace km = krvn::prov::keymgmt;

constexpr int kPrivate = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
constexpr int kPublic = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
// Used in two ways: a nonzero `selection & kKeyPair` means at least one half of the key is wanted,
// while rsa_validate compares the result with kKeyPair itself to ask for both halves.
constexpr int kKeyPair = KRVN_KEYMGMT_SELECT_KEYPAIR;
// Stands for the RSA-PSS restriction. The plain RSA manager accepts this bit too, but its import
// refuses a restriction that is not the default one.
constexpr int kOther = KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS;
// The parts an RSA key has: no domain parameters.
constexpr int kKnown = kKeyPair | kOther;

// Below this a modulus factors too easily to be worth generating.
constexpr size_t kMinBits = 512;
// rsa_gen_init writes these defaults before it reads the caller's parameters, so a caller can
// override one and keep the others.
constexpr size_t kDefaultBits = 2048;
constexpr size_t kDefaultPrimes = 2;
// 65537 is 2^16 + 1, a prime with only two bits set, which keeps public key operations cheap.
constexpr BN_ULONG kDefaultExponent = 65537;

constexpr const char *kDefaultDigest = "SHA256";

// The size is 0 because a modulus or prime has no fixed width, unlike the int and size_t entries
// below.
#define RSA_NUMBER(name) param_descr(name, KRVN_PARAM_UNSIGNED_INTEGER, 0)
// Builds names by joining string literals, so "rsa-factor" gives "rsa-factor1" to "rsa-factor9";
// the prefix must therefore be a literal. It stops at 9 because the first prime has no
// coefficient: ten primes need nine, and the tenth factor and exponent are added by hand.
#define RSA_NUMBERS_UP_TO_9(prefix)                                                                      \
  RSA_NUMBER(prefix "1"), RSA_NUMBER(prefix "2"), RSA_NUMBER(prefix "3"), RSA_NUMBER(prefix "4"),        \
      RSA_NUMBER(prefix "5"), RSA_NUMBER(prefix "6"), RSA_NUMBER(prefix "7"), RSA_NUMBER(prefix "8"), \
      RSA_NUMBER(prefix "9")
// Every number a key can carry: up to ten primes with their CRT exponents,
// and the nine coefficients that recombine them.
#define RSA_KEY_TYPES                                                                              \
  RSA_NUMBER("n"), RSA_NUMBER("e"), RSA_NUMBER("d"), RSA_NUMBERS_UP_TO_9("rsa-factor"),            \
      RSA_NUMBER("rsa-factor10"), RSA_NUMBERS_UP_TO_9("rsa-exponent"), RSA_NUMBER("rsa-exponent10"), \
      RSA_NUMBERS_UP_TO_9("rsa-coefficient")

// Import and export both describe themselves with this list, through rsa_key_types. It must end
// with param_end(), as no length is passed along with it.
constexpr KRVN_PARAM kKeyTypes[] = {RSA_KEY_TYPES, param_end()};

// Lists the private numbers as well, matching rsa_get_params, which asks krvn_rsa_todata to
// include them.
constexpr KRVN_PARAM kGettable[] = {param_descr(KRVN_PKEY_PARAM_BITS, KRVN_PARAM_INTEGER, sizeof(int)),
                                    param_descr(KRVN_PKEY_PARAM_SECURITY_BITS, KRVN_PARAM_INTEGER, sizeof(int)),
                                    param_descr(KRVN_PKEY_PARAM_MAX_SIZE, KRVN_PARAM_INTEGER, sizeof(int)),
                                    param_descr(KRVN_PKEY_PARAM_DEFAULT_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
                                    RSA_KEY_TYPES,
                                    param_end()};

#define RSA_GEN_SETTABLE                                                 \
  param_descr("bits", KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),     \
      param_descr("primes", KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)), \
      param_descr("e", KRVN_PARAM_UNSIGNED_INTEGER, 0)

// This array and the next are template arguments of rsa_gen_settable_params, which works only
// because they are constants with static storage.
constexpr KRVN_PARAM kRsaGenSettable[] = {RSA_GEN_SETTABLE, param_end()};
// The five extra names are taken up only when the generation context has the RSA-PSS type;
// rsa_gen_set_params does not look for a restriction otherwise.
constexpr KRVN_PARAM kPssGenSettable[] = {RSA_GEN_SETTABLE,
                                          param_descr("digest", KRVN_PARAM_UTF8_STRING, 0),
                                          param_descr("properties", KRVN_PARAM_UTF8_STRING, 0),
                                          param_descr("mgf", KRVN_PARAM_UTF8_STRING, 0),
                                          param_descr("mgf1-digest", KRVN_PARAM_UTF8_STRING, 0),
                                          param_descr("saltlen", KRVN_PARAM_INTEGER, sizeof(int)),
                                          param_end()};

#undef RSA_GEN_SETTABLE
#undef RSA_KEY_TYPES
#undef RSA_NUMBERS_UP_TO_9
#undef RSA_NUMBER

// The type is a field within the flags word, so callers compare the whole masked value with a type
// constant instead of testing a single bit.
int type_of(const RSA *rsa) { return RSA_test_flag_bits(rsa, RSA_FLAG_TYPE_MASK); }

// The old type has to be cleared first: RSA_set_flags only adds bits, so without the clear a
// previous type could mix with the new one. Flags outside the mask are kept.
void stamp_type(RSA *rsa, int type) {
  RSA_clear_flags(rsa, RSA_FLAG_TYPE_MASK);
  RSA_set_flags(rsa, type);
}

// Looks at the restriction alone and not at the key's type, so rsa_get_params tests for an RSA-PSS
// key separately.
bool is_restricted(RSA *rsa) { return krvn_rsa_pss_params_30_is_default(krvn_rsa_pss_params_30(rsa)) == 0; }

// ---- key data -----------------------------------------------------------

template <int Type>
void *rsa_newdata(void *provctx) {
  // No new key is handed out unless the provider is running.
  if (!krvn_prov_is_running()) return nullptr;
  RSA *rsa = krvn_rsa_new_with_ctx(krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)));
  // The type must be set from the start, because rsa_import consults it to decide whether a
  // restriction is allowed and rsa_get_params to decide which digest to report.
  if (rsa != nullptr) stamp_type(rsa, Type);
  return rsa;
}

// Unlike most functions here, this one and rsa_gen_cleanup do not ask whether the provider is
// running, so objects can still be released after it has stopped.
void rsa_freedata(void *keydata) { RSA_free(static_cast<RSA *>(keydata)); }

int rsa_has(const void *keydata, int selection) {
  const auto *rsa = static_cast<const RSA *>(keydata);
  if (!krvn_prov_is_running() || rsa == nullptr) return 0;
  // A selection that names no part an RSA key has, such as domain parameters alone, is met
  // trivially. With kOther alone the tests below are all skipped and the answer is also 1, so an
  // unrestricted key counts as having its other parameters.
  if ((selection & kKnown) == 0) return 1;
  bool ok = true;
  // Either half needs the modulus. Public therefore means n and e, private means n and d, and the
  // whole pair means all three.
  if ((selection & kKeyPair) != 0) ok = RSA_get0_modulus(rsa) != nullptr;
  if ((selection & kPublic) != 0) ok = ok && RSA_get0_public_exponent(rsa) != nullptr;
  if ((selection & kPrivate) != 0) ok = ok && RSA_get0_private_exponent(rsa) != nullptr;
  return ok ? 1 : 0;
}

int rsa_match(const void *keydata1, const void *keydata2, int selection) {
  const auto *a = static_cast<const RSA *>(keydata1);
  const auto *b = static_cast<const RSA *>(keydata2);
  if (!krvn_prov_is_running() || a == nullptr || b == nullptr) return 0;
  // The exponent is part of every public key there is to compare.
  if (BN_cmp(RSA_get0_public_exponent(a), RSA_get0_public_exponent(b)) != 0) return 0;
  // With neither half selected the result rests on the exponents alone; the RSA-PSS restrictions
  // are not compared.
  if ((selection & kKeyPair) == 0) return 1;
  const BIGNUM *na = RSA_get0_modulus(a);
  const BIGNUM *nb = RSA_get0_modulus(b);
  // Equal e and equal n settle the matter, so d is not compared even when the whole pair is
  // selected. The private exponents below are reached only if the public half was not asked for or
  // one key lacks its modulus.
  if ((selection & kPublic) != 0 && na != nullptr && nb != nullptr) return BN_cmp(na, nb) == 0 ? 1 : 0;
  const BIGNUM *da = RSA_get0_private_exponent(a);
  const BIGNUM *db = RSA_get0_private_exponent(b);
  if ((selection & kPrivate) != 0 && da != nullptr && db != nullptr) return BN_cmp(da, db) == 0 ? 1 : 0;
  // Nothing comparable was found in both keys, and that counts as a mismatch.
  return 0;
}

int rsa_validate(const void *keydata, int selection, int /*checktype*/) {
  const auto *rsa = static_cast<const RSA *>(keydata);
  if (!krvn_prov_is_running() || rsa == nullptr) return 0;
  if ((selection & kKnown) == 0) return 1;
  // Only a request for both halves gets the pairwise check. Past this line at most one half is
  // selected, so at most one of the two checks below runs, and kOther alone passes with 1.
  if ((selection & kKeyPair) == kKeyPair) return krvn_rsa_validate_pairwise(rsa);
  int ok = 1;
  if ((selection & kPrivate) != 0) ok = krvn_rsa_validate_private(rsa);
  if (ok != 0 && (selection & kPublic) != 0) ok = krvn_rsa_validate_public(rsa);
  return ok;
}

int rsa_import(void *keydata, int selection, const KRVN_PARAM params[]) {
  auto *rsa = static_cast<RSA *>(keydata);
  if (!krvn_prov_is_running() || rsa == nullptr || (selection & kKnown) == 0) return 0;
  // The restriction is read into a copy and kept only when the whole
  // import succeeds, so a refused import leaves the key as it was.
  RSA_PSS_RESTRICTIONS pss = *krvn_rsa_pss_params_30(rsa);
  // The restriction is judged before the key's numbers are touched, so a bad one is refused
  // without krvn_rsa_fromdata having run.
  if ((selection & kOther) != 0) {
    // Starts at 0 for each import, whereas generation keeps the same flag in its context from one
    // call to the next.
    int defaults_set = 0;
    if (krvn_rsa_pss_params_30_fromdata(&pss, &defaults_set, params, krvn_rsa_get0_libctx(rsa)) == 0) return 0;
    // Only an RSA-PSS key may carry a restriction.
    if (type_of(rsa) != RSA_FLAG_TYPE_RSASSAPSS && krvn_rsa_pss_params_30_is_default(&pss) == 0) return 0;
  }
  // The last argument is 1 only when the private half is selected; a public import passes 0.
  if ((selection & kKeyPair) != 0 && krvn_rsa_fromdata(rsa, params, (selection & kPrivate) != 0 ? 1 : 0) == 0)
    return 0;
  // Also runs when kOther was not selected. The copy then still holds the key's own values, so
  // writing it back changes nothing.
  return krvn_rsa_pss_params_30_copy(krvn_rsa_pss_params_30(rsa), &pss);
}

int rsa_export(void *keydata, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  auto *rsa = static_cast<RSA *>(keydata);
  if (!krvn_prov_is_running() || rsa == nullptr || (selection & kKnown) == 0) return 0;
  // The lambda only fills the builder and reports success.
  return km::export_with(
      [rsa, selection](KRVN_PARAM_BLD *bld) {
        // A default restriction is left out of the export and is not an error, so an unrestricted
        // key selected with kOther alone contributes no data.
        if ((selection & kOther) != 0 && is_restricted(rsa) &&
            krvn_rsa_pss_params_30_todata(krvn_rsa_pss_params_30(rsa), bld, nullptr) == 0)
          return false;
        // Succeeds at once when no key half was asked for. Otherwise the private numbers go out
        // only if the selection includes them.
        return (selection & kKeyPair) == 0 ||
               krvn_rsa_todata(rsa, bld, nullptr, (selection & kPrivate) != 0 ? 1 : 0) != 0;
      },
      cb, cbarg);
}

// For kOther alone this returns null, since the list describes just the key's numbers.
const KRVN_PARAM *rsa_key_types(int selection) { return (selection & kKeyPair) != 0 ? kKeyTypes : nullptr; }

// An int answer that the key cannot give without its modulus.
bool set_size(KRVN_PARAM params[], const char *key, const RSA *rsa, int (*size)(const RSA *)) {
  // A value that was not requested counts as success, so the modulus is required only if the
  // caller actually asks for a size.
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  if (p == nullptr) return true;
  return RSA_get0_modulus(rsa) != nullptr && KRVN_PARAM_set_int(p, size(rsa)) != 0;
}

int rsa_get_params(void *keydata, KRVN_PARAM params[]) {
  auto *rsa = static_cast<RSA *>(keydata);
  if (rsa == nullptr) return 0;
  // The same helper serves all three sizes; only the parameter name and the RSA function that
  // computes the value differ.
  if (!set_size(params, KRVN_PKEY_PARAM_BITS, rsa, RSA_modulus_bits) ||
      !set_size(params, KRVN_PKEY_PARAM_SECURITY_BITS, rsa, RSA_security_bits) ||
      !set_size(params, KRVN_PKEY_PARAM_MAX_SIZE, rsa, RSA_modulus_bytes))
    return 0;
  const bool pss_key = type_of(rsa) == RSA_FLAG_TYPE_RSASSAPSS;
  RSA_PSS_RESTRICTIONS *pss = krvn_rsa_pss_params_30(rsa);
  // A restricted key has only the one digest it may be used with; the
  // default is for keys that leave the choice open.
  if (!pss_key || !is_restricted(rsa)) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_DEFAULT_DIGEST);
    if (p != nullptr && KRVN_PARAM_set_utf8_string(p, kDefaultDigest) == 0) return 0;
  } else if (KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_MANDATORY_DIGEST); p != nullptr) {
    // The restriction stores its digest as a numeric id, so it is turned into a name first. An id
    // without a name fails the whole call.
    const char *name = krvn_rsa_oaeppss_nid_to_digest_name(krvn_rsa_pss_params_30_digest_nid(pss));
    if (name == nullptr || KRVN_PARAM_set_utf8_string(p, name) == 0) return 0;
  }
  // Applies to every RSA-PSS key, restricted or not. Plain RSA keys skip it.
  if (pss_key && krvn_rsa_pss_params_30_todata(pss, nullptr, params) == 0) return 0;
  // With no builder given, the numbers go straight into the caller's params. The final 1 includes
  // the private ones.
  return krvn_rsa_todata(rsa, nullptr, params, 1);
}

const KRVN_PARAM *rsa_gettable_params(void * /*provctx*/) { return kGettable; }

void *rsa_dup(const void *keydata, int selection) {
  // A duplicate must take at least one half of the key; kOther alone is refused because the result
  // would hold no key numbers.
  if (!krvn_prov_is_running() || keydata == nullptr || (selection & kKeyPair) == 0) return nullptr;
  return krvn_rsa_dup(static_cast<const RSA *>(keydata), selection);
}

// The predicate ties each manager to its own kind of key: a reference to an RSA-PSS key does not
// pass the RSA manager's test, nor the reverse.
template <int Type>
void *rsa_load(const void *reference, size_t reference_sz) {
  return km::take_reference<RSA>(reference, reference_sz, [](const RSA *rsa) { return type_of(rsa) == Type; });
}

// Gives the same name for every operation. Only the RSA-PSS table registers this function.
const char *rsapss_query_operation_name(int /*operation_id*/) { return "RSA"; }

// ---- generation ---------------------------------------------------------

struct RsaGenCtx {
  // Borrowed from the provider context, so rsa_gen_cleanup does not free it.
  KRVN_LIB_CTX *libctx;
  int rsa_type;
  size_t nbits;
  // Owned by the context and released in rsa_gen_cleanup.
  BIGNUM *pub_exp;
  size_t primes;
  RSA_PSS_RESTRICTIONS pss_params;
  // Lives here so that it survives from one rsa_gen_set_params call to the next.
  int pss_defaults_set;
  // Part of the context so that the address given to km::progress_gencb stays valid for the whole
  // generation.
  km::Progress progress;
};

// Also used by rsa_gen_init on a half-built context, where pub_exp may still be null.
void rsa_gen_cleanup(void *genctx) {
  auto *gctx = static_cast<RsaGenCtx *>(genctx);
  if (gctx == nullptr) return;
  BN_clear_free(gctx->pub_exp);
  KRVN_free(gctx);
}

int rsa_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  auto *gctx = static_cast<RsaGenCtx *>(genctx);
  if (gctx == nullptr) return 0;
  // No parameters is a success, which leaves the defaults from rsa_gen_init in place.
  if (params == nullptr) return 1;
  // The size is read into a local and stored only after the check, so a refused value leaves the
  // earlier one standing. A request for 256 raises an error and keeps 2048; 512 is the smallest
  // size accepted.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "bits"); p != nullptr) {
    size_t nbits = 0;
    if (KRVN_PARAM_get_size_t(p, &nbits) == 0) return 0;
    if (nbits < kMinBits) {
      ERR_raise(ERR_LIB_PROV, PROV_R_KEY_SIZE_TOO_SMALL);
      return 0;
    }
    gctx->nbits = nbits;
  }
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "primes");
      p != nullptr && KRVN_PARAM_get_size_t(p, &gctx->primes) == 0)
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "e");
      p != nullptr && KRVN_PARAM_get_BN(p, &gctx->pub_exp) == 0)
    return 0;
  // An RSA key carries no restriction, so only RSA-PSS reads one.
  if (gctx->rsa_type == RSA_FLAG_TYPE_RSASSAPSS &&
      krvn_rsa_pss_params_30_fromdata(&gctx->pss_params, &gctx->pss_defaults_set, params, gctx->libctx) == 0)
    return 0;
  return 1;
}

template <int Type>
void *rsa_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  // Generation yields a whole key pair, so a selection with neither half has nothing to generate.
  if (!krvn_prov_is_running() || (selection & kKeyPair) == 0) return nullptr;
  // The memory must start zeroed: the restriction, its flag and the progress record are not set
  // explicitly below.
  auto *gctx = static_cast<RsaGenCtx *>(KRVN_zalloc(sizeof(RsaGenCtx)));
  if (gctx == nullptr) return nullptr;
  gctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  gctx->rsa_type = Type;
  gctx->nbits = kDefaultBits;
  gctx->primes = kDefaultPrimes;
  gctx->pub_exp = BN_new();
  // The exponent has to exist and hold its default before the parameters are read, as a caller's
  // "e" replaces it. Any failure releases the context here, because the caller receives only null.
  if (gctx->pub_exp == nullptr || BN_set_word(gctx->pub_exp, kDefaultExponent) == 0 ||
      rsa_gen_set_params(gctx, params) == 0) {
    rsa_gen_cleanup(gctx);
    return nullptr;
  }
  return gctx;
}

// The list is a template argument, so each manager gets its own function with the plain signature
// the dispatch table needs, and the unused context arguments can be ignored.
template <const KRVN_PARAM *Settable>
const KRVN_PARAM *rsa_gen_settable_params(void * /*genctx*/, void * /*provctx*/) {
  return Settable;
}

void *rsa_gen(void *genctx, KRVN_CALLBACK *cb, void *cbarg) {
  auto *gctx = static_cast<RsaGenCtx *>(genctx);
  if (!krvn_prov_is_running() || gctx == nullptr) return nullptr;
  // The generator takes ints; a larger size would wrap into another one.
  if (gctx->nbits > INT_MAX || gctx->primes > INT_MAX) return nullptr;
  RSA *rsa = krvn_rsa_new_with_ctx(gctx->libctx);
  if (rsa == nullptr) return nullptr;
  // Set on each call, since the callback arrives with the generation request and not with
  // rsa_gen_init.
  gctx->progress.cb = cb;
  gctx->progress.cbarg = cbarg;
  BN_GENCB *gencb = km::progress_gencb(&gctx->progress);
  // The restriction is copied only after key generation has succeeded. For plain RSA it is still
  // the zeroed one from rsa_gen_init, as rsa_gen_set_params never fills it.
  const bool ok = rsa_multiprime_keygen(rsa, static_cast<int>(gctx->nbits), static_cast<int>(gctx->primes),
                                        gctx->pub_exp, gencb) == 1 &&
                  krvn_rsa_pss_params_30_copy(krvn_rsa_pss_params_30(rsa), &gctx->pss_params) != 0;
  // Released before the result is examined, so success and failure both pass through it.
  BN_GENCB_free(gencb);
  if (!ok) {
    RSA_free(rsa);
    return nullptr;
  }
  // This object did not come from rsa_newdata, so it needs its type stamped here. The context
  // stays with the caller, who frees it through rsa_gen_cleanup.
  stamp_type(rsa, gctx->rsa_type);
  return rsa;
}

}  // namespace

extern "C" {

// Entries whose functions work for both managers, taking any type they need from the key or the
// context. The list has no trailing comma; the tables add it before KRVN_DISPATCH_END.
#define RSA_SHARED_FUNCTIONS                                                              \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, rsa_gen_set_params),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, rsa_gen),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, rsa_gen_cleanup),                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, rsa_freedata),                          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, rsa_get_params),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, rsa_gettable_params),        \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, rsa_has),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, rsa_validate),                      \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, rsa_match),                            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, rsa_import),                          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, rsa_key_types),                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, rsa_export),                          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, rsa_key_types),                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, rsa_dup)

// The entries written out here are those bound at compile time to a key type or a parameter list.
const KRVN_DISPATCH krvn_rsa_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, rsa_newdata<RSA_FLAG_TYPE_RSA>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, rsa_gen_init<RSA_FLAG_TYPE_RSA>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, rsa_gen_settable_params<kRsaGenSettable>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, rsa_load<RSA_FLAG_TYPE_RSA>),
    RSA_SHARED_FUNCTIONS,
    KRVN_DISPATCH_END,
};

// Differs from the RSA table in the type and list arguments and in the extra operation name entry.
const KRVN_DISPATCH krvn_rsapss_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, rsa_newdata<RSA_FLAG_TYPE_RSASSAPSS>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, rsa_gen_init<RSA_FLAG_TYPE_RSASSAPSS>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, rsa_gen_settable_params<kPssGenSettable>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, rsa_load<RSA_FLAG_TYPE_RSASSAPSS>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME, rsapss_query_operation_name),
    RSA_SHARED_FUNCTIONS,
    KRVN_DISPATCH_END,
};

#undef RSA_SHARED_FUNCTIONS

}  // extern "C"
