// The key object and its methods: the default method per opener (null
// brings back the built-in one), method tables built by applications and
// dispatched to, the wiping of a replaced private value, copies by
// selection, key generation over given parameters, and the checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "crypto/dsa/dsa_local.h"
#include "include/internal/bignum.h"
#include "include/internal/dsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"
#include "dsa_support.h"

namespace {

using dsatest::bn;
using dsatest::Bytes;
using dsatest::digest;
using dsatest::Dsa;
using dsatest::key_of;
using dsatest::rfc_key;
using dsatest::Sig;

int g_signs = 0;
// Counts its calls and hands over to the library's own signer with a random nonce. The slot's
// signature has no argument for a nonce kind, so a caller's wish for another kind cannot reach it.
DSA_SIG *counting_sign(const unsigned char *dgst, int dlen, DSA *dsa) {
  ++g_signs;
  return krvn_dsa_do_sign_int(dgst, dlen, dsa, KRVN_DSA_NONCE_RANDOM, nullptr, nullptr, nullptr);
}

TEST(DsaMethod, ANullDefaultBringsBackTheBuiltInOne) {
  DSA_METHOD *mine = DSA_meth_dup(DSA_builtin_method());
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(DSA_meth_set1_name(mine, "counting"), 1);
  ASSERT_EQ(DSA_meth_set_sign(mine, counting_sign), 1);
  EXPECT_STREQ(DSA_meth_get0_name(DSA_builtin_method()), "Korvane DSA method");

  DSA_set_default_method(mine);
  // The new key picks up the default as it is created, so this has to come after
  // DSA_set_default_method.
  Dsa key = key_of(rfc_key("A.2.1"));
  EXPECT_EQ(DSA_get_method(key.get()), mine);
  const Bytes h = digest("SHA1", "sample");
  g_signs = 0;
  // Room for the longest DER signature under a 160-bit q: each INTEGER takes 2 header bytes and up
  // to 21 of content, so 2 + 2 * 23 = 48.
  Bytes der(48);
  unsigned int len = 0;
  // A method of the application's signs itself, whatever nonce is asked for.
  ASSERT_EQ(krvn_dsa_sign_int(0, h.data(), 20, der.data(), &len, key.get(), KRVN_DSA_NONCE_RFC6979,
                              "SHA1", nullptr, nullptr),
            1);
  EXPECT_EQ(g_signs, 1);
  EXPECT_EQ(DSA_verify(0, h.data(), 20, der.data(), static_cast<int>(len), key.get()), 1);

  DSA_set_default_method(nullptr);
  EXPECT_EQ(DSA_get_default_method(), DSA_builtin_method());
  Dsa after(DSA_new());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(DSA_get_method(after.get()), DSA_builtin_method());
  // The key still points at this table, so it has to go before the table is freed.
  key.reset();
  DSA_meth_free(mine);
}

TEST(DsaMethod, TheDefaultIsKeptPerOpener) {
  DSA_METHOD *mine = DSA_meth_new("other opener's", 0);
  ASSERT_NE(mine, nullptr);
  {
    // The default set below belongs to this scoped opener; once it is gone, the outer one must
    // still show the built-in method.
    qtest::FreshOpener opener;
    DSA_set_default_method(mine);
    EXPECT_EQ(DSA_get_default_method(), mine);
  }
  EXPECT_EQ(DSA_get_default_method(), DSA_builtin_method());
  DSA_meth_free(mine);
}

int g_inits = 0, g_finishes = 0;
int count_init(DSA *) { return ++g_inits; }
int count_finish(DSA *) { return ++g_finishes; }
int failing_init(DSA *) { return 0; }

// Every slot reads back what was set; a duplicate is independent of its
// source; init and finish run as a key takes and leaves the method.
TEST(DsaMethod, AccessorsAndLifecycle) {
  DSA_METHOD *m = DSA_meth_new("table", 0x20);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(DSA_meth_get_flags(m), 0x20);
  int marker = 0;
  EXPECT_EQ(DSA_meth_set0_app_data(m, &marker), 1);
  EXPECT_EQ(DSA_meth_get0_app_data(m), &marker);
  EXPECT_EQ(DSA_meth_set_flags(m, 3), 1);
  EXPECT_EQ(DSA_meth_get_flags(m), 3);
  const DSA_METHOD *b = DSA_builtin_method();
  EXPECT_EQ(DSA_meth_set_sign(m, DSA_meth_get_sign(b)), 1);
  EXPECT_EQ(DSA_meth_set_sign_setup(m, DSA_meth_get_sign_setup(b)), 1);
  EXPECT_EQ(DSA_meth_set_verify(m, DSA_meth_get_verify(b)), 1);
  EXPECT_EQ(DSA_meth_get_sign(m), DSA_meth_get_sign(b));
  EXPECT_EQ(DSA_meth_get_sign_setup(m), DSA_meth_get_sign_setup(b));
  EXPECT_EQ(DSA_meth_get_verify(m), DSA_meth_get_verify(b));
  // These slots are optional: the built-in method leaves them null and the library does the work
  // itself. An empty sign or verify slot, by contrast, makes the operation fail, as shown further
  // down.
  EXPECT_EQ(DSA_meth_get_mod_exp(b), nullptr);
  EXPECT_EQ(DSA_meth_get_bn_mod_exp(b), nullptr);
  EXPECT_EQ(DSA_meth_get_paramgen(b), nullptr);
  EXPECT_EQ(DSA_meth_get_keygen(b), nullptr);
  EXPECT_EQ(DSA_meth_get_flags(b), DSA_FLAG_FIPS_METHOD);
  EXPECT_EQ(DSA_meth_set_init(m, count_init), 1);
  EXPECT_EQ(DSA_meth_set_finish(m, count_finish), 1);
  EXPECT_EQ(DSA_meth_get_init(m), count_init);
  EXPECT_EQ(DSA_meth_get_finish(m), count_finish);

  DSA_METHOD *copy = DSA_meth_dup(m);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(DSA_meth_set1_name(copy, "copy"), 1);
  EXPECT_STREQ(DSA_meth_get0_name(m), "table");
  EXPECT_EQ(DSA_meth_get0_app_data(copy), &marker);
  DSA_meth_free(copy);

  g_inits = g_finishes = 0;
  Dsa key = key_of(rfc_key("A.2.2"));
  // The built-in init caches the Montgomery form of p.
  EXPECT_NE(DSA_test_flags(key.get(), DSA_FLAG_CACHE_MONT_P), 0);
  EXPECT_EQ(DSA_test_flags(key.get(), DSA_FLAG_FIPS_METHOD), 0);
  // Switching runs the new table's init, which brings the count to 1. Its sign, sign_setup and
  // verify are the built-in functions, so the key can still sign.
  ASSERT_EQ(DSA_set_method(key.get(), m), 1);
  EXPECT_EQ(g_inits, 1);
  const Bytes h = digest("SHA256", "sample");
  Sig sig(DSA_do_sign(h.data(), static_cast<int>(h.size()), key.get()));
  ASSERT_NE(sig, nullptr);
  EXPECT_EQ(DSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), key.get()), 1);
  // Dropping the last reference runs the table's finish, so m must still be alive here.
  key.reset();
  EXPECT_EQ(g_finishes, 1);

  // A table with empty slots fails those operations instead of jumping.
  DSA_METHOD *empty = DSA_meth_new("empty", 0);
  Dsa bare = key_of(rfc_key("A.2.1"));
  ASSERT_EQ(DSA_set_method(bare.get(), empty), 1);
  EXPECT_EQ(DSA_do_sign(h.data(), 20, bare.get()), nullptr);
  // -1 marks an operation that could not run, as opposed to 0 for a signature that does not match.
  EXPECT_EQ(DSA_do_verify(h.data(), 20, sig.get(), bare.get()), -1);
  bare.reset();

  ASSERT_EQ(DSA_meth_set_init(empty, failing_init), 1);
  // DSA_new now reaches an init that returns 0, so it has to give up the half-made key and return
  // null.
  DSA_set_default_method(empty);
  ERR_clear_error();
  EXPECT_EQ(DSA_new(), nullptr);
  EXPECT_EQ(qtest::take_last_reason(), ERR_R_INIT_FAIL);
  // The default goes back before empty is freed, or the next DSA_new in this opener would follow a
  // dangling table.
  DSA_set_default_method(nullptr);
  DSA_meth_free(empty);
  DSA_meth_free(m);
}

