// EC keys: life cycle, the setters with their checks, generation through
// the curve method, the validation steps and the key octet conversions.
// Every hook of the key's method is a caller's function and goes through
// the bridge; the curve method's slots are the toolkit's own.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/internal/bignum.h"
#include "include/internal/ec.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/engine.h"
#include "include/korvane/err.h"
#include "runtime/runtime.h"
#include "include/internal/refcount.h"

namespace {

// Compared with the curve id when a group is set on a key; a match turns on EC_FLAG_SM2_RANGE,
// which narrows key generation by one value.
constexpr int kNidSm2 = 1172;
// The field type that selects the coordinate test in krvn_ec_key_public_check_quick: a match
// compares against the field modulus, anything else counts bits.
constexpr int kNidPrimeField = 406;

void raise(int reason) { ERR_raise(ERR_LIB_EC, reason); }

// Replaces *slot by a fresh secret scalar, wiping the old one.
void replace_scalar(EC_KEY *key, BIGNUM *scalar) {
  // The old value is wiped before its memory is released. A null scalar is allowed and leaves the
  // key without a private part.
  BN_clear_free(key->priv_key);
  key->priv_key = scalar;
}

// The scalar a key keeps: constant-time, and wide enough for every
// product over the order that the ladder and the signers make with it.
BIGNUM *prepared_scalar_copy(const BIGNUM *scalar, const BIGNUM *order) {
  BIGNUM *copy = BN_dup(scalar);
  if (copy == nullptr) return nullptr;
  // The flag is set on the copy, so the caller's number stays as it was and arithmetic with the
  // key's scalar takes the constant-time paths.
  BN_set_flags(copy, BN_FLG_CONSTTIME);
  // Two words beyond the order's own size. With 64-bit words a 256-bit order fills 4, so the copy
  // gets room for 6 and need not grow later, which would depend on the secret's size.
  if (bn_expand_words(copy, bn_get_top(order) + 2) == nullptr) {
    BN_clear_free(copy);
    return nullptr;
  }
  return copy;
}

// Lets the key method and then the curve method release what they attached to the key. EC_KEY_copy
// calls it before dest moves to another method; the fields themselves stay for the caller to
// replace.
void drop_method(EC_KEY *key) {
  if (key->meth != nullptr && key->meth->finish != nullptr) krvn_call(key->meth->finish, key);
  if (key->group != nullptr && key->group->meth->keyfinish != nullptr)
    key->group->meth->keyfinish(key);
}

}  // namespace

extern "C" {

// The constructor behind the EC_KEY_new variants and krvn_ec_key_dup. The method comes from the
// given engine, else from a default engine, else from the default table. The key starts with one
// reference and without group, point or scalar.
EC_KEY *krvn_ec_key_new_method_int(KRVN_LIB_CTX *libctx, const char *propq, ENGINE *engine) {
  auto *ret = static_cast<EC_KEY *>(KRVN_zalloc(sizeof(EC_KEY)));
  if (ret == nullptr) return nullptr;
  ret->libctx = libctx;
  ret->references = 1;
  // Up to this point the key has no method, engine or ex_data, so a plain free undoes everything;
  // later failures go through EC_KEY_free.
  if (propq != nullptr && (ret->propq = KRVN_strdup(propq)) == nullptr) {
    KRVN_free(ret);
    return nullptr;
  }
  ret->meth = EC_KEY_get_default_method();
  if (engine != nullptr) {
    // The key needs its own reference on the engine, which EC_KEY_free gives back. The field is
    // filled only after this succeeds, so a failed start is not followed by a release.
    if (ENGINE_init(engine) == 0) {
      raise(ERR_R_ENGINE_LIB);
      goto err;
    }
    ret->engine = engine;
  } else {
    ret->engine = ENGINE_get_default_EC();
  }
  if (ret->engine != nullptr) {
    // An engine's table overrides the default method set above. An engine that offers no EC table
    // is an error, not a reason to fall back.
    ret->meth = ENGINE_get_EC(ret->engine);
    if (ret->meth == nullptr) {
      raise(ERR_R_ENGINE_LIB);
      goto err;
    }
  }
  ret->version = 1;
  ret->conv_form = POINT_CONVERSION_UNCOMPRESSED;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_EC_KEY, ret, &ret->ex_data)) {
    raise(ERR_R_CRYPTO_LIB);
    goto err;
  }
  // The init hook runs last, so it sees a key whose library context, engine, version, form and
  // ex_data are already in place.
  if (ret->meth->init != nullptr && krvn_call(ret->meth->init, ret) == 0) {
    raise(ERR_R_INIT_FAIL);
    goto err;
  }
  return ret;
