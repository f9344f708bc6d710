// The reason texts behind the error queue: the loader of each library's
// reason table, the stage that runs them all, and the one rendering of a
// code that every printing form shares.
#ifndef QUORIX_INTERNAL_ERR_TEXTS_H
#define QUORIX_INTERNAL_ERR_TEXTS_H

#include <cstddef>
#include <cstdint>

extern "C" {

// Toolkit clean-up's step: releases the text table, its lock and the
// error-state key.
void err_cleanup(void);

// The text of code e into buf (at most len bytes with the terminator),
// func standing where the record's function name goes.
void krvn_err_string_int(uint32_t e, const char *func, char *buf, size_t len);

// Every library's table, in the order the init stage runs them.
int krvn_err_load_crypto_strings(void);
int krvn_err_load_ERR_strings(void);

// The loader of each library's reason table: inserts it once, answers 1.
// The TLS library's own initialisation loads the SSL table.
int krvn_err_load_BN_strings(void);
int krvn_err_load_RSA_strings(void);
int krvn_err_load_DH_strings(void);
int krvn_err_load_EVP_strings(void);
int krvn_err_load_BUF_strings(void);
int krvn_err_load_OBJ_strings(void);
int krvn_err_load_PEM_strings(void);
int krvn_err_load_DSA_strings(void);
int krvn_err_load_X509_strings(void);
int krvn_err_load_ASN1_strings(void);
int krvn_err_load_CONF_strings(void);
int krvn_err_load_CRYPTO_strings(void);
int krvn_err_load_COMP_strings(void);
int krvn_err_load_EC_strings(void);
int krvn_err_load_BIO_strings(void);
int krvn_err_load_PKCS7_strings(void);
int krvn_err_load_X509V3_strings(void);
int krvn_err_load_PKCS12_strings(void);
int krvn_err_load_RAND_strings(void);
int krvn_err_load_DSO_strings(void);
int krvn_err_load_TS_strings(void);
int krvn_err_load_ENGINE_strings(void);
int krvn_err_load_HTTP_strings(void);
int krvn_err_load_OCSP_strings(void);
int krvn_err_load_UI_strings(void);
int krvn_err_load_CMS_strings(void);
int krvn_err_load_CRMF_strings(void);
int krvn_err_load_CMP_strings(void);
int krvn_err_load_CT_strings(void);
int krvn_err_load_ESS_strings(void);
int krvn_err_load_ASYNC_strings(void);
int krvn_err_load_KRVN_STORE_strings(void);
int krvn_err_load_PROP_strings(void);
int krvn_err_load_PROV_strings(void);
int krvn_err_load_SSL_strings(void);
int krvn_err_load_KDF_strings(void);

}  // extern "C"

#endif
