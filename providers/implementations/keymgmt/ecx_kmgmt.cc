// The key managers of X25519, X448, Ed25519 and Ed448: one set of
// operations over the shared key record, instantiated per key type, so
// that each table answers its own sizes, names and checks.
#include <cstring>

#include "include/internal/curve25519.h"
#include "include/internal/curve448.h"
#include "include/internal/dispatch_fn.h"
#include "include/internal/ec_dhkem.h"
#include "include/internal/ecx.h"
#include "include/internal/err.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "include/korvane/rand.h"
#include "providers/common/owned_bytes.h"
#include "providers/common/param_descr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/keymgmt_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;
namespace km = krvn::prov::keymgmt;

// These names serve both the descriptor tables and the lookups, so what a table advertises and
// what the code reads or writes cannot drift apart.
constexpr char kPub[] = "pub";
constexpr char kPriv[] = "priv";
constexpr char kEncodedPub[] = "encoded-pub-key";
constexpr char kProperties[] = "properties";
constexpr char kGroup[] = "group";
constexpr char kDhkemIkm[] = "dhkem-ikm";

// The keypair value is a mask over both halves. Testing it against zero asks whether either half
// was selected, while comparing for equality, as ecx_validate does, asks whether both were.
constexpr int kSelectKeypair = KRVN_KEYMGMT_SELECT_KEYPAIR;
constexpr int kSelectPrivate = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
constexpr int kSelectPublic = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
constexpr int kSelectDomain = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;

// What each manager answers about its keys. The Montgomery curves take a
// group name at generation (TLS names its key shares so); the Edwards
// curves name their one digest as none to choose.
struct Traits {
  // Length in bytes of each half of the key, private and public alike.
  uint32_t keylen;
  int bits;
  int security_bits;
  int max_size;
  const char *group;  // null: no group accepted
};

// For X25519 and X448 max_size is the shared secret, as long as the key: 32 and 56. For the
// Edwards curves it is the signature, twice the key length: 2 * 32 = 64 and 2 * 57 = 114. Ed448 is
// the default case, so a new key type needs its own case or it silently takes Ed448's sizes. Being
// constexpr lets ecx_get_params resolve the row at compile time.
constexpr Traits traits_of(ECX_KEY_TYPE type) {
  switch (type) {
    case ECX_KEY_TYPE_X25519: return {32, 253, 128, 32, "x25519"};
    case ECX_KEY_TYPE_X448: return {56, 448, 224, 56, "x448"};
    case ECX_KEY_TYPE_ED25519: return {32, 256, 128, 64, nullptr};
    default: return {57, 456, 224, 114, nullptr};
  }
}

constexpr bool is_montgomery(ECX_KEY_TYPE type) {
  return type == ECX_KEY_TYPE_X25519 || type == ECX_KEY_TYPE_X448;
}

// A private key that goes, wiped as it goes, so nothing but the public
// half outlives it.
void drop_private(ECX_KEY *key) {
  // The wipe needs keylen, so it must run while the record still describes this key. The pointer
  // is then nulled because has, match, export and get_params all read a non-null privkey as a
  // private half being present. The pair_checked flag goes too, since it speaks of a pair that no
  // longer exists.
  KRVN_secure_clear_free(key->privkey, key->keylen);
  key->privkey = nullptr;
  key->pair_checked = 0;
}

// The property query a key or generation keeps: a copy of the string, or
// none for a null one. A parameter that is not a string leaves it as it
// was and fails.
bool replace_propq(char **propq, const KRVN_PARAM *p) {
  if (p->data_type != KRVN_PARAM_UTF8_STRING) return false;
  const char *value = nullptr;
  if (p->data != nullptr && KRVN_PARAM_get_utf8_string_ptr(p, &value) == 0) return false;
  char *copy = nullptr;
  // The copy is made before the old string is freed, so a failed allocation leaves the caller's
  // query intact. With a null value no copy is made, and the slot ends up null.
  if (value != nullptr && (copy = KRVN_strdup(value)) == nullptr) return false;
  KRVN_free(*propq);
  *propq = copy;
  return true;
}

