// What a handshake produced, read back by the application: versions and
// roles, the peer and its session, Finished values, randoms, the master
// key, the server name, the negotiated protocols and certificate types,
// the exporters and the received ClientHello.
#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"

using krvn::ssl::connection_of;

namespace {

// A Random in a hello message is a fixed 32 bytes, so it needs no stored length; both random
// getters copy at most this much and report it when asked for the size.
constexpr size_t kRandomSize = 32;
// QUIC objects answer the QUIC version, not a TLS one.
constexpr int kQuicVersion1 = 1;

// TLS 1.3 negotiated (or, before that, the only version the method speaks).
bool uses_tls13(const SSL_CONNECTION *sc) {
  // The DTLS test must stay: DTLS version numbers count down from 0xFEFF, so each would pass the
  // >= comparison as if it were newer than TLS 1.3. TLS_ANY_VERSION is excluded because it stands
  // for a range that is not settled yet.
  return !krvn::ssl::method_is_dtls(krvn::ssl::method_of(sc)) && sc->version >= TLS1_3_VERSION &&
         sc->version != TLS_ANY_VERSION;
}

const SSL_SESSION *session_of(const SSL *s) {
  // Borrowed pointer: no reference is taken, so a caller who keeps the session or anything inside
  // it must take its own. Null covers both an object without a connection and a connection without
  // a session, which lets the getters below make a single check.
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->session : nullptr;
}

// Copies the smaller of the two lengths and returns that number, so a short buffer gets a prefix
// rather than an error. With outlen 12 and len 32, 12 bytes are written and 12 is returned.
size_t copy_out(void *out, size_t outlen, const unsigned char *from, size_t len) {
  const size_t n = outlen < len ? outlen : len;
  // Skipping the call at zero lets callers pass a null buffer with a zero size, since memcpy
  // requires valid pointers even for no bytes.
  if (n != 0) memcpy(out, from, n);
  return n;
}

size_t copy_random(const SSL *s, unsigned char *out, size_t outlen, bool server) {
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  // A zero outlen is a size query and answers 32 without touching out. Otherwise the result is the
  // number of bytes copied: 16 for outlen 16, 32 for outlen 64. Without a connection the answer is
  // 0 even to the size query.
  if (outlen == 0) return kRandomSize;
  return copy_out(out, outlen, server ? sc->s3.server_random : sc->s3.client_random, kRandomSize);
}

// Each of X.509 (0) and raw public key (2) at most once, nothing else.
bool cert_types_valid(const unsigned char *val, size_t len) {
  // Indexed by the type value itself, so the highest accepted value, 2, sets the array size; slot
  // 1 stays unused. Accepting a further type with a higher value means enlarging the array.
  bool seen[3] = {false, false, false};
  for (size_t i = 0; i < len; i++) {
    // The value tests come before the lookup, and short-circuiting keeps an unknown byte such as
    // 200 from indexing past seen. The list {2, 0} passes, {0, 0} fails on its second byte and {1}
    // fails on its first. An accepted list is therefore at most two bytes long, and its order is
    // kept as the caller gave it.
    if ((val[i] != TLSEXT_cert_type_x509 && val[i] != TLSEXT_cert_type_rpk) || seen[val[i]]) return false;
    seen[val[i]] = true;
  }
  return true;
}

// Shared by the four setters; stored and stored_len are references to the owner's fields, so both
// change together or not at all. The owner holds a private copy of the list, and val stays with
// the caller.
int set_cert_types(unsigned char *&stored, size_t &stored_len, const unsigned char *val, size_t len) {
  // Null with length 0 is the request to clear the list and succeeds. Null with a length, or a
  // pointer with length 0, is refused below, as is a list that fails validation.
  if (val == nullptr && len == 0) {
    KRVN_free(stored);
    stored = nullptr;
    stored_len = 0;
    return 1;
  }
  if (val == nullptr || len == 0 || !cert_types_valid(val, len)) return 0;
  // The copy is made before the old list is freed, so a failed allocation leaves the old setting
  // in place, and val may even point into the list being replaced.
  auto *copy = static_cast<unsigned char *>(KRVN_memdup(val, len));
  if (copy == nullptr) return 0;
  KRVN_free(stored);
  stored = copy;
  stored_len = len;
  return 1;
}

// Hands out the stored pointer itself, not a copy: the caller must not free it, and the next
// successful set on the same object invalidates it. A list that was never set or was cleared still
// counts as success, with null and length 0.
int get_cert_types(unsigned char *stored, size_t stored_len, unsigned char **t, size_t *len) {
  if (t == nullptr || len == nullptr) return 0;
  *t = stored;
  *len = stored_len;
  return 1;
}

const CLIENTHELLO_MSG *hello_of(SSL *s) {
  // Null when the connection holds no ClientHello. Pointers that the getters below hand out lead
  // into this message, so they last no longer than it does.
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->clienthello : nullptr;
}

// How many of the pre-processed extensions came.
size_t present_count(const CLIENTHELLO_MSG *h) {
  size_t n = 0;
  // The table has entries for extensions that did not arrive as well, so its length is not the
  // count; only those marked present are added.
  for (size_t i = 0; i < h->pre_proc_exts_len; i++) n += h->pre_proc_exts[i].present ? 1 : 0;
  return n;
}

// Puts each present extension's type at its received place; false when a
// place lies outside the n slots.
template <class T>
bool place_types(const CLIENTHELLO_MSG *h, T *out, size_t n) {
  // The table is not in wire order, so received_order decides the output index. Present entries
  // with types 10, 0 and 43 and places 1, 0 and 2 come out as 0, 10, 43. T lets one loop fill both
  // the int and the uint16_t arrays of the callers.
  for (size_t i = 0; i < h->pre_proc_exts_len; i++) {
    const RAW_EXTENSION &e = h->pre_proc_exts[i];
    if (!e.present) continue;
    // n is the caller's array size, so this test keeps the write in bounds: with n = 2 a place of
    // 2 fails. Entries placed earlier have already been written by then, so on false the array
    // holds a partial result.
    if (e.received_order >= n) return false;
    out[e.received_order] = static_cast<T>(e.type);
  }
  return true;
}

}  // namespace

