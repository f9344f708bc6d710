// The certificate-request dump. Attribute values stand after a colon at
// column 25; a challenge password is shown as it stands, as its holder
// put it into the request.
#include "crypto/x509/x509_print_local.h"
#include "include/internal/err.h"
#include "include/internal/x509_attribute.h"
#include "include/internal/x509_req.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509err.h"
#include "include/korvane/x509v3.h"

namespace {

namespace xp = krvn::x509print;

// X509_REQ_print_ex writes the request section by section, skipping those whose bit is set in
// cflag and those after the first failure. Attributes are printed in two passes: ordinary ones by
// name and value, and the ones that carry requested extensions later, decoded, in a section of
// their own. Helpers report through bool or Outcome and raise nothing themselves; the public
// function turns their results into an error. Text written before a failure stays in the BIO.
constexpr int kValueColumn = 25;

// An attribute without values is kept apart from a failed write because the caller raises a
// different error for it.
enum class Outcome { kOk, kWriteFailed, kNoValues };

// A width of 0 would write nothing and look like a failure, and printf takes a negative width as
// left-justified padding of that size. Both are therefore answered without writing.
bool pad(BIO *bp, int width) { return width <= 0 || BIO_printf(bp, "%*s", width, "") > 0; }

Outcome print_attribute(BIO *bp, X509_ATTRIBUTE *a) {
  if (BIO_printf(bp, "%12s", "") <= 0) return Outcome::kWriteFailed;
  const int n = i2a_ASN1_OBJECT(bp, X509_ATTRIBUTE_get0_object(a));
  // A type that cannot be printed is noted on its line and counts as success, so the other
  // attributes still appear.
  if (n <= 0) {
    if (!pad(bp, kValueColumn) || BIO_puts(bp, ":unable to print attribute\n") <= 0) return Outcome::kWriteFailed;
    return Outcome::kOk;
  }
  const int count = sk_ASN1_TYPE_num(a->set);
  if (count <= 0) return Outcome::kNoValues;
  for (int j = 0; j < count; ++j) {
    const ASN1_TYPE *at = sk_ASN1_TYPE_value(a->set, j);
    // The first value shares the line with the name: a 17-character name gets 8 spaces before the
    // colon, one of 30 gets none. Later values have no name in front and get the full 25.
    if (!pad(bp, j == 0 ? kValueColumn - n : kValueColumn) || BIO_puts(bp, ":") <= 0) return Outcome::kWriteFailed;
    if (xp::is_text_value(at->type)) {
      const ASN1_STRING *s = at->value.asn1_string;
      // Written by length, since the data may contain zero bytes; anything short of the full
      // length is a failure.
      if (BIO_write(bp, s->data, s->length) != s->length || BIO_puts(bp, "\n") <= 0) return Outcome::kWriteFailed;
    } else if (BIO_puts(bp, "unable to print attribute\n") <= 0) {
      return Outcome::kWriteFailed;
    }
  }
  return Outcome::kOk;
}

Outcome print_attributes(BIO *bp, const X509_REQ *x) {
  if (BIO_printf(bp, "%8sAttributes:\n", "") <= 0) return Outcome::kWriteFailed;
  if (X509_REQ_get_attr_count(x) == 0)
    return BIO_printf(bp, "%12s(none)\n", "") > 0 ? Outcome::kOk : Outcome::kWriteFailed;
  for (int i = 0; i < X509_REQ_get_attr_count(x); ++i) {
    X509_ATTRIBUTE *a = X509_REQ_get_attr(x, i);
    // These attributes hold the requested extensions, which print_requested_extensions shows
    // decoded. They still count above, so a request with no other attributes shows the heading
    // without "(none)".
    if (X509_REQ_extension_nid(OBJ_obj2nid(X509_ATTRIBUTE_get0_object(a)))) continue;
    const Outcome o = print_attribute(bp, a);
    if (o != Outcome::kOk) return o;
  }
  return Outcome::kOk;
}

bool print_requested_extensions(BIO *bp, const X509_REQ *x) {
  // The decoded stack belongs to this function. A write error therefore clears ok and ends the
  // loop instead of returning, so that the stack is freed below.
  X509_EXTENSIONS *exts = X509_REQ_extensions_decoded(x);
  if (exts == nullptr) return true;
  bool ok = BIO_printf(bp, "%12sRequested Extensions:\n", "") > 0;
  for (int i = 0; ok && i < sk_X509_EXTENSION_num(exts); ++i) {
    const X509_EXTENSION *ex = sk_X509_EXTENSION_value(exts, i);
    ok = BIO_printf(bp, "%16s", "") > 0 && i2a_ASN1_OBJECT(bp, X509_EXTENSION_get0_oid(ex)) > 0 &&
         BIO_printf(bp, ": %s\n", X509_EXTENSION_is_critical(ex) ? "critical" : "") > 0;
    // An extension that cannot be printed in decoded form falls back to its raw value, and only a
    // failed fallback ends the loop.
    if (ok && !X509V3_EXT_print_one(bp, ex, 0, 20))
      ok = BIO_printf(bp, "%20s", "") > 0 && ASN1_STRING_print(bp, X509_EXTENSION_get0_value(ex)) > 0;
    ok = ok && BIO_puts(bp, "\n") > 0;
  }
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return ok;
}

}  // namespace

