// The client's ClientKeyExchange of TLS 1.2 and earlier for every kind
// (RSA key transport, finite-field and elliptic-curve DHE, the PSK
// preamble, SRP and both GOST key transports) and the step from its
// premaster secret to the master secret once the message is out. The
// premaster secret and the PSK sit in the handshake state from the moment
// they exist, so one wipe on the failure path covers every kind.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/crypto_str.h"
#include "include/internal/wpacket.h"
#include "include/korvane/bn.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/t1_groups.h"

namespace {

// the longest PSK a callback may return
constexpr size_t kPskMaxLen = 512;
// In an RSA ClientKeyExchange these 48 bytes are a two-byte version followed by 46 random bytes.
constexpr size_t kRsaPmsLen = 48;
constexpr size_t kGostPmsLen = 32;
// the key-transport controls of the GOST encryption: the UKM as IV and the
// cipher of the 2018 form
constexpr int kGostCtrlSetIv = 8;
constexpr int kGostCtrlCipher = 12;
// These two ids are what gost18_cke_cipher_nid returns and what the cipher control receives as its
// integer argument.
constexpr int kNidMagmaCtr = 1188;
constexpr int kNidKuznyechikCtr = 1013;
// the most the 2001/2012 transport blob may take, and where its DER length
// needs a second byte
constexpr size_t kGostBlobMax = 255;
constexpr size_t kGostLongForm = 0x80;

// The result is a bit mask, so callers test it with &. A suite must already be chosen, since
// new_cipher is dereferenced unchecked.
uint32_t kx_kind(const SSL_CONNECTION *s) { return s->s3.tmp.new_cipher->algorithm_mkey; }

// Both arguments are references, so the caller's own fields are reset along with the wipe. A
// second cleanup of the same fields then finds null and 0 instead of freed memory.
void drop_secret(unsigned char *&secret, size_t &len) {
  KRVN_clear_free(secret, len);
  secret = nullptr;
  len = 0;
}

// A fresh premaster secret of len bytes, held in the handshake state.
unsigned char *new_pms(SSL_CONNECTION *s, size_t len) {
  // The previous secret goes first, so a failed allocation leaves the state at null and 0, not at
  // a stale secret.
  drop_secret(s->s3.tmp.pms, s->s3.tmp.pmslen);
  s->s3.tmp.pms = static_cast<unsigned char *>(KRVN_malloc(len));
  if (s->s3.tmp.pms == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  // The length is recorded once the buffer exists, so a later wipe covers exactly these bytes. The
  // contents are uninitialised until the caller fills them.
  s->s3.tmp.pmslen = len;
  return s->s3.tmp.pms;
}

// Returns 1 or 0 and raises no error itself; each caller reports the failure with its own reason.
int random_bytes(SSL_CONNECTION *s, unsigned char *buf, size_t len) {
  return RAND_bytes_ex(s->ssl.ctx->libctx, buf, len, 0) > 0;
}

// The caller owns the result and must free it; null means failure. Library context and property
// query come from the SSL_CTX, so the encryption is looked up among the same providers.
EVP_PKEY_CTX *encryption_context(SSL_CONNECTION *s, EVP_PKEY *pkey) {
  return EVP_PKEY_CTX_new_from_pkey(s->ssl.ctx->libctx, pkey, s->ssl.ctx->propq);
}

// The digest (by name) of the client random followed by the server random.
int digest_randoms(const SSL_CONNECTION *s, const char *md_name, unsigned char *out, unsigned int *outlen) {
  // A digest that no provider supplies gives null here and a result of 0, with the fatal error
  // left to the caller. The caller's out buffer must be large enough for the named digest.
  EVP_MD *md = EVP_MD_fetch(s->ssl.ctx->libctx, md_name, s->ssl.ctx->propq);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  int ok = md != nullptr && ctx != nullptr && EVP_DigestInit_ex(ctx, md, nullptr) > 0 &&
           EVP_DigestUpdate(ctx, s->s3.client_random, SSL3_RANDOM_SIZE) > 0 &&
           EVP_DigestUpdate(ctx, s->s3.server_random, SSL3_RANDOM_SIZE) > 0 &&
           EVP_DigestFinal_ex(ctx, out, outlen) > 0;
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  return ok;
}

// The identity the PSK callback names, first in every PSK kind's message;
// the PSK becomes the handshake's, the identity the session's.
int construct_cke_psk_preamble(SSL_CONNECTION *s, WPACKET *pkt) {
  if (s->psk_client_callback == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_PSK_NO_CLIENT_CB);
    return 0;
  }
  char identity[PSK_MAX_IDENTITY_LEN + 1];
  unsigned char psk[kPskMaxLen];
  // The callback is told of one byte less than the buffer holds, so the last zero stays as
  // terminator if it keeps to its limit.
  memset(identity, 0, sizeof(identity));
  size_t psklen = krvn_call(s->psk_client_callback, s->user_ssl, s->session->psk_identity_hint, identity,
                            static_cast<unsigned int>(sizeof(identity) - 1), psk,
                            static_cast<unsigned int>(sizeof(psk)));
  unsigned char *tmppsk = nullptr;
  char *tmpidentity = nullptr;
  size_t identitylen = 0;
  int ok = 0;
  if (psklen > kPskMaxLen) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, ERR_R_INTERNAL_ERROR);
    // The callback's return value is clamped because the cleanup at done uses it as a length. A
    // claimed 600, for example, becomes 512, which keeps the wipe inside psk.
    psklen = kPskMaxLen;
    goto done;
  }
  // Zero is how the callback says that it has no PSK for this server.
  if (psklen == 0) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_PSK_IDENTITY_NOT_FOUND);
    goto done;
  }
  identitylen = strnlen(identity, sizeof(identity));
  // strnlen can exceed the limit by one, and does so when the callback overwrote the final zero
  // and left no terminator at all.
  if (identitylen > PSK_MAX_IDENTITY_LEN) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  // Heap copies are needed because both stack buffers are wiped on the way out. Making both before
  // touching the state means a failed allocation leaves the state's PSK and the session's identity
  // as they were.
  tmppsk = static_cast<unsigned char *>(KRVN_memdup(psk, psklen));
  tmpidentity = KRVN_strndup(identity, identitylen);
  if (tmppsk == nullptr || tmpidentity == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    goto done;
  }
  drop_secret(s->s3.tmp.psk, s->s3.tmp.psklen);
  s->s3.tmp.psk = tmppsk;
  s->s3.tmp.psklen = psklen;
  // Ownership has passed to the handshake state. Without this reset the cleanup at done would free
  // the PSK that the state now holds; the same goes for tmpidentity below.
  tmppsk = nullptr;
  KRVN_free(s->session->psk_identity);
  s->session->psk_identity = tmpidentity;
  tmpidentity = nullptr;
  // A failure here leaves the new PSK in the handshake state, where the failure path of
  // tls_construct_client_key_exchange wipes it.
  if (!wpacket_sub_memcpy(pkt, identity, identitylen, 2)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  ok = 1;
done:
  KORVANE_cleanse(psk, psklen);
  KORVANE_cleanse(identity, sizeof(identity));
  KRVN_clear_free(tmppsk, psklen);
  KRVN_clear_free(tmpidentity, identitylen);
  return ok;
}