err:
  EC_KEY_free(ret);
  return nullptr;
}

EC_KEY *EC_KEY_new(void) { return krvn_ec_key_new_method_int(nullptr, nullptr, nullptr); }

EC_KEY *EC_KEY_new_ex(KRVN_LIB_CTX *ctx, const char *propq) {
  return krvn_ec_key_new_method_int(ctx, propq, nullptr);
}

EC_KEY *EC_KEY_new_method(ENGINE *engine) {
  return krvn_ec_key_new_method_int(nullptr, nullptr, engine);
}

// Makes a key that already has its named curve. An unknown curve or a refusal by the method's
// set_group hook frees the whole key and gives null.
EC_KEY *EC_KEY_new_by_curve_name_ex(KRVN_LIB_CTX *ctx, const char *propq, int nid) {
  EC_KEY *ret = EC_KEY_new_ex(ctx, propq);
  if (ret == nullptr) return nullptr;
  // Stored as made: the SM2 range follows only an explicit choice of group.
  ret->group = EC_GROUP_new_by_curve_name_ex(ctx, propq, nid);
  // The group is already stored when the hook runs, unlike in the setters, which ask the hook
  // first. If it refuses, EC_KEY_free releases the group along with the key.
  if (ret->group == nullptr ||
      (ret->meth->set_group != nullptr && krvn_call(ret->meth->set_group, ret, ret->group) == 0)) {
    EC_KEY_free(ret);
    return nullptr;
  }
  return ret;
}

EC_KEY *EC_KEY_new_by_curve_name(int nid) {
  return EC_KEY_new_by_curve_name_ex(nullptr, nullptr, nid);
}

void EC_KEY_free(EC_KEY *r) {
  if (r == nullptr) return;
  // Other holders only see the count drop; the teardown below runs for the last reference alone.
  if (!krvn::refcount::down_is_last(r->references)) return;
  // The finish hook runs while group, point, scalar and engine still exist. It must precede
  // ENGINE_finish, because the method table may belong to that engine.
  if (r->meth != nullptr && r->meth->finish != nullptr) krvn_call(r->meth->finish, r);
  ENGINE_finish(r->engine);
  // The curve's hook is reached through the group, so it has to run before EC_GROUP_free.
  if (r->group != nullptr && r->group->meth->keyfinish != nullptr) r->group->meth->keyfinish(r);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_EC_KEY, r, &r->ex_data);
  EC_GROUP_free(r->group);
  EC_POINT_free(r->pub_key);
  BN_clear_free(r->priv_key);
  KRVN_free(r->propq);
  // The struct itself is wiped as well, so no pointers or flags of the key stay behind in freed
  // memory.
  KRVN_clear_free(r, sizeof(*r));
}

int EC_KEY_add_ref(EC_KEY *r) {
  return krvn::refcount::up(r->references);
}

// Copies src into an existing key and returns dest, or null on failure. A failure can come after
// some fields have changed, so null does not mean that dest kept its former contents.
EC_KEY *EC_KEY_copy(EC_KEY *dest, const EC_KEY *src) {
  if (dest == nullptr || src == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // Worked out once at the start, since dest->meth is overwritten further down and the later
  // engine step must follow the same decision.
  const bool other_method = src->meth != dest->meth;
  if (other_method) {
    drop_method(dest);
    if (dest->engine != nullptr && ENGINE_finish(dest->engine) == 0) return nullptr;
    // Cleared at once, so that an early return below cannot lead EC_KEY_free to release the same
    // engine reference twice.
    dest->engine = nullptr;
  }
  dest->libctx = src->libctx;
  // Point and scalar are copied only inside this branch, as both have meaning only together with a
  // group.
  if (src->group != nullptr) {
    EC_GROUP_free(dest->group);
    dest->group = krvn_ec_group_new_ex(src->libctx, src->propq, src->group->meth);
    if (dest->group == nullptr || !EC_GROUP_copy(dest->group, src->group)) return nullptr;
    if (src->pub_key != nullptr) {
      EC_POINT_free(dest->pub_key);
      dest->pub_key = EC_POINT_new(src->group);
      if (dest->pub_key == nullptr || !EC_POINT_copy(dest->pub_key, src->pub_key)) return nullptr;
    }
    if (src->priv_key != nullptr) {
      if (dest->priv_key == nullptr && (dest->priv_key = BN_new()) == nullptr) return nullptr;
      if (BN_copy(dest->priv_key, src->priv_key) == nullptr) return nullptr;
      // Curve methods that keep key material outside priv_key copy it here, after the scalar is in
      // place.
      if (src->group->meth->keycopy != nullptr && src->group->meth->keycopy(dest, src) == 0)
        return nullptr;
    }
  }
  dest->enc_flag = src->enc_flag;
  dest->conv_form = src->conv_form;
  dest->version = src->version;
  dest->flags = src->flags;
  if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_EC_KEY, &dest->ex_data, &src->ex_data)) return nullptr;
  if (other_method) {
    // dest takes a reference of its own before it stores the engine pointer, so each key can later
    // finish its engine independently.
    if (src->engine != nullptr && ENGINE_init(src->engine) == 0) return nullptr;
    dest->meth = src->meth;
    dest->engine = src->engine;
  }
  // The method's copy hook comes after the fields, so it works on a dest that already carries the
  // group, the key parts and the new method.
  if (src->meth->copy != nullptr && krvn_call(src->meth->copy, dest, src) == 0) return nullptr;
  dest->dirty_cnt++;
  return dest;
}

