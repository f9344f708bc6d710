// Timestamps as text for people: the fields one per line, the log named
// when the store knows it, and the time as a date with milliseconds.
#include <cstdio>

#include "include/internal/ct.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/objects.h"

namespace {

// Writes a timestamp record to a BIO as an indented block of labelled lines. SCT_LIST_print passes
// the records of a list to SCT_print one after another, and SCT_print leaves the date to
// print_timestamp and raw bytes to print_hex. Records and store are only read. A block ends
// without a line break, so whatever follows it, such as the list's separator, has to bring its
// own.
constexpr uint64_t kMsPerDay = 86400000;
// 9999-12-31, the last day a four-digit year can show.
constexpr uint64_t kLastPrintableDay = 2932896;
constexpr int kHexWidth = 16;

// The timestamp as a GeneralizedTime with milliseconds; nothing when the
// date cannot be shown (a hostile timestamp may lie past year 9999).
void print_timestamp(BIO *out, uint64_t timestamp) {
  const uint64_t days = timestamp / kMsPerDay;
  // This bound also keeps the day count small enough for the cast to int below.
  if (days > kLastPrintableDay) return;
  krvn::Owned<ASN1_GENERALIZEDTIME, ASN1_GENERALIZEDTIME_free> gen(ASN1_GENERALIZEDTIME_new());
  if (!gen || ASN1_GENERALIZEDTIME_adj(gen.get(), 0, static_cast<int>(days),
                                       static_cast<long>((timestamp % kMsPerDay) / 1000)) == nullptr)
    return;
  char text[20];
  // The precision of 14 keeps the date and time digits and drops the closing Z, so that
  // milliseconds can go before a new one. A timestamp of 90061005 is day 1, second 3661 and 5 ms,
  // giving 19700102010101.005Z: 19 characters, which with the terminator fill the buffer exactly.
  const int n = std::snprintf(text, sizeof(text), "%.14s.%03dZ", ASN1_STRING_get0_data(gen.get()),
                              static_cast<int>(timestamp % 1000));
  if (n < 0 || static_cast<size_t>(n) >= sizeof(text)) return;
  if (ASN1_GENERALIZEDTIME_set_string(gen.get(), text)) ASN1_GENERALIZEDTIME_print(out, gen.get());
}

void print_hex(BIO *out, int indent, const unsigned char *data, size_t len) {
  BIO_hex_string(out, indent, kHexWidth, data, static_cast<int>(len));
}

}  // namespace

extern "C" const char *SCT_validation_status_string(const SCT *sct) {
  switch (sct->validation_status) {
    case SCT_VALIDATION_STATUS_NOT_SET:
      return "not set";
    case SCT_VALIDATION_STATUS_UNKNOWN_LOG:
      return "unknown log";
    case SCT_VALIDATION_STATUS_VALID:
      return "valid";
    case SCT_VALIDATION_STATUS_INVALID:
      return "invalid";
    case SCT_VALIDATION_STATUS_UNVERIFIED:
      return "unverified";
    case SCT_VALIDATION_STATUS_UNKNOWN_VERSION:
      return "unknown version";
  }
  return "unknown status";
}

extern "C" void SCT_print(const SCT *sct, BIO *out, int indent, const CTLOG_STORE *log_store) {
  const CTLOG *log =
      log_store != nullptr ? CTLOG_STORE_get0_log_by_id(log_store, sct->log_id, sct->log_id_len) : nullptr;
  BIO_printf(out, "%*sSigned Certificate Timestamp:", indent, "");
  BIO_printf(out, "\n%*sVersion   : ", indent + 4, "");
  // Nothing but the raw bytes was kept for a version that cannot be read, so there are no fields
  // to print.
  if (sct->version != SCT_VERSION_V1) {
    BIO_printf(out, "unknown\n%*s", indent + 16, "");
    print_hex(out, indent + 16, sct->sct, sct->sct_len);
    return;
  }
  BIO_printf(out, "v1 (0x0)");
  if (log != nullptr) BIO_printf(out, "\n%*sLog       : %s", indent + 4, "", CTLOG_get0_name(log));
  BIO_printf(out, "\n%*sLog ID    : ", indent + 4, "");
  // Labels start at indent + 4 and are 12 characters wide, so indent + 16 lines up further rows of
  // hex with the first.
  print_hex(out, indent + 16, sct->log_id, sct->log_id_len);
  BIO_printf(out, "\n%*sTimestamp : ", indent + 4, "");
  print_timestamp(out, sct->timestamp);
  BIO_printf(out, "\n%*sExtensions: ", indent + 4, "");
  if (sct->ext_len == 0)
    BIO_printf(out, "none");
  else
    print_hex(out, indent + 16, sct->ext, sct->ext_len);
  BIO_printf(out, "\n%*sSignature : ", indent + 4, "");
  const int nid = SCT_get_signature_nid(sct);
  // A pair of algorithms without a known name is shown by its two bytes: hash 2 with signature 3
  // prints 0203.
  if (nid == 0)
    BIO_printf(out, "%02X%02X", sct->hash_alg, sct->sig_alg);
  else
    BIO_printf(out, "%s", OBJ_nid2ln(nid));
  BIO_printf(out, "\n%*s            ", indent + 4, "");
  print_hex(out, indent + 16, sct->sig, sct->sig_len);
}

extern "C" void SCT_LIST_print(const KORVANE_STACK_OF(SCT) * sct_list, BIO *out, int indent, const char *separator,
                               const CTLOG_STORE *log_store) {
  const int count = sk_SCT_num(sct_list);
  for (int i = 0; i < count; ++i) {
    SCT_print(sk_SCT_value(sct_list, i), out, indent, log_store);
    // The separator goes between records only: three records get two, a single one none.
    if (i < count - 1) BIO_printf(out, "%s", separator);
  }
}
