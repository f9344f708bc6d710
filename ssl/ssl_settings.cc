// The verification, trust-store, certificate, key, security-level and PSK
// settings of contexts and connections. Each connection form reaches the
// TLS connection behind the object (a QUIC connection's inner one) and does
// nothing for an object without one.
#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "include/korvane/x509v3.h"
#include "ssl/ssl_local.h"

using krvn::ssl::connection_of;

namespace {

// The certificate record behind a connection object, or null.
CERT *cert_of(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->cert : nullptr;
}

// Yields the mutable verification parameters even for a const object, so the getters and setters
// below share it. Null means there is no TLS connection, and each caller turns that into its own
// neutral result.
X509_VERIFY_PARAM *param_of(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->param : nullptr;
}

// A name that reads as an IP address (textual IPv4 or IPv6).
bool is_ip_address(const char *name) {
  // Only the success of the parse matters, so the parsed octets are freed at once. A name such as
  // localhost does not parse and is later treated as a host name.
  ASN1_OCTET_STRING *ip = a2i_IPADDRESS(name);
  if (ip == nullptr) return false;
  ASN1_OCTET_STRING_free(ip);
  return true;
}

// Works on the record's current slot. The certificate is tested before the key, so an empty slot
// reports the missing certificate although both are absent, and a null record counts as having no
// certificate.
int check_private_key(const CERT *c) {
  if (c == nullptr || c->key == nullptr || c->key->x509 == nullptr) {
    ERR_raise(ERR_LIB_SSL, SSL_R_NO_CERTIFICATE_ASSIGNED);
    return 0;
  }
  if (c->key->privatekey == nullptr) {
    ERR_raise(ERR_LIB_SSL, SSL_R_NO_PRIVATE_KEY_ASSIGNED);
    return 0;
  }
  return X509_check_private_key(c->key->x509, c->key->privatekey);
}

// Takes the key as the temporary DH key once the security check passed.
int take_tmp_dh(CERT *c, EVP_PKEY *key, bool allowed) {
  // A refusal leaves both the stored key and the caller's reference untouched, so the caller still
  // has to free the key it passed. On success the reference moves into the record and the caller
  // must not free it.
  if (!allowed) {
    ERR_raise(ERR_LIB_SSL, SSL_R_DH_KEY_TOO_SMALL);
    return 0;
  }
  // The record owns one reference to its temporary key, so the old one is released before the
  // pointer is overwritten; otherwise it would leak.
  EVP_PKEY_free(c->dh_tmp);
  c->dh_tmp = key;
  return 1;
}

// Replaces the identity hint with a copy of the given text. The length is judged before anything
// is freed, so a hint that is too long leaves the earlier one in place. A null hint clears the
// setting and counts as success.
int store_psk_hint(CERT *c, const char *hint) {
  if (hint != nullptr && strlen(hint) > PSK_MAX_IDENTITY_LEN) {
    ERR_raise(ERR_LIB_SSL, SSL_R_DATA_LENGTH_TOO_LONG);
    return 0;
  }
  KRVN_free(c->psk_identity_hint);
  // The pointer is cleared before the copy is made: if the copy fails, the record holds no hint
  // rather than a pointer to freed memory, and the result is 0.
  c->psk_identity_hint = nullptr;
  if (hint == nullptr) return 1;
  c->psk_identity_hint = KRVN_strdup(hint);
  return c->psk_identity_hint != nullptr;
}

// Adds a lookup of the kind to the store and asks it for its default;
// what the default request raises is dropped, a missing default location
// being no error. 0 only when the lookup cannot be added.
template <class Load>
int default_location(SSL_CTX *ctx, X509_LOOKUP_METHOD *kind, Load load) {
  X509_LOOKUP *lookup = X509_STORE_add_lookup(ctx->cert_store, kind);
  if (lookup == nullptr) return 0;
  // The mark limits what is dropped to the errors raised by the load itself; errors already queued
  // by the caller survive. The load's own result is ignored, so 1 does not prove that anything was
  // found.
  ERR_set_mark();
  load(lookup);
  ERR_pop_to_mark();
  return 1;
}

}  // namespace

