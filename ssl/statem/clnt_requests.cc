// The client's reading of the server messages that are not about the
// server's own authentication or key exchange: CertificateRequest (also
// after a TLS 1.3 handshake), NewSessionTicket (TLS 1.2 and 1.3),
// EncryptedExtensions, the DTLS HelloVerifyRequest and HelloRequest.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/internal/time.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/evp.h"
#include "ssl/d1_local.h"
#include "ssl/ssl_ciphers.h"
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

constexpr int kCertReqSend = 1;
// The derivation passes sizeof minus one, 10 bytes here, so the terminating NUL never becomes part
// of the label.
constexpr unsigned char kResumptionLabel[] = "resumption";

// The extensions of a block, collected and parsed for one context; the
// collected records are freed on every path.
int parse_extension_block(SSL_CONNECTION *s, PACKET *block, unsigned int context) {
  RAW_EXTENSION *rawexts = nullptr;
  // A failed collection leaves rawexts null and the && skips the parse, so the free below is
  // harmless on that path too. The last argument of each call is 1: absent extensions get their
  // init callbacks, and the final callbacks run after the parse.
  const int ok = tls_collect_extensions(s, block, context, &rawexts, nullptr, 1) &&
                 tls_parse_all_extensions(s, static_cast<int>(context), rawexts, nullptr, 0, 1);
  KRVN_free(rawexts);
  return ok;
}

// The validity flags of every certificate kind, cleared for the new
// request's signature algorithms.
int reset_valid_flags(SSL_CONNECTION *s) {
  // One uint32_t per certificate slot, so 9 slots take 36 bytes. The array is kept between
  // requests and only zeroed when it already exists, which relies on ssl_pkey_num not growing
  // during the connection.
  const size_t bytes = s->ssl_pkey_num * sizeof(uint32_t);
  if (s->s3.tmp.valid_flags == nullptr)
    s->s3.tmp.valid_flags = static_cast<uint32_t *>(KRVN_zalloc(bytes));
  else
    memset(s->s3.tmp.valid_flags, 0, bytes);
  return s->s3.tmp.valid_flags != nullptr;
}

// Reads the request context, then the extension block. Signature algorithms and CA names arrive as
// extensions in this form, so there are no separate fields for them, and the caller checks that
// nothing trails the block.
int read_tls13_request(SSL_CONNECTION *s, PACKET *pkt) {
  // This form of the message has no certificate type list, so types kept from an earlier request
  // must not linger.
  KRVN_free(s->s3.tmp.ctype);
  s->s3.tmp.ctype = nullptr;
  s->s3.tmp.ctype_len = 0;
  // Each request brings its own context. Pointer and length are reset before anything is read, so
  // an early error return leaves no dangling pointer behind.
  KRVN_free(s->pha_context);
  s->pha_context = nullptr;
  s->pha_context_len = 0;
  PACKET reqctx, extensions;
  if (!packet_get_length_prefixed_1(pkt, &reqctx)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // An empty context skips the copy and stays as null with length 0.
  if (packet_remaining(&reqctx) != 0 && !packet_memdup(&reqctx, &s->pha_context, &s->pha_context_len)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (!packet_get_length_prefixed_2(pkt, &extensions)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
    return 0;
  }
  if (!parse_extension_block(s, &extensions, EXT_CTX_TLS1_3_CERTIFICATE_REQUEST)) return 0;
  // Has to follow the extension parse, because the peer's algorithms are taken in there by the
  // signature_algorithms parser.
  if (!tls1_process_sigalgs(s)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_LENGTH);
    return 0;
  }
  return 1;
}

// Takes the fields in wire order: certificate types, then signature algorithms where the version
// has them, then the CA names, which parse_ca_names reads from what is left of pkt.
int read_tls12_request(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET ctypes;
  if (!packet_get_length_prefixed_1(pkt, &ctypes)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // The old list is dropped only once the new one has been framed correctly. An empty new list
  // leaves null and 0.
  KRVN_free(s->s3.tmp.ctype);
  s->s3.tmp.ctype = nullptr;
  s->s3.tmp.ctype_len = 0;
  if (packet_remaining(&ctypes) != 0 && !packet_memdup(&ctypes, &s->s3.tmp.ctype, &s->s3.tmp.ctype_len)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The field exists only in versions that negotiate signature algorithms. Reading it for an
  // earlier version would take the CA list's length for its own.
  if (uses_sigalgs(s)) {
    PACKET sigalgs;
    if (!packet_get_length_prefixed_2(pkt, &sigalgs)) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
      return 0;
    }
    if (!tls1_save_sigalgs(s, &sigalgs, 0)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_SIGNATURE_ALGORITHMS_ERROR);
      return 0;
    }
    if (!tls1_process_sigalgs(s)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_SSL_LIB);
      return 0;
    }
  }
  return parse_ca_names(s, pkt);
}

