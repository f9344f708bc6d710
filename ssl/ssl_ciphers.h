// A cipher suite is one constant row; the rows sit in three per-opener
// tables (TLS 1.3, the main table, signalling suites), sorted by identifier
// once at the layer's initialisation so that lookups by identifier and by
// wire bytes are binary searches. Rows are never allocated: every list,
// session and connection borrows pointers to them, so equal suites are
// equal pointers.
#ifndef QUORIX_SSL_SSL_CIPHERS_H
#define QUORIX_SSL_SSL_CIPHERS_H

#include <cstddef>
#include <cstdint>

#include "include/internal/wpacket.h"
#include "runtime/runtime.h"
#include "include/korvane/comp.h"
#include "ssl/ssl_method.h"

typedef struct ssl_session_st SSL_SESSION;

// Sixteen 32-bit fields: a 64-byte row on the target, which the table
// search's element size counts on.
struct ssl_cipher_st {
  int valid;
  const char *name;
  const char *stdname;
  uint32_t id;
  uint32_t algorithm_mkey;
  uint32_t algorithm_auth;
  uint32_t algorithm_enc;
  uint32_t algorithm_mac;
  int min_tls;
  int max_tls;
  int min_dtls;
  int max_dtls;
  uint32_t algo_strength;
  uint32_t algorithm2;
  int strength_bits;
  int alg_bits;
};
static_assert(sizeof(void *) != 4 || sizeof(ssl_cipher_st) == 64, "a cipher row is 64 bytes on the target");

// key exchange
constexpr uint32_t SSL_kRSA = 0x001;
constexpr uint32_t SSL_kDHE = 0x002;
constexpr uint32_t SSL_kECDHE = 0x004;
constexpr uint32_t SSL_kPSK = 0x008;
constexpr uint32_t SSL_kGOST = 0x010;
constexpr uint32_t SSL_kSRP = 0x020;
constexpr uint32_t SSL_kRSAPSK = 0x040;
constexpr uint32_t SSL_kECDHEPSK = 0x080;
constexpr uint32_t SSL_kDHEPSK = 0x100;
constexpr uint32_t SSL_kGOST18 = 0x200;
constexpr uint32_t SSL_PSK = SSL_kPSK | SSL_kRSAPSK | SSL_kECDHEPSK | SSL_kDHEPSK;

// authentication
constexpr uint32_t SSL_aRSA = 0x01;
constexpr uint32_t SSL_aDSS = 0x02;
constexpr uint32_t SSL_aNULL = 0x04;
constexpr uint32_t SSL_aECDSA = 0x08;
constexpr uint32_t SSL_aPSK = 0x10;
constexpr uint32_t SSL_aGOST01 = 0x20;
constexpr uint32_t SSL_aSRP = 0x40;
constexpr uint32_t SSL_aGOST12 = 0x80;

// bulk encryption
constexpr uint32_t SSL_DES = 0x01;
constexpr uint32_t SSL_3DES = 0x02;
constexpr uint32_t SSL_RC4 = 0x04;
constexpr uint32_t SSL_RC2 = 0x08;
constexpr uint32_t SSL_IDEA = 0x10;
constexpr uint32_t SSL_eNULL = 0x20;
constexpr uint32_t SSL_AES128 = 0x40;
constexpr uint32_t SSL_AES256 = 0x80;
constexpr uint32_t SSL_CAMELLIA128 = 0x100;
constexpr uint32_t SSL_CAMELLIA256 = 0x200;
constexpr uint32_t SSL_eGOST2814789CNT = 0x400;
constexpr uint32_t SSL_SEED = 0x800;
constexpr uint32_t SSL_AES128GCM = 0x1000;
constexpr uint32_t SSL_AES256GCM = 0x2000;
constexpr uint32_t SSL_AES128CCM = 0x4000;
constexpr uint32_t SSL_AES256CCM = 0x8000;
constexpr uint32_t SSL_AES128CCM8 = 0x10000;
constexpr uint32_t SSL_AES256CCM8 = 0x20000;
constexpr uint32_t SSL_eGOST2814789CNT12 = 0x40000;
constexpr uint32_t SSL_CHACHA20POLY1305 = 0x80000;
constexpr uint32_t SSL_ARIA128GCM = 0x100000;
constexpr uint32_t SSL_ARIA256GCM = 0x200000;
constexpr uint32_t SSL_MAGMA = 0x400000;
constexpr uint32_t SSL_KUZNYECHIK = 0x800000;

