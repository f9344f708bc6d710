// What the extension files share among themselves: the built-in table,
// the framework's walks over any table of the same shape (the tests run
// them over rows whose operations only record their calls), and small
// helpers of the init and final callbacks.
#ifndef QUORIX_SSL_STATEM_EXTENSIONS_LOCAL_H
#define QUORIX_SSL_STATEM_EXTENSIONS_LOCAL_H

#include <cstddef>

#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_local.h"

namespace krvn::ssl {

// A full table: one row per built-in extension, in parse and write order.
using ExtensionTable = EXTENSION_DEFINITION[TLSEXT_IDX_num_builtins];

const ExtensionTable &builtin_extensions();

int collect_extensions_in(const ExtensionTable &defs, SSL_CONNECTION *s, PACKET *packet, unsigned int context,
                          RAW_EXTENSION **res, size_t *len, int init);
int parse_extension_in(const ExtensionTable &defs, SSL_CONNECTION *s, size_t idx, unsigned int context,
                       RAW_EXTENSION *exts, X509 *x, size_t chainidx);
int parse_all_extensions_in(const ExtensionTable &defs, SSL_CONNECTION *s, unsigned int context, RAW_EXTENSION *exts,
                            X509 *x, size_t chainidx, int fin);
int construct_extensions_in(const ExtensionTable &defs, SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                            size_t chainidx);

// Whether a received extension's contexts allow it in this message on
// this kind of connection.
bool context_is_valid(const SSL_CONNECTION *s, unsigned int extctx, unsigned int thisctx);
// The role whose custom extensions a message's block is looked up in: the
// server's for a ClientHello, the client's for a TLS 1.2 ServerHello, any
// otherwise.
ENDPOINT receiving_role(unsigned int context);

}  // namespace krvn::ssl

#endif
