// The TLS 1.3 key schedule: HKDF-Expand-Label and the extract chain, the
// traffic secrets with their keys and IVs for each level and direction,
// the Finished MAC, key updates and the two exporters. Every traffic
// secret goes to the key log.
//
// Every step runs on one of the connection's few HMAC contexts, made on
// first use and kept with the key each was given: a step whose secret one
// of them holds restarts it from that key (a traffic secret's key, IV and
// Finished key, and the handshake and master secrets, each of which keys
// several steps that other keys come between), so a handshake fetches no
// KDF or MAC by name, makes no context a step, and pads each secret into
// the digest once.
#include <cstdint>
#include <cstring>

#include "include/internal/hkdf_hmac.h"
#include "include/internal/owned.h"
#include "include/korvane/hmac.h"
#include "include/korvane/core_names.h"
#include "include/korvane/params.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem.h"

namespace {

using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using Hmac = krvn::Owned<HMAC_CTX, HMAC_CTX_free>;

constexpr unsigned char kPrefix[] = "tls13 ";
// The array includes the literal's terminating NUL, so one is taken off: 7 - 1 gives the 6 bytes
// that go on the wire form of the label.
constexpr size_t kPrefixLen = sizeof kPrefix - 1;
// The HkdfLabel's label is one length byte over "tls13 " and the label.
constexpr size_t kMaxLabelLen = 255 - kPrefixLen;
// This covers the IVs of ordinary ciphers. Only a longer one makes derive_secret_key_and_iv
// allocate.
constexpr size_t kIvBufferSize = 16;
constexpr size_t kCcmIvLen = 12;
constexpr size_t kAeadTagLen = 16;
constexpr size_t kCcm8TagLen = 8;
// Either bit in a suite's algorithm_enc means the 8-byte tag; a CCM suite with neither bit gets
// the 16-byte one.
constexpr uint32_t kCcm8Bits = SSL_AES128CCM8 | SSL_AES256CCM8;

struct Label {
  // Labels are built from string literals, so the pointer stays valid for the whole run and nobody
  // frees it. The length excludes the NUL, which must not enter the HKDF input.
  const char *chars;
  size_t len;
  const unsigned char *text() const { return reinterpret_cast<const unsigned char *>(chars); }
};
// The array size is deduced from the literal, so the length is a compile-time constant:
// label("key") has N = 4 and len = 3. Pass literals only, since a partly filled char array would
// count its full size.
template <size_t N>
constexpr Label label(const char (&s)[N]) {
  return {s, N - 1};
}

constexpr Label kDerived = label("derived");
constexpr Label kKey = label("key");
constexpr Label kIv = label("iv");
constexpr Label kFinished = label("finished");
constexpr Label kClientEarly = label("c e traffic");
constexpr Label kClientHandshake = label("c hs traffic");
constexpr Label kClientApplication = label("c ap traffic");
constexpr Label kServerHandshake = label("s hs traffic");
constexpr Label kServerApplication = label("s ap traffic");
constexpr Label kEarlyExporterMaster = label("e exp master");
constexpr Label kExporterMaster = label("exp master");
constexpr Label kResumptionMaster = label("res master");
constexpr Label kTrafficUpdate = label("traffic upd");
constexpr Label kExporter = label("exporter");

// Sized for the largest digest, so it can stand in for a missing salt or a missing input at
// whatever hash length the suite has.
constexpr unsigned char kZeros[EVP_MAX_MD_SIZE] = {};

using krvn::ssl::KeyUse;

}  // namespace

// Three contexts hold the two secrets a schedule comes back to (the
// handshake or master secret beside a traffic secret) and a key used once
// (the salts of the extracts, the Finished and binder keys).
struct krvn_tls13_hmacs {
  krvn_kept_hmac kept[3];
  uint32_t uses;
};

