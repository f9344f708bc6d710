// What of the signature schemes a connection may use: the security filter
// every list passes, the list written into a handshake message, the
// schemes both sides name and the per-slot valid flags they give, the
// authentication a client cannot offer for want of a scheme, and the
// public accessors of the lists and of the signing schemes.
#include <climits>

#include "include/internal/err.h"
#include "include/internal/wpacket.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/statem_local.h"

namespace {

namespace n = krvn::ssl::nid;
using krvn::ssl::method_is_dtls;
using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;

// A suite counts as GOST when either of these bits is set in its algorithm_mkey.
constexpr uint32_t kGostKx = SSL_kGOST | SSL_kGOST18;

bool is_gost_key(int sig) { return sig == n::gost2012_256 || sig == n::gost2012_512 || sig == n::gost2001; }

// A client that may still land on TLS 1.2 keeps its GOST schemes only when
// it offers a GOST key exchange it can use.
bool client_keeps_gost(const SSL_CONNECTION *s) {
  // With a minimum above TLS 1.2 no version that negotiates these key exchanges is left, so the
  // cipher walk is skipped.
  if (s->s3.tmp.min_ver > TLS1_2_VERSION) return false;
  KORVANE_STACK_OF(SSL_CIPHER) *list = SSL_get_ciphers(const_cast<SSL *>(&s->ssl));
  if (list == nullptr) return false;
  for (int i = 0; i < sk_SSL_CIPHER_num(list); i++) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(list, i);
    // One suite is enough, but it must be enabled too: a GOST suite that is listed and disabled
    // does not count.
    if ((c->algorithm_mkey & kGostKx) != 0 && ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_SUPPORTED, 0) == 0)
      return true;
  }
  return false;
}

// A server refuses GOST once the connection counts as TLS 1.3. A client refuses it only with the
// version-flexible method and a maximum above TLS 1.2, and then only when client_keeps_gost finds
// no usable suite.
bool gost_refused(const SSL_CONNECTION *s) {
  if (s->server) return treat_as_tls13(s);
  if (method_of(s)->version == TLS_ANY_VERSION && s->s3.tmp.max_ver > TLS1_2_VERSION) return !client_keeps_gost(s);
  return false;
}

bool in_list(const uint16_t *list, size_t len, uint16_t cp) {
  for (size_t i = 0; i < len; i++)
    if (list[i] == cp) return true;
  return false;
}

// The test is for overlap, not equality: any bit of SSL_CERT_FLAG_SUITEB_128_LOS turns it on.
bool suiteb(const SSL_CONNECTION *s) { return (s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) != 0; }

// Rows of pref that are usable and named in allow, in pref's order; with
// out null only counted.
size_t match_rows(const SSL_CONNECTION *s, const SIGALG_LOOKUP **out, const uint16_t *pref, size_t preflen,
                  const uint16_t *allow, size_t allowlen) {
  // tls1_set_shared_sigalgs runs this twice with the same arguments, first to size the array and
  // then to fill it, so both passes must apply the same tests or the second would write past the
  // end. With pref {A, B, C} and allow {C, A}, all usable, the rows are A, C and the count is 2.
  size_t count = 0;
  for (size_t i = 0; i < preflen; i++) {
    const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(s->ssl.ctx, pref[i]);
    if (lu == nullptr || !tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SHARED, lu) || !in_list(allow, allowlen, pref[i]))
      continue;
    if (out != nullptr) out[count] = lu;
    count++;
  }
  return count;
}

// Both accessors' view of one row.
void describe(const SIGALG_LOOKUP *lu, uint16_t cp, int *psign, int *phash, int *psignhash, unsigned char *rsig,
              unsigned char *rhash) {
  // A code point without a row still yields its two raw bytes, with the NIDs set to 0: 0x0403
  // gives rsig 0x03 and rhash 0x04.
  if (psign != nullptr) *psign = lu != nullptr ? lu->sig : 0;
  if (phash != nullptr) *phash = lu != nullptr ? lu->hash : 0;
  if (psignhash != nullptr) *psignhash = lu != nullptr ? lu->sigandhash : 0;
  if (rsig != nullptr) *rsig = static_cast<unsigned char>(cp & 0xFF);
  if (rhash != nullptr) *rhash = static_cast<unsigned char>(cp >> 8);
}

