// A received ClientHello, taken apart into its record (SSLv2-format hellos
// included) without deciding anything, so that the client-hello callback
// sees it as it came; then the first stage of deciding on it: version,
// cipher list and signalling suites, session, compression and extensions.
#include <cstring>

#include "include/korvane/x509.h"
#include "runtime/runtime.h"
#include "ssl/record/record.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/srvr_client_hello.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr.h"

namespace {

// Takes one ClientHello through two calls that share s->clienthello. tls_process_client_hello
// allocates that record, fills it from the packet and gathers the raw extensions;
// tls_early_post_process_client_hello then runs the application's callback and passes the record
// to decide_on_hello, which writes its choices into the connection and its session. The second
// call relies on the first having succeeded, and may be repeated for the same hello while the
// callback asks to wait. The record is freed on each failure after its allocation and once the
// decision is made.
constexpr unsigned int kSslv2ClientHello = 1;
constexpr unsigned int kSslv2Version = 0x0002;
constexpr unsigned int kSslv3Major = 0x03;
// Signalling suites are compared by full cipher id, which is 0x03000000 plus the two bytes on the
// wire: 0x00FF gives 0x030000FF and 0x5600 gives 0x03005600.
constexpr uint32_t kRenegotiationScsv = 0x030000FF;
constexpr uint32_t kFallbackScsv = 0x03005600;

bool is_tls13(const SSL_CONNECTION *s) { return krvn::ssl::treat_as_tls13(s); }

bool is_dtls(const SSL_CONNECTION *s) { return krvn::ssl::is_dtls_connection(s); }

// Clears the pointer as well, so a repeated call does nothing and the next hello starts without a
// stale record.
void free_hello(SSL_CONNECTION *s) {
  CLIENTHELLO_MSG *h = s->clienthello;
  if (h == nullptr) return;
  KRVN_free(h->pre_proc_exts);
  KRVN_free(h);
  s->clienthello = nullptr;
}

int decode_error(SSL_CONNECTION *s, int reason) {
  KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, reason);
  return 0;
}

// The SSLv2 form: three lengths, then cipher specs, session id and
// challenge; the challenge's first 32 bytes end the random.
int parse_v2_body(SSL_CONNECTION *s, PACKET *pkt, CLIENTHELLO_MSG *h) {
  uint32_t ciphersuite_len = 0;
  uint32_t session_id_len = 0;
  uint32_t challenge_len = 0;
  if (packet_get_net_2(pkt, &ciphersuite_len) == 0 || packet_get_net_2(pkt, &session_id_len) == 0 ||
      packet_get_net_2(pkt, &challenge_len) == 0)
    return decode_error(s, SSL_R_RECORD_LENGTH_MISMATCH);
  if (session_id_len > SSL_MAX_SSL_SESSION_ID_LENGTH) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  PACKET session_id;
  PACKET challenge;
  // The three parts must fill the message exactly. Lengths of 6, 0 and 16 need 22 bytes after the
  // length fields; one more or one fewer is a decode error.
  if (packet_get_sub_packet(pkt, &h->ciphersuites, ciphersuite_len) == 0 ||
      packet_get_sub_packet(pkt, &session_id, session_id_len) == 0 ||
      packet_get_sub_packet(pkt, &challenge, challenge_len) == 0 || packet_remaining(pkt) != 0)
    return decode_error(s, SSL_R_RECORD_LENGTH_MISMATCH);
  h->session_id_len = session_id_len;
  if (packet_copy_bytes(&session_id, h->session_id, session_id_len) == 0)
    return decode_error(s, SSL_R_RECORD_LENGTH_MISMATCH);
  // Right-aligns the challenge in the 32-byte random. With 16 bytes, take is 16 and they land at
  // offset 16 behind 16 zero bytes; with 40 bytes, take is 32 and the copy starts at offset 0.
  const size_t take = challenge_len < SSL3_RANDOM_SIZE ? challenge_len : SSL3_RANDOM_SIZE;
  memset(h->random, 0, sizeof h->random);
  if (packet_copy_bytes(&challenge, h->random + SSL3_RANDOM_SIZE - take, take) == 0)
    return decode_error(s, SSL_R_RECORD_LENGTH_MISMATCH);
  // This form has no compression field, so a list holding just the null method is filled in.
  // Without it check_compression_list would refuse the hello.
  h->compressions_len = 1;
  h->compressions[0] = 0;
  packet_null_init(&h->extensions);
  return 1;
}

