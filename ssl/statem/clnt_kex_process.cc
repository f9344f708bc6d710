// The client's reading of the part of the server's flight that
// authenticates the server and carries its key-exchange values: the
// Certificate (X.509 chain or raw public key) and its verification, the
// stapled status, the TLS 1.2-and-earlier ServerKeyExchange of every kind
// with its signature, ServerHelloDone, and the checks that close the
// server's initial flight.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/packet.h"
#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "include/korvane/x509.h"
#include "runtime/runtime.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_hs_support.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_local.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/extensions.h"
#include "ssl/statem/statem_clnt.h"
#include "ssl/statem/statem_common.h"
#include "ssl/t1_groups.h"

namespace {

using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;

// Suites whose server signs with its certificate's key.
constexpr uint32_t kCertAuthMask = SSL_aRSA | SSL_aDSS | SSL_aECDSA | SSL_aGOST01 | SSL_aGOST12;
// The temporary-DH security operation.
constexpr int kSecopTmpDh = SSL_SECOP_TMP_DH;
// the only curve type a ServerKeyExchange may name
constexpr uint32_t kNamedCurveType = 3;

// Key-exchange bits of the pending cipher suite. Both this and auth_kind read new_cipher without a
// null test, so a suite must already have been chosen.
uint32_t kx_kind(const SSL_CONNECTION *s) { return s->s3.tmp.new_cipher->algorithm_mkey; }
uint32_t auth_kind(const SSL_CONNECTION *s) { return s->s3.tmp.new_cipher->algorithm_auth; }

// Clears the pointer after freeing, so a second call, or an error path after a partly built chain,
// finds null and not a dangling stack.
void free_peer_chain(SSL_SESSION *ss) {
  sk_X509_pop_free(ss->peer_chain, X509_free);
  ss->peer_chain = nullptr;
}

// A raw public key as the server's Certificate.
int process_server_rpk(SSL_CONNECTION *s, PACKET *pkt) {
  // tls_process_rpk can succeed and still leave no key, so the null test below is a separate
  // failure with its own alert.
  EVP_PKEY *peer_rpk = nullptr;
  if (!tls_process_rpk(s, pkt, &peer_rpk)) return KRVN_PROCESS_ERROR;
  if (peer_rpk == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_CERTIFICATE);
    return KRVN_PROCESS_ERROR;
  }
  // The session owns its raw key. The old one is released only after the new one has parsed, so a
  // malformed message leaves the session's key as it was.
  EVP_PKEY_free(s->session->peer_rpk);
  s->session->peer_rpk = peer_rpk;
  return KRVN_PROCESS_CONTINUE_PROCESSING;
}

// One certificate entry: the DER certificate and, in TLS 1.3, its
// extensions. The certificate joins the session's chain; 0 after a fatal
// error, with the certificate freed.
int read_certificate_entry(SSL_CONNECTION *s, PACKET *pkt, size_t chainidx) {
  uint32_t cert_len = 0;
  const unsigned char *der = nullptr;
  // The 24-bit length is checked against what is left in the message, because packet_get_bytes
  // fails if fewer than cert_len bytes remain. From here der points into the message buffer and is
  // not a copy.
  if (!packet_get_net_3(pkt, &cert_len) || !packet_get_bytes(pkt, &der, cert_len)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH);
    return 0;
  }
  SSL_CTX *ctx = s->ssl.ctx;
  X509 *x = X509_new_with_libctx(ctx->libctx, ctx->propq);
  if (x == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, ERR_R_ASN1_LIB);
    return 0;
  }
  // d2i_X509 advances the pointer it is given, so a copy is passed and der keeps marking the start
  // for the length comparison below.
  const unsigned char *p = der;
  if (d2i_X509(&x, &p, static_cast<long>(cert_len)) == nullptr) {
    X509_free(x);
    KRVN_SSLFATAL(s, SSL_AD_BAD_CERTIFICATE, ERR_R_ASN1_LIB);
    return 0;
  }
  // The DER structure must fill its entry exactly. If cert_len is 1000 and parsing stops after 990
  // bytes, the 10 trailing bytes make the message malformed.
  if (p != der + cert_len) {
    X509_free(x);
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH);
    return 0;
  }
  if (treat_as_tls13(s)) {
    PACKET extensions;
    if (!packet_get_length_prefixed_2(pkt, &extensions)) {
      X509_free(x);
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH);
      return 0;
    }
    RAW_EXTENSION *rawexts = nullptr;
    // chainidx == 0 marks the server's own certificate. By the time packet_remaining(pkt) is
    // evaluated, this entry's extensions have been taken off pkt, so the last argument is true
    // just for the final entry. rawexts starts as null because the && may skip parsing, and it is
    // freed on both outcomes.
    int ok = tls_collect_extensions(s, &extensions, EXT_CTX_TLS1_3_CERTIFICATE, &rawexts, nullptr, chainidx == 0) &&
             tls_parse_all_extensions(s, EXT_CTX_TLS1_3_CERTIFICATE, rawexts, x, chainidx,
                                      packet_remaining(pkt) == 0);
    KRVN_free(rawexts);
    if (!ok) {
      X509_free(x);
      return 0;
    }
  }
  // On success the stack holds the reference to x, so it must not be freed here afterwards. On
  // failure x still belongs to this function.
  if (!sk_X509_push(s->session->peer_chain, x)) {
    X509_free(x);
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  return 1;
}

