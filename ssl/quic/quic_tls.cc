// The TLS handshake shim of a QUIC connection: the record-layer method
// that carries handshake bytes and secrets to the channel, and the shim
// object whose tick sets the TLS connection up for QUIC and advances it.
#include "include/internal/quic_tls.h"

#include "include/internal/dispatch_fn.h"
#include "include/internal/err.h"
#include "include/internal/quic_record_shared.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/quic/quic_tls_method.h"
#include "ssl/ssl_io.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem.h"

struct quic_tls_st {
  QUIC_TLS_ARGS args;
  // Ours to send; borrowed from the channel.
  const unsigned char *local_transport_params;
  size_t local_transport_params_len;
  // The errors of the failure, taken off the caller's queue.
  ERR_STATE *error_state;
  uint64_t error_code;
  const char *error_msg;
  bool configured;
  bool inerror;
  bool complete;
};

namespace {

// quic_transport_parameters.
constexpr unsigned int kTransportParamsExt = 57;
constexpr unsigned int kTransportParamsContext =
    EXT_CTX_TLS1_3_ONLY | EXT_CTX_CLIENT_HELLO | EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS;
static_assert(kTransportParamsContext == 0x04a0);

// The message callback's pseudo content types of a record header and of
// a TLS 1.3 record's inner content type.
constexpr int kMsgRecordHeader = 256;
constexpr int kMsgInnerContentType = 257;
constexpr size_t kRecordHeaderLen = 5;

// What a stream shows of a wait: read, write, special, and retry.
constexpr int kRetryFlags = BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY;
static_assert(kRetryFlags == 0x0f);

QUIC_TLS_RL *rl_of(KRVN_RECORD_LAYER *rl) { return reinterpret_cast<QUIC_TLS_RL *>(rl); }

// A failure of a layer: its alert is internal_error and the shim is in
// error, so its tick does no more.
void rl_failed(QUIC_TLS_RL *rl) {
  rl->alert = SSL_AD_INTERNAL_ERROR;
  rl->qtls->inerror = true;
}

}  // namespace

// Records reason as the layer's failure at the line that uses it and
// returns value.
#define QUIC_TLS_RL_FATAL_RETURN(rl, reason, value) \
  do {                                              \
    ERR_raise(ERR_LIB_SSL, (reason));               \
    rl_failed(rl);                                  \
    return value;                                   \
  } while (0)

namespace {

void clear_retry(QUIC_TLS_RL *rl) {
  if (rl->dummybio != nullptr) BIO_clear_flags(rl->dummybio, kRetryFlags);
}
void show_retry(QUIC_TLS_RL *rl, int flags) {
  if (rl->dummybio != nullptr) BIO_set_flags(rl->dummybio, flags | BIO_FLAGS_SHOULD_RETRY);
}

// What the message callback is told of a record that QUIC carries as if
// it were a TLS record: its header, and at a protected level the inner
// content type.
void report_record(QUIC_TLS_RL *rl, int write_p, uint8_t type, unsigned int version, size_t len) {
  if (rl->msg_callback == nullptr) return;
  const bool protected_level = rl->level != KRVN_RECORD_PROTECTION_LEVEL_NONE;
  const unsigned char header[kRecordHeaderLen] = {
      protected_level ? SSL3_RT_APPLICATION_DATA : type, static_cast<unsigned char>(version >> 8),
      static_cast<unsigned char>(version), static_cast<unsigned char>(len >> 8), static_cast<unsigned char>(len)};
  krvn_call(rl->msg_callback, write_p, TLS1_3_VERSION, kMsgRecordHeader, static_cast<const void *>(header),
            kRecordHeaderLen, rl->cbarg);
  if (protected_level || write_p == 0)
    krvn_call(rl->msg_callback, write_p, TLS1_3_VERSION, kMsgInnerContentType, static_cast<const void *>(&type),
              size_t{1}, rl->cbarg);
}

// The layer holds a reference on the connection's transport stream (none
// is fine).
int take_transport(QUIC_TLS_RL *rl, BIO *transport) {
  if (transport != nullptr && !BIO_up_ref(transport)) QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, 0);
  rl->dummybio = transport;
  return 1;
}

