// The DSA key manager: a DSA key object whose domain parameters are
// derived from a seed (FIPS 186-2 or 186-4) or taken from a template.
#include <climits>

#include "include/internal/dispatch_fn.h"
#include "include/internal/dsa.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/ffc_kmgmt.h"
#include "providers/implementations/keymgmt/keymgmt_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

namespace ffc = krvn::prov::keymgmt::ffc;
using krvn::prov::param_descr;
using krvn::prov::param_end;

// Creates, imports, exports, checks and generates DSA keys behind one dispatch table. The
// templates in ffc do the generic work and call back through DsaTransfer and DsaChecks for the
// DSA-specific steps. For generation, dsa_gen_init allocates an ffc::GenSettings and applies the
// first parameters, the setters and an optional template adjust it, dsa_gen turns it into a key
// object, and dsa_gen_cleanup frees it. The generation type may stay undecided until dsa_gen runs,
// because it depends on the final prime size.
#define DSA_DOMAIN_DESCR KRVN_FFC_PQGJ_DESCR, KRVN_FFC_COUNTERS_DESCR, KRVN_FFC_SEED_DESCR

constexpr KRVN_PARAM kDomainTypes[] = {DSA_DOMAIN_DESCR, param_end()};
constexpr KRVN_PARAM kKeyTypes[] = {KRVN_FFC_KEY_DESCR, param_end()};
constexpr KRVN_PARAM kAllTypes[] = {DSA_DOMAIN_DESCR, KRVN_FFC_KEY_DESCR, param_end()};
constexpr ffc::TypeLists kTypeLists = {kDomainTypes, kKeyTypes, kAllTypes};

constexpr KRVN_PARAM kGettable[] = {KRVN_FFC_SIZES_DESCR, param_descr("default-digest", KRVN_PARAM_UTF8_STRING, 0),
                                    DSA_DOMAIN_DESCR, KRVN_FFC_KEY_DESCR, param_end()};
constexpr KRVN_PARAM kGenSettable[] = {param_descr("type", KRVN_PARAM_UTF8_STRING, 0), KRVN_FFC_GEN_DERIVATION_DESCR,
                                       param_end()};
constexpr KRVN_PARAM kGenGettable[] = {param_end()};

// The generation types, numbered as the parameter generators take them;
// the default becomes one of the two once the size is known.
constexpr int kFips1864 = 0;
constexpr int kFips1862 = 1;
// A placeholder that dsa_gen replaces before calling the parameter generator.
constexpr int kDefault = 2;
constexpr size_t kFips1864MinBits = 2048;

struct GenType {
  const char *name;
  int id;
};
constexpr GenType kGenTypes[] = {{"default", kDefault}, {"fips186_4", kFips1864}, {"fips186_2", kFips1862}};

// Returns -1 for a null or unknown name. Zero cannot signal failure because it is the id of FIPS
// 186-4. Case is ignored, so "FIPS186_4" matches.
int gen_type_by_name(const char *name) {
  if (name == nullptr) return -1;
  for (const GenType &t : kGenTypes)
    if (KORVANE_strcasecmp(t.name, name) == 0) return t.id;
  return -1;
}

void *dsa_newdata(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  return krvn_dsa_new_ex(krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)));
}

// The DSA calls that ffc::import_parts and ffc::export_parts are instantiated with. Each turns the
// library's integer result into a bool.
struct DsaTransfer {
  static bool params_fromdata(DSA *dsa, const KRVN_PARAM params[]) {
    return krvn_dsa_ffc_params_fromdata(dsa, params) != 0;
  }
  static bool key_fromdata(DSA *dsa, const KRVN_PARAM params[], bool priv) {
    return krvn_dsa_key_fromdata(dsa, params, priv ? 1 : 0) != 0;
  }
  static bool params_todata(const DSA *dsa, KRVN_PARAM_BLD *bld) {
    // A builder with no parameter array collects the values for export; dsa_get_params passes the
    // array instead.
    return krvn_ffc_params_todata(krvn_dsa_get0_ffc_params(dsa), bld, nullptr) != 0;
  }
  static bool key_todata(const DSA *dsa, KRVN_PARAM_BLD *bld, bool priv) {
    return krvn_ffc_key_values_todata(bld, nullptr, DSA_get0_public_key(dsa), DSA_get0_private_key(dsa), priv ? 1 : 0) != 0;
  }
};

