// The command table of configuration commands: 30 switches, then 30
// commands with a value and their handlers, and the name tables of the
// list commands. Configuration files and scripts rely on every name here.
#include <cstdlib>
#include <cstring>

#include "include/internal/owned.h"
#include "include/internal/ssl_ctrl.h"
#include "include/korvane/bio.h"
#include "include/korvane/conf.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/decoder.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509_vfy.h"
#include "ssl/ssl_conf.h"

namespace {

using namespace krvn::ssl::conf;
namespace c = krvn::ssl::ctrl;

// Runs a setter on the context target and/or the connection target (the
// connection's result counting); with no target the command succeeds.
template <class OnCtx, class OnSsl>
int on_targets(SSL_CONF_CTX *cctx, OnCtx on_ctx, OnSsl on_ssl) {
  // The 1 is what a run without a target returns. The two target setters clear each other's
  // pointer, so after either of them at most one of these calls happens.
  int rv = 1;
  if (cctx->ctx != nullptr) rv = on_ctx(cctx->ctx);
  if (cctx->ssl != nullptr) rv = on_ssl(cctx->ssl);
  return rv;
}

// A list command: on the connection, else on the context (a null context
// only checks the list).
int control_list(SSL_CONF_CTX *cctx, int cmd, const char *value) {
  void *arg = const_cast<char *>(value);
  const long rv = cctx->ssl != nullptr ? SSL_control(cctx->ssl, cmd, 0, arg) : SSL_CTX_control(cctx->ctx, cmd, 0, arg);
  // Reducing the result to 1 or 0 keeps a negative control result from reaching SSL_CONF_cmd,
  // where -2 would read as an unknown command.
  return rv > 0 ? 1 : 0;
}

int sigalgs(SSL_CONF_CTX *cctx, const char *value) { return control_list(cctx, c::SET_SIGALGS_LIST, value); }
int client_sigalgs(SSL_CONF_CTX *cctx, const char *value) {
  return control_list(cctx, c::SET_CLIENT_SIGALGS_LIST, value);
}
int groups(SSL_CONF_CTX *cctx, const char *value) { return control_list(cctx, c::SET_GROUPS_LIST, value); }

int ecdh_parameters(SSL_CONF_CTX *cctx, const char *value) {
  // The words for automatic choice are accepted and change nothing: "automatic", with or without
  // '+', in any case in a file, but exactly "auto" on the command line.
  if ((cctx->flags & SSL_CONF_FLAG_FILE) != 0) {
    if (KORVANE_strcasecmp(value, "+automatic") == 0 || KORVANE_strcasecmp(value, "automatic") == 0) return 1;
  } else if ((cctx->flags & SSL_CONF_FLAG_CMDLINE) != 0 && std::strcmp(value, "auto") == 0) {
    return 1;
  }
  // One group only.
  if (std::strchr(value, ':') != nullptr) return 0;
  void *arg = const_cast<char *>(value);
  // Without a target the value passes once it has no ':'; the group name itself is not checked
  // then.
  long rv = 1;
  if (cctx->ctx != nullptr)
    rv = SSL_CTX_control(cctx->ctx, c::SET_GROUPS_LIST, 0, arg);
  else if (cctx->ssl != nullptr)
    rv = SSL_control(cctx->ssl, c::SET_GROUPS_LIST, 0, arg);
  return rv > 0 ? 1 : 0;
}

// Sets the suites up to TLS 1.2; the TLS 1.3 suites have their own list in ciphersuites. The
// comparison turns the setter's result into 1 or 0.
int cipher_string(SSL_CONF_CTX *cctx, const char *value) {
  return on_targets(
             cctx, [value](SSL_CTX *ctx) { return SSL_CTX_set_cipher_list(ctx, value); },
             [value](SSL *s) { return SSL_set_cipher_list(s, value); }) > 0;
}

int ciphersuites(SSL_CONF_CTX *cctx, const char *value) {
  return on_targets(
             cctx, [value](SSL_CTX *ctx) { return SSL_CTX_set_ciphersuites(ctx, value); },
             [value](SSL *s) { return SSL_set_ciphersuites(s, value); }) > 0;
}

// --- the name lists ---

constexpr unsigned int kInvBoth = kInvert | kBoth;

// name must be a string literal: sizeof counts its terminator, so "ALL" gives 4 - 1 = 3. A pointer
// would give the pointer's size instead.
#define NAME_ROW(name, flags, value) {name, sizeof(name) - 1, (flags), (value)}

constexpr NameRow kProtocols[] = {
    NAME_ROW("ALL", kInvBoth, 0x3E000000),     NAME_ROW("SSLv2", kInvBoth, 0),
    NAME_ROW("SSLv3", kInvBoth, 0x2000000),    NAME_ROW("TLSv1", kInvBoth, 0x4000000),
    NAME_ROW("TLSv1.1", kInvBoth, 0x10000000), NAME_ROW("TLSv1.2", kInvBoth, 0x8000000),
    NAME_ROW("TLSv1.3", kInvBoth, 0x20000000), NAME_ROW("DTLSv1", kInvBoth, 0x4000000),
    NAME_ROW("DTLSv1.2", kInvBoth, 0x8000000),
};

// Rows with kInvBoth name a feature whose bit turns it off: "SessionTicket" clears 0x4000 and
// "-SessionTicket" sets it, the same bit the no_ticket switch sets. "DHSingle" and "ECDHSingle"
// have the value 0, so they are accepted and change nothing. "StrictCertCheck" goes to the
// certificate flags instead of the options. Some values, such as 0x800000000, need more than 32
// bits, so the column must stay 64 bits wide.
constexpr NameRow kOptions[] = {
    NAME_ROW("SessionTicket", kInvBoth, 0x4000),
    NAME_ROW("EmptyFragments", kInvBoth, 0x800),
    NAME_ROW("Bugs", kBoth, 0x80000850),
    NAME_ROW("Compression", kInvBoth, 0x20000),
    NAME_ROW("ServerPreference", kServer, 0x400000),
    NAME_ROW("NoResumptionOnRenegotiation", kServer, 0x10000),
    NAME_ROW("DHSingle", kServer, 0),
    NAME_ROW("ECDHSingle", kServer, 0),
    NAME_ROW("UnsafeLegacyRenegotiation", kBoth, 0x40000),
    NAME_ROW("UnsafeLegacyServerConnect", kBoth, 0x4),
    NAME_ROW("ClientRenegotiation", kBoth, 0x100),
    NAME_ROW("EncryptThenMac", kInvBoth, 0x80000),
    NAME_ROW("NoRenegotiation", kBoth, 0x40000000),
    NAME_ROW("AllowNoDHEKEX", kBoth, 0x400),
    NAME_ROW("PreferNoDHEKEX", kBoth, 0x800000000),
    NAME_ROW("PrioritizeChaCha", kBoth, 0x200000),
    NAME_ROW("MiddleboxCompat", kBoth, 0x100000),
    NAME_ROW("AntiReplay", kInvBoth, 0x1000000),
    NAME_ROW("ExtendedMasterSecret", kInvBoth, 0x1),
    NAME_ROW("CANames", kInvBoth, 0x200),
    NAME_ROW("KTLS", kBoth, 0x8),
    NAME_ROW("StrictCertCheck", kBoth | kKindCertFlags, 0x1),
    NAME_ROW("TxCertificateCompression", kInvBoth, 0x100000000),
    NAME_ROW("RxCertificateCompression", kInvBoth, 0x200000000),
    NAME_ROW("KTLSTxZerocopySendfile", kBoth, 0x400000000),
    NAME_ROW("IgnoreUnexpectedEOF", kBoth, 0x80),
};

// The values build on the peer bit 0x1: "Require" adds 0x2, "Once" adds 0x4 and
// "RequestPostHandshake" adds 0x8, while "RequirePostHandshake" is 0x1, 0x2 and 0x8 together, 0xB.
// Elements add up, so "Require,Once" gives 0x7. A '-' takes away the row's whole value, the shared
// 0x1 included. "Peer" and "Request" set the same bit but answer to different roles.
constexpr NameRow kVerifyModes[] = {
    NAME_ROW("Peer", kClient | kKindVerify, 0x1),
    NAME_ROW("Request", kServer | kKindVerify, 0x1),
    NAME_ROW("Require", kServer | kKindVerify, 0x3),
    NAME_ROW("Once", kServer | kKindVerify, 0x5),
    NAME_ROW("RequestPostHandshake", kServer | kKindVerify, 0x9),
    NAME_ROW("RequirePostHandshake", kServer | kKindVerify, 0xB),
};

#undef NAME_ROW

// One element of a list: '+' sets, '-' clears, a bare name sets.
int option_element(const char *elem, int len, void *usr) {
  // usr is the context option_list handed to the parser; its tbl and ntbl say which name table
  // this list uses.
  auto *cctx = static_cast<SSL_CONF_CTX *>(usr);
  if (elem == nullptr) return 0;
  bool on = true;
  // The sign is taken off both the pointer and the length, because the comparison below relies on
  // the length and not on a terminator.
  if (len > 0 && (*elem == '+' || *elem == '-')) {
    on = *elem == '+';
    elem++;
    len--;
  }
  for (size_t i = 0; i < cctx->ntbl; i++) {
    const NameRow &row = cctx->tbl[i];
    // The row must share a role with the context: "Peer" is not found by a context with only the
    // server flag, and a context with neither role flag finds no row.
    if ((cctx->flags & row.name_flags & kBoth) == 0) continue;
    // The lengths are compared first, since "TLSv1" (5) would otherwise match the beginning of
    // "TLSv1.1" (7).
    if (row.namelen != static_cast<size_t>(len) || KORVANE_strncasecmp(row.name, elem, row.namelen) != 0) continue;
    set_option(cctx, row.name_flags, row.value, on);
    return 1;
  }
  // An unknown name fails the command, but elements applied before it stay applied; nothing here
  // undoes them.
  return 0;
}

template <size_t N>
int option_list(SSL_CONF_CTX *cctx, const NameRow (&table)[N], const char *value) {
  if (value == nullptr) return -3;
  // The callback receives one pointer only, so the table travels inside the context. Both fields
  // are set before parsing, and the array's type supplies N, so the length cannot drift from the
  // table.
  cctx->tbl = table;
  cctx->ntbl = N;
  // Splits at commas; the 1 asks the parser to ignore white space around the elements.
  return CONF_parse_list(value, ',', 1, option_element, cctx);
}

int protocol(SSL_CONF_CTX *cctx, const char *value) { return option_list(cctx, kProtocols, value); }
int options(SSL_CONF_CTX *cctx, const char *value) { return option_list(cctx, kOptions, value); }
int verify_mode(SSL_CONF_CTX *cctx, const char *value) { return option_list(cctx, kVerifyModes, value); }

// --- version bounds ---

struct VersionName {
  const char *name;
  int version;
};
// "None" stands for 0, no fixed bound. TLS and DTLS names share the table, so the method's version
// has to go along to ssl_set_version_bound.
constexpr VersionName kVersions[] = {
    {"None", 0},
    {"SSLv3", SSL3_VERSION},
    {"TLSv1", TLS1_VERSION},
    {"TLSv1.1", TLS1_1_VERSION},
    {"TLSv1.2", TLS1_2_VERSION},
    {"TLSv1.3", TLS1_3_VERSION},
    {"DTLSv1", DTLS1_VERSION},
    {"DTLSv1.2", DTLS1_2_VERSION},
};

// Needs a target, unlike the handlers built on on_targets: without a method or a word to write,
// the command fails.
int bound(SSL_CONF_CTX *cctx, const char *value, int *target) {
  const SSL_METHOD *meth = nullptr;
  if (cctx->ctx != nullptr)
    meth = cctx->ctx->method;
  else if (cctx->ssl != nullptr)
    meth = cctx->ssl->default_method;
  if (meth == nullptr || target == nullptr) return 0;
  for (const VersionName &v : kVersions) {
    // This comparison is exact, while the Protocol list ignores case: "tlsv1.2" is accepted there
    // and refused here.
    if (std::strcmp(v.name, value) == 0) return ssl_set_version_bound(static_cast<int>(meth->version), v.version, target);
  }
  return 0;
}

// The last argument is the word in the target that aim pointed the context at, so the bound takes
// effect there at once.
int min_protocol(SSL_CONF_CTX *cctx, const char *value) { return bound(cctx, value, cctx->min_version); }
int max_protocol(SSL_CONF_CTX *cctx, const char *value) { return bound(cctx, value, cctx->max_version); }

// --- certificates, keys and stores ---

int certificate(SSL_CONF_CTX *cctx, const char *value) {
  // With no target this stays 1 and the command succeeds without opening the file.
  int rv = 1;
  CERT *cert = nullptr;
  if (cctx->ctx != nullptr) {
    rv = SSL_CTX_use_certificate_chain_file(cctx->ctx, value);
    cert = cctx->ctx->cert;
  }
  if (cctx->ssl != nullptr) {
    SSL_CONNECTION *sc = krvn::ssl::connection_of(cctx->ssl);
    rv = sc != nullptr ? SSL_use_certificate_chain_file(cctx->ssl, value) : 0;
    cert = sc != nullptr ? sc->cert : nullptr;
  }
  // With SSL_CONF_FLAG_REQUIRE_PRIVATE the file is remembered, so that SSL_CONF_CTX_finish can
  // look for the private key in the same file if no key command filled the slot.
  if (rv > 0 && cert != nullptr && cert->key != nullptr && (cctx->flags & SSL_CONF_FLAG_REQUIRE_PRIVATE) != 0) {
    // The distance from the start of the array is the slot's index; cert_filename is indexed the
    // same way. A slot past SSL_PKEY_NUM has no entry there and is not recorded.
    const auto slot = static_cast<size_t>(cert->key - cert->pkeys);
    if (slot < SSL_PKEY_NUM) {
      char *copy = KRVN_strdup(value);
      // The certificate is already loaded by now; a failed copy fails the command but keeps the
      // name recorded earlier for the slot.
      if (copy == nullptr) return 0;
      KRVN_free(cctx->cert_filename[slot]);
      cctx->cert_filename[slot] = copy;
    }
  }
  return rv > 0;
}

// Applies to a context only: with a connection as target, or none, the command succeeds without
// reading the file.
int server_info_file(SSL_CONF_CTX *cctx, const char *value) {
  return cctx->ctx == nullptr || SSL_CTX_use_serverinfo_file(cctx->ctx, value) > 0;
}

// Adds a file, directory or store URI to the chain-building or the
// verification store of the target's certificate record.
int add_to_store(SSL_CONF_CTX *cctx, const char *file, const char *dir, const char *uri, bool verify) {
  CERT *cert = nullptr;
  SSL_CTX *ctx = nullptr;
  // The certificate record comes from the context or the connection, but the library context and
  // property query come from an SSL_CTX either way, for a connection the one it belongs to.
  if (cctx->ctx != nullptr) {
    cert = cctx->ctx->cert;
    ctx = cctx->ctx;
  } else if (cctx->ssl != nullptr) {
    SSL_CONNECTION *sc = krvn::ssl::connection_of(cctx->ssl);
    if (sc == nullptr) return 0;
    cert = sc->cert;
    ctx = cctx->ssl->ctx;
  } else {
    return 1;
  }
  KRVN_LIB_CTX *libctx = ctx != nullptr ? ctx->libctx : nullptr;
  const char *propq = ctx != nullptr ? ctx->propq : nullptr;
  // A reference to the record's own pointer, so a store created on the next line belongs to the
  // certificate record at once and remains there even if the load fails. Later commands add to the
  // same store.
  X509_STORE *&store = verify ? cert->verify_store : cert->chain_store;
  if (store == nullptr) store = X509_STORE_new();
  if (store == nullptr) return 0;
  // The six handlers below pass one source each and leave the other two null, so one of these
  // loads runs per command.
  if (file != nullptr && X509_STORE_load_file_ex(store, file, libctx, propq) == 0) return 0;
  if (dir != nullptr && X509_STORE_load_path(store, dir) == 0) return 0;
  if (uri != nullptr && X509_STORE_load_store_ex(store, uri, libctx, propq) == 0) return 0;
  return 1;
}

// The position of v picks the kind of source (file, directory or URI), and the last argument picks
// the store: false for chain building, true for verification.
int chain_ca_path(SSL_CONF_CTX *cctx, const char *v) { return add_to_store(cctx, nullptr, v, nullptr, false); }
int chain_ca_file(SSL_CONF_CTX *cctx, const char *v) { return add_to_store(cctx, v, nullptr, nullptr, false); }
int chain_ca_store(SSL_CONF_CTX *cctx, const char *v) { return add_to_store(cctx, nullptr, nullptr, v, false); }
int verify_ca_path(SSL_CONF_CTX *cctx, const char *v) { return add_to_store(cctx, nullptr, v, nullptr, true); }
int verify_ca_file(SSL_CONF_CTX *cctx, const char *v) { return add_to_store(cctx, v, nullptr, nullptr, true); }
int verify_ca_store(SSL_CONF_CTX *cctx, const char *v) { return add_to_store(cctx, nullptr, nullptr, v, true); }

// Adds the subjects a loader finds to the names the finish step hands on.
template <int (*Add)(KORVANE_STACK_OF(X509_NAME) *, const char *)>
int request_ca(SSL_CONF_CTX *cctx, const char *value) {
  // The list is made by the first such command and shared by later ones, so "RequestCAFile"
  // followed by "RequestCAPath" collects both sets of names. The target sees them only when
  // SSL_CONF_CTX_finish runs.
  if (cctx->canames == nullptr) cctx->canames = sk_X509_NAME_new_null();
  if (cctx->canames == nullptr) return 0;
  return Add(cctx->canames, value);
}

void free_pkey(EVP_PKEY *k) { EVP_PKEY_free(k); }
void free_bio(BIO *b) { BIO_free(b); }
void free_decoder(KRVN_DECODER_CTX *d) { KRVN_DECODER_CTX_free(d); }

int dh_parameters(SSL_CONF_CTX *cctx, const char *value) {
  // Without a target the file is not even opened.
  if (cctx->ctx == nullptr && cctx->ssl == nullptr) return 1;
  SSL_CTX *owner = cctx->ctx != nullptr ? cctx->ctx : cctx->ssl->ctx;
  krvn::Owned<BIO, free_bio> in(BIO_new(BIO_s_file()));
  if (!in || BIO_read_filename(in.get(), value) <= 0) return 0;
  // Must be declared before the decoder context, which holds the address where the key will be
  // written. Destruction runs in reverse order, so the decoder goes first.
  krvn::Owned<EVP_PKEY, free_pkey> key;
  // Limits the decoder to PEM input, the DH type and domain parameters, using the library context
  // and property query of the owning SSL_CTX.
  krvn::Owned<KRVN_DECODER_CTX, free_decoder> dctx(
      KRVN_DECODER_CTX_new_for_pkey(key.out(), "PEM", nullptr, "DH", KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS,
                                    owner != nullptr ? owner->libctx : nullptr,
                                    owner != nullptr ? owner->propq : nullptr));
  if (!dctx) return 0;
  // Blocks of other kinds ahead of the parameters are passed over; their
  // errors stay only when no parameters were found.
  ERR_set_mark();
  // Each turn tries the next block. The loop ends when a decode succeeds, when a key has appeared,
  // or at the end of the file; the work is in the condition, so the body is empty.
  while (KRVN_DECODER_from_bio(dctx.get(), in.get()) == 0 && !key && BIO_eof(in.get()) == 0) {
  }
  // Popping to the mark drops the errors of the skipped blocks. Clearing only the mark leaves them
  // queued to explain the failure.
  if (key)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  if (!key) return 0;
  int rv = 0;
  // A successful set0 call takes over the key, so the handle must let go of it or it would be
  // freed twice. After a failure the handle still owns the key and frees it on return.
  if (cctx->ctx != nullptr && (rv = SSL_CTX_set0_tmp_dh_pkey(cctx->ctx, key.get())) > 0) key.release();
  if (cctx->ssl != nullptr && (rv = SSL_set0_tmp_dh_pkey(cctx->ssl, key.get())) > 0) key.release();
  return rv > 0;
}

// One number of a padding value: automatic base, at least one digit, no
// sign; what follows the digits is left alone.
bool padding_number(const char *text, unsigned long *out) {
  char *end = nullptr;
  // Base 0 reads the prefix: "512" is 512, "0x200" is also 512, and "010" is octal, 8.
  return KORVANE_strtoul(text, &end, 0, out) != 0;
}

int record_padding(SSL_CONF_CTX *cctx, const char *value) {
  // A private copy, because the comma is overwritten with a terminator to split the value.
  krvn::OwnedBytes<char> copy(KRVN_strdup(value));
  if (!copy) return 0;
  unsigned long app = 0, hs = 0;
  char *comma = std::strchr(copy.get(), ',');
  if (comma != nullptr) {
    *comma = '\0';
    // "512,256" gives app 512 and hs 256. "512," is refused here, and ",256" fails below because
    // its first part has no digit.
    if (comma[1] == '\0' || !padding_number(comma + 1, &hs)) return 0;
  }
  if (!padding_number(copy.get(), &app)) return 0;
  // A single number serves for both: "512" pads application and handshake records alike.
  if (comma == nullptr) hs = app;
  // Starts at 0, so a well-formed value is still refused when there is no target.
  int rv = 0;
  if (cctx->ctx != nullptr) rv = SSL_CTX_set_block_padding_ex(cctx->ctx, app, hs);
  if (cctx->ssl != nullptr) rv = SSL_set_block_padding_ex(cctx->ssl, app, hs);
  return rv;
}

int num_tickets(SSL_CONF_CTX *cctx, const char *value) {
  char *end = nullptr;
  // Decimal only, and text after the digits is ignored: "2x" reads as 2. An explicit "0" is valid
  // and reaches the setter.
  const long n = std::strtol(value, &end, 10);
  // A value without a digit would read as 0 and switch tickets off.
  if (end == value || n < 0) return 0;
  int rv = 0;
  if (cctx->ctx != nullptr) rv = SSL_CTX_set_num_tickets(cctx->ctx, static_cast<size_t>(n));
  if (cctx->ssl != nullptr) rv = SSL_set_num_tickets(cctx->ssl, static_cast<size_t>(n));
  return rv;
}

constexpr uint16_t kSwitchType = SSL_CONF_TYPE_NONE;
constexpr uint16_t kSrv = kServer, kCli = kClient, kCert = kCertCommand;

// A switch has neither handler nor file name, so it exists on the command line only; a
// configuration file reaches options through the "Options" and "Protocol" lists.
#define SWITCH(name, role) {nullptr, nullptr, name, (role), kSwitchType}
#define CMD(handler, file, cmdline, flags, type) {handler, file, cmdline, (flags), (type)}

}  // namespace

