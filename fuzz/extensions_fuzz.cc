// Fuzz target of received extension blocks: the first byte picks the
// message context (bits 0-3), the role and the version (bits 4-6) and
// whether this side sent every extension before (bit 7); the rest is the
// block. It is
// collected and parsed over the built-in table with each parser replaced
// by one that reads all of its data (and refuses data starting with 0xFF),
// plus one custom extension of the context. A refusal must have ended the
// handshake with exactly one fatal alert; an accepted block none.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "runtime/runtime.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/extensions_local.h"

namespace {

constexpr unsigned int kContexts[] = {
    EXT_CTX_CLIENT_HELLO,
    EXT_CTX_TLS1_2_SERVER_HELLO,
    EXT_CTX_TLS1_3_SERVER_HELLO,
    EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS,
    EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST,
    EXT_CTX_TLS1_3_CERTIFICATE,
    EXT_CTX_TLS1_3_NEW_SESSION_TICKET,
    EXT_CTX_TLS1_3_CERTIFICATE_REQUEST,
    EXT_CTX_TLS1_3_RAW_PUBLIC_KEY,
};
constexpr size_t kContextCount = sizeof kContexts / sizeof kContexts[0];

int read_all(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  unsigned int sum = 0;
  const unsigned char *p = packet_data(pkt);
  for (size_t i = 0; i < packet_remaining(pkt); i++) sum += p[i];
  if (packet_remaining(pkt) > 0 && p[0] == 0xFF) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  return sum != 0xFFFFFFFFu ? 1 : 0;
}
int accept_final(SSL_CONNECTION *, unsigned int, int) { return 1; }

const krvn::ssl::ExtensionTable &stub_table() {
  static krvn::ssl::ExtensionTable t;
  static bool made = false;
  if (!made) {
    const auto &b = krvn::ssl::builtin_extensions();
    for (size_t i = 0; i < TLSEXT_IDX_num_builtins; i++) {
      t[i] = b[i];
      if (t[i].parse_ctos != nullptr) t[i].parse_ctos = read_all;
      if (t[i].parse_stoc != nullptr) t[i].parse_stoc = read_all;
      if (t[i].final != nullptr) t[i].final = accept_final;
      t[i].construct_ctos = nullptr;
      t[i].construct_stoc = nullptr;
    }
    made = true;
  }
  return t;
}

int custom_parse(SSL *, unsigned int, unsigned int, const unsigned char *in, size_t inlen, X509 *, size_t, int *al,
                 void *) {
  if (inlen > 0 && in[inlen - 1] == 0xFF) {
    *al = SSL_AD_ILLEGAL_PARAMETER;
    return 0;
  }
  return 1;
}

// The write side: counts the alert records the refusal sends.
int alerts_sent = 0;
int count_records(KRVN_RECORD_LAYER *, KRVN_RECORD_TEMPLATE *t, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (t[i].type == SSL3_RT_ALERT) alerts_sent++;
  return KRVN_RECORD_RETURN_SUCCESS;
}
int no_retry(KRVN_RECORD_LAYER *) { return KRVN_RECORD_RETURN_SUCCESS; }
int free_nothing(KRVN_RECORD_LAYER *) { return 1; }
int no_alert(KRVN_RECORD_LAYER *) { return -1; }
KRVN_RECORD_METHOD counting_method() {
  KRVN_RECORD_METHOD m{};
  m.free = free_nothing;
  m.write_records = count_records;
  m.retry_write_records = no_retry;
  m.get_alert_code = no_alert;
  return m;
}
const KRVN_RECORD_METHOD kCounting = counting_method();

SSL_CTX *context_for(int which) {
  static SSL_CTX *ctx[6] = {};
  if (ctx[which] != nullptr) return ctx[which];
  using namespace krvn::ssl;
  const SSL_METHOD *rows[6] = {tlsv1_3_client_method(), tlsv1_3_server_method(), tlsv1_2_client_method(),
                               tlsv1_2_server_method(), dtlsv1_2_client_method(), dtlsv1_2_server_method()};
  ctx[which] = SSL_CTX_new(rows[which]);
  if (ctx[which] == nullptr ||
      !SSL_CTX_add_custom_ext(ctx[which], 1000, 0x1ffff & ~(EXT_CTX_TLS_ONLY | EXT_CTX_DTLS_ONLY), nullptr, nullptr,
                              nullptr, custom_parse, nullptr))
    std::abort();
  return ctx[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const unsigned int context = kContexts[(data[0] & 0x0F) % kContextCount];
  const int which = ((data[0] >> 4) & 0x07) % 6;
  SSL *ssl = SSL_new(context_for(which));
  if (ssl == nullptr) std::abort();
  SSL_CONNECTION *s = krvn::ssl::connection_of(ssl);
  // Bit 7: every built-in extension counts as sent, so that answers pass
  // the unsolicited check and reach the parsers.
  if ((data[0] & 0x80) != 0)
    for (uint8_t &f : s->ext.extflags) f = EXT_FLAG_SENT;
  if (s->rlayer.wrlmethod != nullptr) s->rlayer.wrlmethod->free(s->rlayer.wrl);
  s->rlayer.wrlmethod = &kCounting;
  s->rlayer.wrl = nullptr;
  alerts_sent = 0;
  ERR_clear_error();

  PACKET block{};
  if (!packet_buf_init(&block, data + 1, size - 1)) std::abort();
  RAW_EXTENSION *raw = nullptr;
  size_t len = 0;
  const auto &table = stub_table();
  int ok = krvn::ssl::collect_extensions_in(table, s, &block, context, &raw, &len, 1);
  if (ok && len != TLSEXT_IDX_num_builtins + s->cert->custext.meths_count) std::abort();
  if (ok) ok = krvn::ssl::parse_all_extensions_in(table, s, context, raw, nullptr, 0, 1);
  // DTLS alerts wait for the datagram writer; the fatal state shows them.
  const bool dtls = which >= 4;
  if (!ok && (!krvn_statem_in_error(s) || s->s3.send_alert[0] != SSL3_AL_FATAL || (!dtls && alerts_sent != 1)))
    std::abort();
  if (ok && (alerts_sent != 0 || krvn_statem_in_error(s) || ERR_peek_error() != 0)) std::abort();
  KRVN_free(raw);
  s->rlayer.wrlmethod = nullptr;
  SSL_free(ssl);
  ERR_clear_error();
  return 0;
}
