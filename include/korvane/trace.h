/* Tracing: the categories and their entries. This build has no tracing
 * built in, so no category is ever enabled and the entries do nothing. */
#ifndef KORVANE_TRACE_H
#define KORVANE_TRACE_H

#include <stddef.h>

#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KRVN_TRACE_CATEGORY_ALL 0
#define KRVN_TRACE_CATEGORY_TRACE 1
#define KRVN_TRACE_CATEGORY_INIT 2
#define KRVN_TRACE_CATEGORY_TLS 3
#define KRVN_TRACE_CATEGORY_TLS_CIPHER 4
#define KRVN_TRACE_CATEGORY_CONF 5
#define KRVN_TRACE_CATEGORY_ENGINE_TABLE 6
#define KRVN_TRACE_CATEGORY_ENGINE_REF_COUNT 7
#define KRVN_TRACE_CATEGORY_PKCS5V2 8
#define KRVN_TRACE_CATEGORY_PKCS12_KEYGEN 9
#define KRVN_TRACE_CATEGORY_PKCS12_DECRYPT 10
#define KRVN_TRACE_CATEGORY_X509V3_POLICY 11
#define KRVN_TRACE_CATEGORY_BN_CTX 12
#define KRVN_TRACE_CATEGORY_CMP 13
#define KRVN_TRACE_CATEGORY_STORE 14
#define KRVN_TRACE_CATEGORY_DECODER 15
#define KRVN_TRACE_CATEGORY_ENCODER 16
#define KRVN_TRACE_CATEGORY_REF_COUNT 17
#define KRVN_TRACE_CATEGORY_HTTP 18
#define KRVN_TRACE_CATEGORY_NUM 19

/* Commands a trace callback receives. */
#define KRVN_TRACE_CTRL_BEGIN 0
#define KRVN_TRACE_CTRL_WRITE 1
#define KRVN_TRACE_CTRL_END 2

typedef size_t (*KRVN_trace_cb)(const char *buffer, size_t count, int category, int cmd, void *data);

int KRVN_trace_get_category_num(const char *name);
const char *KRVN_trace_get_category_name(int num);

int KRVN_trace_set_channel(int category, BIO *channel);
int KRVN_trace_set_prefix(int category, const char *prefix);
int KRVN_trace_set_suffix(int category, const char *suffix);
int KRVN_trace_set_callback(int category, KRVN_trace_cb callback, void *data);
int KRVN_trace_enabled(int category);
BIO *KRVN_trace_begin(int category);
void KRVN_trace_end(int category, BIO *channel);
/* Prints data to out: unchanged as text, else with control characters
 * other than newlines blanked and a final newline added; without full,
 * at most 80 bytes after a note of the length. */
int KRVN_trace_string(BIO *out, int text, int full, const unsigned char *data, size_t size);

#ifdef __cplusplus
}
#endif

#endif