// The words of a private value being replaced must be zero by the time
// their block is freed.
const void *g_watched = nullptr;
size_t g_watched_len = 0;
bool g_watched_was_wiped = false;
void *plain_malloc(uint32_t n, const char *, int) { return std::malloc(n); }
void *plain_realloc(void *p, uint32_t n, const char *, int) { return std::realloc(p, n); }
// Checks the block at the watched address while its bytes can still be read, that is before
// std::free. Clearing g_watched records that the block was seen and keeps a later block at the
// same address from being checked in its place.
void watching_free(void *p, const char *, int) {
  if (p != nullptr && p == g_watched) {
    const auto *b = static_cast<const unsigned char *>(p);
    g_watched_was_wiped = true;
    for (size_t i = 0; i < g_watched_len; ++i) g_watched_was_wiped &= b[i] == 0;
    g_watched = nullptr;
  }
  std::free(p);
}

TEST(DsaKey, ReplacingThePrivateValueWipesTheOldOne) {
  qtest::FreshOpener opener;
  ASSERT_EQ(CRYPTO_set_mem_functions(plain_malloc, plain_realloc, watching_free), 1);
  {
    Dsa key(DSA_new());
    BIGNUM *x = bn("411602CB19A6CCC34494D79D98EF1E7ED5AF25F7");
    ASSERT_EQ(DSA_set0_key(key.get(), bn("1234"), x), 1);
    EXPECT_NE(BN_get_flags(x, BN_FLG_CONSTTIME), 0);
    // Address and length are taken now, because the second DSA_set0_key frees x and neither could
    // be asked for after that. For this 20-byte x with 64-bit words that is 3 words, 24 bytes.
    g_watched = bn_get_words(x);
    g_watched_len = static_cast<size_t>(bn_get_top(x)) * sizeof(BN_ULONG);
    g_watched_was_wiped = false;
    ASSERT_EQ(DSA_set0_key(key.get(), nullptr, bn("5678")), 1);
    EXPECT_EQ(g_watched, nullptr) << "the old value was freed";
    EXPECT_TRUE(g_watched_was_wiped);
    EXPECT_EQ(BN_get_word(DSA_get0_public_key(key.get())), 0x1234u) << "a null leaves the value";
  }
}

