// The peer's cipher-suite list as the handshake receives it: decoded into
// the suites known here (signalling suites apart), and kept raw for the
// client-hello callback and the shared-cipher query. Old-format lists have
// 3-byte entries; only those with a zero first byte name a TLS suite.
#include <cstring>

#include "include/internal/owned.h"
#include "ssl/ssl_hs_support.h"

namespace {

using OwnedCiphers = krvn::Owned<KORVANE_STACK_OF(SSL_CIPHER), sk_SSL_CIPHER_free>;

constexpr size_t kV2EntryLen = 3;
constexpr size_t kEntryLen = 2;

size_t entry_len(int isv2format) { return isv2format != 0 ? kV2EntryLen : kEntryLen; }

// A fatal error sends its alert; a quiet one is only recorded.
#define CIPHER_LIST_ERROR(s, fatal, al, reason) \
  ((fatal) != 0 ? KRVN_SSLFATAL((s), (al), (reason)) : ERR_raise(ERR_LIB_SSL, (reason)))

// The received list's length fits its format: 1, or 0 with the reason.
int check_list_length(SSL_CONNECTION *s, size_t len, size_t n, int fatal) {
  if (len == 0) {
    CIPHER_LIST_ERROR(s, fatal, SSL_AD_ILLEGAL_PARAMETER, SSL_R_NO_CIPHERS_SPECIFIED);
    return 0;
  }
  if (len % n != 0) {
    CIPHER_LIST_ERROR(s, fatal, SSL_AD_DECODE_ERROR, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST);
    return 0;
  }
  return 1;
}

void hand_over(OwnedCiphers &sk, KORVANE_STACK_OF(SSL_CIPHER) **out) {
  if (out != nullptr) *out = sk.release();
}

}  // namespace

extern "C" {

int krvn_bytes_to_cipher_list(SSL_CONNECTION *s, PACKET *cipher_suites, KORVANE_STACK_OF(SSL_CIPHER) **skp,
                              KORVANE_STACK_OF(SSL_CIPHER) **scsvs_out, int sslv2format, int fatal) {
  const size_t n = entry_len(sslv2format);
  if (check_list_length(s, packet_remaining(cipher_suites), n, fatal) == 0) return 0;
  OwnedCiphers sk(sk_SSL_CIPHER_new_null());
  OwnedCiphers scsvs(sk_SSL_CIPHER_new_null());
  if (!sk || !scsvs) {
    CIPHER_LIST_ERROR(s, fatal, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  const unsigned char *entry = nullptr;
  while (packet_get_bytes(cipher_suites, &entry, n) != 0) {
    // An old-format entry with a non-zero first byte is an SSL 2.0 suite.
    if (sslv2format != 0 && entry[0] != 0) continue;
    const SSL_CIPHER *c = ssl_get_cipher_by_char(s, sslv2format != 0 ? entry + 1 : entry, 1);
    if (c == nullptr) continue;
    if (sk_SSL_CIPHER_push(c->valid == 1 ? sk.get() : scsvs.get(), c) == 0) {
      CIPHER_LIST_ERROR(s, fatal, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
      return 0;
    }
  }
  if (packet_remaining(cipher_suites) != 0) {
    CIPHER_LIST_ERROR(s, fatal, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
    return 0;
  }
  hand_over(sk, skp);
  hand_over(scsvs, scsvs_out);
  return 1;
}

int SSL_bytes_to_cipher_list(SSL *s, const unsigned char *bytes, int len, int isv2format,
                             KORVANE_STACK_OF(SSL_CIPHER) **sk, KORVANE_STACK_OF(SSL_CIPHER) **scsvs) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr || len < 0) return 0;
  PACKET pkt;
  if (packet_buf_init(&pkt, bytes, static_cast<size_t>(len)) == 0) return 0;
  return krvn_bytes_to_cipher_list(sc, &pkt, sk, scsvs, isv2format, 0);
}

int ssl_cache_cipherlist(SSL_CONNECTION *s, PACKET *cipher_suites, int sslv2format) {
  const size_t n = entry_len(sslv2format);
  const size_t len = packet_remaining(cipher_suites);
  if (check_list_length(s, len, n, 1) == 0) return 0;
  KRVN_free(s->s3.tmp.ciphers_raw);
  s->s3.tmp.ciphers_raw = nullptr;
  s->s3.tmp.ciphers_rawlen = 0;
  if (sslv2format == 0) {
    if (packet_memdup(cipher_suites, &s->s3.tmp.ciphers_raw, &s->s3.tmp.ciphers_rawlen) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  // Each TLS suite of the old format keeps its last two bytes.
  const size_t entries = len / kV2EntryLen;
  auto *raw = static_cast<unsigned char *>(KRVN_malloc(entries * kEntryLen));
  if (raw == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  s->s3.tmp.ciphers_raw = raw;
  const unsigned char *entry = nullptr;
  while (packet_get_bytes(cipher_suites, &entry, kV2EntryLen) != 0) {
    if (entry[0] != 0) continue;
    memcpy(raw + s->s3.tmp.ciphers_rawlen, entry + 1, kEntryLen);
    s->s3.tmp.ciphers_rawlen += kEntryLen;
  }
  return 1;
}

KORVANE_STACK_OF(SSL_CIPHER) *ssl_get_ciphers_by_id(SSL_CONNECTION *s) {
  if (s == nullptr) return nullptr;
  if (s->cipher_list_by_id != nullptr) return s->cipher_list_by_id;
  return s->ssl.ctx != nullptr ? s->ssl.ctx->cipher_list_by_id : nullptr;
}

}  // extern "C"