// The suite of a TLS 1.3 cipher; 0 for one QUIC does not use.
uint32_t suite_of(const EVP_CIPHER *ciph) {
  if (EVP_CIPHER_is_a(ciph, "AES-128-GCM")) return KRVN_QRL_SUITE_AES128GCM;
  if (EVP_CIPHER_is_a(ciph, "AES-256-GCM")) return KRVN_QRL_SUITE_AES256GCM;
  if (EVP_CIPHER_is_a(ciph, "CHACHA20-POLY1305")) return KRVN_QRL_SUITE_CHACHA20POLY1305;
  return 0;
}

// Hands the layer's secret to QUIC: 1 when there is none to hand (the
// Initial keys are QUIC's own) or QUIC took it with the digest reference.
int yield_secret(QUIC_TLS_RL *rl, int direction, const unsigned char *secret, size_t secretlen, const EVP_CIPHER *ciph,
                 const EVP_MD *kdfdigest) {
  uint32_t enc_level;
  switch (rl->level) {
    case KRVN_RECORD_PROTECTION_LEVEL_NONE:
      return 1;
    case KRVN_RECORD_PROTECTION_LEVEL_EARLY:
      enc_level = KRVN_QUIC_ENC_LEVEL_0RTT;
      break;
    case KRVN_RECORD_PROTECTION_LEVEL_HANDSHAKE:
      enc_level = KRVN_QUIC_ENC_LEVEL_HANDSHAKE;
      break;
    case KRVN_RECORD_PROTECTION_LEVEL_APPLICATION:
      enc_level = KRVN_QUIC_ENC_LEVEL_1RTT;
      break;
    default:
      QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, 0);
  }
  const uint32_t suite_id = suite_of(ciph);
  if (suite_id == 0) QUIC_TLS_RL_FATAL_RETURN(rl, SSL_R_UNKNOWN_CIPHER_TYPE, 0);
  auto *md = const_cast<EVP_MD *>(kdfdigest);
  if (md == nullptr || !EVP_MD_up_ref(md)) QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, 0);
  const QUIC_TLS_ARGS &a = rl->qtls->args;
  // Without a taker the secret is only dropped.
  if (a.yield_secret_cb == nullptr) {
    EVP_MD_free(md);
    return 1;
  }
  if (a.yield_secret_cb(enc_level, direction == KRVN_RECORD_DIRECTION_WRITE ? 1 : 0, suite_id, md, secret, secretlen,
                        a.yield_secret_cb_arg) == 0) {
    EVP_MD_free(md);
    QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, 0);
  }
  return 1;
}

