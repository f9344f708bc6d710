// The configuration-command context: its life, flags, prefix and target,
// the lookup of a command, and the calls that run one command.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_conf.h"

namespace {

using namespace krvn::ssl::conf;

// Takes the prefix (or, in the command-line form without one, the '-')
// off *cmd; false when the name does not carry it.
bool skip_prefix(const SSL_CONF_CTX *cctx, const char **cmd) {
  if (cctx->prefix != nullptr) {
    // A name no longer than the prefix would leave an empty command. With the prefix "ssl_",
    // "ssl_" is refused and "ssl_cipher" becomes "cipher".
    if (std::strlen(*cmd) <= cctx->prefixlen) return false;
    if ((cctx->flags & SSL_CONF_FLAG_CMDLINE) != 0 && std::strncmp(*cmd, cctx->prefix, cctx->prefixlen) != 0)
      return false;
    if ((cctx->flags & SSL_CONF_FLAG_FILE) != 0 && KORVANE_strncasecmp(*cmd, cctx->prefix, cctx->prefixlen) != 0)
      return false;
    *cmd += cctx->prefixlen;
  } else if ((cctx->flags & SSL_CONF_FLAG_CMDLINE) != 0) {
    // "-cipher" becomes "cipher"; a lone "-" is no command.
    if ((*cmd)[0] != '-' || (*cmd)[1] == '\0') return false;
    *cmd += 1;
  }
  return true;
}

// Every role or certificate bit of the row must be set in the context: "DHParameters" needs both
// the server and the certificate flag, while a row with flags 0 is open to any context.
bool row_allowed(const SSL_CONF_CTX *cctx, const CommandRow &row) {
  const unsigned int need = row.flags & (kClient | kServer | kCertCommand);
  return (need & ~cctx->flags) == 0;
}

// Command-line names must match exactly, file names in any case. A row whose name is null in one
// form cannot be reached in that form.
const CommandRow *lookup(const SSL_CONF_CTX *cctx, const char *cmd) {
  for (const CommandRow &row : kCommands) {
    if (!row_allowed(cctx, row)) continue;
    if ((cctx->flags & SSL_CONF_FLAG_CMDLINE) != 0 && row.cmdline_name != nullptr &&
        std::strcmp(row.cmdline_name, cmd) == 0)
      return &row;
    if ((cctx->flags & SSL_CONF_FLAG_FILE) != 0 && row.file_name != nullptr &&
        KORVANE_strcasecmp(row.file_name, cmd) == 0)
      return &row;
  }
  return nullptr;
}

// The row's position is the key: "bugs" is command row 5, so it applies kSwitches[5]. A switch
// passes true here, and those that clear a bit carry kInvert in their row.
int ctrl_switch_option(SSL_CONF_CTX *cctx, const CommandRow *row) {
  const size_t idx = static_cast<size_t>(row - kCommands);
  KRVN_RAISE_RETURN_IF(idx >= kSwitchCount, ERR_LIB_SSL, ERR_R_INTERNAL_ERROR, 0);
  set_option(cctx, kSwitches[idx].name_flags, kSwitches[idx].value, true);
  return 1;
}

// Points the five settings at one target's words, or at nothing.
void aim(SSL_CONF_CTX *cctx, uint64_t *options, CERT *cert, uint32_t *verify, int *min, int *max) {
  // These pointers reach into the target and are not owned, so the target must outlive the
  // commands run on it.
  cctx->poptions = options;
  cctx->pcert_flags = cert != nullptr ? &cert->cert_flags : nullptr;
  cctx->pvfy_flags = verify;
  cctx->min_version = min;
  cctx->max_version = max;
}

}  // namespace

