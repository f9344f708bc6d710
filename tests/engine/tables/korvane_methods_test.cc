// The software engine's test records: what its selectors list and hand
// out, the RC4 pair and SHA-1 digest on the envelope's legacy path, and
// the records' remaking after the engine's destroy function.
#include <gtest/gtest.h>

#include "crypto/engine/eng_korvane.h"
#include "include/korvane/err.h"
#include "tests/support/cipher_support.h"

namespace {

using namespace ctest;
using krvn::engine::korvane_ciphers;
using krvn::engine::korvane_destroy;
using krvn::engine::korvane_digests;

// Asks a selector for its list by way of a null record pointer and copies the result. The entry
// just past the count must be the closing 0: for the ciphers n is 2, so nids[2] is read.
std::vector<int> listed(int (*selector)(ENGINE *, const void **, const int **, int)) {
  const int *nids = nullptr;
  const int n = selector(nullptr, nullptr, &nids, 0);
  EXPECT_NE(nids, nullptr);
  std::vector<int> out(nids, nids + n);
  EXPECT_EQ(nids[n], 0);
  return out;
}

// The two selectors differ in the type of their record pointer. These wrappers give them one
// signature and always pass null for it, so they serve for listing only.
int cipher_list(ENGINE *e, const void **, const int **nids, int nid) { return korvane_ciphers(e, nullptr, nids, nid); }
int digest_list(ENGINE *e, const void **, const int **nids, int nid) { return korvane_digests(e, nullptr, nids, nid); }

const EVP_CIPHER *cipher_for(int nid) {
  // The pointer starts as a non-null dummy so that a selector which leaves it alone on a miss is
  // noticed: the return must be 1 with a record, or 0 with the pointer set to null.
  const EVP_CIPHER *c = reinterpret_cast<const EVP_CIPHER *>(1);
  const int ok = korvane_ciphers(nullptr, &c, nullptr, nid);
  EXPECT_EQ(ok, c != nullptr ? 1 : 0);
  return c;
}

const EVP_MD *digest_for(int nid) {
  const EVP_MD *d = reinterpret_cast<const EVP_MD *>(1);
  const int ok = korvane_digests(nullptr, &d, nullptr, nid);
  EXPECT_EQ(ok, d != nullptr ? 1 : 0);
  return d;
}

Bytes encrypt(const EVP_CIPHER *cipher, const Bytes &key, const Bytes &in) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Bytes out(in.size());
  int n = -1;
  // The cipher goes in first without a key, then the length, then the key, since the length
  // decides how much of the key is read. The output needs no spare room because these records have
  // a block size of 1.
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())), 1);
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr), 1);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size())), 1);
  EXPECT_EQ(n, static_cast<int>(in.size()));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