int quic_new_record_layer(KRVN_LIB_CTX *, const char *, int, int, int direction, int level, uint16_t,
                          unsigned char *secret, size_t secretlen, unsigned char *, size_t, unsigned char *, size_t,
                          unsigned char *, size_t, const EVP_CIPHER *ciph, size_t, int, const EVP_MD *, COMP_METHOD *,
                          const EVP_MD *kdfdigest, BIO *, BIO *transport, BIO *, BIO_ADDR *, BIO_ADDR *,
                          const KRVN_PARAM *, const KRVN_PARAM *, const KRVN_DISPATCH *fns, void *cbarg, void *rlarg,
                          KRVN_RECORD_LAYER **retrl) {
  auto *rl = static_cast<QUIC_TLS_RL *>(KRVN_zalloc(sizeof(QUIC_TLS_RL)));
  KRVN_RAISE_RETURN_IF(rl == nullptr, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  rl->level = level;
  rl->qtls = static_cast<QUIC_TLS *>(rlarg);
  rl->cbarg = cbarg;
  *retrl = reinterpret_cast<KRVN_RECORD_LAYER *>(rl);
  for (const KRVN_DISPATCH *f = fns; f != nullptr && f->function_id != 0; ++f)
    if (f->function_id == KRVN_FUNC_RLAYER_MSG_CALLBACK)
      rl->msg_callback = krvn::dispatch_fn<void(int, int, int, const void *, size_t, void *)>(f);
  if (take_transport(rl, transport) && yield_secret(rl, direction, secret, secretlen, ciph, kdfdigest))
    return KRVN_RECORD_RETURN_SUCCESS;
  *retrl = nullptr;
  BIO_free(rl->dummybio);
  KRVN_free(rl);
  return 0;
}

int quic_free(KRVN_RECORD_LAYER *layer) {
  QUIC_TLS_RL *rl = rl_of(layer);
  if (rl == nullptr) return 1;
  BIO_free(rl->dummybio);
  KRVN_free(rl);
  return 1;
}

int quic_nothing_pending(KRVN_RECORD_LAYER *) { return 0; }

// The slots a handshake over QUIC has no use for.
size_t quic_app_data_pending(KRVN_RECORD_LAYER *layer) {
  QUIC_TLS_RL_FATAL_RETURN(rl_of(layer), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
}
size_t quic_get_max_record_overhead(KRVN_RECORD_LAYER *layer) {
  QUIC_TLS_RL_FATAL_RETURN(rl_of(layer), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
}
int quic_increment_sequence_ctr(KRVN_RECORD_LAYER *layer) {
  QUIC_TLS_RL_FATAL_RETURN(rl_of(layer), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, 0);
}

size_t quic_get_max_records(KRVN_RECORD_LAYER *, uint8_t, size_t, size_t, size_t *) { return 1; }

// A handshake record goes to crypto-send, which may take only part of it;
// the rest waits for the retry. An alert goes to the alert callback.
int quic_write_records(KRVN_RECORD_LAYER *layer, KRVN_RECORD_TEMPLATE *templates, size_t numtempl) {
  QUIC_TLS_RL *rl = rl_of(layer);
  if (numtempl != 1) {
    ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
    if (rl != nullptr) rl_failed(rl);
    return KRVN_RECORD_RETURN_FATAL;
  }
  const KRVN_RECORD_TEMPLATE &t = templates[0];
  const QUIC_TLS_ARGS &a = rl->qtls->args;
  clear_retry(rl);
  report_record(rl, 1, t.type, t.version, t.buflen);

  switch (t.type) {
    case SSL3_RT_ALERT:
      if (t.buflen != 2) QUIC_TLS_RL_FATAL_RETURN(rl, SSL_R_BAD_VALUE, KRVN_RECORD_RETURN_FATAL);
      if (a.alert_cb != nullptr && a.alert_cb(a.alert_cb_arg, t.buf[1]) == 0)
        QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, KRVN_RECORD_RETURN_FATAL);
      return KRVN_RECORD_RETURN_SUCCESS;
    case SSL3_RT_HANDSHAKE: {
      const size_t left = t.buflen - rl->written;
      size_t consumed = 0;
      if (a.crypto_send_cb(t.buf + rl->written, left, &consumed, a.crypto_send_cb_arg) == 0 || consumed > left)
        QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, KRVN_RECORD_RETURN_FATAL);
      if (consumed == left) {
        rl->written = 0;
        return KRVN_RECORD_RETURN_SUCCESS;
      }
      rl->written += consumed;
      rl->saved = t;
      show_retry(rl, BIO_FLAGS_WRITE);
      return KRVN_RECORD_RETURN_RETRY;
    }
    default:
      QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, KRVN_RECORD_RETURN_FATAL);
  }
}

int quic_retry_write_records(KRVN_RECORD_LAYER *layer) { return quic_write_records(layer, &rl_of(layer)->saved, 1); }

// Whatever QUIC has of the current level is one handshake record.
int quic_read_record(KRVN_RECORD_LAYER *layer, void **rechandle, int *rversion, uint8_t *type,
                     const unsigned char **data, size_t *datalen, uint16_t *, unsigned char *) {
  QUIC_TLS_RL *rl = rl_of(layer);
  // The connection must release a record before it reads the next.
  if (rl->recread != 0 || rl->recunreleased != 0) return KRVN_RECORD_RETURN_FATAL;
  clear_retry(rl);
  const QUIC_TLS_ARGS &a = rl->qtls->args;
  if (a.crypto_recv_rcd_cb(data, datalen, a.crypto_recv_rcd_cb_arg) == 0)
    QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, KRVN_RECORD_RETURN_FATAL);
  if (*datalen == 0) {
    show_retry(rl, BIO_FLAGS_READ);
    return KRVN_RECORD_RETURN_RETRY;
  }
  *rechandle = rl;
  *rversion = TLS1_3_VERSION;
  *type = SSL3_RT_HANDSHAKE;
  rl->recread = rl->recunreleased = *datalen;
  report_record(rl, 0, SSL3_RT_HANDSHAKE, TLS1_2_VERSION, *datalen);
  return KRVN_RECORD_RETURN_SUCCESS;
}