namespace krvn::ssl::conf {

int private_key(SSL_CONF_CTX *cctx, const char *value) {
  // The table's row already requires the certificate flag, so through SSL_CONF_cmd this test
  // passes. It matters to SSL_CONF_CTX_finish, which calls the handler directly and treats only 0
  // as failure, so -2 lets it go on.
  if ((cctx->flags & SSL_CONF_FLAG_CERTIFICATE) == 0) return -2;
  return on_targets(
             cctx, [value](SSL_CTX *ctx) { return SSL_CTX_use_PrivateKey_file(ctx, value, SSL_FILETYPE_PEM); },
             [value](SSL *s) { return SSL_use_PrivateKey_file(s, value, SSL_FILETYPE_PEM); }) > 0;
}

// The switches must come first and keep the order of kSwitches, because the index is the only link
// between the tables. A new switch needs a row at the same position in both, and kSwitchCount and
// kCommandCount raised. Commands with a value may stand in any order after them. Flags restrict a
// row by role: "RequestCAFile" is open to both sides, while "ClientCAFile", with the same handler,
// is for servers.
const CommandRow kCommands[kCommandCount] = {
    SWITCH("no_ssl3", 0),
    SWITCH("no_tls1", 0),
    SWITCH("no_tls1_1", 0),
    SWITCH("no_tls1_2", 0),
    SWITCH("no_tls1_3", 0),
    SWITCH("bugs", 0),
    SWITCH("no_comp", 0),
    SWITCH("comp", 0),
    SWITCH("no_tx_cert_comp", 0),
    SWITCH("tx_cert_comp", 0),
    SWITCH("no_rx_cert_comp", 0),
    SWITCH("rx_cert_comp", 0),
    SWITCH("ecdh_single", kSrv),
    SWITCH("no_ticket", 0),
    SWITCH("serverpref", kSrv),
    SWITCH("legacy_renegotiation", 0),
    SWITCH("client_renegotiation", kSrv),
    SWITCH("legacy_server_connect", kCli),
    SWITCH("no_renegotiation", 0),
    SWITCH("no_resumption_on_reneg", kSrv),
    SWITCH("no_legacy_server_connect", kCli),
    SWITCH("allow_no_dhe_kex", 0),
    SWITCH("prefer_no_dhe_kex", 0),
    SWITCH("prioritize_chacha", kSrv),
    SWITCH("strict", 0),
    SWITCH("no_middlebox", 0),
    SWITCH("anti_replay", kSrv),
    SWITCH("no_anti_replay", kSrv),
    SWITCH("no_etm", 0),
    SWITCH("no_ems", 0),
    CMD(sigalgs, "SignatureAlgorithms", "sigalgs", 0, SSL_CONF_TYPE_STRING),
    CMD(client_sigalgs, "ClientSignatureAlgorithms", "client_sigalgs", 0, SSL_CONF_TYPE_STRING),
    CMD(groups, "Curves", "curves", 0, SSL_CONF_TYPE_STRING),
    CMD(groups, "Groups", "groups", 0, SSL_CONF_TYPE_STRING),
    CMD(ecdh_parameters, "ECDHParameters", "named_curve", kSrv, SSL_CONF_TYPE_STRING),
    CMD(cipher_string, "CipherString", "cipher", 0, SSL_CONF_TYPE_STRING),
    CMD(ciphersuites, "Ciphersuites", "ciphersuites", 0, SSL_CONF_TYPE_STRING),
    CMD(protocol, "Protocol", nullptr, 0, SSL_CONF_TYPE_STRING),
    CMD(min_protocol, "MinProtocol", "min_protocol", 0, SSL_CONF_TYPE_STRING),
    CMD(max_protocol, "MaxProtocol", "max_protocol", 0, SSL_CONF_TYPE_STRING),
    CMD(options, "Options", nullptr, 0, SSL_CONF_TYPE_STRING),
    CMD(verify_mode, "VerifyMode", nullptr, 0, SSL_CONF_TYPE_STRING),
    CMD(certificate, "Certificate", "cert", kCert, SSL_CONF_TYPE_FILE),
    CMD(private_key, "PrivateKey", "key", kCert, SSL_CONF_TYPE_FILE),
    CMD(server_info_file, "ServerInfoFile", nullptr, kSrv | kCert, SSL_CONF_TYPE_FILE),
    CMD(chain_ca_path, "ChainCAPath", "chainCApath", kCert, SSL_CONF_TYPE_DIR),
    CMD(chain_ca_file, "ChainCAFile", "chainCAfile", kCert, SSL_CONF_TYPE_FILE),
    CMD(chain_ca_store, "ChainCAStore", "chainCAstore", kCert, SSL_CONF_TYPE_STORE),
    CMD(verify_ca_path, "VerifyCAPath", "verifyCApath", kCert, SSL_CONF_TYPE_DIR),
    CMD(verify_ca_file, "VerifyCAFile", "verifyCAfile", kCert, SSL_CONF_TYPE_FILE),
    CMD(verify_ca_store, "VerifyCAStore", "verifyCAstore", kCert, SSL_CONF_TYPE_STORE),
    CMD(request_ca<SSL_add_file_cert_subjects_to_stack>, "RequestCAFile", "requestCAFile", kCert,
        SSL_CONF_TYPE_FILE),
    CMD(request_ca<SSL_add_file_cert_subjects_to_stack>, "ClientCAFile", nullptr, kSrv | kCert, SSL_CONF_TYPE_FILE),
    CMD(request_ca<SSL_add_dir_cert_subjects_to_stack>, "RequestCAPath", nullptr, kCert, SSL_CONF_TYPE_DIR),
    CMD(request_ca<SSL_add_dir_cert_subjects_to_stack>, "ClientCAPath", nullptr, kSrv | kCert, SSL_CONF_TYPE_DIR),
    CMD(request_ca<SSL_add_store_cert_subjects_to_stack>, "RequestCAStore", "requestCAStore", kCert,
        SSL_CONF_TYPE_STORE),
    CMD(request_ca<SSL_add_store_cert_subjects_to_stack>, "ClientCAStore", nullptr, kSrv | kCert,
        SSL_CONF_TYPE_STORE),
    CMD(dh_parameters, "DHParameters", "dhparam", kSrv | kCert, SSL_CONF_TYPE_FILE),
    CMD(record_padding, "RecordPadding", "record_padding", 0, SSL_CONF_TYPE_STRING),
    CMD(num_tickets, "NumTickets", "num_tickets", kSrv, SSL_CONF_TYPE_STRING),
};

#undef SWITCH
#undef CMD

constexpr unsigned int kInv = kInvert, kCertFlag = kKindCertFlags;

// Row n belongs to command row n. Flags of 0 mean the options word, set as it stands; kInv turns
// the switch into a clear, so "comp" (row 7) clears the 0x20000 that "no_comp" (row 6) sets.
// "strict" (row 24) is the one row that goes to the certificate flags, and "ecdh_single" (row 12)
// has the value 0 and changes nothing.
const SwitchRow kSwitches[kSwitchCount] = {
    {0x2000000, 0},         {0x4000000, 0},  {0x10000000, 0},  {0x8000000, 0},   {0x20000000, 0},
    {0x80000850, 0},        {0x20000, 0},    {0x20000, kInv},  {0x100000000, 0}, {0x100000000, kInv},
    {0x200000000, 0},       {0x200000000, kInv}, {0, 0},       {0x4000, 0},      {0x400000, 0},
    {0x40000, 0},           {0x100, 0},      {0x4, 0},         {0x40000000, 0},  {0x10000, 0},
    {0x4, kInv},            {0x400, 0},      {0x800000000, 0}, {0x200000, 0},    {0x1, kCertFlag},
    {0x100000, kInv},       {0x1000000, kInv}, {0x1000000, 0}, {0x80000, 0},     {0x1, 0},
};

}  // namespace krvn::ssl::conf
