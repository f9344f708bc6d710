// The DH key object: its life, its method and engine, the accessors and
// setters of its parameters and values, and the duplicate of a key.
#include <cstdint>

#include "include/internal/engine.h"
#include "include/internal/bn_prime.h"
#include "crypto/dh/dh_local.h"
#include "include/internal/dh.h"
#include "include/internal/err.h"
#include "include/internal/ffc.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "include/korvane/ex_data.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

namespace {

// What a duplicate carries over.
constexpr int kSelectPrivate = 0x01;
constexpr int kSelectPublic = 0x02;
constexpr int kSelectParameters = 0x04;

int method_flags(const DH_METHOD *meth) { return meth != nullptr ? meth->flags : 0; }

// The params record must be valid before the first release path runs.
void prepare(DH *dh) { krvn_ffc_params_init(&dh->params); }

// Every constructor of this file goes through this record. DH_free is its release path, so DH_free
// must cope with a key whose construction stopped early, which is why it tests meth before calling
// the finish hook.
constexpr krvn::engine::KeyBirth<DH, DH_METHOD> kBirth = {
    ERR_LIB_DH, CRYPTO_EX_INDEX_DH, false, DH_get_default_method, ENGINE_get_default_DH, ENGINE_get_DH,
    method_flags, prepare, DH_free};

DH *dh_new_intern(ENGINE *engine, KRVN_LIB_CTX *libctx) { return krvn::engine::new_key(kBirth, engine, libctx); }

// The private value always takes the constant-time paths, whatever flags
// the key carries.
void install_private(DH *dh, BIGNUM *priv) {
  // Installing the pointer the key already holds must not free it: generate_key hands existing
  // values back through DH_set0_key_pair. A replaced private value is wiped as it is freed.
  if (dh->priv_key != priv) BN_clear_free(dh->priv_key);
  BN_set_flags(priv, BN_FLG_CONSTTIME);
  dh->priv_key = priv;
}

void install_public(DH *dh, BIGNUM *pub) {
  if (dh->pub_key != pub) BN_free(dh->pub_key);
  dh->pub_key = pub;
}

// The table's numbers are shared constants, so the key gets its own copies and can release them
// like any others. No group lookup is made here.
DH *from_rfc5114(int index) {
  const BIGNUM *p = nullptr, *q = nullptr, *g = nullptr;
  if (krvn_bn_get0_ffc_group(index, &p, &q, &g) == 0) return nullptr;
  DH *dh = DH_new();
  if (dh == nullptr) return nullptr;
  BIGNUM *np = BN_dup(p), *nq = BN_dup(q), *ng = BN_dup(g);
  if (np == nullptr || nq == nullptr || ng == nullptr) {
    // Some of the three may be null here, since one failed copy is enough to reach this point; the
    // key does not own them yet, so DH_free would not release them.
    BN_free(np);
    BN_free(nq);
    BN_free(ng);
    DH_free(dh);
    return nullptr;
  }
  // From here the parameters own the three copies.
  krvn_ffc_params_set0_pqg(&dh->params, np, nq, ng);
  dh->dirty_cnt++;
  return dh;
}

}  // namespace

extern "C" {

DH *DH_new(void) { return dh_new_intern(nullptr, nullptr); }

DH *DH_new_method(ENGINE *engine) { return dh_new_intern(engine, nullptr); }

DH *krvn_dh_new_ex(KRVN_LIB_CTX *libctx) { return dh_new_intern(nullptr, libctx); }

void DH_free(DH *dh) {
  if (dh == nullptr) return;
  // Only the caller that drops the last reference goes on to tear the key down.
  if (!krvn::refcount::down_is_last(dh->references)) return;
  // The finish hook runs first, while the numbers, lock and engine reference are still in place.
  // The built-in hook frees the cached Montgomery context, which nothing below releases. The
  // engine follows, because the method may belong to it.
  if (dh->meth != nullptr && dh->meth->finish != nullptr) krvn_call(dh->meth->finish, dh);
  ENGINE_finish(dh->engine);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_DH, dh, &dh->ex_data);
  CRYPTO_THREAD_lock_free(dh->lock);
  krvn_ffc_params_cleanup(&dh->params);
  BN_clear_free(dh->pub_key);
  BN_clear_free(dh->priv_key);
  KRVN_free(dh);
}

