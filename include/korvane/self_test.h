/* Self-test events: a test reports its start, its end and the chance to
 * corrupt its data to the callback of its library context. */
#ifndef KORVANE_SELF_TEST_H
#define KORVANE_SELF_TEST_H

#include "korvane/params.h"
#include "korvane/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Names of the parameters an event carries, all UTF-8 strings. */
#define KRVN_PROV_PARAM_SELF_TEST_PHASE "st-phase"
#define KRVN_PROV_PARAM_SELF_TEST_TYPE "st-type"
#define KRVN_PROV_PARAM_SELF_TEST_DESC "st-desc"

/* Phases. */
#define KRVN_SELF_TEST_PHASE_NONE "None"
#define KRVN_SELF_TEST_PHASE_START "Start"
#define KRVN_SELF_TEST_PHASE_CORRUPT "Corrupt"
#define KRVN_SELF_TEST_PHASE_PASS "Pass"
#define KRVN_SELF_TEST_PHASE_FAIL "Fail"

typedef struct krvn_self_test_st KRVN_SELF_TEST;

KRVN_SELF_TEST *KRVN_SELF_TEST_new(KRVN_CALLBACK *cb, void *cbarg);
/* The callback a library context hands to its self-tests. */
void KRVN_SELF_TEST_set_callback(KRVN_LIB_CTX *libctx, KRVN_CALLBACK *cb, void *cbarg);
void KRVN_SELF_TEST_get_callback(KRVN_LIB_CTX *libctx, KRVN_CALLBACK **cb, void **cbarg);
void KRVN_SELF_TEST_free(KRVN_SELF_TEST *st);
void KRVN_SELF_TEST_onbegin(KRVN_SELF_TEST *st, const char *type, const char *desc);
void KRVN_SELF_TEST_onend(KRVN_SELF_TEST *st, int ret);
int KRVN_SELF_TEST_oncorrupt_byte(KRVN_SELF_TEST *st, unsigned char *bytes);

#ifdef __cplusplus
}
#endif

#endif
