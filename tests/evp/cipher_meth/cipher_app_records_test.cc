// Cipher records built by the application: every field settable once
// while it is zero, copies that own themselves, and a free that touches
// nothing but such records.
#include <gtest/gtest.h>

#include "cipher_test_provider.h"

namespace {

// Two functions per callback type, so that each setter can be offered a first value and a rival.
// The tests compare them by address and never run them; the different return values keep the two
// bodies from being identical, and so from being folded into one address.
int init_a(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 1; }
int init_b(EVP_CIPHER_CTX *, const unsigned char *, const unsigned char *, int) { return 2; }
int do_cipher_a(EVP_CIPHER_CTX *, unsigned char *, const unsigned char *, size_t) { return 1; }
int do_cipher_b(EVP_CIPHER_CTX *, unsigned char *, const unsigned char *, size_t) { return 2; }
int cleanup_a(EVP_CIPHER_CTX *) { return 1; }
int cleanup_b(EVP_CIPHER_CTX *) { return 2; }
int asn1_a(EVP_CIPHER_CTX *, ASN1_TYPE *) { return 1; }
int asn1_b(EVP_CIPHER_CTX *, ASN1_TYPE *) { return 2; }
int ctrl_a(EVP_CIPHER_CTX *, int, int, void *) { return 1; }
int ctrl_b(EVP_CIPHER_CTX *, int, int, void *) { return 2; }

TEST(CipherAppRecords, EachFieldIsSetOnceAndKeepsItsFirstValue) {
  struct Field {
    const char *name;
    // With first true it writes the value that holds_first looks for, otherwise a different one.
    // It passes on the setter's result, 1 for stored and 0 for refused.
    int (*set)(EVP_CIPHER *c, bool first);
    bool (*holds_first)(const EVP_CIPHER *c);
  };
  const Field fields[] = {
      {"IV length", [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_iv_length(c, f ? 12 : 16); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_get_iv_length(c) == 12; }},
      {"flags",
       [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_flags(c, f ? EVP_CIPH_CBC_MODE : EVP_CIPH_ECB_MODE); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_get_flags(c) == EVP_CIPH_CBC_MODE; }},
      {"context size", [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_impl_ctx_size(c, f ? 24 : 48); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_impl_ctx_size(c) == 24; }},
      {"init", [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_init(c, f ? init_a : init_b); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_meth_get_init(c) == init_a; }},
      {"do-cipher",
       [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_do_cipher(c, f ? do_cipher_a : do_cipher_b); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_meth_get_do_cipher(c) == do_cipher_a; }},
      {"cleanup", [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_cleanup(c, f ? cleanup_a : cleanup_b); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_meth_get_cleanup(c) == cleanup_a; }},
      {"set-ASN.1", [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_set_asn1_params(c, f ? asn1_a : asn1_b); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_meth_get_set_asn1_params(c) == asn1_a; }},
      {"get-ASN.1", [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_get_asn1_params(c, f ? asn1_a : asn1_b); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_meth_get_get_asn1_params(c) == asn1_a; }},
      {"ctrl", [](EVP_CIPHER *c, bool f) { return EVP_CIPHER_meth_set_ctrl(c, f ? ctrl_a : ctrl_b); },
       [](const EVP_CIPHER *c) { return EVP_CIPHER_meth_get_ctrl(c) == ctrl_a; }},
  };
  // The identifier, block size and key length are given here and have no row in the table, so they
  // can be checked after the loop as bystanders.
  EVP_CIPHER *cipher = EVP_CIPHER_meth_new(427, 16, 32);
  ASSERT_NE(cipher, nullptr);
  // All rows share one record on purpose: a setter that wrote into a later row's field would make
  // that row's first set return 0 instead of 1.
  for (const Field &f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.set(cipher, true), 1);
    EXPECT_EQ(f.set(cipher, false), 0);
    EXPECT_TRUE(f.holds_first(cipher));
  }
  // Only the named fields were written.
  EXPECT_EQ(EVP_CIPHER_get_nid(cipher), 427);
  EXPECT_EQ(EVP_CIPHER_get_block_size(cipher), 16);
  EXPECT_EQ(EVP_CIPHER_get_key_length(cipher), 32);
  // The origin is what EVP_CIPHER_meth_free goes by, so an application record must carry this one,
  // with no provider behind it.
  EXPECT_EQ(cipher->origin, EVP_ORIG_METH);
  EXPECT_EQ(cipher->prov, nullptr);
  EVP_CIPHER_meth_free(cipher);
}

