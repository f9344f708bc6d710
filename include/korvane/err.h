/* The error queue: packed error codes, recording and reading errors of the
 * calling task, marks and saved states, and the error texts. */
#ifndef KORVANE_ERR_H
#define KORVANE_ERR_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- packed error codes ----
 * bit 31 set: bits 0..30 hold an operating-system error number (library 2);
 * otherwise bits 23..30 the library and bits 0..22 the reason, whose bits
 * 18 and 19 carry the fatal and common flags. 0 is no error. */
#define ERR_SYSTEM_FLAG ((uint32_t)0x80000000u)
#define ERR_SYSTEM_MASK ((uint32_t)0x7FFFFFFFu)
#define ERR_LIB_OFFSET 23
#define ERR_LIB_MASK 0xFFu
#define ERR_REASON_MASK ((uint32_t)0x7FFFFFu)
#define ERR_RFLAGS_OFFSET 18
#define ERR_RFLAGS_MASK 0x1Fu
#define ERR_RFLAG_FATAL (0x1u << ERR_RFLAGS_OFFSET)
#define ERR_RFLAG_COMMON (0x2u << ERR_RFLAGS_OFFSET)

#define ERR_SYSTEM_ERROR(errcode) (((uint32_t)(errcode) & ERR_SYSTEM_FLAG) != 0)
#define ERR_GET_LIB(errcode) \
  (ERR_SYSTEM_ERROR(errcode) ? 2 : (int)(((uint32_t)(errcode) >> ERR_LIB_OFFSET) & ERR_LIB_MASK))
#define ERR_GET_REASON(errcode)                                              \
  (ERR_SYSTEM_ERROR(errcode) ? (int)((uint32_t)(errcode) & ERR_SYSTEM_MASK) \
                             : (int)((uint32_t)(errcode) & ERR_REASON_MASK))
#define ERR_GET_RFLAGS(errcode) \
  (ERR_SYSTEM_ERROR(errcode) ? 0u : ((uint32_t)(errcode) & (ERR_RFLAGS_MASK << ERR_RFLAGS_OFFSET)))
#define ERR_FATAL_ERROR(errcode) ((ERR_GET_RFLAGS(errcode) & ERR_RFLAG_FATAL) != 0)
#define ERR_COMMON_ERROR(errcode) ((ERR_GET_RFLAGS(errcode) & ERR_RFLAG_COMMON) != 0)
/* The code recorded for (library, reason); the function argument is not kept. */
#define ERR_PACK(lib, func, reason)                                              \
  ((uint32_t)(lib) == 2u ? (ERR_SYSTEM_FLAG | ((uint32_t)(reason) & ERR_SYSTEM_MASK)) \
                         : ((((uint32_t)(lib) & ERR_LIB_MASK) << ERR_LIB_OFFSET) |   \
                            ((uint32_t)(reason) & ERR_REASON_MASK)))

/* ---- library numbers ---- */
#define ERR_LIB_NONE 1
#define ERR_LIB_SYS 2
#define ERR_LIB_BN 3
#define ERR_LIB_RSA 4
#define ERR_LIB_DH 5
#define ERR_LIB_EVP 6
#define ERR_LIB_BUF 7
#define ERR_LIB_OBJ 8
#define ERR_LIB_PEM 9
#define ERR_LIB_DSA 10
#define ERR_LIB_X509 11
#define ERR_LIB_ASN1 13
#define ERR_LIB_CONF 14
#define ERR_LIB_CRYPTO 15
#define ERR_LIB_EC 16
#define ERR_LIB_SSL 20
#define ERR_LIB_BIO 32
#define ERR_LIB_PKCS7 33
#define ERR_LIB_X509V3 34
#define ERR_LIB_PKCS12 35
#define ERR_LIB_RAND 36
#define ERR_LIB_DSO 37
#define ERR_LIB_ENGINE 38
#define ERR_LIB_OCSP 39
#define ERR_LIB_UI 40
#define ERR_LIB_COMP 41
#define ERR_LIB_ECDSA 42
#define ERR_LIB_ECDH 43
#define ERR_LIB_KRVN_STORE 44
#define ERR_LIB_FIPS 45
#define ERR_LIB_CMS 46
#define ERR_LIB_TS 47
#define ERR_LIB_HMAC 48
#define ERR_LIB_CT 50
#define ERR_LIB_ASYNC 51
#define ERR_LIB_KDF 52
#define ERR_LIB_SM2 53
#define ERR_LIB_ESS 54
#define ERR_LIB_PROP 55
#define ERR_LIB_CRMF 56
#define ERR_LIB_PROV 57
#define ERR_LIB_CMP 58
#define ERR_LIB_KRVN_ENCODER 59
#define ERR_LIB_KRVN_DECODER 60
#define ERR_LIB_HTTP 61
#define ERR_LIB_USER 128