extern "C" {

// --- verification settings ---

void SSL_CTX_set_verify(SSL_CTX *ctx, int mode, SSL_verify_cb callback) {
  // The context form replaces both settings, so a null callback clears the default one.
  // SSL_set_verify treats null differently.
  ctx->verify_mode = static_cast<uint32_t>(mode);
  ctx->default_verify_callback = callback;
}

void SSL_set_verify(SSL *s, int mode, SSL_verify_cb callback) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return;
  sc->verify_mode = static_cast<uint32_t>(mode);
  // A null callback keeps the present one, which lets a caller change just the mode of a
  // connection. A callback therefore cannot be removed through this function.
  if (callback != nullptr) sc->verify_callback = callback;
}

int SSL_CTX_get_verify_mode(const SSL_CTX *ctx) { return static_cast<int>(ctx->verify_mode); }
// Without a connection the answer is 0, the same as a mode with no bits set, so the caller cannot
// tell the two apart.
int SSL_get_verify_mode(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? static_cast<int>(sc->verify_mode) : 0;
}

SSL_verify_cb SSL_CTX_get_verify_callback(const SSL_CTX *ctx) { return ctx->default_verify_callback; }
SSL_verify_cb SSL_get_verify_callback(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->verify_callback : nullptr;
}

// The depth is kept in the verification parameters and not in a field of the context, so it shares
// its storage with purpose, trust and whatever is changed through SSL_CTX_get0_param.
void SSL_CTX_set_verify_depth(SSL_CTX *ctx, int depth) { X509_VERIFY_PARAM_set_depth(ctx->param, depth); }
void SSL_set_verify_depth(SSL *s, int depth) {
  if (X509_VERIFY_PARAM *p = param_of(s)) X509_VERIFY_PARAM_set_depth(p, depth);
}
int SSL_CTX_get_verify_depth(const SSL_CTX *ctx) { return X509_VERIFY_PARAM_get_depth(ctx->param); }
// 0 stands both for a depth of zero and for an object without a connection.
int SSL_get_verify_depth(const SSL *s) {
  const X509_VERIFY_PARAM *p = param_of(s);
  return p != nullptr ? X509_VERIFY_PARAM_get_depth(p) : 0;
}

// Callback and argument are replaced as a pair, so an argument meant for an earlier callback
// cannot stay behind. The argument is stored as given and its lifetime is the caller's concern.
void SSL_CTX_set_cert_verify_callback(SSL_CTX *ctx, int (*cb)(X509_STORE_CTX *xs, void *arg), void *arg) {
  ctx->app_verify_callback = cb;
  ctx->app_verify_arg = arg;
}

// Overwrites the field that SSL_get_verify_result reads, so whatever result was recorded before is
// lost.
void SSL_set_verify_result(SSL *ssl, long v) {
  if (SSL_CONNECTION *sc = connection_of(ssl)) sc->verify_result = v;
}
// An object without a connection gives 0, which is also the value of X509_V_OK.
long SSL_get_verify_result(const SSL *ssl) {
  const SSL_CONNECTION *sc = connection_of(ssl);
  return sc != nullptr ? sc->verify_result : 0;
}

