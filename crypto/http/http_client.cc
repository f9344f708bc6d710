// The HTTP connection layer: connections opened directly or through a
// proxy and layered by the caller's callback, complete requests, failures
// annotated with the server, kept or closed connections, and GET with
// redirections.
#include <climits>
#include <cstring>

#include "crypto/http/http_local.h"
#include "include/internal/err.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmperr.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"

namespace {

// Runs HTTP exchanges over connections it opens itself or gets from the caller. Opening picks a
// direct or proxy connection, lets the caller's callback put a layer such as TLS on it, and stores
// everything in a request context; a request is then set on that context, exchanged, and the
// context closed. The transfer function does this for one request and can hand a live connection
// back, while the GET function repeats it along redirections. A connection passed in by the caller
// stays the caller's to free.
constexpr int kMaxRedirections = 50;
constexpr size_t kServerDataMax = 200;

// Also clears the pointers, so a second call on the same array finds nothing left to free.
void free_texts(char **texts, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    KRVN_free(texts[i]);
    texts[i] = nullptr;
  }
}

// The connect stream for host (and port, when there is one); without a
// port the text's own service, else the scheme's default.
BIO *new_connection(const char *host, const char *port, int use_ssl) {
  if (port == nullptr) {
    char *h = nullptr;
    char *service = nullptr;
    // The default port applies only if the text was parsed and names no service. With "host:8080"
    // the port stays null here, and the connect stream is created from the whole text.
    if (BIO_parse_hostserv(host, &h, &service, BIO_PARSE_PRIO_HOST) != 0 && service == nullptr)
      port = use_ssl != 0 ? "443" : "80";
    KRVN_free(h);
    KRVN_free(service);
  }
  BIO *cbio = BIO_new_connect(host);
  // An explicit port is set after creation and so takes the place of one named in the host text.
  if (cbio != nullptr && port != nullptr && BIO_set_conn_port(cbio, port) <= 0) {
    BIO_free_all(cbio);
    cbio = nullptr;
  }
  return cbio;
}

// Adds the caller's headers in their order, and a Host header from the server name unless the
// caller supplied one. The name is compared in any letter case, so "HOST" counts and no second
// Host header is sent.
bool add_headers(KRVN_HTTP_REQ_CTX *rctx, const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *server) {
  bool add_host = server != nullptr && *server != '\0';
  for (int i = 0; i < sk_CONF_VALUE_num(headers); ++i) {
    const CONF_VALUE *hdr = sk_CONF_VALUE_value(headers, i);
    if (add_host && KORVANE_strcasecmp("host", hdr->name) == 0) add_host = false;
    if (KRVN_HTTP_REQ_CTX_add1_header(rctx, hdr->name, hdr->value) == 0) return false;
  }
  return !add_host || KRVN_HTTP_REQ_CTX_add1_header(rctx, "Host", server) != 0;
}

// Selects the failures for which the server's name helps: TLS and HTTP errors, connect errors and
// time-outs, and one certificate reason from CMP. Other errors keep their record as it is.
bool annotated(uint32_t err) {
  const int lib = ERR_GET_LIB(err);
  const int reason = ERR_GET_REASON(err);
  return lib == ERR_LIB_SSL || lib == ERR_LIB_HTTP ||
         (lib == ERR_LIB_BIO && (reason == BIO_R_CONNECT_TIMEOUT || reason == BIO_R_CONNECT_ERROR)) ||
         (lib == ERR_LIB_CMP && reason == CMP_R_POTENTIALLY_INVALID_CERTIFICATE);
}

// A proxy from the environment may carry "user:password@": that stays out
// of the error record.
void add_proxy_data(const char *proxy) {
  const char *sep = std::strstr(proxy, "://");
  const char *authority = sep != nullptr ? sep + 3 : proxy;
  // The authority ends at the first "/", "?" or "#", so an "@" later in the path or query is not
  // taken for the end of user data.
  const size_t authority_len = std::strcspn(authority, "/?#");
  const auto *at = static_cast<const char *>(std::memchr(authority, '@', authority_len));
  if (at == nullptr) {
    ERR_add_error_data(2, " proxy=", proxy);
    return;
  }
  // What stands before the authority is kept and joined to what follows the "@": "u:p@px:8080" is
  // recorded as "px:8080". If the copy fails, the proxy is left out of the record.
  char *scheme = KRVN_strndup(proxy, static_cast<size_t>(authority - proxy));
  if (scheme != nullptr) ERR_add_error_data(3, " proxy=", scheme, at + 1);
  KRVN_free(scheme);
}

