// The client's reading of the server's hello: a TLS 1.3 HelloRetryRequest
// (the ServerHello with RFC 8446's fixed random) or a ServerHello, with
// the version, resumption, suite and compression decisions and, for
// TLS 1.3, the switch to the handshake keys.
#include <cstring>

#include "include/internal/owned.h"
#include "include/korvane/objects.h"
#include "include/korvane/sslerr.h"
#include "runtime/runtime.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"

namespace {

using krvn::ssl::treat_as_tls13;
using OwnedExtensions = krvn::OwnedBytes<RAW_EXTENSION>;

// SHA-256 of "HelloRetryRequest" (RFC 8446, section 4.1.3).
constexpr unsigned char kHrrRandom[SSL3_RANDOM_SIZE] = {
    0xCF, 0x21, 0xAD, 0x74, 0xE5, 0x9A, 0x61, 0x11, 0xBE, 0x1D, 0x8C, 0x02, 0x1E, 0x65, 0xB8, 0x91,
    0xC2, 0xA2, 0x11, 0x16, 0x7A, 0xBB, 0x8C, 0x5E, 0x07, 0x9E, 0x09, 0xE2, 0xC8, 0xA8, 0x33, 0x9C};

constexpr size_t kCipherLen = 2;

// The fields of a ServerHello after its legacy version.
struct Hello {
  uint32_t legacy_version = 0;
  bool hrr = false;
  PACKET session_id{};
  const unsigned char *cipher = nullptr;
  uint32_t compression = 0;
  PACKET extensions{};
};

// The fatal routine at the caller's line, then false.
#define FATAL_FALSE(s, alert, reason) (KRVN_SSLFATAL((s), (alert), (reason)), false)

// Steps 1 to 5: the fields, with the HelloRetryRequest told by its random
// while TLS 1.3 is on offer.
bool parse_hello(SSL_CONNECTION *s, PACKET *pkt, Hello &h) {
  if (packet_get_net_2(pkt, &h.legacy_version) == 0) return FATAL_FALSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  h.hrr = s->version == TLS1_3_VERSION && h.legacy_version == TLS1_2_VERSION &&
          packet_remaining(pkt) >= SSL3_RANDOM_SIZE && std::memcmp(kHrrRandom, packet_data(pkt), SSL3_RANDOM_SIZE) == 0;
  if (h.hrr) {
    if (s->hello_retry_request != SSL_HRR_NONE) return FATAL_FALSE(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
    s->hello_retry_request = SSL_HRR_PENDING;
    if (ssl_set_record_protocol_version(s, TLS1_3_VERSION) == 0)
      return FATAL_FALSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    packet_forward(pkt, SSL3_RANDOM_SIZE);
  } else if (packet_copy_bytes(pkt, s->s3.server_random, SSL3_RANDOM_SIZE) == 0) {
    return FATAL_FALSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  }
  if (packet_get_length_prefixed_1(pkt, &h.session_id) == 0)
    return FATAL_FALSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  if (packet_remaining(&h.session_id) > SSL_MAX_SSL_SESSION_ID_LENGTH)
    return FATAL_FALSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_SSL3_SESSION_ID_TOO_LONG);
  if (packet_get_bytes(pkt, &h.cipher, kCipherLen) == 0 || packet_get_1(pkt, &h.compression) == 0)
    return FATAL_FALSE(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  // An old-style ServerHello may end here; a HelloRetryRequest may not.
  if (packet_remaining(pkt) == 0 && !h.hrr) {
    packet_null_init(&h.extensions);
  } else if (packet_as_length_prefixed_2(pkt, &h.extensions) == 0) {
    return FATAL_FALSE(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
  }
  return true;
}

bool same_bytes(const PACKET &p, const unsigned char *b, size_t len) {
  return packet_remaining(&p) == len && (len == 0 || std::memcmp(packet_data(&p), b, len) == 0);
}

// Step 10, TLS 1.2 and earlier: an application that keeps the master
// secret itself for ticket resumption gives it here. Its length is bounded
// by the session's buffer, which the key block is derived from.
bool run_session_secret_cb(SSL_CONNECTION *s, const Hello &h) {
  SSL_SESSION *ss = s->session;
  if (s->version <= SSL3_VERSION || s->session_secret_cb == nullptr || ss->ext.tick == nullptr) return true;
  const SSL_CIPHER *pref = nullptr;
  int len = static_cast<int>(sizeof ss->master_key);
  const int ok = krvn_call(s->session_secret_cb, s->user_ssl, static_cast<void *>(ss->master_key), &len,
                           static_cast<KORVANE_STACK_OF(SSL_CIPHER) *>(nullptr), &pref, s->session_secret_cb_arg);
  if (ok == 0 || len <= 0 || static_cast<size_t>(len) > sizeof ss->master_key)
    return FATAL_FALSE(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  ss->master_key_length = static_cast<size_t>(len);
  ss->cipher = pref != nullptr ? pref : ssl_get_cipher_by_char(s, h.cipher, 0);
  return true;
}

// Steps 10 and 11: whether the session is resumed, and the session the
// handshake goes on with.
bool decide_resumption(SSL_CONNECTION *s, const Hello &h, RAW_EXTENSION *exts) {
  s->hit = 0;
  const bool tls13 = treat_as_tls13(s);
  if (tls13) {
    // A record that holds more than the ServerHello holds data under keys
    // this client does not have yet.
    if (RECORD_LAYER_processed_read_pending(&s->rlayer) != 0)
      return FATAL_FALSE(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY);
    if (tls_parse_extension(s, TLSEXT_IDX_psk, EXT_CTX_TLS1_3_SERVER_HELLO, exts, nullptr, 0) == 0) return false;
  } else {
    if (!run_session_secret_cb(s, h)) return false;
    const size_t n = packet_remaining(&h.session_id);
    if (n != 0 && same_bytes(h.session_id, s->session->session_id, s->session->session_id_length)) s->hit = 1;
  }
  if (s->hit != 0) {
    if (s->sid_ctx_length != s->session->sid_ctx_length ||
        std::memcmp(s->session->sid_ctx, s->sid_ctx, s->sid_ctx_length) != 0)
      return FATAL_FALSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_ATTEMPT_TO_REUSE_SESSION_IN_DIFFERENT_CONTEXT);
    return true;
  }
  // The server did not take the session offered: a miss, and a new one.
  if (s->session->session_id_length > 0) {
    krvn::ssl::count_up(s->session_ctx->stats.sess_miss);
    if (ssl_get_new_session(s, 0) == 0) return false;
  }
  s->session->ssl_version = s->version;
  // In TLS 1.3 the id is only the echo of the client's own.
  if (!tls13) {
    const size_t n = packet_remaining(&h.session_id);
    s->session->session_id_length = n;
    if (n != 0) std::memcpy(s->session->session_id, packet_data(&h.session_id), n);
  }
  return true;
}

// Step 15: the compression method, which a resumption must repeat.
bool choose_compression(SSL_CONNECTION *s, uint32_t id) {
  if (s->hit != 0 && static_cast<int>(id) != s->session->compress_meth)
    return FATAL_FALSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_OLD_SESSION_COMPRESSION_ALGORITHM_NOT_RETURNED);
  SSL_COMP *comp = nullptr;
  if (id != 0) {
    if (ssl_allow_compression(s) == 0) return FATAL_FALSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_COMPRESSION_DISABLED);
    comp = ssl3_comp_find(s->ssl.ctx->comp_methods, static_cast<int>(id));
    if (comp == nullptr) return FATAL_FALSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_UNSUPPORTED_COMPRESSION_ALGORITHM);
  }
  s->s3.tmp.new_compression = comp;
  return true;
}