TEST(CipherAppRecords, AZeroFieldStaysSettable) {
  EVP_CIPHER *cipher = EVP_CIPHER_meth_new(0, 1, 0);
  ASSERT_NE(cipher, nullptr);
  // Whether a field is taken is judged by its value, not by earlier calls: storing 0 succeeds and
  // leaves the flags open for the next call.
  EXPECT_EQ(EVP_CIPHER_meth_set_flags(cipher, 0), 1);
  EXPECT_EQ(EVP_CIPHER_meth_set_flags(cipher, EVP_CIPH_STREAM_CIPHER | EVP_CIPH_VARIABLE_LENGTH), 1);
  // The stream-cipher mode adds no bits to the word, so only the variable-length flag is expected
  // back.
  EXPECT_EQ(EVP_CIPHER_get_flags(cipher), static_cast<unsigned long>(EVP_CIPH_VARIABLE_LENGTH));
  EVP_CIPHER_meth_free(cipher);
}

// The context's buffers hold EVP_MAX_BLOCK_LENGTH bytes of a block and
// EVP_MAX_IV_LENGTH of an IV: a record cannot ask for more.
TEST(CipherAppRecords, SizesBeyondTheContextsBuffersAreRefused) {
  EXPECT_EQ(EVP_CIPHER_meth_new(0, EVP_MAX_BLOCK_LENGTH + 1, 16), nullptr);
  EXPECT_EQ(EVP_CIPHER_meth_new(0, -1, 16), nullptr);
  // The limit is inclusive: the largest block is accepted where one byte more gave null.
  EVP_CIPHER *cipher = EVP_CIPHER_meth_new(0, EVP_MAX_BLOCK_LENGTH, 16);
  ASSERT_NE(cipher, nullptr);
  EXPECT_EQ(EVP_CIPHER_meth_set_iv_length(cipher, EVP_MAX_IV_LENGTH + 1), 0);
  EXPECT_EQ(EVP_CIPHER_meth_set_iv_length(cipher, -1), 0);
  // A refused length must leave the field at zero; had either bad value been stored, the set on
  // the next line would be refused as a second one.
  EXPECT_EQ(EVP_CIPHER_get_iv_length(cipher), 0);
  EXPECT_EQ(EVP_CIPHER_meth_set_iv_length(cipher, EVP_MAX_IV_LENGTH), 1);
  EVP_CIPHER_meth_free(cipher);
}

// A fixture of its own because the test needs the provider loaded, and gtest does not let TEST and
// TEST_F share a suite name.
class CipherAppCopies : public ciphtest::Suite {};

TEST_F(CipherAppCopies, DuplicateOwnsItselfAndFreeTouchesOnlyAppRecords) {
  const EVP_CIPHER *builtin = ciphtest::builtin();
  EVP_CIPHER *copy = EVP_CIPHER_meth_dup(builtin);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->origin, EVP_ORIG_METH);
  // The count is the copy's own: builtin() never sets one, so 1 cannot have been copied from it.
  EXPECT_EQ(copy->refcnt, 1);
  EXPECT_EQ(EVP_CIPHER_get_nid(copy), 427);
  EXPECT_EQ(EVP_CIPHER_get_flags(copy), static_cast<unsigned long>(EVP_CIPH_CBC_MODE));
  EXPECT_EQ(EVP_CIPHER_meth_get_init(copy), ciphtest::builtin_init);
  EXPECT_EQ(EVP_CIPHER_meth_get_do_cipher(copy), ciphtest::builtin_do_cipher);

  // A copy of the copy is a record of its own too.
  EVP_CIPHER *second = EVP_CIPHER_meth_dup(copy);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, copy);
  // The original goes first, so that the read of the second copy below happens when nothing of the
  // first is left to lean on.
  EVP_CIPHER_meth_free(copy);
  EXPECT_EQ(EVP_CIPHER_get_nid(second), 427);
  EVP_CIPHER_meth_free(second);

  // Neither the built-in record nor a fetched one is freed here.
  EVP_CIPHER_meth_free(const_cast<EVP_CIPHER *>(builtin));
  // The built-in record is a static constant, so releasing it would free storage that never came
  // from the heap.
  EXPECT_EQ(builtin->nid, 427);
  EVP_CIPHER *fetched = fetch("TEST-CIPHER");
  ASSERT_NE(fetched, nullptr);
  const int32_t refs = fetched->refcnt;
  // A fetched record cannot be copied this way; the answer is null and there is nothing to free.
  EXPECT_EQ(EVP_CIPHER_meth_dup(fetched), nullptr);
  EVP_CIPHER_meth_free(fetched);
  // The count is compared with its value before both calls, because the store may hold references
  // beside the caller's.
  EXPECT_EQ(fetched->refcnt, refs);
  EXPECT_STREQ(EVP_CIPHER_get0_name(fetched), "TEST-CIPHER");
  // This is the call that gives back the reference taken by fetch().
  EVP_CIPHER_free(fetched);
  EVP_CIPHER_meth_free(nullptr);
}

}  // namespace
