// The extension methods of the status-specific extensions, and of the two
// CRL-entry extensions whose values print as the status ones do. The nonce
// has no item: its value is kept as the raw bytes of the extension, so a
// nonce of any encoding is carried and compared unchanged.
#include <cstring>

#include "include/internal/ocsp.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Prints, decodes and encodes extension values, and offers these routines through the constant
// method tables at the end. A table that names an ASN.1 item leaves the four slots after it null;
// the nonce table has no item and fills those slots with its own new, free, decode and encode
// routines. The printers take the value as an untyped pointer, which must have the type their
// table implies. They return 0 at a failed write, and text already sent to the BIO stays there.
bool indent_to(BIO *bp, int ind) { return BIO_printf(bp, "%*s", ind, "") >= 0; }

// The three fields are optional: a null one prints nothing, and a value with none of them still
// returns 1. Within a line the tests run label, value, newline, so their order is the order of the
// output.
int i2r_ocsp_crlid(const X509V3_EXT_METHOD *, void *in, BIO *bp, int ind) {
  const OCSP_CRLID *a = static_cast<const OCSP_CRLID *>(in);
  if (a->crlUrl != nullptr && (BIO_printf(bp, "%*scrlUrl: ", ind, "") <= 0 || ASN1_STRING_print(bp, a->crlUrl) == 0 ||
                               BIO_write(bp, "\n", 1) <= 0))
    return 0;
  if (a->crlNum != nullptr && (BIO_printf(bp, "%*scrlNum: ", ind, "") <= 0 || i2a_ASN1_INTEGER(bp, a->crlNum) <= 0 ||
                               BIO_write(bp, "\n", 1) <= 0))
    return 0;
  if (a->crlTime != nullptr &&
      (BIO_printf(bp, "%*scrlTime: ", ind, "") <= 0 || ASN1_GENERALIZEDTIME_print(bp, a->crlTime) == 0 ||
       BIO_write(bp, "\n", 1) <= 0))
    return 0;
  return 1;
}

// Two tables share this printer, since the values of both are GeneralizedTimes.
int i2r_ocsp_acutoff(const X509V3_EXT_METHOD *, void *cutoff, BIO *bp, int ind) {
  if (!indent_to(bp, ind)) return 0;
  return ASN1_GENERALIZEDTIME_print(bp, static_cast<const ASN1_GENERALIZEDTIME *>(cutoff)) != 0 ? 1 : 0;
}

int i2r_object(const X509V3_EXT_METHOD *, void *oid, BIO *bp, int ind) {
  if (!indent_to(bp, ind)) return 0;
  return i2a_ASN1_OBJECT(bp, static_cast<const ASN1_OBJECT *>(oid)) > 0 ? 1 : 0;
}

void *ocsp_nonce_new() { return ASN1_OCTET_STRING_new(); }

void ocsp_nonce_free(void *a) { ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING *>(a)); }

// With a null pp it just reports the length, so a caller can size its buffer first. Otherwise *pp
// must have room for os->length bytes and is left just past them: a 16-byte nonce returns 16 and
// moves *pp by 16. No tag or length octets are written.
int i2d_ocsp_nonce(const void *a, unsigned char **pp) {
  const ASN1_OCTET_STRING *os = static_cast<const ASN1_OCTET_STRING *>(a);
  if (pp != nullptr) {
    std::memcpy(*pp, os->data, static_cast<size_t>(os->length));
    *pp += os->length;
  }
  return os->length;
}

// The reuse argument is where the caller keeps its string: that string is
// filled, never freed here.
void *d2i_ocsp_nonce(void *a, const unsigned char **pp, long length) {
  ASN1_OCTET_STRING **pos = static_cast<ASN1_OCTET_STRING **>(a);
  ASN1_OCTET_STRING *os = pos != nullptr && *pos != nullptr ? *pos : ASN1_OCTET_STRING_new();
  if (os == nullptr || ASN1_OCTET_STRING_set(os, *pp, static_cast<int>(length)) == 0) {
    // A string made here is freed, a reused one is not. *pos has not been assigned yet, so it
    // differs from a new os and equals a reused one.
    if (pos == nullptr || *pos != os) ASN1_OCTET_STRING_free(os);
    ERR_raise(ERR_LIB_OCSP, ERR_R_ASN1_LIB);
    return nullptr;
  }
  *pp += length;
  // Set last, so a failure leaves the caller's pointer and *pp as they were.
  if (pos != nullptr) *pos = os;
  return os;
}

int i2r_ocsp_nonce(const X509V3_EXT_METHOD *, void *nonce, BIO *out, int indent) {
  if (!indent_to(out, indent)) return 0;
  return i2a_ASN1_STRING(out, static_cast<const ASN1_STRING *>(nonce), V_ASN1_OCTET_STRING) > 0 ? 1 : 0;
}

int i2r_ocsp_nocheck(const X509V3_EXT_METHOD *, void *, BIO *, int) { return 1; }

// The extension says all it says by being there: any text makes a NULL.
void *s2i_ocsp_nocheck(const X509V3_EXT_METHOD *, X509V3_CTX *, const char *) { return ASN1_NULL_new(); }

// The issuer takes the first line and each locator entry begins with its own newline, so this code
// adds none at the end. Entries are indented twice as far: with ind 4 they get 8 spaces.
int i2r_ocsp_serviceloc(const X509V3_EXT_METHOD *, void *in, BIO *bp, int ind) {
  const OCSP_SERVICELOC *a = static_cast<const OCSP_SERVICELOC *>(in);
  if (BIO_printf(bp, "%*sIssuer: ", ind, "") <= 0 || X509_NAME_print_ex(bp, a->issuer, 0, XN_FLAG_ONELINE) < 0)
    return 0;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(a->locator); i++) {
    const ACCESS_DESCRIPTION *ad = sk_ACCESS_DESCRIPTION_value(a->locator, i);
    if (BIO_printf(bp, "\n%*s", 2 * ind, "") <= 0 || i2a_ASN1_OBJECT(bp, ad->method) <= 0 ||
        BIO_puts(bp, " - ") <= 0 || GENERAL_NAME_print_text(bp, ad->location) <= 0)
      return 0;
  }
  return 1;
}

}  // namespace

extern const X509V3_EXT_METHOD krvn_v3_ocsp_crlid = {
    367, 0, OCSP_CRLID_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_ocsp_crlid, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_ocsp_acutoff = {
    370, 0, ASN1_GENERALIZEDTIME_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_ocsp_acutoff, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_crl_invdate = {
    142, 0, ASN1_GENERALIZEDTIME_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_ocsp_acutoff, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_crl_hold = {
    430, 0, ASN1_OBJECT_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_object, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_ocsp_nonce = {
    366, 0, nullptr, ocsp_nonce_new, ocsp_nonce_free, d2i_ocsp_nonce, i2d_ocsp_nonce,
    nullptr, nullptr, nullptr, nullptr, i2r_ocsp_nonce, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_ocsp_nocheck = {
    369, 0, ASN1_NULL_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, s2i_ocsp_nocheck, nullptr, nullptr, i2r_ocsp_nocheck, nullptr, nullptr};

extern const X509V3_EXT_METHOD krvn_v3_ocsp_serviceloc = {
    371, 0, OCSP_SERVICELOC_it, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, i2r_ocsp_serviceloc, nullptr, nullptr};
