// The key schedules of every protocol version: the handshake transcript,
// the version-3 derivations, the TLS 1.0 to 1.2 and DTLS PRF schedule with
// its exporter, the TLS 1.3 HKDF schedule with key update and exporters,
// and the handshake services they stand on (transcript hash, key log,
// installing a record layer).
#ifndef QUORIX_SSL_SSL_KEYSCHED_H
#define QUORIX_SSL_SSL_KEYSCHED_H

#include <cstddef>

#include "include/korvane/evp.h"
#include "ssl/ssl_local.h"

// Protection levels and directions of a new record layer.
enum : int {
  KRVN_RL_LEVEL_NONE = 0,
  KRVN_RL_LEVEL_EARLY = 1,
  KRVN_RL_LEVEL_HANDSHAKE = 2,
  KRVN_RL_LEVEL_APPLICATION = 3,
};
enum : int {
  KRVN_RL_DIR_READ = 0,
  KRVN_RL_DIR_WRITE = 1,
};

// The change-cipher-state selectors.
enum : int {
  SSL3_CC_READ = 0x001,
  SSL3_CC_WRITE = 0x002,
  SSL3_CC_CLIENT = 0x010,
  SSL3_CC_SERVER = 0x020,
  SSL3_CC_EARLY = 0x040,
  SSL3_CC_HANDSHAKE = 0x080,
  SSL3_CC_APPLICATION = 0x100,
  SSL3_CHANGE_CIPHER_CLIENT_WRITE = SSL3_CC_CLIENT | SSL3_CC_WRITE,
  SSL3_CHANGE_CIPHER_SERVER_READ = SSL3_CC_SERVER | SSL3_CC_READ,
  SSL3_CHANGE_CIPHER_CLIENT_READ = SSL3_CC_CLIENT | SSL3_CC_READ,
  SSL3_CHANGE_CIPHER_SERVER_WRITE = SSL3_CC_SERVER | SSL3_CC_WRITE,
};

// The MAC key type of an HMAC record MAC.
constexpr int KRVN_EVP_PKEY_HMAC = 855;

