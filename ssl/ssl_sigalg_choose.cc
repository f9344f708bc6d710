// Which certificate slot and scheme sign the own handshake messages, the
// server's valid flags after a ClientHello, the check of the scheme and
// key the peer signed with, and the scheme a slot falls back to for a peer
// that names none.
#include <cstring>

#include "include/internal/err.h"
#include "include/korvane/objects.h"
#include "include/korvane/x509.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/t1_groups.h"

namespace {

namespace n = krvn::ssl::nid;
using krvn::ssl::method_of;
using krvn::ssl::treat_as_tls13;

// Suites authenticated by other means, such as pre-shared keys or anonymous exchange, have none of
// these bits, and tls_choose_sigalg then succeeds without choosing anything.
constexpr uint32_t kSigningAuth = SSL_aRSA | SSL_aDSS | SSL_aECDSA | SSL_aGOST01 | SSL_aGOST12;
constexpr uint32_t kGostAuth = SSL_aGOST01 | SSL_aGOST12;
// Under Suite B these two ECDSA schemes are the ones tls12_check_peer_sigalg accepts before TLS
// 1.3.
constexpr uint16_t kEcdsaP256Sha256 = 0x0403;
constexpr uint16_t kEcdsaP384Sha384 = 0x0503;

bool uses_sigalgs(const SSL_CONNECTION *s) {
  return (method_of(s)->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0;
}
// Any bit of the mask is enough, so a Suite B mode that sets just part of it is recognised too.
bool suiteb(const SSL_CONNECTION *s) { return (s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) != 0; }

bool contains(const unsigned char *list, size_t len, unsigned char v) {
  return list != nullptr && memchr(list, v, len) != nullptr;
}

// Raw public keys were negotiated for the own certificate.
bool own_rpk(const SSL_CONNECTION *s) {
  // The own side decides which negotiated type counts: a server looks at the server certificate
  // type, a client at the client one.
  return (s->server ? s->negotiated_server_cert_type : s->negotiated_client_cert_type) == TLSEXT_cert_type_rpk;
}

// The slot of the record's current key, or -1.
int current_slot(const SSL_CONNECTION *s) {
  if (s->cert->key == nullptr) return -1;
  // The slot number is the distance between pointers, which holds only while key points into the
  // pkeys array: a key at pkeys[3] gives 3.
  return static_cast<int>(s->cert->key - s->cert->pkeys);
}

// The own certificate-type list allows raw public keys: then a key alone
// can sign.
bool key_alone_suffices(const SSL_CONNECTION *s) {
  // This reads the configured list, whereas own_rpk reads the negotiated type. A key without a
  // certificate can thus count as usable before raw public keys have been agreed.
  const unsigned char *types = s->server ? s->server_cert_type : s->client_cert_type;
  const size_t len = s->server ? s->server_cert_type_len : s->client_cert_type_len;
  return contains(types, len, TLSEXT_cert_type_rpk);
}

bool supports_digest(SSL_CONNECTION *s, EVP_PKEY *key, const SIGALG_LOOKUP *lu) {
  SSL_CTX *ctx = s->ssl.ctx;
  // A scheme with no separate hash, such as Ed25519, is asked about with a null digest name. The
  // comparison with zero below also turns negative error results into a refusal.
  const char *md = lu->hash != 0 ? OBJ_nid2sn(lu->hash) : nullptr;
  return EVP_PKEY_digestsign_supports_digest(key, ctx->libctx, md, ctx->propq) > 0;
}

// A certificate's signature matches an enabled scheme of the peer's
// signature_algorithms_cert list (true when the peer sent none).
bool peer_cert_sigalgs_allow(SSL_CONNECTION *s, X509 *x) {
  if (s->s3.tmp.peer_cert_sigalgs == nullptr) return true;
  int mdnid = 0, pknid = 0;
  // A missing certificate fails only once the peer has sent a list; without one the function has
  // already returned true. A slot holding just a key therefore cannot satisfy a peer that
  // restricts certificate signatures.
  if (x == nullptr || X509_get_signature_info(x, &mdnid, &pknid, nullptr, nullptr) == 0) return false;
  for (size_t i = 0; i < s->s3.tmp.peer_cert_sigalgslen; i++) {
    const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(s->ssl.ctx, s->s3.tmp.peer_cert_sigalgs[i]);
    // Hash and signature type must both match within the same row. Code points that find no row
    // are passed over.
    if (lu != nullptr && lu->hash == mdnid && lu->sig == pknid) return true;
  }
  return false;
}

// PSS needs room for the salt and the digest: twice its size and two bytes.
bool pss_key_big_enough(SSL_CTX *ctx, const EVP_PKEY *key, const SIGALG_LOOKUP *lu) {
  if (key == nullptr) return false;
  const EVP_MD *md = ssl_md(ctx, lu->hash_idx);
  if (md == nullptr) return false;
  // With SHA-512 the need is 2 * 64 + 2 = 130 bytes, so a 1024-bit RSA key of 128 bytes is too
  // small, while with SHA-256 the need is 66 bytes and the same key fits.
  return EVP_PKEY_get_size(key) >= 2 * EVP_MD_get_size(md) + 2;
}

// A given key and certificate can sign with the row (find_sig_alg's test
// for a chain checked from outside).
bool given_key_usable(SSL_CONNECTION *s, const SIGALG_LOOKUP *lu, X509 *x, EVP_PKEY *key) {
  size_t idx;
  // The slot derived from the key's type must be the row's slot, so an EC key is turned away from
  // an RSA row before any digest is tried.
  if (ssl_cert_lookup_by_pkey(key, &idx, s->ssl.ctx) == nullptr || static_cast<int>(idx) != lu->sig_idx) return false;
  return supports_digest(s, key, lu) && peer_cert_sigalgs_allow(s, x);
}

// The slot a suite's authentication needs on a server; GOST suites take
// the strongest GOST key present.
int server_slot_for_suite(const SSL_CONNECTION *s) {
  const SSL_CIPHER *suite = s->s3.tmp.new_cipher;
  if (suite == nullptr) return -1;
  int idx = -1;
  // Takes the first slot whose authentication mask overlaps the suite's, whether or not a key is
  // loaded there. Loaded keys matter only in the GOST search below.
  for (size_t i = 0; i < s->ssl_pkey_num; i++) {
    const SSL_CERT_LOOKUP *clu = ssl_cert_lookup_by_idx(i, s->ssl.ctx);
    if (clu != nullptr && (clu->amask & suite->algorithm_auth) != 0) {
      idx = static_cast<int>(i);
      break;
    }
  }
  // Stays -1 unless the match is a GOST slot with stronger alternatives. A suite that allows
  // GOST01 authentication alone keeps its slot.
  int lowest = -1;
  if (idx == static_cast<int>(SSL_PKEY_GOST01) && suite->algorithm_auth != SSL_aGOST01)
    lowest = SSL_PKEY_GOST01;
  else if (idx == static_cast<int>(SSL_PKEY_GOST12_256))
    lowest = SSL_PKEY_GOST12_256;
  if (lowest < 0) return idx;
  // Searches downwards from the strongest slot. If just the GOST12_256 slot holds a key,
  // GOST12_512 is found empty and GOST12_256 is returned; with no key in range, the first match
  // stands.
  for (int real = SSL_PKEY_GOST12_512; real >= lowest; real--)
    if (s->cert->pkeys[real].privatekey != nullptr) return real;
  return idx;
}

bool own_list_has(SSL_CONNECTION *s, uint16_t cp) {
  const uint16_t *list;
  const size_t len = tls12_get_psigalgs(s, 1, &list);
  for (size_t i = 0; i < len; i++)
    if (list[i] == cp) return true;
  return false;
}

// The first shared row the own slots can sign with under the negotiated
// suite (TLS 1.2 and earlier, peer list present); null for none.
const SIGALG_LOOKUP *shared_choice(SSL_CONNECTION *s) {
  SSL_CTX *ctx = s->ssl.ctx;
  // -1 means no curve restriction. Under Suite B the curve of the ECC slot's key is fixed here, so
  // a P-256 key later accepts only rows naming P-256.
  int curve = -1;
  if (suiteb(s)) curve = ssl_get_EC_curve_nid(s->cert->pkeys[SSL_PKEY_ECC].privatekey);
  const SSL_CIPHER *suite = s->s3.tmp.new_cipher;
  for (size_t i = 0; i < s->shared_sigalgslen; i++) {
    // Rows are tried in the order of the shared list, so that order is the preference and the
    // first row passing every test wins.
    const SIGALG_LOOKUP *lu = s->shared_sigalgs[i];
    int idx = lu->sig_idx;
    if (s->server) {
      const SSL_CERT_LOOKUP *clu = ssl_cert_lookup_by_idx(static_cast<size_t>(idx), ctx);
      if (clu == nullptr || (clu->amask & suite->algorithm_auth) == 0) continue;
      // RSA key exchange encrypts to the certificate's key: a PSS-only
      // key cannot serve it.
      if (idx == static_cast<int>(SSL_PKEY_RSA_PSS_SIGN) && (suite->algorithm_mkey & SSL_kRSA) != 0) continue;
      // A slot with a key but no certificate under raw public keys is judged by its own flag,
      // since it has no certificate chain to be valid.
      const uint32_t need = krvn_ssl_rpk_key_only(s, static_cast<size_t>(idx)) ? CERT_PKEY_RPK : CERT_PKEY_VALID;
      if (s->s3.tmp.valid_flags == nullptr || (s->s3.tmp.valid_flags[idx] & need) == 0) continue;
    } else {
      // A client signs with its current slot and does not switch, so rows belonging to another
      // slot are skipped.
      idx = current_slot(s);
      if (lu->sig_idx != idx) continue;
    }
    if (!has_usable_cert(s, lu, idx)) continue;
    if (lu->sig == n::rsassa_pss && !pss_key_big_enough(ctx, s->cert->pkeys[idx].privatekey, lu)) continue;
    if (curve == -1 || lu->curve == curve) return lu;
  }
  return nullptr;
}

}  // namespace

extern "C" {

// True only when raw public keys were negotiated, a key is present and no certificate accompanies
// it. Having both a key and a certificate gives 0 and leads to the ordinary validity flag.
int krvn_ssl_rpk_key_only(const SSL_CONNECTION *s, size_t idx) {
  const CERT_PKEY &cpk = s->cert->pkeys[idx];
  return own_rpk(s) && cpk.privatekey != nullptr && cpk.x509 == nullptr ? 1 : 0;
}

// Tests whether the point encoding of a key is one the peer listed. Keys other than EC have no
// such encoding and pass; an EC key whose parameters cannot be read fails.
int krvn_ssl_check_pkey_comp(SSL_CONNECTION *s, EVP_PKEY *pkey) {
  if (pkey == nullptr || !EVP_PKEY_is_a(pkey, "EC")) return 1;
  char text[40];
  if (EVP_PKEY_get_utf8_string_param(pkey, "point-format", text, sizeof text, nullptr) <= 0) return 0;
  unsigned char format;
  if (strcmp(text, "uncompressed") == 0) {
    // The numbers are the TLS point format identifiers: 0 for uncompressed, 1 and 2 for compressed
    // points over prime and characteristic-two fields.
    format = 0;
  } else if (strcmp(text, "compressed") == 0 || strcmp(text, "hybrid") == 0) {
    // TLS 1.3 has no point-format negotiation.
    if (treat_as_tls13(s)) return 1;
    // The buffer is reused, as the format name is no longer needed. The field type decides the
    // identifier, so a compressed P-256 key, being over a prime field, becomes 1.
    if (EVP_PKEY_get_utf8_string_param(pkey, "field-type", text, sizeof text, nullptr) <= 0) return 0;
    if (strcmp(text, "prime-field") == 0)
      format = 1;
    else if (strcmp(text, "characteristic-two-field") == 0)
      format = 2;
    else
      return 0;
  } else {
    return 0;
  }
  // A peer that sent no list restricts nothing.
  if (s->ext.peer_ecpointformats == nullptr) return 1;
  return contains(s->ext.peer_ecpointformats, s->ext.peer_ecpointformats_len, format) ? 1 : 0;
}

const SIGALG_LOOKUP *tls1_get_legacy_sigalg(const SSL_CONNECTION *s, int idx) {
  // -1 asks for the slot to be worked out: a server derives it from the negotiated suite, a client
  // takes its current one. If that search also ends at -1, the range test below returns null.
  if (idx == -1) idx = s->server ? server_slot_for_suite(s) : current_slot(s);
  if (idx < 0 || idx >= static_cast<int>(SSL_PKEY_NUM)) return nullptr;
  SSL_CTX *ctx = s->ssl.ctx;
  // Only the RSA slot under a protocol without signature algorithms needs the special legacy row.
  // Other slots use their default row there too.
  if (uses_sigalgs(s) || idx != static_cast<int>(SSL_PKEY_RSA)) {
    const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(ctx, krvn_ssl_default_sigalg(static_cast<size_t>(idx)));
    // A row is useless if its digest cannot be obtained, so that is tested before the security
    // policy is asked.
    if (lu == nullptr || !tls1_lookup_md(ctx, lu, nullptr)) return nullptr;
    return tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SUPPORTED, lu) ? lu : nullptr;
  }
  const SIGALG_LOOKUP *legacy = krvn_ssl_legacy_rsa_sigalg();
  return tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SUPPORTED, legacy) ? legacy : nullptr;
}

