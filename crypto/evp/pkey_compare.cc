// Comparing keys and their domain parameters, copying the parameters of
// one key into another and the questions about them, for keys of either
// origin: a pair of different origins is brought to one form first.
#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"

namespace {

// Decides whether two keys, or just their domain parameters, match, and copies parameters from one
// key to another. Two legacy keys are handled by their key method's callbacks; once a key manager
// is involved, the work goes to the manager. For a mixed comparison the legacy key is exported
// into the other key's manager, while a copy into a legacy key first turns a provider source into
// a temporary legacy one. The comparisons' own codes are 1 for equal, 0 for different, -1 for
// different types and -2 for no way to compare, so callers must test for 1 and not for nonzero.
bool is_legacy(const EVP_PKEY *pk) { return pk->type != EVP_PKEY_NONE && pk->keymgmt == nullptr; }
bool is_blank(const EVP_PKEY *pk) { return pk->type == EVP_PKEY_NONE && pk->keymgmt == nullptr; }

// A legacy key against a key manager that is not of its type.
bool foreign_types(const EVP_PKEY *legacy, const EVP_KEYMGMT *keymgmt) {
  // False whenever the first key has a manager, so a caller that does not know which side is
  // legacy asks twice, with the sides swapped.
  return legacy->keymgmt == nullptr && keymgmt != nullptr && EVP_KEYMGMT_is_a(keymgmt, OBJ_nid2sn(legacy->type)) == 0;
}

// The domain parameters of a legacy key handed into the key data of a
// key that holds key data already: the key stays provider-backed.
bool import_parameters(EVP_PKEY *to, EVP_PKEY *from) {
  // The export takes the manager by address, so it gets a local variable and cannot replace the
  // one that belongs to the key.
  EVP_KEYMGMT *to_keymgmt = to->keymgmt;
  void *from_keydata = evp_pkey_export_to_provider(from, nullptr, &to_keymgmt, nullptr);
  if (from_keydata == nullptr) {
    ERR_raise(ERR_LIB_EVP, EVP_R_DIFFERENT_KEY_TYPES);
    return false;
  }
  // Names the destination for the callback below: what the manager exports from the converted data
  // is imported into the key data already in place. Both sides select domain parameters only, so
  // no key material comes along.
  evp_keymgmt_util_try_import_data_st import = {to->keymgmt, to->keydata, 0,
                                                KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS};
  if (evp_keymgmt_export(to->keymgmt, from_keydata, KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS,
                         evp_keymgmt_util_try_import, &import) == 0)
    return false;
  // The key data has changed in place, so the change counter moves on and the cached key
  // information is taken afresh.
  ++to->dirty_cnt;
  evp_keymgmt_util_cache_keyinfo(to);
  return true;
}

// Steps 2 to 7 of a parameter copy, with from in to's form where to is
// legacy.
int copy_parameters(EVP_PKEY *to, EVP_PKEY *from) {
  // A blank destination takes over the source's type, and keeps it even if a later step fails.
  // Only a legacy destination has its type compared here; with a key manager, a mismatch shows up
  // in the later comparison, copy or export.
  if (is_blank(to)) {
    const int typed = is_legacy(from) ? EVP_PKEY_set_type(to, from->type)
                                      : EVP_PKEY_set_type_by_keymgmt(to, from->keymgmt);
    if (typed == 0) return 0;
  } else if (is_legacy(to) && to->type != from->type) {
    KRVN_RAISE_RETURN(ERR_LIB_EVP, EVP_R_DIFFERENT_KEY_TYPES, 0);
  }
  KRVN_RAISE_RETURN_IF(EVP_PKEY_missing_parameters(from) != 0, ERR_LIB_EVP, EVP_R_MISSING_PARAMETERS, 0);
  // Existing parameters are not overwritten. Equal ones make the copy a success with nothing to
  // do; any other answer, including -1 and -2, is an error.
  if (EVP_PKEY_missing_parameters(to) == 0) {
    KRVN_RAISE_RETURN_IF(EVP_PKEY_parameters_eq(to, from) != 1, ERR_LIB_EVP, EVP_R_DIFFERENT_PARAMETERS, 0);
    return 1;
  }
  if (to->keymgmt != nullptr && from->keymgmt != nullptr)
    return evp_keymgmt_util_copy(to, from, KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS);
  if (to->keymgmt != nullptr && to->keydata != nullptr) return import_parameters(to, from) ? 1 : 0;
  // Here the destination has a manager but no key data to import into, so it receives its own
  // duplicate of the exported data, limited to the domain parameters.
  if (to->keymgmt != nullptr) {
    EVP_KEYMGMT *to_keymgmt = to->keymgmt;
    void *from_keydata = evp_pkey_export_to_provider(from, nullptr, &to_keymgmt, nullptr);
    KRVN_RAISE_RETURN_IF(from_keydata == nullptr, ERR_LIB_EVP, EVP_R_DIFFERENT_KEY_TYPES, 0);
    to->keydata = evp_keymgmt_dup(to->keymgmt, from_keydata, KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS);
    evp_keymgmt_util_cache_keyinfo(to);
    return to->keydata != nullptr ? 1 : 0;
  }
  // Both keys are legacy and of one type by now, so the source's method serves for both. A method
  // without this callback fails without raising an error.
  if (from->ameth != nullptr && from->ameth->param_copy != nullptr)
    return krvn_call(from->ameth->param_copy, to, static_cast<const EVP_PKEY *>(from));
  return 0;
}

}  // namespace