/* ---- reasons common to every library (library 0) ----
 * The "<LIB> lib" reasons carry that library's number: a call into it failed. */
#define ERR_R_SYS_LIB (ERR_LIB_SYS | ERR_RFLAG_COMMON)
#define ERR_R_BN_LIB (ERR_LIB_BN | ERR_RFLAG_COMMON)
#define ERR_R_RSA_LIB (ERR_LIB_RSA | ERR_RFLAG_COMMON)
#define ERR_R_DH_LIB (ERR_LIB_DH | ERR_RFLAG_COMMON)
#define ERR_R_EVP_LIB (ERR_LIB_EVP | ERR_RFLAG_COMMON)
#define ERR_R_BUF_LIB (ERR_LIB_BUF | ERR_RFLAG_COMMON)
#define ERR_R_OBJ_LIB (ERR_LIB_OBJ | ERR_RFLAG_COMMON)
#define ERR_R_PEM_LIB (ERR_LIB_PEM | ERR_RFLAG_COMMON)
#define ERR_R_DSA_LIB (ERR_LIB_DSA | ERR_RFLAG_COMMON)
#define ERR_R_X509_LIB (ERR_LIB_X509 | ERR_RFLAG_COMMON)
#define ERR_R_ASN1_LIB (ERR_LIB_ASN1 | ERR_RFLAG_COMMON)
#define ERR_R_CRYPTO_LIB (ERR_LIB_CRYPTO | ERR_RFLAG_COMMON)
#define ERR_R_CONF_LIB (ERR_LIB_CONF | ERR_RFLAG_COMMON)
#define ERR_R_EC_LIB (ERR_LIB_EC | ERR_RFLAG_COMMON)
#define ERR_R_BIO_LIB (ERR_LIB_BIO | ERR_RFLAG_COMMON)
#define ERR_R_PKCS7_LIB (ERR_LIB_PKCS7 | ERR_RFLAG_COMMON)
#define ERR_R_X509V3_LIB (ERR_LIB_X509V3 | ERR_RFLAG_COMMON)
/* No text of its own: the shared-object layer failed. */
#define ERR_R_DSO_LIB (ERR_LIB_DSO | ERR_RFLAG_COMMON)
#define ERR_R_ENGINE_LIB (ERR_LIB_ENGINE | ERR_RFLAG_COMMON)
#define ERR_R_UI_LIB (ERR_LIB_UI | ERR_RFLAG_COMMON)
#define ERR_R_ECDSA_LIB (ERR_LIB_ECDSA | ERR_RFLAG_COMMON)
/* No text of its own: a random generator could not be made or used. */
#define ERR_R_RAND_LIB (ERR_LIB_RAND | ERR_RFLAG_COMMON)
#define ERR_R_KRVN_STORE_LIB (ERR_LIB_KRVN_STORE | ERR_RFLAG_COMMON)
/* No text of its own: an encoder context could not be made or used. */
#define ERR_R_KRVN_ENCODER_LIB (ERR_LIB_KRVN_ENCODER | ERR_RFLAG_COMMON)
#define ERR_R_KRVN_DECODER_LIB (ERR_LIB_KRVN_DECODER | ERR_RFLAG_COMMON)
/* No text of its own: a provider could not make what it was asked for. */
#define ERR_R_PROV_LIB (ERR_LIB_PROV | ERR_RFLAG_COMMON)
/* No text of its own: a connection could not be made. */
#define ERR_R_SSL_LIB (ERR_LIB_SSL | ERR_RFLAG_COMMON)
/* No text of its own: a certificate-transparency call failed. */
#define ERR_R_CT_LIB (ERR_LIB_CT | ERR_RFLAG_COMMON)
/* No text of its own: a message object could not be made. */
#define ERR_R_CMP_LIB (ERR_LIB_CMP | ERR_RFLAG_COMMON)

