// Whether a certificate is within its validity period at the time a
// verification context checks against: the parameters' check time when
// they ask for it, else now.
#include <ctime>

#include "include/internal/time.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/asn1.h"
#include "include/korvane/x509.h"

extern "C" {

int krvn_x509_check_cert_time(X509_STORE_CTX *ctx, X509 *cert, int) {
  const X509_VERIFY_PARAM *param = ctx == nullptr ? nullptr : ctx->param;
  if (param != nullptr && (param->flags & X509_V_FLAG_NO_CHECK_TIME) != 0) return 1;
  time_t now;
  if (param != nullptr && (param->flags & X509_V_FLAG_USE_CHECK_TIME) != 0)
    now = param->check_time;
  else
    now = static_cast<time_t>(krvn_time_now() / 1000000000ULL);
  const ASN1_TIME *from = X509_get0_notBefore(cert);
  const ASN1_TIME *until = X509_get0_notAfter(cert);
  if (from == nullptr || until == nullptr) return 0;
  // ASN1_TIME_cmp_time_t: -1 before, 0 equal, 1 after; -2 unreadable.
  const int before = ASN1_TIME_cmp_time_t(from, now);
  if (before == -2 || before > 0) return 0;
  const int after = ASN1_TIME_cmp_time_t(until, now);
  return after == -2 || after < 0 ? 0 : 1;
}

}  // extern "C"