int signing_type(const SIGALG_LOOKUP *lu, int *pnid) {
  if (lu == nullptr) return 0;
  *pnid = lu->sig;
  return 1;
}

}  // namespace

extern "C" {

// The strength tls12_sigalg_allowed passes to ssl_security. A scheme with a separate hash is rated
// by that hash, one without by its code point or by the secbits its provider declared; 0 when
// nothing matches.
int krvn_ssl_sigalg_security_bits(SSL_CTX *ctx, const SIGALG_LOOKUP *lu) {
  if (lu->hash != 0) {
    const EVP_MD *md = ssl_md(ctx, lu->hash_idx);
    if (md == nullptr) return 0;
    switch (lu->hash) {
      // These three rate lower than the default rule would put them: SHA-1 has 20 bytes, which
      // would give 80, but counts as 64.
      case n::sha1:
        return 64;
      case n::md5_sha1:
        return 67;
      case n::md5:
        return 39;
      default: {
        // Half the output length in bits, the collision strength: a 32-byte digest gives 4 * 32 =
        // 128.
        const int size = EVP_MD_get_size(md);
        return size > 0 ? 4 * size : 0;
      }
    }
  }
  if (lu->sigalg == 0x0807) return 128;
  if (lu->sigalg == 0x0808) return 224;
  // Slots from SSL_PKEY_NUM up follow the order of sigalg_list, so slot SSL_PKEY_NUM + 2 reads
  // entry 2. The lower bound is tested as a signed value first, because a negative slot would turn
  // into a huge size_t.
  if (lu->sig_idx >= static_cast<int>(SSL_PKEY_NUM) &&
      static_cast<size_t>(lu->sig_idx) < SSL_PKEY_NUM + ctx->sigalg_list_len)
    return static_cast<int>(ctx->sigalg_list[lu->sig_idx - SSL_PKEY_NUM].secbits);
  return 0;
}

int tls12_sigalg_allowed(const SSL_CONNECTION *s, int op, const SIGALG_LOOKUP *lu) {
  if (lu == nullptr || lu->enabled == 0) return 0;
  if (treat_as_tls13(s) && lu->sig == n::dsa) return 0;
  // A TLS client that accepts nothing below TLS 1.3 does not use DSA or the digests at these three
  // indexes. DTLS is exempt from this test.
  if (!s->server && !method_is_dtls(method_of(s)) && s->s3.tmp.min_ver > TLS1_2_VERSION &&
      (lu->sig == n::dsa || lu->hash_idx == 0 || lu->hash_idx == 1 || lu->hash_idx == 10))
    return 0;
  SSL_CTX *ctx = s->ssl.ctx;
  // A negative sig_idx means there is no certificate slot to ask about.
  if (lu->sig_idx >= 0 && ssl_cert_is_disabled(ctx, static_cast<size_t>(lu->sig_idx)) != 0) return 0;
  if (is_gost_key(lu->sig) && gost_refused(s)) return 0;
  // ssl_security gets the code point high byte first, as it goes on the wire: 0x0403 becomes 04
  // 03.
  unsigned char cp[2] = {static_cast<unsigned char>(lu->sigalg >> 8), static_cast<unsigned char>(lu->sigalg)};
  return ssl_security(s, op, krvn_ssl_sigalg_security_bits(ctx, lu), lu->hash, cp);
}

int tls12_copy_sigalgs(SSL_CONNECTION *s, WPACKET *pkt, const uint16_t *psig, size_t psiglen) {
  bool usable = false;
  for (size_t i = 0; i < psiglen; i++) {
    const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(s->ssl.ctx, psig[i]);
    // Unknown or refused schemes are left out without an error. Only the code points are written,
    // so any length prefix is up to the caller, and bytes already in pkt are not taken back on
    // failure.
    if (lu == nullptr || !tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SUPPORTED, lu)) continue;
    if (!wpacket_put_bytes(pkt, psig[i], 2)) return 0;
    // TLS 1.3 signs with none of PKCS#1 RSA, SHA-1 or SHA-224: a list of
    // only those would offer the peer nothing.
    if (!usable && (method_is_dtls(method_of(s)) || !treat_as_tls13(s) ||
                    (lu->sig != n::rsaEncryption && lu->hash != n::sha1 && lu->hash != n::sha224)))
      usable = true;
  }
  KRVN_RAISE_RETURN_IF(!usable, ERR_LIB_SSL, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM, 0);
  return 1;
}

