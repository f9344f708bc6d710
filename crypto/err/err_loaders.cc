// The loaders: each puts its library's reason table into the opener's text
// table once, and the public forms that call them.
#include "crypto/err/reasons.h"
#include "include/internal/err_texts.h"
#include "include/korvane/sslerr.h"

namespace {

// A library's table is in when the code of its first row (or the row
// given) has a text. The empty table's first code is 0, so loading it
// inserts the built-in rows.
int load_once(const ERR_STRING_DATA *rows, uint32_t probe) {
  // The look-up also accepts a match on the bare reason, so a probe whose reason number equals a
  // common reason would count as loaded and its table would be skipped. Looking up and loading
  // take the lock separately: two tasks may both miss and both load, and then each inserts the
  // same static rows.
  if (ERR_reason_error_string(probe) == nullptr) ERR_load_strings_const(rows);
  return 1;
}
// Reads row 0 unconditionally, so a table needs at least its closing zero row. The first row must
// also carry a text: with a null string the probe would miss on every call and the whole table
// would go in again.
int load_once(const ERR_STRING_DATA *rows) { return load_once(rows, rows[0].error); }

using Loader = int (*)(void);

// The loader of the built-in rows comes first because it is the one that reports a table that
// could not be made; the others here all end in load_once, which returns 1. The SSL and KDF
// loaders are not in the list, so a caller that wants the TLS texts loads them separately. A new
// library needs its reason table, a loader below, an entry here and, if callers need it, a public
// form.
constexpr Loader kCryptoLoaders[] = {
    krvn_err_load_ERR_strings,
    krvn_err_load_BN_strings,
    krvn_err_load_RSA_strings,
    krvn_err_load_DH_strings,
    krvn_err_load_EVP_strings,
    krvn_err_load_BUF_strings,
    krvn_err_load_OBJ_strings,
    krvn_err_load_PEM_strings,
    krvn_err_load_DSA_strings,
    krvn_err_load_X509_strings,
    krvn_err_load_ASN1_strings,
    krvn_err_load_CONF_strings,
    krvn_err_load_CRYPTO_strings,
    krvn_err_load_COMP_strings,
    krvn_err_load_EC_strings,
    krvn_err_load_BIO_strings,
    krvn_err_load_PKCS7_strings,
    krvn_err_load_X509V3_strings,
    krvn_err_load_PKCS12_strings,
    krvn_err_load_RAND_strings,
    krvn_err_load_DSO_strings,
    krvn_err_load_TS_strings,
    krvn_err_load_ENGINE_strings,
    krvn_err_load_HTTP_strings,
    krvn_err_load_OCSP_strings,
    krvn_err_load_UI_strings,
    krvn_err_load_CMS_strings,
    krvn_err_load_CRMF_strings,
    krvn_err_load_CMP_strings,
    krvn_err_load_CT_strings,
    krvn_err_load_ESS_strings,
    krvn_err_load_ASYNC_strings,
    krvn_err_load_KRVN_STORE_strings,
    krvn_err_load_PROP_strings,
    krvn_err_load_PROV_strings,
};

}  // namespace

