// Named SSL configurations of the configuration file applied to a context
// or a connection, and "system_default" applied to every new context.
#include "include/internal/conf.h"
#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_conf.h"

namespace {

constexpr const char *kSystemName = "system_default";

void free_cctx(SSL_CONF_CTX *c) { SSL_CONF_CTX_free(c); }

// The number of commands that failed, or -1 when no configuration context
// could be made.
int run_commands(SSL *s, SSL_CTX *ctx, bool system, bool diagnostics, const ssl_conf_cmd_st *cmds,
                 size_t count) {
  krvn::Owned<SSL_CONF_CTX, free_cctx> cctx(SSL_CONF_CTX_new());
  if (!cctx) return -1;
  unsigned int flags = SSL_CONF_FLAG_FILE;
  if (!system) flags |= SSL_CONF_FLAG_CERTIFICATE | SSL_CONF_FLAG_REQUIRE_PRIVATE;
  if (diagnostics) flags |= SSL_CONF_FLAG_SHOW_ERRORS;
  const SSL_METHOD *meth;
  KRVN_LIB_CTX *libctx;
  if (s != nullptr) {
    meth = s->method;
    libctx = s->ctx->libctx;
    SSL_CONF_CTX_set_ssl(cctx.get(), s);
  } else {
    meth = ctx->method;
    libctx = ctx->libctx;
    SSL_CONF_CTX_set_ssl_ctx(cctx.get(), ctx);
  }
  if (meth->ssl_accept != ssl_undefined_function) flags |= SSL_CONF_FLAG_SERVER;
  if (meth->ssl_connect != ssl_undefined_function) flags |= SSL_CONF_FLAG_CLIENT;
  SSL_CONF_CTX_set_flags(cctx.get(), flags);
  // Whatever the commands fetch or decode comes from the target's library
  // context.
  KRVN_LIB_CTX *previous = KRVN_LIB_CTX_set0_default(libctx);
  int errors = 0;
  for (size_t i = 0; i < count; i++) {
    char *cmd = nullptr, *arg = nullptr;
    conf_ssl_get_cmd(cmds, i, &cmd, &arg);
    if (SSL_CONF_cmd(cctx.get(), cmd, arg) <= 0) errors++;
  }
  if (SSL_CONF_CTX_finish(cctx.get()) == 0) errors++;
  KRVN_LIB_CTX_set0_default(previous);
  return errors;
}

int do_config(SSL *s, SSL_CTX *ctx, const char *name, bool system) {
  KRVN_RAISE_RETURN_IF(s == nullptr && ctx == nullptr, ERR_LIB_SSL, ERR_R_PASSED_NULL_PARAMETER, 0);
  KRVN_LIB_CTX *libctx = s != nullptr ? s->ctx->libctx : ctx->libctx;
  const bool diagnostics = KRVN_LIB_CTX_get_conf_diagnostics(libctx) != 0;
  if (name == nullptr && system) name = kSystemName;
  size_t idx = 0;
  if (name == nullptr || conf_ssl_name_find(name, &idx) == 0) {
    // A system without a default configuration is no error, unless the
    // application asked to hear of everything its configuration lacks.
    if (system) return diagnostics ? 0 : 1;
    ERR_raise_data(ERR_LIB_SSL, SSL_R_INVALID_CONFIGURATION_NAME, "name=%s", name != nullptr ? name : "");
    return 0;
  }
  size_t count = 0;
  const ssl_conf_cmd_st *cmds = conf_ssl_get(idx, &name, &count);
  const int errors = run_commands(s, ctx, system, diagnostics, cmds, count);
  if (errors < 0) return 0;
  return errors == 0 || (system && !diagnostics) ? 1 : 0;
}

}  // namespace

extern "C" {

int ssl_ctx_system_config(SSL_CTX *ctx) { return do_config(nullptr, ctx, nullptr, true); }

int SSL_config(SSL *s, const char *name) { return do_config(s, nullptr, name, false); }

int SSL_CTX_config(SSL_CTX *ctx, const char *name) { return do_config(nullptr, ctx, name, false); }

}  // extern "C"