// 1 parsed, 0 fatal, -1 a DTLS hello without the cookie this server
// requires: dropped, answered by a HelloVerifyRequest.
int parse_body(SSL_CONNECTION *s, PACKET *pkt, CLIENTHELLO_MSG *h) {
  PACKET session_id;
  PACKET compression;
  if (packet_copy_bytes(pkt, h->random, SSL3_RANDOM_SIZE) == 0 ||
      packet_get_length_prefixed_1(pkt, &session_id) == 0 ||
      packet_copy_all(&session_id, h->session_id, SSL_MAX_SSL_SESSION_ID_LENGTH, &h->session_id_len) == 0)
    return decode_error(s, SSL_R_LENGTH_MISMATCH);
  if (is_dtls(s)) {
    PACKET cookie;
    if (packet_get_length_prefixed_1(pkt, &cookie) == 0 ||
        packet_copy_all(&cookie, h->dtls_cookie, sizeof h->dtls_cookie, &h->dtls_cookie_len) == 0)
      return decode_error(s, SSL_R_LENGTH_MISMATCH);
    // Leaves before the cipher suites are read. The caller frees the record and reports the
    // message as finished, not as an error.
    if ((s->options & SSL_OP_COOKIE_EXCHANGE) != 0 && h->dtls_cookie_len == 0) return -1;
  }
  if (packet_get_length_prefixed_2(pkt, &h->ciphersuites) == 0 || packet_get_length_prefixed_1(pkt, &compression) == 0)
    return decode_error(s, SSL_R_LENGTH_MISMATCH);
  // A hello may end after the compression methods, which counts as having no extensions. If
  // anything follows, it must be one extension block that reaches exactly to the end.
  if (packet_remaining(pkt) == 0) {
    packet_null_init(&h->extensions);
  } else if (packet_get_length_prefixed_2(pkt, &h->extensions) == 0 || packet_remaining(pkt) != 0) {
    return decode_error(s, SSL_R_LENGTH_MISMATCH);
  }
  if (packet_copy_all(&compression, h->compressions, sizeof h->compressions, &h->compressions_len) == 0)
    return decode_error(s, SSL_R_LENGTH_MISMATCH);
  return 1;
}

// The renegotiation the server did not ask for: refused with a warning,
// or taken on. 1 go on, 0 refused, -1 fatal.
int unasked_renegotiation(SSL_CONNECTION *s) {
  if (is_tls13(s)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  // Client renegotiation has to be allowed explicitly, and SSL_OP_NO_RENEGOTIATION overrides that
  // permission. Without secure renegotiation from the previous handshake, the unsafe legacy option
  // is needed as well.
  const uint64_t op = s->options;
  if ((op & SSL_OP_NO_RENEGOTIATION) != 0 || (op & SSL_OP_ALLOW_CLIENT_RENEGOTIATION) == 0 ||
      (s->s3.send_connection_binding == 0 && (op & SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION) == 0)) {
    ssl3_send_alert(s, SSL3_AL_WARNING, SSL_AD_NO_RENEGOTIATION);
    return 0;
  }
  // Both flags are read later: renegotiate makes take_scsvs refuse the renegotiation suite, and
  // new_session lets find_session apply the option that forbids resumption here.
  s->renegotiate = 1;
  s->new_session = 1;
  return 1;
}

using OwnedCiphers = krvn::ssl::OwnedCipherStack;

// The signalling suites: renegotiation info, and the fallback check.
int take_scsvs(SSL_CONNECTION *s, KORVANE_STACK_OF(SSL_CIPHER) *scsvs) {
  // Starts afresh for each hello. unasked_renegotiation has already read the value left by the
  // previous handshake, so clearing it any earlier would change that decision.
  s->s3.send_connection_binding = 0;
  for (int i = 0; scsvs != nullptr && i < sk_SSL_CIPHER_num(scsvs); ++i) {
    const SSL_CIPHER *c = sk_SSL_CIPHER_value(scsvs, i);
    if (c->id == kRenegotiationScsv) {
      if (s->renegotiate != 0) {
        KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_SCSV_RECEIVED_WHEN_RENEGOTIATING);
        return 0;
      }
      s->s3.send_connection_binding = 1;
    } else if (c->id == kFallbackScsv && ssl_check_version_downgrade(s) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_INAPPROPRIATE_FALLBACK, SSL_R_INAPPROPRIATE_FALLBACK);
      return 0;
    }
  }
  return 1;
}