// Step 17: the rest of the server's flight is read with the handshake key.
// The write key waits while early data is still written with the early key
// or a middlebox-compatible ChangeCipherSpec is still to go.
bool install_handshake_keys(SSL_CONNECTION *s) {
  const SSL_ENC_METHOD *enc = krvn::ssl::method_of(s)->ssl3_enc;
  if (krvn_call(enc->setup_key_block, s) == 0 ||
      krvn_call(enc->change_cipher_state, s, static_cast<int>(SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_CLIENT_READ)) == 0)
    return false;
  if (s->early_data_state != SSL_EARLY_DATA_NONE || (s->options & SSL_OP_ENABLE_MIDDLEBOX_COMPAT) != 0) return true;
  return krvn_call(enc->change_cipher_state, s, static_cast<int>(SSL3_CC_HANDSHAKE | SSL3_CHANGE_CIPHER_CLIENT_WRITE)) !=
         0;
}

bool process_server_hello(SSL_CONNECTION *s, const Hello &h, OwnedExtensions &exts) {
  const unsigned int context = treat_as_tls13(s) ? EXT_CTX_TLS1_3_SERVER_HELLO : EXT_CTX_TLS1_2_SERVER_HELLO;
  if (tls_validate_all_contexts(s, context, exts.get()) == 0)
    return FATAL_FALSE(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_EXTENSION);
  if (!decide_resumption(s, h, exts.get())) return false;
  if (s->session->ssl_version != s->version)
    return FATAL_FALSE(s, SSL_AD_PROTOCOL_VERSION, SSL_R_SSL_SESSION_VERSION_MISMATCH);
  s->s3.tmp.min_ver = s->version;
  s->s3.tmp.max_ver = s->version;
  if (set_client_ciphersuite(s, h.cipher) == 0 || !choose_compression(s, h.compression)) return false;
  if (tls_parse_all_extensions(s, context, exts.get(), nullptr, 0, 1) == 0) return false;
  return !treat_as_tls13(s) || install_handshake_keys(s);
}

}  // namespace