extern "C" {

// --- versions and roles ---

int SSL_version(const SSL *s) {
  // Tested ahead of the connection lookup, so a QUIC object does not report the version field of a
  // TLS connection.
  if (krvn::ssl::is_quic_object(s)) return kQuicVersion1;
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->version : 0;
}

int SSL_client_version(const SSL *s) {
  if (krvn::ssl::is_quic_object(s)) return kQuicVersion1;
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->client_version : 0;
}

int SSL_is_server(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->server : 0;
}

int SSL_session_reused(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->hit : 0;
}

// Three answers: 1 with *rtt set, 0 while either time is still missing, and -1 without a
// connection or when the read time precedes the write time. *rtt is written only in the first
// case.
int SSL_get_handshake_rtt(const SSL *s, uint64_t *rtt) {
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return -1;
  const KRVN_TIME written = sc->handshake_write_time, read = sc->handshake_read_time;
  if (written == 0 || read == 0) return 0;
  // This must come before the subtraction, which would otherwise give a negative or wrapped
  // result. Times of 5000 and 12500 give 7500 / 1000 = 7, with the remainder dropped.
  if (read < written) return -1;
  *rtt = (read - written) / 1000;
  return 1;
}

// --- peer and session information ---

X509 *SSL_get0_peer_certificate(const SSL *s) {
  const SSL_SESSION *ss = session_of(s);
  return ss != nullptr ? ss->peer : nullptr;
}

X509 *SSL_get1_peer_certificate(const SSL *s) {
  // Same certificate as the get0 form, but with a reference added that the caller must release
  // with X509_free. A null result carries no reference.
  X509 *x = SSL_get0_peer_certificate(s);
  if (x != nullptr) X509_add_ref(x);
  return x;
}

KORVANE_STACK_OF(X509) *SSL_get_peer_cert_chain(const SSL *s) {
  const SSL_SESSION *ss = session_of(s);
  return ss != nullptr ? ss->peer_chain : nullptr;
}

EVP_PKEY *SSL_get0_peer_rpk(const SSL *s) {
  const SSL_SESSION *ss = session_of(s);
  return ss != nullptr ? ss->peer_rpk : nullptr;
}

const SSL_CIPHER *SSL_get_current_cipher(const SSL *s) {
  // Reads the cipher recorded in the session, whereas the pending getter below reads the one held
  // in the handshake's temporary state, so the two can differ while a handshake runs.
  const SSL_SESSION *ss = session_of(s);
  return ss != nullptr ? ss->cipher : nullptr;
}

const SSL_CIPHER *SSL_get_pending_cipher(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->s3.tmp.new_cipher : nullptr;
}

const char *SSL_get_psk_identity_hint(const SSL *s) {
  const SSL_SESSION *ss = session_of(s);
  return ss != nullptr ? ss->psk_identity_hint : nullptr;
}

const char *SSL_get_psk_identity(const SSL *s) {
  const SSL_SESSION *ss = session_of(s);
  return ss != nullptr ? ss->psk_identity : nullptr;
}

size_t SSL_get_finished(const SSL *s, void *buf, size_t count) {
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  copy_out(buf, count, sc->s3.tmp.finish_md, sc->s3.tmp.finish_md_len);
  // Returns the full length of the Finished value, not the number of bytes copied. With a 32-byte
  // value and count 12, the caller gets 12 bytes and the answer 32, and so can see that the buffer
  // was too small. The peer getter below does the same.
  return sc->s3.tmp.finish_md_len;
}

size_t SSL_get_peer_finished(const SSL *s, void *buf, size_t count) {
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  copy_out(buf, count, sc->s3.tmp.peer_finish_md, sc->s3.tmp.peer_finish_md_len);
  return sc->s3.tmp.peer_finish_md_len;
}

size_t SSL_get_client_random(const SSL *ssl, unsigned char *out, size_t outlen) {
  return copy_random(ssl, out, outlen, false);
}
size_t SSL_get_server_random(const SSL *ssl, unsigned char *out, size_t outlen) {
  return copy_random(ssl, out, outlen, true);
}

size_t SSL_SESSION_get_master_key(const SSL_SESSION *sess, unsigned char *out, size_t outlen) {
  // A zero outlen asks for the key's length, as with the randoms; otherwise the number of bytes
  // copied is returned. The session must not be null, since it is read without a check.
  if (outlen == 0) return sess->master_key_length;
  return copy_out(out, outlen, sess->master_key, sess->master_key_length);
}

int SSL_SESSION_set1_master_key(SSL_SESSION *sess, const unsigned char *in, size_t len) {
  // The key is stored in a fixed array inside the session, so a longer input is refused before
  // anything changes. A length of 0 is accepted and leaves the session with an empty key; in may
  // then be null.
  if (len > sizeof sess->master_key) return 0;
  if (len != 0) memcpy(sess->master_key, in, len);
  sess->master_key_length = len;
  return 1;
}

const char *SSL_get_servername(const SSL *s, const int type) {
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr || type != TLSEXT_NAMETYPE_host_name) return nullptr;
  // Without a handshake function no role has been chosen yet, so the object is treated as a client
  // whatever its server field says.
  const bool server = sc->handshake_func != nullptr && sc->server != 0;
  const SSL_SESSION *ss = sc->session;
  if (server) {
    // On a server that resumed a session before TLS 1.3, the name belongs to the session and is
    // read from there. In TLS 1.3, and in a full handshake, it is the one held by the connection
    // itself.
    if (sc->hit && !uses_tls13(sc)) return ss != nullptr ? ss->ext.hostname : nullptr;
    return sc->ext.hostname;
  }
  if (sc->statem.hand_state == KRVN_HS_BEFORE) {
    // Before the handshake a client names what it is about to ask for.
    if (sc->ext.hostname != nullptr) return sc->ext.hostname;
    // With no name of its own, the client reports the one in the session it holds, unless that is
    // a TLS 1.3 session, whose name does not carry over.
    if (ss != nullptr && ss->ssl_version != TLS1_3_VERSION) return ss->ext.hostname;
    return nullptr;
  }
  // Once the handshake has begun, a resumed client session before TLS 1.3 takes precedence. If
  // that session has no name, the connection's own name is still returned, and it may be null.
  if (!uses_tls13(sc) && sc->hit && ss != nullptr && ss->ext.hostname != nullptr) return ss->ext.hostname;
  return sc->ext.hostname;
}