// Builds a new key from the parts named in selection. Asking for the public or private part of a
// key that has one also requires the parameters, because the new key gets its group only from
// them; without a group the call fails.
EC_KEY *krvn_ec_key_dup(const EC_KEY *src, int selection) {
  constexpr int kPrivate = 0x01, kPublic = 0x02, kParameters = 0x04, kOther = 0x80;
  if (src == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  EC_KEY *ret = krvn_ec_key_new_method_int(src->libctx, src->propq, src->engine);
  if (ret == nullptr) return nullptr;
  if ((selection & kParameters) != 0 && src->group != nullptr) {
    ret->group = krvn_ec_group_new_ex(src->libctx, src->propq, src->group->meth);
    if (ret->group == nullptr || !EC_GROUP_copy(ret->group, src->group)) goto err;
    // The constructor may have picked a default table, so the source's method is put back once its
    // group has been taken over.
    if (src->meth != nullptr) ret->meth = src->meth;
  }
  if ((selection & kPublic) != 0 && src->pub_key != nullptr) {
    if (ret->group == nullptr) goto err;
    ret->pub_key = EC_POINT_new(ret->group);
    if (ret->pub_key == nullptr || !EC_POINT_copy(ret->pub_key, src->pub_key)) goto err;
  }
  if ((selection & kPrivate) != 0 && src->priv_key != nullptr) {
    if (ret->group == nullptr) goto err;
    if ((ret->priv_key = BN_new()) == nullptr || BN_copy(ret->priv_key, src->priv_key) == nullptr)
      goto err;
    if (ret->group->meth->keycopy != nullptr && ret->group->meth->keycopy(ret, src) == 0) goto err;
  }
  if ((selection & kOther) != 0) {
    ret->enc_flag = src->enc_flag;
    ret->conv_form = src->conv_form;
  }
  ret->version = src->version;
  ret->flags = src->flags;
  if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_EC_KEY, &ret->ex_data, &src->ex_data)) goto err;
  if (ret->meth->copy != nullptr) {
    // The copy hook has no argument that tells it which parts were selected, so a method that has
    // one is only duplicated with both key halves. A selection of parameters alone fails for such
    // a key.
    if ((selection & (kPrivate | kPublic)) != (kPrivate | kPublic)) goto err;
    if (krvn_call(ret->meth->copy, ret, src) == 0) goto err;
  }
  return ret;
err:
  EC_KEY_free(ret);
  return nullptr;
}

// 135 is 0x87, that is 0x80 + 0x04 + 0x02 + 0x01: the other settings, the parameters, the public
// and the private part.
EC_KEY *EC_KEY_dup(const EC_KEY *src) { return krvn_ec_key_dup(src, 135); }

// ---- accessors ----

const EC_GROUP *EC_KEY_get0_ec_group(const EC_KEY *key) { return key->group; }
const BIGNUM *EC_KEY_get0_private_scalar(const EC_KEY *key) { return key->priv_key; }
const EC_POINT *EC_KEY_get0_public_point(const EC_KEY *key) { return key->pub_key; }
ENGINE *EC_KEY_get0_engine(const EC_KEY *key) { return key->engine; }
KRVN_LIB_CTX *krvn_ec_key_libctx(const EC_KEY *key) { return key->libctx; }
const char *krvn_ec_key_get0_propq(const EC_KEY *key) { return key->propq; }
void krvn_ec_key_set0_libctx(EC_KEY *key, KRVN_LIB_CTX *libctx) { key->libctx = libctx; }
unsigned EC_KEY_get_encoding_flags(const EC_KEY *key) { return key->enc_flag; }
void EC_KEY_set_encoding_flags(EC_KEY *key, unsigned int flags) { key->enc_flag = flags; }
point_conversion_form_t EC_KEY_get_point_conversion_form(const EC_KEY *key) {
  return key->conv_form;
}

