// Whether a group or an ephemeral key may serve a connection: version
// bounds, the security check, the shared-group choice of a server, Suite
// B's demands, a received key share's shape, and the automatic
// Diffie-Hellman parameters of a DHE server.
#include <cstring>

#include "include/korvane/bn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_groups.h"

namespace {

// Suite ids as SSL_CIPHER holds them: the two-byte wire value under a 0x0300 prefix, so a bare
// 0xC02B would not compare equal.
constexpr uint32_t kSuiteBAes128Gcm = 0x0300C02B;  // ECDHE-ECDSA-AES128-GCM-SHA256
constexpr uint32_t kSuiteBAes256Gcm = 0x0300C02C;  // ECDHE-ECDSA-AES256-GCM-SHA384
constexpr uint16_t kP256 = 23, kP384 = 24;

bool is_dtls(const SSL_CONNECTION *s) { return krvn::ssl::method_is_dtls(krvn::ssl::method_of(s)); }

// The group a Suite B suite demands; 0 for any other suite.
uint16_t suiteb_group(uint32_t cipher_id) {
  if (cipher_id == kSuiteBAes128Gcm) return kP256;
  if (cipher_id == kSuiteBAes256Gcm) return kP384;
  return 0;
}

// Whether the connection's own version lies within the group's bounds
// for its protocol.
bool version_fits(const SSL_CONNECTION *s, const TLS_GROUP_INFO *g) {
  // Both bounds come from the same protocol family, so a DTLS connection is never measured against
  // the TLS bounds.
  bool dtls = is_dtls(s);
  int lo = dtls ? g->mindtls : g->mintls, hi = dtls ? g->maxdtls : g->maxtls;
  if (hi == -1) return false;
  // The bounds go through ssl_version_cmp because DTLS numbers fall as versions rise (1.0 is
  // 0xFEFF, 1.2 is 0xFEFD), where a plain < would reverse the order.
  return (lo == 0 || ssl_version_cmp(s, s->version, lo) >= 0) && (hi == 0 || ssl_version_cmp(s, s->version, hi) <= 0);
}

}  // namespace