void annotate_failure(const KRVN_HTTP_REQ_CTX *rctx) {
  if (!annotated(ERR_peek_error())) return;
  if (rctx->server != nullptr) {
    char text[kServerDataMax];
    // Longer text is cut to the 200-byte buffer; it only serves as an error note.
    BIO_snprintf(text, sizeof text, "server=http%s://%s%s%s", rctx->use_ssl != 0 ? "s" : "", rctx->server,
                 rctx->port != nullptr ? ":" : "", rctx->port != nullptr ? rctx->port : "");
    text[sizeof text - 1] = '\0';
    ERR_add_error_data(1, text);
  }
  if (rctx->proxy != nullptr) add_proxy_data(rctx->proxy);
}

// A redirection may be followed: not too many, and never from TLS to plain.
bool redirection_ok(int n_redirs, const char *old_url, const char *new_url) {
  // The caller counts the redirection before asking, so 49 are followed and the 50th is refused.
  if (n_redirs >= kMaxRedirections) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_TOO_MANY_REDIRECTIONS);
    return false;
  }
  // A path has no scheme to compare and is requested from the same server, so it is settled before
  // the scheme check.
  if (*new_url == '/') return true;
  if (std::strncmp(old_url, "https:", 6) == 0 && std::strncmp(new_url, "https:", 6) != 0) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_REDIRECTION_FROM_HTTPS_TO_HTTP);
    return false;
  }
  return true;
}

// The time-out left until the deadline; false once it has passed.
bool may_still_retry(time_t max_time, int *timeout) {
  // Zero means no deadline, and the caller's time-out then stays as it was.
  if (max_time == 0) return true;
  const time_t now = krvn::http::now();
  if (now >= max_time) {
    ERR_raise(ERR_LIB_HTTP, HTTP_R_RETRY_TIMEOUT);
    return false;
  }
  // At least 1 here, since a deadline already reached was refused above. With the deadline at 100
  // and the time at 97, the next step gets 3 seconds. The cap keeps a far deadline within an int.
  const time_t left = max_time - now;
  *timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
  return true;
}

// The context's own connection closed and connected again, with the
// caller's layer taken off before and put on again after.
bool reconnect(KRVN_HTTP_REQ_CTX *rctx, int timeout) {
  BIO *conn = rctx->wbio;
  if (rctx->upd_fn != nullptr) {
    conn = krvn_call(rctx->upd_fn, rctx->wbio, rctx->upd_arg, 0, 1);
    if (conn == nullptr) return false;
    // Stored before the connect, so that if it fails the context refers to the bare connection and
    // not to a layer already taken off. Both directions are set because this runs only for
    // connections made here, where reading and writing share one stream.
    rctx->wbio = rctx->rbio = conn;
  }
  BIO_reset(conn);
  if (BIO_do_connect_retry(conn, timeout, -1) <= 0) return false;
  if (rctx->upd_fn != nullptr) {
    BIO *layered = krvn_call(rctx->upd_fn, conn, rctx->upd_arg, 1, rctx->use_ssl);
    if (layered == nullptr) return false;
    rctx->wbio = rctx->rbio = layered;
  }
  return true;
}

}  // namespace