// Gives the key a group that no one else holds, so that a change to it stays with this key. With a
// count of 1 the group is used as it is; with more it is duplicated, the shared one loses this
// key's reference and the duplicate takes its place. Null means no group or a failed duplicate,
// and in the second case the key keeps the shared one.
EC_GROUP *krvn_ec_key_own_group(EC_KEY *key) {
  EC_GROUP *group = key->group;
  if (group == nullptr || __atomic_load_n(&group->references, __ATOMIC_ACQUIRE) == 1) return group;
  EC_GROUP *own = EC_GROUP_dup(group);
  if (own == nullptr) return nullptr;
  EC_GROUP_free(group);
  return key->group = own;
}

// A setting the group already has changes nothing, and so needs no copy of
// a shared group.
void EC_KEY_set_point_conversion_form(EC_KEY *key, point_conversion_form_t cform) {
  // The key's own form changes even when there is no group or when the group could not be made
  // private below.
  key->conv_form = cform;
  if (key->group == nullptr || key->group->asn1_form == cform) return;
  if (EC_GROUP *group = krvn_ec_key_own_group(key)) EC_GROUP_set_point_conversion_form(group, cform);
}

void EC_KEY_set_asn1_flag(EC_KEY *key, int flag) {
  if (key->group == nullptr || key->group->asn1_flag == flag) return;
  if (EC_GROUP *group = krvn_ec_key_own_group(key)) EC_GROUP_set_asn1_flag(group, flag);
}

int EC_KEY_get_flag_bits(const EC_KEY *key) { return key->flags; }

// Adds bits and leaves those already set; EC_KEY_clear_flag_bits is the way to remove one. Both
// advance dirty_cnt, so that state derived from the key can be seen to be out of date.
void EC_KEY_set_flag_bits(EC_KEY *key, int flags) {
  key->flags |= flags;
  key->dirty_cnt++;
}

void EC_KEY_clear_flag_bits(EC_KEY *key, int flags) {
  key->flags &= ~flags;
  key->dirty_cnt++;
}

// Precomputation writes into the group, hence the private copy first. A key without a group gives
// 0.
int EC_KEY_precompute_mult(EC_KEY *key, BN_CTX *ctx) {
  EC_GROUP *group = krvn_ec_key_own_group(key);
  if (group == nullptr) return 0;
  return EC_GROUP_precompute_mult(group, ctx);
}

// Returns -1 when there is no key or group to ask, so callers must not treat the result as a plain
// boolean.
int EC_KEY_decoded_from_explicit_params(const EC_KEY *key) {
  if (key == nullptr || key->group == nullptr) return -1;
  return key->group->decoded_from_explicit_params;
}

int EC_KEY_can_sign(const EC_KEY *eckey) {
  return eckey->group != nullptr && eckey->group->meth != nullptr &&
                 (eckey->group->meth->flags & EC_FLAGS_NO_SIGN) == 0
             ? 1
             : 0;
}

int EC_KEY_set_ex_data(EC_KEY *key, int idx, void *arg) {
  return CRYPTO_set_ex_data(&key->ex_data, idx, arg);
}

void *EC_KEY_get_ex_data(const EC_KEY *key, int idx) {
  return CRYPTO_get_ex_data(&key->ex_data, idx);
}

// ---- setters ----

int EC_KEY_set_ec_group(EC_KEY *key, const EC_GROUP *group) {
  // The method may veto the group before anything in the key changes, so a refusal leaves the old
  // group in place.
  if (key->meth->set_group != nullptr && krvn_call(key->meth->set_group, key, group) == 0) return 0;
  EC_GROUP_free(key->group);
  // The key keeps a duplicate and the caller keeps its own group. Null drops the current group and
  // still returns 0, so 0 does not prove that the key is unchanged.
  key->group = group != nullptr ? EC_GROUP_dup(group) : nullptr;
  if (key->group == nullptr) return 0;
  if (EC_GROUP_get_curve_nid(key->group) == kNidSm2) key->flags |= EC_FLAG_SM2_RANGE;
  key->dirty_cnt++;
  return 1;
}

