// Whether a suite is usable on a connection, the maximum-fragment-length
// settings, the security level's checks of certificates and chains, and
// the chain check that fills a slot's valid flags: what the peer's lists,
// Suite B, the certificate parameters, the requested certificate types
// and CA names allow of the certificate, key and chain in it.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/x509v3.h"
#include "include/korvane/x509_vfy.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_groups.h"

namespace {

namespace n = krvn::ssl::nid;
using krvn::ssl::method_is_dtls;
using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;

// The TLS 1.3 suites a QUIC connection may use.
constexpr uint32_t kQuicSuites[] = {0x03001301, 0x03001302, 0x03001303};

// Certificate types a server requests.
constexpr unsigned char kCtRsaSign = 1;
// These values are compared with the raw bytes of the peer's requested type list, so they must
// stay equal to the numbers sent on the wire.
constexpr unsigned char kCtDssSign = 2;
constexpr unsigned char kCtEcdsaSign = 64;

// Group code points of P-256 and P-384.
constexpr uint16_t kGroupP256 = 23;
// The Suite B test in tls1_check_cert_param accepts these two groups alone and ties each to one
// digest.
constexpr uint16_t kGroupP384 = 24;

// Either setting makes the check of a configured slot strict, and makes SSL_check_chain ask for
// the larger set of flags.
constexpr uint32_t kStrictOrSuiteB = SSL_CERT_FLAG_TLS_STRICT | SSL_CERT_FLAG_SUITEB_128_LOS;

bool quic_suite(uint32_t id) {
  for (uint32_t q : kQuicSuites)
    if (q == id) return true;
  return false;
}

// TLS 1.2 or later by the connection's version: DTLS versions do not count.
bool tls12_or_later(const SSL_CONNECTION *s) { return (s->version >> 8) == 0x03 && s->version >= TLS1_2_VERSION; }

// Lets the certificate checks run with or without a connection: a non-null s wins and ctx is then
// not used, so a caller may pass a null ctx with it, as ssl_security_cert_chain does.
int ssl_security_for(SSL_CONNECTION *s, SSL_CTX *ctx, int op, int bits, int nid, void *other) {
  return s != nullptr ? ssl_security(s, op, bits, nid, other) : ssl_ctx_security(ctx, op, bits, nid, other);
}

// The RFC 5246 signature of a slot for a peer that names no scheme: the
// combined algorithm and key type; combined -1 where any signature goes.
struct SlotDefault {
  // Three cases: above 0 is the one signature accepted, -1 accepts any, and 0, which
  // check_signatures starts from, means the peer did name schemes and its list decides.
  int combined;
  // Matched against the sig field of the configured schemes, to see whether SHA-1 with this key
  // type is allowed.
  int key;
};
SlotDefault rfc5246_default(size_t idx) {
  switch (idx) {
    case SSL_PKEY_RSA:
      return {65, n::rsaEncryption};
    case SSL_PKEY_DSA_SIGN:
      return {113, n::dsa};
    case SSL_PKEY_ECC:
      return {416, n::ec_public_key};
    case SSL_PKEY_GOST01:
      return {807, n::gost2001};
    case SSL_PKEY_GOST12_256:
      return {985, n::gost2012_256};
    case SSL_PKEY_GOST12_512:
      return {986, n::gost2012_512};
    // A slot without a default, such as one for a newer key type, gets -1, so its certificate
    // signatures are not held against it when the peer named nothing.
    default:
      return {-1, 0};
  }
}

// A certificate's signature suits what the peer named (or, for a peer that
// named nothing, the slot's default).
bool sig_alg_acceptable(SSL_CONNECTION *s, X509 *x, int default_nid) {
  // This must come before the nonzero test below, which would otherwise compare the certificate's
  // signature with -1 and refuse it.
  if (default_nid == -1) return true;
  const int sig_nid = X509_get_signature_nid(x);
  if (default_nid != 0) return sig_nid == default_nid;
  // A separate certificate list counts only for TLS 1.3. Otherwise the schemes shared by both
  // sides are used, even if the peer sent such a list.
  const bool peer_cert_list = treat_as_tls13(s) && s->s3.tmp.peer_cert_sigalgs != nullptr;
  const size_t len = peer_cert_list ? s->s3.tmp.peer_cert_sigalgslen : s->shared_sigalgslen;
  for (size_t i = 0; i < len; i++) {
    const SIGALG_LOOKUP *lu = peer_cert_list ? tls1_lookup_sigalg(s->ssl.ctx, s->s3.tmp.peer_cert_sigalgs[i])
                                             : s->shared_sigalgs[i];
    // A scheme code may have no entry in the lookup table, so null is skipped instead of ending
    // the search. An empty list accepts nothing.
    if (lu != nullptr && lu->sigandhash == sig_nid) return true;
  }
  return false;
}

bool conf_has_sha1_for(const SSL_CONNECTION *s, int key) {
  const CERT *c = s->cert;
  for (size_t i = 0; i < c->conf_sigalgslen; i++) {
    const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(s->ssl.ctx, c->conf_sigalgs[i]);
    if (lu != nullptr && lu->hash == n::sha1 && lu->sig == key) return true;
  }
  return false;
}

unsigned char required_cert_type(EVP_PKEY *pk) {
  if (EVP_PKEY_is_a(pk, "RSA")) return kCtRsaSign;
  if (EVP_PKEY_is_a(pk, "DSA")) return kCtDssSign;
  if (EVP_PKEY_is_a(pk, "EC")) return kCtEcdsaSign;
  // Zero means that no requested type fits this key, and check_request then counts the type as
  // satisfied.
  return 0;
}

bool issuer_requested(SSL_CONNECTION *s, X509 *x, KORVANE_STACK_OF(X509) *chain) {
  KORVANE_STACK_OF(X509_NAME) *names = s->s3.tmp.peer_ca_names;
  // A peer that sent no CA names, or an empty list, accepts any issuer. Otherwise one match is
  // enough, by the certificate's own issuer or by the issuer of any certificate in the chain.
  if (names == nullptr || sk_X509_NAME_num(names) == 0 || ssl_check_ca_name(names, x)) return true;
  for (int i = 0; i < sk_X509_num(chain); i++)
    if (ssl_check_ca_name(names, sk_X509_value(chain, i))) return true;
  return false;
}

// The steps of the chain check share what they have found so far; a step
// that answers false ends the check (a failure without check flags).
struct ChainCheck {
  SSL_CONNECTION *s;
  X509 *x;
  EVP_PKEY *pk;
  KORVANE_STACK_OF(X509) *chain;
  size_t idx;
  // Also selects the mode. Zero means a configured slot, where a failed step can end the check;
  // nonzero means a query through SSL_check_chain, where steps go on and a failure shows as a
  // missing bit in rv.
  uint32_t check_flags;
  bool strict;
  // Gathers the flags found so far and stays meaningful after an early end, since tls1_check_chain
  // reads it either way.
  uint32_t rv;
};

bool check_signatures(ChainCheck &cc) {
  SSL_CONNECTION *s = cc.s;
  // DTLS takes this branch too: DTLS 1.2 is 0xFEFD, whose high byte is 0xFE and not 0x03. A query
  // gets both signature bits as passed; a slot check gets neither, but goes on.
  if (!tls12_or_later(s) || !cc.strict) {
    if (cc.check_flags != 0) cc.rv |= CERT_PKEY_EE_SIGNATURE | CERT_PKEY_CA_SIGNATURE;
    return true;
  }
  SlotDefault d{0, 0};
  // Both lists must be absent for the defaults to apply. An RSA slot then gets combined 65, and a
  // certificate signed in any other way is not acceptable.
  if (s->s3.tmp.peer_cert_sigalgs == nullptr && s->s3.tmp.peer_sigalgs == nullptr) d = rfc5246_default(cc.idx);
  // A peer naming no scheme gets SHA-1; the own list must allow it.
  if (d.combined > 0 && s->cert->conf_sigalgs != nullptr && !conf_has_sha1_for(s, d.key))
    return cc.check_flags != 0;
  // In TLS 1.3 the scheme must suit the certificate and key together, hence find_sig_alg. If it
  // finds none, the bit stays clear, but this step does not fail even for a slot.
  if (treat_as_tls13(s)) {
    if (find_sig_alg(s, cc.x, cc.pk) != nullptr) cc.rv |= CERT_PKEY_EE_SIGNATURE;
  } else if (sig_alg_acceptable(s, cc.x, d.combined)) {
    cc.rv |= CERT_PKEY_EE_SIGNATURE;
  } else if (cc.check_flags == 0) {
    return false;
  }
  // Set first and taken back at the first unsuitable certificate, so an empty chain counts as
  // passed.
  cc.rv |= CERT_PKEY_CA_SIGNATURE;
  for (int i = 0; i < sk_X509_num(cc.chain); i++) {
    if (sig_alg_acceptable(s, sk_X509_value(cc.chain, i), d.combined)) continue;
    if (cc.check_flags == 0) return false;
    cc.rv &= ~CERT_PKEY_CA_SIGNATURE;
    break;
  }
  return true;
}

bool check_params(ChainCheck &cc) {
  SSL_CONNECTION *s = cc.s;
  if (tls1_check_cert_param(s, cc.x, 1))
    cc.rv |= CERT_PKEY_EE_PARAM;
  else if (cc.check_flags == 0)
    return false;
  // A client does not check the parameters of its chain and marks them good. A server checks them
  // only in strict mode; without it the CA bit is left clear, which is no failure for a slot.
  if (!s->server) {
    cc.rv |= CERT_PKEY_CA_PARAM;
  } else if (cc.strict) {
    cc.rv |= CERT_PKEY_CA_PARAM;
    for (int i = 0; i < sk_X509_num(cc.chain); i++) {
      if (tls1_check_cert_param(s, sk_X509_value(cc.chain, i), 0)) continue;
      if (cc.check_flags == 0) return false;
      cc.rv &= ~CERT_PKEY_CA_PARAM;
      break;
    }
  }
  return true;
}

// What a server's CertificateRequest asked of a client's certificate.
bool check_request(ChainCheck &cc) {
  SSL_CONNECTION *s = cc.s;
  // Only a client has a CertificateRequest to satisfy. For a server, or without strict mode, both
  // bits are granted unchecked so that they can't hold back the final verdict.
  if (s->server || !cc.strict) {
    cc.rv |= CERT_PKEY_ISSUER_NAME | CERT_PKEY_CERT_TYPE;
    return true;
  }
  const unsigned char type = required_cert_type(cc.pk);
  if (type == 0) {
    cc.rv |= CERT_PKEY_CERT_TYPE;
  } else {
    // An absent list matches nothing, so an RSA, DSA or EC key then fails the type test.
    if (s->s3.tmp.ctype != nullptr && memchr(s->s3.tmp.ctype, type, s->s3.tmp.ctype_len) != nullptr)
      cc.rv |= CERT_PKEY_CERT_TYPE;
    if ((cc.rv & CERT_PKEY_CERT_TYPE) == 0 && cc.check_flags == 0) return false;
  }
  if (issuer_requested(s, cc.x, cc.chain)) cc.rv |= CERT_PKEY_ISSUER_NAME;
  // A slot fails on an unwanted issuer; a query carries on and simply lacks the bit.
  return (cc.rv & CERT_PKEY_ISSUER_NAME) != 0 || cc.check_flags != 0;
}

// A false answer is the end step reached early; cc.rv holds what was found.
bool run_checks(ChainCheck &cc) {
  SSL_CONNECTION *s = cc.s;
  if (const uint32_t suiteb = s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS; suiteb != 0) {
    // Added only for a query: a slot's check_flags must stay zero, because zero is what tells
    // every later step that it is a slot check.
    if (cc.check_flags != 0) cc.check_flags |= CERT_PKEY_SUITEB;
    if (X509_chain_check_suiteb(nullptr, cc.x, cc.chain, suiteb) == X509_V_OK)
      cc.rv |= CERT_PKEY_SUITEB;
    else if (cc.check_flags == 0)
      return false;
  }
  if (!check_signatures(cc) || !check_params(cc) || !check_request(cc)) return false;
  // A slot that got this far has passed. A query is valid only if every wanted bit was found:
  // wanting bits 0x30 with only 0x10 in rv gives 0x10, which differs, so the valid bit stays off.
  if (cc.check_flags == 0 || (cc.rv & cc.check_flags) == cc.check_flags) cc.rv |= CERT_PKEY_VALID;
  return true;
}

}  // namespace

