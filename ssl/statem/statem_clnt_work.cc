// What a client does around each message it writes: the step before (a
// fresh transcript, plaintext again after rejected early data, the pause
// for early data, the end of the handshake), the function that builds the
// message, and the step after (flushing, key changes).
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::method_is_dtls;
using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;

bool is_dtls(const SSL_CONNECTION *s) { return method_is_dtls(method_of(s)); }

bool early_data_offered(const SSL_CONNECTION *s) {
  return s->early_data_state == SSL_EARLY_DATA_CONNECTING && s->max_early_data > 0;
}

// The early traffic key for writing, installed directly: the method's
// key-change operation is the version-flexible one until ServerHello.
bool write_early_keys(SSL_CONNECTION *s) {
  return tls13_change_cipher_state(s, SSL3_CC_EARLY | SSL3_CHANGE_CIPHER_CLIENT_WRITE) != 0;
}

int pre_client_hello(SSL_CONNECTION *s) {
  s->shutdown = 0;
  if (is_dtls(s)) {
    // Every DTLS ClientHello, also the one that repeats it with the
    // cookie, starts the transcript anew.
    return ssl3_init_finished_mac(s) != 0 ? KRVN_WORK_DONE_CONTINUE : KRVN_WORK_ERROR;
  }
  // The second ClientHello after rejected early data goes out in plaintext.
  if (s->early_data_status == KRVN_EARLY_DATA_REJECTED &&
      ssl_set_new_record_layer(s, TLS_ANY_VERSION, KRVN_RL_DIR_WRITE, KRVN_RL_LEVEL_NONE, nullptr, 0, nullptr, 0,
                               nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr, nullptr) == 0)
    return KRVN_WORK_ERROR;
  return KRVN_WORK_DONE_CONTINUE;
}

int post_client_hello(SSL_CONNECTION *s) {
  if (early_data_offered(s)) {
    // With the middlebox ChangeCipherSpec the switch waits until after it.
    if ((s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) == 0 && !write_early_keys(s)) return KRVN_WORK_ERROR;
  } else if (statem_flush(s) != 1) {
    return KRVN_WORK_MORE_A;
  }
  if (is_dtls(s)) s->first_packet = 1;
  return KRVN_WORK_DONE_CONTINUE;
}

int post_change_cipher_spec(SSL_CONNECTION *s) {
  // A middlebox-compatibility ChangeCipherSpec changes nothing.
  if (treat_as_tls13(s) || s->hello_retry_request == SSL_HRR_PENDING) return KRVN_WORK_DONE_CONTINUE;
  if (early_data_offered(s)) return write_early_keys(s) ? KRVN_WORK_DONE_CONTINUE : KRVN_WORK_ERROR;
  s->session->cipher = s->s3.tmp.new_cipher;
  s->session->compress_meth = s->s3.tmp.new_compression != nullptr ? s->s3.tmp.new_compression->id : 0;
  const SSL_ENC_METHOD *enc = method_of(s)->ssl3_enc;
  if (krvn_call(enc->setup_key_block, s) == 0 ||
      krvn_call(enc->change_cipher_state, s, static_cast<int>(SSL3_CHANGE_CIPHER_CLIENT_WRITE)) == 0)
    return KRVN_WORK_ERROR;
  return KRVN_WORK_DONE_CONTINUE;
}

int post_finished(SSL_CONNECTION *s) {
  if (statem_flush(s) != 1) return KRVN_WORK_MORE_B;
  if (!treat_as_tls13(s)) return KRVN_WORK_DONE_CONTINUE;
  if (tls13_save_handshake_digest_for_pha(s) == 0) return KRVN_WORK_ERROR;
  // The Finished of a post-handshake authentication changes no keys.
  if (s->post_handshake_auth != SSL_PHA_REQUESTED &&
      krvn_call(method_of(s)->ssl3_enc->change_cipher_state, s,
                static_cast<int>(SSL3_CC_APPLICATION | SSL3_CHANGE_CIPHER_CLIENT_WRITE)) == 0)
    return KRVN_WORK_ERROR;
  return KRVN_WORK_DONE_CONTINUE;
}

