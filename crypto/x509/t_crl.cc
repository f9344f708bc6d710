// The revocation-list dump. Write results are not checked: the dump is
// best effort and always answers 1.
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

extern "C" {

// The list is written from top to bottom: version, signature algorithm, issuer, dates, extensions,
// one block per revoked certificate, and last the signature. Everything printed is borrowed from
// the list, so nothing is freed. Absent optional parts are replaced by a fixed text or an empty
// section, not reported as errors.
int X509_CRL_print_ex(BIO *out, X509_CRL *x, unsigned long nmflags) {
  const ASN1_BIT_STRING *sig = nullptr;
  const X509_ALGOR *sig_alg = nullptr;
  X509_CRL_get0_signature(x, &sig, &sig_alg);
  BIO_printf(out, "Certificate Revocation List (CRL):\n");
  const long v = X509_CRL_get_version(x);
  // The stored number is one less than the version: 1 reads "Version 2 (0x1)", while 2 or -1 is
  // shown as stored and marked unknown.
  if (v >= 0 && v <= 1)
    BIO_printf(out, "%8sVersion %ld (0x%lx)\n", "", v + 1, v);
  else
    BIO_printf(out, "%8sVersion unknown (%ld)\n", "", v);
  BIO_puts(out, "    ");
  // With a null signature only the algorithm is printed; the call at the end repeats it with the
  // value.
  X509_signature_print(out, sig_alg, nullptr);
  BIO_printf(out, "%8sIssuer: ", "");
  X509_NAME_print_ex(out, X509_CRL_get_issuer(x), 0, nmflags);
  BIO_puts(out, "\n");
  BIO_printf(out, "%8sLast Update: ", "");
  ASN1_TIME_print(out, X509_CRL_get0_lastUpdate(x));
  BIO_printf(out, "\n%8sNext Update: ", "");
  // The next update is optional in a list, so null is a normal case.
  if (X509_CRL_get0_nextUpdate(x) != nullptr)
    ASN1_TIME_print(out, X509_CRL_get0_nextUpdate(x));
  else
    BIO_puts(out, "NONE");
  BIO_puts(out, "\n");
  X509V3_print_extension_list(out, "CRL extensions", X509_CRL_get0_extensions(x), 0, 8);
  const KORVANE_STACK_OF(X509_REVOKED) *revoked = X509_CRL_get_revoked(x);
  // A list without entries may have no stack; its count is then not positive and the loop below
  // does not run.
  if (sk_X509_REVOKED_num(revoked) > 0)
    BIO_puts(out, "Revoked Certificates:\n");
  else
    BIO_puts(out, "No Revoked Certificates.\n");
  for (int i = 0; i < sk_X509_REVOKED_num(revoked); ++i) {
    const X509_REVOKED *r = sk_X509_REVOKED_value(revoked, i);
    BIO_puts(out, "    Serial Number: ");
    i2a_ASN1_INTEGER(out, X509_REVOKED_get0_serialNumber(r));
    BIO_puts(out, "\n        Revocation Date: ");
    ASN1_TIME_print(out, X509_REVOKED_get0_revocationDate(r));
    BIO_puts(out, "\n");
    X509V3_print_extension_list(out, "CRL entry extensions", X509_REVOKED_get0_extensions(r), 0, 8);
  }
  X509_signature_print(out, sig_alg, sig);
  return 1;
}

int X509_CRL_print(BIO *bp, X509_CRL *x) { return X509_CRL_print_ex(bp, x, XN_FLAG_COMPAT); }

}  // extern "C"
