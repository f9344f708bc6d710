// Raw key bytes: keys built from and read as the private and public key
// bytes of the types that have a raw form, CMAC keys, the encoded public
// key of key exchanges, and the key bytes of MAC keys.
#include <climits>
#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "include/internal/asn1_method.h"
#include "include/internal/err.h"
#include "include/internal/evp_pkey.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/engine.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"

namespace {

// Where an export's raw key goes: the caller's buffer (capacity in *len
// on entry) or only its length.
struct RawTarget {
  // The parameter to look for in the export, "priv" or "pub"; it has to match the selection
  // exported.
  const char *name;
  unsigned char *buf;
  size_t *len;
};

// A key longer than the caller's buffer is not written at all; the
// length word then holds what the key needs.
int take_raw_key(const KRVN_PARAM params[], void *arg) {
  // Runs as the export's callback, so a 0 from here is how a missing parameter or a short buffer
  // reaches the caller as a failed export.
  auto *target = static_cast<RawTarget *>(arg);
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, target->name);
  if (p == nullptr) return 0;
  const void *value = nullptr;
  size_t n = 0;
  // Yields a pointer to the exporter's bytes rather than a copy, which is why they are copied into
  // the caller's buffer before the callback returns.
  if (KRVN_PARAM_get_octet_string_ptr(p, &value, &n) == 0) return 0;
  if (target->buf != nullptr) {
    // With a 32-byte key and *len at 16, *len becomes 32, the buffer stays untouched and the
    // result is 0. With a null buffer this test is skipped, and the length alone is reported with
    // success.
    if (n > *target->len) {
      *target->len = n;
      return 0;
    }
    std::memcpy(target->buf, value, n);
  }
  *target->len = n;
  return 1;
}

// Shared body of the private and public getters. A key with a key manager is read through an
// export and take_raw_key; otherwise the key method's getter, chosen by the member pointer, fills
// buf and len itself. The two routes do not mix: a failed export is not retried on the key method.
int get_raw_key(const EVP_PKEY *pkey, unsigned char *buf, size_t *len, int selection, const char *name,
                EVP_PKEY_ASN1_GET_RAW_FN *evp_pkey_asn1_method_st::*getter) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr || len == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, 0);
  if (pkey->keymgmt != nullptr) {
    RawTarget target = {name, buf, len};
    return evp_keymgmt_util_export(pkey, selection, take_raw_key, &target);
  }
  KRVN_RAISE_RETURN_IF(pkey->ameth == nullptr || pkey->ameth->*getter == nullptr, ERR_LIB_EVP,
                       EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, 0);
  KRVN_RAISE_RETURN_IF(krvn_call(pkey->ameth->*getter, pkey, buf, len) == 0, ERR_LIB_EVP, EVP_R_GET_RAW_KEY_FAILED,
                       0);
  return 1;
}