extern "C" {

// Tests whether the range minversion to maxversion overlaps the group's bounds, not whether the
// group fits one negotiated version as version_fits does. A group bounded to TLS 1.2 at most
// passes for the range 1.2 to 1.3, but leaves *okfortls13 at 0.
int tls_valid_group(SSL_CONNECTION *s, uint16_t group_id, int minversion, int maxversion, int isec,
                    int *okfortls13) {
  // Cleared first so that each early return leaves a defined answer.
  if (okfortls13 != nullptr) *okfortls13 = 0;
  const TLS_GROUP_INFO *g = tls1_group_id_lookup(s->ssl.ctx, group_id);
  if (g == nullptr) return 0;
  bool dtls = is_dtls(s);
  int lo = dtls ? g->mindtls : g->mintls, hi = dtls ? g->maxdtls : g->maxtls;
  if (lo == -1 || hi == -1) return 0;
  bool ok =
      (hi == 0 || ssl_version_cmp(s, minversion, hi) <= 0) && (lo == 0 || ssl_version_cmp(s, maxversion, lo) >= 0);
  // A plain > is enough here, since DTLS is excluded and TLS numbers rise with the version. This
  // is settled before the isec filter, so the flag can be 1 while the function returns 0.
  if (ok && !dtls && okfortls13 != nullptr && maxversion == TLS1_3_VERSION)
    *okfortls13 = hi == 0 || hi > TLS1_2_VERSION ? 1 : 0;
  if (ok && isec)
    ok = strcmp(g->algorithm, "EC") == 0 || strcmp(g->algorithm, "X25519") == 0 || strcmp(g->algorithm, "X448") == 0;
  return ok ? 1 : 0;
}

int tls_group_allowed(SSL_CONNECTION *s, uint16_t group, int op) {
  const TLS_GROUP_INFO *g = tls1_group_id_lookup(s->ssl.ctx, group);
  if (g == nullptr) return 0;
  // The security check gets the code point as its two wire bytes, high byte first: group 0x001D
  // becomes 00 1D.
  unsigned char code[2] = {static_cast<unsigned char>(group >> 8), static_cast<unsigned char>(group & 0xFF)};
  return ssl_security(s, op, static_cast<int>(g->secbits), tls1_group_id2nid(g->group_id, 0), code);
}

// Walks the preferred list and counts the groups that are also in the other list, pass the
// security check and fit the current version. With nmatch 0 the first such group is returned, with
// 1 the second; -1 never equals k, so the walk runs to the end and gives the count.
uint16_t tls1_shared_group(SSL_CONNECTION *s, int nmatch) {
  if (!s->server) return 0;
  if (nmatch == -2) {
    if (krvn::ssl::suiteb_mode(s) != 0) {
      const SSL_CIPHER *c = s->s3.tmp.new_cipher;
      return c != nullptr ? suiteb_group(c->id) : 0;
    }
    // Outside Suite B, -2 means the same as 0: the first match.
    nmatch = 0;
  }
  const uint16_t *own = nullptr, *pref = nullptr, *supp = nullptr;
  size_t own_len = 0, pref_len = 0, supp_len = 0;
  tls1_get_supported_groups(s, &own, &own_len);
  // The order of pref decides which match comes first, so this option lets the server's own order
  // win over the peer's.
  if (s->options & SSL_OP_CIPHER_SERVER_PREFERENCE) {
    pref = own, pref_len = own_len;
    supp = s->ext.peer_supportedgroups, supp_len = s->ext.peer_supportedgroups_len;
  } else {
    pref = s->ext.peer_supportedgroups, pref_len = s->ext.peer_supportedgroups_len;
    supp = own, supp_len = own_len;
  }
  int k = 0;
  for (size_t i = 0; i < pref_len; ++i) {
    uint16_t id = pref[i];
    if (!krvn::ssl::group_in_list(id, supp, supp_len) || !tls_group_allowed(s, id, SSL_SECOP_CURVE_SHARED)) continue;
    // The lookup cannot give null here: tls_group_allowed has already refused ids the context does
    // not know.
    if (!version_fits(s, tls1_group_id_lookup(s->ssl.ctx, id))) continue;
    if (k == nmatch) return id;
    ++k;
  }
  return nmatch == -1 ? static_cast<uint16_t>(k) : 0;
}

int tls1_check_group_id(SSL_CONNECTION *s, uint16_t group_id, int check_own_groups) {
  if (group_id == 0) return 0;
  // Under Suite B the chosen suite fixes the curve. While no suite is chosen this step is skipped
  // and the later checks decide alone.
  if (krvn::ssl::suiteb_mode(s) != 0 && s->s3.tmp.new_cipher != nullptr) {
    uint16_t wanted = suiteb_group(s->s3.tmp.new_cipher->id);
    if (wanted == 0 || wanted != group_id) return 0;
  }
  if (check_own_groups) {
    const uint16_t *own = nullptr;
    size_t own_len = 0;
    tls1_get_supported_groups(s, &own, &own_len);
    if (!krvn::ssl::group_in_list(group_id, own, own_len)) return 0;
  }
  if (!tls_group_allowed(s, group_id, SSL_SECOP_CURVE_CHECK)) return 0;
  // A client is done here. A server also needs the group in the peer's list, unless that list is
  // empty, which counts as no restriction.
  if (!s->server || s->ext.peer_supportedgroups_len == 0) return 1;
  return krvn::ssl::group_in_list(group_id, s->ext.peer_supportedgroups, s->ext.peer_supportedgroups_len) ? 1 : 0;
}

// Outside Suite B any shared group will do and cipher_id is not looked at. Under Suite B the suite
// names the one curve, which must still pass tls1_check_group_id, own list included.
int tls1_check_ec_tmp_key(SSL_CONNECTION *s, unsigned long cipher_id) {
  if (krvn::ssl::suiteb_mode(s) == 0) return tls1_shared_group(s, 0) != 0 ? 1 : 0;
  uint16_t group = suiteb_group(static_cast<uint32_t>(cipher_id));
  return group != 0 ? tls1_check_group_id(s, group, 1) : 0;
}

int ssl_get_EC_curve_nid(const EVP_PKEY *pkey) {
  char name[80];
  size_t len = 0;
  if (pkey == nullptr || EVP_PKEY_get_utf8_string_param(pkey, "group", name, sizeof name, &len) <= 0) return 0;
  return OBJ_txt2nid(name);
}

// The shape is checked before the bytes reach the key. A finite-field share must be as long as the
// prime, so 2048 bits need exactly 256 bytes. Key types other than DH and EC go straight to the
// setter.
int tls13_set_encoded_pub_key(EVP_PKEY *pkey, const unsigned char *enckey, size_t enckeylen) {
  if (EVP_PKEY_is_a(pkey, "DH")) {
    int bits = EVP_PKEY_get_bits(pkey);
    if (bits <= 0 || enckeylen != static_cast<size_t>(bits) / 8) return 0;
  } else if (EVP_PKEY_is_a(pkey, "EC")) {
    // TLS 1.3 key shares carry uncompressed points only.
    if (enckeylen < 3 || enckey[0] != 0x04) return 0;
  }
  return EVP_PKEY_set1_encoded_public_key(pkey, enckey, enckeylen);
}

EVP_PKEY *ssl_get_auto_dh(SSL_CONNECTION *s) {
  int bits = 0;
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  // A setting of 2 asks for the smallest strength, but the security level below can still raise
  // it.
  if (s->cert->dh_tmp_auto == 2) {
    bits = 80;
  } else if (c != nullptr && (c->algorithm_auth & (SSL_aNULL | SSL_aPSK)) != 0) {
    bits = c->strength_bits == 256 ? 128 : 80;
  } else {
    // The suite authenticates with a certificate, so the parameters are matched to the strength of
    // its key.
    if (s->s3.tmp.cert == nullptr) return nullptr;
    bits = EVP_PKEY_get_security_bits(s->s3.tmp.cert->privatekey);
  }
  // The security level is a floor: a start of 80 bits and a level asking for 112 select the
  // 2048-bit prime.
  int level_bits = ssl_get_security_level_bits(krvn::ssl::object_of(s), nullptr, nullptr);
  if (level_bits > bits) bits = level_bits;

  BIGNUM *p = nullptr;
  if (bits >= 192)
    p = BN_get_rfc3526_prime_8192(nullptr);
  else if (bits >= 152)
    p = BN_get_rfc3526_prime_4096(nullptr);
  else if (bits >= 128)
    p = BN_get_rfc3526_prime_3072(nullptr);
  else if (bits >= 112)
    p = BN_get_rfc3526_prime_2048(nullptr);
  else
    p = BN_get_rfc2409_prime_1024(nullptr);
  EVP_PKEY *dh = nullptr;
  BIGNUM *g = BN_new();
  EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_from_name(s->ssl.ctx->libctx, "DH", s->ssl.ctx->propq);
  KRVN_PARAM_BLD *bld = KRVN_PARAM_BLD_new();
  KRVN_PARAM *params = nullptr;
  // One chain holds all the steps, so a failure at any of them leaves dh null and the same cleanup
  // below serves each outcome. The caller owns the key that is returned.
  if (p != nullptr && g != nullptr && BN_set_word(g, 2) && pctx != nullptr && bld != nullptr &&
      EVP_PKEY_fromdata_init(pctx) > 0 && KRVN_PARAM_BLD_push_BN(bld, "p", p) &&
      KRVN_PARAM_BLD_push_BN(bld, "g", g) && (params = KRVN_PARAM_BLD_to_param(bld)) != nullptr &&
      EVP_PKEY_fromdata(pctx, &dh, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS, params) <= 0)
    dh = nullptr;
  KRVN_PARAM_free(params);
  KRVN_PARAM_BLD_free(bld);
  EVP_PKEY_CTX_free(pctx);
  BN_free(g);
  BN_free(p);
  return dh;
}

}  // extern "C"
