// The per-class tables over real engines, and the software engine after
// its initialisation stage.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/engine/eng_local.h"
#include "include/korvane/engine.h"
#include "include/korvane/engineerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/init.h"
#include "tests/support/cipher_support.h"
#include "include/internal/engine.h"

namespace {

using namespace ctest;

// Enough to get an engine into the pile for 5: the tables choose engines, not ciphers. Every
// request for the cipher itself is answered with null and 0.
int rc4_only(ENGINE *, const EVP_CIPHER **cipher, const int **nids, int) {
  static const int kNids[] = {5, 0};
  if (cipher == nullptr) {
    *nids = kNids;
    return 1;
  }
  *cipher = nullptr;
  return 0;
}

// The reason macro reads its argument more than once.
int next_reason() {
  const unsigned long e = ERR_get_error();
  return ERR_GET_REASON(e);
}

// Fails with an error in the queue, so a test can check that a selection which skips this engine
// removes it.
int refuse(ENGINE *) {
  ERR_raise(ERR_LIB_ENGINE, ENGINE_R_INIT_FAILED);
  return 0;
}

struct Engine {
  explicit Engine(const char *id, bool refuses = false) : e(ENGINE_new()) {
    EXPECT_EQ(ENGINE_set_id(e, id), 1);
    EXPECT_EQ(ENGINE_set_name(e, id), 1);
    EXPECT_EQ(ENGINE_set_ciphers(e, rc4_only), 1);
    if (refuses) {
      EXPECT_EQ(ENGINE_set_init_function(e, refuse), 1);
    }
  }
  // Unregistering comes first. It takes the engine out of the piles and drops a default's
  // reference, so that no table is left with a pointer to a freed engine.
  ~Engine() {
    ENGINE_unregister_ciphers(e);
    ENGINE_free(e);
  }
  ENGINE *e;
};

TEST(EngineTables, DefaultsAndSelection) {
  Engine a("tables-a", true), b("tables-b");
  ASSERT_EQ(ENGINE_register_ciphers(a.e), 1);
  ASSERT_EQ(ENGINE_register_ciphers(b.e), 1);
  ERR_clear_error();
  // The first fails to initialise: the second is taken and kept.
  ENGINE *got = ENGINE_get_cipher_engine(5);
  EXPECT_EQ(got, b.e);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // One reference belongs to the caller and one to the pile that now keeps b as its default. The
  // next selection adds only the caller's, making 3.
  EXPECT_EQ(b.e->funct_ref, 2);
  ENGINE *again = ENGINE_get_cipher_engine(5);
  EXPECT_EQ(again, b.e);
  EXPECT_EQ(b.e->funct_ref, 3);
  ENGINE_finish(got);
  ENGINE_finish(again);
  EXPECT_EQ(ENGINE_get_cipher_engine(97), nullptr);
  ENGINE_unregister_ciphers(b.e);
  // The two callers have finished by now, so the pile's reference was the last one.
  EXPECT_EQ(b.e->funct_ref, 0) << "unregistering drops the pile's reference";
}

TEST(EngineTables, NoInitFlag) {
  Engine a("tables-noinit");
  ASSERT_EQ(ENGINE_register_ciphers(a.e), 1);
  ENGINE_set_table_flags(ENGINE_TABLE_FLAG_NOINIT);
  EXPECT_EQ(ENGINE_get_cipher_engine(5), nullptr);
  // The flags are global and would carry over into later tests. Clearing them does not reopen the
  // search; registering again below does.
  ENGINE_set_table_flags(0);
  EXPECT_EQ(ENGINE_get_cipher_engine(5), nullptr) << "the pile is up to date";
  ASSERT_EQ(ENGINE_register_ciphers(a.e), 1);
  ENGINE *got = ENGINE_get_cipher_engine(5);
  EXPECT_EQ(got, a.e);
  ENGINE_finish(got);
}

TEST(EngineTables, MethodsOfAnEngine) {
  Engine a("tables-methods");
  // The engine's selector never yields a cipher, so even the identifier it lists would fail here.
  // The engine has no digest selector at all, and that is reported with a reason of its own.
  EXPECT_EQ(ENGINE_get_cipher(a.e, 97), nullptr);
  EXPECT_EQ(next_reason(), ENGINE_R_UNIMPLEMENTED_CIPHER);
  EXPECT_EQ(ENGINE_get_digest(a.e, 64), nullptr);
  EXPECT_EQ(next_reason(), ENGINE_R_UNIMPLEMENTED_DIGEST);
  EXPECT_EQ(ENGINE_register_RSA(a.e), 1) << "nothing to register is no failure";
  EXPECT_EQ(ENGINE_get_default_RSA(), nullptr);
}

TEST(EngineTables, SoftwareEngine) {
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr), 1);
  ENGINE *e = ENGINE_by_id("korvane");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(ENGINE_get_name(e), "Software engine support");
  const int *nids = nullptr;
  ASSERT_EQ(ENGINE_get_ciphers(e)(e, nullptr, &nids, 0), 2);
  EXPECT_EQ(nids[0], 5);
  EXPECT_EQ(nids[1], 97);
  ASSERT_EQ(ENGINE_get_digests(e)(e, nullptr, &nids, 0), 1);
  EXPECT_EQ(nids[0], 64);
  const EVP_CIPHER *rc4_40 = ENGINE_get_cipher(e, 97);
  ASSERT_NE(rc4_40, nullptr);
  EXPECT_EQ(EVP_CIPHER_get_key_length(rc4_40), 5);
  // Loading again adds nothing.
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr), 1);
  // Walks the whole list of engines, since looking up by id would stop at the first match and miss
  // a second copy.
  int count = 0;
  for (ENGINE *it = ENGINE_get_first(); it != nullptr; it = ENGINE_get_next(it))
    count += std::strcmp(ENGINE_get_id(it), "korvane") == 0;
  EXPECT_EQ(count, 1);
  // The stage registered it in the tables.
  ENGINE *sel = ENGINE_get_digest_engine(64);
  EXPECT_EQ(sel, e);
  ENGINE_finish(sel);
  // The tables forget it again, so the other tests of the tables find only
  // their own engines whatever the order they run in.
  ENGINE_unregister_ciphers(e);
  ENGINE_unregister_digests(e);
  ENGINE_unregister_RSA(e);
  ENGINE_unregister_DSA(e);
  ENGINE_unregister_DH(e);
  ENGINE_unregister_EC(e);
  ENGINE_free(e);
}

}  // namespace

