// The default provider's ECDSA signatures through the key API: the RFC 6979
// signatures with deterministic nonces, the AlgorithmIdentifiers, the digest
// rules, the length checks and hostile signature encodings; and, through
// the dispatch tables themselves, what the key API never asks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/ec.h"
#include "providers/common/securitycheck.h"
#include "providers/implementations/signature/signatures.h"
#include "tests/ec/ecdsa/ecdsa_support.h"
#include "tests/providers/signature/sig_test_support.h"
#include "tests/support/core_table.h"
#include "tests/providers/exchange/ecdh/exch_support.h"

namespace {

using exchtest::Bytes;
using exchtest::Ctx;
using exchtest::Pkey;

using namespace sigtest;

// Joins the coordinates into an uncompressed point. With priv false the scalar is left empty,
// which gives a public key.
Pkey rfc_key(const std::string &curve, bool priv = true) {
  const qtest::KatCase &k = ecdsatest::rfc_key(curve);
  return exchtest::ec_key({curve, exchtest::uncompressed(k["Ux"], k["Uy"]), priv ? qtest::unhex(k["x"]) : Bytes{}});
}

Bytes digest_of(const char *md, const std::string &msg) {
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &len, EVP_get_digestbyname(md), nullptr), 1) << md;
  out.resize(len);
  return out;
}

// Both numbers pass through the ECDSA helpers, so expected signatures are written as hex r and s
// and compared in DER.
Bytes rs_der(const std::string &r, const std::string &s) {
  ecdsatest::Sig sig = ecdsatest::sig_of(ectest::hex(r).get(), ectest::hex(s).get());
  return ecdsatest::der_of(sig.get());
}

// The parameter refers to *v and does not hold its value, so v has to stay alive as long as the
// parameter is in use.
KRVN_PARAM uint_param(const char *key, unsigned int *v) { return KRVN_PARAM_construct_uint(key, v); }

// The last error's reason and text; the queue is emptied.
std::pair<int, std::string> last_record() {
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  // The pair of 0 and empty text stands for an empty queue, which keeps errs.back() from being
  // called on an empty vector.
  if (errs.empty()) return {0, ""};
  return {ERR_GET_REASON(errs.back().code), errs.back().data};
}

TEST(EcdsaSignature, Rfc6979P256WithDeterministicNonces) {
  Pkey key = rfc_key("P-256");
  ASSERT_NE(key, nullptr);
  // Other curves in the vector file are skipped, so the count at the end proves that some P-256
  // rows were really checked.
  int seen = 0;
  for (const qtest::KatCase &c : ecdsatest::rfc_signatures()) {
    if (c["Curve"] != "P-256") continue;
    SCOPED_TRACE(c.where());
    ++seen;
    const std::string row = "ECDSA-" + c["Digest"];
    Signature alg(EVP_SIGNATURE_fetch(nullptr, row.c_str(), nullptr));
    ASSERT_NE(alg, nullptr) << row;
    unsigned int nonce = 1;
    KRVN_PARAM params[] = {uint_param("nonce-type", &nonce), KRVN_PARAM_construct_end()};
    const Bytes want = rs_der(c["R"], c["S"]);

    // The row hashes the message itself...
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_sign_message_init(ctx.get(), alg.get(), params), 1);
    // The message goes in through update and final here, while the verification at the end of the
    // loop passes it in one call; both have to hash the same bytes.
    ASSERT_EQ(EVP_PKEY_sign_message_update(ctx.get(), reinterpret_cast<const unsigned char *>(c["Message"].data()),
                                           c["Message"].size()),
              1);
    // For P-256 the DER is at most 72 bytes: two integers of 2 + 33 bytes and a 2-byte header.
    Bytes sig(80);
    size_t len = sig.size();
    ASSERT_EQ(EVP_PKEY_sign_message_final(ctx.get(), sig.data(), &len), 1);
    sig.resize(len);
    EXPECT_EQ(sig, want);

    // ...and the composable algorithm signs the same digest alike.
    const Bytes dgst = digest_of(c["Digest"].c_str(), c["Message"]);
    Ctx raw(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_sign_init_ex(raw.get(), nullptr), 1);
    KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("digest", const_cast<char *>(c["Digest"].c_str()), 0),
                        uint_param("nonce-type", &nonce), KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_PKEY_CTX_set_params(raw.get(), set), 1);
    Bytes sig2(80);
    // len still holds the length of the previous signature and must be set back to the capacity. A
    // leftover 70, for instance, would declare the 80-byte buffer to be smaller than it is.
    len = sig2.size();
    ASSERT_EQ(EVP_PKEY_sign(raw.get(), sig2.data(), &len, dgst.data(), dgst.size()), 1);
    sig2.resize(len);
    EXPECT_EQ(sig2, want);

    Ctx vctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // No nonce type is given, because verification works from r, s and the public key whichever
    // way the nonce was made.
    ASSERT_EQ(EVP_PKEY_verify_message_init(vctx.get(), alg.get(), nullptr), 1);
    EXPECT_EQ(EVP_PKEY_verify(vctx.get(), want.data(), want.size(),
                              reinterpret_cast<const unsigned char *>(c["Message"].data()), c["Message"].size()),
              1);
  }
  EXPECT_GT(seen, 0);
}