int tls1_set_peer_legacy_sigalg(SSL_CONNECTION *s, const EVP_PKEY *pkey) {
  size_t idx;
  if (ssl_cert_lookup_by_pkey(pkey, &idx, s->ssl.ctx) == nullptr) return 0;
  // The peer's key type is mapped to a slot first, and the slot then gives the implied scheme. The
  // stored peer scheme changes only on success, so a failure leaves its earlier value.
  const SIGALG_LOOKUP *lu = tls1_get_legacy_sigalg(s, static_cast<int>(idx));
  if (lu == nullptr) return 0;
  s->s3.tmp.peer_sigalg = lu;
  return 1;
}

int has_usable_cert(SSL_CONNECTION *s, const SIGALG_LOOKUP *sig, int idx) {
  // -1 means the row's own slot. The range test that follows guards the array access for both
  // sources of the index.
  if (idx == -1) idx = sig->sig_idx;
  if (idx < 0 || static_cast<size_t>(idx) >= s->ssl_pkey_num) return 0;
  const CERT_PKEY &cpk = s->cert->pkeys[idx];
  if (cpk.privatekey == nullptr || (!key_alone_suffices(s) && cpk.x509 == nullptr)) return 0;
  if (!supports_digest(s, cpk.privatekey, sig)) return 0;
  return peer_cert_sigalgs_allow(s, cpk.x509) ? 1 : 0;
}