extern "C" {

int tls_process_server_hello(SSL_CONNECTION *s, PACKET *pkt) {
  Hello h;
  if (!parse_hello(s, pkt, h)) return KRVN_PROCESS_ERROR;
  OwnedExtensions exts;
  if (!h.hrr) {
    if (tls_collect_extensions(s, &h.extensions, EXT_CTX_TLS1_2_SERVER_HELLO | EXT_CTX_TLS1_3_SERVER_HELLO, exts.out(),
                               nullptr, 1) == 0 ||
        ssl_choose_client_version(s, static_cast<int>(h.legacy_version), exts.get()) == 0)
      return KRVN_PROCESS_ERROR;
  }
  if (treat_as_tls13(s) || h.hrr) {
    if (h.compression != 0) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_COMPRESSION_ALGORITHM);
      return KRVN_PROCESS_ERROR;
    }
    if (!same_bytes(h.session_id, s->tmp_session_id, s->tmp_session_id_len)) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_SESSION_ID);
      return KRVN_PROCESS_ERROR;
    }
  }
  if (h.hrr) {
    // The suite is kept and held against the ServerHello that follows.
    if (set_client_ciphersuite(s, h.cipher) == 0) return KRVN_PROCESS_ERROR;
    PACKET ext = h.extensions;
    return tls_process_as_hello_retry_request(s, &ext);
  }
  return process_server_hello(s, h, exts) ? KRVN_PROCESS_CONTINUE_READING : KRVN_PROCESS_ERROR;
}

int tls_process_as_hello_retry_request(SSL_CONNECTION *s, PACKET *extpkt) {
  // Early data went out under the early key; what is written now (at
  // least an alert) must not.
  if (s->early_data_state == SSL_EARLY_DATA_FINISHED_WRITING &&
      ssl_set_new_record_layer(s, TLS_ANY_VERSION, KRVN_RECORD_DIRECTION_WRITE, KRVN_RL_LEVEL_NONE, nullptr, 0,
                               nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, NID_undef, nullptr, nullptr,
                               nullptr) == 0)
    return KRVN_PROCESS_ERROR;
  const KRVN_RECORD_METHOD *wm = s->rlayer.wrlmethod;
  if (wm != nullptr && wm->set_protocol_version != nullptr)
    krvn_call(wm->set_protocol_version, s->rlayer.wrl, static_cast<int>(TLS1_3_VERSION));
  {
    OwnedExtensions exts;
    if (tls_collect_extensions(s, extpkt, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, exts.out(), nullptr, 1) == 0 ||
        tls_parse_all_extensions(s, EXT_CTX_TLS1_3_HELLO_RETRY_REQUEST, exts.get(), nullptr, 0, 1) == 0)
      return KRVN_PROCESS_ERROR;
  }
  // Neither a cookie nor a new group: the next ClientHello would be the
  // same as the last.
  if (s->ext.tls13_cookie_len == 0 && s->s3.tmp.pkey != nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_NO_CHANGE_FOLLOWING_HRR);
    return KRVN_PROCESS_ERROR;
  }
  // The transcript restarts from the hash of the first ClientHello; the
  // message reader left this message out, so it follows that hash here.
  if (create_synthetic_message_hash(s, nullptr, 0, nullptr, 0) == 0 ||
      ssl3_finish_mac(s, reinterpret_cast<const unsigned char *>(s->init_buf->data),
                      s->init_num + SSL3_HM_HEADER_LENGTH) == 0)
    return KRVN_PROCESS_ERROR;
  return KRVN_PROCESS_FINISHED_READING;
}

int set_client_ciphersuite(SSL_CONNECTION *s, const unsigned char *cipherchars) {
  const SSL_CIPHER *c = ssl_get_cipher_by_char(s, cipherchars, 0);
  if (c == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_UNKNOWN_CIPHER_RETURNED);
    return 0;
  }
  KORVANE_STACK_OF(SSL_CIPHER) *offered = ssl_get_ciphers_by_id(s);
  const bool tls13 = treat_as_tls13(s);
  // After a HelloRetryRequest the ServerHello must repeat its suite.
  if (ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_CHECK, 1) != 0 || offered == nullptr ||
      sk_SSL_CIPHER_find(offered, c) < 0 ||
      (tls13 && s->s3.tmp.new_cipher != nullptr && s->s3.tmp.new_cipher->id != c->id)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CIPHER_RETURNED);
    return 0;
  }
  SSL_SESSION *ss = s->session;
  if (ss->cipher != nullptr) ss->cipher_id = ss->cipher->id;
  if (s->hit != 0 && ss->cipher_id != c->id) {
    if (!tls13) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_OLD_SESSION_CIPHER_NOT_RETURNED);
      return 0;
    }
    // TLS 1.3 resumes under another suite only with the same hash.
    if (ss->cipher == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    const EVP_MD *md = ssl_md(s->ssl.ctx, static_cast<int>(c->algorithm2));
    if (md == nullptr || md != ssl_md(s->ssl.ctx, static_cast<int>(ss->cipher->algorithm2))) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_CIPHERSUITE_DIGEST_HAS_CHANGED);
      return 0;
    }
  }
  s->s3.tmp.new_cipher = c;
  return 1;
}

}  // extern "C"
