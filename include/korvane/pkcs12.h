/* PFX files: their safes and bags, the PKCS#12 key derivation and
 * password-based encryption of buffers, items, PKCS#8 private keys and bag
 * lists, the integrity MAC, and whole files made, opened and re-keyed.
 * Passwords are UTF-8 unless a name says otherwise. */
#ifndef KORVANE_PKCS12_H
#define KORVANE_PKCS12_H

#include "korvane/asn1.h"
#include "korvane/pkcs12err.h"
#include "korvane/pkcs7.h"
#include "korvane/types.h"
#include "korvane/x509.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PKCS12_st PKCS12;
typedef struct PKCS12_MAC_DATA_st PKCS12_MAC_DATA;
typedef struct PKCS12_SAFEBAG_st PKCS12_SAFEBAG;
typedef struct pkcs12_bag_st PKCS12_BAGS;
KRVN_DEFINE_STACK_OF(PKCS12_SAFEBAG)

/* What the key derivation derives. */
#define PKCS12_KEY_ID 1
#define PKCS12_IV_ID 2
#define PKCS12_MAC_ID 3

#define PKCS12_DEFAULT_ITER 2048
#define PKCS12_SALT_LEN 8

/* ---- the records ---- */

const ASN1_ITEM *PKCS12_it(void);
PKCS12 *PKCS12_new(void);
/* Frees the file with the property query its container holds. */
void PKCS12_free(PKCS12 *a);
PKCS12 *d2i_PKCS12(PKCS12 **a, const unsigned char **in, long len);
int i2d_PKCS12(const PKCS12 *a, unsigned char **out);
int i2d_PKCS12_bio(BIO *bp, const PKCS12 *p12);
/* Decodes with the context of the file already in *p12, if any. */
PKCS12 *d2i_PKCS12_bio(BIO *bp, PKCS12 **p12);
/* SEQUENCE OF PKCS7, the safes of a file. */
const ASN1_ITEM *PKCS12_AUTHSAFES_it(void);

const ASN1_ITEM *PKCS12_MAC_DATA_it(void);
PKCS12_MAC_DATA *PKCS12_MAC_DATA_new(void);
void PKCS12_MAC_DATA_free(PKCS12_MAC_DATA *a);
PKCS12_MAC_DATA *d2i_PKCS12_MAC_DATA(PKCS12_MAC_DATA **a, const unsigned char **in, long len);
int i2d_PKCS12_MAC_DATA(const PKCS12_MAC_DATA *a, unsigned char **out);
const ASN1_ITEM *PKCS12_SAFEBAG_it(void);
PKCS12_SAFEBAG *PKCS12_SAFEBAG_new(void);
void PKCS12_SAFEBAG_free(PKCS12_SAFEBAG *a);
PKCS12_SAFEBAG *d2i_PKCS12_SAFEBAG(PKCS12_SAFEBAG **a, const unsigned char **in, long len);
int i2d_PKCS12_SAFEBAG(const PKCS12_SAFEBAG *a, unsigned char **out);
const ASN1_ITEM *PKCS12_BAGS_it(void);
PKCS12_BAGS *PKCS12_BAGS_new(void);
void PKCS12_BAGS_free(PKCS12_BAGS *a);
PKCS12_BAGS *d2i_PKCS12_BAGS(PKCS12_BAGS **a, const unsigned char **in, long len);
int i2d_PKCS12_BAGS(const PKCS12_BAGS *a, unsigned char **out);
/* SEQUENCE OF PKCS12_SAFEBAG, the content of a safe. */
const ASN1_ITEM *PKCS12_SAFEBAGS_it(void);

/* ---- bags ---- */

/* obj encoded as it into a PKCS12_BAGS of inner type nid1, in a bag of
 * type nid2. */
PKCS12_SAFEBAG *PKCS12_item_pack_safebag(void *obj, const ASN1_ITEM *it, int nid1, int nid2);
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_cert(X509 *x509);
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_crl(X509_CRL *crl);
/* Only vtype 4 (OCTET STRING) is supported. */
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_secret(int type, int vtype, const unsigned char *value, int len);
/* These take over what they are given. */
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create0_p8inf(PKCS8_PRIV_KEY_INFO *p8);
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create0_pkcs8(X509_SIG *p8);
/* A shrouded key bag; p8inf stays the caller's. pbe_nid names a cipher
 * (PBES2) or a PBE algorithm. */
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_pkcs8_encrypt_ex(int pbe_nid, const char *pass, int passlen,
                                                       unsigned char *salt, int saltlen, int iter,
                                                       PKCS8_PRIV_KEY_INFO *p8inf, KRVN_LIB_CTX *ctx,
                                                       const char *propq);
