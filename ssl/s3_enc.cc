// The handshake transcript (buffered until the suite names its digest,
// then hashed) and the version-3 (SSL 3.0) derivations: key block, master
// secret, change cipher state and Finished value. No method row offers
// version 3, so only the transcript and the key block's release serve the
// later versions.
#include <cstring>

#include "include/internal/owned.h"
#include "include/korvane/core_names.h"
#include "include/korvane/objects.h"
#include "include/korvane/params.h"
#include "ssl/ssl_ciphers.h"
#include "ssl/ssl_keysched.h"
#include "ssl/statem/statem.h"

namespace {

using MdCtx = krvn::Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

constexpr int kNidMd5Sha1 = 114;
// Salts "A", "BB", ... up to 16 letters.
constexpr unsigned kMaxSaltBlocks = 16;

// Releases a fetched digest on every way out of the scope. It must not be copied, since each copy
// would release the same digest again.
struct FetchedMd {
  const EVP_MD *md;
  ~FetchedMd() { ssl_evp_md_free(md); }
};

// The letter and the count both follow k: 1 gives one byte 65, "A", and 3 gives "CCC". The buffer
// must have room for k bytes, which kMaxSaltBlocks guarantees only while k is at most 16.
void fill_salt(unsigned char *salt, unsigned k) { memset(salt, 64 + static_cast<int>(k), k); }

// One version-3 block: MD5(secret || SHA-1(salt || secret || r1 || r2)).
bool ssl3_block(EVP_MD_CTX *m5, EVP_MD_CTX *s1, const EVP_MD *md5, const EVP_MD *sha1, unsigned k,
                const unsigned char *secret, size_t secret_len, const unsigned char *r1, const unsigned char *r2,
                unsigned char *out) {
  unsigned char salt[kMaxSaltBlocks];
  unsigned char inner[EVP_MAX_MD_SIZE];
  fill_salt(salt, k);
  // The chain stops at the first step that fails. Both contexts are initialised anew on each call,
  // so a caller can reuse the same pair for all its blocks.
  bool ok = EVP_DigestInit_ex(s1, sha1, nullptr) > 0 && EVP_DigestUpdate(s1, salt, k) > 0 &&
            EVP_DigestUpdate(s1, secret, secret_len) > 0 && EVP_DigestUpdate(s1, r1, SSL3_RANDOM_SIZE) > 0 &&
            EVP_DigestUpdate(s1, r2, SSL3_RANDOM_SIZE) > 0 && EVP_DigestFinal_ex(s1, inner, nullptr) > 0 &&
            EVP_DigestInit_ex(m5, md5, nullptr) > 0 && EVP_DigestUpdate(m5, secret, secret_len) > 0 &&
            EVP_DigestUpdate(m5, inner, static_cast<size_t>(EVP_MD_get_size(sha1))) > 0 &&
            EVP_DigestFinal_ex(m5, out, nullptr) > 0;
  // The inner hash is derived from the secret, so it is wiped whether or not the chain succeeded.
  KORVANE_cleanse(inner, sizeof inner);
  return ok;
}

int ssl3_generate_key_block(SSL_CONNECTION *s, unsigned char *km, size_t num) {
  SSL_CTX *ctx = s->ssl.ctx;
  FetchedMd md5{ssl_evp_md_fetch(ctx->libctx, kSslNidMd5, ctx->propq)};
  FetchedMd sha1{ssl_evp_md_fetch(ctx->libctx, kSslNidSha1, ctx->propq)};
  MdCtx m5(EVP_MD_CTX_new());
  MdCtx s1(EVP_MD_CTX_new());
  if (md5.md == nullptr || sha1.md == nullptr || !m5 || !s1) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return 0;
  }
  const SSL_SESSION *sess = s->session;
  const size_t step = static_cast<size_t>(EVP_MD_get_size(md5.md));
  unsigned char block[EVP_MAX_MD_SIZE];
  unsigned k = 1;
  for (size_t done = 0; done < num; done += step, ++k) {
    // Beyond 16 rounds the salt would outgrow its buffer. With 16 bytes of MD5 per round, the
    // longest key block is therefore 256 bytes.
    if (k > kMaxSaltBlocks) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    // The server's random comes first here, while ssl3_generate_master_secret puts the client's
    // first. Swapping either pair gives keys the peer does not share.
    if (!ssl3_block(m5.get(), s1.get(), md5.md, sha1.md, k, sess->master_key, sess->master_key_length,
                    s->s3.server_random, s->s3.client_random, block)) {
      // The buffer may still hold key bytes from the round before.
      KORVANE_cleanse(block, sizeof block);
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    // The last block is cut to what is still needed: for 104 bytes, six full blocks give 96 and
    // the seventh adds 8.
    memcpy(km + done, block, num - done < step ? num - done : step);
  }
  KORVANE_cleanse(block, sizeof block);
  return 1;
}

}  // namespace

