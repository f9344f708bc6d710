// CMP messages over HTTP: the request is posted as DER with the fixed
// content type and no-cache header, the answer decoded without further
// checks. The connection stays in the context only while the transaction
// has more to say; every final message closes it.
#include <cstddef>

#include "include/internal/cmp.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/err.h"
#include "include/korvane/http.h"
#include "include/korvane/x509v3.h"

namespace {

constexpr const char *kContentType = "application/pkixcmp";
constexpr size_t kMaxResponseLength = 102400;
constexpr int kDefaultBufferSize = 0;

void free_headers(KORVANE_STACK_OF(CONF_VALUE) *headers) { sk_CONF_VALUE_pop_free(headers, X509V3_conf_free); }
using Headers = krvn::Owned<KORVANE_STACK_OF(CONF_VALUE), free_headers>;
using Bio = krvn::Owned<BIO, BIO_free_all>;

#define HTTP_LOG(level, ctx, ...) \
  krvn_cmp_print_log(KRVN_CMP_LOG_##level, (ctx), __func__, KRVN_FILE, __LINE__, #level, __VA_ARGS__)

// Requests after which the transaction goes on over the same connection.
bool transaction_continues(int type) {
  switch (type) {
    case KRVN_CMP_PKIBODY_IR:
    case KRVN_CMP_PKIBODY_CR:
    case KRVN_CMP_PKIBODY_P10CR:
    case KRVN_CMP_PKIBODY_KUR:
    case KRVN_CMP_PKIBODY_POLLREQ:
      return true;
    default:
      return false;
  }
}

// Any non-zero option asks for TLS; the unset option follows whether the
// application gave its HTTP callback an argument.
int uses_tls(const KRVN_CMP_CTX *ctx) {
  const int opt = KRVN_CMP_CTX_get_option(ctx, KRVN_CMP_OPT_USE_TLS);
  if (opt >= 0) return opt != 0 ? 1 : 0;
  return KRVN_CMP_CTX_get_http_cb_arg(ctx) != nullptr ? 1 : 0;
}

}  // namespace

extern "C" {

KRVN_CMP_MSG *KRVN_CMP_MSG_http_perform(KRVN_CMP_CTX *ctx, const KRVN_CMP_MSG *req) {
  KRVN_RAISE_RETURN_IF(ctx == nullptr || req == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, nullptr);
  KORVANE_STACK_OF(CONF_VALUE) *list = nullptr;
  if (X509V3_add_value("Pragma", "no-cache", &list) == 0) return nullptr;
  Headers headers(list);
  Bio req_mem(ASN1_item_i2d_mem_bio(KRVN_CMP_MSG_it(), reinterpret_cast<const ASN1_VALUE *>(req)));
  if (!req_mem) return nullptr;

  char port[32] = "";
  if (ctx->serverPort != 0) BIO_snprintf(port, sizeof port, "%d", ctx->serverPort);
  const int tls = uses_tls(ctx);
  if (ctx->http_ctx == nullptr)
    HTTP_LOG(DEBUG, ctx, "connecting to CMP server %s:%s%s", ctx->server != nullptr ? ctx->server : "", port,
             tls != 0 ? " using TLS" : "");
  const int keep_alive = transaction_continues(KRVN_CMP_MSG_get_bodytype(req))
                             ? KRVN_CMP_CTX_get_option(ctx, KRVN_CMP_OPT_KEEP_ALIVE)
                             : 0;

  Bio rsp_mem(KRVN_HTTP_transfer(&ctx->http_ctx, ctx->server, port, ctx->serverPath, tls, ctx->proxy,
                                 ctx->no_proxy, nullptr, nullptr, ctx->http_cb, KRVN_CMP_CTX_get_http_cb_arg(ctx),
                                 kDefaultBufferSize, headers.get(), kContentType, req_mem.get(), kContentType, 1,
                                 kMaxResponseLength, KRVN_CMP_CTX_get_option(ctx, KRVN_CMP_OPT_MSG_TIMEOUT),
                                 keep_alive));
  req_mem.reset();
  KRVN_CMP_MSG *rsp =
      rsp_mem ? static_cast<KRVN_CMP_MSG *>(ASN1_item_d2i_bio(KRVN_CMP_MSG_it(), rsp_mem.get(), nullptr)) : nullptr;
  rsp_mem.reset();

  if (ctx->http_ctx == nullptr) HTTP_LOG(DEBUG, ctx, "%s", "disconnected from CMP server");
  if (rsp != nullptr) HTTP_LOG(DEBUG, ctx, "%s", "finished reading response from CMP server");
  return rsp;
}

}  // extern "C"
