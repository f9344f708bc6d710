// The key managers of the MAC keys that the envelope's key API wraps: one
// table for HMAC, SipHash and Poly1305, whose keys are a secret alone, and
// one for CMAC, whose keys carry the cipher the MAC runs over. A key has
// only a private part: every other selection finds nothing to move.
#include <cstring>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/core_names.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "providers/common/param_descr.h"
#include "providers/common/prov_cipher.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/keymgmt/keymgmt_common.h"
#include "providers/implementations/keymgmt/keymgmts.h"
#include "providers/implementations/keymgmt/mac_key.h"

namespace {

using krvn::prov::param_descr;
using krvn::prov::param_end;

// Serves two dispatch tables from one set of handlers over the MAC_KEY record, with CMAC variants
// where the cipher matters. Import and set-params both fill an existing key through
// mac_key_fromdata, while generation gathers a secret and a cipher in a MacGenCtx, from which
// mac_gen fills a new key. Generation runs as init, further settings if wanted, gen, then cleanup.
// A gen that fills a key takes the secret out of the context, so another one needs a new secret
// set first.
constexpr char kPriv[] = "priv";
constexpr int kPrivate = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;

KRVN_LIB_CTX *libctx_of(void *provctx) { return krvn_prov_ctx_get0_libctx(static_cast<PROV_CTX *>(provctx)); }

// The cipher record is embedded in the key and so has no null state of its own; presence is judged
// by the cipher it yields.
bool has_cipher(const MAC_KEY *key) { return krvn_prov_cipher_cipher(&key->cipher) != nullptr; }

// An octet string, and one whose bytes can be read.
bool is_octets(const KRVN_PARAM *p) {
  // Null data of size 0 passes and becomes an empty secret; null data of size 16 is refused, as
  // the later copy would read 16 bytes through it.
  return p->data_type == KRVN_PARAM_OCTET_STRING && (p->data != nullptr || p->data_size == 0);
}

// ---- the key ----

void *mac_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  // The 0 leaves the cmac flag clear, so mac_key_fromdata does not look for a cipher in parameters
  // given to this key.
  return krvn_mac_key_new(libctx_of(provctx), 0);
}

// Sets the cmac flag, which makes a later import or set-params on this key load a cipher as well.
void *cmac_new(void *provctx) {
  if (!krvn_prov_is_running()) return nullptr;
  return krvn_mac_key_new(libctx_of(provctx), 1);
}

// Drops one reference; an operation that still holds the key keeps the record and its secret alive
// until it releases its own.
void mac_free(void *keydata) { krvn_mac_key_free(static_cast<MAC_KEY *>(keydata)); }

// A MAC key has no public part: asked for one alone, it has none. Were it
// to answer yes, a comparison of two keys would take the public parts as
// all there is to compare and find any two keys equal.
int mac_has(const void *keydata, int selection) {
  const auto *key = static_cast<const MAC_KEY *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr) return 0;
  // When set, the private bit decides alone: a key-pair selection on a key with a secret answers 1
  // although the public bit is set too. The pointer is tested and not the length, because an empty
  // secret counts as present.
  if ((selection & kPrivate) != 0) return key->priv_key != nullptr ? 1 : 0;
  // Domain parameters alone answer 1, as a MAC key has none to miss; the public bit without the
  // private one answers 0.
  return (selection & KRVN_KEYMGMT_SELECT_PUBLIC_KEY) == 0 ? 1 : 0;
}

// The secrets are compared in constant time; their lengths and the
// ciphers are no secret.
int mac_match(const void *keydata1, const void *keydata2, int selection) {
  const auto *a = static_cast<const MAC_KEY *>(keydata1);
  const auto *b = static_cast<const MAC_KEY *>(keydata2);
  if (!krvn_prov_is_running()) return 0;
  // Without the private bit there is nothing that could differ, so this answers 1 before the null
  // checks, even when a key is null.
  if ((selection & kPrivate) == 0) return 1;
  if (a == nullptr || b == nullptr) return 0;
  // Presence is tested apart from length: a missing secret and an empty one both have length 0,
  // yet the keys differ. Equal lengths also keep the byte comparison below within both buffers.
  if ((a->priv_key == nullptr) != (b->priv_key == nullptr) || a->priv_key_len != b->priv_key_len ||
      has_cipher(a) != has_cipher(b))
    return 0;
  // Both secrets are present or both absent by now, so testing one pointer covers the other.
  if (a->priv_key != nullptr && CRYPTO_memcmp(a->priv_key, b->priv_key, a->priv_key_len) != 0) return 0;
  // Ciphers are compared by name and not by pointer, since two keys may hold separate objects for
  // the same cipher.
  if (has_cipher(a) &&
      EVP_CIPHER_is_a(krvn_prov_cipher_cipher(&a->cipher), EVP_CIPHER_get0_name(krvn_prov_cipher_cipher(&b->cipher))) ==
          0)
    return 0;
  // Property queries and engines take no part: keys that differ only in those still match.
  return 1;
}

