// The stages after a ClientHello was taken apart, each resumable when an
// application callback asks to be called again: A (version, ciphers,
// session, extensions), B (certificate callback, suite, signature
// algorithm, status and ALPN callbacks), C (the SRP user); and the check
// for a client known to mishandle ECDHE-ECDSA suites.
#include <cstring>

#include "include/korvane/crypto_str.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/srvr_client_hello.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"

namespace {

// server_name first, then exactly these: supported groups P-256, P-384,
// P-521, uncompressed points only, and (TLS 1.2) five signature schemes.
constexpr unsigned char kFingerprint[] = {0x00, 0x0a, 0x00, 0x08, 0x00, 0x06, 0x00, 0x17, 0x00, 0x18, 0x00, 0x19,
                                          0x00, 0x0b, 0x00, 0x02, 0x01, 0x00, 0x00, 0x0d, 0x00, 0x0c, 0x00, 0x0a,
                                          0x05, 0x01, 0x04, 0x01, 0x02, 0x01, 0x04, 0x03, 0x02, 0x03};
// The first 18 bytes are the supported groups extension (12) and the point formats (6). The other
// 16 are the signature algorithms, which a client below TLS 1.2 doesn't send.
constexpr size_t kFingerprintBeforeTls12 = 18;
constexpr unsigned int kServerNameType = 0;

bool is_tls13(const SSL_CONNECTION *s) { return krvn::ssl::treat_as_tls13(s); }

int choose_suite_tls12(SSL_CONNECTION *s) {
  // The client's list is matched against this connection's own. A null result means no overlap and
  // ends the handshake, so stage_c and the extension writers can read new_cipher without a null
  // check.
  const SSL_CIPHER *c = ssl3_choose_cipher(s, s->peer_ciphers, SSL_get_ciphers(krvn::ssl::object_of(s)));
  if (c == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
    return 0;
  }
  s->s3.tmp.new_cipher = c;
  return 1;
}

int stage_b(SSL_CONNECTION *s) {
  // A new handshake negotiates here, and so does any TLS 1.3 one. A session resumed below TLS 1.3
  // keeps its suite and takes the else branch.
  if (s->hit == 0 || is_tls13(s)) {
    CERT *cert = s->cert;
    if (s->hit == 0 && cert->cert_cb != nullptr) {
      // Zero is an error, a negative result suspends the handshake, and a positive one goes on.
      // The callback may install certificates, so it has to run before the suite and signature
      // algorithm are picked.
      const int r = krvn_call(cert->cert_cb, s->user_ssl, cert->cert_cb_arg);
      if (r == 0) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_CERT_CB_ERROR);
        return KRVN_WORK_ERROR;
      }
      if (r < 0) {
        // rwstate tells the application what the handshake waits for. Stage B then restarts from
        // its top, so the callback is called again on re-entry.
        s->rwstate = SSL_X509_LOOKUP;
        return KRVN_WORK_MORE_B;
      }
      s->rwstate = SSL_NOTHING;
    }
    if (!is_tls13(s) && choose_suite_tls12(s) == 0) return KRVN_WORK_ERROR;
    if (s->hit == 0) {
      // Needs the outcome of the suite choice, and settles the certificate that the status
      // callback below works with.
      if (tls_choose_sigalg(s, 1) == 0) return KRVN_WORK_ERROR;
      if (s->not_resumable_session_cb != nullptr) {
        // The callback is told whether the key exchange is ephemeral (DHE or ECDHE), and a nonzero
        // answer bars the session from resumption.
        const int fs = (s->s3.tmp.new_cipher->algorithm_mkey & (SSL_kDHE | SSL_kECDHE)) != 0 ? 1 : 0;
        s->session->not_resumable = krvn_call(s->not_resumable_session_cb, s->user_ssl, fs) != 0 ? 1 : 0;
      }
      // A session that can't be resumed gets no ticket. tls_construct_stoc_session_ticket reads
      // the same flag.
      if (s->session->not_resumable != 0) s->ticket_expected = 0;
    }
  } else {
    s->s3.tmp.new_cipher = s->session->cipher;
  }
  // Runs for resumed sessions too, and must follow the certificate choice because it reads
  // s3.tmp.cert.
  if (tls_handle_status_request(s) == 0) return KRVN_WORK_ERROR;
  if (!is_tls13(s) && tls_handle_alpn(s) == 0) return KRVN_WORK_ERROR;
  return KRVN_WORK_DONE_CONTINUE;
}