#define ERR_R_FATAL (ERR_RFLAG_FATAL | ERR_RFLAG_COMMON)
#define ERR_R_MALLOC_FAILURE (256 | ERR_R_FATAL)
#define ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED (257 | ERR_R_FATAL)
#define ERR_R_PASSED_NULL_PARAMETER (258 | ERR_R_FATAL)
#define ERR_R_INTERNAL_ERROR (259 | ERR_R_FATAL)
#define ERR_R_DISABLED (260 | ERR_R_FATAL)
#define ERR_R_INIT_FAIL (261 | ERR_R_FATAL)
#define ERR_R_PASSED_INVALID_ARGUMENT (262 | ERR_RFLAG_COMMON)
#define ERR_R_OPERATION_FAIL (263 | ERR_R_FATAL)
#define ERR_R_INVALID_PROVIDER_FUNCTIONS (264 | ERR_R_FATAL)
#define ERR_R_INTERRUPTED_OR_CANCELLED (265 | ERR_RFLAG_COMMON)
#define ERR_R_NESTED_ASN1_ERROR (266 | ERR_RFLAG_COMMON)
#define ERR_R_MISSING_ASN1_EOS (267 | ERR_RFLAG_COMMON)
#define ERR_R_UNSUPPORTED (268 | ERR_RFLAG_COMMON)
#define ERR_R_FETCH_FAILED (269 | ERR_RFLAG_COMMON)
#define ERR_R_INVALID_PROPERTY_DEFINITION (270 | ERR_RFLAG_COMMON)
#define ERR_R_UNABLE_TO_GET_READ_LOCK (271 | ERR_R_FATAL)
#define ERR_R_UNABLE_TO_GET_WRITE_LOCK (272 | ERR_R_FATAL)

/* ---- the queue ---- */
#define ERR_NUM_ERRORS 16
#define ERR_MAX_DATA_SIZE 1024
/* data flags of a slot */
#define ERR_TXT_MALLOCED 0x01
#define ERR_TXT_STRING 0x02
/* slot flags */
#define ERR_FLAG_CLEAR 0x02

typedef struct err_state_st ERR_STATE;

/* ---- raising an error ----
 * Every module raises through these: the recorded file is the module's own
 * source path without extension, which its build gives as KRVN_FILE. */
#ifndef KRVN_FILE
#define KRVN_FILE __FILE__
#endif
#define ERR_raise(lib, reason) ERR_raise_data((lib), (reason), NULL)
#define ERR_raise_data \
  (ERR_new(), ERR_set_debug(KRVN_FILE, __LINE__, __func__), ERR_set_error)

/* Recording, in this order: a fresh slot, where, what. */
void ERR_new(void);
void ERR_set_debug(const char *file, int line, const char *func);
void ERR_set_error(int lib, int reason, const char *fmt, ...);
void ERR_vset_error(int lib, int reason, const char *fmt, va_list args);
void ERR_set_error_data(char *data, int flags);
void ERR_add_error_data(int num, ...);
void ERR_add_error_vdata(int num, va_list args);

/* Reading: get takes the oldest, peek looks at the oldest, peek-last at the
 * newest. Every out-pointer may be null. A text handed out stays owned by
 * the queue. */
uint32_t ERR_get_error(void);
uint32_t ERR_get_error_line(const char **file, int *line);
uint32_t ERR_get_error_line_data(const char **file, int *line, const char **data, int *flags);
uint32_t ERR_get_error_all(const char **file, int *line, const char **func, const char **data,
                           int *flags);