namespace {

// The view borrows the set's slots and counter, so it must not outlive the set. The slot count
// follows the array, so resizing kept needs no change here.
krvn_kept_hmacs view(krvn_tls13_hmacs *set) { return {set->kept, sizeof set->kept / sizeof set->kept[0], &set->uses}; }

// One of the connection's HMAC contexts keyed with key under md, ready for
// a message: restarted when it holds that key already, else keyed.
HMAC_CTX *keyed_hmac(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *key, size_t keylen, KeyUse use) {
  // A missing key is refused before the set is made. Callers see null as failure and raise their
  // own error.
  if (key == nullptr) return nullptr;
  krvn_tls13_hmacs *set = s->tls13_hmacs;
  if (set == nullptr) {
    // The set is created zeroed, so every slot starts out empty; tls13_free_hmacs releases it.
    set = s->tls13_hmacs = static_cast<krvn_tls13_hmacs *>(KRVN_zalloc(sizeof *set));
    if (set == nullptr) return nullptr;
  }
  bool fresh = false;
  HMAC_CTX *h = krvn::ssl::kept_hmac(view(set), md, key, keylen, use, &fresh);
  if (h == nullptr || fresh) return h;
  // A context that was not keyed just now still carries the state of its last message. Passing
  // null for both key and digest restarts it under the key it has; without this the old message
  // would run on into the new MAC.
  return HMAC_Init_ex(h, nullptr, 0, nullptr, nullptr) != 0 ? h : nullptr;
}

int md_size(const EVP_MD *md) { return md == nullptr ? -1 : EVP_MD_get_size(md); }

// Hash("") of the suite's digest, hashed once a connection and digest.
const unsigned char *empty_hash(SSL_CONNECTION *s, const EVP_MD *md) {
  // The cache is matched on the digest pointer, and the pointer is recorded only after the hash
  // succeeded, so a failure is never taken for a cached result. The returned bytes belong to the
  // connection and are replaced when another digest is asked for.
  if (s->tls13_empty_md != md) {
    if (EVP_Digest(nullptr, 0, s->tls13_empty_hash, nullptr, md, nullptr) == 0) return nullptr;
    s->tls13_empty_md = md;
  }
  return s->tls13_empty_hash;
}

// HKDF-Expand-Label under secret (hash-length bytes) on h, a fresh
// context (no connection), or on the connection's context that holds the
// secret when h is null.
int expand_label(SSL_CONNECTION *s, HMAC_CTX *h, const EVP_MD *md, const unsigned char *secret,
                 const unsigned char *label, size_t labellen, const unsigned char *data, size_t datalen,
                 unsigned char *out, size_t outlen, int raise_error) {
  // The length byte counts the prefix too: 6 + 249 = 255 still fits, while a 250-byte label would
  // need 256. Only labels supplied from outside, such as an exporter's, can get near this limit.
  if (labellen > kMaxLabelLen) {
    if (raise_error != 0) ERR_raise(ERR_LIB_SSL, SSL_R_TLS_ILLEGAL_EXPORTER_LABEL);
    return 0;
  }
  const int hashlen = md_size(md);
  if (hashlen > 0 && h == nullptr) {
    // The secret is marked for reuse because the same one usually keys several expansions in a
    // row. It is then set to null, as the context returned is already keyed with it and needs no
    // second keying.
    h = keyed_hmac(s, md, secret, static_cast<size_t>(hashlen), KeyUse::kAgain);
    secret = nullptr;
  }
  const int ret = hashlen > 0 && h != nullptr &&
                  krvn::hkdf::expand_label(h, md, secret, static_cast<size_t>(hashlen), kPrefix, kPrefixLen, label,
                                           labellen, data, datalen, out, outlen);
  if (ret == 0 && raise_error != 0) ERR_raise(ERR_LIB_SSL, ERR_R_INTERNAL_ERROR);
  return ret;
}

// Expands a fixed label with empty context. The inner call is told not to raise, so a failure
// leaves just the one fatal error recorded here.
int expand_fatal(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, Label lbl, unsigned char *out,
                 size_t outlen) {
  if (expand_label(s, nullptr, md, secret, lbl.text(), lbl.len, nullptr, 0, out, outlen, 0) != 0) return 1;
  KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return 0;
}

// The step's own keys and secret, wiped however the step ends; an IV
// longer than the local buffer lives on the heap.
struct TrafficKeys {
  unsigned char secret[EVP_MAX_MD_SIZE];
  unsigned char key[EVP_MAX_MD_SIZE];
  unsigned char iv_buf[kIvBufferSize];
  // Points into the object itself until a long IV moves it to the heap. A copied object would
  // point at the other one's buffer, or free the same heap block twice, which is why copying is
  // deleted.
  unsigned char *iv = iv_buf;
  size_t keylen = 0;
  size_t ivlen = 0;
  size_t taglen = 0;
  TrafficKeys() = default;
  TrafficKeys(const TrafficKeys &) = delete;
  TrafficKeys &operator=(const TrafficKeys &) = delete;
  ~TrafficKeys() {
    KORVANE_cleanse(secret, sizeof secret);
    KORVANE_cleanse(key, sizeof key);
    // Only an IV that was moved to the heap may be freed. ivlen must still be the length it was
    // allocated with, since it sets how much is wiped.
    if (iv != iv_buf) KRVN_clear_free(iv, ivlen);
    KORVANE_cleanse(iv_buf, sizeof iv_buf);
  }
};

// Such a suite encrypts nothing and protects records with an HMAC alone, so its key, IV and tag
// sizes must come from the MAC and not from the cipher.
bool is_integrity_only(const EVP_CIPHER *cipher, const EVP_MD *mac_md, int mac_type) {
  return EVP_CIPHER_is_a(cipher, "NULL") && mac_md != nullptr && mac_type == KRVN_EVP_PKEY_HMAC;
}

// The suite a CCM cipher's tag length comes from.
const SSL_CIPHER *suite_for_tag(SSL_CONNECTION *s) {
  // The negotiated suite wins. Before one is chosen, as with early data, the suite comes from the
  // session being resumed, and failing that from the PSK session; null means there is nothing to
  // tell the tag length from.
  if (s->s3.tmp.new_cipher != nullptr) return s->s3.tmp.new_cipher;
  if (s->session != nullptr && s->session->cipher != nullptr) return s->session->cipher;
  if (s->psksession != nullptr) return s->psksession->cipher;
  return nullptr;
}

// The traffic secret, then its key, IV and (where finished is given) its
// Finished key, these three from the HMAC that holds the secret.
int derive_secret_key_and_iv(SSL_CONNECTION *s, const EVP_MD *md, const EVP_CIPHER *cipher, int mac_type,
                             const EVP_MD *mac_md, const unsigned char *insecret, const unsigned char *hash,
                             Label lbl, TrafficKeys &k, unsigned char *finished) {
  const int hashleni = md_size(md);
  if (hashleni < 1) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return 0;
  }
  const size_t hashlen = static_cast<size_t>(hashleni);
  // A null hash means an empty context, which is how a key update calls this. The call raises its
  // own fatal error, so the failure path only returns.
  if (tls13_hkdf_expand(s, md, insecret, lbl.text(), lbl.len, hash, hash != nullptr ? hashlen : 0, k.secret, hashlen,
                        1) == 0)
    return 0;
  if (is_integrity_only(cipher, mac_md, mac_type)) {
    const int n = EVP_MD_get_size(mac_md);
    if (n < 1) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    // With a SHA-256 MAC, IV and tag are both 32 bytes. That is more than the 16-byte local
    // buffer, so such suites take the heap path below.
    k.taglen = k.ivlen = static_cast<size_t>(n);
    k.keylen = s->s3.tmp.new_mac_secret_size;
  } else {
    k.keylen = static_cast<size_t>(EVP_CIPHER_get_key_length(cipher));
    if (EVP_CIPHER_get_mode(cipher) == EVP_CIPH_CCM_MODE) {
      const SSL_CIPHER *suite = suite_for_tag(s);
      if (suite == nullptr) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
        return 0;
      }
      // CCM's nonce and tag lengths are parameters of the mode, so they are set here and not read
      // from the cipher: 12 bytes of IV, and a tag of 8 or 16 depending on the suite.
      k.ivlen = kCcmIvLen;
      k.taglen = (suite->algorithm_enc & kCcm8Bits) != 0 ? kCcm8TagLen : kAeadTagLen;
    } else {
      // The length is checked while still signed; a negative error value cast to size_t would
      // become a huge allocation.
      const int ivlen = EVP_CIPHER_get_iv_length(cipher);
      if (ivlen < 0) {
        KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
        return 0;
      }
      k.ivlen = static_cast<size_t>(ivlen);
      k.taglen = kAeadTagLen;
    }
  }
  if (k.ivlen > kIvBufferSize) {
    k.iv = static_cast<unsigned char *>(KRVN_malloc(k.ivlen));
    if (k.iv == nullptr) {
      // Pointing back at the local buffer keeps the destructor from treating a null pointer as a
      // heap IV.
      k.iv = k.iv_buf;
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  // The steps stop at the first failure, which has already raised the fatal error. The Finished
  // key is hash-length, so the buffer behind finished must hold that many bytes.
  return expand_fatal(s, md, k.secret, kKey, k.key, k.keylen) != 0 &&
                 expand_fatal(s, md, k.secret, kIv, k.iv, k.ivlen) != 0 &&
                 (finished == nullptr || expand_fatal(s, md, k.secret, kFinished, finished, hashlen) != 0)
             ? 1
             : 0;
}

// The digest's hash of the given bytes; false on any failure.
bool digest_of(const EVP_MD *md, const unsigned char *data, size_t len, unsigned char *out) {
  // A failed allocation makes the whole expression false. With a length of 0 this yields the
  // digest of the empty string, which exporter relies on.
  MdCtx ctx(EVP_MD_CTX_new());
  return ctx && EVP_DigestInit_ex(ctx.get(), md, nullptr) > 0 && EVP_DigestUpdate(ctx.get(), data, len) > 0 &&
         EVP_DigestFinal_ex(ctx.get(), out, nullptr) > 0;
}

// The early step's own lookups, released when the step ends.
struct EarlyCipher {
  const EVP_CIPHER *cipher = nullptr;
  const EVP_MD *mac_md = nullptr;
  int mac_type = 0;
  ~EarlyCipher() {
    // These references are owned by the early step, unlike the cipher and digest in s3.tmp that
    // later steps borrow. The object must therefore outlive the call that installs the record
    // layer.
    ssl_evp_cipher_free(cipher);
    ssl_evp_md_free(mac_md);
  }
};

// The early step's preparation: the ClientHello's hash, the early exporter
// master secret and the suite's cipher; md is the suite's handshake digest.
int prepare_early(SSL_CONNECTION *s, EarlyCipher &ec, const EVP_MD *&md, unsigned char *hash) {
  void *hdata = nullptr;
  // The hash is taken from the buffered handshake bytes directly, so the buffer must still hold
  // the ClientHello when this runs. An empty or absent buffer is fatal.
  const long handlen = BIO_get_mem_data(s->s3.handshake_buffer, &hdata);
  if (handlen <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_LENGTH);
    return 0;
  }
  const SSL_CIPHER *suite = s->session->cipher;
  // The connection is set to send early data although its session allows none, so the allowance
  // must come from the PSK session. Its limit has to equal the connection's, and its suite then
  // replaces the session's.
  if (s->early_data_state == SSL_EARLY_DATA_CONNECTING && s->max_early_data > 0 &&
      s->session->ext.max_early_data == 0) {
    if (s->psksession == nullptr || s->max_early_data != s->psksession->ext.max_early_data) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    suite = s->psksession->cipher;
  }
  if (suite == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_PSK);
    return 0;
  }
  SSL_CTX *ctx = s->ssl.ctx;
  if (ssl_cipher_get_evp_cipher(ctx, suite, &ec.cipher) == 0) {
    krvn_statem_send_fatal(s, SSL_AD_INTERNAL_ERROR);
    return 0;
  }
  // An AEAD cipher authenticates by itself. Only other ciphers need the separate MAC digest and
  // type, which derive_secret_key_and_iv uses to recognise an integrity-only suite.
  if (ec.cipher != nullptr && (EVP_CIPHER_get_flags(ec.cipher) & EVP_CIPH_FLAG_AEAD_CIPHER) == 0 &&
      ssl_cipher_get_evp_md_mac(ctx, suite, &ec.mac_md, &ec.mac_type, nullptr) == 0) {
    krvn_statem_send_fatal(s, SSL_AD_INTERNAL_ERROR);
    return 0;
  }
  // The digest comes from the chosen early suite rather than from ssl_handshake_md. It goes back
  // through the reference so the caller derives the traffic secret with the same digest as the
  // ClientHello hash.
  md = ssl_md(ctx, static_cast<int>(suite->algorithm2));
  if (md == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return 0;
  }
  if (!digest_of(md, static_cast<const unsigned char *>(hdata), static_cast<size_t>(handlen), hash)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const size_t hashlen = static_cast<size_t>(EVP_MD_get_size(md));
  // early_secret must have been generated already. Either failure, in the expansion or in the log,
  // ends the early step.
  return tls13_hkdf_expand(s, md, s->early_secret, kEarlyExporterMaster.text(), kEarlyExporterMaster.len, hash,
                           hashlen, s->early_exporter_master_secret, hashlen, 1) != 0 &&
                 ssl_log_secret(s, "EARLY_EXPORTER_SECRET", s->early_exporter_master_secret, hashlen) != 0
             ? 1
             : 0;
}