// The error-queue mark around a verification: with enforcement the
// verification's errors stay and the failure is fatal; without, they are
// dropped and the result is kept for the application. KRVN_WORK_MORE_A when the
// verification asked to be run again.
int judge_verification(SSL_CONNECTION *s, int verified) {
  // The alert is derived from verify_result, so the verification must have stored its result there
  // first. With SSL_VERIFY_NONE a failed verification falls through and the handshake goes on.
  if (verified <= 0 && s->verify_mode != SSL_VERIFY_NONE) {
    ERR_clear_last_mark();
    KRVN_SSLFATAL(s, ssl_x509err2alert(static_cast<int>(s->verify_result)), SSL_R_CERTIFICATE_VERIFY_FAILED);
    return KRVN_WORK_ERROR;
  }
  ERR_pop_to_mark();
  // A retry is recognised by rwstate, not by the return value, which is positive here. Since the
  // callers return at once, the session's peer fields are still untouched when the verification
  // runs again.
  if (verified > 0 && s->rwstate == SSL_RETRY_VERIFY) return KRVN_WORK_MORE_A;
  return KRVN_WORK_DONE_CONTINUE;
}

// Must come before the verification and be paired with judge_verification, which removes the mark
// on both of its paths. Resetting rwstate matters on a second run: a leftover SSL_RETRY_VERIFY
// would make a completed verification look like another request to retry.
void start_verification(SSL_CONNECTION *s) {
  if (s->rwstate == SSL_RETRY_VERIFY) s->rwstate = SSL_NOTHING;
  ERR_set_mark();
}

// The certificate kind of the server's key: known and, below TLS 1.3,
// one the suite authenticates with.
int check_peer_key_kind(SSL_CONNECTION *s, EVP_PKEY *pkey, int mismatch_reason) {
  // Fails for a null lookup, meaning the key's type is not one the context knows, in every
  // protocol version. The reason code for a mismatch comes from the caller, so raw keys and
  // certificates report different errors.
  const SSL_CERT_LOOKUP *clu = ssl_cert_lookup_by_pkey(pkey, nullptr, s->ssl.ctx);
  if (clu == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
    return 0;
  }
  // amask holds the authentication bits this key type can serve. An ECDSA key has no bit in common
  // with an SSL_aRSA suite, so the AND gives 0 and the handshake stops. TLS 1.3 suites do not name
  // an authentication method, so there is nothing to compare.
  if (!treat_as_tls13(s) && (clu->amask & auth_kind(s)) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, mismatch_reason);
    return 0;
  }
  return 1;
}

// Verifies the raw key and then makes it the session's only peer identity. The certificate and
// chain are dropped only once all checks have passed, so an error or a retry leaves them in place.
int post_process_server_rpk(SSL_CONNECTION *s) {
  EVP_PKEY *peer_rpk = s->session->peer_rpk;
  if (peer_rpk == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_INVALID_RAW_PUBLIC_KEY);
    return KRVN_WORK_ERROR;
  }
  start_verification(s);
  int judged = judge_verification(s, ssl_verify_rpk(s, peer_rpk));
  if (judged != KRVN_WORK_DONE_CONTINUE) return judged;
  if (!check_peer_key_kind(s, peer_rpk, SSL_R_WRONG_RPK_TYPE)) return KRVN_WORK_ERROR;
  X509_free(s->session->peer);
  s->session->peer = nullptr;
  free_peer_chain(s->session);
  // The session carries the result as well as the connection. With SSL_VERIFY_NONE this may be a
  // failure code, which the application can still read.
  s->session->verify_result = s->verify_result;
  return KRVN_WORK_DONE_CONTINUE;
}

