// Legacy key-operation method records: the built-in table for keys whose
// legacy key uses a foreign method, the application's own list (one per
// opener, searched first), and the slots applications fill in records of
// their own.
#include <array>
#include <climits>
#include <cstddef>

#include "runtime/runtime.h"
#include "crypto/evp/pmeth_local.h"
#include "include/internal/dh_pmeth.h"
#include "include/internal/dsa_pmeth.h"
#include "include/internal/ec_pmeth.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/rsa_pmeth.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/stack.h"

KRVN_DEFINE_STACK_OF(EVP_PKEY_METHOD)

namespace {

using StandardMethod = const EVP_PKEY_METHOD *(*)(void);

// The algorithm modules' records, one function each, sorted by the key
// type of the record it returns.
template <StandardMethod... Rows>
struct StandardTable {
  static constexpr std::array<StandardMethod, sizeof...(Rows)> rows{Rows...};
};
// Sorted by key type: RSA 6, DH 28, DSA 116, EC 408, RSA-PSS 912, DHX 920,
// X25519 1034, X448 1035, Ed25519 1087, Ed448 1088.
using Standard = StandardTable<krvn_rsa_pkey_method, krvn_dh_pkey_method, krvn_dsa_pkey_method, krvn_ec_pkey_method,
                               krvn_rsa_pss_pkey_method, krvn_dhx_pkey_method, krvn_ecx25519_pkey_method,
                               krvn_ecx448_pkey_method, krvn_ed25519_pkey_method, krvn_ed448_pkey_method>;

constexpr int kStandardCount = static_cast<int>(Standard::rows.size());

KRVN_GLOBAL(static, KORVANE_STACK_OF(EVP_PKEY_METHOD) *, app_pkey_methods, nullptr);

int standard_cmp(const void *key, const void *row) {
  const int type = *static_cast<const int *>(key);
  const int id = (*static_cast<const StandardMethod *>(row))()->pkey_id;
  return type < id ? -1 : type > id ? 1 : 0;
}

const EVP_PKEY_METHOD *find_standard(int type) {
  if (kStandardCount == 0) return nullptr;
  const void *hit = OBJ_bsearch(&type, Standard::rows.data(), kStandardCount, sizeof(StandardMethod), standard_cmp);
  return hit != nullptr ? (*static_cast<const StandardMethod *>(hit))() : nullptr;
}

}  // namespace

