// The key object's legacy keys by type: handed out without or with a new
// reference (a provider key hands out its downgraded copy, made once), and
// taken in with a reference of the key object's own. Each key type is a
// small record of how it is recognised and counted; one pair of templates
// does the rest for all of them.
#include "include/internal/dh.h"
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"

namespace {

// RSA-PSS keys carry an RSA key too.
struct RsaKind {
  using Key = RSA;
  static constexpr int kReason = EVP_R_EXPECTING_AN_RSA_KEY;
  static bool accepts(const EVP_PKEY *pk, int) {
    const int id = EVP_PKEY_get_id(pk);
    return id == EVP_PKEY_RSA || id == EVP_PKEY_RSA_PSS;
  }
  static int up_ref(RSA *k) { return RSA_add_ref(k); }
  static void release(RSA *k) { RSA_free(k); }
};

struct DsaKind {
  using Key = DSA;
  static constexpr int kReason = EVP_R_EXPECTING_A_DSA_KEY;
  static bool accepts(const EVP_PKEY *pk, int) { return EVP_PKEY_get_id(pk) == EVP_PKEY_DSA; }
  static int up_ref(DSA *k) { return DSA_add_ref(k); }
  static void release(DSA *k) { DSA_free(k); }
};

// X9.42 keys carry a DH key too.
struct DhKind {
  using Key = DH;
  static constexpr int kReason = EVP_R_EXPECTING_A_DH_KEY;
  static bool accepts(const EVP_PKEY *pk, int) {
    const int id = EVP_PKEY_get_id(pk);
    return id == EVP_PKEY_DH || id == EVP_PKEY_DHX;
  }
  static int up_ref(DH *k) { return DH_add_ref(k); }
  static void release(DH *k) { DH_free(k); }
};

// By base type, so that SM2 keys answer with their EC key.
struct EcKind {
  using Key = EC_KEY;
  static constexpr int kReason = EVP_R_EXPECTING_AN_EC_KEY;
  static bool accepts(const EVP_PKEY *pk, int) { return EVP_PKEY_get_base_id(pk) == EVP_PKEY_EC; }
  static int up_ref(EC_KEY *k) { return EC_KEY_add_ref(k); }
  static void release(EC_KEY *k) { EC_KEY_free(k); }
};

// One record for the four curve types; the caller names the type.
struct EcxKind {
  using Key = ECX_KEY;
  static constexpr int kReason = EVP_R_EXPECTING_AN_ECX_KEY;
  static bool accepts(const EVP_PKEY *pk, int wanted) { return EVP_PKEY_get_base_id(pk) == wanted; }
  static int up_ref(ECX_KEY *k) { return krvn_ecx_key_up_ref(k); }
  static void release(ECX_KEY *k) { krvn_ecx_key_free(k); }
};

template <class Kind>
typename Kind::Key *get0(const EVP_PKEY *pkey, int wanted = 0) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  KRVN_RAISE_RETURN_IF(!Kind::accepts(pkey, wanted), ERR_LIB_EVP, Kind::kReason, nullptr);
  return static_cast<typename Kind::Key *>(evp_pkey_get_legacy(const_cast<EVP_PKEY *>(pkey)));
}

// A key handed out without the reference it claims would be freed under
// the caller, so a reference that cannot be taken gives null.
template <class Kind>
typename Kind::Key *get1(const EVP_PKEY *pkey, int wanted = 0) {
  typename Kind::Key *key = get0<Kind>(pkey, wanted);
  return key != nullptr && Kind::up_ref(key) != 0 ? key : nullptr;
}

// The reference is the key object's from the moment of assignment; a
// refused assignment hands it back, so the caller's own stays as it was.
template <class Kind>
int set1(EVP_PKEY *pkey, typename Kind::Key *key, int type) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr || key == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (Kind::up_ref(key) == 0) return 0;
  if (EVP_PKEY_assign(pkey, type, key) == 0) {
    Kind::release(key);
    return 0;
  }
  return 1;
}

// Parameters with a subgroup order are X9.42 ones, unless they are a named
// safe-prime group, whose q is only the group's own (p - 1) / 2.
int dh_type_of(const DH *key) {
  return krvn_dh_is_named_safe_prime_group(key) != 0 || DH_get0_subprime(key) == nullptr ? EVP_PKEY_DH
                                                                                           : EVP_PKEY_DHX;
}

}  // namespace

extern "C" {

RSA *evp_pkey_get0_RSA_int(const EVP_PKEY *pkey) { return get0<RsaKind>(pkey); }
const RSA *EVP_PKEY_get0_RSA(const EVP_PKEY *pkey) { return get0<RsaKind>(pkey); }
RSA *EVP_PKEY_get1_RSA(EVP_PKEY *pkey) { return get1<RsaKind>(pkey); }
int EVP_PKEY_set1_RSA(EVP_PKEY *pkey, RSA *key) { return set1<RsaKind>(pkey, key, EVP_PKEY_RSA); }

const DSA *EVP_PKEY_get0_DSA(const EVP_PKEY *pkey) { return get0<DsaKind>(pkey); }
DSA *EVP_PKEY_get1_DSA(EVP_PKEY *pkey) { return get1<DsaKind>(pkey); }
int EVP_PKEY_set1_DSA(EVP_PKEY *pkey, DSA *key) { return set1<DsaKind>(pkey, key, EVP_PKEY_DSA); }

DH *evp_pkey_get0_DH_int(const EVP_PKEY *pkey) { return get0<DhKind>(pkey); }
const DH *EVP_PKEY_get0_DH(const EVP_PKEY *pkey) { return get0<DhKind>(pkey); }
DH *EVP_PKEY_get1_DH(EVP_PKEY *pkey) { return get1<DhKind>(pkey); }
int EVP_PKEY_set1_DH(EVP_PKEY *pkey, DH *key) {
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  return set1<DhKind>(pkey, key, dh_type_of(key));
}

EC_KEY *evp_pkey_get0_EC_KEY_int(const EVP_PKEY *pkey) { return get0<EcKind>(pkey); }
const EC_KEY *EVP_PKEY_get0_EC_KEY(const EVP_PKEY *pkey) { return get0<EcKind>(pkey); }
EC_KEY *EVP_PKEY_get1_EC_KEY(EVP_PKEY *pkey) { return get1<EcKind>(pkey); }
// EVP_PKEY_assign types a key on the SM2 curve as SM2.
int EVP_PKEY_set1_EC_KEY(EVP_PKEY *pkey, EC_KEY *key) { return set1<EcKind>(pkey, key, EVP_PKEY_EC); }

ECX_KEY *evp_pkey_get0_ECX_KEY(const EVP_PKEY *pkey, int type) { return get0<EcxKind>(pkey, type); }
ECX_KEY *krvn_evp_pkey_get1_X25519(EVP_PKEY *pkey) { return get1<EcxKind>(pkey, EVP_PKEY_X25519); }
ECX_KEY *krvn_evp_pkey_get1_X448(EVP_PKEY *pkey) { return get1<EcxKind>(pkey, EVP_PKEY_X448); }
ECX_KEY *krvn_evp_pkey_get1_ED25519(EVP_PKEY *pkey) { return get1<EcxKind>(pkey, EVP_PKEY_ED25519); }
ECX_KEY *krvn_evp_pkey_get1_ED448(EVP_PKEY *pkey) { return get1<EcxKind>(pkey, EVP_PKEY_ED448); }

}  // extern "C"
