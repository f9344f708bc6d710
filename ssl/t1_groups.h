// The key-exchange groups a context knows through its providers, the
// group lists of contexts and connections, the checks of a group or an
// ephemeral key, and the key-exchange helpers of the handshake built on
// them (ssl/t1_groups*.cc, ssl/ssl_kex.cc).
#ifndef QUORIX_SSL_T1_GROUPS_H
#define QUORIX_SSL_T1_GROUPS_H

#include <cstddef>
#include <cstdint>

#include "include/internal/wpacket.h"
#include "include/korvane/evp.h"
#include "include/korvane/ssl.h"

typedef struct ssl_connection_st SSL_CONNECTION;

// One group a provider offers, as the context keeps it. The version
// bounds are protocol numbers; 0 is no bound, -1 not usable at all.
struct tls_group_info_st {
  char *tlsname;
  char *realname;
  char *algorithm;
  unsigned int secbits;
  uint16_t group_id;
  int mintls;
  int maxtls;
  int mindtls;
  int maxdtls;
  char is_kem;
};
typedef struct tls_group_info_st TLS_GROUP_INFO;

// A code point not in the identifier table, as tls1_group_id2nid gives it
// when asked to include unknown ones.
constexpr int TLSEXT_nid_unknown = 0x1000000;

extern "C" {

// The context's groups: gathered from every activated provider when the
// context is made (0: a provider's capabilities were malformed, or memory
// ran out), and freed with it.
int ssl_load_groups(SSL_CTX *ctx);
void ssl_free_groups(SSL_CTX *ctx);

const TLS_GROUP_INFO *tls1_group_id_lookup(SSL_CTX *ctx, uint16_t group_id);
const char *tls1_group_id2name(SSL_CTX *ctx, uint16_t group_id);
int tls1_group_id2nid(uint16_t group_id, int include_unknown);
uint16_t tls1_nid2group_id(int nid);

// The own groups (Suite B's, the connection's, else the context's
// default list) and point formats of a connection; borrowed.
void tls1_get_supported_groups(SSL_CONNECTION *s, const uint16_t **pgroups, size_t *pgroupslen);
void tls1_get_formatlist(SSL_CONNECTION *s, const unsigned char **pformats, size_t *num_formats);
// A new owned list replaces *grpext on success; with a null grpext the
// text form only checks.
int tls1_set_groups(uint16_t **grpext, size_t *grpextlen, const int *groups, size_t ngroups);
int tls1_set_groups_list(SSL_CTX *ctx, uint16_t **grpext, size_t *grpextlen, const char *str);

// Checks, answering 1 or 0 and recording nothing.
int tls_valid_group(SSL_CONNECTION *s, uint16_t group_id, int minversion, int maxversion, int isec,
                    int *okfortls13);
int tls_group_allowed(SSL_CONNECTION *s, uint16_t group, int op);
// A server's nmatch-th shared group; -1 the count, -2 the Suite B group.
uint16_t tls1_shared_group(SSL_CONNECTION *s, int nmatch);
int tls1_check_group_id(SSL_CONNECTION *s, uint16_t group_id, int check_own_groups);
int tls1_check_ec_tmp_key(SSL_CONNECTION *s, unsigned long cipher_id);
int ssl_get_EC_curve_nid(const EVP_PKEY *pkey);
int tls13_set_encoded_pub_key(EVP_PKEY *pkey, const unsigned char *enckey, size_t enckeylen);
// A DHE server's parameters by the strength it needs, or null.
EVP_PKEY *ssl_get_auto_dh(SSL_CONNECTION *s);

// Key exchange: failures are fatal for the handshake (recorded, alert 80
// sent) except where a helper only gives null.
EVP_PKEY *ssl_generate_pkey(SSL_CONNECTION *s, EVP_PKEY *pm);
EVP_PKEY *ssl_generate_pkey_group(SSL_CONNECTION *s, uint16_t id);
EVP_PKEY *ssl_generate_param_group(SSL_CONNECTION *s, uint16_t id);
int ssl_derive(SSL_CONNECTION *s, EVP_PKEY *privkey, EVP_PKEY *pubkey, int gensecret);
int ssl_decapsulate(SSL_CONNECTION *s, EVP_PKEY *privkey, const unsigned char *ct, size_t ctlen, int gensecret);
int ssl_encapsulate(SSL_CONNECTION *s, EVP_PKEY *pubkey, unsigned char **ctp, size_t *ctlenp, int gensecret);
int ssl_gensecret(SSL_CONNECTION *s, unsigned char *pms, size_t pmslen);
int ssl_generate_master_secret(SSL_CONNECTION *s, unsigned char *pms, size_t pmslen, int free_pms);
int ssl3_get_req_cert_type(SSL_CONNECTION *s, WPACKET *pkt);

}  // extern "C"

namespace krvn::ssl {

inline bool group_in_list(uint16_t id, const uint16_t *list, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (list[i] == id) return true;
  return false;
}

// The certificate types of a CertificateRequest for the pending suite,
// given the authentication bits the signature mask rules out; 0 when a
// write fails.
int write_req_cert_types(SSL_CONNECTION *s, WPACKET *pkt, uint32_t masked_auth);

}  // namespace krvn::ssl

#endif
