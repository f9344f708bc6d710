// The EC key object: generation and its ranges, the validation steps, the
// setters' refusals, the scalar octets, and the key method table's hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "include/internal/ec.h"
#include "tests/ec/group/ec_support.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"

using ectest::Bn;
using ectest::hex;
using ectest::last_reason;

namespace {

struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;

constexpr int kP256 = 415, kP384 = 715, kP521 = 716, kSect163k1 = 721, kSect233r1 = 727,
              kSm2 = 1172;

Key named(int nid) {
  Key k(EC_KEY_new_by_curve_name(nid));
  EXPECT_NE(k, nullptr) << nid;
  return k;
}

// Works on a duplicate, because the order handed out belongs to the group and must not change.
// With w = 0 the result is the order n itself, the first scalar too large; with w = 1 it is n - 1,
// the largest valid one.
Bn order_minus(const EC_KEY *k, BN_ULONG w) {
  Bn n(BN_dup(EC_GROUP_get0_order(EC_KEY_get0_ec_group(k))));
  BN_sub_word(n.get(), w);
  return n;
}

TEST(EcKeyGenerate, GeneratedKeysPassEveryCheck) {
  for (int nid : {kP256, kP384, kP521, kSect163k1, kSect233r1, kSm2}) {
    Key k = named(nid);
    ASSERT_EQ(EC_KEY_generate_key(k.get()), 1) << nid;
    EXPECT_EQ(EC_KEY_check_key(k.get()), 1) << nid;
    const BIGNUM *d = EC_KEY_get0_private_scalar(k.get());
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(BN_is_zero(d));
    // Together with the zero check this holds the scalar to 1 .. n - 1.
    EXPECT_LT(BN_cmp(d, EC_GROUP_get0_order(EC_KEY_get0_ec_group(k.get()))), 0);
  }
}

// The SM2 range comes with a group set explicitly, not with one made by name.
TEST(EcKeyGenerate, Sm2RangeFollowsTheGroupSetter) {
  Key by_name = named(kSm2);
  EXPECT_EQ(EC_KEY_get_flag_bits(by_name.get()) & EC_FLAG_SM2_RANGE, 0);
  Key set(EC_KEY_new());
  ASSERT_EQ(EC_KEY_set_ec_group(set.get(), EC_KEY_get0_ec_group(by_name.get())), 1);
  EXPECT_NE(EC_KEY_get_flag_bits(set.get()) & EC_FLAG_SM2_RANGE, 0);
  // Setting a null group returns 0 and yet drops the group the key had, so a 0 from this setter
  // does not mean that the key is unchanged.
  EXPECT_EQ(EC_KEY_set_ec_group(set.get(), nullptr), 0);
  EXPECT_EQ(EC_KEY_get0_ec_group(set.get()), nullptr);
}

TEST(EcKeyCheck, PrivateScalarRange) {
  Key k = named(kP256);
  struct Row {
    Bn scalar;
    bool valid;
  };
  // Both edges of the range 1 .. n - 1, each with its neighbour outside: 0 and n are refused, 1
  // and n - 1 pass.
  Row rows[] = {{ectest::word(0), false}, {order_minus(k.get(), 0), false},
                {order_minus(k.get(), 1), true}, {ectest::word(1), true}};
  for (const Row &r : rows) {
    // The setter takes out-of-range scalars as well and returns 1 for them. The range is enforced
    // only by the check that follows.
    ASSERT_EQ(EC_KEY_set_private_scalar(k.get(), r.scalar.get()), 1);
    // Cleared per row, so the reason read below comes from this row's check.
    ERR_clear_error();
    EXPECT_EQ(krvn_ec_key_private_check(k.get()), r.valid ? 1 : 0) << ectest::to_hex(r.scalar.get());
    if (!r.valid) {
      EXPECT_EQ(last_reason(), EC_R_INVALID_PRIVATE_KEY);
    }
  }
  // A key whose public point is not its scalar's fails the pair check.
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  Bn other = ectest::word(2);
  // Replacing the scalar does not recompute the public point, so the key now pairs the scalar 2
  // with the point of the generated one.
  ASSERT_EQ(EC_KEY_set_private_scalar(k.get(), other.get()), 1);
  EXPECT_EQ(EC_KEY_check_key(k.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_INVALID_PRIVATE_KEY);
}

TEST(EcKeyCheck, PublicPointRefusals) {
  Key k = named(kP256);
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
  ectest::Ctx ctx(BN_CTX_new());
  Bn x = ectest::bn(), y = ectest::bn(), p = ectest::bn();
  ASSERT_EQ(EC_POINT_get_affine_coordinates(g, EC_KEY_get0_public_point(k.get()), x.get(), y.get(),
                                            ctx.get()),
            1);
  ASSERT_EQ(EC_GROUP_get_curve(g, p.get(), nullptr, nullptr, ctx.get()), 1);

  Key fresh = named(kP256);
  // The unaltered pair is accepted first, so that each refusal below comes down to the one
  // coordinate that was changed.
  ASSERT_EQ(EC_KEY_set_public_key_affine_coordinates(fresh.get(), x.get(), y.get()), 1);

  // The same point with x not reduced into the field.
  Bn x_big = ectest::bn();
  // A plain sum without reduction: x + p is the same field element as x and would satisfy the
  // curve equation, so only a range check can refuse it.
  BN_add(x_big.get(), x.get(), p.get());
  ERR_clear_error();
  EXPECT_EQ(EC_KEY_set_public_key_affine_coordinates(fresh.get(), x_big.get(), y.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_COORDINATES_OUT_OF_RANGE);

  Bn y_off(BN_dup(y.get()));
  // For a given x the curve has just y and p - y. y + 1 equals p - y only for y = (p - 1) / 2,
  // which a random key will not hit in practice.
  BN_add_word(y_off.get(), 1);
  EXPECT_EQ(EC_KEY_set_public_key_affine_coordinates(fresh.get(), x.get(), y_off.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_POINT_IS_NOT_ON_CURVE);

  ectest::Point inf(EC_POINT_new(g));
  EC_POINT_set_to_infinity(g, inf.get());
  // The setter accepts the point at infinity; refusing it is left to the key check.
  ASSERT_EQ(EC_KEY_set_public_point(fresh.get(), inf.get()), 1);
  EXPECT_EQ(EC_KEY_check_key(fresh.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_POINT_AT_INFINITY);
}

// On a curve with cofactor 2 a point of the full group order is on the
// curve but not in the subgroup.
TEST(EcKeyCheck, PointOutsideTheSubgroupHasWrongOrder) {
  Key k = named(kSect163k1);
  const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
  ectest::Ctx ctx(BN_CTX_new());
  // x = 0 gives the point of order 2 on every curve y^2 + xy = x^3 + ax^2 + b.
  ectest::Point two(EC_POINT_new(g));
  Bn zero = ectest::word(0);
  // With x = 0 the equation shrinks to y^2 = b, which has exactly one root in a binary field, so
  // the value of the y bit makes no difference here.
  ASSERT_EQ(EC_POINT_set_compressed_coordinates(g, two.get(), zero.get(), 0, ctx.get()), 1);
  ectest::Point q(EC_POINT_new(g));
  // The generator G has odd prime order n, so the sum has order 2n. Multiplying it by n leaves n *
  // two = two, not infinity, and that is what the order check must notice.
  ASSERT_EQ(EC_POINT_add(g, q.get(), two.get(), EC_GROUP_get0_generator(g), ctx.get()), 1);
  ASSERT_EQ(EC_KEY_set_public_point(k.get(), q.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(krvn_ec_key_public_check(k.get(), ctx.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_WRONG_ORDER);
  // The quick check takes the same point, as it does not test the order. It cannot stand in for
  // the full check on curves with a cofactor.
  EXPECT_EQ(krvn_ec_key_public_check_quick(k.get(), ctx.get()), 1);
}

TEST(EcKeySetters, NullScalarRemovesTheScalar) {
  Key k = named(kP256);
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  // The call returns 0 although the removal takes effect, so its result must not be read as a
  // failure to change the key.
  EXPECT_EQ(EC_KEY_set_private_scalar(k.get(), nullptr), 0);
  EXPECT_EQ(EC_KEY_get0_private_scalar(k.get()), nullptr);
  Key empty(EC_KEY_new());
  Bn one = ectest::word(1);
  // A key without a group has no order to relate a scalar to, and the setter refuses it.
  EXPECT_EQ(EC_KEY_set_private_scalar(empty.get(), one.get()), 0);
}

TEST(EcKeyOctets, ScalarIsPaddedToTheOrderLength) {
  // The length follows the order of the group: 521 bits need 66 bytes, and the 163 bits of
  // sect163k1 need 21, since 20 bytes hold only 160.
  for (auto [nid, len] : {std::pair{kP256, 32}, {kP521, 66}, {kSect163k1, 21}}) {
    Key k = named(nid);
    Bn small = ectest::word(0x1234);
    ASSERT_EQ(EC_KEY_set_private_scalar(k.get(), small.get()), 1);
    // A null buffer asks for the length alone. ASSERT, because the buffer below is sized from the
    // expected value.
    ASSERT_EQ(EC_KEY_priv2oct(k.get(), nullptr, 0), static_cast<size_t>(len));
    std::vector<unsigned char> buf(len);
    // One byte short is refused outright, even though the value 0x1234 would fit into two bytes.
    EXPECT_EQ(EC_KEY_priv2oct(k.get(), buf.data(), buf.size() - 1), 0u);
    ASSERT_EQ(EC_KEY_priv2oct(k.get(), buf.data(), buf.size()), static_cast<size_t>(len));
    std::vector<unsigned char> want(len, 0);
    // Big-endian with zeros in front: for P-256 the value sits in bytes 30 and 31 and the first 30
    // are zero.
    want[len - 2] = 0x12;
    want[len - 1] = 0x34;
    EXPECT_EQ(buf, want) << nid;

    Key back = named(nid);
    ASSERT_EQ(EC_KEY_oct2priv(back.get(), buf.data(), buf.size()), 1);
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(back.get()), small.get()), 0);
  }
}

TEST(EcKeyOctets, PublicOctetsSetTheConversionForm) {
  Key k = named(kP256);
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  for (auto form : {POINT_CONVERSION_COMPRESSED, POINT_CONVERSION_HYBRID,
                    POINT_CONVERSION_UNCOMPRESSED}) {
    unsigned char *buf = nullptr;
    // Starting from a null pointer, the call allocates the buffer and hands it over, hence the
    // KRVN_free at the end of the loop body.
    const size_t len = EC_KEY_key2buf(k.get(), form, &buf, nullptr);
    ASSERT_GT(len, 0u);
    // A new key for each form, so the form read back can only have come from the leading octet and
    // not from an earlier round.
    Key back = named(kP256);
    ASSERT_EQ(EC_KEY_oct2key(back.get(), buf, len, nullptr), 1);
    EXPECT_EQ(EC_KEY_get_point_conversion_form(back.get()), form);
    EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_ec_group(k.get()), EC_KEY_get0_public_point(back.get()),
                           EC_KEY_get0_public_point(k.get()), nullptr),
              0);
    KRVN_free(buf);
  }
}

TEST(EcKeyCopy, CopyAndDupCarryTheWholeKey) {
  Key k = named(kP384);
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  // Flags, encoding flags and form all get values other than their defaults; a copy that forgot
  // one of them would otherwise still compare equal.
  EC_KEY_set_flag_bits(k.get(), EC_FLAG_COFACTOR_ECDH);
  EC_KEY_set_encoding_flags(k.get(), EC_PKEY_NO_PARAMETERS);
  EC_KEY_set_point_conversion_form(k.get(), POINT_CONVERSION_COMPRESSED);
  Key dup(EC_KEY_dup(k.get()));
  Key copy(EC_KEY_new());
  // On success the destination itself is returned, which is why the result is compared with a
  // pointer and not with 1.
  ASSERT_EQ(EC_KEY_copy(copy.get(), k.get()), copy.get());
  for (const EC_KEY *c : {dup.get(), copy.get()}) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(EC_GROUP_cmp(EC_KEY_get0_ec_group(c), EC_KEY_get0_ec_group(k.get()), nullptr), 0);
    EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(c), EC_KEY_get0_private_scalar(k.get())), 0);
    EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_ec_group(c), EC_KEY_get0_public_point(c),
                           EC_KEY_get0_public_point(k.get()), nullptr),
              0);
    EXPECT_EQ(EC_KEY_get_flag_bits(c), EC_FLAG_COFACTOR_ECDH);
    EXPECT_EQ(EC_KEY_get_encoding_flags(c), static_cast<unsigned>(EC_PKEY_NO_PARAMETERS));
    EXPECT_EQ(EC_KEY_get_point_conversion_form(c), POINT_CONVERSION_COMPRESSED);
    EXPECT_EQ(EC_KEY_check_key(c), 1);
  }
}

