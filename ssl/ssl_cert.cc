// The certificate record of contexts and connections: its life, the table
// of key types and the lookups over it, the choice of the current slot,
// the chains sent with each certificate and the stores they are built and
// verified with.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"

namespace {

// The built-in key types in slot order; providers' types follow them.
constexpr SSL_CERT_LOOKUP kBuiltinTypes[SSL_PKEY_NUM] = {
    {6, SSL_aRSA},        // rsaEncryption
    {912, SSL_aRSA},      // RSASSA-PSS
    {116, SSL_aDSS},      // dsaEncryption
    {408, SSL_aECDSA},    // id-ecPublicKey
    {811, SSL_aGOST01},   // GOST R 34.10-2001
    {979, SSL_aGOST12},   // GOST R 34.10-2012, 256 bits
    {980, SSL_aGOST12},   // GOST R 34.10-2012, 512 bits
    {1087, SSL_aECDSA},   // ED25519
    {1088, SSL_aECDSA},   // ED448
};

// Drops the chain's reference on each certificate along with the stack itself, so a certificate
// that is also held elsewhere survives.
void free_chain(KORVANE_STACK_OF(X509) *chain) { sk_X509_pop_free(chain, X509_free); }
using OwnedChain = krvn::Owned<KORVANE_STACK_OF(X509), free_chain>;
using OwnedStoreCtx = krvn::Owned<X509_STORE_CTX, X509_STORE_CTX_free>;
using OwnedStore = krvn::Owned<X509_STORE, X509_STORE_free>;

// The number of key types a context knows: the built-in ones, then those
// of its providers.
size_t type_count(const SSL_CTX *ctx) {
  // Without a context or its record there are no provider slots to count, so the built-in types
  // are the whole table.
  if (ctx == nullptr || ctx->cert == nullptr) return SSL_PKEY_NUM;
  // Providers loaded after the context add kinds but no slot of its record.
  const size_t slots = ctx->cert->ssl_pkey_num - SSL_PKEY_NUM;
  // The smaller count wins, so an index below the result has a slot in this context's record. If
  // SSL_PKEY_NUM is 9, a record of 11 slots has room for 2 provider types; with 3 kinds registered
  // the answer is still 11. The subtraction above cannot wrap, because ssl_cert_new refuses a
  // count below SSL_PKEY_NUM.
  return SSL_PKEY_NUM + (ctx->sigalg_cert_kinds < slots ? ctx->sigalg_cert_kinds : slots);
}

void clear_slot(CERT_PKEY &cpk) {
  X509_free(cpk.x509);
  EVP_PKEY_free(cpk.privatekey);
  free_chain(cpk.chain);
  KRVN_free(cpk.serverinfo);
  // Emptying the slot lets it be cleared again without freeing anything twice, as happens when
  // ssl_cert_free follows an earlier ssl_cert_clear_certs.
  cpk = CERT_PKEY{};
}

// A deep copy of one slot into an empty one; the caller frees on failure.
bool copy_slot(CERT_PKEY &to, const CERT_PKEY &from) {
  // The certificate and key are shared by reference, not duplicated. Each pointer is stored only
  // once its reference is counted, so freeing a half-built copy never drops a reference it did not
  // take.
  if (from.x509 != nullptr && X509_add_ref(from.x509) != 0) to.x509 = from.x509;
  if (from.privatekey != nullptr && EVP_PKEY_up_ref(from.privatekey) != 0) to.privatekey = from.privatekey;
  if (from.chain != nullptr && (to.chain = X509_chain_dup_with_refs(from.chain)) == nullptr)
    KRVN_RAISE_FOR_RETURN_IF(true, "ssl_cert_dup", ERR_LIB_SSL, ERR_R_X509_LIB, false);
  if (from.serverinfo != nullptr) {
    if ((to.serverinfo = static_cast<unsigned char *>(KRVN_memdup(from.serverinfo, from.serverinfo_length))) ==
        nullptr)
      return false;
    to.serverinfo_length = from.serverinfo_length;
  }
  return true;
}

// Duplicates an array of from_len elements into a fresh record. The length counts elements while
// the allocation counts bytes: three two-byte elements need 6 bytes and leave to_len at 3. A null
// source succeeds and leaves the target's zeroed fields alone.
template <class T>
bool copy_array(T *&to, size_t &to_len, const T *from, size_t from_len) {
  if (from == nullptr) return true;
  if ((to = static_cast<T *>(KRVN_memdup(from, from_len * sizeof(T)))) == nullptr) return false;
  to_len = from_len;
  return true;
}

// The connection's record takes precedence; ctx is dereferenced only when s is null, so callers
// may pass a null ctx together with a connection.
CERT *cert_of(SSL_CONNECTION *s, SSL_CTX *ctx) { return s != nullptr ? s->cert : ctx->cert; }

// The chain-store or verify-store field a flag names.
X509_STORE *&store_field(CERT *c, int chain) { return chain != 0 ? c->chain_store : c->verify_store; }

bool self_signed(X509 *x) { return (X509_cached_extension_flags(x) & EXFLAG_SS) != 0; }

}  // namespace

