// What the DH, DHX and DSA key managers share: their keys hold the same
// domain-parameter record beside a public and a private value, so the
// presence and comparison of key parts, the descriptor entries of those
// parts and most of a parameter generation (its settings, how they reach
// the new key's record, their clean-up) are written once here. Errors stay
// with the managers, which record them against their own files.
#ifndef QUORIX_PROVIDERS_KEYMGMT_FFC_KMGMT_H
#define QUORIX_PROVIDERS_KEYMGMT_FFC_KMGMT_H

#include <cstddef>

#include "include/internal/dh.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/core.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/params.h"
#include "providers/common/param_descr.h"
#include "providers/implementations/keymgmt/keymgmt_common.h"

// The descriptor entries, in the order every list of the three managers
// shows them.
#define KRVN_FFC_PQGJ_DESCR                                         \
  krvn::prov::param_descr("p", KRVN_PARAM_UNSIGNED_INTEGER, 0),     \
      krvn::prov::param_descr("q", KRVN_PARAM_UNSIGNED_INTEGER, 0), \
      krvn::prov::param_descr("g", KRVN_PARAM_UNSIGNED_INTEGER, 0), \
      krvn::prov::param_descr("j", KRVN_PARAM_UNSIGNED_INTEGER, 0)
#define KRVN_FFC_COUNTERS_DESCR                                             \
  krvn::prov::param_descr("gindex", KRVN_PARAM_INTEGER, sizeof(int)),       \
      krvn::prov::param_descr("pcounter", KRVN_PARAM_INTEGER, sizeof(int)), \
      krvn::prov::param_descr("hindex", KRVN_PARAM_INTEGER, sizeof(int))
#define KRVN_FFC_SEED_DESCR krvn::prov::param_descr("seed", KRVN_PARAM_OCTET_STRING, 0)
#define KRVN_FFC_KEY_DESCR                                        \
  krvn::prov::param_descr("pub", KRVN_PARAM_UNSIGNED_INTEGER, 0), \
      krvn::prov::param_descr("priv", KRVN_PARAM_UNSIGNED_INTEGER, 0)
#define KRVN_FFC_SIZES_DESCR                                                     \
  krvn::prov::param_descr("bits", KRVN_PARAM_INTEGER, sizeof(int)),              \
      krvn::prov::param_descr("security-bits", KRVN_PARAM_INTEGER, sizeof(int)), \
      krvn::prov::param_descr("max-size", KRVN_PARAM_INTEGER, sizeof(int))
// The generation settings of a derived (FIPS 186) parameter set.
#define KRVN_FFC_GEN_DERIVATION_DESCR                                                          \
  krvn::prov::param_descr("pbits", KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),               \
      krvn::prov::param_descr("qbits", KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),           \
      krvn::prov::param_descr("digest", KRVN_PARAM_UTF8_STRING, 0),                            \
      krvn::prov::param_descr("properties", KRVN_PARAM_UTF8_STRING, 0),                        \
      krvn::prov::param_descr("gindex", KRVN_PARAM_INTEGER, sizeof(int)), KRVN_FFC_SEED_DESCR, \
      krvn::prov::param_descr("pcounter", KRVN_PARAM_INTEGER, sizeof(int)),                    \
      krvn::prov::param_descr("hindex", KRVN_PARAM_INTEGER, sizeof(int))

