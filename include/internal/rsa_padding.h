// The padding routines that the RSA method, the key-context method and the
// providers call with a library context or a key-derivation key, beside the
// public forms in korvane/rsa.h.
#ifndef QUORIX_INTERNAL_RSA_PADDING_H
#define QUORIX_INTERNAL_RSA_PADDING_H

#include <cstddef>
#include <cstdint>

#include "include/internal/rsa.h"
#include "include/korvane/types.h"

// The key-derivation key of implicit rejection, derived from the private
// key and the ciphertext.
#define KRVN_RSA_KDK_LEN 32

#ifdef __cplusplus
extern "C" {
#endif

int krvn_rsa_padding_add_PKCS1_type_2_ex(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen,
                                         const unsigned char *from, int flen);
// Implicit rejection: a malformed block yields a message derived from kdk,
// and nothing tells the two apart.
int krvn_rsa_padding_check_PKCS1_type_2(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen,
                                        const unsigned char *from, int flen, int num, const unsigned char *kdk);
// The 48-byte pre-master secret, or 48 random bytes when the block or the
// version is wrong.
int krvn_rsa_padding_check_PKCS1_type_2_TLS(KRVN_LIB_CTX *libctx, unsigned char *to, size_t tlen,
                                            const unsigned char *from, size_t flen, int client_version,
                                            int alt_version);
int krvn_rsa_prf(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen, const char *label, int llen,
                 const unsigned char *kdk, uint16_t bitlen);

int krvn_rsa_padding_add_PKCS1_OAEP_mgf1_ex(KRVN_LIB_CTX *libctx, unsigned char *to, int tlen,
                                            const unsigned char *from, int flen, const unsigned char *param,
                                            int plen, const EVP_MD *md, const EVP_MD *mgf1md);

// PSS with the salt length passed in and the length used (encoding) or
// recovered (verification) written back.
int krvn_rsa_padding_add_PKCS1_PSS_mgf1(RSA *rsa, unsigned char *EM, const unsigned char *mHash,
                                        const EVP_MD *Hash, const EVP_MD *mgf1Hash, int *sLenOut);
int krvn_rsa_verify_PKCS1_PSS_mgf1(RSA *rsa, const unsigned char *mHash, const EVP_MD *Hash,
                                   const EVP_MD *mgf1Hash, const unsigned char *EM, int *sLenOut);

// The restriction record of an RSA-PSS key. A null record reads as the
// defaults.
int krvn_rsa_pss_params_30_set_defaults(RSA_PSS_RESTRICTIONS *rsa_pss_params);
int krvn_rsa_pss_params_30_is_default(const RSA_PSS_RESTRICTIONS *rsa_pss_params);
int krvn_rsa_pss_params_30_copy(RSA_PSS_RESTRICTIONS *to, const RSA_PSS_RESTRICTIONS *from);
int krvn_rsa_pss_params_30_set_digest_nid(RSA_PSS_RESTRICTIONS *rsa_pss_params, int hashalg_nid);
int krvn_rsa_pss_params_30_set_mgf1_digest_nid(RSA_PSS_RESTRICTIONS *rsa_pss_params, int maskgenhashalg_nid);
int krvn_rsa_pss_params_30_set_salt_length(RSA_PSS_RESTRICTIONS *rsa_pss_params, int saltlen);
int krvn_rsa_pss_params_30_set_trailer_field(RSA_PSS_RESTRICTIONS *rsa_pss_params, int trailerfield);
int krvn_rsa_pss_params_30_digest_nid(const RSA_PSS_RESTRICTIONS *rsa_pss_params);
int krvn_rsa_pss_params_30_maskgen_nid(const RSA_PSS_RESTRICTIONS *rsa_pss_params);
int krvn_rsa_pss_params_30_mgf1_digest_nid(const RSA_PSS_RESTRICTIONS *rsa_pss_params);
int krvn_rsa_pss_params_30_salt_length(const RSA_PSS_RESTRICTIONS *rsa_pss_params);
int krvn_rsa_pss_params_30_trailer_field(const RSA_PSS_RESTRICTIONS *rsa_pss_params);

#ifdef __cplusplus
}
#endif

#endif
