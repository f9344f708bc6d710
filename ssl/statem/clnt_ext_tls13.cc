// The client's side of the TLS 1.3 extensions that carry version choice,
// key agreement, the HelloRetryRequest's cookie, resumption and early
// data: supported_versions, key_share, cookie, psk_key_exchange_modes,
// early_data, padding (which counts the pre_shared_key after it) and
// pre_shared_key, whose binders are filled in last.
#include <cstring>

#include "include/internal/owned.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_groups.h"

namespace {

using krvn::ssl::object_of;

// The fixed part of a pre_shared_key extension with one identity: type,
// length, identities length, identity length, age, binders length and
// binder length.
constexpr size_t kPskPreBinderOverhead = 2 + 2 + 2 + 2 + 4 + 2 + 1;
// ClientHellos from 256 to 511 bytes long stall some servers; padding
// takes them to 512.
constexpr size_t kPadMin = 256;
constexpr size_t kPadMax = 512;
// The largest PSK and identity the older client callback may give.
constexpr size_t kMaxPskLen = 512;
constexpr size_t kMaxIdentityLen = 256;
// The wire values of psk_key_exchange_modes (RFC 8446, section 4.2.9).
constexpr unsigned int kPskKe = 0;
constexpr unsigned int kPskDheKe = 1;
// A QUIC NewSessionTicket allows early data only with this value.
constexpr uint32_t kQuicMaxEarlyData = 0xFFFFFFFFu;

using OwnedPkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using OwnedSession = krvn::Owned<SSL_SESSION, SSL_SESSION_free>;

// A constructor's packet writer failed: the fatal routine at the caller's
// line, then the failure.
#define WRITE_FAILED(s) (KRVN_SSLFATAL((s), SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), EXTRET_FAIL)

// Opens an extension: its type, then its two-byte length.
bool open_extension(WPACKET *pkt, unsigned int type) {
  return wpacket_put_bytes(pkt, type, 2) != 0 && wpacket_start_sub_packet_len(pkt, 2) != 0;
}

bool group_usable_for_tls13(SSL_CONNECTION *s, uint16_t group) {
  return tls_group_allowed(s, group, SSL_SECOP_CURVE_SUPPORTED) != 0 &&
         tls_valid_group(s, group, TLS1_3_VERSION, TLS1_3_VERSION, 0, nullptr) != 0;
}

// One key-share entry. A key that exists already is the one a cookie-only
// HelloRetryRequest left: the server asked for nothing new, so the same
// share is sent again.
int add_key_share(SSL_CONNECTION *s, WPACKET *pkt, uint16_t group) {
  EVP_PKEY *key = s->s3.tmp.pkey;
  OwnedPkey fresh;
  if (key != nullptr) {
    if (s->hello_retry_request != SSL_HRR_PENDING) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  } else {
    fresh.reset(ssl_generate_pkey_group(s, group));
    if (fresh.get() == nullptr) return 0;
    key = fresh.get();
  }
  unsigned char *encoded = nullptr;
  const size_t len = EVP_PKEY_get1_encoded_public_key(key, &encoded);
  if (len == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EC_LIB);
    KRVN_free(encoded);
    return 0;
  }
  const bool ok = wpacket_put_bytes(pkt, group, 2) != 0 && wpacket_sub_memcpy(pkt, encoded, len, 2) != 0;
  KRVN_free(encoded);
  if (!ok) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  fresh.release();
  s->s3.tmp.pkey = key;
  s->s3.group_id = group;
  return 1;
}

