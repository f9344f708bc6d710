// Security levels: the default security callback that turns a level into
// the rules peers and configurations are held to, the calls the library
// asks it through, and the certificate-compression interface, which has no
// algorithm here.
#include "runtime/runtime.h"
#include "ssl/ssl_local.h"

namespace {

// Minimum security bits of levels 0 to 5.
constexpr int kMinBits[6] = {0, 80, 112, 128, 192, 256};

int clamp_level(int level) { return level < 0 ? 0 : level > 5 ? 5 : level; }

// Ephemeral Diffie-Hellman of either kind, alone or with a pre-shared key.
constexpr uint32_t kEphemeralKx = SSL_kDHE | SSL_kECDHE | SSL_kECDHEPSK | SSL_kDHEPSK;

bool cipher_allowed(const SSL_CIPHER *c, int level, int minbits, int bits) {
  if (bits < minbits) return false;
  if ((c->algorithm_auth & SSL_aNULL) != 0) return false;
  if ((c->algorithm_mac & SSL_MD5) != 0) return false;
  if (minbits > 160 && (c->algorithm_mac & SSL_SHA1) != 0) return false;
  if (level >= 3 && c->min_tls != TLS1_3_VERSION && (c->algorithm_mkey & kEphemeralKx) == 0) return false;
  return true;
}

// DTLS counts down from 0xFEFF; the pre-standard 0x0100 is older than
// DTLS 1.0 and refused with it.
bool version_allowed(const SSL_CONNECTION *sc, int version) {
  if (krvn::ssl::method_is_dtls(krvn::ssl::method_of(sc))) return version != DTLS1_BAD_VER && version < 0xFEFE;
  return version > TLS1_1_VERSION;
}

}  // namespace

extern "C" {

int ssl_security_default_callback(const SSL *s, const SSL_CTX *ctx, int op, int bits, int nid, void *other,
                                  void * /*ex*/) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  int level = sc != nullptr ? sc->cert->sec_level : ctx->cert->sec_level;
  if (level <= 0) return op == SSL_SECOP_TMP_DH && bits < 80 ? 0 : 1;
  level = clamp_level(level);
  int minbits = kMinBits[level];
  switch (op) {
    case SSL_SECOP_CIPHER_SUPPORTED:
    case SSL_SECOP_CIPHER_SHARED:
    case SSL_SECOP_CIPHER_CHECK:
      return cipher_allowed(static_cast<const SSL_CIPHER *>(other), level, minbits, bits) ? 1 : 0;
    case SSL_SECOP_VERSION:
      return sc != nullptr && version_allowed(sc, nid) ? 1 : 0;
    case SSL_SECOP_TICKET:
      return level >= 3 ? 0 : 1;
    case SSL_SECOP_COMPRESSION:
      return level >= 2 ? 0 : 1;
    default:
      return bits >= minbits ? 1 : 0;
  }
}

int ssl_security(const SSL_CONNECTION *s, int op, int bits, int nid, void *other) {
  const CERT *c = s->cert;
  return krvn_call(c->sec_cb, s->user_ssl, static_cast<const SSL_CTX *>(nullptr), op, bits, nid, other, c->sec_ex);
}

int ssl_ctx_security(const SSL_CTX *ctx, int op, int bits, int nid, void *other) {
  const CERT *c = ctx->cert;
  return krvn_call(c->sec_cb, static_cast<const SSL *>(nullptr), ctx, op, bits, nid, other, c->sec_ex);
}

int ssl_get_security_level_bits(const SSL *s, const SSL_CTX *ctx, int *levelp) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  int level = clamp_level(sc != nullptr ? sc->cert->sec_level : ctx->cert->sec_level);
  if (levelp != nullptr) *levelp = level;
  return kMinBits[level];
}

// No certificate-compression algorithm is built in, so every one of these
// answers 0.
int SSL_CTX_set1_cert_comp_preference(SSL_CTX * /*ctx*/, int * /*algs*/, size_t /*len*/) { return 0; }
int SSL_set1_cert_comp_preference(SSL * /*ssl*/, int * /*algs*/, size_t /*len*/) { return 0; }
int SSL_CTX_compress_certs(SSL_CTX * /*ctx*/, int /*alg*/) { return 0; }
int SSL_compress_certs(SSL * /*ssl*/, int /*alg*/) { return 0; }
int SSL_CTX_set1_compressed_cert(SSL_CTX * /*ctx*/, int /*algorithm*/, unsigned char * /*comp_data*/,
                                 size_t /*comp_length*/, size_t /*orig_length*/) {
  return 0;
}
int SSL_set1_compressed_cert(SSL * /*ssl*/, int /*algorithm*/, unsigned char * /*comp_data*/, size_t /*comp_length*/,
                             size_t /*orig_length*/) {
  return 0;
}
size_t SSL_CTX_get1_compressed_cert(SSL_CTX * /*ctx*/, int /*alg*/, unsigned char ** /*data*/,
                                    size_t * /*orig_len*/) {
  return 0;
}
size_t SSL_get1_compressed_cert(SSL * /*ssl*/, int /*alg*/, unsigned char ** /*data*/, size_t * /*orig_len*/) {
  return 0;
}

}  // extern "C"
