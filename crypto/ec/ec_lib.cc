// EC groups: life cycle, copying, the plain accessors and the guarded calls
// into the group's curve method.
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "include/internal/ec.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"

namespace {

// Returning 0 lets a guarded call report a missing slot in one statement. The constructor calls
// this for the raised error alone and returns null itself.
int not_callable() {
  ERR_raise(ERR_LIB_EC, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  return 0;
}

// With this flag set, the generic code neither allocates nor copies order and cofactor, so both
// can be null and code that reads them has to allow for that.
bool custom_curve(const EC_METHOD *meth) { return (meth->flags & EC_FLAGS_CUSTOM_CURVE) != 0; }

// Releases what the generic layer holds. The field, a, b and field_data members are not touched
// here, so a method that fills them has to release them in its finish hook, which runs earlier.
void release_parts(EC_GROUP *group, bool wipe) {
  EC_pre_comp_free(group);
  BN_MONT_CTX_free(group->mont_data);
  if (wipe) {
    EC_POINT_clear_free(group->generator);
    BN_clear_free(group->order);
    BN_clear_free(group->cofactor);
    KRVN_clear_free(group->seed, static_cast<uint32_t>(group->seed_len));
  } else {
    EC_POINT_free(group->generator);
    BN_free(group->order);
    BN_free(group->cofactor);
    KRVN_free(group->seed);
  }
  KRVN_free(group->propq);
}

// The parts go first because their pointers live in the record that is released next.
void free_record(EC_GROUP *group, bool wipe) {
  release_parts(group, wipe);
  if (wipe)
    KRVN_clear_free(group, sizeof(*group));
  else
    KRVN_free(group);
}

}  // namespace

extern "C" {

// Returns a group with one holder, the caller, or null on failure. The method must have a
// group_init slot; propq may be null and is duplicated otherwise.
EC_GROUP *krvn_ec_group_new_ex(KRVN_LIB_CTX *libctx, const char *propq, const EC_METHOD *meth) {
  if (meth == nullptr) {
    ERR_raise(ERR_LIB_EC, EC_R_SLOT_FULL);
    return nullptr;
  }
  if (meth->group_init == nullptr) {
    not_callable();
    return nullptr;
  }
  // Zeroed memory matters: a failure part-way leaves the unset members null, and free_record reads
  // them all.
  auto *ret = static_cast<EC_GROUP *>(KRVN_zalloc(sizeof(EC_GROUP)));
  if (ret == nullptr) return nullptr;
  ret->libctx = libctx;
  ret->references = 1;
  if (propq != nullptr && (ret->propq = KRVN_strdup(propq)) == nullptr) goto err;
  ret->meth = meth;
  if (!custom_curve(meth)) {
    if ((ret->order = BN_new()) == nullptr || (ret->cofactor = BN_new()) == nullptr) goto err;
  }
  ret->asn1_flag = 0;
  ret->asn1_form = POINT_CONVERSION_UNCOMPRESSED;
  // A failing group_init goes to err, where group_finish is not called, so the hook must itself
  // undo anything it allocated outside the generic parts.
  if (!meth->group_init(ret)) goto err;
  return ret;
err:
  free_record(ret, false);
  return nullptr;
}

EC_GROUP *EC_GROUP_new(const EC_METHOD *meth) { return krvn_ec_group_new_ex(nullptr, nullptr, meth); }

}  // extern "C"

namespace {

// Whether this was the last holder of the group: a shared group only loses
// one holder, and its parts stay for the others.
bool last_holder(EC_GROUP *group) { return __atomic_sub_fetch(&group->references, 1, __ATOMIC_ACQ_REL) == 0; }

}  // namespace

extern "C" {

// Drops one hold. With references at 2 the count falls to 1 and nothing is released; from 1 it
// reaches 0 and teardown starts.
void EC_GROUP_free(EC_GROUP *group) {
  if (group == nullptr || !last_holder(group)) return;
  // The hook must run before free_record, since it works on a record that is still whole.
  if (group->meth->group_finish != nullptr) group->meth->group_finish(group);
  free_record(group, false);
}

// Like EC_GROUP_free, but wiping. A method without a clearing hook falls back to its plain finish
// hook, while the generator, order, cofactor, seed and the record itself are still cleared.
void EC_GROUP_clear_free(EC_GROUP *group) {
  if (group == nullptr || !last_holder(group)) return;
  if (group->meth->group_clear_finish != nullptr)
    group->meth->group_clear_finish(group);
  else if (group->meth->group_finish != nullptr)
    group->meth->group_finish(group);
  free_record(group, true);
}

// Both groups must have the same method. Returns 1 on success and 0 on failure; a failure part-way
// is not rolled back, so dest may then hold a mix of old and new values. Neither propq nor
// references is copied.
int EC_GROUP_copy(EC_GROUP *dest, const EC_GROUP *src) {
  if (dest->meth->group_copy == nullptr) return not_callable();
  if (dest->meth != src->meth) {
    ERR_raise(ERR_LIB_EC, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  // Copying a group onto itself has to stop here, as the steps below release dest's table and seed
  // before reading src's.
  if (dest == src) return 1;
  dest->libctx = src->libctx;
  dest->curve_name = src->curve_name;
  // The generator table is shared, not copied.
  EC_pre_comp_free(dest);
  // This is the one table kind carried over; for another kind the copy gets no table from here.
  if (src->pre_comp_type == KRVN_EC_PRE_COMP_WNAF) {
    dest->pre_comp = EC_ec_pre_comp_dup(static_cast<EC_PRE_COMP *>(src->pre_comp));
    dest->pre_comp_type = src->pre_comp_type;
  }

  // An existing context in dest is reused. If src has none, dest's is dropped and nulled, so that
  // no stale context remains for the new order and no later release sees the old pointer.
  if (src->mont_data != nullptr) {
    if (dest->mont_data == nullptr && (dest->mont_data = BN_MONT_CTX_new()) == nullptr) return 0;
    if (BN_MONT_CTX_copy(dest->mont_data, src->mont_data) == nullptr) return 0;
  } else {
    BN_MONT_CTX_free(dest->mont_data);
    dest->mont_data = nullptr;
  }

  if (src->generator != nullptr) {
    if (dest->generator == nullptr && (dest->generator = EC_POINT_new(dest)) == nullptr) return 0;
    if (!EC_POINT_copy(dest->generator, src->generator)) return 0;
  } else {
    EC_POINT_clear_free(dest->generator);
    dest->generator = nullptr;
  }

  // The methods are equal by now, so src's flag also tells whether dest was given these two
  // numbers at construction.
  if (!custom_curve(src->meth)) {
    if (BN_copy(dest->order, src->order) == nullptr) return 0;
    if (BN_copy(dest->cofactor, src->cofactor) == nullptr) return 0;
  }
  dest->asn1_flag = src->asn1_flag;
  dest->asn1_form = src->asn1_form;
  dest->decoded_from_explicit_params = src->decoded_from_explicit_params;

  KRVN_free(dest->seed);
  dest->seed = nullptr;
  // Pointer and length are reset together before allocating, so a failed allocation leaves an
  // empty seed and not a length without a buffer.
  dest->seed_len = 0;
  if (src->seed != nullptr) {
    dest->seed = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(src->seed_len)));
    if (dest->seed == nullptr) return 0;
    std::memcpy(dest->seed, src->seed, src->seed_len);
    dest->seed_len = src->seed_len;
  }
  // The method copies its own members last. Nothing above touches field, a or b, so without this
  // call dest would keep its former curve.
  return dest->meth->group_copy(dest, src);
}

// The duplicate starts with its own holder count of 1, however many holders src has, so it can be
// changed without affecting them.
EC_GROUP *EC_GROUP_dup(const EC_GROUP *src) {
  if (src == nullptr) return nullptr;
  // propq has to be passed here because EC_GROUP_copy leaves it alone.
  EC_GROUP *t = krvn_ec_group_new_ex(src->libctx, src->propq, src->meth);
  if (t == nullptr) return nullptr;
  if (!EC_GROUP_copy(t, src)) {
    EC_GROUP_free(t);
    return nullptr;
  }
  return t;
}

int EC_GROUP_set_curve(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                       BN_CTX *ctx) {
  if (group->meth->group_set_curve == nullptr) return not_callable();
  return group->meth->group_set_curve(group, p, a, b, ctx);
}

int EC_GROUP_get_curve(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx) {
  if (group->meth->group_get_curve == nullptr) return not_callable();
  return group->meth->group_get_curve(group, p, a, b, ctx);
}

int EC_GROUP_set_curve_GFp(EC_GROUP *group, const BIGNUM *p, const BIGNUM *a, const BIGNUM *b,
                           BN_CTX *ctx) {
  return EC_GROUP_set_curve(group, p, a, b, ctx);
}

int EC_GROUP_get_curve_GFp(const EC_GROUP *group, BIGNUM *p, BIGNUM *a, BIGNUM *b, BN_CTX *ctx) {
  return EC_GROUP_get_curve(group, p, a, b, ctx);
}

// A result of 0 also stands for a missing slot, with an error raised. The same holds for
// EC_GROUP_order_bit_length.
int EC_GROUP_get_degree(const EC_GROUP *group) {
  if (group->meth->group_get_degree == nullptr) return not_callable();
  return group->meth->group_get_degree(group);
}

int EC_GROUP_check_discriminant(const EC_GROUP *group, BN_CTX *ctx) {
  if (group->meth->group_check_discriminant == nullptr) return not_callable();
  return group->meth->group_check_discriminant(group, ctx);
}

int EC_GROUP_order_bit_length(const EC_GROUP *group) {
  if (group->meth->group_order_bits == nullptr) return not_callable();
  return group->meth->group_order_bits(group);
}

// Matches the signature of the group_order_bits slot. An order of 13 (binary 1101) gives 4; a
// group with no order number gives 0.
int krvn_ec_group_simple_order_bits(const EC_GROUP *group) {
  return group->order == nullptr ? 0 : BN_num_bits(group->order);
}

const EC_METHOD *EC_GROUP_method_of(const EC_GROUP *group) { return group->meth; }
int EC_METHOD_get_field_type(const EC_METHOD *meth) { return meth->field_type; }
int EC_GROUP_field_type_nid(const EC_GROUP *group) { return group->meth->field_type; }
// The get0 accessors lend the group's own pointers, which may be null: callers must not free them
// or use them after the group is gone.
const EC_POINT *EC_GROUP_get0_generator(const EC_GROUP *group) { return group->generator; }
const BIGNUM *EC_GROUP_get0_order(const EC_GROUP *group) { return group->order; }
const BIGNUM *EC_GROUP_get0_cofactor(const EC_GROUP *group) { return group->cofactor; }
const BIGNUM *EC_GROUP_get0_field(const EC_GROUP *group) { return group->field; }
BN_MONT_CTX *EC_GROUP_get_mont_data(const EC_GROUP *group) { return group->mont_data; }

// A zero order counts as unset and returns 0, although the output has already been overwritten
// with it. The context argument is unused.
int EC_GROUP_get_order(const EC_GROUP *group, BIGNUM *order, BN_CTX *) {
  if (group->order == nullptr || BN_copy(order, group->order) == nullptr) return 0;
  return !BN_is_zero(order);
}

// As with the order, a zero cofactor is copied out and still reported as 0.
int EC_GROUP_get_cofactor(const EC_GROUP *group, BIGNUM *cofactor, BN_CTX *) {
  if (group->cofactor == nullptr || BN_copy(cofactor, group->cofactor) == nullptr) return 0;
  return !BN_is_zero(group->cofactor);
}

// Also resets asn1_flag: a nonzero nid sets it to 1, nid 0 sets it to 0. A caller wanting another
// flag must call EC_GROUP_set_asn1_flag afterwards.
void EC_GROUP_set_curve_nid(EC_GROUP *group, int nid) {
  group->curve_name = nid;
  group->asn1_flag = nid != 0 ? 1 : 0;
}

int EC_GROUP_get_curve_nid(const EC_GROUP *group) { return group->curve_name; }
void EC_GROUP_set_asn1_flag(EC_GROUP *group, int flag) { group->asn1_flag = flag; }
int EC_GROUP_get_asn1_flag(const EC_GROUP *group) { return group->asn1_flag; }

void EC_GROUP_set_point_conversion_form(EC_GROUP *group, point_conversion_form_t form) {
  group->asn1_form = form;
}

point_conversion_form_t EC_GROUP_get_point_conversion_form(const EC_GROUP *group) {
  return group->asn1_form;
}

// A null or empty seed clears the stored one and returns 1. Otherwise the result is the length
// stored, so a 20-byte seed returns 20, and 0 means the allocation failed and the old seed is
// gone.
size_t EC_GROUP_set_seed(EC_GROUP *group, const unsigned char *seed, size_t len) {
  KRVN_free(group->seed);
  group->seed = nullptr;
  group->seed_len = 0;
  if (len == 0 || seed == nullptr) return 1;
  group->seed = static_cast<unsigned char *>(KRVN_malloc(static_cast<uint32_t>(len)));
  if (group->seed == nullptr) return 0;
  std::memcpy(group->seed, seed, len);
  group->seed_len = len;
  return len;
}

// Lent, not copied: the pointer goes stale once EC_GROUP_set_seed or a copy into this group
// replaces the seed. It is null when no seed is set.
unsigned char *EC_GROUP_get0_seed(const EC_GROUP *group) { return group->seed; }
size_t EC_GROUP_get_seed_len(const EC_GROUP *group) { return group->seed_len; }

}  // extern "C"
