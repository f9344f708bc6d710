// The DH (PKCS#3) and DHX (X9.42) key managers. Both hold one DH key
// object, told apart only by its type flags, so they share every operation
// but the generation settings: a PKCS#3 generation makes safe primes from
// a generator, an X9.42 one derives p and q from a seed, and either may
// instead take a named group.
#include <climits>
#include <cstring>

#include "include/internal/dh.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/ffc.h"
#include "include/internal/owned.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/dh.h"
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

// Turns parameter lists into DH objects and back, checks them, and generates groups and keys.
// Import, export and validation go through templates in ffc, which take DhTransfer and DhChecks
// for the DH-specific calls. Generation runs over one DhGenCtx: an init function creates it and
// applies the first parameters, later setters and an optional template refine it, dh_gen makes the
// group and, if selected, a key pair, and dh_gen_cleanup frees it. The entry point used fixes the
// key type, which is stamped on each object that new_key or dh_gen returns.
#define DH_DOMAIN_DESCR                                                                                   \
  KRVN_FFC_PQGJ_DESCR, KRVN_FFC_COUNTERS_DESCR, param_descr("priv_len", KRVN_PARAM_INTEGER, sizeof(int)), \
      KRVN_FFC_SEED_DESCR, param_descr("group", KRVN_PARAM_UTF8_STRING, 0)
#define DH_GEN_COMMON_DESCR                                                                        \
  param_descr("type", KRVN_PARAM_UTF8_STRING, 0), param_descr("group", KRVN_PARAM_UTF8_STRING, 0), \
      param_descr("priv_len", KRVN_PARAM_INTEGER, sizeof(int))

constexpr KRVN_PARAM kDomainTypes[] = {DH_DOMAIN_DESCR, param_end()};
constexpr KRVN_PARAM kKeyTypes[] = {KRVN_FFC_KEY_DESCR, param_end()};
constexpr KRVN_PARAM kAllTypes[] = {DH_DOMAIN_DESCR, KRVN_FFC_KEY_DESCR, param_end()};
constexpr ffc::TypeLists kTypeLists = {kDomainTypes, kKeyTypes, kAllTypes};

constexpr KRVN_PARAM kGettable[] = {KRVN_FFC_SIZES_DESCR, param_descr("encoded-pub-key", KRVN_PARAM_OCTET_STRING, 0),
                                    DH_DOMAIN_DESCR, KRVN_FFC_KEY_DESCR, param_end()};
// An existing key accepts nothing but an encoded public key; dh_set_params ignores other names.
constexpr KRVN_PARAM kSettable[] = {param_descr("encoded-pub-key", KRVN_PARAM_OCTET_STRING, 0), param_end()};
// The seed derivation settings are missing here because dh_gen_set_params rejects them.
constexpr KRVN_PARAM kDhGenSettable[] = {
    DH_GEN_COMMON_DESCR, param_descr("pbits", KRVN_PARAM_UNSIGNED_INTEGER, sizeof(size_t)),
    param_descr("safeprime-generator", KRVN_PARAM_INTEGER, sizeof(int)), param_end()};
// Has no "safeprime-generator", which dhx_gen_set_params refuses.
constexpr KRVN_PARAM kDhxGenSettable[] = {DH_GEN_COMMON_DESCR, KRVN_FFC_GEN_DERIVATION_DESCR, param_end()};

constexpr int kDefaultGenerator = 2;

// Allocated zeroed by gen_init, and the zeros carry meaning: group_uid 0 says that no group was
// named, and priv_len 0 leaves the private key length alone. The generator is read only when
// gen_type is DH_PARAMGEN_TYPE_GENERATOR.
struct DhGenCtx {
  ffc::GenSettings ffc;
  int group_uid;
  int generator;
  int priv_len;
  int key_type;  // DH_FLAG_TYPE_DH or DH_FLAG_TYPE_DHX
};

// Serves both as the starting value in gen_init and as the meaning of the type name "default", so
// the two cannot drift apart.
int default_gen_type(int key_type) {
  return key_type == DH_FLAG_TYPE_DHX ? DH_PARAMGEN_TYPE_FIPS_186_2 : DH_PARAMGEN_TYPE_GENERATOR;
}

