// The RSA key object: sharing and freeing, the setters' ownership rules,
// the extra primes of multi-prime keys, the parameter lists of key import,
// the security strength of a key and the blinding set-up.
#include <gtest/gtest.h>

#include "crypto/rsa/rsa_local.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/rsa.h"
#include "tests/support/err_records.h"
#include "rsa_support.h"

namespace {

using rsatest::bn;
using rsatest::fixture;
using rsatest::hex_of;
using rsatest::Rsa;

// Exercises the RSA key object, mostly with numbers small enough to check by hand and with fixture
// keys where the size of the modulus matters. A test builds a key, feeds it through the set0 calls
// and reads it back through the getters or straight from the struct. Numbers passed to a
// successful set0 call belong to the key afterwards, while those passed to a failed one stay with
// the test, which has to free them. The tests share two things, the process-wide default method
// and the error queue, so one that changes the default puts it back, and one that checks a reason
// clears the queue first.
TEST(RsaKey, SharedKeySurvivesOneFreeAndNoneIsIgnored) {
  RSA_free(nullptr);
  RSA *r = RSA_new();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RSA_add_ref(r), 1);
  RSA_free(r);
  EXPECT_EQ(RSA_set0_key(r, bn("0F"), bn("03"), nullptr), 1);  // still alive
  RSA_free(r);
}

TEST(RsaKey, NewKeyTakesTheDefaultMethodWithoutItsMarker) {
  Rsa r(RSA_new());
  EXPECT_EQ(RSA_get_method(r.get()), RSA_PKCS1_Korvane());
  // The method carries 0x400 in its own flags. The next check shows that the key copies the
  // method's flags without that bit.
  EXPECT_EQ(RSA_get_method_flags(r.get()), 0x400);
  // The init hook asks for the Montgomery caches; the marker stays behind.
  EXPECT_EQ(RSA_test_flag_bits(r.get(), 0xffff), RSA_FLAG_CACHE_PUBLIC | RSA_FLAG_CACHE_PRIVATE);
  EXPECT_EQ(RSA_get_method_flags(nullptr), 0);
  EXPECT_EQ(RSA_null_method(), nullptr);
}

// The default method is a process-wide pointer and other lives on this test's stack, so the reset
// to null has to happen before the test returns. Otherwise later keys would be created through a
// dangling pointer.
TEST(RsaKey, NullDefaultMethodRestoresTheBuiltInOne) {
  RSA_METHOD other = *RSA_PKCS1_Korvane();
  other.name = "other";
  other.flags = 0x401;
  RSA_set_default_method(&other);
  {
    // The inner scope frees this key while other is still the default and still alive, since the
    // key keeps a pointer to its method.
    Rsa r(RSA_new());
    EXPECT_EQ(RSA_get_method(r.get()), &other);
    // Of the method's 0x401 the key gets 0x001 and drops 0x400, so the mask leaves exactly 1.
    EXPECT_EQ(RSA_test_flag_bits(r.get(), 0xfff) & 0x401, 0x001);
  }
  RSA_set_default_method(nullptr);
  EXPECT_EQ(RSA_get_default_method(), RSA_PKCS1_Korvane());
  Rsa r(RSA_new());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(RSA_get_method(r.get()), RSA_PKCS1_Korvane());
}

