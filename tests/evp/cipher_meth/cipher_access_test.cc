// Accessors of cipher records and contexts: a context on a fetched record
// reads its IVs, block position and tag length from the provider's state,
// one on a legacy record from its own fields; the family identifiers; the
// names of records without provider; and the counts of records that are
// not fetched staying untouched.
#include <gtest/gtest.h>

#include <cstring>

#include "cipher_test_provider.h"
#include "include/internal/namemap.h"
#include "include/korvane/objects.h"

namespace {

using ciphtest::Suite;

// Checks the accessors on contexts filled in by hand, so that each result can be traced to the
// provider's state or to the context's own fields. The fixture prepares three: one on a fetched
// cipher with provider state attached, one on a legacy record, and an empty one for the answers
// without a cipher. Where both places hold a value, they are given different ones. The tests after
// the fixture's own work on records alone and cover type identifiers, names, reference counts and
// null arguments.
class CipherAccess : public Suite {
 protected:
  // The base setup runs first and its teardown last, so that what is made here is released while
  // the suite's own setup still stands.
  void SetUp() override {
    Suite::SetUp();
    fetched_ = fetch("TEST-CIPHER");
    ASSERT_NE(fetched_, nullptr);
    legacy_ = EVP_CIPHER_meth_new(427, 16, 32);
    ASSERT_NE(legacy_, nullptr);
    on_fetched_.cipher = fetched_;
    // These contexts are plain structs that were never initialised through the envelope, so the
    // provider state is created here and freed in TearDown by hand.
    on_fetched_.algctx = ciphtest::newctx(nullptr);
    // Unlike the 7 in the provider's state, so BlockPosition can tell which of the two was read.
    on_fetched_.num = 3;
    on_legacy_.cipher = legacy_;
    on_legacy_.num = 5;
  }
  void TearDown() override {
    ciphtest::freectx(on_fetched_.algctx);
    // Legacy records need this call; EVP_CIPHER_free would leave the record alive.
    EVP_CIPHER_meth_free(legacy_);
    EVP_CIPHER_free(fetched_);
    Suite::TearDown();
  }
  // Usable only between SetUp and TearDown, while the provider state exists.
  ciphtest::State &state() { return *static_cast<ciphtest::State *>(on_fetched_.algctx); }

  EVP_CIPHER *fetched_ = nullptr;
  EVP_CIPHER *legacy_ = nullptr;
  evp_cipher_ctx_st on_fetched_{};
  evp_cipher_ctx_st on_legacy_{};
  evp_cipher_ctx_st empty_{};
};

TEST_F(CipherAccess, IvAddressesComeFromTheProviderOrTheContext) {
  struct Case {
    const char *what;
    EVP_CIPHER_CTX *ctx;
    // Expected addresses, not contents: comparing the pointers proves that the accessors point
    // into the state or context and do not hand out a copy.
    const unsigned char *initial, *running;
  };
  const Case cases[] = {
      {"fetched", &on_fetched_, state().oiv, state().iv},
      {"legacy", &on_legacy_, on_legacy_.oiv, on_legacy_.iv},
      {"no cipher", &empty_, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EVP_CIPHER_CTX_initial_iv(c.ctx), c.initial);
    EXPECT_EQ(EVP_CIPHER_CTX_iv(c.ctx), c.running);
    EXPECT_EQ(EVP_CIPHER_CTX_iv_noconst(c.ctx), c.running);
  }
}

TEST_F(CipherAccess, IvCopiesOnlyFromAProvider) {
  unsigned char buf[16] = {};
  EXPECT_EQ(EVP_CIPHER_CTX_get_updated_iv(&on_fetched_, buf, sizeof buf), 1);
  EXPECT_EQ(std::memcmp(buf, state().iv, 16), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_get_initial_iv(&on_fetched_, buf, sizeof buf), 1);
  EXPECT_EQ(std::memcmp(buf, state().oiv, 16), 0);
  // A buffer too small for the provider's IV is a refused copy.
  EXPECT_EQ(EVP_CIPHER_CTX_get_updated_iv(&on_fetched_, buf, 8), 0);
  ERR_clear_error();
  // The copying calls report 0 for a legacy context although it has IV fields, which the address
  // accessors above do return.
  EXPECT_EQ(EVP_CIPHER_CTX_get_updated_iv(&on_legacy_, buf, sizeof buf), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_get_initial_iv(&on_legacy_, buf, sizeof buf), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_get_updated_iv(&empty_, buf, sizeof buf), 0);
}

TEST_F(CipherAccess, BlockPosition) {
  // The provider's position, not the context's field.
  EXPECT_EQ(EVP_CIPHER_CTX_get_num(&on_fetched_), 7);
  EXPECT_EQ(EVP_CIPHER_CTX_set_num(&on_fetched_, 11), 1);
  EXPECT_EQ(state().num, 11u);
  // Setting writes to both places: the provider's 7 and the field's 3 both become 11.
  EXPECT_EQ(on_fetched_.num, 11);
  EXPECT_EQ(EVP_CIPHER_CTX_get_num(&on_fetched_), 11);

  EXPECT_EQ(EVP_CIPHER_CTX_get_num(&on_legacy_), 5);
  EXPECT_EQ(EVP_CIPHER_CTX_set_num(&on_legacy_, 9), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_get_num(&on_legacy_), 9);
  // The two reads and one write on the fetched context reached the provider; the calls on the
  // legacy context added nothing.
  EXPECT_EQ(ciphtest::counts.get_ctx_params, 2);
  EXPECT_EQ(ciphtest::counts.set_ctx_params, 1);

  // Without a cipher, reading gives -1, which cannot be taken for a position, and writing fails
  // and leaves the field at 0.
  EXPECT_EQ(EVP_CIPHER_CTX_get_num(&empty_), -1);
  EXPECT_EQ(EVP_CIPHER_CTX_set_num(&empty_, 2), 0);
  EXPECT_EQ(empty_.num, 0);
}

TEST_F(CipherAccess, TagLengthOnlyFromAProvider) {
  // The 12 comes from the provider; a context without one answers 0, whether or not it has a
  // cipher.
  EXPECT_EQ(EVP_CIPHER_CTX_get_tag_length(&on_fetched_), 12);
  EXPECT_EQ(EVP_CIPHER_CTX_get_tag_length(&on_legacy_), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_get_tag_length(&empty_), 0);
}

TEST_F(CipherAccess, ContextFields) {
  EXPECT_EQ(EVP_CIPHER_CTX_get0_cipher(&on_fetched_), fetched_);
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(&on_legacy_), legacy_);
  EXPECT_EQ(EVP_CIPHER_CTX_get0_cipher(nullptr), nullptr);
  EXPECT_EQ(EVP_CIPHER_CTX_cipher(nullptr), nullptr);
  EXPECT_EQ(EVP_CIPHER_CTX_get1_cipher(nullptr), nullptr);
  EXPECT_EQ(EVP_CIPHER_CTX_get1_cipher(&empty_), nullptr);

