// The TLS 1.0 to 1.2 and DTLS key schedule: the PRF (on the connection's
// kept HMAC for a single digest, through the provider KDF for the older
// MD5 and SHA-1 pair), the master secret (with the extended master
// secret's session hash), the key block and its slices for each
// direction, the Finished value and exported keying material.
#include <cstring>

#include "include/internal/owned.h"
#include "include/internal/tls1_p_hash.h"
#include "include/korvane/hmac.h"
#include "include/korvane/core_names.h"
#include "include/korvane/params.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/ssl_sigalgs.h"
#include "ssl/statem/statem.h"

namespace {

// Turns the handshake's shared secret into the secrets and keys a connection uses, with each
// derivation going through tls1_PRF. tls1_generate_master_secret writes 48 bytes to its caller's
// buffer; the key block, Finished and exporter functions then read the master key held in the
// session. tls1_setup_key_block has to run before tls1_change_cipher_state, which cuts that block
// into MAC secret, key and IV for one direction and installs a record layer with them. Both take
// the negotiated cipher and MAC from s3.tmp. The HMAC and KDF contexts live on the connection, so
// successive derivations can reuse them.
constexpr size_t kMasterSecretSize = 48;
constexpr size_t kFinishedSize = 12;
constexpr size_t kGost18FinishedSize = 32;
constexpr size_t kImplicitNonceSize = 4;
constexpr size_t kAeadTagSize = 16;
constexpr size_t kCcm8TagSize = 8;
constexpr uint32_t kCcm8Bits = SSL_AES128CCM8 | SSL_AES256CCM8;
// This bit and the next are tested in a suite's algorithm2; tls1_change_cipher_state copies them
// into the connection's MAC flags for the direction being changed.
constexpr uint32_t kAlg2StreamMac = 0x10000;
constexpr uint32_t kAlg2TlsTree = 0x20000;
constexpr size_t kMaxExporterContext = 0xFFFF;

constexpr char kKeyExpansion[] = "key expansion";
constexpr char kMasterSecret[] = "master secret";
constexpr char kExtendedMasterSecret[] = "extended master secret";

// The labels an exporter may not start with: they would reproduce the
// connection's own secrets.
struct Label {
  const char *text;
  // Length without the terminating NUL, so "key expansion" counts 13; the exporter compares
  // exactly this many bytes.
  size_t len;
};
constexpr Label kReservedLabels[] = {
    {"client finished", 15}, {"server finished", 15}, {kMasterSecret, 13}, {kExtendedMasterSecret, 22},
    {kKeyExpansion, 13},
};

// Nonzero fatal fails the connection with an internal_error alert. Zero, which the exporter
// passes, only queues an error for the caller.
void prf_error(SSL_CONNECTION *s, int fatal) {
  if (fatal != 0)
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  else
    ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
}

bool cipher_mode_is(const EVP_CIPHER *c, int mode) { return EVP_CIPHER_get_mode(c) == mode; }

// The IV length the key block carries: the implicit nonce part for GCM
// and CCM, the cipher's IV otherwise; -1 when the cipher reports none.
long key_block_iv_length(const EVP_CIPHER *c) {
  // GCM and CCM must be caught before the cipher is asked: their nonce is 12 bytes, but only 4
  // come from the key block and the other 8 travel with the record. Counting 12 here would shift
  // the slices and break agreement with the peer.
  if (cipher_mode_is(c, EVP_CIPH_GCM_MODE) || cipher_mode_is(c, EVP_CIPH_CCM_MODE))
    return static_cast<long>(kImplicitNonceSize);
  return EVP_CIPHER_get_iv_length(c);
}

// Bytes of authentication each record carries. CCM suites need the suite's own bits, since the
// mode alone doesn't tell an 8-byte tag from a 16-byte one. Anything that isn't one of the AEADs
// tested falls through to the MAC size.
size_t record_tag_length(const EVP_CIPHER *c, const SSL_CIPHER *suite, size_t mac_secret_size) {
  if (cipher_mode_is(c, EVP_CIPH_GCM_MODE)) return kAeadTagSize;
  if (cipher_mode_is(c, EVP_CIPH_CCM_MODE))
    return (suite->algorithm_enc & kCcm8Bits) != 0 ? kCcm8TagSize : kAeadTagSize;
  if (EVP_CIPHER_is_a(c, "CHACHA20-POLY1305")) return kAeadTagSize;
  return mac_secret_size;
}

// Clears as well as sets, so a flag left by an earlier cipher state doesn't survive a change to a
// suite without it.
void set_bit(uint32_t &word, uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; }

// The connection's PRF context for `md`, made on first use: the KDF, its
// HMAC and the digest are fetched (under the context's properties) once
// per connection and digest instead of at every derivation.
EVP_KDF_CTX *prf_kdf_for(SSL_CONNECTION *s, const EVP_MD *md) {
  if (s->prf_kdf != nullptr && s->prf_kdf_md == md) return s->prf_kdf;
  EVP_KDF_CTX_free(s->prf_kdf);
  // Dropped before the steps that can fail: an early return then leaves null, not a freed pointer,
  // and the next call builds the context anew.
  s->prf_kdf = nullptr;
  SSL_CTX *ctx = s->ssl.ctx;
  EVP_KDF *kdf = EVP_KDF_fetch(ctx->libctx, "TLS1-PRF", ctx->propq);
  krvn::Owned<EVP_KDF_CTX, EVP_KDF_CTX_free> kctx(EVP_KDF_CTX_new(kdf));
  // The context holds its own reference to the KDF, so the fetched one can go at once.
  EVP_KDF_free(kdf);
  const KRVN_PARAM params[2] = {
      KRVN_PARAM_construct_utf8_string(KRVN_KDF_PARAM_DIGEST, const_cast<char *>(EVP_MD_get0_name(md)), 0),
      KRVN_PARAM_construct_end()};
  if (!kctx || EVP_KDF_CTX_set_params(kctx.get(), params) <= 0) return nullptr;
  s->prf_kdf = kctx.release();
  s->prf_kdf_md = md;
  return s->prf_kdf;
}

// The connection's PRF HMAC as P_hash drives it.
struct HmacMac {
  HMAC_CTX *h;
  size_t size() const { return HMAC_size(h); }
  // A null key and null digest make HMAC_Init_ex start a new message under the key already set,
  // which spares hashing the key again for each block.
  bool restart() const { return HMAC_Init_ex(h, nullptr, 0, nullptr, nullptr) != 0; }
  bool update(const unsigned char *p, size_t n) const { return HMAC_Update(h, p, n) != 0; }
  // The capacity argument is ignored: HMAC_Final writes the whole MAC, so out needs room for
  // size() bytes.
  bool final(unsigned char *out, size_t, size_t *n) const {
    unsigned int len = 0;
    if (HMAC_Final(h, out, &len) == 0) return false;
    *n = len;
    return true;
  }
};

// The PRF on the connection's kept HMAC; 1 on success.
int prf_by_hmac(SSL_CONNECTION *s, const EVP_MD *md, const krvn::tls1::SeedPiece *seed, size_t pieces,
                const unsigned char *sec, size_t slen, unsigned char *out, size_t olen) {
  bool fresh = false;
  HMAC_CTX *h = krvn::ssl::kept_hmac({&s->prf_hmac, 1, &s->prf_hmac_uses}, md, sec, slen, krvn::ssl::KeyUse::kAgain,
                                     &fresh);
  if (h == nullptr) return 0;
  HmacMac mac{h};
  return krvn::tls1::p_hash(mac, fresh, seed, pieces, out, olen);
}

}  // namespace