int tls1_set_shared_sigalgs(SSL_CONNECTION *s) {
  // Dropping the old list first means that a failure or an empty match leaves null and 0, not rows
  // from an earlier call.
  KRVN_free(s->shared_sigalgs);
  s->shared_sigalgs = nullptr;
  s->shared_sigalgslen = 0;
  const CERT *c = s->cert;
  const uint16_t *conf;
  size_t conflen;
  // A client prefers its client_sigalgs, then conf_sigalgs, then the list from tls12_get_psigalgs.
  // Suite B passes over both configured lists.
  if (!s->server && c->client_sigalgs != nullptr && !suiteb(s)) {
    conf = c->client_sigalgs;
    conflen = c->client_sigalgslen;
  } else if (c->conf_sigalgs != nullptr && !suiteb(s)) {
    conf = c->conf_sigalgs;
    conflen = c->conf_sigalgslen;
  } else {
    conflen = tls12_get_psigalgs(s, 0, &conf);
  }
  const uint16_t *peer = s->s3.tmp.peer_sigalgs;
  const size_t peerlen = s->s3.tmp.peer_sigalgslen;
  // The leading side sets the order and the other only filters. With own {A, B} and peer {B, A},
  // the result is A, B when the own list leads and B, A when the peer's does.
  const bool own_leads = (s->options & SSL_OP_CIPHER_SERVER_PREFERENCE) != 0 || suiteb(s);
  const uint16_t *pref = own_leads ? conf : peer;
  const uint16_t *allow = own_leads ? peer : conf;
  const size_t preflen = own_leads ? conflen : peerlen;
  const size_t allowlen = own_leads ? peerlen : conflen;
  const size_t count = match_rows(s, nullptr, pref, preflen, allow, allowlen);
  // Having no scheme in common still returns success; the caller sees it as a shared length of 0.
  if (count == 0) return 1;
  auto *rows = static_cast<const SIGALG_LOOKUP **>(KRVN_malloc(count * sizeof(const SIGALG_LOOKUP *)));
  if (rows == nullptr) return 0;
  match_rows(s, rows, pref, preflen, allow, allowlen);
  s->shared_sigalgs = rows;
  s->shared_sigalgslen = count;
  return 1;
}

uint32_t *krvn_ssl_valid_flags(SSL_CONNECTION *s) {
  if (s->s3.tmp.valid_flags == nullptr)
    s->s3.tmp.valid_flags = static_cast<uint32_t *>(KRVN_zalloc(s->ssl_pkey_num * sizeof(uint32_t)));
  return s->s3.tmp.valid_flags;
}

int tls1_process_sigalgs(SSL_CONNECTION *s) {
  if (!tls1_set_shared_sigalgs(s)) return 0;
  uint32_t *pvalid = krvn_ssl_valid_flags(s);
  if (pvalid == nullptr) return 0;
  // The array outlives a call, so flags from an earlier list are cleared before slots are marked
  // again.
  for (size_t i = 0; i < s->ssl_pkey_num; i++) pvalid[i] = 0;
  for (size_t i = 0; i < s->shared_sigalgslen; i++) {
    const SIGALG_LOOKUP *lu = s->shared_sigalgs[i];
    // A negative sig_idx becomes huge here and is dropped by the comparison with ssl_pkey_num
    // below.
    const auto idx = static_cast<size_t>(lu->sig_idx);
    // PKCS#1 RSA never signs a TLS 1.3 handshake.
    if ((treat_as_tls13(s) && lu->sig == n::rsaEncryption) || idx >= s->ssl_pkey_num || pvalid[idx] != 0) continue;
    if (ssl_cert_is_disabled(s->ssl.ctx, idx) == 0) pvalid[idx] = CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN;
  }
  return 1;
}

void ssl_set_sig_mask(uint32_t *pmask_a, SSL_CONNECTION *s, int op) {
  // All three kinds start as disabled, and an allowed scheme clears its own; the loop ends early
  // once none is left. The result is OR-ed into *pmask_a, so the caller must zero it first.
  uint32_t disabled = SSL_aRSA | SSL_aDSS | SSL_aECDSA;
  const uint16_t *sigalgs;
  const size_t len = tls12_get_psigalgs(s, 1, &sigalgs);
  for (size_t i = 0; i < len && disabled != 0; i++) {
    const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(s->ssl.ctx, sigalgs[i]);
    if (lu == nullptr) continue;
    const SSL_CERT_LOOKUP *clu = ssl_cert_lookup_by_idx(static_cast<size_t>(lu->sig_idx), s->ssl.ctx);
    if (clu != nullptr && (clu->amask & disabled) != 0 && tls12_sigalg_allowed(s, op, lu)) disabled &= ~clu->amask;
  }
  *pmask_a |= disabled;
}

