// The client's handshake messages: every function its dispatch names
// (ClientHello; ServerHello and HelloRetryRequest; the server's
// Certificate, CertificateStatus, ServerKeyExchange and ServerHelloDone; the
// client's key exchange and Certificate; CertificateRequest,
// NewSessionTicket, EncryptedExtensions, HelloVerifyRequest and
// HelloRequest) and the three small messages the dispatch itself builds.
// The client role functions are declared with the driver (statem.h); the
// messages both roles share in statem_common.h.
#ifndef QUORIX_SSL_STATEM_STATEM_CLNT_H
#define QUORIX_SSL_STATEM_STATEM_CLNT_H

#include <cstddef>
#include <cstdint>

#include "include/internal/packet.h"
#include "include/internal/wpacket.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem.h"

extern "C" {

// --- The dispatch's own messages (statem_clnt_msgs.cc) ---
int tls_construct_next_proto(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_end_of_early_data(SSL_CONNECTION *s, WPACKET *pkt);
int tls_process_cert_status(SSL_CONNECTION *s, PACKET *pkt);

// --- ClientHello (clnt_hello.cc) ---
int tls_construct_client_hello(SSL_CONNECTION *s, WPACKET *pkt);
// The suite ids of the list (the caller opens and closes the length). 1,
// or 0 after a fatal error.
int ssl_cipher_list_to_bytes(SSL_CONNECTION *s, KORVANE_STACK_OF(SSL_CIPHER) *sk, WPACKET *pkt);

// --- ServerHello and HelloRetryRequest (clnt_server_hello.cc) ---
int tls_process_server_hello(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_as_hello_retry_request(SSL_CONNECTION *s, PACKET *extpkt);
int set_client_ciphersuite(SSL_CONNECTION *s, const unsigned char *cipherchars);

// --- The server's certificate, status and key exchange (clnt_kex*.cc) ---
int tls_process_server_certificate(SSL_CONNECTION *s, PACKET *pkt);
int tls_post_process_server_certificate(SSL_CONNECTION *s, int wst);
// The status type and OCSP response; also the TLS 1.3 Certificate entry's
// status_request. 1, or 0 after a fatal error.
int tls_process_cert_status_body(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_key_exchange(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_ske_ecdhe(SSL_CONNECTION *s, PACKET *pkt, EVP_PKEY **pkey);
int tls_process_server_done(SSL_CONNECTION *s, PACKET *pkt);
// The end of a TLS 1.3 client's reading of the server's first flight.
int tls_process_initial_server_flight(SSL_CONNECTION *s);
int ssl3_check_cert_and_algorithm(SSL_CONNECTION *s);

// --- The client's key exchange and Certificate (clnt_kex*.cc, clnt_cert.cc) ---
int tls_construct_client_key_exchange(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_cke_gost(SSL_CONNECTION *s, WPACKET *pkt);
int tls_construct_cke_gost18(SSL_CONNECTION *s, WPACKET *pkt);
int gost18_cke_cipher_nid(const SSL_CONNECTION *s);
int gost_ukm(const SSL_CONNECTION *s, unsigned char *dgst_buf);
int tls_client_key_exchange_post_work(SSL_CONNECTION *s);
int tls_prepare_client_certificate(SSL_CONNECTION *s, int wst);
// 1 certificate and key returned, 0 none, negative: retry later.
int ssl_do_client_cert_cb(SSL_CONNECTION *s, X509 **px509, EVP_PKEY **ppkey);
int tls_construct_client_certificate(SSL_CONNECTION *s, WPACKET *pkt);

// --- Requests, tickets, encrypted extensions (clnt_requests.cc) ---
int tls_process_certificate_request(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_new_session_ticket(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_encrypted_extensions(SSL_CONNECTION *s, PACKET *pkt);
int dtls_process_hello_verify(SSL_CONNECTION *s, PACKET *pkt);
int tls_process_hello_req(SSL_CONNECTION *s, PACKET *pkt);

}  // extern "C"

#endif
