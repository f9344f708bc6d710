// The stateless HelloRetryRequest cookie: what the server needs to take up
// a handshake it kept no state for, carried by the client and
// authenticated with HMAC-SHA256 under the session context's cookie key.
// Layout after the 2-byte cookie length: format 1, protocol 0x0304, group,
// suite, key-share-requested byte, 8-byte time, hash of the first
// ClientHello (2-byte length), the application's cookie (1-byte length),
// then the 32-byte MAC over everything from the format on.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/srvr_ext_local.h"
#include "ssl/statem/statem_local.h"

namespace {

constexpr unsigned int kCookieFormat = 1;
constexpr size_t kMacLen = 32;
// The fixed fields take 17 bytes, the hash up to 2 + 64, the application's cookie up to 1 + 4096
// of room and the MAC 32: 4212 in all, which fits.
constexpr size_t kMaxCookie = 4214;
constexpr size_t kMaxMacd = kMaxCookie - kMacLen;
constexpr size_t kAppCookieRoom = 4096;
constexpr size_t kMaxHash = 64;
constexpr size_t kRebuiltHrrRoom = 4300;
constexpr uint64_t kMaxAgeSeconds = 600;

// The random of every HelloRetryRequest (RFC 8446, 4.1.3).
constexpr unsigned char kHrrRandom[32] = {0xcf, 0x21, 0xad, 0x74, 0xe5, 0x9a, 0x61, 0x11, 0xbe, 0x1d, 0x8c,
                                          0x02, 0x1e, 0x65, 0xb8, 0x91, 0xc2, 0xa2, 0x11, 0x16, 0x7a, 0xbb,
                                          0x8c, 0x5e, 0x07, 0x9e, 0x09, 0xe2, 0xc8, 0xa8, 0x33, 0x9c};

// kNoKey means the key or digest context could not be had, kFailed that signing itself failed.
// Callers report the two with different error reasons.
enum class Mac { kOk, kNoKey, kFailed };

// HMAC-SHA256 of data under the session context's cookie key, through the
// context's providers.
Mac cookie_mac(SSL_CONNECTION *s, const unsigned char *data, size_t len, unsigned char *out, size_t *outlen) {
  // The providers come from the connection's current context but the key from session_ctx.
  // Construction and parsing both come through here, so they agree on the key; reading it
  // elsewhere in one of them would make every cookie mismatch.
  SSL_CTX *sctx = s->ssl.ctx;
  EVP_PKEY *key = EVP_PKEY_new_raw_private_key_ex(sctx->libctx, "HMAC", sctx->propq,
                                                   s->session_ctx->ext.cookie_hmac_key,
                                                   sizeof s->session_ctx->ext.cookie_hmac_key);
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  Mac result = Mac::kNoKey;
  if (key != nullptr && ctx != nullptr) {
    *outlen = kMacLen;
    // EVP_DigestSign takes the buffer's size in outlen and replaces it with the length written,
    // which is why outlen is set beforehand.
    result = EVP_DigestSignInit_ex(ctx, nullptr, "SHA2-256", sctx->libctx, sctx->propq, key, nullptr) > 0 &&
                     EVP_DigestSign(ctx, out, outlen, data, len) > 0
                 ? Mac::kOk
                 : Mac::kFailed;
  }
  // Both frees accept null, so this also covers the case where just one of the two objects was
  // made.
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return result;
}

// The HelloRetryRequest this server would have sent for the cookie, as
// the transcript holds it: type, length and body.
bool rebuild_hrr(SSL_CONNECTION *s, bool key_share, PACKET *cookie, unsigned char *out, size_t *outlen) {
  WPACKET pkt;
  // Writes into the caller's fixed buffer, which must hold kRebuiltHrrRoom bytes.
  if (wpacket_init_static_len(&pkt, out, kRebuiltHrrRoom, 0) == 0) return false;
  size_t ciphlen = 0;
  // The result is hashed into the transcript, so it must match byte for byte what the client
  // received: the same extension order (supported_versions, key_share if requested, cookie) and
  // the same session id echo. A change to how the HelloRetryRequest is written has to be made here
  // as well. The chain stops at the first failing write, and the last two closes end the extension
  // block and the message.
  const bool ok =
      wpacket_put_bytes(&pkt, SSL3_MT_SERVER_HELLO, 1) != 0 && wpacket_start_sub_packet_len(&pkt, 3) != 0 &&
      wpacket_put_bytes(&pkt, TLS1_2_VERSION, 2) != 0 && wpacket_memcpy(&pkt, kHrrRandom, sizeof kHrrRandom) != 0 &&
      wpacket_sub_memcpy(&pkt, s->tmp_session_id, s->tmp_session_id_len, 1) != 0 &&
      krvn_call(krvn::ssl::method_of(s)->put_cipher_by_char, s->s3.tmp.new_cipher, &pkt, &ciphlen) != 0 &&
      wpacket_put_bytes(&pkt, 0, 1) != 0 && wpacket_start_sub_packet_len(&pkt, 2) != 0 &&
      wpacket_put_bytes(&pkt, TLSEXT_TYPE_supported_versions, 2) != 0 && wpacket_start_sub_packet_len(&pkt, 2) != 0 &&
      wpacket_put_bytes(&pkt, static_cast<uint64_t>(s->version), 2) != 0 && wpacket_close(&pkt) != 0 &&
      (!key_share ||
       (wpacket_put_bytes(&pkt, TLSEXT_TYPE_key_share, 2) != 0 && wpacket_start_sub_packet_len(&pkt, 2) != 0 &&
        wpacket_put_bytes(&pkt, s->s3.group_id, 2) != 0 && wpacket_close(&pkt) != 0)) &&
      wpacket_put_bytes(&pkt, TLSEXT_TYPE_cookie, 2) != 0 && wpacket_start_sub_packet_len(&pkt, 2) != 0 &&
      wpacket_sub_memcpy(&pkt, packet_data(cookie), packet_remaining(cookie), 2) != 0 && wpacket_close(&pkt) != 0 &&
      wpacket_close(&pkt) != 0 && wpacket_close(&pkt) != 0 && wpacket_get_total_written(&pkt, outlen) != 0 &&
      wpacket_finish(&pkt) != 0;
  // A finished packet needs no cleanup; one abandoned midway still has open sub-packets.
  if (!ok) wpacket_cleanup(&pkt);
  return ok;
}

}  // namespace

