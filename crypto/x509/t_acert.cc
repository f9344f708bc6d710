// The attribute-certificate dump: the holder by its names and base
// certificate, the v2Form issuer, the attributes with structured values
// dumped as parsed DER, and the extensions.
#include "crypto/x509/x509_print_local.h"
#include "include/internal/err.h"
#include "include/internal/x509_attribute.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509_acert.h"
#include "include/korvane/x509v3.h"

namespace {

namespace xp = krvn::x509print;

// The dump writes its sections in a fixed order, and each can be switched off by its bit in cflag,
// while nmflags sets the style of names. The public calls lead to print_acert, which hands the
// larger sections to helpers and stops at the first one that fails. Text already written stays in
// the BIO, so a failed call can leave a partial dump. Results keep a failed write apart from a
// failure that is already in the error queue, so that an error is raised once.
constexpr int kValueColumn = 25;

// 1 printed, 0 a write failed, -1 an attribute without values (raised).
int print_attribute(BIO *bp, X509_ATTRIBUTE *a) {
  if (BIO_printf(bp, "%12s", "") <= 0) return 0;
  // The number of characters written, which sets the padding before the colon.
  const int n = i2a_ASN1_OBJECT(bp, X509_ATTRIBUTE_get0_object(a));
  const int count = sk_ASN1_TYPE_num(a->set);
  // Found after the name is written, so the line is left unfinished when this fails.
  if (count <= 0) {
    ERR_raise(ERR_LIB_X509, X509_R_INVALID_ATTRIBUTES);
    return -1;
  }
  // A 4-character name gets 21 spaces. One of 25 or more gets none, because the width must not
  // reach zero or below: an empty result would look like a failed write.
  if (n <= kValueColumn - 1 && BIO_printf(bp, "%*s", kValueColumn - n, "") <= 0) return 0;
  // Written once, before the first value; further values follow without a colon.
  if (BIO_puts(bp, ":") <= 0) return 0;
  for (int j = 0; j < count; ++j) {
    const ASN1_TYPE *at = sk_ASN1_TYPE_value(a->set, j);
    if (xp::is_text_value(at->type)) {
      const ASN1_STRING *s = at->value.asn1_string;
      // Written by length, as the data may contain zero bytes; a short write counts as a failure.
      if (BIO_write(bp, s->data, s->length) != s->length || BIO_puts(bp, "\n") <= 0) return 0;
    } else if (at->type == V_ASN1_SEQUENCE) {
      // The string of a SEQUENCE value holds its whole DER encoding, header included, so it can be
      // parsed as it stands. The dump starts on a new line below the name.
      const ASN1_STRING *s = at->value.sequence;
      if (BIO_puts(bp, "\n") <= 0 || ASN1_parse_dump(bp, s->data, s->length, j, 1) <= 0) return 0;
    } else if (BIO_printf(bp, "unable to print attribute of type 0x%X\n", static_cast<unsigned>(at->type)) <= 0) {
      return 0;
    }
  }
  return 1;
}

// Shows the entity names first, then the base certificate. A holder with neither gives the heading
// alone and still succeeds.
bool print_holder(BIO *bp, const X509_ACERT *x, unsigned long nmflags) {
  const char sep = xp::name_layout(nmflags).sep;
  if (BIO_printf(bp, "%8sHolder:\n", "") <= 0) return false;
  const GENERAL_NAMES *names = X509_ACERT_get0_holder_entityName(x);
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    if (BIO_printf(bp, "%12sName:%c", "", sep) <= 0 ||
        GENERAL_NAME_print_text(bp, sk_GENERAL_NAME_value(names, i)) <= 0 || BIO_puts(bp, "\n") <= 0)
      return false;
  }
  const KRVN_ISSUER_SERIAL *base = X509_ACERT_get0_holder_baseCertId(x);
  const X509_NAME *issuer = base != nullptr ? KRVN_ISSUER_SERIAL_get0_issuer(base) : nullptr;
  // The serial number has meaning only together with its issuer, so without an issuer name neither
  // is printed.
  if (issuer == nullptr) return true;
  // The name fails only below 0, while the other writes fail at 0 too: an empty name may write no
  // characters.
  if (BIO_printf(bp, "%12sIssuer:%c", "", sep) <= 0 || X509_NAME_print_ex(bp, issuer, 0, nmflags) < 0 ||
      BIO_puts(bp, "\n") <= 0 || BIO_printf(bp, "%12sSerial: ", "") <= 0 ||
      i2a_ASN1_INTEGER(bp, KRVN_ISSUER_SERIAL_get0_serial(base)) <= 0)
    return false;
  const ASN1_BIT_STRING *uid = KRVN_ISSUER_SERIAL_get0_issuerUID(base);
  if (uid != nullptr && (BIO_printf(bp, "%12sIssuer UID: ", "") <= 0 || X509_signature_hex_dump(bp, uid, 24) <= 0))
    return false;
  return BIO_puts(bp, "\n") > 0;
}

bool print_issuer(BIO *bp, const X509_ACERT *x, unsigned long nmflags) {
  if (BIO_printf(bp, "%8sIssuer:%c", "", xp::name_layout(nmflags).sep) <= 0) return false;
  // Null when the issuer is not given as a name; a fixed text then takes its place and the dump
  // goes on.
  const X509_NAME *name = X509_ACERT_get0_issuerName(x);
  if (name != nullptr ? X509_NAME_print_ex(bp, name, 0, nmflags) < 0
                      : BIO_puts(bp, "Unsupported Issuer Type") <= 0)
    return false;
  return BIO_puts(bp, "\n") > 0;
}

