// Status messages as text: the texts of the status and reason codes, and
// requests and responses written out field by field with their extensions,
// signatures and certificates.
#include "include/internal/ocsp.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/objects.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/pem.h"
#include "include/korvane/x509.h"
#include "include/korvane/x509v3.h"

namespace {

// Writes requests and responses to a BIO as indented text, top down. OCSP_RESPONSE_print handles
// the outer status and type, then decodes the inner basic response and hands it to print_basic,
// which calls print_single for each entry; requests share the identifier, certificate and version
// helpers. Output goes out as it is produced, so a failure part way leaves the earlier text
// written. Most writes are checked, but identifiers and certificates are printed without checks.
constexpr int kNidBasicResponse = 365;

// One row of a code-to-text table; text_of searches the rows in order, so they need not be sorted
// or contiguous.
struct CodeText {
  long code;
  const char *text;
};

constexpr CodeText kResponseStatus[] = {
    {OCSP_RESPONSE_STATUS_SUCCESSFUL, "successful"},     {OCSP_RESPONSE_STATUS_MALFORMEDREQUEST, "malformedrequest"},
    {OCSP_RESPONSE_STATUS_INTERNALERROR, "internalerror"}, {OCSP_RESPONSE_STATUS_TRYLATER, "trylater"},
    {OCSP_RESPONSE_STATUS_SIGREQUIRED, "sigrequired"},   {OCSP_RESPONSE_STATUS_UNAUTHORIZED, "unauthorized"},
};

constexpr CodeText kCertStatus[] = {
    {V_OCSP_CERTSTATUS_GOOD, "good"}, {V_OCSP_CERTSTATUS_REVOKED, "revoked"}, {V_OCSP_CERTSTATUS_UNKNOWN, "unknown"}};

constexpr CodeText kCrlReason[] = {
    {OCSP_REVOKED_STATUS_UNSPECIFIED, "unspecified"},
    {OCSP_REVOKED_STATUS_KEYCOMPROMISE, "keyCompromise"},
    {OCSP_REVOKED_STATUS_CACOMPROMISE, "cACompromise"},
    {OCSP_REVOKED_STATUS_AFFILIATIONCHANGED, "affiliationChanged"},
    {OCSP_REVOKED_STATUS_SUPERSEDED, "superseded"},
    {OCSP_REVOKED_STATUS_CESSATIONOFOPERATION, "cessationOfOperation"},
    {OCSP_REVOKED_STATUS_CERTIFICATEHOLD, "certificateHold"},
    {OCSP_REVOKED_STATUS_REMOVEFROMCRL, "removeFromCRL"},
    {OCSP_REVOKED_STATUS_PRIVILEGEWITHDRAWN, "privilegeWithdrawn"},
    {OCSP_REVOKED_STATUS_AACOMPROMISE, "aACompromise"},
};

// The table size N is deduced from the array argument, so adding a row needs no other change. A
// code without a row gives "(UNKNOWN)", never null, which lets callers pass the result straight to
// %s.
template <size_t N>
const char *text_of(const CodeText (&table)[N], long code) {
  for (const CodeText &row : table)
    if (row.code == code) return row.text;
  return "(UNKNOWN)";
}

// An absent version counts as 0, the encoded value of version 1. The printers show v + 1 first and
// the raw value in brackets, so an absent field prints as "1 (0x0)".
long version_of(const ASN1_INTEGER *v) { return v != nullptr ? ASN1_INTEGER_get(v) : 0; }

// Always returns 1, and its callers ignore the result. The "%*s" with an empty string writes
// indent spaces: with indent 4 the heading starts at column 4 and the fields at column 6.
int ocsp_certid_print(BIO *bp, const OCSP_CERTID *a, int indent) {
  BIO_printf(bp, "%*sCertificate ID:\n", indent, "");
  indent += 2;
  BIO_printf(bp, "%*sHash Algorithm: ", indent, "");
  i2a_ASN1_OBJECT(bp, a->hashAlgorithm.algorithm);
  BIO_printf(bp, "\n%*sIssuer Name Hash: ", indent, "");
  i2a_ASN1_STRING(bp, &a->issuerNameHash, V_ASN1_OCTET_STRING);
  BIO_printf(bp, "\n%*sIssuer Key Hash: ", indent, "");
  i2a_ASN1_STRING(bp, &a->issuerKeyHash, V_ASN1_OCTET_STRING);
  BIO_printf(bp, "\n%*sSerial Number: ", indent, "");
  i2a_ASN1_INTEGER(bp, &a->serialNumber);
  BIO_printf(bp, "\n");
  return 1;
}

// Each certificate as text and then as PEM; what they write is not checked.
void print_certs(BIO *bp, const KORVANE_STACK_OF(X509) *certs) {
  for (int i = 0; i < sk_X509_num(certs); i++) {
    X509 *x = sk_X509_value(certs, i);
    X509_print(bp, x);
    PEM_write_bio_X509(bp, x);
  }
}

// The two kinds report success differently: the name printer fails below 0, while the key hash
// printer must have written something.
bool print_responder_id(BIO *bp, const OCSP_RESPID *rid) {
  if (BIO_puts(bp, "    Responder Id: ") <= 0) return false;
  if (rid->type == V_OCSP_RESPID_NAME) return X509_NAME_print_ex(bp, rid->value.byName, 0, XN_FLAG_ONELINE) >= 0;
  return i2a_ASN1_STRING(bp, rid->value.byKey, 0) > 0;
}

// Text for one entry, where each line after the status begins with its own newline. That lets the
// optional revocation and next update lines drop out without leaving blank lines.
bool print_single(BIO *bp, const OCSP_SINGLERESP *single, unsigned long flags) {
  ocsp_certid_print(bp, single->certId, 4);
  const OCSP_CERTSTATUS *cst = single->certStatus;
  if (BIO_printf(bp, "    Cert Status: %s", text_of(kCertStatus, cst->type)) <= 0) return false;
  // Only the revoked status carries details, so value.revoked may be read only under this check.
  if (cst->type == V_OCSP_CERTSTATUS_REVOKED) {
    const OCSP_REVOKEDINFO *rev = cst->value.revoked;
    if (BIO_printf(bp, "\n    Revocation Time: ") <= 0 || ASN1_GENERALIZEDTIME_print(bp, rev->revocationTime) == 0)
      return false;
    // The reason is optional. One missing from the table still shows its number: 99 would print as
    // "(UNKNOWN) (0x63)".
    if (rev->revocationReason != nullptr) {
      const long reason = ASN1_ENUMERATED_get(rev->revocationReason);
      if (BIO_printf(bp, "\n    Revocation Reason: %s (0x%lx)", text_of(kCrlReason, reason), reason) <= 0)
        return false;
    }
  }
  if (BIO_printf(bp, "\n    This Update: ") <= 0 || ASN1_GENERALIZEDTIME_print(bp, single->thisUpdate) == 0)
    return false;
  if (single->nextUpdate != nullptr &&
      (BIO_printf(bp, "\n    Next Update: ") <= 0 || ASN1_GENERALIZEDTIME_print(bp, single->nextUpdate) == 0))
    return false;
  // The first newline ends the last time line, and the second separates this entry from the next.
  return BIO_write(bp, "\n", 1) > 0 &&
         X509V3_print_extension_list(bp, "Response Single Extensions", single->singleExtensions, flags, 8) != 0 &&
         BIO_write(bp, "\n", 1) > 0;
}

// Follows the order of the response data, then the signature and the certificates. Returns false
// at the first checked write that fails.
bool print_basic(BIO *bp, const OCSP_BASICRESP *br, unsigned long flags) {
  const OCSP_RESPDATA *rd = &br->tbsResponseData;
  const long v = version_of(rd->version);
  if (BIO_printf(bp, "\n    Version: %lu (0x%lx)\n", v + 1, v) <= 0 || !print_responder_id(bp, &rd->responderId))
    return false;
  if (BIO_printf(bp, "\n    Produced At: ") <= 0 || ASN1_GENERALIZEDTIME_print(bp, rd->producedAt) == 0 ||
      BIO_printf(bp, "\n    Responses:\n") <= 0)
    return false;
  for (int i = 0; i < sk_OCSP_SINGLERESP_num(rd->responses); i++) {
    const OCSP_SINGLERESP *single = sk_OCSP_SINGLERESP_value(rd->responses, i);
    // A null entry is skipped and does not count as a failure.
    if (single != nullptr && !print_single(bp, single, flags)) return false;
  }
  if (X509V3_print_extension_list(bp, "Response Extensions", rd->responseExtensions, flags, 4) == 0 ||
      X509_signature_print(bp, &br->signatureAlgorithm, br->signature) <= 0)
    return false;
  print_certs(bp, br->certs);
  return true;
}

}  // namespace

