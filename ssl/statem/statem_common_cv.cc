// CertificateVerify of both roles: the data signed (TLS 1.3's padded,
// context-bound transcript hash, or every raw handshake message before
// it), the signature this side writes, and the check of the peer's.
#include <algorithm>
#include <cstring>

#include "include/internal/owned.h"
#include "include/korvane/rsa.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_common.h"

namespace {

using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;
namespace nid = krvn::ssl::nid;

// Both strings are 33 characters, and sizeof also counts the terminating zero, giving 34. That
// zero is part of the signed data, as the separator in front of the transcript hash.
constexpr char kServerContext[] = "TLS 1.3, server CertificateVerify";
constexpr char kClientContext[] = "TLS 1.3, client CertificateVerify";
// 98 - 64 = 34 must match the string's size, or the hash would not start right after the
// separator. The equal sizes also let get_cert_verify_tbs_data copy either string with one length.
static_assert(sizeof kServerContext == TLS13_TBS_PREAMBLE_SIZE - TLS13_TBS_START_SIZE);
static_assert(sizeof kClientContext == sizeof kServerContext);
// The bare GOST signatures a peer below TLS 1.2 may send.
constexpr size_t kGost256SigSize = 64;
constexpr size_t kGost512SigSize = 128;

using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Bytes = krvn::OwnedBytes<>;

// Signing passes the chosen algorithm's sig here, while verifying passes the type of the peer's
// key; both are compared as NIDs.
bool is_gost_sig(int sig) { return sig == nid::gost2001 || sig == nid::gost2012_256 || sig == nid::gost2012_512; }

// A null digest stays a null name, which the EVP init calls need for schemes such as Ed25519 that
// take no separate digest.
const char *md_name(const EVP_MD *md) { return md != nullptr ? EVP_MD_get0_name(md) : nullptr; }

// RSASSA-PSS in the handshake always salts with the digest's length.
bool set_pss(const SIGALG_LOOKUP *lu, EVP_PKEY_CTX *pctx) {
  // Other signature types keep the context's default padding. The context comes from the sign or
  // verify init, so this must run after that init and before any data is processed.
  if (lu->sig != EVP_PKEY_RSA_PSS) return true;
  return EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING) > 0 &&
         EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) > 0;
}

// SSL 3.0 mixes the master secret into the signed digest.
bool feed_ssl3(SSL_CONNECTION *s, EVP_MD_CTX *mctx, const void *data, size_t len, bool sign) {
  // The order matters: the handshake messages go in first, then the master secret, and only then
  // may the caller finish the digest.
  const int ok = sign ? EVP_DigestSignUpdate(mctx, data, len) : EVP_DigestVerifyUpdate(mctx, data, len);
  return ok > 0 && EVP_MD_CTX_ctrl(mctx, EVP_MD_CTRL_SSL3_MASTER_SECRET,
                                   static_cast<int>(s->session->master_key_length), s->session->master_key) > 0;
}

// The signature in a new block; false after a fatal error.
bool sign_tbs(SSL_CONNECTION *s, EVP_MD_CTX *mctx, const void *hdata, size_t hdatalen, Bytes &sig,
              size_t &siglen) {
  // Both branches run twice, first with a null output to learn the size and then to sign. SSL 3.0
  // needs separate update and final steps because the master secret goes in between; the others
  // use the one-shot call, which Ed25519 and Ed448 require.
  const bool ssl3 = s->version == SSL3_VERSION;
  bool ok = ssl3 ? feed_ssl3(s, mctx, hdata, hdatalen, true) && EVP_DigestSignFinal(mctx, nullptr, &siglen) > 0
                 : EVP_DigestSign(mctx, nullptr, &siglen, static_cast<const unsigned char *>(hdata), hdatalen) > 0;
  // The first size is an upper bound, and the second call lowers siglen to the real length. A
  // P-256 ECDSA signature, for example, may reserve 72 bytes and use 70, so callers must go by
  // siglen and not by the size of the block.
  if (ok) sig.reset(static_cast<unsigned char *>(KRVN_malloc(siglen)));
  ok = ok && sig && (ssl3 ? EVP_DigestSignFinal(mctx, sig.get(), &siglen) > 0
                          : EVP_DigestSign(mctx, sig.get(), &siglen, static_cast<const unsigned char *>(hdata),
                                           hdatalen) > 0);
  if (!ok) KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  return ok;
}

// Whatever way the peer's CertificateVerify ends, the raw transcript is
// no longer needed.
struct DropHandshakeBuffer {
  SSL_CONNECTION *s;
  // Below TLS 1.3 the data being verified lies inside this buffer, so it may be released only when
  // the whole check is over. Clearing the pointer keeps later code from using or freeing the old
  // BIO.
  ~DropHandshakeBuffer() {
    BIO_free(s->s3.handshake_buffer);
    s->s3.handshake_buffer = nullptr;
  }
};