int SSL_CTX_set_purpose(SSL_CTX *ctx, int purpose) { return X509_VERIFY_PARAM_set_purpose(ctx->param, purpose); }
// The parameter call's result is handed on as it is. 0 can mean either that the purpose was
// refused or that there is no connection, and nothing is raised here for the latter; SSL_set_trust
// and SSL_set1_param work the same way.
int SSL_set_purpose(SSL *ssl, int purpose) {
  X509_VERIFY_PARAM *p = param_of(ssl);
  return p != nullptr ? X509_VERIFY_PARAM_set_purpose(p, purpose) : 0;
}
int SSL_CTX_set_trust(SSL_CTX *ctx, int trust) { return X509_VERIFY_PARAM_set_trust(ctx->param, trust); }
int SSL_set_trust(SSL *ssl, int trust) {
  X509_VERIFY_PARAM *p = param_of(ssl);
  return p != nullptr ? X509_VERIFY_PARAM_set_trust(p, trust) : 0;
}
// The settings are applied to the existing parameter object and ctx->param keeps its value, so a
// pointer obtained earlier from SSL_CTX_get0_param still refers to the current parameters.
int SSL_CTX_set1_param(SSL_CTX *ctx, X509_VERIFY_PARAM *vpm) { return X509_VERIFY_PARAM_set1(ctx->param, vpm); }
int SSL_set1_param(SSL *ssl, X509_VERIFY_PARAM *vpm) {
  X509_VERIFY_PARAM *p = param_of(ssl);
  return p != nullptr ? X509_VERIFY_PARAM_set1(p, vpm) : 0;
}
// Hands out the internal object without taking a reference. The caller must not free it, and
// changes made through it take effect directly on the context.
X509_VERIFY_PARAM *SSL_CTX_get0_param(SSL_CTX *ctx) { return ctx->param; }
X509_VERIFY_PARAM *SSL_get0_param(SSL *ssl) { return param_of(ssl); }

// Sends the text to one of two separate expectations: an address to the IP setting, anything else
// to the host names. Only the chosen one is called, and null goes to the host form. The text
// decides, so callers need not know which kind they hold.
int SSL_set1_host(SSL *s, const char *host) {
  X509_VERIFY_PARAM *p = param_of(s);
  if (p == nullptr) return 0;
  if (host != nullptr && is_ip_address(host)) return X509_VERIFY_PARAM_set1_ip_asc(p, host);
  // The length 0 tells the parameter call to take the host as a null-terminated string.
  return X509_VERIFY_PARAM_set1_host(p, host, 0);
}

// Names can be added one after another, addresses cannot. Adding two host names hands both to the
// parameters, while adding a second address returns 0, even when it equals the first.
int SSL_add1_host(SSL *s, const char *host) {
  X509_VERIFY_PARAM *p = param_of(s);
  if (p == nullptr) return 0;
  if (host != nullptr && is_ip_address(host)) {
    // Only one address can be expected; the first one stays.
    char *present = X509_VERIFY_PARAM_get1_ip_asc(p);
    // The get1 form returns an allocated string. Only its presence matters here, and it has to be
    // freed before the refusal.
    if (present != nullptr) {
      KRVN_free(present);
      return 0;
    }
    return X509_VERIFY_PARAM_set1_ip_asc(p, host);
  }
  return X509_VERIFY_PARAM_add1_host(p, host, 0);
}

void SSL_set_hostflags(SSL *s, unsigned int flags) {
  if (X509_VERIFY_PARAM *p = param_of(s)) X509_VERIFY_PARAM_set_hostflags(p, flags);
}

// The name belongs to the verification parameters, so the caller must neither free it nor use it
// after they are gone.
const char *SSL_get0_peername(SSL *s) {
  X509_VERIFY_PARAM *p = param_of(s);
  return p != nullptr ? X509_VERIFY_PARAM_get0_peername(p) : nullptr;
}

// Returns the connection's own stack with no copy and no added reference; null can mean no chain
// or no connection.
KORVANE_STACK_OF(X509) *SSL_get0_verified_chain(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->verified_chain : nullptr;
}

// --- the context's trusted-certificate store ---

X509_STORE *SSL_CTX_get_cert_store(const SSL_CTX *ctx) { return ctx->cert_store; }

// Takes over the caller's reference to the new store and releases the context's reference to the
// old one. A null store is accepted and leaves the context without one.
void SSL_CTX_set_cert_store(SSL_CTX *ctx, X509_STORE *store) {
  X509_STORE_free(ctx->cert_store);
  ctx->cert_store = store;
}

