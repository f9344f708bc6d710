// The algorithms a cipher suite's bits stand for: the object identifiers of
// its cipher, digest, key exchange and authentication, its handshake
// digest, and the bytes a record of the suite carries beyond its payload.
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "ssl/ssl_local.h"

namespace {

// Turns the algorithm bits of a cipher suite into rows of fixed tables, and those rows into object
// identifiers, record overhead, or the ciphers and digests fetched for a context. Loading a
// context fills its method arrays, MAC key types and secret sizes by row number, and marks what
// could not be found in four disabled masks. Later lookups repeat the bit-to-row search and read
// the same slots, so loading has to come first and row order must match throughout. Lookups for a
// session hand out references the caller must release, while the plain digest and cipher lookups
// lend the context's own pointers until it is unloaded.
struct bit_nid {
  uint32_t bit;
  int nid;
};

// Row order is the index order of a context's fetched ciphers.
constexpr bit_nid kEncNids[KRVN_SSL_ENC_NUM_IDX] = {
    {SSL_DES, 31},           {SSL_3DES, 44},          {SSL_RC4, 5},
    {SSL_RC2, 37},           {SSL_IDEA, 34},          {SSL_eNULL, 0},
    {SSL_AES128, 419},       {SSL_AES256, 427},       {SSL_CAMELLIA128, 751},
    {SSL_CAMELLIA256, 753},  {SSL_eGOST2814789CNT, 814}, {SSL_SEED, 777},
    {SSL_AES128GCM, 895},    {SSL_AES256GCM, 901},    {SSL_AES128CCM, 896},
    {SSL_AES256CCM, 902},    {SSL_AES128CCM8, 896},   {SSL_AES256CCM8, 902},
    {SSL_eGOST2814789CNT12, 975}, {SSL_CHACHA20POLY1305, 1018}, {SSL_ARIA128GCM, 1123},
    {SSL_ARIA256GCM, 1125},  {SSL_MAGMA, 1174},       {SSL_KUZNYECHIK, 1177},
};

// Position of the SSL_eNULL row in kEncNids, which must change if rows are moved. That row has
// identifier 0, so loading leaves its slot null.
constexpr int kEncNullIdx = 5;
constexpr int kNidHmac = 855;
constexpr int kNidUndef = 0;

// Row order is the digest index of algorithm2. The MD5+SHA-1, SHA-224 and
// SHA-512 rows have no MAC bit: they are reached by index alone.
constexpr bit_nid kDigestNids[KRVN_SSL_MD_NUM_IDX] = {
    {SSL_MD5, 4},           {SSL_SHA1, 64},        {SSL_GOST94, 809},      {SSL_GOST89MAC, 815},
    {SSL_SHA256, 672},      {SSL_SHA384, 673},     {SSL_GOST12_256, 982},  {SSL_GOST89MAC12, 976},
    {SSL_GOST12_512, 983},  {0, 114},              {0, 675},               {0, 674},
    {SSL_MAGMAOMAC, 1192},  {SSL_KUZNYECHIKOMAC, 1017},
};

// The MAC key type of each digest row before the GOST key types are
// looked up.
constexpr int kDefaultMacPkeyId[KRVN_SSL_MD_NUM_IDX] = {
    kNidHmac, kNidHmac, kNidHmac, kNidUndef, kNidHmac, kNidHmac, kNidHmac,
    kNidUndef, kNidHmac, kNidUndef, kNidUndef, kNidUndef, kNidUndef, kNidUndef,
};

// The GOST MAC key types and the digest rows they serve.
struct mac_key_type {
  const char *name;
  int row;
};
constexpr mac_key_type kGostMacKeys[] = {
    {"gost-mac", 3}, {"gost-mac-12", 7}, {"magma-mac", 12}, {"kuznyechik-mac", 13}};

// Each value packs two rows of kDigestNids: the handshake digest in the low byte and the PRF
// digest in the next. 0x0909 is row 9 twice, the MD5+SHA-1 pair despite the name; 0x0404 is
// SHA-256 and 0x0505 is SHA-384.
constexpr uint32_t kSha256PrfDefault = 0x0909;
constexpr uint32_t kSha256Prf = 0x0404;
constexpr uint32_t kSha384Prf = 0x0505;

// The last row has bit 0, so a suite whose key exchange field is empty gets 1063, while a field
// that matches no row gets 0. kAuthNids ends the same way with 1064.
constexpr bit_nid kKxNids[] = {
    {SSL_kRSA, 1037},    {SSL_kECDHE, 1038}, {SSL_kDHE, 1039},  {SSL_kECDHEPSK, 1040},
    {SSL_kDHEPSK, 1041}, {SSL_kRSAPSK, 1042}, {SSL_kPSK, 1043}, {SSL_kSRP, 1044},
    {SSL_kGOST, 1045},   {SSL_kGOST18, 1218}, {0, 1063},
};

constexpr bit_nid kAuthNids[] = {
    {SSL_aRSA, 1046},    {SSL_aECDSA, 1047},  {SSL_aPSK, 1048}, {SSL_aDSS, 1049},
    {SSL_aGOST01, 1050}, {SSL_aGOST12, 1051}, {SSL_aSRP, 1052}, {SSL_aNULL, 1053},
    {0, 1064},
};

// The whole field must equal a row's bit: a combined mask names no row.
template <size_t N>
int row_of(const bit_nid (&table)[N], uint32_t field) {
  // The first match wins, which matters for bit 0: in kDigestNids three rows carry it, and a zero
  // field finds row 9.
  for (size_t i = 0; i < N; ++i)
    if (table[i].bit == field) return static_cast<int>(i);
  return -1;
}

template <size_t N>
int nid_of(const bit_nid (&table)[N], uint32_t field) {
  int i = row_of(table, field);
  // A result of 0 can mean no row, or a row whose identifier is itself 0, as for SSL_eNULL.
  return i < 0 ? 0 : table[i].nid;
}

// The key-type identifier of a key method known by name, 0 when none is.
int key_type_id(const char *name) {
  // The search may hand back an engine along with the method, so the identifier is read before the
  // engine is released.
  ENGINE *e = nullptr;
  int id = 0;
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_asn1_find_str(&e, name, -1);
  if (ameth != nullptr && EVP_PKEY_asn1_get0_info(&id, nullptr, nullptr, nullptr, nullptr, ameth) <= 0) id = 0;
  tls_engine_finish(e);
  return id;
}

// Whether the providers of the context implement a key exchange or a
// signature, without leaving anything held.
bool has_signature(SSL_CTX *ctx, const char *name) {
  EVP_SIGNATURE *sig = EVP_SIGNATURE_fetch(ctx->libctx, name, ctx->propq);
  EVP_SIGNATURE_free(sig);
  // The reference is already gone here; the pointer is compared with null and not followed.
  return sig != nullptr;
}
bool has_keyexch(SSL_CTX *ctx, const char *name) {
  EVP_KEYEXCH *kex = EVP_KEYEXCH_fetch(ctx->libctx, name, ctx->propq);
  EVP_KEYEXCH_free(kex);
  return kex != nullptr;
}

// Goes through the short name and takes no reference, so callers have nothing to free.
const EVP_MD *digest_by_nid(int nid) { return EVP_get_digestbyname(OBJ_nid2sn(nid)); }
const EVP_CIPHER *cipher_by_nid(int nid) { return EVP_get_cipherbyname(OBJ_nid2sn(nid)); }

// These suites send 8 bytes of explicit nonce and a 16-byte tag with each record, 24 bytes in all.
constexpr uint32_t kEightByteNonceTag16 = SSL_AES128GCM | SSL_AES256GCM | SSL_ARIA128GCM | SSL_ARIA256GCM |
                                          SSL_AES128CCM | SSL_AES256CCM;
// Two different sums reach 16: the CCM8 suites carry an 8-byte nonce and an 8-byte tag, while
// ChaCha20-Poly1305 sends a 16-byte tag and no nonce.
constexpr uint32_t kTag16Only = SSL_AES128CCM8 | SSL_AES256CCM8 | SSL_CHACHA20POLY1305;

}  // namespace

