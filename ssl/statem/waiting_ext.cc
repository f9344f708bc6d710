// Stand-ins for the extension framework, custom extensions and the
// certificate writers and readers, so that code built against their
// declarations links until they come; each fails.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {
// waiting: tls_collect_extensions (ext).
int tls_collect_extensions(SSL_CONNECTION *, PACKET *, unsigned int, RAW_EXTENSION **, size_t *, int) { return 0; }
// waiting: tls_parse_extension (ext).
int tls_parse_extension(SSL_CONNECTION *, TLSEXT_INDEX, int, RAW_EXTENSION *, X509 *, size_t) { return 0; }
// waiting: tls_parse_all_extensions (ext).
int tls_parse_all_extensions(SSL_CONNECTION *, int, RAW_EXTENSION *, X509 *, size_t, int) { return 0; }
// waiting: tls_construct_extensions (ext).
int tls_construct_extensions(SSL_CONNECTION *, WPACKET *, unsigned int, X509 *, size_t) { return 0; }
// waiting: extension_is_relevant (ext).
int extension_is_relevant(SSL_CONNECTION *, unsigned int, unsigned int) { return 0; }
// waiting: should_add_extension (ext).
int should_add_extension(SSL_CONNECTION *, unsigned int, unsigned int, int) { return 0; }
// waiting: tls_validate_all_contexts (ext).
int tls_validate_all_contexts(SSL_CONNECTION *, unsigned int, RAW_EXTENSION *) { return 0; }
// waiting: krvn_get_extension_type (ext).
unsigned int krvn_get_extension_type(size_t) { return 65537; }
// waiting: tls_psk_do_binder (ext).
int tls_psk_do_binder(SSL_CONNECTION *, const EVP_MD *, const unsigned char *, size_t, const unsigned char *,
                      unsigned char *, SSL_SESSION *, int, int) {
  return -1;
}
// waiting: init_server_name (ext).
int init_server_name(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_srp (ext).
int init_srp(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_ec_point_formats (ext).
int init_ec_point_formats(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_session_ticket (ext).
int init_session_ticket(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_status_request (ext).
int init_status_request(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_npn (ext).
int init_npn(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_alpn (ext).
int init_alpn(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_srtp (ext).
int init_srtp(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_etm (ext).
int init_etm(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_ems (ext).
int init_ems(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_sig_algs_cert (ext).
int init_sig_algs_cert(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_post_handshake_auth (ext).
int init_post_handshake_auth(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_client_cert_type (ext).
int init_client_cert_type(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_server_cert_type (ext).
int init_server_cert_type(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_sig_algs (ext).
int init_sig_algs(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_psk_kex_modes (ext).
int init_psk_kex_modes(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_compress_certificate (ext).
int init_compress_certificate(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: init_certificate_authorities (ext).
int init_certificate_authorities(SSL_CONNECTION *, unsigned int) { return 0; }
// waiting: final_renegotiate (ext).
int final_renegotiate(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_server_name (ext).
int final_server_name(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_maxfragmentlen (ext).
int final_maxfragmentlen(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_ec_pt_formats (ext).
int final_ec_pt_formats(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_alpn (ext).
int final_alpn(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_ems (ext).
int final_ems(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_sig_algs (ext).
int final_sig_algs(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_supported_versions (ext).
int final_supported_versions(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_key_share (ext).
int final_key_share(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_early_data (ext).
int final_early_data(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: final_psk (ext).
int final_psk(SSL_CONNECTION *, unsigned int, int) { return 0; }
// waiting: tls_construct_compress_certificate (ext).
EXT_RETURN tls_construct_compress_certificate(SSL_CONNECTION *, WPACKET *, unsigned int, X509 *, size_t) {
  return EXTRET_FAIL;
}
// waiting: tls_parse_compress_certificate (ext).
int tls_parse_compress_certificate(SSL_CONNECTION *, PACKET *, unsigned int, X509 *, size_t) { return 0; }
// waiting: add_custom_ext_intern (ext).
int add_custom_ext_intern(SSL_CTX *, CUSTOM_EXT_METHODS *, ENDPOINT, unsigned int, unsigned int,
                          SSL_custom_ext_add_cb_ex, SSL_custom_ext_free_cb_ex, void *, SSL_custom_ext_parse_cb_ex,
                          void *) {
  return 0;
}
// waiting: add_old_custom_ext (ext).
int add_old_custom_ext(SSL_CTX *, ENDPOINT, unsigned int, unsigned int, custom_ext_add_cb, custom_ext_free_cb, void *,
                       custom_ext_parse_cb, void *) {
  return 0;
}
// waiting: custom_ext_find (ext).
CUSTOM_EXT_METHOD *custom_ext_find(const CUSTOM_EXT_METHODS *, ENDPOINT, unsigned int, size_t *) { return nullptr; }
// waiting: custom_ext_init (ext).
void custom_ext_init(CUSTOM_EXT_METHODS *) {}
// waiting: custom_ext_add (ext).
int custom_ext_add(SSL_CONNECTION *, int, WPACKET *, X509 *, size_t, int) { return 0; }
// waiting: custom_ext_parse (ext).
int custom_ext_parse(SSL_CONNECTION *, unsigned int, unsigned int, const unsigned char *, size_t, X509 *, size_t) {
  return 0;
}
// waiting: custom_ext_copy_flags (ext).
void custom_ext_copy_flags(CUSTOM_EXT_METHODS *, const CUSTOM_EXT_METHODS *) {}
// waiting: custom_exts_copy (ext).
int custom_exts_copy(CUSTOM_EXT_METHODS *, const CUSTOM_EXT_METHODS *) { return 0; }
// waiting: custom_exts_free (ext).
void custom_exts_free(CUSTOM_EXT_METHODS *) {}
// waiting: ssl3_output_cert_chain (ext).
int ssl3_output_cert_chain(SSL_CONNECTION *, WPACKET *, CERT_PKEY *, int) { return 0; }
// waiting: ssl_add_cert_to_wpacket (ext).
int ssl_add_cert_to_wpacket(SSL_CONNECTION *, WPACKET *, X509 *, int, int) { return 0; }
// waiting: tls_output_rpk (ext).
int tls_output_rpk(SSL_CONNECTION *, WPACKET *, CERT_PKEY *) { return 0; }
// waiting: tls_process_rpk (ext).
int tls_process_rpk(SSL_CONNECTION *, PACKET *, EVP_PKEY **) { return 0; }
// waiting: tls_get_peer_pkey (ext).
EVP_PKEY *tls_get_peer_pkey(const SSL_CONNECTION *) { return nullptr; }
// waiting: KORVANE_STACK_OF (ext).
const KORVANE_STACK_OF(X509_NAME) * get_ca_names(SSL_CONNECTION *) { return 0; }
// waiting: construct_ca_names (ext).
int construct_ca_names(SSL_CONNECTION *, const KORVANE_STACK_OF(X509_NAME) *, WPACKET *) { return 0; }
// waiting: parse_ca_names (ext).
int parse_ca_names(SSL_CONNECTION *, PACKET *) { return 0; }
// waiting: ca_dn_cmp (ext).
int ca_dn_cmp(const X509_NAME *const *, const X509_NAME *const *) { return 0; }
// waiting: tls_construct_certificate_authorities (ext).
EXT_RETURN tls_construct_certificate_authorities(SSL_CONNECTION *, WPACKET *, unsigned int, X509 *, size_t) {
  return EXTRET_FAIL;
}
// waiting: tls_parse_certificate_authorities (ext).
int tls_parse_certificate_authorities(SSL_CONNECTION *, PACKET *, unsigned int, X509 *, size_t) { return 0; }

}  // extern "C"
