// Signature schemes: a context's table of them (the built-in rows, then one
// per scheme a provider offers), the lists a configuration, the peer and
// both together name, the security filter every list passes, the choice
// of what signs the own handshake messages and the check of what the peer
// signed with, and the certificate checks that fill the per-slot valid
// flags those choices read.
#ifndef QUORIX_SSL_SSL_SIGALGS_H
#define QUORIX_SSL_SSL_SIGALGS_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/ssl.h"
#include "ssl/ssl_local.h"

// One row of a context's table.
struct sigalg_lookup_st {
  const char *name;
  uint16_t sigalg;
  int hash;
  int hash_idx;
  int sig;
  int sig_idx;
  int sigandhash;
  int curve;
  int enabled;
};

// A scheme a provider offers; every text is an owned copy.
struct tls_sigalg_info_st {
  char *name;
  uint16_t code_point;
  char *sigalg_name;
  char *sigalg_oid;
  char *sig_name;
  char *sig_oid;
  char *hash_name;
  char *hash_oid;
  char *keytype;
  char *keytype_oid;
  uint32_t secbits;
  int32_t mintls;
  int32_t maxtls;
};

// Valid flags of a certificate slot (the single bits in the public
// header): the sets a chain must reach without and with strict mode.
constexpr uint32_t CERT_PKEY_VALID_FLAGS = CERT_PKEY_EE_SIGNATURE | CERT_PKEY_EE_PARAM;
constexpr uint32_t CERT_PKEY_STRICT_FLAGS = CERT_PKEY_EE_SIGNATURE | CERT_PKEY_CA_SIGNATURE | CERT_PKEY_EE_PARAM |
                                            CERT_PKEY_CA_PARAM | CERT_PKEY_ISSUER_NAME | CERT_PKEY_CERT_TYPE;

// The number of built-in rows.
constexpr size_t KRVN_SIGALG_BUILTIN_COUNT = 31;

// Object numbers the schemes and their checks name.
namespace krvn::ssl::nid {
constexpr int md5 = 4;
constexpr int rsaEncryption = 6;
constexpr int sha1 = 64;
constexpr int md5_sha1 = 114;
constexpr int dsa = 116;
constexpr int prime_field = 406;
constexpr int char_two_field = 407;
constexpr int ec_public_key = 408;
constexpr int ecdsa_with_sha256 = 794;
constexpr int ecdsa_with_sha384 = 795;
constexpr int gost2001 = 811;
constexpr int rsassa_pss = 912;
constexpr int gost2012_256 = 979;
constexpr int gost2012_512 = 980;
constexpr int sha224 = 675;
constexpr int ed25519 = 1087;
constexpr int ed448 = 1088;
}  // namespace krvn::ssl::nid

