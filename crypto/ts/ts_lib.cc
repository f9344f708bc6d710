// The printers the time-stamp messages share: integers in hexadecimal,
// object identifiers, algorithms, message imprints and extension lists.
#include <cstring>

#include "crypto/ts/ts_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509v3.h"

extern "C" {

// Writes the pieces that the request and response printers put together, each straight to the BIO.
// Line endings differ: the integer printer leaves the line open for its caller, while the object
// and algorithm printers end theirs. Here a value of 16 comes out as 0x10; -1 means the number
// could not be converted, and 0 that the hex text or a write failed.
int TS_ASN1_INTEGER_print_bio(BIO *bio, const ASN1_INTEGER *num) {
  BIGNUM *bn = ASN1_INTEGER_to_BN(num, nullptr);
  if (bn == nullptr) return -1;
  char *hex = BN_bn2hex(bn);
  const int result = hex != nullptr && BIO_write(bio, "0x", 2) > 0 &&
                             BIO_write(bio, hex, static_cast<int>(std::strlen(hex))) > 0
                         ? 1
                         : 0;
  KRVN_free(hex);
  BN_free(bn);
  return result;
}

int TS_OBJ_print_bio(BIO *bio, const ASN1_OBJECT *obj) {
  // Room for 128 characters and the terminator; longer text is cut off.
  char text[128 + 1];
  OBJ_obj2txt(text, sizeof text, obj, 0);
  BIO_printf(bio, "%s\n", text);
  return 1;
}

int TS_ext_print_bio(BIO *bio, const KORVANE_STACK_OF(X509_EXTENSION) *extensions) {
  BIO_printf(bio, "Extensions:\n");
  for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i) {
    const X509_EXTENSION *ex = sk_X509_EXTENSION_value(extensions, i);
    if (i2a_ASN1_OBJECT(bio, X509_EXTENSION_get0_oid(ex)) < 0) return 0;
    BIO_printf(bio, ":%s\n", X509_EXTENSION_is_critical(ex) != 0 ? " critical" : "");
    // When no printer handles the extension, its raw value is written instead, indented by the
    // same four columns.
    if (X509V3_EXT_print_one(bio, ex, 0, 4) == 0) {
      BIO_printf(bio, "%4s", "");
      ASN1_STRING_print(bio, X509_EXTENSION_get0_value(ex));
    }
    BIO_write(bio, "\n", 1);
  }
  return 1;
}

int TS_X509_ALGOR_print_bio(BIO *bio, const X509_ALGOR *alg) {
  const int nid = OBJ_obj2nid(alg->algorithm);
  // Returns what BIO_printf returns, not the plain 1 of its neighbours.
  return BIO_printf(bio, "Hash Algorithm: %s\n", nid == NID_undef ? "UNKNOWN" : OBJ_nid2ln(nid));
}

int TS_MSG_IMPRINT_print_bio(BIO *bio, TS_MSG_IMPRINT *msg) {
  TS_X509_ALGOR_print_bio(bio, msg->hash_algo);
  BIO_printf(bio, "Message data:\n");
  const ASN1_OCTET_STRING *data = msg->hashed_msg;
  BIO_dump_indent(bio, ASN1_STRING_get0_data(data), ASN1_STRING_length(data), 4);
  return 1;
}

}  // extern "C"