// The session id of a ticketed session: the SHA-256 of the ticket, so a
// ClientHello that offers the ticket also offers an id the server echoes.
int set_ticket_session_id(SSL_CONNECTION *s) {
  EVP_MD *sha256 = EVP_MD_fetch(s->ssl.ctx->libctx, "SHA2-256", s->ssl.ctx->propq);
  if (sha256 == nullptr) {
    krvn_statem_send_fatal(s, SSL_AD_INTERNAL_ERROR);
    return 0;
  }
  SSL_SESSION *ss = s->session;
  unsigned int len = 0;
  // Needs ext.tick and ext.ticklen already set. SHA-256 yields 32 bytes, so session_id_length
  // becomes 32. The digest object is released before the result is looked at, which covers both
  // outcomes.
  const int ok = EVP_Digest(ss->ext.tick, ss->ext.ticklen, ss->session_id, &len, sha256, nullptr);
  EVP_MD_free(sha256);
  if (!ok) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return 0;
  }
  ss->session_id_length = len;
  ss->not_resumable = 0;
  return 1;
}

// The resumption PSK of a TLS 1.3 ticket, into the session's master key.
int derive_resumption_psk(SSL_CONNECTION *s, const PACKET &nonce) {
  const EVP_MD *md = nullptr;
  // The PSK is as long as the handshake hash, for example 48 bytes under SHA-384, and a size of 0
  // means there is no usable hash.
  const size_t hashlen = handshake_md_size(s, &md);
  if (hashlen == 0) return 0;
  SSL_SESSION *ss = s->session;
  // The ticket's nonce is the context of the expansion, so several tickets issued under one
  // resumption_master_secret still give different PSKs.
  if (!tls13_hkdf_expand(s, md, s->resumption_master_secret, kResumptionLabel, sizeof(kResumptionLabel) - 1,
                         packet_data(&nonce), packet_remaining(&nonce), ss->master_key, hashlen, 1))
    return 0;
  ss->master_key_length = hashlen;
  return 1;
}

}  // namespace

