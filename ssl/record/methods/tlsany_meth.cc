// The record functions of a layer whose version is not negotiated yet:
// no keys, no protection, a version that is set once, and a header check
// that tells a TLS peer from an old hello, an HTTP client or a proxy
// request on a TLS port.
#include <cstring>

#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "ssl/record/methods/recmethod_local.h"

namespace {

constexpr int kTlsMajor = SSL3_VERSION >> 8;
// The shortest version-2 ClientHello body worth parsing.
constexpr size_t kMinSslv2Length = 9;

bool starts_with(const unsigned char *p, const char *text) { return std::memcmp(p, text, std::strlen(text)) == 0; }

// The peer is not speaking TLS at all: a named refusal and no alert, since
// the peer could not read one.
int refuse_non_tls(TLS_RECORD_LAYER *rl) {
  const unsigned char *p = rl->packet;
  if (starts_with(p, "GET ") || starts_with(p, "POST ") || starts_with(p, "HEAD ") || starts_with(p, "PUT "))
    return KRVN_RLAYERfatal(rl, -1, SSL_R_HTTP_REQUEST), 0;
  if (starts_with(p, "CONNE")) return KRVN_RLAYERfatal(rl, -1, SSL_R_HTTPS_PROXY_REQUEST), 0;
  return KRVN_RLAYERfatal(rl, -1, SSL_R_WRONG_VERSION_NUMBER), 0;
}

int set_version_once(TLS_RECORD_LAYER *rl, int version, int any) {
  if (rl->version != any) return rl->version == version ? 1 : 0;
  rl->version = version;
  return 1;
}

}  // namespace

extern "C" {

int tls_any_set_crypto_state(TLS_RECORD_LAYER *, int level, unsigned char *, size_t, unsigned char *, size_t,
                             unsigned char *, size_t, const EVP_CIPHER *, size_t, int, const EVP_MD *,
                             COMP_METHOD *) {
  if (level != KRVN_RECORD_PROTECTION_LEVEL_NONE)
    return ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR), KRVN_RECORD_RETURN_FATAL;
  return KRVN_RECORD_RETURN_SUCCESS;
}

int tls_any_cipher(TLS_RECORD_LAYER *, TLS_RL_RECORD *, size_t, int, RECORD_MAC_BUF *, size_t) { return 1; }

int tls_any_prepare_for_encryption(TLS_RECORD_LAYER *, size_t, WPACKET *, TLS_RL_RECORD *) { return 1; }

int tls_any_set_protocol_version(TLS_RECORD_LAYER *rl, int version) {
  return set_version_once(rl, version, TLS_ANY_VERSION);
}

int dtls_any_set_protocol_version(TLS_RECORD_LAYER *rl, int version) {
  return set_version_once(rl, version, DTLS_ANY_VERSION);
}

int tls_validate_record_header(TLS_RECORD_LAYER *rl, TLS_RL_RECORD *rec) {
  if (rec->rec_version == KRVN_RECORD_SSLV2_VERSION) {
    if (rl->version != TLS_ANY_VERSION) return KRVN_RLAYERfatal(rl, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), 0;
    if (rec->length < kMinSslv2Length) return KRVN_RLAYERfatal(rl, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT), 0;
  } else if (rl->version == TLS_ANY_VERSION) {
    if ((rec->rec_version >> 8) != kTlsMajor) {
      if (rl->is_first_record) return refuse_non_tls(rl);
      return KRVN_RLAYERfatal(rl, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_VERSION_NUMBER), 0;
    }
  } else if (rl->version != TLS1_3_VERSION && rec->rec_version != rl->version) {
    if ((rl->version >> 8) == (rec->rec_version >> 8)) {
      // The peer reporting an error in its own version gets no alert back.
      if (rec->type == KRVN_RT_ALERT) return KRVN_RLAYERfatal(rl, -1, SSL_R_WRONG_VERSION_NUMBER), 0;
      // The alert goes out in the peer's version, so the peer can read it.
      rl->version = rec->rec_version;
    }
    return KRVN_RLAYERfatal(rl, SSL_AD_PROTOCOL_VERSION, SSL_R_WRONG_VERSION_NUMBER), 0;
  }
  if (rec->length > KRVN_MAX_PLAIN_LENGTH)
    return KRVN_RLAYERfatal(rl, KRVN_RL_AD_RECORD_OVERFLOW, SSL_R_DATA_LENGTH_TOO_LONG), 0;
  return 1;
}

}  // extern "C"