extern "C" {

// On the first call the probe misses, so ERR_load_strings_const puts in the built-in rows and then
// this table. On the second call row 0 has a text, and the call ends after a look-up without
// taking the write lock. If that row has been unloaded in between, the next call puts the whole
// table back. The loaders below work the same way, each with its own table.
int krvn_err_load_BN_strings(void) { return load_once(krvn_err_BN_reasons); }
int krvn_err_load_RSA_strings(void) { return load_once(krvn_err_RSA_reasons); }
int krvn_err_load_DH_strings(void) { return load_once(krvn_err_DH_reasons); }
int krvn_err_load_EVP_strings(void) { return load_once(krvn_err_EVP_reasons); }
int krvn_err_load_BUF_strings(void) { return load_once(krvn_err_BUF_reasons); }
int krvn_err_load_OBJ_strings(void) { return load_once(krvn_err_OBJ_reasons); }
int krvn_err_load_PEM_strings(void) { return load_once(krvn_err_PEM_reasons); }
int krvn_err_load_DSA_strings(void) { return load_once(krvn_err_DSA_reasons); }
int krvn_err_load_X509_strings(void) { return load_once(krvn_err_X509_reasons); }
int krvn_err_load_ASN1_strings(void) { return load_once(krvn_err_ASN1_reasons); }
int krvn_err_load_CONF_strings(void) { return load_once(krvn_err_CONF_reasons); }
int krvn_err_load_CRYPTO_strings(void) { return load_once(krvn_err_CRYPTO_reasons); }
int krvn_err_load_COMP_strings(void) { return load_once(krvn_err_COMP_reasons); }
int krvn_err_load_EC_strings(void) { return load_once(krvn_err_EC_reasons); }
int krvn_err_load_BIO_strings(void) { return load_once(krvn_err_BIO_reasons); }
int krvn_err_load_PKCS7_strings(void) { return load_once(krvn_err_PKCS7_reasons); }
int krvn_err_load_X509V3_strings(void) { return load_once(krvn_err_X509V3_reasons); }
int krvn_err_load_PKCS12_strings(void) { return load_once(krvn_err_PKCS12_reasons); }
int krvn_err_load_RAND_strings(void) { return load_once(krvn_err_RAND_reasons); }
int krvn_err_load_DSO_strings(void) { return load_once(krvn_err_DSO_reasons); }
int krvn_err_load_TS_strings(void) { return load_once(krvn_err_TS_reasons); }
int krvn_err_load_ENGINE_strings(void) { return load_once(krvn_err_ENGINE_reasons); }
int krvn_err_load_HTTP_strings(void) { return load_once(krvn_err_HTTP_reasons); }
int krvn_err_load_OCSP_strings(void) { return load_once(krvn_err_OCSP_reasons); }
int krvn_err_load_UI_strings(void) { return load_once(krvn_err_UI_reasons); }
int krvn_err_load_CMS_strings(void) { return load_once(krvn_err_CMS_reasons); }
int krvn_err_load_CRMF_strings(void) { return load_once(krvn_err_CRMF_reasons); }
int krvn_err_load_CMP_strings(void) { return load_once(krvn_err_CMP_reasons); }
int krvn_err_load_CT_strings(void) { return load_once(krvn_err_CT_reasons); }
int krvn_err_load_ESS_strings(void) { return load_once(krvn_err_ESS_reasons); }
int krvn_err_load_ASYNC_strings(void) { return load_once(krvn_err_ASYNC_reasons); }
int krvn_err_load_KRVN_STORE_strings(void) { return load_once(krvn_err_KRVN_STORE_reasons); }
int krvn_err_load_PROP_strings(void) { return load_once(krvn_err_PROP_reasons); }
int krvn_err_load_PROV_strings(void) { return load_once(krvn_err_PROV_reasons); }
// The TLS table is known by its reason for data after close-notify.
int krvn_err_load_SSL_strings(void) {
  // The probe is spelled out here instead of being taken from row 0, so the row for this reason
  // must stay in krvn_err_SSL_reasons. Without it the probe could not find the table's own row,
  // and repeated calls would insert all the rows again.
  return load_once(krvn_err_SSL_reasons, ERR_PACK(ERR_LIB_SSL, 0, SSL_R_APPLICATION_DATA_AFTER_CLOSE_NOTIFY));
}

// The key-derivation library raises no reasons of its own.
int krvn_err_load_KDF_strings(void) { return 1; }

// Can be called repeatedly: tables whose first row is already known are passed over, while the
// built-in rows and any empty table are gone through again.
int krvn_err_load_crypto_strings(void) {
  // Stops at the first loader that returns 0. That can only be the first entry, so on failure none
  // of the library tables has been tried.
  for (Loader load : kCryptoLoaders)
    if (!load()) return 0;
  // Means that the text table exists and each loader ran; it is not a count of the rows that went
  // in.
  return 1;
}

// The public forms hand on the result of the internal loader unchanged and add no check of their
// own. Some libraries, such as DSO, HTTP and CRMF, have a loader above but no public form here;
// their tables come in through krvn_err_load_crypto_strings.
int ERR_load_ASN1_strings(void) { return krvn_err_load_ASN1_strings(); }
int ERR_load_ASYNC_strings(void) { return krvn_err_load_ASYNC_strings(); }
int ERR_load_BIO_strings(void) { return krvn_err_load_BIO_strings(); }
int ERR_load_BN_strings(void) { return krvn_err_load_BN_strings(); }
int ERR_load_BUF_strings(void) { return krvn_err_load_BUF_strings(); }
int ERR_load_CMS_strings(void) { return krvn_err_load_CMS_strings(); }
int ERR_load_COMP_strings(void) { return krvn_err_load_COMP_strings(); }
int ERR_load_CONF_strings(void) { return krvn_err_load_CONF_strings(); }
int ERR_load_CRYPTO_strings(void) { return krvn_err_load_CRYPTO_strings(); }
int ERR_load_CT_strings(void) { return krvn_err_load_CT_strings(); }
int ERR_load_DH_strings(void) { return krvn_err_load_DH_strings(); }
int ERR_load_DSA_strings(void) { return krvn_err_load_DSA_strings(); }
int ERR_load_EC_strings(void) { return krvn_err_load_EC_strings(); }
int ERR_load_ENGINE_strings(void) { return krvn_err_load_ENGINE_strings(); }
// Unlike its neighbours this one does not pass through load_once: it inserts the built-in rows on
// each call and returns 0 when the text table could not be set up.
int ERR_load_ERR_strings(void) { return krvn_err_load_ERR_strings(); }
int ERR_load_EVP_strings(void) { return krvn_err_load_EVP_strings(); }
int ERR_load_OBJ_strings(void) { return krvn_err_load_OBJ_strings(); }
int ERR_load_OCSP_strings(void) { return krvn_err_load_OCSP_strings(); }
int ERR_load_PEM_strings(void) { return krvn_err_load_PEM_strings(); }
int ERR_load_PKCS12_strings(void) { return krvn_err_load_PKCS12_strings(); }
int ERR_load_PKCS7_strings(void) { return krvn_err_load_PKCS7_strings(); }
int ERR_load_RAND_strings(void) { return krvn_err_load_RAND_strings(); }
int ERR_load_RSA_strings(void) { return krvn_err_load_RSA_strings(); }
// Needed besides krvn_err_load_crypto_strings, whose list leaves the TLS table out.
int ERR_load_SSL_strings(void) { return krvn_err_load_SSL_strings(); }
int ERR_load_KRVN_STORE_strings(void) { return krvn_err_load_KRVN_STORE_strings(); }
int ERR_load_TS_strings(void) { return krvn_err_load_TS_strings(); }
int ERR_load_UI_strings(void) { return krvn_err_load_UI_strings(); }
int ERR_load_X509_strings(void) { return krvn_err_load_X509_strings(); }
int ERR_load_X509V3_strings(void) { return krvn_err_load_X509V3_strings(); }

}  // extern "C"
