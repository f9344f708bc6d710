// The messages of the server's first flight that carry no key exchange:
// ServerHello (and HelloRetryRequest, a ServerHello with a fixed random),
// the DTLS HelloVerifyRequest, Certificate, CertificateStatus,
// ServerHelloDone and EncryptedExtensions.
#include <cstring>

#include "include/korvane/rand.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"

namespace {

// The random that marks a ServerHello as a HelloRetryRequest (RFC 8446,
// section 4.1.3): SHA-256 of "HelloRetryRequest".
constexpr unsigned char kHelloRetryRandom[SSL3_RANDOM_SIZE] = {
    0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C, 0x02, 0x1E, 0x65, 0xB8, 0x91,
    0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB, 0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};
constexpr uint32_t kLegacyVersion = TLS1_2_VERSION;
constexpr uint32_t kHelloVerifyVersion = DTLS1_VERSION;
constexpr size_t kMaxCookie = 255;
constexpr size_t kPhaContextLength = 32;

bool is_tls13(const SSL_CONNECTION *s) { return krvn::ssl::treat_as_tls13(s); }

int internal_error(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return KRVN_CONSTRUCT_ERROR;
}

// After a HelloRetryRequest the first hello lives on only as its hash in
// the transcript, and no session is kept for the second.
int after_hello_retry(SSL_CONNECTION *s) {
  SSL_SESSION_free(s->session);
  s->session = nullptr;
  s->hit = 0;
  return create_synthetic_message_hash(s, nullptr, 0, nullptr, 0) != 0 ? KRVN_CONSTRUCT_SUCCESS
                                                                          : KRVN_CONSTRUCT_ERROR;
}

// A post-handshake request gets a fresh context, which the client's
// Certificate must echo; a request within the handshake has none.
int write_request_context(SSL_CONNECTION *s, WPACKET *pkt) {
  if (s->post_handshake_auth != SSL_PHA_REQUEST_PENDING) return wpacket_put_bytes(pkt, 0, 1) != 0 ? 1 : internal_error(s);
  KRVN_free(s->pha_context);
  s->pha_context_len = 0;
  s->pha_context = static_cast<unsigned char *>(KRVN_malloc(kPhaContextLength));
  if (s->pha_context == nullptr ||
      RAND_bytes_ex(s->ssl.ctx->libctx, s->pha_context, kPhaContextLength, 0) <= 0 ||
      wpacket_sub_memcpy(pkt, s->pha_context, kPhaContextLength, 1) == 0)
    return internal_error(s);
  s->pha_context_len = kPhaContextLength;
  // The client's answer is checked against the transcript as it stood at
  // the end of the handshake.
  return tls13_restore_handshake_digest_for_pha(s);
}

int write_tls12_request(SSL_CONNECTION *s, WPACKET *pkt) {
  if (wpacket_start_sub_packet_len(pkt, 1) == 0 || ssl3_get_req_cert_type(s, pkt) == 0 || wpacket_close(pkt) == 0)
    return internal_error(s);
  if ((s->ssl.method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0) {
    const uint16_t *psigs = nullptr;
    const size_t nl = tls12_get_psigalgs(s, 1, &psigs);
    if (wpacket_start_sub_packet_len(pkt, 2) == 0 || wpacket_set_flags(pkt, WPACKET_FLAGS_NON_ZERO_LENGTH) == 0 ||
        tls12_copy_sigalgs(s, pkt, psigs, nl) == 0 || wpacket_close(pkt) == 0)
      return internal_error(s);
  }
  return construct_ca_names(s, get_ca_names(s), pkt) != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

int tls_construct_certificate_request(SSL_CONNECTION *s, WPACKET *pkt) {
  if (is_tls13(s)) {
    if (write_request_context(s, pkt) == 0 ||
        tls_construct_extensions(s, pkt, EXT_CTX_TLS1_3_CERTIFICATE_REQUEST, nullptr, 0) == 0)
      return KRVN_CONSTRUCT_ERROR;
  } else if (write_tls12_request(s, pkt) == 0) {
    return KRVN_CONSTRUCT_ERROR;
  }
  s->certreqs_sent++;
  s->s3.tmp.cert_request = 1;
  return KRVN_CONSTRUCT_SUCCESS;
}

int tls_construct_server_hello(SSL_CONNECTION *s, WPACKET *pkt) {
  const bool hrr = s->hello_retry_request == SSL_HRR_PENDING;
  const bool style13 = is_tls13(s) || hrr;
  const unsigned char *random = hrr ? kHelloRetryRandom : s->s3.server_random;
  if (wpacket_put_bytes(pkt, style13 ? kLegacyVersion : static_cast<uint32_t>(s->version), 2) == 0 ||
      wpacket_memcpy(pkt, random, SSL3_RANDOM_SIZE) == 0)
    return internal_error(s);
  // Without the server bit of the cache mode a new session is never
  // looked up again, so it gets no id to send.
  if ((s->session_ctx->session_cache_mode & SSL_SESS_CACHE_SERVER) == 0 && s->hit == 0)
    s->session->session_id_length = 0;
  const unsigned char *sid = style13 ? s->tmp_session_id : s->session->session_id;
  const size_t sid_len = style13 ? s->tmp_session_id_len : s->session->session_id_length;
  size_t len = 0;
  const unsigned int comp =
      style13 || s->s3.tmp.new_compression == nullptr ? 0 : static_cast<unsigned int>(s->s3.tmp.new_compression->id);
  if (sid_len > SSL_MAX_SSL_SESSION_ID_LENGTH || wpacket_sub_memcpy(pkt, sid, sid_len, 1) == 0 ||
      s->ssl.method->put_cipher_by_char(s->s3.tmp.new_cipher, pkt, &len) == 0 || wpacket_put_bytes(pkt, comp, 1) == 0)
    return internal_error(s);
  const unsigned int context = hrr ? EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST
                                   : (is_tls13(s) ? EXT_CTX_TLS1_3_SERVER_HELLO : EXT_CTX_TLS1_2_SERVER_HELLO);
  if (tls_construct_extensions(s, pkt, context, nullptr, 0) == 0) return KRVN_CONSTRUCT_ERROR;
  if (hrr) return after_hello_retry(s);
  // Without a client certificate to check nothing will sign the buffered
  // messages, so only the running digest is kept.
  if ((s->verify_mode & SSL_VERIFY_PEER) == 0 && ssl3_digest_cached_records(s, 0) == 0) return KRVN_CONSTRUCT_ERROR;
  return KRVN_CONSTRUCT_SUCCESS;
}

int dtls_construct_hello_verify_request(SSL_CONNECTION *s, WPACKET *pkt) {
  SSL_CTX *ctx = s->ssl.ctx;
  unsigned int cookie_len = 0;
  if (ctx->app_gen_cookie_cb == nullptr ||
      krvn_call(ctx->app_gen_cookie_cb, s->user_ssl, s->d1->cookie, &cookie_len) == 0 || cookie_len > kMaxCookie) {
    KRVN_SSLFATAL(s, SSL_AD_NO_ALERT, SSL_R_COOKIE_GEN_CALLBACK_FAILURE);
    return KRVN_CONSTRUCT_ERROR;
  }
  s->d1->cookie_len = cookie_len;
  if (dtls_raw_hello_verify_request(pkt, s->d1->cookie, cookie_len) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_NO_ALERT, ERR_R_INTERNAL_ERROR);
    return KRVN_CONSTRUCT_ERROR;
  }
  return KRVN_CONSTRUCT_SUCCESS;
}

int tls_construct_server_certificate(SSL_CONNECTION *s, WPACKET *pkt) {
  CERT_PKEY *cpk = s->s3.tmp.cert;
  if (cpk == nullptr) return internal_error(s);
  if (is_tls13(s) && wpacket_put_bytes(pkt, 0, 1) == 0) return internal_error(s);
  switch (s->negotiated_server_cert_type) {
    case TLSEXT_cert_type_x509:
      return ssl3_output_cert_chain(s, pkt, cpk, 0) != 0 ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
    case TLSEXT_cert_type_rpk:
      return tls_output_rpk(s, pkt, cpk) != 0 ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
    default:
      return internal_error(s);
  }
}

int tls_construct_cert_status_body(SSL_CONNECTION *s, WPACKET *pkt) {
  if (wpacket_put_bytes(pkt, static_cast<uint32_t>(s->ext.status_type), 1) == 0 ||
      wpacket_sub_memcpy(pkt, s->ext.ocsp.resp, s->ext.ocsp.resp_len, 3) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int tls_construct_cert_status(SSL_CONNECTION *s, WPACKET *pkt) {
  return tls_construct_cert_status_body(s, pkt) != 0 ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
}

int tls_construct_server_done(SSL_CONNECTION *s, WPACKET *) {
  if (s->s3.tmp.cert_request == 0 && ssl3_digest_cached_records(s, 0) == 0) return KRVN_CONSTRUCT_ERROR;
  return KRVN_CONSTRUCT_SUCCESS;
}

int tls_construct_encrypted_extensions(SSL_CONNECTION *s, WPACKET *pkt) {
  return tls_construct_extensions(s, pkt, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS, nullptr, 0) != 0
             ? KRVN_CONSTRUCT_SUCCESS
             : KRVN_CONSTRUCT_ERROR;
}

}  // extern "C"