// The application's callback, when set, decides alone. Otherwise the cookie must equal the one
// kept in d1, with the lengths compared first so that memcmp stays within both.
int check_cookie(SSL_CONNECTION *s, const CLIENTHELLO_MSG *h) {
  SSL_CTX *ctx = s->ssl.ctx;
  bool good;
  if (ctx->app_verify_cookie_cb != nullptr) {
    good = krvn_call(ctx->app_verify_cookie_cb, s->user_ssl, h->dtls_cookie,
                     static_cast<unsigned int>(h->dtls_cookie_len)) != 0;
  } else {
    good = h->dtls_cookie_len == s->d1->cookie_len && memcmp(h->dtls_cookie, s->d1->cookie, h->dtls_cookie_len) == 0;
  }
  if (!good) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_COOKIE_MISMATCH);
    return 0;
  }
  s->d1->cookie_verified = 1;
  return 1;
}

// Picks the TLS 1.3 suite before the session lookup. After a HelloRetryRequest, new_cipher still
// holds the suite chosen for the first hello, and the new choice has to match it.
int tls13_choose_suite(SSL_CONNECTION *s, KORVANE_STACK_OF(SSL_CIPHER) *ciphers) {
  const SSL_CIPHER *c = ssl3_choose_cipher(s, ciphers, SSL_get_ciphers(krvn::ssl::object_of(s)));
  if (c == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
    return 0;
  }
  // The second hello must lead where the HelloRetryRequest said.
  if (s->hello_retry_request == SSL_HRR_PENDING &&
      (s->s3.tmp.new_cipher == nullptr || s->s3.tmp.new_cipher->id != c->id)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_CIPHER);
    return 0;
  }
  s->s3.tmp.new_cipher = c;
  return 1;
}

// 1 resumed or a new session made, 0 fatal.
int find_session(SSL_CONNECTION *s, CLIENTHELLO_MSG *h) {
  s->hit = 0;
  // An SSLv2-format hello goes straight to a new session, as does a renegotiation when the option
  // forbids resuming there. Otherwise a lookup result of 1 resumes and -1 is fatal, while any
  // other result falls through to a new session.
  if (h->isv2 == 0 && (s->new_session == 0 || (s->options & SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION) == 0)) {
    const int r = ssl_get_prev_session(s, h);
    if (r == 1) {
      s->hit = 1;
      return 1;
    }
    if (r == -1) return 0;
  }
  return ssl_get_new_session(s, 1) != 0 ? 1 : 0;
}

// A resumed session keeps its cipher, so the client has to have offered that cipher again in this
// hello.
int session_cipher_offered(SSL_CONNECTION *s, KORVANE_STACK_OF(SSL_CIPHER) *ciphers) {
  for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i)
    if (sk_SSL_CIPHER_value(ciphers, i)->id == s->session->cipher->id) return 1;
  KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_REQUIRED_CIPHER_MISSING);
  return 0;
}

bool offers_compression(const CLIENTHELLO_MSG *h, unsigned int id) {
  for (size_t i = 0; i < h->compressions_len; ++i)
    if (h->compressions[i] == id) return true;
  return false;
}

int check_compression_list(SSL_CONNECTION *s, const CLIENTHELLO_MSG *h) {
  if (h->compressions_len == 0) return decode_error(s, SSL_R_NO_COMPRESSION_SPECIFIED);
  // Method 0 must be in the list even if another one ends up being chosen.
  if (!offers_compression(h, 0)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_REQUIRED_COMPRESSION_ALGORITHM_MISSING);
    return 0;
  }
  return 1;
}