extern "C" {

// Derives olen bytes from the secret and up to five seed pieces, taken in order as one seed;
// callers put the label first and pass null with length 0 for unused pieces. Returns 1 on success
// and 0 on failure, with the error reported according to fatal.
int tls1_PRF(SSL_CONNECTION *s, const void *seed1, size_t seed1_len, const void *seed2, size_t seed2_len,
             const void *seed3, size_t seed3_len, const void *seed4, size_t seed4_len, const void *seed5,
             size_t seed5_len, const unsigned char *sec, size_t slen, unsigned char *out, size_t olen, int fatal) {
  const EVP_MD *md = ssl_prf_md(s);
  const krvn::tls1::SeedPiece pieces[5] = {
      {seed1, seed1_len}, {seed2, seed2_len}, {seed3, seed3_len}, {seed4, seed4_len}, {seed5, seed5_len}};
  size_t seed_len = 0;
  for (const krvn::tls1::SeedPiece &piece : pieces)
    if (piece.data != nullptr) seed_len += piece.len;
  // A single digest's PRF runs on the kept HMAC (the older MD5 and SHA-1
  // pair splits the secret in two and stays on the KDF); what the KDF refuses (no
  // seed, no output) goes to it for its errors.
  if (md != nullptr && olen != 0 && seed_len != 0 && EVP_MD_get_type(md) != krvn::ssl::nid::md5_sha1) {
    // A failure on this path is final; it isn't tried again on the KDF.
    if (prf_by_hmac(s, md, pieces, 5, sec, slen, out, olen) != 0) return 1;
    prf_error(s, fatal);
    return 0;
  }
  EVP_KDF_CTX *kept = md != nullptr ? prf_kdf_for(s, md) : nullptr;
  // The secret and seeds go into a duplicate, so the kept context still holds nothing but its
  // digest and is ready for the next derivation. With no digest there is nothing to duplicate, and
  // the call fails below.
  krvn::Owned<EVP_KDF_CTX, EVP_KDF_CTX_free> kctx(kept != nullptr ? EVP_KDF_CTX_dup(kept) : nullptr);
  if (!kctx) {
    prf_error(s, fatal);
    return 0;
  }
  const void *seeds[5] = {seed1, seed2, seed3, seed4, seed5};
  const size_t lens[5] = {seed1_len, seed2_len, seed3_len, seed4_len, seed5_len};
  // Room for the secret, five seeds and the end marker.
  KRVN_PARAM params[7];
  KRVN_PARAM *p = params;
  *p++ = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SECRET, const_cast<unsigned char *>(sec), slen);
  for (int i = 0; i < 5; ++i)
    *p++ = KRVN_PARAM_construct_octet_string(KRVN_KDF_PARAM_SEED, const_cast<void *>(seeds[i]), lens[i]);
  *p = KRVN_PARAM_construct_end();
  if (EVP_KDF_derive(kctx.get(), out, olen, params) <= 0) {
    prf_error(s, fatal);
    return 0;
  }
  return 1;
}