TEST(EcdsaSignature, DigestSignVerifyRoundTripAndRandomNonces) {
  Pkey key = rfc_key("P-384");
  const unsigned char msg[] = "the quick brown fox";
  Bytes sigs[2];
  for (Bytes &sig : sigs) {
    MdCtx md(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit_ex(md.get(), nullptr, "SHA2-384", nullptr, nullptr, key.get(), nullptr), 1);
    size_t len = 0;
    // With a null buffer the call only reports the size needed and leaves the message unhashed, so
    // the same context can sign it next.
    ASSERT_EQ(EVP_DigestSign(md.get(), nullptr, &len, msg, sizeof msg), 1);
    sig.resize(len);
    ASSERT_EQ(EVP_DigestSign(md.get(), sig.data(), &len, msg, sizeof msg), 1);
    // The first size is an upper bound, 104 bytes for P-384. The real DER can be shorter when r or
    // s has no leading sign byte or begins with zeros, so the vector is cut to fit.
    sig.resize(len);
  }
  // Key, digest and message are the same in both rounds, so the difference comes from the random
  // nonces.
  EXPECT_NE(sigs[0], sigs[1]);
  Pkey pub = rfc_key("P-384", false);
  for (const Bytes &sig : sigs) {
    MdCtx md(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestVerifyInit_ex(md.get(), nullptr, "SHA2-384", nullptr, nullptr, pub.get(), nullptr), 1);
    EXPECT_EQ(EVP_DigestVerify(md.get(), sig.data(), sig.size(), msg, sizeof msg), 1);
    MdCtx other(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestVerifyInit_ex(other.get(), nullptr, "SHA2-384", nullptr, nullptr, pub.get(), nullptr), 1);
    // sizeof msg counts the terminating zero, so 20 bytes were signed. Passing 19 drops that zero,
    // and the signature must no longer match.
    EXPECT_EQ(EVP_DigestVerify(other.get(), sig.data(), sig.size(), msg, sizeof msg - 1), 0);
  }
}

