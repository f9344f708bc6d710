// The padding, early-data, ticket, key-log, client-hello, protocol
// negotiation and information callbacks of contexts and connections, with
// the application data, quiet shutdown, ALPN lists and the record buffers.
// Callbacks are only stored here; the handshake calls them through
// krvn_call.
#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

using krvn::ssl::connection_of;
using krvn::ssl::tls_connection_only;

namespace {

// This is 2 to the power of 14, the largest plaintext a TLS record may carry; the limit itself is
// still accepted.
constexpr size_t kMaxPadding = 16384;

// A block size as stored: 1 pads nothing, above the record size is refused.
bool padding_size(size_t size, size_t &stored) {
  // Mapping 1 to 0 leaves a single stored value for no padding. Thus 1 is stored as 0, 512 as 512
  // and 16384 as itself, while 16385 is refused and the stored value stays as it was.
  if (size == 1) size = 0;
  if (size > kMaxPadding) return false;
  stored = size;
  return true;
}

// QUIC protects its own packets: its contexts pad nothing.
bool quic_context(const SSL_CTX *ctx) {
  // waiting: the QUIC server method row (only the client rows are asked for yet).
  return krvn::ssl::is_quic_client_method(ctx->method);
}

// The sizes are handled in turn. A refused application size changes nothing, but a refused
// handshake size comes after the application size was stored: 512 with 20000 returns 0 and leaves
// the block size at 512.
int set_padding(size_t &block, size_t &hs, size_t app_size, size_t hs_size) {
  if (!padding_size(app_size, block)) return 0;
  return padding_size(hs_size, hs) ? 1 : 0;
}

// The connection's record-layer padding; a QUIC connection takes only
// "none", a QUIC stream nothing.
int set_conn_padding(SSL *s, size_t app_size, size_t hs_size) {
  // The type is read from the outer object, because connection_of would already lead to the inner
  // TLS connection and hide that this is QUIC. Sizes 0 and 1 both mean no padding and pass.
  if (s != nullptr && s->type == KRVN_SSL_TYPE_QUIC_CONNECTION && (app_size > 1 || hs_size > 1)) return 0;
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  return set_padding(sc->rlayer.block_padding, sc->rlayer.hs_padding, app_size, hs_size);
}

// Entries of one length byte (not 0) and that many bytes, ending exactly
// at the end.
bool alpn_well_formed(const unsigned char *p, size_t len) {
  // The shortest valid list is one length byte and one name byte, so this also refuses an empty
  // list.
  if (len < 2) return false;
  size_t at = 0;
  while (at < len) {
    const size_t n = p[at];
    // The loop condition keeps at below len, so the subtraction cannot wrap. For the bytes 2, h, 2
    // with len 3, n is 2 and 2 bytes remain, so the entry fits and at ends on 3. A length byte of
    // 3 would exceed those 2 bytes.
    if (n == 0 || n > len - at - 1) return false;
    at += n + 1;
  }
  return true;
}

// Returns 0 for success and 1 for failure, the reverse of most setters here, and both public ALPN
// functions pass that on. A null or empty list clears the setting and is a success.
int set_alpn(unsigned char *&stored, size_t &stored_len, const unsigned char *protos, unsigned int len) {
  if (protos == nullptr || len == 0) {
    KRVN_free(stored);
    stored = nullptr;
    stored_len = 0;
    return 0;
  }
  if (!alpn_well_formed(protos, len)) return 1;
  // The copy is made before the old list is freed, so a failed allocation keeps the earlier
  // setting, and the input may even point into the stored list.
  auto *copy = static_cast<unsigned char *>(KRVN_memdup(protos, len));
  if (copy == nullptr) return 1;
  KRVN_free(stored);
  stored = copy;
  stored_len = len;
  return 0;
}

// Both record layers asked in turn, read side first.
template <class Op>
int both_layers(SSL_CONNECTION *sc, Op op) {
  // A side lacking its method table or its layer has nothing to do and counts as success. When the
  // read side fails, the write side is not asked at all.
  RECORD_LAYER &rl = sc->rlayer;
  const int read_ok = rl.rrlmethod == nullptr || rl.rrl == nullptr || op(rl.rrlmethod, rl.rrl);
  if (!read_ok) return 0;
  return rl.wrlmethod == nullptr || rl.wrl == nullptr || op(rl.wrlmethod, rl.wrl) ? 1 : 0;
}

}  // namespace