namespace krvn::prov::keymgmt::ffc {

inline constexpr int kPrivate = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
inline constexpr int kPublic = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
inline constexpr int kDomain = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;
inline constexpr int kKeyPair = KRVN_KEYMGMT_SELECT_KEYPAIR;
inline constexpr int kAllParameters = KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;
inline constexpr int kKnown = kKeyPair | kDomain;

// The import and export lists a selection names: none, the domain
// parameters, the key values, or both (in that order).
struct TypeLists {
  const KRVN_PARAM *domain, *key, *both;
};
const KRVN_PARAM *types_for(int selection, const TypeLists &lists);

// The parts of the two key records the shared functions read, through
// the records' accessors.
inline const BIGNUM *pub_of(const DH *k) { return DH_get0_public_key(k); }
inline const BIGNUM *pub_of(const DSA *k) { return DSA_get0_public_key(k); }
inline const BIGNUM *priv_of(const DH *k) { return DH_get0_private_key(k); }
inline const BIGNUM *priv_of(const DSA *k) { return DSA_get0_private_key(k); }
inline const FFC_PARAMS *params_of(const DH *k) { return krvn_dh_get0_ffc_params(k); }
inline const FFC_PARAMS *params_of(const DSA *k) { return krvn_dsa_get0_ffc_params(k); }

// Whether the key holds every part the selection asks for; a selection
// without key parts asks for nothing.
template <class Key>
int has(const Key *key, int selection) {
  if (!krvn_prov_is_running() || key == nullptr) return 0;
  if ((selection & kKnown) == 0) return 1;
  bool ok = true;
  if ((selection & kPublic) != 0) ok = ok && pub_of(key) != nullptr;
  if ((selection & kPrivate) != 0) ok = ok && priv_of(key) != nullptr;
  if ((selection & kDomain) != 0) ok = ok && params_of(key)->p != nullptr && params_of(key)->g != nullptr;
  return ok ? 1 : 0;
}

// The public values decide a key-pair comparison when both keys have one,
// else the private values; two keys with neither are not the same key.
// Parameters compare without q, which a named group may leave implicit.
int values_match(const BIGNUM *pub_a, const BIGNUM *pub_b, const BIGNUM *priv_a, const BIGNUM *priv_b, int selection);

template <class Key>
int match(const Key *a, const Key *b, int selection) {
  if (!krvn_prov_is_running() || a == nullptr || b == nullptr) return 0;
  int ok = 1;
  if ((selection & kKeyPair) != 0) ok = values_match(pub_of(a), pub_of(b), priv_of(a), priv_of(b), selection);
  if (ok != 0 && (selection & kDomain) != 0) ok = krvn_ffc_params_cmp(params_of(a), params_of(b), 1);
  return ok;
}

// Fills the record of that key when the caller asked for it; false when
// the record cannot take an integer.
bool set_int_if_asked(KRVN_PARAM params[], const char *key, int value);

// The dispatch entries that differ between the families only in the key
// type and the key module's routines.
template <class Key, void (*Free)(Key *)>
void free_key(void *keydata) {
  Free(static_cast<Key *>(keydata));
}

// Any key object of the manager's type is accepted.
template <class Key>
void *load(const void *reference, size_t reference_sz) {
  return take_reference<Key>(reference, reference_sz, [](Key *) { return true; });
}

template <class Key>
int has_parts(const void *keydata, int selection) {
  return has(static_cast<const Key *>(keydata), selection);
}

template <class Key>
int match_keys(const void *keydata1, const void *keydata2, int selection) {
  return match(static_cast<const Key *>(keydata1), static_cast<const Key *>(keydata2), selection);
}

template <class Key, Key *(*Dup)(const Key *, int)>
void *dup_key(const void *keydata, int selection) {
  if (!krvn_prov_is_running() || keydata == nullptr) return nullptr;
  return Dup(static_cast<const Key *>(keydata), selection);
}

// Import reads the domain parameters whatever the selection, then the key
// values a key-pair bit asks for; export writes the parameters for 0x84
// and the values for a key-pair bit. `Transfer` gives params_fromdata,
// key_fromdata(key, params, private), params_todata(key, bld) and
// key_todata(key, bld, private), each true when done.
template <class Key, class Transfer>
int import_parts(void *keydata, int selection, const KRVN_PARAM params[]) {
  auto *key = static_cast<Key *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr || (selection & kKnown) == 0) return 0;
  if (!Transfer::params_fromdata(key, params)) return 0;
  return (selection & kKeyPair) == 0 || Transfer::key_fromdata(key, params, (selection & kPrivate) != 0) ? 1 : 0;
}

template <class Key, class Transfer>
int export_parts(void *keydata, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  const auto *key = static_cast<const Key *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr || (selection & kKnown) == 0) return 0;
  return export_with(
      [&](KRVN_PARAM_BLD *bld) {
        return ((selection & kAllParameters) == 0 || Transfer::params_todata(key, bld)) &&
               ((selection & kKeyPair) == 0 || Transfer::key_todata(key, bld, (selection & kPrivate) != 0));
      },
      cb, cbarg);
}

// Validation runs the family's checks in order, each only while the
// earlier ones passed: the domain parameters (with the check type), the
// public value, the private value, and the pair when both are selected.
// A selected value the key lacks fails. `Checks` gives domain(key, type),
// pub(key, value), priv(key, value) and pairwise(key), each true when
// passed.
template <class Key, class Checks>
int validate(const void *keydata, int selection, int checktype) {
  const auto *key = static_cast<const Key *>(keydata);
  if (!krvn_prov_is_running()) return 0;
  if ((selection & kKnown) == 0) return 1;
  if (key == nullptr) return 0;
  bool ok = (selection & kDomain) == 0 || Checks::domain(key, checktype);
  if (ok && (selection & kPublic) != 0) ok = pub_of(key) != nullptr && Checks::pub(key, pub_of(key));
  if (ok && (selection & kPrivate) != 0) ok = priv_of(key) != nullptr && Checks::priv(key, priv_of(key));
  if (ok && (selection & kKeyPair) == kKeyPair) ok = Checks::pairwise(key);
  return ok ? 1 : 0;
}

// The settings a parameter generation of any of the three families reads,
// with the key being made; the family's own context begins with it.
struct GenSettings {
  KRVN_LIB_CTX *libctx;
  const FFC_PARAMS *templ;  // borrowed from gen-set-template's key
  int selection;
  size_t pbits;
  size_t qbits;
  unsigned char *seed;  // wiped when freed or replaced
  size_t seedlen;
  int gindex;
  int pcounter;
  int hindex;
  int gen_type;
  char *mdname;
  char *mdprops;
  Progress progress;
};

void gen_settings_init(GenSettings *gen, void *provctx, int selection, int gen_type);
// Frees the digest texts and wipes the seed; the record itself stays.
void gen_settings_release(GenSettings *gen);

// The names only a derived parameter set reads, which a safe-prime
// generation refuses; the list ends with null.
extern const char *const kDerivationNames[];
// The first of them present in the array, or null.
const KRVN_PARAM *first_derivation_param(const KRVN_PARAM params[]);

// "pbits" alone, and the rest of the derivation settings ("gindex",
// "pcounter", "hindex", "seed", "qbits", "digest", "properties"): 0 for a
// record of the wrong type or a failed copy.
int read_pbits(GenSettings *gen, const KRVN_PARAM params[]);
int read_derivation(GenSettings *gen, const KRVN_PARAM params[]);

// What the settings give the new key's domain parameters before any
// generation: the template, the seed (a null seed clears one copied from
// the template only when `always_seed`), the generator index with its
// counter or else the h index, and the digest.
int apply_to(const GenSettings *gen, FFC_PARAMS *ffc, bool always_seed);

}  // namespace krvn::prov::keymgmt::ffc

#endif
