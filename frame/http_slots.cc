/*
 * Fills in the arguments that the interface's shorter call forms leave out and passes the call to
 * the toolkit's HTTP request functions. The entries first open the data scope of the caller's
 * interface, which lasts until they return. The request entries share one content type, and the
 * response entries differ only in the ASN.1 item they decode with.
 */
#include "frame/http_slots.h"

#include <cstring>

#include "frame/slot_entry.h"
#include "include/korvane/ocsp.h"
#include "include/korvane/x509.h"

namespace frame::http {
namespace {

constexpr const char kOcspRequestType[] = "application/ocsp-request";

}  // namespace

int parse_url_entry(Interface *self, const char *url, char **phost, char **pport, char **ppath, int *pssl) {
  krvn::data::Scope scope(slot::env_of(self));
  // The flag pointer moves from last place to second here, and the null pointers mark the parts
  // not wanted.
  return KRVN_HTTP_parse_url(url, pssl, nullptr, phost, pport, nullptr, ppath, nullptr, nullptr);
}

int ocsp_request_line_entry(Interface *self, KRVN_HTTP_REQ_CTX *rctx, const char *method, const char *path) {
  krvn::data::Scope scope(slot::env_of(self));
  // A failure here returns 0 before a request line is set.
  if (KRVN_HTTP_REQ_CTX_set_expected(rctx, nullptr, 1, 0, 0) == 0) return 0;
  const bool post = method != nullptr && std::strcmp(method, "POST") == 0;
  return KRVN_HTTP_REQ_CTX_set_request_line(rctx, post ? 1 : 0, nullptr, nullptr, path);
}

int ocsp_request_entry(Interface *self, KRVN_HTTP_REQ_CTX *rctx, const ASN1_ITEM *it, const ASN1_VALUE *req) {
  krvn::data::Scope scope(slot::env_of(self));
  return KRVN_HTTP_REQ_CTX_set1_req(rctx, kOcspRequestType, it, req);
}

int ocsp_request_body_entry(Interface *self, KRVN_HTTP_REQ_CTX *rctx, const OCSP_REQUEST *req) {
  krvn::data::Scope scope(slot::env_of(self));
  // The cast is sound because the item passed beside it describes this very structure.
  return KRVN_HTTP_REQ_CTX_set1_req(rctx, kOcspRequestType, OCSP_REQUEST_it(), reinterpret_cast<const ASN1_VALUE *>(req));
}

int ocsp_response_entry(Interface *self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval) {
  krvn::data::Scope scope(slot::env_of(self));
  return KRVN_HTTP_REQ_CTX_nbio_d2i(rctx, pval, OCSP_RESPONSE_it());
}

int cert_response_entry(Interface *self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval) {
  krvn::data::Scope scope(slot::env_of(self));
  return KRVN_HTTP_REQ_CTX_nbio_d2i(rctx, pval, X509_it());
}

int crl_response_entry(Interface *self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval) {
  krvn::data::Scope scope(slot::env_of(self));
  return KRVN_HTTP_REQ_CTX_nbio_d2i(rctx, pval, X509_CRL_it());
}

}  // namespace frame::http
