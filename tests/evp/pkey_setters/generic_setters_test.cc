// The derivation, MAC-key and signature-digest setters: each sends one
// record on the provider path and one numbered control on the legacy path,
// and refuses a context whose operation does not take its value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "include/internal/evp_pkey_setters.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "setter_fixture.h"
#include "tests/support/err_records.h"

namespace {

using namespace setters;

// Drives each setter down both paths from one table and checks what reaches the other end. The
// table suite runs every row three ways: on a provider context, on a legacy context, and on
// contexts that must refuse it. The fixture tests after it cover what a table cannot express, such
// as bad lengths, reading a digest back and appending to an info value. Store records the provider
// side, and the static members of LegacyCtx record the legacy side.
const unsigned char kBytes[] = {'a', 'b', 'c'};
const char kPass[] = "pw";
// Needs more than 32 bits: a setter that narrowed it would deliver 7, so the comparison exposes
// truncation.
constexpr uint64_t kBig = (uint64_t{1} << 40) + 7;
// A marker that is only compared and must not be dereferenced.
void *const kAnyPointer = reinterpret_cast<void *>(1);

std::string md_name() { return EVP_MD_get0_name(EVP_sha256()); }

// One setter with its expected result on both paths. The call is a plain function pointer, so the
// table's lambdas cannot capture and use the file's constants instead.
struct SetCase {
  const char *what;
  const char *keytype;
  int legacy_id;
  int op, other_op;  // an operation that takes the value, and one that does not
  int (*call)(EVP_PKEY_CTX *ctx);
  Rec sent;   // the one record of the provider path
  Ctrl ctrl;  // the control of the legacy path; kAnyPointer: any non-null p2
};

void *const kB = const_cast<unsigned char *>(kBytes);
// Stand-ins for the digest and its name, which the table cannot ask for
// before the program runs.
void *const kMd = reinterpret_cast<void *>(2);
// Placeholder text that resolved() swaps for the real name, so it must not equal a value that a
// case sends itself.
const char kMdName[] = "(the digest's name)";

// Takes its argument by value, so the shared table row stays unchanged. Records without the
// placeholder pass through as they are.
Rec resolved(Rec r) {
  if (r.bytes == kMdName) r.bytes = md_name();
  return r;
}

// The array is filled during static initialization. The digest calls sit inside lambdas, so they
// run only once a test invokes them.
const SetCase kSetCases[] = {
    {"mac key", "HMAC", EVP_PKEY_HMAC, kKeygen, kDerive,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_mac_key(c, kBytes, 3); }, rec_text("priv", kOct, "abc"),
     {6, 3, kB, 0}},
    {"scrypt salt", "SCRYPT", kScrypt, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set1_scrypt_salt(c, kBytes, 3); }, rec_text("salt", kOct, "abc"),
     {4105, 3, kB, 0}},
    {"pbe pass", "SCRYPT", kScrypt, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set1_pbe_pass(c, kPass, 2); }, rec_text("pass", kOct, "pw"),
     {4104, 2, const_cast<char *>(kPass), 0}},
    {"hkdf key", "HKDF", kHkdf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set1_hkdf_key(c, kBytes, 3); }, rec_text("key", kOct, "abc"),
     {4101, 3, kB, 0}},
    {"hkdf salt", "HKDF", kHkdf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set1_hkdf_salt(c, kBytes, 2); }, rec_text("salt", kOct, "ab"),
     {4100, 2, kB, 0}},
    {"prf seed", "TLS1-PRF", kTls1Prf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_add1_tls1_prf_seed(c, kBytes, 3); }, rec_text("seed", kOct, "abc"),
     {4098, 3, kB, 0}},
    {"prf secret", "TLS1-PRF", kTls1Prf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set1_tls1_prf_secret(c, kBytes, 1); }, rec_text("secret", kOct, "a"),
     {4097, 1, kB, 0}},
    {"hkdf md", "HKDF", kHkdf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_hkdf_md(c, EVP_sha256()); }, rec_text("digest", kUtf8, kMdName),
     {4099, 0, kMd, 0}},
    {"prf md", "TLS1-PRF", kTls1Prf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_tls1_prf_md(c, EVP_sha256()); },
     rec_text("digest", kUtf8, kMdName), {4096, 0, kMd, 0}},
    {"signature md", "RSA", EVP_PKEY_RSA, kSign, kDerive,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_signature_md(c, EVP_sha256()); },
     rec_text("digest", kUtf8, kMdName), {1, 0, kMd, 0}},
    {"no signature md", "RSA", EVP_PKEY_RSA, EVP_PKEY_OP_VERIFYMSG, kDerive,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_signature_md(c, nullptr); }, rec_text("digest", kUtf8, ""),
     {1, 0, nullptr, 0}},
    {"scrypt N", "SCRYPT", kScrypt, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_scrypt_N(c, kBig); }, rec_int("n", kUint, kBig),
     {4106, 0, kAnyPointer, kBig}},
    {"scrypt r", "SCRYPT", kScrypt, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_scrypt_r(c, 8); }, rec_int("r", kUint, 8), {4107, 0, kAnyPointer, 8}},
    {"scrypt p", "SCRYPT", kScrypt, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_scrypt_p(c, 3); }, rec_int("p", kUint, 3), {4108, 0, kAnyPointer, 3}},
    {"scrypt maxmem", "SCRYPT", kScrypt, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_scrypt_maxmem_bytes(c, kBig); },
     rec_int("maxmem_bytes", kUint, kBig), {4109, 0, kAnyPointer, kBig}},
    {"hkdf mode", "HKDF", kHkdf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_hkdf_mode(c, 2); }, rec_int("mode", kInt, 2), {4103, 2, nullptr, 0}},
    {"info append", "HKDF", kHkdf, kDerive, kSign,
     [](EVP_PKEY_CTX *c) { return evp_pkey_ctx_add1_octet_string(c, kBytes, 3); }, rec_text("info", kOct, "abc"),
     {4102, 3, kB, 0}},
};