extern "C" {

// --- padding ---

void SSL_CTX_set_record_padding_callback(SSL_CTX *ctx, SSL_record_padding_cb cb) { ctx->record_padding_cb = cb; }
void SSL_CTX_set_record_padding_callback_arg(SSL_CTX *ctx, void *arg) { ctx->record_padding_arg = arg; }
void *SSL_CTX_get_record_padding_callback_arg(const SSL_CTX *ctx) { return ctx->record_padding_arg; }

int SSL_set_record_padding_callback(SSL *s, SSL_record_padding_cb cb) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  // Records are never handed to a kernel here, so the callback always applies.
  sc->rlayer.record_padding_cb = cb;
  return 1;
}
void SSL_set_record_padding_callback_arg(SSL *s, void *arg) {
  // The argument is kept apart from the callback, so it can be set before or after it.
  if (SSL_CONNECTION *sc = connection_of(s)) sc->rlayer.record_padding_arg = arg;
}
void *SSL_get_record_padding_callback_arg(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->rlayer.record_padding_arg : nullptr;
}

// One size serves application data and handshake records alike; all checks are left to the
// extended form.
int SSL_CTX_set_block_padding(SSL_CTX *ctx, size_t block_size) {
  return SSL_CTX_set_block_padding_ex(ctx, block_size, block_size);
}

int SSL_CTX_set_block_padding_ex(SSL_CTX *ctx, size_t app_block_size, size_t hs_block_size) {
  // Tested before anything is stored, so a refused QUIC context keeps its settings. Sizes 0 and 1
  // go on to set_padding, which stores 0 for both.
  if (quic_context(ctx) && (app_block_size > 1 || hs_block_size > 1)) return 0;
  return set_padding(ctx->block_padding, ctx->hs_padding, app_block_size, hs_block_size);
}

int SSL_set_block_padding(SSL *s, size_t block_size) { return set_conn_padding(s, block_size, block_size); }
int SSL_set_block_padding_ex(SSL *s, size_t app_block_size, size_t hs_block_size) {
  return set_conn_padding(s, app_block_size, hs_block_size);
}

// --- early data and tickets ---

int SSL_CTX_set_max_early_data(SSL_CTX *ctx, uint32_t max_early_data) {
  ctx->max_early_data = max_early_data;
  return 1;
}
uint32_t SSL_CTX_get_max_early_data(const SSL_CTX *ctx) { return ctx->max_early_data; }
// This limit is a field of its own; nothing here compares it with max_early_data or adjusts one to
// the other.
int SSL_CTX_set_recv_max_early_data(SSL_CTX *ctx, uint32_t recv_max_early_data) {
  ctx->recv_max_early_data = recv_max_early_data;
  return 1;
}
uint32_t SSL_CTX_get_recv_max_early_data(const SSL_CTX *ctx) { return ctx->recv_max_early_data; }

int SSL_set_max_early_data(SSL *s, uint32_t max_early_data) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  sc->max_early_data = max_early_data;
  return 1;
}
// The getter looks the connection up through connection_of while the setter uses
// tls_connection_only, so the two need not accept the same objects.
uint32_t SSL_get_max_early_data(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->max_early_data : 0;
}
int SSL_set_recv_max_early_data(SSL *s, uint32_t recv_max_early_data) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return 0;
  sc->recv_max_early_data = recv_max_early_data;
  return 1;
}
uint32_t SSL_get_recv_max_early_data(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->recv_max_early_data : 0;
}