int DH_add_ref(DH *dh) {
  return krvn::refcount::up(dh->references);
}

int DH_set_method(DH *dh, const DH_METHOD *meth) { return krvn::engine::switch_key_method(dh, meth); }

const DH_METHOD *krvn_dh_get_method(const DH *dh) { return dh->meth; }

int DH_set_ex_data(DH *d, int idx, void *arg) { return CRYPTO_set_ex_data(&d->ex_data, idx, arg); }

void *DH_get_ex_data(const DH *d, int idx) { return CRYPTO_get_ex_data(&d->ex_data, idx); }

int DH_bits(const DH *dh) { return dh->params.p != nullptr ? BN_num_bits(dh->params.p) : -1; }

// The length in whole bytes, so a 2048-bit p gives 256. This is also the buffer size that a padded
// secret needs.
int DH_size(const DH *dh) { return dh->params.p != nullptr ? BN_num_bytes(dh->params.p) : -1; }

int DH_security_bits(const DH *dh) {
  if (dh->params.p == nullptr) return -1;
  // N is the size of the private exponent, with -1 for unknown. The size of q takes precedence
  // over a set length: a 2048-bit p with a 256-bit q passes (2048, 256), whatever length says.
  int N = -1;
  if (dh->params.q != nullptr) {
    N = BN_num_bits(dh->params.q);
  } else if (dh->length != 0) {
    N = dh->length;
  }
  return BN_security_bits(BN_num_bits(dh->params.p), N);
}

void DH_get0_pqg(const DH *dh, const BIGNUM **p, const BIGNUM **q, const BIGNUM **g) {
  krvn_ffc_params_get0_pqg(&dh->params, p, q, g);
}

int DH_set0_pqg(DH *dh, BIGNUM *p, BIGNUM *q, BIGNUM *g) {
  // A null p or g is accepted only when the key already has that number; q is optional. On this
  // failure nothing has been taken over, and the caller still owns all three numbers.
  if ((dh->params.p == nullptr && p == nullptr) || (dh->params.g == nullptr && g == nullptr)) {
    return 0;
  }
  krvn_ffc_params_set0_pqg(&dh->params, p, q, g);
  // New numbers may enter or leave a named group, and key generation chooses its route by the nid,
  // so it must be worked out again.
  krvn_dh_cache_named_group(dh);
  dh->dirty_cnt++;
  return 1;
}

int DH_get_length(const DH *dh) { return dh->length; }

// The length of the private value in bits, stored unchecked. Key generation applies the limits:
// without q it must be below the bit length of p, and 0 means one bit less than p; in a named
// group it may not exceed the size of q.
int DH_set_length(DH *dh, int length) {
  dh->length = length;
  dh->dirty_cnt++;
  return 1;
}

void DH_get0_key_pair(const DH *dh, const BIGNUM **pub_key, const BIGNUM **priv_key) {
  if (pub_key != nullptr) *pub_key = dh->pub_key;
  if (priv_key != nullptr) *priv_key = dh->priv_key;
}

// Takes ownership of each value that is not null. A null leaves the present value in place, so
// this call cannot clear one, and nothing checks that the two values belong together.
int DH_set0_key_pair(DH *dh, BIGNUM *pub_key, BIGNUM *priv_key) {
  if (pub_key != nullptr) install_public(dh, pub_key);
  if (priv_key != nullptr) install_private(dh, priv_key);
  dh->dirty_cnt++;
  return 1;
}

const BIGNUM *DH_get0_prime(const DH *dh) { return dh->params.p; }
const BIGNUM *DH_get0_subprime(const DH *dh) { return dh->params.q; }
const BIGNUM *DH_get0_generator(const DH *dh) { return dh->params.g; }
const BIGNUM *DH_get0_private_key(const DH *dh) { return dh->priv_key; }
const BIGNUM *DH_get0_public_key(const DH *dh) { return dh->pub_key; }