// One row of the change-cipher-state table.
struct Step {
  Label label;
  const char *log_label;
  // The schedule secret the traffic secret is expanded from. It is borrowed from the connection,
  // not copied.
  unsigned char *insecret;
  // May point at a buffer that is filled only after the row is chosen; it is read when the traffic
  // secret is derived.
  const unsigned char *hash;
  // Where the Finished key goes. Null for early and application secrets, as only the handshake
  // rows set it.
  unsigned char *finished_into;
  int level;
};

// Works in two expansions: the master secret with the caller's label over the empty hash gives a
// per-label secret, and that one with "exporter" over the hash of the context gives the output.
// The first result is hash-length whatever olen is, so only the second depends on the requested
// size.
int exporter(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *master, unsigned char *out, size_t olen,
             const char *label, size_t llen, const unsigned char *context, size_t contextlen) {
  unsigned char exp_secret[EVP_MAX_MD_SIZE];
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned char empty[EVP_MAX_MD_SIZE];
  const int hl = md_size(md);
  // The context is hashed first, so its length is not bound by the label format, and an empty
  // context gives the same output as none at all.
  if (hl < 1 || !digest_of(md, context, contextlen, hash) || !digest_of(md, nullptr, 0, empty)) return 0;
  const size_t hashlen = static_cast<size_t>(hl);
  const int ok = expand_label(s, nullptr, md, master, reinterpret_cast<const unsigned char *>(label), llen, empty,
                              hashlen, exp_secret, hashlen, 1) != 0 &&
                 expand_label(s, nullptr, md, exp_secret, kExporter.text(), kExporter.len, hash, hashlen, out, olen,
                              1) != 0;
  KORVANE_cleanse(exp_secret, sizeof exp_secret);
  return ok ? 1 : 0;
}

}  // namespace