int stage_c(SSL_CONNECTION *s) {
  krvn_srp_ctx &srp = s->srp_ctx;
  // Without an SRP suite or a username callback there is nothing to look up, and processing ends
  // successfully.
  if ((s->s3.tmp.new_cipher->algorithm_mkey & SSL_kSRP) == 0 || srp.TLS_ext_srp_username_callback == nullptr)
    return KRVN_WORK_DONE_STOP;
  if (srp.login == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_UNKNOWN_PSK_IDENTITY, SSL_R_PSK_IDENTITY_NOT_FOUND);
    return KRVN_WORK_ERROR;
  }
  int al = SSL_AD_UNRECOGNIZED_NAME;
  const int r = ssl_srp_server_param_with_username_intern(s, &al);
  // Suspends as stage B does, but resumes at C, so the certificate callback and suite choice
  // aren't repeated.
  if (r < 0) {
    s->rwstate = SSL_X509_LOOKUP;
    return KRVN_WORK_MORE_C;
  }
  if (r == SSL3_AL_FATAL) {
    KRVN_SSLFATAL(s, al,
                  al == SSL_AD_UNKNOWN_PSK_IDENTITY ? SSL_R_PSK_IDENTITY_NOT_FOUND : SSL_R_CLIENTHELLO_TLSEXT);
    return KRVN_WORK_ERROR;
  }
  return KRVN_WORK_DONE_STOP;
}

