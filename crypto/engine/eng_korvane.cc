// Test records of the software engine. They exercise the legacy path of
// the envelope: the key set-up, cipher and digest functions run on the
// context's own implementation data, not through a provider.
#include "crypto/engine/eng_korvane.h"

#include <string.h>

#include "include/internal/engine.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/rand.h"
#include "include/korvane/rc4.h"
#include "include/korvane/rsa.h"
#include "include/korvane/sha.h"
#include "runtime/runtime.h"

namespace {

constexpr int kRc4 = 5;
constexpr int kRc440 = 97;
constexpr int kSha1 = 64;
constexpr int kSha1WithRsa = 65;
constexpr int kKeyRoom = 16;

// One cipher context's implementation data: the key as given, then the
// schedule made from it.
struct TestRc4 {
  unsigned char key[kKeyRoom];
  RC4_KEY schedule;
};

// One digest context's implementation data; the SHA-1 state sits at the
// start so the core sees the data pointer as its context.
struct TestSha1 {
  SHA_CTX sha;
  void *spare;
};

struct KorvaneRecords {
  EVP_CIPHER *rc4;
  EVP_CIPHER *rc4_40;
  EVP_MD *sha1;
  int cipher_nids[4];
  int cipher_count;
  int ciphers_listed;
  int digest_nids[2];
  int digest_count;
  int digests_listed;
};

KRVN_GLOBAL(static, KorvaneRecords, records, {});

int rc4_init_key(EVP_CIPHER_CTX *ctx, const unsigned char *key, const unsigned char *, int) {
  const int len = EVP_CIPHER_CTX_get_key_length(ctx);
  if (len <= 0) return len;
  // A variable-length key may be set longer than the room kept for it.
  if (len > kKeyRoom) return 0;
  auto *data = static_cast<TestRc4 *>(EVP_CIPHER_CTX_get_cipher_data(ctx));
  memcpy(data->key, key, static_cast<size_t>(len));
  RC4_set_key(&data->schedule, len, data->key);
  return 1;
}

int rc4_cipher(EVP_CIPHER_CTX *ctx, unsigned char *out, const unsigned char *in, size_t len) {
  auto *data = static_cast<TestRc4 *>(EVP_CIPHER_CTX_get_cipher_data(ctx));
  // The legacy path hands at most an int's worth of input at a time.
  RC4(&data->schedule, static_cast<uint32_t>(len), in, out);
  return 1;
}

EVP_CIPHER *make_rc4(int nid, int key_len) {
  EVP_CIPHER *c = EVP_CIPHER_meth_new(nid, 1, key_len);
  if (c == nullptr) return nullptr;
  if (EVP_CIPHER_meth_set_iv_length(c, 0) == 0 || EVP_CIPHER_meth_set_flags(c, EVP_CIPH_VARIABLE_LENGTH) == 0 ||
      EVP_CIPHER_meth_set_impl_ctx_size(c, sizeof(TestRc4)) == 0 ||
      EVP_CIPHER_meth_set_init(c, rc4_init_key) == 0 || EVP_CIPHER_meth_set_do_cipher(c, rc4_cipher) == 0) {
    EVP_CIPHER_meth_free(c);
    return nullptr;
  }
  return c;
}

EVP_CIPHER *rc4_record(EVP_CIPHER *&slot, int nid, int key_len) {
  if (slot == nullptr) slot = make_rc4(nid, key_len);
  return slot;
}

SHA_CTX *sha_state(EVP_MD_CTX *ctx) { return &static_cast<TestSha1 *>(EVP_MD_CTX_get0_md_data(ctx))->sha; }

int sha1_init(EVP_MD_CTX *ctx) { return SHA1_Init(sha_state(ctx)); }
int sha1_update(EVP_MD_CTX *ctx, const void *data, size_t count) { return SHA1_Update(sha_state(ctx), data, count); }
int sha1_final(EVP_MD_CTX *ctx, unsigned char *md) { return SHA1_Final(md, sha_state(ctx)); }

EVP_MD *sha1_record() {
  EVP_MD *&slot = KRVN_G(records).sha1;
  if (slot != nullptr) return slot;
  EVP_MD *md = EVP_MD_meth_new(kSha1, kSha1WithRsa);
  if (md == nullptr) return nullptr;
  if (EVP_MD_meth_set_result_size(md, SHA_DIGEST_LENGTH) == 0 || EVP_MD_meth_set_input_blocksize(md, SHA_CBLOCK) == 0 ||
      EVP_MD_meth_set_app_datasize(md, sizeof(TestSha1)) == 0 || EVP_MD_meth_set_flags(md, 0) == 0 ||
      EVP_MD_meth_set_init(md, sha1_init) == 0 || EVP_MD_meth_set_update(md, sha1_update) == 0 ||
      EVP_MD_meth_set_final(md, sha1_final) == 0) {
    EVP_MD_meth_free(md);
    return nullptr;
  }
  slot = md;
  return md;
}

}  // namespace

