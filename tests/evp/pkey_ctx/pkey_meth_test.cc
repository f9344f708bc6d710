// Legacy key-operation method records: their life, their slots and the
// application's list before the built-in table.
#include <gtest/gtest.h>

#include <cstring>

#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "tests/support/fresh_opener.h"

namespace {

// The tests do not call these stubs; what counts is the address stored in a slot. Slots with the
// same signature share a stub: f_sign serves sign, verify_recover, encrypt and decrypt.
int f_init(EVP_PKEY_CTX *) { return 1; }
int f_copy(EVP_PKEY_CTX *, const EVP_PKEY_CTX *) { return 1; }
void f_cleanup(EVP_PKEY_CTX *) {}
int f_gen(EVP_PKEY_CTX *, EVP_PKEY *) { return 1; }
int f_sign(EVP_PKEY_CTX *, unsigned char *, size_t *, const unsigned char *, size_t) { return 1; }
int f_verify(EVP_PKEY_CTX *, const unsigned char *, size_t, const unsigned char *, size_t) { return 1; }
int f_signctx_init(EVP_PKEY_CTX *, EVP_MD_CTX *) { return 1; }
int f_signctx(EVP_PKEY_CTX *, unsigned char *, size_t *, EVP_MD_CTX *) { return 1; }
int f_verifyctx(EVP_PKEY_CTX *, const unsigned char *, int, EVP_MD_CTX *) { return 1; }
int f_derive(EVP_PKEY_CTX *, unsigned char *, size_t *) { return 1; }
int f_ctrl(EVP_PKEY_CTX *, int, int, void *) { return 1; }
int f_ctrl_str(EVP_PKEY_CTX *, const char *, const char *) { return 1; }
int f_digestsign(EVP_MD_CTX *, unsigned char *, size_t *, const unsigned char *, size_t) { return 1; }
int f_digestverify(EVP_MD_CTX *, const unsigned char *, size_t, const unsigned char *, size_t) { return 1; }
int f_check(EVP_PKEY *) { return 1; }

TEST(PkeyMeth, NewCopyInfoAndFree) {
  EVP_PKEY_METHOD *m = EVP_PKEY_meth_new(EVP_PKEY_X25519, EVP_PKEY_FLAG_AUTOARGLEN);
  ASSERT_NE(m, nullptr);
  int id = 0, flags = 0;
  EVP_PKEY_meth_get0_info(&id, &flags, m);
  EXPECT_EQ(id, EVP_PKEY_X25519);
  // EVP_PKEY_meth_new adds the DYNAMIC flag to the flags asked for; it marks the record as one
  // that EVP_PKEY_meth_free may release.
  EXPECT_EQ(flags, EVP_PKEY_FLAG_AUTOARGLEN | EVP_PKEY_FLAG_DYNAMIC);
  EVP_PKEY_meth_get0_info(nullptr, nullptr, m);

  EVP_PKEY_METHOD *to = EVP_PKEY_meth_new(EVP_PKEY_X448, 0);
  ASSERT_NE(to, nullptr);
  EVP_PKEY_meth_set_ctrl(m, f_ctrl, f_ctrl_str);
  // The destination comes first. Functions are copied but identity is not: the target stays X448
  // and does not pick up AUTOARGLEN from its source.
  EVP_PKEY_meth_copy(to, m);
  EVP_PKEY_meth_get0_info(&id, &flags, to);
  EXPECT_EQ(id, EVP_PKEY_X448);
  EXPECT_EQ(flags, EVP_PKEY_FLAG_DYNAMIC);
  EXPECT_EQ(to->ctrl, f_ctrl);
  EXPECT_EQ(to->ctrl_str, f_ctrl_str);
  EVP_PKEY_meth_free(to);
  EVP_PKEY_meth_free(m);
  EVP_PKEY_meth_free(nullptr);

  // A record that was not made by EVP_PKEY_meth_new is left alone.
  EVP_PKEY_METHOD fixed{};
  fixed.pkey_id = EVP_PKEY_X25519;
  // This record is on the stack with flags 0. Without the DYNAMIC flag the call must return and
  // leave it untouched.
  EVP_PKEY_meth_free(&fixed);
  EXPECT_EQ(fixed.pkey_id, EVP_PKEY_X25519);
}

// The setters fill one record, the getters rebuild it in a second, empty one, and the two are then
// compared as a whole.
TEST(PkeyMeth, EverySlotIsSetAndReadBack) {
  EVP_PKEY_METHOD *m = EVP_PKEY_meth_new(EVP_PKEY_DH, 0);
  ASSERT_NE(m, nullptr);
  EVP_PKEY_meth_set_init(m, f_init);
  EVP_PKEY_meth_set_copy(m, f_copy);
  EVP_PKEY_meth_set_cleanup(m, f_cleanup);
  EVP_PKEY_meth_set_paramgen(m, f_init, f_gen);
  EVP_PKEY_meth_set_keygen(m, f_init, f_gen);
  EVP_PKEY_meth_set_sign(m, f_init, f_sign);
  EVP_PKEY_meth_set_verify(m, f_init, f_verify);
  EVP_PKEY_meth_set_verify_recover(m, f_init, f_sign);
  EVP_PKEY_meth_set_signctx(m, f_signctx_init, f_signctx);
  EVP_PKEY_meth_set_verifyctx(m, f_signctx_init, f_verifyctx);
  EVP_PKEY_meth_set_encrypt(m, f_init, f_sign);
  EVP_PKEY_meth_set_decrypt(m, f_init, f_sign);
  EVP_PKEY_meth_set_derive(m, f_init, f_derive);
  EVP_PKEY_meth_set_ctrl(m, f_ctrl, f_ctrl_str);
  EVP_PKEY_meth_set_digestsign(m, f_digestsign);
  EVP_PKEY_meth_set_digestverify(m, f_digestverify);
  EVP_PKEY_meth_set_check(m, f_check);
  EVP_PKEY_meth_set_public_check(m, f_check);
  EVP_PKEY_meth_set_param_check(m, f_check);
  EVP_PKEY_meth_set_digest_custom(m, f_signctx_init);

  // Every slot a record has, each set above exactly once.
  EVP_PKEY_METHOD got{};
  EVP_PKEY_meth_get_init(m, &got.init);
  EVP_PKEY_meth_get_copy(m, &got.copy);
  EVP_PKEY_meth_get_cleanup(m, &got.cleanup);
  EVP_PKEY_meth_get_paramgen(m, &got.paramgen_init, &got.paramgen);
  EVP_PKEY_meth_get_keygen(m, &got.keygen_init, &got.keygen);
  EVP_PKEY_meth_get_sign(m, &got.sign_init, &got.sign);
  EVP_PKEY_meth_get_verify(m, &got.verify_init, &got.verify);
  EVP_PKEY_meth_get_verify_recover(m, &got.verify_recover_init, &got.verify_recover);
  EVP_PKEY_meth_get_signctx(m, &got.signctx_init, &got.signctx);
  EVP_PKEY_meth_get_verifyctx(m, &got.verifyctx_init, &got.verifyctx);
  EVP_PKEY_meth_get_encrypt(m, &got.encrypt_init, &got.encrypt);
  EVP_PKEY_meth_get_decrypt(m, &got.decrypt_init, &got.decrypt);
  EVP_PKEY_meth_get_derive(m, &got.derive_init, &got.derive);
  EVP_PKEY_meth_get_ctrl(m, &got.ctrl, &got.ctrl_str);
  EVP_PKEY_meth_get_digestsign(m, &got.digestsign);
  EVP_PKEY_meth_get_digestverify(m, &got.digestverify);
  EVP_PKEY_meth_get_check(m, &got.check);
  EVP_PKEY_meth_get_public_check(m, &got.public_check);
  EVP_PKEY_meth_get_param_check(m, &got.param_check);
  EVP_PKEY_meth_get_digest_custom(m, &got.digest_custom);
  // Type and flags are not function slots, so they are copied directly. Otherwise got.flags would
  // be 0 against the DYNAMIC flag in m, and the comparison would fail.
  got.pkey_id = m->pkey_id;
  got.flags = m->flags;
  // A getter that is left out, or that writes nothing, leaves null in got where m has a function,
  // and the bytes differ.
  EXPECT_EQ(std::memcmp(&got, m, sizeof got), 0);

  // Null out pointers are skipped.
  int (*sign)(EVP_PKEY_CTX *, unsigned char *, size_t *, const unsigned char *, size_t) = nullptr;
  // Leaving out the init pointer must not stop the other function from being delivered.
  EVP_PKEY_meth_get_sign(m, nullptr, &sign);
  EXPECT_EQ(sign, f_sign);
  EVP_PKEY_meth_get_ctrl(m, nullptr, nullptr);
  EVP_PKEY_meth_free(m);
}

TEST(PkeyMeth, ApplicationListComesBeforeTheBuiltInTable) {
  // Positions 0 to builtin - 1 belong to the built-in table and the application's records are
  // numbered after them, although a search by type looks at the application's records first.
  const size_t builtin = EVP_PKEY_meth_get_count();
  EXPECT_EQ(EVP_PKEY_meth_get0(builtin), nullptr);
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X448), EVP_PKEY_meth_find(EVP_PKEY_X448));

  // Registered against key-type order, so finding a at position builtin and b right after it shows
  // sorting and not the order of registration.
  EVP_PKEY_METHOD *b = EVP_PKEY_meth_new(EVP_PKEY_X448, 0);
  EVP_PKEY_METHOD *a = EVP_PKEY_meth_new(EVP_PKEY_X25519, 0);
  ASSERT_EQ(EVP_PKEY_meth_add0(b), 1);
  ASSERT_EQ(EVP_PKEY_meth_add0(a), 1);
  EXPECT_EQ(EVP_PKEY_meth_get_count(), builtin + 2);
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X25519), a);
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X448), b);
  // Kept sorted by key type.
  EXPECT_EQ(EVP_PKEY_meth_get0(builtin), a);
  EXPECT_EQ(EVP_PKEY_meth_get0(builtin + 1), b);
  EXPECT_EQ(EVP_PKEY_meth_get0(builtin + 2), nullptr);

  for (EVP_PKEY_METHOD *m : {a, b}) {
    // Removal takes the record off the list without freeing it, so the caller frees it afterwards.
    // A second removal finds nothing and answers 0.
    EXPECT_EQ(EVP_PKEY_meth_remove(m), 1);
    EXPECT_EQ(EVP_PKEY_meth_remove(m), 0);
    // With the application's record gone, the search may fall back to the built-in one but must
    // not return m.
    EXPECT_NE(EVP_PKEY_meth_find(m->pkey_id), m);
    EVP_PKEY_meth_free(m);
  }
  // The list outlives this test, and another one expects a total of exactly ten, so nothing may be
  // left behind.
  EXPECT_EQ(EVP_PKEY_meth_get_count(), builtin);
}

