// The server's NewSessionTicket: once per handshake below TLS 1.3, and in
// TLS 1.3 after the client's Finished, each ticket a new resumable session
// with its own PSK. A stateless ticket holds the whole session under the
// ticket keys (key name, IV, AES-256-CBC of the session's encoding, then
// HMAC-SHA256 over all of that); a stateful one only the session id.
#include <cstring>

#include "include/internal/owned.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/rand.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"

namespace {

using TicketKeyEvpCb = int (*)(SSL *s, unsigned char key_name[16], unsigned char iv[16], EVP_CIPHER_CTX *ctx,
                               EVP_MAC_CTX *hctx, int enc);
using TicketKeyLegacyCb = int (*)(SSL *s, unsigned char key_name[16], unsigned char iv[16], EVP_CIPHER_CTX *ctx,
                                  HMAC_CTX *hctx, int enc);
using OwnedHmac = krvn::Owned<SSL_HMAC, ssl_hmac_free>;
using OwnedCipherCtx = krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using OwnedCipher = krvn::Owned<EVP_CIPHER, EVP_CIPHER_free>;

// Eight bytes hold the whole 64-bit ticket counter, so two counter values never share a nonce.
// prepare_tls13_session fills exactly this many bytes and create_ticket_prequel sends the same
// number behind a 1-byte length.
constexpr size_t kNonceLength = 8;
// A TLS 1.3 ticket may be used for a week at most.
constexpr uint64_t kMaxTls13Lifetime = 604800;
// The encoding must leave room in the 2-byte ticket field for the key
// name, IV, padding and MAC.
constexpr size_t kMaxSessionEncoding = 0xFF00;
// Spare room given to each cipher call beyond its input. CBC with AES's 16-byte block adds 1 to 16
// bytes of padding, so this is more than that mode needs.
constexpr size_t kMaxCipherGrowth = 32;
// Room reserved before the MAC's real length is known. HMAC-SHA256 fills 32 of these bytes, and
// write_sealed_ticket claims only what was written.
constexpr size_t kMaxTicketMac = 64;
// The array includes the terminating NUL, so the HKDF call passes sizeof minus 1, the 10 letters
// of the label.
constexpr unsigned char kResumptionLabel[] = "resumption";

bool is_tls13(const SSL_CONNECTION *s) { return krvn::ssl::treat_as_tls13(s); }

// Raises the fatal error and yields 0, so a failed packet write can be reported and returned in
// one statement.
int writer_failed(SSL_CONNECTION *s) {
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// The ticket's place in the connection's sequence of tickets.
void count_ticket(SSL_CONNECTION *s) {
  // sent_tickets tells prepare_tls13_session that the session is already in use by a ticket, and
  // next_ticket_nonce feeds the next nonce. If the nonce counter stood still, the next ticket
  // would expand the same secret into the same PSK.
  s->sent_tickets++;
  s->next_ticket_nonce++;
  // A ticket can go out when no extra one is expected, and the test keeps the count from passing
  // below zero.
  if (s->extra_tickets_expected > 0) s->extra_tickets_expected--;
}

// Each TLS 1.3 ticket is a session of its own: a fresh id, age_add and
// PSK, derived from the resumption secret with the ticket's nonce.
int prepare_tls13_session(SSL_CONNECTION *s, uint32_t *age_add, unsigned char *nonce) {
  const EVP_MD *md = nullptr;
  // The hash of the handshake fixes the length of the PSK, for instance 32 bytes with SHA-256 and
  // 48 with SHA-384.
  const size_t hashlen = handshake_md_size(s, &md);
  if (hashlen == 0) return 0;
  // The first ticket of a full handshake may rework the connection's session in place. After that
  // the session already belongs to an earlier ticket, or is the one that was resumed, and a new id
  // and key would change it under its other users. So the ticket gets a copy.
  if (s->sent_tickets != 0 || s->hit != 0) {
    SSL_SESSION *copy = ssl_session_dup(s->session, 0);
    if (copy == nullptr) return 0;
    // The old session is let go only once the copy exists, so a failed copy leaves the connection
    // with the session it had.
    SSL_SESSION_free(s->session);
    s->session = copy;
  }
  if (ssl_generate_session_id(s, s->session) == 0) return 0;
  unsigned char age[4];
  if (RAND_bytes_ex(s->ssl.ctx->libctx, age, sizeof age, 0) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The bytes are random, so their order in the number does not matter. What matters is that the
  // session and the message carry the same number, because the client adds it to the ticket age it
  // reports when it resumes.
  memcpy(age_add, age, sizeof age);
  s->session->ext.tick_age_add = *age_add;
  uint64_t n = s->next_ticket_nonce;
  // The counter is written big-endian, last byte first. For 258 (0x0102), nonce[7] gets 2,
  // nonce[6] gets 1 and the other six get 0.
  for (size_t i = kNonceLength; i-- > 0; n >>= 8) nonce[i] = static_cast<unsigned char>(n & 0xFF);
  // The PSK is written straight over the session's master_key, which is why the copy above has to
  // come first. The resumption secret itself stays unchanged for the next ticket.
  if (tls13_hkdf_expand(s, md, s->resumption_master_secret, kResumptionLabel, sizeof kResumptionLabel - 1, nonce,
                        kNonceLength, s->session->master_key, hashlen, 1) == 0)
    return 0;
  s->session->master_key_length = hashlen;
  // The session's age counts from this ticket, not from the handshake or the session it was copied
  // from. The timeout is recalculated after the new time is in place.
  s->session->time = krvn_time_now();
  ssl_session_calculate_timeout(s->session);
  // A copied session may still name the protocol of an earlier connection, so its value is freed
  // and replaced by a private copy of this connection's choice. When no protocol was selected, the
  // session's value is left as it is.
  if (s->s3.alpn_selected != nullptr) {
    KRVN_free(s->session->ext.alpn_selected);
    s->session->ext.alpn_selected = static_cast<unsigned char *>(KRVN_memdup(s->s3.alpn_selected, s->s3.alpn_selected_len));
    if (s->session->ext.alpn_selected == nullptr) {
      // The pointer is null here, so the length goes to zero with it and the session never claims
      // bytes it lacks.
      s->session->ext.alpn_selected_len = 0;
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
      return 0;
    }
    s->session->ext.alpn_selected_len = s->s3.alpn_selected_len;
  }
  s->session->ext.max_early_data = s->max_early_data;
  return 1;
}

// The prequel leaves the 2-byte ticket field open, the session id becomes its whole content, and
// closing the field fills in its length. The id means something only while the server can look it
// up, so the caller hands the session to the cache afterwards.
int construct_stateful_ticket(SSL_CONNECTION *s, WPACKET *pkt, uint32_t age_add, unsigned char *tick_nonce) {
  if (create_ticket_prequel(s, pkt, age_add, tick_nonce) == 0) return 0;
  if (wpacket_memcpy(pkt, s->session->session_id, s->session->session_id_length) == 0 || wpacket_close(pkt) == 0)
    return writer_failed(s);
  return 1;
}

// The session's encoding, made twice: a session decoded from its first
// encoding drops what a ticket must not carry, and that copy is encoded.
bool encode_session(SSL_CONNECTION *s, krvn::SecretBytes &enc, size_t &enclen) {
  // With a null output the encoder only measures. The limit is checked on this length, before
  // anything is allocated.
  const int len = i2d_SSL_SESSION(s->session, nullptr);
  if (len <= 0 || static_cast<size_t>(len) > kMaxSessionEncoding) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  const size_t slen = static_cast<size_t>(len);
  // The buffer keeps its full size slen even if the final encoding is shorter. Callers must use
  // enclen for the length that counts.
  enc.reset(static_cast<unsigned char *>(KRVN_malloc(slen)), slen);
  if (enc.get() == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return false;
  }
  unsigned char *p = enc.get();
  // The encoder moves p forward, so it works on a scratch pointer while enc keeps the start. A
  // length other than the measured one is fatal.
  if (i2d_SSL_SESSION(s->session, &p) != len) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  const unsigned char *cp = enc.get();
  SSL_SESSION *copy = d2i_SSL_SESSION_ex(nullptr, &cp, len, s->ssl.ctx->libctx, s->ssl.ctx->propq);
  if (copy == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  const int len2 = i2d_SSL_SESSION(copy, nullptr);
  // The second encoding goes over the first in the same buffer, so p returns to the start and the
  // new length may not exceed the old. After a first encoding of 200 bytes, one of 180 is written,
  // while one of 201 leaves written at 0 and ends in the fatal error below.
  p = enc.get();
  const int written = len2 > 0 && len2 <= len ? i2d_SSL_SESSION(copy, &p) : 0;
  // The copy is freed before the result is looked at, so both outcomes release it.
  SSL_SESSION_free(copy);
  if (written <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  enclen = static_cast<size_t>(written);
  return true;
}

// 1 keys set, 0 the application declined the ticket, -1 fatal already.
int set_up_ticket_keys(SSL_CONNECTION *s, unsigned char *key_name, unsigned char *iv, size_t *ivlen,
                       EVP_CIPHER_CTX *ctx, SSL_HMAC *hctx) {
  // The callbacks, key name and ticket keys come from session_ctx, while the library context for
  // random bytes comes from s->ssl.ctx. These are separate pointers and must not be swapped.
  SSL_CTX *tctx = s->session_ctx;
  int rv = 1;
  bool have_cb = true;
  if (tctx->ext.ticket_key_evp_cb != nullptr) {
    // The callback supplies the key name and IV and prepares both contexts itself; the last
    // argument, 1, asks for encryption. The EVP form is preferred when both kinds are set.
    rv = krvn_call(reinterpret_cast<TicketKeyEvpCb>(tctx->ext.ticket_key_evp_cb), s->user_ssl, key_name, iv, ctx,
                   ssl_hmac_get0_EVP_MAC_CTX(hctx), 1);
  } else if (tctx->ext.ticket_key_cb != nullptr) {
    rv = krvn_call(reinterpret_cast<TicketKeyLegacyCb>(tctx->ext.ticket_key_cb), s->user_ssl, key_name, iv, ctx,
                   ssl_hmac_get0_HMAC_CTX(hctx), 1);
  } else {
    have_cb = false;
  }
  if (have_cb) {
    // Declining is not an error, so it returns before the negative case and raises no alert. The
    // caller then ignores key_name and iv.
    if (rv == 0) return 0;
    if (rv < 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_CALLBACK_FAILED);
      return -1;
    }
    // The application may have picked a cipher of its own, so the IV length is read from the
    // context it set up.
    const int n = EVP_CIPHER_CTX_get_iv_length(ctx);
    if (n < 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return -1;
    }
    *ivlen = static_cast<size_t>(n);
    return 1;
  }
  EVP_CIPHER *fetched = nullptr;
  const EVP_CIPHER *aes = ssl_ticket_cipher(tctx, &fetched);
  // Holds the cipher if one had to be fetched, and lets it go when the function returns. aes is
  // used only within that time.
  const OwnedCipher owned(fetched);
  if (aes == nullptr) {
    krvn_statem_send_fatal(s, SSL_AD_INTERNAL_ERROR);
    return -1;
  }
  // The length is checked first because the caller's iv array has EVP_MAX_IV_LENGTH bytes. The
  // random IV must then be in place before the cipher is initialised with it, and the || chain
  // keeps that order.
  const int n = EVP_CIPHER_get_iv_length(aes);
  if (n < 0 || static_cast<size_t>(n) > EVP_MAX_IV_LENGTH ||
      RAND_bytes_ex(s->ssl.ctx->libctx, iv, static_cast<size_t>(n), 0) <= 0 ||
      ssl_ticket_cipher_init(tctx, ctx, iv, 1) == 0 || ssl_ticket_hmac_init(tctx, hctx) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  *ivlen = static_cast<size_t>(n);
  // The name goes out in clear at the front of the ticket, so that the server can tell later which
  // keys made it.
  memcpy(key_name, tctx->ext.tick_key_name, TLSEXT_KEYNAME_LENGTH);
  return 1;
}

// Key name, IV, the encrypted encoding, then the MAC over all three.
int write_sealed_ticket(SSL_CONNECTION *s, WPACKET *pkt, const unsigned char *key_name, const unsigned char *iv,
                        size_t ivlen, const unsigned char *enc, size_t enclen, EVP_CIPHER_CTX *ctx, SSL_HMAC *hctx) {
  // Marks where the key name starts. The lifetime, age_add, nonce and length that the prequel
  // wrote lie before it and stay outside the MAC.
  size_t macoffset = 0;
  if (wpacket_get_total_written(pkt, &macoffset) == 0 ||
      wpacket_memcpy(pkt, key_name, TLSEXT_KEYNAME_LENGTH) == 0 || wpacket_memcpy(pkt, iv, ivlen) == 0)
    return writer_failed(s);
  unsigned char *encdata1 = nullptr;
  unsigned char *encdata2 = nullptr;
  int len = 0;
  int lenfinal = 0;
  // Reserving yields a pointer without claiming the bytes; the cipher writes there, and allocating
  // then claims only what it produced. Equal pointers prove that the claimed bytes are the written
  // ones. With AES-CBC and enclen 100, the update gives 96 bytes and the final block 16, so 112
  // are claimed, within the limit of 132.
  if (wpacket_reserve_bytes(pkt, enclen + kMaxCipherGrowth, &encdata1) == 0 ||
      EVP_EncryptUpdate(ctx, encdata1, &len, enc, static_cast<int>(enclen)) == 0 ||
      wpacket_allocate_bytes(pkt, static_cast<size_t>(len), &encdata2) == 0 || encdata1 != encdata2 ||
      wpacket_reserve_bytes(pkt, kMaxCipherGrowth, &encdata1) == 0 ||
      EVP_EncryptFinal(ctx, encdata1, &lenfinal) == 0 ||
      wpacket_allocate_bytes(pkt, static_cast<size_t>(lenfinal), &encdata2) == 0 || encdata1 != encdata2 ||
      static_cast<size_t>(len) + static_cast<size_t>(lenfinal) > enclen + kMaxCipherGrowth)
    return writer_failed(s);
  size_t macendoffset = 0;
  unsigned char *macdata1 = nullptr;
  unsigned char *macdata2 = nullptr;
  size_t hlen = 0;
  // The MAC input is found by stepping back from the current position, since a pointer kept from
  // before could be stale once the buffer has grown. With a 16-byte name, a 16-byte IV and 112
  // encrypted bytes it steps back 144. The MAC is then added by the same reserve and allocate
  // pattern, and the close fills in the ticket length.
  if (wpacket_get_total_written(pkt, &macendoffset) == 0 ||
      ssl_hmac_update(hctx, wpacket_get_curr(pkt) - (macendoffset - macoffset), macendoffset - macoffset) == 0 ||
      wpacket_reserve_bytes(pkt, kMaxTicketMac, &macdata1) == 0 ||
      ssl_hmac_final(hctx, macdata1, &hlen, kMaxTicketMac) == 0 || hlen > kMaxTicketMac ||
      wpacket_allocate_bytes(pkt, hlen, &macdata2) == 0 || macdata1 != macdata2 || wpacket_close(pkt) == 0)
    return writer_failed(s);
  return 1;
}

// Nothing is written to the packet until the encoding is made and the keys are settled, because
// the application may still decline the ticket. Contexts and encoding are owned by locals, so
// every return frees them.
int construct_stateless_ticket(SSL_CONNECTION *s, WPACKET *pkt, uint32_t age_add,
                                           unsigned char *tick_nonce) {
  krvn::SecretBytes enc;
  size_t enclen = 0;
  if (!encode_session(s, enc, enclen)) return KRVN_CONSTRUCT_ERROR;
  OwnedCipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return KRVN_CONSTRUCT_ERROR;
  }
  OwnedHmac hctx(ssl_hmac_new(s->session_ctx));
  if (!hctx) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_SSL_LIB);
    return KRVN_CONSTRUCT_ERROR;
  }
  unsigned char key_name[TLSEXT_KEYNAME_LENGTH] = {};
  unsigned char iv[EVP_MAX_IV_LENGTH] = {};
  size_t ivlen = 0;
  const int keys = set_up_ticket_keys(s, key_name, iv, &ivlen, ctx.get(), hctx.get());
  if (keys < 0) return KRVN_CONSTRUCT_ERROR;
  if (keys == 0) {
    // The packet is still untouched here, so the message can simply be dropped.
    if (is_tls13(s)) return KRVN_CONSTRUCT_DONT_SEND;
    // Below TLS 1.3 the promised message still goes out, empty.
    if (wpacket_put_bytes(pkt, 0, 4) == 0 || wpacket_put_bytes(pkt, 0, 2) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return KRVN_CONSTRUCT_ERROR;
    }
    return KRVN_CONSTRUCT_SUCCESS;
  }
  if (create_ticket_prequel(s, pkt, age_add, tick_nonce) == 0 ||
      write_sealed_ticket(s, pkt, key_name, iv, ivlen, enc.get(), enclen, ctx.get(), hctx.get()) == 0)
    return KRVN_CONSTRUCT_ERROR;
  return KRVN_CONSTRUCT_SUCCESS;
}

}  // namespace

extern "C" {

// Writes what stands before the ticket: the lifetime and, in TLS 1.3, age_add and the nonce. It
// returns with the 2-byte ticket field still open; the caller must write the ticket and close it.
int create_ticket_prequel(SSL_CONNECTION *s, WPACKET *pkt, uint32_t age_add, unsigned char *tick_nonce) {
  const bool tls13 = is_tls13(s);
  // A timeout beyond what 32 bits hold is sent as the longest lifetime
  // there is, not as its low bits.
  uint64_t lifetime = s->session->timeout / UINT64_C(1000000000);
  if (lifetime > UINT32_MAX) lifetime = UINT32_MAX;
  // The session's timeout is in nanoseconds, so 7,200,000,000,000 gives 7200 seconds and passes
  // unchanged, while thirty days (2,592,000 seconds) is cut to 604800.
  if (tls13 && lifetime > kMaxTls13Lifetime) lifetime = kMaxTls13Lifetime;
  // A resumed session below TLS 1.3 gets 0, which in those versions means that the lifetime is
  // left unspecified.
  if (!tls13 && s->hit != 0) lifetime = 0;
  if (wpacket_put_bytes(pkt, lifetime, 4) == 0) return writer_failed(s);
  if (tls13 && (wpacket_put_bytes(pkt, age_add, 4) == 0 || wpacket_sub_memcpy(pkt, tick_nonce, kNonceLength, 1) == 0))
    return writer_failed(s);
  if (wpacket_start_sub_packet_len(pkt, 2) == 0) return writer_failed(s);
  return 1;
}

int tls_construct_new_session_ticket(SSL_CONNECTION *s, WPACKET *pkt) {
  SSL_CTX *tctx = s->session_ctx;
  const bool tls13 = is_tls13(s);
  uint32_t age_add = 0;
  unsigned char tick_nonce[kNonceLength] = {};
  // The session is given its new id and PSK before the application's callback and before either
  // ticket form reads it.
  if (tls13 && prepare_tls13_session(s, &age_add, tick_nonce) == 0) return KRVN_CONSTRUCT_ERROR;
  // The callback runs before the session is encoded, so what it changes there can still reach the
  // ticket. A return of 0 fails the handshake.
  if (tctx->generate_ticket_cb != nullptr && krvn_call(tctx->generate_ticket_cb, s->user_ssl, tctx->ticket_cb_data) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_CONSTRUCT_ERROR;
  }
  // Early data with anti-replay needs the server to see each ticket once:
  // only a ticket that names a cached session can be struck off.
  const bool stateful = tls13 && ((s->options & SSL_OP_NO_TICKET) != 0 ||
                                  (s->max_early_data > 0 && (s->options & SSL_OP_NO_ANTI_REPLAY) == 0));
  int ret = KRVN_CONSTRUCT_SUCCESS;
  if (stateful) {
    if (construct_stateful_ticket(s, pkt, age_add, tick_nonce) == 0) return KRVN_CONSTRUCT_ERROR;
  } else {
    ret = construct_stateless_ticket(s, pkt, age_add, tick_nonce);
    if (ret == KRVN_CONSTRUCT_ERROR) return KRVN_CONSTRUCT_ERROR;
  }
  // Below TLS 1.3 the message ends with the ticket: there are no extensions, and the ticket
  // counters are not used.
  if (!tls13) return ret;
  if (ret == KRVN_CONSTRUCT_DONT_SEND) {
    // A declined ticket still counts, so the server moves on past it and its nonce is not used
    // again.
    count_ticket(s);
    return KRVN_CONSTRUCT_DONT_SEND;
  }
  if (tls_construct_extensions(s, pkt, EXT_CTX_TLS1_3_NEW_SESSION_TICKET, nullptr, 0) == 0) return KRVN_CONSTRUCT_ERROR;
  count_ticket(s);
  // The cache is updated last, when the session and message are complete. For a stateful ticket
  // this is the step that lets the server find the id again.
  ssl_update_cache(s, SSL_SESS_CACHE_MODE_SERVER);
  return KRVN_CONSTRUCT_SUCCESS;
}

}  // extern "C"