int post_key_update(SSL_CONNECTION *s) {
  if (statem_flush(s) != 1) return KRVN_WORK_MORE_A;
  return tls13_update_key(s, 1) != 0 ? KRVN_WORK_DONE_CONTINUE : KRVN_WORK_ERROR;
}

struct Construction {
  int state;
  krvn_construct_fn fn;
  int mt;
};

// The DTLS ChangeCipherSpec has a builder of its own.
constexpr Construction kConstructions[] = {
    {KRVN_HS_CW_CLIENT_HELLO, tls_construct_client_hello, SSL3_MT_CLIENT_HELLO},
    {KRVN_HS_CW_CERTIFICATE, tls_construct_client_certificate, SSL3_MT_CERTIFICATE},
    {KRVN_HS_CW_KEY_EXCHANGE, tls_construct_client_key_exchange, SSL3_MT_CLIENT_KEY_EXCHANGE},
    {KRVN_HS_CW_CERTIFICATE_VERIFY, tls_construct_cert_verify, SSL3_MT_CERTIFICATE_VERIFY},
    {KRVN_HS_CW_CHANGE_CIPHER_SPEC, tls_construct_change_cipher_spec, SSL3_MT_CHANGE_CIPHER_SPEC},
    {KRVN_HS_CW_NEXT_PROTO, tls_construct_next_proto, SSL3_MT_NEXT_PROTO},
    {KRVN_HS_CW_FINISHED, tls_construct_finished, SSL3_MT_FINISHED},
    {KRVN_HS_CW_KEY_UPDATE, tls_construct_key_update, SSL3_MT_KEY_UPDATE},
    {KRVN_HS_PENDING_EARLY_DATA_END, nullptr, KRVN_MT_DUMMY},
    {KRVN_HS_CW_END_OF_EARLY_DATA, tls_construct_end_of_early_data, SSL3_MT_END_OF_EARLY_DATA},
};

}  // namespace

extern "C" {

int krvn_statem_client_pre_work(SSL_CONNECTION *s, int wst) {
  switch (s->statem.hand_state) {
    case KRVN_HS_CW_CLIENT_HELLO:
      return pre_client_hello(s);
    case KRVN_HS_CW_CHANGE_CIPHER_SPEC:
      if (is_dtls(s) && s->hit != 0) s->statem.use_timer = 0;
      return KRVN_WORK_DONE_CONTINUE;
    case KRVN_HS_PENDING_EARLY_DATA_END:
      if (s->early_data_state == SSL_EARLY_DATA_FINISHED_WRITING || s->early_data_state == SSL_EARLY_DATA_NONE)
        return KRVN_WORK_DONE_CONTINUE;
      // The application has not finished its early data: pause for it.
      return tls_finish_handshake(s, wst, 0, 1);
    case KRVN_HS_EARLY_DATA:
      return tls_finish_handshake(s, wst, 0, 1);
    case KRVN_HS_OK:
      return tls_finish_handshake(s, wst, 1, 1);
    default:
      return KRVN_WORK_DONE_CONTINUE;
  }
}

int krvn_statem_client_post_work(SSL_CONNECTION *s, int) {
  s->init_num = 0;
  switch (s->statem.hand_state) {
    case KRVN_HS_CW_CLIENT_HELLO:
      return post_client_hello(s);
    case KRVN_HS_CW_KEY_EXCHANGE:
      return tls_client_key_exchange_post_work(s) != 0 ? KRVN_WORK_DONE_CONTINUE : KRVN_WORK_ERROR;
    case KRVN_HS_CW_CHANGE_CIPHER_SPEC:
      return post_change_cipher_spec(s);
    case KRVN_HS_CW_FINISHED:
      return post_finished(s);
    case KRVN_HS_CW_KEY_UPDATE:
      return post_key_update(s);
    default:
      return KRVN_WORK_DONE_CONTINUE;
  }
}

int krvn_statem_client_construct_message(SSL_CONNECTION *s, krvn_construct_fn *confunc, int *mt) {
  const int st = s->statem.hand_state;
  for (const Construction &c : kConstructions) {
    if (c.state != st) continue;
    *confunc = st == KRVN_HS_CW_CHANGE_CIPHER_SPEC && is_dtls(s) ? dtls_construct_change_cipher_spec : c.fn;
    *mt = c.mt;
    return 1;
  }
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_STATE);
  return 0;
}

}  // extern "C"