TEST(DsaKey, SettersAndGetters) {
  Dsa key(DSA_new());
  // Held by owners of their own, since a refused DSA_set0_pqg takes nothing over and the caller
  // still has to free them.
  dsatest::Bn p0(bn("17")), g0(bn("2"));
  EXPECT_EQ(DSA_set0_pqg(key.get(), p0.get(), nullptr, g0.get()), 0) << "q in neither";
  EXPECT_EQ(DSA_get0_prime(key.get()), nullptr);
  // A tiny but real group: 0x17 is 23 and 0xB is 11, and 2^11 = 2048 = 89 * 23 + 1, so 2 has order
  // 11. Its square 4, set next, has the same order.
  BIGNUM *p = bn("17"), *q = bn("B"), *g = bn("2");
  ASSERT_EQ(DSA_set0_pqg(key.get(), p, q, g), 1);
  BIGNUM *g2 = bn("4");
  // Nulls are allowed now that the key holds p and q: they keep the current pointers and only g
  // changes.
  ASSERT_EQ(DSA_set0_pqg(key.get(), nullptr, nullptr, g2), 1);
  const BIGNUM *gp = nullptr, *qp = nullptr, *pp = nullptr;
  DSA_get0_pqg(key.get(), &pp, &qp, &gp);
  EXPECT_EQ(pp, p);
  EXPECT_EQ(qp, q);
  EXPECT_EQ(gp, g2);
  EXPECT_EQ(DSA_get0_generator(key.get()), g2);
  EXPECT_EQ(DSA_get0_subprime(key.get()), q);
  DSA_set_flags(key.get(), 0x30);
  EXPECT_EQ(DSA_test_flags(key.get(), 0x10), 0x10);
  DSA_clear_flags(key.get(), 0x10);
  // The result is the masked bits, not 0 or 1: 0x30 with 0x10 cleared leaves 0x20.
  EXPECT_EQ(DSA_test_flags(key.get(), 0x30), 0x20);
  EXPECT_EQ(DSA_get0_engine(key.get()), nullptr);
  EXPECT_EQ(DSA_add_ref(key.get()), 1);
  DSA_free(key.get());  // the extra reference
  int idx_value = 7;
  EXPECT_EQ(DSA_set_ex_data(key.get(), 0, &idx_value), 1);
  EXPECT_EQ(DSA_get_ex_data(key.get(), 0), &idx_value);
}

