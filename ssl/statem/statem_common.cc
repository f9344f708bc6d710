// The messages both roles exchange at a change of keys: ChangeCipherSpec,
// Finished and KeyUpdate. Finished also records both sides' values, which
// tell later code whether the first handshake is complete and what the
// renegotiation_info extension carries.
#include <cstring>

#include "include/korvane/crypto.h"
#include "ssl/d1_local.h"
#include "ssl/record/record.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;

constexpr int kDtlsBadVersion = 0x0100;
// The ChangeCipherSpec byte, and the sequence number the pre-standard DTLS
// form adds.
constexpr uint64_t kCcsByte = 1;
constexpr size_t kDtlsBadVersionCcsExtra = 2;
constexpr size_t kMaxFinished = 64;
constexpr uint32_t kKeyUpdateNotRequested = 0;
constexpr uint32_t kKeyUpdateRequested = 1;
constexpr int kKeyUpdateNone = -1;

bool is_dtls(const SSL_CONNECTION *s) { return krvn::ssl::method_is_dtls(method_of(s)); }

int change_cipher_state(SSL_CONNECTION *s, int which) {
  return krvn_call(method_of(s)->ssl3_enc->change_cipher_state, s, which);
}

// The read layer's optional switches, where it has them.
void tell_read_layer_plain_alerts(SSL_CONNECTION *s, int allow) {
  const KRVN_RECORD_METHOD *m = s->rlayer.rrlmethod;
  if (m != nullptr && m->set_plain_alerts != nullptr) krvn_call(m->set_plain_alerts, s->rlayer.rrl, allow);
}
void tell_read_layer_first_handshake(SSL_CONNECTION *s, int first) {
  const KRVN_RECORD_METHOD *m = s->rlayer.rrlmethod;
  if (m != nullptr && m->set_first_handshake != nullptr) krvn_call(m->set_first_handshake, s->rlayer.rrl, first);
}

// Keeps a Finished value as the previous one of its sender.
bool keep_previous_finished(SSL_CONNECTION *s, bool sender_is_server, const unsigned char *md, size_t len) {
  if (len > kMaxFinished) return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), false;
  unsigned char *to = sender_is_server ? s->s3.previous_server_finished : s->s3.previous_client_finished;
  memcpy(to, md, len);
  (sender_is_server ? s->s3.previous_server_finished_len : s->s3.previous_client_finished_len) = len;
  return true;
}

// A TLS 1.3 client's switch to application keys once the server's
// Finished is good, and the end of its reading of the server's flight.
bool client13_after_server_finished(SSL_CONNECTION *s) {
  const SSL_ENC_METHOD *enc = method_of(s)->ssl3_enc;
  size_t dummy = 0;
  if (krvn_call(enc->generate_master_secret, s, s->master_secret, s->handshake_secret, static_cast<size_t>(0),
                &dummy) == 0)
    return false;
  if (change_cipher_state(s, SSL3_CC_APPLICATION | SSL3_CHANGE_CIPHER_CLIENT_READ) == 0) return false;
  return tls_process_initial_server_flight(s) != 0;
}

}  // namespace

