// The configuration-command context and the command table its lookup
// walks; shared by the context calls (ssl_conf.cc), the table with its
// handlers (ssl_conf_cmds.cc) and the named configurations
// (ssl_conf_sys.cc).
#ifndef QUORIX_SSL_SSL_CONF_H
#define QUORIX_SSL_SSL_CONF_H

#include <cstddef>
#include <cstdint>

#include "ssl/ssl_local.h"

namespace krvn::ssl::conf {

// Row flags of the command table and role and kind bits of the name
// tables; the role bits are the context's own client and server flags.
enum : unsigned int {
  kInvert = 0x1,
  kClient = SSL_CONF_FLAG_CLIENT,
  kServer = SSL_CONF_FLAG_SERVER,
  kBoth = kClient | kServer,
  kCertCommand = SSL_CONF_FLAG_CERTIFICATE,
  kKindOption = 0x000,
  kKindCertFlags = 0x100,
  kKindVerify = 0x200,
  kKindMask = 0xF00,
};

// One element of a "Protocol", "Options" or "VerifyMode" list.
struct NameRow {
  const char *name;
  size_t namelen;
  unsigned int name_flags;
  uint64_t value;
};

struct CommandRow {
  // Null for a switch.
  int (*handler)(SSL_CONF_CTX *cctx, const char *value);
  const char *file_name;
  const char *cmdline_name;
  uint16_t flags;
  uint16_t value_type;
};

// What a switch does; parallel to the first kSwitchCount command rows.
struct SwitchRow {
  uint64_t value;
  unsigned int name_flags;
};

inline constexpr size_t kSwitchCount = 30;
inline constexpr size_t kCommandCount = 60;
extern const CommandRow kCommands[kCommandCount];
extern const SwitchRow kSwitches[kSwitchCount];

// Sets or clears value in the word the kind of name_flags names (the
// inverse when the flags invert); nothing without a target.
void set_option(SSL_CONF_CTX *cctx, unsigned int name_flags, uint64_t value, bool on);
// The "PrivateKey" handler, which the finish step also runs for each
// certificate file that left its slot without a key.
int private_key(SSL_CONF_CTX *cctx, const char *value);

}  // namespace krvn::ssl::conf

struct ssl_conf_ctx_st {
  unsigned int flags;
  char *prefix;
  size_t prefixlen;
  SSL_CTX *ctx;
  SSL *ssl;
  uint64_t *poptions;
  // The file last given to "Certificate", per key slot.
  char *cert_filename[SSL_PKEY_NUM];
  uint32_t *pcert_flags;
  uint32_t *pvfy_flags;
  int *min_version;
  int *max_version;
  // The name table of the list command running now.
  const krvn::ssl::conf::NameRow *tbl;
  size_t ntbl;
  KORVANE_STACK_OF(X509_NAME) *canames;
};

#endif