extern "C" {

int ssl_cipher_disabled(const SSL_CONNECTION *s, const SSL_CIPHER *c, int op, int ecdhe) {
  // The masks hold what is ruled out, so a single shared bit disables the suite.
  if ((c->algorithm_mkey & s->s3.tmp.mask_k) != 0 || (c->algorithm_auth & s->s3.tmp.mask_a) != 0) return 1;
  const int max_ver = s->s3.tmp.max_ver;
  const int min_ver = s->s3.tmp.min_ver;
  // A maximum of 0 means there is no usable version, so every suite is disabled before the range
  // test could give a misleading answer.
  if (max_ver == 0) return 1;
  if ((s->s3.flags & TLS1_FLAGS_QUIC) != 0 && !quic_suite(c->id)) return 1;
  int lo, hi;
  if (method_is_dtls(method_of(s))) {
    lo = c->min_dtls;
    hi = c->max_dtls;
  } else {
    lo = c->min_tls;
    hi = c->max_tls;
    // ECDHE suites work on SSL 3 too when the peer offers the extension.
    if (ecdhe != 0 && lo == TLS1_VERSION && (c->algorithm_mkey & (SSL_kECDHE | SSL_kECDHEPSK)) != 0)
      lo = SSL3_VERSION;
  }
  // The two ranges must overlap. A suite for 0x0303 alone is disabled on a connection limited to
  // 0x0301 to 0x0302, since its low end lies above the maximum.
  if (ssl_version_cmp(s, lo, max_ver) > 0 || ssl_version_cmp(s, hi, min_ver) < 0) return 1;
  // The answer is turned round: the security check gives 0 for refused, while this function gives
  // 1 for disabled.
  return ssl_security(s, op, c->strength_bits, 0, const_cast<SSL_CIPHER *>(c)) == 0 ? 1 : 0;
}

int SSL_CTX_set_tlsext_max_fragment_length(SSL_CTX *ctx, uint8_t mode) {
  KRVN_RAISE_RETURN_IF(mode > TLSEXT_max_fragment_length_4096, ERR_LIB_SSL,
                       SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH, 0);
  ctx->ext.max_fragment_len_mode = mode;
  return 1;
}

// Unlike an out-of-range mode, a missing connection or a refused QUIC setting returns 0 without
// raising an error. The stored mode changes only after all the tests pass.
int SSL_set_tlsext_max_fragment_length(SSL *ssl, uint8_t mode) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(ssl);
  if (sc == nullptr) return 0;
  // QUIC has no use for smaller records.
  if (ssl->type == KRVN_SSL_TYPE_QUIC_CONNECTION && mode != TLSEXT_max_fragment_length_DISABLED) return 0;
  KRVN_RAISE_RETURN_IF(mode > TLSEXT_max_fragment_length_4096, ERR_LIB_SSL,
                       SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH, 0);
  sc->ext.max_fragment_len_mode = mode;
  return 1;
}