class SetCases : public testing::TestWithParam<SetCase> {
 protected:
  void SetUp() override { ERR_clear_error(); }
};

// The info row is the reason for seeding the store: appending reads the old value first, and an
// empty one plus abc gives exactly the expected abc.
TEST_P(SetCases, ProviderPathSendsOneRecord) {
  const SetCase &c = GetParam();
  Store store;
  // An info the operation can read back, as a fresh derivation has.
  store.values["info"] = rec_text("info", kOct, "");
  ProviderCtx ctx(c.keytype, c.op, &store);
  ASSERT_NE(ctx.get(), nullptr);
  EXPECT_EQ(c.call(ctx.get()), 1);
  ASSERT_EQ(store.sets.size(), 1u);
  EXPECT_EQ(store.sets[0], std::vector<Rec>{resolved(c.sent)});
}

TEST_P(SetCases, LegacyPathSendsOneControl) {
  const SetCase &c = GetParam();
  LegacyCtx ctx(c.legacy_id, c.op);
  ASSERT_NE(ctx.get(), nullptr);
  // An unusual answer, so that a setter returning a fixed 1 instead of the method's own result
  // would be caught.
  LegacyCtx::answer = 7;
  EXPECT_EQ(c.call(ctx.get()), 7);
  ASSERT_EQ(LegacyCtx::calls.size(), 1u);
  const Ctrl &got = LegacyCtx::calls[0];
  EXPECT_EQ(got.cmd, c.ctrl.cmd);
  EXPECT_EQ(got.p1, c.ctrl.p1);
  // For 64-bit values the setter passes the address of a number, which the test cannot know
  // beforehand. It checks that the pointer is set and compares the recorded value instead.
  if (c.ctrl.p2 == kAnyPointer) {
    EXPECT_NE(got.p2, nullptr);
    EXPECT_EQ(got.p2_u64, c.ctrl.p2_u64);
  } else {
    // Puts the real digest in place of its marker. Other rows compare the raw pointer, which shows
    // that the caller's buffer is passed on without a copy.
    EXPECT_EQ(got.p2, c.ctrl.p2 == kMd ? const_cast<EVP_MD *>(EVP_sha256()) : c.ctrl.p2);
  }
}