void SSL_CTX_set1_cert_store(SSL_CTX *ctx, X509_STORE *store) {
  // The extra reference is taken before the old store is released. If the store passed is the one
  // already set and holds a single reference, its count goes from 1 to 2 and back to 1; in the
  // reverse order it would be freed first and then stored.
  if (store != nullptr) X509_STORE_up_ref(store);
  SSL_CTX_set_cert_store(ctx, store);
}

// The result of the store call is passed on, so a failure is visible here, unlike in the
// single-location functions below, which ignore what their load returns.
int SSL_CTX_set_default_verify_paths(SSL_CTX *ctx) {
  return X509_STORE_set_default_paths_ex(ctx->cert_store, ctx->libctx, ctx->propq);
}

int SSL_CTX_set_default_verify_dir(SSL_CTX *ctx) {
  // A null path together with X509_FILETYPE_DEFAULT asks the lookup for its default directory
  // rather than a named one.
  return default_location(ctx, X509_LOOKUP_hash_dir(),
                          [](X509_LOOKUP *l) { X509_LOOKUP_add_dir(l, nullptr, X509_FILETYPE_DEFAULT); });
}

int SSL_CTX_set_default_verify_file(SSL_CTX *ctx) {
  // The lambda captures the context because loading a file needs its library context and property
  // query to decode the certificates; the directory form above passes neither.
  return default_location(ctx, X509_LOOKUP_file(), [ctx](X509_LOOKUP *l) {
    X509_LOOKUP_ctrl_ex(l, X509_L_FILE_LOAD, nullptr, X509_FILETYPE_DEFAULT, nullptr, ctx->libctx, ctx->propq);
  });
}

int SSL_CTX_set_default_verify_store(SSL_CTX *ctx) {
  // A null argument stands for the default store location, as the null file does above.
  return default_location(ctx, X509_LOOKUP_store(),
                          [ctx](X509_LOOKUP *l) { X509_LOOKUP_ctrl_ex(l, X509_L_ADD_STORE, nullptr, 0, nullptr, ctx->libctx, ctx->propq); });
}

// This and the next two functions take a named source. Their failures and the errors they raise
// reach the caller, since no error mark is set around them.
int SSL_CTX_load_verify_file(SSL_CTX *ctx, const char *CAfile) {
  return X509_STORE_load_file_ex(ctx->cert_store, CAfile, ctx->libctx, ctx->propq);
}
int SSL_CTX_load_verify_dir(SSL_CTX *ctx, const char *CApath) {
  return X509_STORE_load_path(ctx->cert_store, CApath);
}
int SSL_CTX_load_verify_store(SSL_CTX *ctx, const char *CAstore) {
  return X509_STORE_load_store_ex(ctx->cert_store, CAstore, ctx->libctx, ctx->propq);
}

// Accepts either source or both. With neither given it returns 0 without raising an error itself.
// The file comes first and its failure stops the call; if the directory then fails, what the file
// contributed is still in the store.
int SSL_CTX_load_verify_locations(SSL_CTX *ctx, const char *CAfile, const char *CApath) {
  if (CAfile == nullptr && CApath == nullptr) return 0;
  if (CAfile != nullptr && !SSL_CTX_load_verify_file(ctx, CAfile)) return 0;
  if (CApath != nullptr) return SSL_CTX_load_verify_dir(ctx, CApath);
  return 1;
}

// --- passwords, certificates and keys ---

void SSL_CTX_set_default_passwd_cb(SSL_CTX *ctx, pem_password_cb *cb) { ctx->default_passwd_callback = cb; }
// The user data is set apart from the callback, so replacing one leaves the other as it was and a
// caller changing both needs two calls.
void SSL_CTX_set_default_passwd_cb_userdata(SSL_CTX *ctx, void *u) { ctx->default_passwd_callback_userdata = u; }
pem_password_cb *SSL_CTX_get_default_passwd_cb(SSL_CTX *ctx) { return ctx->default_passwd_callback; }
void *SSL_CTX_get_default_passwd_cb_userdata(SSL_CTX *ctx) { return ctx->default_passwd_callback_userdata; }