TEST(EcdsaSignature, AlgorithmIdentifierFollowsTheDigest) {
  Pkey key = rfc_key("P-256");
  // Returns the identifier in hex. An empty string means that the query succeeded without an
  // identifier, which is kept apart from a failed query by its own text.
  auto algid = [&](const char *row, const char *digest) {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    Signature alg(EVP_SIGNATURE_fetch(nullptr, row, nullptr));
    EXPECT_EQ(EVP_PKEY_sign_init_ex2(ctx.get(), alg.get(), nullptr), 1) << row;
    if (digest != nullptr) {
      KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("digest", const_cast<char *>(digest), 0),
                          KRVN_PARAM_construct_end()};
      EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), set), 1) << digest;
    }
    unsigned char buf[64];
    KRVN_PARAM get[] = {KRVN_PARAM_construct_octet_string("algorithm-id", buf, sizeof buf),
                        KRVN_PARAM_construct_end()};
    if (EVP_PKEY_CTX_get_params(ctx.get(), get) != 1) return std::string("get failed");
    return qtest::hex(buf, get[0].return_size);
  };
  EXPECT_EQ(algid("ECDSA-SHA2-256", nullptr), "300a06082a8648ce3d040302");
  // The fixed-digest row is reached by one of its aliases here and still supplies its own digest.
  EXPECT_EQ(algid("ecdsa-with-SHA1", nullptr), "300906072a8648ce3d0401");
  EXPECT_EQ(algid("ECDSA", "SHA3-512"), "300b060960864801650304030c");
  // This digest can be set but has no ECDSA identifier, so the query gives zero bytes instead of
  // an error.
  EXPECT_EQ(algid("ECDSA", "SHA2-512/224"), "");
  EXPECT_EQ(algid("ECDSA", nullptr), "");
}

TEST(EcdsaSignature, DigestChoiceIsRestricted) {
  Pkey key = rfc_key("P-256");
  // The table below keeps a pointer into this string, so it must outlive the loop.
  const std::string fifty(50, 'A');
  const struct {
    const char *digest;
    int reason;
    std::string text;
  } cases[] = {
      {"MD5", 174, "digest=MD5"},
      {"SHAKE-256", 122, "SHAKE-256 has invalid md size 0"},
      {"NO-SUCH-DIGEST", 122, "NO-SUCH-DIGEST could not be fetched"},
      {fifty.c_str(), 122, fifty + " exceeds name buffer length"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.digest);
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
    // Clears what the init may have left, so the last record belongs to the refused digest.
    ERR_clear_error();
    KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("digest", const_cast<char *>(c.digest), 0),
                        KRVN_PARAM_construct_end()};
    EXPECT_NE(EVP_PKEY_CTX_set_params(ctx.get(), set), 1);
    // The newest record alone is compared; earlier ones raised along the way are drained and
    // ignored.
    EXPECT_EQ(last_record(), std::make_pair(c.reason, c.text));
  }
}

TEST(EcdsaSignature, DigestIsLockedWhileAMessageIsHashed) {
  Pkey key = rfc_key("P-256");
  MdCtx md(EVP_MD_CTX_new());
  // Borrowed from md, which frees it together with itself.
  EVP_PKEY_CTX *pctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit_ex(md.get(), &pctx, "SHA2-256", nullptr, nullptr, key.get(), nullptr), 1);
  char other[] = "SHA2-384", same[] = "sha256";
  KRVN_PARAM set_other[] = {KRVN_PARAM_construct_utf8_string("digest", other, 0), KRVN_PARAM_construct_end()};
  KRVN_PARAM set_same[] = {KRVN_PARAM_construct_utf8_string("digest", same, 0), KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_NE(EVP_PKEY_CTX_set_params(pctx, set_other), 1);
  // The text gives the requested name first and then the one in use, which shows that the refused
  // call did not replace the digest.
  EXPECT_EQ(last_record(), std::make_pair(174, std::string("digest SHA2-384 != SHA2-256")));
  // Names are compared by the digest they stand for, so this spelling of SHA2-256 changes nothing
  // and is let through.
  EXPECT_EQ(EVP_PKEY_CTX_set_params(pctx, set_same), 1);
  ASSERT_EQ(EVP_DigestSignUpdate(md.get(), "abc", 3), 1);
  Bytes sig(80);
  size_t len = sig.size();
  EXPECT_EQ(EVP_DigestSignFinal(md.get(), sig.data(), &len), 1);
}