PKCS12_SAFEBAG *PKCS12_SAFEBAG_create_pkcs8_encrypt(int pbe_nid, const char *pass, int passlen, unsigned char *salt,
                                                    int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8inf);

int PKCS12_SAFEBAG_get_nid(const PKCS12_SAFEBAG *bag);
const ASN1_OBJECT *PKCS12_SAFEBAG_get0_type(const PKCS12_SAFEBAG *bag);
/* Null unless the bag is of the kind asked for. */
const PKCS8_PRIV_KEY_INFO *PKCS12_SAFEBAG_get0_p8inf(const PKCS12_SAFEBAG *bag);
const X509_SIG *PKCS12_SAFEBAG_get0_pkcs8(const PKCS12_SAFEBAG *bag);
const KORVANE_STACK_OF(PKCS12_SAFEBAG) *PKCS12_SAFEBAG_get0_safes(const PKCS12_SAFEBAG *bag);
/* For certificate, CRL and secret bags only: -1 or null otherwise. */
int PKCS12_SAFEBAG_get_bag_nid(const PKCS12_SAFEBAG *bag);
const ASN1_OBJECT *PKCS12_SAFEBAG_get0_bag_type(const PKCS12_SAFEBAG *bag);
const ASN1_TYPE *PKCS12_SAFEBAG_get0_bag_obj(const PKCS12_SAFEBAG *bag);
X509 *PKCS12_SAFEBAG_get1_cert_ex(const PKCS12_SAFEBAG *bag, KRVN_LIB_CTX *libctx, const char *propq);
X509 *PKCS12_SAFEBAG_get1_cert(const PKCS12_SAFEBAG *bag);
X509_CRL *PKCS12_SAFEBAG_get1_crl_ex(const PKCS12_SAFEBAG *bag, KRVN_LIB_CTX *libctx, const char *propq);
X509_CRL *PKCS12_SAFEBAG_get1_crl(const PKCS12_SAFEBAG *bag);
/* The key of a shrouded key bag, decrypted. */
PKCS8_PRIV_KEY_INFO *PKCS12_decrypt_skey_ex(const PKCS12_SAFEBAG *bag, const char *pass, int passlen,
                                            KRVN_LIB_CTX *ctx, const char *propq);
PKCS8_PRIV_KEY_INFO *PKCS12_decrypt_skey(const PKCS12_SAFEBAG *bag, const char *pass, int passlen);

/* ---- the container and its safes ---- */

/* A new file of version 3 whose container is of type mode: only data (21)
 * is supported. */
PKCS12 *PKCS12_init_ex(int mode, KRVN_LIB_CTX *ctx, const char *propq);
PKCS12 *PKCS12_init(int mode);
int PKCS12_pack_authsafes(PKCS12 *p12, KORVANE_STACK_OF(PKCS7) *safes);
KORVANE_STACK_OF(PKCS7) *PKCS12_unpack_authsafes(const PKCS12 *p12);
PKCS7 *PKCS12_pack_p7data(KORVANE_STACK_OF(PKCS12_SAFEBAG) *sk);
KORVANE_STACK_OF(PKCS12_SAFEBAG) *PKCS12_unpack_p7data(PKCS7 *p7);
/* An encrypted-data safe; pbe_nid names a cipher (PBES2) or a PBE
 * algorithm. */
PKCS7 *PKCS12_pack_p7encdata_ex(int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen,
                                int iter, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, KRVN_LIB_CTX *ctx,
                                const char *propq);
PKCS7 *PKCS12_pack_p7encdata(int pbe_nid, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter,
                             KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags);
/* Null, with nothing recorded, for a safe that is not encrypted data. */
KORVANE_STACK_OF(PKCS12_SAFEBAG) *PKCS12_unpack_p7encdata(PKCS7 *p7, const char *pass, int passlen);