void set_key_type(DH *dh, int key_type) {
  // Setting flags only adds bits, so the old type must be cleared first or an object could carry
  // both types.
  DH_clear_flags(dh, DH_FLAG_TYPE_MASK);
  DH_set_flags(dh, key_type);
}

// Lets callers tell three cases apart: a null return means the parameter is absent, a non-null
// return with null text means it has another type or no data, and otherwise text points into the
// caller's parameter.
const KRVN_PARAM *text_param(const KRVN_PARAM params[], const char *key, const char **text) {
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, key);
  *text = nullptr;
  if (p != nullptr && p->data_type == KRVN_PARAM_UTF8_STRING) *text = static_cast<const char *>(p->data);
  return p;
}

DH *new_key(void *provctx, int key_type) {
  if (!krvn_prov_is_running()) return nullptr;
  DH *dh = krvn_dh_new_ex(krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)));
  if (dh != nullptr) set_key_type(dh, key_type);
  return dh;
}

void *dh_newdata(void *provctx) { return new_key(provctx, DH_FLAG_TYPE_DH); }
void *dhx_newdata(void *provctx) { return new_key(provctx, DH_FLAG_TYPE_DHX); }

struct DhTransfer {
  // A DH key is its group first: values read without a prime would belong
  // to no group at all.
  static bool params_fromdata(DH *dh, const KRVN_PARAM params[]) {
    // The prime is checked after the read because a list without one may still be read
    // successfully.
    return krvn_dh_params_fromdata(dh, params) != 0 && DH_get0_prime(dh) != nullptr;
  }
  static bool key_fromdata(DH *dh, const KRVN_PARAM params[], bool priv) {
    return krvn_dh_key_fromdata(dh, params, priv ? 1 : 0) != 0;
  }
  // With a builder and no parameter array the values are added to the builder; dh_get_params makes
  // the same calls the other way round, to fill an array the caller supplied.
  static bool params_todata(const DH *dh, KRVN_PARAM_BLD *bld) { return krvn_dh_params_todata(dh, bld, nullptr) != 0; }
  static bool key_todata(const DH *dh, KRVN_PARAM_BLD *bld, bool priv) {
    return krvn_dh_key_todata(dh, bld, nullptr, priv ? 1 : 0) != 0;
  }
};

const KRVN_PARAM *dh_imexport_types(int selection) { return ffc::types_for(selection, kTypeLists); }

int dh_get_params(void *keydata, KRVN_PARAM params[]) {
  const auto *dh = static_cast<const DH *>(keydata);
  if (dh == nullptr) return 0;
  if (!ffc::set_int_if_asked(params, "bits", DH_bits(dh)) ||
      !ffc::set_int_if_asked(params, "security-bits", DH_security_bits(dh)) ||
      !ffc::set_int_if_asked(params, "max-size", DH_size(dh)))
    return 0;
  if (KRVN_PARAM *p = KRVN_PARAM_locate(params, "encoded-pub-key"); p != nullptr) {
    if (p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
    // The call gets the address of this local copy, so p->data keeps the caller's pointer whatever
    // happens to buf.
    auto *buf = static_cast<unsigned char *>(p->data);
    const size_t len = krvn_dh_key2buf(dh, &buf, p->data_size, 0);
    // A length of 0 is the failure result, so return_size is only written for a real encoding.
    if (len == 0) return 0;
    p->return_size = len;
  }
  // Group and key values are written straight into the requested parameters. The final 1 includes
  // the private key, as it does in key_todata.
  return krvn_dh_params_todata(dh, nullptr, params) != 0 && krvn_dh_key_todata(dh, nullptr, params, 1) != 0 ? 1 : 0;
}

const KRVN_PARAM *dh_gettable_params(void *) { return kGettable; }

int dh_set_params(void *keydata, const KRVN_PARAM params[]) {
  auto *dh = static_cast<DH *>(keydata);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "encoded-pub-key");
  // Having nothing to set counts as success; only a present parameter of the wrong type or without
  // data fails.
  if (p == nullptr) return 1;
  if (p->data_type != KRVN_PARAM_OCTET_STRING || p->data == nullptr) return 0;
  return krvn_dh_buf2key(dh, static_cast<const unsigned char *>(p->data), p->data_size);
}