TEST(EcdsaSignature, InputLengthMustMatchTheDigestSize) {
  Pkey key = rfc_key("P-256");
  // The second case holds a pointer to this variable, and the init in the loop reads it from
  // there.
  size_t twenty = 20;
  const struct {
    const char *row;
    KRVN_PARAM set;
    size_t good, bad;
  } cases[] = {
      {"ECDSA-SHA2-256", KRVN_PARAM_construct_end(), 32, 20},
      {"ECDSA", KRVN_PARAM_construct_size_t("digest-size", &twenty), 20, 32},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.row);
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    Signature alg(EVP_SIGNATURE_fetch(nullptr, c.row, nullptr));
    // When c.set is itself the end marker, the list stops there and the init receives no settings.
    KRVN_PARAM set[] = {c.set, KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_PKEY_sign_init_ex2(ctx.get(), alg.get(), set), 1);
    // At 64 bytes it covers both lengths, so the good and the bad call read the same data and
    // differ in the size alone.
    const Bytes data(64, 0x5a);
    Bytes sig(80);
    size_t len = sig.size();
    EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, data.data(), c.good), 1);
    ERR_clear_error();
    // The successful call lowered len. Restoring the capacity makes sure that the refusal concerns
    // the input length and not the output buffer.
    len = sig.size();
    EXPECT_NE(EVP_PKEY_sign(ctx.get(), sig.data(), &len, data.data(), c.bad), 1);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
}

TEST(EcdsaSignature, NonceTypeAndKatParameters) {
  Pkey key = rfc_key("P-256");
  const Bytes dgst = digest_of("SHA256", "sample");
  // Makes a new context per call, so equal signatures cannot come from state kept between two
  // signings. All settings go in with the init.
  auto sign = [&](unsigned int nonce) {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    unsigned int kat = 1;
    char md[] = "SHA2-256";
    KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("digest", md, 0), uint_param("nonce-type", &nonce),
                        uint_param("kat", &kat), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_sign_init_ex(ctx.get(), set), 1);
    // None of the nonce types tried here is 9, so a query that wrote nothing would be noticed.
    unsigned int got = 9;
    KRVN_PARAM get[] = {uint_param("nonce-type", &got), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_get_params(ctx.get(), get), 1);
    EXPECT_EQ(got, nonce);
    Bytes sig(80);
    size_t len = sig.size();
    EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, dgst.data(), dgst.size()), 1);
    sig.resize(len);
    return sig;
  };
  EXPECT_EQ(sign(1), sign(1));
  // Repeating itself is not enough: type 1 has to reproduce the published signature of this
  // message.
  EXPECT_EQ(sign(1), rs_der("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
                            "F7C8E4B09974281E6660F77323814EF88F2B36D38C197BF8010494E147E30600"));
  // Every kind but the random one is deterministic.
  EXPECT_EQ(sign(2), sign(1));
  // With random nonces two contexts give different signatures of the same digest.
  EXPECT_NE(sign(0), sign(0));
}

TEST(EcdsaSignature, HostileSignatureEncodings) {
  Pkey pub = rfc_key("P-256", false);
  // One valid digest serves all the rows, so the outcome depends on the signature bytes alone.
  const Bytes dgst = digest_of("SHA256", "sample");
  for (const qtest::KatCase &c : qtest::read_kat(exchtest::vectors("/ecdsa_sig/p256_hostile.txt"))) {
    SCOPED_TRACE(c["Name"]);
    const Bytes sig = qtest::unhex(c["Sig"]);
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_verify_init(ctx.get()), 1);
    // Compares the exact code from the row, which keeps a signature that does not match apart from
    // one that cannot be decoded.
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), dgst.data(), dgst.size()), std::stoi(c["Result"]));
    ERR_clear_error();
  }
}

// ---- straight through the dispatch tables ----

