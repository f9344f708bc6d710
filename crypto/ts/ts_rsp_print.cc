// A time-stamp response, its status and its token information as text.
#include "crypto/ts/ts_local.h"
#include "include/korvane/x509v3.h"

namespace {

// Turns a response into text: the status block first, then the token information if the response
// has it decoded. TS_RESP_print_bio calls the other two public printers, which can also be used
// alone. They return 0 for a null record and otherwise 1, whatever the writes return. The status
// number indexes this table directly, so its order is fixed: 2 prints "Rejected."
constexpr const char *kStatusTexts[] = {
    "Granted.", "Granted with modifications.", "Rejected.", "Waiting.", "Revocation warning.", "Revoked.",
};

// Bits are looked up by number, so the order of rows affects only the order in which reasons are
// printed. A new failure bit needs a row here to be shown.
constexpr struct {
  int bit;
  const char *text;
} kFailureTexts[] = {
    {TS_INFO_BAD_ALG, "unrecognized or unsupported algorithm identifier"},
    {TS_INFO_BAD_REQUEST, "transaction not permitted or supported"},
    {TS_INFO_BAD_DATA_FORMAT, "the data submitted has the wrong format"},
    {TS_INFO_TIME_NOT_AVAILABLE, "the TSA's time source is not available"},
    {TS_INFO_UNACCEPTED_POLICY, "the requested TSA policy is not supported by the TSA"},
    {TS_INFO_UNACCEPTED_EXTENSION, "the requested extension is not supported by the TSA"},
    {TS_INFO_ADD_INFO_NOT_AVAILABLE, "the additional information requested could not be understood or is not available"},
    {TS_INFO_SYSTEM_FAILURE, "the request cannot be handled due to system failure"},
};

// The integer in hexadecimal, or "unspecified" when it is absent.
void optional_integer(BIO *bio, const ASN1_INTEGER *value) {
  if (value == nullptr) BIO_printf(bio, "unspecified");
  else TS_ASN1_INTEGER_print_bio(bio, value);
}

// With seconds at 16 and the rest absent, the line reads "0x10 seconds, unspecified millis,
// unspecified micros". The caller ends it.
void print_accuracy(BIO *bio, const TS_ACCURACY *a) {
  optional_integer(bio, a->seconds);
  BIO_printf(bio, " seconds, ");
  optional_integer(bio, a->millis);
  BIO_printf(bio, " millis, ");
  optional_integer(bio, a->micros);
  BIO_printf(bio, " micros");
}

void print_tsa(BIO *bio, const GENERAL_NAME *tsa) {
  KORVANE_STACK_OF(CONF_VALUE) *nval = i2v_GENERAL_NAME(nullptr, tsa, nullptr);
  // A name that cannot be turned into a value list prints nothing after the heading.
  if (nval != nullptr) X509V3_EXT_print_value_list(bio, nval, 0, 0);
  sk_CONF_VALUE_pop_free(nval, X509V3_conf_free);
}

}  // namespace

extern "C" {

int TS_STATUS_INFO_print_bio(BIO *bio, TS_STATUS_INFO *a) {
  if (a == nullptr) return 0;
  const long status = krvn::ts::integer_value(a->status);
  BIO_printf(bio, "Status: ");
  // Both bounds are needed before the number is used as an index; a negative status or one past
  // the last text is reported as out of bounds.
  if (status >= 0 && status <= TS_STATUS_REVOCATION_NOTIFICATION) BIO_printf(bio, "%s\n", kStatusTexts[status]);
  else BIO_printf(bio, "out of bounds\n");
  BIO_printf(bio, "Status description: ");
  const int n = sk_ASN1_UTF8STRING_num(a->text);
  for (int i = 0; i < n; ++i) {
    // The first text follows the heading on its line, and later ones start on new lines behind a
    // tab.
    if (i > 0) BIO_puts(bio, "\t");
    ASN1_STRING_print_ex(bio, sk_ASN1_UTF8STRING_value(a->text, i), 0);
    BIO_puts(bio, "\n");
  }
  if (n <= 0) BIO_printf(bio, "unspecified\n");
  BIO_printf(bio, "Failure info: ");
  bool printed = false;
  if (a->failure_info != nullptr) {
    for (const auto &f : kFailureTexts) {
      // Reasons that are set are joined by commas. If only bits without a row are set, printed
      // stays false and the line says "unspecified", just as for an absent field.
      if (ASN1_BIT_STRING_get_bit(a->failure_info, f.bit) == 0) continue;
      if (printed) BIO_printf(bio, ", ");
      BIO_printf(bio, "%s", f.text);
      printed = true;
    }
  }
  if (!printed) BIO_printf(bio, "unspecified");
  BIO_printf(bio, "\n");
  return 1;
}

int TS_TST_INFO_print_bio(BIO *bio, TS_TST_INFO *a) {
  if (a == nullptr) return 0;
  BIO_printf(bio, "Version: %d\n", static_cast<int>(TS_TST_INFO_get_version(a)));
  BIO_printf(bio, "Policy OID: ");
  // The policy is mandatory here, so unlike in a request there is no "unspecified" branch; the
  // helper also ends the line.
  TS_OBJ_print_bio(bio, a->policy_id);
  TS_MSG_IMPRINT_print_bio(bio, a->msg_imprint);
  BIO_printf(bio, "Serial number: ");
  optional_integer(bio, a->serial);
  BIO_write(bio, "\n", 1);
  BIO_printf(bio, "Time stamp: ");
  ASN1_GENERALIZEDTIME_print(bio, a->time);
  BIO_write(bio, "\n", 1);
  BIO_printf(bio, "Accuracy: ");
  if (a->accuracy == nullptr) BIO_printf(bio, "unspecified");
  else print_accuracy(bio, a->accuracy);
  BIO_write(bio, "\n", 1);
  BIO_printf(bio, "Ordering: %s\n", a->ordering != 0 ? "yes" : "no");
  BIO_printf(bio, "Nonce: ");
  optional_integer(bio, a->nonce);
  BIO_write(bio, "\n", 1);
  BIO_printf(bio, "TSA: ");
  if (a->tsa == nullptr) BIO_printf(bio, "unspecified");
  else print_tsa(bio, a->tsa);
  BIO_write(bio, "\n", 1);
  TS_ext_print_bio(bio, a->extensions);
  return 1;
}

int TS_RESP_print_bio(BIO *bio, TS_RESP *a) {
  if (a == nullptr) return 0;
  BIO_printf(bio, "Status info:\n");
  TS_STATUS_INFO_print_bio(bio, a->status_info);
  BIO_printf(bio, "\nTST info:\n");
  // tst_info is filled when a response with a token is decoded, so a rejection, which may not
  // carry one, ends up here.
  if (a->tst_info == nullptr) BIO_printf(bio, "Not included.\n");
  else TS_TST_INFO_print_bio(bio, a->tst_info);
  return 1;
}

}  // extern "C"
