// The final callbacks of the extension table: after a message's
// extensions are parsed, the decisions that depend on several of them or
// on one being absent. Each runs whether or not its extension came.
#include "include/korvane/crypto_str.h"
#include "runtime/runtime.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_srvr.h"
#include "ssl/t1_groups.h"

namespace {

using krvn::ssl::treat_as_tls13;

constexpr uint8_t kMaxFragmentUnspecified = 255;

// The server's answer to a resumed client that asked for no ticket after
// all: the session keeps no ticket and gets an id of its own instead.
int drop_session_ticket(SSL_CONNECTION *s) {
  // final_server_name comes here for a session that is not resumed, after the servername callback
  // turned tickets off. The session itself stays in use, so the freed ticket's pointer and length
  // are cleared along with its lifetime and age values.
  SSL_SESSION *ss = s->session;
  if (ss == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  KRVN_free(ss->ext.tick);
  ss->ext.tick = nullptr;
  ss->ext.ticklen = 0;
  ss->ext.tick_lifetime_hint = 0;
  ss->ext.tick_age_add = 0;
  if (!ssl_generate_session_id(s, ss)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

// The first group of the server's own list that the client supports and
// that TLS 1.3 and the security level allow: what a HelloRetryRequest
// asks for. 0 when there is none.
uint16_t group_to_ask_for(SSL_CONNECTION *s) {
  const uint16_t *own = nullptr;
  size_t own_len = 0;
  tls1_get_supported_groups(s, &own, &own_len);
  for (size_t i = 0; i < own_len; i++) {
    const uint16_t group = own[i];
    // The order of the server's list decides, not the client's. With own groups 29 and 23 and a
    // client that supports 23 and 24, group 29 fails the first test and 23 is returned if the
    // other two tests pass.
    if (check_in_list(s, group, s->ext.peer_supportedgroups, s->ext.peer_supportedgroups_len, 1) &&
        tls_group_allowed(s, group, SSL_SECOP_CURVE_SUPPORTED) &&
        tls_valid_group(s, group, TLS1_3_VERSION, TLS1_3_VERSION, 0, nullptr))
      return group;
  }
  return 0;
}

int client_final_key_share(SSL_CONNECTION *s, int sent) {
  if (sent) return 1;
  // Without a key share the handshake can go on only as a PSK-only resumption, so that mode must
  // be enabled and a session actually resumed. The two failures send different alerts.
  if ((s->ext.psk_kex_mode & TLSEXT_KEX_MODE_FLAG_KE) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_NO_SUITABLE_KEY_SHARE);
    return 0;
  }
  if (!s->hit) {
    KRVN_SSLFATAL(s, SSL_AD_MISSING_EXTENSION, SSL_R_NO_SUITABLE_KEY_SHARE);
    return 0;
  }
  // No share means no Diffie-Hellman secret, so the handshake secret is generated with a null
  // input of length 0.
  if (!tls13_generate_handshake_secret(s, nullptr, 0)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int final_renegotiate(SSL_CONNECTION *s, unsigned int, int sent) {
  // A server insists on the extension only when renegotiating, while a client insists on it in the
  // first handshake too, unless SSL_OP_LEGACY_SERVER_CONNECT or the unsafe option is set.
  const bool unsafe_allowed = (s->options & SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION) != 0;
  const bool refused = s->server ? s->renegotiate && !sent && !unsafe_allowed
                                 : !sent && !unsafe_allowed && (s->options & SSL_OP_LEGACY_SERVER_CONNECT) == 0;
  if (refused) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNSAFE_LEGACY_RENEGOTIATION_DISABLED);
    return 0;
  }
  return 1;
}

int final_server_name(SSL_CONNECTION *s, unsigned int, int sent) {
  SSL_CTX *const sctx = s->ssl.ctx;
  // Taken before the callback runs, because the callback may change the options; the comparison
  // further down shows whether it was the one to disable tickets.
  const bool tickets_were_allowed = (s->options & SSL_OP_NO_TICKET) == 0;
  int alert = SSL_AD_UNRECOGNIZED_NAME;
  int ret = SSL_TLSEXT_ERR_NOACK;
  if (sctx->ext.servername_cb != nullptr)
    ret = krvn_call(sctx->ext.servername_cb, s->user_ssl, &alert, sctx->ext.servername_arg);
  else if (s->session_ctx->ext.servername_cb != nullptr)
    ret = krvn_call(s->session_ctx->ext.servername_cb, s->user_ssl, &alert, s->session_ctx->ext.servername_arg);

  // The name enters the session only once the callback has accepted it, and a resumed session
  // keeps the name it has. Clearing the pointer before duplicating leaves no dangling one if the
  // allocation fails or there is no name.
  if (s->server && sent && ret == SSL_TLSEXT_ERR_OK && !s->hit) {
    KRVN_free(s->session->ext.hostname);
    s->session->ext.hostname = nullptr;
    if (s->ext.hostname != nullptr && (s->session->ext.hostname = KRVN_strdup(s->ext.hostname)) == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  }
  // The callback may have moved the connection to another context: the
  // accept that the session context counted belongs to that one.
  if (krvn::ssl::first_handshake(s) && sctx != s->session_ctx && s->hello_retry_request == SSL_HRR_NONE) {
    krvn::ssl::count_up(sctx->stats.sess_accept);
    __atomic_sub_fetch(&s->session_ctx->stats.sess_accept, 1, __ATOMIC_RELAXED);
  }
  if (ret == SSL_TLSEXT_ERR_OK && s->ticket_expected && tickets_were_allowed &&
      (s->options & SSL_OP_NO_TICKET) != 0) {
    s->ticket_expected = 0;
    // A resumed session is left as it is; just the promise of a new ticket is withdrawn.
    if (!s->hit && !drop_session_ticket(s)) return 0;
  }
  switch (ret) {
    case SSL_TLSEXT_ERR_ALERT_FATAL:
      KRVN_SSLFATAL(s, alert, SSL_R_CALLBACK_FAILED);
      return 0;
    case SSL_TLSEXT_ERR_ALERT_WARNING:
      // TLS 1.3 has no warning alerts, so there the handshake simply goes on with the name
      // unacknowledged.
      if (!treat_as_tls13(s)) ssl3_send_alert(s, SSL3_AL_WARNING, alert);
      s->ext.servername_done = 0;
      return 1;
    case SSL_TLSEXT_ERR_NOACK:
      s->ext.servername_done = 0;
      return 1;
    default:
      return 1;
  }
}

int final_maxfragmentlen(SSL_CONNECTION *s, unsigned int, int) {
  if (s->session == nullptr) return 1;
  // A reference into the session, so replacing the unspecified value below is remembered there.
  uint8_t &mode = s->session->ext.max_fragment_len_mode;
  if (mode == kMaxFragmentUnspecified) mode = TLSEXT_max_fragment_length_DISABLED;
  // Codes 1 to 4 stand for 512, 1024, 2048 and 4096 bytes, computed as 512 shifted left by the
  // code less one: code 3 gives 512 << 2, or 2048. The range check also keeps code 0 from
  // producing a negative shift.
  if (mode < TLSEXT_max_fragment_length_512 || mode > TLSEXT_max_fragment_length_4096) return 1;
  RECORD_LAYER &rl = s->rlayer;
  if (rl.rrlmethod != nullptr && rl.rrlmethod->set_max_frag_len != nullptr)
    krvn_call(rl.rrlmethod->set_max_frag_len, rl.rrl, static_cast<size_t>(512u << (mode - 1)));
  if (rl.wrlmethod != nullptr && rl.wrlmethod->set_max_frag_len != nullptr)
    krvn_call(rl.wrlmethod->set_max_frag_len, rl.wrl, static_cast<size_t>(ssl_get_max_send_fragment(s)));
  return 1;
}

int final_ec_pt_formats(SSL_CONNECTION *s, unsigned int, int) {
  if (s->server || s->ext.ecpointformats == nullptr || s->ext.ecpointformats_len == 0 ||
      s->ext.peer_ecpointformats == nullptr || s->ext.peer_ecpointformats_len == 0)
    return 1;
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  // Point formats matter only to elliptic-curve key exchange or authentication, so with other
  // ciphers the server's list isn't examined.
  if (c == nullptr || ((c->algorithm_mkey & SSL_kECDHE) == 0 && (c->algorithm_auth & SSL_aECDSA) == 0)) return 1;
  // Format 0 is the uncompressed point, which a list of formats has to include.
  for (size_t i = 0; i < s->ext.peer_ecpointformats_len; i++)
    if (s->ext.peer_ecpointformats[i] == 0) return 1;
  KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_TLS_INVALID_ECPOINTFORMAT_LIST);
  return 0;
}

int final_alpn(SSL_CONNECTION *s, unsigned int, int sent) {
  // The resumed session had a protocol but the server chose none now. Clearing early_data_ok makes
  // final_early_data refuse a server that accepts early data all the same.
  if (!s->server && !sent && s->session != nullptr && s->session->ext.alpn_selected != nullptr) s->ext.early_data_ok = 0;
  // Early data is accepted only under the protocol it was sent for, so
  // the choice comes before final_early_data.
  if (!s->server || !treat_as_tls13(s)) return 1;
  return tls_handle_alpn(s);
}

int final_ems(SSL_CONNECTION *s, unsigned int, int) {
  const bool received = (s->s3.flags & TLS1_FLAGS_RECEIVED_EXTMS) != 0;
  // Once the extension has been required on this connection, a later handshake may not leave it
  // out.
  const bool dropped = !received && (s->s3.flags & TLS1_FLAGS_REQUIRED_EXTMS) != 0;
  // A client also checks a resumed session against its stored flag, in both directions: gaining
  // the extension is as wrong as losing it.
  const bool differs = !s->server && s->hit && received != ((s->session->flags & SSL_SESS_FLAG_EXTMS) != 0);
  if (dropped || differs) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_INCONSISTENT_EXTMS);
    return 0;
  }
  return 1;
}

int final_sig_algs(SSL_CONNECTION *s, unsigned int, int sent) {
  // A resumed TLS 1.3 handshake authenticates through the PSK and needs no certificate signature,
  // hence the exception.
  if (!sent && treat_as_tls13(s) && !s->hit) {
    KRVN_SSLFATAL(s, SSL_AD_MISSING_EXTENSION, SSL_R_MISSING_SIGALGS_EXTENSION);
    return 0;
  }
  return 1;
}

int final_supported_versions(SSL_CONNECTION *s, unsigned int context, int sent) {
  if (context == EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST && !sent) {
    KRVN_SSLFATAL(s, SSL_AD_MISSING_EXTENSION, SSL_R_MISSING_SUPPORTED_VERSIONS_EXTENSION);
    return 0;
  }
  return 1;
}

int final_key_share(SSL_CONNECTION *s, unsigned int context, int sent) {
  if (!treat_as_tls13(s) || (context & EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST) != 0) return 1;
  if (!s->server) return client_final_key_share(s, sent);
  if (s->s3.peer_tmp == nullptr) {
    // A retry is asked for once at most, and only if the client sent the extension, since a
    // missing one is not a wrong choice of group. A resumption must also permit a key exchange
    // alongside the PSK.
    if (s->hello_retry_request == SSL_HRR_NONE && sent &&
        (!s->hit || (s->ext.psk_kex_mode & TLSEXT_KEX_MODE_FLAG_KE_DHE) != 0)) {
      const uint16_t group = group_to_ask_for(s);
      if (group != 0) {
        s->s3.group_id = group;
        s->hello_retry_request = SSL_HRR_PENDING;
        return 1;
      }
    }
    // With no group to ask for, a PSK-only resumption is the one way left; it falls through to the
    // cookie check.
    if (!s->hit || (s->ext.psk_kex_mode & TLSEXT_KEX_MODE_FLAG_KE) == 0) {
      KRVN_SSLFATAL(s, sent ? SSL_AD_HANDSHAKE_FAILURE : SSL_AD_MISSING_EXTENSION, SSL_R_NO_SUITABLE_KEY_SHARE);
      return 0;
    }
  }
  // A stateless server answers the first ClientHello with a cookie, even
  // when its key share would do.
  if ((s->s3.flags & TLS1_FLAGS_STATELESS) != 0 && !s->cookieok) {
    // If a retry was already sent, a cookie should have come back with the second ClientHello, so
    // its absence ends the handshake instead of causing another retry.
    if (s->hello_retry_request == SSL_HRR_NONE) {
      s->hello_retry_request = SSL_HRR_PENDING;
      return 1;
    }
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Finishing the retry has to wait until the extensions are parsed: tls_psk_do_binder adds the
  // earlier messages to its hash only while the state is SSL_HRR_PENDING.
  if (s->hello_retry_request == SSL_HRR_PENDING) s->hello_retry_request = SSL_HRR_COMPLETE;
  return 1;
}

int final_early_data(SSL_CONNECTION *s, unsigned int context, int sent) {
  if (!sent) return 1;
  if (!s->server) {
    if ((context & EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS) != 0 && !s->ext.early_data_ok) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EARLY_DATA);
      return 0;
    }
    return 1;
  }
  // The application's callback stands last, so it is consulted only when everything else permits
  // early data. Rejection isn't an error: the handshake continues without it.
  if (s->max_early_data == 0 || !s->hit || s->early_data_state != SSL_EARLY_DATA_ACCEPTING || !s->ext.early_data_ok ||
      s->hello_retry_request != SSL_HRR_NONE ||
      (s->allow_early_data_cb != nullptr &&
       !krvn_call(s->allow_early_data_cb, s->user_ssl, s->allow_early_data_cb_data))) {
    s->early_data_status = KRVN_EARLY_DATA_REJECTED;
    return 1;
  }
  s->early_data_status = KRVN_EARLY_DATA_ACCEPTED;
  // The early read keys are installed at once, because the client's early data follows directly
  // behind its ClientHello.
  return tls13_change_cipher_state(s, SSL3_CC_EARLY | SSL3_CHANGE_CIPHER_SERVER_READ) ? 1 : 0;
}

int final_psk(SSL_CONNECTION *s, unsigned int context, int sent) {
  // TLS 1.3 requires a client that offers a PSK to say which key exchange modes it may be used
  // with. The check belongs here because it needs both extensions, whatever order they came in.
  if (s->server && sent && (context & EXT_CTX_CLIENT_HELLO) != 0 && s->clienthello != nullptr &&
      !s->clienthello->pre_proc_exts[TLSEXT_IDX_psk_kex_modes].present) {
    KRVN_SSLFATAL(s, SSL_AD_MISSING_EXTENSION, SSL_R_MISSING_PSK_KEX_MODES_EXTENSION);
    return 0;
  }
  return 1;
}

}  // extern "C"