TEST(EcdsaSignatureTables, RowsAndTheirOperations) {
  // The order counts, since the list is compared as a whole at the end: a row that was moved,
  // renamed, added or dropped fails the test.
  const char *const names[] = {
      "ECDSA",
      "ECDSA-SHA1:ECDSA-SHA-1:ecdsa-with-SHA1:1.2.840.10045.4.1",
      "ECDSA-SHA2-224:ECDSA-SHA224:ecdsa-with-SHA224:1.2.840.10045.4.3.1",
      "ECDSA-SHA2-256:ECDSA-SHA256:ecdsa-with-SHA256:1.2.840.10045.4.3.2",
      "ECDSA-SHA2-384:ECDSA-SHA384:ecdsa-with-SHA384:1.2.840.10045.4.3.3",
      "ECDSA-SHA2-512:ECDSA-SHA512:ecdsa-with-SHA512:1.2.840.10045.4.3.4",
      "ECDSA-SHA3-224:ecdsa_with_SHA3-224:id-ecdsa-with-sha3-224:2.16.840.1.101.3.4.3.9",
      "ECDSA-SHA3-256:ecdsa_with_SHA3-256:id-ecdsa-with-sha3-256:2.16.840.1.101.3.4.3.10",
      "ECDSA-SHA3-384:ecdsa_with_SHA3-384:id-ecdsa-with-sha3-384:2.16.840.1.101.3.4.3.11",
      "ECDSA-SHA3-512:ecdsa_with_SHA3-512:id-ecdsa-with-sha3-512:2.16.840.1.101.3.4.3.12",
  };
  // The numbers are dispatch function ids. Ids 1 to 5 and 16 to 21 are in both lists; 8 to 10, 12
  // to 14 and 22 to 25 belong to the composable row, and 26 to 32 to the fixed-digest rows.
  const std::vector<int> composable = {1, 2, 3, 4, 5, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  const std::vector<int> fixed = {1, 2, 3, 4, 5, 16, 17, 18, 19, 20, 21, 26, 27, 28, 29, 30, 31, 32};
  std::vector<std::string> ours;
  // The table ends with an entry whose names are null.
  for (const KRVN_ALGORITHM *alg = krvn_default_signature_algs; alg->algorithm_names != nullptr; ++alg) {
    const std::string row = alg->algorithm_names;
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test that passes over the rows of other algorithms.
    if (row.rfind("ECDSA", 0) != 0) continue;
    ours.push_back(row);
    EXPECT_STREQ(alg->property_definition, "provider=default") << row;
    EXPECT_EQ(alg->algorithm_description, nullptr) << row;
    EXPECT_EQ(qtest::function_ids(alg->implementation), row == "ECDSA" ? composable : fixed) << row;
  }
  EXPECT_EQ(ours, std::vector<std::string>(std::begin(names), std::end(names)));
}

TEST(EcdsaSignatureTables, FixedDigestRowsRefuseComposableCalls) {
  ecdsatest::Key ec = ecdsatest::key_with("P-256", ecdsatest::rfc_key("P-256")["x"]);
  const KRVN_DISPATCH *t = krvn_ecdsa_sha256_signature_functions;
  // A lookup of a function the table does not offer gives null, which is how the fixed-digest row
  // shows that it has no digest-sign init.
  EXPECT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT), nullptr);
  void *ctx = entry<NewCtx>(t, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  // No key yet, and none given: refused with its reason.
  ERR_clear_error();
  // A null key means keeping the one already set. This context has none yet, so the init fails
  // with reason 114.
  EXPECT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT)(ctx, nullptr, nullptr), 0);
  EXPECT_EQ(qtest::take_last_reason(), 114);
  // From here on ctx is in the middle of signing a message, the state in which the foreign calls
  // below have to be turned away.
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT)(ctx, ec.get(), nullptr), 1);
  // The composable finals and updates are the plain table's; on this
  // context they answer 0.
  const KRVN_DISPATCH *c = krvn_ecdsa_signature_functions;
  unsigned char sig[80];
  size_t len = sizeof sig;
  // Functions of one table are applied to a context made by the other. They have to return 0 and
  // leave the running hash intact, which the update and final on ctx at the end of the test
  // confirm.
  EXPECT_EQ(entry<SignFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL)(ctx, sig, &len, sizeof sig), 0);
  EXPECT_EQ(entry<Update>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE)(ctx, sig, 1), 0);
  EXPECT_EQ(entry<VerifyFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL)(ctx, sig, 8), 0);
  // A composable context may change its digest again after its final.
  void *cctx = entry<NewCtx>(c, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
  // The second context uses the composable table throughout, so its digest is named in the init.
  ASSERT_EQ(entry<DigestInit>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT)(cctx, "SHA2-256", ec.get(), nullptr), 1);
  char other[] = "SHA2-384";
  KRVN_PARAM set_other[] = {KRVN_PARAM_construct_utf8_string("digest", other, 0), KRVN_PARAM_construct_end()};
  // The same setting is tried twice: it is refused while the hash is open and accepted once the
  // final has closed it.
  EXPECT_EQ(entry<SetParams>(c, KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(cctx, set_other), 0);
  ERR_clear_error();
  EXPECT_EQ(entry<SignFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL)(cctx, sig, &len, sizeof sig), 1);
  EXPECT_EQ(entry<SetParams>(c, KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(cctx, set_other), 1);
  entry<FreeCtx>(c, KRVN_FUNC_SIGNATURE_FREECTX)(cctx);
  // The message itself still signs.
  EXPECT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE)(ctx, sig, 1), 1);
  EXPECT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, sig, &len, sizeof sig), 1);
  entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
}

