// Received session tickets: key name, IV, the encoded session under
// AES-256-CBC and an HMAC-SHA256 over all of it. A ticket that cannot be
// used is no error: the handshake falls back to a full one, so nothing
// is queued for it. The MAC wrapper serves the writing side too.
#include <cstring>

#include "include/internal/constant_time.h"
#include "include/internal/owned.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/hmac.h"
#include "include/korvane/params.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_local.h"

namespace {

using TicketKeyEvpCb = int (*)(SSL *s, unsigned char key_name[16], unsigned char iv[16], EVP_CIPHER_CTX *ctx,
                               EVP_MAC_CTX *hctx, int enc);
using TicketKeyLegacyCb = int (*)(SSL *s, unsigned char key_name[16], unsigned char iv[16], EVP_CIPHER_CTX *ctx,
                                  HMAC_CTX *hctx, int enc);

// Covers the 16-byte key name and the 16-byte IV that set_up_keys copies before the MAC size is
// known: 16 + 16 = 32. open_ticket makes the exact length check later.
constexpr size_t kMinTicketLength = 32;
constexpr char kTicketCipher[] = "AES-256-CBC";
constexpr char kTicketDigest[] = "SHA256";

using OwnedHmac = krvn::Owned<SSL_HMAC, ssl_hmac_free>;
using OwnedCipherCtx = krvn::Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;
using OwnedCipher = krvn::Owned<EVP_CIPHER, EVP_CIPHER_free>;

// A nonzero result is the SSL_TICKET_ code that decrypt returns at once; renew has a meaning only
// when result is 0.
struct TicketKeys {
  int result;  // 0: keys in place
  bool renew;
};

// Keys from the application's ticket-key callback, or the context's own.
TicketKeys set_up_keys(SSL_CONNECTION *s, const unsigned char *etick, SSL_HMAC *hctx, EVP_CIPHER_CTX *ctx) {
  SSL_CTX *tctx = s->session_ctx;
  // The callbacks take writable arrays, so they get copies: the received bytes must stay as they
  // came, because the MAC is computed over them.
  unsigned char name[TLSEXT_KEYNAME_LENGTH];
  unsigned char iv[EVP_MAX_IV_LENGTH];
  memcpy(name, etick, sizeof name);
  memcpy(iv, etick + TLSEXT_KEYNAME_LENGTH, sizeof iv);
  int rv = 0;
  bool have_cb = true;
  // The newer callback wins when both are set. ssl_hmac_new decides by the same field, so the MAC
  // context handed over is the kind it created.
  if (tctx->ext.ticket_key_evp_cb != nullptr) {
    rv = krvn_call(reinterpret_cast<TicketKeyEvpCb>(tctx->ext.ticket_key_evp_cb), s->user_ssl, name, iv, ctx,
                   ssl_hmac_get0_EVP_MAC_CTX(hctx), 0);
  } else if (tctx->ext.ticket_key_cb != nullptr) {
    rv = krvn_call(reinterpret_cast<TicketKeyLegacyCb>(tctx->ext.ticket_key_cb), s->user_ssl, name, iv, ctx,
                   ssl_hmac_get0_HMAC_CTX(hctx), 0);
  } else {
    have_cb = false;
  }
  if (have_cb) {
    // A negative answer is fatal, 0 means the key name is not known, 2 means the keys are good but
    // a new ticket is due, and other positive values mean just good keys.
    if (rv < 0) return {SSL_TICKET_FATAL_ERR_OTHER, false};
    if (rv == 0) return {SSL_TICKET_NO_DECRYPT, false};
    return {0, rv == 2};
  }
  // A different name means the ticket was made under other keys, which leads to a full handshake.
  // The name travels in the clear, so a plain memcmp will do.
  if (memcmp(etick, tctx->ext.tick_key_name, TLSEXT_KEYNAME_LENGTH) != 0) return {SSL_TICKET_NO_DECRYPT, false};
  if (ssl_ticket_hmac_init(tctx, hctx) <= 0 || ssl_ticket_cipher_init(tctx, ctx, etick + TLSEXT_KEYNAME_LENGTH, 0) == 0)
    return {SSL_TICKET_FATAL_ERR_OTHER, false};
  // Our own TLS 1.3 tickets are single-use: each resumption gets a new one.
  return {0, krvn::ssl::treat_as_tls13(s)};
}

// The session in an opened ticket; bytes after it make the ticket unusable.
int decode_session(SSL_CONNECTION *s, const unsigned char *pt, size_t len, SSL_SESSION **psess) {
  const unsigned char *p = pt;
  SSL_SESSION *sess = d2i_SSL_SESSION_ex(nullptr, &p, static_cast<long>(len), s->session_ctx->libctx,
                                         s->session_ctx->propq);
  if (sess == nullptr) {
    // This empties the whole error queue, since the handshake goes on without the ticket.
    ERR_clear_error();
    return SSL_TICKET_NO_DECRYPT;
  }
  if (p != pt + len) {
    SSL_SESSION_free(sess);
    return SSL_TICKET_NO_DECRYPT;
  }
  *psess = sess;
  return SSL_TICKET_SUCCESS;
}

// Checks the MAC, then opens and decodes the ticket.
int open_ticket(SSL_CONNECTION *s, const unsigned char *etick, size_t eticklen, SSL_HMAC *hctx, EVP_CIPHER_CTX *ctx,
                SSL_SESSION **psess) {
  // The sizes come from the contexts, and only after set_up_keys, because a callback may have
  // picked another MAC or cipher.
  const size_t mlen = ssl_hmac_size(hctx);
  if (mlen == 0) return SSL_TICKET_FATAL_ERR_OTHER;
  const int ivlen = EVP_CIPHER_CTX_get_iv_length(ctx);
  if (ivlen < 0) return SSL_TICKET_FATAL_ERR_OTHER;
  const size_t head = TLSEXT_KEYNAME_LENGTH + static_cast<size_t>(ivlen);
  // The parts are name, IV, ciphertext, MAC. With a 16-byte IV and a 32-byte MAC, head is 32 and a
  // ticket needs more than 64 bytes; exactly 64 would leave no ciphertext.
  if (eticklen <= mlen + head) return SSL_TICKET_NO_DECRYPT;
  // From here on eticklen excludes the MAC, so it is the length of the MAC's input and also the
  // offset of the received MAC.
  eticklen -= mlen;
  unsigned char tick_hmac[EVP_MAX_MD_SIZE];
  if (mlen > sizeof tick_hmac || ssl_hmac_update(hctx, etick, eticklen) <= 0 ||
      ssl_hmac_final(hctx, tick_hmac, nullptr, sizeof tick_hmac) <= 0)
    return SSL_TICKET_FATAL_ERR_OTHER;
  // The comparison takes the same time wherever the bytes differ, and a mismatch returns before
  // anything is decrypted.
  if (krvn::ct::declassify(CRYPTO_memcmp(tick_hmac, etick + eticklen, mlen)) != 0) return SSL_TICKET_NO_DECRYPT;
  const unsigned char *p = etick + head;
  // CBC plaintext is no longer than its ciphertext, so clen bytes hold the output of both
  // decryption steps.
  const size_t clen = eticklen - head;
  // The plaintext holds the session's master key.
  krvn::SecretBytes sdec(static_cast<unsigned char *>(KRVN_malloc(clen)), clen);
  int slen = 0;
  int flen = 0;
  if (sdec.get() == nullptr || EVP_DecryptUpdate(ctx, sdec.get(), &slen, p, static_cast<int>(clen)) <= 0)
    return SSL_TICKET_FATAL_ERR_OTHER;
  // The MAC held, so broken padding is a ticket of ours gone wrong, not a
  // question for an attacker: the full handshake follows without an error.
  ERR_set_mark();
  // The last block comes out here, right behind the earlier output. Of 48 ciphertext bytes, the
  // update step yields 32 and this one 0 to 15 once the padding is removed.
  if (EVP_DecryptFinal_ex(ctx, sdec.get() + slen, &flen) <= 0) {
    ERR_pop_to_mark();
    return SSL_TICKET_NO_DECRYPT;
  }
  ERR_clear_last_mark();
  return decode_session(s, sdec.get(), static_cast<size_t>(slen + flen), psess);
}

int decrypt(SSL_CONNECTION *s, const unsigned char *etick, size_t eticklen, const unsigned char *sess_id,
            size_t sesslen, SSL_SESSION **psess) {
  // An empty ticket has its own code: the client supports tickets but holds none, and
  // tls_decrypt_ticket may then mark a new one as expected.
  if (eticklen == 0) return SSL_TICKET_EMPTY;
  // With a session-secret callback that callback decides in the handshake.
  if (!krvn::ssl::treat_as_tls13(s) && s->session_secret_cb != nullptr) return SSL_TICKET_NO_DECRYPT;
  if (eticklen < kMinTicketLength) return SSL_TICKET_NO_DECRYPT;
  OwnedHmac hctx(ssl_hmac_new(s->session_ctx));
  if (!hctx) return SSL_TICKET_FATAL_ERR_MALLOC;
  OwnedCipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return SSL_TICKET_FATAL_ERR_MALLOC;
  const TicketKeys keys = set_up_keys(s, etick, hctx.get(), ctx.get());
  if (keys.result != 0) return keys.result;
  SSL_SESSION *sess = nullptr;
  const int ret = open_ticket(s, etick, eticklen, hctx.get(), ctx.get(), &sess);
  if (ret != SSL_TICKET_SUCCESS) return ret;
  // A client that resumes by ticket may also send an id, which the server
  // echoes to show the resumption.
  if (sesslen > sizeof sess->session_id) {
    // The session has not been handed out yet, so this path has to free it.
    SSL_SESSION_free(sess);
    return SSL_TICKET_FATAL_ERR_OTHER;
  }
  if (sesslen != 0) {
    memcpy(sess->session_id, sess_id, sesslen);
    sess->session_id_length = sesslen;
  }
  *psess = sess;
  return keys.renew ? SSL_TICKET_SUCCESS_RENEW : SSL_TICKET_SUCCESS;
}

// The application's decision on what the ticket came to.
int apply_decision(SSL_CONNECTION *s, const unsigned char *etick, size_t eticklen, int ret, SSL_SESSION *&sess) {
  SSL_CTX *tctx = s->session_ctx;
  // Codes ordered below SSL_TICKET_EMPTY skip the callback, so the numeric order of the
  // SSL_TICKET_ codes matters here.
  if (tctx->decrypt_ticket_cb == nullptr || ret < SSL_TICKET_EMPTY) return ret;
  // A ticket shorter than a key name passes only what it has: 5 bytes give a length of 5, an empty
  // ticket 0.
  const size_t keyname_len = eticklen < TLSEXT_KEYNAME_LENGTH ? eticklen : TLSEXT_KEYNAME_LENGTH;
  const int retcb =
      krvn_call(tctx->decrypt_ticket_cb, s->user_ssl, sess, etick, keyname_len, ret, tctx->ticket_cb_data);
  const bool decrypted = ret == SSL_TICKET_SUCCESS || ret == SSL_TICKET_SUCCESS_RENEW;
  switch (retcb) {
    case SSL_TICKET_RETURN_IGNORE_RENEW:
      SSL_SESSION_free(sess);
      // sess refers to the caller's variable, which tls_decrypt_ticket passes on, so it must not
      // keep pointing at the freed session.
      sess = nullptr;
      // Reporting a decrypted ticket as SSL_TICKET_NO_DECRYPT lets tls_decrypt_ticket still expect
      // a new ticket. SSL_TICKET_RETURN_IGNORE gives SSL_TICKET_NONE instead, which does not.
      return decrypted ? SSL_TICKET_NO_DECRYPT : ret;
    case SSL_TICKET_RETURN_USE:
    case SSL_TICKET_RETURN_USE_RENEW:
      // Without a decrypted session there is nothing to use, so this answer is fatal. Otherwise
      // the callback's choice replaces the renewal found earlier: SSL_TICKET_SUCCESS_RENEW with
      // SSL_TICKET_RETURN_USE becomes SSL_TICKET_SUCCESS.
      if (!decrypted) return SSL_TICKET_FATAL_ERR_OTHER;
      return retcb == SSL_TICKET_RETURN_USE ? SSL_TICKET_SUCCESS : SSL_TICKET_SUCCESS_RENEW;
    case SSL_TICKET_RETURN_IGNORE:
      SSL_SESSION_free(sess);
      sess = nullptr;
      return SSL_TICKET_NONE;
    default:
      return SSL_TICKET_FATAL_ERR_OTHER;
  }
}

}  // namespace