// The peer's signature: bare for a GOST key below TLS 1.2 when the body is
// exactly one such signature, else with a 2-byte length ending the body.
bool read_peer_signature(SSL_CONNECTION *s, PACKET *pkt, int pkey_id, PACKET *sig) {
  const size_t remain = packet_remaining(pkt);
  // A 64-byte body with a 256-bit GOST key is taken whole. The same signature with a length in
  // front makes 66 bytes and so takes the other path.
  const bool bare = !uses_sigalgs(s) &&
                    ((remain == kGost256SigSize && (pkey_id == nid::gost2001 || pkey_id == nid::gost2012_256)) ||
                     (remain == kGost512SigSize && pkey_id == nid::gost2012_512));
  // The length must account for the entire body: a 256-byte RSA signature needs exactly 258 bytes
  // here, and one byte more is a decode error.
  const bool ok = bare ? packet_get_sub_packet(pkt, sig, remain) != 0
                       : packet_get_length_prefixed_2(pkt, sig) != 0 && packet_remaining(pkt) == 0;
  if (!ok) KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  return ok;
}

}  // namespace

extern "C" {

int get_cert_verify_tbs_data(SSL_CONNECTION *s, unsigned char *tls13tbs, void **hdata, size_t *hdatalen) {
  if (treat_as_tls13(s)) {
    // The context string follows who signed, not who is running this: a client checking the
    // server's message and a server writing its own both use the server string.
    const int st = s->statem.hand_state;
    const bool server_signed = st == KRVN_HS_CR_CERTIFICATE_VERIFY || st == KRVN_HS_SW_CERTIFICATE_VERIFY;
    const bool receiving = st == KRVN_HS_CR_CERTIFICATE_VERIFY || st == KRVN_HS_SR_CERTIFICATE_VERIFY;
    memset(tls13tbs, ' ', TLS13_TBS_START_SIZE);
    memcpy(tls13tbs + TLS13_TBS_START_SIZE, server_signed ? kServerContext : kClientContext, sizeof kServerContext);
    // With SHA-256 the result is 64 + 34 + 32 = 130 bytes.
    unsigned char *hash = tls13tbs + TLS13_TBS_PREAMBLE_SIZE;
    size_t hashlen = 0;
    // The signature covers the transcript up to, but not including, CertificateVerify itself. A
    // receiver therefore uses the hash stored for that point, while a sender can take the current
    // one.
    if (receiving) {
      hashlen = s->s3.tmp.cert_verify_hash_len;
      memcpy(hash, s->s3.tmp.cert_verify_hash, hashlen);
    } else if (ssl_handshake_hash(s, hash, EVP_MAX_MD_SIZE, &hashlen) == 0) {
      return 0;
    }
    *hdata = tls13tbs;
    *hdatalen = TLS13_TBS_PREAMBLE_SIZE + hashlen;
    return 1;
  }
  // No copy is made: hdata points into the BIO's own memory, so the buffer must stay unchanged
  // until the signature is made or checked. A missing or empty buffer is a fatal error.
  const long retlen = s->s3.handshake_buffer != nullptr ? BIO_get_mem_data(s->s3.handshake_buffer, hdata) : 0;
  if (retlen <= 0) return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), 0;
  *hdatalen = static_cast<size_t>(retlen);
  return 1;
}