extern "C" {

// The table (ssl/t1_sigalgs.cc).
int ssl_load_sigalgs(SSL_CTX *ctx);
// Frees a provider record's texts and zeroes it.
void krvn_ssl_sigalg_info_clear(TLS_SIGALG_INFO *r);
int ssl_setup_sigalgs(SSL_CTX *ctx);
void krvn_ssl_free_sigalgs(SSL_CTX *ctx);
const SIGALG_LOOKUP *tls1_lookup_sigalg(const SSL_CTX *ctx, uint16_t sigalg);
int tls1_lookup_md(SSL_CTX *ctx, const SIGALG_LOOKUP *lu, const EVP_MD **pmd);
const SIGALG_LOOKUP *krvn_ssl_legacy_rsa_sigalg(void);
// The built-in rows as they are before any context (KRVN_SIGALG_BUILTIN_COUNT).
const SIGALG_LOOKUP *krvn_ssl_builtin_sigalgs(void);
// The scheme a slot falls back to for a peer that names none; 0 for none.
uint16_t krvn_ssl_default_sigalg(size_t idx);
size_t tls12_get_psigalgs(SSL_CONNECTION *s, int sent, const uint16_t **psigs);

// Lists (ssl/t1_sigalgs_lists.cc).
int tls1_set_sigalgs_list(SSL_CTX *ctx, CERT *c, const char *str, int client);
int tls1_set_raw_sigalgs(CERT *c, const uint16_t *psigs, size_t salglen, int client);
int tls1_set_sigalgs(CERT *c, const int *psig_nids, size_t salglen, int client);
int tls1_save_u16(PACKET *pkt, uint16_t **pdest, size_t *pdestlen);
int tls1_save_sigalgs(SSL_CONNECTION *s, PACKET *pkt, int cert);

// The filter and what is shared with the peer (ssl/t1_sigalgs_share.cc).
int tls12_sigalg_allowed(const SSL_CONNECTION *s, int op, const SIGALG_LOOKUP *lu);
int tls12_copy_sigalgs(SSL_CONNECTION *s, WPACKET *pkt, const uint16_t *psig, size_t psiglen);
int tls1_set_shared_sigalgs(SSL_CONNECTION *s);
int tls1_process_sigalgs(SSL_CONNECTION *s);
// The connection's valid flags, one word per slot, made zero when missing;
// null when memory runs out.
uint32_t *krvn_ssl_valid_flags(SSL_CONNECTION *s);
void ssl_set_sig_mask(uint32_t *pmask_a, SSL_CONNECTION *s, int op);
// The client's disable masks and version range (s3.tmp); 0 when no
// version is enabled.
int ssl_set_client_disabled(SSL_CONNECTION *s);
int tls_check_sigalg_curve(const SSL_CONNECTION *s, int curve);
// The security bits of a row, 0 when it has none.
int krvn_ssl_sigalg_security_bits(SSL_CTX *ctx, const SIGALG_LOOKUP *lu);

// The choice and the peer checks (ssl/ssl_sigalg_choose.cc).
const SIGALG_LOOKUP *tls1_get_legacy_sigalg(const SSL_CONNECTION *s, int idx);
int tls1_set_peer_legacy_sigalg(SSL_CONNECTION *s, const EVP_PKEY *pkey);
int has_usable_cert(SSL_CONNECTION *s, const SIGALG_LOOKUP *sig, int idx);
const SIGALG_LOOKUP *find_sig_alg(SSL_CONNECTION *s, X509 *x, EVP_PKEY *pkey);
int tls_choose_sigalg(SSL_CONNECTION *s, int fatal_errors);
int tls1_set_server_sigalgs(SSL_CONNECTION *s);
int tls12_check_peer_sigalg(SSL_CONNECTION *s, uint16_t sig, EVP_PKEY *pkey);
// The EC point-format check of a key: 1 when its format suits the peer.
int krvn_ssl_check_pkey_comp(SSL_CONNECTION *s, EVP_PKEY *pkey);
// Raw public keys were negotiated for the own certificate and the slot
// holds a key without certificate.
int krvn_ssl_rpk_key_only(const SSL_CONNECTION *s, size_t idx);

// Suites, fragments, certificate security and chains (ssl/t1_chain_check.cc).
int ssl_cipher_disabled(const SSL_CONNECTION *s, const SSL_CIPHER *c, int op, int ecdhe);
int ssl_security_cert(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x, int vfy, int is_ee);
int ssl_security_cert_chain(SSL_CONNECTION *s, KORVANE_STACK_OF(X509) *sk, X509 *x, int vfy);
// The own certificates' checks as the setters make them: 1, or 0 with the
// refusal's code recorded as the reason. Every chain certificate is a CA's.
int krvn_ssl_cert_secure(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x, int is_ee);
int krvn_ssl_chain_secure(SSL_CONNECTION *s, SSL_CTX *ctx, KORVANE_STACK_OF(X509) *chain);
int tls1_check_cert_param(SSL_CONNECTION *s, X509 *x, int check_ee_md);
int ssl_check_ca_name(KORVANE_STACK_OF(X509_NAME) *names, X509 *x);
int tls1_check_chain(SSL_CONNECTION *s, X509 *x, EVP_PKEY *pk, KORVANE_STACK_OF(X509) *chain, int idx);
void tls1_set_cert_validity(SSL_CONNECTION *s);

}  // extern "C"

#endif
