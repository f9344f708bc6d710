// The PBE table: built-in rows, rows an application adds, and the refusal of
// identifiers it has no row for.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/asn1.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/init.h"
#include "include/korvane/objects.h"
#include "platform/exec/exec_control.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"

namespace {

// One expected answer of the table. cipher and md are compared only when found is 1, so the zeros
// in the refused rows are mere filler, while -1 is a real expectation: the row names no cipher or
// no digest.
struct Lookup {
  int type, nid;
  int found, cipher, md;
};

TEST(PbeTable, BuiltInRowsAnswerByKindAndNid) {
  const Lookup cases[] = {
      {EVP_PBE_TYPE_OUTER, 161, 1, -1, -1},  // PBES2
      {EVP_PBE_TYPE_OUTER, 170, 1, 31, 64},  // PBE-SHA1-DES
      {EVP_PBE_TYPE_OUTER, 9, 1, 31, 3},     // first row
      {EVP_PBE_TYPE_PRF, 799, 1, -1, 672},   // hmacWithSHA256
      {EVP_PBE_TYPE_PRF, 1281, 1, -1, 1143}, // last PRF row
      {EVP_PBE_TYPE_KDF, 973, 1, -1, -1},    // scrypt
      {EVP_PBE_TYPE_PRF, 161, 0, 0, 0},      // right NID, wrong kind
      {EVP_PBE_TYPE_OUTER, 0, 0, 0, 0},
      {EVP_PBE_TYPE_KDF, 0, 0, 0, 0},
  };
  for (const Lookup &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.nid);
    // Fresh zeros for each row, so that an answer left over from the row before cannot pass for
    // this one's.
    int cipher = 0, md = 0;
    ASSERT_EQ(EVP_PBE_find(c.type, c.nid, &cipher, &md, nullptr), c.found);
    if (c.found) {
      EXPECT_EQ(cipher, c.cipher);
      EXPECT_EQ(md, c.md);
    }
  }
  // Row 161 carries two generators, and the plain lookup above asks for neither, so the extended
  // one is needed to see both.
  EVP_PBE_KEYGEN *keygen = nullptr;
  EVP_PBE_KEYGEN_EX *keygen_ex = nullptr;
  ASSERT_EQ(EVP_PBE_find_ex(EVP_PBE_TYPE_OUTER, 161, nullptr, nullptr, &keygen, &keygen_ex), 1);
  EXPECT_EQ(keygen, &PKCS5_v2_PBE_keyivgen);
  EXPECT_EQ(keygen_ex, &PKCS5_v2_PBE_keyivgen_ex);
}

// The walk stops at the first index EVP_PBE_get refuses, which leaves n equal to the number of
// rows. Each row must be strictly greater than the last by kind, then by NID, so a duplicate fails
// as surely as a misplaced row. The -1 starting pair lets the first row pass.
TEST(PbeTable, GetWalksTheBuiltInRowsInOrder) {
  int prev_type = -1, prev_nid = -1;
  size_t n = 0;
  for (int type = 0, nid = 0; EVP_PBE_get(&type, &nid, n) == 1; ++n) {
    EXPECT_TRUE(type > prev_type || (type == prev_type && nid > prev_nid)) << n;
    EXPECT_EQ(EVP_PBE_find(type, nid, nullptr, nullptr, nullptr), 1) << n;
    prev_type = type;
    prev_nid = nid;
  }
  EXPECT_EQ(n, 34u);
  int type = -1, nid = -1;
  // With 34 rows the last index is 33, and it must hold the scrypt row.
  ASSERT_EQ(EVP_PBE_get(&type, &nid, 33), 1);
  EXPECT_EQ(type, EVP_PBE_TYPE_KDF);
  EXPECT_EQ(nid, 973);
}

TEST(PbeTable, AddedRowsShadowBuiltInOnesUntilCleanup) {
  // Added out of order, so a list kept unsorted would answer wrongly.
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_PRF, 5000, -1, 4, nullptr), 1);
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 10, 44, 64, PKCS5_PBE_keyivgen), 1);
  // A second row for the same kind and NID is accepted but does not replace the first: the lookup
  // below still gives 44 and 64, not 37 and 4.
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 10, 37, 4, nullptr), 1);
  // This form takes no kind and files the row as an outer one, as the lookup of 3000 below shows.
  // The null cipher is stored as -1.
  ASSERT_EQ(EVP_PBE_alg_add(3000, nullptr, nullptr, nullptr), 1);
  int cipher = 0, md = 0;
  // Starts out non-null, so the null expected below proves that the lookup wrote it: a row added
  // this way has no extended generator.
  EVP_PBE_KEYGEN_EX *keygen_ex = &PKCS5_PBE_keyivgen_ex;
  ASSERT_EQ(EVP_PBE_find_ex(EVP_PBE_TYPE_OUTER, 10, &cipher, &md, nullptr, &keygen_ex), 1);
  EXPECT_EQ(cipher, 44);
  EXPECT_EQ(md, 64);
  EXPECT_EQ(keygen_ex, nullptr);
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_PRF, 5000, nullptr, &md, nullptr), 1);
  EXPECT_EQ(md, 4);
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 3000, &cipher, &md, nullptr), 1);
  EXPECT_EQ(cipher, -1);
  // Built-in rows that nobody shadowed must go on answering while added rows exist.
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_PRF, 799, nullptr, &md, nullptr), 1);
  EXPECT_EQ(md, 672);

  EVP_PBE_cleanup();
  ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 10, &cipher, &md, nullptr), 1);
  EXPECT_EQ(cipher, 31);
  EXPECT_EQ(md, 4);
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_PRF, 5000, nullptr, nullptr, nullptr), 0);
  // Cleanup must leave the table ready for new rows, not closed. The last cleanup keeps this row
  // out of later tests.
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 4000, -1, -1, nullptr), 1);
  EXPECT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 4000, nullptr, nullptr, nullptr), 1);
  EVP_PBE_cleanup();
}