int tls_construct_cert_verify(SSL_CONNECTION *s, WPACKET *pkt) {
  const SIGALG_LOOKUP *lu = s->s3.tmp.sigalg;
  const CERT_PKEY *cpk = s->s3.tmp.cert;
  SSL_CTX *sctx = s->ssl.ctx;
  const EVP_MD *md = nullptr;
  if (lu == nullptr || cpk == nullptr || cpk->privatekey == nullptr || tls1_lookup_md(sctx, lu, &md) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_CONSTRUCT_ERROR;
  MdCtx mctx(EVP_MD_CTX_new());
  if (!mctx) return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), KRVN_CONSTRUCT_ERROR;
  // Room for the largest digest. In TLS 1.3 hdata points into this array, so it has to outlive the
  // signing call.
  unsigned char tls13tbs[TLS13_TBS_PREAMBLE_SIZE + EVP_MAX_MD_SIZE];
  void *hdata = nullptr;
  size_t hdatalen = 0;
  if (get_cert_verify_tbs_data(s, tls13tbs, &hdata, &hdatalen) == 0) return KRVN_CONSTRUCT_ERROR;
  if (uses_sigalgs(s) && wpacket_put_bytes(pkt, lu->sigalg, 2) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_CONSTRUCT_ERROR;
  // The digest context owns pctx, so it is not freed here.
  EVP_PKEY_CTX *pctx = nullptr;
  if (EVP_DigestSignInit_ex(mctx.get(), &pctx, md_name(md), sctx->libctx, sctx->propq, cpk->privatekey, nullptr) <=
          0 ||
      !set_pss(lu, pctx))
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), KRVN_CONSTRUCT_ERROR;
  Bytes sig;
  size_t siglen = 0;
  if (!sign_tbs(s, mctx.get(), hdata, hdatalen, sig, siglen)) return KRVN_CONSTRUCT_ERROR;
  // GOST signatures go on the wire in the reverse byte order.
  if (is_gost_sig(lu->sig)) std::reverse(sig.get(), sig.get() + siglen);
  if (wpacket_sub_memcpy(pkt, sig.get(), siglen, 2) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_CONSTRUCT_ERROR;
  // This has to follow the signing, since before TLS 1.3 hdata still points into the handshake
  // buffer.
  return ssl3_digest_cached_records(s, 0) != 0 ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
}

int tls_process_cert_verify(SSL_CONNECTION *s, PACKET *pkt) {
  DropHandshakeBuffer drop{s};
  SSL_CTX *sctx = s->ssl.ctx;
  MdCtx mctx(EVP_MD_CTX_new());
  if (!mctx) return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), KRVN_PROCESS_ERROR;
  EVP_PKEY *peer = tls_get_peer_pkey(s);
  if (peer == nullptr) return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_PROCESS_ERROR;
  if (ssl_cert_lookup_by_pkey(peer, nullptr, sctx) == nullptr)
    return KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_SIGNATURE_FOR_NON_SIGNING_CERTIFICATE), KRVN_PROCESS_ERROR;
  // Either branch leaves the algorithm in s3.tmp.peer_sigalg, which is read just below: from the
  // message where the version carries one, otherwise derived from the key type.
  if (uses_sigalgs(s)) {
    uint32_t sigalg = 0;
    if (packet_get_net_2(pkt, &sigalg) == 0)
      return KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_PACKET), KRVN_PROCESS_ERROR;
    if (tls12_check_peer_sigalg(s, static_cast<uint16_t>(sigalg), peer) <= 0) return KRVN_PROCESS_ERROR;
  } else if (tls1_set_peer_legacy_sigalg(s, peer) == 0) {
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_LEGACY_SIGALG_DISALLOWED_OR_UNSUPPORTED), KRVN_PROCESS_ERROR;
  }
  const SIGALG_LOOKUP *lu = s->s3.tmp.peer_sigalg;
  const EVP_MD *md = nullptr;
  if (tls1_lookup_md(sctx, lu, &md) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_PROCESS_ERROR;
  const int pkey_id = EVP_PKEY_get_id(peer);
  PACKET sig;
  if (!read_peer_signature(s, pkt, pkey_id, &sig)) return KRVN_PROCESS_ERROR;
  unsigned char tls13tbs[TLS13_TBS_PREAMBLE_SIZE + EVP_MAX_MD_SIZE];
  void *hdata = nullptr;
  size_t hdatalen = 0;
  if (get_cert_verify_tbs_data(s, tls13tbs, &hdata, &hdatalen) == 0) return KRVN_PROCESS_ERROR;
  EVP_PKEY_CTX *pctx = nullptr;
  if (EVP_DigestVerifyInit_ex(mctx.get(), &pctx, md_name(md), sctx->libctx, sctx->propq, peer, nullptr) <= 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), KRVN_PROCESS_ERROR;
  const unsigned char *data = packet_data(&sig);
  const size_t len = packet_remaining(&sig);
  Bytes reversed;
  // The bytes are reversed into a copy, leaving the received message as it is. Asking for at least
  // one byte means a null result can only be a failed allocation, even for an empty signature.
  if (is_gost_sig(pkey_id)) {
    // Without memory for the copy there is nothing to check; the driver
    // reports the failure.
    reversed.reset(static_cast<unsigned char *>(KRVN_malloc(len != 0 ? len : 1)));
    if (!reversed) return KRVN_PROCESS_ERROR;
    std::reverse_copy(data, data + len, reversed.get());
    data = reversed.get();
  }
  if (!set_pss(lu, pctx)) return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), KRVN_PROCESS_ERROR;
  int verified = 0;
  if (s->version == SSL3_VERSION) {
    if (!feed_ssl3(s, mctx.get(), hdata, hdatalen, false))
      return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB), KRVN_PROCESS_ERROR;
    verified = EVP_DigestVerifyFinal(mctx.get(), data, len);
  } else {
    verified = EVP_DigestVerify(mctx.get(), data, len, static_cast<const unsigned char *>(hdata), hdatalen);
  }
  // EVP returns 0 for a signature that does not match and may return a negative value for other
  // errors, so testing for zero alone would accept some failures.
  if (verified <= 0) return KRVN_SSLFATAL(s, SSL_AD_DECRYPT_ERROR, SSL_R_BAD_SIGNATURE), KRVN_PROCESS_ERROR;
  // A TLS 1.3 client picks its own certificate only now, with the server's
  // one verified.
  if (treat_as_tls13(s) && s->server == 0 && s->s3.tmp.cert_req == 1) return KRVN_PROCESS_CONTINUE_PROCESSING;
  return KRVN_PROCESS_CONTINUE_READING;
}

}  // extern "C"