extern "C" {

SSL_HMAC *ssl_hmac_new(const SSL_CTX *ctx) {
  auto *ret = static_cast<SSL_HMAC *>(KRVN_zalloc(sizeof(SSL_HMAC)));
  if (ret == nullptr) return nullptr;
  // Frees the wrapper on the early returns below; release() hands it to the caller on success.
  OwnedHmac owned(ret);
  // Only the newer callback is handed a MAC context of the envelope's; the
  // older one and the context's own keys (copied from the keyed HMAC the
  // context keeps) work on a classic HMAC.
  if (ctx->ext.ticket_key_evp_cb == nullptr) {
    if (ssl_hmac_old_new(ret) == 0) return nullptr;
    return owned.release();
  }
  EVP_MAC *mac = EVP_MAC_fetch(ctx->libctx, "HMAC", ctx->propq);
  if (mac == nullptr) return nullptr;
  ret->ctx = EVP_MAC_CTX_new(mac);
  // The MAC context holds its own reference, so the fetched handle can go whether or not the
  // context was made.
  EVP_MAC_free(mac);
  return ret->ctx != nullptr ? owned.release() : nullptr;
}

void ssl_hmac_free(SSL_HMAC *ctx) {
  if (ctx == nullptr) return;
  EVP_MAC_CTX_free(ctx->ctx);
  ssl_hmac_old_free(ctx);
  KRVN_free(ctx);
}

// The wrapper keeps ownership, and the result is null when it works on a classic HMAC.
EVP_MAC_CTX *ssl_hmac_get0_EVP_MAC_CTX(SSL_HMAC *ctx) { return ctx->ctx; }

int ssl_hmac_init(SSL_HMAC *ctx, void *key, size_t len, char *md) {
  if (ctx->ctx != nullptr) {
    // md is the digest's name, and the length 0 makes the constructor measure the string itself.
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_utf8_string(KRVN_MAC_PARAM_DIGEST, md, 0),
                            KRVN_PARAM_construct_end()};
    return EVP_MAC_init(ctx->ctx, static_cast<const unsigned char *>(key), len, params);
  }
  return ctx->old_ctx != nullptr ? ssl_hmac_old_init(ctx, key, len, md) : 0;
}