// The session-secret callback may supply the master key itself, which
// makes this a resumption of a session the application keeps.
int run_session_secret_cb(SSL_CONNECTION *s, OwnedCiphers &ciphers) {
  if (s->version < TLS1_VERSION || s->version == TLS1_3_VERSION || is_dtls(s) || s->session_secret_cb == nullptr)
    return 1;
  const SSL_CIPHER *pref = nullptr;
  // The length goes in as the buffer's capacity and comes back as the number of bytes the callback
  // wrote.
  int master_key_length = static_cast<int>(sizeof s->session->master_key);
  const int r = krvn_call(s->session_secret_cb, s->user_ssl, s->session->master_key, &master_key_length,
                          ciphers.get(), &pref, s->session_secret_cb_arg);
  // The callback declined: hit stays 0 and the handshake goes on with the new session.
  if (r == 0 || master_key_length <= 0) return 1;
  // The callback wrote into a buffer of fixed size; a longer length
  // cannot be true.
  if (static_cast<size_t>(master_key_length) > sizeof s->session->master_key) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  s->session->master_key_length = static_cast<size_t>(master_key_length);
  s->hit = 1;
  sk_SSL_CIPHER_free(s->peer_ciphers);
  // Ownership moves to the connection here. Since hit is now 1, decide_on_hello does not try to
  // store the list again.
  s->peer_ciphers = ciphers.release();
  s->session->verify_result = X509_V_OK;
  if (pref == nullptr) pref = ssl3_choose_cipher(s, s->peer_ciphers, SSL_get_ciphers(krvn::ssl::object_of(s)));
  if (pref == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_CIPHER);
    return 0;
  }
  s->session->cipher = pref;
  // Both copies are made before either old list is freed, so a failed allocation leaves the
  // connection's lists untouched. Afterwards the connection's own lists hold just the suites the
  // client sent.
  KORVANE_STACK_OF(SSL_CIPHER) *list = sk_SSL_CIPHER_dup(s->peer_ciphers);
  KORVANE_STACK_OF(SSL_CIPHER) *by_id = sk_SSL_CIPHER_dup(s->peer_ciphers);
  if (list == nullptr || by_id == nullptr) {
    sk_SSL_CIPHER_free(list);
    sk_SSL_CIPHER_free(by_id);
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  sk_SSL_CIPHER_free(s->cipher_list);
  s->cipher_list = list;
  sk_SSL_CIPHER_free(s->cipher_list_by_id);
  s->cipher_list_by_id = by_id;
  return 1;
}

int choose_compression(SSL_CONNECTION *s, const CLIENTHELLO_MSG *h) {
  s->s3.tmp.new_compression = nullptr;
  if (is_tls13(s)) {
    // check_compression_list has already found method 0 in the list, so a length of 1 means that
    // null compression is the only offer.
    if (h->compressions_len != 1) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_COMPRESSION_ALGORITHM);
      return 0;
    }
    return 1;
  }
  KORVANE_STACK_OF(SSL_COMP) *methods = s->ssl.ctx->comp_methods;
  // A session that used compression can only continue with the same method: compression must still
  // be allowed, the method still configured, and the client must offer it again.
  if (s->session->compress_meth != 0) {
    const int id = s->session->compress_meth;
    if (ssl_allow_compression(s) == 0) {
      KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_INCONSISTENT_COMPRESSION);
      return 0;
    }
    SSL_COMP *comp = ssl3_comp_find(methods, id);
    if (comp == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_INVALID_COMPRESSION_ALGORITHM);
      return 0;
    }
    if (!offers_compression(h, static_cast<unsigned int>(id))) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_REQUIRED_COMPRESSION_ALGORITHM_MISSING);
      return 0;
    }
    s->s3.tmp.new_compression = comp;
    return 1;
  }
  if (s->hit != 0 || methods == nullptr || sk_SSL_COMP_num(methods) == 0 || ssl_allow_compression(s) == 0) return 1;
  // The server's order decides. With methods 2 and 1 configured in that order and a client
  // offering 1, 2 and 0, method 2 is taken. If none match, new_compression stays null.
  for (int i = 0; i < sk_SSL_COMP_num(methods); ++i) {
    SSL_COMP *comp = sk_SSL_COMP_value(methods, i);
    if (offers_compression(h, static_cast<unsigned int>(comp->id))) {
      s->s3.tmp.new_compression = comp;
      break;
    }
  }
  return 1;
}

