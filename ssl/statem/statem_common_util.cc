// Small calls both roles' handshake code shares: the bytes a key exchange
// signs, the alert a failed certificate verification sends, whether record
// compression may be used, and whether a group is in a list.
#include <cstring>

#include "include/korvane/crypto.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_common.h"
#include "ssl/t1_groups.h"

namespace {

struct ErrAlert {
  int x509err;
  int alert;
};

// The verification errors with an alert of their own; every other error
// is certificate_unknown.
constexpr ErrAlert kX509ErrAlerts[] = {
    {50, SSL_AD_HANDSHAKE_FAILURE},         // application verification failure
    {67, SSL_AD_BAD_CERTIFICATE},           // CA key too weak
    {94, SSL_AD_BAD_CERTIFICATE},           // explicit EC parameters
    {68, SSL_AD_BAD_CERTIFICATE},           // CA digest too weak
    {22, SSL_AD_UNKNOWN_CA},                // chain too long
    {10, SSL_AD_CERTIFICATE_EXPIRED},       // certificate expired
    {9, SSL_AD_BAD_CERTIFICATE},            // certificate not yet valid
    {28, SSL_AD_BAD_CERTIFICATE},           // certificate rejected
    {23, SSL_AD_CERTIFICATE_REVOKED},       // certificate revoked
    {7, SSL_AD_DECRYPT_ERROR},              // certificate signature failure
    {27, SSL_AD_BAD_CERTIFICATE},           // certificate not trusted
    {12, SSL_AD_CERTIFICATE_EXPIRED},       // CRL expired
    {11, SSL_AD_BAD_CERTIFICATE},           // CRL not yet valid
    {8, SSL_AD_DECRYPT_ERROR},              // CRL signature failure
    {65, SSL_AD_BAD_CERTIFICATE},           // no matching DANE record
    {18, SSL_AD_UNKNOWN_CA},                // self-signed certificate
    {66, SSL_AD_BAD_CERTIFICATE},           // end-entity key too weak
    {63, SSL_AD_BAD_CERTIFICATE},           // email mismatch
    {14, SSL_AD_BAD_CERTIFICATE},           // bad notAfter
    {13, SSL_AD_BAD_CERTIFICATE},           // bad notBefore
    {15, SSL_AD_BAD_CERTIFICATE},           // bad CRL lastUpdate
    {16, SSL_AD_BAD_CERTIFICATE},           // bad CRL nextUpdate
    {62, SSL_AD_BAD_CERTIFICATE},           // host name mismatch
    {79, SSL_AD_UNKNOWN_CA},                // invalid CA certificate
    {69, SSL_AD_INTERNAL_ERROR},            // invalid verification context
    {26, SSL_AD_UNSUPPORTED_CERTIFICATE},   // unsuitable purpose
    {64, SSL_AD_BAD_CERTIFICATE},           // IP address mismatch
    {17, SSL_AD_INTERNAL_ERROR},            // out of memory
    {25, SSL_AD_UNKNOWN_CA},                // path length exceeded
    {19, SSL_AD_UNKNOWN_CA},                // self-signed in chain
    {70, SSL_AD_INTERNAL_ERROR},            // issuer lookup error
    {6, SSL_AD_BAD_CERTIFICATE},            // issuer key undecodable
    {4, SSL_AD_BAD_CERTIFICATE},            // certificate signature undecryptable
    {5, SSL_AD_BAD_CERTIFICATE},            // CRL signature undecryptable
    {3, SSL_AD_UNKNOWN_CA},                 // no CRL
    {33, SSL_AD_UNKNOWN_CA},                // no CRL issuer
    {2, SSL_AD_UNKNOWN_CA},                 // no issuer
    {20, SSL_AD_UNKNOWN_CA},                // no local issuer
    {21, SSL_AD_UNKNOWN_CA},                // first certificate unverifiable
    {1, SSL_AD_INTERNAL_ERROR},             // unspecified
};

}  // namespace

extern "C" {

size_t construct_key_exchange_tbs(SSL_CONNECTION *s, unsigned char **ptbs, const void *param, size_t paramlen) {
  const size_t tbslen = 2 * SSL3_RANDOM_SIZE + paramlen;
  auto *tbs = static_cast<unsigned char *>(KRVN_malloc(tbslen));
  if (tbs == nullptr) return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB), 0;
  memcpy(tbs, s->s3.client_random, SSL3_RANDOM_SIZE);
  memcpy(tbs + SSL3_RANDOM_SIZE, s->s3.server_random, SSL3_RANDOM_SIZE);
  if (paramlen != 0) memcpy(tbs + 2 * SSL3_RANDOM_SIZE, param, paramlen);
  *ptbs = tbs;
  return tbslen;
}

int ssl_x509err2alert(int x509err) {
  for (const ErrAlert &row : kX509ErrAlerts)
    if (row.x509err == x509err) return row.alert;
  return SSL_AD_CERTIFICATE_UNKNOWN;
}

int ssl_allow_compression(SSL_CONNECTION *s) {
  if ((s->options & SSL_OP_NO_COMPRESSION) != 0) return 0;
  return ssl_security(s, SSL_SECOP_COMPRESSION, 0, 0, nullptr);
}

int check_in_list(SSL_CONNECTION *s, uint16_t group_id, const uint16_t *groups, size_t num_groups, int checkallow) {
  if (groups == nullptr || num_groups == 0) return 0;
  for (size_t i = 0; i < num_groups; i++) {
    if (groups[i] != group_id) continue;
    if (checkallow == 0 || tls_group_allowed(s, group_id, SSL_SECOP_CURVE_CHECK) != 0) return 1;
  }
  return 0;
}

}  // extern "C"