// The key bytes of a MAC key of exactly the given type.
const unsigned char *mac_key(const EVP_PKEY *pkey, int type, int reason, size_t *len) {
  KRVN_RAISE_RETURN_IF(pkey == nullptr || len == nullptr, ERR_LIB_EVP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // The type must be equal, not merely related, and each caller supplies the reason to raise, so
  // the error names the kind of MAC key that was expected.
  KRVN_RAISE_RETURN_IF(pkey->type != type, ERR_LIB_EVP, reason, nullptr);
  const auto *os = static_cast<const ASN1_OCTET_STRING *>(evp_pkey_get_legacy(const_cast<EVP_PKEY *>(pkey)));
  if (os == nullptr) return nullptr;
  *len = static_cast<size_t>(ASN1_STRING_length(os));
  // The bytes still belong to the key: the caller must not free them, nor use them after the key
  // is gone.
  return ASN1_STRING_get0_data(os);
}

// Keys built from data offer every part; the parameters passed along decide what the key really
// holds.
constexpr int kKeyAll = KRVN_KEYMGMT_SELECT_ALL;
constexpr const char kEncodedPub[] = "encoded-pub-key";
// The key-method controls that get and set the encoded public key.
constexpr int kCtrlSetEncodedPub = 9;
constexpr int kCtrlGetEncodedPub = 10;
// The allocator takes 32-bit lengths.
constexpr size_t kMaxAlloc = INT32_MAX;

using OwnedPkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using OwnedPkeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// An engine's key method claims the type; a built-in or added one leaves
// it to the providers first.
bool engine_claims(const char *name, int type) {
  // Stays null unless a lookup finds an engine, and that is what tells an engine's method from a
  // built-in one. A name takes precedence over the type; with neither, nothing is looked up and
  // the answer is false.
  ENGINE *engine = nullptr;
  const EVP_PKEY_ASN1_METHOD *ameth = nullptr;
  if (name != nullptr)
    ameth = EVP_PKEY_asn1_find_str(&engine, name, -1);
  else if (type != EVP_PKEY_NONE)
    ameth = EVP_PKEY_asn1_find(&engine, type);
  const bool claimed = ameth != nullptr && engine != nullptr;
  // Gives back the engine reference the lookup may have handed over. Only the yes or no is kept,
  // and the key method is looked up again when the key is built.
  ENGINE_finish(engine);
  return claimed;
}

// The provider route: whether the key type's key manager can build keys
// from data (a context that cannot leaves the key to the key method), and
// the key it built.
struct ProviderRoute {
  // False sends the caller on to the key method. True makes the result final, even when pkey is
  // null: the provider route was chosen and failed.
  bool taken;
  EVP_PKEY *pkey;
};

ProviderRoute raw_key_from_provider(KRVN_LIB_CTX *libctx, const char *name, const char *propq,
                                    const unsigned char *key, size_t len, bool priv) {
  OwnedPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(libctx, name, propq));
  // Without a context there is no fallback: this counts as a final failure, unlike the refused
  // init below.
  if (!ctx) return {true, nullptr};
  ERR_set_mark();
  if (EVP_PKEY_fromdata_init(ctx.get()) != 1) {
    // Drops the errors of the refused init, since the key method may still succeed and the caller
    // should not find stale errors queued.
    ERR_pop_to_mark();
    return {false, nullptr};
  }
  // From here on the provider owns the outcome, so the mark is removed and later errors stay
  // visible to the caller.
  ERR_clear_last_mark();
  KRVN_PARAM params[] = {
      KRVN_PARAM_construct_octet_string(priv ? "priv" : "pub", const_cast<unsigned char *>(key), len),
      KRVN_PARAM_construct_end()};
  EVP_PKEY *pkey = nullptr;
  KRVN_RAISE_RETURN_IF(EVP_PKEY_fromdata(ctx.get(), &pkey, kKeyAll, params) != 1, ERR_LIB_EVP,
                       EVP_R_KEY_SETUP_FAILED, (ProviderRoute{true, nullptr}));
  return {true, pkey};
}

EVP_PKEY *raw_key_from_key_method(ENGINE *e, int type, const char *name, const unsigned char *key, size_t len,
                                  bool priv) {
  // Held by an owner so that each early return below frees the half-built key; release() hands it
  // to the caller only once the setter has succeeded.
  OwnedPkey pkey(EVP_PKEY_new());
  KRVN_RAISE_RETURN_IF(!pkey, ERR_LIB_EVP, ERR_R_EVP_LIB, nullptr);
  if (evp_pkey_set_type_engine(pkey.get(), e, type, name, -1) == 0) return nullptr;
  const EVP_PKEY_ASN1_METHOD *ameth = pkey->ameth;
  // A key without a method and a method without the wanted setter both end as null here, and so
  // share the "not supported" error below.
  EVP_PKEY_ASN1_SET_RAW_FN *setter = ameth == nullptr ? nullptr : priv ? ameth->set_priv_key : ameth->set_pub_key;
  KRVN_RAISE_RETURN_IF(setter == nullptr, ERR_LIB_EVP, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, nullptr);
  KRVN_RAISE_RETURN_IF(krvn_call(setter, pkey.get(), key, len) == 0, ERR_LIB_EVP, EVP_R_KEY_SETUP_FAILED, nullptr);
  return pkey.release();
}