// The external PSK the application gives through the PSK-use-session
// callback, else through the older client callback, which only gives a
// key: that becomes a session of TLS_AES_128_GCM_SHA256, the suite whose
// digest RFC 8446 assumes for such keys. 1 with *out set (or null), 0
// after the fatal routine; the identity goes to *id, *idlen.
int find_external_psk(SSL_CONNECTION *s, char (&identity)[kMaxIdentityLen + 1], const unsigned char **id,
                      size_t *idlen, SSL_SESSION **out) {
  *out = nullptr;
  const EVP_MD *handmd = s->hello_retry_request == SSL_HRR_PENDING ? ssl_handshake_md(s) : nullptr;
  SSL *user = s->user_ssl;
  if (s->psk_use_session_cb != nullptr) {
    SSL_SESSION *found = nullptr;
    const int ok = krvn_call(s->psk_use_session_cb, user, handmd, id, idlen, &found);
    OwnedSession owned(found);
    if (ok == 0 || (found != nullptr && found->ssl_version != TLS1_3_VERSION)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_PSK);
      return 0;
    }
    *out = owned.release();
  }
  if (*out != nullptr || s->psk_client_callback == nullptr) return 1;

  unsigned char psk[kMaxPskLen];
  std::memset(identity, 0, sizeof identity);
  const unsigned int psklen = krvn_call(s->psk_client_callback, user, static_cast<const char *>(nullptr), identity,
                                        static_cast<unsigned int>(kMaxIdentityLen), psk,
                                        static_cast<unsigned int>(sizeof psk));
  int ret = 1;
  if (psklen > kMaxPskLen) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, ERR_R_INTERNAL_ERROR);
    ret = 0;
  } else if (psklen > 0) {
    static const unsigned char kAes128GcmSha256[] = {0x13, 0x01};
    *idlen = strnlen(identity, sizeof identity);
    *id = reinterpret_cast<const unsigned char *>(identity);
    const SSL_CIPHER *cipher = SSL_CIPHER_find(object_of(s), kAes128GcmSha256);
    OwnedSession made(cipher != nullptr && *idlen <= kMaxIdentityLen ? SSL_SESSION_new() : nullptr);
    if (made.get() == nullptr || SSL_SESSION_set1_master_key(made.get(), psk, psklen) == 0 ||
        SSL_SESSION_set_cipher(made.get(), cipher) == 0 ||
        SSL_SESSION_set_protocol_version(made.get(), TLS1_3_VERSION) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      ret = 0;
    } else {
      *out = made.release();
    }
  }
  KORVANE_cleanse(psk, sizeof psk);
  return ret;
}

// Early data made with a session must go to the same server name and
// with the same protocol.
int early_data_consistent(SSL_CONNECTION *s, const SSL_SESSION *ed) {
  if (ed->ext.hostname != nullptr && (s->ext.hostname == nullptr || std::strcmp(s->ext.hostname, ed->ext.hostname) != 0)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_INCONSISTENT_EARLY_DATA_SNI);
    return 0;
  }
  if (ed->ext.alpn_selected == nullptr) return 1;
  PACKET list{}, proto{};
  bool found = false;
  if (s->ext.alpn != nullptr && packet_buf_init(&list, s->ext.alpn, s->ext.alpn_len) != 0) {
    while (!found && packet_get_length_prefixed_1(&list, &proto) != 0)
      found = packet_equal(&proto, ed->ext.alpn_selected, ed->ext.alpn_selected_len) != 0;
  }
  if (!found) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_INCONSISTENT_EARLY_DATA_ALPN);
    return 0;
  }
  return 1;
}

// The digest size of a usable PSK digest, or 0.
size_t digest_size(const EVP_MD *md) {
  const int n = md != nullptr ? EVP_MD_get_size(md) : 0;
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// The resumption ticket on offer: its digest, the digest size and the
// obfuscated age; false when it is not to be offered (unknown digest,
// another one than a HelloRetryRequest fixed, too old).
bool ticket_offer(SSL_CONNECTION *s, const EVP_MD *handmd, const EVP_MD **md, size_t *mdsize, uint32_t *age) {
  const SSL_SESSION *ss = s->session;
  *md = ssl_md(s->ssl.ctx, static_cast<int>(ss->cipher->algorithm2));
  if (*md == nullptr || (s->hello_retry_request == SSL_HRR_PENDING && *md != handmd)) return false;
  const KRVN_TIME now = krvn_time_now();
  uint64_t agesec = now > ss->time ? (now - ss->time) / UINT64_C(1000000000) : 0;
  // The ticket was issued a little before the session's time was taken.
  if (agesec > 0) agesec--;
  if (static_cast<uint64_t>(ss->ext.tick_lifetime_hint) < agesec) return false;
  const uint64_t agems = agesec * 1000;
  if (agems > UINT32_MAX) return false;
  *age = static_cast<uint32_t>(agems) + ss->ext.tick_age_add;
  *mdsize = digest_size(*md);
  return *mdsize != 0;
}

}  // namespace