// The certificate counterpart of post_process_server_rpk: verify the chain, check the leaf's key,
// then install the leaf as the session's peer and clear any raw key.
int post_process_server_x509(SSL_CONNECTION *s) {
  start_verification(s);
  int judged = judge_verification(s, ssl_verify_cert_chain(s, s->session->peer_chain));
  if (judged != KRVN_WORK_DONE_CONTINUE) return judged;
  // Entry 0 is the server's own certificate. sk_X509_value yields null for an index outside the
  // stack, so an empty chain ends in the pkey test below. X509_get0_public_key lends the key,
  // which is why it is not freed.
  X509 *x = sk_X509_value(s->session->peer_chain, 0);
  EVP_PKEY *pkey = x != nullptr ? X509_get0_public_key(x) : nullptr;
  if (pkey == nullptr || EVP_PKEY_missing_parameters(pkey)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNABLE_TO_FIND_PUBLIC_KEY_PARAMETERS);
    return KRVN_WORK_ERROR;
  }
  if (!check_peer_key_kind(s, pkey, SSL_R_WRONG_CERTIFICATE_TYPE)) return KRVN_WORK_ERROR;
  // The chain keeps its own reference to x, so peer needs a second one. Taking it before freeing
  // the old peer keeps x alive even if both are the same certificate.
  X509_add_ref(x);
  X509_free(s->session->peer);
  s->session->peer = x;
  s->session->verify_result = s->verify_result;
  // ssl3_check_cert_and_algorithm treats a non-null peer_rpk as a sign that there is no
  // certificate to examine, so a leftover key would skip its ECC certificate check.
  EVP_PKEY_free(s->session->peer_rpk);
  s->session->peer_rpk = nullptr;
  return KRVN_WORK_DONE_CONTINUE;
}

// The length-prefixed values of a ServerKeyExchange (the width of each
// length in widths), read whole before any is converted; 0 after a fatal
// error.
template <size_t N>
int read_values(SSL_CONNECTION *s, PACKET *pkt, const size_t (&widths)[N], PACKET (&out)[N]) {
  // Each out[i] is a view into the message, not a copy. With widths {2, 2, 2} the bytes 00 01 05
  // give a first value of one byte, 05, and the next read starts right after it. Bytes left over
  // after the last value are not an error here, because a signature may follow.
  for (size_t i = 0; i < N; i++) {
    if (!packet_get_length_prefixed_n_(pkt, widths[i], &out[i])) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
      return 0;
    }
  }
  return 1;
}

// Reads the bytes as an unsigned big-endian number and allocates a new BIGNUM that the caller
// owns. Null means allocation failed; an empty value becomes zero. The cast to int cannot
// overflow, since the lengths come from prefixes of at most two bytes.
BIGNUM *number_of(const PACKET &v) {
  return BN_bin2bn(packet_data(&v), static_cast<int>(packet_remaining(&v)), nullptr);
}

// The server certificate's key as the signing key, when the suite
// authenticates with one of mask's kinds.
EVP_PKEY *signing_key_for(SSL_CONNECTION *s, uint32_t mask) {
  // A null result tells tls_process_key_exchange that no signature is to be read, as with
  // anonymous suites. The key is used without being freed anywhere in this code.
  return (auth_kind(s) & mask) != 0 ? tls_get_peer_pkey(s) : nullptr;
}