extern "C" {

// An index outside the table and a row without a MAC bit both give 0, so testing the result
// against a disabled mask never excludes a suite on their account.
uint32_t krvn_ssl_md_mask(int idx) { return idx >= 0 && idx < KRVN_SSL_MD_NUM_IDX ? kDigestNids[idx].bit : 0; }

int ssl_get_md_idx(int md_nid) {
  for (int i = 0; i < KRVN_SSL_MD_NUM_IDX; ++i)
    if (kDigestNids[i].nid == md_nid) return i;
  return -1;
}

int SSL_CIPHER_get_cipher_nid(const SSL_CIPHER *c) { return c != nullptr ? nid_of(kEncNids, c->algorithm_enc) : 0; }
int SSL_CIPHER_get_digest_nid(const SSL_CIPHER *c) {
  return c != nullptr ? nid_of(kDigestNids, c->algorithm_mac) : 0;
}
int SSL_CIPHER_get_kx_nid(const SSL_CIPHER *c) { return c != nullptr ? nid_of(kKxNids, c->algorithm_mkey) : 0; }
int SSL_CIPHER_get_auth_nid(const SSL_CIPHER *c) { return c != nullptr ? nid_of(kAuthNids, c->algorithm_auth) : 0; }

// Unlike the identifier getters above, this needs a non-null suite.
int SSL_CIPHER_is_aead(const SSL_CIPHER *c) { return (c->algorithm_mac & SSL_AEAD) != 0 ? 1 : 0; }

// Found by name, so that no context is needed.
const EVP_MD *SSL_CIPHER_get_handshake_digest(const SSL_CIPHER *c) {
  int idx = static_cast<int>(c->algorithm2 & KRVN_SSL_HANDSHAKE_MAC_MASK);
  // The mask can let through an index larger than the table, so the bound is checked before the
  // row is read.
  if (idx >= KRVN_SSL_MD_NUM_IDX) return nullptr;
  return digest_by_nid(kDigestNids[idx].nid);
}

// Returns 0 with the outputs untouched when the overhead cannot be worked out. AES-128-CBC with
// SHA-1 gives a MAC of 20, 1 internal byte, a block of 16 and 16 external bytes; AES-128-GCM gives
// 24 external bytes and zeros elsewhere.
int ssl_cipher_get_overhead(const SSL_CIPHER *c, size_t *mac_overhead, size_t *int_overhead, size_t *blocksize,
                            size_t *ext_overhead) {
  size_t mac = 0, in = 0, blk = 0, out = 0;
  if ((c->algorithm_enc & kEightByteNonceTag16) != 0) {
    out = 8 + 16;
  } else if ((c->algorithm_enc & kTag16Only) != 0) {
    out = 16;
  } else {
    // An AEAD suite in neither group above has no known nonce and tag size, and its MAC field
    // names no digest to measure.
    if ((c->algorithm_mac & SSL_AEAD) != 0) return 0;
    int digest_row = row_of(kDigestNids, c->algorithm_mac);
    const EVP_MD *md = digest_by_nid(digest_row < 0 ? 0 : kDigestNids[digest_row].nid);
    if (md == nullptr) return 0;
    int md_size = EVP_MD_get_size(md);
    if (md_size <= 0) return 0;
    mac = static_cast<size_t>(md_size);
    // A null cipher adds neither IV nor padding, so its overhead is the MAC alone.
    if (c->algorithm_enc != SSL_eNULL) {
      const EVP_CIPHER *e = cipher_by_nid(nid_of(kEncNids, c->algorithm_enc));
      if (e == nullptr || EVP_CIPHER_get_mode(e) != EVP_CIPH_CBC_MODE) return 0;
      int iv = EVP_CIPHER_get_iv_length(e);
      int block = EVP_CIPHER_get_block_size(e);
      if (iv < 0 || block <= 0) return 0;
      // The padding-length byte.
      in = 1;
      // The IV travels in the clear ahead of each record, so it counts as external, while the
      // padding-length byte is encrypted and counts as internal.
      out = static_cast<size_t>(iv);
      blk = static_cast<size_t>(block);
    }
  }
  *mac_overhead = mac;
  *int_overhead = in;
  *blocksize = blk;
  *ext_overhead = out;
  return 1;
}

// Absent algorithms set mask bits and loading goes on; it fails only when a fetched digest reports
// no positive size, and the slots filled by then stay filled.
int ssl_load_ciphers(SSL_CTX *ctx) {
  ctx->disabled_enc_mask = 0;
  for (int i = 0; i < KRVN_SSL_ENC_NUM_IDX; ++i) {
    ctx->ssl_cipher_methods[i] = nullptr;
    // The null cipher keeps an empty slot without being marked disabled, since it is fetched by
    // name when a suite needs it.
    if (kEncNids[i].nid == kNidUndef) continue;
    ctx->ssl_cipher_methods[i] = ssl_evp_cipher_fetch(ctx->libctx, kEncNids[i].nid, ctx->propq);
    if (ctx->ssl_cipher_methods[i] == nullptr) ctx->disabled_enc_mask |= kEncNids[i].bit;
  }

  ctx->disabled_mac_mask = 0;
  for (int i = 0; i < KRVN_SSL_MD_NUM_IDX; ++i) {
    const EVP_MD *md = ssl_evp_md_fetch(ctx->libctx, kDigestNids[i].nid, ctx->propq);
    ctx->ssl_digest_methods[i] = md;
    if (md == nullptr) {
      // For the rows without a MAC bit this adds nothing, so a missing SHA-512, for example, shows
      // only as a null slot.
      ctx->disabled_mac_mask |= kDigestNids[i].bit;
      continue;
    }
    int size = EVP_MD_get_size(md);
    if (size <= 0) return 0;
    // The HMAC secret is as long as the digest's output; the GOST MAC rows are given their own
    // length further down.
    ctx->ssl_mac_secret_size[i] = static_cast<size_t>(size);
  }

  // Absent algorithms are an answer here, not an error.
  ctx->disabled_mkey_mask = 0;
  ctx->disabled_auth_mask = 0;
  // Failed fetches may queue errors. The mark lets them be dropped afterwards while errors queued
  // earlier survive.
  ERR_set_mark();
  if (!has_signature(ctx, "DSA")) ctx->disabled_auth_mask |= SSL_aDSS;
  if (!has_keyexch(ctx, "DH")) ctx->disabled_mkey_mask |= SSL_kDHE | SSL_kDHEPSK;
  if (!has_keyexch(ctx, "ECDH")) ctx->disabled_mkey_mask |= SSL_kECDHE | SSL_kECDHEPSK;
  if (!has_signature(ctx, "ECDSA")) ctx->disabled_auth_mask |= SSL_aECDSA;
  ERR_pop_to_mark();

  for (int i = 0; i < KRVN_SSL_MD_NUM_IDX; ++i) ctx->ssl_mac_pkey_id[i] = kDefaultMacPkeyId[i];
  for (const mac_key_type &k : kGostMacKeys) {
    int id = key_type_id(k.name);
    // Without its key type a GOST MAC is unusable even if its digest was fetched, so the row is
    // disabled as well. With it, the secret length becomes 32 whatever the digest size.
    if (id != 0) {
      ctx->ssl_mac_pkey_id[k.row] = id;
      ctx->ssl_mac_secret_size[k.row] = 32;
    } else {
      ctx->disabled_mac_mask |= kDigestNids[k.row].bit;
    }
  }

  // The 2012 signatures depend on all three key types, the 2001 one on the first alone. With only
  // gost2001 present, SSL_aGOST12 and SSL_kGOST18 are disabled while SSL_aGOST01 and SSL_kGOST
  // stay. The key exchange tests below read these bits and must follow.
  if (key_type_id("gost2001") == 0) ctx->disabled_auth_mask |= SSL_aGOST01 | SSL_aGOST12;
  if (key_type_id("gost2012_256") == 0) ctx->disabled_auth_mask |= SSL_aGOST12;
  if (key_type_id("gost2012_512") == 0) ctx->disabled_auth_mask |= SSL_aGOST12;
  // A GOST key exchange needs a GOST signature of its generation.
  if ((ctx->disabled_auth_mask & (SSL_aGOST01 | SSL_aGOST12)) == (SSL_aGOST01 | SSL_aGOST12))
    ctx->disabled_mkey_mask |= SSL_kGOST;
  if ((ctx->disabled_auth_mask & SSL_aGOST12) != 0) ctx->disabled_mkey_mask |= SSL_kGOST18;
  return 1;
}

void krvn_ssl_unload_ciphers(SSL_CTX *ctx) {
  for (const EVP_CIPHER *&c : ctx->ssl_cipher_methods) {
    ssl_evp_cipher_free(c);
    // Clearing the slot makes a later lookup see an absent cipher instead of a released one.
    c = nullptr;
  }
  for (const EVP_MD *&md : ctx->ssl_digest_methods) {
    ssl_evp_md_free(md);
    md = nullptr;
  }
}

int ssl_cipher_get_evp_cipher(SSL_CTX *ctx, const SSL_CIPHER *sslc, const EVP_CIPHER **enc) {
  int i = row_of(kEncNids, sslc->algorithm_enc);
  // An unknown cipher is reported as success with a null result, so the caller has to test the
  // pointer as well as the return value.
  if (i < 0) {
    *enc = nullptr;
    return 1;
  }
  if (i == kEncNullIdx) {
    *enc = EVP_CIPHER_fetch(ctx->libctx, "NULL", ctx->propq);
    return *enc != nullptr ? 1 : 0;
  }
  const EVP_CIPHER *c = ctx->ssl_cipher_methods[i];
  // The added reference belongs to the caller and is independent of the context's own. A cipher
  // that was not loaded fails here.
  if (c == nullptr || ssl_evp_cipher_up_ref(c) == 0) return 0;
  *enc = c;
  return 1;
}

int ssl_cipher_get_evp_md_mac(SSL_CTX *ctx, const SSL_CIPHER *sslc, const EVP_MD **md, int *mac_pkey_type,
                              size_t *mac_secret_size) {
  int i = row_of(kDigestNids, sslc->algorithm_mac);
  // AEAD suites come this way, because SSL_AEAD has no digest row: success with no digest, no key
  // type and a zero secret length.
  if (i < 0) {
    *md = nullptr;
    if (mac_pkey_type != nullptr) *mac_pkey_type = kNidUndef;
    if (mac_secret_size != nullptr) *mac_secret_size = 0;
    return 1;
  }
  const EVP_MD *m = ctx->ssl_digest_methods[i];
  if (m == nullptr || ssl_evp_md_up_ref(m) == 0) return 0;
  *md = m;
  if (mac_pkey_type != nullptr) *mac_pkey_type = ctx->ssl_mac_pkey_id[i];
  if (mac_secret_size != nullptr) *mac_secret_size = ctx->ssl_mac_secret_size[i];
  return 1;
}

namespace {

// The ciphers that do the record's CBC encryption and HMAC in one pass.
int combined_cipher_nid(const SSL_CIPHER *c) {
  struct pair {
    uint32_t enc, mac;
    int nid;
  };
  static constexpr pair kCombined[] = {
      {SSL_RC4, SSL_MD5, 915},       {SSL_AES128, SSL_SHA1, 916}, {SSL_AES128, SSL_SHA256, 948},
      {SSL_AES256, SSL_SHA1, 918},   {SSL_AES256, SSL_SHA256, 950},
  };
  // Both fields must match, so AES-256 with SHA-384 has no combined form and yields kNidUndef.
  for (const pair &p : kCombined)
    if (c->algorithm_enc == p.enc && c->algorithm_mac == p.mac) return p.nid;
  return kNidUndef;
}

}  // namespace

int ssl_cipher_get_evp(SSL_CTX *ctx, const SSL_SESSION *s, const EVP_CIPHER **enc, const EVP_MD **md,
                       int *mac_pkey_type, size_t *mac_secret_size, SSL_COMP **comp, int use_etm) {
  const SSL_CIPHER *c = s->cipher;
  if (c == nullptr) return 0;
  if (comp != nullptr) *comp = ssl3_comp_find(SSL_COMP_get_compression_methods(), s->compress_meth);
  // Passing neither pointer asks for the compression method alone; passing just one of the two is
  // refused.
  if (enc == nullptr && md == nullptr) return 1;
  if (enc == nullptr || md == nullptr) return 0;

  if (ssl_cipher_get_evp_cipher(ctx, c, enc) == 0) return 0;
  if (ssl_cipher_get_evp_md_mac(ctx, c, md, mac_pkey_type, mac_secret_size) == 0) {
    ssl_evp_cipher_free(*enc);
    return 0;
  }
  // A refused pair gives back the references it took.
  bool usable = *enc != nullptr &&
                (*md != nullptr || (EVP_CIPHER_get_flags(*enc) & EVP_CIPH_FLAG_AEAD_CIPHER) != 0) &&
                ((c->algorithm_mac & SSL_AEAD) != 0 || mac_pkey_type == nullptr || *mac_pkey_type != kNidUndef);
  // A pair is usable with a cipher present, a digest unless the cipher is AEAD, and, for a
  // non-AEAD suite whose key type was asked for, a defined key type.
  if (!usable) {
    ssl_evp_cipher_free(*enc);
    ssl_evp_md_free(*md);
    *enc = nullptr;
    *md = nullptr;
    return 0;
  }
  // Encrypt-then-MAC authenticates the ciphertext, which the combined ciphers cannot do as they
  // MAC the plaintext, so the separate pair is kept.
  if (use_etm != 0) return 1;
  // Combined ciphers are for TLS 1.0 and up. SSL 3.0 (0x0300) shares the major byte 3 but is below
  // 0x0301, and DTLS 1.2 (0xFEFD) fails on its major byte 0xFE.
  if ((s->ssl_version >> 8) != (TLS1_VERSION >> 8) || s->ssl_version < TLS1_VERSION) return 1;

  int nid = combined_cipher_nid(c);
  if (nid == kNidUndef) return 1;
  const EVP_CIPHER *combined = ssl_evp_cipher_fetch(ctx->libctx, nid, ctx->propq);
  // The combined cipher replaces both references, and the null digest shows that the MAC is done
  // inside it; key type and secret length keep their values. If it is not available, the separate
  // pair stands.
  if (combined != nullptr) {
    ssl_evp_cipher_free(*enc);
    ssl_evp_md_free(*md);
    *enc = combined;
    *md = nullptr;
  }
  return 1;
}

// Lends the context's pointer without adding a reference. Null covers an unknown bit, the null
// cipher and a cipher that failed to load.
const EVP_CIPHER *ssl_ctx_cipher_of(const SSL_CTX *ctx, uint32_t enc_bit) {
  const int i = row_of(kEncNids, enc_bit);
  return i < 0 ? nullptr : ctx->ssl_cipher_methods[i];
}

const EVP_MD *ssl_ctx_digest_of(const SSL_CTX *ctx, uint32_t mac_bit) {
  const int i = row_of(kDigestNids, mac_bit);
  return i < 0 ? nullptr : ctx->ssl_digest_methods[i];
}

const EVP_MD *ssl_md(SSL_CTX *ctx, int idx) {
  idx &= static_cast<int>(KRVN_SSL_HANDSHAKE_MAC_MASK);
  if (idx < 0 || idx >= KRVN_SSL_MD_NUM_IDX) return nullptr;
  return ctx->ssl_digest_methods[idx];
}

const EVP_MD *ssl_handshake_md(SSL_CONNECTION *s) {
  return ssl_md(s->ssl.ctx, static_cast<int>(ssl_get_algorithm2(s)));
}

const EVP_MD *ssl_prf_md(SSL_CONNECTION *s) {
  // The PRF row is the second byte: 0x0505 gives 5, SHA-384. With no cipher chosen the value is
  // all ones, giving 255, which the bound turns into null.
  uint32_t idx = (ssl_get_algorithm2(s) >> 8) & 0xFF;
  if (idx >= static_cast<uint32_t>(KRVN_SSL_MD_NUM_IDX)) return nullptr;
  return s->ssl.ctx->ssl_digest_methods[idx];
}

// A method with the SHA-256 PRF turns the default MD5+SHA-1 pair into
// SHA-256; one without it cannot run a PSK suite's SHA-384 PRF and falls
// back to the pair.
uint32_t ssl_get_algorithm2(SSL_CONNECTION *s) {
  const SSL_CIPHER *c = s->s3.tmp.new_cipher;
  if (c == nullptr) return 0xFFFFFFFFu;
  uint32_t alg2 = c->algorithm2;
  if ((krvn::ssl::method_of(s)->ssl3_enc->enc_flags & SSL_ENC_FLAG_SHA256_PRF) != 0) {
    // The whole value is compared, so a suite with further bits set in algorithm2 keeps its own
    // value.
    if (alg2 == kSha256PrfDefault) return kSha256Prf;
  } else if ((c->algorithm_mkey & SSL_PSK) != 0) {
    if (alg2 == kSha384Prf) return kSha256PrfDefault;
  }
  return alg2;
}

}  // extern "C"