// record MAC
constexpr uint32_t SSL_MD5 = 0x001;
constexpr uint32_t SSL_SHA1 = 0x002;
constexpr uint32_t SSL_GOST94 = 0x004;
constexpr uint32_t SSL_GOST89MAC = 0x008;
constexpr uint32_t SSL_SHA256 = 0x010;
constexpr uint32_t SSL_SHA384 = 0x020;
constexpr uint32_t SSL_AEAD = 0x040;
constexpr uint32_t SSL_GOST12_256 = 0x080;
constexpr uint32_t SSL_GOST89MAC12 = 0x100;
constexpr uint32_t SSL_GOST12_512 = 0x200;
constexpr uint32_t SSL_MAGMAOMAC = 0x400;
constexpr uint32_t SSL_KUZNYECHIKOMAC = 0x800;

// strength classes
constexpr uint32_t SSL_STRONG_NONE = 0x01;
constexpr uint32_t SSL_LOW = 0x02;
constexpr uint32_t SSL_MEDIUM = 0x04;
constexpr uint32_t SSL_HIGH = 0x08;
constexpr uint32_t SSL_FIPS = 0x10;
constexpr uint32_t SSL_NOT_DEFAULT = 0x20;

// the top byte of every suite identifier
constexpr uint32_t SSL3_CK_CIPHERSUITE_FLAG = 0x03000000;

constexpr int KRVN_TLS13_CIPHER_COUNT = 7;
constexpr int KRVN_SSL3_CIPHER_COUNT = 167;
constexpr int KRVN_SCSV_CIPHER_COUNT = 2;

// The algorithm tables: 24 encryption rows, 14 digest rows; the low byte
// of algorithm2 is a handshake digest's row.
constexpr int KRVN_SSL_ENC_NUM_IDX = 24;
constexpr int KRVN_SSL_MD_NUM_IDX = 14;
constexpr uint32_t KRVN_SSL_HANDSHAKE_MAC_MASK = 0xFF;

struct krvn_cipher_tables {
  SSL_CIPHER tls13[KRVN_TLS13_CIPHER_COUNT];
  SSL_CIPHER main[KRVN_SSL3_CIPHER_COUNT];
  SSL_CIPHER scsv[KRVN_SCSV_CIPHER_COUNT];
};
KRVN_GLOBAL_EXTERN(krvn_cipher_tables, krvn_ssl_cipher_tables);