TEST(EcdsaSignatureTables, StoredSignatureOnlyForVerifyMessageAndDupctxCopiesIt) {
  ecdsatest::Key ec = ecdsatest::key_with("P-256", ecdsatest::rfc_key("P-256")["x"]);
  const KRVN_DISPATCH *t = krvn_ecdsa_sha256_signature_functions;
  // The published RFC 6979 signature of "sample" with SHA2-256, so verification can succeed
  // without signing first.
  const Bytes good = rs_der("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716",
                            "F7C8E4B09974281E6660F77323814EF88F2B36D38C197BF8010494E147E30600");
  KRVN_PARAM set[] = {KRVN_PARAM_construct_octet_string("signature", const_cast<unsigned char *>(good.data()),
                                                        good.size()),
                      KRVN_PARAM_construct_end()};
  const unsigned char msg[] = "sample";
  // Both inits get the same signature parameter, and the loop variable doubles as the dispatch id
  // to look up.
  for (int op : {KRVN_FUNC_SIGNATURE_VERIFY_INIT, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT}) {
    SCOPED_TRACE(op);
    void *ctx = entry<NewCtx>(t, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
    ASSERT_EQ(entry<Init>(t, op)(ctx, ec.get(), set), 1);
    // The original is freed before the copy is used, so the copy must own its hash state and its
    // stored signature. Sharing either would mean reading released memory in the calls below.
    void *dup = entry<DupCtx>(t, KRVN_FUNC_SIGNATURE_DUPCTX)(ctx);
    ASSERT_NE(dup, nullptr);
    entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
    // Only a verify-message context kept the signature: the other checks
    // an empty one, which does not decode.
    EXPECT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE)(dup, msg, 6), 1);
    EXPECT_EQ(entry<MsgVerifyFinal>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL)(dup),
              op == KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT ? 1 : -1);
    ERR_clear_error();
    entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(dup);
  }
}

TEST(EcdsaSecurityChecks, CurvesAndStrengths) {
  // The three results are checked apart: whether the curve has an approved name, whether it is
  // strong enough for verifying, and whether it is strong enough for protecting data. P-192 passes
  // the first two and fails the third, while secp256k1 fails on its name alone.
  const struct {
    int nid;
    int allowed, strength, protected_strength;
  } cases[] = {
      {415, 1, 1, 1},  // P-256
      {409, 1, 1, 0},  // P-192: 96 bits, enough only to verify
      {714, 0, 1, 1},  // secp256k1 has no NIST name
      {704, 0, 0, 0},  // secp112r1: 56 bits
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.nid);
    EC_GROUP *g = EC_GROUP_new_by_curve_name(c.nid);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(krvn_ec_check_curve_allowed(g), c.allowed);
    // The second argument selects the stricter limit for protecting data: 96 bits pass with 0 and
    // fail with 1, and 56 bits fail with both.
    EXPECT_EQ(krvn_ec_check_security_strength(g, 0), c.strength);
    EXPECT_EQ(krvn_ec_check_security_strength(g, 1), c.protected_strength);
    EC_GROUP_free(g);
  }
  // A null group counts as not allowed and must not be dereferenced.
  EXPECT_EQ(krvn_ec_check_curve_allowed(nullptr), 0);
}

}  // namespace