  // The count is compared with its earlier value because a fetched cipher may have other holders.
  const int32_t before = fetched_->refcnt;
  EVP_CIPHER *one = EVP_CIPHER_CTX_get1_cipher(&on_fetched_);
  EXPECT_EQ(one, fetched_);
  EXPECT_EQ(fetched_->refcnt, before + 1);
  EVP_CIPHER_free(one);
  // A legacy record is handed out without being counted, so there is no reference to give back and
  // its count stays at 1.
  EXPECT_EQ(EVP_CIPHER_CTX_get1_cipher(&on_legacy_), legacy_);
  EXPECT_EQ(legacy_->refcnt, 1);

  EXPECT_EQ(EVP_CIPHER_CTX_get_nid(&on_legacy_), 427);
  EXPECT_EQ(EVP_CIPHER_CTX_get_nid(&empty_), 0);
  on_legacy_.encrypt = 1;
  EXPECT_EQ(EVP_CIPHER_CTX_is_encrypting(&on_legacy_), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_is_encrypting(&empty_), 0);

  int app = 0, mine = 0, theirs = 0;
  EVP_CIPHER_CTX_set_app_data(&on_legacy_, &app);
  EXPECT_EQ(EVP_CIPHER_CTX_get_app_data(&on_legacy_), &app);
  on_legacy_.cipher_data = &theirs;
  // The setter returns the pointer it replaces and does not free it, so the caller must deal with
  // the old data.
  EXPECT_EQ(EVP_CIPHER_CTX_set_cipher_data(&on_legacy_, &mine), &theirs);
  EXPECT_EQ(EVP_CIPHER_CTX_get_cipher_data(&on_legacy_), &mine);
  // The context outlives this function, so it must not keep the address of a local variable.
  on_legacy_.cipher_data = nullptr;
  EXPECT_EQ(EVP_CIPHER_CTX_buf_noconst(&on_legacy_), on_legacy_.buf);
}