// The result must be -2, distinct from the 0 of a bad value, and nothing may reach either
// recorder. The order matters, as each reason is taken right after the call that raised it.
TEST_P(SetCases, OtherOperationOrNoContextIsNotSupported) {
  const SetCase &c = GetParam();
  Store store;
  {
    ProviderCtx ctx(c.keytype, c.other_op, &store);
    ASSERT_NE(ctx.get(), nullptr);
    EXPECT_EQ(c.call(ctx.get()), -2);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  }
  {
    LegacyCtx ctx(c.legacy_id, c.other_op);
    EXPECT_EQ(c.call(ctx.get()), -2);
    EXPECT_EQ(qtest::take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
    EXPECT_TRUE(LegacyCtx::calls.empty());
  }
  EXPECT_EQ(c.call(nullptr), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  EXPECT_TRUE(store.sets.empty());
}

INSTANTIATE_TEST_SUITE_P(Setters, SetCases, testing::ValuesIn(kSetCases));

class TypedSetters : public testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  Store store;
};

// A negative mode or length gives 0 with a specific reason, before anything is sent to the
// provider.
TEST_F(TypedSetters, BadValuesFailOnTheProviderPathAndPassToALegacyMethod) {
  ProviderCtx ctx("HKDF", kDerive, &store);
  EXPECT_EQ(EVP_PKEY_CTX_set_hkdf_mode(ctx.get(), -1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_VALUE);
  EXPECT_EQ(EVP_PKEY_CTX_set1_hkdf_salt(ctx.get(), kBytes, -1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_LENGTH);
  EXPECT_EQ(evp_pkey_ctx_add1_octet_string(ctx.get(), kBytes, -1), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_INVALID_LENGTH);
  EXPECT_TRUE(store.sets.empty());

  // A legacy method judges its own arguments.
  LegacyCtx legacy(kHkdf, kDerive);
  // The same -1 goes through unchanged here and the method's answer comes back, so the range check
  // belongs to the provider path alone.
  EXPECT_EQ(EVP_PKEY_CTX_set_hkdf_mode(legacy.get(), -1), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set1_hkdf_salt(legacy.get(), kBytes, -1), 1);
  ASSERT_EQ(LegacyCtx::calls.size(), 2u);
  EXPECT_EQ(LegacyCtx::calls[0].p1, -1);
  EXPECT_EQ(LegacyCtx::calls[1].p1, -1);
}

// The provider side stores only the digest's name, so reading back means looking the name up
// again. The test compares names, since the object found need not be the one that was set.
TEST_F(TypedSetters, SignatureDigestReadsBackByName) {
  ProviderCtx ctx("RSA", EVP_PKEY_OP_SIGNCTX, &store);
  ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()), 1);
  const EVP_MD *md = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get_signature_md(ctx.get(), &md), 1);
  ASSERT_NE(md, nullptr);
  EXPECT_EQ(md_name(), EVP_MD_get0_name(md));

  // A name no digest answers to, and a failed read, leave the pointer alone.
  const EVP_MD *untouched = EVP_sha1();
  store.values["digest"] = rec_text("digest", kUtf8, "no-such-digest");
  EXPECT_EQ(EVP_PKEY_CTX_get_signature_md(ctx.get(), &untouched), 0);
  store.fail_get_from = 1;
  EXPECT_EQ(EVP_PKEY_CTX_get_signature_md(ctx.get(), &untouched), 0);
  EXPECT_EQ(untouched, EVP_sha1());

  LegacyCtx legacy(EVP_PKEY_RSA, EVP_PKEY_OP_VERIFY);
  EXPECT_EQ(EVP_PKEY_CTX_get_signature_md(legacy.get(), &md), 1);
  ASSERT_EQ(LegacyCtx::calls.size(), 1u);
  EXPECT_EQ(LegacyCtx::calls[0].cmd, EVP_PKEY_CTRL_GET_MD);
  // The legacy method receives the address of the caller's pointer and is expected to fill it in
  // itself.
  EXPECT_EQ(LegacyCtx::calls[0].p2, static_cast<void *>(&md));

  EXPECT_EQ(EVP_PKEY_CTX_get_signature_md(nullptr, &md), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
}

// Sends exactly two bytes, so each piece must have at least two characters.
int append(EVP_PKEY_CTX *ctx, const char *piece) {
  return evp_pkey_ctx_add1_octet_string(ctx, reinterpret_cast<const unsigned char *>(piece), 2);
}

// Each append reads the current value and sends the joined whole: ab, then abcd, then abcdef. The
// last record therefore holds everything and not just the new piece.
TEST_F(TypedSetters, InfoAppendsWhereTheOperationReadsInfoBack) {
  store.values["info"] = rec_text("info", kOct, "");
  ProviderCtx ctx("HKDF", kDerive, &store);
  for (const char *piece : {"ab", "cd", "ef"}) ASSERT_EQ(append(ctx.get(), piece), 1);
  EXPECT_EQ(store.values["info"].bytes, "abcdef");
  EXPECT_EQ(store.sets.back(), std::vector<Rec>{rec_text("info", kOct, "abcdef")});

  const size_t sets = store.sets.size();
  // Appending zero bytes succeeds without a new record, as the value would not change.
  EXPECT_EQ(evp_pkey_ctx_add1_octet_string(ctx.get(), kBytes, 0), 1);
  EXPECT_EQ(store.sets.size(), sets);
}

// The list of readable parameters names only digest, so no read is attempted and each piece
// overwrites the one before, leaving ef.
TEST_F(TypedSetters, InfoIsReplacedWhereTheOperationCannotReadItBack) {
  store.gettable = list_of({"digest"});
  ProviderCtx ctx("HKDF", kDerive, &store);
  for (const char *piece : {"ab", "cd", "ef"}) ASSERT_EQ(append(ctx.get(), piece), 1);
  EXPECT_EQ(store.values["info"].bytes, "ef");
  EXPECT_EQ(store.gets, 0);
}

// A failed read must not fall back to replacing, since that would silently drop the bytes already
// stored.
TEST_F(TypedSetters, InfoThatCannotBeReadBackIsLeftAsItWas) {
  store.values["info"] = rec_text("info", kOct, "ab");
  ProviderCtx ctx("HKDF", kDerive, &store);
  // The length is read, then reading the content fails: nothing is set.
  store.fail_get_from = 2;
  EXPECT_EQ(append(ctx.get(), "cd"), 0);
  EXPECT_TRUE(store.sets.empty());
  EXPECT_EQ(store.values["info"].bytes, "ab");

  // An operation that does not answer "info" at all is not appended to.
  store.values.erase("info");
  // Turns the forced failure off, so the missing value alone causes the refusal.
  store.fail_get_from = -1;
  EXPECT_EQ(append(ctx.get(), "cd"), 0);
  EXPECT_TRUE(store.sets.empty());
}

// Two separate controls of 2 bytes each arrive, not a joined one of 4: joining is left to the
// method.
TEST_F(TypedSetters, LegacyInfoAppendsAreTheMethodsOwn) {
  LegacyCtx ctx(kHkdf, kDerive);
  for (const char *piece : {"ab", "cd"}) ASSERT_EQ(append(ctx.get(), piece), 1);
  ASSERT_EQ(LegacyCtx::calls.size(), 2u);
  EXPECT_EQ(LegacyCtx::calls[1].cmd, EVP_PKEY_CTRL_HKDF_INFO);
  EXPECT_EQ(LegacyCtx::calls[1].p1, 2);
}

}  // namespace