// ---- key data ----

template <ECX_KEY_TYPE Type>
void *ecx_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  return krvn_ecx_key_new(krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)), Type, 0, nullptr);
}

void ecx_free(void *keydata) { krvn_ecx_key_free(static_cast<ECX_KEY *>(keydata)); }

// The predicate accepts every record, so only take_reference itself decides whether the reference
// can be taken.
void *ecx_load(const void *reference, size_t reference_sz) {
  return km::take_reference<ECX_KEY>(reference, reference_sz, [](const ECX_KEY *) { return true; });
}

void *ecx_dup(const void *keydata, int selection) {
  if (!krvn_prov_is_running() || keydata == nullptr) return nullptr;
  return krvn_ecx_key_dup(static_cast<const ECX_KEY *>(keydata), selection);
}

int ecx_has(const void *keydata, int selection) {
  const auto *key = static_cast<const ECX_KEY *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr) return 0;
  // Starts out true, so a selection that names neither half, such as domain parameters alone, is
  // answered with 1. With both halves selected, both must be present.
  int ok = 1;
  if ((selection & kSelectPublic) != 0) ok = ok && key->haspubkey != 0;
  if ((selection & kSelectPrivate) != 0) ok = ok && key->privkey != nullptr;
  return ok;
}

// Type and length are compared first, so that a->keylen is a valid length for both buffers by the
// time the bytes are read. Private halves pass through here as well, hence the constant-time
// CRYPTO_memcmp rather than memcmp.
bool same_bytes(const ECX_KEY *a, const ECX_KEY *b, const uint8_t *x, const uint8_t *y) {
  return a->type == b->type && a->keylen == b->keylen && CRYPTO_memcmp(x, y, a->keylen) == 0;
}

int ecx_match(const void *keydata1, const void *keydata2, int selection) {
  const auto *a = static_cast<const ECX_KEY *>(keydata1);
  const auto *b = static_cast<const ECX_KEY *>(keydata2);
  if (!krvn_prov_is_running() || a == nullptr || b == nullptr) return 0;
  bool ok = true;
  // The type result is carried in ok into the key comparisons below, so equal bytes cannot make up
  // for different types. With no key half selected it is the whole answer, and an empty selection
  // matches.
  if ((selection & kSelectDomain) != 0) ok = a->type == b->type;
  if ((selection & kSelectKeypair) == 0) return ok ? 1 : 0;
  // The public halves decide where both keys have them; two private-only
  // keys are compared by their private halves.
  if ((selection & kSelectPublic) != 0 && a->haspubkey && b->haspubkey)
    return ok && same_bytes(a, b, a->pubkey, b->pubkey) ? 1 : 0;
  // Reached when the public halves were not selected or one of them is absent. For example, with
  // the whole pair selected, a private-only key against a full pair is decided here by the private
  // bytes.
  if ((selection & kSelectPrivate) != 0 && a->privkey != nullptr && b->privkey != nullptr)
    return ok && same_bytes(a, b, a->privkey, b->privkey) ? 1 : 0;
  // The selected halves have nothing in common to compare, as with a public-only key against a
  // private-only one. That counts as no match, not as a match by default.
  return 0;
}

int ecx_import(void *keydata, int selection, const KRVN_PARAM params[]) {
  auto *key = static_cast<ECX_KEY *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr || (selection & kSelectKeypair) == 0) return 0;
  // The last argument tells the shared reader whether the caller selected the private half; a
  // public-only import passes 0.
  return krvn_ecx_key_fromdata(key, params, (selection & kSelectPrivate) != 0 ? 1 : 0);
}