extern "C" {

void ssl_sort_cipher_list(void);
// After the sort: the default order the rule-string builder starts from.
void ssl_prepare_default_order(void);
int ssl3_num_ciphers(void);
const SSL_CIPHER *ssl3_get_cipher(unsigned int u);
const SSL_CIPHER *ssl3_get_cipher_by_id(uint32_t id);
const SSL_CIPHER *ssl3_get_cipher_by_char(const unsigned char *p);
const SSL_CIPHER *ssl3_get_cipher_by_std_name(const char *stdname);
int ssl3_put_cipher_by_char(const SSL_CIPHER *c, WPACKET *pkt, size_t *len);
const SSL_CIPHER *ssl_get_cipher_by_char(SSL_CONNECTION *s, const unsigned char *ptr, int all);

// -1, 0, 1 by unsigned identifier; the second form is for lists of row
// pointers.
int ssl_cipher_id_cmp(const SSL_CIPHER *a, const SSL_CIPHER *b);
int ssl_cipher_ptr_id_cmp(const SSL_CIPHER *const *ap, const SSL_CIPHER *const *bp);
// Binary search of a sorted table of rows for the key's identifier.
const SSL_CIPHER *krvn_ssl_cipher_search(const SSL_CIPHER *key, const SSL_CIPHER *table, int num);

// The MAC bit of a digest row (0 for rows reached by index alone).
uint32_t krvn_ssl_md_mask(int idx);
// The digest row of a digest identifier, or -1.
int ssl_get_md_idx(int md_nid);
// The bytes a record of the suite adds: its MAC, the padding-length byte,
// the cipher block, and what travels outside the encryption (explicit IV
// or nonce, tag). 0 when the suite's algorithms are not known here.
int ssl_cipher_get_overhead(const SSL_CIPHER *c, size_t *mac_overhead, size_t *int_overhead, size_t *blocksize,
                            size_t *ext_overhead);

// The context's fetch of every cipher and digest the suite masks name, with
// the masks of what is unavailable (1, or 0 when a digest reports no
// size), and the release of what it fetched.
int ssl_load_ciphers(SSL_CTX *ctx);
void krvn_ssl_unload_ciphers(SSL_CTX *ctx);
// A suite's cipher and its MAC digest from the context, with a reference
// the caller releases (ssl_evp_cipher_free, ssl_evp_md_free). A suite whose
// field names no row gives null and success.
int ssl_cipher_get_evp_cipher(SSL_CTX *ctx, const SSL_CIPHER *sslc, const EVP_CIPHER **enc);
// The context's cipher or digest of one suite bit, borrowed (no reference
// taken); null when it has none.
const EVP_CIPHER *ssl_ctx_cipher_of(const SSL_CTX *ctx, uint32_t enc_bit);
const EVP_MD *ssl_ctx_digest_of(const SSL_CTX *ctx, uint32_t mac_bit);
int ssl_cipher_get_evp_md_mac(SSL_CTX *ctx, const SSL_CIPHER *sslc, const EVP_MD **md, int *mac_pkey_type,
                              size_t *mac_secret_size);
// Both for a session's suite; before TLS 1.0 or with encrypt-then-MAC the
// pair stays apart, otherwise a combined CBC-HMAC cipher replaces it when
// the context can fetch one.
int ssl_cipher_get_evp(SSL_CTX *ctx, const SSL_SESSION *s, const EVP_CIPHER **enc, const EVP_MD **md,
                       int *mac_pkey_type, size_t *mac_secret_size, SSL_COMP **comp, int use_etm);
const EVP_MD *ssl_md(SSL_CTX *ctx, int idx);
const EVP_MD *ssl_handshake_md(SSL_CONNECTION *s);
const EVP_MD *ssl_prf_md(SSL_CONNECTION *s);
uint32_t ssl_get_algorithm2(SSL_CONNECTION *s);

// Ciphers and digests for the TLS layer: an engine's first, then the
// providers'; only provider objects are counted by the up-ref and free.
const EVP_CIPHER *ssl_evp_cipher_fetch(KRVN_LIB_CTX *libctx, int nid, const char *properties);
const EVP_MD *ssl_evp_md_fetch(KRVN_LIB_CTX *libctx, int nid, const char *properties);
int ssl_evp_cipher_up_ref(const EVP_CIPHER *cipher);
void ssl_evp_cipher_free(const EVP_CIPHER *cipher);
int ssl_evp_md_up_ref(const EVP_MD *md);
void ssl_evp_md_free(const EVP_MD *md);
void tls_engine_finish(ENGINE *e);
const EVP_CIPHER *tls_get_cipher_from_engine(int nid);
const EVP_MD *tls_get_digest_from_engine(int nid);
// The two digests the version-3 layer and every context keep at hand, by
// number as an engine is asked for them.
constexpr int kSslNidMd5 = 4;
constexpr int kSslNidSha1 = 64;

// The entry of a compression identifier in a list, or null (also for 0).
SSL_COMP *ssl3_comp_find(KORVANE_STACK_OF(SSL_COMP) *sk, int n);

// The text of a protocol version ("TLSv1", "DTLSv1.2", ..., "unknown").
const char *ssl_protocol_to_string(int version);

// The server's suite from the client's offer and its own list, or null
// (nothing recorded) when none qualifies.
const SSL_CIPHER *ssl3_choose_cipher(SSL_CONNECTION *s, KORVANE_STACK_OF(SSL_CIPHER) *clnt,
                                     KORVANE_STACK_OF(SSL_CIPHER) *srvr);

}  // extern "C"

#endif