// The pair is replaced together, keeping the argument matched to its callback.
void SSL_CTX_set_allow_early_data_cb(SSL_CTX *ctx, SSL_allow_early_data_cb_fn cb, void *arg) {
  ctx->allow_early_data_cb = cb;
  ctx->allow_early_data_cb_data = arg;
}
void SSL_set_allow_early_data_cb(SSL *s, SSL_allow_early_data_cb_fn cb, void *arg) {
  SSL_CONNECTION *sc = tls_connection_only(s);
  if (sc == nullptr) return;
  sc->allow_early_data_cb = cb;
  sc->allow_early_data_cb_data = arg;
}

// One argument serves both the generating and the decrypting callback. All three values are
// overwritten, so a caller wanting to change one has to pass the others again.
int SSL_CTX_set_session_ticket_cb(SSL_CTX *ctx, SSL_CTX_generate_session_ticket_fn gen_cb,
                                  SSL_CTX_decrypt_session_ticket_fn dec_cb, void *arg) {
  ctx->generate_ticket_cb = gen_cb;
  ctx->decrypt_ticket_cb = dec_cb;
  ctx->ticket_cb_data = arg;
  return 1;
}

// Any count is stored, including 0, and no upper bound is applied at this point.
int SSL_CTX_set_num_tickets(SSL_CTX *ctx, size_t num_tickets) {
  ctx->num_tickets = num_tickets;
  return 1;
}
size_t SSL_CTX_get_num_tickets(const SSL_CTX *ctx) { return ctx->num_tickets; }
int SSL_set_num_tickets(SSL *s, size_t num_tickets) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  sc->num_tickets = num_tickets;
  return 1;
}
size_t SSL_get_num_tickets(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->num_tickets : 0;
}

void SSL_CTX_set_keylog_callback(SSL_CTX *ctx, SSL_CTX_keylog_cb_func cb) { ctx->keylog_callback = cb; }
SSL_CTX_keylog_cb_func SSL_CTX_get_keylog_callback(const SSL_CTX *ctx) { return ctx->keylog_callback; }

// --- other callbacks, data and switches ---

void SSL_CTX_set_client_hello_cb(SSL_CTX *c, SSL_client_hello_cb_fn cb, void *arg) {
  c->client_hello_cb = cb;
  c->client_hello_cb_arg = arg;
}

void SSL_set_info_callback(SSL *s, void (*cb)(const SSL *ssl, int type, int val)) {
  if (SSL_CONNECTION *sc = connection_of(s)) sc->info_callback = cb;
}
// The declaration reads from the inside out: a function that takes the object and returns a
// pointer to a callback taking an object, a type and a value.
void (*SSL_get_info_callback(const SSL *s))(const SSL *ssl, int type, int val) {
  const SSL_CONNECTION *sc = connection_of(s);
  return sc != nullptr ? sc->info_callback : nullptr;
}

// Application data hangs on the object itself and not on its TLS connection, so no lookup is made
// and a QUIC object keeps data of its own. The object must not be null.
int SSL_set_ex_data(SSL *s, int idx, void *data) { return CRYPTO_set_ex_data(&s->ex_data, idx, data); }
void *SSL_get_ex_data(const SSL *s, int idx) { return CRYPTO_get_ex_data(&s->ex_data, idx); }
int SSL_CTX_set_ex_data(SSL_CTX *ctx, int idx, void *data) { return CRYPTO_set_ex_data(&ctx->ex_data, idx, data); }
void *SSL_CTX_get_ex_data(const SSL_CTX *ctx, int idx) { return CRYPTO_get_ex_data(&ctx->ex_data, idx); }

void SSL_CTX_set_quiet_shutdown(SSL_CTX *ctx, int mode) { ctx->quiet_shutdown = mode; }
int SSL_CTX_get_quiet_shutdown(const SSL_CTX *ctx) { return ctx->quiet_shutdown; }
void SSL_set_quiet_shutdown(SSL *s, int mode) {
  if (SSL_CONNECTION *sc = tls_connection_only(s)) sc->quiet_shutdown = mode;
}
int SSL_get_quiet_shutdown(const SSL *s) {
  // The cast is needed because tls_connection_only takes a non-const object; the result is only
  // read.
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  return sc != nullptr ? sc->quiet_shutdown : 0;
}