// A key without its public half exports none: zero bytes in its place
// would read as a public key, and for X25519 as a low-order point.
int ecx_export(void *keydata, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  const auto *key = static_cast<const ECX_KEY *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr || (selection & kSelectKeypair) == 0) return 0;
  const bool pub = key->haspubkey != 0;
  // The private half leaves only when it was selected, whereas a public half that exists goes out
  // for either selection. A private-only key exported with the whole pair selected therefore
  // yields just "priv", and one exported with only the public half selected fails.
  const bool priv = (selection & kSelectPrivate) != 0 && key->privkey != nullptr;
  if ((selection & kSelectPrivate) == 0 && !pub) return 0;
  if (!pub && !priv) return 0;
  return km::export_with(
      [&](KRVN_PARAM_BLD *bld) {
        // A failed push returns false from the builder callback, which reports the failure to
        // export_with.
        if (pub && KRVN_PARAM_BLD_push_octet_string(bld, kPub, key->pubkey, key->keylen) == 0) return false;
        return !priv || KRVN_PARAM_BLD_push_octet_string(bld, kPriv, key->privkey, key->keylen) != 0;
      },
      cb, cbarg);
}

constexpr KRVN_PARAM kKeyTypes[] = {
    param_descr(kPub, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

// One list serves both import and export, and the selection only decides between it and null. It
// always names both halves, even when one was selected.
const KRVN_PARAM *ecx_key_types(int selection) { return (selection & kSelectKeypair) != 0 ? kKeyTypes : nullptr; }

// ---- parameters ----

bool set_int_if_asked(KRVN_PARAM params[], const char *name, int value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, name);
  return p == nullptr || KRVN_PARAM_set_int(p, value) != 0;
}

bool set_octets_if_asked(KRVN_PARAM params[], const char *name, const uint8_t *bytes, size_t len) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, name);
  return p == nullptr || KRVN_PARAM_set_octet_string(p, bytes, len) != 0;
}

// The sizes come from the template's type, not from the record, so they are answered even for a
// key that has no material yet. The key bytes depend on the record: a request for a half that is
// absent is left unfilled and the call still returns 1.
template <ECX_KEY_TYPE Type>
int ecx_get_params(void *keydata, KRVN_PARAM params[]) {
  const auto *key = static_cast<const ECX_KEY *>(keydata);
  if (key == nullptr) return 0;
  constexpr Traits t = traits_of(Type);
  if (!set_int_if_asked(params, KRVN_PKEY_PARAM_BITS, t.bits) ||
      !set_int_if_asked(params, KRVN_PKEY_PARAM_SECURITY_BITS, t.security_bits) ||
      !set_int_if_asked(params, KRVN_PKEY_PARAM_MAX_SIZE, t.max_size))
    return 0;
  // As in export: a key without its public half has none to give.
  if (key->haspubkey) {
    // For the Montgomery curves the encoded public key is the same bytes as the plain one, offered
    // under a second name for key exchange.
    if (is_montgomery(Type) && !set_octets_if_asked(params, kEncodedPub, key->pubkey, key->keylen)) return 0;
    if (!set_octets_if_asked(params, kPub, key->pubkey, key->keylen)) return 0;
  }
  if (key->privkey != nullptr && !set_octets_if_asked(params, kPriv, key->privkey, key->keylen)) return 0;
  if (!is_montgomery(Type)) {
    KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_PKEY_PARAM_MANDATORY_DIGEST);
    if (p != nullptr && KRVN_PARAM_set_utf8_string(p, "") == 0) return 0;
  }
  return 1;
}