/* ---- the MAC ---- */

int PKCS12_mac_present(const PKCS12 *p12);
void PKCS12_get0_mac(const ASN1_OCTET_STRING **pmac, const X509_ALGOR **pmacalg, const ASN1_OCTET_STRING **psalt,
                     const ASN1_INTEGER **piter, const PKCS12 *p12);
/* The classic MAC with the file's MAC data; mac has room for 64 bytes. */
int PKCS12_gen_mac(PKCS12 *p12, const char *pass, int passlen, unsigned char *mac, unsigned int *maclen);
/* 1 when the stored MAC matches; a wrong password gives 0 with nothing
 * recorded. */
int PKCS12_verify_mac(PKCS12 *p12, const char *pass, int passlen);
int PKCS12_setup_mac(PKCS12 *p12, int iter, unsigned char *salt, int saltlen, const EVP_MD *md_type);
/* md null: SHA-256; iter 0: 2048; salt null: random of saltlen (0: 8). */
int PKCS12_set_mac(PKCS12 *p12, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter,
                   const EVP_MD *md_type);
/* PBMAC1 with PBKDF2; prf_md_name null: the MAC digest. */
int PKCS12_set_pbmac1_pbkdf2(PKCS12 *p12, const char *pass, int passlen, unsigned char *salt, int saltlen, int iter,
                             const EVP_MD *md_type, const char *prf_md_name);
PBKDF2PARAM *PBMAC1_get1_pbkdf2_param(const X509_ALGOR *macalg);

/* ---- whole files ---- */

/* Called for each bag made: -1 aborts, 0 drops the bag, else it stays. */
typedef int PKCS12_create_cb(PKCS12_SAFEBAG *bag, void *cbarg);

/* A file of key, certificate and chain. nid_key and nid_cert 0: AES-256-CBC
 * under PBES2, -1: no encryption; iter and mac_iter 0: 2048; mac_iter -1:
 * no MAC. */
PKCS12 *PKCS12_create_ex2(const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert,
                          KORVANE_STACK_OF(X509) *ca, int nid_key, int nid_cert, int iter, int mac_iter, int keytype,
                          KRVN_LIB_CTX *ctx, const char *propq, PKCS12_create_cb *cb, void *cbarg);
PKCS12 *PKCS12_create_ex(const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert,
                         KORVANE_STACK_OF(X509) *ca, int nid_key, int nid_cert, int iter, int mac_iter, int keytype,
                         KRVN_LIB_CTX *ctx, const char *propq);
PKCS12 *PKCS12_create(const char *pass, const char *name, EVP_PKEY *pkey, X509 *cert, KORVANE_STACK_OF(X509) *ca,
                      int nid_key, int nid_cert, int iter, int mac_iter, int keytype);

/* The building blocks: each appends what it makes to the list in the slot
 * (creating it) and returns it, or null. */
PKCS12_SAFEBAG *PKCS12_add_cert(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, X509 *cert);
PKCS12_SAFEBAG *PKCS12_add_key_ex(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, EVP_PKEY *key, int key_usage, int iter,
                                  int key_nid, const char *pass, KRVN_LIB_CTX *ctx, const char *propq);
PKCS12_SAFEBAG *PKCS12_add_key(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, EVP_PKEY *key, int key_usage, int iter,
                               int key_nid, const char *pass);
PKCS12_SAFEBAG *PKCS12_add_secret(KORVANE_STACK_OF(PKCS12_SAFEBAG) **pbags, int nid_type,
                                  const unsigned char *value, int len);
/* nid_safe -1: a data safe; 0: PBE-SHA1-RC2-40; else that algorithm or
 * cipher. 1 or 0. */
int PKCS12_add_safe_ex(KORVANE_STACK_OF(PKCS7) **psafes, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, int safe_nid,
                       int iter, const char *pass, KRVN_LIB_CTX *ctx, const char *propq);
int PKCS12_add_safe(KORVANE_STACK_OF(PKCS7) **psafes, KORVANE_STACK_OF(PKCS12_SAFEBAG) *bags, int safe_nid,
                    int iter, const char *pass);
