// The static reason tables of every library, one per library, each ended by
// a row whose code is 0. Library-specific reasons carry no flags, so a row's
// code is the library in bits 23..30 and the reason number below it.
#ifndef QUORIX_CRYPTO_ERR_REASONS_H
#define QUORIX_CRYPTO_ERR_REASONS_H

#include "include/korvane/err.h"

// Gives code that turns an error number into text one declaration for each library's reason table.
// The arrays are declared without a bound, so an includer cannot take their size and has to walk
// each one until it reaches the row whose code is 0. A code is matched whole, library bits
// included: reason 100 of a library numbered 2 is 2 * 8388608 + 100 = 16777316. In C++ a const
// array at namespace scope is local to its source unless declared extern, so the source that
// defines a table needs this declaration in view, or its own extern, for the name to link.
extern const ERR_STRING_DATA krvn_err_BN_reasons[];
extern const ERR_STRING_DATA krvn_err_RSA_reasons[];
extern const ERR_STRING_DATA krvn_err_DH_reasons[];
extern const ERR_STRING_DATA krvn_err_EVP_reasons[];
extern const ERR_STRING_DATA krvn_err_BUF_reasons[];
extern const ERR_STRING_DATA krvn_err_OBJ_reasons[];
extern const ERR_STRING_DATA krvn_err_PEM_reasons[];
extern const ERR_STRING_DATA krvn_err_DSA_reasons[];
extern const ERR_STRING_DATA krvn_err_X509_reasons[];
extern const ERR_STRING_DATA krvn_err_ASN1_reasons[];
extern const ERR_STRING_DATA krvn_err_CONF_reasons[];
extern const ERR_STRING_DATA krvn_err_CRYPTO_reasons[];
extern const ERR_STRING_DATA krvn_err_COMP_reasons[];
extern const ERR_STRING_DATA krvn_err_EC_reasons[];
extern const ERR_STRING_DATA krvn_err_BIO_reasons[];
extern const ERR_STRING_DATA krvn_err_PKCS7_reasons[];
extern const ERR_STRING_DATA krvn_err_X509V3_reasons[];
extern const ERR_STRING_DATA krvn_err_PKCS12_reasons[];
extern const ERR_STRING_DATA krvn_err_RAND_reasons[];
extern const ERR_STRING_DATA krvn_err_DSO_reasons[];
extern const ERR_STRING_DATA krvn_err_TS_reasons[];
extern const ERR_STRING_DATA krvn_err_ENGINE_reasons[];
extern const ERR_STRING_DATA krvn_err_HTTP_reasons[];
extern const ERR_STRING_DATA krvn_err_OCSP_reasons[];
extern const ERR_STRING_DATA krvn_err_UI_reasons[];
extern const ERR_STRING_DATA krvn_err_CMS_reasons[];
extern const ERR_STRING_DATA krvn_err_CRMF_reasons[];
extern const ERR_STRING_DATA krvn_err_CMP_reasons[];
extern const ERR_STRING_DATA krvn_err_CT_reasons[];
extern const ERR_STRING_DATA krvn_err_ESS_reasons[];
extern const ERR_STRING_DATA krvn_err_ASYNC_reasons[];
extern const ERR_STRING_DATA krvn_err_KRVN_STORE_reasons[];
extern const ERR_STRING_DATA krvn_err_PROP_reasons[];
extern const ERR_STRING_DATA krvn_err_PROV_reasons[];
extern const ERR_STRING_DATA krvn_err_SSL_reasons[];

#endif