// QUIC learns what a record used only once all of it is released.
int quic_release_record(KRVN_RECORD_LAYER *layer, void *rechandle, size_t length) {
  QUIC_TLS_RL *rl = rl_of(layer);
  if (rl->recread == 0 || rl->recread < rl->recunreleased || rechandle != rl || length > rl->recunreleased)
    QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, KRVN_RECORD_RETURN_FATAL);
  rl->recunreleased -= length;
  if (rl->recunreleased > 0) return KRVN_RECORD_RETURN_SUCCESS;
  const QUIC_TLS_ARGS &a = rl->qtls->args;
  if (a.crypto_release_rcd_cb(rl->recread, a.crypto_release_rcd_cb_arg) == 0)
    QUIC_TLS_RL_FATAL_RETURN(rl, ERR_R_INTERNAL_ERROR, KRVN_RECORD_RETURN_FATAL);
  rl->recread = 0;
  return KRVN_RECORD_RETURN_SUCCESS;
}

int quic_get_alert_code(KRVN_RECORD_LAYER *layer) { return rl_of(layer)->alert; }

int quic_set1_bio(KRVN_RECORD_LAYER *layer, BIO *bio) {
  QUIC_TLS_RL *rl = rl_of(layer);
  if (bio != nullptr && !BIO_up_ref(bio)) return 0;
  BIO_free(rl->dummybio);
  rl->dummybio = bio;
  return 1;
}

// QUIC carries TLS 1.3 only.
int quic_set_protocol_version(KRVN_RECORD_LAYER *layer, int version) {
  if (version == TLS1_3_VERSION) return 1;
  QUIC_TLS_RL_FATAL_RETURN(rl_of(layer), ERR_R_INTERNAL_ERROR, 0);
}

void quic_set_flag(KRVN_RECORD_LAYER *, int) {}
void quic_set_size(KRVN_RECORD_LAYER *, size_t) {}

void quic_get_state(KRVN_RECORD_LAYER *layer, const char **shortstr, const char **longstr) {
  const bool failed = rl_of(layer)->qtls->inerror;
  if (shortstr != nullptr) *shortstr = failed ? "unknown" : "RH";
  if (longstr != nullptr) *longstr = failed ? "unknown" : "read header";
}

int quic_set_options(KRVN_RECORD_LAYER *, const KRVN_PARAM *) { return 1; }
const COMP_METHOD *quic_get_compression(KRVN_RECORD_LAYER *) { return nullptr; }
int quic_buffers(KRVN_RECORD_LAYER *) { return 1; }

}  // namespace

const KRVN_RECORD_METHOD krvn_quic_tls_record_method = {
    quic_new_record_layer,
    quic_free,
    quic_nothing_pending,
    quic_nothing_pending,
    quic_app_data_pending,
    quic_get_max_records,
    quic_write_records,
    quic_retry_write_records,
    quic_read_record,
    quic_release_record,
    quic_get_alert_code,
    quic_set1_bio,
    quic_set_protocol_version,
    quic_set_flag,
    quic_set_flag,
    quic_set_size,
    nullptr,
    quic_get_state,
    quic_set_options,
    quic_get_compression,
    quic_set_size,
    quic_get_max_record_overhead,
    quic_increment_sequence_ctr,
    quic_buffers,
    quic_buffers,
};