// The rows an application added are the toolkit's to free when the
// library closes: an opener that started the toolkit, added a row and
// ended leaves no block in its pool.
TEST(PbeTable, AddedRowsEndWithTheLibrary) {
  krvn::data::implicit_base();  // the system libraries it brings stay
  // The count is compared with this baseline rather than with zero, so blocks that were there
  // before the opener do not matter.
  const long leaks = qx_exec_pool_leaks();
  {
    // The row is left without a call to EVP_PBE_cleanup, and the inner block ends the opener
    // before the pool is counted again.
    qtest::FreshOpener opener;
    ASSERT_EQ(KORVANE_init_crypto(0, nullptr), 1);
    ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 4000, -1, -1, nullptr), 1);
    ASSERT_EQ(EVP_PBE_find(EVP_PBE_TYPE_OUTER, 4000, nullptr, nullptr, nullptr), 1);
  }
  EXPECT_EQ(qx_exec_pool_leaks(), leaks);
}

TEST(PbeTable, CipherInitRefusesWhatTheTableLacks) {
  ERR_clear_error();
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  struct Case {
    ASN1_OBJECT *obj;
    const char *data;
  };
  const Case cases[] = {
      {OBJ_nid2obj(672), "TYPE=sha256"},
      {nullptr, "TYPE=NULL"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(EVP_PBE_CipherInit_ex(c.obj, "pw", -1, nullptr, ctx, 1, nullptr, nullptr), 0);
    auto errs = qtest::drain_errors();
    // One refusal must leave exactly one record, whose data names the object by its short name, or
    // NULL when there was none.
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), EVP_R_UNKNOWN_PBE_ALGORITHM);
    EXPECT_EQ(errs[0].data, c.data);
  }
  // A row without a generator is refused rather than called.
  ASSERT_EQ(EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, 672, -1, -1, nullptr), 1);
  // The same NID 672 was unknown in the loop above. Now its row is found, so the refusal has to
  // come from the missing generator and carries another reason.
  EXPECT_EQ(EVP_PBE_CipherInit(OBJ_nid2obj(672), "pw", -1, nullptr, ctx, 1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION);
  EVP_PBE_cleanup();
  EVP_CIPHER_CTX_free(ctx);
}

}  // namespace

namespace {

TEST(BytesToKey, CountsNullOutputsAndTheKeyLength) {
  const EVP_CIPHER *c = EVP_get_cipherbyname("DES-EDE3-CBC");
  unsigned char key0[24], key1[24], iv0[8], iv1[8], only_iv[8];
  unsigned char untouched[24] = {0};
  // With no data nothing is derived: the call only reports the key length, and the buffer keeps
  // its zeros.
  EXPECT_EQ(EVP_BytesToKey(c, EVP_sha1(), nullptr, nullptr, 0, 1, untouched, nullptr), 24);
  EXPECT_EQ(untouched[0], 0);
  const unsigned char data[] = "pw";
  // A count of 0 must act like 1, as the first hash is made in either case.
  ASSERT_EQ(EVP_BytesToKey(c, EVP_sha1(), nullptr, data, 2, 0, key0, iv0), 24);
  ASSERT_EQ(EVP_BytesToKey(c, EVP_sha1(), nullptr, data, 2, 1, key1, iv1), 24);
  EXPECT_EQ(0, memcmp(key0, key1, 24));
  EXPECT_EQ(0, memcmp(iv0, iv1, 8));
  // A null key still consumes its bytes.
  ASSERT_EQ(EVP_BytesToKey(c, EVP_sha1(), nullptr, data, 2, 1, nullptr, only_iv), 24);
  // SHA-1 yields 20 bytes a round, so the 24 key bytes use up round one and 4 bytes of round two,
  // and the IV is bytes 4 to 11 of round two. If a null key were skipped, the IV would come from
  // the start of round one.
  EXPECT_EQ(0, memcmp(only_iv, iv1, 8));
}

}  // namespace
