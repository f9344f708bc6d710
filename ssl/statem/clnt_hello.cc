// The ClientHello body: the first one, the one repeated after a DTLS
// HelloVerifyRequest or a TLS 1.3 HelloRetryRequest, and a renegotiation's.
// What a repeat must keep (random, legacy session id, session) is kept
// here; the extensions are the framework's.
#include <cstring>

#include "include/korvane/rand.h"
#include "include/korvane/sslerr.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::method_of;

bool is_dtls(const SSL_CONNECTION *s) { return krvn::ssl::method_is_dtls(method_of(s)); }

bool all_zero(const unsigned char *p, size_t n) {
  unsigned char acc = 0;
  for (size_t i = 0; i < n; ++i) acc |= p[i];
  return acc == 0;
}

// Step 2: the session offered. After a HelloRetryRequest the session stays
// whatever it is: the second ClientHello must offer what the first did.
bool choose_session(SSL_CONNECTION *s) {
  SSL_SESSION *sess = s->session;
  if (sess != nullptr && ssl_version_supported(s, sess->ssl_version, nullptr) != 0 &&
      SSL_SESSION_is_resumable(sess) != 0)
    return true;
  if (s->hello_retry_request != SSL_HRR_NONE) return true;
  return ssl_get_new_session(s, 0) != 0;
}

// Step 3: a DTLS repeat after HelloVerifyRequest keeps the random it has;
// a TLS ClientHello after HelloRetryRequest repeats it.
bool fill_random(SSL_CONNECTION *s) {
  unsigned char *p = s->s3.client_random;
  const bool fill = is_dtls(s) ? all_zero(p, SSL3_RANDOM_SIZE) : s->hello_retry_request == SSL_HRR_NONE;
  return !fill || ssl_fill_hello_random(s, 0, p, SSL3_RANDOM_SIZE, DOWNGRADE_NONE) > 0;
}