// The premaster secret under the server's RSA key; it begins with the
// version the ClientHello offered, so a rollback to a lower version shows.
int construct_cke_rsa(SSL_CONNECTION *s, WPACKET *pkt) {
  // The server's key may come from a certificate or from a raw public key; with neither, pkey
  // stays null and the next check fails.
  EVP_PKEY *pkey = (s->session->peer != nullptr || s->session->peer_rpk != nullptr) ? tls_get_peer_pkey(s) : nullptr;
  if (pkey == nullptr || !EVP_PKEY_is_a(pkey, "RSA")) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  unsigned char *pms = new_pms(s, kRsaPmsLen);
  if (pms == nullptr) return 0;
  // The version is the offered one, high byte first, not the negotiated s->version. If 0x0303 was
  // offered and 0x0302 negotiated, the secret still starts 03 03.
  pms[0] = static_cast<unsigned char>(s->client_version >> 8);
  pms[1] = static_cast<unsigned char>(s->client_version & 0xFF);
  if (!random_bytes(s, pms + 2, kRsaPmsLen - 2)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_RAND_LIB);
    return 0;
  }
  // SSL 3.0 sends the encrypted secret bare; from TLS 1.0 on it has a two-byte length in front.
  const bool with_length = s->version > SSL3_VERSION;
  if (with_length && !wpacket_start_sub_packet_len(pkt, 2)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_PKEY_CTX *pctx = encryption_context(s, pkey);
  size_t enclen = 0;
  unsigned char *encdata = nullptr;
  int ok = 0;
  // With a null output, EVP_PKEY_encrypt encrypts nothing and just reports the largest size the
  // result may take.
  if (pctx == nullptr || EVP_PKEY_encrypt_init(pctx) <= 0 ||
      EVP_PKEY_encrypt(pctx, nullptr, &enclen, pms, kRsaPmsLen) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    goto done;
  }
  // Space is reserved at that largest size, the ciphertext is written straight into it, and then
  // the length actually produced is committed to the message.
  if (!wpacket_reserve_bytes(pkt, enclen, &encdata) || EVP_PKEY_encrypt(pctx, encdata, &enclen, pms, kRsaPmsLen) <= 0 ||
      !wpacket_allocate_bytes(pkt, enclen, &encdata)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_RSA_ENCRYPT);
    goto done;
  }
  if (with_length && !wpacket_close(pkt)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  // The key log's result is the function's result, so a failure to log fails the message even
  // though it is fully written.
  ok = ssl_log_rsa_client_key_exchange(s, encdata, enclen, pms, kRsaPmsLen);
done:
  EVP_PKEY_CTX_free(pctx);
  return ok;
}