EVP_PKEY *new_raw_key_int(KRVN_LIB_CTX *libctx, const char *name, const char *propq, int type, ENGINE *e,
                          const unsigned char *key, size_t len, bool priv) {
  // Providers are tried only when no engine is involved, neither passed in nor claiming the type.
  // The key method then serves the engine cases and the types whose provider context cannot build
  // from data.
  if (e == nullptr && !engine_claims(name, type)) {
    const ProviderRoute route =
        raw_key_from_provider(libctx, name != nullptr ? name : OBJ_nid2sn(type), propq, key, len, priv);
    if (route.taken) return route.pkey;
  }
  return raw_key_from_key_method(e, type, name, key, len, priv);
}

bool is_provided(const EVP_PKEY *pkey) { return pkey->keymgmt != nullptr; }

// The key manager's answer, as every get of a provider key's parameters.
bool provided_get(const EVP_PKEY *pkey, KRVN_PARAM params[]) {
  // Success needs the first record to be written as well: a key manager that accepts the request
  // but does not know the parameter leaves it unmodified, which counts as no answer.
  return pkey->keydata != nullptr && evp_keymgmt_get_params(pkey->keymgmt, pkey->keydata, params) > 0 && KRVN_PARAM_modified(&params[0]) != 0;
}

// Asks twice: first with a null buffer to learn the size, then with an allocation of that size. On
// success the caller owns *ppub; every failure returns 0 and frees the allocation.
size_t provided_encoded_public_key(EVP_PKEY *pkey, unsigned char **ppub) {
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string(kEncodedPub, nullptr, 0), KRVN_PARAM_construct_end()};
  if (!provided_get(pkey, params)) return 0;
  *ppub = nullptr;
  const size_t len = params[0].return_size;
  // The upper bound keeps the cast to 32 bits below from cutting the length, which would allocate
  // less than the second request claims to have.
  if (len == 0 || len > kMaxAlloc) return 0;
  krvn::OwnedBytes<> buf(static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len))));
  if (!buf) return 0;
  params[0] = KRVN_PARAM_construct_octet_string(kEncodedPub, buf.get(), len);
  // The second answer may be shorter than the first, and its own size is what gets returned, but
  // one larger than the allocation is refused.
  if (!provided_get(pkey, params) || params[0].return_size > len) return 0;
  *ppub = buf.release();
  return params[0].return_size;
}

// The key method's control, -2 for a key without one.
int key_method_ctrl(EVP_PKEY *pkey, int op, long arg1, void *arg2) {
  // The -2 is not positive, so both encoded-key calls below turn a missing control into their
  // plain 0.
  if (pkey->ameth == nullptr || pkey->ameth->pkey_ctrl == nullptr) return -2;
  return krvn_call(pkey->ameth->pkey_ctrl, pkey, op, arg1, arg2);
}

}  // namespace

extern "C" {

EVP_PKEY *EVP_PKEY_new_raw_private_key_ex(KRVN_LIB_CTX *libctx, const char *keytype, const char *propq,
                                          const unsigned char *priv, size_t len) {
  // The name alone picks the type here. The forms that take a type number instead pass no name,
  // library context or property query, and may force an engine.
  return new_raw_key_int(libctx, keytype, propq, EVP_PKEY_NONE, nullptr, priv, len, true);
}

EVP_PKEY *EVP_PKEY_new_raw_private_key(int type, ENGINE *e, const unsigned char *priv, size_t len) {
  return new_raw_key_int(nullptr, nullptr, nullptr, type, e, priv, len, true);
}

EVP_PKEY *EVP_PKEY_new_raw_public_key_ex(KRVN_LIB_CTX *libctx, const char *keytype, const char *propq,
                                         const unsigned char *pub, size_t len) {
  return new_raw_key_int(libctx, keytype, propq, EVP_PKEY_NONE, nullptr, pub, len, false);
}

EVP_PKEY *EVP_PKEY_new_raw_public_key(int type, ENGINE *e, const unsigned char *pub, size_t len) {
  return new_raw_key_int(nullptr, nullptr, nullptr, type, e, pub, len, false);
}

EVP_PKEY *EVP_PKEY_new_CMAC_key(ENGINE *e, const unsigned char *priv, size_t len, const EVP_CIPHER *cipher) {
  const char *cipher_name = cipher != nullptr ? EVP_CIPHER_get0_name(cipher) : nullptr;
  // Covers both a null cipher and one without a name: the cipher travels as a name, so without one
  // there is nothing to pass on.
  KRVN_RAISE_RETURN_IF(cipher_name == nullptr, ERR_LIB_EVP, EVP_R_KEY_SETUP_FAILED, nullptr);
  OwnedPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "CMAC", nullptr));
  if (!ctx) return nullptr;
  // Unlike the raw key path, a refused init is an error here, as CMAC keys have no fallback to a
  // key method.
  KRVN_RAISE_RETURN_IF(EVP_PKEY_fromdata_init(ctx.get()) <= 0, ERR_LIB_EVP, EVP_R_KEY_SETUP_FAILED, nullptr);
  // Room for the key, the cipher, the optional engine and the end record. Without an engine n is 2
  // at the end record, with one it is 3, so another parameter needs a larger array.
  KRVN_PARAM params[4];
  int n = 0;
  params[n++] = KRVN_PARAM_construct_octet_string("priv", const_cast<unsigned char *>(priv), len);
  params[n++] = KRVN_PARAM_construct_utf8_string("cipher", const_cast<char *>(cipher_name), 0);
  if (e != nullptr) params[n++] = KRVN_PARAM_construct_utf8_string("engine", const_cast<char *>(ENGINE_get_id(e)), 0);
  params[n] = KRVN_PARAM_construct_end();
  EVP_PKEY *pkey = nullptr;
  KRVN_RAISE_RETURN_IF(EVP_PKEY_fromdata(ctx.get(), &pkey, kKeyAll, params) <= 0, ERR_LIB_EVP,
                       EVP_R_KEY_SETUP_FAILED, nullptr);
  return pkey;
}