extern "C" {

// Handles both forms of the message, and the return value tells the state machine whether to read
// on, do post-processing now or stop reading.
int tls_process_certificate_request(SSL_CONNECTION *s, PACKET *pkt) {
  if (!reset_valid_flags(s)) return KRVN_PROCESS_ERROR;
  const bool tls13 = treat_as_tls13(s);
  if (tls13) {
    // After close_notify no Certificate can go out: read and drop.
    if ((s->shutdown & SSL_SENT_SHUTDOWN) != 0) return KRVN_PROCESS_FINISHED_READING;
    if (!read_tls13_request(s, pkt)) return KRVN_PROCESS_ERROR;
  } else if (!read_tls12_request(s, pkt)) {
    return KRVN_PROCESS_ERROR;
  }
  // Both readers stop at the end of their last field, so one check here catches trailing bytes for
  // either form.
  if (packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  // Set only after the whole message was accepted; a rejected request leaves the field unchanged.
  s->s3.tmp.cert_req = kCertReqSend;
  if (krvn::ssl::is_dtls_connection(s)) return KRVN_PROCESS_CONTINUE_PROCESSING;
  // Inside a TLS 1.3 handshake the server's Certificate and CertificateVerify are still to come,
  // so reading goes on. A post-handshake request stands alone and is answered at once.
  if (tls13 && s->post_handshake_auth != SSL_PHA_REQUESTED) return KRVN_PROCESS_CONTINUE_READING;
  return KRVN_PROCESS_CONTINUE_PROCESSING;
}

int tls_process_new_session_ticket(SSL_CONNECTION *s, PACKET *pkt) {
  const bool tls13 = treat_as_tls13(s);
  uint32_t lifetime = 0, age_add = 0, ticklen = 0;
  PACKET nonce;
  packet_null_init(&nonce);
  // A TLS 1.2 ticket must fill the message exactly: in a 166-byte body, 4 bytes of lifetime and 2
  // of length leave 160, and ticklen must be 160. In TLS 1.3 extensions follow, so the rest may be
  // longer, but an empty ticket is refused.
  if (!packet_get_net_4(pkt, &lifetime) || (tls13 && (!packet_get_net_4(pkt, &age_add) ||
                                                      !packet_get_length_prefixed_1(pkt, &nonce))) ||
      !packet_get_net_2(pkt, &ticklen) ||
      (tls13 ? (ticklen == 0 || packet_remaining(pkt) < ticklen) : packet_remaining(pkt) != ticklen)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  // An empty ticket: the server changed its mind.
  if (ticklen == 0) return KRVN_PROCESS_CONTINUE_READING;

  // The current session may already be in the cache or held elsewhere, so the ticket goes into a
  // duplicate instead of changing that object in place. TLS 1.3 always duplicates, since one
  // connection can receive several tickets.
  if (tls13 || s->session->session_id_length > 0) {
    SSL_SESSION *fresh = ssl_session_dup(s->session, 0);
    if (fresh == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_SSL_LIB);
      return KRVN_PROCESS_ERROR;
    }
    // Done before our reference is released, while s->session still names the old entry.
    if (!tls13 && (s->session_ctx->session_cache_mode & SSL_SESS_CACHE_CLIENT) != 0)
      SSL_CTX_remove_session(s->session_ctx, s->session);
    SSL_SESSION_free(s->session);
    s->session = fresh;
  }
  SSL_SESSION *ss = s->session;
  // Lifetime counts from the ticket's arrival, so the timeout is recalculated after the new time
  // is stored.
  ss->time = krvn_time_now();
  ssl_session_calculate_timeout(ss);
  KRVN_free(ss->ext.tick);
  ss->ext.tick = nullptr;
  ss->ext.ticklen = 0;
  ss->ext.tick = static_cast<unsigned char *>(KRVN_malloc(ticklen));
  if (ss->ext.tick == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return KRVN_PROCESS_ERROR;
  }
  if (!packet_copy_bytes(pkt, ss->ext.tick, ticklen)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  ss->ext.tick_lifetime_hint = lifetime;
  ss->ext.tick_age_add = age_add;
  // The length is stored only after the bytes are in place, so a failed allocation or copy leaves
  // ticklen at 0.
  ss->ext.ticklen = ticklen;

  if (tls13) {
    PACKET extensions;
    if (!packet_get_length_prefixed_2(pkt, &extensions) || packet_remaining(pkt) != 0) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
      return KRVN_PROCESS_ERROR;
    }
    if (!parse_extension_block(s, &extensions, EXT_CTX_TLS1_3_NEW_SESSION_TICKET)) return KRVN_PROCESS_ERROR;
  }
  // Comes after the ticket and its length are stored, as the id is their digest.
  if (!set_ticket_session_id(s)) return KRVN_PROCESS_ERROR;
  if (!tls13) return KRVN_PROCESS_CONTINUE_READING;
  if (!derive_resumption_psk(s, nonce)) return KRVN_PROCESS_ERROR;
  // Caching waits until id, extensions and PSK are complete, so no half-filled session can be
  // offered later. The TLS 1.2 path has already returned.
  ssl_update_cache(s, SSL_SESS_CACHE_CLIENT);
  return KRVN_PROCESS_FINISHED_READING;
}

int tls_process_encrypted_extensions(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET extensions;
  // The block must span the entire message; bytes after it make this call fail.
  if (!packet_as_length_prefixed_2(pkt, &extensions)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  return parse_extension_block(s, &extensions, EXT_CTX_TLS1_3_ENCRYPTED_EXTENSIONS) ? KRVN_PROCESS_CONTINUE_READING
                                                                                     : KRVN_PROCESS_ERROR;
}

int dtls_process_hello_verify(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET cookie;
  // The two bytes skipped are the server's version, which plays no part in the next ClientHello's
  // cookie.
  if (!packet_forward(pkt, 2) || !packet_get_length_prefixed_1(pkt, &cookie)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  DTLS_STATE *d1 = s->d1;
  // The bound is checked before cookie_len changes, so an oversized cookie leaves the stored one
  // intact.
  if (packet_remaining(&cookie) > sizeof(d1->cookie)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_LENGTH_TOO_LONG);
    return KRVN_PROCESS_ERROR;
  }
  d1->cookie_len = static_cast<uint32_t>(packet_remaining(&cookie));
  if (!packet_copy_bytes(&cookie, d1->cookie, d1->cookie_len)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  return KRVN_PROCESS_FINISHED_READING;
}

int tls_process_hello_req(SSL_CONNECTION *s, PACKET *pkt) {
  // HelloRequest has no body, so a single byte is already a decoding error.
  if (packet_remaining(pkt) > 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  // Refusal is only a warning alert, and the connection carries on.
  if ((s->options & SSL_OP_NO_RENEGOTIATION) != 0) {
    ssl3_send_alert(s, SSL3_AL_WARNING, SSL_AD_NO_RENEGOTIATION);
    return KRVN_PROCESS_FINISHED_READING;
  }
  // A renegotiation that cannot start now is simply not started.
  SSL *ssl = &s->ssl;
  // DTLS asks for a full renegotiation, while TLS asks for the abbreviated kind that may resume
  // the session.
  if (krvn::ssl::is_dtls_connection(s))
    SSL_renegotiate(ssl);
  else
    SSL_renegotiate_abbreviated(ssl);
  return KRVN_PROCESS_FINISHED_READING;
}

}  // extern "C"