TEST(PkeyMeth, NewestRecordOfATypeIsFoundAndOlderOnesStay) {
  const size_t builtin = EVP_PKEY_meth_get_count();
  EVP_PKEY_METHOD *first = EVP_PKEY_meth_new(EVP_PKEY_X25519, 0);
  EVP_PKEY_METHOD *other = EVP_PKEY_meth_new(EVP_PKEY_ED448, 0);
  EVP_PKEY_METHOD *second = EVP_PKEY_meth_new(EVP_PKEY_X25519, 0);
  EVP_PKEY_METHOD *low = EVP_PKEY_meth_new(EVP_PKEY_RSA, 0);
  for (EVP_PKEY_METHOD *m : {first, other, second, low}) ASSERT_EQ(EVP_PKEY_meth_add0(m), 1);
  EXPECT_EQ(EVP_PKEY_meth_get_count(), builtin + 4);
  // Of two records for one type, the one registered later wins.
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X25519), second);
  // Key-type order, equal types as registered; searching never reorders.
  const EVP_PKEY_METHOD *order[] = {low, first, second, other};
  // With ten built-in records, positions 10 to 13 hold low, first, second and other. The two
  // X25519 records keep their order even though the search above preferred the second.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(EVP_PKEY_meth_get0(builtin + i), order[i]) << i;

  // Removal goes by record and not by type, so the older X25519 record stays and is found again.
  ASSERT_EQ(EVP_PKEY_meth_remove(second), 1);
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X25519), first);
  for (EVP_PKEY_METHOD *m : {first, other, low}) ASSERT_EQ(EVP_PKEY_meth_remove(m), 1);
  // The record named second left the list earlier but was not freed then, which is why it appears
  // here and not in the loop before.
  for (EVP_PKEY_METHOD *m : {first, other, second, low}) EVP_PKEY_meth_free(m);
  EXPECT_EQ(EVP_PKEY_meth_get_count(), builtin);
}