extern "C" {

EXT_RETURN tls_construct_stoc_cookie(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                     size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // A server that keeps its state between the two hellos has no need of the cookie.
  if ((s->s3.flags & TLS1_FLAGS_STATELESS) == 0) return EXTRET_NOT_SENT;
  SSL_CTX *sctx = s->ssl.ctx;
  if (sctx->gen_stateless_cookie_cb == nullptr) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_COOKIE_CALLBACK_SET);

  size_t start = 0, ciphlen = 0;
  unsigned char *cookie = nullptr;
  // start is taken after both length prefixes, so total - start counts from the format field,
  // exactly what the MAC covers. Reserving kMaxCookie doesn't advance the packet; it makes the
  // room up front, so the cookie pointer still holds after the writes that follow. The key-share
  // byte is 1 when no peer key was kept, meaning the retry asks for a share.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_cookie, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
      wpacket_start_sub_packet_len(pkt, 2) == 0 || wpacket_get_total_written(pkt, &start) == 0 ||
      wpacket_reserve_bytes(pkt, kMaxCookie, &cookie) == 0 || wpacket_put_bytes(pkt, kCookieFormat, 2) == 0 ||
      wpacket_put_bytes(pkt, TLS1_3_VERSION, 2) == 0 || wpacket_put_bytes(pkt, s->s3.group_id, 2) == 0 ||
      krvn_call(krvn::ssl::method_of(s)->put_cipher_by_char, s->s3.tmp.new_cipher, pkt, &ciphlen) == 0 ||
      wpacket_put_bytes(pkt, s->s3.peer_tmp == nullptr ? 1 : 0, 1) == 0 ||
      wpacket_put_bytes(pkt, static_cast<uint64_t>(rt_time(nullptr)), 8) == 0 ||
      wpacket_start_sub_packet_len(pkt, 2) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);

  // The first ClientHello is kept as its hash alone.
  unsigned char *hash = nullptr, *hash_end = nullptr;
  // The digest's size depends on the suite, so the largest room is reserved, the hash is written
  // in place, and the allocation then commits just hashlen bytes: 32 of 64 for SHA-256. The
  // pointer comparison confirms that the committed bytes are the ones written.
  size_t hashlen = 0;
  if (wpacket_reserve_bytes(pkt, kMaxHash, &hash) == 0) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  if (ssl3_digest_cached_records(s, 0) == 0 || ssl_handshake_hash(s, hash, kMaxHash, &hashlen) == 0)
    return EXTRET_FAIL;
  if (wpacket_allocate_bytes(pkt, hashlen, &hash_end) == 0 || hash != hash_end || wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);

  unsigned char *app = nullptr, *app_end = nullptr;
  size_t applen = 0;
  if (wpacket_start_sub_packet_len(pkt, 1) == 0 || wpacket_reserve_bytes(pkt, kAppCookieRoom, &app) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The callback writes straight into the reserved packet room and reports its length. Zero length
  // is accepted and leaves an empty field.
  if (krvn_call(sctx->gen_stateless_cookie_cb, s->user_ssl, app, &applen) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, SSL_R_COOKIE_GEN_CALLBACK_FAILURE);
  // More than the one-byte length holds cannot be closed.
  if (applen > kAppCookieRoom || (applen != 0 && (wpacket_allocate_bytes(pkt, applen, &app_end) == 0 || app != app_end)) ||
      wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);

  size_t total = 0;
  // At most 4214 - 32 = 4182 bytes may precede the MAC, so that it still fits.
  if (wpacket_get_total_written(pkt, &total) == 0 || total - start > kMaxMacd)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  const size_t macd = total - start;
  unsigned char *mac = nullptr, *mac_end = nullptr;
  size_t maclen = 0;
  if (wpacket_reserve_bytes(pkt, kMacLen, &mac) == 0) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Computed once all fields are closed, since closing fills in the inner lengths that the MAC
  // covers. It lands directly behind the bytes it authenticates.
  const Mac made = cookie_mac(s, cookie, macd, mac, &maclen);
  if (made == Mac::kNoKey) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  if (made != Mac::kOk) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The two closes end the cookie's own length and then the extension's.
  if (macd + maclen > kMaxCookie || wpacket_allocate_bytes(pkt, maclen, &mac_end) == 0 || mac != mac_end ||
      wpacket_close(pkt) == 0 || wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

int tls_parse_ctos_cookie(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  SSL_CTX *sctx = s->ssl.ctx;
  // Returning 1 without setting cookieok ignores the cookie, and the handshake goes on as if none
  // had come.
  if (sctx->verify_stateless_cookie_cb == nullptr || (s->s3.flags & TLS1_FLAGS_STATELESS) == 0) return 1;

  PACKET cookie;
  // The minimum length keeps the subtraction below from wrapping. A 100-byte cookie splits into 68
  // authenticated bytes and 32 of MAC.
  if (packet_as_length_prefixed_2(pkt, &cookie) == 0 || packet_remaining(&cookie) < kMacLen)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  const unsigned char *data = packet_data(&cookie);
  const size_t macd = packet_remaining(&cookie) - kMacLen;
  unsigned char mac[EVP_MAX_MD_SIZE];
  size_t maclen = 0;
  // The MAC is checked before any field is read, so the parsing below sees just what a holder of
  // the key wrote.
  const Mac made = cookie_mac(s, data, macd, mac, &maclen);
  if (made == Mac::kNoKey) KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
  if (made != Mac::kOk || maclen != kMacLen) KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // CRYPTO_memcmp's running time doesn't depend on where the bytes differ.
  if (CRYPTO_memcmp(mac, data + macd, kMacLen) != 0) KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_COOKIE_MISMATCH);

  // A second cursor: cookie must keep its full extent, because rebuild_hrr echoes all of it, MAC
  // included.
  PACKET body = cookie;
  uint32_t format = 0, version = 0, group = 0, key_share = 0;
  const unsigned char *suite = nullptr;
  if (packet_get_net_2(&body, &format) == 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  // A cookie of another format is some other server's business.
  if (format != kCookieFormat) return 1;
  if (packet_get_net_2(&body, &version) == 0 || version != TLS1_3_VERSION)
    KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_PROTOCOL_VERSION_NUMBER);
  if (packet_get_net_2(&body, &group) == 0 || packet_get_bytes(&body, &suite, 2) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  // Group and suite must already be settled from the present ClientHello when this parser runs.
  // They have to equal those the retry asked for, or the rebuilt message would describe another
  // negotiation.
  if (group != s->s3.group_id ||
      krvn_call(krvn::ssl::method_of(s)->get_cipher_by_char, suite) != s->s3.tmp.new_cipher)
    KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER);

  uint32_t hi = 0, lo = 0;
  PACKET hash, app;
  // body still includes the MAC, so exactly 32 bytes must be left after the last field; surplus or
  // missing bytes are refused.
  if (packet_get_1(&body, &key_share) == 0 || packet_get_net_4(&body, &hi) == 0 || packet_get_net_4(&body, &lo) == 0 ||
      packet_get_length_prefixed_2(&body, &hash) == 0 || packet_get_length_prefixed_1(&body, &app) == 0 ||
      packet_remaining(&body) != kMacLen)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);

  // A stale cookie is dropped: the handshake starts over with a new one.
  const uint64_t made_at = static_cast<uint64_t>(hi) << 32 | lo;
  const auto now = static_cast<uint64_t>(rt_time(nullptr));
  // With made_at 1000, a cookie is taken up to 1600 and dropped from 1601. The first test drops
  // times in the future and also keeps the unsigned subtraction from wrapping.
  if (made_at > now || now - made_at > kMaxAgeSeconds) return 1;

  if (krvn_call(sctx->verify_stateless_cookie_cb, s->user_ssl, packet_data(&app), packet_remaining(&app)) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_COOKIE_MISMATCH);

  // The transcript as if this server had sent the HelloRetryRequest.
  unsigned char hrr[kRebuiltHrrRoom];
  size_t hrrlen = 0;
  if (!rebuild_hrr(s, key_share != 0, &cookie, hrr, &hrrlen))
    KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // TLS 1.3 replaces the first ClientHello in the transcript with a message holding its hash,
  // followed by the HelloRetryRequest. The hash comes from the cookie because this server kept
  // neither message.
  if (create_synthetic_message_hash(s, packet_data(&hash), packet_remaining(&hash), hrr, hrrlen) == 0) return 0;
  // From here the connection stands as if it had sent the retry itself. Both fields are set last,
  // so a refused or dropped cookie leaves them untouched.
  s->hello_retry_request = SSL_HRR_PENDING;
  s->cookieok = 1;
  return 1;
}

}  // extern "C"
