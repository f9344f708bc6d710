// The key-method registry: the built-in records of the legacy key types,
// the methods an application adds, alias resolution and the engines'
// methods, by key type or by PEM name.
#include <climits>
#include <cstring>

#include "include/internal/asn1_method.h"
#include "include/internal/dh_ameth.h"
#include "include/internal/dsa_ameth.h"
#include "include/internal/ec_ameth.h"
#include "include/internal/ecx.h"
#include "include/internal/engine.h"
#include "include/internal/rsa_backend.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"
#include "runtime/runtime.h"

// Key methods are looked up in two tables, a constant array of built-in records and a list that
// the application fills at run time, with engines consulted when the caller passes somewhere to
// put one. Searches by type follow aliases to a base type first, and the engine is then asked
// about that resolved type; searches by PEM name ask engines first and pass over aliases. In both
// tables the application's entries win over the built-in ones. Records are built by
// EVP_PKEY_asn1_new, filled by the setters or EVP_PKEY_asn1_copy, and then registered by pointer,
// so a registered record has to outlive its place in the list.
KRVN_DEFINE_STACK_OF(EVP_PKEY_ASN1_METHOD)

namespace {

// An alias names a base type and nothing else.
constexpr EVP_PKEY_ASN1_METHOD alias(int id, int base) {
  // Value-initialisation leaves pem_str and the callbacks null, which is the shape
  // EVP_PKEY_asn1_add0 also demands of an alias. ASN1_PKEY_DYNAMIC stays unset, so
  // EVP_PKEY_asn1_free ignores these constants.
  EVP_PKEY_ASN1_METHOD m{};
  m.pkey_id = id;
  m.pkey_base_id = base;
  m.pkey_flags = ASN1_PKEY_ALIAS;
  return m;
}

// The records are their key families' own; the registry adds the aliases
// that lead to them.
const EVP_PKEY_ASN1_METHOD kRsaAlias = alias(19, 6);
const EVP_PKEY_ASN1_METHOD kDsaOld = alias(67, 116);
// The two DSA-with-SHA-1 signature identifiers lead to DSA-SHA (66), which
// has no record: a key that names a signature algorithm has no method. The
// name map files their names under that signature, apart from DSA keys.
const EVP_PKEY_ASN1_METHOD kDsaSha1Old = alias(70, 66);
const EVP_PKEY_ASN1_METHOD kDsaSha1 = alias(113, 66);
const EVP_PKEY_ASN1_METHOD kSm2 = alias(1172, 408);

// Sorted by key id.
const EVP_PKEY_ASN1_METHOD *const kStandard[] = {
    &krvn_rsa_asn1_meth,       &kRsaAlias,      &krvn_dh_asn1_meth,      &kDsaOld,
    &kDsaSha1Old,              &kDsaSha1,       &krvn_dsa_asn1_meth,     &krvn_eckey_asn1_meth,
    &krvn_rsa_pss_asn1_meth,   &krvn_dhx_asn1_meth, &krvn_ecx25519_asn1_meth, &krvn_ecx448_asn1_meth,
    &krvn_ed25519_asn1_meth,   &krvn_ed448_asn1_meth, &kSm2};
// Fifteen entries at present, so public indexes 0 to 14 are built-in and the application's methods
// start at 15.
constexpr int kStandardCount = static_cast<int>(sizeof(kStandard) / sizeof(kStandard[0]));

// An added alias may point back at itself through other aliases; a walk
// longer than any sound chain is a cycle.
constexpr int kMaxAliasSteps = 16;

// Null until the first successful list creation in EVP_PKEY_asn1_add0. It holds borrowed pointers,
// unique by pkey_id and sorted again after each addition.
KRVN_GLOBAL(static, KORVANE_STACK_OF(EVP_PKEY_ASN1_METHOD) *, app_methods, nullptr);

// Orders by pkey_id alone, so two records with the same id count as duplicates whatever else they
// hold. Comparing instead of subtracting avoids signed overflow for extreme ids.
int ameth_cmp(const EVP_PKEY_ASN1_METHOD *const *a, const EVP_PKEY_ASN1_METHOD *const *b) {
  return (*a)->pkey_id < (*b)->pkey_id ? -1 : (*a)->pkey_id > (*b)->pkey_id ? 1 : 0;
}

// Adapts ameth_cmp to the untyped comparator of OBJ_bsearch. Both arguments point to array
// elements, which are themselves pointers, hence the double indirection.
int std_cmp(const void *a, const void *b) {
  return ameth_cmp(static_cast<const EVP_PKEY_ASN1_METHOD *const *>(a),
                   static_cast<const EVP_PKEY_ASN1_METHOD *const *>(b));
}

// Looks up one id without following aliases, so the result may itself be an alias. The application
// list is searched first, which lets an added method shadow a built-in one with the same id.
const EVP_PKEY_ASN1_METHOD *find_one(int type) {
  EVP_PKEY_ASN1_METHOD key{};
  key.pkey_id = type;
  EVP_PKEY_ASN1_METHOD *kp = &key;
  if (KORVANE_STACK_OF(EVP_PKEY_ASN1_METHOD) *list = KRVN_G(app_methods); list != nullptr) {
    const int at = sk_EVP_PKEY_ASN1_METHOD_find(list, kp);
    if (at >= 0) return sk_EVP_PKEY_ASN1_METHOD_value(list, at);
  }
  // The search key is the address of kp, not kp itself, because the table's elements are pointers.
  // The hit is likewise the address of a slot and needs one more dereference.
  const void *hit = OBJ_bsearch(&kp, kStandard, kStandardCount, sizeof(kStandard[0]), std_cmp);
  return hit != nullptr ? *static_cast<const EVP_PKEY_ASN1_METHOD *const *>(hit) : nullptr;
}

}  // namespace