namespace {

// Moves the errors queued since the tick's mark, topped by one that gives
// the QUIC error code and message, into the shim's own state and drops
// the mark: nothing of the tick stays on the caller's queue. 0.
int raise_error(QUIC_TLS *qtls, uint64_t error_code, const char *error_msg, const char *file, int line,
                const char *func) {
  ERR_new();
  ERR_set_debug(file, line, func);
  ERR_set_error(ERR_LIB_SSL, SSL_R_QUIC_HANDSHAKE_LAYER_ERROR,
                "handshake layer error, error code %llu (0x%llx) (\"%s\")", static_cast<unsigned long long>(error_code),
                static_cast<unsigned long long>(error_code), error_msg);
  KRVN_ERR_STATE_save_to_mark(qtls->error_state);
  qtls->error_code = error_code;
  qtls->error_msg = error_msg;
  qtls->inerror = true;
  ERR_pop_to_mark();
  return 0;
}

}  // namespace

#define QUIC_TLS_RAISE(qtls, code, msg) raise_error((qtls), (code), (msg), KRVN_FILE, __LINE__, __func__)
#define QUIC_TLS_RAISE_INTERNAL(qtls) QUIC_TLS_RAISE((qtls), KRVN_QUIC_TLS_ERR_INTERNAL, "internal error")

namespace {

int quic_tp_add_cb(SSL *, unsigned int, unsigned int, const unsigned char **out, size_t *outlen, X509 *, size_t, int *,
                   void *add_arg) {
  const auto *qtls = static_cast<const QUIC_TLS *>(add_arg);
  *out = qtls->local_transport_params;
  *outlen = qtls->local_transport_params_len;
  return 1;
}

// The parameters are the channel's, not copied.
void quic_tp_free_cb(SSL *, unsigned int, unsigned int, const unsigned char *, void *) {}

int quic_tp_parse_cb(SSL *, unsigned int, unsigned int, const unsigned char *in, size_t inlen, X509 *, size_t, int *,
                     void *parse_arg) {
  const QUIC_TLS_ARGS &a = static_cast<QUIC_TLS *>(parse_arg)->args;
  return a.got_transport_params_cb == nullptr ? 1 : a.got_transport_params_cb(in, inlen, a.got_transport_params_cb_arg);
}

// What every handshake over QUIC needs, however the connection was set
// up: ALPN, TLS 1.3 only, no middlebox compatibility, our record layer and
// transport-parameters extension, and streams that the record layer never
// uses but the connection expects. 0 with the error raised.
int configure(QUIC_TLS *qtls) {
  SSL *s = qtls->args.s;
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr) return QUIC_TLS_RAISE_INTERNAL(qtls);
  if (qtls->args.is_server) {
    if (sc->ssl.ctx->alpn_select_cb == nullptr) return QUIC_TLS_RAISE_INTERNAL(qtls);
  } else if (sc->ext.alpn == nullptr || sc->ext.alpn_len == 0) {
    return QUIC_TLS_RAISE(qtls, KRVN_QUIC_TLS_ERR_NO_APP_PROTO, "ALPN must be configured when using QUIC");
  }
  if (SSL_control(s, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_3_VERSION, nullptr) == 0)
    return QUIC_TLS_RAISE_INTERNAL(qtls);
  SSL_clear_options(s, SSL_OP_ENABLE_MIDDLEBOX_COMPAT);
  krvn_ssl_set_custom_record_layer(sc, &krvn_quic_tls_record_method, qtls);
  if (!add_custom_ext_intern(nullptr, &sc->cert->custext, qtls->args.is_server ? EXT_ROLE_SERVER : EXT_ROLE_CLIENT,
                             kTransportParamsExt, kTransportParamsContext, quic_tp_add_cb, quic_tp_free_cb, qtls,
                             quic_tp_parse_cb, qtls))
    return QUIC_TLS_RAISE_INTERNAL(qtls);
  BIO *nullbio = BIO_new(BIO_s_null());
  if (nullbio == nullptr) return QUIC_TLS_RAISE_INTERNAL(qtls);
  SSL_set_bio(s, nullbio, nullbio);
  if (qtls->args.is_server)
    SSL_set_accept_state(s);
  else
    SSL_set_connect_state(s);
  qtls->configured = true;
  return 1;
}

}  // namespace