const KRVN_PARAM *dh_settable_params(void *) { return kSettable; }

struct DhChecks {
  static bool domain(const DH *dh, int checktype) {
    // The quick check looks at the parameters alone, while other check types take the fuller
    // DH_check_ex. Comparing with > 0 turns negative error results into false as well, a pattern
    // the other checks here share.
    return (checktype == KRVN_KEYMGMT_VALIDATE_QUICK_CHECK ? DH_check_params_ex(dh) : DH_check_ex(dh)) > 0;
  }
  // A named safe-prime group's order is known, so the partial check is
  // already complete for it.
  static bool pub(const DH *dh, const BIGNUM *value) {
    int res = 0;
    return (krvn_dh_is_named_safe_prime_group(dh) != 0 ? krvn_dh_check_pub_key_partial(dh, value, &res)
                                                       : DH_check_pub_key_ex(dh, value)) > 0;
  }
  static bool priv(const DH *dh, const BIGNUM *value) {
    // Receives the detailed reasons, which are dropped; only the verdict is returned.
    int res = 0;
    return krvn_dh_check_priv_key(dh, value, &res) > 0;
  }
  static bool pairwise(const DH *dh) { return krvn_dh_check_pairwise(dh) > 0; }
};

// Gives the same answer for each operation id, so that DHX keys are used with the operations
// registered under the name "DH".
const char *dhx_query_operation_name(int) { return "DH"; }

// ---- Generation ----

void dh_gen_cleanup(void *genctx) {
  auto *gctx = static_cast<DhGenCtx *>(genctx);
  if (gctx == nullptr) return;
  // What the settings hold must be released before the struct that contains them. gen_init also
  // uses this function when its parameters are refused.
  ffc::gen_settings_release(&gctx->ffc);
  KRVN_free(gctx);
}

// Handles the settings common to both key types. They are stored one by one, so when a later one
// is refused the earlier ones stay in the context.
int dh_gen_common_set_params(DhGenCtx *gctx, const KRVN_PARAM params[]) {
  if (gctx == nullptr) return 0;
  if (params == nullptr) return 1;
  const char *text = nullptr;
  if (text_param(params, "type", &text) != nullptr) {
    // "default" is matched exactly, including case, and depends on the key type: DHX gets FIPS
    // 186-2 parameters, DH a safe prime with a generator. Other names are looked up for that key
    // type, and -1 means no match.
    const int type = text != nullptr && std::strcmp(text, "default") == 0
                         ? default_gen_type(gctx->key_type)
                         : krvn_dh_gen_type_name2id(text, gctx->key_type);
    if (type == -1) {
      ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
      return 0;
    }
    gctx->ffc.gen_type = type;
  }
  if (text_param(params, "group", &text) != nullptr) {
    const DH_NAMED_GROUP *group = text != nullptr ? krvn_ffc_name_to_dh_named_group(text) : nullptr;
    if (group == nullptr) {
      ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
      return 0;
    }
    // Only the id is kept here; gen_type stays as it is until dh_gen lets the group override it.
    gctx->group_uid = krvn_ffc_named_group_get_uid(group);
  }
  if (ffc::read_pbits(&gctx->ffc, params) == 0) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "priv_len");
  return p == nullptr || KRVN_PARAM_get_int(p, &gctx->priv_len) != 0 ? 1 : 0;
}

int dh_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  auto *gctx = static_cast<DhGenCtx *>(genctx);
  // The common part also rejects a null context, so gctx can be used freely after this line.
  if (dh_gen_common_set_params(gctx, params) == 0) return 0;
  if (params == nullptr) return 1;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, "safeprime-generator");
  if (p != nullptr && KRVN_PARAM_get_int(p, &gctx->generator) == 0) return 0;
  // Derivation settings have no role in a safe prime generation, so passing one is an error
  // instead of being silently ignored.
  if (ffc::first_derivation_param(params) != nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  return 1;
}