constexpr KRVN_PARAM kMontgomeryGettable[] = {
    param_descr(KRVN_PKEY_PARAM_BITS, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(KRVN_PKEY_PARAM_SECURITY_BITS, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(KRVN_PKEY_PARAM_MAX_SIZE, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(KRVN_PKEY_PARAM_MANDATORY_DIGEST, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kEncodedPub, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kPub, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

constexpr KRVN_PARAM kEdwardsGettable[] = {
    param_descr(KRVN_PKEY_PARAM_BITS, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(KRVN_PKEY_PARAM_SECURITY_BITS, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(KRVN_PKEY_PARAM_MAX_SIZE, KRVN_PARAM_INTEGER, sizeof(int)),
    param_descr(kPub, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

template <ECX_KEY_TYPE Type>
const KRVN_PARAM *ecx_gettable_params(void *) {
  return is_montgomery(Type) ? kMontgomeryGettable : kEdwardsGettable;
}

// A peer's key share arrives as its encoded public key; it stands alone,
// so whatever private half the record held goes.
int set_encoded_pub(ECX_KEY *key, const KRVN_PARAM *p) {
  const void *bytes = nullptr;
  size_t len = 0;
  // The length must be exact, so a 31 or 33 byte share is refused for X25519. The check comes
  // before any write, which leaves the record as it was when the share is refused.
  if (KRVN_PARAM_get_octet_string_ptr(p, &bytes, &len) == 0 || len != key->keylen) return 0;
  std::memcpy(key->pubkey, bytes, len);
  // The old private half does not belong to the new public bytes. Keeping it would leave a
  // mismatched pair, which match and export would treat as one key.
  drop_private(key);
  key->haspubkey = 1;
  return 1;
}

template <ECX_KEY_TYPE Type>
int ecx_set_params(void *keydata, const KRVN_PARAM params[]) {
  auto *key = static_cast<ECX_KEY *>(keydata);
  if (key == nullptr) return 0;
  // Edwards keys have nothing to set, so whatever is passed is ignored and reported as success, in
  // line with their empty settable list.
  if (!is_montgomery(Type) || params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kEncodedPub); p != nullptr && !set_encoded_pub(key, p))
    return 0;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kProperties); p != nullptr && !replace_propq(&key->propq, p))
    return 0;
  return 1;
}

constexpr KRVN_PARAM kMontgomerySettable[] = {
    param_descr(kEncodedPub, KRVN_PARAM_OCTET_STRING, 0),
    param_descr(kProperties, KRVN_PARAM_UTF8_STRING, 0),
    param_end(),
};

constexpr KRVN_PARAM kEdwardsSettable[] = {param_end()};

template <ECX_KEY_TYPE Type>
const KRVN_PARAM *ecx_settable_params(void *) {
  return is_montgomery(Type) ? kMontgomerySettable : kEdwardsSettable;
}

// ---- validation ----

// The public key the manager's own curve gives the private key.
template <ECX_KEY_TYPE Type>
bool recompute_public(const ECX_KEY *key, uint8_t *pub) {
  // The caller must have made sure that privkey is present and that pub has room for keylen bytes.
  // The two Montgomery calls have no result to test, so they count as success; the Edwards ones
  // can fail and are given the library context and property query.
  switch (Type) {
    case ECX_KEY_TYPE_X25519:
      krvn_x25519_public_from_private(pub, key->privkey);
      return true;
    case ECX_KEY_TYPE_X448:
      krvn_x448_public_from_private(pub, key->privkey);
      return true;
    case ECX_KEY_TYPE_ED25519:
      return krvn_ed25519_public_from_private(key->libctx, pub, key->privkey, key->propq) == 1;
    default:
      return krvn_ed448_public_from_private(key->libctx, pub, key->privkey, key->propq) == 1;
  }
}

template <ECX_KEY_TYPE Type>
int ecx_validate(const void *keydata, int selection, int) {
  const auto *key = static_cast<const ECX_KEY *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr) return 0;
  if ((selection & kSelectKeypair) == 0) return 1;
  // Checked before the stack buffer is filled, because the derivation writes a length fixed by the
  // template type while the comparison below uses the record's own keylen.
  KRVN_RAISE_RETURN_IF(key->keylen != traits_of(Type).keylen, ERR_LIB_PROV, PROV_R_ALGORITHM_MISMATCH, 0);
  if ((selection & kSelectPublic) != 0 && !key->haspubkey) return 0;
  if ((selection & kSelectPrivate) != 0 && key->privkey == nullptr) return 0;
  // With a single half selected, its presence is all that is checked. Only when both are selected
  // is the public key derived again and compared with the stored one.
  if ((selection & kSelectKeypair) != kSelectKeypair) return 1;
  uint8_t pub[ECX_MAX_KEYLEN];
  return recompute_public<Type>(key, pub) && CRYPTO_memcmp(pub, key->pubkey, key->keylen) == 0 ? 1 : 0;
}

// ---- generation ----

struct GenCtx {
  // Borrowed from the provider context and not freed by ecx_gen_cleanup. The property query and
  // the keying material are owned here and freed there.
  KRVN_LIB_CTX *libctx;
  char *propq;
  ECX_KEY_TYPE type;
  int selection;
  unsigned char *dhkem_ikm;  // secret: wiped whenever it goes
  size_t dhkem_ikmlen;
};

// Serves both as the table's cleanup entry and as the failure path of ecx_gen_init, so it must
// cope with a context on which only some settings were made. The length has to match the buffer,
// as it bounds the wipe.
void ecx_gen_cleanup(void *genctx) {
  auto *gctx = static_cast<GenCtx *>(genctx);
  if (gctx == nullptr) return;
  KRVN_clear_free(gctx->dhkem_ikm, gctx->dhkem_ikmlen);
  KRVN_free(gctx->propq);
  KRVN_free(gctx);
}

// The comparison ignores case, so "X25519" passes for an X25519 generation and "x448" does not.
// Edwards types have a null group and refuse every name.
bool group_accepted(ECX_KEY_TYPE type, const KRVN_PARAM *p) {
  const char *group = traits_of(type).group;
  const char *name = nullptr;
  return group != nullptr && p->data_type == KRVN_PARAM_UTF8_STRING &&
         KRVN_PARAM_get_utf8_string_ptr(p, &name) != 0 && name != nullptr && KORVANE_strcasecmp(name, group) == 0;
}

// Called from ecx_gen_init and again through the table, so each setting replaces the earlier value
// instead of assuming an empty slot. Null params mean there is nothing to set.
int ecx_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  auto *gctx = static_cast<GenCtx *>(genctx);
  if (gctx == nullptr) return 0;
  if (params == nullptr) return 1;
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kGroup); p != nullptr)
    KRVN_RAISE_RETURN_IF(!group_accepted(gctx->type, p), ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kProperties); p != nullptr && !replace_propq(&gctx->propq, p))
    return 0;
  // Empty input keying material leaves what was set before; material of
  // another type is refused unread, and a failed read keeps the old too.
  if (const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kDhkemIkm); p != nullptr) {
    // An empty value passes whatever its type, since it changes nothing; the type matters only
    // once there are bytes to take.
    if (!krvn::prov::octets_param_empty(p) && p->data_type != KRVN_PARAM_OCTET_STRING) return 0;
    if (!krvn::prov::replace_bytes(p, gctx->dhkem_ikm, gctx->dhkem_ikmlen, krvn::prov::IfEmpty::kKeepOld,
                                   krvn::prov::IfFailed::kKeepOld))
      return 0;
  }
  return 1;
}