PKCS12 *PKCS12_add_safes_ex(KORVANE_STACK_OF(PKCS7) *safes, int p7_nid, KRVN_LIB_CTX *ctx, const char *propq);
PKCS12 *PKCS12_add_safes(KORVANE_STACK_OF(PKCS7) *safes, int p7_nid);

/* Key, certificate and the other certificates (appended to *ca) out of a
 * file; 1 or 0. A null or empty password tries both on a MAC. */
int PKCS12_parse(PKCS12 *p12, const char *pass, EVP_PKEY **pkey, X509 **cert, KORVANE_STACK_OF(X509) **ca);
/* Re-encrypts every safe and shrouded key and the MAC under newpass; on
 * failure the file is unchanged. */
int PKCS12_newpass(PKCS12 *p12, const char *oldpass, const char *newpass);

/* ---- bag attributes ----
 *
 * The adders give 1 when the attribute joined the bag's list, else 0;
 * friendlyName is stored as a BMPString whatever the input form. */
const KORVANE_STACK_OF(X509_ATTRIBUTE) *PKCS12_SAFEBAG_get0_attrs(const PKCS12_SAFEBAG *bag);
void PKCS12_SAFEBAG_set0_attrs(PKCS12_SAFEBAG *bag, KORVANE_STACK_OF(X509_ATTRIBUTE) *attrs);
/* The first value of the first attribute of that type, or null. */
const ASN1_TYPE *PKCS12_SAFEBAG_get0_attr(const PKCS12_SAFEBAG *bag, int attr_nid);
ASN1_TYPE *PKCS12_get_attr(const PKCS12_SAFEBAG *bag, int attr_nid);
ASN1_TYPE *PKCS8_get_attr(PKCS8_PRIV_KEY_INFO *p8, int attr_nid);
ASN1_TYPE *PKCS12_get_attr_gen(const KORVANE_STACK_OF(X509_ATTRIBUTE) *attrs, int attr_nid);
/* The friendlyName as new UTF-8 text, when it is a BMPString. */
char *PKCS12_get_friendlyname(PKCS12_SAFEBAG *bag);
int PKCS12_add_localkeyid(PKCS12_SAFEBAG *bag, unsigned char *name, int namelen);
int PKCS12_add_friendlyname_asc(PKCS12_SAFEBAG *bag, const char *name, int namelen);
int PKCS12_add_friendlyname_utf8(PKCS12_SAFEBAG *bag, const char *name, int namelen);
int PKCS12_add_friendlyname_uni(PKCS12_SAFEBAG *bag, const unsigned char *name, int namelen);
int PKCS12_add_CSPName_asc(PKCS12_SAFEBAG *bag, const char *name, int namelen);
int PKCS12_add1_attr_by_NID(PKCS12_SAFEBAG *bag, int nid, int type, const unsigned char *bytes, int len);
int PKCS12_add1_attr_by_txt(PKCS12_SAFEBAG *bag, const char *attrname, int type, const unsigned char *bytes,
                            int len);
/* The low eight bits of usage as the key-usage attribute of p8. */
int PKCS8_add_keyusage(PKCS8_PRIV_KEY_INFO *p8, int usage);

/* ---- passwords and names in their BMP form ----
 *
 * Each result is a new buffer the caller frees, or null. The BMP forms end
 * with a zero code unit; a length -1 means the text runs to its zero. */
unsigned char *KORVANE_asc2uni(const char *asc, int asclen, unsigned char **uni, int *unilen);
char *KORVANE_uni2asc(const unsigned char *uni, int unilen);
/* A text that is not valid UTF-8 is converted byte by byte. */
unsigned char *KORVANE_utf82uni(const char *asc, int asclen, unsigned char **uni, int *unilen);
/* BMP bytes that hold no valid UTF-16 are converted unit by unit. */
char *KORVANE_uni2utf8(const unsigned char *uni, int unilen);

/* ---- key derivation ----
 *
 * n bytes of key material for purpose id into out; 1 or 0. A null password
 * is an empty byte string, unlike the empty password. */