uint8_t SSL_SESSION_get_max_fragment_length(const SSL_SESSION *session) {
  // 255 marks a session made before any mode was known.
  return session->ext.max_fragment_len_mode == 255 ? 0 : session->ext.max_fragment_len_mode;
}

// Returns 1 when the certificate passes and an SSL reason code otherwise. Reason codes are nonzero
// too, so callers must compare with 1 and not test for truth.
int ssl_security_cert(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x, int vfy, int is_ee) {
  EVP_PKEY *pkey = X509_get0_public_key(x);
  // A key that can't be read is passed on with strength -1, leaving the security check to judge
  // it.
  int secbits = pkey != nullptr ? EVP_PKEY_get_security_bits(pkey) : -1;
  if (is_ee != 0) {
    if (!ssl_security_for(s, ctx, SSL_SECOP_EE_KEY | vfy, secbits, 0, x)) return SSL_R_EE_KEY_TOO_SMALL;
  } else if (!ssl_security_for(s, ctx, SSL_SECOP_CA_KEY | vfy, secbits, 0, x)) {
    return SSL_R_CA_KEY_TOO_SMALL;
  }
  // A self-signed certificate's own signature proves nothing.
  if ((X509_cached_extension_flags(x) & EXFLAG_SS) != 0) return 1;
  int md_nid = 0, pk_nid = 0;
  if (X509_get_signature_info(x, &md_nid, &pk_nid, &secbits, nullptr) == 0) secbits = -1;
  // Some signature algorithms, Ed25519 for one, have no separate digest; the key algorithm's nid
  // then stands in for it.
  if (md_nid == 0) md_nid = pk_nid;
  if (!ssl_security_for(s, ctx, SSL_SECOP_CA_MD | vfy, secbits, md_nid, x)) return SSL_R_CA_MD_TOO_WEAK;
  return 1;
}