extern "C" {

const unsigned char *tls13_empty_hash(SSL_CONNECTION *s, const EVP_MD *md) { return empty_hash(s, md); }

// Releases the contexts before the set that holds them. The pointer is cleared, so a second call
// does nothing and a later keyed step simply builds a new set.
void tls13_free_hmacs(SSL_CONNECTION *s) {
  krvn_tls13_hmacs *set = s->tls13_hmacs;
  if (set == nullptr) return;
  krvn::ssl::free_kept_hmacs(view(set));
  KRVN_clear_free(set, sizeof *set);
  s->tls13_hmacs = nullptr;
}

// Unlike tls13_free_hmacs this leaves the set attached to the connection for later steps.
void tls13_forget_hmacs(SSL_CONNECTION *s) {
  if (s->tls13_hmacs != nullptr) krvn::ssl::forget_kept_hmacs(view(s->tls13_hmacs));
}

int tls13_hkdf_expand_ex(KRVN_LIB_CTX *, const char *, const EVP_MD *md, const unsigned char *secret,
                         const unsigned char *label, size_t labellen, const unsigned char *data, size_t datalen,
                         unsigned char *out, size_t outlen, int raise_error) {
  // No connection keeps an HMAC here.
  Hmac h(HMAC_CTX_new());
  // The context is made for this one call and released on return, so callers without a connection
  // can use it; the library context and property arguments are ignored.
  if (!h || secret == nullptr) return 0;
  return expand_label(nullptr, h.get(), md, secret, label, labellen, data, datalen, out, outlen, raise_error);
}

// Errors are reported in one of two ways: with fatal set the inner call stays silent and the
// connection is failed here, otherwise the inner call only raises on the error queue. A null
// secret fails before any HMAC is fetched.
int tls13_hkdf_expand(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, const unsigned char *label,
                      size_t labellen, const unsigned char *data, size_t datalen, unsigned char *out, size_t outlen,
                      int fatal) {
  const int ret = secret != nullptr &&
                  expand_label(s, nullptr, md, secret, label, labellen, data, datalen, out, outlen, !fatal) != 0;
  if (ret == 0 && fatal != 0) KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
  return ret;
}

// This and the next two expand a traffic secret with an empty context. They differ only in label,
// so the same secret gives independent outputs, and all three fail the connection on error.
int tls13_derive_key(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, unsigned char *key,
                     size_t keylen) {
  return tls13_hkdf_expand(s, md, secret, kKey.text(), kKey.len, nullptr, 0, key, keylen, 1);
}

int tls13_derive_iv(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, unsigned char *iv,
                    size_t ivlen) {
  return tls13_hkdf_expand(s, md, secret, kIv.text(), kIv.len, nullptr, 0, iv, ivlen, 1);
}

int tls13_derive_finished_key(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *secret, unsigned char *fin,
                              size_t finlen) {
  return tls13_hkdf_expand(s, md, secret, kFinished.text(), kFinished.len, nullptr, 0, fin, finlen, 1);
}

// One link of the extract chain. The early secret has no prevsecret, and each later secret passes
// the one before it: early, then handshake, then master. With SHA-256 each link reads and writes
// 32 bytes, so outsecret needs room for a full digest.
int tls13_generate_secret(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *prevsecret,
                          const unsigned char *insecret, size_t insecretlen, unsigned char *outsecret) {
  const int mdleni = md_size(md);
  if (mdleni < 1 || static_cast<size_t>(mdleni) > EVP_MAX_MD_SIZE) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const size_t mdlen = static_cast<size_t>(mdleni);
  // After the first secret the salt is the previous one's "derived"
  // secret over the empty transcript; a missing input is zeros. The
  // extract is HMAC(salt, input).
  unsigned char derived[EVP_MAX_MD_SIZE];
  const unsigned char *empty = prevsecret != nullptr ? empty_hash(s, md) : nullptr;
  HMAC_CTX *h = nullptr;
  const bool ok = (prevsecret == nullptr ||
                   (empty != nullptr && expand_label(s, nullptr, md, prevsecret, kDerived.text(), kDerived.len, empty,
                                                     mdlen, derived, mdlen, 0) != 0)) &&
                  (h = keyed_hmac(s, md, prevsecret != nullptr ? derived : kZeros, mdlen, KeyUse::kOnce)) != nullptr &&
                  HMAC_Update(h, insecret != nullptr ? insecret : kZeros, insecret != nullptr ? insecretlen : mdlen) !=
                      0 &&
                  HMAC_Final(h, outsecret, nullptr) != 0;
  KORVANE_cleanse(derived, sizeof derived);
  if (!ok) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

// early_secret must be in place first, even without a PSK, since it salts this extract. insecret
// is the key exchange's shared secret.
int tls13_generate_handshake_secret(SSL_CONNECTION *s, const unsigned char *insecret, size_t insecretlen) {
  return tls13_generate_secret(s, ssl_handshake_md(s), s->early_secret, insecret, insecretlen, s->handshake_secret);
}

// The last extract has no new input, so zeros of hash length are used. The caller's size argument
// is ignored and the digest size is reported through secret_size, which is set before the extract
// runs.
int tls13_generate_master_secret(SSL_CONNECTION *s, unsigned char *out, unsigned char *prev, size_t,
                                 size_t *secret_size) {
  const EVP_MD *md = ssl_handshake_md(s);
  const int mdleni = md_size(md);
  if (mdleni < 1) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  *secret_size = static_cast<size_t>(mdleni);
  return tls13_generate_secret(s, md, prev, nullptr, 0, out);
}

int tls13_setup_key_block(SSL_CONNECTION *s) {
  // The session records the negotiated suite here, ahead of the call that takes over the pending
  // algorithms.
  s->session->cipher = s->s3.tmp.new_cipher;
  return krvn_ssl_take_pending_algorithms(s, true, nullptr, 0);
}

int tls13_change_cipher_state(SSL_CONNECTION *s, int which) {
  // True when the client's sending keys are concerned: a client that writes or a server that
  // reads. A client that reads or a server that writes uses the server's secrets.
  const bool client_secrets = (which & SSL3_CC_CLIENT) != 0 ? (which & SSL3_CC_WRITE) != 0
                                                           : (which & SSL3_CC_READ) != 0;
  const bool early = (which & SSL3_CC_EARLY) != 0;
  const bool handshake = !early && (which & SSL3_CC_HANDSHAKE) != 0;
  unsigned char hashval[EVP_MAX_MD_SIZE];
  // The rows fix an order between calls. The client handshake row reads the hash saved by the
  // server handshake step, and the client application row the one saved by the server application
  // step, so the server's step must come first at each level.
  Step step{};
  if (client_secrets && early)
    step = {kClientEarly, "CLIENT_EARLY_TRAFFIC_SECRET", s->early_secret, hashval, nullptr, KRVN_RL_LEVEL_EARLY};
  else if (client_secrets && handshake)
    step = {kClientHandshake, "CLIENT_HANDSHAKE_TRAFFIC_SECRET", s->handshake_secret, s->handshake_traffic_hash,
            s->client_finished_secret, KRVN_RL_LEVEL_HANDSHAKE};
  else if (client_secrets)
    step = {kClientApplication, "CLIENT_TRAFFIC_SECRET_0", s->master_secret, s->server_finished_hash, nullptr,
            KRVN_RL_LEVEL_APPLICATION};
  else if (handshake)
    step = {kServerHandshake, "SERVER_HANDSHAKE_TRAFFIC_SECRET", s->handshake_secret, hashval,
            s->server_finished_secret, KRVN_RL_LEVEL_HANDSHAKE};
  else
    step = {kServerApplication, "SERVER_TRAFFIC_SECRET_0", s->master_secret, hashval, nullptr,
            KRVN_RL_LEVEL_APPLICATION};

  // Declared at function scope so the early cipher and MAC digest stay valid until the record
  // layer call at the end.
  EarlyCipher ec;
  const EVP_MD *md = nullptr;
  const EVP_CIPHER *cipher = nullptr;
  const EVP_MD *mac_md = nullptr;
  int mac_type = 0;
  size_t hashlen = 0;
  if (client_secrets && early) {
    if (prepare_early(s, ec, md, hashval) == 0) return 0;
    cipher = ec.cipher;
    mac_md = ec.mac_md;
    mac_type = ec.mac_type;
    hashlen = static_cast<size_t>(EVP_MD_get_size(md));
  } else {
    md = ssl_handshake_md(s);
    cipher = s->s3.tmp.new_sym_enc;
    mac_md = s->s3.tmp.new_hash;
    mac_type = s->s3.tmp.new_mac_pkey_type;
    if (handshake && md_size(md) < 1) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    // Buffered messages have to be in the running digest before its value is read, or the hash
    // would not cover the transcript so far.
    if (ssl3_digest_cached_records(s, 1) == 0 || ssl_handshake_hash(s, hashval, sizeof hashval, &hashlen) == 0)
      return 0;
    // By the time the client's step runs, the transcript has usually grown, for example by the
    // client's own messages, yet both directions must use the same point. The hash is therefore
    // kept now.
    if (!client_secrets && !handshake) memcpy(s->server_finished_hash, hashval, hashlen);
    if (!client_secrets && handshake) memcpy(s->handshake_traffic_hash, hashval, hashlen);
    // This secret covers the transcript as it stands now, unlike the client's traffic secret,
    // which uses the saved hash from the server's step.
    if (client_secrets && !handshake &&
        tls13_hkdf_expand(s, md, s->master_secret, kResumptionMaster.text(), kResumptionMaster.len, hashval, hashlen,
                          s->resumption_master_secret, hashlen, 1) == 0)
      return 0;
  }
  if (cipher == nullptr) return 0;
  TrafficKeys k;
  if (derive_secret_key_and_iv(s, md, cipher, mac_type, mac_md, step.insecret, step.hash, step.label, k,
                               step.finished_into) == 0)
    return 0;
  if (!client_secrets && !handshake) {
    // The application secrets are kept because tls13_update_key derives the next generation from
    // them; handshake and early secrets have no update and are not stored.
    memcpy(s->server_app_traffic_secret, k.secret, hashlen);
    if (tls13_hkdf_expand(s, md, s->master_secret, kExporterMaster.text(), kExporterMaster.len, hashval, hashlen,
                          s->exporter_master_secret, hashlen, 1) == 0 ||
        ssl_log_secret(s, "EXPORTER_SECRET", s->exporter_master_secret, hashlen) == 0)
      return 0;
  } else if (client_secrets && !handshake && !early) {
    memcpy(s->client_app_traffic_secret, k.secret, hashlen);
  }
  if (ssl_log_secret(s, step.log_label, k.secret, hashlen) == 0) return 0;
  if ((which & SSL3_CC_WRITE) != 0) {
    RECORD_LAYER &rl = s->rlayer;
    // Plaintext alerts are switched on for a client writing early data and off again by each later
    // write step. A record layer without this method is left alone.
    if (rl.wrlmethod != nullptr && rl.wrl != nullptr && rl.wrlmethod->set_plain_alerts != nullptr)
      krvn_call(rl.wrlmethod->set_plain_alerts, rl.wrl, client_secrets && early ? 1 : 0);
  }
  const int direction = (which & SSL3_CC_READ) != 0 ? KRVN_RL_DIR_READ : KRVN_RL_DIR_WRITE;
  return ssl_set_new_record_layer(s, s->version, direction, step.level, k.secret, hashlen, k.key, k.keylen, k.iv,
                                  k.ivlen, nullptr, 0, cipher, k.taglen, mac_type, mac_md, nullptr, md);
}

int tls13_update_key(SSL_CONNECTION *s, int sending) {
  const EVP_MD *md = ssl_handshake_md(s);
  const int hl = md_size(md);
  if (hl <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const size_t hashlen = static_cast<size_t>(hl);
  // The sender's own secret is updated when sending, the peer's when receiving. A sending server
  // and a receiving client both give true and pick the server's secret; the other two cases pick
  // the client's.
  const bool server_secret = (sending != 0) == (s->server != 0);
  unsigned char *insecret = server_secret ? s->server_app_traffic_secret : s->client_app_traffic_secret;
  const EVP_CIPHER *cipher = s->s3.tmp.new_sym_enc;
  const EVP_MD *mac_md = s->s3.tmp.new_hash;
  const int mac_type = s->s3.tmp.new_mac_pkey_type;
  TrafficKeys k;
  // Unlike the first derivation this uses no transcript hash, and it asks for no Finished key.
  if (derive_secret_key_and_iv(s, md, cipher, mac_type, mac_md, insecret, nullptr, kTrafficUpdate, k, nullptr) == 0)
    return 0;
  // The new secret replaces the old one in place, so the next update continues from it and
  // repeated updates form a chain: secret 0 gives 1, and 1 gives 2. It must be stored before the
  // calls below, which read it through insecret.
  memcpy(insecret, k.secret, hashlen);
  // The pending MAC type and digest go along as at the first install: an
  // integrity-only suite's records keep their HMAC after the update.
  if (ssl_set_new_record_layer(s, s->version, sending != 0 ? KRVN_RL_DIR_WRITE : KRVN_RL_DIR_READ,
                               KRVN_RL_LEVEL_APPLICATION, insecret, hashlen, k.key, k.keylen, k.iv, k.ivlen, nullptr, 0,
                               cipher, k.taglen, mac_type, mac_md, nullptr, md) == 0)
    return 0;
  return ssl_log_secret(s, server_secret ? "SERVER_TRAFFIC_SECRET_N" : "CLIENT_TRAFFIC_SECRET_N", insecret, hashlen);
}

int tls13_hmac(SSL_CONNECTION *s, const EVP_MD *md, const unsigned char *key, size_t keylen, const unsigned char *data,
               size_t datalen, unsigned char *out, size_t *outlen) {
  // Finished and binder keys serve a single MAC, so the context is requested as single-use and
  // need not push out a secret that is coming back.
  HMAC_CTX *h = keyed_hmac(s, md, key, keylen, KeyUse::kOnce);
  unsigned int len = 0;
  const int ok = h != nullptr && HMAC_Update(h, data, datalen) != 0 && HMAC_Final(h, out, &len) != 0;
  *outlen = ok ? len : 0;
  return ok ? 1 : 0;
}

size_t tls13_final_finish_mac(SSL_CONNECTION *s, const char *str, size_t, unsigned char *out) {
  const EVP_MD *md = ssl_handshake_md(s);
  unsigned char hash[EVP_MAX_MD_SIZE];
  size_t hashlen = 0;
  if (ssl_handshake_hash(s, hash, sizeof hash, &hashlen) == 0) return 0;
  unsigned char fresh[EVP_MAX_MD_SIZE];
  const unsigned char *key = s->client_finished_secret;
  // The label is compared by address, not by text, so callers must pass the method table's own
  // pointer. An equal string stored elsewhere would select the client's key.
  if (str == krvn::ssl::method_of(s)->ssl3_enc->server_finished_label) {
    key = s->server_finished_secret;
  } else if (s->s3.tmp.finish_md_len != 0 && s->s3.tmp.peer_finish_md_len != 0) {
    if (tls13_derive_finished_key(s, md, s->client_app_traffic_secret, fresh, hashlen) == 0) return 0;
    key = fresh;
  }
  size_t len = 0;
  const bool ok = tls13_hmac(s, md, key, hashlen, hash, hashlen, out, &len) != 0;
  // Wiped on success and failure alike, before the result is looked at.
  KORVANE_cleanse(fresh, sizeof fresh);
  if (!ok) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return len;
}

int tls13_export_keying_material(SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *label, size_t llen,
                                 const unsigned char *context, size_t contextlen, int use_context) {
  if (krvn_statem_export_allowed(s) == 0) return 0;
  // Without a context the length is forced to 0, so whatever the caller passed as contextlen is
  // not read.
  if (use_context == 0) contextlen = 0;
  return exporter(s, ssl_handshake_md(s), s->exporter_master_secret, out, olen, label, llen, context, contextlen);
}

int tls13_export_keying_material_early(SSL_CONNECTION *s, unsigned char *out, size_t olen, const char *label,
                                       size_t llen, const unsigned char *context, size_t contextlen) {
  if (krvn_statem_export_early_allowed(s) == 0) return 0;
  const SSL_CIPHER *suite = s->session != nullptr ? s->session->cipher : nullptr;
  // A client whose session allows no early data while the connection does is using an external
  // PSK, so the suite comes from the PSK session, the same choice prepare_early makes. The digest
  // must match, as it sets the length of the stored early exporter secret.
  if (s->server == 0 && s->max_early_data > 0 && s->session != nullptr && s->session->ext.max_early_data == 0)
    suite = s->psksession != nullptr ? s->psksession->cipher : nullptr;
  if (suite == nullptr) return 0;
  return exporter(s, ssl_md(s->ssl.ctx, static_cast<int>(suite->algorithm2)), s->early_exporter_master_secret, out,
                  olen, label, llen, context, contextlen);
}

}  // extern "C"
