// The cipher lists a handshake negotiates from, as the application sets
// and reads them, the ciphers both sides share, and the choice of a
// protocol from two length-prefixed lists.
#include <cstring>

#include "include/korvane/crypto_str.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_ciph_rules.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"

using krvn::ssl::connection_of;

namespace {

// A list that serves only TLS 1.3 leaves a method that also speaks
// earlier versions without a suite for them.
bool has_pre_tls13_suite(const KORVANE_STACK_OF(SSL_CIPHER) *sk) {
  // Stops at the first suite whose minimum version is below TLS 1.3. An empty list gives false.
  for (int i = 0; i < sk_SSL_CIPHER_num(sk); i++)
    if (sk_SSL_CIPHER_value(sk, i)->min_tls < TLS1_3_VERSION) return true;
  return false;
}

int set_cipher_list(SSL_CTX *ctx, KORVANE_STACK_OF(SSL_CIPHER) *tls13, KORVANE_STACK_OF(SSL_CIPHER) **list,
                    KORVANE_STACK_OF(SSL_CIPHER) **by_id, const char *str, CERT *c) {
  // Works on the list pointers of the context or the connection, as the caller chose, and passes
  // the TLS 1.3 suites separately from the rule string.
  KORVANE_STACK_OF(SSL_CIPHER) *sk = ssl_create_cipher_list(ctx, tls13, list, by_id, str, c);
  if (sk == nullptr) return 0;
  // The lists stay replaced: the refusal tells the caller, the rules were applied.
  if (krvn_call(ctx->method->num_ciphers) > 0 && !has_pre_tls13_suite(sk)) {
    // Reached only when the method has suites of its own to count. A method that reports none can
    // work with the TLS 1.3 suites alone and is not refused.
    ERR_raise(ERR_LIB_SSL, SSL_R_NO_CIPHER_MATCH);
    return 0;
  }
  return 1;
}

// One length-prefixed name at p within [p, end): its length, or -1 when
// it does not fit.
int name_at(const unsigned char *p, const unsigned char *end) {
  // At the end there is no length byte to read, so this must precede the read of *p.
  if (p >= end) return -1;
  const size_t n = *p;
  // The prefix itself is not counted, hence the - 1. For the bytes 3, 'a', 'b' two remain after
  // the prefix, and 3 > 2 gives -1. An empty name gives 0, which callers must treat apart from -1.
  return n <= static_cast<size_t>(end - p - 1) ? static_cast<int>(n) : -1;
}

}  // namespace

extern "C" {

int SSL_CTX_set_cipher_list(SSL_CTX *ctx, const char *str) {
  return set_cipher_list(ctx, ctx->tls13_ciphersuites, &ctx->cipher_list, &ctx->cipher_list_by_id, str, ctx->cert);
}

int SSL_set_cipher_list(SSL *s, const char *str) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return 0;
  // The new lists go into the connection, so the context's own lists and other connections are
  // unaffected.
  return set_cipher_list(s->ctx, sc->tls13_ciphersuites, &sc->cipher_list, &sc->cipher_list_by_id, str, sc->cert);
}

KORVANE_STACK_OF(SSL_CIPHER) *SSL_CTX_get_ciphers(const SSL_CTX *ctx) {
  return ctx != nullptr ? ctx->cipher_list : nullptr;
}

KORVANE_STACK_OF(SSL_CIPHER) *SSL_get_ciphers(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return nullptr;
  // A list set on the connection hides the context's list completely; the two are not merged. The
  // result is borrowed and must not be freed.
  if (sc->cipher_list != nullptr) return sc->cipher_list;
  return s->ctx != nullptr ? s->ctx->cipher_list : nullptr;
}

KORVANE_STACK_OF(SSL_CIPHER) *SSL_get1_supported_ciphers(SSL *s) {
  SSL_CONNECTION *sc = connection_of(s);
  if (sc == nullptr) return nullptr;
  const KORVANE_STACK_OF(SSL_CIPHER) *ciphers = SSL_get_ciphers(s);
  // The disabled masks must be brought up to date first, because ssl_cipher_disabled judges each
  // suite against them.
  if (ciphers == nullptr || ssl_set_client_disabled(sc) == 0) return nullptr;
  KORVANE_STACK_OF(SSL_CIPHER) *sk = nullptr;
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); i++) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(ciphers, i);
    if (ssl_cipher_disabled(sc, c, SSL_SECOP_CIPHER_SUPPORTED, 0) != 0) continue;
    // The stack is created at the first usable suite, so null also means that none is usable.
    // Otherwise the caller owns the stack and must free it, but not the ciphers in it.
    if (sk == nullptr && (sk = sk_SSL_CIPHER_new_null()) == nullptr) return nullptr;
    if (sk_SSL_CIPHER_push(sk, c) <= 0) {
      sk_SSL_CIPHER_free(sk);
      return nullptr;
    }
  }
  return sk;
}