namespace krvn::engine {

int korvane_ciphers(ENGINE *, const EVP_CIPHER **cipher, const int **nids, int nid) {
  KorvaneRecords &r = KRVN_G(records);
  if (cipher == nullptr) {
    if (r.ciphers_listed == 0) {
      int n = 0;
      if (rc4_record(r.rc4, kRc4, 16) != nullptr) r.cipher_nids[n++] = kRc4;
      if (rc4_record(r.rc4_40, kRc440, 5) != nullptr) r.cipher_nids[n++] = kRc440;
      r.cipher_nids[n] = 0;
      r.cipher_count = n;
      r.ciphers_listed = 1;
    }
    *nids = r.cipher_nids;
    return r.cipher_count;
  }
  if (nid == kRc4) {
    *cipher = rc4_record(r.rc4, kRc4, 16);
  } else if (nid == kRc440) {
    *cipher = rc4_record(r.rc4_40, kRc440, 5);
  } else {
    *cipher = nullptr;
  }
  return *cipher != nullptr ? 1 : 0;
}

int korvane_digests(ENGINE *, const EVP_MD **digest, const int **nids, int nid) {
  KorvaneRecords &r = KRVN_G(records);
  if (digest == nullptr) {
    if (r.digests_listed == 0) {
      int n = 0;
      if (sha1_record() != nullptr) r.digest_nids[n++] = kSha1;
      r.digest_nids[n] = 0;
      r.digest_count = n;
      r.digests_listed = 1;
    }
    *nids = r.digest_nids;
    return r.digest_count;
  }
  *digest = nid == kSha1 ? sha1_record() : nullptr;
  return *digest != nullptr ? 1 : 0;
}

int korvane_destroy(ENGINE *) {
  KorvaneRecords &r = KRVN_G(records);
  EVP_MD_meth_free(r.sha1);
  EVP_CIPHER_meth_free(r.rc4);
  EVP_CIPHER_meth_free(r.rc4_40);
  r.sha1 = nullptr;
  r.rc4 = nullptr;
  r.rc4_40 = nullptr;
  return 1;
}

}  // namespace krvn::engine

// The engine carries the key subsystems' default methods (for EC keys the
// toolkit's own table) and the random method next to the test records.
void engine_load_korvane_int(void) {
  ENGINE *e = ENGINE_new();
  if (e == nullptr) return;
  if (ENGINE_set_id(e, "korvane") == 0 || ENGINE_set_name(e, "Software engine support") == 0 ||
      ENGINE_set_destroy_function(e, krvn::engine::korvane_destroy) == 0 ||
      ENGINE_set_RSA(e, RSA_get_default_method()) == 0 || ENGINE_set_DSA(e, DSA_get_default_method()) == 0 ||
      ENGINE_set_EC(e, EC_KEY_builtin_method()) == 0 || ENGINE_set_DH(e, DH_get_default_method()) == 0 ||
      ENGINE_set_RAND(e, RAND_Korvane()) == 0 || ENGINE_set_ciphers(e, krvn::engine::korvane_ciphers) == 0 ||
      ENGINE_set_digests(e, krvn::engine::korvane_digests) == 0) {
    ENGINE_free(e);
    return;
  }
  // A second load's id conflicts; that is no error of the caller's.
  ERR_set_mark();
  ENGINE_add(e);
  ENGINE_free(e);
  ERR_pop_to_mark();
}

// This processor has no random instruction.
void engine_load_rdrand_int(void) {}
