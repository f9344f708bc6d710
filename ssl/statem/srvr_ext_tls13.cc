// The server's side of the TLS 1.3 key exchange and resumption: the
// client's key-exchange modes, key shares, pre-shared keys and early-data
// request, and the server's key_share, pre_shared_key and early_data.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/time.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/srvr_ext_local.h"
#include "ssl/statem/statem_common.h"
#include "ssl/t1_groups.h"

namespace {

// Times count nanoseconds, so a ticket age in milliseconds has to be multiplied by this before it
// is compared with them.
constexpr KRVN_TIME kNsPerMs = 1000000;
constexpr KRVN_TIME kOneSecond = 1000 * kNsPerMs;
// How much longer than the server's measure a client's ticket age may be
// reported before early data is refused as a replay.
constexpr KRVN_TIME kTicketAgeAllowance = 10 * kOneSecond;
constexpr size_t kPskMaxLen = 512;
// The modes of psk_key_exchange_modes on the wire.
constexpr uint32_t kModePskKe = 0, kModePskDheKe = 1;

// The test subtracts instead of adding, so it cannot overflow itself. A sum that wrapped would
// turn a very late time into an early one and reverse the comparisons below.
KRVN_TIME sat_add(KRVN_TIME a, KRVN_TIME b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// Early data is fresh when the session has not expired, and the client's
// ticket age is at most the server's (plus a second for the seconds a
// stored session keeps) and at least that less the allowance.
bool fresh_for_early_data(const SSL_SESSION *sess, uint32_t obfuscated_age) {
  const KRVN_TIME now = krvn_time_now();
  // The times are unsigned: if the clock reads earlier than the session's time, a plain
  // subtraction would give a huge age. It counts as 0 instead.
  const KRVN_TIME elapsed = now > sess->time ? now - sess->time : 0;
  // The age is hidden modulo 2^32, so it is found modulo 2^32.
  const KRVN_TIME age = static_cast<KRVN_TIME>(static_cast<uint32_t>(obfuscated_age - sess->ext.tick_age_add)) * kNsPerMs;
  const KRVN_TIME expire = sat_add(elapsed, kOneSecond);
  // With 30 seconds elapsed, expire is 31 seconds, and a client age from 21 to 31 seconds passes.
  // An older replayed hello carries a client age that has fallen too far behind the server's, so
  // it fails the last test.
  return sess->timeout >= elapsed && age <= expire && sat_add(age, kTicketAgeAllowance) >= expire;
}

// An external PSK from the application's older callback: a session made
// around the key, with TLS_AES_128_GCM_SHA256. Null when the callback has
// none for the identity; *failed after a fatal error.
SSL_SESSION *session_from_psk_callback(SSL_CONNECTION *s, PACKET *identity, bool *failed) {
  // The callback expects a C string, while the identity in the packet has no terminator, so it
  // gets a copy.
  char *text = nullptr;
  if (packet_strndup(identity, &text) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    *failed = true;
    return nullptr;
  }
  unsigned char key[kPskMaxLen];
  const unsigned int keylen = krvn_call(s->psk_server_callback, s->user_ssl, static_cast<const char *>(text), key,
                                        static_cast<unsigned int>(sizeof key));
  KRVN_free(text);
  // A length of 0 is the callback's way of saying it does not know the identity. It is not an
  // error: failed stays false and the caller goes on to the ticket lookup.
  if (keylen == 0) return nullptr;
  SSL_SESSION *sess = nullptr;
  static const unsigned char kAes128GcmSha256[2] = {0x13, 0x01};
  const SSL_CIPHER *cipher = nullptr;
  // The chain stops at the first step that fails. A key length beyond the buffer is stopped before
  // the key is read, and sess is freed when it was made but could not be filled in. Whatever went
  // wrong, sess is null afterwards.
  if (keylen <= sizeof key && (cipher = SSL_CIPHER_find(krvn::ssl::object_of(s), kAes128GcmSha256)) != nullptr &&
      (sess = SSL_SESSION_new()) != nullptr &&
      (SSL_SESSION_set1_master_key(sess, key, keylen) == 0 || SSL_SESSION_set_cipher(sess, cipher) == 0 ||
       SSL_SESSION_set_protocol_version(sess, TLS1_3_VERSION) == 0)) {
    SSL_SESSION_free(sess);
    sess = nullptr;
  }
  // The key is wiped from the stack after success and failure alike, and the size is capped so
  // that an excessive length cannot make the wipe overrun the buffer.
  KORVANE_cleanse(key, keylen <= sizeof key ? keylen : sizeof key);
  if (sess == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    *failed = true;
  }
  return sess;
}

// A resumption ticket, looked up in the cache or opened. Null to skip the
// identity; *failed after a fatal error.
SSL_SESSION *session_from_ticket(SSL_CONNECTION *s, PACKET *identity, bool *failed) {
  // Single use can be enforced only for sessions held in the cache, so wanting replay protection
  // for early data also decides how identities are looked up below.
  const bool anti_replay = s->max_early_data > 0 && (s->options & SSL_OP_NO_ANTI_REPLAY) == 0;
  const size_t len = packet_remaining(identity);
  SSL_SESSION *sess = nullptr;
  if ((s->options & SSL_OP_NO_TICKET) != 0 || anti_replay) {
    // Stateful: the identity is a session id of the cache.
    s->ticket_expected = 1;
    if (len == 0) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
      *failed = true;
      return nullptr;
    }
    // Ids of any other length are not looked up; sess stays null and the identity is skipped.
    if (len == SSL_MAX_SSL_SESSION_ID_LENGTH) sess = lookup_sess_in_cache(s, packet_data(identity), len);
    if (sess == nullptr) return nullptr;
  } else {
    const int ret = tls_decrypt_ticket(s, packet_data(identity), len, nullptr, 0, &sess);
    if (ret == SSL_TICKET_EMPTY) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
      *failed = true;
      return nullptr;
    }
    // Failures of the server itself end the handshake, as opposed to a ticket that merely cannot
    // be used, which is skipped below.
    if (ret == SSL_TICKET_FATAL_ERR_MALLOC || ret == SSL_TICKET_FATAL_ERR_OTHER) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      *failed = true;
      return nullptr;
    }
    // A ticket that cannot be opened is no offence by the client. The caller tries the next
    // identity, and if none fits a full handshake follows.
    if (ret == SSL_TICKET_NONE || ret == SSL_TICKET_NO_DECRYPT) return nullptr;
  }
  // With anti-replay a ticket resumes once: whoever takes it from the
  // cache first.
  if (anti_replay && remove_session_lock(s->session_ctx, sess, 1) == 0) {
    SSL_SESSION_free(sess);
    return nullptr;
  }
  return sess;
}

}  // namespace