int process_ske_srp(SSL_CONNECTION *s, PACKET *pkt, EVP_PKEY **pkey) {
  // N, g, the salt and B
  PACKET v[4];
  // The salt has a one-byte length, the other three values two-byte lengths.
  if (!read_values(s, pkt, {2, 2, 1, 2}, v)) return 0;
  krvn_srp_ctx &srp = s->srp_ctx;
  // Values from an earlier exchange are released before the new ones are stored. All four fields
  // are then assigned before any is tested, so after a failure each is either null or a valid
  // number that srp_ctx owns, and none dangles.
  BN_free(srp.N);
  BN_free(srp.g);
  BN_clear_free(srp.s);
  BN_free(srp.B);
  srp.N = number_of(v[0]);
  srp.g = number_of(v[1]);
  srp.s = number_of(v[2]);
  srp.B = number_of(v[3]);
  if (srp.N == nullptr || srp.g == nullptr || srp.s == nullptr || srp.B == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_BN_LIB);
    return 0;
  }
  // The numbers come from the peer, so they are judged before the signing key is chosen.
  if (!srp_verify_server_param(s)) return 0;
  *pkey = signing_key_for(s, SSL_aRSA | SSL_aDSS);
  return 1;
}

// The server's DH key from p, g and its public value, checked quickly
// (no safe-prime test) and against the security level.
int process_ske_dhe(SSL_CONNECTION *s, PACKET *pkt, EVP_PKEY **pkey) {
  // p, g and the public value
  PACKET values[3];
  if (!read_values(s, pkt, {2, 2, 2}, values)) return 0;
  // These three conversions run before the null test, and all locals are declared before the first
  // goto, because C++ does not allow a jump past an initialisation. The cleanup at done frees
  // whatever was made.
  BIGNUM *p = number_of(values[0]);
  BIGNUM *g = number_of(values[1]);
  BIGNUM *pub = number_of(values[2]);
  KRVN_PARAM_BLD *bld = nullptr;
  KRVN_PARAM *params = nullptr;
  EVP_PKEY_CTX *pctx = nullptr;
  EVP_PKEY *peer_tmp = nullptr;
  SSL_CTX *ctx = s->ssl.ctx;
  int ok = 0;
  if (p == nullptr || g == nullptr || pub == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_BN_LIB);
    goto done;
  }
  bld = KRVN_PARAM_BLD_new();
  if (bld == nullptr || !KRVN_PARAM_BLD_push_BN(bld, "p", p) || !KRVN_PARAM_BLD_push_BN(bld, "g", g) ||
      !KRVN_PARAM_BLD_push_BN(bld, "pub", pub) || (params = KRVN_PARAM_BLD_to_param(bld)) == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  pctx = EVP_PKEY_CTX_new_from_name(ctx->libctx, "DH", ctx->propq);
  if (pctx == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    goto done;
  }
  // Importing the numbers only builds a key object. Whether they are acceptable group parameters
  // and a valid public value is decided by the checks after it.
  if (EVP_PKEY_fromdata_init(pctx) <= 0 || EVP_PKEY_fromdata(pctx, &peer_tmp, KRVN_KEYMGMT_SELECT_ALL, params) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_DH_VALUE);
    goto done;
  }
  // The first context was made for importing by name. Checking needs one bound to the finished
  // key, and the old context is freed first because pctx is reused.
  EVP_PKEY_CTX_free(pctx);
  pctx = EVP_PKEY_CTX_new_from_pkey(ctx->libctx, peer_tmp, ctx->propq);
  if (pctx == nullptr || EVP_PKEY_param_check_quick(pctx) != 1 || EVP_PKEY_public_check(pctx) != 1) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_DH_VALUE);
    goto done;
  }
  // Runs after the validity checks, so the strength estimate is made for a key already known to be
  // well formed. A refusal here is a policy matter and has its own alert and reason.
  if (!ssl_security(s, kSecopTmpDh, EVP_PKEY_get_security_bits(peer_tmp), 0, peer_tmp)) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_DH_KEY_TOO_SMALL);
    goto done;
  }
  // Ownership moves to the connection. Clearing the local keeps the shared cleanup from freeing a
  // key that s3 now holds.
  s->s3.peer_tmp = peer_tmp;
  peer_tmp = nullptr;
  *pkey = signing_key_for(s, SSL_aRSA | SSL_aDSS);
  ok = 1;
// Reached on success and failure alike. The free functions accept null, so it does not matter how
// far the function got.
done:
  KRVN_PARAM_free(params);
  KRVN_PARAM_BLD_free(bld);
  EVP_PKEY_CTX_free(pctx);
  EVP_PKEY_free(peer_tmp);
  BN_free(p);
  BN_free(g);
  BN_free(pub);
  return ok;
}