extern "C" {

int X509_REQ_print_ex(BIO *bp, X509_REQ *x, unsigned long nmflags, unsigned long cflag) {
  bool ok = true;
  if ((cflag & X509_FLAG_NO_HEADER) == 0) ok = BIO_puts(bp, "Certificate Request:\n    Data:\n") > 0;
  if (ok && (cflag & X509_FLAG_NO_VERSION) == 0) {
    const long v = X509_REQ_get_version(x);
    // Version 1 is stored as 0 and reads "1 (0x0)"; any other number is shown as stored and marked
    // unknown.
    ok = (v == 0 ? BIO_printf(bp, "%8sVersion: %ld (0x%lx)\n", "", 1L, 0L)
                 : BIO_printf(bp, "%8sVersion: Unknown (%ld)\n", "", v)) > 0;
  }
  if (ok && (cflag & X509_FLAG_NO_SUBJECT) == 0)
    ok = xp::name_line(bp, "        Subject:", X509_REQ_get0_subject_name(x), nmflags);
  if (ok && (cflag & X509_FLAG_NO_PUBKEY) == 0) ok = xp::pubkey_block(bp, x->req_info.pubkey);
  if (ok && (cflag & X509_FLAG_NO_ATTRIBUTES) == 0) {
    const Outcome o = print_attributes(bp, x);
    // Returns here with its own reason, so the general write error below is not raised on top of
    // it.
    if (o == Outcome::kNoValues) KRVN_RAISE_RETURN(ERR_LIB_X509, X509_R_INVALID_ATTRIBUTES, 0);
    ok = o == Outcome::kOk;
  }
  if (ok && (cflag & X509_FLAG_NO_EXTENSIONS) == 0) ok = print_requested_extensions(bp, x);
  if (ok && (cflag & X509_FLAG_NO_SIGDUMP) == 0) {
    const ASN1_BIT_STRING *sig = nullptr;
    const X509_ALGOR *alg = nullptr;
    X509_REQ_get0_signature(x, &sig, &alg);
    ok = X509_signature_print(bp, alg, sig) > 0;
  }
  // The sections above only clear ok, so a failed write in any of them is raised once, here.
  KRVN_RAISE_RETURN_IF(!ok, ERR_LIB_X509, ERR_R_BUF_LIB, 0);
  return 1;
}

int X509_REQ_print(BIO *bp, X509_REQ *req) { return X509_REQ_print_ex(bp, req, XN_FLAG_COMPAT, X509_FLAG_COMPAT); }

}  // extern "C"