int tls1_setup_key_block(SSL_CONNECTION *s) {
  // A block that already exists is kept, so calling this again before the second direction's
  // change doesn't derive anew.
  if (s->s3.tmp.key_block_length != 0) return 1;
  SSL_COMP *comp = nullptr;
  if (krvn_ssl_take_pending_algorithms(s, true, &comp, s->use_etm) == 0) return 0;
  const EVP_CIPHER *c = s->s3.tmp.new_sym_enc;

  const long ivlen = key_block_iv_length(c);
  if (ivlen < 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // One key, MAC secret and IV for each direction. AES-128-GCM with no MAC secret needs 2 * (16 +
  // 0 + 4) = 40 bytes; AES-256-CBC with a 20-byte MAC secret needs 2 * (32 + 20 + 16) = 136.
  const size_t num = 2 * (static_cast<size_t>(EVP_CIPHER_get_key_length(c)) + s->s3.tmp.new_mac_secret_size +
                          static_cast<size_t>(ivlen));
  unsigned char *p = krvn_ssl_new_key_block(s, num);
  if (p == nullptr) return 0;
  const SSL_SESSION *sess = s->session;
  // The server random comes first here, the reverse of the master secret's order. Both orders are
  // fixed by the protocol, and swapping either gives keys the peer doesn't have.
  return tls1_PRF(s, kKeyExpansion, sizeof kKeyExpansion - 1, s->s3.server_random, SSL3_RANDOM_SIZE,
                  s->s3.client_random, SSL3_RANDOM_SIZE, nullptr, 0, nullptr, 0, sess->master_key,
                  sess->master_key_length, p, num, 1);
}

// Takes the premaster secret in p and len; out must hold 48 bytes. secret_size is written only on
// success.
int tls1_generate_master_secret(SSL_CONNECTION *s, unsigned char *out, unsigned char *p, size_t len,
                                size_t *secret_size) {
  if ((s->session->flags & SSL_SESS_FLAG_EXTMS) != 0) {
    unsigned char hash[EVP_MAX_MD_SIZE * 2];
    size_t hashlen = 0;
    // The cached handshake records must enter the digest before the hash is read, or the session
    // hash would miss them.
    if (ssl3_digest_cached_records(s, 1) == 0 || ssl_handshake_hash(s, hash, sizeof hash, &hashlen) == 0) return 0;
    const int ok = tls1_PRF(s, kExtendedMasterSecret, sizeof kExtendedMasterSecret - 1, hash, hashlen, nullptr, 0,
                            nullptr, 0, nullptr, 0, p, len, out, kMasterSecretSize, 1);
    // Wiped before the result is looked at, so the failure path is covered too.
    KORVANE_cleanse(hash, hashlen);
    if (ok == 0) return 0;
  } else if (tls1_PRF(s, kMasterSecret, sizeof kMasterSecret - 1, s->s3.client_random, SSL3_RANDOM_SIZE,
                      s->s3.server_random, SSL3_RANDOM_SIZE, nullptr, 0, nullptr, 0, p, len, out, kMasterSecretSize,
                      1) == 0) {
    return 0;
  }
  *secret_size = kMasterSecretSize;
  return 1;
}

// Installs the record layer for the direction given in which, using the pending cipher and a key
// block that must already be set up. The lengths computed here must match those
// tls1_setup_key_block used, which is why both call key_block_iv_length.
int tls1_change_cipher_state(SSL_CONNECTION *s, int which) {
  const EVP_CIPHER *c = s->s3.tmp.new_sym_enc;
  const EVP_MD *m = s->s3.tmp.new_hash;
  const int mac_type = s->s3.tmp.new_mac_pkey_type;
  const size_t i = s->s3.tmp.new_mac_secret_size;
  const size_t cl = static_cast<size_t>(EVP_CIPHER_get_key_length(c));
  const long ivlen = key_block_iv_length(c);
  if (ivlen < 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const size_t k = static_cast<size_t>(ivlen);
  unsigned char *ms = nullptr;
  unsigned char *key = nullptr;
  unsigned char *iv = nullptr;
  if (!krvn_ssl_key_block_parts(s, which, i, cl, k, &ms, &key, &iv)) return 0;
  const SSL_CIPHER *suite = s->s3.tmp.new_cipher;
  const size_t taglen = record_tag_length(c, suite, i);
  const bool read = (which & SSL3_CC_READ) != 0;
  set_bit(s->s3.flags, read ? TLS1_FLAGS_ENCRYPT_THEN_MAC_READ : TLS1_FLAGS_ENCRYPT_THEN_MAC_WRITE, s->use_etm != 0);
  set_bit(s->mac_flags, read ? KRVN_SSL_MAC_FLAG_READ_MAC_STREAM : KRVN_SSL_MAC_FLAG_WRITE_MAC_STREAM,
          (suite->algorithm2 & kAlg2StreamMac) != 0);
  set_bit(s->mac_flags, read ? KRVN_SSL_MAC_FLAG_READ_MAC_TLSTREE : KRVN_SSL_MAC_FLAG_WRITE_MAC_TLSTREE,
          (suite->algorithm2 & kAlg2TlsTree) != 0);
  // The new layer serves the next epoch; reading, the old epoch's kept
  // handshake messages go.
  if (krvn::ssl::method_is_dtls(krvn::ssl::method_of(s))) dtls1_increment_epoch(s, read ? SSL3_CC_READ : 0);
  return ssl_set_new_record_layer(s, s->version, read ? KRVN_RL_DIR_READ : KRVN_RL_DIR_WRITE,
                                  KRVN_RL_LEVEL_APPLICATION, nullptr, 0, key, cl, iv, k, ms, i, c, taglen, mac_type, m,
                                  s->s3.tmp.new_compression, nullptr);
}

// Writes the Finished value for the label str and returns its size, or 0 on failure. out needs 32
// bytes for a kGOST18 suite and 12 otherwise.
size_t tls1_final_finish_mac(SSL_CONNECTION *s, const char *str, size_t slen, unsigned char *out) {
  const size_t size =
      (s->s3.tmp.new_cipher->algorithm_mkey & SSL_kGOST18) != 0 ? kGost18FinishedSize : kFinishedSize;
  unsigned char hash[EVP_MAX_MD_SIZE];
  size_t hashlen = 0;
  if (ssl3_digest_cached_records(s, 0) == 0 || ssl_handshake_hash(s, hash, sizeof hash, &hashlen) == 0) return 0;
  const SSL_SESSION *sess = s->session;
  const int ok = tls1_PRF(s, str, slen, hash, hashlen, nullptr, 0, nullptr, 0, nullptr, 0, sess->master_key,
                          sess->master_key_length, out, size, 1);
  KORVANE_cleanse(hash, hashlen);
  return ok != 0 ? size : 0;
}

// Builds label, client random, server random and optional context in one buffer, then passes it to
// the PRF as a single seed.
int tls1_export_keying_material(SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                                const unsigned char *context, size_t contextlen, int use_context) {
  // The context length is written in two bytes, so a larger one couldn't be encoded.
  if (contextlen > kMaxExporterContext) {
    ERR_raise(ERR_LIB_SSL, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  // A 10-byte label with a 5-byte context takes 10 + 64 + 2 + 5 = 81 bytes.
  size_t vallen = llen + 2 * SSL3_RANDOM_SIZE;
  if (use_context != 0) vallen += 2 + contextlen;
  krvn::SecretBytes val(static_cast<unsigned char *>(KRVN_malloc(vallen)), vallen);
  if (val.get() == nullptr) return 0;
  unsigned char *v = val.get();
  memcpy(v, label, llen);
  memcpy(v + llen, s->s3.client_random, SSL3_RANDOM_SIZE);
  memcpy(v + llen + SSL3_RANDOM_SIZE, s->s3.server_random, SSL3_RANDOM_SIZE);
  // An empty context differs from none: it still adds two zero length bytes, and so gives
  // different output.
  if (use_context != 0) {
    unsigned char *c = v + llen + 2 * SSL3_RANDOM_SIZE;
    // Big-endian length: 300 becomes 1 and 44.
    c[0] = static_cast<unsigned char>(contextlen >> 8);
    c[1] = static_cast<unsigned char>(contextlen);
    if (contextlen != 0) memcpy(c + 2, context, contextlen);
  }
  // The check matches prefixes, so a longer label that merely begins with a reserved one is
  // refused as well.
  for (const Label &r : kReservedLabels) {
    if (vallen >= r.len && memcmp(v, r.text, r.len) == 0) {
      ERR_raise(ERR_LIB_SSL, SSL_R_TLS_ILLEGAL_EXPORTER_LABEL);
      return 0;
    }
  }
  const SSL_SESSION *sess = s->session;
  return tls1_PRF(s, v, vallen, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, sess->master_key,
                  sess->master_key_length, out, olen, 0);
}

}  // extern "C"