uint32_t ERR_peek_error(void);
uint32_t ERR_peek_error_line(const char **file, int *line);
uint32_t ERR_peek_error_func(const char **func);
uint32_t ERR_peek_error_data(const char **data, int *flags);
uint32_t ERR_peek_error_line_data(const char **file, int *line, const char **data, int *flags);
uint32_t ERR_peek_error_all(const char **file, int *line, const char **func, const char **data,
                            int *flags);
uint32_t ERR_peek_last_error(void);
uint32_t ERR_peek_last_error_line(const char **file, int *line);
uint32_t ERR_peek_last_error_func(const char **func);
uint32_t ERR_peek_last_error_data(const char **data, int *flags);
uint32_t ERR_peek_last_error_line_data(const char **file, int *line, const char **data,
                                       int *flags);
uint32_t ERR_peek_last_error_all(const char **file, int *line, const char **func,
                                 const char **data, int *flags);

/* Removal and marks. */
void ERR_clear_error(void);
int ERR_set_mark(void);
int ERR_pop(void);
int ERR_pop_to_mark(void);
int ERR_clear_last_mark(void);
int ERR_count_to_mark(void);

/* State objects. */
ERR_STATE *ERR_get_state(void);
ERR_STATE *KRVN_ERR_STATE_new(void);
void KRVN_ERR_STATE_free(ERR_STATE *state);
void KRVN_ERR_STATE_save(ERR_STATE *state);
void KRVN_ERR_STATE_save_to_mark(ERR_STATE *state);
void KRVN_ERR_STATE_restore(const ERR_STATE *state);

/* ---- error texts ---- */
typedef struct ERR_string_data_st {
  uint32_t error;
  const char *string;
} ERR_STRING_DATA;

typedef int (*ERR_print_errors_cb_fn)(const char *str, size_t len, void *u);

int ERR_load_strings_const(const ERR_STRING_DATA *str);
int ERR_load_strings(int lib, ERR_STRING_DATA *str);
int ERR_unload_strings(int lib, ERR_STRING_DATA *str);
int ERR_get_next_error_library(void);
const char *ERR_lib_error_string(uint32_t e);
const char *ERR_reason_error_string(uint32_t e);
const char *ERR_func_error_string(uint32_t e);
void ERR_error_string_n(uint32_t e, char *buf, size_t len);
char *ERR_error_string(uint32_t e, char *buf);
void ERR_print_errors_cb(ERR_print_errors_cb_fn cb, void *u);
void ERR_print_errors(BIO *bp);
void ERR_add_error_txt(const char *sep, const char *txt);
void ERR_add_error_mem_bio(const char *sep, BIO *bio);

int ERR_load_ASN1_strings(void);
int ERR_load_ASYNC_strings(void);
int ERR_load_BIO_strings(void);
int ERR_load_BN_strings(void);
int ERR_load_BUF_strings(void);
int ERR_load_CMS_strings(void);
int ERR_load_COMP_strings(void);
int ERR_load_CONF_strings(void);
int ERR_load_CRYPTO_strings(void);
int ERR_load_CT_strings(void);
int ERR_load_DH_strings(void);
int ERR_load_DSA_strings(void);
int ERR_load_EC_strings(void);
int ERR_load_ENGINE_strings(void);
int ERR_load_ERR_strings(void);
int ERR_load_EVP_strings(void);
int ERR_load_OBJ_strings(void);
int ERR_load_OCSP_strings(void);
int ERR_load_PEM_strings(void);
int ERR_load_PKCS12_strings(void);
int ERR_load_PKCS7_strings(void);
int ERR_load_RAND_strings(void);
int ERR_load_RSA_strings(void);
int ERR_load_KRVN_STORE_strings(void);
int ERR_load_TS_strings(void);
int ERR_load_SSL_strings(void);
int ERR_load_UI_strings(void);
int ERR_load_X509_strings(void);
int ERR_load_X509V3_strings(void);

#ifdef __cplusplus
}
#endif

#endif