// ---- the method table ----

int g_init_calls, g_finish_calls;
// The comma operator counts the call and then yields 1, the hook's sign of success.
int init_ok(EC_KEY *) { return ++g_init_calls, 1; }
int init_fail(EC_KEY *) { return 0; }
void count_finish(EC_KEY *) { ++g_finish_calls; }
int refuse_scalar(EC_KEY *, const BIGNUM *) { return 0; }
int refuse_group(EC_KEY *, const EC_GROUP *) { return 0; }

const unsigned char kSecret[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Stands in for the key agreement and ignores peer and key. The buffer comes from the library's
// allocator because its ownership passes to the caller of the hook; nothing in these tests frees
// it.
int fixed_secret(unsigned char **out, size_t *len, const EC_POINT *, const EC_KEY *) {
  *out = static_cast<unsigned char *>(KRVN_malloc(sizeof kSecret));
  memcpy(*out, kSecret, sizeof kSecret);
  *len = sizeof kSecret;
  return 1;
}
// Fills the whole output with 0xAA before failing, so that bytes left behind by a failed
// derivation would be visible to the test.
void *failing_kdf(const void *, size_t, void *out, size_t *outlen) {
  memset(out, 0xAA, *outlen);
  return nullptr;
}
// Reports a length of its own through outlen: 12 bytes in give 6 out. It does not look at the
// incoming outlen, so the output must have room for half the input.
void *half_kdf(const void *in, size_t inlen, void *out, size_t *outlen) {
  *outlen = inlen / 2;
  memcpy(out, in, *outlen);
  return out;
}

struct MethodFree {
  void operator()(EC_KEY_METHOD *m) const { EC_KEY_METHOD_free(m); }
};
using Method = std::unique_ptr<EC_KEY_METHOD, MethodFree>;

// The default table is shared by the whole process, while the tables installed here are freed when
// their test ends. TearDown therefore restores the builtin one, or later tests would make keys
// through a freed table.
class EcKeyMethod : public ::testing::Test {
 protected:
  void TearDown() override { EC_KEY_set_default_method(nullptr); }
};

TEST_F(EcKeyMethod, CopiesOfTheBuiltinTable) {
  const EC_KEY_METHOD *builtin = EC_KEY_builtin_method();
  EC_KEY_METHOD_free(const_cast<EC_KEY_METHOD *>(builtin));  // not dynamic: left alone
  Method copy(EC_KEY_METHOD_new(builtin));
  ASSERT_NE(copy, nullptr);
  int (*keygen)(EC_KEY *) = nullptr, (*builtin_keygen)(EC_KEY *) = nullptr;
  EC_KEY_METHOD_get_keygen(copy.get(), &keygen);
  EC_KEY_METHOD_get_keygen(builtin, &builtin_keygen);
  EXPECT_EQ(keygen, builtin_keygen);
  EXPECT_NE(keygen, nullptr);
  EC_KEY_METHOD_free(EC_KEY_METHOD_new(nullptr));

  EC_KEY_set_default_method(copy.get());
  EXPECT_EQ(EC_KEY_get_default_method(), copy.get());
  // Declared after the table so that it is destroyed before it; the key keeps a pointer to the
  // table until it is freed.
  Key k = named(kP256);
  EXPECT_EQ(EC_KEY_get_method(k.get()), copy.get());
  EC_KEY_set_default_method(nullptr);
  EXPECT_EQ(EC_KEY_get_default_method(), builtin);
  EXPECT_EQ(EC_KEY_get_method(k.get()), copy.get());  // made keys keep their table
}

TEST_F(EcKeyMethod, LifeCycleHooks) {
  Method m(EC_KEY_METHOD_new(EC_KEY_builtin_method()));
  // The third hook from the end takes a group, the second from the end a scalar. Each call names
  // all six, so a later call also replaces what is set here.
  EC_KEY_METHOD_set_init(m.get(), init_ok, count_finish, nullptr, nullptr, refuse_scalar, nullptr);
  g_init_calls = g_finish_calls = 0;
  EC_KEY_set_default_method(m.get());
  {
    // The inner block ends the key's life before the finish count is read.
    Key k = named(kP256);
    EXPECT_EQ(g_init_calls, 1);
    Bn one = ectest::word(1);
    EXPECT_EQ(EC_KEY_set_private_scalar(k.get(), one.get()), 0);
    // The refused scalar was not stored: the setter consults the hook before it changes the key.
    EXPECT_EQ(EC_KEY_get0_private_scalar(k.get()), nullptr);
    // Generation does not go through the setter hook.
    EXPECT_EQ(EC_KEY_generate_key(k.get()), 1);
  }
  EXPECT_EQ(g_finish_calls, 1);

  EC_KEY_METHOD_set_init(m.get(), init_fail, nullptr, nullptr, refuse_group, nullptr, nullptr);
  ERR_clear_error();
  // Making a key fails as a whole when its init hook returns 0; the caller gets null and has
  // nothing to free.
  EXPECT_EQ(EC_KEY_new(), nullptr);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_INIT_FAIL));
  EC_KEY_METHOD_set_init(m.get(), nullptr, nullptr, nullptr, refuse_group, nullptr, nullptr);
  // Making a key by curve name goes through the group hook, so a hook that refuses groups stops it
  // even with no init hook set.
  EXPECT_EQ(EC_KEY_new_by_curve_name(kP256), nullptr);

  EC_KEY_METHOD_set_keygen(m.get(), nullptr);
  // The refusing group hook has to go first, or the key below could not be made and generation
  // would never be reached.
  EC_KEY_METHOD_set_init(m.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  Key k = named(kP256);
  EXPECT_EQ(EC_KEY_generate_key(k.get()), 0);
  EXPECT_EQ(last_reason(), EC_R_OPERATION_NOT_SUPPORTED);
}