int ssl_hmac_update(SSL_HMAC *ctx, const unsigned char *data, size_t len) {
  if (ctx->ctx != nullptr) return EVP_MAC_update(ctx->ctx, data, len);
  return ctx->old_ctx != nullptr ? ssl_hmac_old_update(ctx, data, len) : 0;
}

int ssl_hmac_final(SSL_HMAC *ctx, unsigned char *md, size_t *len, size_t max_size) {
  // Only this branch passes max_size on, so callers should check ssl_hmac_size against their
  // buffer first, as open_ticket does.
  if (ctx->ctx != nullptr) return EVP_MAC_final(ctx->ctx, md, len, max_size);
  return ctx->old_ctx != nullptr ? ssl_hmac_old_final(ctx, md, len) : 0;
}

size_t ssl_hmac_size(const SSL_HMAC *ctx) {
  if (ctx->ctx != nullptr) return EVP_MAC_CTX_get_mac_size(ctx->ctx);
  return ctx->old_ctx != nullptr ? ssl_hmac_old_size(ctx) : 0;
}

// The result is either borrowed from the context's table, with *fetched null, or newly fetched.
// The caller frees *fetched, not the return value, or it would release the table's cipher.
const EVP_CIPHER *ssl_ticket_cipher(SSL_CTX *tctx, EVP_CIPHER **fetched) {
  *fetched = nullptr;
  const EVP_CIPHER *c = ssl_ctx_cipher_of(tctx, SSL_AES256);
  if (c != nullptr) return c;
  *fetched = EVP_CIPHER_fetch(tctx->libctx, kTicketCipher, tctx->propq);
  return *fetched;
}

