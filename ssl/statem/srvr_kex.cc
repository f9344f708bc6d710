// The client's ClientKeyExchange as the server takes it, for each kind of
// key exchange: the PSK identity first where a PSK is used, then the RSA
// key transport, the DH or ECDH share, or the SRP value A, each turned
// into the master secret; and the transcript kept or reduced after it.
#include <cstring>

#include "include/internal/owned.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/t1_groups.h"
#include "ssl/statem/statem_srvr.h"

namespace {

constexpr size_t kPremasterLength = 48;
constexpr size_t kMaxPsk = 512;
// The option to accept a premaster carrying the negotiated version.
constexpr uint64_t kTlsRollbackBug = uint64_t{1} << 23;

using OwnedPkeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using OwnedPkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;

int fail(SSL_CONNECTION *s, int al, int reason) {
  KRVN_SSLFATAL(s, al, reason);
  return 0;
}

// Takes the identity off the front of pkt and leaves the rest for the reader that key_exchange
// picks next. The application's callback turns the identity into a key, which is left in
// s3.tmp.psk for the master secret.
int psk_preamble(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET identity;
  if (packet_get_length_prefixed_2(pkt, &identity) == 0)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  if (packet_remaining(&identity) > PSK_MAX_IDENTITY_LEN)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_DATA_LENGTH_TOO_LONG);
  if (s->psk_server_callback == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_PSK_NO_SERVER_CB);
  KRVN_free(s->session->psk_identity);
  // Cleared right after the free, so a failed copy below cannot leave the session holding a freed
  // pointer.
  s->session->psk_identity = nullptr;
  if (packet_strndup(&identity, &s->session->psk_identity) == 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  unsigned char psk[kMaxPsk];
  const unsigned int psklen =
      krvn_call(s->psk_server_callback, s->user_ssl, s->session->psk_identity, psk, static_cast<unsigned int>(sizeof psk));
  // The callback only reports a length, so it is checked before KRVN_memdup trusts it: a return of
  // 513 would read one byte past the 512-byte stack buffer.
  if (psklen > kMaxPsk) {
    KORVANE_cleanse(psk, sizeof psk);
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  // Zero is the callback's way of saying that it knows no key for this identity, hence an alert of
  // its own and not an internal error.
  if (psklen == 0) return fail(s, SSL_AD_UNKNOWN_PSK_IDENTITY, SSL_R_PSK_IDENTITY_NOT_FOUND);
  KRVN_clear_free(s->s3.tmp.psk, s->s3.tmp.psklen);
  s->s3.tmp.psk = static_cast<unsigned char *>(KRVN_memdup(psk, psklen));
  KORVANE_cleanse(psk, sizeof psk);
  if (s->s3.tmp.psk == nullptr) {
    // Pointer and length are kept in step, because the failure path of
    // tls_process_client_key_exchange passes both to KRVN_clear_free.
    s->s3.tmp.psklen = 0;
    return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
  }
  s->s3.tmp.psklen = psklen;
  return 1;
}

// Which check failed is never told: a bad padding or version gives a
// random premaster, and the Finished fails later.
int rsa_transport(SSL_CONNECTION *s, PACKET *pkt) {
  EVP_PKEY *rsa = s->cert->pkeys[SSL_PKEY_RSA].privatekey;
  if (rsa == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_RSA_CERTIFICATE);
  PACKET enc;
  if (s->version == SSL3_VERSION || s->version == DTLS1_BAD_VER) {
    // These two versions send the ciphertext bare, so the whole rest of the message is taken; the
    // others put a two-byte length before it, which must account for every remaining byte.
    enc = *pkt;
  } else if (packet_get_length_prefixed_2(pkt, &enc) == 0 || packet_remaining(pkt) != 0) {
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  }
  krvn::SecretBytes pms(static_cast<unsigned char *>(KRVN_malloc(kPremasterLength)), kPremasterLength);
  if (pms.get() == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
  OwnedPkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(s->ssl.ctx->libctx, rsa, s->ssl.ctx->propq));
  if (!ctx) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  int pad = RSA_PKCS1_WITH_TLS_PADDING;
  unsigned int client_version = static_cast<unsigned int>(s->client_version);
  unsigned int version = static_cast<unsigned int>(s->version);
  // Four slots are just enough: padding mode, client version, the optional negotiated version and
  // the end marker. Another parameter needs a larger array.
  KRVN_PARAM params[4];
  size_t n = 0;
  params[n++] = KRVN_PARAM_construct_int("pad-mode", &pad);
  params[n++] = KRVN_PARAM_construct_uint("tls-client-version", &client_version);
  if ((s->options & kTlsRollbackBug) != 0) params[n++] = KRVN_PARAM_construct_uint("tls-negotiated-version", &version);
  params[n] = KRVN_PARAM_construct_end();
  size_t outlen = kPremasterLength;
  // The TLS padding mode does not report a bad padding here but hands back a random premaster, so
  // this branch must stay for failures of the operation itself. An alert that depended on the
  // padding would let a client probe the RSA key.
  if (EVP_PKEY_decrypt_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_params(ctx.get(), params) <= 0 ||
      EVP_PKEY_decrypt(ctx.get(), pms.get(), &outlen, packet_data(&enc), packet_remaining(&enc)) <= 0 ||
      outlen != kPremasterLength) {
    KORVANE_cleanse(pms.get(), kPremasterLength);
    return fail(s, SSL_AD_DECRYPT_ERROR, SSL_R_DECRYPTION_FAILED);
  }
  // The master-secret step wipes and frees the premaster.
  return ssl_generate_master_secret(s, pms.release(), kPremasterLength, 1);
}

// The peer's share on the parameters of the server's ephemeral key, the
// shared secret from both, the ephemeral key gone after.
int derive_with_share(SSL_CONNECTION *s, const PACKET &share) {
  // Borrowed from the connection, which goes on owning it until the free below.
  EVP_PKEY *skey = s->s3.tmp.pkey;
  OwnedPkey ckey(EVP_PKEY_new());
  // A DH or EC public value means nothing without its group, so the empty key takes the server's
  // parameters before the encoded share is set on it.
  if (!ckey || EVP_PKEY_copy_parameters(ckey.get(), skey) <= 0)
    return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_COPY_PARAMETERS_FAILED);
  if (EVP_PKEY_set1_encoded_public_key(ckey.get(), packet_data(&share), packet_remaining(&share)) <= 0)
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
  if (ssl_derive(s, skey, ckey.get(), 1) == 0) return 0;
  EVP_PKEY_free(s->s3.tmp.pkey);
  // The null matters as much as the free: dhe_params and ecdhe_params refuse to run while a key is
  // still set, so a stale pointer would stop the next handshake on this connection.
  s->s3.tmp.pkey = nullptr;
  return 1;
}

int dhe(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET share;
  if (packet_get_length_prefixed_2(pkt, &share) == 0 || packet_remaining(pkt) != 0)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_DH_PUBLIC_VALUE_LENGTH_IS_WRONG);
  if (s->s3.tmp.pkey == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_DH_KEY);
  if (packet_remaining(&share) == 0) return fail(s, SSL_AD_DECODE_ERROR, SSL_R_MISSING_TMP_DH_KEY);
  return derive_with_share(s, share);
}