TEST_F(EcKeyMethod, ComputeKeyThroughTheTable) {
  Method m(EC_KEY_METHOD_new(EC_KEY_builtin_method()));
  // Made and generated under the builtin table, since the default is untouched in this test. Only
  // afterwards is the key switched to the altered one.
  Key k = named(kP256);
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  const EC_POINT *peer = EC_KEY_get0_public_point(k.get());
  unsigned char out[32];
  // No agreement in the table: refused.
  EC_KEY_METHOD_set_compute_key(m.get(), nullptr);
  ASSERT_EQ(EC_KEY_set_method(k.get(), m.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(ECDH_compute_key(out, sizeof out, peer, k.get(), nullptr), 0);
  EXPECT_EQ(last_reason(), EC_R_OPERATION_NOT_SUPPORTED);

  // The key refers to the table and holds no copy of it, so this change takes effect without
  // setting the method again.
  EC_KEY_METHOD_set_compute_key(m.get(), fixed_secret);
  // The result is the number of bytes produced, 12, and not the size of the buffer, 32.
  EXPECT_EQ(ECDH_compute_key(out, sizeof out, peer, k.get(), nullptr),
            static_cast<int>(sizeof kSecret));
  EXPECT_EQ(memcmp(out, kSecret, sizeof kSecret), 0);
  // Without this, out[5] would still hold the 6 from the previous call and the check for a write
  // past the fifth byte could not work.
  memset(out, 0, sizeof out);
  // A buffer shorter than the secret takes its leading bytes, and the returned length says so.
  EXPECT_EQ(ECDH_compute_key(out, 5, peer, k.get(), nullptr), 5);
  EXPECT_EQ(memcmp(out, kSecret, 5), 0);
  EXPECT_EQ(out[5], 0);
  // With a derivation function the returned length is the one it reports, here 12 / 2 = 6.
  EXPECT_EQ(ECDH_compute_key(out, sizeof out, peer, k.get(), half_kdf), 6);
  // 2^31 does not fit the int that the function returns. The refusal has to come before any write,
  // as the real buffer has only 32 bytes.
  EXPECT_EQ(ECDH_compute_key(out, size_t{1} << 31, peer, k.get(), nullptr), 0);
  EXPECT_EQ(last_reason(), EC_R_INVALID_OUTPUT_LENGTH);

  // A derivation that fails leaves no bytes of its own behind.
  EXPECT_EQ(ECDH_compute_key(out, sizeof out, peer, k.get(), failing_kdf), 0);
  // All 32 bytes must be zero: neither the 0xAA of the failed derivation nor the bytes of the
  // earlier calls may remain.
  EXPECT_EQ(std::vector<unsigned char>(out, out + sizeof out), std::vector<unsigned char>(32, 0));
}

}  // namespace