extern "C" {

int tls_parse_ctos_psk_kex_modes(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  PACKET modes;
  if (packet_as_length_prefixed_1(pkt, &modes) == 0 || packet_remaining(&modes) == 0)
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  uint32_t mode = 0;
  // Unknown modes are ignored, and PSK without a key exchange counts only if the options allow it.
  // If neither flag results, tls_parse_ctos_psk ignores the offered keys.
  while (packet_get_1(&modes, &mode) != 0) {
    if (mode == kModePskDheKe)
      s->ext.psk_kex_mode |= TLSEXT_KEX_MODE_FLAG_KE_DHE;
    else if (mode == kModePskKe && (s->options & SSL_OP_ALLOW_NO_DHE_KEX) != 0)
      s->ext.psk_kex_mode |= TLSEXT_KEX_MODE_FLAG_KE;
  }
  // Replaces the set and does not add to it. If the client sent both modes and the server prefers
  // to go without DHE, just KE remains, and the key_share code then skips the exchange when
  // resuming.
  if ((s->ext.psk_kex_mode & TLSEXT_KEX_MODE_FLAG_KE) != 0 && (s->options & SSL_OP_PREFER_NO_DHE_KEX) != 0)
    s->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE;
  return 1;
}

int tls_parse_ctos_key_share(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  // A resumption without DHE uses no share. This relies on the modes and the pre-shared key having
  // been processed already.
  if (s->hit != 0 && (s->ext.psk_kex_mode & TLSEXT_KEX_MODE_FLAG_KE_DHE) == 0) return 1;
  // The peer's key must be empty on entry. A second one stored over it would lose the first
  // without freeing it.
  if (s->s3.peer_tmp != nullptr) KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  PACKET shares;
  if (packet_as_length_prefixed_2(pkt, &shares) == 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  const uint16_t *own = nullptr;
  size_t own_len = 0;
  tls1_get_supported_groups(s, &own, &own_len);
  const uint16_t *offered = s->ext.peer_supportedgroups;
  const size_t offered_len = s->ext.peer_supportedgroups_len;
  // Shares can be judged only against the groups the client listed, so a key_share without them is
  // refused.
  if (offered_len == 0) KRVN_EXT_REFUSE(s, SSL_AD_MISSING_EXTENSION, SSL_R_MISSING_SUPPORTED_GROUPS_EXTENSION);
  // After a HelloRetryRequest the one share asked for must come.
  const uint16_t asked = s->s3.group_id;
  if (asked != 0 && packet_remaining(&shares) == 0) KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);

  bool found = false;
  while (packet_remaining(&shares) != 0) {
    uint32_t group = 0;
    PACKET share;
    if (packet_get_net_2(&shares, &group) == 0 || packet_get_length_prefixed_2(&shares, &share) == 0 ||
        packet_remaining(&share) == 0)
      KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    // The client's order decides; later shares are only checked for form.
    if (found) continue;
    // The current share has already been taken off the list, so bytes left over mean a second
    // share, which the answer to a HelloRetryRequest must not have.
    if (asked != 0 && (group != asked || packet_remaining(&shares) != 0))
      KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
    const auto id = static_cast<uint16_t>(group);
    // A share for a group the client did not list contradicts its own hello and is fatal. A listed
    // group that the server cannot use, tested next, is just skipped.
    if (check_in_list(s, id, offered, offered_len, 0) == 0)
      KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
    if (check_in_list(s, id, own, own_len, 1) == 0 || tls_group_allowed(s, id, SSL_SECOP_CURVE_SUPPORTED) == 0 ||
        tls_valid_group(s, id, TLS1_3_VERSION, TLS1_3_VERSION, 0, nullptr) == 0)
      continue;
    // The group is recorded in the connection for tls_construct_stoc_key_share, which writes it
    // and looks it up again, and in the session.
    s->s3.group_id = id;
    s->session->kex_group = id;
    s->s3.peer_tmp = ssl_generate_param_group(s, id);
    if (s->s3.peer_tmp == nullptr)
      KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNABLE_TO_FIND_ECDH_PARAMETERS);
    if (tls13_set_encoded_pub_key(s->s3.peer_tmp, packet_data(&share), packet_remaining(&share)) <= 0)
      KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_ECPOINT);
    found = true;
  }
  // Finding no usable share is still a success. The peer's key then stays null, and the
  // constructor goes by that when it decides between a retry request, PSK only and failure.
  return 1;
}