TEST(PkeyMeth, EachOpenerHasItsOwnListFreedWithIt) {
  const size_t before = EVP_PKEY_meth_get_count();
  // Kept to compare after the block: if the openers shared one list, the record added inside would
  // change both this result and the count.
  const EVP_PKEY_METHOD *found = EVP_PKEY_meth_find(EVP_PKEY_X25519);
  {
    qtest::FreshOpener opener;
    ASSERT_EQ(KORVANE_init_crypto(0, nullptr), 1);
    EVP_PKEY_METHOD *m = EVP_PKEY_meth_new(EVP_PKEY_X25519, 0);
    ASSERT_EQ(EVP_PKEY_meth_add0(m), 1);
    EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X25519), m);
    // Left in the list: the opener's clean-up frees it (a leak otherwise).
  }
  EXPECT_EQ(EVP_PKEY_meth_get_count(), before);
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X25519), found);
}

TEST(PkeyMeth, BuiltInTableHoldsTheTenKeyTypes) {
  ASSERT_EQ(EVP_PKEY_meth_get_count(), 10u);
  EXPECT_EQ(EVP_PKEY_meth_get0(10), nullptr);
  const int types[] = {EVP_PKEY_RSA,     EVP_PKEY_DH,     EVP_PKEY_DSA,  EVP_PKEY_EC,      EVP_PKEY_RSA_PSS,
                       EVP_PKEY_DHX,     EVP_PKEY_X25519, EVP_PKEY_X448, EVP_PKEY_ED25519, EVP_PKEY_ED448};
  // The positions are fixed, from RSA at 0 to ED448 at 9, so a new built-in type means changing
  // the count, the array and the loop bound together.
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(EVP_PKEY_meth_get0(i)->pkey_id, types[i]) << i;
  // A built-in record is not the caller's to free.
  const EVP_PKEY_METHOD *x25519 = EVP_PKEY_meth_find(EVP_PKEY_X25519);
  // The search returns a const pointer, so the cast is needed to offer the record for freeing at
  // all. The same pointer must still be found afterwards, with its type intact.
  EVP_PKEY_meth_free(const_cast<EVP_PKEY_METHOD *>(x25519));
  EXPECT_EQ(EVP_PKEY_meth_find(EVP_PKEY_X25519), x25519);
  EXPECT_EQ(x25519->pkey_id, EVP_PKEY_X25519);
}

TEST(PkeyMeth, BuiltInTableIsSortedByKeyType) {
  // The algorithm modules add their records to the table; whatever it
  // holds comes first and in key-type order, and each one is found.
  const size_t n = EVP_PKEY_meth_get_count();
  for (size_t i = 0; i < n; ++i) {
    const EVP_PKEY_METHOD *m = EVP_PKEY_meth_get0(i);
    ASSERT_NE(m, nullptr);
    if (i > 0) {
      // Strictly less, so two built-in records of the same type would fail as well as a wrong
      // order.
      EXPECT_LT(EVP_PKEY_meth_get0(i - 1)->pkey_id, m->pkey_id);
    }
    // Holds while no application record covers the type, since such a record would be returned in
    // place of the built-in one.
    EXPECT_EQ(EVP_PKEY_meth_find(m->pkey_id), m);
  }
}

}  // namespace