// Takes over the caller's group instead of duplicating it. Ownership passes only on a return of 1;
// after 0 the caller still has to free the group.
int krvn_ec_key_set0_group(EC_KEY *key, EC_GROUP *group) {
  if (group == nullptr) return 0;
  if (key->meth->set_group != nullptr && krvn_call(key->meth->set_group, key, group) == 0) return 0;
  EC_GROUP_free(key->group);
  key->group = group;
  if (EC_GROUP_get_curve_nid(key->group) == kNidSm2) key->flags |= EC_FLAG_SM2_RANGE;
  key->dirty_cnt++;
  return 1;
}

int EC_KEY_set_private_scalar(EC_KEY *key, const BIGNUM *priv_key) {
  if (key->group == nullptr || key->group->meth == nullptr) return 0;
  const BIGNUM *order = EC_GROUP_get0_order(key->group);
  // The order sizes the stored copy, so a group whose order is missing or zero cannot accept a
  // scalar.
  if (order == nullptr || BN_is_zero(order)) return 0;
  // The curve is asked first, then the key method, and both before the old scalar is touched;
  // either can refuse. They are also called when priv_key is null.
  if (key->group->meth->set_private != nullptr && key->group->meth->set_private(key, priv_key) == 0)
    return 0;
  if (key->meth->set_private != nullptr && krvn_call(key->meth->set_private, key, priv_key) == 0)
    return 0;
  // Null is the way to remove the private key. The scalar is wiped and the result is still 0, so a
  // caller that clears a key must not read 0 as failure.
  if (priv_key == nullptr) {
    replace_scalar(key, nullptr);
    return 0;
  }
  // The copy is complete before the old scalar goes, so running out of memory leaves the previous
  // key intact. The range of the value is tested by krvn_ec_key_private_check, not here.
  BIGNUM *copy = prepared_scalar_copy(priv_key, order);
  if (copy == nullptr) return 0;
  replace_scalar(key, copy);
  key->dirty_cnt++;
  return 1;
}

int EC_KEY_set_public_point(EC_KEY *key, const EC_POINT *pub_key) {
  if (key->meth->set_public != nullptr && krvn_call(key->meth->set_public, key, pub_key) == 0)
    return 0;
  // The duplicate is made before the old point is freed, so passing the key's own point works. If
  // it is null, the old point is dropped all the same and the result is 0.
  EC_POINT *copy = pub_key != nullptr ? EC_POINT_dup(pub_key, key->group) : nullptr;
  EC_POINT_free(key->pub_key);
  key->pub_key = copy;
  key->dirty_cnt++;
  return key->pub_key != nullptr ? 1 : 0;
}

