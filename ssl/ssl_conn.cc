// A TLS/DTLS connection's construction, reset and destruction: the
// new_connection, reset and free_connection slots of every row, and
// SSL_clear. The steps run in their fixed order; a step whose part of the
// library is not built yet is marked "waiting" at its place.
#include <cstring>

#include "include/internal/buf_mem.h"
#include "include/internal/err.h"
#include "include/internal/refcount.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/hmac.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"

namespace {

// A constructor step failed: the partial connection goes the way of every
// connection, through SSL_free; reason 0 records nothing.
SSL *fail_new(SSL *ssl, int reason) {
  if (reason != 0) KRVN_RAISE_FOR("krvn_ssl_connection_new_int", ERR_LIB_SSL, reason);
  SSL_free(ssl);
  return nullptr;
}

// An owned copy of a context's list; an empty list stays null.
template <class T>
bool copy_list(T *&to, size_t &to_len, const T *from, size_t len) {
  to = nullptr;
  to_len = 0;
  if (from == nullptr || len == 0) return true;
  to = static_cast<T *>(KRVN_memdup(from, len * sizeof(T)));
  if (to == nullptr) return false;
  to_len = len;
  return true;
}

// Copies of the context's defaults; false when one of them cannot be made.
bool copy_extension_lists(SSL_CONNECTION *s, const SSL_CTX *ctx) {
  return copy_list(s->ext.ecpointformats, s->ext.ecpointformats_len, ctx->ext.ecpointformats,
                   ctx->ext.ecpointformats_len) &&
         copy_list(s->ext.supportedgroups, s->ext.supportedgroups_len, ctx->ext.supportedgroups,
                   ctx->ext.supportedgroups_len) &&
         copy_list(s->ext.alpn, s->ext.alpn_len, ctx->ext.alpn, ctx->ext.alpn_len);
}

// The TLS 1.3 secrets of the key schedule, from the first to the last.
void wipe_tls13_secrets(SSL_CONNECTION *s) {
  unsigned char *first = s->early_secret;
  unsigned char *end = s->early_exporter_master_secret + sizeof s->early_exporter_master_secret;
  KORVANE_cleanse(first, static_cast<size_t>(end - first));
}

}  // namespace