// Serves two callers: with a null key the own slots are tested, otherwise the given key and
// certificate are. The first shared row that passes is returned, so the list order is the
// preference.
const SIGALG_LOOKUP *find_sig_alg(SSL_CONNECTION *s, X509 *x, EVP_PKEY *pkey) {
  SSL_CTX *ctx = s->ssl.ctx;
  int curve = -1;
  for (size_t i = 0; i < s->shared_sigalgslen; i++) {
    const SIGALG_LOOKUP *lu = s->shared_sigalgs[i];
    // What TLS 1.3 leaves behind.
    if (lu->hash == n::sha1 || lu->hash == n::sha224 || lu->sig == n::dsa || lu->sig == n::rsaEncryption) continue;
    if (!tls1_lookup_md(ctx, lu, nullptr)) continue;
    if (pkey == nullptr ? !has_usable_cert(s, lu, -1) : !given_key_usable(s, lu, x, pkey)) continue;
    const EVP_PKEY *key = pkey != nullptr ? pkey : s->cert->pkeys[lu->sig_idx].privatekey;
    if (lu->sig == n::ec_public_key) {
      // The curve is looked up once and kept for later rows. With a P-384 key and the shared rows
      // 0x0403 and 0x0503, the first fails on its curve and the second is taken; a row with curve
      // 0 fits any key.
      if (curve == -1) curve = ssl_get_EC_curve_nid(key);
      if (lu->curve != 0 && curve != lu->curve) continue;
    } else if (lu->sig == n::rsassa_pss) {
      if (!pss_key_big_enough(ctx, key, lu)) continue;
    }
    return lu;
  }
  return nullptr;
}

