// The client's Certificate on the server, as an X.509 chain or a raw
// public key: read, verified and kept in the session, within the
// handshake or after it (TLS 1.3 post-handshake authentication).
#include "include/internal/owned.h"
#include "include/korvane/x509.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_method.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_common.h"
#include "ssl/statem/statem_srvr.h"

namespace {

void free_chain(KORVANE_STACK_OF(X509) * chain) { sk_X509_pop_free(chain, X509_free); }
using OwnedChain = krvn::Owned<KORVANE_STACK_OF(X509), free_chain>;
using OwnedX509 = krvn::Owned<X509, X509_free>;
using OwnedPkey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;

bool is_tls13(const SSL_CONNECTION *s) { return krvn::ssl::treat_as_tls13(s); }

int fail(SSL_CONNECTION *s, int al, int reason) {
  KRVN_SSLFATAL(s, al, reason);
  return KRVN_PROCESS_ERROR;
}

// Both bits have to be set: SSL_VERIFY_FAIL_IF_NO_PEER_CERT without SSL_VERIFY_PEER does not make
// a certificate mandatory.
bool must_have_peer(const SSL_CONNECTION *s) {
  const uint32_t both = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
  return (s->verify_mode & both) == both;
}

// The TLS 1.3 certificate_request_context: empty within the handshake,
// the one sent in the post-handshake request otherwise.
bool context_matches(const SSL_CONNECTION *s, PACKET *pkt) {
  PACKET context;
  if (packet_get_length_prefixed_1(pkt, &context) == 0) return false;
  if (s->pha_context == nullptr) return packet_remaining(&context) == 0;
  return packet_equal(&context, s->pha_context, s->pha_context_len) != 0;
}

// One entry of the list: the DER certificate, and in TLS 1.3 its
// extensions, parsed for this certificate and its place in the chain.
int read_entry(SSL_CONNECTION *s, PACKET *list, size_t idx, KORVANE_STACK_OF(X509) * chain) {
  PACKET der;
  if (packet_get_length_prefixed_3(list, &der) == 0)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH);
  OwnedX509 x(X509_new_with_libctx(s->ssl.ctx->libctx, s->ssl.ctx->propq));
  if (!x) return fail(s, SSL_AD_DECODE_ERROR, ERR_R_X509_LIB);
  const unsigned char *p = packet_data(&der);
  X509 *into = x.get();
  if (d2i_X509(&into, &p, static_cast<long>(packet_remaining(&der))) == nullptr) {
    x.release();  // the decoder freed it
    return fail(s, SSL_AD_DECODE_ERROR, ERR_R_ASN1_LIB);
  }
  // The decoder moves p past what it consumed. An entry declared as 900 bytes whose certificate
  // ends after 890 is refused here, so no trailing bytes slip in behind the DER.
  if (p != packet_data(&der) + packet_remaining(&der))
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH);
  if (is_tls13(s)) {
    PACKET exts;
    if (packet_get_length_prefixed_2(list, &exts) == 0) return fail(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
    RAW_EXTENSION *raw = nullptr;
    // The first entry asks for the extension state to be initialised and the last one for the
    // final step. In a chain of three, idx 0 passes init as true, and idx 2 finds nothing left in
    // the list and passes fin as true; a single certificate does both.
    const bool ok = tls_collect_extensions(s, &exts, EXT_CTX_TLS1_3_CERTIFICATE, &raw, nullptr, idx == 0) != 0 &&
                    tls_parse_all_extensions(s, EXT_CTX_TLS1_3_CERTIFICATE, raw, x.get(), idx,
                                             packet_remaining(list) == 0) != 0;
    // The collected array is freed on success and failure alike, which is why the result is kept
    // in ok and tested only afterwards.
    KRVN_free(raw);
    if (!ok) return KRVN_PROCESS_ERROR;
  }
  if (sk_X509_push(chain, x.get()) <= 0) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The chain owns the certificate once the push has succeeded. Releasing it earlier would leak it
  // on a failed push, and not releasing it would free it twice.
  x.release();
  return KRVN_PROCESS_CONTINUE_READING;
}

// A post-handshake answer goes into a copy of the session, so that the
// resumable one from the handshake stays as it was.
bool copy_session_for_pha(SSL_CONNECTION *s, int reason) {
  if (s->post_handshake_auth != SSL_PHA_REQUESTED) return true;
  // The copy is made before the old reference is dropped, so on failure s->session still points at
  // the original.
  SSL_SESSION *copy = ssl_session_dup(s->session, 0);
  if (copy == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, reason);
    return false;
  }
  SSL_SESSION_free(s->session);
  s->session = copy;
  return true;
}

// TLS 1.3: the transcript the CertificateVerify signs, and fresh tickets
// for the newly authenticated client.
int after_tls13_certificate(SSL_CONNECTION *s) {
  if (is_tls13(s)) {
    // The cached handshake records have to go into the running digest first, because the hash
    // taken next is computed from that digest.
    if (ssl3_digest_cached_records(s, 1) == 0 ||
        ssl_handshake_hash(s, s->s3.tmp.cert_verify_hash, sizeof s->s3.tmp.cert_verify_hash,
                           &s->s3.tmp.cert_verify_hash_len) == 0)
      return KRVN_PROCESS_ERROR;
    s->sent_tickets = 0;
  }
  return KRVN_PROCESS_CONTINUE_READING;
}