// A setter insists on its mandatory numbers only while the key has none; after that, null means
// keep the present value. So n and e must come together the first time, and d can follow alone.
TEST(RsaKey, SettersNeedWhatTheKeyLacksAndKeepWhatIsNotGiven) {
  Rsa r(RSA_new());
  BIGNUM *n = bn("C5");
  EXPECT_EQ(RSA_set0_key(r.get(), n, nullptr, nullptr), 0);
  EXPECT_EQ(RSA_get0_modulus(r.get()), nullptr);
  // The refused call took no ownership, so n is still the test's to free.
  BN_free(n);
  EXPECT_EQ(RSA_set0_factors(r.get(), nullptr, nullptr), 0);
  EXPECT_EQ(RSA_set0_crt_params(r.get(), nullptr, nullptr, nullptr), 0);

  ASSERT_EQ(RSA_set0_key(r.get(), bn("C5"), bn("03"), nullptr), 1);
  EXPECT_EQ(RSA_get0_private_exponent(r.get()), nullptr);
  ASSERT_EQ(RSA_set0_key(r.get(), nullptr, nullptr, bn("2B")), 1);
  const BIGNUM *gn, *ge, *gd;
  RSA_get0_key(r.get(), &gn, &ge, &gd);
  EXPECT_EQ(hex_of(gn), "c5");
  EXPECT_EQ(hex_of(ge), "03");
  EXPECT_EQ(hex_of(gd), "2b");
  // The private exponent is marked for constant-time arithmetic when it is stored; the modulus is
  // public and stays unmarked.
  EXPECT_NE(BN_get_flags(gd, BN_FLG_CONSTTIME), 0);
  EXPECT_EQ(BN_get_flags(gn, BN_FLG_CONSTTIME), 0);

  ASSERT_EQ(RSA_set0_factors(r.get(), bn("0B"), bn("11")), 1);
  // Replaces q alone: 0x11 gives way to 0x13 and p stays 0x0B.
  ASSERT_EQ(RSA_set0_factors(r.get(), nullptr, bn("13")), 1);
  EXPECT_EQ(hex_of(RSA_get0_prime1(r.get())), "0b");
  EXPECT_EQ(hex_of(RSA_get0_prime2(r.get())), "13");
  EXPECT_NE(BN_get_flags(RSA_get0_prime2(r.get()), BN_FLG_CONSTTIME), 0);
  ASSERT_EQ(RSA_set0_crt_params(r.get(), bn("07"), bn("05"), bn("09")), 1);
  EXPECT_EQ(hex_of(RSA_get0_exponent1(r.get())), "07");
  EXPECT_EQ(hex_of(RSA_get0_exponent2(r.get())), "05");
  EXPECT_EQ(hex_of(RSA_get0_coefficient(r.get())), "09");
  EXPECT_EQ(RSA_get_version(r.get()), 0);
}

TEST(RsaKey, ExtraPrimesCarryTheProductsOfThePrimesBeforeThem) {
  Rsa r(RSA_new());
  EXPECT_EQ(RSA_get_multi_prime_extra_count(r.get()), 0);
  // The address of r serves as a marker that no getter would return. It is compared and never
  // dereferenced, and finding it unchanged proves that the failed call wrote nothing to the array.
  const BIGNUM *none[1] = {reinterpret_cast<const BIGNUM *>(&r)};
  EXPECT_EQ(RSA_get0_multi_prime_factors(r.get(), none), 0);
  EXPECT_EQ(none[0], reinterpret_cast<const BIGNUM *>(&r));

  // The factors go in first because the products stored with the extra primes start from p * q.
  ASSERT_EQ(RSA_set0_factors(r.get(), bn("0B"), bn("0D")), 1);
  BIGNUM *primes[2] = {bn("11"), bn("13")}, *exps[2] = {bn("03"), bn("05")}, *coeffs[2] = {bn("01"), bn("02")};
  ASSERT_EQ(RSA_set0_multi_prime_params(r.get(), primes, exps, coeffs, 2), 1);
  EXPECT_EQ(RSA_get_version(r.get()), 1);
  ASSERT_EQ(RSA_get_multi_prime_extra_count(r.get()), 2);
  const BIGNUM *got_r[2], *got_d[2], *got_t[2];
  ASSERT_EQ(RSA_get0_multi_prime_factors(r.get(), got_r), 1);
  ASSERT_EQ(RSA_get0_multi_prime_crt_params(r.get(), got_d, got_t), 1);
  EXPECT_EQ(got_r[0], primes[0]);
  EXPECT_EQ(got_d[1], exps[1]);
  EXPECT_EQ(got_t[1], coeffs[1]);
  EXPECT_NE(BN_get_flags(got_t[0], BN_FLG_CONSTTIME), 0);
  // The product leaves out the entry's own prime: the entry for 17 holds 11 * 13 = 143, and the
  // one for 19 holds 143 * 17 = 2431.
  EXPECT_EQ(hex_of(sk_RSA_PRIME_INFO_value(r->prime_infos, 0)->pp), "8f");      // 11 * 13
  EXPECT_EQ(hex_of(sk_RSA_PRIME_INFO_value(r->prime_infos, 1)->pp), "097f");    // 11 * 13 * 17

  // A missing coefficient fails the call and leaves the caller its numbers.
  BIGNUM *p2[1] = {bn("17")}, *e2[1] = {bn("03")}, *c2[1] = {nullptr};
  EXPECT_EQ(RSA_set0_multi_prime_params(r.get(), p2, e2, c2, 1), 0);
  EXPECT_EQ(RSA_get_multi_prime_extra_count(r.get()), 2);
  EXPECT_EQ(hex_of(p2[0]), "17");
  // After the failure both numbers still belong to the test. The key also keeps its two earlier
  // extra primes, so a refused call changes nothing.
  BN_free(p2[0]);
  BN_free(e2[0]);
  EXPECT_EQ(RSA_set0_multi_prime_params(r.get(), nullptr, nullptr, nullptr, 1), 0);
}