// Takes the secret, the property query and, for a CMAC key, the cipher
// from the array; 1 when the key then has a secret.
int mac_key_fromdata(MAC_KEY *key, const KRVN_PARAM params[]) {
  // A secret or property query absent from the array keeps the value the key already had.
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kPriv);
  if (p != nullptr) {
    if (!is_octets(p)) {
      ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
      return 0;
    }
    // The old secret is wiped before the new one is allocated, so a failure here leaves the key
    // without a secret.
    if (!krvn::prov::mac_secret_replace(&key->priv_key, &key->priv_key_len, p->data, p->data_size)) return 0;
  }
  p = KRVN_PARAM_locate_const(params, KRVN_MAC_PARAM_PROPERTIES);
  if (p != nullptr) {
    // Stricter than for the secret: null data is refused even at size 0.
    if (p->data_type != KRVN_PARAM_UTF8_STRING || p->data == nullptr) {
      ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
      return 0;
    }
    // The text is bounded by the record's size and need not end in a null byte, hence the bounded
    // copy. It is made before the old query is freed, so a failed allocation keeps the old one.
    char *properties = KRVN_strndup(static_cast<const char *>(p->data), p->data_size);
    if (properties == nullptr) return 0;
    KRVN_free(key->properties);
    key->properties = properties;
  }
  // The flag is tested first, so a cipher in the array is ignored for a key without it.
  if (key->cmac != 0 && krvn_prov_cipher_load_from_params(&key->cipher, params, key->libctx) == 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // A property query alone thus gives 0 on a fresh key but 1 on a key that already had a secret.
  return key->priv_key != nullptr ? 1 : 0;
}

int mac_import(void *keydata, int selection, const KRVN_PARAM params[]) {
  auto *key = static_cast<MAC_KEY *>(keydata);
  // A selection without the private bit fails here, while mac_match answers 1 for the same one.
  if (!krvn_prov_is_running() || key == nullptr || (selection & kPrivate) == 0) return 0;
  return mac_key_fromdata(key, params);
}

// What export and get-params hand out: the secret, the cipher's name and
// the engine's id, each where the key has it.
const char *cipher_name(const MAC_KEY *key) {
  // The returned name belongs to the cipher: callers must not free it, nor use it once the key is
  // gone.
  const EVP_CIPHER *cipher = krvn_prov_cipher_cipher(&key->cipher);
  return cipher != nullptr ? EVP_CIPHER_get0_name(cipher) : nullptr;
}

// Null stands for "no engine" and lets export and get_text pass over the entry.
const char *engine_id(const MAC_KEY *key) {
  const ENGINE *engine = krvn_prov_cipher_engine(&key->cipher);
  return engine != nullptr ? ENGINE_get_id(engine) : nullptr;
}

int mac_export(void *keydata, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  const auto *key = static_cast<const MAC_KEY *>(keydata);
  if (!krvn_prov_is_running() || key == nullptr || (selection & kPrivate) == 0) return 0;
  // export_with wipes and frees the built array once the callback returns, so a callback that
  // keeps the secret must copy it.
  return krvn::prov::keymgmt::export_with(
      [key](KRVN_PARAM_BLD *bld) {
        // An empty secret is pushed with length 0, so an import of the result has a present secret
        // again. A null one is left out and does not fail the export.
        if (key->priv_key != nullptr &&
            KRVN_PARAM_BLD_push_octet_string(bld, kPriv, key->priv_key, key->priv_key_len) == 0)
          return false;
        const char *cipher = cipher_name(key);
        if (cipher != nullptr && KRVN_PARAM_BLD_push_utf8_string(bld, KRVN_MAC_PARAM_CIPHER, cipher, 0) == 0)
          return false;
        const char *engine = engine_id(key);
        return engine == nullptr || KRVN_PARAM_BLD_push_utf8_string(bld, KRVN_MAC_PARAM_ENGINE, engine, 0) != 0;
      },
      cb, cbarg);
}

// The export types name the property query beside what export writes,
// as import takes it too.
const KRVN_PARAM *mac_imexport_types(int selection) {
  // Static, because the caller reads the list after this function has returned.
  static const KRVN_PARAM known[] = {param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_end()};
  // Null goes with import and export refusing a selection without the private bit.
  return (selection & kPrivate) != 0 ? known : nullptr;
}

