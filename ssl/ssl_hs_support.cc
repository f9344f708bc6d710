// What the key schedules need of the handshake: the running transcript's
// hash (the running digest goes on), and the key log, which hands each
// derived secret to the application in the common "label random secret"
// line so that traffic captures can be read.
#include <cstring>

#include "include/internal/digest_ctx_record.h"
#include "include/internal/owned.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

char *put_hex(char *to, const uint8_t *from, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    *to++ = kHexDigits[from[i] >> 4];
    *to++ = kHexDigits[from[i] & 0xF];
  }
  return to;
}

// "label first second" to the context's callback; 1 when there is no
// callback. The line holds secrets and is wiped.
int log_line(SSL_CONNECTION *s, const char *label, const uint8_t *first, size_t first_len, const uint8_t *second,
             size_t second_len) {
  krvn_ssl_keylog_cb cb = s->ssl.ctx->keylog_callback;
  if (cb == nullptr) return 1;
  const size_t label_len = strlen(label);
  const size_t size = label_len + 2 * first_len + 2 * second_len + 3;
  krvn::SecretBytes line(static_cast<unsigned char *>(KRVN_malloc(size)), size);
  if (line.get() == nullptr) return 0;
  char *p = reinterpret_cast<char *>(line.get());
  memcpy(p, label, label_len);
  p += label_len;
  *p++ = ' ';
  p = put_hex(p, first, first_len);
  *p++ = ' ';
  p = put_hex(p, second, second_len);
  *p = '\0';
  krvn_call(cb, static_cast<const SSL *>(s->user_ssl), static_cast<const char *>(reinterpret_cast<char *>(line.get())));
  return 1;
}

// The number of encrypted pre-master bytes a key-log line shows.
constexpr size_t kRsaLogPrefix = 8;

}  // namespace

extern "C" {

int ssl_handshake_hash(SSL_CONNECTION *s, unsigned char *out, size_t outlen, size_t *hashlen) {
  EVP_MD_CTX *hdgst = s->s3.handshake_dgst;
  const int n = EVP_MD_CTX_get_size_ex(hdgst);
  if (n < 0 || static_cast<size_t>(n) > outlen) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The copy lives on the stack: a handshake hashes its transcript a dozen
  // times, and only the digest's state needs a block of its own.
  krvn::ScopedMdCtx copy;
  unsigned int got = 0;
  if (EVP_MD_CTX_copy_ex(copy.get(), hdgst) <= 0 || EVP_DigestFinal_ex(copy.get(), out, &got) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  *hashlen = static_cast<size_t>(n);
  return 1;
}

int ssl_log_secret(SSL_CONNECTION *s, const char *label, const uint8_t *secret, size_t secret_len) {
  return log_line(s, label, s->s3.client_random, SSL3_RANDOM_SIZE, secret, secret_len);
}

int ssl_log_rsa_client_key_exchange(SSL_CONNECTION *s, const uint8_t *rsa_epms, size_t rsa_epms_len,
                                    const uint8_t *premaster, size_t premaster_len) {
  if (rsa_epms_len < kRsaLogPrefix) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return log_line(s, "RSA", rsa_epms, kRsaLogPrefix, premaster, premaster_len);
}

}  // extern "C"