int SSL_get_servername_type(const SSL *s) {
  // The host name type has the value 0 in the TLS standard, so the absence of a name needs -1 and
  // callers must not test the result as a boolean.
  return SSL_get_servername(s, TLSEXT_NAMETYPE_host_name) != nullptr ? TLSEXT_NAMETYPE_host_name : -1;
}

void SSL_get0_next_proto_negotiated(const SSL *s, const unsigned char **data, unsigned int *len) {
  // Both outputs are written in every case, so neither pointer may be null. The length line reads
  // sc only when *data is set, which implies that sc is not null; keep that order if the lines are
  // changed. The ALPN getter below relies on the same thing.
  const SSL_CONNECTION *sc = connection_of(s);
  *data = sc != nullptr ? sc->npn_negotiated : nullptr;
  *len = *data != nullptr ? static_cast<unsigned int>(sc->npn_negotiated_len) : 0;
}

void SSL_get0_alpn_selected(const SSL *ssl, const unsigned char **data, unsigned int *len) {
  const SSL_CONNECTION *sc = connection_of(ssl);
  *data = sc != nullptr ? sc->s3.alpn_selected : nullptr;
  *len = *data != nullptr ? static_cast<unsigned int>(sc->s3.alpn_selected_len) : 0;
}

int SSL_get_negotiated_client_cert_type(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  // Without a connection the answer is 0, which is also the code for X.509.
  return sc != nullptr ? sc->negotiated_client_cert_type : 0;
}
int SSL_get_negotiated_server_cert_type(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->negotiated_server_cert_type : 0;
}