extern "C" {

// Returns a context ready for requests, or null. If bio is null, a connection is made here and
// belongs to the context; otherwise the caller's bio is used and no proxy arguments are allowed. A
// separate rbio needs a bio beside it and excludes the callback. All these argument checks come
// before the first allocation, so they can return directly.
KRVN_HTTP_REQ_CTX *KRVN_HTTP_open(const char *server, const char *port, const char *proxy,
                                  const char *no_proxy, int use_ssl, BIO *bio, BIO *rbio,
                                  KRVN_HTTP_bio_cb_t bio_update_fn, void *arg, int buf_size,
                                  int overall_timeout) {
  KRVN_RAISE_RETURN_IF(use_ssl != 0 && bio_update_fn == nullptr, ERR_LIB_HTTP, HTTP_R_TLS_NOT_ENABLED, nullptr);
  KRVN_RAISE_RETURN_IF(rbio != nullptr && (bio == nullptr || bio_update_fn != nullptr), ERR_LIB_HTTP,
                       ERR_R_PASSED_INVALID_ARGUMENT, nullptr);
  if (port != nullptr && *port == '\0') port = nullptr;

  char *texts[3] = {};  // the chosen proxy, its host and its port
  BIO *cbio = bio;
  if (bio != nullptr) {
    KRVN_RAISE_RETURN_IF(proxy != nullptr || no_proxy != nullptr, ERR_LIB_HTTP, ERR_R_PASSED_INVALID_ARGUMENT,
                         nullptr);
  } else {
    KRVN_RAISE_RETURN_IF(server == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
    const char *host = server;
    const char *target_port = port;
    // The environment's text lasts only until its next look-up.
    if (const char *chosen = KRVN_HTTP_adapt_proxy(proxy, no_proxy, server, use_ssl)) {
      // With a proxy, the connection goes to the proxy's host and port, while server and port
      // still name the target for the request. The three texts are freed on each way out, except
      // the proxy text once the context has taken it.
      if ((texts[0] = KRVN_strdup(chosen)) == nullptr ||
          KRVN_HTTP_parse_url(texts[0], nullptr, nullptr, &texts[1], &texts[2], nullptr, nullptr, nullptr,
                              nullptr) == 0) {
        free_texts(texts, 3);
        return nullptr;
      }
      host = texts[1];
      target_port = texts[2];
    }
    if ((cbio = new_connection(host, target_port, use_ssl)) == nullptr) {
      free_texts(texts, 3);
      return nullptr;
    }
  }

  // Errors recorded from here on are dropped if the opening succeeds in the end, and kept if it
  // fails.
  ERR_set_mark();
  KRVN_HTTP_REQ_CTX *rctx = nullptr;
  // With a separate rbio no connect is attempted; the caller's two streams are used as they are.
  if (rbio == nullptr && BIO_do_connect_retry(cbio, overall_timeout, -1) <= 0) goto failed;
  if (bio_update_fn != nullptr) {
    BIO *layered = krvn_call(bio_update_fn, cbio, arg, 1, use_ssl);
    // cbio still points to the unlayered connection here, which is what the clean-up has to free.
    if (layered == nullptr) goto failed;
    cbio = layered;
  }
  rctx = KRVN_HTTP_REQ_CTX_new(cbio, rbio != nullptr ? rbio : cbio, buf_size);
  if (rctx == nullptr) goto failed;
  // Decides ownership: the context frees the connection only when it was made here.
  rctx->free_wbio = bio == nullptr ? 1 : 0;
  rctx->upd_fn = bio_update_fn;
  rctx->upd_arg = arg;
  rctx->use_ssl = use_ssl;
  rctx->proxy = texts[0];
  // The context owns the proxy text now; clearing the slot keeps the clean-up from freeing it a
  // second time.
  texts[0] = nullptr;
  if ((server != nullptr && (rctx->server = KRVN_strdup(server)) == nullptr) ||
      (port != nullptr && (rctx->port = KRVN_strdup(port)) == nullptr)) {
    KRVN_HTTP_REQ_CTX_free(rctx);
    cbio = nullptr;  // freed with the context when it was made here
    goto failed;
  }
  // The deadline is counted from here, after the connection is up.
  rctx->max_total_time = krvn::http::deadline_after(overall_timeout);
  free_texts(texts, 3);
  ERR_pop_to_mark();
  return rctx;

failed:
  // Covers failures before the context took over the connection. A caller's bio is left alone.
  if (bio == nullptr) BIO_free_all(cbio);
  free_texts(texts, 3);
  ERR_clear_last_mark();
  return nullptr;
}

// Sets one complete request on an open context. The parts are added in the order of an HTTP
// message, request line, headers, then content, and the first failure ends the chain with 0. It
// may be called again on the same context, as the redirection loop does.
int KRVN_HTTP_set1_request(KRVN_HTTP_REQ_CTX *rctx, const char *path,
                           const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *content_type,
                           BIO *req, const char *expected_content_type, int expect_asn1,
                           size_t max_resp_len, int timeout, int keep_alive) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  // A plain HTTP proxy has to be told the target server in the request line. Over TLS the server
  // is left out of it, even when a proxy is set.
  const bool via_http_proxy = rctx->proxy != nullptr && rctx->use_ssl == 0;
  KRVN_RAISE_RETURN_IF(via_http_proxy && rctx->server == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_INVALID_ARGUMENT, 0);
  rctx->max_resp_len = max_resp_len;
  return KRVN_HTTP_REQ_CTX_set_request_line(rctx, req != nullptr, via_http_proxy ? rctx->server : nullptr,
                                            rctx->port, path) != 0 &&
                 add_headers(rctx, headers, rctx->server) &&
                 KRVN_HTTP_REQ_CTX_set_expected(rctx, expected_content_type, expect_asn1, timeout, keep_alive) != 0 &&
                 krvn_http_req_ctx_set1_content(rctx, content_type, req) != 0
             ? 1
             : 0;
}

BIO *KRVN_HTTP_exchange(KRVN_HTTP_REQ_CTX *rctx, char **redirection_url) {
  if (redirection_url != nullptr) *redirection_url = nullptr;
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  BIO *resp = KRVN_HTTP_REQ_CTX_exchange(rctx);
  // The caller gets a reference of its own, so the response outlives the context and must be freed
  // separately.
  if (resp != nullptr) return BIO_up_ref(resp) != 0 ? resp : nullptr;
  // A redirection also arrives as a null response, so it is told apart before the failure is
  // annotated. The caller gets a copy of the URL to free, or an error if it gave no place for one.
  if (rctx->redirection_url != nullptr) {
    if (redirection_url == nullptr)
      ERR_raise(ERR_LIB_HTTP, HTTP_R_REDIRECTION_NOT_ENABLED);
    else
      *redirection_url = KRVN_strdup(rctx->redirection_url);
    return nullptr;
  }
  annotate_failure(rctx);
  return nullptr;
}

int KRVN_HTTP_is_alive(const KRVN_HTTP_REQ_CTX *rctx) { return rctx != nullptr && rctx->keep_alive != 0 ? 1 : 0; }

// Frees the context in every case, so it must not be used afterwards, even when 0 is returned. The
// callback first takes its layer off and is told through ok whether the exchange went well; a null
// from it makes the result 0.
int KRVN_HTTP_close(KRVN_HTTP_REQ_CTX *rctx, int ok) {
  KRVN_RAISE_RETURN_IF(rctx == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, 0);
  int ret = 1;
  if (rctx->upd_fn != nullptr) {
    BIO *wbio = krvn_call(rctx->upd_fn, rctx->wbio, rctx->upd_arg, 0, ok);
    if (wbio != nullptr)
      rctx->wbio = wbio;
    else
      ret = 0;
  }
  KRVN_HTTP_REQ_CTX_free(rctx);
  return ret;
}

// Performs one request on the context in *prctx, or on a new one when prctx or *prctx is null.
// Afterwards *prctx holds the context if its connection stays alive, else null. Redirections are
// not followed here.
BIO *KRVN_HTTP_transfer(KRVN_HTTP_REQ_CTX **prctx, const char *server, const char *port,
                        const char *path, int use_ssl, const char *proxy, const char *no_proxy,
                        BIO *bio, BIO *rbio, KRVN_HTTP_bio_cb_t bio_update_fn, void *arg,
                        int buf_size, const KORVANE_STACK_OF(CONF_VALUE) *headers,
                        const char *content_type, BIO *req, const char *expected_content_type,
                        int expect_asn1, size_t max_resp_len, int timeout, int keep_alive) {
  KRVN_HTTP_REQ_CTX *rctx = prctx != nullptr ? *prctx : nullptr;
  if (rctx == nullptr) {
    rctx = KRVN_HTTP_open(server, port, proxy, no_proxy, use_ssl, bio, rbio, bio_update_fn, arg, buf_size,
                          timeout);
    // The time-out has already been turned into the new context's deadline, so it is not handed on
    // again with the request.
    timeout = -1;
    if (rctx == nullptr) return nullptr;
  }
  BIO *resp = nullptr;
  if (KRVN_HTTP_set1_request(rctx, path, headers, content_type, req, expected_content_type, expect_asn1,
                             max_resp_len, timeout, keep_alive) != 0)
    resp = KRVN_HTTP_exchange(rctx, nullptr);
  // A connection kept alive needs a place to be handed back to.
  if (resp == nullptr || prctx == nullptr || KRVN_HTTP_is_alive(rctx) == 0) {
    if (KRVN_HTTP_close(rctx, resp != nullptr) == 0) {
      // A response is not returned when the closing failed, so the reference held here is given
      // up.
      BIO_free(resp);
      resp = nullptr;
    }
    rctx = nullptr;
  }
  if (prctx != nullptr) *prctx = rctx;
  return resp;
}

BIO *KRVN_HTTP_get(const char *url, const char *proxy, const char *no_proxy, BIO *bio, BIO *rbio,
                   KRVN_HTTP_bio_cb_t bio_update_fn, void *arg, int buf_size,
                   const KORVANE_STACK_OF(CONF_VALUE) *headers, const char *expected_content_type,
                   int expect_asn1, size_t max_resp_len, int timeout) {
  // Taken once, before the first connection, so all redirections share a single time budget.
  const time_t max_time = krvn::http::deadline_after(timeout);
  KRVN_RAISE_RETURN_IF(url == nullptr, ERR_LIB_HTTP, ERR_R_PASSED_NULL_PARAMETER, nullptr);
  // The URL that chose the server: a redirection to a path on the same
  // connection keeps it, so its scheme still guards the next redirection.
  char *current_url = KRVN_strdup(url);
  if (current_url == nullptr) return nullptr;
  BIO *resp = nullptr;
  int n_redirs = 0;
  // Each turn of this outer loop opens a connection for one absolute URL; the inner loop requests
  // paths over it.
  for (;;) {
    int use_ssl = 0;
    char *host = nullptr;
    char *port = nullptr;
    char *path = nullptr;
    if (KRVN_HTTP_parse_url(current_url, &use_ssl, nullptr, &host, &port, nullptr, &path, nullptr, nullptr) == 0)
      break;
    KRVN_HTTP_REQ_CTX *rctx =
        KRVN_HTTP_open(host, port, proxy, no_proxy, use_ssl, bio, rbio, bio_update_fn, arg, buf_size, timeout);
    char *redirection_url = nullptr;
    for (;;) {
      resp = nullptr;
      redirection_url = nullptr;
      if (rctx != nullptr) {
        // The time-out is -1 because the context got its deadline on opening, and keep-alive is 0
        // because each connection is given up after its answer.
        if (KRVN_HTTP_set1_request(rctx, path, headers, nullptr, nullptr, expected_content_type, expect_asn1,
                                   max_resp_len, -1, 0) == 0) {
          KRVN_HTTP_REQ_CTX_free(rctx);
          rctx = nullptr;
        } else {
          resp = KRVN_HTTP_exchange(rctx, &redirection_url);
        }
      }
      KRVN_free(path);
      path = nullptr;
      // Ends on a response, and also on a failure that brought no redirection.
      if (resp != nullptr || redirection_url == nullptr) break;
      // On success this also cuts the time-out down to what is left, for the reconnect below or
      // the next opening.
      if (!redirection_ok(++n_redirs, current_url, redirection_url) || !may_still_retry(max_time, &timeout)) {
        KRVN_free(redirection_url);
        redirection_url = nullptr;
        break;
      }
      if (bio != nullptr) BIO_reset(bio);
      // An absolute URL leaves the inner loop with redirection_url still set, which tells the code
      // after it to start again on a new connection.
      if (*redirection_url != '/') break;
      // The server closes an HTTP/1.0 connection after its answer, and the
      // rest of that answer is unread: a connection made here is made
      // again for the next path.
      if (bio == nullptr && !reconnect(rctx, timeout)) {
        KRVN_free(redirection_url);
        redirection_url = nullptr;
        break;
      }
      // The text becomes the next path and is freed as such on the next turn. Clearing
      // redirection_url keeps it from being taken for a new absolute URL.
      path = redirection_url;
      redirection_url = nullptr;
    }
    KRVN_free(host);
    KRVN_free(port);
    if (redirection_url != nullptr) {
      // The redirecting exchange itself went well, so the layer is taken off with ok set to 1
      // before the next server is opened.
      KRVN_HTTP_close(rctx, 1);
      KRVN_free(current_url);
      current_url = redirection_url;
      continue;
    }
    if (rctx != nullptr && KRVN_HTTP_close(rctx, resp != nullptr) == 0) {
      // A response whose connection did not close properly is dropped, as in the transfer
      // function, and the caller gets null.
      BIO_free(resp);
      resp = nullptr;
    }
    break;
  }
  KRVN_free(current_url);
  return resp;
}

}  // extern "C"