namespace krvn::ssl::conf {

void set_option(SSL_CONF_CTX *cctx, unsigned int name_flags, uint64_t value, bool on) {
  if (cctx->poptions == nullptr) return;
  // Example: "-TLSv1.2" in a Protocol list arrives with on false; its row inverts, so the bit
  // 0x8000000, which disables the version, is set.
  if ((name_flags & kInvert) != 0) on = !on;
  switch (name_flags & kKindMask) {
    case kKindOption:
      *cctx->poptions = on ? *cctx->poptions | value : *cctx->poptions & ~value;
      return;
    case kKindCertFlags:
    case kKindVerify: {
      uint32_t *word = (name_flags & kKindMask) == kKindCertFlags ? cctx->pcert_flags : cctx->pvfy_flags;
      if (word == nullptr) return;
      const auto bits = static_cast<uint32_t>(value);
      *word = on ? *word | bits : *word & ~bits;
      return;
    }
    default:
      return;
  }
}

}  // namespace krvn::ssl::conf

extern "C" {

SSL_CONF_CTX *SSL_CONF_CTX_new(void) {
  return static_cast<SSL_CONF_CTX *>(KRVN_zalloc(sizeof(SSL_CONF_CTX)));
}

// Frees the recorded file names, the prefix and any CA names not yet handed on; the target context
// or connection is only borrowed.
void SSL_CONF_CTX_free(SSL_CONF_CTX *cctx) {
  if (cctx == nullptr) return;
  for (char *&name : cctx->cert_filename) KRVN_free(name);
  KRVN_free(cctx->prefix);
  sk_X509_NAME_pop_free(cctx->canames, X509_NAME_free);
  KRVN_free(cctx);
}

unsigned int SSL_CONF_CTX_set_flags(SSL_CONF_CTX *cctx, unsigned int flags) { return cctx->flags |= flags; }

unsigned int SSL_CONF_CTX_clear_flags(SSL_CONF_CTX *cctx, unsigned int flags) { return cctx->flags &= ~flags; }

int SSL_CONF_CTX_set1_prefix(SSL_CONF_CTX *cctx, const char *pre) {
  char *copy = nullptr;
  // The copy is made before the old prefix goes, so a failed allocation leaves the context as it
  // was. Null removes the prefix.
  if (pre != nullptr) {
    copy = KRVN_strdup(pre);
    if (copy == nullptr) return 0;
  }
  KRVN_free(cctx->prefix);
  cctx->prefix = copy;
  cctx->prefixlen = copy != nullptr ? std::strlen(copy) : 0;
  return 1;
}

// Replaces any earlier target: a context and a connection are not aimed at together.
void SSL_CONF_CTX_set_ssl_ctx(SSL_CONF_CTX *cctx, SSL_CTX *ctx) {
  cctx->ctx = ctx;
  cctx->ssl = nullptr;
  if (ctx != nullptr)
    aim(cctx, &ctx->options, ctx->cert, &ctx->verify_mode, &ctx->min_proto_version, &ctx->max_proto_version);
  else
    aim(cctx, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void SSL_CONF_CTX_set_ssl(SSL_CONF_CTX *cctx, SSL *ssl) {
  cctx->ssl = ssl;
  cctx->ctx = nullptr;
  SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  if (sc != nullptr)
    aim(cctx, &sc->options, sc->cert, &sc->verify_mode, &sc->min_proto_version, &sc->max_proto_version);
  else
    aim(cctx, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Gives 2 when command and value were used, 1 for a switch, 0 for a refused value, -2 for an
// unknown command and -3 for a missing value.
int SSL_CONF_cmd(SSL_CONF_CTX *cctx, const char *cmd, const char *value) {
  KRVN_RAISE_RETURN_IF(cmd == nullptr, ERR_LIB_SSL, SSL_R_INVALID_NULL_CMD_NAME, 0);
  const CommandRow *row = skip_prefix(cctx, &cmd) ? lookup(cctx, cmd) : nullptr;
  if (row == nullptr) {
    if ((cctx->flags & SSL_CONF_FLAG_SHOW_ERRORS) != 0)
      ERR_raise_data(ERR_LIB_SSL, SSL_R_UNKNOWN_CMD_NAME, "cmd=%s", cmd);
    return -2;
  }
  if (row->value_type == SSL_CONF_TYPE_NONE) return ctrl_switch_option(cctx, row);
  int rv = -3;
  if (value != nullptr) {
    rv = krvn_call(row->handler, cctx, value);
    if (rv > 0) return 2;
    // -2 from a handler is passed on; other failures become 0, so they can't be mistaken for the
    // missing value's -3.
    if (rv != -2) rv = 0;
  }
  if ((cctx->flags & SSL_CONF_FLAG_SHOW_ERRORS) != 0)
    ERR_raise_data(ERR_LIB_SSL, SSL_R_BAD_VALUE, "cmd=%s, value=%s", cmd, value != nullptr ? value : "<EMPTY>");
  return rv;
}

int SSL_CONF_cmd_value_type(SSL_CONF_CTX *cctx, const char *cmd) {
  if (cmd == nullptr || !skip_prefix(cctx, &cmd)) return SSL_CONF_TYPE_UNKNOWN;
  const CommandRow *row = lookup(cctx, cmd);
  return row != nullptr ? row->value_type : SSL_CONF_TYPE_UNKNOWN;
}

// Consumes one command from the arguments. With "-cipher", "HIGH", "x" and a count of 3, a good
// value returns 2, moves *pargv to "x" and leaves a count of 1.
int SSL_CONF_cmd_argv(SSL_CONF_CTX *cctx, int *pargc, char ***pargv) {
  if (pargc != nullptr && *pargc <= 0) return 0;
  const char *arg = (*pargv)[0];
  if (arg == nullptr) return 0;
  // Without a count the array must end in a null pointer, which then serves as the missing value.
  const char *argn = pargc == nullptr || *pargc > 1 ? (*pargv)[1] : nullptr;
  // The change outlasts this call: the context stays in command-line form.
  cctx->flags = (cctx->flags & ~static_cast<unsigned int>(SSL_CONF_FLAG_FILE)) | SSL_CONF_FLAG_CMDLINE;
  const int rv = SSL_CONF_cmd(cctx, arg, argn);
  if (rv > 0) {
    *pargv += rv;
    if (pargc != nullptr) *pargc -= rv;
    return rv;
  }
  // 0 tells the caller that the argument is not a command, so a refused value has to become -1.
  if (rv == -2) return 0;
  return rv == 0 ? -1 : rv;
}

int SSL_CONF_CTX_finish(SSL_CONF_CTX *cctx) {
  CERT *c = nullptr;
  if (cctx->ctx != nullptr) {
    c = cctx->ctx->cert;
  } else if (SSL_CONNECTION *sc = krvn::ssl::connection_of(cctx->ssl); sc != nullptr) {
    c = sc->cert;
  }
  if (c != nullptr && (cctx->flags & SSL_CONF_FLAG_REQUIRE_PRIVATE) != 0) {
    // Two limits, because the file names have SSL_PKEY_NUM entries while the certificate record
    // carries its own slot count.
    for (size_t i = 0; i < SSL_PKEY_NUM && i < c->ssl_pkey_num; i++) {
      const char *file = cctx->cert_filename[i];
      // The key command answers -2 without the certificate flag: no load.
      if (file != nullptr && c->pkeys[i].privatekey == nullptr && private_key(cctx, file) == 0) return 0;
    }
  }
  // The names pass to the target, or are freed when there is none. Clearing the pointer keeps
  // SSL_CONF_CTX_free from freeing them again.
  if (cctx->canames != nullptr) {
    if (cctx->ssl != nullptr)
      SSL_set0_CA_list(cctx->ssl, cctx->canames);
    else if (cctx->ctx != nullptr)
      SSL_CTX_set0_CA_list(cctx->ctx, cctx->canames);
    else
      sk_X509_NAME_pop_free(cctx->canames, X509_NAME_free);
    cctx->canames = nullptr;
  }
  return 1;
}

void SSL_add_ssl_module(void) {}

}  // extern "C"
