// The private key usage period: two optional times, printed on one line.
#include "include/internal/asn1_item_funcs.h"
#include "crypto/x509v3/ext_methods.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/x509v3.h"

namespace {

// Prints a private key usage period on one line and describes its ASN.1 form as two optional,
// implicitly tagged times. The method table offers only the item and the printer, so there is no
// conversion from name/value pairs.
constexpr int kNidPrivateKeyUsagePeriod = 84;

const ASN1_TEMPLATE kUsagePeriodFields[] = {
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 0, PKEY_USAGE_PERIOD, notBefore,
                 ASN1_GENERALIZEDTIME),
    KRVN_ASN1_TT(ASN1_TFLG_IMPLICIT | ASN1_TFLG_OPTIONAL, 1, PKEY_USAGE_PERIOD, notAfter,
                 ASN1_GENERALIZEDTIME),
};

int i2r_PKEY_USAGE_PERIOD(const X509V3_EXT_METHOD *method, void *value, BIO *out, int indent) {
  (void)method;
  const auto *usage = static_cast<const PKEY_USAGE_PERIOD *>(value);
  // Padding an empty string to the width indent writes the indentation alone.
  BIO_printf(out, "%*s", indent, "");
  if (usage->notBefore != nullptr) {
    BIO_write(out, "Not Before: ", 12);
    ASN1_GENERALIZEDTIME_print(out, usage->notBefore);
    // The comma needs both times: a lone notBefore ends the text, and a lone notAfter starts it.
    if (usage->notAfter != nullptr) BIO_write(out, ", ", 2);
  }
  if (usage->notAfter != nullptr) {
    BIO_write(out, "Not After: ", 11);
    ASN1_GENERALIZEDTIME_print(out, usage->notAfter);
  }
  // With neither time set only the indentation is written, and that too counts as printed.
  return 1;
}

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(PKEY_USAGE_PERIOD, PKEY_USAGE_PERIOD, kUsagePeriodFields, nullptr)
KRVN_ITEM_FUNCS(PKEY_USAGE_PERIOD)

extern const X509V3_EXT_METHOD krvn_v3_pkey_usage_period = {
    kNidPrivateKeyUsagePeriod, 0, PKEY_USAGE_PERIOD_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_PKEY_USAGE_PERIOD, nullptr, nullptr};