extern "C" {

// For a mixed pair, each side starts with its own manager and key data, and a successful export
// puts both sides under one manager. With a legacy and b under manager M, the pair (null, M)
// becomes (M, M) and M compares the two.
int evp_pkey_cmp_any(const EVP_PKEY *a, const EVP_PKEY *b, int selection) {
  if (a->keymgmt != nullptr && b->keymgmt != nullptr)
    return evp_keymgmt_util_match(const_cast<EVP_PKEY *>(a), const_cast<EVP_PKEY *>(b), selection);
  if (foreign_types(a, b->keymgmt) || foreign_types(b, a->keymgmt)) return -1;
  EVP_KEYMGMT *keymgmt1 = a->keymgmt, *keymgmt2 = b->keymgmt;
  void *keydata1 = a->keydata, *keydata2 = b->keydata;
  if (keymgmt2 != nullptr && keymgmt2->match != nullptr) {
    EVP_KEYMGMT *slot = keymgmt2;
    keydata1 = evp_pkey_export_to_provider(const_cast<EVP_PKEY *>(a), nullptr, &slot, nullptr);
    if (keydata1 != nullptr) keymgmt1 = keymgmt2;
  }
  // Either key may be the legacy one: b goes into a's key manager when a
  // did not go into b's.
  if (keymgmt1 != keymgmt2 && keymgmt1 != nullptr && keymgmt1->match != nullptr) {
    EVP_KEYMGMT *slot = keymgmt1;
    keydata2 = evp_pkey_export_to_provider(const_cast<EVP_PKEY *>(b), nullptr, &slot, nullptr);
    if (keydata2 != nullptr) keymgmt2 = keymgmt1;
  }
  // Null means neither side has a usable manager; unequal means the export did not succeed or the
  // manager cannot match.
  if (keymgmt1 == nullptr || keymgmt1 != keymgmt2) return -2;
  return evp_keymgmt_match(keymgmt1, keydata1, keydata2, selection);
}

int EVP_PKEY_eq(const EVP_PKEY *a, const EVP_PKEY *b) {
  // This test comes before the null test, so two null pointers count as equal while a single null
  // gives 0.
  if (a == b) return 1;
  if (a == nullptr || b == nullptr) return 0;
  if (a->keymgmt != nullptr || b->keymgmt != nullptr) {
    auto *ma = const_cast<EVP_PKEY *>(a), *mb = const_cast<EVP_PKEY *>(b);
    // The private key joins the selection only when at least one side lacks a public key, so that
    // a key holding just its private part can still be compared.
    const bool both_public = evp_keymgmt_util_has(ma, KRVN_KEYMGMT_SELECT_PUBLIC_KEY) != 0 &&
                             evp_keymgmt_util_has(mb, KRVN_KEYMGMT_SELECT_PUBLIC_KEY) != 0;
    const int selection = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS | KRVN_KEYMGMT_SELECT_PUBLIC_KEY |
                          (both_public ? 0 : KRVN_KEYMGMT_SELECT_PRIVATE_KEY);
    return evp_pkey_cmp_any(a, b, selection);
  }
  if (a->type != b->type) return -1;
  if (a->ameth == nullptr) return -2;
  // Parameters go first, and only a positive answer leads on to the public keys; a method without
  // a parameter comparison goes straight there.
  if (a->ameth->param_cmp != nullptr) {
    const int ret = krvn_call(a->ameth->param_cmp, a, b);
    if (ret <= 0) return ret;
  }
  if (a->ameth->pub_cmp != nullptr) return krvn_call(a->ameth->pub_cmp, a, b);
  return -2;
}

int EVP_PKEY_cmp(const EVP_PKEY *a, const EVP_PKEY *b) { return EVP_PKEY_eq(a, b); }

// Unlike the whole-key comparison there is no shortcut for identical pointers: two nulls give 0,
// and a legacy key whose method lacks the callback gives -2 even against itself.
int EVP_PKEY_parameters_eq(const EVP_PKEY *a, const EVP_PKEY *b) {
  if (a == nullptr || b == nullptr) return 0;
  if (a->keymgmt != nullptr || b->keymgmt != nullptr)
    return evp_pkey_cmp_any(a, b, KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS);
  if (a->type != b->type) return -1;
  if (a->ameth != nullptr && a->ameth->param_cmp != nullptr) return krvn_call(a->ameth->param_cmp, a, b);
  return -2;
}

int EVP_PKEY_cmp_parameters(const EVP_PKEY *a, const EVP_PKEY *b) { return EVP_PKEY_parameters_eq(a, b); }

int EVP_PKEY_copy_parameters(EVP_PKEY *to, const EVP_PKEY *from) {
  KRVN_RAISE_RETURN_IF(to == nullptr || from == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  auto *source = const_cast<EVP_PKEY *>(from);
  EVP_PKEY *downgraded = nullptr;
  // Legacy callbacks cannot read provider key data, so the source is replaced by a legacy copy
  // owned by this function and freed after use.
  if (is_legacy(to) && from->keymgmt != nullptr) {
    if (evp_pkey_copy_downgraded(&downgraded, from) == 0) return 0;
    source = downgraded;
  }
  const int ret = copy_parameters(to, source);
  EVP_PKEY_free(downgraded);
  return ret;
}

// Zero is also the answer for null and for a method without the callback, so it does not prove
// that parameters are present.
int EVP_PKEY_missing_parameters(const EVP_PKEY *pkey) {
  if (pkey == nullptr) return 0;
  if (pkey->keymgmt != nullptr)
    return evp_keymgmt_util_has(const_cast<EVP_PKEY *>(pkey), KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS) != 0 ? 0 : 1;
  if (pkey->ameth != nullptr && pkey->ameth->param_missing != nullptr)
    return krvn_call(pkey->ameth->param_missing, pkey);
  return 0;
}

// Returns the previous setting, and a negative mode only reads it. From 1, mode 0 returns 1 and
// stores 0; mode -1 then returns 0. Other key types also give 0, with nothing stored.
int EVP_PKEY_save_parameters(EVP_PKEY *pkey, int mode) {
  if (pkey->type != EVP_PKEY_DSA && pkey->type != EVP_PKEY_EC) return 0;
  const int ret = pkey->save_parameters;
  if (mode >= 0) pkey->save_parameters = mode;
  return ret;
}

}  // extern "C"