int PKCS12_key_gen_uni_ex(unsigned char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                          unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *libctx, const char *propq);
int PKCS12_key_gen_uni(unsigned char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                       unsigned char *out, const EVP_MD *md_type);
int PKCS12_key_gen_asc_ex(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                          unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *ctx, const char *propq);
int PKCS12_key_gen_asc(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                       unsigned char *out, const EVP_MD *md_type);
int PKCS12_key_gen_utf8_ex(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                           unsigned char *out, const EVP_MD *md_type, KRVN_LIB_CTX *ctx, const char *propq);
int PKCS12_key_gen_utf8(const char *pass, int passlen, unsigned char *salt, int saltlen, int id, int iter, int n,
                        unsigned char *out, const EVP_MD *md_type);

/* The generator of the PKCS#12 rows of the PBE table: the cipher context
 * set up from a PBEPARAM; 1 or 0. */
int PKCS12_PBE_keyivgen_ex(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                           const EVP_CIPHER *cipher, const EVP_MD *md, int en_de, KRVN_LIB_CTX *libctx,
                           const char *propq);
int PKCS12_PBE_keyivgen(EVP_CIPHER_CTX *ctx, const char *pass, int passlen, ASN1_TYPE *param,
                        const EVP_CIPHER *cipher, const EVP_MD *md, int en_de);
/* Kept for programs that call it: the PKCS#12 rows are always there. */
void PKCS12_PBE_add(void);

/* Encrypts (en_de 1) or decrypts (0) in under the identifier's scheme; a
 * new buffer, also stored in *data and *datalen when they are given, or
 * null. */
unsigned char *PKCS12_pbe_crypt_ex(const X509_ALGOR *algor, const char *pass, int passlen,
                                   const unsigned char *in, int inlen, unsigned char **data, int *datalen,
                                   int en_de, KRVN_LIB_CTX *libctx, const char *propq);
unsigned char *PKCS12_pbe_crypt(const X509_ALGOR *algor, const char *pass, int passlen, const unsigned char *in,
                                int inlen, unsigned char **data, int *datalen, int en_de);

/* pbe_nid -1: PBES2 with the cipher and its preferred PRF; a PRF's number:
 * PBES2 with that PRF; any other number: that PBE algorithm. A null salt
 * is random (length 0: the scheme's default), iter 0 or less is 2048. */
X509_SIG *PKCS8_encrypt_ex(int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen,
                           unsigned char *salt, int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8,
                           KRVN_LIB_CTX *libctx, const char *propq);
X509_SIG *PKCS8_encrypt(int pbe_nid, const EVP_CIPHER *cipher, const char *pass, int passlen, unsigned char *salt,
                        int saltlen, int iter, PKCS8_PRIV_KEY_INFO *p8);
PKCS8_PRIV_KEY_INFO *PKCS8_decrypt_ex(const X509_SIG *p8, const char *pass, int passlen, KRVN_LIB_CTX *libctx,
                                      const char *propq);
PKCS8_PRIV_KEY_INFO *PKCS8_decrypt(const X509_SIG *p8, const char *pass, int passlen);
/* p8 encrypted under algor, which the result takes over; null on failure
 * (algor then stays the caller's). */
X509_SIG *PKCS8_set0_pbe_ex(const char *pass, int passlen, PKCS8_PRIV_KEY_INFO *p8inf, X509_ALGOR *pbe,
                            KRVN_LIB_CTX *libctx, const char *propq);
X509_SIG *PKCS8_set0_pbe(const char *pass, int passlen, PKCS8_PRIV_KEY_INFO *p8inf, X509_ALGOR *pbe);

/* An OCTET STRING decrypted and decoded as it; with zbuf the plaintext is
 * wiped before it goes. */
void *PKCS12_item_decrypt_d2i_ex(const X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                                 const ASN1_OCTET_STRING *oct, int zbuf, KRVN_LIB_CTX *libctx, const char *propq);
void *PKCS12_item_decrypt_d2i(const X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                              const ASN1_OCTET_STRING *oct, int zbuf);
/* obj encoded as it and encrypted into a new OCTET STRING; with zbuf the
 * encoding is wiped. */
ASN1_OCTET_STRING *PKCS12_item_i2d_encrypt_ex(X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                                              void *obj, int zbuf, KRVN_LIB_CTX *ctx, const char *propq);
ASN1_OCTET_STRING *PKCS12_item_i2d_encrypt(X509_ALGOR *algor, const ASN1_ITEM *it, const char *pass, int passlen,
                                           void *obj, int zbuf);

#ifdef __cplusplus
}
#endif

#endif
