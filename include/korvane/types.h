/* Opaque object types that several public headers name. Each module adds
 * the line of its own type here and defines the record in its sources. */
#ifndef KORVANE_TYPES_H
#define KORVANE_TYPES_H

typedef struct bio_st BIO;
typedef struct krvn_lib_ctx_st KRVN_LIB_CTX;
typedef struct krvn_provider_st KRVN_PROVIDER;
typedef struct krvn_param_st KRVN_PARAM;
typedef struct bignum_st BIGNUM;
typedef struct bignum_ctx BN_CTX;
typedef struct bn_gencb_st BN_GENCB;
typedef struct bn_mont_ctx_st BN_MONT_CTX;
typedef struct bn_recp_ctx_st BN_RECP_CTX;
typedef struct asn1_string_st ASN1_STRING;
typedef struct asn1_object_st ASN1_OBJECT;
typedef struct asn1_type_st ASN1_TYPE;
typedef struct ASN1_ITEM_st ASN1_ITEM;
typedef struct ASN1_VALUE_st ASN1_VALUE;
typedef struct ASN1_TLC_st ASN1_TLC;
typedef struct asn1_pctx_st ASN1_PCTX;
typedef struct conf_st CONF;
typedef struct v3_ext_ctx X509V3_CTX;
typedef struct engine_st ENGINE;
typedef struct evp_md_st EVP_MD;
typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_pkey_ctx_st EVP_PKEY_CTX;
typedef struct evp_keymgmt_st EVP_KEYMGMT;
typedef struct krvn_encoder_st KRVN_ENCODER;
typedef struct krvn_decoder_st KRVN_DECODER;
typedef struct evp_signature_st EVP_SIGNATURE;
typedef struct evp_asym_cipher_st EVP_ASYM_CIPHER;
typedef struct evp_keyexch_st EVP_KEYEXCH;
typedef struct evp_kem_st EVP_KEM;
typedef struct evp_mac_st EVP_MAC;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;
typedef struct hmac_ctx_st HMAC_CTX;
typedef struct evp_cipher_st EVP_CIPHER;
/* What the encryption headers of a PEM block say: the cipher (borrowed;
 * null when the block is not encrypted) and its IV (16: EVP_MAX_IV_LENGTH). */
typedef struct evp_cipher_info_st {
  const EVP_CIPHER *cipher;
  unsigned char iv[16];
} EVP_CIPHER_INFO;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_kdf_st EVP_KDF;
typedef struct evp_kdf_ctx_st EVP_KDF_CTX;
typedef struct evp_rand_st EVP_RAND;
typedef struct evp_rand_ctx_st EVP_RAND_CTX;
typedef struct rand_meth_st RAND_METHOD;
typedef struct rand_pool_st RAND_POOL;
typedef struct rsa_st RSA;
typedef struct rsa_meth_st RSA_METHOD;
typedef struct rsa_pss_params_st RSA_PSS_PARAMS;
typedef struct ec_method_st EC_METHOD;
typedef struct ec_group_st EC_GROUP;
typedef struct ec_point_st EC_POINT;
typedef struct ec_key_st EC_KEY;
typedef struct ECDSA_SIG_st ECDSA_SIG;
typedef struct ec_key_method_st EC_KEY_METHOD;
typedef struct pkcs8_priv_key_info_st PKCS8_PRIV_KEY_INFO;
typedef struct x509_attributes_st X509_ATTRIBUTE;
typedef struct x509_sig_info_st X509_SIG_INFO;
typedef struct X509_req_st X509_REQ;
typedef struct X509_crl_st X509_CRL;
typedef struct dsa_st DSA;
typedef struct dh_st DH;
typedef struct dsa_method DSA_METHOD;
typedef struct ui_st UI;
typedef struct ui_method_st UI_METHOD;
typedef struct ui_string_st UI_STRING;
/* The TLS objects: a connection (or QUIC object) behind its common header,
 * a context, a constant protocol method row and a constant cipher-suite
 * row. */
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_method_st SSL_METHOD;
typedef struct ctlog_store_st CTLOG_STORE;
typedef struct ssl_cipher_st SSL_CIPHER;
/* A password callback: fills buf (size bytes) and returns the length, or a
 * negative value; rwflag is nonzero when the password is for writing. */
typedef int pem_password_cb(char *buf, int size, int rwflag, void *userdata);

#endif
