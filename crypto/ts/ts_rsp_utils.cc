// Field access of the token information, its accuracy, the status and the
// response.
#include "crypto/ts/ts_local.h"
#include "include/korvane/objects.h"

namespace ts = krvn::ts;

namespace {

// The optional parts of an accuracy: null takes the field away.
int set_optional_integer(ASN1_INTEGER **slot, const ASN1_INTEGER *value, const char *func) {
  // Freeing and clearing the slot is what makes the field absent from the encoding. The func
  // argument carries the name of the public setter down to set_copy.
  if (value == nullptr) {
    ASN1_INTEGER_free(*slot);
    *slot = nullptr;
    return 1;
  }
  return ts::set_copy(slot, value, ASN1_INTEGER_dup, ASN1_INTEGER_free, ERR_R_ASN1_LIB, func);
}

}  // namespace

extern "C" {

// Writes into the integer the object already holds, so unlike the setters that go through set_copy
// it needs no duplicate.
int TS_TST_INFO_set_version(TS_TST_INFO *a, long version) { return ASN1_INTEGER_set(a->version, version); }

long TS_TST_INFO_get_version(const TS_TST_INFO *a) { return ts::integer_value(a->version); }

// A duplicate is stored and the argument stays with the caller. That is why fill_tst_info can pass
// a policy borrowed from the context.
int TS_TST_INFO_set_policy_id(TS_TST_INFO *a, ASN1_OBJECT *policy_id) {
  return ts::set_copy(&a->policy_id, policy_id, OBJ_dup, ASN1_OBJECT_free, ERR_R_OBJ_LIB, __func__);
}

// Returns the object's own field, as the other pointer getters here do: the caller must not free
// it, and it goes stale once the field is replaced or the object is freed.
ASN1_OBJECT *TS_TST_INFO_get_policy_id(TS_TST_INFO *a) { return a->policy_id; }

int TS_TST_INFO_set_msg_imprint(TS_TST_INFO *a, TS_MSG_IMPRINT *msg_imprint) {
  return ts::set_copy(&a->msg_imprint, msg_imprint, TS_MSG_IMPRINT_dup, TS_MSG_IMPRINT_free, ts::kTsLib, __func__);
}

TS_MSG_IMPRINT *TS_TST_INFO_get_msg_imprint(TS_TST_INFO *a) { return a->msg_imprint; }

int TS_TST_INFO_set_serial(TS_TST_INFO *a, const ASN1_INTEGER *serial) {
  return ts::set_copy(&a->serial, serial, ASN1_INTEGER_dup, ASN1_INTEGER_free, ERR_R_ASN1_LIB, __func__);
}

const ASN1_INTEGER *TS_TST_INFO_get_serial(const TS_TST_INFO *a) { return a->serial; }

int TS_TST_INFO_set_time(TS_TST_INFO *a, const ASN1_GENERALIZEDTIME *gtime) {
  // A GeneralizedTime is an ASN1_STRING underneath, so the string functions copy and free it.
  return ts::set_copy(&a->time, gtime, ASN1_STRING_dup, ASN1_STRING_free, ERR_R_ASN1_LIB, __func__);
}

const ASN1_GENERALIZEDTIME *TS_TST_INFO_get_time(const TS_TST_INFO *a) { return a->time; }

int TS_TST_INFO_set_accuracy(TS_TST_INFO *a, TS_ACCURACY *accuracy) {
  return ts::set_copy(&a->accuracy, accuracy, TS_ACCURACY_dup, TS_ACCURACY_free, ts::kTsLib, __func__);
}

TS_ACCURACY *TS_TST_INFO_get_accuracy(TS_TST_INFO *a) { return a->accuracy; }

int TS_TST_INFO_set_ordering(TS_TST_INFO *a, int ordering) {
  // DER encodes a true BOOLEAN as 0xFF, so any nonzero argument is stored in that form; the getter
  // folds it back to 1.
  a->ordering = ordering != 0 ? 0xFF : 0;
  return 1;
}

int TS_TST_INFO_get_ordering(const TS_TST_INFO *a) { return a->ordering != 0 ? 1 : 0; }

int TS_TST_INFO_set_nonce(TS_TST_INFO *a, const ASN1_INTEGER *nonce) {
  return ts::set_copy(&a->nonce, nonce, ASN1_INTEGER_dup, ASN1_INTEGER_free, ERR_R_ASN1_LIB, __func__);
}

const ASN1_INTEGER *TS_TST_INFO_get_nonce(const TS_TST_INFO *a) { return a->nonce; }

int TS_TST_INFO_set_tsa(TS_TST_INFO *a, GENERAL_NAME *tsa) {
  return ts::set_copy(&a->tsa, tsa, GENERAL_NAME_dup, GENERAL_NAME_free, ERR_R_ASN1_LIB, __func__);
}

GENERAL_NAME *TS_TST_INFO_get_tsa(TS_TST_INFO *a) { return a->tsa; }

// Goes straight to set_copy without the null handling that millis and micros have; fill_accuracy
// tests for null before it calls this.
int TS_ACCURACY_set_seconds(TS_ACCURACY *a, const ASN1_INTEGER *seconds) {
  return ts::set_copy(&a->seconds, seconds, ASN1_INTEGER_dup, ASN1_INTEGER_free, ERR_R_ASN1_LIB, __func__);
}

const ASN1_INTEGER *TS_ACCURACY_get_seconds(const TS_ACCURACY *a) { return a->seconds; }

// Null removes the field, so an accuracy can be changed back to one without milliseconds.
int TS_ACCURACY_set_millis(TS_ACCURACY *a, const ASN1_INTEGER *millis) {
  return set_optional_integer(&a->millis, millis, __func__);
}

const ASN1_INTEGER *TS_ACCURACY_get_millis(const TS_ACCURACY *a) { return a->millis; }

int TS_ACCURACY_set_micros(TS_ACCURACY *a, const ASN1_INTEGER *micros) {
  return set_optional_integer(&a->micros, micros, __func__);
}

const ASN1_INTEGER *TS_ACCURACY_get_micros(const TS_ACCURACY *a) { return a->micros; }

int TS_STATUS_INFO_set_status(TS_STATUS_INFO *a, int i) { return ASN1_INTEGER_set(a->status, i); }

const ASN1_INTEGER *TS_STATUS_INFO_get0_status(const TS_STATUS_INFO *a) { return a->status; }

const KORVANE_STACK_OF(ASN1_UTF8STRING) *TS_STATUS_INFO_get0_text(const TS_STATUS_INFO *a) { return a->text; }

const ASN1_BIT_STRING *TS_STATUS_INFO_get0_failure_info(const TS_STATUS_INFO *a) { return a->failure_info; }

// The response keeps a duplicate, so TS_RESP_CTX_set_status_info frees its own object afterwards.
// Pointers obtained earlier from TS_RESP_get_status_info are no longer valid.
int TS_RESP_set_status_info(TS_RESP *a, TS_STATUS_INFO *info) {
  return ts::set_copy(&a->status_info, info, TS_STATUS_INFO_dup, TS_STATUS_INFO_free, ts::kTsLib, __func__);
}

TS_STATUS_INFO *TS_RESP_get_status_info(TS_RESP *a) { return a->status_info; }

// Takes ownership of both arguments without copying, unlike the setters above. The old values are
// freed before the new ones are stored, so neither argument may be an object the response already
// holds.
void TS_RESP_set_tst_info(TS_RESP *a, PKCS7 *p7, TS_TST_INFO *tst_info) {
  PKCS7_free(a->token);
  a->token = p7;
  TS_TST_INFO_free(a->tst_info);
  a->tst_info = tst_info;
}

PKCS7 *TS_RESP_get_token(TS_RESP *a) { return a->token; }

TS_TST_INFO *TS_RESP_get_tst_info(TS_RESP *a) { return a->tst_info; }

}  // extern "C"

KRVN_TS_EXT_FUNCS(TS_TST_INFO)