extern "C" {

// Makes a record with one reference, owned by the caller. The zeroed allocation matters:
// ssl_cert_dup and ssl_cert_free rely on unset fields being null. The current slot starts at RSA,
// even though that slot is still empty.
CERT *ssl_cert_new(size_t ssl_pkey_num) {
  if (ssl_pkey_num < SSL_PKEY_NUM) return nullptr;
  auto *c = static_cast<CERT *>(KRVN_zalloc(sizeof(CERT)));
  if (c == nullptr) return nullptr;
  c->ssl_pkey_num = ssl_pkey_num;
  if ((c->pkeys = static_cast<CERT_PKEY *>(KRVN_zalloc(ssl_pkey_num * sizeof(CERT_PKEY)))) == nullptr) {
    KRVN_free(c);
    return nullptr;
  }
  c->key = &c->pkeys[SSL_PKEY_RSA];
  c->sec_cb = ssl_security_default_callback;
  c->sec_level = 2;
  c->references = 1;
  return c;
}

// Builds an independent record with its own reference count: arrays and strings are duplicated,
// while keys, certificates and stores are shared by reference. The callback pointers and their
// arguments are copied as they are, so what they point to must outlive both records.
CERT *ssl_cert_dup(CERT *cert) {
  CERT *ret = ssl_cert_new(cert->ssl_pkey_num);
  if (ret == nullptr) return nullptr;
  // From here on a failed step can simply return: the owner frees the partial copy through
  // ssl_cert_free, and only the release at the end hands it to the caller.
  krvn::Owned<CERT, ssl_cert_free> owner(ret);
  // The current slot is a pointer into the source's own array, so it is carried over as an index:
  // if key is at &pkeys[3] there, it becomes &pkeys[3] of the new array.
  ret->key = &ret->pkeys[cert->key - cert->pkeys];
  if (cert->dh_tmp != nullptr && EVP_PKEY_up_ref(cert->dh_tmp) != 0) ret->dh_tmp = cert->dh_tmp;
  ret->dh_tmp_cb = cert->dh_tmp_cb;
  ret->dh_tmp_auto = cert->dh_tmp_auto;
  for (size_t i = 0; i < cert->ssl_pkey_num; i++)
    if (!copy_slot(ret->pkeys[i], cert->pkeys[i])) return nullptr;
  if (!copy_array(ret->conf_sigalgs, ret->conf_sigalgslen, cert->conf_sigalgs, cert->conf_sigalgslen) ||
      !copy_array(ret->client_sigalgs, ret->client_sigalgslen, cert->client_sigalgs, cert->client_sigalgslen) ||
      !copy_array(ret->ctype, ret->ctype_len, cert->ctype, cert->ctype_len))
    return nullptr;
  ret->cert_flags = cert->cert_flags;
  ret->cert_cb = cert->cert_cb;
  ret->cert_cb_arg = cert->cert_cb_arg;
  if (cert->verify_store != nullptr && X509_STORE_up_ref(cert->verify_store) != 0)
    ret->verify_store = cert->verify_store;
  if (cert->chain_store != nullptr && X509_STORE_up_ref(cert->chain_store) != 0)
    ret->chain_store = cert->chain_store;
  ret->sec_cb = cert->sec_cb;
  ret->sec_level = cert->sec_level;
  ret->sec_ex = cert->sec_ex;
  if (!custom_exts_copy(&ret->custext, &cert->custext)) return nullptr;
  if (cert->psk_identity_hint != nullptr &&
      (ret->psk_identity_hint = KRVN_strdup(cert->psk_identity_hint)) == nullptr)
    return nullptr;
  return owner.release();
}

// Empties the slots but keeps the array and the current-slot pointer, so c->key stays valid and
// may afterwards point at an empty slot.
void ssl_cert_clear_certs(CERT *c) {
  if (c == nullptr) return;
  for (size_t i = 0; i < c->ssl_pkey_num; i++) clear_slot(c->pkeys[i]);
}

// Gives up one reference; the contents are torn down only when it was the last one.
void ssl_cert_free(CERT *c) {
  if (c == nullptr || !krvn::refcount::down_is_last(c->references)) return;
  EVP_PKEY_free(c->dh_tmp);
  // The slots must be cleared while the array still exists, since it holds the only pointers to
  // their contents; the array itself goes near the end.
  ssl_cert_clear_certs(c);
  KRVN_free(c->conf_sigalgs);
  KRVN_free(c->client_sigalgs);
  KRVN_free(c->ctype);
  X509_STORE_free(c->verify_store);
  X509_STORE_free(c->chain_store);
  custom_exts_free(&c->custext);
  KRVN_free(c->psk_identity_hint);
  KRVN_free(c->pkeys);
  KRVN_free(c);
}

// Maps a slot index to its row: built-in types come from the static table, later ones from the
// context's provider table, whose numbering restarts at 0. Index SSL_PKEY_NUM + 1 is therefore
// ssl_cert_info[1]. An index past type_count gives null.
const SSL_CERT_LOOKUP *ssl_cert_lookup_by_idx(size_t idx, SSL_CTX *ctx) {
  if (idx >= type_count(ctx)) return nullptr;
  if (idx < SSL_PKEY_NUM) return &kBuiltinTypes[idx];
  return &ctx->ssl_cert_info[idx - SSL_PKEY_NUM];
}

// Finds the slot index for an object identifier by linear search, so the lowest matching slot
// wins. *pidx is written only on a match, and here, unlike in ssl_cert_lookup_by_pkey, it must not
// be null.
int ssl_cert_lookup_by_nid(int nid, size_t *pidx, SSL_CTX *ctx) {
  for (size_t i = 0; i < type_count(ctx); i++) {
    const SSL_CERT_LOOKUP *row = ssl_cert_lookup_by_idx(i, ctx);
    if (row != nullptr && row->nid == nid) {
      *pidx = i;
      return 1;
    }
  }
  return 0;
}

const SSL_CERT_LOOKUP *ssl_cert_lookup_by_pkey(const EVP_PKEY *pk, size_t *pidx, SSL_CTX *ctx) {
  for (size_t i = 0; i < type_count(ctx); i++) {
    const SSL_CERT_LOOKUP *row = ssl_cert_lookup_by_idx(i, ctx);
    if (row == nullptr) continue;
    // A key's implementation may know its type by either the short or the long object name, so
    // both are tried.
    if (EVP_PKEY_is_a(pk, OBJ_nid2sn(row->nid)) || EVP_PKEY_is_a(pk, OBJ_nid2ln(row->nid))) {
      if (pidx != nullptr) *pidx = i;
      return row;
    }
  }
  return nullptr;
}

// Tells whether the context's disabled authentication methods rule out a key type. Types that
// share a mask go together: SSL_aRSA in disabled_auth_mask disables both the rsaEncryption and the
// RSASSA-PSS slot.
int ssl_cert_is_disabled(SSL_CTX *ctx, size_t idx) {
  // Providers' key types have no bit of the built-in masks.
  if (idx >= SSL_PKEY_NUM) return 0;
  const SSL_CERT_LOOKUP *row = ssl_cert_lookup_by_idx(idx, ctx);
  return row == nullptr || (row->amask & ctx->disabled_auth_mask) != 0 ? 1 : 0;
}

// Makes the slot holding x current, provided it also has a private key. The first pass looks for
// the very same object and the second for an equal certificate, so if slot 0 holds an equal copy
// and slot 3 holds x itself, slot 3 is chosen. Without a match the current slot is unchanged.
int ssl_cert_select_current(CERT *c, X509 *x) {
  if (x == nullptr) return 0;
  for (size_t i = 0; i < c->ssl_pkey_num; i++) {
    CERT_PKEY &cpk = c->pkeys[i];
    if (cpk.x509 == x && cpk.privatekey != nullptr) {
      c->key = &cpk;
      return 1;
    }
  }
  for (size_t i = 0; i < c->ssl_pkey_num; i++) {
    CERT_PKEY &cpk = c->pkeys[i];
    if (cpk.privatekey != nullptr && cpk.x509 != nullptr && X509_compare_certs(cpk.x509, x) == 0) {
      c->key = &cpk;
      return 1;
    }
  }
  return 0;
}

// Steps through the slots that have both a certificate and a key. With the current slot at index
// 2, SSL_CERT_SET_NEXT searches from 3 to the end and does not wrap; a result of 0 leaves the
// current slot where it was, which ends a caller's iteration.
int ssl_cert_set_current(CERT *c, long op) {
  size_t first;
  if (op == SSL_CERT_SET_FIRST)
    first = 0;
  else if (op == SSL_CERT_SET_NEXT)
    first = static_cast<size_t>(c->key - c->pkeys) + 1;
  else
    return 0;
  for (size_t i = first; i < c->ssl_pkey_num; i++) {
    CERT_PKEY &cpk = c->pkeys[i];
    if (cpk.x509 != nullptr && cpk.privatekey != nullptr) {
      c->key = &cpk;
      return 1;
    }
  }
  return 0;
}

// Takes over the caller's chain only when it returns 1; after 0 the chain still belongs to the
// caller and the slot keeps its old one.
int ssl_cert_set0_chain(SSL_CONNECTION *s, SSL_CTX *ctx, KORVANE_STACK_OF(X509) *chain) {
  CERT_PKEY *cpk = cert_of(s, ctx)->key;
  if (cpk == nullptr) return 0;
  if (!krvn_ssl_chain_secure(s, ctx, chain)) return 0;
  free_chain(cpk->chain);
  cpk->chain = chain;
  return 1;
}

// Leaves the caller's chain untouched by installing a copy that holds its own references. A null
// chain asks for the present one to be removed.
int ssl_cert_set1_chain(SSL_CONNECTION *s, SSL_CTX *ctx, KORVANE_STACK_OF(X509) *chain) {
  if (chain == nullptr) return ssl_cert_set0_chain(s, ctx, nullptr);
  OwnedChain copy(X509_chain_dup_with_refs(chain));
  if (!copy) return 0;
  if (!ssl_cert_set0_chain(s, ctx, copy.get())) return 0;
  // The slot owns the copy only now; releasing it before the call succeeded would leak it on
  // refusal.
  copy.release();
  return 1;
}

// Appends x to the current slot's chain, creating the chain on first use. The caller's reference
// passes to the chain only when 1 is returned.
int ssl_cert_add0_chain_cert(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x) {
  CERT_PKEY *cpk = cert_of(s, ctx)->key;
  if (cpk == nullptr) return 0;
  if (!krvn_ssl_cert_secure(s, ctx, x, 0)) return 0;
  if (cpk->chain == nullptr && (cpk->chain = sk_X509_new_null()) == nullptr) return 0;
  return sk_X509_push(cpk->chain, x) != 0 ? 1 : 0;
}

int ssl_cert_add1_chain_cert(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x) {
  if (!ssl_cert_add0_chain_cert(s, ctx, x)) return 0;
  // The chain took over a reference in the push, so one more is counted to leave the caller's own
  // intact; doing it after the push means failure needs no undoing.
  X509_add_ref(x);
  return 1;
}

// Builds the current certificate's chain by verifying it, then stores the result in the slot.
// Returns 1 when verification succeeded, 2 when it failed but SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR
// let the partial chain through, and 0 on failure, with the old chain still in place.
int ssl_build_cert_chain(SSL_CONNECTION *s, SSL_CTX *ctx, int flags) {
  CERT *c = cert_of(s, ctx);
  if (s != nullptr) ctx = s->ssl.ctx;
  CERT_PKEY *cpk = c->key;
  KRVN_RAISE_RETURN_IF(cpk->x509 == nullptr, ERR_LIB_SSL, SSL_R_NO_CERTIFICATE_SET, 0);
  // Declared before the store context so that it is destroyed after it: the context uses this
  // store without owning it.
  OwnedStore check_only;
  X509_STORE *store;
  KORVANE_STACK_OF(X509) *untrusted = nullptr;
  if ((flags & SSL_BUILD_CHAIN_FLAG_CHAIN_CHECK) != 0) {
    check_only.reset(X509_STORE_new());
    if (!check_only) return 0;
    // In check mode only the certificates already in the slot can serve as trust anchors, so the
    // configured chain must be complete by itself.
    for (int i = 0; i < sk_X509_num(cpk->chain); i++)
      if (!X509_STORE_add_cert(check_only.get(), sk_X509_value(cpk->chain, i))) return 0;
    if (!X509_STORE_add_cert(check_only.get(), cpk->x509)) return 0;
    store = check_only.get();
  } else {
    store = c->chain_store != nullptr ? c->chain_store : ctx->cert_store;
    if ((flags & SSL_BUILD_CHAIN_FLAG_UNTRUSTED) != 0) untrusted = cpk->chain;
  }
  OwnedStoreCtx xs(X509_STORE_CTX_new_ex(ctx->libctx, ctx->propq));
  KRVN_RAISE_RETURN_IF(!xs, ERR_LIB_SSL, ERR_R_X509_LIB, 0);
  KRVN_RAISE_RETURN_IF(!X509_STORE_CTX_init(xs.get(), store, cpk->x509, untrusted), ERR_LIB_SSL, ERR_R_X509_LIB, 0);
  // The Suite B bits are handed over unshifted, so the certificate flags and the verification
  // flags must agree on those positions.
  X509_STORE_CTX_set_flags(xs.get(), c->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS);
  int rv = 1;
  if (X509_verify_cert(xs.get()) <= 0) {
    if ((flags & SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR) == 0) {
      ERR_raise_data(ERR_LIB_SSL, SSL_R_CERTIFICATE_VERIFY_FAILED, "Verify error:%s",
                     X509_verify_error_text(X509_STORE_CTX_error_code(xs.get())));
      return 0;
    }
    if ((flags & SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR) != 0) ERR_clear_error();
    rv = 2;
  }
  OwnedChain built(X509_STORE_CTX_get1_built_chain(xs.get()));
  if (!built) return 0;
  // The built chain begins with the certificate itself, which the slot stores separately. A result
  // of leaf, intermediate, root is cut to intermediate, root here, and with
  // SSL_BUILD_CHAIN_FLAG_NO_ROOT to the intermediate alone. An unfinished chain that ends in no
  // self-signed certificate loses nothing at its end.
  X509_free(sk_X509_shift(built.get()));
  if ((flags & SSL_BUILD_CHAIN_FLAG_NO_ROOT) != 0 && sk_X509_num(built.get()) > 0 &&
      self_signed(sk_X509_value(built.get(), sk_X509_num(built.get()) - 1)))
    X509_free(sk_X509_pop(built.get()));
  if (!krvn_ssl_chain_secure(s, ctx, built.get())) return 0;
  free_chain(cpk->chain);
  cpk->chain = built.release();
  return rv;
}

// Replaces the chain store when chain is nonzero, else the verify store. With ref 0 the record
// takes over the caller's reference; otherwise it counts its own.
int ssl_cert_set_cert_store(CERT *c, X509_STORE *store, int chain, int ref) {
  X509_STORE *&field = store_field(c, chain);
  X509_STORE_free(field);
  field = store;
  if (ref != 0 && store != nullptr) X509_STORE_up_ref(store);
  return 1;
}

// The store returned is borrowed: no reference is added, so the caller must not free it.
int ssl_cert_get_cert_store(CERT *c, X509_STORE **pstore, int chain) {
  *pstore = store_field(c, chain);
  return 1;
}

// The argument is kept as a bare pointer that ssl_cert_free does not release, so it stays the
// caller's to manage.
void ssl_cert_set_cert_cb(CERT *c, int (*cb)(SSL *ssl, void *arg), void *arg) {
  c->cert_cb = cb;
  c->cert_cb_arg = arg;
}

}  // extern "C"