int EC_KEY_set_public_key_affine_coordinates(EC_KEY *key, BIGNUM *x, BIGNUM *y) {
  if (key == nullptr || key->group == nullptr || x == nullptr || y == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BN_CTX *ctx = BN_CTX_new_ex(key->libctx);
  if (ctx == nullptr) return 0;
  int ok = 0;
  BN_CTX_start(ctx);
  EC_POINT *point = EC_POINT_new(key->group);
  BIGNUM *tx = BN_CTX_get(ctx);
  BIGNUM *ty = BN_CTX_get(ctx);
  // Testing ty covers tx too: once BN_CTX_get has failed, later calls on the same context fail as
  // well.
  if (point == nullptr || ty == nullptr) goto done;
  // The coordinates go into the point and are read back for the comparison below. With a field
  // prime of 23, an x of 25 would come back as 2 and be refused.
  if (!EC_POINT_set_affine_coordinates(key->group, point, x, y, ctx) ||
      !EC_POINT_get_affine_coordinates(key->group, point, tx, ty, ctx))
    goto done;
  // The point check reduces its input; a coordinate that came back changed
  // was never a field element.
  if (BN_cmp(x, tx) != 0 || BN_cmp(y, ty) != 0) {
    raise(EC_R_COORDINATES_OUT_OF_RANGE);
    goto done;
  }
  if (!EC_KEY_set_public_point(key, point)) goto done;
  ok = EC_KEY_check_key(key);
done:
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  EC_POINT_free(point);
  return ok;
}

// ---- generation ----

int EC_KEY_generate_key(EC_KEY *eckey) {
  if (eckey == nullptr || eckey->group == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (eckey->meth->keygen == nullptr) {
    raise(EC_R_OPERATION_NOT_SUPPORTED);
    return 0;
  }
  const int ret = krvn_call(eckey->meth->keygen, eckey);
  // Each layer that succeeds advances dirty_cnt, so one generation may raise it several times.
  // Only the fact that it changed carries meaning, not by how much.
  if (ret == 1) eckey->dirty_cnt++;
  return ret;
}

int krvn_ec_key_gen(EC_KEY *eckey) {
  if (eckey->group->meth->keygen == nullptr) {
    raise(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  const int ret = eckey->group->meth->keygen(eckey);
  if (ret == 1) eckey->dirty_cnt++;
  return ret;
}

// Draws a scalar and computes the matching point. Objects the key already has are reused in place,
// so the old key is overwritten as soon as drawing starts; new objects are attached only after
// everything has succeeded.
int krvn_ec_key_simple_generate_key(EC_KEY *eckey) {
  const EC_GROUP *group = eckey->group;
  BIGNUM *priv = eckey->priv_key;
  EC_POINT *pub = eckey->pub_key;
  BIGNUM *range = nullptr;
  int ok = 0;
  BN_CTX *ctx = BN_CTX_secure_new_ex(eckey->libctx);
  const BIGNUM *order = EC_GROUP_get0_order(group);
  if (ctx == nullptr) goto err;
  if (priv == nullptr && (priv = BN_secure_new()) == nullptr) goto err;
  if (order == nullptr || BN_is_zero(order)) goto err;
  if ((range = BN_dup(order)) == nullptr) goto err;
  // The random draw excludes its upper bound. For an order of 13 the range is normally 13 and
  // yields 1 to 12 after zero is rejected; with the SM2 flag it is 12 and yields 1 to 11.
  if ((eckey->flags & EC_FLAG_SM2_RANGE) != 0 && !BN_sub_word(range, 1)) goto err;
  // A key of zero would be no key; drawing again keeps the rest uniform.
  do {
    if (!BN_priv_rand_range_ex(priv, range, 0, ctx)) goto err;
  } while (BN_is_zero(priv));
  // Set before the multiplication, so that the secret scalar is already marked when the point is
  // computed.
  BN_set_flags(priv, BN_FLG_CONSTTIME);
  if (pub == nullptr && (pub = EC_POINT_new(group)) == nullptr) goto err;
  if (!EC_POINT_mul(group, pub, priv, nullptr, nullptr, ctx)) goto err;
  eckey->priv_key = priv;
  eckey->pub_key = pub;
  eckey->dirty_cnt++;
  ok = 1;
  goto done;
err:
  // A key that held values keeps its objects, emptied; what this call
  // made goes.
  if (eckey->priv_key != nullptr) BN_clear(eckey->priv_key);
  if (eckey->pub_key != nullptr) EC_POINT_set_to_infinity(group, eckey->pub_key);
  // If the key had no scalar, priv is this call's own and is wiped and freed. If it had one, the
  // two pointers are equal and the object stays with the key.
  if (priv != eckey->priv_key) BN_clear_free(priv);
  if (pub != eckey->pub_key) EC_POINT_free(pub);
done:
  BN_free(range);
  BN_CTX_free(ctx);
  return ok;
}

// Recomputes the public point from the scalar. Group, scalar and point object must all exist
// already; nothing is allocated for the key here.
int krvn_ec_key_simple_generate_public_key(EC_KEY *eckey) {
  BN_CTX *ctx = BN_CTX_new_ex(eckey->libctx);
  if (ctx == nullptr) return 0;
  const int ret = EC_POINT_mul(eckey->group, eckey->pub_key, eckey->priv_key, nullptr, nullptr, ctx);
  BN_CTX_free(ctx);
  if (ret == 1) eckey->dirty_cnt++;
  return ret;
}

// ---- validation ----

int EC_KEY_check_key(const EC_KEY *eckey) {
  if (eckey == nullptr || eckey->group == nullptr || eckey->pub_key == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (eckey->group->meth->keycheck == nullptr) {
    raise(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return eckey->group->meth->keycheck(eckey);
}

// The full check: the public point first, then, if there is a scalar, its range and its match with
// the point. A key with only a public part passes on the first step. The range test comes before
// the pairwise multiplication, which then only sees scalars between 1 and the order minus 1.
int krvn_ec_key_simple_check_key(const EC_KEY *eckey) {
  if (eckey == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BN_CTX *ctx = BN_CTX_new_ex(eckey->libctx);
  if (ctx == nullptr) return 0;
  int ok = krvn_ec_key_public_check(eckey, ctx);
  if (ok && eckey->priv_key != nullptr)
    ok = krvn_ec_key_private_check(eckey) && krvn_ec_key_pairwise_check(eckey, ctx);
  BN_CTX_free(ctx);
  return ok ? 1 : 0;
}

// Tests everything but the order of the point: not infinity, coordinates in the field, and on the
// curve. The caller supplies ctx.
int krvn_ec_key_public_check_quick(const EC_KEY *eckey, BN_CTX *ctx) {
  if (eckey == nullptr || eckey->group == nullptr || eckey->pub_key == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const EC_GROUP *group = eckey->group;
  // The point at infinity has no affine coordinates, so it has to be ruled out before they are
  // read.
  if (EC_POINT_is_at_infinity(group, eckey->pub_key)) {
    raise(EC_R_POINT_AT_INFINITY);
    return 0;
  }
  BN_CTX_start(ctx);
  BIGNUM *x = BN_CTX_get(ctx);
  BIGNUM *y = BN_CTX_get(ctx);
  bool in_range = y != nullptr && EC_POINT_get_affine_coordinates(group, eckey->pub_key, x, y, ctx);
  if (in_range) {
    if (EC_METHOD_get_field_type(group->meth) == kNidPrimeField) {
      in_range = !BN_is_negative(x) && !BN_is_negative(y) && BN_cmp(x, group->field) < 0 &&
                 BN_cmp(y, group->field) < 0;
    } else {
      const int m = EC_GROUP_get_degree(group);
      // Elements of a binary field of degree m are polynomials with at most m bits, so the bit
      // length is the whole range test. For m = 233, a value of 234 bits is out.
      in_range = BN_num_bits(x) <= m && BN_num_bits(y) <= m;
    }
  }
  BN_CTX_end(ctx);
  if (!in_range) {
    raise(EC_R_COORDINATES_OUT_OF_RANGE);
    return 0;
  }
  // A negative result reports an error in the computation; it is treated like a point off the
  // curve, so a failed test cannot pass.
  if (EC_POINT_is_on_curve(group, eckey->pub_key, ctx) <= 0) {
    raise(EC_R_POINT_IS_NOT_ON_CURVE);
    return 0;
  }
  return 1;
}

// Adds the order test to the quick checks: the point times the group order must be infinity,
// otherwise it lies outside the intended subgroup.
int krvn_ec_key_public_check(const EC_KEY *eckey, BN_CTX *ctx) {
  if (!krvn_ec_key_public_check_quick(eckey, ctx)) return 0;
  const EC_GROUP *group = eckey->group;
  const BIGNUM *cofactor = EC_GROUP_get0_cofactor(group);
  // With cofactor 1 the subgroup is the whole curve, so a point that is on the curve already has
  // the right order and the costly multiplication is skipped. An unknown cofactor does not take
  // this shortcut.
  if (cofactor != nullptr && BN_is_one(cofactor)) return 1;
  const BIGNUM *order = EC_GROUP_get0_order(group);
  if (order == nullptr || BN_is_zero(order)) {
    raise(EC_R_INVALID_GROUP_ORDER);
    return 0;
  }
  EC_POINT *point = EC_POINT_new(group);
  if (point == nullptr) return 0;
  int ok = 0;
  // The group's own order object marks the product as public.
  if (!EC_POINT_mul(group, point, nullptr, eckey->pub_key, order, ctx))
    raise(ERR_R_EC_LIB);
  else if (!EC_POINT_is_at_infinity(group, point))
    raise(EC_R_WRONG_ORDER);
  else
    ok = 1;
  EC_POINT_free(point);
  return ok;
}

// Accepts scalars from 1 to the order minus 1; for an order of 13 that is 1 to 12. Zero and
// negative values fail the first comparison, the order itself the second.
int krvn_ec_key_private_check(const EC_KEY *eckey) {
  if (eckey == nullptr || eckey->group == nullptr || eckey->priv_key == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const BIGNUM *order = EC_GROUP_get0_order(eckey->group);
  if (BN_cmp(eckey->priv_key, BN_value_one()) < 0 || BN_cmp(eckey->priv_key, order) >= 0) {
    raise(EC_R_INVALID_PRIVATE_KEY);
    return 0;
  }
  return 1;
}

// Multiplies the generator by the scalar and compares the result with the stored point, which
// catches halves that are each valid but do not belong together.
int krvn_ec_key_pairwise_check(const EC_KEY *eckey, BN_CTX *ctx) {
  if (eckey == nullptr || eckey->group == nullptr || eckey->pub_key == nullptr ||
      eckey->priv_key == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  EC_POINT *point = EC_POINT_new(eckey->group);
  if (point == nullptr) return 0;
  int ok = 0;
  if (!EC_POINT_mul(eckey->group, point, eckey->priv_key, nullptr, nullptr, ctx))
    raise(ERR_R_EC_LIB);
  else if (EC_POINT_cmp(eckey->group, point, eckey->pub_key, ctx) != 0)
    raise(EC_R_INVALID_PRIVATE_KEY);
  else
    ok = 1;
  EC_POINT_free(point);
  return ok;
}

// ---- octet conversions ----

size_t EC_KEY_key2buf(const EC_KEY *key, point_conversion_form_t form, unsigned char **pbuf,
                      BN_CTX *ctx) {
  if (key == nullptr || key->pub_key == nullptr || key->group == nullptr) return 0;
  return EC_POINT_point2oct_alloc(key->group, key->pub_key, form, pbuf, ctx);
}

// Decodes into the key's existing point object, or into a new one if there was none. The group
// must be set first, since it determines how the octets are read.
int EC_KEY_oct2key(EC_KEY *key, const unsigned char *buf, size_t len, BN_CTX *ctx) {
  if (key == nullptr || key->group == nullptr) return 0;
  if (key->pub_key == nullptr && (key->pub_key = EC_POINT_new(key->group)) == nullptr) return 0;
  if (EC_POINT_oct2point(key->group, key->pub_key, buf, len, ctx) == 0) return 0;
  key->dirty_cnt++;
  // The key writes itself back in the form it arrived in.
  if ((key->group->meth->flags & EC_FLAGS_CUSTOM_CURVE) == 0)
    key->conv_form = static_cast<point_conversion_form_t>(buf[0] & ~1);
  return 1;
}

size_t EC_KEY_priv2oct(const EC_KEY *eckey, unsigned char *buf, size_t len) {
  if (eckey->group == nullptr || eckey->group->meth == nullptr) return 0;
  if (eckey->group->meth->priv2oct == nullptr) {
    raise(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return eckey->group->meth->priv2oct(eckey, buf, len);
}

size_t krvn_ec_key_simple_priv2oct(const EC_KEY *eckey, unsigned char *buf, size_t len) {
  if (eckey->priv_key == nullptr) return 0;
  // The length follows the order, not the value, so every key of a curve encodes to the same size
  // and the length tells nothing about the scalar. An order of 256 bits gives 32 octets, one of
  // 521 bits gives (521 + 7) / 8 = 66.
  const size_t buf_len = (static_cast<size_t>(EC_GROUP_order_bit_length(eckey->group)) + 7) / 8;
  // A null buffer asks for the size only; EC_KEY_priv2buf relies on this for its first call.
  if (buf == nullptr) return buf_len;
  if (len < buf_len) return 0;
  // Pads with leading zeros up to the fixed length, so a small scalar still fills the whole field.
  if (BN_bn2binpad(eckey->priv_key, buf, static_cast<int>(buf_len)) == -1) {
    raise(EC_R_BUFFER_TOO_SMALL);
    return 0;
  }
  return buf_len;
}

int EC_KEY_oct2priv(EC_KEY *eckey, const unsigned char *buf, size_t len) {
  if (eckey->group == nullptr || eckey->group->meth == nullptr) return 0;
  if (eckey->group->meth->oct2priv == nullptr) {
    raise(ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  const int ret = eckey->group->meth->oct2priv(eckey, buf, len);
  // The curve's slot need not count the change itself; krvn_ec_key_simple_oct2priv, for one,
  // leaves that to this wrapper.
  if (ret == 1) eckey->dirty_cnt++;
  return ret;
}

int krvn_ec_key_simple_oct2priv(EC_KEY *eckey, const unsigned char *buf, size_t len) {
  // A new scalar is created in the secure heap and belongs to the key from here on, even if the
  // conversion below fails.
  if (eckey->priv_key == nullptr && (eckey->priv_key = BN_secure_new()) == nullptr) return 0;
  if (BN_bin2bn(buf, static_cast<int>(len), eckey->priv_key) == nullptr) {
    raise(ERR_R_BN_LIB);
    return 0;
  }
  // Set again after each load, so that a scalar read from octets is handled like one that was
  // generated or set.
  BN_set_flags(eckey->priv_key, BN_FLG_CONSTTIME);
  return 1;
}

// Asks for the size, allocates and then encodes. *pbuf is written only on success, and the caller
// then owns the buffer and should wipe it when freeing it.
size_t EC_KEY_priv2buf(const EC_KEY *eckey, unsigned char **pbuf) {
  const size_t len = EC_KEY_priv2oct(eckey, nullptr, 0);
  if (len == 0) return 0;
  auto *buf = static_cast<unsigned char *>(KRVN_malloc(len));
  if (buf == nullptr) return 0;
  if (EC_KEY_priv2oct(eckey, buf, len) != len) {
    // The buffer may already hold part of the secret, so it is wiped as well as freed.
    KRVN_clear_free(buf, len);
    return 0;
  }
  *pbuf = buf;
  return len;
}

}  // extern "C"
