// The DSA signature dispatch tables themselves: their rows and numbers,
// and what the key API never asks of them (composable calls on a
// fixed-digest context, a context without a key, the stored signature of
// verify-message and its copy).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "providers/implementations/signature/signatures.h"
#include "tests/dsa/dsa_support.h"
#include "tests/providers/signature/sig_test_support.h"
#include "tests/support/err_records.h"

namespace {

using namespace sigtest;

// This key's q has 160 bits, so a DER signature takes at most 48 bytes and fits the 80-byte
// buffers used below.
dsatest::Dsa rfc_dsa() { return dsatest::key_of(dsatest::rfc_key("A.2.1")); }

// A null list and one holding only its end marker both give an empty vector, so callers that must
// tell them apart compare the pointer instead.
std::vector<std::string> keys_of(const KRVN_PARAM *p) {
  std::vector<std::string> out;
  for (; p != nullptr && p->key != nullptr; ++p) out.emplace_back(p->key);
  return out;
}

// Pins the provider's DSA rows as a whole: names with their aliases and object identifiers, the
// property, and the exact function numbers. A new row or function must be added here too.
TEST(DsaSignatureTables, RowsAndTheirOperations) {
  const char *const names[] = {
      "DSA:dsaEncryption:1.2.840.10040.4.1",
      "DSA-SHA1:DSA-SHA-1:dsaWithSHA1:1.2.840.10040.4.3",
      "DSA-SHA2-224:DSA-SHA224:dsa_with_SHA224:2.16.840.1.101.3.4.3.1",
      "DSA-SHA2-256:DSA-SHA256:dsa_with_SHA256:2.16.840.1.101.3.4.3.2",
      "DSA-SHA2-384:DSA-SHA384:dsa_with_SHA384:id-dsa-with-sha384:2.16.840.1.101.3.4.3.3",
      "DSA-SHA2-512:DSA-SHA512:dsa_with_SHA512:id-dsa-with-sha512:2.16.840.1.101.3.4.3.4",
      "DSA-SHA3-224:dsa_with_SHA3-224:id-dsa-with-sha3-224:2.16.840.1.101.3.4.3.5",
      "DSA-SHA3-256:dsa_with_SHA3-256:id-dsa-with-sha3-256:2.16.840.1.101.3.4.3.6",
      "DSA-SHA3-384:dsa_with_SHA3-384:id-dsa-with-sha3-384:2.16.840.1.101.3.4.3.7",
      "DSA-SHA3-512:dsa_with_SHA3-512:id-dsa-with-sha3-512:2.16.840.1.101.3.4.3.8",
  };
  const std::vector<int> composable = {1, 2, 3, 4, 5, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  const std::vector<int> fixed = {1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 26, 27, 28, 29, 30, 31, 32};
  std::vector<std::string> ours;
  for (const KRVN_ALGORITHM *alg = krvn_default_signature_algs; alg->algorithm_names != nullptr; ++alg) {
    const std::string row = alg->algorithm_names;
    // Matches only at the start of the name, so a row beginning with ECDSA is not taken for one of
    // these.
    if (row.rfind("DSA", 0) != 0) continue;
    ours.push_back(row);
    EXPECT_STREQ(alg->property_definition, "provider=default") << row;
    EXPECT_EQ(alg->algorithm_description, nullptr) << row;
    // The first row takes its digest from the caller and has the digest-sign and digest-verify
    // calls. The others carry their digest in the name and offer the message calls instead.
    EXPECT_EQ(qtest::function_ids(alg->implementation), row == names[0] ? composable : fixed) << row;
    if (row != names[0]) {
      const char **types = entry<KeyTypes>(alg->implementation, KRVN_FUNC_SIGNATURE_QUERY_KEY_TYPES)();
      ASSERT_NE(types, nullptr);
      EXPECT_STREQ(types[0], "DSA");
      EXPECT_EQ(types[1], nullptr);
    }
  }
  // Comparing whole vectors catches a missing row, an extra one and a changed order alike.
  EXPECT_EQ(ours, std::vector<std::string>(std::begin(names), std::end(names)));
}

TEST(DsaSignatureTables, FixedDigestRowsRefuseComposableCalls) {
  dsatest::Dsa dsa = rfc_dsa();
  const KRVN_DISPATCH *t = krvn_dsa_sha256_signature_functions;
  void *ctx = entry<NewCtx>(t, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  // No key yet, and none given: refused with its reason, in the init.
  ERR_clear_error();
  EXPECT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT)(ctx, nullptr, nullptr), 0);
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 114);
  // The record names the function and file that raised the error, so moving or renaming that code
  // shows up here.
  EXPECT_EQ(errs[0].func, "dsa_signverify_init");
  EXPECT_EQ(errs[0].file, "providers/implementations/signature/dsa_sig");
  // The refused init has not spoilt the context: the same one now accepts a key.
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT)(ctx, dsa.get(), nullptr), 1);
  // A null list, not an empty one: with the digest fixed, a signing context has nothing to set.
  EXPECT_EQ(entry<Settable>(t, KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS)(ctx, nullptr), nullptr);
  // The composable finals and updates are the plain table's; on this
  // context they answer 0 and leave the digest as it was.
  const KRVN_DISPATCH *c = krvn_dsa_signature_functions;
  unsigned char sig[80];
  size_t len = sizeof sig;
  const unsigned char msg[] = "sample";
  // The message goes in as "sam" and "ple", with the refused calls in between. Had the refused
  // update added its one byte, or a refused final closed the digest, the signature would not
  // verify over "sample".
  EXPECT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE)(ctx, msg, 3), 1);
  EXPECT_EQ(entry<SignFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL)(ctx, sig, &len, sizeof sig), 0);
  EXPECT_EQ(entry<Update>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE)(ctx, msg, 1), 0);
  EXPECT_EQ(entry<VerifyFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL)(ctx, sig, 8), 0);
  EXPECT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE)(ctx, msg + 3, 3), 1);
  len = sizeof sig;
  ASSERT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, sig, &len, sizeof sig), 1);
  const dsatest::Bytes h = dsatest::digest("SHA256", "sample");
  // The check hashes the message separately and verifies through the DSA calls, not through the
  // table under test.
  EXPECT_EQ(DSA_verify(0, h.data(), static_cast<int>(h.size()), sig, static_cast<int>(len), dsa.get()), 1);
  entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
}