int krvn_ssl_cert_secure(SSL_CONNECTION *s, SSL_CTX *ctx, X509 *x, int is_ee) {
  const int r = ssl_security_cert(s, ctx, x, 0, is_ee);
  KRVN_RAISE_RETURN_IF(r != 1, ERR_LIB_SSL, r, 0);
  return 1;
}

// Each certificate is held to the CA key rule, so the end-entity certificate must be checked on
// its own with is_ee set. An empty chain passes.
int krvn_ssl_chain_secure(SSL_CONNECTION *s, SSL_CTX *ctx, KORVANE_STACK_OF(X509) *chain) {
  for (int i = 0; i < sk_X509_num(chain); i++)
    if (!krvn_ssl_cert_secure(s, ctx, sk_X509_value(chain, i), 0)) return 0;
  return 1;
}

int ssl_security_cert_chain(SSL_CONNECTION *s, KORVANE_STACK_OF(X509) *sk, X509 *x, int vfy) {
  int first_ca = 0;
  // Without x, the first entry of sk is the end-entity certificate and the CA loop starts at 1, so
  // that entry is not checked again as a CA. With x given, all of sk counts as CAs and the loop
  // starts at 0.
  if (x == nullptr) {
    x = sk_X509_value(sk, 0);
    if (x == nullptr) return ERR_R_INTERNAL_ERROR;
    first_ca = 1;
  }
  int rv = ssl_security_cert(s, nullptr, x, vfy, 1);
  // Stops at the first result other than 1, so the caller gets the reason for the earliest
  // failure.
  for (int i = first_ca; rv == 1 && i < sk_X509_num(sk); i++) rv = ssl_security_cert(s, nullptr, sk_X509_value(sk, i), vfy, 0);
  return rv;
}

