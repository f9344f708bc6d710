// The DER AlgorithmIdentifiers of the signatures the providers make, from
// the digest's object number (NID). Each writer takes an end-first packet
// writer and a context tag (-1: none; 0 or more: an explicit [tag] around
// the result) and gives 1 on success, 0 on failure; the digest of a
// signature it has no identifier for is a failure (-1 for the RSA writer).
//
// The key arguments of the DSA, ECDSA, SM2 and curve writers are not read:
// the identifier follows from the algorithm and the digest alone. The RSA
// key writers (der_rsa_key.cc) name the key's own algorithm: rsaEncryption,
// or RSASSA-PSS with the parameters of a restricted key.
#ifndef QUORIX_PROVIDERS_COMMON_DER_DER_SIG_ALGID_H
#define QUORIX_PROVIDERS_COMMON_DER_DER_SIG_ALGID_H

#include "include/internal/rsa.h"
#include "include/internal/wpacket.h"

extern "C" {

typedef struct dsa_st DSA;
typedef struct ec_key_st EC_KEY;
typedef struct ecx_key_st ECX_KEY;

int krvn_DER_w_algorithmIdentifier_DSA_with_MD(WPACKET *pkt, int tag, DSA *dsa, int mdnid);
int krvn_DER_w_algorithmIdentifier_ECDSA_with_MD(WPACKET *pkt, int tag, EC_KEY *ec, int mdnid);
int krvn_DER_w_algorithmIdentifier_SM2_with_MD(WPACKET *pkt, int tag, EC_KEY *ec, int mdnid);
int krvn_DER_w_algorithmIdentifier_MDWithRSAEncryption(WPACKET *pkt, int tag, int mdnid);
int krvn_DER_w_algorithmIdentifier_X25519(WPACKET *pkt, int tag, ECX_KEY *key);
int krvn_DER_w_algorithmIdentifier_X448(WPACKET *pkt, int tag, ECX_KEY *key);
int krvn_DER_w_algorithmIdentifier_ED25519(WPACKET *pkt, int tag, ECX_KEY *key);
int krvn_DER_w_algorithmIdentifier_ED448(WPACKET *pkt, int tag, ECX_KEY *key);

// RSASSA-PSS-params of a restriction record, fields at their defaults left
// out; an unrestricted record gives 0 without an error.
int krvn_DER_w_RSASSA_PSS_params(WPACKET *pkt, int tag, const RSA_PSS_RESTRICTIONS *pss);
// rsa_type is the key's type flags (RSA_FLAG_TYPE_RSA or _RSASSAPSS).
int krvn_DER_w_algorithmIdentifier_RSA_PSS(WPACKET *pkt, int tag, int rsa_type, const RSA_PSS_RESTRICTIONS *pss);
int krvn_DER_w_algorithmIdentifier_RSA(WPACKET *pkt, int tag, RSA *rsa);
}

#endif