const KRVN_PARAM *dsa_imexport_types(int selection) { return ffc::types_for(selection, kTypeLists); }

int dsa_get_params(void *keydata, KRVN_PARAM params[]) {
  const auto *dsa = static_cast<const DSA *>(keydata);
  if (dsa == nullptr) return 0;
  // Without q no signature can be made, so none has a size.
  const int max_size = krvn_dsa_get0_ffc_params(dsa)->q != nullptr ? DSA_size(dsa) : 0;
  if (!ffc::set_int_if_asked(params, "bits", DSA_bits(dsa)) ||
      !ffc::set_int_if_asked(params, "security-bits", DSA_security_bits(dsa)) ||
      !ffc::set_int_if_asked(params, "max-size", max_size))
    return 0;
  // The suggested digest is the same for each key, whatever its size. A parameter that was not
  // asked for is skipped, while one that cannot be written fails the whole call.
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "default-digest");
      p != nullptr && KRVN_PARAM_set_utf8_string(p, "SHA256") == 0)
    return 0;
  // Fills whichever group and key values were requested. The closing 1 asks for the private key
  // too.
  return krvn_ffc_params_todata(krvn_dsa_get0_ffc_params(dsa), nullptr, params) != 0 &&
                 krvn_ffc_key_values_todata(nullptr, params, DSA_get0_public_key(dsa), DSA_get0_private_key(dsa), 1) != 0
             ? 1
             : 0;
}

const KRVN_PARAM *dsa_gettable_params(void *) { return kGettable; }

// The checks that ffc::validate is instantiated with. A result counts as valid only when it is
// above 0, so errors read as invalid, and the detailed reasons left in res are dropped.
struct DsaChecks {
  static bool domain(const DSA *dsa, int checktype) {
    int res = 0;
    return krvn_dsa_check_params(dsa, checktype, &res) > 0;
  }
  static bool pub(const DSA *dsa, const BIGNUM *value) {
    int res = 0;
    return krvn_dsa_check_pub_key(dsa, value, &res) > 0;
  }
  static bool priv(const DSA *dsa, const BIGNUM *value) {
    int res = 0;
    return krvn_dsa_check_priv_key(dsa, value, &res) > 0;
  }
  static bool pairwise(const DSA *dsa) { return krvn_dsa_check_pairwise(dsa) > 0; }
};

// ---- Generation ----

void dsa_gen_cleanup(void *genctx) {
  // The generation context is the ffc settings struct itself, as DSA adds no fields of its own,
  // unlike DH.
  auto *gctx = static_cast<ffc::GenSettings *>(genctx);
  if (gctx == nullptr) return;
  ffc::gen_settings_release(gctx);
  KRVN_free(gctx);
}

int dsa_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  auto *gctx = static_cast<ffc::GenSettings *>(genctx);
  if (gctx == nullptr) return 0;
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "type"); p != nullptr) {
    // A parameter of another type is treated like an unknown name. The type check comes first
    // because data may only be read as a string once it is known to be one.
    const int type = p->data_type == KRVN_PARAM_UTF8_STRING ? gen_type_by_name(static_cast<const char *>(p->data)) : -1;
    if (type == -1) {
      ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
      return 0;
    }
    // Stored at once, so it stays in effect even if a setting read below is refused.
    gctx->gen_type = type;
  }
  return ffc::read_derivation(gctx, params) != 0 && ffc::read_pbits(gctx, params) != 0 ? 1 : 0;
}

void *dsa_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  // The selection must contain at least one part this manager knows.
  if (!krvn_prov_is_running() || (selection & ffc::kKnown) == 0) return nullptr;
  auto *gctx = static_cast<ffc::GenSettings *>(KRVN_zalloc(sizeof(ffc::GenSettings)));
  if (gctx == nullptr) return nullptr;
  // The defaults go in before the caller's parameters, which may then replace them. Starting from
  // kDefault leaves the choice of standard to dsa_gen.
  ffc::gen_settings_init(gctx, provctx, selection, kDefault);
  if (dsa_gen_set_params(gctx, params) == 0) {
    dsa_gen_cleanup(gctx);
    return nullptr;
  }
  return gctx;
}

int dsa_gen_set_template(void *genctx, void *templ) {
  auto *gctx = static_cast<ffc::GenSettings *>(genctx);
  if (!krvn_prov_is_running() || gctx == nullptr || templ == nullptr) return 0;
  // Points into the template's parameters without taking a reference here, so the template must
  // outlive the generation.
  gctx->templ = krvn_dsa_ffc_params(static_cast<DSA *>(templ));
  return 1;
}