int tls1_check_cert_param(SSL_CONNECTION *s, X509 *x, int check_ee_md) {
  EVP_PKEY *pkey = X509_get0_public_key(x);
  if (pkey == nullptr) return 0;
  // Point format and group rules concern EC keys alone; other key types pass here.
  if (!EVP_PKEY_is_a(pkey, "EC")) return 1;
  if (!krvn_ssl_check_pkey_comp(s, pkey)) return 0;
  const uint16_t group = tls1_nid2group_id(ssl_get_EC_curve_nid(pkey));
  if (!tls1_check_group_id(s, group, s->server ? 0 : 1)) return 0;
  // The digest rule below applies only to the end-entity certificate under Suite B; chain
  // certificates are checked with check_ee_md 0.
  if (check_ee_md == 0 || (s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) == 0) return 1;
  int want;
  if (group == kGroupP256)
    want = n::ecdsa_with_sha256;
  else if (group == kGroupP384)
    want = n::ecdsa_with_sha384;
  else
    return 0;
  // Suite B ties the curve to the digest: a P-256 key needs ECDSA with SHA-256 among the shared
  // schemes, and sharing only the SHA-384 form is not enough.
  for (size_t i = 0; i < s->shared_sigalgslen; i++)
    if (s->shared_sigalgs[i]->sigandhash == want) return 1;
  return 0;
}

int ssl_check_ca_name(KORVANE_STACK_OF(X509_NAME) *names, X509 *x) {
  const X509_NAME *issuer = X509_get0_issuer_name(x);
  for (int i = 0; i < sk_X509_NAME_num(names); i++)
    if (X509_NAME_compare(sk_X509_NAME_value(names, i), issuer) == 0) return 1;
  return 0;
}