// Returns the context's live session table and not a copy, so the caller must not free it.
KORVANE_LHASH_OF(SSL_SESSION) *SSL_CTX_sessions(SSL_CTX *ctx) { return ctx->sessions; }

void SSL_CTX_set_next_protos_advertised_cb(SSL_CTX *ctx, SSL_CTX_npn_advertised_cb_func cb, void *arg) {
  // QUIC has no NPN: its client contexts keep nothing.
  if (krvn::ssl::is_quic_client_method(ctx->method)) return;
  ctx->npn_advertised_cb = cb;
  ctx->npn_advertised_cb_arg = arg;
}
void SSL_CTX_set_next_proto_select_cb(SSL_CTX *ctx, SSL_CTX_npn_select_cb_func cb, void *arg) {
  // As above, a QUIC client context returns early with both fields unchanged, and the caller is
  // not told.
  if (krvn::ssl::is_quic_client_method(ctx->method)) return;
  ctx->npn_select_cb = cb;
  ctx->npn_select_cb_arg = arg;
}
// There is no QUIC test here, unlike in the two functions above: QUIC negotiates its application
// protocol by ALPN.
void SSL_CTX_set_alpn_select_cb(SSL_CTX *ctx, SSL_CTX_alpn_select_cb_func cb, void *arg) {
  ctx->alpn_select_cb = cb;
  ctx->alpn_select_cb_arg = arg;
}

// 0 means success. A caller testing the result like that of the other setters would read it
// backwards.
int SSL_CTX_set_alpn_protos(SSL_CTX *ctx, const unsigned char *protos, unsigned int protos_len) {
  return set_alpn(ctx->ext.alpn, ctx->ext.alpn_len, protos, protos_len);
}
int SSL_set_alpn_protos(SSL *ssl, const unsigned char *protos, unsigned int protos_len) {
  SSL_CONNECTION *sc = connection_of(ssl);
  // 1 is the failure value in this function's reversed convention.
  if (sc == nullptr) return 1;
  return set_alpn(sc->ext.alpn, sc->ext.alpn_len, protos, protos_len);
}

// --- record buffers and compression ---

int SSL_free_buffers(SSL *ssl) {
  SSL_CONNECTION *sc = tls_connection_only(ssl);
  if (sc == nullptr) return 0;
  return both_layers(sc, [](const KRVN_RECORD_METHOD *m, KRVN_RECORD_LAYER *l) {
    return krvn_call(m->free_buffers, l);
  });
}

int SSL_alloc_buffers(SSL *ssl) {
  // Another kind of object is answered with success although nothing is allocated for it. A null
  // object passes this test and is left to the connection check below, which gives 0.
  if (ssl != nullptr && ssl->type != KRVN_SSL_TYPE_SSL_CONNECTION) return 1;
  SSL_CONNECTION *sc = connection_of(ssl);
  if (sc == nullptr) return 0;
  return both_layers(sc, [](const KRVN_RECORD_METHOD *m, KRVN_RECORD_LAYER *l) {
    return krvn_call(m->alloc_buffers, l);
  });
}

const COMP_METHOD *SSL_get_current_compression(const SSL *s) {
  // What is sent is compressed by the write layer, so that side is asked here; the expansion
  // getter below asks the read layer. Null is returned when that side has no method table or layer
  // yet.
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  if (sc == nullptr || sc->rlayer.wrlmethod == nullptr || sc->rlayer.wrl == nullptr) return nullptr;
  return krvn_call(sc->rlayer.wrlmethod->get_compression, sc->rlayer.wrl);
}
const COMP_METHOD *SSL_get_current_expansion(const SSL *s) {
  const SSL_CONNECTION *sc = tls_connection_only(const_cast<SSL *>(s));
  if (sc == nullptr || sc->rlayer.rrlmethod == nullptr || sc->rlayer.rrl == nullptr) return nullptr;
  return krvn_call(sc->rlayer.rrlmethod->get_compression, sc->rlayer.rrl);
}

void SSL_no_operation(void) {}

}  // extern "C"