// A failed choice: fatal for the handshake, or with fatal_errors 0 a
// success that chose nothing.
#define CHOOSE_FAIL(al, reason)             \
  do {                                      \
    if (fatal_errors == 0) return 1;        \
    KRVN_SSLFATAL(s, (al), (reason));       \
    return 0;                               \
  } while (0)

int tls_choose_sigalg(SSL_CONNECTION *s, int fatal_errors) {
  // Both results are cleared first. A success with a null sigalg thus means that nothing was
  // chosen, and callers have to test for it rather than rely on the result alone.
  s->s3.tmp.cert = nullptr;
  s->s3.tmp.sigalg = nullptr;
  const SIGALG_LOOKUP *lu = nullptr;
  int idx = -1;
  if (treat_as_tls13(s)) {
    lu = find_sig_alg(s, nullptr, nullptr);
    if (lu == nullptr) CHOOSE_FAIL(SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
  } else {
    const SSL_CIPHER *suite = s->s3.tmp.new_cipher;
    if (suite == nullptr || (suite->algorithm_auth & kSigningAuth) == 0) return 1;
    if (!s->server) {
      // A client without a usable slot succeeds with no choice, so the handshake can go on without
      // its signature.
      const int own = current_slot(s);
      if (own < 0 || static_cast<size_t>(own) >= s->ssl_pkey_num) return 1;
      const CERT_PKEY &cpk = s->cert->pkeys[own];
      if (cpk.privatekey == nullptr || (!own_rpk(s) && cpk.x509 == nullptr)) return 1;
    }
    if (uses_sigalgs(s) && s->s3.tmp.peer_sigalgs != nullptr) {
      // When no shared row fits, a GOST suite may still use its default row, provided the shared
      // list is not empty. That fallback is assigned inside the condition below, so lu is set when
      // the failure branch is skipped.
      lu = shared_choice(s);
      if (lu != nullptr) {
        // On a client, shared_choice tested the current slot, so that slot is kept here.
        idx = s->server ? lu->sig_idx : current_slot(s);
      } else if ((suite->algorithm_auth & kGostAuth) == 0 ||
                 (lu = tls1_get_legacy_sigalg(s, -1)) == nullptr || s->shared_sigalgslen == 0) {
        CHOOSE_FAIL(SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
      }
    } else if (uses_sigalgs(s)) {
      lu = tls1_get_legacy_sigalg(s, -1);
      if (lu == nullptr) CHOOSE_FAIL(SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
      // With no list from the peer, the default scheme still has to be in the own list, and its
      // slot must hold a key able to sign with it.
      if (!own_list_has(s, lu->sigalg) || !has_usable_cert(s, lu, lu->sig_idx)) CHOOSE_FAIL(SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE);
    } else {
      lu = tls1_get_legacy_sigalg(s, -1);
      if (lu == nullptr) CHOOSE_FAIL(SSL_AD_INTERNAL_ERROR, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
    }
  }
  if (idx == -1) idx = lu->sig_idx;
  // The chosen slot also becomes the record's current one, so later calls to current_slot and
  // SSL_get_certificate see it.
  s->s3.tmp.cert = &s->cert->pkeys[idx];
  s->cert->key = s->s3.tmp.cert;
  s->s3.tmp.sigalg = lu;
  return 1;
}
#undef CHOOSE_FAIL

int tls1_set_server_sigalgs(SSL_CONNECTION *s) {
  // An earlier handshake on the same connection may have left a list. It is freed and cleared
  // first, so that the null test below tells whether this ClientHello produced one.
  KRVN_free(s->shared_sigalgs);
  s->shared_sigalgs = nullptr;
  s->shared_sigalgslen = 0;
  uint32_t *valid = krvn_ssl_valid_flags(s);
  if (valid == nullptr) return 0;
  // The flags are zeroed before either path fills them, so no slot keeps a verdict reached for an
  // earlier ClientHello.
  memset(valid, 0, s->ssl_pkey_num * sizeof(uint32_t));
  if (s->s3.tmp.peer_sigalgs != nullptr || s->s3.tmp.peer_cert_sigalgs != nullptr) {
    if (!tls1_process_sigalgs(s)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    if (s->shared_sigalgs != nullptr) return 1;
    // Processing went well but the two sides have no scheme in common, which is a handshake
    // failure and not the internal error raised above.
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_NO_SHARED_SIGNATURE_ALGORITHMS);
    return 0;
  }
  for (size_t i = 0; i < s->ssl_pkey_num; i++) {
    // Without any list from the peer, each slot is judged by its default scheme, and it gains the
    // signing flag only if the own list contains that scheme.
    const SIGALG_LOOKUP *lu = tls1_get_legacy_sigalg(s, static_cast<int>(i));
    if (lu != nullptr && own_list_has(s, lu->sigalg)) valid[i] = CERT_PKEY_SIGN;
  }
  return 1;
}

// Returns 1 when the scheme is accepted and recorded, 0 after a fatal error was raised, and -1
// when the key has no numeric type and the row cannot supply one. No fatal error is raised for -1,
// so the caller has to handle it.
int tls12_check_peer_sigalg(SSL_CONNECTION *s, uint16_t sig, EVP_PKEY *pkey) {
  SSL_CTX *ctx = s->ssl.ctx;
  const bool tls13 = treat_as_tls13(s);
  int pkeyid = EVP_PKEY_get_id(pkey);
  if (tls13) {
    if (pkeyid == n::dsa) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_SIGNATURE_TYPE);
      return 0;
    }
    // TLS 1.3 signs with an RSA key by PSS only.
    if (pkeyid == n::rsaEncryption) pkeyid = n::rsassa_pss;
  }
  const SIGALG_LOOKUP *lu = tls1_lookup_sigalg(ctx, sig);
  // A key type without a numeric identifier reports -1; the type is then taken from the row named
  // by the peer.
  if (pkeyid == -1) {
    if (lu == nullptr) return -1;
    pkeyid = lu->sig;
    if (pkeyid == -1) return -1;
  }
  // The renaming to PSS above would point a plain RSA key at the wrong slot, so the slot lookup
  // goes back to the key's real type.
  const int own_type = pkeyid == n::rsassa_pss ? EVP_PKEY_get_id(pkey) : pkeyid;
  size_t cidx = 0;
  // A row must exist, match the key type and belong to the key's slot. The one allowed mismatch is
  // a plain RSA key with a PSS row, which TLS 1.2 permits; under TLS 1.3 the renaming has already
  // made them equal.
  if (lu == nullptr || (tls13 && (lu->hash == n::sha1 || lu->hash == n::sha224)) ||
      (pkeyid != lu->sig && (lu->sig != n::rsassa_pss || pkeyid != n::rsaEncryption)) ||
      ssl_cert_lookup_by_nid(own_type, &cidx, ctx) == 0 || lu->sig_idx != static_cast<int>(cidx)) {
    KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_SIGNATURE_TYPE);
    return 0;
  }
  if (pkeyid == n::ec_public_key) {
    if (!krvn_ssl_check_pkey_comp(s, pkey)) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_ILLEGAL_POINT_COMPRESSION);
      return 0;
    }
    const int curve = ssl_get_EC_curve_nid(pkey);
    // Scheme 0x0403 with a P-384 key is refused under TLS 1.3 or Suite B, where the scheme fixes
    // the curve. In ordinary TLS 1.2 it passes this test, and the group check below decides on the
    // curve.
    if ((tls13 || suiteb(s)) && lu->curve != 0 && curve != lu->curve) {
      KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CURVE);
      return 0;
    }
    if (!tls13) {
      if (!tls1_check_group_id(s, tls1_nid2group_id(curve), 1)) {
        KRVN_SSLFATAL(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_WRONG_CURVE);
        return 0;
      }
      if (suiteb(s) && sig != kEcdsaP256Sha256 && sig != kEcdsaP384Sha384) {
        KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE);
        return 0;
      }
    }
  } else if (suiteb(s)) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE);
    return 0;
  }
  // A SHA-1 scheme outside the own list is still taken from older peers,
  // unless strict or Suite B checking is on.
  if (!own_list_has(s, sig) &&
      (lu->hash != n::sha1 || (s->cert->cert_flags & (SSL_CERT_FLAG_TLS_STRICT | SSL_CERT_FLAG_SUITEB_128_LOS)) != 0)) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE);
    return 0;
  }
  if (!tls1_lookup_md(ctx, lu, nullptr)) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNKNOWN_DIGEST);
    return 0;
  }
  // The security check receives the scheme in its two-byte wire form, high byte first: 0x0804
  // becomes 8 and 4.
  unsigned char cp[2] = {static_cast<unsigned char>(sig >> 8), static_cast<unsigned char>(sig)};
  const int bits = krvn_ssl_sigalg_security_bits(ctx, lu);
  // A strength of 0 is refused outright, before the security policy is asked.
  if (bits == 0 || !ssl_security(s, SSL_SECOP_SIGALG_CHECK, bits, lu->hash, cp)) {
    KRVN_SSLFATAL(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_WRONG_SIGNATURE_TYPE);
    return 0;
  }
  // Recorded only after every test has passed, so a refused scheme does not replace the stored
  // one.
  s->s3.tmp.peer_sigalg = lu;
  return 1;
}

}  // extern "C"