// The server's signature over both randoms and the parameters, which
// must end the message.
int verify_ske_signature(SSL_CONNECTION *s, PACKET *pkt, EVP_PKEY *pkey, const unsigned char *params,
                         size_t params_len) {
  // With signature algorithms in use (TLS 1.2), two bytes naming the algorithm precede the
  // signature, and the peer's choice is checked against the key. Earlier versions send no such
  // field, so the algorithm follows from the key type. Both routes must leave peer_sigalg set, as
  // it is read next.
  if (uses_sigalgs(s)) {
    uint32_t sigalg = 0;
    if (!packet_get_net_2(pkt, &sigalg)) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT);
      return 0;
    }
    if (tls12_check_peer_sigalg(s, static_cast<uint16_t>(sigalg), pkey) <= 0) return 0;
  } else if (!tls1_set_peer_legacy_sigalg(s, pkey)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_LEGACY_SIGALG_DISALLOWED_OR_UNSUPPORTED);
    return 0;
  }
  SSL_CTX *ctx = s->ssl.ctx;
  const SIGALG_LOOKUP *lu = s->s3.tmp.peer_sigalg;
  const EVP_MD *md = nullptr;
  // md may stay null after a successful lookup, for algorithms without a separate digest, and the
  // null name is then passed to the verify setup.
  if (!tls1_lookup_md(ctx, lu, &md)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_SUITABLE_DIGEST_ALGORITHM);
    return 0;
  }
  PACKET signature;
  // The signature is the last field, so any byte after it makes the message malformed.
  if (!packet_get_length_prefixed_2(pkt, &signature) || packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  EVP_MD_CTX *md_ctx = EVP_MD_CTX_new();
  EVP_PKEY_CTX *pctx = nullptr;
  unsigned char *tbs = nullptr;
  int ok = 0;
  // PSS needs its padding and a salt as long as the digest set explicitly. pctx belongs to md_ctx,
  // so it is not freed separately.
  if (md_ctx == nullptr ||
      EVP_DigestVerifyInit_ex(md_ctx, &pctx, md == nullptr ? nullptr : EVP_MD_get0_name(md), ctx->libctx, ctx->propq,
                              pkey, nullptr) <= 0 ||
      (lu->sig == EVP_PKEY_RSA_PSS && (EVP_PKEY_CTX_set_rsa_pad_mode(pctx, RSA_PKCS1_PSS_PADDING) <= 0 ||
                                       EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) <= 0))) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    goto done;
  }
  {
    // The signed bytes are rebuilt in a fresh buffer from the connection's randoms and the raw
    // parameters. Covering the randoms ties the signature to this handshake, so parameters from
    // another one cannot be replayed.
    size_t tbslen = construct_key_exchange_tbs(s, &tbs, params, params_len);
    if (tbslen == 0) goto done;
    // Zero means a wrong signature and a negative value an error; both must be refused, hence the
    // <= 0.
    if (EVP_DigestVerify(md_ctx, packet_data(&signature), packet_remaining(&signature), tbs, tbslen) <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_DECRYPT_ERROR, SSL_R_BAD_SIGNATURE);
      goto done;
    }
  }
  ok = 1;
done:
  KRVN_free(tbs);
  EVP_MD_CTX_free(md_ctx);
  return ok;
}

