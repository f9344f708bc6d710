// The opening and closing steps of a handshake, and the two rewrites of
// the TLS 1.3 transcript: the synthetic message_hash that stands for the
// first ClientHello after a HelloRetryRequest, and the digest kept for
// post-handshake authentication.
#include <cstring>

#include "include/internal/buf_mem.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/evp.h"
#include "runtime/runtime.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::count_up;
using krvn::ssl::first_handshake;
using krvn::ssl::is_dtls_connection;
using krvn::ssl::treat_as_tls13;

// The MD5+SHA-1 row of a context's digests.
constexpr int kMd5Sha1Idx = 9;

int digest_failed(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// Versions up to TLS 1.1 (DTLS 1.0) sign and finish with MD5+SHA-1.
bool needs_md5_sha1(const SSL_CONNECTION *s, int version) {
  // The comparison is by age, not by raw number: DTLS 1.2 (0xFEFD) is numerically below DTLS 1.0
  // (0xFEFF), yet compares as newer and so gives false here.
  return ssl_version_cmp(s, version, is_dtls_connection(s) ? DTLS1_VERSION : TLS1_1_VERSION) <= 0;
}

// Without MD5+SHA-1 the range starts at (D)TLS 1.2. 1, or 0 after a fatal
// error.
int fit_range_to_digests(SSL_CONNECTION *s, int ver_min, int ver_max) {
  if (s->ssl.ctx->ssl_digest_methods[kMd5Sha1Idx] != nullptr) return 1;
  // When even the highest version needs the digest, no usable version is left and raising the
  // minimum could not help.
  if (needs_md5_sha1(s, ver_max)) {
    KRVN_SSLFATAL_DATA(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SUITABLE_DIGEST_ALGORITHM,
                       "The max supported SSL/TLS version needs the MD5-SHA1 digest but it is not available in the "
                       "loaded providers. Use (D)TLSv1.2 or above, or load different providers");
    return 0;
  }
  const int tls12 = is_dtls_connection(s) ? DTLS1_2_VERSION : TLS1_2_VERSION;
  // A minimum already at (D)TLS 1.2 or above compares as 0 or 1 and stays as it is. The raise goes
  // into the connection's own settings, not into ver_min, which the caller does not read again;
  // ver_max still holds afterwards.
  if (ssl_version_cmp(s, ver_min, tls12) < 0 &&
      krvn_ctrl_internal(&s->ssl, krvn::ssl::ctrl::SET_MIN_PROTO_VERSION, tls12, nullptr, 0) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

// Tests the highest version only, against the suite's inclusive range. A suite whose range ends at
// TLS 1.2 fails when ver_max is TLS 1.3, even if TLS 1.2 is enabled too.
bool cipher_fits_version(const SSL_CONNECTION *s, const SSL_CIPHER *c, int ver_max) {
  const bool dtls = is_dtls_connection(s);
  const int lo = dtls ? c->min_dtls : c->min_tls;
  const int hi = dtls ? c->max_dtls : c->max_tls;
  return ssl_version_cmp(s, ver_max, lo) >= 0 && ssl_version_cmp(s, ver_max, hi) <= 0;
}

// Refuses to start unless at least one enabled suite works at ver_max; suites usable only at lower
// versions do not count. The search ends at the first match, and the statistics are touched only
// after it succeeds.
int setup_server(SSL_CONNECTION *s, int ver_max) {
  KORVANE_STACK_OF(SSL_CIPHER) *ciphers = SSL_get_ciphers(&s->ssl);
  bool any = false;
  for (int i = 0; !any && i < sk_SSL_CIPHER_num(ciphers); i++)
    any = cipher_fits_version(s, sk_SSL_CIPHER_value(ciphers, i), ver_max);
  if (!any) {
    KRVN_SSLFATAL_DATA(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_CIPHERS_AVAILABLE,
                       "No ciphers enabled for max supported SSL/TLS version");
    return 0;
  }
  if (first_handshake(s)) {
    count_up(s->session_ctx->stats.sess_accept);
  } else {
    count_up(s->ssl.ctx->stats.sess_accept_renegotiate);
    s->s3.tmp.cert_request = 0;
  }
  return 1;
}

void setup_client(SSL_CONNECTION *s) {
  if (first_handshake(s))
    count_up(s->session_ctx->stats.sess_connect);
  else
    count_up(s->session_ctx->stats.sess_connect_renegotiate);
  memset(s->s3.client_random, 0, sizeof s->s3.client_random);
  // A value left from an earlier handshake would make clean_up_handshake count a resumption that
  // did not happen.
  s->hit = 0;
  s->s3.tmp.cert_req = 0;
  if (is_dtls_connection(s)) s->statem.use_timer = 1;
}

// What a real handshake (not only a HelloRequest or a post-handshake
// exchange) leaves to be done at its end.
void clean_up_handshake(SSL_CONNECTION *s) {
  s->renegotiate = 0;
  s->new_session = 0;
  s->statem.cleanuphand = 0;
  s->ticket_expected = 0;
  ssl3_cleanup_key_block(s);
  SSL_CTX *ctx = s->ssl.ctx;
  if (s->server != 0) {
    if (!treat_as_tls13(s)) ssl_update_cache(s, SSL_SESS_CACHE_MODE_SERVER);
    count_up(ctx->stats.sess_accept_good);
    s->handshake_func = krvn_statem_accept;
  } else {
    if (treat_as_tls13(s)) {
      // A TLS 1.3 session is cached when its ticket comes, not now.
      if ((s->session_ctx->session_cache_mode & SSL_SESS_CACHE_CLIENT) != 0)
        SSL_CTX_remove_session(s->session_ctx, s->session);
    } else {
      ssl_update_cache(s, SSL_SESS_CACHE_MODE_CLIENT);
    }
    if (s->hit != 0) count_up(ctx->stats.sess_hit);
    count_up(ctx->stats.sess_connect_good);
    s->handshake_func = krvn_statem_connect;
  }
  // DTLS numbers the messages of each handshake from 0, so both directions restart here, and
  // messages still buffered under the old numbers are dropped lest they be matched to the next
  // handshake.
  if (is_dtls_connection(s)) {
    s->d1->handshake_read_seq = 0;
    s->d1->handshake_write_seq = 0;
    s->d1->next_handshake_write_seq = 0;
    dtls1_clear_received_buffer(s);
  }
}

}  // namespace

extern "C" {

int create_synthetic_message_hash(SSL_CONNECTION *s, const unsigned char *hashval, size_t hashlen,
                                  const unsigned char *hrr, size_t hrrlen) {
  unsigned char own[EVP_MAX_MD_SIZE];
  if (hashval == nullptr) {
    // The current hash has to be taken before ssl3_init_finished_mac below discards the transcript
    // it comes from.
    if (ssl3_digest_cached_records(s, 0) == 0 || ssl_handshake_hash(s, own, sizeof own, &hashlen) == 0) return 0;
    hashval = own;
  }
  if (ssl3_init_finished_mac(s) == 0) return 0;
  // The 24-bit length has only its low byte filled, so hashlen must stay below 256; a SHA-256 hash
  // gives the length bytes 0, 0, 32.
  const unsigned char header[SSL3_HM_HEADER_LENGTH] = {SSL3_MT_MESSAGE_HASH, 0, 0, static_cast<unsigned char>(hashlen)};
  if (ssl3_finish_mac(s, header, sizeof header) == 0 || ssl3_finish_mac(s, hashval, hashlen) == 0) return 0;
  // A server that met a valid cookie puts back the HelloRetryRequest it
  // sent, then the ClientHello in hand.
  if (hrr != nullptr &&
      (ssl3_finish_mac(s, hrr, hrrlen) == 0 ||
       ssl3_finish_mac(s, reinterpret_cast<const unsigned char *>(s->init_buf->data),
                       s->message_size + SSL3_HM_HEADER_LENGTH) == 0))
    return 0;
  return 1;
}

size_t handshake_md_size(SSL_CONNECTION *s, const EVP_MD **md) {
  *md = ssl_handshake_md(s);
  // The size is kept signed until it has been checked: a negative error result cast straight to
  // size_t would become a huge length.
  const int size = *md != nullptr ? EVP_MD_get_size(*md) : 0;
  if (size <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return static_cast<size_t>(size);
}

int tls13_save_handshake_digest_for_pha(SSL_CONNECTION *s) {
  // The first saved digest stays: later calls succeed without replacing it, so each restore
  // returns to the same point in the transcript.
  if (s->pha_dgst != nullptr) return 1;
  if (ssl3_digest_cached_records(s, 1) == 0) return 0;
  s->pha_dgst = EVP_MD_CTX_new();
  if (s->pha_dgst == nullptr) return digest_failed(s);
  if (EVP_MD_CTX_copy_ex(s->pha_dgst, s->s3.handshake_dgst) == 0) {
    // The pointer must not stay set after a failed copy, or the next call would take the
    // incomplete context for a saved digest.
    EVP_MD_CTX_free(s->pha_dgst);
    s->pha_dgst = nullptr;
    return digest_failed(s);
  }
  return 1;
}

// Copies the saved digest over the running one and keeps the saved one, so it can be restored
// again for a further exchange. Calling this before a successful save is a fatal error.
int tls13_restore_handshake_digest_for_pha(SSL_CONNECTION *s) {
  if (s->pha_dgst == nullptr || EVP_MD_CTX_copy_ex(s->s3.handshake_dgst, s->pha_dgst) == 0)
    return digest_failed(s);
  return 1;
}

int tls_setup_handshake(SSL_CONNECTION *s) {
  if (ssl3_init_finished_mac(s) == 0) return 0;
  memset(s->ext.extflags, 0, sizeof s->ext.extflags);
  int ver_min = 0, ver_max = 0;
  const int reason = ssl_get_min_max_version(s, &ver_min, &ver_max, nullptr);
  if (reason != 0) {
    KRVN_SSLFATAL(s, SSL_AD_PROTOCOL_VERSION, reason);
    return 0;
  }
  // Runs before the role's own setup, so that a connection left without a usable version fails
  // before it is counted in the statistics.
  if (fit_range_to_digests(s, ver_min, ver_max) == 0) return 0;
  if (s->server != 0) return setup_server(s, ver_max);
  setup_client(s);
  return 1;
}

int tls_finish_handshake(SSL_CONNECTION *s, int, int clearbufs, int stop) {
  // Read before clean_up_handshake clears the flag, because the callback test further down needs
  // it again.
  const bool cleanuphand = s->statem.cleanuphand != 0;
  if (clearbufs != 0) {
    if (!is_dtls_connection(s)) {
      krvn_buf_mem_free_used(s->init_buf);
      s->init_buf = nullptr;
    }
    if (ssl_free_wbio_buffer(s) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return KRVN_WORK_ERROR;
    }
    // tls_get_message_header takes init_num as the count of header bytes already held, so a
    // leftover count would make it skip part of the next header.
    s->init_num = 0;
  }
  if (treat_as_tls13(s) && s->server == 0 && s->post_handshake_auth == SSL_PHA_REQUESTED)
    s->post_handshake_auth = SSL_PHA_EXT_SENT;
  if (cleanuphand) clean_up_handshake(s);
  const krvn_ssl_info_cb cb = krvn::ssl::info_callback_of(s);
  // Cleared before the callback runs, so that a callback asking about the state finds the
  // handshake over; with stop 0 it is set again afterwards.
  krvn_statem_set_in_init(s, 0);
  // In TLS 1.3 this function also ends exchanges after the handshake; with cleanuphand clear and
  // both Finished lengths recorded, those are not reported as another completed handshake.
  if (cb != nullptr && (cleanuphand || !treat_as_tls13(s) || first_handshake(s)))
    krvn_call(cb, static_cast<const SSL *>(s->user_ssl), KRVN_CB_HANDSHAKE_DONE, 1);
  if (stop == 0) {
    krvn_statem_set_in_init(s, 1);
    return KRVN_WORK_DONE_CONTINUE;
  }
  return KRVN_WORK_DONE_STOP;
}

}  // extern "C"
