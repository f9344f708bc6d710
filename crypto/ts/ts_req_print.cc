// A time-stamp request as text.
#include "crypto/ts/ts_local.h"

extern "C" {

// Prints a request field by field and returns 1 unless the request is null, ignoring the results
// of the writes. TS_OBJ_print_bio ends its own line but the integer printer does not, so the nonce
// gets its newline afterwards.
int TS_REQ_print_bio(BIO *bio, TS_REQ *a) {
  if (a == nullptr) return 0;
  BIO_printf(bio, "Version: %d\n", static_cast<int>(TS_REQ_get_version(a)));
  TS_MSG_IMPRINT_print_bio(bio, a->msg_imprint);
  BIO_printf(bio, "Policy OID: ");
  if (a->policy_id == nullptr) BIO_printf(bio, "unspecified\n");
  else TS_OBJ_print_bio(bio, a->policy_id);
  BIO_printf(bio, "Nonce: ");
  if (a->nonce == nullptr) BIO_printf(bio, "unspecified");
  else TS_ASN1_INTEGER_print_bio(bio, a->nonce);
  BIO_write(bio, "\n", 1);
  BIO_printf(bio, "Certificate required: %s\n", a->cert_req != 0 ? "yes" : "no");
  TS_ext_print_bio(bio, a->extensions);
  return 1;
}

}  // extern "C"