TEST(KorvaneRecords, SelectorsListTheirIdentifiers) {
  EXPECT_EQ(listed(cipher_list), (std::vector<int>{5, 97}));
  EXPECT_EQ(listed(digest_list), (std::vector<int>{64}));
  // Neither 37 nor 65 is listed. Asking for them is an ordinary miss, which must not raise an
  // error.
  EXPECT_EQ(cipher_for(37), nullptr);
  EXPECT_EQ(digest_for(65), nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(KorvaneRecords, RecordsDescribeTheirCiphersAndDigest) {
  const EVP_CIPHER *rc4 = cipher_for(5), *rc4_40 = cipher_for(97);
  ASSERT_NE(rc4, nullptr);
  ASSERT_NE(rc4_40, nullptr);
  // Lengths are in bytes: 16 is the 128-bit record and 5 the 40-bit one.
  EXPECT_EQ(EVP_CIPHER_get_key_length(rc4), 16);
  EXPECT_EQ(EVP_CIPHER_get_key_length(rc4_40), 5);
  for (const EVP_CIPHER *c : {rc4, rc4_40}) {
    EXPECT_EQ(EVP_CIPHER_get_block_size(c), 1);
    EXPECT_EQ(EVP_CIPHER_get_iv_length(c), 0);
    EXPECT_EQ(EVP_CIPHER_get_flags(c), static_cast<unsigned long>(EVP_CIPH_VARIABLE_LENGTH));
  }
  // The same record each time until the engine is destroyed.
  EXPECT_EQ(cipher_for(5), rc4);
  const EVP_MD *sha1 = digest_for(64);
  ASSERT_NE(sha1, nullptr);
  EXPECT_EQ(EVP_MD_get_type(sha1), 64);
  EXPECT_EQ(EVP_MD_get_pkey_type(sha1), 65);
  EXPECT_EQ(EVP_MD_get_size(sha1), 20);
  EXPECT_EQ(EVP_MD_get_block_size(sha1), 64);
}

// Each key of the file goes through the record of its length, and through
// the 128-bit record, whose key length is variable, as well.
TEST(KorvaneRecords, Rc4PairGivesTheRfc6229Keystream) {
  for (auto &c : vectors("rc4/rfc6229.txt")) {
    const Bytes key = unhex(c["Key"]), want = unhex(c["Keystream"]);
    const size_t off = std::stoul(c["Offset"]);
    // RC4 XORs its keystream into the input, so zeros come out as the keystream itself. It has to
    // run from the start: for 16 bytes at offset 16, 32 zeros are encrypted and the last 16 bytes
    // compared.
    const Bytes zeros(off + want.size(), 0);
    std::vector<const EVP_CIPHER *> records = {cipher_for(5)};
    if (key.size() == 5) records.push_back(cipher_for(97));
    for (const EVP_CIPHER *r : records) {
      SCOPED_TRACE(EVP_CIPHER_get_nid(r));
      const Bytes out = encrypt(r, key, zeros);
      EXPECT_EQ(hex(out.data() + off, want.size()), c["Keystream"]);
    }
  }
}

// The key is kept in room for 16 bytes: a longer variable length is
// refused at key set-up rather than written past it.
TEST(KorvaneRecords, KeysLongerThanTheirRoomAreRefused) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  const Bytes key = pattern(17, 4);
  ASSERT_EQ(EVP_EncryptInit_ex(ctx, cipher_for(5), nullptr, nullptr, nullptr), 1);
  // Setting the length succeeds even though 17 is too long; the refusal comes when the key is
  // given.
  ASSERT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, 17), 1);
  EXPECT_EQ(EVP_EncryptInit_ex(ctx, nullptr, nullptr, key.data(), nullptr), 0);
  EVP_CIPHER_CTX_free(ctx);
  // The refusal may leave an error in the queue, which later tests that expect an empty queue
  // would trip over.
  ERR_clear_error();
}

TEST(KorvaneRecords, Sha1RunsOnTheLegacyPath) {
  for (auto &c : vectors("sha/fips180_examples.txt")) {
    // Other algorithms in the file are passed over, as are records with a repeat count, which this
    // loop does not expand.
    if (c["Alg"] != "SHA1" || c.has("Repeat")) continue;
    const Bytes msg = unhex(c["Msg"]);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    ASSERT_EQ(EVP_DigestInit_ex(ctx, digest_for(64), nullptr), 1);
    // Split feeding: the state carries across updates.
    const size_t half = msg.size() / 2;
    EXPECT_EQ(EVP_DigestUpdate(ctx, msg.data(), half), 1);
    EXPECT_EQ(EVP_DigestUpdate(ctx, msg.data() + half, msg.size() - half), 1);
    EXPECT_EQ(EVP_DigestFinal_ex(ctx, md, &len), 1);
    EXPECT_EQ(hex(md, len), c["MD"]);
    EVP_MD_CTX_free(ctx);
  }
}

TEST(KorvaneRecords, DestroyFreesTheRecordsAndTheyAreMadeAgain) {
  ASSERT_NE(cipher_for(97), nullptr);
  ASSERT_NE(digest_for(64), nullptr);
  EXPECT_EQ(korvane_destroy(nullptr), 1);
  // Destroying again with nothing left to free must still report success.
  EXPECT_EQ(korvane_destroy(nullptr), 1);
  const EVP_CIPHER *again = cipher_for(97);
  ASSERT_NE(again, nullptr);
  // The new record is judged by its output and not by its address, which may well equal the old
  // one. The input is zeros, so the expected bytes are the first four of the keystream.
  EXPECT_EQ(hex(encrypt(again, unhex("0102030405"), Bytes(4, 0))), "b2396305");
  ASSERT_NE(digest_for(64), nullptr);
  EXPECT_EQ(listed(cipher_list), (std::vector<int>{5, 97}));
}

}  // namespace