// True only while neither the application nor an engine can change a lookup's result. An existing
// but empty list counts as no additions.
bool krvn_asn1_methods_only_builtin(void) {
  const KORVANE_STACK_OF(EVP_PKEY_ASN1_METHOD) *list = KRVN_G(app_methods);
  return (list == nullptr || sk_EVP_PKEY_ASN1_METHOD_num(list) == 0) && !krvn_engine_offers_pkey_asn1_meths();
}

extern "C" {

int EVP_PKEY_asn1_get_count(void) {
  const KORVANE_STACK_OF(EVP_PKEY_ASN1_METHOD) *list = KRVN_G(app_methods);
  return kStandardCount + (list != nullptr ? sk_EVP_PKEY_ASN1_METHOD_num(list) : 0);
}

// Built-in and added methods share one index range. An added method's index is not stable, since
// each later addition sorts the list again and may move it.
const EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_get0(int idx) {
  if (idx < 0) return nullptr;
  if (idx < kStandardCount) return kStandard[idx];
  const KORVANE_STACK_OF(EVP_PKEY_ASN1_METHOD) *list = KRVN_G(app_methods);
  return list != nullptr ? sk_EVP_PKEY_ASN1_METHOD_value(list, idx - kStandardCount) : nullptr;
}

const EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_find(ENGINE **pe, int type) {
  const EVP_PKEY_ASN1_METHOD *t = nullptr;
  // Each pass replaces an alias by its base: 19 leads to 6, whose record is not an alias and ends
  // the walk. Type 70 leads to 66, which has no built-in record, so t becomes null unless the
  // application has added one.
  for (int step = 0;; ++step) {
    if (step == kMaxAliasSteps) return nullptr;
    t = find_one(type);
    if (t == nullptr || (t->pkey_flags & ASN1_PKEY_ALIAS) == 0) break;
    type = t->pkey_base_id;
  }
  if (pe != nullptr) {
    // By now type is the resolved id, so an engine is asked for 6 even when the caller gave 19. An
    // engine's method takes precedence over the table's, and may exist where t is null.
    ENGINE *e = ENGINE_get_pkey_asn1_meth_engine(type);
    *pe = e;
    if (e != nullptr) return ENGINE_get_pkey_asn1_meth(e, type);
  }
  return t;
}

// A len of -1 means str is null-terminated; otherwise len bounds the name. Passing a null pe
// leaves engines out of the search altogether.
const EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_find_str(ENGINE **pe, const char *str, int len) {
  if (pe != nullptr) *pe = nullptr;
  if (str == nullptr) return nullptr;
  // Measured once for every method compared, not once for each.
  if (len == -1) {
    const size_t n = std::strlen(str);
    // A longer name could not be represented in the int length passed on below.
    if (n > INT_MAX) return nullptr;
    len = static_cast<int>(n);
  }
  if (pe != nullptr) {
    ENGINE *e = nullptr;
    const EVP_PKEY_ASN1_METHOD *m = ENGINE_pkey_asn1_find_str(&e, str, len);
    if (m != nullptr) {
      // The caller is handed a functional reference in place of the
      // search's structural one. An engine that cannot start is handed
      // out not at all: the caller would finish a reference it never got.
      const bool started = ENGINE_init(e) != 0;
      // The structural reference is dropped only after ENGINE_init has been tried, so the engine
      // stays alive during the attempt. It is released on success and failure alike.
      ENGINE_free(e);
      if (!started) return nullptr;
      *pe = e;
      return m;
    }
  }
  // Walking down from the highest index reaches the application's methods before the built-in
  // ones, so an added method can take over a PEM name.
  for (int i = EVP_PKEY_asn1_get_count() - 1; i >= 0; --i) {
    const EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_asn1_get0(i);
    if ((m->pkey_flags & ASN1_PKEY_ALIAS) == 0 && krvn::asn1::pem_name_is(m, str, len)) return m;
  }
  return nullptr;
}

// Stores the pointer itself, not a copy. On failure nothing is registered and the caller still
// owns the record.
int EVP_PKEY_asn1_add0(const EVP_PKEY_ASN1_METHOD *ameth) {
  const bool is_alias = (ameth->pkey_flags & ASN1_PKEY_ALIAS) != 0;
  // A PEM name must be absent from an alias and present on everything else. For a non-alias with a
  // null pem_str the test reads true != false, and the record is refused.
  if ((ameth->pem_str == nullptr) != is_alias) {
    ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  KORVANE_STACK_OF(EVP_PKEY_ASN1_METHOD) *list = KRVN_G(app_methods);
  if (list == nullptr) {
    list = sk_EVP_PKEY_ASN1_METHOD_new(ameth_cmp);
    if (list == nullptr) return 0;
    KRVN_G(app_methods) = list;
  }
  // Only the application list is checked, so reusing a built-in id is accepted and overrides that
  // record in find_one.
  if (sk_EVP_PKEY_ASN1_METHOD_find(list, const_cast<EVP_PKEY_ASN1_METHOD *>(ameth)) >= 0) {
    ERR_raise(ERR_LIB_EVP, EVP_R_PKEY_APPLICATION_ASN1_METHOD_ALREADY_REGISTERED);
    return 0;
  }
  if (!sk_EVP_PKEY_ASN1_METHOD_push(list, const_cast<EVP_PKEY_ASN1_METHOD *>(ameth))) return 0;
  // Restores the id order that searching the list by ameth_cmp relies on, as the push alone does
  // not place the record by id.
  sk_EVP_PKEY_ASN1_METHOD_sort(list);
  return 1;
}

void krvn_asn1_app_methods_cleanup(void) {
  // The records stay their owners'; only the list goes with the opener.
  sk_EVP_PKEY_ASN1_METHOD_free(KRVN_G(app_methods));
  // With the pointer cleared, lookups fall back to the built-in table and a later
  // EVP_PKEY_asn1_add0 starts a fresh list.
  KRVN_G(app_methods) = nullptr;
}

// The record starts zeroed, so its callbacks are null until set, and it is its own base type. Both
// strings are duplicated, leaving the caller's copies untouched.
EVP_PKEY_ASN1_METHOD *EVP_PKEY_asn1_new(int id, int flags, const char *pem_str, const char *info) {
  auto *m = static_cast<EVP_PKEY_ASN1_METHOD *>(KRVN_zalloc(sizeof(EVP_PKEY_ASN1_METHOD)));
  if (m == nullptr) return nullptr;
  m->pkey_id = id;
  m->pkey_base_id = id;
  // ASN1_PKEY_DYNAMIC is set before the strings are copied, because the failure path below relies
  // on EVP_PKEY_asn1_free, which does nothing without that flag.
  m->pkey_flags = static_cast<uint32_t>(flags) | ASN1_PKEY_DYNAMIC;
  if ((info != nullptr && (m->info = KRVN_strdup(info)) == nullptr) ||
      (pem_str != nullptr && (m->pem_str = KRVN_strdup(pem_str)) == nullptr)) {
    EVP_PKEY_asn1_free(m);
    return nullptr;
  }
  return m;
}

// The new id is from and the existing type is to, the reverse of the order in which a lookup
// travels. Whether to has a method is not checked here.
int EVP_PKEY_asn1_add_alias(int to, int from) {
  EVP_PKEY_ASN1_METHOD *m = EVP_PKEY_asn1_new(from, ASN1_PKEY_ALIAS, nullptr, nullptr);
  if (m == nullptr) return 0;
  m->pkey_base_id = to;
  // Success hands the record to the list; after a refusal, such as a duplicate id, it must be
  // released here.
  if (!EVP_PKEY_asn1_add0(m)) {
    EVP_PKEY_asn1_free(m);
    return 0;
  }
  return 1;
}

// Copies behaviour but keeps the destination's identity. The flags and strings must stay its own:
// taking the source's pointers would make two records free the same strings, and taking its flags
// could change whether the destination is freed at all.
void EVP_PKEY_asn1_copy(EVP_PKEY_ASN1_METHOD *dst, const EVP_PKEY_ASN1_METHOD *src) {
  EVP_PKEY_ASN1_METHOD keep = *dst;
  *dst = *src;
  dst->pkey_id = keep.pkey_id;
  dst->pkey_base_id = keep.pkey_base_id;
  dst->pkey_flags = keep.pkey_flags;
  dst->pem_str = keep.pem_str;
  dst->info = keep.info;
}

// Constant records lack the dynamic flag and are ignored. A registered record must not be freed
// while lookups can still reach it through the list.
void EVP_PKEY_asn1_free(EVP_PKEY_ASN1_METHOD *ameth) {
  if (ameth == nullptr || (ameth->pkey_flags & ASN1_PKEY_DYNAMIC) == 0) return;
  KRVN_free(ameth->pem_str);
  KRVN_free(ameth->info);
  KRVN_free(ameth);
}

// Each output is optional. The strings returned belong to the method and last only as long as it
// does.
int EVP_PKEY_asn1_get0_info(int *ppkey_id, int *pkey_base_id, int *ppkey_flags, const char **pinfo,
                            const char **ppem_str, const EVP_PKEY_ASN1_METHOD *ameth) {
  if (ameth == nullptr) return 0;
  if (ppkey_id != nullptr) *ppkey_id = ameth->pkey_id;
  if (pkey_base_id != nullptr) *pkey_base_id = ameth->pkey_base_id;
  if (ppkey_flags != nullptr) *ppkey_flags = static_cast<int>(ameth->pkey_flags);
  if (pinfo != nullptr) *pinfo = ameth->info;
  if (ppem_str != nullptr) *ppem_str = ameth->pem_str;
  return 1;
}

// Overwrites the whole group, so a null argument clears a callback set earlier. The size and bits
// callbacks share a type, and the compiler will not notice them swapped.
void EVP_PKEY_asn1_set_public(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_PUB_DECODE_FN *pub_decode,
                              EVP_PKEY_ASN1_PUB_ENCODE_FN *pub_encode, EVP_PKEY_ASN1_CMP_FN *pub_cmp,
                              EVP_PKEY_ASN1_PRINT_FN *pub_print, EVP_PKEY_ASN1_SIZE_FN *pkey_size,
                              EVP_PKEY_ASN1_SIZE_FN *pkey_bits) {
  ameth->pub_decode = pub_decode;
  ameth->pub_encode = pub_encode;
  ameth->pub_cmp = pub_cmp;
  ameth->pub_print = pub_print;
  ameth->pkey_size = pkey_size;
  ameth->pkey_bits = pkey_bits;
}

void EVP_PKEY_asn1_set_private(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_PRIV_DECODE_FN *priv_decode,
                               EVP_PKEY_ASN1_PRIV_ENCODE_FN *priv_encode, EVP_PKEY_ASN1_PRINT_FN *priv_print) {
  ameth->priv_decode = priv_decode;
  ameth->priv_encode = priv_encode;
  ameth->priv_print = priv_print;
}

// Here param_missing and the two neighbouring groups of callbacks are replaced together; to change
// one after EVP_PKEY_asn1_copy, pass the others again.
void EVP_PKEY_asn1_set_param(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_DER_DECODE_FN *param_decode,
                             EVP_PKEY_ASN1_DER_ENCODE_FN *param_encode, EVP_PKEY_ASN1_SIZE_FN *param_missing,
                             EVP_PKEY_ASN1_COPY_FN *param_copy, EVP_PKEY_ASN1_CMP_FN *param_cmp,
                             EVP_PKEY_ASN1_PRINT_FN *param_print) {
  ameth->param_decode = param_decode;
  ameth->param_encode = param_encode;
  ameth->param_missing = param_missing;
  ameth->param_copy = param_copy;
  ameth->param_cmp = param_cmp;
  ameth->param_print = param_print;
}

void EVP_PKEY_asn1_set_item(EVP_PKEY_ASN1_METHOD *ameth, EVP_PKEY_ASN1_ITEM_VERIFY_FN *item_verify,
                            EVP_PKEY_ASN1_ITEM_SIGN_FN *item_sign) {
  ameth->item_verify = item_verify;
  ameth->item_sign = item_sign;
}

// The public suffix and the field are separate arguments because they often differ: ctrl writes
// pkey_ctrl, and siginf writes siginf_set.
#define KRVN_AMETH_SETTER(name, type, field) \
  void EVP_PKEY_asn1_set_##name(EVP_PKEY_ASN1_METHOD *ameth, type *fn) { ameth->field = fn; }

KRVN_AMETH_SETTER(free, EVP_PKEY_ASN1_FREE_FN, pkey_free)
KRVN_AMETH_SETTER(ctrl, EVP_PKEY_ASN1_CTRL_FN, pkey_ctrl)
KRVN_AMETH_SETTER(security_bits, EVP_PKEY_ASN1_SIZE_FN, pkey_security_bits)
KRVN_AMETH_SETTER(siginf, EVP_PKEY_ASN1_SIGINF_FN, siginf_set)
KRVN_AMETH_SETTER(check, EVP_PKEY_ASN1_SIZE_FN, pkey_check)
KRVN_AMETH_SETTER(public_check, EVP_PKEY_ASN1_SIZE_FN, pkey_public_check)
KRVN_AMETH_SETTER(param_check, EVP_PKEY_ASN1_SIZE_FN, pkey_param_check)
KRVN_AMETH_SETTER(set_priv_key, EVP_PKEY_ASN1_SET_RAW_FN, set_priv_key)
KRVN_AMETH_SETTER(set_pub_key, EVP_PKEY_ASN1_SET_RAW_FN, set_pub_key)
KRVN_AMETH_SETTER(get_priv_key, EVP_PKEY_ASN1_GET_RAW_FN, get_priv_key)
KRVN_AMETH_SETTER(get_pub_key, EVP_PKEY_ASN1_GET_RAW_FN, get_pub_key)

}  // extern "C"