int ssl_ticket_hmac_init(SSL_CTX *tctx, SSL_HMAC *hctx) {
  // Copying the keyed HMAC spares each ticket the key setup. A wrapper made for the newer callback
  // has no classic context to copy into and is keyed from the raw key below.
  if (tctx->ext.tick_hmac != nullptr && hctx->old_ctx != nullptr) return HMAC_CTX_copy(hctx->old_ctx, tctx->ext.tick_hmac);
  return ssl_hmac_init(hctx, tctx->ext.secure->tick_hmac_key, sizeof tctx->ext.secure->tick_hmac_key,
                       const_cast<char *>(kTicketDigest));
}

int ssl_ticket_cipher_init(SSL_CTX *tctx, EVP_CIPHER_CTX *ctx, const unsigned char *iv, int enc) {
  const EVP_CIPHER_CTX *keyed = enc != 0 ? tctx->ext.tick_enc : tctx->ext.tick_dec;
  // The kept context has its key but no IV, so after the copy only the IV is set; the null cipher
  // and key leave the copied ones in place.
  if (keyed != nullptr)
    return EVP_CIPHER_CTX_copy(ctx, keyed) != 0 && EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, enc) > 0;
  EVP_CIPHER *fetched = nullptr;
  const EVP_CIPHER *aes = ssl_ticket_cipher(tctx, &fetched);
  const OwnedCipher owned(fetched);
  return aes != nullptr && EVP_CipherInit_ex(ctx, aes, nullptr, tctx->ext.secure->tick_aes_key, iv, enc) > 0;
}

