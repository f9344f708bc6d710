/* Hybrid public-key encryption (RFC 9180): a sender encapsulates a fresh
 * shared secret to a recipient's public key, both sides run the key
 * schedule, then seal and open messages under a nonce made from a
 * per-context sequence number, or export further secrets. Base, PSK, auth
 * and PSK-auth modes over the DH-based KEMs of P-256, P-384, P-521, X25519
 * and X448, HKDF with SHA-256/384/512, and AES-GCM, ChaCha20-Poly1305 or
 * export only. */
#ifndef KORVANE_HPKE_H
#define KORVANE_HPKE_H

#include <stddef.h>
#include <stdint.h>

#include "korvane/types.h"

#define KRVN_HPKE_MODE_BASE 0
#define KRVN_HPKE_MODE_PSK 1
#define KRVN_HPKE_MODE_AUTH 2
#define KRVN_HPKE_MODE_PSKAUTH 3

#define KRVN_HPKE_ROLE_SENDER 0
#define KRVN_HPKE_ROLE_RECEIVER 1

#define KRVN_HPKE_KEM_ID_P256 0x0010
#define KRVN_HPKE_KEM_ID_P384 0x0011
#define KRVN_HPKE_KEM_ID_P521 0x0012
#define KRVN_HPKE_KEM_ID_X25519 0x0020
#define KRVN_HPKE_KEM_ID_X448 0x0021

#define KRVN_HPKE_KDF_ID_HKDF_SHA256 0x0001
#define KRVN_HPKE_KDF_ID_HKDF_SHA384 0x0002
#define KRVN_HPKE_KDF_ID_HKDF_SHA512 0x0003

#define KRVN_HPKE_AEAD_ID_AES_GCM_128 0x0001
#define KRVN_HPKE_AEAD_ID_AES_GCM_256 0x0002
#define KRVN_HPKE_AEAD_ID_CHACHA_POLY1305 0x0003
#define KRVN_HPKE_AEAD_ID_EXPORTONLY 0xFFFF

/* A suite: KEM, KDF and AEAD ids, in that order. Passed by value. */
typedef struct {
  uint16_t kem_id;
  uint16_t kdf_id;
  uint16_t aead_id;
} KRVN_HPKE_SUITE;

typedef struct krvn_hpke_ctx_st KRVN_HPKE_CTX;

#ifdef __cplusplus
extern "C" {
#endif

/* A context for one mode and one role; null for an unknown mode, role or
 * id, or when the AEAD cannot be fetched. */
KRVN_HPKE_CTX *KRVN_HPKE_CTX_new(int mode, KRVN_HPKE_SUITE suite, int role, KRVN_LIB_CTX *libctx,
                                 const char *propq);
/* Wipes every secret the context holds; accepts null. */
void KRVN_HPKE_CTX_free(KRVN_HPKE_CTX *ctx);

/* The pre-shared key (32 to 66 bytes) and its identifier (1 to 66
 * characters) of a PSK or PSK-auth context. */
int KRVN_HPKE_CTX_set1_psk(KRVN_HPKE_CTX *ctx, const char *pskid, const unsigned char *psk, size_t psklen);
/* Test hook: fixes the input keying material the sender's ephemeral key
 * is derived from (at most 66 bytes), so that known-answer vectors can be
 * reproduced. A real sender leaves it unset and gets a fresh key. */
int KRVN_HPKE_CTX_set1_ikme(KRVN_HPKE_CTX *ctx, const unsigned char *ikme, size_t ikmelen);
/* The sender's own key in the auth modes (a duplicate is kept). */
int KRVN_HPKE_CTX_set1_authpriv(KRVN_HPKE_CTX *ctx, EVP_PKEY *priv);
/* The sender's encoded public key, on the recipient in the auth modes. */
int KRVN_HPKE_CTX_set1_authpub(KRVN_HPKE_CTX *ctx, const unsigned char *pub, size_t publen);
int KRVN_HPKE_CTX_get_seq(KRVN_HPKE_CTX *ctx, uint64_t *seq);
/* Recipients only: a sender's sequence never moves backwards. */
int KRVN_HPKE_CTX_set_seq(KRVN_HPKE_CTX *ctx, uint64_t seq);

/* Sender: writes the encapsulated key to enc (*enclen in: capacity, out:
 * length) and runs the key schedule; once per context. */
int KRVN_HPKE_encap(KRVN_HPKE_CTX *ctx, unsigned char *enc, size_t *enclen, const unsigned char *pub, size_t publen,
                    const unsigned char *info, size_t infolen);
/* Recipient: the encapsulated key must be exactly the KEM's Nenc bytes. */
int KRVN_HPKE_decap(KRVN_HPKE_CTX *ctx, const unsigned char *enc, size_t enclen, EVP_PKEY *recippriv,
                    const unsigned char *info, size_t infolen);
int KRVN_HPKE_seal(KRVN_HPKE_CTX *ctx, unsigned char *ct, size_t *ctlen, const unsigned char *aad, size_t aadlen,
                   const unsigned char *pt, size_t ptlen);
int KRVN_HPKE_open(KRVN_HPKE_CTX *ctx, unsigned char *pt, size_t *ptlen, const unsigned char *aad, size_t aadlen,
                   const unsigned char *ct, size_t ctlen);
int KRVN_HPKE_export(KRVN_HPKE_CTX *ctx, unsigned char *secret, size_t secretlen, const unsigned char *label,
                     size_t labellen);

/* A key pair of the suite's KEM: the encoded public key into pub, the
 * private key into *priv; derived from ikm when one is given. */
int KRVN_HPKE_keygen(KRVN_HPKE_SUITE suite, unsigned char *pub, size_t *publen, EVP_PKEY **priv,
                     const unsigned char *ikm, size_t ikmlen, KRVN_LIB_CTX *libctx, const char *propq);
int KRVN_HPKE_suite_check(KRVN_HPKE_SUITE suite);
/* "kem,kdf,aead" by name or number, e.g. "x25519,hkdf-sha256,aes-128-gcm". */
int KRVN_HPKE_str2suite(const char *str, KRVN_HPKE_SUITE *suite);
/* A fake encapsulated key and ciphertext shaped like real ones, for the
 * suite given or, when suite_in is null, a random one (written to suite). */
int KRVN_HPKE_get_grease_value(const KRVN_HPKE_SUITE *suite_in, KRVN_HPKE_SUITE *suite, unsigned char *enc,
                               size_t *enclen, unsigned char *ct, size_t ctlen, KRVN_LIB_CTX *libctx,
                               const char *propq);
size_t KRVN_HPKE_get_ciphertext_size(KRVN_HPKE_SUITE suite, size_t clearlen);
size_t KRVN_HPKE_get_public_encap_size(KRVN_HPKE_SUITE suite);
size_t KRVN_HPKE_get_recommended_ikmelen(KRVN_HPKE_SUITE suite);

#ifdef __cplusplus
}
#endif

#endif