// The point has a one-byte length where DH uses two. An uncompressed P-256 point, for example,
// makes a 66-byte message: the byte 65, then the 65 bytes of the point. Anything left over is a
// decode error.
int ecdhe(SSL_CONNECTION *s, PACKET *pkt) {
  if (packet_remaining(pkt) == 0) return fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_TMP_ECDH_KEY);
  PACKET share;
  if (packet_get_length_prefixed_1(pkt, &share) == 0 || packet_remaining(pkt) != 0)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  if (s->s3.tmp.pkey == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_ECDH_KEY);
  return derive_with_share(s, share);
}

// Stores A in the SRP state, which owns it from then on, and computes the master secret from
// there. An A from an earlier exchange is freed first.
int srp(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET a;
  if (packet_get_length_prefixed_2(pkt, &a) == 0 || packet_remaining(pkt) != 0)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_SRP_A_LENGTH);
  krvn_srp_ctx &ctx = s->srp_ctx;
  BN_free(ctx.A);
  ctx.A = BN_bin2bn(packet_data(&a), static_cast<int>(packet_remaining(&a)), nullptr);
  if (ctx.A == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_BN_LIB);
  // A must lie strictly between 0 and N. With A equal to zero the shared secret would be zero
  // whatever the password, so a client could log in without knowing it.
  if (ctx.N == nullptr || BN_ucmp(ctx.A, ctx.N) >= 0 || BN_is_zero(ctx.A))
    return fail(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRP_PARAMETERS);
  KRVN_free(s->session->srp_username);
  // The session gets its own copy of the login name, since it frees its string separately from the
  // SRP state.
  s->session->srp_username = KRVN_strdup(ctx.login);
  if (s->session->srp_username == nullptr) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
  return srp_generate_server_master_secret(s);
}