// Steps of stage A after the client-hello callback; 1 or 0 (fatal).
int decide_on_hello(SSL_CONNECTION *s, CLIENTHELLO_MSG *h) {
  memcpy(s->s3.client_random, h->random, SSL3_RANDOM_SIZE);
  if (h->isv2 != 0) {
    // Only a major version of 3 passes: 0x0301 shifted right by 8 gives 3, while 0x0002 is SSLv2
    // itself.
    if (h->legacy_version == kSslv2Version || (h->legacy_version >> 8) != kSslv3Major) {
      KRVN_SSLFATAL(s, SSL_AD_PROTOCOL_VERSION, SSL_R_UNKNOWN_PROTOCOL);
      return 0;
    }
    s->client_version = static_cast<int>(h->legacy_version);
  }
  int dgrd = DOWNGRADE_NONE;
  // Has to come before the is_tls13 tests below, which depend on the version it settles. It also
  // sets dgrd, which is used when the server random is filled.
  const int reason = ssl_choose_server_version(s, h, &dgrd);
  if (reason != 0) {
    // The alert of a first hello carries the version the client asked for.
    if (krvn::ssl::first_handshake(s)) s->version = s->client_version = static_cast<int>(h->legacy_version);
    KRVN_SSLFATAL(s, SSL_AD_PROTOCOL_VERSION, reason);
    return 0;
  }
  // Keys change after a TLS 1.3 hello, so no further handshake data may share its record.
  if (is_tls13(s) && RECORD_LAYER_processed_read_pending(&s->rlayer) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_NOT_ON_RECORD_BOUNDARY);
    return 0;
  }
  if (is_dtls(s) && (s->options & SSL_OP_COOKIE_EXCHANGE) != 0 && check_cookie(s, h) == 0) return 0;
  s->hit = 0;
  KORVANE_STACK_OF(SSL_CIPHER) *raw_ciphers = nullptr;
  KORVANE_STACK_OF(SSL_CIPHER) *raw_scsvs = nullptr;
  if (ssl_cache_cipherlist(s, &h->ciphersuites, h->isv2) == 0 ||
      krvn_bytes_to_cipher_list(s, &h->ciphersuites, &raw_ciphers, &raw_scsvs, h->isv2, 1) == 0)
    return 0;
  // Both lists get an owner at once, so that each return below frees them unless ciphers has been
  // released.
  OwnedCiphers ciphers(raw_ciphers);
  OwnedCiphers scsvs(raw_scsvs);
  if (take_scsvs(s, scsvs.get()) == 0) return 0;
  if (is_tls13(s) && tls13_choose_suite(s, ciphers.get()) == 0) return 0;
  // Parsed ahead of the other extensions because whether a session may be resumed depends on
  // extended master secret being offered.
  if (tls_parse_extension(s, TLSEXT_IDX_extended_master_secret, EXT_CTX_CLIENT_HELLO, h->pre_proc_exts, nullptr, 0) ==
      0)
    return 0;
  if (find_session(s, h) == 0) return 0;
  if (is_tls13(s)) {
    // TLS 1.3 echoes the client's session id in the ServerHello, and the record holding it is
    // freed when this stage ends.
    memcpy(s->tmp_session_id, h->session_id, h->session_id_len);
    s->tmp_session_id_len = h->session_id_len;
  }
  if (!is_tls13(s) && s->hit != 0 && session_cipher_offered(s, ciphers.get()) == 0) return 0;
  if (check_compression_list(s, h) == 0) return 0;
  if ((s->options & SSL_OP_SAFARI_ECDHE_ECDSA_BUG) != 0) krvn::ssl::ssl_check_for_safari(s, h);
  if (tls_parse_all_extensions(s, EXT_CTX_CLIENT_HELLO, h->pre_proc_exts, nullptr, 0, 1) == 0) return 0;
  if (ssl_fill_hello_random(s, 1, s->s3.server_random, SSL3_RANDOM_SIZE, dgrd) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Tested again further down because run_session_secret_cb can turn a new session into a hit,
  // which changes what choose_compression and the block after it do.
  if (s->hit == 0) {
    if (tls1_set_server_sigalgs(s) == 0) return 0;
    if (run_session_secret_cb(s, ciphers) == 0) return 0;
  }
  if (choose_compression(s, h) == 0) return 0;
  // A TLS 1.2 resumption skips this block. A TLS 1.3 one still stores the client's list but leaves
  // the session's compress_meth alone.
  if (s->hit == 0 || is_tls13(s)) {
    if (ciphers.get() != nullptr) {
      sk_SSL_CIPHER_free(s->peer_ciphers);
      s->peer_ciphers = ciphers.release();
    } else if (s->peer_ciphers == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    if (s->hit == 0) s->session->compress_meth = s->s3.tmp.new_compression != nullptr ? s->s3.tmp.new_compression->id : 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int tls_process_client_hello(SSL_CONNECTION *s, PACKET *pkt) {
  // A first handshake, or a renegotiation already under way, skips this check. A refusal only
  // sends a warning, so the message counts as read and the connection carries on.
  if (s->renegotiate == 0 && !krvn::ssl::first_handshake(s)) {
    const int r = unasked_renegotiation(s);
    if (r < 0) return KRVN_PROCESS_ERROR;
    if (r == 0) return KRVN_PROCESS_FINISHED_READING;
  }
  free_hello(s);
  // Zeroed memory matters here: free_hello may run before any extensions were gathered and then
  // finds pre_proc_exts null.
  auto *h = static_cast<CLIENTHELLO_MSG *>(KRVN_zalloc(sizeof(CLIENTHELLO_MSG)));
  if (h == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return KRVN_PROCESS_ERROR;
  }
  s->clienthello = h;
  h->isv2 = RECORD_LAYER_is_sslv2_record(&s->rlayer);
  if (h->isv2 != 0) {
    // An SSLv2 record can only open a connection: nothing of a previous
    // handshake or a HelloRetryRequest may precede it.
    if (!krvn::ssl::first_handshake(s) || s->hello_retry_request != SSL_HRR_NONE) {
      KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
      free_hello(s);
      return KRVN_PROCESS_ERROR;
    }
    // In the SSLv2 format the message type is still in the packet, so it is consumed here before
    // the version, which both formats carry next.
    uint32_t mt = 0;
    if (packet_get_1(pkt, &mt) == 0 || mt != kSslv2ClientHello) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      free_hello(s);
      return KRVN_PROCESS_ERROR;
    }
  }
  uint32_t version = 0;
  if (packet_get_net_2(pkt, &version) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT);
    free_hello(s);
    return KRVN_PROCESS_ERROR;
  }
  h->legacy_version = version;
  const int parsed = h->isv2 != 0 ? parse_v2_body(s, pkt, h) : parse_body(s, pkt, h);
  // Zero is a fatal error that has already been raised; a negative result is the DTLS hello
  // without a cookie, which ends quietly.
  if (parsed <= 0) {
    free_hello(s);
    return parsed < 0 ? KRVN_PROCESS_FINISHED_READING : KRVN_PROCESS_ERROR;
  }
  if (tls_collect_extensions(s, &h->extensions, EXT_CTX_CLIENT_HELLO, &h->pre_proc_exts, &h->pre_proc_exts_len, 1) ==
      0) {
    free_hello(s);
    return KRVN_PROCESS_ERROR;
  }
  return KRVN_PROCESS_CONTINUE_PROCESSING;
}

int tls_early_post_process_client_hello(SSL_CONNECTION *s) {
  CLIENTHELLO_MSG *h = s->clienthello;
  SSL_CTX *ctx = s->ssl.ctx;
  if (ctx->client_hello_cb != nullptr) {
    // The callback may replace this alert, which is sent if it returns anything other than 1 or
    // -1.
    int al = SSL_AD_INTERNAL_ERROR;
    const int r = krvn_call(ctx->client_hello_cb, s->user_ssl, &al, ctx->client_hello_cb_arg);
    if (r == -1) {
      // The hello stays for the next call, which runs the callback again.
      s->rwstate = SSL_CLIENT_HELLO_CB;
      return KRVN_WORK_MORE_A;
    }
    if (r != 1) {
      KRVN_SSLFATAL(s, al, SSL_R_CALLBACK_FAILED);
      free_hello(s);
      return 0;
    }
  }
  const int ok = decide_on_hello(s, h);
  free_hello(s);
  return ok;
}

}  // extern "C"