// --- keying material ---

int SSL_export_keying_material(SSL *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                               const unsigned char *context, size_t contextlen, int use_context) {
  SSL_CONNECTION *sc = connection_of(s);
  // A session is required here, while the early exporter below asks only for a connection. Both
  // use -1 for an object that cannot export at all.
  if (sc == nullptr || sc->session == nullptr) return -1;
  // SSL 3.0 has no exporter; the pre-standard DTLS version does.
  if (sc->version <= SSL3_VERSION && sc->version != DTLS1_BAD_VER) return -1;
  // Dispatches through the operations record of the method in use, so each protocol version
  // supplies its own derivation, and its result is returned unchanged.
  return krvn_call(krvn::ssl::method_of(sc)->ssl3_enc->export_keying_material, sc, out, olen, label, llen, context,
                   contextlen, use_context);
}

int SSL_export_keying_material_early(SSL *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                                     const unsigned char *context, size_t contextlen) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return -1;
  // Early export exists only in TLS 1.3, so the match is exact. Another version gives 0, which
  // callers can tell from the -1 for a missing connection.
  if (sc->version != TLS1_3_VERSION) return 0;
  return tls13_export_keying_material_early(sc, out, olen, label, llen, context, contextlen);
}

// --- certificate types ---

int SSL_CTX_set1_client_cert_type(SSL_CTX *ctx, const unsigned char *val, size_t len) {
  return set_cert_types(ctx->client_cert_type, ctx->client_cert_type_len, val, len);
}
int SSL_CTX_set1_server_cert_type(SSL_CTX *ctx, const unsigned char *val, size_t len) {
  return set_cert_types(ctx->server_cert_type, ctx->server_cert_type_len, val, len);
}
int SSL_set1_client_cert_type(SSL *s, const unsigned char *val, size_t len) {
  SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? set_cert_types(sc->client_cert_type, sc->client_cert_type_len, val, len) : 0;
}
int SSL_set1_server_cert_type(SSL *s, const unsigned char *val, size_t len) {
  SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? set_cert_types(sc->server_cert_type, sc->server_cert_type_len, val, len) : 0;
}
int SSL_CTX_get0_client_cert_type(const SSL_CTX *ctx, unsigned char **t, size_t *len) {
  return get_cert_types(ctx->client_cert_type, ctx->client_cert_type_len, t, len);
}
int SSL_CTX_get0_server_cert_type(const SSL_CTX *ctx, unsigned char **t, size_t *len) {
  return get_cert_types(ctx->server_cert_type, ctx->server_cert_type_len, t, len);
}
int SSL_get0_client_cert_type(const SSL *s, unsigned char **t, size_t *len) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? get_cert_types(sc->client_cert_type, sc->client_cert_type_len, t, len) : 0;
}
int SSL_get0_server_cert_type(const SSL *s, unsigned char **t, size_t *len) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? get_cert_types(sc->server_cert_type, sc->server_cert_type_len, t, len) : 0;
}