int dhx_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  auto *gctx = static_cast<DhGenCtx *>(genctx);
  if (dh_gen_common_set_params(gctx, params) == 0) return 0;
  if (params == nullptr) return 1;
  if (ffc::read_derivation(&gctx->ffc, params) == 0) return 0;
  // The mirror image of the check in dh_gen_set_params: a seed-derived group does not take a
  // chosen safe prime generator.
  if (KRVN_PARAM_locate_const(params, "safeprime-generator") != nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_UNSUPPORTED);
    return 0;
  }
  return 1;
}

void *gen_init(void *provctx, int selection, const KRVN_PARAM params[], int key_type,
               int (*set_params)(void *, const KRVN_PARAM[])) {
  // At least one known selection bit is required; otherwise there would be nothing to generate.
  if (!krvn_prov_is_running() || (selection & ffc::kKnown) == 0) return nullptr;
  auto *gctx = static_cast<DhGenCtx *>(KRVN_zalloc(sizeof(DhGenCtx)));
  if (gctx == nullptr) return nullptr;
  ffc::gen_settings_init(&gctx->ffc, provctx, selection, default_gen_type(key_type));
  // Defaults and key type must be in place before set_params runs: the parameters override the
  // defaults, and the type names are resolved with key_type.
  gctx->generator = kDefaultGenerator;
  gctx->key_type = key_type;
  if (set_params(gctx, params) == 0) {
    dh_gen_cleanup(gctx);
    return nullptr;
  }
  return gctx;
}

void *dh_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  return gen_init(provctx, selection, params, DH_FLAG_TYPE_DH, dh_gen_set_params);
}

void *dhx_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  return gen_init(provctx, selection, params, DH_FLAG_TYPE_DHX, dhx_gen_set_params);
}

int dh_gen_set_template(void *genctx, void *templ) {
  auto *gctx = static_cast<DhGenCtx *>(genctx);
  if (!krvn_prov_is_running() || gctx == nullptr || templ == nullptr) return 0;
  // Keeps a pointer into the template's own parameters and takes no reference here, so the
  // template has to stay alive until generation is done.
  gctx->ffc.templ = krvn_dh_ffc_params(static_cast<DH *>(templ));
  return 1;
}

const KRVN_PARAM *dh_gen_settable_params(void *, void *) { return kDhGenSettable; }
const KRVN_PARAM *dhx_gen_settable_params(void *, void *) { return kDhxGenSettable; }

// A named group without a template needs no generation at all: its
// numbers are built in, by name or by the size asked for.
DH *named_group_key(const DhGenCtx *gctx) {
  int uid = gctx->group_uid;
  // A group named by the caller wins; otherwise the prime size picks one. The limit is tested
  // before the cast to int, and a size without a matching group leaves uid at 0, which fails
  // below.
  if (uid == 0 && gctx->ffc.pbits <= INT_MAX)
    uid = krvn_dh_get_named_group_uid_from_size(static_cast<int>(gctx->ffc.pbits));
  if (uid == 0) return nullptr;
  return krvn_dh_new_by_nid_ex(gctx->ffc.libctx, uid);
}

DH *generated_params_key(DhGenCtx *gctx) {
  const ffc::GenSettings &set = gctx->ffc;
  // Both sizes are narrowed to int further down, so larger values are refused before any work is
  // done.
  if (set.pbits > INT_MAX || set.qbits > INT_MAX) return nullptr;
  krvn::Owned<DH, DH_free> dh(krvn_dh_new_ex(set.libctx));
  // Applies the stored settings to the new object before anything is generated. The owner frees
  // the object on each early return.
  if (!dh || ffc::apply_to(&set, krvn_dh_ffc_params(dh.get()), true) == 0) return nullptr;
  // When only a key pair is wanted, the group must come from the applied settings; dh_gen checks
  // that it is there.
  if ((set.selection & ffc::kDomain) == 0) return dh.release();
  krvn::Owned<BN_GENCB, BN_GENCB_free> gencb(krvn::prov::keymgmt::progress_gencb(&gctx->ffc.progress));
  const int pbits = static_cast<int>(set.pbits), qbits = static_cast<int>(set.qbits);
  // Only the generator type uses gctx->generator, and it ignores qbits. The other types use pbits
  // and qbits and pass gen_type on.
  const int ret = set.gen_type == DH_PARAMGEN_TYPE_GENERATOR
                      ? dh_builtin_genparams(dh.get(), pbits, gctx->generator, gencb.get())
                      : krvn_dh_generate_ffc_parameters(dh.get(), set.gen_type, pbits, qbits, gencb.get());
  return ret > 0 ? dh.release() : nullptr;
}