void ssl_ctx_free_ticket_crypt(SSL_CTX *ctx) {
  HMAC_CTX_free(ctx->ext.tick_hmac);
  EVP_CIPHER_CTX_free(ctx->ext.tick_enc);
  EVP_CIPHER_CTX_free(ctx->ext.tick_dec);
  // Null fields send ssl_ticket_hmac_init and ssl_ticket_cipher_init back to keying each ticket
  // themselves.
  ctx->ext.tick_hmac = nullptr;
  ctx->ext.tick_enc = nullptr;
  ctx->ext.tick_dec = nullptr;
}

void ssl_ctx_key_ticket_crypt(SSL_CTX *ctx) {
  // Whatever is not made here each ticket keys for itself, as it must
  // while the context's tables lack the digest or the cipher.
  ssl_ctx_free_ticket_crypt(ctx);
  if (ctx->ext.secure == nullptr) return;
  // The contexts made below hold the keys as they are now. After a key change this must run again,
  // or tickets would still be handled under the old keys.
  const EVP_MD *md = ssl_ctx_digest_of(ctx, SSL_SHA256);
  HMAC_CTX *h = md != nullptr ? HMAC_CTX_new() : nullptr;
  if (h != nullptr &&
      HMAC_Init_ex(h, ctx->ext.secure->tick_hmac_key, sizeof ctx->ext.secure->tick_hmac_key, md, nullptr) == 0) {
    HMAC_CTX_free(h);
    h = nullptr;
  }
  ctx->ext.tick_hmac = h;
  const EVP_CIPHER *aes = ssl_ctx_cipher_of(ctx, SSL_AES256);
  if (aes == nullptr) return;
  // The index is the enc argument: keyed[0] opens tickets and keyed[1] writes them. They are kept
  // only as a pair, so if either fails both are freed and both fields stay null.
  EVP_CIPHER_CTX *keyed[2] = {EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_new()};
  for (int enc = 0; enc < 2; ++enc) {
    if (keyed[enc] != nullptr &&
        EVP_CipherInit_ex(keyed[enc], aes, nullptr, ctx->ext.secure->tick_aes_key, nullptr, enc) > 0)
      continue;
    EVP_CIPHER_CTX_free(keyed[0]);
    EVP_CIPHER_CTX_free(keyed[1]);
    return;
  }
  ctx->ext.tick_dec = keyed[0];
  ctx->ext.tick_enc = keyed[1];
}

int tls_use_ticket(SSL_CONNECTION *s) {
  if ((s->options & SSL_OP_NO_TICKET) != 0) return 0;
  return ssl_security(s, SSL_SECOP_TICKET, 0, 0, nullptr);
}

int tls_decrypt_ticket(SSL_CONNECTION *s, const unsigned char *etick, size_t eticklen, const unsigned char *sess_id,
                       size_t sesslen, SSL_SESSION **psess) {
  SSL_SESSION *sess = nullptr;
  int ret = decrypt(s, etick, eticklen, sess_id, sesslen, &sess);
  ret = apply_decision(s, etick, eticklen, ret, sess);
  // Before TLS 1.3 a session-secret callback makes decrypt return SSL_TICKET_NO_DECRYPT without
  // trying, so that code must not ask for a new ticket then.
  if (krvn::ssl::treat_as_tls13(s) || s->session_secret_cb == nullptr) {
    if (ret == SSL_TICKET_EMPTY || ret == SSL_TICKET_NO_DECRYPT || ret == SSL_TICKET_SUCCESS_RENEW)
      s->ticket_expected = 1;
  }
  *psess = sess;
  return ret;
}

int tls_get_ticket_from_client(SSL_CONNECTION *s, CLIENTHELLO_MSG *hello, SSL_SESSION **ret) {
  // Both results are reset first, so an early return leaves neither a flag nor a session from an
  // earlier hello.
  s->ticket_expected = 0;
  *ret = nullptr;
  if (s->version <= SSL3_VERSION || tls_use_ticket(s) == 0) return SSL_TICKET_NONE;
  // The array is indexed by extension constant, so its length must be greater than that index.
  if (hello->pre_proc_exts == nullptr || hello->pre_proc_exts_len <= TLSEXT_IDX_session_ticket)
    return SSL_TICKET_NONE;
  const RAW_EXTENSION &ticket = hello->pre_proc_exts[TLSEXT_IDX_session_ticket];
  // An absent extension ends here as SSL_TICKET_NONE, while one that is present but empty goes on
  // with length 0 and becomes SSL_TICKET_EMPTY.
  if (ticket.present == 0) return SSL_TICKET_NONE;
  return tls_decrypt_ticket(s, packet_data(&ticket.data), packet_remaining(&ticket.data), hello->session_id,
                            hello->session_id_len, ret);
}

}  // extern "C"