// --- the received ClientHello ---

int SSL_client_hello_isv2(SSL *s) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  return h != nullptr ? h->isv2 : 0;
}

unsigned int SSL_client_hello_get0_legacy_version(SSL *s) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  return h != nullptr ? h->legacy_version : 0;
}

size_t SSL_client_hello_get0_random(SSL *s, const unsigned char **out) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  if (h == nullptr) return 0;
  if (out != nullptr) *out = h->random;
  // The length is that of the field, the same for every hello, and is returned even when out is
  // null. A return of 0 means that there is no ClientHello, and *out is then left alone.
  return sizeof h->random;
}

size_t SSL_client_hello_get0_session_id(SSL *s, const unsigned char **out) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  if (h == nullptr) return 0;
  if (out != nullptr) *out = h->session_id;
  return h->session_id_len;
}

size_t SSL_client_hello_get0_ciphers(SSL *s, const unsigned char **out) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  if (h == nullptr) return 0;
  // The pointer leads to the raw bytes of the suite list, and the length returned is in bytes, not
  // suites.
  if (out != nullptr) *out = packet_data(&h->ciphersuites);
  return packet_remaining(&h->ciphersuites);
}

size_t SSL_client_hello_get0_compression_methods(SSL *s, const unsigned char **out) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  if (h == nullptr) return 0;
  if (out != nullptr) *out = h->compressions;
  return h->compressions_len;
}

// On success the caller owns the array and must free it; on failure neither output is written. A
// hello without extensions is a success with null and 0, so a null array alone is no sign of an
// error.
int SSL_client_hello_get1_extensions_present(SSL *s, int **out, size_t *outlen) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  if (h == nullptr || out == nullptr || outlen == nullptr) return 0;
  const size_t n = present_count(h);
  if (n == 0) {
    *out = nullptr;
    *outlen = 0;
    return 1;
  }
  // The array is sized by the count of present entries, the same number that place_types is given
  // as its bound.
  auto *present = static_cast<int *>(KRVN_malloc(n * sizeof(int)));
  if (present == nullptr) return 0;
  // A place outside the array means that the table and the count disagree, so the partly filled
  // array is released instead of being returned.
  if (!place_types(h, present, n)) {
    KRVN_free(present);
    return 0;
  }
  *out = present;
  *outlen = n;
  return 1;
}

// Fills the caller's own array, so nothing needs freeing. Call it first with exts null to learn
// the count, then again with *num_exts holding the array's capacity; on success *num_exts becomes
// the number of types written.
int SSL_client_hello_get_extension_order(SSL *s, uint16_t *exts, size_t *num_exts) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  if (h == nullptr || num_exts == nullptr) return 0;
  const size_t n = present_count(h);
  if (n == 0) {
    *num_exts = 0;
    return 1;
  }
  if (exts != nullptr) {
    // The capacity test runs first, so a short array is left untouched: with three extensions and
    // *num_exts of 2 the call returns 0 and *num_exts stays 2. A failure in place_types may leave
    // some entries written.
    if (*num_exts < n || !place_types(h, exts, n)) return 0;
  }
  *num_exts = n;
  return 1;
}

int SSL_client_hello_get0_ext(SSL *s, unsigned int type, const unsigned char **out, size_t *outlen) {
  const CLIENTHELLO_MSG *h = hello_of(s);
  if (h == nullptr) return 0;
  for (size_t i = 0; i < h->pre_proc_exts_len; i++) {
    const RAW_EXTENSION &e = h->pre_proc_exts[i];
    // Entries for known types stay in the table even if they were not received, so a matching type
    // is not enough without the present mark.
    if (e.type != type || !e.present) continue;
    if (out != nullptr) *out = packet_data(&e.data);
    if (outlen != nullptr) *outlen = packet_remaining(&e.data);
    // An extension that came with an empty body also returns 1, with length 0. Only the return
    // value tells it from one that did not come.
    return 1;
  }
  return 0;
}

}  // extern "C"