extern "C" {

int ssl3_init_finished_mac(SSL_CONNECTION *s) {
  BIO *buf = BIO_new(BIO_s_mem());
  if (buf == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_BIO_LIB);
    return 0;
  }
  // Done only once the new buffer exists, so a failed allocation leaves the old transcript whole.
  // Dropping the digest as well is what sends ssl3_finish_mac back to buffering.
  ssl3_free_digest_list(s);
  s->s3.handshake_buffer = buf;
  // Makes the memory go together with the BIO when that is freed.
  BIO_set_close(buf, BIO_CLOSE);
  return 1;
}

void ssl3_free_digest_list(SSL_CONNECTION *s) {
  BIO_free(s->s3.handshake_buffer);
  s->s3.handshake_buffer = nullptr;
  EVP_MD_CTX_free(s->s3.handshake_dgst);
  s->s3.handshake_dgst = nullptr;
}

int ssl3_finish_mac(SSL_CONNECTION *s, const unsigned char *buf, size_t len) {
  // A null digest is the sign that the transcript is still being buffered. The buffer from
  // ssl3_init_finished_mac must exist by then.
  if (s->s3.handshake_dgst == nullptr) {
    // BIO_write takes its length as an int, so a longer message has to be refused before the cast.
    if (len > INT32_MAX) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_OVERFLOW_ERROR);
      return 0;
    }
    const int n = BIO_write(s->s3.handshake_buffer, buf, static_cast<int>(len));
    // A partial write is fatal, because a transcript with a gap would give a wrong hash. A write
    // of no bytes counts as a failure too.
    if (n <= 0 || static_cast<size_t>(n) != len) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    return 1;
  }
  if (EVP_DigestUpdate(s->s3.handshake_dgst, buf, len) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return 1;
}

int ssl3_digest_cached_records(SSL_CONNECTION *s, int keep) {
  // The buffer is hashed just once. Later calls find the digest and do no more than settle what
  // happens to the buffer.
  if (s->s3.handshake_dgst == nullptr) {
    void *hdata = nullptr;
    const long hdatalen = BIO_get_mem_data(s->s3.handshake_buffer, &hdata);
    // An empty transcript is an error: by the time a digest is wanted, messages must have been
    // recorded.
    if (hdatalen <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_BAD_HANDSHAKE_LENGTH);
      return 0;
    }
    s->s3.handshake_dgst = EVP_MD_CTX_new();
    if (s->s3.handshake_dgst == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
      return 0;
    }
    const EVP_MD *md = ssl_handshake_md(s);
    if (md == nullptr) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_SUITABLE_DIGEST_ALGORITHM);
      return 0;
    }
    if (EVP_DigestInit_ex(s->s3.handshake_dgst, md, nullptr) <= 0 ||
        EVP_DigestUpdate(s->s3.handshake_dgst, hdata, static_cast<size_t>(hdatalen)) <= 0) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  }
  // A nonzero keep holds on to the raw bytes for a later reader. They stay as they are now, since
  // ssl3_finish_mac feeds only the digest from here on.
  if (keep == 0) {
    BIO_free(s->s3.handshake_buffer);
    s->s3.handshake_buffer = nullptr;
  }
  return 1;
}

void ssl3_cleanup_key_block(SSL_CONNECTION *s) {
  KRVN_clear_free(s->s3.tmp.key_block, s->s3.tmp.key_block_length);
  s->s3.tmp.key_block = nullptr;
  // Length 0 is what ssl3_setup_key_block takes to mean that no block has been made.
  s->s3.tmp.key_block_length = 0;
}