extern "C" {

// The range is the one the ClientHello's suite list set.
EXT_RETURN tls_construct_ctos_supported_versions(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const int min_version = s->s3.tmp.min_ver, max_version = s->s3.tmp.max_ver;
  if (max_version < TLS1_3_VERSION) return EXTRET_NOT_SENT;
  if (!open_extension(pkt, TLSEXT_TYPE_supported_versions) || wpacket_start_sub_packet_len(pkt, 1) == 0)
    return WRITE_FAILED(s);
  for (int v = max_version; v >= min_version; --v)
    if (wpacket_put_bytes(pkt, static_cast<uint64_t>(v), 2) == 0) return WRITE_FAILED(s);
  if (wpacket_close(pkt) == 0 || wpacket_close(pkt) == 0) return WRITE_FAILED(s);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_ctos_key_share(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  uint16_t group = s->s3.group_id;
  if (group == 0) {
    const uint16_t *groups = nullptr;
    size_t n = 0;
    tls1_get_supported_groups(s, &groups, &n);
    for (size_t i = 0; i < n && group == 0; ++i)
      if (group_usable_for_tls13(s, groups[i])) group = groups[i];
  }
  if (group == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_SUITABLE_KEY_SHARE);
    return EXTRET_FAIL;
  }
  if (!open_extension(pkt, TLSEXT_TYPE_key_share) || wpacket_start_sub_packet_len(pkt, 2) == 0)
    return WRITE_FAILED(s);
  if (add_key_share(s, pkt, group) == 0) return EXTRET_FAIL;
  if (wpacket_close(pkt) == 0 || wpacket_close(pkt) == 0) return WRITE_FAILED(s);
  return EXTRET_SENT;
}

// The cookie is sent once: it is gone afterwards whatever happened.
EXT_RETURN tls_construct_ctos_cookie(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if (s->ext.tls13_cookie_len == 0) return EXTRET_NOT_SENT;
  const bool ok = open_extension(pkt, TLSEXT_TYPE_cookie) &&
                  wpacket_sub_memcpy(pkt, s->ext.tls13_cookie, s->ext.tls13_cookie_len, 2) != 0 &&
                  wpacket_close(pkt) != 0;
  KRVN_free(s->ext.tls13_cookie);
  s->ext.tls13_cookie = nullptr;
  s->ext.tls13_cookie_len = 0;
  return ok ? EXTRET_SENT : WRITE_FAILED(s);
}

EXT_RETURN tls_construct_ctos_psk_kex_modes(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  const bool no_dhe = (s->options & SSL_OP_ALLOW_NO_DHE_KEX) != 0;
  if (!open_extension(pkt, TLSEXT_TYPE_psk_kex_modes) || wpacket_start_sub_packet_len(pkt, 1) == 0 ||
      wpacket_put_bytes(pkt, kPskDheKe, 1) == 0 ||
      (no_dhe && wpacket_put_bytes(pkt, kPskKe, 1) == 0) || wpacket_close(pkt) == 0 ||
      wpacket_close(pkt) == 0)
    return WRITE_FAILED(s);
  s->ext.psk_kex_mode = TLSEXT_KEX_MODE_FLAG_KE_DHE | (no_dhe ? TLSEXT_KEX_MODE_FLAG_KE : 0);
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_ctos_early_data(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  char identity[kMaxIdentityLen + 1];
  const unsigned char *id = nullptr;
  size_t idlen = 0;
  SSL_SESSION *psk = nullptr;
  if (find_external_psk(s, identity, &id, &idlen, &psk) == 0) return EXTRET_FAIL;
  SSL_SESSION_free(s->psksession);
  s->psksession = psk;
  if (psk != nullptr) {
    KRVN_free(s->psksession_id);
    s->psksession_id_len = 0;
    s->psksession_id = static_cast<unsigned char *>(KRVN_memdup(id, idlen));
    if (s->psksession_id == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return EXTRET_FAIL;
    }
    s->psksession_id_len = idlen;
  }
  KORVANE_cleanse(identity, sizeof identity);

  if (s->early_data_state != SSL_EARLY_DATA_CONNECTING ||
      (s->session->ext.max_early_data == 0 && (psk == nullptr || psk->ext.max_early_data == 0))) {
    s->max_early_data = 0;
    return EXTRET_NOT_SENT;
  }
  const SSL_SESSION *ed = s->session->ext.max_early_data != 0 ? s->session : psk;
  s->max_early_data = ed->ext.max_early_data;
  if (early_data_consistent(s, ed) == 0) return EXTRET_FAIL;
  if (!open_extension(pkt, TLSEXT_TYPE_early_data) || wpacket_close(pkt) == 0) return WRITE_FAILED(s);
  // Rejected until the server's EncryptedExtensions says otherwise.
  s->early_data_status = KRVN_EARLY_DATA_REJECTED;
  s->ext.early_data_ok = 1;
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_ctos_padding(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  if ((s->options & SSL_OP_TLSEXT_PADDING) == 0) return EXTRET_NOT_SENT;
  size_t len = 0;
  if (wpacket_get_total_written(pkt, &len) == 0) return WRITE_FAILED(s);
  // A resumption ticket's pre_shared_key follows and counts too.
  const SSL_SESSION *ss = s->session;
  if (ss->ssl_version == TLS1_3_VERSION && ss->ext.ticklen != 0 && ss->cipher != nullptr) {
    const EVP_MD *md = ssl_md(s->ssl.ctx, static_cast<int>(ss->cipher->algorithm2));
    if (md != nullptr) {
      const int mdsize = EVP_MD_get_size(md);
      if (mdsize <= 0) return EXTRET_FAIL;
      len += kPskPreBinderOverhead + ss->ext.ticklen + static_cast<size_t>(mdsize);
    }
  }
  if (len >= kPadMin && len < kPadMax) {
    const size_t pad = len < kPadMax - 4 ? kPadMax - 4 - len : 1;
    unsigned char *bytes = nullptr;
    if (wpacket_put_bytes(pkt, TLSEXT_TYPE_padding, 2) == 0 || wpacket_sub_allocate_bytes(pkt, pad, &bytes, 2) == 0)
      return WRITE_FAILED(s);
    std::memset(bytes, 0, pad);
  }
  return EXTRET_SENT;
}

EXT_RETURN tls_construct_ctos_psk(SSL_CONNECTION *s, WPACKET *pkt, unsigned int, X509 *, size_t) {
  s->ext.tick_identity = 0;
  SSL_SESSION *ss = s->session;
  SSL_SESSION *psk = s->psksession;
  if (ss->ssl_version != TLS1_3_VERSION || (ss->ext.ticklen == 0 && psk == nullptr)) return EXTRET_NOT_SENT;
  // After a HelloRetryRequest both binders must use the chosen suite's hash.
  const EVP_MD *handmd = s->hello_retry_request == SSL_HRR_PENDING ? ssl_handshake_md(s) : nullptr;

  const EVP_MD *mdres = nullptr;
  size_t ressize = 0;
  uint32_t age = 0;
  bool offer_ticket = false;
  if (ss->ext.ticklen != 0) {
    if (ss->cipher == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return EXTRET_FAIL;
    }
    offer_ticket = ticket_offer(s, handmd, &mdres, &ressize, &age);
    if (offer_ticket) s->ext.tick_identity++;
  }
  const EVP_MD *mdpsk = nullptr;
  size_t psksize = 0;
  if (psk != nullptr) {
    // A session the application built without a suite has no digest.
    mdpsk = psk->cipher != nullptr ? ssl_md(s->ssl.ctx, static_cast<int>(psk->cipher->algorithm2)) : nullptr;
    psksize = digest_size(mdpsk);
    if (mdpsk == nullptr || (s->hello_retry_request == SSL_HRR_PENDING && mdpsk != handmd) || psksize == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_PSK);
      return EXTRET_FAIL;
    }
  }
  if (!offer_ticket && psk == nullptr) return EXTRET_NOT_SENT;

  if (!open_extension(pkt, TLSEXT_TYPE_psk) || wpacket_start_sub_packet_len(pkt, 2) == 0) return WRITE_FAILED(s);
  if (offer_ticket &&
      (wpacket_sub_memcpy(pkt, ss->ext.tick, ss->ext.ticklen, 2) == 0 || wpacket_put_bytes(pkt, age, 4) == 0))
    return WRITE_FAILED(s);
  if (psk != nullptr) {
    if (wpacket_sub_memcpy(pkt, s->psksession_id, s->psksession_id_len, 2) == 0 || wpacket_put_bytes(pkt, 0, 4) == 0)
      return WRITE_FAILED(s);
    s->ext.tick_identity++;
  }
  size_t binderoffset = 0, msglen = 0;
  unsigned char *resbinder = nullptr, *pskbinder = nullptr;
  if (wpacket_close(pkt) == 0 || wpacket_get_total_written(pkt, &binderoffset) == 0 ||
      wpacket_start_sub_packet_len(pkt, 2) == 0 ||
      (offer_ticket && wpacket_sub_allocate_bytes(pkt, ressize, &resbinder, 1) == 0) ||
      (psk != nullptr && wpacket_sub_allocate_bytes(pkt, psksize, &pskbinder, 1) == 0) || wpacket_close(pkt) == 0 ||
      wpacket_close(pkt) == 0 || wpacket_get_total_written(pkt, &msglen) == 0 || wpacket_fill_lengths(pkt) == 0)
    return WRITE_FAILED(s);
  if (resbinder != nullptr) std::memset(resbinder, 0, ressize);
  if (pskbinder != nullptr) std::memset(pskbinder, 0, psksize);
  // Every length up to the binders is final now: the binders cover them.
  const unsigned char *msgstart = wpacket_get_curr(pkt) - msglen;
  if (offer_ticket && tls_psk_do_binder(s, mdres, msgstart, binderoffset, nullptr, resbinder, ss, 1, 0) != 1)
    return EXTRET_FAIL;
  if (psk != nullptr && tls_psk_do_binder(s, mdpsk, msgstart, binderoffset, nullptr, pskbinder, psk, 1, 1) != 1)
    return EXTRET_FAIL;
  return EXTRET_SENT;
}

int tls_parse_stoc_supported_versions(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *, size_t) {
  uint32_t version = 0;
  if (packet_get_net_2(pkt, &version) == 0 || packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // The version decision itself is the version negotiation's.
  if (version != TLS1_3_VERSION) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_PROTOCOL_VERSION_NUMBER);
    return 0;
  }
  if ((context & EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST) != 0) return 1;
  s->version = static_cast<int>(version);
  if (ssl_set_record_protocol_version(s, s->version) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

namespace {

// A HelloRetryRequest names the group it wants: another one than was
// sent, and one this client would have chosen. The old key goes; the next
// ClientHello makes one for the new group.
int retry_key_share(SSL_CONNECTION *s, PACKET *pkt, uint16_t group) {
  if (packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  const uint16_t *groups = nullptr;
  size_t n = 0;
  tls1_get_supported_groups(s, &groups, &n);
  if (group == s->s3.group_id || !krvn::ssl::group_in_list(group, groups, n) || !group_usable_for_tls13(s, group)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
    return 0;
  }
  s->s3.group_id = group;
  EVP_PKEY_free(s->s3.tmp.pkey);
  s->s3.tmp.pkey = nullptr;
  return 1;
}

// A resumed session is shared with the cache and other connections: a
// different group goes into a copy.
int record_session_group(SSL_CONNECTION *s, uint16_t group) {
  if (s->hit == 0) {
    s->session->kex_group = group;
    return 1;
  }
  if (s->session->kex_group == group) return 1;
  SSL_SESSION *copy = ssl_session_dup(s->session, 0);
  if (copy == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_SSL_LIB);
    return 0;
  }
  SSL_SESSION_free(s->session);
  s->session = copy;
  copy->kex_group = group;
  return 1;
}

}  // namespace

int tls_parse_stoc_key_share(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *, size_t) {
  EVP_PKEY *ckey = s->s3.tmp.pkey;
  if (ckey == nullptr || s->s3.peer_tmp != nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  uint32_t group = 0;
  if (packet_get_net_2(pkt, &group) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  const auto id = static_cast<uint16_t>(group);
  if ((context & EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST) != 0) return retry_key_share(s, pkt, id);
  if (id != s->s3.group_id) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
    return 0;
  }
  if (record_session_group(s, id) == 0) return 0;
  const TLS_GROUP_INFO *info = tls1_group_id_lookup(s->ssl.ctx, id);
  if (info == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_SHARE);
    return 0;
  }
  PACKET share{};
  if (packet_as_length_prefixed_2(pkt, &share) == 0 || packet_remaining(&share) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  if (info->is_kem != 0) {
    if (ssl_decapsulate(s, ckey, packet_data(&share), packet_remaining(&share), 1) == 0) return 0;
  } else {
    OwnedPkey skey(EVP_PKEY_new());
    if (skey.get() == nullptr || EVP_PKEY_copy_parameters(skey.get(), ckey) <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_COPY_PARAMETERS_FAILED);
      return 0;
    }
    if (tls13_set_encoded_pub_key(skey.get(), packet_data(&share), packet_remaining(&share)) <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_ECPOINT);
      return 0;
    }
    if (ssl_derive(s, ckey, skey.get(), 1) == 0) return 0;
    s->s3.peer_tmp = skey.release();
  }
  s->s3.did_kex = 1;
  return 1;
}

int tls_parse_stoc_cookie(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  PACKET cookie{};
  if (packet_as_length_prefixed_2(pkt, &cookie) == 0 ||
      packet_memdup(&cookie, &s->ext.tls13_cookie, &s->ext.tls13_cookie_len) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  return 1;
}

int tls_parse_stoc_early_data(SSL_CONNECTION *s, PACKET *pkt, unsigned int context, X509 *, size_t) {
  if ((context & EXT_CTX_TLS1_3_NEW_SESSION_TICKET) != 0) {
    uint32_t max = 0;
    if (packet_get_net_4(pkt, &max) == 0 || packet_remaining(pkt) != 0) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_INVALID_MAX_EARLY_DATA);
      return 0;
    }
    s->session->ext.max_early_data = max;
    if ((s->s3.flags & TLS1_FLAGS_QUIC) != 0 && max != kQuicMaxEarlyData) {
      // Kept nonzero: 0 is how an absent value is stored, and a later check
      // must still see that a bad one was present.
      s->session->ext.max_early_data = 1;
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_MAX_EARLY_DATA);
      return 0;
    }
    return 1;
  }
  if (packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_EXTENSION);
    return 0;
  }
  if (s->ext.early_data_ok == 0 || s->hit == 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION);
    return 0;
  }
  s->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
  return 1;
}

