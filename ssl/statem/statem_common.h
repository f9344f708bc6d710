// The handshake messages both roles send and receive (ChangeCipherSpec,
// Finished, KeyUpdate, CertificateVerify) and the small calls both roles
// share: the data a key exchange signs, the alert a certificate
// verification error maps to, whether compression may be used, and whether
// a group is in a list.
#ifndef QUORIX_SSL_STATEM_STATEM_COMMON_H
#define QUORIX_SSL_STATEM_STATEM_COMMON_H

#include <cstddef>
#include <cstdint>

#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem.h"

// The TLS 1.3 CertificateVerify's signed data before the hash: 64 spaces
// and the 34-byte context string with its zero byte.
constexpr size_t TLS13_TBS_START_SIZE = 64;
constexpr size_t TLS13_TBS_PREAMBLE_SIZE = TLS13_TBS_START_SIZE + 33 + 1;

// The version's handshake carries signature schemes (TLS 1.2, 1.3, DTLS 1.2).
inline bool uses_sigalgs(const SSL_CONNECTION *s) {
  return (krvn::ssl::method_of(s)->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0;
}

extern "C" {

// --- ChangeCipherSpec, Finished, KeyUpdate (statem_common.cc) ---
int tls_construct_change_cipher_spec(SSL_CONNECTION *s, WPACKET *pkt);
int tls_process_change_cipher_spec(SSL_CONNECTION *s, PACKET *pkt);
int tls_construct_finished(SSL_CONNECTION *s, WPACKET *pkt);
int tls_process_finished(SSL_CONNECTION *s, PACKET *pkt);
int tls_construct_key_update(SSL_CONNECTION *s, WPACKET *pkt);
int tls_process_key_update(SSL_CONNECTION *s, PACKET *pkt);

// --- CertificateVerify (statem_common_cv.cc) ---
// The data signed or checked: TLS 1.3 builds it in tls13tbs (at least
// TLS13_TBS_PREAMBLE_SIZE + 64 bytes); earlier versions point into the
// handshake buffer. 1, or 0 after a fatal error.
int get_cert_verify_tbs_data(SSL_CONNECTION *s, unsigned char *tls13tbs, void **hdata, size_t *hdatalen);
int tls_construct_cert_verify(SSL_CONNECTION *s, WPACKET *pkt);
int tls_process_cert_verify(SSL_CONNECTION *s, PACKET *pkt);

// --- Shared small calls (statem_common_util.cc) ---
// Both randoms and the parameters in a new block (*ptbs, the caller frees
// it); its length, or 0 after a fatal error.
size_t construct_key_exchange_tbs(SSL_CONNECTION *s, unsigned char **ptbs, const void *param, size_t paramlen);
// The TLS alert for a certificate verification error.
int ssl_x509err2alert(int x509err);
// 1 when record compression may be offered or accepted.
int ssl_allow_compression(SSL_CONNECTION *s);
// 1 when group_id is in the list (and, with checkallow, the security check
// allows it).
int check_in_list(SSL_CONNECTION *s, uint16_t group_id, const uint16_t *groups, size_t num_groups, int checkallow);

}  // extern "C"

#endif