// Step 5: the legacy session id. A TLS 1.2 session offers its own id; a
// new or TLS 1.3 session offers either nothing or, for middlebox
// compatibility, 32 random bytes that a HelloRetryRequest's repeat sends
// again. Whatever may lead to TLS 1.3 is kept for the echo check.
bool write_session_id(SSL_CONNECTION *s, WPACKET *pkt) {
  const unsigned char *id = nullptr;
  size_t len = 0;
  if (s->new_session == 0 && s->session->ssl_version != TLS1_3_VERSION) {
    len = s->session->session_id_length;
    id = s->session->session_id;
    if (s->version == TLS1_3_VERSION) {
      s->tmp_session_id_len = len;
      if (len != 0) std::memcpy(s->tmp_session_id, id, len);
    }
  } else if (s->version == TLS1_3_VERSION && (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0) {
    len = sizeof s->tmp_session_id;
    s->tmp_session_id_len = len;
    id = s->tmp_session_id;
    if (s->hello_retry_request == SSL_HRR_NONE &&
        RAND_bytes_ex(s->ssl.ctx->libctx, s->tmp_session_id, len, 0) <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return false;
    }
  }
  if (wpacket_start_sub_packet_len(pkt, 1) == 0 || (len != 0 && wpacket_memcpy(pkt, id, len) == 0) ||
      wpacket_close(pkt) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

bool write_dtls_cookie(SSL_CONNECTION *s, WPACKET *pkt) {
  if (s->d1->cookie_len > sizeof s->d1->cookie ||
      wpacket_sub_memcpy(pkt, s->d1->cookie, s->d1->cookie_len, 1) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

// Step 8: configured methods only where TLS 1.3 cannot be negotiated,
// then always the null method.
bool write_compression(SSL_CONNECTION *s, WPACKET *pkt) {
  if (wpacket_start_sub_packet_len(pkt, 1) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  KORVANE_STACK_OF(SSL_COMP) *methods = s->ssl.ctx->comp_methods;
  if (ssl_allow_compression(s) != 0 && methods != nullptr && (is_dtls(s) || s->s3.tmp.max_ver < TLS1_3_VERSION)) {
    const int n = sk_SSL_COMP_num(methods);
    for (int i = 0; i < n; ++i) {
      if (wpacket_put_bytes(pkt, static_cast<uint64_t>(sk_SSL_COMP_value(methods, i)->id), 1) == 0) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
        return false;
      }
    }
  }
  if (wpacket_put_bytes(pkt, 0, 1) == 0 || wpacket_close(pkt) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

// Whether the suite's version range holds the highest version allowed now.
bool usable_at_max(const SSL_CONNECTION *s, const SSL_CIPHER *c) {
  const bool dtls = is_dtls(s);
  const int lo = dtls ? c->min_dtls : c->min_tls;
  const int hi = dtls ? c->max_dtls : c->max_tls;
  const int max = s->s3.tmp.max_ver;
  return ssl_version_cmp(s, hi, max) >= 0 && ssl_version_cmp(s, lo, max) <= 0;
}

bool put_scsv(SSL_CONNECTION *s, WPACKET *pkt, uint32_t id) {
  const SSL_CIPHER *c = ssl3_get_cipher_by_id(id);
  size_t len = 0;
  if (c == nullptr || method_of(s)->put_cipher_by_char(c, pkt, &len) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

constexpr uint32_t kRenegInfoScsv = 0x030000FFu;
constexpr uint32_t kFallbackScsv = 0x03005600u;

}  // namespace

extern "C" {

int ssl_cipher_list_to_bytes(SSL_CONNECTION *s, KORVANE_STACK_OF(SSL_CIPHER) *sk, WPACKET *pkt) {
  // Without the signalling suite the renegotiation_info extension speaks.
  const bool reneg_scsv = s->renegotiate == 0 && !is_dtls(s) &&
                          ssl_security(s, SSL_SECOP_VERSION, 0, TLS1_VERSION, nullptr) != 0 &&
                          s->min_proto_version <= TLS1_VERSION;
  const bool fallback_scsv = (s->mode & SSL_MODE_SEND_FALLBACK_SCSV) != 0;
  if (ssl_set_client_disabled(s) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_PROTOCOLS_AVAILABLE);
    return 0;
  }
  if (sk == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  size_t maxlen = 0xFFFE;
  if (reneg_scsv) maxlen -= 2;
  if (fallback_scsv) maxlen -= 2;
  size_t total = 0;
  bool maxverok = false;
  const int n = sk_SSL_CIPHER_num(sk);
  for (int i = 0; i < n && total < maxlen; ++i) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(sk, i);
    if (ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_SUPPORTED, 0) != 0) continue;
    size_t len = 0;
    if (method_of(s)->put_cipher_by_char(c, pkt, &len) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    if (!maxverok) maxverok = usable_at_max(s, c);
    total += len;
  }
  // Nothing written is nothing usable at the highest version either.
  if (total == 0 || !maxverok) {
    KRVN_SSLFATAL_DATA(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_CIPHERS_AVAILABLE,
                       "No ciphers enabled for max supported SSL/TLS version");
    return 0;
  }
  if (reneg_scsv && !put_scsv(s, pkt, kRenegInfoScsv)) return 0;
  if (fallback_scsv && !put_scsv(s, pkt, kFallbackScsv)) return 0;
  return 1;
}

int tls_construct_client_hello(SSL_CONNECTION *s, WPACKET *pkt) {
  const int reason = ssl_set_client_hello_version(s);
  if (reason != 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, reason);
    return KRVN_CONSTRUCT_ERROR;
  }
  if (!choose_session(s)) return KRVN_CONSTRUCT_ERROR;
  if (!fill_random(s)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_CONSTRUCT_ERROR;
  }
  if (wpacket_put_bytes(pkt, static_cast<uint64_t>(s->client_version), 2) == 0 ||
      wpacket_memcpy(pkt, s->s3.client_random, SSL3_RANDOM_SIZE) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_CONSTRUCT_ERROR;
  }
  if (!write_session_id(s, pkt)) return KRVN_CONSTRUCT_ERROR;
  if (is_dtls(s) && !write_dtls_cookie(s, pkt)) return KRVN_CONSTRUCT_ERROR;
  if (wpacket_start_sub_packet_len(pkt, 2) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_CONSTRUCT_ERROR;
  }
  if (ssl_cipher_list_to_bytes(s, SSL_get_ciphers(krvn::ssl::object_of(s)), pkt) == 0) return KRVN_CONSTRUCT_ERROR;
  if (wpacket_close(pkt) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_CONSTRUCT_ERROR;
  }
  if (!write_compression(s, pkt)) return KRVN_CONSTRUCT_ERROR;
  return tls_construct_extensions(s, pkt, EXT_CTX_CLIENT_HELLO, nullptr, 0) != 0 ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
}

}  // extern "C"