void DH_clear_flags(DH *dh, int flags) { dh->flags &= ~flags; }
// Returns the matching bits themselves, not 0 or 1.
int DH_test_flags(const DH *dh, int flags) { return dh->flags & flags; }
void DH_set_flags(DH *dh, int flags) { dh->flags |= flags; }

ENGINE *DH_get0_engine(DH *dh) { return dh->engine; }

// Writes through this pointer update neither the nid nor dirty_cnt.
FFC_PARAMS *krvn_dh_ffc_params(DH *dh) { return &dh->params; }
const FFC_PARAMS *krvn_dh_get0_ffc_params(const DH *dh) { return &dh->params; }

int krvn_dh_get0_nid(const DH *dh) { return dh->params.nid; }

void krvn_dh_set0_libctx(DH *dh, KRVN_LIB_CTX *libctx) { dh->libctx = libctx; }

DH *krvn_dh_new_by_nid_ex(KRVN_LIB_CTX *libctx, int nid) {
  const DH_NAMED_GROUP *group = krvn_ffc_named_group_by_nid(nid);
  if (group == nullptr) {
    ERR_raise(ERR_LIB_DH, DH_R_INVALID_PARAMETER_NID);
    return nullptr;
  }
  DH *dh = krvn_dh_new_ex(libctx);
  if (dh == nullptr) return nullptr;
  krvn_ffc_named_group_set(&dh->params, group);
  dh->params.nid = krvn_ffc_named_group_get_uid(group);
  dh->dirty_cnt++;
  return dh;
}

DH *DH_new_by_nid(int nid) { return krvn_dh_new_by_nid_ex(nullptr, nid); }

int DH_get_nid(const DH *dh) { return dh != nullptr ? dh->params.nid : 0; }

void krvn_dh_cache_named_group(DH *dh) {
  if (dh == nullptr) return;
  // Cleared before any early return, so that a nid from earlier numbers cannot outlive them.
  dh->params.nid = 0;
  if (dh->params.p == nullptr || dh->params.g == nullptr) return;
  const DH_NAMED_GROUP *group =
      krvn_ffc_numbers_to_dh_named_group(dh->params.p, dh->params.q, dh->params.g);
  if (group == nullptr) return;
  if (dh->params.q == nullptr) {
    // A match on p and g alone supplies the missing q, which private-value generation requires
    // once nid is set. The pointer is the group's own number, not a copy, so it must not be
    // modified through the key.
    dh->params.q = const_cast<BIGNUM *>(krvn_ffc_named_group_get_q(group));
  }
  dh->params.nid = krvn_ffc_named_group_get_uid(group);
  dh->params.keylength = krvn_ffc_named_group_get_keylength(group);
  dh->dirty_cnt++;
}

// 0 means no named group and 1 to 3 are the RFC 5114 groups, so a nid of 3 gives 0 and 4 gives 1.
// The bound must agree with kLastRfc5114 in dh_pmeth.cc.
int krvn_dh_is_named_safe_prime_group(const DH *dh) { return dh->params.nid > 3 ? 1 : 0; }

// Indexes of the RFC 5114 numbers in the big-number module's table.
DH *DH_get_1024_160(void) { return from_rfc5114(11); }
DH *DH_get_2048_224(void) { return from_rfc5114(12); }
DH *DH_get_2048_256(void) { return from_rfc5114(13); }

int krvn_dh_buf2key(DH *key, const unsigned char *buf, size_t len) {
  // BN_bin2bn takes an int, so a longer length is refused before the cast could turn it negative.
  BIGNUM *pub = len <= INT32_MAX ? BN_bin2bn(buf, static_cast<int>(len), nullptr) : nullptr;
  if (pub == nullptr) {
    ERR_raise(ERR_LIB_DH, DH_R_BN_ERROR);
    return 0;
  }
  if (key->params.p == nullptr || BN_num_bytes(key->params.p) == 0) {
    ERR_raise(ERR_LIB_DH, DH_R_NO_PARAMETERS_SET);
    BN_free(pub);
    return 0;
  }
  int res = 0;
  // The check can fail to run, or run and report problems in res; either one rejects the value.
  if (krvn_dh_check_pub_key_partial(key, pub, &res) == 0 || res != 0) {
    ERR_raise(ERR_LIB_DH, DH_R_INVALID_PUBLIC_KEY);
    BN_free(pub);
    return 0;
  }
  // The null keeps whatever private value the key already has.
  return DH_set0_key_pair(key, pub, nullptr);
}