// Variants collapse onto one identifier per family: 653 and 650 both give 421, and RC2 with 40 or
// 64 bits gives 37. A cipher whose identifier has no ASN.1 encoding gives 0, the same answer as
// for no identifier or a null cipher.
TEST(CipherType, FamilyIdentifiers) {
  struct Case {
    const char *what;
    int nid, type;
  };
  const Case cases[] = {
      {"AES-128-CFB8", 653, 421}, {"AES-128-CFB1", 650, 421}, {"AES-128-CFB", 421, 421},
      {"AES-192-CFB8", 654, 425}, {"AES-256-CFB1", 652, 429}, {"RC2-40-CBC", 98, 37},
      {"RC2-64-CBC", 166, 37},    {"RC4-40", 97, 5},          {"DES-CFB8", 657, 30},
      {"DES-EDE3-CFB1", 658, 30}, {"AES-256-CBC", 427, 427},  {"AES-128-CTR, no encoding", 904, 0},
      {"ChaCha20, no encoding", 1019, 0}, {"no identifier", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Block size and key length are the same for every case, since the type depends on the
    // identifier.
    EVP_CIPHER *cipher = EVP_CIPHER_meth_new(c.nid, 1, 16);
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(EVP_CIPHER_get_type(cipher), c.type);
    EVP_CIPHER_meth_free(cipher);
  }
  EXPECT_EQ(EVP_CIPHER_get_type(nullptr), 0);
}

TEST(CipherNames, RecordsWithoutProviderGoByTheirIdentifier) {
  EVP_CIPHER *cipher = EVP_CIPHER_meth_new(427, 16, 32);
  ASSERT_NE(cipher, nullptr);
  // The name is the short form of identifier 427 and the description its long form, which differ
  // here only in case.
  EXPECT_STREQ(EVP_CIPHER_get0_name(cipher), "AES-256-CBC");
  EXPECT_STREQ(EVP_CIPHER_get0_description(cipher), "aes-256-cbc");
  EXPECT_EQ(EVP_CIPHER_get0_provider(cipher), nullptr);
  EXPECT_EQ(EVP_CIPHER_get0_name(nullptr), nullptr);
  int calls = 0;
  // Success does not mean that a name was visited: a record without provider has none to list, so
  // the call gives 1 and the callback never runs.
  EXPECT_EQ(EVP_CIPHER_names_do_all(cipher, [](const char *, void *n) { ++*static_cast<int *>(n); }, &calls), 1);
  EXPECT_EQ(calls, 0);

  // Known by the default name map under its identifier's names.
  ASSERT_GT(krvn_namemap_add_names(krvn_namemap_stored(nullptr), 0, "AES-256-CBC:TEST-AES256-CBC-ALIAS", ':'), 0);
  EXPECT_EQ(EVP_CIPHER_is_a(cipher, "TEST-AES256-CBC-ALIAS"), 1);
  // Names match without regard to case.
  EXPECT_EQ(EVP_CIPHER_is_a(cipher, "aes-256-cbc"), 1);
  EXPECT_EQ(EVP_CIPHER_is_a(cipher, "TEST-NO-SUCH-NAME"), 0);
  EVP_CIPHER_meth_free(cipher);

  // A record whose own name the map does not know is no unknown name.
  EVP_CIPHER *anonymous = EVP_CIPHER_meth_new(0, 1, 0);
  ASSERT_NE(anonymous, nullptr);
  EXPECT_EQ(EVP_CIPHER_is_a(anonymous, "TEST-NO-SUCH-NAME"), 0);
  EVP_CIPHER_meth_free(anonymous);
}

TEST(CipherCounts, RecordsNotFetchedAreNeverCountedOrFreed) {
  // The cast is needed because the built-in record is const while the reference calls take a
  // mutable pointer.
  auto *b = const_cast<EVP_CIPHER *>(ciphtest::builtin());
  EXPECT_EQ(EVP_CIPHER_up_ref(b), 1);
  EVP_CIPHER_free(b);
  // Taking and dropping a reference both left the count at 0, and the record can still be read
  // afterwards.
  EXPECT_EQ(b->refcnt, 0);
  EXPECT_EQ(EVP_CIPHER_get_nid(b), 427);

  EVP_CIPHER *app = EVP_CIPHER_meth_new(0, 8, 8);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(EVP_CIPHER_up_ref(app), 1);
  EVP_CIPHER_free(app);
  // A second free for a single up_ref would destroy a counted record. This one keeps its count of
  // 1 and stays readable until EVP_CIPHER_meth_free.
  EVP_CIPHER_free(app);
  EXPECT_EQ(app->refcnt, 1);
  EXPECT_EQ(EVP_CIPHER_get_block_size(app), 8);
  EVP_CIPHER_meth_free(app);
  // Null counts as success here too, so callers need no test of their own before taking or
  // dropping a reference.
  EXPECT_EQ(EVP_CIPHER_up_ref(nullptr), 1);
  EVP_CIPHER_free(nullptr);
}

// Each of these getters answers a null cipher with zero and does not read through the pointer.
// Zero is thus no proof that a cipher is present.
TEST(CipherGetters, NullSafeOnes) {
  EXPECT_EQ(EVP_CIPHER_get_flags(nullptr), 0u);
  EXPECT_EQ(EVP_CIPHER_get_nid(nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_get_block_size(nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_get_iv_length(nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_get_mode(nullptr), 0);
}

}  // namespace