void *dh_gen(void *genctx, KRVN_CALLBACK *cb, void *cbarg) {
  auto *gctx = static_cast<DhGenCtx *>(genctx);
  if (!krvn_prov_is_running() || gctx == nullptr) return nullptr;
  ffc::GenSettings &set = gctx->ffc;
  // A named group overrides the generation type, even if "type" was set explicitly.
  if (gctx->group_uid != 0) set.gen_type = DH_PARAMGEN_TYPE_GROUP;
  set.progress = {cb, cbarg};
  // The built-in group is used only without a template. With one, even the group type goes through
  // generated_params_key, which applies the settings.
  krvn::Owned<DH, DH_free> dh(set.gen_type == DH_PARAMGEN_TYPE_GROUP && set.templ == nullptr
                                  ? named_group_key(gctx)
                                  : generated_params_key(gctx));
  if (!dh) return nullptr;
  if ((set.selection & ffc::kKeyPair) != 0) {
    // Reached without a group when only a key pair was selected and nothing supplied p and g.
    if (DH_get0_prime(dh.get()) == nullptr || DH_get0_generator(dh.get()) == nullptr) return nullptr;
    if (gctx->priv_len > 0) DH_set_length(dh.get(), gctx->priv_len);
    // Must precede key generation. The flag is switched on for FIPS 186-2 parameters and off for
    // the other types, so that the group is validated by the rules it was made under.
    krvn_ffc_params_enable_flags(krvn_dh_ffc_params(dh.get()), FFC_PARAM_FLAG_VALIDATE_LEGACY,
                                 set.gen_type == DH_PARAMGEN_TYPE_FIPS_186_2 ? 1 : 0);
    if (DH_generate_key(dh.get()) <= 0) return nullptr;
  }
  // Stamped last, so both ways of making the object end with the type of the manager that was
  // asked, whatever type the constructor gave it.
  set_key_type(dh.get(), gctx->key_type);
  return dh.release();
}

}  // namespace

extern "C" {

// Rows common to both tables, so a change here affects DH and DHX alike. Template arguments that
// contain a comma are wrapped in parentheses, since the preprocessor would otherwise split them
// into separate macro arguments. The last row has no comma; the tables add it.
#define DH_KEYMGMT_SHARED_ENTRIES                                                         \
  KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE, dh_gen_set_template),           \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, dh_gen),                                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, dh_gen_cleanup),                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, ffc::load<DH>),                         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, (ffc::free_key<DH, DH_free>)),          \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, dh_get_params),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, dh_gettable_params),         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, dh_set_params),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, dh_settable_params),         \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, ffc::has_parts<DH>),                     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, (ffc::validate<DH, DhChecks>)),     \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, ffc::match_keys<DH>),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, (ffc::import_parts<DH, DhTransfer>)), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, dh_imexport_types),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, (ffc::export_parts<DH, DhTransfer>)), \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, dh_imexport_types),             \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, (ffc::dup_key<DH, krvn_dh_dup>))

const KRVN_DISPATCH krvn_dh_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, dh_newdata),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, dh_gen_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, dh_gen_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, dh_gen_settable_params),
    DH_KEYMGMT_SHARED_ENTRIES,
    KRVN_DISPATCH_END,
};

// Differs from the DH table in its constructor and generation setup, and has the extra row that
// maps DHX keys to the "DH" operations.
const KRVN_DISPATCH krvn_dhx_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, dhx_newdata),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, dhx_gen_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, dhx_gen_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, dhx_gen_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME, dhx_query_operation_name),
    DH_KEYMGMT_SHARED_ENTRIES,
    KRVN_DISPATCH_END,
};

#undef DH_KEYMGMT_SHARED_ENTRIES

}  // extern "C"