size_t EVP_PKEY_get1_encoded_public_key(EVP_PKEY *pkey, unsigned char **ppub) {
  if (pkey == nullptr) return 0;
  if (is_provided(pkey)) return provided_encoded_public_key(pkey, ppub);
  // A positive control result is the length of the encoded key; zero and negative answers become
  // 0.
  const int rv = key_method_ctrl(pkey, kCtrlGetEncodedPub, 0, ppub);
  return rv > 0 ? static_cast<size_t>(rv) : 0;
}

int EVP_PKEY_set1_encoded_public_key(EVP_PKEY *pkey, const unsigned char *pub, size_t publen) {
  if (pkey == nullptr) return 0;
  if (is_provided(pkey)) return EVP_PKEY_set_octet_string_param(pkey, kEncodedPub, pub, publen);
  // Guards the key-method route only, whose control takes the length as a long that may be 32 bits
  // wide. Provider keys get the size_t unchanged.
  if (publen > INT_MAX) return 0;
  return key_method_ctrl(pkey, kCtrlSetEncodedPub, static_cast<long>(publen), const_cast<unsigned char *>(pub)) > 0
             ? 1
             : 0;
}

int EVP_PKEY_get_raw_private_key(const EVP_PKEY *pkey, unsigned char *priv, size_t *len) {
  // Selection, parameter name and getter must all name the same half of the key, here the private
  // one.
  return get_raw_key(pkey, priv, len, KRVN_KEYMGMT_SELECT_PRIVATE_KEY, "priv", &evp_pkey_asn1_method_st::get_priv_key);
}

int EVP_PKEY_get_raw_public_key(const EVP_PKEY *pkey, unsigned char *pub, size_t *len) {
  return get_raw_key(pkey, pub, len, KRVN_KEYMGMT_SELECT_PUBLIC_KEY, "pub", &evp_pkey_asn1_method_st::get_pub_key);
}

const unsigned char *EVP_PKEY_get0_hmac(const EVP_PKEY *pkey, size_t *len) {
  return mac_key(pkey, EVP_PKEY_HMAC, EVP_R_EXPECTING_AN_HMAC_KEY, len);
}

const unsigned char *EVP_PKEY_get0_poly1305(const EVP_PKEY *pkey, size_t *len) {
  return mac_key(pkey, EVP_PKEY_POLY1305, EVP_R_EXPECTING_A_POLY1305_KEY, len);
}

const unsigned char *EVP_PKEY_get0_siphash(const EVP_PKEY *pkey, size_t *len) {
  return mac_key(pkey, EVP_PKEY_SIPHASH, EVP_R_EXPECTING_A_SIPHASH_KEY, len);
}

}  // extern "C"