int tls_parse_stoc_psk(SSL_CONNECTION *s, PACKET *pkt, unsigned int, X509 *, size_t) {
  uint32_t index = 0;
  if (packet_get_net_2(pkt, &index) == 0 || packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  if (index >= static_cast<uint32_t>(s->ext.tick_identity)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_PSK_IDENTITY);
    return 0;
  }
  // The ticket, when offered, is always the first identity.
  if (index == 0 && (s->psksession == nullptr || s->ext.tick_identity == 2)) {
    s->hit = 1;
    SSL_SESSION_free(s->psksession);
    s->psksession = nullptr;
    return 1;
  }
  if (s->psksession == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Early data already written with the external PSK put its early secret
  // in place; otherwise the external PSK's is taken now.
  const bool early_written_with_psk = (s->early_data_state == SSL_EARLY_DATA_WRITE_RETRY ||
                                       s->early_data_state == SSL_EARLY_DATA_FINISHED_WRITING) &&
                                      s->session->ext.max_early_data == 0 &&
                                      s->psksession->ext.max_early_data != 0;
  if (!early_written_with_psk) std::memcpy(s->early_secret, s->psksession->early_secret, sizeof s->early_secret);
  SSL_SESSION_free(s->session);
  s->session = s->psksession;
  s->psksession = nullptr;
  s->hit = 1;
  // Early data goes only with the first identity.
  if (index != 0) s->ext.early_data_ok = 0;
  return 1;
}

}  // extern "C"