// Adds the cipher and engine names to the shared list, as a CMAC key is not complete without its
// cipher.
const KRVN_PARAM *cmac_imexport_types(int selection) {
  static const KRVN_PARAM known[] = {param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_ENGINE, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_PROPERTIES, KRVN_PARAM_UTF8_STRING, 0),
                                     param_end()};
  return (selection & kPrivate) != 0 ? known : nullptr;
}

// A text the key has, into the caller's record when it asks for it.
bool get_text(KRVN_PARAM params[], const char *name, const char *value) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, name);
  // A text not asked for and a text the key lacks both count as success, the latter leaving the
  // caller's record untouched; only a failed copy is false.
  return p == nullptr || value == nullptr || KRVN_PARAM_set_utf8_string(p, value) != 0;
}

int mac_get_params(void *keydata, KRVN_PARAM params[]) {
  const auto *key = static_cast<const MAC_KEY *>(keydata);
  if (key == nullptr) return 0;
  KRVN_PARAM *p = KRVN_PARAM_locate(params, kPriv);
  // A key without a secret leaves the record as it was and still answers 1, so success alone does
  // not show that the record was filled.
  if (p != nullptr && key->priv_key != nullptr &&
      KRVN_PARAM_set_octet_string(p, key->priv_key, key->priv_key_len) == 0)
    return 0;
  return get_text(params, KRVN_MAC_PARAM_CIPHER, cipher_name(key)) &&
                 get_text(params, KRVN_MAC_PARAM_ENGINE, engine_id(key))
             ? 1
             : 0;
}

// Names the secret alone, as these keys have no cipher or engine to report.
const KRVN_PARAM *mac_gettable_params(void *) {
  static const KRVN_PARAM known[] = {param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

const KRVN_PARAM *cmac_gettable_params(void *) {
  static const KRVN_PARAM known[] = {param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_ENGINE, KRVN_PARAM_UTF8_STRING, 0),
                                     param_end()};
  return known;
}

// Only a new secret changes a key: a property query or a cipher alone
// is left unread.
int mac_set_params(void *keydata, const KRVN_PARAM params[]) {
  auto *key = static_cast<MAC_KEY *>(keydata);
  if (key == nullptr) return 0;
  // Answering here also spares a key that has no secret yet the 0 that mac_key_fromdata would
  // return for it.
  if (KRVN_PARAM_locate_const(params, kPriv) == nullptr) return 1;
  // Once a secret is present the whole array counts: a property query beside it replaces the old
  // one too.
  return mac_key_fromdata(key, params);
}

const KRVN_PARAM *mac_settable_params(void *) {
  static const KRVN_PARAM known[] = {param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

// ---- generation ----

struct MacGenCtx {
  // Borrowed from the provider context; used to load the cipher and given to the new key.
  KRVN_LIB_CTX *libctx;
  // Fixed at init; mac_gen reads it to choose between an empty key and a filled one.
  int selection;
  unsigned char *priv_key;  // secure memory, as the key's
  // Tells mac_secret_clear how much to wipe, so it must change together with the pointer.
  size_t priv_key_len;
  // Loaded only by cmac_gen_set_params; zeroed otherwise.
  PROV_CIPHER cipher;
};

void mac_gen_cleanup(void *genctx) {
  auto *gctx = static_cast<MacGenCtx *>(genctx);
  if (gctx == nullptr) return;
  // Works at any stage, since the context starts zeroed: a secret that was never set, or that
  // mac_gen has moved out, is null and is skipped.
  krvn::prov::mac_secret_clear(&gctx->priv_key, &gctx->priv_key_len);
  krvn_prov_cipher_reset(&gctx->cipher);
  KRVN_free(gctx);
}

int mac_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  auto *gctx = static_cast<MacGenCtx *>(genctx);
  if (gctx == nullptr) return 0;
  const KRVN_PARAM *p = KRVN_PARAM_locate_const(params, kPriv);
  // A missing secret is no error yet, as a later call may bring it; mac_gen is where its absence
  // fails.
  if (p == nullptr) return 1;
  if (!is_octets(p)) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  return krvn::prov::mac_secret_replace(&gctx->priv_key, &gctx->priv_key_len, p->data, p->data_size) ? 1 : 0;
}

int cmac_gen_set_params(void *genctx, const KRVN_PARAM params[]) {
  // Runs first because its null check also covers the use of the context below.
  if (mac_gen_set_params(genctx, params) == 0) return 0;
  auto *gctx = static_cast<MacGenCtx *>(genctx);
  // Reached even when the array has no secret, so the secret and the cipher can come in separate
  // calls.
  if (krvn_prov_cipher_load_from_params(&gctx->cipher, params, gctx->libctx) == 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  return 1;
}

// Takes the setter as an argument, so parameters given at init pass the same checks as those set
// later.
void *gen_init_with(void *provctx, int selection, const KRVN_PARAM params[],
                    int (*set_params)(void *genctx, const KRVN_PARAM params[])) {
  if (!krvn_prov_is_running()) return nullptr;
  auto *gctx = static_cast<MacGenCtx *>(KRVN_zalloc(sizeof(MacGenCtx)));
  if (gctx == nullptr) return nullptr;
  gctx->libctx = libctx_of(provctx);
  gctx->selection = selection;
  if (set_params(gctx, params) == 0) {
    // A plain free would not do: the setter may have stored the secret before it failed on the
    // cipher.
    mac_gen_cleanup(gctx);
    return nullptr;
  }
  return gctx;
}

void *mac_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  return gen_init_with(provctx, selection, params, mac_gen_set_params);
}

void *cmac_gen_init(void *provctx, int selection, const KRVN_PARAM params[]) {
  return gen_init_with(provctx, selection, params, cmac_gen_set_params);
}

const KRVN_PARAM *mac_gen_settable_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0), param_end()};
  return known;
}

