// Requests sent to a responder by HTTP POST over one stream that carries
// both directions, and the answer read as a status response.
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/http.h"
#include "include/korvane/ocsp.h"

namespace {

constexpr const char kRequestType[] = "application/ocsp-request";

}  // namespace

extern "C" {

KRVN_HTTP_REQ_CTX *OCSP_sendreq_new(BIO *io, const char *path, const OCSP_REQUEST *req, int buf_size) {
  krvn::Owned<KRVN_HTTP_REQ_CTX, KRVN_HTTP_REQ_CTX_free> rctx(KRVN_HTTP_REQ_CTX_new(io, io, buf_size));
  if (!rctx) return nullptr;
  if (KRVN_HTTP_REQ_CTX_set_request_line(rctx.get(), 1, nullptr, nullptr, path) == 0 ||
      KRVN_HTTP_REQ_CTX_set_expected(rctx.get(), nullptr, 1, 0, 0) == 0)
    return nullptr;
  if (req != nullptr && KRVN_HTTP_REQ_CTX_set1_req(rctx.get(), kRequestType, OCSP_REQUEST_it(),
                                                   reinterpret_cast<const ASN1_VALUE *>(req)) == 0)
    return nullptr;
  return rctx.release();
}

// The body the exchange leaves belongs to the context, so it is decoded
// before the context goes.
OCSP_RESPONSE *OCSP_sendreq_bio(BIO *b, const char *path, OCSP_REQUEST *req) {
  krvn::Owned<KRVN_HTTP_REQ_CTX, KRVN_HTTP_REQ_CTX_free> rctx(OCSP_sendreq_new(b, path, req, 0));
  if (!rctx) return nullptr;
  BIO *body = KRVN_HTTP_REQ_CTX_exchange(rctx.get());
  if (body == nullptr) return nullptr;
  return static_cast<OCSP_RESPONSE *>(ASN1_item_d2i_bio(OCSP_RESPONSE_it(), body, nullptr));
}

}  // extern "C"
