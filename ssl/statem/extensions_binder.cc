// The TLS 1.3 PSK binder: an HMAC, keyed from the PSK's early secret,
// over the transcript up to the binders of the ClientHello that offers
// the PSK. Signing writes it; verifying compares in constant time.
#include "include/internal/digest_ctx_record.h"
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"

namespace {

// Key material on the stack, wiped however the function is left.
struct WipedKey {
  unsigned char bytes[EVP_MAX_MD_SIZE] = {};
  WipedKey() = default;
  WipedKey(const WipedKey &) = delete;
  WipedKey &operator=(const WipedKey &) = delete;
  ~WipedKey() { KORVANE_cleanse(bytes, sizeof bytes); }
};

constexpr unsigned char kExternalLabel[] = "ext binder";
constexpr unsigned char kResumptionLabel[] = "res binder";
constexpr size_t kLabelLen = sizeof kExternalLabel - 1;

// An external PSK offered for early data keeps its early secret in its own
// session: the connection's is the one of the session the client resumes.
unsigned char *early_secret_for(SSL_CONNECTION *s, SSL_SESSION *sess, int external) {
  if (s->server || !external) return s->early_secret;
  if (s->early_data_state == SSL_EARLY_DATA_CONNECTING && s->session->ext.max_early_data == 0 &&
      sess->ext.max_early_data > 0)
    return s->early_secret;
  return sess->early_secret;
}

// After a HelloRetryRequest the binder covers the first ClientHello and
// the HelloRetryRequest too. A server's buffer already holds the second
// ClientHello behind them; only the first two messages count.
bool hash_earlier_messages(SSL_CONNECTION *s, EVP_MD_CTX *mctx) {
  const unsigned char *hdata = nullptr;
  const long hdatalen_l = BIO_get_mem_data(s->s3.handshake_buffer, &hdata);
  if (hdatalen_l <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_LENGTH);
    return false;
  }
  size_t hdatalen = static_cast<size_t>(hdatalen_l);
  if (s->server) {
    PACKET prefix, msg;
    if (!packet_buf_init(&prefix, hdata, hdatalen) || !packet_forward(&prefix, 1) ||
        !packet_get_length_prefixed_3(&prefix, &msg) || !packet_forward(&prefix, 1) ||
        !packet_get_length_prefixed_3(&prefix, &msg)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return false;
    }
    hdatalen -= packet_remaining(&prefix);
  }
  if (EVP_DigestUpdate(mctx, hdata, hdatalen) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int tls_psk_do_binder(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *msgstart, size_t binderoffset,
                      const unsigned char *binderin, unsigned char *binderout, SSL_SESSION *sess, int sign,
                      int external) {
  const int hashsizei = EVP_MD_get_size(md);
  if (hashsizei <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  const size_t hashsize = static_cast<size_t>(hashsizei);
  const unsigned char *label = external ? kExternalLabel : kResumptionLabel;
  unsigned char *early_secret = early_secret_for(s, sess, external);
  if (!tls13_generate_secret(s, md, nullptr, sess->master_key, sess->master_key_length, early_secret)) return -1;

  const unsigned char *empty = tls13_empty_hash(s, md);
  if (empty == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  WipedKey binderkey, finishedkey;
  if (!tls13_hkdf_expand(s, md, early_secret, label, kLabelLen, empty, hashsize, binderkey.bytes, hashsize, 1) ||
      !tls13_derive_finished_key(s, md, binderkey.bytes, finishedkey.bytes, hashsize))
    return -1;

  krvn::ScopedMdCtx mctx;
  unsigned char hash[EVP_MAX_MD_SIZE];
  if (EVP_DigestInit_ex(mctx.get(), md, nullptr) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (s->hello_retry_request == SSL_HRR_PENDING && !hash_earlier_messages(s, mctx.get())) return -1;
  if (EVP_DigestUpdate(mctx.get(), msgstart, binderoffset) <= 0 ||
      EVP_DigestFinal_ex(mctx.get(), hash, nullptr) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }

  unsigned char computed[EVP_MAX_MD_SIZE];
  unsigned char *out = sign ? binderout : computed;
  size_t bindersize = 0;
  if (!tls13_hmac(s, md, finishedkey.bytes, hashsize, hash, hashsize, out, &bindersize) || bindersize != hashsize) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  if (sign) return 1;
  if (CRYPTO_memcmp(binderin, computed, hashsize) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECRYPT_ERROR, SSL_R_BINDER_DOES_NOT_VERIFY);
    return 0;
  }
  return 1;
}

}  // extern "C"
