// The server's choice of a suite from the client's offer: the walk over
// the preferred list (the client's, or with server preference the
// server's, ChaCha20-Poly1305 first when the client leads with it), each
// suite held to the version, the masks of the server's keys, the other
// side's list and the security level.
#include "include/internal/owned.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"

namespace {

using OwnedCiphers = krvn::Owned<KORVANE_STACK_OF(SSL_CIPHER), sk_SSL_CIPHER_free>;
using Ciphers = KORVANE_STACK_OF(SSL_CIPHER);

bool is_chacha(const SSL_CIPHER *c) { return c->algorithm_enc == SSL_CHACHA20POLY1305; }

bool has_chacha(Ciphers *sk) {
  for (int i = 0; i < sk_SSL_CIPHER_num(sk); ++i)
    if (is_chacha(sk_SSL_CIPHER_value(sk, i))) return true;
  return false;
}

// The server's list with its ChaCha20-Poly1305 suites moved ahead of the
// rest, each part in its order; null when there is no room for it.
Ciphers *chacha_first(Ciphers *srvr) {
  const int n = sk_SSL_CIPHER_num(srvr);
  Ciphers *out = sk_SSL_CIPHER_new_reserve(nullptr, n);
  if (out == nullptr) return nullptr;
  for (bool chacha : {true, false})
    for (int i = 0; i < n; ++i) {
      const SSL_CIPHER *c = sk_SSL_CIPHER_value(srvr, i);
      if (is_chacha(c) == chacha) sk_SSL_CIPHER_push(out, c);  // room was reserved
    }
  return out;
}

// DTLS numbers fall as versions rise, and the pre-standard version sorts
// below all of them.
int dtls_ordinal(int v) { return v == DTLS1_BAD_VER ? 0xFF00 : v; }

bool version_in_bounds(const SSL_CONNECTION *s, const SSL_CIPHER *c) {
  if (krvn::ssl::method_is_dtls(krvn::ssl::method_of(s))) {
    const int v = dtls_ordinal(s->version);
    return v <= dtls_ordinal(c->min_dtls) && v >= dtls_ordinal(c->max_dtls);
  }
  return s->version >= c->min_tls && s->version <= c->max_tls;
}

// Without a certificate for any slot, a TLS 1.3 server that has only an
// old-style PSK callback should pick a SHA-256 suite: such callbacks
// predate TLS 1.3 and their keys go with SHA-256.
bool prefer_sha256(const SSL_CONNECTION *s) {
  if (s->psk_server_callback == nullptr) return false;
  const bool rpk = krvn::ssl::own_types_allow_rpk(s);
  for (size_t i = 0; i < s->ssl_pkey_num; ++i)
    if (krvn::ssl::slot_has_cert(s, i, rpk)) return false;
  return true;
}

// The server's keys (and SRP, PSK and EC settings) can serve the suite.
bool keys_serve(SSL_CONNECTION *s, const SSL_CIPHER *c) {
  uint32_t mask_k = s->s3.tmp.mask_k, mask_a = s->s3.tmp.mask_a;
  if ((s->srp_ctx.srp_Mask & SSL_kSRP) != 0) {
    mask_k |= SSL_kSRP;
    mask_a |= SSL_aSRP;
  }
  if ((c->algorithm_mkey & SSL_PSK) != 0 && s->psk_server_callback == nullptr) return false;
  if ((c->algorithm_mkey & mask_k) == 0 || (c->algorithm_auth & mask_a) == 0) return false;
  return (c->algorithm_mkey & SSL_kECDHE) == 0 || tls1_check_ec_tmp_key(s, c->id) != 0;
}

bool handshake_digest_is_sha256(SSL_CONNECTION *s, const SSL_CIPHER *c) {
  const EVP_MD *md = ssl_md(s->ssl.ctx, static_cast<int>(c->algorithm2 & KRVN_SSL_HANDSHAKE_MAC_MASK));
  return md != nullptr && EVP_MD_is_a(md, "SHA2-256") != 0;
}

}  // namespace

extern "C" {

const SSL_CIPHER *ssl3_choose_cipher(SSL_CONNECTION *s, Ciphers *clnt, Ciphers *srvr) {
  Ciphers *prio = clnt, *allow = srvr;
  OwnedCiphers chacha;
  const bool suiteb = (s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) != 0;
  if (suiteb || (s->options & SSL_OP_CIPHER_SERVER_PREFERENCE) != 0) {
    prio = srvr;
    allow = clnt;
    // Suite B keeps the server's order as it is.
    const bool chacha_asked = !suiteb && (s->options & SSL_OP_PRIORITIZE_CHACHA) != 0 && sk_SSL_CIPHER_num(clnt) > 0 &&
                              is_chacha(sk_SSL_CIPHER_value(clnt, 0));
    if (chacha_asked && has_chacha(srvr)) {
      chacha.reset(chacha_first(srvr));
      if (chacha) prio = chacha.get();
    }
  }

  const bool tls13 = krvn::ssl::treat_as_tls13(s);
  bool sha256 = false;
  if (tls13) {
    sha256 = prefer_sha256(s);
  } else {
    tls1_set_cert_validity(s);
    ssl_set_masks(s);
  }

  const SSL_CIPHER *ret = nullptr;
  for (int i = 0; i < sk_SSL_CIPHER_num(prio); ++i) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(prio, i);
    if (!version_in_bounds(s, c)) continue;
    if (!tls13 && !keys_serve(s, c)) continue;
    const int at = sk_SSL_CIPHER_find(allow, c);
    if (at < 0) continue;
    if (ssl_security(s, SSL_SECOP_CIPHER_SHARED, c->strength_bits, 0, const_cast<SSL_CIPHER *>(c)) == 0) continue;
    const SSL_CIPHER *entry = sk_SSL_CIPHER_value(allow, at);
    const bool fallback_only =
        !tls13 && s->s3.client_mishandles_ecdhe_ecdsa != 0 && (c->algorithm_mkey & SSL_kECDHE) != 0 &&
        (c->algorithm_auth & SSL_aECDSA) != 0;
    if (fallback_only || (sha256 && !handshake_digest_is_sha256(s, entry))) {
      if (ret == nullptr) ret = entry;
      continue;
    }
    return entry;
  }
  return ret;
}

}  // extern "C"