// Works in two steps: it picks the first identity that gives a usable session with the negotiated
// suite's hash, then checks the binder standing at the same index. The connection's session is
// replaced only after the binder has passed. The negotiated cipher must be known before this runs.
int tls_parse_ctos_psk(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  if ((s->ext.psk_kex_mode & (TLSEXT_KEX_MODE_FLAG_KE | TLSEXT_KEX_MODE_FLAG_KE_DHE)) == 0) return 1;
  PACKET identities;
  if (packet_get_length_prefixed_2(pkt, &identities) == 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  s->ticket_expected = 0;

  SSL_CTX *sctx = s->ssl.ctx;
  SSL_SESSION *sess = nullptr;
  const EVP_MD *md = nullptr;
  int id = 0, external = 0;
  // The index counts skipped identities too, as continue still runs the increment. It has to be
  // the position in the client's list, since it selects the binder below and is sent back to the
  // client. At the top of each pass sess is null, because a skipped identity leaves it so.
  for (; packet_remaining(&identities) != 0; ++id) {
    PACKET identity;
    uint32_t obfuscated_age = 0;
    if (packet_get_length_prefixed_2(&identities, &identity) == 0 || packet_get_net_4(&identities, &obfuscated_age) == 0)
      KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    const size_t idlen = packet_remaining(&identity);
    if (s->psk_find_session_cb != nullptr &&
        krvn_call(s->psk_find_session_cb, s->user_ssl, packet_data(&identity), idlen, &sess) == 0)
      KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_EXTENSION);
    bool failed = false;
    if (sess == nullptr && s->psk_server_callback != nullptr && idlen <= PSK_MAX_IDENTITY_LEN) {
      sess = session_from_psk_callback(s, &identity, &failed);
      if (failed) return 0;
    }
    if (sess != nullptr) {
      // An external PSK: a copy of the session, bound to this connection.
      SSL_SESSION *copy = ssl_session_dup(sess, 0);
      // The callback's reference is given up before the copy is tested, so it is not lost if the
      // copy failed.
      SSL_SESSION_free(sess);
      sess = copy;
      if (sess == nullptr) KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      memcpy(sess->sid_ctx, s->sid_ctx, s->sid_ctx_length);
      sess->sid_ctx_length = s->sid_ctx_length;
      external = 1;
      // Early data goes with the first identity, so a later one cannot enable it. No ticket age is
      // checked for an external PSK.
      if (id == 0) s->ext.early_data_ok = 1;
      s->ticket_expected = 1;
    } else {
      sess = session_from_ticket(s, &identity, &failed);
      if (failed) return 0;
      if (sess == nullptr) continue;
      if (id == 0 && fresh_for_early_data(sess, obfuscated_age)) s->ext.early_data_ok = 1;
    }

    md = ssl_md(sctx, static_cast<int>(sess->cipher->algorithm2));
    if (md == nullptr) {
      SSL_SESSION_free(sess);
      KRVN_EXT_REFUSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    }
    // The PSK's hash drives the key schedule and has to be the same as that of the negotiated
    // suite. Two suites that differ in cipher but both use SHA-256 are compatible here.
    const EVP_MD *negotiated = ssl_md(sctx, static_cast<int>(s->s3.tmp.new_cipher->algorithm2));
    if (negotiated == nullptr || EVP_MD_is_a(md, EVP_MD_get0_name(negotiated)) == 0) {
      // A PSK of another hash cannot be used here; the next may.
      SSL_SESSION_free(sess);
      // Must be null again: a pointer to the freed session would be taken for a result after the
      // loop, or for the callback's on the next pass. The flags set for this identity are taken
      // back as well.
      sess = nullptr;
      s->ext.early_data_ok = 0;
      s->ticket_expected = 0;
      external = 0;
      continue;
    }
    // Early data was protected with the PSK's own suite: under another
    // suite of the same hash the handshake resumes, the early data does not.
    if (sess->cipher->id != s->s3.tmp.new_cipher->id) s->ext.early_data_ok = 0;
    break;
  }
  // No identity fitted, so the binders are not read and the handshake goes on as a full one with
  // the session it already has.
  if (sess == nullptr) return 1;

  // The binders cover the ClientHello up to where they start.
  const auto *msg = reinterpret_cast<const unsigned char *>(s->init_buf->data);
  // The identities have been consumed, so pkt now stands at the length field of the binder list.
  // The offset from the start of the message is the number of bytes hashed. It has to be taken
  // before the binders are read, as reading moves pkt on.
  const size_t binder_offset = static_cast<size_t>(packet_data(pkt) - msg);
  const int hashsize = EVP_MD_get_size(md);
  PACKET binders, binder;
  bool framed = hashsize > 0 && packet_get_length_prefixed_2(pkt, &binders) != 0;
  // Reads up to and including the chosen binder: for index 1 the loop runs twice and binder ends
  // as the second entry. Its length must equal the hash size, which the check below needs before
  // it uses the bytes.
  for (int i = 0; framed && i <= id; ++i) framed = packet_get_length_prefixed_1(&binders, &binder) != 0;
  if (!framed || packet_remaining(&binder) != static_cast<size_t>(hashsize)) {
    SSL_SESSION_free(sess);
    KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  }
  if (tls_psk_do_binder(s, md, msg, binder_offset, packet_data(&binder), nullptr, sess, 0, external) != 1) {
    // The session still belongs to this function and not to the connection, so each failure up to
    // here has to free it.
    SSL_SESSION_free(sess);
    return 0;
  }
  s->ext.tick_identity = id;
  // The connection gives up its old session and takes over the reference to the new one.
  SSL_SESSION_free(s->session);
  s->session = sess;
  return 1;
}