extern "C" {

// The three lookups return pointers to static text, which the caller must not free.
const char *OCSP_response_status_str(long s) { return text_of(kResponseStatus, s); }

const char *OCSP_cert_status_str(long s) { return text_of(kCertStatus, s); }

const char *OCSP_crl_reason_str(long s) { return text_of(kCrlReason, s); }

// Returns 1 on success and 0 when a checked write fails. The results of printing the requestor
// name, the identifiers and the signature are not looked at, so a 1 does not prove that they were
// written.
int OCSP_REQUEST_print(BIO *bp, OCSP_REQUEST *o, unsigned long flags) {
  const OCSP_REQINFO *inf = &o->tbsRequest;
  const long v = version_of(inf->version);
  if (BIO_puts(bp, "OCSP Request Data:\n") <= 0 || BIO_printf(bp, "    Version: %lu (0x%lx)", v + 1, v) <= 0)
    return 0;
  if (inf->requestorName != nullptr) {
    if (BIO_puts(bp, "\n    Requestor Name: ") <= 0) return 0;
    GENERAL_NAME_print_text(bp, inf->requestorName);
  }
  if (BIO_puts(bp, "\n    Requestor List:\n") <= 0) return 0;
  for (int i = 0; i < sk_OCSP_ONEREQ_num(inf->requestList); i++) {
    const OCSP_ONEREQ *one = sk_OCSP_ONEREQ_value(inf->requestList, i);
    // Indent 8 puts the identifier's fields at column 10, below the list heading at column 4.
    ocsp_certid_print(bp, one->reqCert, 8);
    if (X509V3_print_extension_list(bp, "Request Single Extensions", one->singleRequestExtensions, flags, 8) == 0)
      return 0;
  }
  if (X509V3_print_extension_list(bp, "Request Extensions", inf->requestExtensions, flags, 4) == 0) return 0;
  const OCSP_SIGNATURE *sig = o->optionalSignature;
  // The signature is optional in a request; an unsigned one ends after its extensions.
  if (sig != nullptr) {
    X509_signature_print(bp, &sig->signatureAlgorithm, sig->signature);
    print_certs(bp, sig->certs);
  }
  return 1;
}

int OCSP_RESPONSE_print(BIO *bp, OCSP_RESPONSE *o, unsigned long flags) {
  const long status = ASN1_ENUMERATED_get(o->responseStatus);
  if (BIO_puts(bp, "OCSP Response Data:\n") <= 0 ||
      BIO_printf(bp, "    OCSP Response Status: %s (0x%lx)\n", OCSP_response_status_str(status), status) <= 0)
    return 0;
  const OCSP_RESPBYTES *rb = o->responseBytes;
  // A response without a body, such as one that only reports an error status, is complete at this
  // point and counts as success.
  if (rb == nullptr) return 1;
  if (BIO_puts(bp, "    Response Type: ") <= 0 || i2a_ASN1_OBJECT(bp, rb->responseType) <= 0) return 0;
  // Only the basic type can be decoded further. Any other type is named and reported as unknown,
  // which is still a success if the write works.
  if (OBJ_obj2nid(rb->responseType) != kNidBasicResponse)
    return BIO_puts(bp, " (unknown response type)\n") > 0 ? 1 : 0;
  // The decoded basic response is a separate object owned here, so it is released on both outcomes
  // of print_basic.
  krvn::Owned<OCSP_BASICRESP, OCSP_BASICRESP_free> br(OCSP_response_get1_basic(o));
  if (!br) return 0;
  return print_basic(bp, br.get(), flags) ? 1 : 0;
}

}  // extern "C"
