// A certificate's policy cache: its certificatePolicies, policyMappings,
// policyConstraints and inhibitAnyPolicy extensions read once, under the
// certificate's lock, into the policy data and skip counts that every
// verification over the certificate then reads without a lock.
#include "include/internal/x509_cert.h"
#include "include/internal/x509_policy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr int kNidCertificatePolicies = 89;
constexpr int kNidPolicyConstraints = 401;
constexpr int kNidAnyPolicy = 746;
constexpr int kNidPolicyMappings = 747;
constexpr int kNidInhibitAnyPolicy = 748;

// How reading one extension ended: fine, an extension that makes the
// certificate's policies invalid, or an allocation that failed.
enum class Read { kOk, kInvalid, kNoMemory };

int data_cmp(const X509_POLICY_DATA *const *a, const X509_POLICY_DATA *const *b) {
  return OBJ_cmp((*a)->valid_policy, (*b)->valid_policy);
}

// A skip count from a constraint: -1 when the certificate has none. A
// negative value is no count at all; one too large for a long constrains
// nothing a real chain could reach.
Read skip_of(const ASN1_INTEGER *v, long *out) {
  if (v == nullptr) return Read::kOk;
  int64_t n = 0;
  if (ASN1_STRING_type(v) == V_ASN1_NEG_INTEGER) return Read::kInvalid;
  if (ASN1_INTEGER_get_int64(&n, v) == 0) n = INT32_MAX;
  if (n < 0) return Read::kInvalid;
  *out = n > INT32_MAX ? INT32_MAX : static_cast<long>(n);
  return Read::kOk;
}

// The decoded extension nid of x into *out; kInvalid when it is present
// but cannot be decoded or occurs more than once.
template <class T>
Read extension(X509 *x, int nid, T **out, int *crit) {
  *out = static_cast<T *>(X509_get_ext_decoded(x, nid, crit, nullptr));
  return *out == nullptr && *crit != -1 ? Read::kInvalid : Read::kOk;
}

Read read_constraints(X509 *x, X509_POLICY_CACHE *cache) {
  POLICY_CONSTRAINTS *pcons = nullptr;
  int crit = -1;
  if (extension(x, kNidPolicyConstraints, &pcons, &crit) == Read::kInvalid) return Read::kInvalid;
  if (pcons == nullptr) return Read::kOk;
  Read r = Read::kInvalid;
  if (pcons->requireExplicitPolicy != nullptr || pcons->inhibitPolicyMapping != nullptr) {
    r = skip_of(pcons->requireExplicitPolicy, &cache->explicit_skip);
    if (r == Read::kOk) r = skip_of(pcons->inhibitPolicyMapping, &cache->map_skip);
  }
  POLICY_CONSTRAINTS_free(pcons);
  return r;
}

Read add_policies(X509_POLICY_CACHE *cache, CERTIFICATEPOLICIES *policies, int crit) {
  cache->data = sk_X509_POLICY_DATA_new(data_cmp);
  if (cache->data == nullptr) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return Read::kNoMemory;
  }
  for (int i = 0; i < sk_POLICYINFO_num(policies); i++) {
    POLICYINFO *policy = sk_POLICYINFO_value(policies, i);
    const bool any = OBJ_obj2nid(policy->policyid) == kNidAnyPolicy;
    // A policy asserted twice has no single set of qualifiers.
    if (any ? cache->anyPolicy != nullptr : krvn_policy_cache_find_data(cache, policy->policyid) != nullptr)
      return Read::kInvalid;
    X509_POLICY_DATA *data = krvn_policy_data_new(policy, nullptr, crit);
    if (data == nullptr) {
      ERR_raise(ERR_LIB_X509V3, ERR_R_X509_LIB);
      return Read::kNoMemory;
    }
    if (any) {
      cache->anyPolicy = data;
    } else if (sk_X509_POLICY_DATA_push(cache->data, data) == 0) {
      krvn_policy_data_free(data);
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      return Read::kNoMemory;
    }
  }
  sk_X509_POLICY_DATA_sort(cache->data);
  return Read::kOk;
}

Read add_mapping(X509_POLICY_CACHE *cache, POLICY_MAPPING *map) {
  if (OBJ_obj2nid(map->issuerDomainPolicy) == kNidAnyPolicy || OBJ_obj2nid(map->subjectDomainPolicy) == kNidAnyPolicy)
    return Read::kInvalid;
  X509_POLICY_DATA *data = krvn_policy_cache_find_data(cache, map->issuerDomainPolicy);
  if (data == nullptr) {
    // A mapping of a policy the certificate does not assert counts only
    // where anyPolicy stands in for it.
    if (cache->anyPolicy == nullptr) return Read::kOk;
    data = krvn_policy_data_new(nullptr, map->issuerDomainPolicy,
                                (cache->anyPolicy->flags & POLICY_DATA_FLAG_CRITICAL) != 0);
    if (data == nullptr) return Read::kNoMemory;
    data->qualifier_set = cache->anyPolicy->qualifier_set;
    data->flags |= POLICY_DATA_FLAG_MAPPED_ANY | POLICY_DATA_FLAG_SHARED_QUALIFIERS;
    if (sk_X509_POLICY_DATA_push(cache->data, data) == 0) {
      krvn_policy_data_free(data);
      ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
      return Read::kNoMemory;
    }
  } else {
    data->flags |= POLICY_DATA_FLAG_MAPPED;
  }
  if (sk_ASN1_OBJECT_push(data->expected_policy_set, map->subjectDomainPolicy) == 0) {
    ERR_raise(ERR_LIB_X509V3, ERR_R_CRYPTO_LIB);
    return Read::kNoMemory;
  }
  map->subjectDomainPolicy = nullptr;
  return Read::kOk;
}