KORVANE_STACK_OF(SSL_CIPHER) *SSL_get_client_ciphers(const SSL *s) {
  const SSL_CONNECTION *sc = connection_of(s);
  // Only a server has a list from its peer; a client gets null.
  return sc != nullptr && sc->server ? sc->peer_ciphers : nullptr;
}

const char *SSL_get_cipher_list(const SSL *s, int n) {
  const KORVANE_STACK_OF(SSL_CIPHER) *sk = s != nullptr ? SSL_get_ciphers(s) : nullptr;
  // Null past the end lets a caller count n up from 0 until it gets null.
  if (sk == nullptr || n < 0 || n >= sk_SSL_CIPHER_num(sk)) return nullptr;
  return sk_SSL_CIPHER_value(sk, n)->name;
}

char *SSL_get_shared_ciphers(const SSL *s, char *buf, int size) {
  const SSL_CONNECTION *sc = connection_of(s);
  // Two bytes are the least that can hold one character and the terminator.
  if (sc == nullptr || !sc->server || sc->peer_ciphers == nullptr || size < 2) return nullptr;
  const KORVANE_STACK_OF(SSL_CIPHER) *clnt = sc->peer_ciphers;
  const KORVANE_STACK_OF(SSL_CIPHER) *srvr = SSL_get_ciphers(s);
  if (srvr == nullptr || sk_SSL_CIPHER_num(clnt) == 0 || sk_SSL_CIPHER_num(srvr) == 0) return nullptr;
  char *p = buf;
  size_t left = static_cast<size_t>(size);
  for (int i = 0; i < sk_SSL_CIPHER_num(clnt); i++) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(clnt, i);
    // Walking the client's list keeps its order in the output; the server's list serves only as a
    // filter.
    if (sk_SSL_CIPHER_find(const_cast<KORVANE_STACK_OF(SSL_CIPHER) *>(srvr), c) < 0) continue;
    const size_t n = KORVANE_strnlen(c->name, left);
    // A name needs n + 1 bytes, the extra one for its separator. With size 8, "ABC" takes four and
    // leaves four; "DEFG" then has n = 4 and does not fit, so the result is "ABC". If even the
    // first name is too long, the result is an empty string.
    if (n >= left) {
      // No room for the name and its separator: end over the last separator.
      if (p != buf) --p;
      *p = '\0';
      return buf;
    }
    memcpy(p, c->name, n);
    p += n;
    *p++ = ':';
    left -= n + 1;
  }
  // The terminator replaces the last separator, so it needs no byte of its own. With no shared
  // suite, p is still at buf and the string is empty.
  if (p != buf) --p;
  *p = '\0';
  return buf;
}

int SSL_select_next_proto(unsigned char **out, unsigned char *outlen, const unsigned char *server,
                          unsigned int server_len, const unsigned char *client, unsigned int client_len) {
  const unsigned char *client_end = client + client_len;
  const int first = client_len != 0 ? name_at(client, client_end) : -1;
  // An empty client list, a first name that overruns the list and a first name of length 0 all
  // leave no fallback to offer, so the output is null.
  if (first <= 0) {
    *out = nullptr;
    *outlen = 0;
    return KORVANE_NPN_NO_OVERLAP;
  }
  // Without an overlap the client's first choice is the fallback.
  *out = const_cast<unsigned char *>(client + 1);
  *outlen = static_cast<unsigned char>(first);
  const unsigned char *server_end = server + server_len;
  // The server's list is the outer loop, so its preference wins. With the server offering h2 then
  // http/1.1 and the client http/1.1 then h2, the choice is h2.
  for (const unsigned char *sp = server; sp < server_end;) {
    const int sn = name_at(sp, server_end);
    // A malformed entry ends the scan of the server's list, and the fallback set above stands.
    if (sn < 0) break;
    if (sn != 0) {
      for (const unsigned char *cp = client; cp < client_end;) {
        const int cn = name_at(cp, client_end);
        if (cn < 0) break;
        // Lengths are compared first, so memcmp stays within both names. On a match *out points
        // into the server's list, and otherwise into the client's, so both buffers must outlive
        // the use of the result.
        if (cn == sn && memcmp(sp + 1, cp + 1, static_cast<size_t>(sn)) == 0) {
          *out = const_cast<unsigned char *>(sp + 1);
          *outlen = static_cast<unsigned char>(sn);
          return KORVANE_NPN_NEGOTIATED;
        }
        cp += cn + 1;
      }
    }
    sp += sn + 1;
  }
  return KORVANE_NPN_NO_OVERLAP;
}

}  // extern "C"