extern "C" {

int tls_construct_change_cipher_spec(SSL_CONNECTION *s, WPACKET *pkt) {
  if (wpacket_put_bytes(pkt, kCcsByte, 1) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_CONSTRUCT_ERROR;
  return KRVN_CONSTRUCT_SUCCESS;
}

int tls_process_change_cipher_spec(SSL_CONNECTION *s, PACKET *pkt) {
  const size_t remain = packet_remaining(pkt);
  // The record layer has taken the one-byte body; the pre-standard DTLS
  // form also carries a message sequence number.
  const bool dtls = is_dtls(s);
  const bool bad =
      dtls ? !(remain == 0 || (s->version == kDtlsBadVersion && remain == kDtlsBadVersionCcsExtra)) : remain != 0;
  if (bad) return KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_CHANGE_CIPHER_SPEC), KRVN_PROCESS_ERROR;
  if (s->s3.tmp.new_cipher == nullptr)
    return KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_CCS_RECEIVED_EARLY), KRVN_PROCESS_ERROR;
  s->s3.change_cipher_spec = 1;
  if (ssl3_do_change_cipher_spec(s) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_PROCESS_ERROR;
  if (dtls && s->version == kDtlsBadVersion) s->d1->handshake_read_seq++;
  return KRVN_PROCESS_CONTINUE_READING;
}

int tls_construct_finished(SSL_CONNECTION *s, WPACKET *pkt) {
  const bool server = s->server != 0;
  if (!server && s->post_handshake_auth != SSL_PHA_REQUESTED) s->statem.cleanuphand = 1;
  // A client that sent a middlebox ChangeCipherSpec or early data still
  // writes with the keys of before: its Finished is the first handshake-key
  // record, unless its Certificate already was.
  if (!server && treat_as_tls13(s) && s->s3.tmp.cert_req == 0 &&
      (s->early_data_state != SSL_EARLY_DATA_NONE || (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0) &&
      change_cipher_state(s, SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_CLIENT_WRITE) == 0)
    return KRVN_CONSTRUCT_ERROR;
  const SSL_ENC_METHOD *enc = method_of(s)->ssl3_enc;
  const char *label = server ? enc->server_finished_label : enc->client_finished_label;
  const size_t label_len = server ? enc->server_finished_label_len : enc->client_finished_label_len;
  const size_t len = krvn_call(enc->final_finish_mac, s, label, label_len, s->s3.tmp.finish_md);
  if (len == 0) return KRVN_CONSTRUCT_ERROR;
  s->s3.tmp.finish_md_len = len;
  if (wpacket_memcpy(pkt, s->s3.tmp.finish_md, len) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_CONSTRUCT_ERROR;
  if (!treat_as_tls13(s) &&
      ssl_log_secret(s, "CLIENT_RANDOM", s->session->master_key, s->session->master_key_length) == 0)
    return KRVN_CONSTRUCT_ERROR;
  return keep_previous_finished(s, server, s->s3.tmp.finish_md, len) ? KRVN_CONSTRUCT_SUCCESS : KRVN_CONSTRUCT_ERROR;
}

int tls_process_finished(SSL_CONNECTION *s, PACKET *pkt) {
  const bool server = s->server != 0;
  const bool tls13 = treat_as_tls13(s);
  const bool was_first = s->s3.tmp.finish_md_len == 0 || s->s3.tmp.peer_finish_md_len == 0;
  if (server) {
    tell_read_layer_plain_alerts(s, 0);
    if (s->post_handshake_auth != SSL_PHA_REQUESTED) {
      s->statem.cleanuphand = 1;
      if (tls13 && tls13_save_handshake_digest_for_pha(s) == 0) return KRVN_PROCESS_ERROR;
    }
  }
  // Keys change after a TLS 1.3 Finished: nothing else may share its
  // record.
  if (tls13 && RECORD_LAYER_processed_read_pending(&s->rlayer) != 0)
    return KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY), KRVN_PROCESS_ERROR;
  if (!tls13) {
    if (s->s3.change_cipher_spec == 0)
      return KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_GOT_A_FIN_BEFORE_A_CCS), KRVN_PROCESS_ERROR;
    s->s3.change_cipher_spec = 0;
  }
  const size_t md_len = s->s3.tmp.peer_finish_md_len;
  if (packet_remaining(pkt) != md_len)
    return KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_DIGEST_LENGTH), KRVN_PROCESS_ERROR;
  if (CRYPTO_memcmp(packet_data(pkt), s->s3.tmp.peer_finish_md, md_len) != 0)
    return KRVN_SSLFATAL(s, SSL_AD_DECRYPT_ERROR, SSL_R_DIGEST_CHECK_FAILED), KRVN_PROCESS_ERROR;
  if (!keep_previous_finished(s, !server, s->s3.tmp.peer_finish_md, md_len)) return KRVN_PROCESS_ERROR;
  if (tls13) {
    if (server) {
      if (s->post_handshake_auth != SSL_PHA_REQUESTED &&
          change_cipher_state(s, SSL3_CC_APPLICATION | SSL3_CHANGE_CIPHER_SERVER_READ) == 0)
        return KRVN_PROCESS_ERROR;
    } else if (!client13_after_server_finished(s)) {
      return KRVN_PROCESS_ERROR;
    }
  }
  if (was_first && s->s3.tmp.finish_md_len != 0 && s->s3.tmp.peer_finish_md_len != 0)
    tell_read_layer_first_handshake(s, 0);
  return KRVN_PROCESS_FINISHED_READING;
}

int tls_construct_key_update(SSL_CONNECTION *s, WPACKET *pkt) {
  if (wpacket_put_bytes(pkt, static_cast<uint64_t>(s->key_update), 1) == 0)
    return KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR), KRVN_CONSTRUCT_ERROR;
  s->key_update = kKeyUpdateNone;
  return KRVN_CONSTRUCT_SUCCESS;
}

int tls_process_key_update(SSL_CONNECTION *s, PACKET *pkt) {
  // The read keys change after this message: nothing else may share its
  // record.
  if (RECORD_LAYER_processed_read_pending(&s->rlayer) != 0)
    return KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY), KRVN_PROCESS_ERROR;
  uint32_t updatetype = 0;
  if (packet_get_1(pkt, &updatetype) == 0 || packet_remaining(pkt) != 0)
    return KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_KEY_UPDATE), KRVN_PROCESS_ERROR;
  if (updatetype != kKeyUpdateNotRequested && updatetype != kKeyUpdateRequested)
    return KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_KEY_UPDATE), KRVN_PROCESS_ERROR;
  // An update asked of us is answered by one that asks nothing back.
  if (updatetype == kKeyUpdateRequested) s->key_update = static_cast<int>(kKeyUpdateNotRequested);
  if (tls13_update_key(s, 0) == 0) return KRVN_PROCESS_ERROR;
  return KRVN_PROCESS_FINISHED_READING;
}

}  // extern "C"