// One slot, or two that go together, set and read as a pair of public
// functions; the getter skips out pointers that are null. Within
// extern "C"; each function is named in full so that it stays findable.
#define KRVN_PMETH_SLOT(SETTER, GETTER, f)                                            \
  void SETTER(EVP_PKEY_METHOD *pmeth, decltype(EVP_PKEY_METHOD::f) f) { pmeth->f = f; } \
  void GETTER(const EVP_PKEY_METHOD *pmeth, decltype(EVP_PKEY_METHOD::f) *p_##f) {     \
    if (p_##f != nullptr) *p_##f = pmeth->f;                                          \
  }

#define KRVN_PMETH_SLOTS(SETTER, GETTER, f1, f2)                                        \
  void SETTER(EVP_PKEY_METHOD *pmeth, decltype(EVP_PKEY_METHOD::f1) f1,                 \
              decltype(EVP_PKEY_METHOD::f2) f2) {                                       \
    pmeth->f1 = f1;                                                                     \
    pmeth->f2 = f2;                                                                     \
  }                                                                                     \
  void GETTER(const EVP_PKEY_METHOD *pmeth, decltype(EVP_PKEY_METHOD::f1) *p_##f1,     \
              decltype(EVP_PKEY_METHOD::f2) *p_##f2) {                                  \
    if (p_##f1 != nullptr) *p_##f1 = pmeth->f1;                                         \
    if (p_##f2 != nullptr) *p_##f2 = pmeth->f2;                                         \
  }

extern "C" {

EVP_PKEY_METHOD *EVP_PKEY_meth_new(int id, int flags) {
  auto *pmeth = static_cast<EVP_PKEY_METHOD *>(KRVN_zalloc(sizeof(EVP_PKEY_METHOD)));
  if (pmeth == nullptr) return nullptr;
  pmeth->pkey_id = id;
  pmeth->flags = flags | EVP_PKEY_FLAG_DYNAMIC;
  return pmeth;
}

void EVP_PKEY_meth_free(EVP_PKEY_METHOD *pmeth) {
  if (pmeth != nullptr && (pmeth->flags & EVP_PKEY_FLAG_DYNAMIC) != 0) KRVN_free(pmeth);
}

void EVP_PKEY_meth_copy(EVP_PKEY_METHOD *dst, const EVP_PKEY_METHOD *src) {
  const int32_t id = dst->pkey_id, flags = dst->flags;
  *dst = *src;
  dst->pkey_id = id;
  dst->flags = flags;
}

void EVP_PKEY_meth_get0_info(int *ppkey_id, int *pflags, const EVP_PKEY_METHOD *meth) {
  if (ppkey_id != nullptr) *ppkey_id = meth->pkey_id;
  if (pflags != nullptr) *pflags = meth->flags;
}

// For registration at start-up, before contexts are made: a record stays
// in the list until it is removed or the opener closes, and the newest
// record of a key type is the one new contexts get.
int EVP_PKEY_meth_add0(const EVP_PKEY_METHOD *pmeth) {
  KORVANE_STACK_OF(EVP_PKEY_METHOD) *list = KRVN_G(app_pkey_methods);
  if (list == nullptr) {
    list = sk_EVP_PKEY_METHOD_new_null();
    KRVN_RAISE_RETURN_IF(list == nullptr, ERR_LIB_EVP, ERR_R_CRYPTO_LIB, 0);
    KRVN_G(app_pkey_methods) = list;
  }
  // Inserted after every record of a type not above its own, so the list
  // stays in key-type order with equal types in registration order; a
  // re-sort could swap equal types and make the answer of a search vary.
  int at = sk_EVP_PKEY_METHOD_num(list);
  while (at > 0 && sk_EVP_PKEY_METHOD_value(list, at - 1)->pkey_id > pmeth->pkey_id) --at;
  KRVN_RAISE_RETURN_IF(!sk_EVP_PKEY_METHOD_insert(list, const_cast<EVP_PKEY_METHOD *>(pmeth), at), ERR_LIB_EVP,
                       ERR_R_CRYPTO_LIB, 0);
  return 1;
}

int EVP_PKEY_meth_remove(const EVP_PKEY_METHOD *pmeth) {
  KORVANE_STACK_OF(EVP_PKEY_METHOD) *list = KRVN_G(app_pkey_methods);
  return list != nullptr && sk_EVP_PKEY_METHOD_delete_ptr(list, const_cast<EVP_PKEY_METHOD *>(pmeth)) != nullptr;
}

const EVP_PKEY_METHOD *evp_pkey_meth_find_added_by_application(int type) {
  KORVANE_STACK_OF(EVP_PKEY_METHOD) *list = KRVN_G(app_pkey_methods);
  if (list == nullptr) return nullptr;
  // The last of its type is the newest; the list is short and searched
  // from the end so that no sort of the stack ever reorders it.
  for (int i = sk_EVP_PKEY_METHOD_num(list); i > 0; --i) {
    const EVP_PKEY_METHOD *m = sk_EVP_PKEY_METHOD_value(list, i - 1);
    if (m->pkey_id == type) return m;
    if (m->pkey_id < type) break;
  }
  return nullptr;
}

const EVP_PKEY_METHOD *EVP_PKEY_meth_find(int type) {
  const EVP_PKEY_METHOD *app = evp_pkey_meth_find_added_by_application(type);
  return app != nullptr ? app : find_standard(type);
}

size_t EVP_PKEY_meth_get_count(void) {
  const KORVANE_STACK_OF(EVP_PKEY_METHOD) *list = KRVN_G(app_pkey_methods);
  return static_cast<size_t>(kStandardCount) + (list != nullptr ? static_cast<size_t>(sk_EVP_PKEY_METHOD_num(list)) : 0);
}

const EVP_PKEY_METHOD *EVP_PKEY_meth_get0(size_t idx) {
  if (idx < static_cast<size_t>(kStandardCount)) return Standard::rows[idx]();
  idx -= static_cast<size_t>(kStandardCount);
  const KORVANE_STACK_OF(EVP_PKEY_METHOD) *list = KRVN_G(app_pkey_methods);
  if (list == nullptr || idx >= static_cast<size_t>(sk_EVP_PKEY_METHOD_num(list))) return nullptr;
  return sk_EVP_PKEY_METHOD_value(list, static_cast<int>(idx));
}

void evp_app_cleanup_int(void) {
  sk_EVP_PKEY_METHOD_pop_free(KRVN_G(app_pkey_methods), EVP_PKEY_meth_free);
  KRVN_G(app_pkey_methods) = nullptr;
}

KRVN_PMETH_SLOT(EVP_PKEY_meth_set_init, EVP_PKEY_meth_get_init, init)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_copy, EVP_PKEY_meth_get_copy, copy)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_cleanup, EVP_PKEY_meth_get_cleanup, cleanup)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_paramgen, EVP_PKEY_meth_get_paramgen, paramgen_init, paramgen)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_keygen, EVP_PKEY_meth_get_keygen, keygen_init, keygen)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_sign, EVP_PKEY_meth_get_sign, sign_init, sign)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_verify, EVP_PKEY_meth_get_verify, verify_init, verify)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_verify_recover, EVP_PKEY_meth_get_verify_recover, verify_recover_init,
                 verify_recover)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_signctx, EVP_PKEY_meth_get_signctx, signctx_init, signctx)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_verifyctx, EVP_PKEY_meth_get_verifyctx, verifyctx_init, verifyctx)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_encrypt, EVP_PKEY_meth_get_encrypt, encrypt_init, encrypt)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_decrypt, EVP_PKEY_meth_get_decrypt, decrypt_init, decrypt)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_derive, EVP_PKEY_meth_get_derive, derive_init, derive)
KRVN_PMETH_SLOTS(EVP_PKEY_meth_set_ctrl, EVP_PKEY_meth_get_ctrl, ctrl, ctrl_str)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_digestsign, EVP_PKEY_meth_get_digestsign, digestsign)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_digestverify, EVP_PKEY_meth_get_digestverify, digestverify)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_check, EVP_PKEY_meth_get_check, check)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_public_check, EVP_PKEY_meth_get_public_check, public_check)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_param_check, EVP_PKEY_meth_get_param_check, param_check)
KRVN_PMETH_SLOT(EVP_PKEY_meth_set_digest_custom, EVP_PKEY_meth_get_digest_custom, digest_custom)

}  // extern "C"