template <ECX_KEY_TYPE Type>
void *ecx_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  if (!krvn_prov_is_running()) return nullptr;
  // Zeroed memory is required: replace_propq frees the old query and the cleanup frees both
  // buffers, so they must begin as null.
  auto *gctx = static_cast<GenCtx *>(KRVN_zalloc(sizeof(GenCtx)));
  if (gctx == nullptr) return nullptr;
  gctx->libctx = krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx));
  // Must be set before the parameters are read, because the group check compares against this
  // type.
  gctx->type = Type;
  gctx->selection = selection;
  if (ecx_gen_set_params(gctx, params) == 0) {
    ecx_gen_cleanup(gctx);
    return nullptr;
  }
  return gctx;
}

// All four types share this list. An Edwards context still refuses a group when it is set, and
// refuses keying material later, in ecx_gen.
constexpr KRVN_PARAM kGenSettable[] = {
    param_descr(kGroup, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kProperties, KRVN_PARAM_UTF8_STRING, 0),
    param_descr(kDhkemIkm, KRVN_PARAM_OCTET_STRING, 0),
    param_end(),
};

const KRVN_PARAM *ecx_gen_settable_params(void *, void *) { return kGenSettable; }

void *ecx_gen(void *genctx, KRVN_CALLBACK *, void *) {
  // The settings are only read here; the context stays owned by the caller and is released through
  // ecx_gen_cleanup.
  const auto *gctx = static_cast<const GenCtx *>(genctx);
  if (!krvn_prov_is_running() || gctx == nullptr) return nullptr;
  ECX_KEY *key = krvn_ecx_key_new(gctx->libctx, gctx->type, 0, gctx->propq);
  KRVN_RAISE_RETURN_IF(key == nullptr, ERR_LIB_PROV, ERR_R_EC_LIB, nullptr);
  // Without a key half selected, the result is a record with its type and property query but no
  // key material.
  if ((gctx->selection & kSelectKeypair) == 0) return key;
  if (krvn_ecx_key_allocate_privkey(key) == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_EC_LIB);
    krvn_ecx_key_free(key);
    return nullptr;
  }
  // Edwards keys have no key encapsulation to derive them for.
  const bool from_ikm = gctx->dhkem_ikm != nullptr && gctx->dhkem_ikmlen != 0;
  // Both arms are true on failure. With keying material, an Edwards type fails at once and a
  // Montgomery one derives its private key from it; otherwise the private key is random.
  // RAND_priv_bytes_ex can return a negative value as well as 0, hence the test for <= 0.
  if (from_ikm ? !is_montgomery(gctx->type) ||
                     krvn_ecx_dhkem_derive_private(key, key->privkey, gctx->dhkem_ikm, gctx->dhkem_ikmlen) != 1
               : RAND_priv_bytes_ex(gctx->libctx, key->privkey, key->keylen, 0) <= 0) {
    krvn_ecx_key_free(key);
    return nullptr;
  }
  // Runs before the public half is derived, so that the public key belongs to the private bytes as
  // finally stored.
  krvn_ecx_clamp_private(key);
  // The pair is derived here, so signing with it need not check it again.
  if (krvn_ecx_public_from_private(key) != 1) {
    krvn_ecx_key_free(key);
    return nullptr;
  }
  // Set only after the derivation succeeded, because the rest of the code takes this flag as proof
  // that pubkey holds real bytes.
  key->haspubkey = 1;
  return key;
}

}  // namespace