bool print_extensions(BIO *bp, const X509_EXTENSIONS *exts) {
  // Without extensions the heading is left out as well.
  if (exts == nullptr) return true;
  if (BIO_printf(bp, "%8sExtensions:\n", "") <= 0) return false;
  for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
    const X509_EXTENSION *ex = sk_X509_EXTENSION_value(exts, i);
    if (BIO_printf(bp, "%12s", "") <= 0 || i2a_ASN1_OBJECT(bp, X509_EXTENSION_get0_oid(ex)) <= 0 ||
        BIO_printf(bp, ": %s\n", X509_EXTENSION_is_critical(ex) ? "critical" : "") <= 0)
      return false;
    // When the extension cannot be printed in decoded form, its raw value is printed as a string
    // instead; only a failure of that too ends the dump.
    if (!X509V3_EXT_print_one(bp, ex, 0, 20) &&
        (BIO_printf(bp, "%16s", "") <= 0 || ASN1_STRING_print(bp, X509_EXTENSION_get0_value(ex)) <= 0))
      return false;
    if (BIO_puts(bp, "\n") <= 0) return false;
  }
  return true;
}

// 1, 0 for a failed write, -1 when the failure is already raised.
int print_acert(BIO *bp, X509_ACERT *x, unsigned long nmflags, unsigned long cflag) {
  if ((cflag & X509_FLAG_NO_HEADER) == 0 && BIO_printf(bp, "Attribute Certificate:\n%4sData:\n", "") <= 0) return 0;
  if ((cflag & X509_FLAG_NO_VERSION) == 0) {
    // The encoded number is one less than the version: version 2 is stored as 1 and reads "2
    // (0x1)". Any other value is shown as stored and marked unknown.
    const long v = X509_ACERT_get_version(x);
    if ((v == X509_ACERT_VERSION_2 ? BIO_printf(bp, "%8sVersion: %ld (0x%lx)\n", "", v + 1, v)
                                   : BIO_printf(bp, "%8sVersion: Unknown (%ld)\n", "", v)) <= 0)
      return 0;
  }
  if ((cflag & X509_FLAG_NO_SERIAL) == 0 &&
      (BIO_printf(bp, "%8sSerial Number: ", "") <= 0 || i2a_ASN1_INTEGER(bp, X509_ACERT_get0_serialNumber(x)) <= 0 ||
       BIO_puts(bp, "\n") <= 0))
    return 0;
  if ((cflag & X509_FLAG_NO_SUBJECT) == 0 && !print_holder(bp, x, nmflags)) return 0;
  if ((cflag & X509_FLAG_NO_ISSUER) == 0 && !print_issuer(bp, x, nmflags)) return 0;
  if ((cflag & X509_FLAG_NO_VALIDITY) == 0 &&
      (BIO_printf(bp, "%8sValidity\n%12sNot Before: ", "", "") <= 0 ||
       ASN1_GENERALIZEDTIME_print(bp, X509_ACERT_get0_notBefore(x)) <= 0 ||
       BIO_printf(bp, "\n%12sNot After : ", "") <= 0 ||
       ASN1_GENERALIZEDTIME_print(bp, X509_ACERT_get0_notAfter(x)) <= 0 || BIO_puts(bp, "\n") <= 0))
    return 0;
  if ((cflag & X509_FLAG_NO_ATTRIBUTES) == 0) {
    if (BIO_printf(bp, "%8sAttributes:\n", "") <= 0) return 0;
    const int count = X509_ACERT_get_attr_count(x);
    // Zero and a negative count both print "(none)", and the loop below then does not run.
    if (count <= 0 && BIO_printf(bp, "%12s(none)\n", "") <= 0) return 0;
    for (int i = 0; i < count; ++i) {
      const int r = print_attribute(bp, X509_ACERT_get_attr(x, i));
      // Passes on -1 unchanged, so the caller knows that the reason is already raised.
      if (r <= 0) return r;
    }
  }
  if ((cflag & X509_FLAG_NO_EXTENSIONS) == 0 && !print_extensions(bp, X509_ACERT_get0_extensions(x))) return 0;
  if ((cflag & X509_FLAG_NO_SIGDUMP) == 0) {
    const ASN1_BIT_STRING *sig = nullptr;
    const X509_ALGOR *alg = nullptr;
    // Both pointers still belong to the certificate and are not freed here.
    X509_ACERT_get0_signature(x, &sig, &alg);
    if (X509_signature_print(bp, alg, sig) <= 0) return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int X509_ACERT_print_ex(BIO *bp, X509_ACERT *x, unsigned long nmflags, unsigned long cflag) {
  const int r = print_acert(bp, x, nmflags, cflag);
  // Only a failed write gets its error here; for -1 a second error would hide the reason already
  // queued. The caller sees 0 in both cases.
  if (r == 0) KRVN_RAISE_RETURN(ERR_LIB_X509, ERR_R_BUF_LIB, 0);
  return r > 0 ? 1 : 0;
}

int X509_ACERT_print(BIO *bp, X509_ACERT *x) { return X509_ACERT_print_ex(bp, x, XN_FLAG_COMPAT, X509_FLAG_COMPAT); }

}  // extern "C"