// Values come along only with their parameters; what is absent stays absent.
TEST(DsaKey, CopiesBySelection) {
  Dsa key = key_of(rfc_key("A.2.1"));
  // Bits 0x01 and 0x02 ask for key values without 0x04, which brings the parameters, so no copy is
  // made at all.
  EXPECT_EQ(krvn_dsa_dup(key.get(), 0x02), nullptr);
  EXPECT_EQ(krvn_dsa_dup(key.get(), 0x01), nullptr);
  Dsa params(krvn_dsa_dup(key.get(), 0x04));
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(BN_cmp(DSA_get0_prime(params.get()), DSA_get0_prime(key.get())), 0);
  EXPECT_EQ(DSA_get0_public_key(params.get()), nullptr);
  EXPECT_EQ(DSA_get0_private_key(params.get()), nullptr);
  Dsa all(krvn_dsa_dup(key.get(), 0x07));
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(BN_cmp(DSA_get0_private_key(all.get()), DSA_get0_private_key(key.get())), 0);
  EXPECT_NE(BN_get_flags(DSA_get0_private_key(all.get()), BN_FLG_CONSTTIME), 0);
  EXPECT_EQ(krvn_dsa_is_foreign(all.get()), 0);
  DSA_METHOD *m = DSA_meth_dup(DSA_builtin_method());
  ASSERT_EQ(DSA_set_method(all.get(), m), 1);
  // The table is an unchanged duplicate of the built-in one, so a key counts as foreign by which
  // table it points at, not by what the slots hold. Such a key cannot be duplicated.
  EXPECT_EQ(krvn_dsa_is_foreign(all.get()), 1);
  EXPECT_EQ(krvn_dsa_dup(all.get(), 0x07), nullptr);
  all.reset();
  DSA_meth_free(m);
}