// The client's half of an ephemeral exchange on the server's parameters:
// the shared secret becomes the premaster secret, and the client's public
// value is written behind a length of len_bytes, left-padded with zeros to
// pad_to bytes (DH values are as long as the prime).
int construct_cke_ephemeral(SSL_CONNECTION *s, WPACKET *pkt, size_t len_bytes, bool pad, int keygen_reason,
                            int encode_reason) {
  // The server's ephemeral public key must have been stored by this point; it supplies the
  // parameters for the client's key.
  EVP_PKEY *skey = s->s3.peer_tmp;
  if (skey == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_PKEY *ckey = ssl_generate_pkey(s, skey);
  if (ckey == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, keygen_reason);
    return 0;
  }
  unsigned char *encoded = nullptr;
  size_t encoded_len = 0;
  int ok = 0;
  // The last argument is 0 here, while the TLS 1.3 key_share parser passes 1. In this path the
  // master secret is made later, by tls_client_key_exchange_post_work.
  if (ssl_derive(s, ckey, skey, 0) == 0) goto done;
  encoded_len = EVP_PKEY_get1_encoded_public_key(ckey, &encoded);
  if (encoded_len == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, encode_reason);
    goto done;
  }
  {
    // These constants sit in a block of their own because C++ forbids a goto that jumps past an
    // initialised variable still in scope at the label. For a 2048-bit prime, key_size is 256, so
    // a 255-byte public value gets one zero byte in front. The elliptic-curve caller passes pad as
    // false and its point goes out as encoded.
    const size_t key_size = static_cast<size_t>(EVP_PKEY_get_size(ckey));
    const size_t pad_len = pad && encoded_len < key_size ? key_size - encoded_len : 0;
    if (!wpacket_start_sub_packet_len(pkt, len_bytes) || (pad_len != 0 && !wpacket_memset(pkt, 0, pad_len)) ||
        !wpacket_memcpy(pkt, encoded, encoded_len) || !wpacket_close(pkt)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      goto done;
    }
  }
  ok = 1;
done:
  KRVN_free(encoded);
  EVP_PKEY_free(ckey);
  return ok;
}

// The client's public value must already be in srp_ctx.A. No premaster secret is stored here:
// SRP's secret is worked out in tls_client_key_exchange_post_work.
int construct_cke_srp(SSL_CONNECTION *s, WPACKET *pkt) {
  const BIGNUM *a_value = s->srp_ctx.A;
  unsigned char *abytes = nullptr;
  if (a_value == nullptr ||
      !wpacket_sub_allocate_bytes(pkt, static_cast<size_t>(BN_num_bytes(a_value)), &abytes, 2)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The number is written directly into the packet, big-endian, in the exact BN_num_bytes size
  // allocated above.
  BN_bn2bin(a_value, abytes);
  KRVN_free(s->session->srp_username);
  // The session gets its own copy of the login. If the copy fails, the field is null and not a
  // pointer to the name just freed.
  s->session->srp_username = KRVN_strdup(s->srp_ctx.login);
  if (s->session->srp_username == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  return 1;
}

// The server's GOST key, which the key transport encrypts to.
EVP_PKEY *gost_peer_key(SSL_CONNECTION *s) {
  // Neither GOST constructor frees this key after use; it stays with the session's peer data.
  EVP_PKEY *pkey = tls_get_peer_pkey(s);
  if (pkey == nullptr)
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE,
                  SSL_R_PEER_HAVEN_T_SENT_GOST_CERTIFICATE_REQUIRED_FOR_SELECTED_CIPHERSUITE);
  return pkey;
}

// The key type of -1 accepts any key. Negative results, such as the one for an unsupported
// command, become 0, so callers can test with a plain not.
int control(EVP_PKEY_CTX *pctx, int cmd, int p1, void *p2) {
  return EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_ENCRYPT, cmd, p1, p2) > 0;
}

}  // namespace