int tls_parse_ctos_early_data(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  if (packet_remaining(pkt) != 0) KRVN_EXT_REFUSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
  // A client must not offer early data again after a HelloRetryRequest.
  if (s->hello_retry_request != SSL_HRR_NONE) KRVN_EXT_REFUSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION);
  return 1;
}

EXT_RETURN tls_construct_stoc_key_share(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                        size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  EVP_PKEY *peer = s->s3.peer_tmp;
  if (s->hello_retry_request == SSL_HRR_PENDING) {
    // A share that fitted needs no second one.
    if (peer != nullptr) return EXTRET_NOT_SENT;
    // A retry request names just the group and carries no key: six bytes, made of the type, a
    // length of 2 and the group.
    if (wpacket_put_bytes(pkt, TLSEXT_TYPE_key_share, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
        wpacket_put_bytes(pkt, s->s3.group_id, 2) == 0 || wpacket_close(pkt) == 0)
      KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_SENT;
  }
  if (peer == nullptr) {
    // PSK-only: the handshake secret comes without a key exchange.
    if (s->hit == 0 || tls13_generate_handshake_secret(s, nullptr, 0) == 0)
      KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_NOT_SENT;
  }
  if (s->hit != 0 && (s->ext.psk_kex_mode & TLSEXT_KEX_MODE_FLAG_KE_DHE) == 0) return EXTRET_NOT_SENT;
  // The sub-packet stays open while the key is appended, and its length is filled in by the
  // wpacket_close near the end. An early return leaves it open, which is why those returns are
  // failures.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_key_share, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
      wpacket_put_bytes(pkt, s->s3.group_id, 2) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  const TLS_GROUP_INFO *group = tls1_group_id_lookup(s->ssl.ctx, s->s3.group_id);
  if (group == nullptr) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);

  // With a KEM the server makes no key pair. It encapsulates to the client's key and sends the
  // ciphertext in the place of a public key, and the secret is derived from the pms afterwards.
  if (group->is_kem != 0) {
    unsigned char *ct = nullptr;
    size_t ctlen = 0;
    if (ssl_encapsulate(s, peer, &ct, &ctlen, 0) == 0) return EXTRET_FAIL;
    // The result is kept in a flag so that the ciphertext is freed once, whether or not it was
    // written.
    const bool written = ctlen != 0 && wpacket_sub_memcpy(pkt, ct, ctlen, 2) != 0;
    KRVN_free(ct);
    if (!written) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    if (ssl_gensecret(s, s->s3.tmp.pms, s->s3.tmp.pmslen) == 0) return EXTRET_FAIL;
  } else {
    // The own key is generated from the peer's, so both are of the same group. Until it is stored
    // in s->s3.tmp.pkey, each failure has to free it.
    EVP_PKEY *own = ssl_generate_pkey(s, peer);
    if (own == nullptr) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_SSL_LIB);
    unsigned char *point = nullptr;
    const size_t point_len = EVP_PKEY_get1_encoded_public_key(own, &point);
    if (point_len == 0) {
      EVP_PKEY_free(own);
      KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EC_LIB);
    }
    const bool written = wpacket_sub_memcpy(pkt, point, point_len, 2) != 0;
    KRVN_free(point);
    if (!written) {
      EVP_PKEY_free(own);
      KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    }
    // From here the connection owns the key, so a failed derivation must not free it as well.
    s->s3.tmp.pkey = own;
    if (ssl_derive(s, own, peer, 1) == 0) return EXTRET_FAIL;
  }
  if (wpacket_close(pkt) == 0) KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // Set last, after the share is complete and the secret derived.
  s->s3.did_kex = 1;
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_psk(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x, size_t chainidx) {
  (void)context, (void)x, (void)chainidx;
  if (s->hit == 0) return EXTRET_NOT_SENT;
  // Sends back the index of the accepted identity, counted from 0, that tls_parse_ctos_psk stored:
  // 1 if the client's second one was taken.
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_psk, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
      wpacket_put_bytes(pkt, static_cast<uint64_t>(s->ext.tick_identity), 2) == 0 || wpacket_close(pkt) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_stoc_early_data(SSL_CONNECTION *s, WPACKET *pkt, unsigned int context, X509 *x,
                                         size_t chainidx) {
  (void)x, (void)chainidx;
  // The extension has two forms. In a NewSessionTicket it holds the 4-byte limit of early data the
  // ticket permits, and it is left out if that limit is 0. Elsewhere it is empty, and its presence
  // alone tells the client that its early data was accepted.
  if (context == EXT_CTX_TLS1_3_NEW_SESSION_TICKET) {
    if (s->max_early_data == 0) return EXTRET_NOT_SENT;
    if (wpacket_put_bytes(pkt, TLSEXT_TYPE_early_data, 2) == 0 || wpacket_start_sub_packet_len(pkt, 2) == 0 ||
        wpacket_put_bytes(pkt, s->max_early_data, 4) == 0 || wpacket_close(pkt) == 0)
      KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return EXTRET_SENT;
  }
  if (s->early_data_status != KRVN_EARLY_DATA_ACCEPTED) return EXTRET_NOT_SENT;
  if (wpacket_put_bytes(pkt, TLSEXT_TYPE_early_data, 2) == 0 || wpacket_put_bytes(pkt, 0, 2) == 0)
    KRVN_EXT_FAIL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return EXTRET_SENT;
}

}  // extern "C"