namespace {

TEST(EngineTables, DefaultsByName) {
  Engine a("tables-names");
  const char *data = nullptr;
  int flags = 0;
  // The first token is a keyword, but "RSAX" is not the beginning of any, so the call fails. The
  // error's text quotes the complete string and not just the bad token.
  EXPECT_EQ(ENGINE_set_default_string(a.e, "RSA, RSAX"), 0);
  // Peeking leaves the record in the queue, so the text data points to is still there for the next
  // check. The queue is cleared only after that.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error_data(&data, &flags)), ENGINE_R_INVALID_STRING);
  EXPECT_STREQ(data, "str=RSA, RSAX");
  EXPECT_EQ(ENGINE_set_default_string(a.e, "R,,D"), 0) << "an empty token";
  ERR_clear_error();
  // Prefixes pick the first keyword they begin: C is the ciphers.
  ASSERT_EQ(ENGINE_set_default_string(a.e, "R, D, PKEY_, C"), 1);
  ENGINE *got = ENGINE_get_cipher_engine(5);
  EXPECT_EQ(got, a.e);
  ENGINE_finish(got);
  // The engine has no digests, so being made the default has put it in no digest pile.
  EXPECT_EQ(ENGINE_get_digest_engine(5), nullptr);
}

}  // namespace