// The application's protocol, kept by a new session for its tickets.
int take_alpn_selection(SSL_CONNECTION *s, const unsigned char *selected, unsigned char selected_len) {
  // Drops an earlier selection first. On a failed copy the length is zeroed too, so pointer and
  // length stay in step.
  KRVN_free(s->s3.alpn_selected);
  s->s3.alpn_selected = static_cast<unsigned char *>(KRVN_memdup(selected, selected_len));
  if (s->s3.alpn_selected == nullptr) {
    s->s3.alpn_selected_len = 0;
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  s->s3.alpn_selected_len = selected_len;
  // ALPN displaces NPN: with this at 0, tls_construct_stoc_next_proto_neg sends nothing.
  s->s3.npn_seen = 0;
  SSL_SESSION *sess = s->session;
  // If the session already holds the same protocol, early data stays permitted and nothing needs
  // storing.
  if (sess->ext.alpn_selected != nullptr && sess->ext.alpn_selected_len == selected_len &&
      memcmp(sess->ext.alpn_selected, selected, selected_len) == 0)
    return 1;
  // Early data was written for the session's protocol.
  s->ext.early_data_ok = 0;
  // A resumed session keeps the protocol it was made with; just the connection records the new
  // one.
  if (s->hit != 0) return 1;
  if (sess->ext.alpn_selected != nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // A second copy, because connection and session each hold a buffer of their own.
  sess->ext.alpn_selected = static_cast<unsigned char *>(KRVN_memdup(selected, selected_len));
  if (sess->ext.alpn_selected == nullptr) {
    sess->ext.alpn_selected_len = 0;
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  sess->ext.alpn_selected_len = selected_len;
  return 1;
}

}  // namespace

namespace krvn::ssl {

void ssl_check_for_safari(SSL_CONNECTION *s, const CLIENTHELLO_MSG *hello) {
  // Reads through a copy of the cursor, leaving the hello's own extensions unread for later
  // parsing.
  PACKET tmppkt = hello->extensions;
  uint32_t type = 0;
  PACKET body;
  // Cleared before any parsing, so each early return leaves the client unmarked.
  s->s3.client_mishandles_ecdhe_ecdsa = 0;
  if (packet_get_net_2(&tmppkt, &type) == 0 || packet_get_length_prefixed_2(&tmppkt, &body) == 0 ||
      type != kServerNameType)
    return;
  const size_t len = s->client_version >= TLS1_2_VERSION ? sizeof kFingerprint : kFingerprintBeforeTls12;
  s->s3.client_mishandles_ecdhe_ecdsa = packet_equal(&tmppkt, kFingerprint, len) != 0 ? 1 : 0;
}

}  // namespace krvn::ssl

extern "C" {

// wst names the stage to enter, and a stage that completes falls into the next. Entering at A can
// run all three; entering at B after a suspended callback skips A, whose results are already
// stored in s.
int tls_post_process_client_hello(SSL_CONNECTION *s, int wst) {
  if (wst == KRVN_WORK_MORE_A) {
    const int r = tls_early_post_process_client_hello(s);
    if (r != 1) return r == 0 ? KRVN_WORK_ERROR : r;
    wst = KRVN_WORK_MORE_B;
  }
  if (wst == KRVN_WORK_MORE_B) {
    const int r = stage_b(s);
    if (r != KRVN_WORK_DONE_CONTINUE) return r;
    wst = KRVN_WORK_MORE_C;
  }
  if (wst == KRVN_WORK_MORE_C) return stage_c(s);
  return KRVN_WORK_DONE_STOP;
}

int tls_handle_status_request(SSL_CONNECTION *s) {
  // Reset first, because a stage B that was suspended and rerun must not see an older answer.
  s->ext.status_expected = 0;
  SSL_CTX *ctx = s->ssl.ctx;
  if (s->ext.status_type == TLSEXT_STATUSTYPE_NONE || ctx->ext.status_cb == nullptr || s->s3.tmp.cert == nullptr)
    return 1;
  // The callback staples the response of the certificate chosen.
  s->cert->key = s->s3.tmp.cert;
  const int r = krvn_call(ctx->ext.status_cb, s->user_ssl, ctx->ext.status_arg);
  switch (r) {
    case SSL_TLSEXT_ERR_NOACK:
      return 1;
    case SSL_TLSEXT_ERR_OK:
      // A callback that reports OK but leaves no response set still succeeds; the extension is
      // just not sent.
      if (s->ext.ocsp.resp != nullptr) s->ext.status_expected = 1;
      return 1;
    default:
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_CLIENTHELLO_TLSEXT);
      return 0;
  }
}

int tls_handle_alpn(SSL_CONNECTION *s) {
  SSL_CTX *ctx = s->ssl.ctx;
  if (ctx->alpn_select_cb != nullptr && s->s3.alpn_proposed != nullptr) {
    const unsigned char *selected = nullptr;
    unsigned char selected_len = 0;
    const int r = krvn_call(ctx->alpn_select_cb, s->user_ssl, &selected, &selected_len, s->s3.alpn_proposed,
                            static_cast<unsigned int>(s->s3.alpn_proposed_len), ctx->alpn_select_cb_arg);
    // The selection is copied at once, so the callback's buffer isn't needed after this call.
    if (r == SSL_TLSEXT_ERR_OK) return take_alpn_selection(s, selected, selected_len);
    if (r != SSL_TLSEXT_ERR_NOACK) {
      KRVN_SSLFATAL(s, SSL_AD_NO_APPLICATION_PROTOCOL, SSL_R_NO_APPLICATION_PROTOCOL);
      return 0;
    }
  }
  // Reached when no protocol was negotiated: no callback, no proposal, or a NOACK. Early data tied
  // to a session with a protocol can't be accepted then.
  if (s->session->ext.alpn_selected != nullptr) s->ext.early_data_ok = 0;
  return 1;
}

}  // extern "C"
