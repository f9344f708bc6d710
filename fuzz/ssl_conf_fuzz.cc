// Fuzz target of configuration commands: SSL_CONF_cmd over the input's
// name and value pairs (parts after the first byte, alternately a name
// and its value; a name left without one gets a null value) on a fresh
// TLS or DTLS context or a connection on it, then SSL_CONF_CTX_finish.
// The first byte picks the form (bit 0: file, else command line), the
// role (bits 1 and 2: client, server), showing errors (3), certificate
// commands (4), a connection as the target (5) and DTLS (6). Commands
// whose value names a file, folder or store are skipped, so the input
// reaches no file. Every answer must be one of those the command may give.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "include/korvane/ssl.h"

namespace {

constexpr int kMaxCommands = 16;

bool file_like(int type) { return type == SSL_CONF_TYPE_FILE || type == SSL_CONF_TYPE_DIR || type == SSL_CONF_TYPE_STORE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  SSL_CTX *ctx = SSL_CTX_new((choice & 0x40) != 0 ? DTLS_any_version_method() : TLS_any_version_method());
  SSL *ssl = ctx != nullptr && (choice & 0x20) != 0 ? SSL_new(ctx) : nullptr;
  SSL_CONF_CTX *cctx = SSL_CONF_CTX_new();
  if (ctx != nullptr && cctx != nullptr) {
    unsigned int flags = (choice & 1) != 0 ? SSL_CONF_FLAG_FILE : SSL_CONF_FLAG_CMDLINE;
    if ((choice & 2) != 0) flags |= SSL_CONF_FLAG_CLIENT;
    if ((choice & 4) != 0) flags |= SSL_CONF_FLAG_SERVER;
    if ((choice & 8) != 0) flags |= SSL_CONF_FLAG_SHOW_ERRORS;
    if ((choice & 0x10) != 0) flags |= SSL_CONF_FLAG_CERTIFICATE;
    SSL_CONF_CTX_set_flags(cctx, flags);
    if (ssl != nullptr)
      SSL_CONF_CTX_set_ssl(cctx, ssl);
    else
      SSL_CONF_CTX_set_ssl_ctx(cctx, ctx);
    qfuzz::Reader in{data + 1, size - 1};
    const uint8_t *part = nullptr;
    size_t len = 0;
    for (int n = 0; n < kMaxCommands && in.next(&part, &len); n++) {
      const std::string name(reinterpret_cast<const char *>(part), len);
      std::string value;
      const bool has_value = in.next(&part, &len);
      if (has_value) value.assign(reinterpret_cast<const char *>(part), len);
      if (file_like(SSL_CONF_cmd_value_type(cctx, name.c_str()))) continue;
      const int r = SSL_CONF_cmd(cctx, name.c_str(), has_value ? value.c_str() : nullptr);
      if (r != 2 && r != 1 && r != 0 && r != -2 && r != -3) std::abort();
    }
    SSL_CONF_CTX_finish(cctx);
  }
  SSL_CONF_CTX_free(cctx);
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  qfuzz::settle();
  return 0;
}