// The PSK identity hint, which leads every PSK kind's message.
int process_ske_psk_preamble(SSL_CONNECTION *s, PACKET *pkt) {
  PACKET hint;
  if (!packet_get_length_prefixed_2(pkt, &hint)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  if (packet_remaining(&hint) > PSK_MAX_IDENTITY_LEN) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_DATA_LENGTH_TOO_LONG);
    return 0;
  }
  // The old hint goes first, so a message with an empty hint leaves psk_identity_hint null and not
  // the value of an earlier handshake.
  KRVN_free(s->session->psk_identity_hint);
  s->session->psk_identity_hint = nullptr;
  if (packet_remaining(&hint) != 0 && !packet_strndup(&hint, &s->session->psk_identity_hint)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int tls_process_server_certificate(SSL_CONNECTION *s, PACKET *pkt) {
  // The certificate type was settled by negotiation, so the body is read in that format alone,
  // with no guessing from its content.
  if (s->negotiated_server_cert_type == TLSEXT_cert_type_rpk) return process_server_rpk(s, pkt);
  if (s->negotiated_server_cert_type != TLSEXT_cert_type_x509) {
    KRVN_SSLFATAL(s, SSL_AD_UNSUPPORTED_CERTIFICATE, SSL_R_UNKNOWN_CERTIFICATE_TYPE);
    return KRVN_PROCESS_ERROR;
  }
  // Starting from an empty stack keeps entries of an earlier Certificate message out of the new
  // chain, which read_certificate_entry only appends to.
  free_peer_chain(s->session);
  s->session->peer_chain = sk_X509_new_null();
  if (s->session->peer_chain == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return KRVN_PROCESS_ERROR;
  }
  uint32_t list_len = 0;
  uint32_t context = 0;
  // In TLS 1.3 a context byte comes first and must be zero for a server; before that version the
  // && skips the read and no byte is consumed. The list must fill the rest of the message: one
  // 1000-byte certificate gives list_len 1003 in TLS 1.2, and 1005 in TLS 1.3 with empty
  // extensions.
  if ((treat_as_tls13(s) && (!packet_get_1(pkt, &context) || context != 0)) || !packet_get_net_3(pkt, &list_len) ||
      packet_remaining(pkt) != list_len || list_len == 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    free_peer_chain(s->session);
    return KRVN_PROCESS_ERROR;
  }
  // Each successful pass consumes at least the three length bytes, so the loop ends. One bad entry
  // discards the whole chain.
  for (size_t chainidx = 0; packet_remaining(pkt) != 0; chainidx++) {
    if (!read_certificate_entry(s, pkt, chainidx)) {
      free_peer_chain(s->session);
      return KRVN_PROCESS_ERROR;
    }
  }
  return KRVN_PROCESS_CONTINUE_PROCESSING;
}

// Runs after the message has been parsed, and may run more than once: a result other than
// KRVN_WORK_DONE_CONTINUE, including a retry, is returned before the transcript hash is taken.
int tls_post_process_server_certificate(SSL_CONNECTION *s, int wst) {
  (void)wst;
  int done = s->negotiated_server_cert_type == TLSEXT_cert_type_rpk ? post_process_server_rpk(s)
                                                                           : post_process_server_x509(s);
  if (done != KRVN_WORK_DONE_CONTINUE) return done;
  // The server's CertificateVerify signs the transcript up to here.
  if (treat_as_tls13(s) &&
      !ssl_handshake_hash(s, s->s3.tmp.cert_verify_hash, sizeof(s->s3.tmp.cert_verify_hash),
                          &s->s3.tmp.cert_verify_hash_len))
    return KRVN_WORK_ERROR;
  return KRVN_WORK_DONE_CONTINUE;
}

// Reads a stapled OCSP response into the connection without interpreting it. The application's
// callback judges it later, in tls_process_initial_server_flight.
int tls_process_cert_status_body(SSL_CONNECTION *s, PACKET *pkt) {
  uint32_t type = 0;
  uint32_t resplen = 0;
  if (!packet_get_1(pkt, &type) || type != TLSEXT_STATUSTYPE_ocsp) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_UNSUPPORTED_STATUS_TYPE);
    return 0;
  }
  // An OCSPResponse is never empty: an empty one is a malformed message,
  // refused before anything is allocated for it.
  if (!packet_get_net_3(pkt, &resplen) || packet_remaining(pkt) != resplen || resplen == 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  KRVN_free(s->ext.ocsp.resp);
  s->ext.ocsp.resp = static_cast<unsigned char *>(KRVN_malloc(resplen));
  // The old buffer is already gone, so its length must be zeroed too, or resp_len would describe
  // memory that no longer exists.
  if (s->ext.ocsp.resp == nullptr) {
    s->ext.ocsp.resp_len = 0;
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return 0;
  }
  s->ext.ocsp.resp_len = resplen;
  if (!packet_copy_bytes(pkt, s->ext.ocsp.resp, resplen)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  return 1;
}

// Reads the server's ephemeral elliptic-curve share. The group must be known before the point can
// be decoded, so an empty key for the group is created first and the point is then loaded into it.
int tls_process_ske_ecdhe(SSL_CONNECTION *s, PACKET *pkt, EVP_PKEY **pkey) {
  uint32_t curve_type = 0;
  uint32_t group = 0;
  // Separates a truncated message, a decoding error, from a complete but unacceptable curve. Three
  // bytes are the curve type and the two-byte group.
  if (packet_remaining(pkt) < 3) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT);
    return 0;
  }
  // The group is checked against what this connection permits before a key is generated for it, so
  // the server cannot impose one of its own choosing.
  if (!packet_get_1(pkt, &curve_type) || !packet_get_net_2(pkt, &group) || curve_type != kNamedCurveType ||
      !tls1_check_group_id(s, static_cast<uint16_t>(group), 1)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CURVE);
    return 0;
  }
  s->s3.peer_tmp = ssl_generate_param_group(s, static_cast<uint16_t>(group));
  if (s->s3.peer_tmp == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNABLE_TO_FIND_ECDH_PARAMETERS);
    return 0;
  }
  PACKET point;
  if (!packet_get_length_prefixed_1(pkt, &point)) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return 0;
  }
  // An encoding that is not a valid public key for the group is refused here. peer_tmp stays set
  // on failure and is freed at the start of the next tls_process_key_exchange.
  if (EVP_PKEY_set1_encoded_public_key(s->s3.peer_tmp, packet_data(&point), packet_remaining(&point)) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_ECPOINT);
    return 0;
  }
  *pkey = signing_key_for(s, SSL_aECDSA | SSL_aRSA);
  s->session->kex_group = static_cast<int>(group);
  return 1;
}