void SSL_set_default_passwd_cb(SSL *s, pem_password_cb *cb) {
  if (SSL_CONNECTION *sc = connection_of(s)) sc->default_passwd_callback = cb;
}
// Independent of the callback, as for contexts. With no connection the value is dropped and the
// caller gets no sign of it.
void SSL_set_default_passwd_cb_userdata(SSL *s, void *u) {
  if (SSL_CONNECTION *sc = connection_of(s)) sc->default_passwd_callback_userdata = u;
}
pem_password_cb *SSL_get_default_passwd_cb(SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->default_passwd_callback : nullptr;
}
void *SSL_get_default_passwd_cb_userdata(SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->default_passwd_callback_userdata : nullptr;
}

void SSL_CTX_set_cert_cb(SSL_CTX *c, int (*cb)(SSL *ssl, void *arg), void *arg) { ssl_cert_set_cert_cb(c->cert, cb, arg); }
void SSL_set_cert_cb(SSL *s, int (*cb)(SSL *ssl, void *arg), void *arg) {
  if (CERT *c = cert_of(s)) ssl_cert_set_cert_cb(c, cb, arg);
}

// Reads the record's current slot, which tls_choose_sigalg moves to the slot it picked. The answer
// can therefore change during a handshake. The certificate is borrowed, and null can also mean
// that the slot is empty.
X509 *SSL_get_certificate(const SSL *s) {
  const CERT *c = cert_of(s);
  return c != nullptr ? c->key->x509 : nullptr;
}
EVP_PKEY *SSL_get_privatekey(const SSL *s) {
  const CERT *c = cert_of(s);
  return c != nullptr ? c->key->privatekey : nullptr;
}
X509 *SSL_CTX_get0_certificate(const SSL_CTX *ctx) { return ctx->cert != nullptr ? ctx->cert->key->x509 : nullptr; }
EVP_PKEY *SSL_CTX_get0_privatekey(const SSL_CTX *ctx) {
  return ctx->cert != nullptr ? ctx->cert->key->privatekey : nullptr;
}

void SSL_certs_clear(SSL *s) {
  if (CERT *c = cert_of(s)) ssl_cert_clear_certs(c);
}

// A null context is passed on as a null record, so it is reported as a missing certificate.
// SSL_check_private_key instead raises a null-parameter error for a null object.
int SSL_CTX_check_private_key(const SSL_CTX *ctx) { return check_private_key(ctx != nullptr ? ctx->cert : nullptr); }