int krvn_ssl_take_pending_algorithms(SSL_CONNECTION *s, bool with_mac, SSL_COMP **comp, int use_etm) {
  const EVP_CIPHER *c = nullptr;
  const EVP_MD *hash = nullptr;
  int mac_type = 0;
  size_t mac_secret_size = 0;
  // Without with_mac the two MAC outputs are passed as null and the connection's pending MAC
  // fields keep their values.
  if (ssl_cipher_get_evp(s->ssl.ctx, s->session, &c, &hash, with_mac ? &mac_type : nullptr,
                         with_mac ? &mac_secret_size : nullptr, comp, use_etm) == 0) {
    krvn_statem_send_fatal(s, SSL_AD_INTERNAL_ERROR);
    return 0;
  }
  // The earlier pending algorithms are released only after the lookup has succeeded. The
  // connection then owns the new pair, which the next call releases in the same way.
  ssl_evp_cipher_free(s->s3.tmp.new_sym_enc);
  s->s3.tmp.new_sym_enc = const_cast<EVP_CIPHER *>(c);
  ssl_evp_md_free(s->s3.tmp.new_hash);
  s->s3.tmp.new_hash = const_cast<EVP_MD *>(hash);
  if (with_mac) {
    s->s3.tmp.new_mac_pkey_type = mac_type;
    s->s3.tmp.new_mac_secret_size = mac_secret_size;
  }
  return 1;
}

unsigned char *krvn_ssl_new_key_block(SSL_CONNECTION *s, size_t num) {
  // The old block is released, along with its length, before the new one is allocated, so a
  // failure leaves none. The new bytes are not initialised; the caller has to fill them.
  ssl3_cleanup_key_block(s);
  auto *p = static_cast<unsigned char *>(KRVN_malloc(num));
  if (p == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_CRYPTO_LIB);
    return nullptr;
  }
  s->s3.tmp.key_block = p;
  s->s3.tmp.key_block_length = num;
  return p;
}

bool krvn_ssl_key_block_parts(SSL_CONNECTION *s, int which, size_t i, size_t cl, size_t k, unsigned char **ms,
                              unsigned char **key, unsigned char **iv) {
  unsigned char *p = s->s3.tmp.key_block;
  // The block holds both MAC secrets, then both keys, then both IVs, the client's first in each
  // pair. With sizes 20, 16 and 16 the client's parts start at 0, 40 and 72, the server's at 20,
  // 56 and 88. What a client writes a server reads, so those two cases share the client's parts.
  const bool client_parts = which == SSL3_CHANGE_CIPHER_CLIENT_WRITE || which == SSL3_CHANGE_CIPHER_SERVER_READ;
  *ms = client_parts ? p : p + i;
  *key = client_parts ? p + 2 * i : p + 2 * i + cl;
  *iv = client_parts ? p + 2 * i + 2 * cl : p + 2 * i + 2 * cl + k;
  // The three pointers may be used only when this returns true. In the example above the block
  // must have at least 104 bytes.
  if (s->s3.tmp.key_block_length < 2 * (i + cl + k)) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

int ssl3_setup_key_block(SSL_CONNECTION *s) {
  // One block serves both directions, so a second call keeps the one already made instead of
  // deriving it again.
  if (s->s3.tmp.key_block_length != 0) return 1;
  SSL_COMP *comp = nullptr;
  if (krvn_ssl_take_pending_algorithms(s, false, &comp, 0) == 0) return 0;
  s->s3.tmp.new_compression = comp;
  const EVP_CIPHER *c = s->s3.tmp.new_sym_enc;

  const int h = EVP_MD_get_size(s->s3.tmp.new_hash);
  if (h <= 0) return 0;
  // Twice the digest, key and IV sizes, one set for each side; this has to agree with the layout
  // in krvn_ssl_key_block_parts.
  const size_t num = 2 * (static_cast<size_t>(h) + static_cast<size_t>(EVP_CIPHER_get_key_length(c)) +
                          static_cast<size_t>(EVP_CIPHER_get_iv_length(c)));
  unsigned char *p = krvn_ssl_new_key_block(s, num);
  if (p == nullptr) return 0;
  return ssl3_generate_key_block(s, p, num);
}

int ssl3_generate_master_secret(SSL_CONNECTION *s, unsigned char *out, unsigned char *p, size_t len,
                                size_t *secret_size) {
  SSL_CTX *ctx = s->ssl.ctx;
  MdCtx m5(EVP_MD_CTX_new());
  MdCtx s1(EVP_MD_CTX_new());
  if (!m5 || !s1 || ctx->md5 == nullptr || ctx->sha1 == nullptr) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return 0;
  }
  size_t size = 0;
  // Three MD5 blocks of 16 bytes make the 48-byte master secret, so out must have room for all of
  // them. The size is reported only on success.
  for (unsigned k = 1; k <= 3; ++k) {
    if (!ssl3_block(m5.get(), s1.get(), ctx->md5, ctx->sha1, k, p, len, s->s3.client_random, s->s3.server_random,
                    out + size)) {
      KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
      return 0;
    }
    size += static_cast<size_t>(EVP_MD_get_size(ctx->md5));
  }
  *secret_size = size;
  return 1;
}

