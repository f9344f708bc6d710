// The client's side of the TLS 1.2-era extensions that carry no list of
// the client's own choices to negotiate: renegotiation_info, server_name,
// max_fragment_length, SRP, encrypt_then_mac, signed_certificate_timestamp,
// extended_master_secret, post_handshake_auth and the two certificate-type
// extensions. Each constructor decides whether the ClientHello carries its
// extension; each parser checks the server's answer against what was sent.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/crypto_str.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr uint64_t kOpNoEncryptThenMac = uint64_t{1} << 19;
constexpr uint64_t kOpNoExtendedMasterSecret = uint64_t{1} << 0;
// suites whose record protection takes no separate MAC step
constexpr uint32_t kNoEtmEncryption = SSL_RC4 | SSL_eGOST2814789CNT | SSL_eGOST2814789CNT12 | SSL_MAGMA | SSL_KUZNYECHIK;
constexpr unsigned int kHostNameType = 0;

bool renegotiating(const SSL_CONNECTION *s) { return s->renegotiate != 0; }

// The type, then the body written by body() behind a 2-byte length.
template <class F>
EXT_RETURN write_extension(SSL_CONNECTION *s, WPACKET *pkt, unsigned int type, F body) {
  if (!wpacket_put_bytes(pkt, type, 2) || !wpacket_start_sub_packet_len(pkt, 2) || !body() || !wpacket_close(pkt)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_FAIL;
  }
  return EXTRET_SENT;
}

EXT_RETURN write_empty(SSL_CONNECTION *s, WPACKET *pkt, unsigned int type) {
  return write_extension(s, pkt, type, [] { return 1; });
}

// A certificate-type preference list, offered with a 1-byte length.
EXT_RETURN construct_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int type, const unsigned char *list,
                               size_t list_len, int &sent_state) {
  sent_state = KRVN_CERT_TYPE_CTOS_NONE;
  if (list == nullptr) return EXTRET_NOT_SENT;
  EXT_RETURN ret = write_extension(s, pkt, type, [&] { return wpacket_sub_memcpy(pkt, list, list_len, 1); });
  if (ret == EXTRET_SENT) sent_state = KRVN_CERT_TYPE_CTOS_GOOD;
  return ret;
}

// The server's one certificate type, which must be among those offered.
int parse_cert_type(SSL_CONNECTION *s, PACKET *pkt, const unsigned char *list, size_t list_len, int sent_state,
                    unsigned char &agreed) {
  uint32_t type = 0;
  if (packet_remaining(pkt) != 1 || sent_state != KRVN_CERT_TYPE_CTOS_GOOD || list == nullptr ||
      !packet_get_1(pkt, &type)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (memchr(list, static_cast<int>(type), list_len) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_VALUE);
    return 0;
  }
  agreed = static_cast<unsigned char>(type);
  return 1;
}

}  // namespace

extern "C" {

EXT_RETURN tls_construct_ctos_renegotiate(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if (!renegotiating(s)) {
    int min_version = 0, max_version = 0;
    const int reason = ssl_get_min_max_version(s, &min_version, &max_version, nullptr);
    if (reason != 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, reason);
      return EXTRET_FAIL;
    }
    // A first ClientHello that may be TLS 1.0 signals with the suite
    // instead; TLS 1.3 has no renegotiation.
    if (!krvn::ssl::is_dtls_connection(s) &&
        (min_version >= TLS1_3_VERSION ||
         (ssl_security(s, SSL_SECOP_VERSION, 0, TLS1_VERSION, nullptr) && min_version <= TLS1_VERSION)))
      return EXTRET_NOT_SENT;
    return write_extension(s, pkt, TLSEXT_TYPE_renegotiate, [&] { return wpacket_put_bytes(pkt, 0, 1); });
  }
  return write_extension(s, pkt, TLSEXT_TYPE_renegotiate, [&] {
    return wpacket_sub_memcpy(pkt, s->s3.previous_client_finished, s->s3.previous_client_finished_len, 1);
  });
}

int tls_parse_stoc_renegotiate(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  const size_t expected_client = s->s3.previous_client_finished_len;
  const size_t expected_server = s->s3.previous_server_finished_len;
  if ((expected_client == 0) != (expected_server == 0)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  uint32_t ilen = 0;
  if (!packet_get_1(pkt, &ilen) || packet_remaining(pkt) != ilen) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_RENEGOTIATION_ENCODING_ERR);
    return 0;
  }
  const unsigned char *data = packet_data(pkt);
  if (ilen != expected_client + expected_server ||
      memcmp(data, s->s3.previous_client_finished, expected_client) != 0 ||
      memcmp(data + expected_client, s->s3.previous_server_finished, expected_server) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_RENEGOTIATION_MISMATCH);
    return 0;
  }
  s->s3.send_connection_binding = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_server_name(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const char *host = s->ext.hostname;
  if (host == nullptr) return EXTRET_NOT_SENT;
  return write_extension(s, pkt, TLSEXT_TYPE_server_name, [&] {
    return wpacket_start_sub_packet_len(pkt, 2) && wpacket_put_bytes(pkt, kHostNameType, 1) &&
           wpacket_sub_memcpy(pkt, host, strlen(host), 2) && wpacket_close(pkt);
  });
}

