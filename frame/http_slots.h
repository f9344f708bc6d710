// The HTTP client's slots that cannot be direct: the macro forms that fix
// some of a function's arguments, and the argument-block pairs of the two
// calls with more arguments than the registers carry.
#ifndef QUORIX_FRAME_HTTP_SLOTS_H
#define QUORIX_FRAME_HTTP_SLOTS_H

#include "frame/adapters.h"
#include "include/korvane/http.h"
#include "include/korvane/ocsp.h"

namespace frame::http {

// URL splitting into host, port text, path and TLS flag alone, in that
// order; user info, port number, query and fragment are not asked for.
int parse_url_entry(struct Interface *self, const char *url, char **phost, char **pport, char **ppath, int *pssl);

// An OCSP request line: an ASN.1 answer expected with no content type, no
// time-out and no keep-alive, then POST for the method text "POST" exactly
// and GET for any other text or none, with neither server nor port.
int ocsp_request_line_entry(struct Interface *self, KRVN_HTTP_REQ_CTX *rctx, const char *method, const char *path);

// The caller's item encoded as the body of an OCSP request.
int ocsp_request_entry(struct Interface *self, KRVN_HTTP_REQ_CTX *rctx, const ASN1_ITEM *it, const ASN1_VALUE *req);

// An OCSP request encoded as the body of an OCSP request.
int ocsp_request_body_entry(struct Interface *self, KRVN_HTTP_REQ_CTX *rctx, const OCSP_REQUEST *req);

// A response read without blocking and decoded as an OCSP response.
int ocsp_response_entry(struct Interface *self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval);

// A response read without blocking and decoded as a certificate, or as a
// revocation list.
int cert_response_entry(struct Interface *self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval);
int crl_response_entry(struct Interface *self, KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval);

// The first 6 of KRVN_HTTP_get's 13 arguments and the first 10 of
// KRVN_HTTP_transfer's 20 lead; the rest travel in the block.
using GetBlock = adapt::ArgBlock<&KRVN_HTTP_get, 6>;
using TransferBlock = adapt::ArgBlock<&KRVN_HTTP_transfer, 10>;

}  // namespace frame::http

#endif