int ssl3_change_cipher_state(SSL_CONNECTION *s, int which) {
  const EVP_CIPHER *c = s->s3.tmp.new_sym_enc;
  const EVP_MD *m = s->s3.tmp.new_hash;
  const int mdi = m == nullptr ? 0 : EVP_MD_get_size(m);
  if (mdi <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // The MAC secret is as long as the digest's output, which is why a missing digest is fatal
  // above.
  const size_t i = static_cast<size_t>(mdi);
  const size_t cl = static_cast<size_t>(EVP_CIPHER_get_key_length(c));
  const size_t k = static_cast<size_t>(EVP_CIPHER_get_iv_length(c));
  unsigned char *ms = nullptr;
  unsigned char *key = nullptr;
  unsigned char *iv = nullptr;
  if (!krvn_ssl_key_block_parts(s, which, i, cl, k, &ms, &key, &iv)) return 0;
  const int direction = (which & SSL3_CC_READ) != 0 ? KRVN_RL_DIR_READ : KRVN_RL_DIR_WRITE;
  return ssl_set_new_record_layer(s, SSL3_VERSION, direction, KRVN_RL_LEVEL_APPLICATION, nullptr, 0, key, cl, iv, k,
                                  ms, i, c, 0, 0, m, s->s3.tmp.new_compression, nullptr);
}

size_t ssl3_final_finish_mac(SSL_CONNECTION *s, const char *sender, size_t len, unsigned char *p) {
  // Makes sure that the digest exists and lets the buffer go, so the raw messages are no longer
  // available after this call.
  if (ssl3_digest_cached_records(s, 0) == 0) return 0;
  // The version-3 Finished value needs the combined MD5 and SHA-1 digest, the one that takes the
  // master secret as a parameter below.
  if (EVP_MD_get_type(EVP_MD_CTX_get0_md(s->s3.handshake_dgst)) != kNidMd5Sha1) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, SSL_R_NO_REQUIRED_DIGEST);
    return 0;
  }
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB);
    return 0;
  }
  // Finishes a copy, so the running transcript can still take in the messages that follow, the
  // Finished message among them.
  if (EVP_MD_CTX_copy_ex(ctx.get(), s->s3.handshake_dgst) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  const int ret = EVP_MD_CTX_get_size_ex(ctx.get());
  if (ret < 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  // Without a sender the caller learns just the size, and nothing is written to p.
  if (sender == nullptr) return static_cast<size_t>(ret);
  SSL_SESSION *sess = s->session;
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_octet_string(KRVN_DIGEST_PARAM_SSL3_MS, sess->master_key,
                                                            sess->master_key_length),
                          KRVN_PARAM_construct_end()};
  // The order matters: the sender's label is hashed first, then the master secret is mixed in
  // through the parameter, and only then is the digest finished. The result is 36 bytes, 16 of MD5
  // and 20 of SHA-1.
  if (EVP_DigestUpdate(ctx.get(), sender, len) <= 0 || EVP_MD_CTX_set_params(ctx.get(), params) <= 0 ||
      EVP_DigestFinal_ex(ctx.get(), p, nullptr) <= 0) {
    KRVN_SSLFATAL(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  return static_cast<size_t>(ret);
}

}  // extern "C"
