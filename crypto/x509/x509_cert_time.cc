// Whether a certificate is within its validity period at the time a
// verification context checks against: the parameters' check time when
// they ask for it, else now. The period includes both of its ends.
#include <ctime>

#include "include/internal/x509_vfy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/x509.h"

extern "C" {

int krvn_x509_check_cert_time(X509_STORE_CTX *ctx, X509 *cert, int depth) {
  time_t buf;
  bool unchecked;
  const time_t *ref = krvn_x509_reference_time(ctx == nullptr ? nullptr : ctx->param, &buf, &unchecked);
  if (unchecked) return 1;

  const int from = krvn_x509_cmp_time_exact(X509_get0_notBefore(cert), ref);
  if (from == -2 || from > 0) {
    if (depth < 0) return 0;
    const int code = from == -2 ? X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD : X509_V_ERR_CERT_NOT_YET_VALID;
    if (krvn_x509_report_cert_error(ctx, cert, depth, code) == 0) return 0;
  }
  // Expired only once the reference time has passed notAfter: a
  // certificate is still valid during its last second.
  const int until = krvn_x509_cmp_time_exact(X509_get0_notAfter(cert), ref);
  if (until == -2 || until < 0) {
    if (depth < 0) return 0;
    const int code = until == -2 ? X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD : X509_V_ERR_CERT_HAS_EXPIRED;
    if (krvn_x509_report_cert_error(ctx, cert, depth, code) == 0) return 0;
  }
  return 1;
}

}  // extern "C"
