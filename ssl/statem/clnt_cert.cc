// The client's certificate when the server asks for one: chosen through
// the certificate callback, the configured certificate, or the engine and
// the client-certificate callback, and written as an X.509 chain or a raw
// public key (with the TLS 1.3 request context).
#include "include/internal/err.h"
#include "include/internal/wpacket.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::treat_as_tls13;

// certificate flags that ask for the strict chain checks
constexpr uint32_t kStrictCheckFlags = SSL_CERT_FLAG_SUITEB_128_LOS | SSL_CERT_FLAG_TLS_STRICT;
// the option of the high word: no certificate compression when sending
constexpr uint64_t kOpNoTxCertCompression = uint64_t{1} << 32;
// the certificate-request states
constexpr int kCertReqNone = 0;
constexpr int kCertReqUnavailable = 2;

// The connection's current certificate can answer the request: a
// signature scheme fits it and, when asked for, its chain passes the
// strict checks.
bool current_cert_usable(SSL_CONNECTION *s) {
  if (!tls_choose_sigalg(s, 0) || s->s3.tmp.sigalg == nullptr) return false;
  return (s->cert->cert_flags & kStrictCheckFlags) == 0 || tls1_check_chain(s, nullptr, nullptr, nullptr, -2);
}

void clear_peer_compression(SSL_CONNECTION *s) { s->ext.compress_certificate_from_peer[0] = 0; }

int done_state(const SSL_CONNECTION *s) {
  return s->post_handshake_auth == SSL_PHA_REQUESTED ? KRVN_WORK_DONE_STOP : KRVN_WORK_DONE_CONTINUE;
}

// The certificate callback of the configuration, when there is one;
// KRVN_WORK_DONE_CONTINUE to go on.
int run_cert_cb(SSL_CONNECTION *s) {
  if (s->cert->cert_cb == nullptr) return KRVN_WORK_DONE_CONTINUE;
  int i = krvn_call(s->cert->cert_cb, s->user_ssl, s->cert->cert_cb_arg);
  if (i < 0) {
    s->rwstate = SSL_X509_LOOKUP;
    return KRVN_WORK_MORE_A;
  }
  if (i == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_CALLBACK_FAILED);
    return KRVN_WORK_ERROR;
  }
  s->rwstate = SSL_NOTHING;
  return KRVN_WORK_DONE_CONTINUE;
}

// The engine's or the client-certificate callback's certificate, installed
// on the connection; the callback's result, 0 when nothing usable came.
int take_callback_cert(SSL_CONNECTION *s) {
  X509 *x509 = nullptr;
  EVP_PKEY *pkey = nullptr;
  int i = ssl_do_client_cert_cb(s, &x509, &pkey);
  if (i < 0) return i;
  if (i == 1 && x509 != nullptr && pkey != nullptr) {
    SSL *ssl = &s->ssl;
    if (!SSL_use_certificate(ssl, x509) || !SSL_use_PrivateKey(ssl, pkey)) i = 0;
  } else if (i == 1) {
    i = 0;
    ERR_raise(ERR_LIB_SSL, SSL_R_BAD_DATA_RETURNED_BY_CALLBACK);
  }
  X509_free(x509);
  EVP_PKEY_free(pkey);
  return i;
}

}  // namespace

extern "C" {

int ssl_do_client_cert_cb(SSL_CONNECTION *s, X509 **px509, EVP_PKEY **ppkey) {
  SSL_CTX *ctx = s->ssl.ctx;
  int i = 0;
  if (ctx->client_cert_engine != nullptr) {
    i = tls_engine_load_ssl_client_cert(s, px509, ppkey);
    if (i != 0) return i;
  }
  if (ctx->client_cert_cb != nullptr) i = krvn_call(ctx->client_cert_cb, s->user_ssl, px509, ppkey);
  return i;
}

int tls_prepare_client_certificate(SSL_CONNECTION *s, int wst) {
  if (wst == KRVN_WORK_MORE_A) {
    int cb = run_cert_cb(s);
    if (cb != KRVN_WORK_DONE_CONTINUE) return cb;
    if (current_cert_usable(s)) return done_state(s);
    wst = KRVN_WORK_MORE_B;
  }
  if (wst != KRVN_WORK_MORE_B) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_WORK_ERROR;
  }
  int i = take_callback_cert(s);
  if (i < 0) {
    s->rwstate = SSL_X509_LOOKUP;
    return KRVN_WORK_MORE_B;
  }
  s->rwstate = SSL_NOTHING;
  if (i > 0 && !current_cert_usable(s)) i = 0;
  if (i == 0) {
    if (s->version == SSL3_VERSION) {
      s->s3.tmp.cert_req = kCertReqNone;
      ssl3_send_alert(s, SSL3_AL_WARNING, SSL_AD_NO_CERTIFICATE);
      return KRVN_WORK_DONE_CONTINUE;
    }
    // An empty Certificate and no CertificateVerify go out: nothing needs
    // the buffered messages any more.
    s->s3.tmp.cert_req = kCertReqUnavailable;
    clear_peer_compression(s);
    if (!ssl3_digest_cached_records(s, 0)) return KRVN_WORK_ERROR;
  }
  if (!treat_as_tls13(s) || (s->options & kOpNoTxCertCompression) != 0) clear_peer_compression(s);
  return done_state(s);
}

int tls_construct_client_certificate(SSL_CONNECTION *s, WPACKET *pkt) {
  const bool tls13 = treat_as_tls13(s);
  if (tls13 && (s->pha_context != nullptr ? !wpacket_sub_memcpy(pkt, s->pha_context, s->pha_context_len, 1)
                                          : !wpacket_put_bytes(pkt, 0, 1))) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_CONSTRUCT_ERROR;
  }
  CERT_PKEY *cpk = s->s3.tmp.cert_req == kCertReqUnavailable ? nullptr : s->cert->key;
  switch (s->negotiated_client_cert_type) {
    case TLSEXT_cert_type_x509:
      if (!ssl3_output_cert_chain(s, pkt, cpk, 0)) return KRVN_CONSTRUCT_ERROR;
      break;
    case TLSEXT_cert_type_rpk:
      if (!tls_output_rpk(s, pkt, cpk)) return KRVN_CONSTRUCT_ERROR;
      break;
    default:
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return KRVN_CONSTRUCT_ERROR;
  }
  // With middlebox compatibility or early data the client's handshake
  // write key waited for the ChangeCipherSpec that went before this.
  if (tls13 && krvn::ssl::first_handshake(s) &&
      (s->early_data_state != SSL_EARLY_DATA_NONE || (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0) &&
      !krvn::ssl::method_of(s)->ssl3_enc->change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_CLIENT_WRITE)) {
    KRVN_SSLFATAL(s, -1, SSL_R_CANNOT_CHANGE_CIPHER);
    return KRVN_CONSTRUCT_ERROR;
  }
  return KRVN_CONSTRUCT_SUCCESS;
}

}  // extern "C"