const KRVN_PARAM *cmac_gen_settable_params(void *, void *) {
  static const KRVN_PARAM known[] = {param_descr(kPriv, KRVN_PARAM_OCTET_STRING, 0),
                                     param_descr(KRVN_MAC_PARAM_CIPHER, KRVN_PARAM_UTF8_STRING, 0), param_end()};
  return known;
}

// The secret and the cipher move from the context into the key; a
// selection without a key part asks for an empty key.
void *mac_gen(void *genctx, KRVN_CALLBACK *, void *) {
  auto *gctx = static_cast<MacGenCtx *>(genctx);
  if (!krvn_prov_is_running() || gctx == nullptr) return nullptr;
  MAC_KEY *key = krvn_mac_key_new(gctx->libctx, 0);
  if (key == nullptr) {
    ERR_raise(ERR_LIB_PROV, ERR_R_PROV_LIB);
    return nullptr;
  }
  // Either key bit is enough to go on, so a selection of the public part alone also needs a
  // secret.
  if ((gctx->selection & KRVN_KEYMGMT_SELECT_KEYPAIR) == 0) return key;
  if (gctx->priv_key == nullptr) {
    ERR_raise(ERR_LIB_PROV, PROV_R_INVALID_KEY);
    krvn_mac_key_free(key);
    return nullptr;
  }
  // Copied before the secret moves: should this fail, the context still owns the secret, and
  // freeing the new key cannot take it away.
  if (krvn_prov_cipher_copy(&key->cipher, &gctx->cipher) == 0) {
    ERR_raise(ERR_LIB_PROV, ERR_R_INTERNAL_ERROR);
    krvn_mac_key_free(key);
    return nullptr;
  }
  krvn_prov_cipher_reset(&gctx->cipher);
  key->priv_key = gctx->priv_key;
  key->priv_key_len = gctx->priv_key_len;
  // Leaves the secret with one owner; otherwise mac_gen_cleanup would wipe and free the memory the
  // key now uses.
  gctx->priv_key = nullptr;
  gctx->priv_key_len = 0;
  return key;
}

}  // namespace

extern "C" {

// Handlers are found by function number, and the end entry closes the list. Import and export
// share one types function, as they deal in the same parameters.
const KRVN_DISPATCH krvn_mac_legacy_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, mac_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, mac_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, mac_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, mac_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, mac_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, mac_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, mac_has),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, mac_match),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, mac_import),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, mac_imexport_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, mac_export),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, mac_imexport_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, mac_gen_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, mac_gen_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, mac_gen_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, mac_gen),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, mac_gen_cleanup),
    KRVN_DISPATCH_END,
};

// Differs from the table above in its constructor, its type and parameter lists and its generation
// setters; the other handlers are the same functions, so a change to one of them affects both
// tables.
const KRVN_DISPATCH krvn_cmac_legacy_keymgmt_functions[] = {
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_NEW, cmac_new),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_FREE, mac_free),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GET_PARAMS, mac_get_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS, cmac_gettable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SET_PARAMS, mac_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS, mac_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_HAS, mac_has),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_MATCH, mac_match),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT, mac_import),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_IMPORT_TYPES, cmac_imexport_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, mac_export),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT_TYPES, cmac_imexport_types),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_INIT, cmac_gen_init),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS, cmac_gen_set_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS, cmac_gen_settable_params),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN, mac_gen),
    KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_GEN_CLEANUP, mac_gen_cleanup),
    KRVN_DISPATCH_END,
};

}  // extern "C"
