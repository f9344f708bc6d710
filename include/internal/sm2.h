// SM2 over EC keys on the SM2 curve (or any prime curve given as explicit
// parameters). Errors are recorded under library 53, whose reasons have no
// texts (include/korvane/sm2err.h).
#ifndef QUORIX_INTERNAL_SM2_H
#define QUORIX_INTERNAL_SM2_H

#include <cstddef>
#include <cstdint>

#include "include/korvane/bn.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"

// ---- signatures ----
extern "C" {

// The longest signer's identifier: its length in bits is a 16-bit number.
#define KRVN_SM2_MAX_ID_LENGTH 8190

// Z = H(ENTL || id || a || b || xG || yG || xA || yA), each number at the
// field's byte length, into out (the digest's size). id may be null when
// id_len is 0.
int krvn_sm2_compute_z_digest(uint8_t *out, const EVP_MD *digest, const uint8_t *id,
                              size_t id_len, const EC_KEY *key);

// e = H(Z || msg) as an unsigned number, the digest fetched again by name
// from the key's library context; a new number, or null.
BIGNUM *sm2_compute_msg_hash(const EVP_MD *digest, const EC_KEY *key, const uint8_t *id,
                             size_t id_len, const uint8_t *msg, size_t msg_len);

// The signature of e with the key's private scalar, or null.
ECDSA_SIG *sm2_sig_gen(const EC_KEY *key, const BIGNUM *e);

// 1 when sig is the signature of e under the key's public point, else 0
// (errors too).
int sm2_sig_verify(const EC_KEY *key, const ECDSA_SIG *sig, const BIGNUM *e);

// The DER signature of a finished digest (all of its bytes are e) into sig,
// which holds ECDSA_size(eckey) bytes: 1 with *siglen set, or -1.
int krvn_sm2_internal_sign(const unsigned char *dgst, int dgstlen, unsigned char *sig,
                           unsigned int *siglen, EC_KEY *eckey);

// 1 valid, 0 invalid, -1 an error or a signature that is not minimal DER.
int krvn_sm2_internal_verify(const unsigned char *dgst, int dgstlen, const unsigned char *sig,
                             int sig_len, EC_KEY *eckey);

// Z, e and the signature in one call.
ECDSA_SIG *krvn_sm2_do_sign(const EC_KEY *key, const EVP_MD *digest, const uint8_t *id,
                            size_t id_len, const uint8_t *msg, size_t msg_len);
int krvn_sm2_do_verify(const EC_KEY *key, const EVP_MD *digest, const ECDSA_SIG *signature,
                       const uint8_t *id, size_t id_len, const uint8_t *msg, size_t msg_len);

// 1 when the key's private scalar d satisfies 1 <= d <= n - 2.
int krvn_sm2_key_private_check(const EC_KEY *eckey);

}  // extern "C"
// ---- end of signatures ----

#endif