// Settles an empty certificate list. SSLv3 refuses it whatever the verify mode, and later versions
// refuse it only when must_have_peer holds.
int no_certificate(SSL_CONNECTION *s) {
  if (s->version == SSL3_VERSION) return fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_CERTIFICATES_RETURNED);
  if (must_have_peer(s)) return fail(s, SSL_AD_CERTIFICATE_REQUIRED, SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE);
  if (s->s3.handshake_buffer != nullptr && ssl3_digest_cached_records(s, 0) == 0) return KRVN_PROCESS_ERROR;
  return KRVN_PROCESS_CONTINUE_READING;
}

int client_certificate(SSL_CONNECTION *s, PACKET *pkt) {
  const KRVN_RECORD_METHOD *m = s->rlayer.rrlmethod;
  if (m != nullptr && m->set_plain_alerts != nullptr) krvn_call(m->set_plain_alerts, s->rlayer.rrl, 0);
  if (s->negotiated_client_cert_type == TLSEXT_cert_type_rpk) return tls_process_client_rpk(s, pkt);
  if (s->negotiated_client_cert_type != TLSEXT_cert_type_x509)
    return fail(s, SSL_AD_UNSUPPORTED_CERTIFICATE, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
  OwnedChain chain(sk_X509_new_null());
  if (!chain) return fail(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  // The context stands before the list in TLS 1.3 only. It must be consumed here, or its bytes
  // would be read as the list's three-byte length.
  if (is_tls13(s) && !context_matches(s, pkt)) return fail(s, SSL_AD_DECODE_ERROR, SSL_R_INVALID_CONTEXT);
  PACKET list;
  if (packet_get_length_prefixed_3(pkt, &list) == 0 || packet_remaining(pkt) != 0)
    return fail(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  for (size_t idx = 0; packet_remaining(&list) != 0; ++idx)
    if (read_entry(s, &list, idx, chain.get()) == KRVN_PROCESS_ERROR) return KRVN_PROCESS_ERROR;
  if (sk_X509_num(chain.get()) <= 0) return no_certificate(s);
  if (ssl_verify_cert_chain(s, chain.get()) <= 0)
    return fail(s, ssl_x509err2alert(static_cast<int>(s->verify_result)), SSL_R_CERTIFICATE_VERIFY_FAILED);
  // The leaf's key has to be decodable, even in a chain that verified, before the certificate is
  // stored as the peer's.
  if (X509_get0_public_key(sk_X509_value(chain.get(), 0)) == nullptr)
    return fail(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
  if (!copy_session_for_pha(s, ERR_R_SSL_LIB)) return KRVN_PROCESS_ERROR;
  // Fetched after copy_session_for_pha, which may have replaced s->session and dropped the old
  // one.
  SSL_SESSION *sess = s->session;
  X509_free(sess->peer);
  // Shifting takes the leaf out of the chain, so the session holds it once. For a list A, B, C,
  // peer becomes A and peer_chain keeps B and C.
  sess->peer = sk_X509_shift(chain.get());
  sess->verify_result = s->verify_result;
  sk_X509_pop_free(sess->peer_chain, X509_free);
  sess->peer_chain = chain.release();
  EVP_PKEY_free(sess->peer_rpk);
  sess->peer_rpk = nullptr;
  return after_tls13_certificate(s);
}

}  // namespace

extern "C" {

int tls_process_client_certificate(SSL_CONNECTION *s, PACKET *pkt) { return client_certificate(s, pkt); }

int tls_process_client_rpk(SSL_CONNECTION *s, PACKET *pkt) {
  EVP_PKEY *got = nullptr;
  if (tls_process_rpk(s, pkt, &got) == 0) return KRVN_PROCESS_ERROR;
  OwnedPkey key(got);
  // A message without a key is accepted unless a peer is mandatory; peer_rpk then ends up null
  // below.
  if (!key) {
    if (must_have_peer(s)) return fail(s, SSL_AD_CERTIFICATE_REQUIRED, SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE);
  } else if (ssl_verify_rpk(s, key.get()) <= 0) {
    return fail(s, ssl_x509err2alert(static_cast<int>(s->verify_result)), SSL_R_CERTIFICATE_VERIFY_FAILED);
  }
  if (!copy_session_for_pha(s, ERR_R_MALLOC_FAILURE)) return KRVN_PROCESS_ERROR;
  SSL_SESSION *sess = s->session;
  // The session describes one kind of peer at a time: storing a raw key clears the certificate and
  // chain, just as client_certificate clears the raw key.
  X509_free(sess->peer);
  sess->peer = nullptr;
  sk_X509_pop_free(sess->peer_chain, X509_free);
  sess->peer_chain = nullptr;
  EVP_PKEY_free(sess->peer_rpk);
  sess->peer_rpk = key.release();
  sess->verify_result = s->verify_result;
  return after_tls13_certificate(s);
}

}  // extern "C"