int tls_parse_stoc_server_name(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  if (s->ext.hostname == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (packet_remaining(pkt) > 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (!s->hit) {
    if (s->session->ext.hostname != nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    s->session->ext.hostname = KRVN_strdup(s->ext.hostname);
    if (s->session->ext.hostname == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  }
  return 1;
}

EXT_RETURN tls_construct_ctos_maxfragmentlen(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const uint8_t code = s->ext.max_fragment_len_mode;
  if (code == 0) return EXTRET_NOT_SENT;
  return write_extension(s, pkt, TLSEXT_TYPE_max_fragment_length, [&] { return wpacket_put_bytes(pkt, code, 1); });
}

int tls_parse_stoc_maxfragmentlen(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  uint32_t value = 0;
  if (!packet_get_1(pkt, &value) || packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (value < 1 || value > 4 || value != s->ext.max_fragment_len_mode) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH);
    return 0;
  }
  s->session->ext.max_fragment_len_mode = static_cast<uint8_t>(value);
  return 1;
}

EXT_RETURN tls_construct_ctos_srp(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const char *login = s->srp_ctx.login;
  if (login == nullptr) return EXTRET_NOT_SENT;
  const size_t len = strlen(login);
  // an empty login cannot be sent: the extension's name is at least a byte
  return write_extension(s, pkt, TLSEXT_TYPE_srp, [&] {
    return len != 0 && wpacket_start_sub_packet_len(pkt, 1) && wpacket_memcpy(pkt, login, len) && wpacket_close(pkt);
  });
}

EXT_RETURN tls_construct_ctos_etm(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if ((s->options & kOpNoEncryptThenMac) != 0) return EXTRET_NOT_SENT;
  return write_empty(s, pkt, TLSEXT_TYPE_encrypt_then_mac);
}

int tls_parse_stoc_etm(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  if ((s->options & kOpNoEncryptThenMac) != 0) return 1;
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  if ((c->algorithm_mac & SSL_AEAD) == 0 && (c->algorithm_enc & kNoEtmEncryption) == 0) s->use_etm = 1;
  return 1;
}

EXT_RETURN tls_construct_ctos_sct(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *x, size_t) {
  if (s->ct_validation_callback == nullptr || x != nullptr) return EXTRET_NOT_SENT;
  return write_empty(s, pkt, TLSEXT_TYPE_signed_certificate_timestamp);
}

int tls_parse_stoc_sct(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  if (context == EXT_CTX_TLS1_3_CERTIFICATE_REQUEST) return 1;
  if (s->ct_validation_callback != nullptr) {
    const size_t size = packet_remaining(pkt);
    KRVN_free(s->ext_scts);
    s->ext_scts = nullptr;
    s->ext_scts_len = 0;
    // An empty list is a list: it stays empty, with nothing to copy.
    if (size > 0) {
      s->ext_scts = static_cast<unsigned char *>(KRVN_malloc(size));
      if (s->ext_scts == nullptr || !packet_copy_bytes(pkt, s->ext_scts, size)) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
        return 0;
      }
      s->ext_scts_len = static_cast<uint16_t>(size);
    }
    return 1;
  }
  const ENDPOINT role = context == EXT_CTX_TLS1_2_SERVER_HELLO ? EXT_ROLE_CLIENT : EXT_ROLE_BOTH;
  if (custom_ext_find(&s->cert->custext, role, TLSEXT_TYPE_signed_certificate_timestamp, nullptr) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_EXTENSION, SSL_R_BAD_EXTENSION);
    return 0;
  }
  return custom_ext_parse(s, context, TLSEXT_TYPE_signed_certificate_timestamp, packet_data(pkt),
                          packet_remaining(pkt), x, chainidx);
}

EXT_RETURN tls_construct_ctos_ems(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if ((s->options & kOpNoExtendedMasterSecret) != 0) return EXTRET_NOT_SENT;
  return write_empty(s, pkt, TLSEXT_TYPE_extended_master_secret);
}

int tls_parse_stoc_ems(SSL_CONNECTION *s, PACKET *, unsigned int, X509 *, size_t) {
  if ((s->options & kOpNoExtendedMasterSecret) != 0) return 1;
  s->s3.flags |= TLS1_FLAGS_RECEIVED_EXTMS;
  if (!s->hit) s->session->flags |= SSL_SESS_FLAG_EXTMS;
  return 1;
}

EXT_RETURN tls_construct_ctos_post_handshake_auth(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if (!s->pha_enabled) return EXTRET_NOT_SENT;
  EXT_RETURN ret = write_empty(s, pkt, TLSEXT_TYPE_post_handshake_auth);
  if (ret == EXTRET_SENT) s->post_handshake_auth = SSL_PHA_EXT_SENT;
  return ret;
}

EXT_RETURN tls_construct_ctos_client_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  return construct_cert_type(s, pkt, TLSEXT_TYPE_client_cert_type, s->client_cert_type, s->client_cert_type_len,
                             s->ext.client_cert_type_ctos);
}

EXT_RETURN tls_construct_ctos_server_cert_type(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  return construct_cert_type(s, pkt, TLSEXT_TYPE_server_cert_type, s->server_cert_type, s->server_cert_type_len,
                             s->ext.server_cert_type_ctos);
}

int tls_parse_stoc_client_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  return parse_cert_type(s, pkt, s->client_cert_type, s->client_cert_type_len, s->ext.client_cert_type_ctos,
                         s->negotiated_client_cert_type);
}

int tls_parse_stoc_server_cert_type(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  return parse_cert_type(s, pkt, s->server_cert_type, s->server_cert_type_len, s->ext.server_cert_type_ctos,
                         s->negotiated_server_cert_type);
}

}  // extern "C"