const KRVN_PARAM *dsa_gen_settable_params(void *, void *) { return kGenSettable; }

// There is nothing to report, in line with the empty gettable list; only a null context fails.
int dsa_gen_get_params(void *genctx, KRVN_PARAM *) { return genctx != nullptr ? 1 : 0; }

const KRVN_PARAM *dsa_gen_gettable_params(void *, void *) { return kGenGettable; }

void *dsa_gen(void *genctx, KRVN_CALLBACK *cb, void *cbarg) {
  auto *gctx = static_cast<ffc::GenSettings *>(genctx);
  if (!krvn_prov_is_running() || gctx == nullptr) return nullptr;
  // The sizes are cast to int for the generator below, so values that do not fit are refused
  // first.
  if (gctx->pbits > INT_MAX || gctx->qbits > INT_MAX) return nullptr;
  krvn::Owned<DSA, DSA_free> dsa(krvn_dsa_new_ex(gctx->libctx));
  if (!dsa) return nullptr;
  // Settled only now, since setters may have changed the size after init. A 1024-bit prime gets
  // FIPS 186-2, 2048 bits and above FIPS 186-4. The result is written back because the generator
  // call and the legacy flag below both read it.
  if (gctx->gen_type == kDefault) gctx->gen_type = gctx->pbits < kFips1864MinBits ? kFips1862 : kFips1864;
  // Must be filled in before progress_gencb, which is given its address; the settings therefore
  // have to live as long as gencb.
  gctx->progress = {cb, cbarg};
  krvn::Owned<BN_GENCB, BN_GENCB_free> gencb(krvn::prov::keymgmt::progress_gencb(&gctx->progress));
  FFC_PARAMS *params = krvn_dsa_ffc_params(dsa.get());
  // Puts the stored settings into the new object first, so that generation can start from them, or
  // be skipped when the group is already supplied.
  if (ffc::apply_to(gctx, params, false) == 0) return nullptr;
  // Without the domain bit no group is generated, and the key is made in the one that was applied.
  if ((gctx->selection & ffc::kDomain) != 0 &&
      krvn_dsa_generate_ffc_parameters(dsa.get(), gctx->gen_type, static_cast<int>(gctx->pbits),
                                       static_cast<int>(gctx->qbits), gencb.get()) <= 0)
    return nullptr;
  // Marks FIPS 186-2 groups for legacy validation and clears the mark for others. It comes before
  // key generation and is also set when only parameters were requested.
  krvn_ffc_params_enable_flags(params, FFC_PARAM_FLAG_VALIDATE_LEGACY, gctx->gen_type == kFips1862 ? 1 : 0);
  if ((gctx->selection & ffc::kKeyPair) != 0) {
    // A key needs the complete group. One of these is null when only a key pair was selected and
    // no full set of parameters was supplied.
    if (params->p == nullptr || params->q == nullptr || params->g == nullptr) return nullptr;
    if (DSA_generate_key(dsa.get()) <= 0) return nullptr;
  }
  // Hands the object to the caller; on the earlier returns the owner frees it.
  return dsa.release();
}

}  // namespace

extern "C" {

// Unlike the DH table it has rows for reading generation parameters, though their list is empty,
// and none for setting parameters on an existing key. Entries with a comma in their template
// arguments need the extra parentheses to stay one macro argument.
const KRVN_DISPATCH krvn_dsa_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, dsa_newdata),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, dsa_gen_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE, dsa_gen_set_template),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, dsa_gen_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, dsa_gen_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, dsa_gen),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, dsa_gen_cleanup),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, ffc::load<DSA>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, (ffc::free_key<DSA, DSA_free>)),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, dsa_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, dsa_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS, dsa_gen_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS, dsa_gen_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, ffc::has_parts<DSA>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, (ffc::validate<DSA, DsaChecks>)),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, ffc::match_keys<DSA>),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, (ffc::import_parts<DSA, DsaTransfer>)),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, dsa_imexport_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, (ffc::export_parts<DSA, DsaTransfer>)),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, dsa_imexport_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, (ffc::dup_key<DSA, krvn_dsa_dup>)),
    KRVN_DISPATCH_END,
};

}  // extern "C"