QUIC_TLS *krvn_quic_tls_new(const QUIC_TLS_ARGS *args) {
  KRVN_RAISE_RETURN_IF(
      args->crypto_send_cb == nullptr || args->crypto_recv_rcd_cb == nullptr || args->crypto_release_rcd_cb == nullptr,
      ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  auto *qtls = static_cast<QUIC_TLS *>(KRVN_zalloc(sizeof(QUIC_TLS)));
  if (qtls == nullptr) return nullptr;
  qtls->error_state = KRVN_ERR_STATE_new();
  if (qtls->error_state == nullptr) {
    KRVN_free(qtls);
    return nullptr;
  }
  qtls->args = *args;
  return qtls;
}

void krvn_quic_tls_free(QUIC_TLS *qtls) {
  if (qtls == nullptr) return;
  KRVN_ERR_STATE_free(qtls->error_state);
  KRVN_free(qtls);
}

int krvn_quic_tls_set_transport_params(QUIC_TLS *qtls, const unsigned char *transport_params,
                                       size_t transport_params_len) {
  qtls->local_transport_params = transport_params;
  qtls->local_transport_params_len = transport_params_len;
  return 1;
}

int krvn_quic_tls_tick(QUIC_TLS *qtls) {
  if (qtls->inerror) return 0;
  // The connection's error kind is taken from the queue only when this
  // tick queued something: an error the caller had queued before must not
  // turn a wait for data into a failure.
  ERR_set_mark();
  if (!qtls->configured && !configure(qtls)) return 0;

  SSL *s = qtls->args.s;
  // Once the handshake is done, a read of nothing takes the messages that
  // come after it (session tickets, key updates).
  const int r = qtls->complete ? SSL_read(s, nullptr, 0) : SSL_do_handshake(s);
  if (r <= 0) {
    switch (krvn_ssl_get_error(s, r, ERR_count_to_mark() > 0 ? 1 : 0)) {
      case SSL_ERROR_WANT_READ:
      case SSL_ERROR_WANT_WRITE:
      case SSL_ERROR_WANT_X509_LOOKUP:
      case SSL_ERROR_WANT_CLIENT_HELLO_CB:
      case SSL_ERROR_WANT_RETRY_VERIFY:
        ERR_pop_to_mark();
        return 1;
      default:
        return QUIC_TLS_RAISE_INTERNAL(qtls);
    }
  }
  if (qtls->complete) {
    ERR_pop_to_mark();
    return 1;
  }
  const unsigned char *alpn = nullptr;
  unsigned int alpn_len = 0;
  SSL_get0_alpn_selected(s, &alpn, &alpn_len);
  if (alpn == nullptr || alpn_len == 0)
    return QUIC_TLS_RAISE(qtls, KRVN_QUIC_TLS_ERR_NO_APP_PROTO, "no application protocol negotiated");
  qtls->complete = true;
  ERR_pop_to_mark();
  const QUIC_TLS_ARGS &a = qtls->args;
  return a.handshake_complete_cb == nullptr ? 1 : a.handshake_complete_cb(a.handshake_complete_cb_arg);
}

int krvn_quic_tls_get_error(QUIC_TLS *qtls, uint64_t *error_code, const char **error_msg, ERR_STATE **error_state) {
  if (!qtls->inerror) return 0;
  if (error_code != nullptr) *error_code = qtls->error_code;
  if (error_msg != nullptr) *error_msg = qtls->error_msg;
  if (error_state != nullptr) *error_state = qtls->error_state;
  return 1;
}

int krvn_quic_tls_is_cert_request(QUIC_TLS *qtls) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(qtls->args.s);
  return sc != nullptr && sc->message_type == SSL3_MT_CERTIFICATE_REQUEST ? 1 : 0;
}

int krvn_quic_tls_has_bad_max_early_data(QUIC_TLS *qtls) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(qtls->args.s);
  if (sc == nullptr || sc->session == nullptr) return 0;
  const uint32_t max_early_data = sc->session->ext.max_early_data;
  return max_early_data != 0 && max_early_data != 0xffffffffu ? 1 : 0;
}
