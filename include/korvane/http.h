/* The HTTP/1.0 client: request contexts that build a request, send it and
 * check the response header, with a non-blocking state machine under a
 * blocking exchange; proxy choice and URL splitting; connections (direct,
 * through a proxy, optionally layered by the caller's callback),
 * redirections and CONNECT tunnels. */
#ifndef KORVANE_HTTP_H
#define KORVANE_HTTP_H

#include <stddef.h>

#include "korvane/bio.h"
#include "korvane/conf.h"
#include "korvane/types.h"
#include "korvane/httperr.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct krvn_http_req_ctx_st KRVN_HTTP_REQ_CTX;

/* Called with connect 1 and detail = use TLS when a connection is made,
 * with connect 0 and detail = success when it is closed; answers the
 * stream to go on with, or null for failure. */
typedef BIO *(*KRVN_HTTP_bio_cb_t)(BIO *bio, void *arg, int connect, int detail);

/* ---- request contexts ---- */
KRVN_HTTP_REQ_CTX *KRVN_HTTP_REQ_CTX_new(BIO *wbio, BIO *rbio, int buf_size);
void KRVN_HTTP_REQ_CTX_free(KRVN_HTTP_REQ_CTX *rctx);
int KRVN_HTTP_REQ_CTX_set_request_line(KRVN_HTTP_REQ_CTX *rctx, int method_POST, const char *server,
                                       const char *port, const char *path);
int KRVN_HTTP_REQ_CTX_add1_header(KRVN_HTTP_REQ_CTX *rctx, const char *name, const char *value);
int KRVN_HTTP_REQ_CTX_set_expected(KRVN_HTTP_REQ_CTX *rctx, const char *content_type, int asn1,
                                   int timeout, int keep_alive);
int KRVN_HTTP_REQ_CTX_set1_req(KRVN_HTTP_REQ_CTX *rctx, const char *content_type, const ASN1_ITEM *it,
                               const ASN1_VALUE *req);
int KRVN_HTTP_REQ_CTX_nbio(KRVN_HTTP_REQ_CTX *rctx);
int KRVN_HTTP_REQ_CTX_nbio_d2i(KRVN_HTTP_REQ_CTX *rctx, ASN1_VALUE **pval, const ASN1_ITEM *it);
BIO *KRVN_HTTP_REQ_CTX_exchange(KRVN_HTTP_REQ_CTX *rctx);
BIO *KRVN_HTTP_REQ_CTX_get0_mem_bio(const KRVN_HTTP_REQ_CTX *rctx);
size_t KRVN_HTTP_REQ_CTX_get_resp_len(const KRVN_HTTP_REQ_CTX *rctx);
void KRVN_HTTP_REQ_CTX_set_max_response_length(KRVN_HTTP_REQ_CTX *rctx, unsigned long len);
void KRVN_HTTP_REQ_CTX_set_max_response_hdr_lines(KRVN_HTTP_REQ_CTX *rctx, size_t count);
int KRVN_HTTP_is_alive(const KRVN_HTTP_REQ_CTX *rctx);

/* ---- connections and transfers ---- */
KRVN_HTTP_REQ_CTX *KRVN_HTTP_open(const char *server, const char *port, const char *proxy,
                                  const char *no_proxy, int use_ssl, BIO *bio, BIO *rbio,
                                  KRVN_HTTP_bio_cb_t bio_update_fn, void *arg, int buf_size,
                                  int overall_timeout);
int KRVN_HTTP_set1_request(KRVN_HTTP_REQ_CTX *rctx, const char *path,
                           const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *content_type,
                           BIO *req, const char *expected_content_type, int expect_asn1,
                           size_t max_resp_len, int timeout, int keep_alive);
BIO *KRVN_HTTP_exchange(KRVN_HTTP_REQ_CTX *rctx, char **redirection_url);
int KRVN_HTTP_close(KRVN_HTTP_REQ_CTX *rctx, int ok);
BIO *KRVN_HTTP_get(const char *url, const char *proxy, const char *no_proxy, BIO *bio, BIO *rbio,
                   KRVN_HTTP_bio_cb_t bio_update_fn, void *arg, int buf_size,
                   const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *expected_content_type,
                   int expect_asn1, size_t max_resp_len, int timeout);
BIO *KRVN_HTTP_transfer(KRVN_HTTP_REQ_CTX **prctx, const char *server, const char *port,
                        const char *path, int use_ssl, const char *proxy, const char *no_proxy,
                        BIO *bio, BIO *rbio, KRVN_HTTP_bio_cb_t bio_update_fn, void *arg,
                        int buf_size, const KORVANE_STACK_OF(CONF_VALUE) *headers,
                        const char *content_type, BIO *req, const char *expected_content_type,
                        int expect_asn1, size_t max_resp_len, int timeout, int keep_alive);
int KRVN_HTTP_proxy_connect(BIO *bio, const char *server, const char *port, const char *proxyuser,
                            const char *proxypass, int timeout, BIO *bio_err, const char *prog);

/* ---- proxies and URLs ---- */
const char *KRVN_HTTP_adapt_proxy(const char *proxy, const char *no_proxy, const char *server,
                                  int use_ssl);
int KRVN_parse_url(const char *url, char **pscheme, char **puser, char **phost, char **pport,
                   int *pport_num, char **ppath, char **pquery, char **pfrag);
int KRVN_HTTP_parse_url(const char *url, int *pssl, char **puser, char **phost, char **pport,
                        int *pport_num, char **ppath, char **pquery, char **pfrag);

#ifdef __cplusplus
}
#endif

#endif
