// Field access of a request and of its message imprint.
#include "crypto/ts/ts_local.h"
#include "include/korvane/objects.h"

namespace ts = krvn::ts;

extern "C" {

// Gives access to the fields of a request and its imprint. Setters of pointer fields go through
// set_copy, so the caller keeps its argument, while the version and message bytes are written into
// objects the record already holds. Getters of pointer fields return the record's own object,
// which must not be freed; passing it back to its setter changes nothing and succeeds.
int TS_REQ_set_version(TS_REQ *a, long version) { return ASN1_INTEGER_set(a->version, version); }

long TS_REQ_get_version(const TS_REQ *a) { return ts::integer_value(a->version); }

int TS_REQ_set_msg_imprint(TS_REQ *a, TS_MSG_IMPRINT *msg_imprint) {
  return ts::set_copy(&a->msg_imprint, msg_imprint, TS_MSG_IMPRINT_dup, TS_MSG_IMPRINT_free, ts::kTsLib, __func__);
}

TS_MSG_IMPRINT *TS_REQ_get_msg_imprint(TS_REQ *a) { return a->msg_imprint; }

int TS_REQ_set_policy_id(TS_REQ *a, const ASN1_OBJECT *policy) {
  return ts::set_copy(&a->policy_id, policy, OBJ_dup, ASN1_OBJECT_free, ERR_R_OBJ_LIB, __func__);
}

ASN1_OBJECT *TS_REQ_get_policy_id(TS_REQ *a) { return a->policy_id; }

int TS_REQ_set_nonce(TS_REQ *a, const ASN1_INTEGER *nonce) {
  return ts::set_copy(&a->nonce, nonce, ASN1_INTEGER_dup, ASN1_INTEGER_free, ERR_R_ASN1_LIB, __func__);
}

const ASN1_INTEGER *TS_REQ_get_nonce(const TS_REQ *a) { return a->nonce; }

int TS_REQ_set_cert_req(TS_REQ *a, int cert_req) {
  // Any nonzero value is stored as 0xFF, the byte DER uses for true, and the getter turns it back
  // into 1: setting 5 stores 0xFF and reads as 1.
  a->cert_req = cert_req != 0 ? 0xFF : 0;
  return 1;
}

int TS_REQ_get_cert_req(const TS_REQ *a) { return a->cert_req != 0 ? 1 : 0; }

int TS_MSG_IMPRINT_set_algo(TS_MSG_IMPRINT *a, X509_ALGOR *alg) {
  return ts::set_copy(&a->hash_algo, alg, X509_ALGOR_dup, X509_ALGOR_free, ERR_R_ASN1_LIB, __func__);
}

X509_ALGOR *TS_MSG_IMPRINT_get_algo(TS_MSG_IMPRINT *a) { return a->hash_algo; }

int TS_MSG_IMPRINT_set_msg(TS_MSG_IMPRINT *a, unsigned char *d, int len) {
  return ASN1_OCTET_STRING_set(a->hashed_msg, d, len);
}

ASN1_OCTET_STRING *TS_MSG_IMPRINT_get_msg(TS_MSG_IMPRINT *a) { return a->hashed_msg; }

}  // extern "C"

// TS_REQ_add_ext passes the address of the list pointer, so a list can be created for a request
// that has none.
KRVN_TS_EXT_FUNCS(TS_REQ)