extern "C" {

// Handshake services (ssl/ssl_hs_support.cc).
int ssl_handshake_hash(SSL_CONNECTION *s, unsigned char *out, size_t outlen, size_t *hashlen);
int ssl_log_secret(SSL_CONNECTION *s, const char *label, const uint8_t *secret, size_t secret_len);
int ssl_log_rsa_client_key_exchange(SSL_CONNECTION *s, const uint8_t *rsa_epms, size_t rsa_epms_len,
                                    const uint8_t *premaster, size_t premaster_len);

// Replaces one direction's record layer by one with the given keys; 1, or
// 0 after a fatal error.
int ssl_set_new_record_layer(SSL_CONNECTION *s, int version, int direction, int level, unsigned char *secret,
                             size_t secretlen, unsigned char *key, size_t keylen, unsigned char *iv, size_t ivlen,
                             unsigned char *mackey, size_t mackeylen, const EVP_CIPHER *ciph, size_t taglen,
                             int mactype, const EVP_MD *md, const SSL_COMP *comp, const EVP_MD *kdfdigest);

// The transcript and the version-3 operations (ssl/s3_enc.cc).
int ssl3_init_finished_mac(SSL_CONNECTION *s);
void ssl3_free_digest_list(SSL_CONNECTION *s);
int ssl3_finish_mac(SSL_CONNECTION *s, const unsigned char *buf, size_t len);
int ssl3_digest_cached_records(SSL_CONNECTION *s, int keep);
void ssl3_cleanup_key_block(SSL_CONNECTION *s);
int ssl3_setup_key_block(SSL_CONNECTION *s);
// The pending cipher and digest (and, with_mac, the MAC type and secret
// size) of the session's suite, kept in the handshake's state; 0 after a
// fatal alert.
int krvn_ssl_take_pending_algorithms(SSL_CONNECTION *s, bool with_mac, SSL_COMP **comp, int use_etm);
// A fresh key block of num bytes in place of the old one; null after a
// fatal alert.
unsigned char *krvn_ssl_new_key_block(SSL_CONNECTION *s, size_t num);
// One direction's MAC secret, key and IV in the key block (both MAC
// secrets of i bytes, both keys of cl, both IVs of k, the client's first);
// false after a fatal alert when the block is shorter.
bool krvn_ssl_key_block_parts(SSL_CONNECTION *s, int which, size_t i, size_t cl, size_t k, unsigned char **ms,
                              unsigned char **key, unsigned char **iv);
int ssl3_generate_master_secret(SSL_CONNECTION *s, unsigned char *out, unsigned char *p, size_t len,
                                size_t *secret_size);
int ssl3_change_cipher_state(SSL_CONNECTION *s, int which);
size_t ssl3_final_finish_mac(SSL_CONNECTION *s, const char *sender, size_t len, unsigned char *p);

// TLS 1.0 to 1.2 and DTLS (ssl/t1_enc.cc).
int tls1_PRF(SSL_CONNECTION *s, const void *seed1, size_t seed1_len, const void *seed2, size_t seed2_len,
             const void *seed3, size_t seed3_len, const void *seed4, size_t seed4_len, const void *seed5,
             size_t seed5_len, const unsigned char *sec, size_t slen, unsigned char *out, size_t olen, int fatal);
int tls1_setup_key_block(SSL_CONNECTION *s);
int tls1_generate_master_secret(SSL_CONNECTION *s, unsigned char *out, unsigned char *p, size_t len,
                                size_t *secret_size);
int tls1_change_cipher_state(SSL_CONNECTION *s, int which);
size_t tls1_final_finish_mac(SSL_CONNECTION *s, const char *str, size_t slen, unsigned char *out);
int tls1_export_keying_material(SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                                const unsigned char *context, size_t contextlen, int use_context);

// TLS 1.3 (ssl/tls13_enc.cc).
int tls13_hkdf_expand_ex(KRVN_LIB_CTX *libctx, const char *propq, const EVP_MD *md, const unsigned char *secret,
                         const unsigned char *label, size_t labellen, const unsigned char *data, size_t datalen,
                         unsigned char *out, size_t outlen, int raise_error);
int tls13_hkdf_expand(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, const unsigned char *label,
                      size_t labellen, const unsigned char *data, size_t datalen, unsigned char *out, size_t outlen,
                      int fatal);
int tls13_derive_key(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, unsigned char *key,
                     size_t keylen);
int tls13_derive_iv(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, unsigned char *iv,
                    size_t ivlen);
int tls13_derive_finished_key(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, unsigned char *fin,
                              size_t finlen);
// HMAC(key, data) on one of the connection's kept HMAC contexts (the
// Finished MAC and the PSK binder); *outlen is the digest's size. 1 on
// success.
int tls13_hmac(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *key, size_t keylen, const unsigned char *data,
               size_t datalen, unsigned char *out, size_t *outlen);
int tls13_generate_secret(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *prevsecret,
                          const unsigned char *insecret, size_t insecretlen, unsigned char *outsecret);
int tls13_generate_handshake_secret(SSL_CONNECTION *s, const unsigned char *insecret, size_t insecretlen);
int tls13_generate_master_secret(SSL_CONNECTION *s, unsigned char *out, unsigned char *prev, size_t prevlen,
                                 size_t *secret_size);
int tls13_setup_key_block(SSL_CONNECTION *s);
// Hash("") of md, hashed once a connection and digest; null on failure.
const unsigned char *tls13_empty_hash(SSL_CONNECTION *s, const EVP_MD *md);
// Wipes and frees the schedule's kept HMAC contexts and their keys.
void tls13_free_hmacs(SSL_CONNECTION *s);
// The schedule's kept HMACs forget their keys: their digests came from a
// context the connection is leaving.
void tls13_forget_hmacs(SSL_CONNECTION *s);
int tls13_change_cipher_state(SSL_CONNECTION *s, int which);
int tls13_update_key(SSL_CONNECTION *s, int sending);
size_t tls13_final_finish_mac(SSL_CONNECTION *s, const char *str, size_t slen, unsigned char *out);
int tls13_export_keying_material(SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                                 const unsigned char *context, size_t contextlen, int use_context);
int tls13_export_keying_material_early(SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *label,
                                       size_t llen, const unsigned char *context, size_t contextlen);

}  // extern "C"

#endif