// Entries that need the type before any key or context can tell it, or that answer per-type
// constants, are instantiated; the others are shared by all four tables. The extern "C" on the
// declaration also gives the const array external linkage, which a plain const at namespace scope
// would not have.
#define ECX_KEYMGMT_TABLE(name, type)                                                       \
  extern "C" const KRVN_DISPATCH name[] = {                                                 \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, ecx_new<type>),                            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, ecx_gen_init<type>),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, ecx_gen_set_params),            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, ecx_gen_settable_params),  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, ecx_gen),                                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, ecx_gen_cleanup),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_LOAD, ecx_load),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, ecx_free),                                \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, ecx_get_params<type>),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, ecx_gettable_params<type>),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, ecx_set_params<type>),              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, ecx_settable_params<type>),    \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, ecx_has),                                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_VALIDATE, ecx_validate<type>),                  \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, ecx_match),                              \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, ecx_import),                            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, ecx_key_types),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, ecx_export),                            \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, ecx_key_types),                   \
      KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_DUP, ecx_dup),                                  \
      KRVN_DISPATCH_END,                                                                    \
  }

// The type argument reaches both ecx_new and ecx_gen_init, which stamp it on keys and contexts.
// Pairing a table name with the wrong type would still compile and would hand out keys of another
// curve.
ECX_KEYMGMT_TABLE(krvn_x25519_keymgmt_functions, ECX_KEY_TYPE_X25519);
ECX_KEYMGMT_TABLE(krvn_x448_keymgmt_functions, ECX_KEY_TYPE_X448);
ECX_KEYMGMT_TABLE(krvn_ed25519_keymgmt_functions, ECX_KEY_TYPE_ED25519);
ECX_KEYMGMT_TABLE(krvn_ed448_keymgmt_functions, ECX_KEY_TYPE_ED448);
