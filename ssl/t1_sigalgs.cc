// The signature-scheme table: the built-in rows with their code points,
// the context's copy (rows a context cannot serve disabled, the providers'
// schemes appended), the lookups over it, the names of the built-in
// schemes a library context serves, and the own list of a connection.
#include <cstring>

#include "include/internal/err.h"
#include "include/internal/owned.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "ssl/ssl_sigalgs.h"

namespace {

namespace n = krvn::ssl::nid;

// Digest rows of the context's digest table.
enum : int {
  // For schemes such as ed25519 that take no separate digest; their hash is 0, and that is what
  // the code tests before using the index.
  kMdNone = -1,
  // These values are handed to ssl_md as indexes, so they must keep step with the order of the
  // context's digest table.
  kMdSha1 = 1,
  kMdGost94 = 2,
  kMdSha256 = 4,
  kMdSha384 = 5,
  kMdGost12_256 = 6,
  kMdGost12_512 = 8,
  kMdMd5Sha1 = 9,
  kMdSha224 = 10,
  kMdSha512 = 11,
};

// Object ids that must agree with the library's own numbering: builtin_by_pair compares them with
// ids obtained from OBJ_sn2nid and OBJ_ln2nid.
constexpr int kSha256 = 672, kSha384 = 673, kSha512 = 674, kGost94 = 809, kGost12_256 = 982, kGost12_512 = 983;
constexpr int kP256 = 415, kP384 = 715, kP521 = 716, kBp256 = 927, kBp384 = 931, kBp512 = 933;

// A row starts enabled (the trailing 1). ssl_setup_sigalgs clears the flag only in a context's
// copy, so the constant table can be shared by all contexts.
constexpr SIGALG_LOOKUP row(const char *name, uint16_t cp, int hash, int hash_idx, int sig, int sig_idx,
                            int sigandhash, int curve) {
  return {name, cp, hash, hash_idx, sig, sig_idx, sigandhash, curve, 1};
}

// In the order peers see them when nothing else decides.
constexpr SIGALG_LOOKUP kBuiltin[KRVN_SIGALG_BUILTIN_COUNT] = {
    row("ecdsa_secp256r1_sha256", 0x0403, kSha256, kMdSha256, n::ec_public_key, SSL_PKEY_ECC, 794, kP256),
    row("ecdsa_secp384r1_sha384", 0x0503, kSha384, kMdSha384, n::ec_public_key, SSL_PKEY_ECC, 795, kP384),
    row("ecdsa_secp521r1_sha512", 0x0603, kSha512, kMdSha512, n::ec_public_key, SSL_PKEY_ECC, 796, kP521),
    row("ed25519", 0x0807, 0, kMdNone, n::ed25519, SSL_PKEY_ED25519, 0, 0),
    row("ed448", 0x0808, 0, kMdNone, n::ed448, SSL_PKEY_ED448, 0, 0),
    row("ecdsa_sha224", 0x0303, n::sha224, kMdSha224, n::ec_public_key, SSL_PKEY_ECC, 793, 0),
    row("ecdsa_sha1", 0x0203, n::sha1, kMdSha1, n::ec_public_key, SSL_PKEY_ECC, 416, 0),
    row("ecdsa_brainpoolP256r1_sha256", 0x081A, kSha256, kMdSha256, n::ec_public_key, SSL_PKEY_ECC, 794, kBp256),
    row("ecdsa_brainpoolP384r1_sha384", 0x081B, kSha384, kMdSha384, n::ec_public_key, SSL_PKEY_ECC, 795, kBp384),
    row("ecdsa_brainpoolP512r1_sha512", 0x081C, kSha512, kMdSha512, n::ec_public_key, SSL_PKEY_ECC, 796, kBp512),
    row("rsa_pss_rsae_sha256", 0x0804, kSha256, kMdSha256, n::rsassa_pss, SSL_PKEY_RSA, 0, 0),
    row("rsa_pss_rsae_sha384", 0x0805, kSha384, kMdSha384, n::rsassa_pss, SSL_PKEY_RSA, 0, 0),
    row("rsa_pss_rsae_sha512", 0x0806, kSha512, kMdSha512, n::rsassa_pss, SSL_PKEY_RSA, 0, 0),
    row("rsa_pss_pss_sha256", 0x0809, kSha256, kMdSha256, n::rsassa_pss, SSL_PKEY_RSA_PSS_SIGN, 0, 0),
    row("rsa_pss_pss_sha384", 0x080A, kSha384, kMdSha384, n::rsassa_pss, SSL_PKEY_RSA_PSS_SIGN, 0, 0),
    row("rsa_pss_pss_sha512", 0x080B, kSha512, kMdSha512, n::rsassa_pss, SSL_PKEY_RSA_PSS_SIGN, 0, 0),
    row("rsa_pkcs1_sha256", 0x0401, kSha256, kMdSha256, n::rsaEncryption, SSL_PKEY_RSA, 668, 0),
    row("rsa_pkcs1_sha384", 0x0501, kSha384, kMdSha384, n::rsaEncryption, SSL_PKEY_RSA, 669, 0),
    row("rsa_pkcs1_sha512", 0x0601, kSha512, kMdSha512, n::rsaEncryption, SSL_PKEY_RSA, 670, 0),
    row("rsa_pkcs1_sha224", 0x0301, n::sha224, kMdSha224, n::rsaEncryption, SSL_PKEY_RSA, 671, 0),
    row("rsa_pkcs1_sha1", 0x0201, n::sha1, kMdSha1, n::rsaEncryption, SSL_PKEY_RSA, 65, 0),
    row("dsa_sha256", 0x0402, kSha256, kMdSha256, n::dsa, SSL_PKEY_DSA_SIGN, 803, 0),
    row("dsa_sha384", 0x0502, kSha384, kMdSha384, n::dsa, SSL_PKEY_DSA_SIGN, 0, 0),
    row("dsa_sha512", 0x0602, kSha512, kMdSha512, n::dsa, SSL_PKEY_DSA_SIGN, 0, 0),
    row("dsa_sha224", 0x0302, n::sha224, kMdSha224, n::dsa, SSL_PKEY_DSA_SIGN, 0, 0),
    row("dsa_sha1", 0x0202, n::sha1, kMdSha1, n::dsa, SSL_PKEY_DSA_SIGN, 113, 0),
    row("gost2012_256", 0x0840, kGost12_256, kMdGost12_256, n::gost2012_256, SSL_PKEY_GOST12_256, 0, 0),
    row("gost2012_512", 0x0841, kGost12_512, kMdGost12_512, n::gost2012_512, SSL_PKEY_GOST12_512, 0, 0),
    row("gost2012_256", 0xEEEE, kGost12_256, kMdGost12_256, n::gost2012_256, SSL_PKEY_GOST12_256, 0, 0),
    row("gost2012_512", 0xEFEF, kGost12_512, kMdGost12_512, n::gost2012_512, SSL_PKEY_GOST12_512, 0, 0),
    row("gost2001_gost94", 0xEDED, kGost94, kMdGost94, n::gost2001, SSL_PKEY_GOST01, 0, 0),
};

// The MD5+SHA-1 signature of TLS 1.1 and earlier, outside the table.
constexpr SIGALG_LOOKUP kLegacyRsa =
    row("rsa_pkcs1_md5_sha1", 0, n::md5_sha1, kMdMd5Sha1, n::rsaEncryption, SSL_PKEY_RSA, 0, 0);

// The order in which a context's default list holds the built-in schemes. It has the same 31 code
// points as kBuiltin in a different order: the brainpool schemes, for example, come before
// ecdsa_sha224 here and after it there. A scheme added to one must be added to the other, and to
// the count.
constexpr uint16_t kDefaultList[KRVN_SIGALG_BUILTIN_COUNT] = {
    0x0403, 0x0503, 0x0603, 0x0807, 0x0808, 0x081A, 0x081B, 0x081C, 0x0809, 0x080A, 0x080B,
    0x0804, 0x0805, 0x0806, 0x0401, 0x0501, 0x0601, 0x0303, 0x0203, 0x0301, 0x0201, 0x0302,
    0x0202, 0x0402, 0x0502, 0x0602, 0x0840, 0x0841, 0xEEEE, 0xEFEF, 0xEDED,
};

// Ordered so that tls12_get_psigalgs can hand out both entries, the first alone or the second
// alone, just by pointer and length.
constexpr uint16_t kSuiteB[] = {0x0403, 0x0503};

// Per certificate slot, for peers that name no scheme.
constexpr uint16_t kSlotDefault[SSL_PKEY_NUM] = {0x0201, 0, 0x0202, 0x0203, 0xEDED, 0x0840, 0x0841, 0, 0};

using OwnedKey = krvn::Owned<EVP_PKEY, EVP_PKEY_free>;
using OwnedKeyCtx = krvn::Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// Whether a key of this type can be made and operated on in the library
// context; errors of the attempt are the caller's to drop.
bool key_type_usable(KRVN_LIB_CTX *libctx, int type, const char *propq) {
  // There are two hurdles: the type must be known at all, and the library context must yield an
  // operation context for it under propq. The owners free both objects on each return.
  OwnedKey key(EVP_PKEY_new());
  if (!key || EVP_PKEY_set_type(key.get(), type) == 0) return false;
  OwnedKeyCtx pctx(EVP_PKEY_CTX_new_from_pkey(libctx, key.get(), propq));
  return static_cast<bool>(pctx);
}

}  // namespace

