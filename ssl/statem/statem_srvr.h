// The server's handshake messages: the ClientHello it takes apart and
// decides on, the flight it writes back (ServerHello or HelloRetryRequest,
// HelloVerifyRequest, Certificate, CertificateStatus, ServerKeyExchange,
// CertificateRequest, ServerHelloDone, EncryptedExtensions), the client's
// Certificate and ClientKeyExchange it reads, and the NewSessionTickets it
// issues. The server role functions that dispatch to these are declared
// with the driver (statem.h).
#ifndef QUORIX_SSL_STATEM_STATEM_SRVR_H
#define QUORIX_SSL_STATEM_STATEM_SRVR_H

#include <cstddef>
#include <cstdint>

#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "include/korvane/asn1.h"
#include "ssl/statem/statem.h"

extern "C" {

// --- ClientHello (srvr_client_hello*.cc) ---
// Takes the hello apart into the connection's CLIENTHELLO_MSG; nothing is
// decided yet, so that the client-hello callback sees it as it came.
int tls_process_client_hello(SSL_CONNECTION *s, PACKET *pkt);
// Stages A, B and C, each resumable with its WORK_MORE_ value.
int tls_post_process_client_hello(SSL_CONNECTION *s, int wst);
// Stage A: version, cipher list, session, compression, extensions; 1 done,
// 0 fatal, KRVN_WORK_MORE_A when the client-hello callback asked for a retry.
int tls_early_post_process_client_hello(SSL_CONNECTION *s);
int tls_handle_status_request(SSL_CONNECTION *s);
// Also settles ALPN for a TLS 1.3 hello before early data is judged.
int tls_handle_alpn(SSL_CONNECTION *s);

// --- EndOfEarlyData (statem_srvr.cc) ---
int tls_process_end_of_early_data(SSL_CONNECTION *s, PACKET *pkt);

// --- The server's flight (srvr_flight.cc) ---
int tls_construct_server_hello(SSL_CONNECTION *s, WPACKET *pkt);
int dtls_construct_hello_verify_request(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_server_certificate(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_cert_status(SSL_CONNECTION *s, WPACKET *pkt);
// The status type and the OCSP response; also the body of the TLS 1.3
// status_request extension. 1/0.
int tls_construct_cert_status_body(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_server_key_exchange(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_certificate_request(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_server_done(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_encrypted_extensions(SSL_CONNECTION *s, WPACKET *pkt);
// (The bare HelloVerifyRequest body, dtls_raw_hello_verify_request, is
// shared with the DTLS listen entry and declared in ssl/d1_local.h.)

// --- The client's Certificate and ClientKeyExchange (srvr_kex.cc) ---
int tls_process_client_key_exchange(SSL_CONNECTION *s, PACKET *pkt);
int tls_post_process_client_key_exchange(SSL_CONNECTION *s, int wst);
int tls_process_client_certificate(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_client_rpk(SSL_CONNECTION *s, PACKET *pkt);
// The GOST key transports (srvr_kex_gost.cc); 1, or 0 after a fatal error.
int tls_process_cke_gost(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_cke_gost18(SSL_CONNECTION *s, PACKET *pkt);

// The 2001/2012 transport's structure: the key blob (a SEQUENCE) and an
// optional opaque part.
typedef struct gost_kx_message_st {
  ASN1_TYPE *kxBlob;
  ASN1_TYPE *opaqueBlob;
} GOST_KX_MESSAGE;
const ASN1_ITEM *GOST_KX_MESSAGE_it(void);
GOST_KX_MESSAGE *GOST_KX_MESSAGE_new(void);
void GOST_KX_MESSAGE_free(GOST_KX_MESSAGE *a);
GOST_KX_MESSAGE *d2i_GOST_KX_MESSAGE(GOST_KX_MESSAGE **a, const unsigned char **in, long len);
int i2d_GOST_KX_MESSAGE(const GOST_KX_MESSAGE *a, unsigned char **out);

// --- NextProtocol (built with the server's extension parsers) ---
int tls_process_next_proto(SSL_CONNECTION *s, PACKET *pkt);

// --- NewSessionTicket (srvr_ticket.cc) ---
int tls_construct_new_session_ticket(SSL_CONNECTION *s, WPACKET *pkt);
// Lifetime, and in TLS 1.3 age_add and the 8-byte nonce, then opens the
// 2-byte ticket field the caller closes. 1/0.
int create_ticket_prequel(SSL_CONNECTION *s, WPACKET *pkt, uint32_t age_add, unsigned char *tick_nonce);

}  // extern "C"

#endif