// Reads the parameters for the suite's key exchange, then demands a signature, its absence or an
// empty rest, depending on the pkey that the reader returned.
int tls_process_key_exchange(SSL_CONNECTION *s, PACKET *pkt) {
  // A copy of the read position, kept because the signature covers the raw bytes of the parameters
  // and reading moves pkt past them.
  const PACKET start = *pkt;
  // The readers assign peer_tmp without freeing it, so the old key must be released here. Null
  // also lets ssl3_check_cert_and_algorithm detect a DHE suite for which no key arrived.
  EVP_PKEY_free(s->s3.peer_tmp);
  s->s3.peer_tmp = nullptr;
  const uint32_t kind = kx_kind(s);
  EVP_PKEY *pkey = nullptr;
  // The hint comes before the DHE or ECDHE values, so it has to be read first. The PSK variants
  // then go through the same readers as the plain kinds.
  if ((kind & SSL_PSK) != 0 && !process_ske_psk_preamble(s, pkt)) return KRVN_PROCESS_ERROR;
  if ((kind & (SSL_kPSK | SSL_kRSAPSK)) != 0) {
    // the hint is all the server sends
  } else if ((kind & SSL_kSRP) != 0) {
    if (!process_ske_srp(s, pkt, &pkey)) return KRVN_PROCESS_ERROR;
  } else if ((kind & (SSL_kDHE | SSL_kDHEPSK)) != 0) {
    if (!process_ske_dhe(s, pkt, &pkey)) return KRVN_PROCESS_ERROR;
  } else if ((kind & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) {
    if (!tls_process_ske_ecdhe(s, pkt, &pkey)) return KRVN_PROCESS_ERROR;
  } else if (kind != 0) {
    KRVN_SSLFATAL(s, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE);
    return KRVN_PROCESS_ERROR;
  }
  if (pkey != nullptr) {
    PACKET params = start;
    const unsigned char *param_bytes = nullptr;
    // What was consumed is the difference in remaining bytes. For a 32-byte ECDHE point it is 1 +
    // 2 + 1 + 32 = 36, and those 36 bytes are what the signature must cover.
    const size_t params_len = packet_remaining(&start) - packet_remaining(pkt);
    if (!packet_get_bytes(&params, &param_bytes, params_len)) {
      KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, ERR_R_INTERNAL_ERROR);
      return KRVN_PROCESS_ERROR;
    }
    if (!verify_ske_signature(s, pkt, pkey, param_bytes, params_len)) return KRVN_PROCESS_ERROR;
  } else if ((auth_kind(s) & (SSL_aNULL | SSL_aSRP)) == 0 && (kind & SSL_PSK) == 0) {
    // a suite that authenticates the server sent no signature
    if (ssl3_check_cert_and_algorithm(s)) KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_BAD_DATA);
    return KRVN_PROCESS_ERROR;
  } else if (packet_remaining(pkt) != 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_EXTRA_DATA_IN_MESSAGE);
    return KRVN_PROCESS_ERROR;
  }
  return KRVN_PROCESS_CONTINUE_READING;
}