TEST(RsaKey, AllParamsTakeTheFactorsInOrderAndEmptyTheLists) {
  Rsa r(RSA_new());
  KORVANE_STACK_OF(BIGNUM) *f = sk_BIGNUM_new_null(), *e = sk_BIGNUM_new_null(), *c = sk_BIGNUM_new_null();
  for (const char *v : {"0B", "0D", "11", "13"}) sk_BIGNUM_push(f, bn(v));
  for (const char *v : {"01", "02", "03", "04"}) sk_BIGNUM_push(e, bn(v));
  // There is one coefficient fewer than there are primes. The first, 05, belongs to the pair p and
  // q, then 06 goes with the third prime and 07 with the fourth.
  for (const char *v : {"05", "06", "07"}) sk_BIGNUM_push(c, bn(v));
  ASSERT_EQ(krvn_rsa_set0_all_params(r.get(), f, e, c), 1);
  // The numbers have moved into the key, so the frees below release just the emptied lists. Had
  // entries stayed behind, two owners would hold the same number.
  EXPECT_EQ(sk_BIGNUM_num(f) + sk_BIGNUM_num(e) + sk_BIGNUM_num(c), 0);
  EXPECT_EQ(RSA_get_version(r.get()), 1);
  EXPECT_EQ(hex_of(RSA_get0_coefficient(r.get())), "05");
  ASSERT_EQ(RSA_get_multi_prime_extra_count(r.get()), 2);
  const RSA_PRIME_INFO *r3 = sk_RSA_PRIME_INFO_value(r->prime_infos, 0);
  const RSA_PRIME_INFO *r4 = sk_RSA_PRIME_INFO_value(r->prime_infos, 1);
  EXPECT_EQ(hex_of(r3->r), "11");
  EXPECT_EQ(hex_of(r4->d), "04");
  EXPECT_EQ(hex_of(r4->t), "07");
  EXPECT_EQ(hex_of(r4->pp), "097f");
  sk_BIGNUM_free(f);
  sk_BIGNUM_free(e);
  sk_BIGNUM_free(c);

  KORVANE_STACK_OF(BIGNUM_const) *lf = sk_BIGNUM_const_new_null(), *le = sk_BIGNUM_const_new_null(),
                                 *lc = sk_BIGNUM_const_new_null();
  ASSERT_EQ(krvn_rsa_get0_all_params(r.get(), lf, le, lc), 1);
  EXPECT_EQ(sk_BIGNUM_const_num(lf), 4);
  EXPECT_EQ(sk_BIGNUM_const_num(le), 4);
  EXPECT_EQ(sk_BIGNUM_const_num(lc), 3);
  // Compares pointers, not values: the lists borrow the key's own numbers, which is why they are
  // freed without freeing their elements.
  EXPECT_EQ(sk_BIGNUM_const_value(lf, 3), r4->r);
  sk_BIGNUM_const_free(lf);
  sk_BIGNUM_const_free(le);
  sk_BIGNUM_const_free(lc);

  // No factor wider than n.
  ASSERT_EQ(RSA_set0_key(r.get(), bn("FFFF"), bn("03"), nullptr), 1);
  EXPECT_EQ(krvn_rsa_check_factors(r.get()), 1);
  // 0F has 4 bits while the factors 0x11 and 0x13 have 5, so the check fails. Under FFFF, with 16
  // bits, the same factors passed.
  ASSERT_EQ(RSA_set0_key(r.get(), bn("0F"), nullptr, nullptr), 1);
  EXPECT_EQ(krvn_rsa_check_factors(r.get()), 0);
}