int SSL_check_private_key(const SSL *s) {
  if (s == nullptr) {
    ERR_raise(ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const SSL_CONNECTION *sc = connection_of(s);
  // An object without a connection fails without an error being raised here, so a caller may find
  // 0 and an empty error queue.
  if (sc == nullptr) return 0;
  return check_private_key(sc->cert);
}

// The verdict is computed here and not in take_tmp_dh because contexts and connections are judged
// by different functions. It rests on the key's strength in security bits, and the key itself is
// passed along for a security callback to inspect.
int SSL_CTX_set0_tmp_dh_pkey(SSL_CTX *ctx, EVP_PKEY *dhpkey) {
  const bool ok = ssl_ctx_security(ctx, SSL_SECOP_TMP_DH, EVP_PKEY_get_security_bits(dhpkey), 0, dhpkey) != 0;
  return take_tmp_dh(ctx->cert, dhpkey, ok);
}

int SSL_set0_tmp_dh_pkey(SSL *s, EVP_PKEY *dhpkey) {
  SSL_CONNECTION *sc = connection_of(s);
  // Without a connection the key is not taken over, so it remains the caller's to free.
  if (sc == nullptr) return 0;
  const bool ok = ssl_security(sc, SSL_SECOP_TMP_DH, EVP_PKEY_get_security_bits(dhpkey), 0, dhpkey) != 0;
  return take_tmp_dh(sc->cert, dhpkey, ok);
}

// --- security level, callback and its argument ---

void SSL_CTX_set_security_level(SSL_CTX *ctx, int level) { ctx->cert->sec_level = level; }
// Level, callback and callback argument live in the certificate record, so these context functions
// need ctx->cert to be set; they do not test it.
int SSL_CTX_get_security_level(const SSL_CTX *ctx) { return ctx->cert->sec_level; }
void SSL_CTX_set_security_callback(SSL_CTX *ctx, SSL_security_cb cb) { ctx->cert->sec_cb = cb; }
SSL_security_cb SSL_CTX_get_security_callback(const SSL_CTX *ctx) { return ctx->cert->sec_cb; }
void SSL_CTX_set0_security_ex_data(SSL_CTX *ctx, void *ex) { ctx->cert->sec_ex = ex; }
void *SSL_CTX_get0_security_ex_data(const SSL_CTX *ctx) { return ctx->cert->sec_ex; }

void SSL_set_security_level(SSL *s, int level) {
  if (CERT *c = cert_of(s)) c->sec_level = level;
}
// 0 is both a valid level and the answer for an object without a connection.
int SSL_get_security_level(const SSL *s) {
  const CERT *c = cert_of(s);
  return c != nullptr ? c->sec_level : 0;
}
void SSL_set_security_callback(SSL *s, SSL_security_cb cb) {
  if (CERT *c = cert_of(s)) c->sec_cb = cb;
}
SSL_security_cb SSL_get_security_callback(const SSL *s) {
  const CERT *c = cert_of(s);
  return c != nullptr ? c->sec_cb : nullptr;
}
// Stores the pointer as given, with no copy and no reference, so the data has to outlive its use
// by the security callback.
void SSL_set0_security_ex_data(SSL *s, void *ex) {
  if (CERT *c = cert_of(s)) c->sec_ex = ex;
}
void *SSL_get0_security_ex_data(const SSL *s) {
  const CERT *c = cert_of(s);
  return c != nullptr ? c->sec_ex : nullptr;
}

// --- pre-shared keys ---

int SSL_CTX_use_psk_identity_hint(SSL_CTX *ctx, const char *identity_hint) {
  return store_psk_hint(ctx->cert, identity_hint);
}
// 0 covers a hint that is too long, a failed copy and a missing connection; only the first of
// these raises an error in store_psk_hint.
int SSL_use_psk_identity_hint(SSL *s, const char *identity_hint) {
  CERT *c = cert_of(s);
  return c != nullptr ? store_psk_hint(c, identity_hint) : 0;
}

void SSL_CTX_set_psk_client_callback(SSL_CTX *ctx, SSL_psk_client_cb_func cb) { ctx->psk_client_callback = cb; }
void SSL_CTX_set_psk_server_callback(SSL_CTX *ctx, SSL_psk_server_cb_func cb) { ctx->psk_server_callback = cb; }
void SSL_CTX_set_psk_find_session_callback(SSL_CTX *ctx, SSL_psk_find_session_cb_func cb) {
  ctx->psk_find_session_cb = cb;
}
void SSL_CTX_set_psk_use_session_callback(SSL_CTX *ctx, SSL_psk_use_session_cb_func cb) {
  ctx->psk_use_session_cb = cb;
}
// This setter and its siblings below overwrite the earlier callback, so null removes it. They
// return nothing, and a caller cannot learn that an object had no connection to store it in.
void SSL_set_psk_client_callback(SSL *s, SSL_psk_client_cb_func cb) {
  if (SSL_CONNECTION *sc = connection_of(s)) sc->psk_client_callback = cb;
}
void SSL_set_psk_server_callback(SSL *s, SSL_psk_server_cb_func cb) {
  if (SSL_CONNECTION *sc = connection_of(s)) sc->psk_server_callback = cb;
}
void SSL_set_psk_find_session_callback(SSL *s, SSL_psk_find_session_cb_func cb) {
  if (SSL_CONNECTION *sc = connection_of(s)) sc->psk_find_session_cb = cb;
}
void SSL_set_psk_use_session_callback(SSL *s, SSL_psk_use_session_cb_func cb) {
  if (SSL_CONNECTION *sc = connection_of(s)) sc->psk_use_session_cb = cb;
}

}  // extern "C"