// What a client cannot use now: signature kinds no own scheme allows,
// PSK kinds without a PSK callback, SRP without SRP settings; and the
// version range it may offer.
int ssl_set_client_disabled(SSL_CONNECTION *s) {
  s->s3.tmp.mask_a = 0;
  s->s3.tmp.mask_k = 0;
  ssl_set_sig_mask(&s->s3.tmp.mask_a, s, SSL_SECOP_SIGALG_MASK);
  // This call reports failure with a nonzero value, the reverse of the function around it.
  if (ssl_get_min_max_version(s, &s->s3.tmp.min_ver, &s->s3.tmp.max_ver, nullptr) != 0) return 0;
  if (s->psk_client_callback == nullptr) {
    s->s3.tmp.mask_a |= SSL_aPSK;
    s->s3.tmp.mask_k |= SSL_PSK;
  }
  if ((s->srp_ctx.srp_Mask & SSL_kSRP) == 0) {
    s->s3.tmp.mask_a |= SSL_aSRP;
    s->s3.tmp.mask_k |= SSL_kSRP;
  }
  return 1;
}

int tls_check_sigalg_curve(const SSL_CONNECTION *s, int curve) {
  const CERT *c = s->cert;
  const uint16_t *list = c->conf_sigalgs != nullptr ? c->conf_sigalgs : s->ssl.ctx->tls12_sigalgs;
  const size_t len = c->conf_sigalgs != nullptr ? c->conf_sigalgslen : s->ssl.ctx->tls12_sigalgs_len;
  for (size_t i = 0; i < len; i++) {
    const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(s->ssl.ctx, list[i]);
    // Rows with curve 0 are tied to no curve and so never match.
    if (lu != nullptr && lu->sig == n::ec_public_key && lu->curve != 0 && lu->curve == curve) return 1;
  }
  return 0;
}

int SSL_get_shared_sigalgs(SSL *s, int idx, int *psign, int *phash, int *psignhash, unsigned char *rsig,
                           unsigned char *rhash) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr || sc->shared_sigalgs == nullptr || idx < 0 || static_cast<size_t>(idx) >= sc->shared_sigalgslen ||
      sc->shared_sigalgslen > INT_MAX)
    return 0;
  const SIGALG_LOOKUP *lu = sc->shared_sigalgs[idx];
  describe(lu, lu->sigalg, psign, phash, psignhash, rsig, rhash);
  // The return value is the length of the list, not a flag, so a call with idx 0 also tells a
  // caller how far to iterate.
  return static_cast<int>(sc->shared_sigalgslen);
}

int SSL_get_sigalgs(SSL *s, int idx, int *psign, int *phash, int *psignhash, unsigned char *rsig,
                    unsigned char *rhash) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  if (sc == nullptr || sc->s3.tmp.peer_sigalgs == nullptr || sc->s3.tmp.peer_sigalgslen > INT_MAX) return 0;
  const auto count = static_cast<int>(sc->s3.tmp.peer_sigalgslen);
  // A negative idx asks for the count alone and leaves the outputs untouched.
  if (idx < 0) return count;
  if (idx >= count) return 0;
  const uint16_t cp = sc->s3.tmp.peer_sigalgs[idx];
  describe(tls1_lookup_sigalg(sc->ssl.ctx, cp), cp, psign, phash, psignhash, rsig, rhash);
  return count;
}

int SSL_get_signature_type_nid(const SSL *s, int *pnid) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  // Once a scheme is set, pnid is written without a null test, unlike the outputs of the list
  // accessors.
  return sc != nullptr ? signing_type(sc->s3.tmp.sigalg, pnid) : 0;
}

int SSL_get_peer_signature_type_nid(const SSL *s, int *pnid) {
  const SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? signing_type(sc->s3.tmp.peer_sigalg, pnid) : 0;
}

}  // extern "C"