TEST(RsaKey, SecurityBitsHoldTheMultiPrimeCap) {
  EXPECT_EQ(RSA_security_bits(rsatest::key_from(fixture("two-prime 2048")).get()), 112);
  EXPECT_EQ(RSA_security_bits(rsatest::key_from(fixture("three-prime 3072")).get()), 128);
  EXPECT_EQ(RSA_security_bits(rsatest::key_from(fixture("four-prime 4096")).get()), 152);
  // Five primes for 2560 bits are over the cap of three.
  EXPECT_EQ(RSA_security_bits(rsatest::key_from(fixture("five-prime 2560")).get()), 0);
  struct Cap {
    int bits, primes;
  };
  // The pairs sit on both sides of each step: 1023 bits allow two primes and 1024 three, 4095
  // still three and 4096 four, 8191 still four and 8192 five.
  for (const Cap c : {Cap{1023, 2}, Cap{1024, 3}, Cap{4095, 3}, Cap{4096, 4}, Cap{8191, 4}, Cap{8192, 5}})
    EXPECT_EQ(krvn_rsa_multip_cap(c.bits), c.primes) << c.bits;
}

TEST(RsaKey, BlindingDerivesAMissingPublicExponent) {
  const qtest::KatCase &k = fixture("two-prime 2048");
  Rsa r(RSA_new());
  // e only to satisfy the setter, then dropped as a key without one.
  ASSERT_EQ(RSA_set0_key(r.get(), bn(k["N"]), bn(k["E"]), bn(k["D"])), 1);
  ASSERT_EQ(RSA_set0_factors(r.get(), bn(k["P"]), bn(k["Q"])), 1);
  // Freeing e by hand needs the null that follows, or the key would free the same number again at
  // the end of the test.
  BN_free(r->e);
  r->e = nullptr;
  // With e gone, it has to be worked out from d, p and q. The blinding returned belongs to the
  // caller.
  BN_BLINDING *b = RSA_setup_blinding(r.get(), nullptr);
  EXPECT_NE(b, nullptr);
  BN_BLINDING_free(b);

  // Without p there is nothing left to derive e from, so the set-up must fail with its own reason.
  // The queue is cleared so that the reason read back comes from this call.
  BN_clear_free(r->p);
  r->p = nullptr;
  ERR_clear_error();
  EXPECT_EQ(RSA_setup_blinding(r.get(), nullptr), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), RSA_R_NO_PUBLIC_EXPONENT);

  EXPECT_EQ(RSA_blinding_on(r.get(), nullptr), 0);
  Rsa full = rsatest::key_from(k);
  ASSERT_EQ(RSA_blinding_on(full.get(), nullptr), 1);
  // The two flags exclude each other: switching blinding on leaves just the first set, and
  // switching it off leaves just the second.
  EXPECT_EQ(RSA_test_flag_bits(full.get(), RSA_FLAG_BLINDING | RSA_FLAG_NO_BLINDING), RSA_FLAG_BLINDING);
  RSA_blinding_off(full.get());
  EXPECT_EQ(RSA_test_flag_bits(full.get(), RSA_FLAG_BLINDING | RSA_FLAG_NO_BLINDING), RSA_FLAG_NO_BLINDING);
}

}  // namespace
