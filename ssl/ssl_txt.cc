// A session as text: the multi-line description, and the key-log line that
// lets a traffic analyser decrypt the session's TLS 1.2-and-earlier records.
#include <cstring>

#include "include/korvane/bio.h"
#include "include/korvane/x509_vfy.h"
#include "ssl/ssl_local.h"

namespace {

// Session times and timeouts are divided by this before printing. The division drops fractions, so
// 1500000000 prints as 1.
constexpr uint64_t kPerSecond = 1000000000;

// A result of 0 counts as failure like a negative one, so this is meant for texts that are not
// empty, as all its callers pass.
bool put(BIO *bp, const char *text) { return BIO_puts(bp, text) > 0; }

// Writes two uppercase digits per byte with no separator, so 0x0A 0xFF becomes 0AFF. A length of 0
// writes nothing and succeeds, which leaves a label with an empty value.
bool put_hex(BIO *bp, const unsigned char *bytes, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (BIO_printf(bp, "%02X", bytes[i]) <= 0) return false;
  return true;
}

// Passing null for %s is undefined, so optional names go through here first.
const char *or_none(const char *text) { return text != nullptr ? text : "None"; }

// Prefers the name of the resolved cipher and falls back to the numeric identifier when the
// session has no cipher pointer. An identifier of 0x02010080 prints as 010080.
bool print_cipher(BIO *bp, const SSL_SESSION *x) {
  if (x->cipher != nullptr)
    return BIO_printf(bp, "    Cipher    : %s\n", x->cipher->name != nullptr ? x->cipher->name : "unknown") > 0;
  // SSL 2.0 style identifiers carry three bytes, the rest two.
  if ((x->cipher_id & 0xFF000000u) == 0x02000000u)
    return BIO_printf(bp, "    Cipher    : %06lX\n", static_cast<unsigned long>(x->cipher_id & 0xFFFFFFu)) > 0;
  // The top half is dropped: 0x0300002F prints as 002F.
  return BIO_printf(bp, "    Cipher    : %04lX\n", static_cast<unsigned long>(x->cipher_id & 0xFFFFu)) > 0;
}

// Each item after the first opens with a newline and the last line is left open, which the
// printers that follow rely on. The key is written in full, so the output is as secret as the
// session.
bool print_secrets(BIO *bp, const SSL_SESSION *x) {
  // Only the label depends on the version; the bytes come from the same field.
  const bool tls13 = x->ssl_version == TLS1_3_VERSION;
  return put(bp, "    Session-ID: ") && put_hex(bp, x->session_id, x->session_id_length) &&
         put(bp, "\n    Session-ID-ctx: ") && put_hex(bp, x->sid_ctx, x->sid_ctx_length) &&
         put(bp, tls13 ? "\n    Resumption PSK: " : "\n    Master-Key: ") &&
         put_hex(bp, x->master_key, x->master_key_length) &&
         BIO_printf(bp, "\n    PSK identity: %s", or_none(x->psk_identity)) > 0 &&
         BIO_printf(bp, "\n    PSK identity hint: %s", or_none(x->psk_identity_hint)) > 0 &&
         BIO_printf(bp, "\n    SRP username: %s", or_none(x->srp_username)) > 0;
}

// The lifetime hint and the ticket are independent: a hint prints without a ticket, and a missing
// ticket is success, not failure.
bool print_ticket(BIO *bp, const SSL_SESSION *x) {
  if (x->ext.tick_lifetime_hint != 0 &&
      BIO_printf(bp, "\n    TLS session ticket lifetime hint: %ld (seconds)",
                 static_cast<long>(x->ext.tick_lifetime_hint)) <= 0)
    return false;
  if (x->ext.tick == nullptr) return true;
  return put(bp, "\n    TLS session ticket:\n") &&
         BIO_dump_indent(bp, x->ext.tick, static_cast<int>(x->ext.ticklen), 4) > 0;
}

bool print_compression(BIO *bp, const SSL_SESSION *x) {
  if (x->compress_meth == 0) return true;
  SSL_COMP *comp = nullptr;
  // Called only to look up the compression method, hence the null outputs. A failed lookup fails
  // the whole print.
  if (ssl_cipher_get_evp(nullptr, x, nullptr, nullptr, nullptr, nullptr, &comp, 0) == 0) return false;
  // Without a method object there is no name, so the bare number is printed.
  if (comp == nullptr) return BIO_printf(bp, "\n    Compression: %d", x->compress_meth) > 0;
  return BIO_printf(bp, "\n    Compression: %d (%s)", static_cast<int>(comp->id), comp->name) > 0;
}

// A zero start time or timeout is left out, and leaving it out counts as success.
bool print_times(BIO *bp, const SSL_SESSION *x) {
  if (x->time != 0 &&
      BIO_printf(bp, "\n    Start Time: %lld", static_cast<long long>(x->time / kPerSecond)) <= 0)
    return false;
  return x->timeout == 0 ||
         BIO_printf(bp, "\n    Timeout   : %lld (sec)", static_cast<long long>(x->timeout / kPerSecond)) > 0;
}

// The first newline closes the line the earlier printers left open; from here on each line ends
// itself.
bool print_verification(BIO *bp, const SSL_SESSION *x) {
  if (!put(bp, "\n") || !put(bp, "    Verify return code: ") ||
      BIO_printf(bp, "%ld (%s)\n", x->verify_result,
                 X509_verify_error_text(static_cast<int>(x->verify_result))) <= 0 ||
      BIO_printf(bp, "    Extended master secret: %s\n", (x->flags & SSL_SESS_FLAG_EXTMS) != 0 ? "yes" : "no") <= 0)
    return false;
  return x->ssl_version != TLS1_3_VERSION ||
         BIO_printf(bp, "    Max Early Data: %u\n", static_cast<unsigned>(x->ext.max_early_data)) > 0;
}

}  // namespace

extern "C" {

// The order of the calls is also the layout, since the printers share line endings. The first
// failure stops the chain, and what was already written stays in the BIO.
int SSL_SESSION_print(BIO *bp, const SSL_SESSION *x) {
  if (x == nullptr) return 0;
  const bool ok = put(bp, "SSL-Session:\n") &&
                  BIO_printf(bp, "    Protocol  : %s\n", ssl_protocol_to_string(x->ssl_version)) > 0 &&
                  print_cipher(bp, x) && print_secrets(bp, x) && print_ticket(bp, x) && print_compression(bp, x) &&
                  print_times(bp, x) && print_verification(bp, x);
  return ok ? 1 : 0;
}

// Writes one line of the form RSA Session-ID:0AFF Master-Key:0102. Without an identifier or a key
// it returns 0 before writing, while a failed write can leave part of a line behind.
int SSL_SESSION_print_keylog(BIO *bp, const SSL_SESSION *x) {
  if (x == nullptr || x->session_id_length == 0 || x->master_key_length == 0) return 0;
  // The line names whatever the session negotiated: analysers take the
  // "RSA" form for any TLS 1.2-and-earlier key exchange.
  const bool ok = put(bp, "RSA ") && put(bp, "Session-ID:") && put_hex(bp, x->session_id, x->session_id_length) &&
                  put(bp, " Master-Key:") && put_hex(bp, x->master_key, x->master_key_length) && put(bp, "\n");
  return ok ? 1 : 0;
}

}  // extern "C"
