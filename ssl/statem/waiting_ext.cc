// Stand-ins for the extension framework, custom extensions and the
// certificate writers and readers, so that code built against their
// declarations links until they come; each fails.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

extern "C" {
// waiting: tls_psk_do_binder (ext).
int tls_psk_do_binder(SSL_CONNECTION *, const EVP_MD *, const unsigned char *, size_t, const unsigned char *,
                      unsigned char *, SSL_SESSION *, int, int) {
  return -1;
}
// waiting: init_certificate_authorities (ext).
int init_certificate_authorities(SSL_CONNECTION *, unsigned int) { return 0; }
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