// The order of the tests matters. The PSK identity comes first on the wire, so once psk_preamble
// has consumed it a DHE-PSK message looks like a plain DHE one and both share a reader. With the
// identity "alice", the preamble takes 7 bytes (00 05 and the name) and dhe starts at the length
// of the share.
int key_exchange(SSL_CONNECTION *s, PACKET *pkt) {
  const uint32_t k = s->s3.tmp.new_cipher->algorithm_mkey;
  if ((k & SSL_PSK) != 0 && psk_preamble(s, pkt) == 0) return 0;
  if ((k & SSL_kPSK) != 0) {
    // A plain PSK message ends with the identity, so any further byte is malformed.
    if (packet_remaining(pkt) != 0) return fail(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    // The PSK itself is folded into the master secret.
    return ssl_generate_master_secret(s, nullptr, 0, 0);
  }
  if ((k & (SSL_kRSA | SSL_kRSAPSK)) != 0) return rsa_transport(s, pkt);
  if ((k & (SSL_kDHE | SSL_kDHEPSK)) != 0) return dhe(s, pkt);
  if ((k & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) return ecdhe(s, pkt);
  if ((k & SSL_kSRP) != 0) return srp(s, pkt);
  if ((k & SSL_kGOST) != 0) return tls_process_cke_gost(s, pkt);
  if ((k & SSL_kGOST18) != 0) return tls_process_cke_gost18(s, pkt);
  return fail(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNKNOWN_CIPHER_TYPE);
}

}  // namespace

extern "C" {

int tls_process_client_key_exchange(SSL_CONNECTION *s, PACKET *pkt) {
  if (key_exchange(s, pkt) != 0) return KRVN_PROCESS_CONTINUE_PROCESSING;
  // The preamble may have stored a key before a later step failed, for instance on a bad DH share,
  // so it is wiped here for every failing path at once.
  KRVN_clear_free(s->s3.tmp.psk, s->s3.tmp.psklen);
  s->s3.tmp.psk = nullptr;
  s->s3.tmp.psklen = 0;
  return KRVN_PROCESS_ERROR;
}

// With a client certificate to check, the buffered messages wait for the
// CertificateVerify; otherwise only their running digest is needed.
int tls_post_process_client_key_exchange(SSL_CONNECTION *s, int) {
  // The client may have authenticated with a certificate or with a raw public key; either one
  // calls for a CertificateVerify.
  const bool client_key = s->session->peer != nullptr || s->session->peer_rpk != nullptr;
  // The flag is set by tls_process_cke_gost when the key transport itself used the client's key,
  // in which case no CertificateVerify has to be waited for.
  if (s->statem.no_cert_verify != 0 || !client_key) {
    return ssl3_digest_cached_records(s, 0) != 0 ? KRVN_WORK_DONE_CONTINUE : KRVN_WORK_ERROR;
  }
  if (s->s3.handshake_buffer == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_WORK_ERROR;
  }
  // The 1 keeps the raw messages beside the running digest, because the client's signature may use
  // a hash other than the handshake's.
  return ssl3_digest_cached_records(s, 1) != 0 ? KRVN_WORK_DONE_CONTINUE : KRVN_WORK_ERROR;
}

}  // extern "C"