// A key made over given parameters passes every check and signs; each check
// catches the value it is for.
TEST(DsaKey, GenerationAndChecks) {
  Dsa key = key_of(rfc_key("A.2.2"), false);
  BN_free(const_cast<BIGNUM *>(DSA_get0_public_key(key.get())));
  // The key would otherwise keep a pointer to the number just freed. With neither value present,
  // generation has to create both.
  key->pub_key = nullptr;
  ASSERT_EQ(DSA_generate_key(key.get()), 1);
  const BIGNUM *x = DSA_get0_private_key(key.get()), *y = DSA_get0_public_key(key.get());
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  int res = -1;
  EXPECT_EQ(krvn_dsa_check_priv_key(key.get(), x, &res), 1);
  EXPECT_EQ(krvn_dsa_check_pub_key(key.get(), y, &res), 1);
  EXPECT_EQ(krvn_dsa_check_pub_key_partial(key.get(), y, &res), 1);
  EXPECT_EQ(krvn_dsa_check_pairwise(key.get()), 1);
  EXPECT_EQ(krvn_dsa_check_params(key.get(), 1, &res), 1);
  const Bytes h = digest("SHA256", "generated");
  Sig sig(DSA_do_sign(h.data(), static_cast<int>(h.size()), key.get()));
  ASSERT_NE(sig, nullptr);
  EXPECT_EQ(DSA_do_verify(h.data(), static_cast<int>(h.size()), sig.get(), key.get()), 1);

  // A private value has to lie in 1 to q - 1, so q itself is the smallest that is too large.
  EXPECT_EQ(krvn_dsa_check_priv_key(key.get(), DSA_get0_subprime(key.get()), &res), 0);
  EXPECT_EQ(res, FFC_ERROR_PRIVKEY_TOO_LARGE);
  dsatest::Bn one(bn("1"));
  EXPECT_EQ(krvn_dsa_check_pub_key_partial(key.get(), one.get(), &res), 0);
  EXPECT_EQ(res, FFC_ERROR_PUBKEY_TOO_SMALL);
  // 2 is in range but not in the order-q subgroup.
  dsatest::Bn two(bn("2"));
  EXPECT_EQ(krvn_dsa_check_pub_key_partial(key.get(), two.get(), &res), 1);
  // The full check also raises the value to the power q and wants 1 mod p, which 2 fails.
  EXPECT_EQ(krvn_dsa_check_pub_key(key.get(), two.get(), &res), 0);
  EXPECT_EQ(res, FFC_ERROR_PUBKEY_INVALID);
  // Swaps in a public value that does not belong to x while the private one stays, so the pair no
  // longer matches. The key takes ownership, hence the duplicate: two frees its own number.
  ASSERT_EQ(DSA_set0_key(key.get(), BN_dup(two.get()), nullptr), 1);
  EXPECT_EQ(krvn_dsa_check_pairwise(key.get()), 0);
}

TEST(DsaKey, PrecheckRefusesMisshapenParameters) {
  const qtest::KatCase &k = rfc_key("A.2.1");
  struct Case {
    const char *what;
    const char *p, *q;
    int reason;
  };
  // These strings own the characters that the c_str pointers in cases refer to, so they have to
  // live until the loop ends.
  const std::string p = k["P"], q = k["Q"];
  const Case cases[] = {
      {"q as long as p", p.c_str(), p.c_str(), DSA_R_BAD_Q_VALUE},
      {"no q", p.c_str(), nullptr, DSA_R_BAD_FFC_PARAMETERS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Dsa key(DSA_new());
    // The fields are filled directly because DSA_set0_pqg refuses a set without q, which is one of
    // the cases here.
    key->params.p = bn(c.p);
    if (c.q != nullptr) key->params.q = bn(c.q);
    int res = 0;
    ERR_clear_error();
    EXPECT_EQ(dsa_precheck_params(key.get(), &res), 0);
    EXPECT_EQ(res, FFC_CHECK_INVALID_PQ);
    EXPECT_EQ(qtest::take_last_reason(), c.reason);
  }
  Dsa huge(DSA_new());
  huge->params.p = BN_new();
  // Setting bit 10000 makes a number of 10001 bits; q is a proper one, so the size of p is what
  // the check trips over.
  ASSERT_TRUE(BN_set_bit(huge->params.p, 10000));
  huge->params.q = bn(q);
  int res = 0;
  EXPECT_EQ(dsa_precheck_params(huge.get(), &res), 0);
  EXPECT_EQ(qtest::take_last_reason(), DSA_R_MODULUS_TOO_LARGE);
}

}  // namespace
