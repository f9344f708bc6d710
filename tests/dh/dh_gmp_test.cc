// Agreement and safe-prime generation checked with GMP (host only).
#include <gmp.h>
#include <gtest/gtest.h>

#include <vector>

#include "include/korvane/dh.h"
#include "tests/bn/bn_gmp_support.h"
#include "dh_support.h"

namespace {

using bntest::Mpz;
using dhtest::Dh;

// Both sides' secrets equal peer^x mod p as GMP computes it.
void expect_agreement(Dh a, Dh b) {
  ASSERT_EQ(DH_generate_key(a.get()), 1);
  ASSERT_EQ(DH_generate_key(b.get()), 1);
  const int n = DH_size(a.get());
  std::vector<unsigned char> za(static_cast<size_t>(n)), zb(za.size());
  ASSERT_EQ(DH_compute_key_padded(za.data(), DH_get0_public_key(b.get()), a.get()), n);
  ASSERT_EQ(DH_compute_key_padded(zb.data(), DH_get0_public_key(a.get()), b.get()), n);
  EXPECT_EQ(za, zb);
  Mpz p(DH_get0_prime(a.get())), x(DH_get0_private_key(a.get())),
      y(DH_get0_public_key(b.get())), z, ours;
  // GMP works out one side, b's public value to the power of a's private value. As za and zb were
  // found equal, checking za covers both.
  mpz_powm(z.get(), y.get(), x.get(), p.get());
  // Reads single bytes, most significant first, so zero padding at the front does not change the
  // number.
  mpz_import(ours.get(), za.size(), 1, 1, 0, 0, za.data());
  EXPECT_EQ(mpz_cmp(z.get(), ours.get()), 0);
}

TEST(DhGmp, AgreementMatchesGmp) {
  for (int nid : {1126, 1213, 3}) {
    SCOPED_TRACE(nid);
    expect_agreement(dhtest::named(nid), dhtest::named(nid));
  }
  // No q: a private value of bits(p) - 1 bits.
  Dh ref = dhtest::named(1126);
  Dh a = dhtest::over(bntest::Bn(BN_dup(DH_get0_prime(ref.get()))), bntest::word(2));
  Dh b = dhtest::over(bntest::Bn(BN_dup(DH_get0_prime(ref.get()))), bntest::word(2));
  for (DH *k : {a.get(), b.get()}) {
    // The prime is recognised as a named group, which sets nid and q. Both are cleared on each key
    // so that the private value is drawn from the size of p alone, 2047 bits here.
    krvn_dh_ffc_params(k)->nid = 0;
    krvn_dh_ffc_params(k)->q = nullptr;
  }
  expect_agreement(std::move(a), std::move(b));
}

TEST(DhGmp, GeneratedSafePrime) {
  Dh dh(DH_new());
  ASSERT_EQ(dh_builtin_genparams(dh.get(), 2048, 2, nullptr), 1);
  EXPECT_EQ(DH_get_length(dh.get()), 225);
  Mpz p(DH_get0_prime(dh.get())), q;
  EXPECT_EQ(mpz_sizeinbase(p.get(), 2), 2048u);
  EXPECT_EQ(mpz_fdiv_ui(p.get(), 24), 23u);
  // p is odd, so dropping its low bit gives (p - 1) / 2, as 23 gives 11. Both must be prime for a
  // safe prime.
  mpz_fdiv_q_2exp(q.get(), p.get(), 1);
  EXPECT_GT(mpz_probab_prime_p(p.get(), 25), 0);
  EXPECT_GT(mpz_probab_prime_p(q.get(), 25), 0);
}

}  // namespace