extern "C" {

SSL *krvn_ssl_connection_new(SSL_CTX *ctx) { return krvn_ssl_connection_new_int(ctx, nullptr, ctx->method); }

SSL *krvn_ssl_connection_new_int(SSL_CTX *ctx, SSL *user, const SSL_METHOD *method) {
  auto *s = static_cast<SSL_CONNECTION *>(KRVN_zalloc(sizeof(SSL_CONNECTION)));
  if (s == nullptr) return nullptr;
  SSL *ssl = krvn::ssl::object_of(s);
  s->user_ssl = user != nullptr ? user : ssl;
  if (krvn_ssl_init(ssl, ctx, method, KRVN_SSL_TYPE_SSL_CONNECTION) == 0) {
    KRVN_free(s);
    KRVN_RAISE_FOR("krvn_ssl_connection_new_int", ERR_LIB_SSL, ERR_R_SSL_LIB);
    return nullptr;
  }
  RECORD_LAYER_init(&s->rlayer, s);

  s->options = ctx->options;
  s->dane.flags = ctx->dane.flags;
  // The version bounds are the context method's; another method (the
  // inner connection of QUIC, a replaced context method) starts unbounded.
  if (method->version == ctx->method->version) {
    s->min_proto_version = ctx->min_proto_version;
    s->max_proto_version = ctx->max_proto_version;
  }
  s->mode = ctx->mode;
  s->max_cert_list = ctx->max_cert_list;
  s->max_early_data = ctx->max_early_data;
  s->recv_max_early_data = ctx->recv_max_early_data;
  s->num_tickets = ctx->num_tickets;
  s->pha_enabled = ctx->pha_enabled;
  s->tls13_ciphersuites = sk_SSL_CIPHER_dup(ctx->tls13_ciphersuites);
  if (s->tls13_ciphersuites == nullptr) return fail_new(ssl, ERR_R_CRYPTO_LIB);
  s->cert = ssl_cert_dup(ctx->cert);
  if (s->cert == nullptr) return fail_new(ssl, ERR_R_SSL_LIB);

  s->rlayer.read_ahead = ctx->read_ahead;
  s->msg_callback = ctx->msg_callback;
  s->msg_callback_arg = ctx->msg_callback_arg;
  s->verify_mode = ctx->verify_mode;
  s->verify_callback = ctx->default_verify_callback;
  s->psk_client_callback = ctx->psk_client_callback;
  s->psk_server_callback = ctx->psk_server_callback;
  s->psk_find_session_cb = ctx->psk_find_session_cb;
  s->psk_use_session_cb = ctx->psk_use_session_cb;
  s->async_cb = ctx->async_cb;
  s->async_cb_arg = ctx->async_cb_arg;
  s->rlayer.record_padding_cb = ctx->record_padding_cb;
  s->rlayer.record_padding_arg = ctx->record_padding_arg;
  s->rlayer.block_padding = ctx->block_padding;
  s->rlayer.hs_padding = ctx->hs_padding;
  if (ctx->sid_ctx_length > sizeof s->sid_ctx) return fail_new(ssl, 0);
  s->sid_ctx_length = ctx->sid_ctx_length;
  memcpy(s->sid_ctx, ctx->sid_ctx, sizeof s->sid_ctx);

  s->param = X509_VERIFY_PARAM_new();
  if (s->param == nullptr) return fail_new(ssl, ERR_R_ASN1_LIB);
  X509_VERIFY_PARAM_inherit(s->param, ctx->param);
  // QUIC closes, frames and carries early data its own way.
  if (!krvn::ssl::is_quic_client_method(ctx->method)) {
    s->quiet_shutdown = ctx->quiet_shutdown;
    s->ext.max_fragment_len_mode = ctx->ext.max_fragment_len_mode;
    s->allow_early_data_cb = ctx->allow_early_data_cb;
    s->allow_early_data_cb_data = ctx->allow_early_data_cb_data;
  }
  s->split_send_fragment = ctx->split_send_fragment;
  s->max_send_fragment = ctx->max_send_fragment;
  s->max_pipelines = ctx->max_pipelines;
  s->rlayer.default_read_buf_len = ctx->default_read_buf_len;
  s->ext.status_type = ctx->ext.status_type;

  krvn::refcount::add(ctx->references);
  s->session_ctx = ctx;
  if (!copy_extension_lists(s, ctx)) return fail_new(ssl, 0);
  s->verify_result = 0;
  s->key_update = SSL_KEY_UPDATE_NONE;

  if (krvn_call(method->ssl_init, ssl) == 0) return fail_new(ssl, ERR_R_SSL_LIB);
  s->server = method->ssl_accept != ssl_undefined_function ? 1 : 0;
  if (krvn_call(method->ssl_reset, ssl) == 0) return fail_new(ssl, ERR_R_SSL_LIB);
  if (!copy_list(s->client_cert_type, s->client_cert_type_len, ctx->client_cert_type, ctx->client_cert_type_len) ||
      !copy_list(s->server_cert_type, s->server_cert_type_len, ctx->server_cert_type, ctx->server_cert_type_len))
    return fail_new(ssl, ERR_R_SSL_LIB);
  if (SSL_set_ct_validation_callback(ssl, ctx->ct_validation_callback, ctx->ct_validation_callback_arg) == 0)
    return fail_new(ssl, ERR_R_SSL_LIB);
  // As many slots as the record has: providers loaded after the context
  // add no slot to it.
  s->ssl_pkey_num = s->cert->ssl_pkey_num;
  return ssl;
}

int krvn_ssl_connection_reset(SSL *s) {
  if (s == nullptr || (s->type != KRVN_SSL_TYPE_SSL_CONNECTION && s->type != KRVN_SSL_TYPE_QUIC_CONNECTION)) return 0;
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return 0;
  SSL *ssl = krvn::ssl::object_of(sc);
  ssl_clear_bad_session(sc);
  SSL_SESSION_free(sc->psksession);
  sc->psksession = nullptr;
  KRVN_free(sc->psksession_id);
  sc->psksession_id = nullptr;
  sc->psksession_id_len = 0;
  sc->hello_retry_request = SSL_HRR_NONE;
  sc->sent_tickets = 0;
  sc->error = 0;
  sc->hit = 0;
  sc->shutdown = 0;
  KRVN_RAISE_RETURN_IF(sc->renegotiate != 0, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  krvn_statem_clear(sc);
  sc->version = static_cast<int>(ssl->method->version);
  sc->client_version = sc->version;
  sc->rwstate = SSL_NOTHING;
  krvn_buf_mem_free_used(sc->init_buf);
  sc->init_buf = nullptr;
  sc->first_packet = 0;
  sc->key_update = SSL_KEY_UPDATE_NONE;
  // The peer's certificate-compression preferences belong to the last
  // handshake. (No compression-sent flag: the extension is never sent.)
  memset(sc->ext.compress_certificate_from_peer, 0, sizeof sc->ext.compress_certificate_from_peer);
  EVP_MD_CTX_free(sc->pha_dgst);
  sc->pha_dgst = nullptr;
  sc->dane.mdpth = -1;
  sc->dane.pdpth = -1;
  X509_free(sc->dane.mcert);
  sc->dane.mcert = nullptr;
  sc->dane.mtlsa = nullptr;
  X509_VERIFY_PARAM_move_peername(sc->param, nullptr);
  KRVN_free(sc->shared_sigalgs);
  sc->shared_sigalgs = nullptr;
  sc->shared_sigalgslen = 0;
  if (ssl->method != ssl->default_method) {
    krvn_call(ssl->method->ssl_deinit, ssl);
    ssl->method = ssl->default_method;
    if (krvn_call(ssl->method->ssl_init, ssl) == 0) return 0;
  } else if (krvn_call(ssl->method->ssl_clear, ssl) == 0) {
    return 0;
  }
  return RECORD_LAYER_reset(&sc->rlayer);
}

int SSL_clear(SSL *s) {
  KRVN_RAISE_RETURN_IF(s == nullptr || s->method == nullptr, ERR_LIB_SSL, SSL_R_NO_METHOD_SPECIFIED, 0);
  return krvn_call(s->method->ssl_reset, s);
}

void krvn_ssl_connection_free(SSL *s) {
  SSL_CONNECTION *sc = krvn::ssl::tls_connection_only(s);
  if (sc == nullptr) return;
  X509_VERIFY_PARAM_free(sc->param);
  sk_danetls_record_pop_free(sc->dane.trecs, krvn::ssl::dane_tlsa_free);
  sc->dane.trecs = nullptr;
  sk_X509_pop_free(sc->dane.certs, X509_free);
  sc->dane.certs = nullptr;
  X509_free(sc->dane.mcert);
  sc->dane.mcert = nullptr;
  sc->dane.mtlsa = nullptr;
  sc->dane.mdpth = -1;
  sc->dane.pdpth = -1;
  ssl_free_wbio_buffer(sc);
  // A queued ChangeCipherSpec holds the write layer it went out under; the
  // queue lets go of it while the current layer is still known.
  if (sc->d1 != nullptr) dtls1_clear_sent_buffer(sc);
  RECORD_LAYER_clear(&sc->rlayer);
  krvn_buf_mem_free_used(sc->init_buf);
  EVP_MD_CTX_free(sc->pha_dgst);
  EVP_KDF_CTX_free(sc->prf_kdf);
  krvn::ssl::free_kept_hmacs({&sc->prf_hmac, 1, &sc->prf_hmac_uses});
  tls13_free_hmacs(sc);
  sk_SSL_CIPHER_free(sc->cipher_list);
  sk_SSL_CIPHER_free(sc->cipher_list_by_id);
  sk_SSL_CIPHER_free(sc->tls13_ciphersuites);
  ssl_clear_bad_session(sc);
  SSL_SESSION_free(sc->session);
  sc->session = nullptr;
  KRVN_free(sc->session_ticket);
  sc->session_ticket = nullptr;
  sk_SSL_CIPHER_free(sc->peer_ciphers);
  sc->peer_ciphers = nullptr;
  KRVN_free(sc->npn_negotiated);
  sc->npn_negotiated = nullptr;
  // a ClientHello whose processing a retry left pending
  if (sc->clienthello != nullptr) KRVN_free(sc->clienthello->pre_proc_exts);
  KRVN_free(sc->clienthello);
  sc->clienthello = nullptr;
  KRVN_free(sc->pha_context);
  sc->pha_context = nullptr;
  ASYNC_WAIT_CTX_free(sc->waitctx);
  sc->waitctx = nullptr;
  ssl_cert_free(sc->cert);
  sc->cert = nullptr;
  sk_X509_pop_free(sc->verified_chain, X509_free);
  sc->verified_chain = nullptr;
  sk_X509_NAME_pop_free(sc->ca_names, X509_NAME_free);
  sc->ca_names = nullptr;
  sk_X509_NAME_pop_free(sc->client_ca_names, X509_NAME_free);
  sc->client_ca_names = nullptr;
  SSL_SESSION_free(sc->psksession);
  sc->psksession = nullptr;
  KRVN_free(sc->psksession_id);
  KRVN_free(sc->ext.tls13_cookie);
  wipe_tls13_secrets(sc);
  SSL_CTX_free(sc->session_ctx);
  KRVN_free(sc->ext.ecpointformats);
  KRVN_free(sc->ext.supportedgroups);
  KRVN_free(sc->ext.alpn);
  KRVN_free(sc->client_cert_type);
  KRVN_free(sc->server_cert_type);
  if (s->method != nullptr) krvn_call(s->method->ssl_deinit, s);
  KRVN_free(sc->ext.npn);
  KRVN_free(sc->ext.hostname);
  krvn::ssl::free_status_request(sc);
  KRVN_free(sc->ext.peer_ecpointformats);
  KRVN_free(sc->ext.peer_supportedgroups);
  KRVN_free(sc->shared_sigalgs);
  SCT_LIST_free(sc->scts);
  sc->scts = nullptr;
  KRVN_free(sc->ext_scts);
  sc->ext_scts = nullptr;
  BIO_free_all(sc->wbio);
  sc->wbio = nullptr;
  BIO_free_all(sc->rbio);
  sc->rbio = nullptr;
  sk_SRTP_PROTECTION_PROFILE_free(sc->srtp_profiles);
  sc->srtp_profiles = nullptr;
}

}  // extern "C"