TEST(DsaSignatureTables, ComposableDigestChangesOnlyBetweenMessages) {
  dsatest::Dsa dsa = rfc_dsa();
  const KRVN_DISPATCH *c = krvn_dsa_signature_functions;
  auto settable = entry<Settable>(c, KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS);
  // Without a context there is no digest in progress, so the full list is given.
  EXPECT_EQ(keys_of(settable(nullptr, nullptr)), (std::vector<std::string>{"digest", "properties", "nonce-type"}));
  // The context's own query finds no digest: only a digest fetched with
  // the query given beside it can be set.
  void *ctx = entry<NewCtx>(c, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, "provider=none-such");
  char sha256[] = "SHA2-256", by_default[] = "provider=default";
  KRVN_PARAM set_256[] = {KRVN_PARAM_construct_utf8_string("digest", sha256, 0),
                          KRVN_PARAM_construct_utf8_string("properties", by_default, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(entry<Init>(c, KRVN_FUNC_SIGNATURE_SIGN_INIT)(ctx, dsa.get(), set_256), 1);
  // The init names the digest already set, so nothing is fetched; the context's own query would
  // find none. From here the digest is locked, and the settable list is empty.
  ASSERT_EQ(entry<DigestInit>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT)(ctx, "SHA2-256", nullptr, nullptr), 1);
  EXPECT_TRUE(keys_of(settable(ctx, nullptr)).empty());
  char other[] = "SHA2-384";
  KRVN_PARAM set_other[] = {KRVN_PARAM_construct_utf8_string("digest", other, 0), KRVN_PARAM_construct_end()};
  KRVN_PARAM set_other_default[] = {KRVN_PARAM_construct_utf8_string("digest", other, 0),
                                    KRVN_PARAM_construct_utf8_string("properties", by_default, 0),
                                    KRVN_PARAM_construct_end()};
  // These parameters bring a query that works, as their success further down shows, so only the
  // lock can be the reason for the refusal.
  EXPECT_EQ(entry<SetParams>(c, KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(ctx, set_other_default), 0);
  ERR_clear_error();
  // A failed final unlocks the digest as a good one does.
  unsigned char sig[80];
  size_t len = 0;
  // Eight bytes cannot hold the signature, which forces the failure.
  EXPECT_EQ(entry<SignFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL)(ctx, sig, &len, 8), 0);
  EXPECT_EQ(keys_of(settable(ctx, nullptr)).size(), 3u);
  // Now unlocked, the change still fails without a query beside it, because the context's own
  // query matches no provider. The next line gives one and succeeds.
  EXPECT_EQ(entry<SetParams>(c, KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(ctx, set_other), 0);
  EXPECT_EQ(entry<SetParams>(c, KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(ctx, set_other_default), 1);
  ERR_clear_error();
  // The same name in another letter case is no new digest and is not
  // fetched again (with the context's query it could not be).
  ASSERT_EQ(entry<DigestInit>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT)(ctx, "sha2-384", nullptr, nullptr), 1);
  len = sizeof sig;
  // No update came before, so this signs the empty message; it shows that the context works again
  // after the failed final.
  EXPECT_EQ(entry<SignFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL)(ctx, sig, &len, sizeof sig), 1);
  entry<FreeCtx>(c, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
}

// Both rounds give the same signature parameter to init, and only the kind of init decides whether
// it is kept.
TEST(DsaSignatureTables, StoredSignatureOnlyForVerifyMessageAndDupctxCopiesIt) {
  dsatest::Dsa dsa = rfc_dsa();
  const KRVN_DISPATCH *t = krvn_dsa_sha256_signature_functions;
  // RFC 6979 A.2.1, SHA-256 over "sample".
  dsatest::Bn r(dsatest::bn("81F2F5850BE5BC123C43F71A3033E9384611C545"));
  dsatest::Bn s(dsatest::bn("4CDD914B65EB6C66A8AAAD27299BEE6B035F5E89"));
  dsatest::Bytes good = dsatest::der_of(r.get(), s.get());
  KRVN_PARAM set[] = {KRVN_PARAM_construct_octet_string("signature", good.data(), good.size()),
                      KRVN_PARAM_construct_end()};
  const unsigned char msg[] = "sample";
  for (int op : {KRVN_FUNC_SIGNATURE_VERIFY_INIT, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT}) {
    SCOPED_TRACE(op);
    void *ctx = entry<NewCtx>(t, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, "provider=default");
    // The plain verify init succeeds as well: it passes over the signature parameter and does not
    // refuse it.
    ASSERT_EQ(entry<Init>(t, op)(ctx, dsa.get(), set), 1);
    const bool keeps = op == KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT;
    const std::vector<std::string> settable = {"signature", "nonce-type"};
    // The settable list follows the operation: a verify-message context takes a signature, a plain
    // verify context has nothing to set.
    EXPECT_EQ(keys_of(entry<Settable>(t, KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS)(ctx, nullptr)),
              keeps ? settable : std::vector<std::string>());
    void *dup = entry<DupCtx>(t, KRVN_FUNC_SIGNATURE_DUPCTX)(ctx);
    ASSERT_NE(dup, nullptr);
    // The original is freed before the copy is used, so the copy must hold its own signature,
    // digest state and claim on the key. Sharing any of them would leave it with freed memory.
    entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
    // Only a verify-message context kept the signature: the other checks
    // an empty one, which does not decode.
    EXPECT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE)(dup, msg, 6), 1);
    // The three answers differ: 1 for a match, 0 for a well-formed signature that does not match,
    // and -1 for one that cannot be decoded.
    EXPECT_EQ(entry<MsgVerifyFinal>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL)(dup), keeps ? 1 : -1);
    // The round with no stored signature may leave decoding errors behind, so the queue is emptied
    // before the next one.
    ERR_clear_error();
    entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(dup);
  }
}

}  // namespace
