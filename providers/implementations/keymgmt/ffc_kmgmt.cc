/*
 * Holds the generation settings and the small helpers that key managers for finite-field keys
 * share. Settings start from gen_settings_init, are filled from caller parameters by read_pbits
 * and read_derivation, are written onto an FFC_PARAMS by apply_to, and end in
 * gen_settings_release. The settings own their seed, digest name and properties, so each read
 * replaces and frees the earlier value. An absent parameter is never an error and leaves the
 * setting as it was.
 */
#include "providers/implementations/keymgmt/ffc_kmgmt.h"

#include <cstring>

#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"

namespace krvn::prov::keymgmt::ffc {

namespace {

constexpr size_t kDefaultPbits = 2048;
constexpr size_t kDefaultQbits = 224;

bool read_int(const KRVN_PARAM params[], const char *key, int *out) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  return p == nullptr || KRVN_PARAM_get_int(p, out) != 0;
}

bool read_size(const KRVN_PARAM params[], const char *key, size_t *out) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  return p == nullptr || KRVN_PARAM_get_size_t(p, out) != 0;
}

// A copy replaces the old one only once it exists.
bool read_text(const KRVN_PARAM params[], const char *key, char **slot) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  if (p == nullptr) return true;
  const char *text = nullptr;
  // The type is checked before the pointer is fetched, so a parameter of another type fails with
  // the old text still in place.
  if (p->data_type != KRVN_PARAM_UTF8_STRING || KRVN_PARAM_get_utf8_string_ptr(p, &text) == 0) return false;
  char *copy = KRVN_strdup(text);
  if (copy == nullptr) return false;
  KRVN_free(*slot);
  *slot = copy;
  return true;
}

// Pointer and length are reset together, so a second call finds nothing to wipe and no stale
// length is left beside a null seed.
void drop_seed(GenSettings *gen) {
  KRVN_clear_free(gen->seed, gen->seedlen);
  gen->seed = nullptr;
  gen->seedlen = 0;
}

// The old seed goes in every case; an empty value leaves none.
bool read_seed(GenSettings *gen, const KRVN_PARAM params[]) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "seed");
  if (p == nullptr) return true;
  if (p->data_type != KRVN_PARAM_OCTET_STRING) return false;
  drop_seed(gen);
  if (p->data == nullptr || p->data_size == 0) return true;
  gen->seed = static_cast<unsigned char *>(KRVN_memdup(p->data, p->data_size));
  if (gen->seed == nullptr) return false;
  // The length is set only once the copy exists; if the copy fails, the seed stays null with
  // length 0.
  gen->seedlen = p->data_size;
  return true;
}

}  // namespace

const KRVN_PARAM *types_for(int selection, const TypeLists &lists) {
  // Parameters count 1 and the key pair counts 2, so a key-pair-only selection gives 0 + 2 = 2 and
  // picks lists.key, while both give 3 and lists.both. Neither gives 0, which is null. The array
  // order must follow this sum.
  const int index = ((selection & kAllParameters) != 0 ? 1 : 0) + ((selection & kKeyPair) != 0 ? 2 : 0);
  const KRVN_PARAM *const by_index[] = {nullptr, lists.domain, lists.key, lists.both};
  return by_index[index];
}

// The public values decide whenever they are selected and both present; the private ones are
// consulted only otherwise. With nothing comparable the answer is 0.
int values_match(const BIGNUM *pub_a, const BIGNUM *pub_b, const BIGNUM *priv_a, const BIGNUM *priv_b, int selection) {
  if ((selection & kPublic) != 0 && pub_a != nullptr && pub_b != nullptr) return BN_cmp(pub_a, pub_b) == 0 ? 1 : 0;
  if ((selection & kPrivate) != 0 && priv_a != nullptr && priv_b != nullptr) return BN_cmp(priv_a, priv_b) == 0 ? 1 : 0;
  return 0;
}

bool set_int_if_asked(KRVN_PARAM params[], const char *key, int value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, key);
  return p == nullptr || KRVN_PARAM_set_int(p, value) != 0;
}

// Overwrites the whole structure without freeing anything, so it is meant for fresh or released
// settings. The value -1 marks gindex and pcounter as not given, because 0 is a value a caller may
// set.
void gen_settings_init(GenSettings *gen, void *provctx, int selection, int gen_type) {
  *gen = GenSettings{};
  gen->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  gen->selection = selection;
  gen->pbits = kDefaultPbits;
  gen->qbits = kDefaultQbits;
  gen->gindex = -1;
  gen->pcounter = -1;
  gen->gen_type = gen_type;
}

void gen_settings_release(GenSettings *gen) {
  KRVN_free(gen->mdname);
  KRVN_free(gen->mdprops);
  gen->mdname = gen->mdprops = nullptr;
  drop_seed(gen);
}

// Must name the same parameters that read_derivation reads, and must end in null, which stops the
// loop below. The size "pbits" is left out because it is read on its own.
const char *const kDerivationNames[] = {"gindex", "pcounter", "hindex",     "seed",
                                        "qbits",  "digest",   "properties", nullptr};

// The search follows the order of the name table, not that of the caller's array.
const KRVN_PARAM *first_derivation_param(const KRVN_PARAM params[]) {
  for (const char *const *name = kDerivationNames; *name != nullptr; ++name)
    if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, *name); p != nullptr) return p;
  return nullptr;
}

int read_pbits(GenSettings *gen, const KRVN_PARAM params[]) { return read_size(params, "pbits", &gen->pbits) ? 1 : 0; }

int read_derivation(GenSettings *gen, const KRVN_PARAM params[]) {
  // Reading stops at the first failure, and settings read before it keep their new values.
  return read_int(params, "gindex", &gen->gindex) && read_int(params, "pcounter", &gen->pcounter) &&
                 read_int(params, "hindex", &gen->hindex) && read_seed(gen, params) &&
                 read_size(params, "qbits", &gen->qbits) && read_text(params, "digest", &gen->mdname) &&
                 read_text(params, "properties", &gen->mdprops)
             ? 1
             : 0;
}

int apply_to(const GenSettings *gen, FFC_PARAMS *ffc, bool always_seed) {
  // The template is copied first so that the explicit settings below override what it brought
  // along.
  if (gen->templ != nullptr && krvn_ffc_params_copy(ffc, gen->templ) == 0) return 0;
  if ((always_seed || gen->seed != nullptr) && krvn_ffc_params_set_seed(ffc, gen->seed, gen->seedlen) == 0) return 0;
  // A given gindex takes precedence over hindex, and pcounter is applied only along with a gindex.
  // With gindex 1 and hindex 2, for example, only the index is set.
  if (gen->gindex != -1) {
    krvn_ffc_params_set_gindex(ffc, gen->gindex);
    if (gen->pcounter != -1) krvn_ffc_params_set_pcounter(ffc, gen->pcounter);
  } else if (gen->hindex != 0) {
    krvn_ffc_params_set_h(ffc, gen->hindex);
  }
  return gen->mdname == nullptr || krvn_ffc_set_digest(ffc, gen->mdname, gen->mdprops) != 0 ? 1 : 0;
}

}  // namespace krvn::prov::keymgmt::ffc