extern "C" {

int tls_construct_client_key_exchange(SSL_CONNECTION *s, WPACKET *pkt) {
  const uint32_t kind = kx_kind(s);
  int ok = 0;
  // A PSK kind writes its identity first and then falls to the branch of its key exchange. For
  // RSA-PSK that gives the identity followed by the encrypted secret. A failed preamble ends in
  // this branch, so nothing more is written.
  if ((kind & SSL_PSK) != 0 && !construct_cke_psk_preamble(s, pkt)) {
    ok = 0;
  } else if ((kind & (SSL_kRSA | SSL_kRSAPSK)) != 0) {
    ok = construct_cke_rsa(s, pkt);
  } else if ((kind & (SSL_kDHE | SSL_kDHEPSK)) != 0) {
    ok = construct_cke_ephemeral(s, pkt, 2, true, ERR_R_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  } else if ((kind & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) {
    ok = construct_cke_ephemeral(s, pkt, 1, false, ERR_R_SSL_LIB, ERR_R_EC_LIB);
  } else if ((kind & SSL_kGOST) != 0) {
    ok = tls_construct_cke_gost(s, pkt);
  } else if ((kind & SSL_kGOST18) != 0) {
    ok = tls_construct_cke_gost18(s, pkt);
  } else if ((kind & SSL_kSRP) != 0) {
    ok = construct_cke_srp(s, pkt);
  } else if ((kind & SSL_kPSK) != 0) {
    // Plain PSK has nothing to add: the preamble already wrote the whole message.
    ok = 1;
  } else {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  }
  if (ok) return KRVN_CONSTRUCT_SUCCESS;
  // The helpers return without wiping what they put in the handshake state, so every failure has
  // to pass through here.
  drop_secret(s->s3.tmp.pms, s->s3.tmp.pmslen);
  drop_secret(s->s3.tmp.psk, s->s3.tmp.psklen);
  return KRVN_CONSTRUCT_ERROR;
}

// Sends a random 32-byte premaster secret encrypted to the server's GOST key, with a hash of both
// randoms as the UKM. The secret remains in the handshake state for the step after the message.
int tls_construct_cke_gost(SSL_CONNECTION *s, WPACKET *pkt) {
  EVP_PKEY *pkey = gost_peer_key(s);
  if (pkey == nullptr) return 0;
  EVP_PKEY_CTX *pctx = encryption_context(s, pkey);
  if (pctx == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return 0;
  }
  unsigned char ukm[EVP_MAX_MD_SIZE];
  unsigned int ukm_len = 0;
  unsigned char blob[kGostBlobMax];
  // Goes in as the capacity of blob and comes back as the number of bytes written.
  size_t blob_len = sizeof(blob);
  int ok = 0;
  unsigned char *pms = new_pms(s, kGostPmsLen);
  if (pms == nullptr) goto done;
  if (EVP_PKEY_encrypt_init(pctx) <= 0 || !random_bytes(s, pms, kGostPmsLen)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  // The suite's authentication bits select the hash: the 2012 digest for SSL_aGOST12, the 1994 one
  // otherwise.
  if (!digest_randoms(s, (s->s3.tmp.new_cipher->algorithm_auth & SSL_aGOST12) != 0 ? "md_gost12_256" : "md_gost94",
                      ukm, &ukm_len)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  // Just the first 8 bytes of the digest serve as UKM; the 2018 form passes all 32.
  if (!control(pctx, kGostCtrlSetIv, 8, ukm)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_LIBRARY_BUG);
    goto done;
  }
  // The limit of 255 lets a single byte hold the length below. A blob of 100 bytes is sent after
  // 30 64, one of 200 bytes after 30 81 C8.
  if (EVP_PKEY_encrypt(pctx, blob, &blob_len, pms, kGostPmsLen) <= 0 || blob_len > kGostBlobMax) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_LIBRARY_BUG);
    goto done;
  }
  // The blob goes out as the DER header of a SEQUENCE and its contents.
  if (!wpacket_put_bytes(pkt, 0x30, 1) || (blob_len >= kGostLongForm && !wpacket_put_bytes(pkt, 0x81, 1)) ||
      !wpacket_sub_memcpy(pkt, blob, blob_len, 1)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  ok = 1;
done:
  EVP_PKEY_CTX_free(pctx);
  return ok;
}

// Returns 0 for a suite with neither cipher, which the 2018 constructor treats as an error.
int gost18_cke_cipher_nid(const SSL_CONNECTION *s) {
  const uint32_t enc = s->s3.tmp.new_cipher->algorithm_enc;
  if ((enc & SSL_MAGMA) != 0) return kNidMagmaCtr;
  if ((enc & SSL_KUZNYECHIK) != 0) return kNidKuznyechikCtr;
  return 0;
}

// The length must be exactly 32, since the caller's buffer has that size and is handed on whole as
// the UKM. Any other outcome gives 0, and the caller raises the error.
int gost_ukm(const SSL_CONNECTION *s, unsigned char *dgst_buf) {
  unsigned int len = 0;
  return digest_randoms(s, "md_gost12_256", dgst_buf, &len) && len == 32;
}

int tls_construct_cke_gost18(SSL_CONNECTION *s, WPACKET *pkt) {
  int cipher_nid = gost18_cke_cipher_nid(s);
  if (cipher_nid == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  unsigned char ukm[32];
  if (gost_ukm(s, ukm) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The returns before the context is created need no cleanup: the secret belongs to the handshake
  // state and the key is borrowed.
  unsigned char *pms = new_pms(s, kGostPmsLen);
  if (pms == nullptr) return 0;
  if (!random_bytes(s, pms, kGostPmsLen)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  EVP_PKEY *pkey = gost_peer_key(s);
  if (pkey == nullptr) return 0;
  EVP_PKEY_CTX *pctx = encryption_context(s, pkey);
  size_t msglen = 0;
  unsigned char *encdata = nullptr;
  int ok = 0;
  if (pctx == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    goto done;
  }
  if (EVP_PKEY_encrypt_init(pctx) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  // Both controls must come after EVP_PKEY_encrypt_init, which sets the operation they are checked
  // against, and before the encryption that uses them.
  if (!control(pctx, kGostCtrlSetIv, static_cast<int>(sizeof(ukm)), ukm) ||
      !control(pctx, kGostCtrlCipher, cipher_nid, nullptr)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_LIBRARY_BUG);
    goto done;
  }
  // Same size query, reserve, encrypt and commit as for RSA, but the output goes out as it is,
  // with no length or DER header added here.
  if (EVP_PKEY_encrypt(pctx, nullptr, &msglen, pms, kGostPmsLen) <= 0 ||
      !wpacket_reserve_bytes(pkt, msglen, &encdata) ||
      EVP_PKEY_encrypt(pctx, encdata, &msglen, pms, kGostPmsLen) <= 0 ||
      !wpacket_allocate_bytes(pkt, msglen, &encdata)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    goto done;
  }
  ok = 1;
done:
  EVP_PKEY_CTX_free(pctx);
  return ok;
}

int tls_client_key_exchange_post_work(SSL_CONNECTION *s) {
  const uint32_t kind = kx_kind(s);
  if ((kind & SSL_kSRP) != 0) {
    // SRP computes its shared secret and the master secret in this one call, so the check for a
    // stored premaster secret below does not apply to it.
    if (srp_generate_client_master_secret(s)) return 1;
    drop_secret(s->s3.tmp.pms, s->s3.tmp.pmslen);
    return 0;
  }
  unsigned char *pms = s->s3.tmp.pms;
  const size_t pmslen = s->s3.tmp.pmslen;
  // Plain PSK is the one kind allowed to arrive without a premaster secret; it passes null and 0
  // on to the schedule.
  if (pms == nullptr && (kind & SSL_kPSK) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // The schedule frees the premaster secret, whatever it returns.
  s->s3.tmp.pms = nullptr;
  // The state gives up the secret before the call, so a later wipe cannot free again what the
  // schedule has freed.
  s->s3.tmp.pmslen = 0;
  return ssl_generate_master_secret(s, pms, pmslen, 1);
}

}  // extern "C"