extern "C" {

// tls1_lookup_sigalg cannot find this row, because the cache is built from kBuiltin and the
// provider schemes alone.
const SIGALG_LOOKUP *krvn_ssl_legacy_rsa_sigalg(void) { return &kLegacyRsa; }

// These are the shared rows, all marked enabled and KRVN_SIGALG_BUILTIN_COUNT long. What a given
// context can serve is told by tls1_lookup_sigalg.
const SIGALG_LOOKUP *krvn_ssl_builtin_sigalgs(void) { return kBuiltin; }

// Slots from SSL_PKEY_NUM up, which ssl_setup_sigalgs gives to provider schemes, have no default
// and yield 0.
uint16_t krvn_ssl_default_sigalg(size_t idx) { return idx < SSL_PKEY_NUM ? kSlotDefault[idx] : 0; }

// Pointers and lengths are reset along with the frees, so a second call has no entries to clear
// and a later lookup finds an empty list.
void krvn_ssl_free_sigalgs(SSL_CTX *ctx) {
  // The entries are cleared while the array still exists; the cache, whose provider rows borrow
  // names from them, is dropped just after.
  for (size_t i = 0; i < ctx->sigalg_list_len; i++) krvn_ssl_sigalg_info_clear(&ctx->sigalg_list[i]);
  KRVN_free(ctx->sigalg_list);
  ctx->sigalg_list = nullptr;
  ctx->sigalg_list_len = ctx->sigalg_list_max = 0;
  KRVN_free(ctx->sigalg_lookup_cache);
  ctx->sigalg_lookup_cache = nullptr;
  KRVN_free(ctx->tls12_sigalgs);
  ctx->tls12_sigalgs = nullptr;
  ctx->tls12_sigalgs_len = 0;
  KRVN_free(ctx->ssl_cert_info);
  ctx->ssl_cert_info = nullptr;
  ctx->sigalg_cert_kinds = 0;
}

// Builds the new cache and list in full before dropping the old ones, so running out of memory
// leaves the context as it was. Both have n entries, which lets tls12_sigalgs_len bound either,
// but their built-in parts are ordered differently: cache[i] does not describe list[i].
int ssl_setup_sigalgs(SSL_CTX *ctx) {
  const size_t n = KRVN_SIGALG_BUILTIN_COUNT + ctx->sigalg_list_len;
  auto *cache = static_cast<SIGALG_LOOKUP *>(KRVN_zalloc(n * sizeof(SIGALG_LOOKUP)));
  auto *list = static_cast<uint16_t *>(KRVN_zalloc(n * sizeof(uint16_t)));
  if (cache == nullptr || list == nullptr) {
    KRVN_free(cache);
    KRVN_free(list);
    return 0;
  }
  // Probing fails routinely for algorithms the providers lack; the mark lets those errors be
  // dropped once the rows are filled.
  ERR_set_mark();
  for (size_t i = 0; i < KRVN_SIGALG_BUILTIN_COUNT; i++) {
    SIGALG_LOOKUP &lu = cache[i];
    lu = kBuiltin[i];
    list[i] = kDefaultList[i];
    // Rows without a digest skip the digest test. A disabled row keeps its place, and its code
    // point stays in the list, so readers of the list must use tls1_lookup_sigalg to learn that it
    // is unusable.
    if ((lu.hash != 0 && ssl_md(ctx, lu.hash_idx) == nullptr) || !key_type_usable(ctx->libctx, lu.sig, ctx->propq))
      lu.enabled = 0;
  }
  for (size_t i = 0; i < ctx->sigalg_list_len; i++) {
    const TLS_SIGALG_INFO &info = ctx->sigalg_list[i];
    SIGALG_LOOKUP &lu = cache[KRVN_SIGALG_BUILTIN_COUNT + i];
    // The name is borrowed from sigalg_list, so the cache must not be read after that entry is
    // cleared.
    lu.name = info.name;
    lu.sigalg = info.code_point;
    lu.hash = info.hash_name != nullptr ? OBJ_txt2nid(info.hash_name) : 0;
    lu.hash_idx = ssl_get_md_idx(lu.hash);
    lu.sig = OBJ_txt2nid(info.sigalg_name);
    // Provider schemes take the slots after the built-in key types: the first gets SSL_PKEY_NUM,
    // the second SSL_PKEY_NUM + 1.
    lu.sig_idx = static_cast<int>(SSL_PKEY_NUM + i);
    lu.sigandhash = lu.sig;
    lu.curve = 0;
    // Provider rows are enabled without the probe that built-in rows go through.
    lu.enabled = 1;
    list[KRVN_SIGALG_BUILTIN_COUNT + i] = info.code_point;
  }
  ERR_pop_to_mark();
  KRVN_free(ctx->sigalg_lookup_cache);
  KRVN_free(ctx->tls12_sigalgs);
  ctx->sigalg_lookup_cache = cache;
  ctx->tls12_sigalgs = list;
  ctx->tls12_sigalgs_len = n;
  return 1;
}

// Works from kBuiltin and the library context alone, so no SSL_CTX is needed. The caller owns the
// text, which is empty rather than null when no scheme is usable.
char *SSL_get1_builtin_sigalgs(KRVN_LIB_CTX *libctx) {
  size_t size = 100;
  auto *text = static_cast<char *>(KRVN_zalloc(size));
  if (text == nullptr) return nullptr;
  size_t len = 0;
  for (const SIGALG_LOOKUP &lu : kBuiltin) {
    // The mark spans only the probing of one row, so an error recorded by the reallocation below
    // is not dropped with the probe's.
    ERR_set_mark();
    bool usable = true;
    if (lu.hash != 0) {
      EVP_MD *md = EVP_MD_fetch(libctx, OBJ_nid2sn(lu.hash), nullptr);
      usable = md != nullptr;
      EVP_MD_free(md);
    }
    usable = usable && key_type_usable(libctx, lu.sig, nullptr);
    ERR_pop_to_mark();
    if (!usable) continue;
    const size_t add = strlen(lu.name);
    // The write below needs len + add + 2 bytes at most: a ':', the name and the terminating null.
    // With len 80 and add 19 that is 101, and 19 + 80 + 1 >= 100 makes the buffer grow first. One
    // step of 100 is enough because the table's names are far shorter.
    if (add + len + 1 >= size) {
      auto *bigger = static_cast<char *>(KRVN_realloc(text, size + 100));
      if (bigger == nullptr) {
        KRVN_free(text);
        return nullptr;
      }
      text = bigger;
      size += 100;
    }
    if (len != 0) text[len++] = ':';
    // Copying add + 1 bytes brings the null along, so the text is terminated after each name; the
    // next ':' overwrites that null.
    memcpy(text + len, lu.name, add + 1);
    len += add;
  }
  return text;
}

// The first row with the code point decides. If it is disabled the answer is null, even when a
// provider scheme with the same code point stands later. The result points into the context's
// cache and is valid only until the cache is rebuilt or freed.
const SIGALG_LOOKUP *tls1_lookup_sigalg(const SSL_CTX *ctx, uint16_t sigalg) {
  for (size_t i = 0; i < ctx->tls12_sigalgs_len; i++) {
    const SIGALG_LOOKUP &lu = ctx->sigalg_lookup_cache[i];
    if (lu.sigalg == sigalg) return lu.enabled != 0 ? &lu : nullptr;
  }
  return nullptr;
}

// A scheme without a digest succeeds with *pmd set to null, so callers must tell it from a failure
// by the return value. On failure *pmd is not written.
int tls1_lookup_md(SSL_CTX *ctx, const SIGALG_LOOKUP *lu, const EVP_MD **pmd) {
  if (lu == nullptr) return 0;
  const EVP_MD *md = nullptr;
  if (lu->hash != 0) {
    md = ssl_md(ctx, lu->hash_idx);
    if (md == nullptr) return 0;
  }
  if (pmd != nullptr) *pmd = md;
  return 1;
}

// Points *psigs at a borrowed list and returns its length. Suite B flags win over configured
// lists; after them come the client list, the configured list and the context's default.
size_t tls12_get_psigalgs(SSL_CONNECTION *s, int sent, const uint16_t **psigs) {
  switch (s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) {
    case SSL_CERT_FLAG_SUITEB_128_LOS:
      *psigs = kSuiteB;
      return 2;
    case SSL_CERT_FLAG_SUITEB_128_LOS_ONLY:
      *psigs = kSuiteB;
      return 1;
    case SSL_CERT_FLAG_SUITEB_192_LOS:
      *psigs = kSuiteB + 1;
      return 1;
    default:
      break;
  }
  const CERT *c = s->cert;
  // The two are equal for a server asking what to send and for a client asking what it did not
  // send, the cases the client list is for. Both values must be exactly 0 or 1 for the comparison
  // to work.
  if (s->server == sent && c->client_sigalgs != nullptr) {
    *psigs = c->client_sigalgs;
    return c->client_sigalgslen;
  }
  if (c->conf_sigalgs != nullptr) {
    *psigs = c->conf_sigalgs;
    return c->conf_sigalgslen;
  }
  *psigs = s->ssl.ctx->tls12_sigalgs;
  return s->ssl.ctx->tls12_sigalgs_len;
}

}  // extern "C"