// An idx of 0 or more checks that slot, -2 checks the slot of the current key, and -1 checks the
// certificate, key and chain passed in. For the first two, those arguments are replaced by the
// slot's own.
int tls1_check_chain(SSL_CONNECTION *s, X509 *x, EVP_PKEY *pk, KORVANE_STACK_OF(X509) *chain, int idx) {
  CERT *c = s->cert;
  ChainCheck cc{s, x, pk, chain, 0, 0, false, 0};
  uint32_t *valid = krvn_ssl_valid_flags(s);
  if (valid == nullptr) return 0;
  if (idx != -1) {
    if (idx == -2) {
      if (c->key == nullptr) return 0;
      // Pointer subtraction gives the slot number: if key points at pkeys[3], idx becomes 3. This
      // needs key to point into that same array.
      idx = static_cast<int>(c->key - c->pkeys);
    }
    if (idx < 0 || static_cast<size_t>(idx) >= s->ssl_pkey_num) return 0;
    cc.idx = static_cast<size_t>(idx);
    const CERT_PKEY &cpk = c->pkeys[idx];
    cc.x = cpk.x509;
    cc.pk = cpk.privatekey;
    cc.chain = cpk.chain;
    cc.strict = (c->cert_flags & kStrictOrSuiteB) != 0;
    // A slot used for a raw public key has no certificate to examine, so only the point format of
    // an EC key is tested, and the RPK flag replaces all the slot's earlier flags.
    if (krvn_ssl_rpk_key_only(s, cc.idx)) {
      if (EVP_PKEY_is_a(cc.pk, "EC") && !krvn_ssl_check_pkey_comp(s, cc.pk)) return 0;
      valid[cc.idx] = CERT_PKEY_RPK;
      return static_cast<int>(CERT_PKEY_RPK);
    }
    // A slot lacking a certificate or key skips the checks, so the valid bit stays off and the
    // code below clears its old flags.
    if (cc.x != nullptr && cc.pk != nullptr) run_checks(cc);
  } else {
    size_t certidx;
    // The key type decides the slot, whose default signature and signing bits are then used,
    // although the certificate need not be stored there.
    if (x == nullptr || pk == nullptr || ssl_cert_lookup_by_pkey(pk, &certidx, s->ssl.ctx) == nullptr) return 0;
    if (certidx >= s->ssl_pkey_num) return 0;
    cc.idx = certidx;
    cc.check_flags = (c->cert_flags & kStrictOrSuiteB) != 0 ? CERT_PKEY_STRICT_FLAGS : CERT_PKEY_VALID_FLAGS;
    cc.strict = true;
    run_checks(cc);
  }
  uint32_t rv = cc.rv;
  const uint32_t kept = valid[cc.idx] & (CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN);
  // From TLS 1.2 on, the signing bits already held by the slot are carried over. For earlier
  // versions, and for DTLS because of how tls12_or_later counts, both are granted.
  rv |= tls12_or_later(s) ? kept : CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN;
  // Only a slot check writes back. A failed one drops everything but the signing bits and returns
  // 0; a query leaves the slot alone and returns its flags even without the valid bit.
  if (cc.check_flags == 0) {
    if ((rv & CERT_PKEY_VALID) == 0) {
      valid[cc.idx] = kept;
      return 0;
    }
    valid[cc.idx] = rv;
  }
  return static_cast<int>(rv);
}

int SSL_check_chain(SSL *s, X509 *x, EVP_PKEY *pk, KORVANE_STACK_OF(X509) *chain) {
  SSL_CONNECTION *sc = krvn::ssl::connection_of(s);
  return sc != nullptr ? tls1_check_chain(sc, x, pk, chain, -1) : 0;
}

void tls1_set_cert_validity(SSL_CONNECTION *s) {
  // The return values can be dropped because each call leaves its verdict in the slot's valid
  // flags. An index beyond the connection's slot count is turned away by the range test there.
  for (int i = 0; i < static_cast<int>(SSL_PKEY_NUM); i++) tls1_check_chain(s, nullptr, nullptr, nullptr, i);
}

}  // extern "C"