// Writes the public value in big-endian form, padded with leading zeros to the length of p: with a
// 256-byte p, a 255-byte value gets one zero byte in front. Without alloc, a null pbuf or a null
// *pbuf only asks for the size. With alloc, the caller receives a new buffer to free, and the old
// *pbuf is overwritten unread. 0 means failure.
size_t krvn_dh_key2buf(const DH *dh, unsigned char **pbuf, size_t size, int alloc) {
  const BIGNUM *p = dh->params.p, *pub = dh->pub_key;
  if (p == nullptr || pub == nullptr || BN_num_bytes(p) == 0 || BN_num_bytes(pub) == 0) {
    ERR_raise(ERR_LIB_DH, DH_R_INVALID_PUBLIC_KEY);
    return 0;
  }
  const int p_size = BN_num_bytes(p);
  if (pbuf == nullptr) return static_cast<size_t>(p_size);
  unsigned char *buf;
  if (alloc) {
    buf = static_cast<unsigned char *>(KRVN_malloc(static_cast<size_t>(p_size)));
    if (buf == nullptr) return 0;
  } else {
    buf = *pbuf;
    if (buf == nullptr) return static_cast<size_t>(p_size);
    if (size < static_cast<size_t>(p_size)) {
      ERR_raise(ERR_LIB_DH, DH_R_INVALID_SIZE);
      return 0;
    }
  }
  // This fails when the public value is longer than p. Only a buffer allocated here is freed, and
  // *pbuf is still unchanged.
  if (BN_bn2binpad(pub, buf, p_size) < 0) {
    if (alloc) KRVN_free(buf);
    ERR_raise(ERR_LIB_DH, DH_R_BN_ERROR);
    return 0;
  }
  *pbuf = buf;
  return static_cast<size_t>(p_size);
}

int krvn_dh_is_foreign(const DH *dh) {
  return dh->engine != nullptr || dh->meth != DH_builtin_method() ? 1 : 0;
}

// Returns an independent copy of the selected parts. Length, flags and the application's extra
// data are carried over whatever the selection; the cached Montgomery context is not.
DH *krvn_dh_dup(const DH *dh, int selection) {
  if (krvn_dh_is_foreign(dh)) return nullptr;
  const bool params = (selection & kSelectParameters) != 0;
  // Key values mean nothing without their group: 0x02 alone is refused, while 0x06 copies
  // parameters and public value.
  if (!params && (selection & (kSelectPublic | kSelectPrivate)) != 0) return nullptr;
  DH *dupkey = krvn_dh_new_ex(dh->libctx);
  if (dupkey == nullptr) return nullptr;
  dupkey->length = dh->length;
  dupkey->flags = dh->flags;
  if (params && krvn_ffc_params_copy(&dupkey->params, &dh->params) == 0) goto err;
  if ((selection & kSelectPublic) != 0 && dh->pub_key != nullptr) {
    BIGNUM *pub = BN_dup(dh->pub_key);
    if (pub == nullptr) goto err;
    // Each copy is installed at once, so that DH_free on the error path releases everything made
    // so far.
    install_public(dupkey, pub);
  }
  if ((selection & kSelectPrivate) != 0 && dh->priv_key != nullptr) {
    BIGNUM *priv = BN_dup(dh->priv_key);
    if (priv == nullptr) goto err;
    install_private(dupkey, priv);
  }
  if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_DH, &dupkey->ex_data, &dh->ex_data)) goto err;
  return dupkey;
err:
  DH_free(dupkey);
  return nullptr;
}

}  // extern "C"