// Closes the server's flight in TLS 1.2 and earlier. The message has no body, so a single byte is
// an error.
int tls_process_server_done(SSL_CONNECTION *s, PACKET *pkt) {
  if (packet_remaining(pkt) > 0) {
    KRVN_SSLFATAL(s, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
    return KRVN_PROCESS_ERROR;
  }
  // The client's SRP values are computed only now, after the server's parameters have been read
  // and accepted by process_ske_srp. Zero counts as failure as well as a negative result.
  if ((kx_kind(s) & SSL_kSRP) != 0 && ssl_srp_calc_a_param_intern(s) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_ERROR_WITH_THE_SRP_PARAMS);
    return KRVN_PROCESS_ERROR;
  }
  return tls_process_initial_server_flight(s) ? KRVN_PROCESS_FINISHED_READING : KRVN_PROCESS_ERROR;
}

// Runs the checks that need the whole flight: key against suite first, then the stapled status,
// then certificate transparency.
int tls_process_initial_server_flight(SSL_CONNECTION *s) {
  if (!ssl3_check_cert_and_algorithm(s)) return 0;
  SSL_CTX *ctx = s->ssl.ctx;
  if (s->ext.status_type != TLSEXT_STATUSTYPE_NONE && ctx->ext.status_cb != nullptr) {
    // The callback has three outcomes: positive accepts the response, zero rejects it, and
    // negative reports a failure of the callback itself. The two failures send different alerts.
    // It is called even if the server stapled nothing, since only the requested status_type is
    // tested.
    int ret = krvn_call(ctx->ext.status_cb, s->user_ssl, ctx->ext.status_arg);
    if (ret == 0) {
      KRVN_SSLFATAL(s, SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE, SSL_R_INVALID_STATUS_RESPONSE);
      return 0;
    }
    if (ret < 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_OCSP_CALLBACK_FAILURE);
      return 0;
    }
  }
  // ssl_validate_ct runs whenever a callback is set, but its failure ends the handshake only when
  // SSL_VERIFY_PEER is on.
  if (s->ct_validation_callback != nullptr && !ssl_validate_ct(s) && (s->verify_mode & SSL_VERIFY_PEER) != 0)
    return 0;
  return 1;
}

// Checks that the key the server presented fits the negotiated suite. It raises the fatal error
// itself, so tls_process_key_exchange adds its own only when this returns 1.
int ssl3_check_cert_and_algorithm(SSL_CONNECTION *s) {
  const uint32_t auth = auth_kind(s);
  if ((auth & kCertAuthMask) == 0) return 1;
  EVP_PKEY *pkey = tls_get_peer_pkey(s);
  size_t idx = 0;
  const SSL_CERT_LOOKUP *clu = pkey != nullptr ? ssl_cert_lookup_by_pkey(pkey, &idx, s->ssl.ctx) : nullptr;
  if (clu == nullptr || (clu->amask & auth) == 0) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_SIGNING_CERT);
    return 0;
  }
  const uint32_t kind = kx_kind(s);
  // With these kinds the client encrypts the premaster secret to the server's key, so only a plain
  // RSA key will do. The index is stricter than amask, which can also accept other key types for
  // the same authentication bit.
  if ((kind & (SSL_kRSA | SSL_kRSAPSK)) != 0 && idx != SSL_PKEY_RSA) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_RSA_ENCRYPTING_CERT);
    return 0;
  }
  // Catches a server that skipped ServerKeyExchange, without which there is no DH value to agree
  // on.
  if ((kind & SSL_kDHE) != 0 && s->s3.peer_tmp == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // A raw key has no certificate around it, and session->peer is null in that case, so the
  // certificate check below must not be reached.
  if (s->session->peer_rpk != nullptr) return 1;
  if (idx == SSL_PKEY_ECC && !ssl_check_srvr_ecc_cert_and_alg(s->session->peer, s)) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_BAD_ECC_CERT);
    return 0;
  }
  return 1;
}

}  // extern "C"