Read read_mappings(X509 *x, X509_POLICY_CACHE *cache) {
  POLICY_MAPPINGS *maps = nullptr;
  int crit = -1;
  if (extension(x, kNidPolicyMappings, &maps, &crit) == Read::kInvalid) return Read::kInvalid;
  if (maps == nullptr) return Read::kOk;
  Read r = sk_POLICY_MAPPING_num(maps) > 0 ? Read::kOk : Read::kInvalid;
  for (int i = 0; r == Read::kOk && i < sk_POLICY_MAPPING_num(maps); i++)
    r = add_mapping(cache, sk_POLICY_MAPPING_value(maps, i));
  sk_POLICY_MAPPING_pop_free(maps, POLICY_MAPPING_free);
  sk_X509_POLICY_DATA_sort(cache->data);
  return r;
}

Read read_inhibit_any(X509 *x, X509_POLICY_CACHE *cache) {
  ASN1_INTEGER *skip = nullptr;
  int crit = -1;
  if (extension(x, kNidInhibitAnyPolicy, &skip, &crit) == Read::kInvalid) return Read::kInvalid;
  const Read r = skip_of(skip, &cache->any_skip);
  ASN1_INTEGER_free(skip);
  return r;
}

Read read_policies(X509 *x, X509_POLICY_CACHE *cache) {
  Read r = read_constraints(x, cache);
  if (r != Read::kOk) return r;
  CERTIFICATEPOLICIES *policies = nullptr;
  int crit = -1;
  if (extension(x, kNidCertificatePolicies, &policies, &crit) == Read::kInvalid) return Read::kInvalid;
  // Without policies there is nothing for mappings or inhibitAnyPolicy to
  // act on: the certificate ends every valid policy below it.
  if (policies == nullptr) return Read::kOk;
  r = sk_POLICYINFO_num(policies) > 0 ? add_policies(cache, policies, crit) : Read::kOk;
  CERTIFICATEPOLICIES_free(policies);
  if (r != Read::kOk || cache->data == nullptr) return r;
  r = read_mappings(x, cache);
  if (r == Read::kOk) r = read_inhibit_any(x, cache);
  return r;
}

X509_POLICY_CACHE *build_cache(X509 *x) {
  auto *cache = static_cast<X509_POLICY_CACHE *>(KRVN_zalloc(sizeof(X509_POLICY_CACHE)));
  if (cache == nullptr) return nullptr;
  cache->any_skip = -1;
  cache->explicit_skip = -1;
  cache->map_skip = -1;
  switch (read_policies(x, cache)) {
    case Read::kOk:
      break;
    case Read::kInvalid:
      // An invalid certificate keeps no policies: nothing can rest on
      // half of its extensions.
      x->ex_flags |= EXFLAG_INVALID_POLICY;
      sk_X509_POLICY_DATA_pop_free(cache->data, krvn_policy_data_free);
      cache->data = nullptr;
      break;
    case Read::kNoMemory:
      // Not kept, so that a later verification tries again rather than
      // see a certificate without policies.
      krvn_policy_cache_free(cache);
      return nullptr;
  }
  return cache;
}

}  // namespace

extern "C" {

X509_POLICY_CACHE *krvn_policy_cache_set(X509 *x) {
  if (X509_POLICY_CACHE *c = __atomic_load_n(&x->policy_cache, __ATOMIC_ACQUIRE); c != nullptr) return c;
  if (CRYPTO_THREAD_write_lock(x->lock) == 0) return nullptr;
  X509_POLICY_CACHE *cache = x->policy_cache;
  if (cache == nullptr) {
    cache = build_cache(x);
    __atomic_store_n(&x->policy_cache, cache, __ATOMIC_RELEASE);
  }
  CRYPTO_THREAD_unlock(x->lock);
  return cache;
}

void krvn_policy_cache_free(X509_POLICY_CACHE *cache) {
  if (cache == nullptr) return;
  krvn_policy_data_free(cache->anyPolicy);
  sk_X509_POLICY_DATA_pop_free(cache->data, krvn_policy_data_free);
  KRVN_free(cache);
}

X509_POLICY_DATA *krvn_policy_cache_find_data(const X509_POLICY_CACHE *cache, const ASN1_OBJECT *id) {
  X509_POLICY_DATA probe{};
  probe.valid_policy = const_cast<ASN1_OBJECT *>(id);
  const int idx = sk_X509_POLICY_DATA_find(cache->data, &probe);
  return sk_X509_POLICY_DATA_value(cache->data, idx);
}

}  // extern "C"
