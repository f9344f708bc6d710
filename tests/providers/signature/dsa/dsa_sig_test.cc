// The default provider's DSA signatures through the key API: the RFC 6979
// signatures with deterministic nonces, through the fixed-digest rows and
// the composable one; hostile and out-of-range signatures of a 2048/224
// key; the digest rules, the AlgorithmIdentifiers and the length checks.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "include/korvane/dsa.h"
#include "include/korvane/err.h"
#include "tests/providers/signature/dsa/dsa_sig_support.h"
#include "tests/support/err_records.h"

namespace {

using namespace dsasig;

// Encodes hex r and s as the DER signature that results are compared with. DSA_SIG_set0 hands both
// numbers to sig, so freeing sig releases them too. Because der starts as null, i2d_DSA_SIG
// allocates the output, which must then be released with KRVN_free.
Bytes rs_der(const std::string &r, const std::string &s) {
  DSA_SIG *sig = DSA_SIG_new();
  EXPECT_EQ(DSA_SIG_set0(sig, qtest::bn(r), qtest::bn(s)), 1);
  unsigned char *der = nullptr;
  const int len = i2d_DSA_SIG(sig, &der);
  DSA_SIG_free(sig);
  // A failed encoding reports a length of 0 or less; it becomes an empty result here instead of a
  // range that runs backwards.
  Bytes out(der, der + (len > 0 ? len : 0));
  KRVN_free(der);
  return out;
}

// Signature rows carry a Key field as well, so the check for P picks the row that holds the key
// itself. The static vector is read once and keeps the returned references valid for later calls;
// an unknown name throws.
const qtest::KatCase &rfc_key(const std::string &name) {
  static const std::vector<qtest::KatCase> all = qtest::read_kat(vectors("/dsa/rfc6979.txt"));
  for (const qtest::KatCase &c : all)
    if (c.has("P") && c["Key"] == name) return c;
  throw qtest::KatError("no key " + name);
}

// Row order matters to the callers: the front row is the key with its message and digest, and row
// 1 is used as a valid signature of that message.
const std::vector<qtest::KatCase> &edges() {
  static const std::vector<qtest::KatCase> all = qtest::read_kat(vectors("/dsa_sig/dsa2048_224_edges.txt"));
  return all;
}

// The parameter keeps the pointer, so value must outlive it. A length of 0 makes the constructor
// measure the string.
KRVN_PARAM utf8(const char *key, const char *value) {
  return KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(value), 0);
}

// Signs tbs on a context the init made; empty when signing fails.
Bytes sign_on(EVP_PKEY_CTX *ctx, const Bytes &tbs) {
  // With a 256-bit q the DER takes at most 72 bytes: two integers of 2 + 33 bytes and a 2-byte
  // sequence header. So 128 leaves room to spare.
  Bytes sig(128);
  size_t len = sig.size();
  // A refusal comes back as an empty vector and does not fail the test, since some callers expect
  // it. On success len turns from the capacity into the number of bytes written.
  if (EVP_PKEY_sign(ctx, sig.data(), &len, tbs.data(), tbs.size()) != 1) return {};
  sig.resize(len);
  return sig;
}

TEST(DsaSignature, Rfc6979ThroughEveryRoute) {
  // Signatures are counted per key, so a vector file that lost its rows cannot pass by checking
  // nothing.
  std::map<std::string, int> seen;
  for (const qtest::KatCase &c : qtest::read_kat(vectors("/dsa/rfc6979.txt"))) {
    if (c.has("P")) continue;
    SCOPED_TRACE(c.where());
    ++seen[c["Key"]];
    Pkey key = key_of(rfc_key(c["Key"]));
    // Built from the same row without the private part, to show that verification needs the public
    // values alone.
    Pkey pub = key_of(rfc_key(c["Key"]), false);
    ASSERT_NE(key, nullptr);
    // A deterministic nonce fixes r and s, so the whole encoding can be compared byte for byte on
    // every route below.
    const Bytes want = rs_der(c["R"], c["S"]);
    const Bytes msg = bytes_of(c["Message"]);
    // Both parameter arrays below hold the address of this variable, so it has to live until the
    // signing calls are done.
    unsigned int nonce = 1;
    KRVN_PARAM nonce_set[] = {KRVN_PARAM_construct_uint("nonce-type", &nonce), KRVN_PARAM_construct_end()};

    // The fixed-digest row hashes the message itself.
    const std::string row = "DSA-" + c["Digest"];
    Signature alg(EVP_SIGNATURE_fetch(nullptr, row.c_str(), nullptr));
    ASSERT_NE(alg, nullptr) << row;
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_sign_message_init(ctx.get(), alg.get(), nonce_set), 1);
    EXPECT_EQ(sign_on(ctx.get(), msg), want);

    // The composable row signs the digest the caller made...
    const Bytes dgst = qtest::digest(c["Digest"], c["Message"]);
    PkeyCtx raw(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // The context must be set up for signing before it accepts parameters; the digest and nonce
    // type follow in a separate call.
    ASSERT_EQ(EVP_PKEY_sign_init_ex(raw.get(), nullptr), 1);
    KRVN_PARAM set[] = {utf8("digest", c["Digest"].c_str()), KRVN_PARAM_construct_uint("nonce-type", &nonce),
                        KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_PKEY_CTX_set_params(raw.get(), set), 1);
    EXPECT_EQ(sign_on(raw.get(), dgst), want);

    // ...or hashes the message in the digest-sign calls.
    EXPECT_EQ(digest_sign(key.get(), c["Digest"].c_str(), msg, 1), want);

    // The public key alone verifies it, and nothing else.
    PkeyCtx vctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_verify_message_init(vctx.get(), alg.get(), nullptr), 1);
    EXPECT_EQ(EVP_PKEY_verify(vctx.get(), want.data(), want.size(), msg.data(), msg.size()), 1);
    EXPECT_EQ(digest_verify(pub.get(), c["Digest"].c_str(), msg, want), 1);
    // One more character gives a different digest. The expected result is 0, a plain mismatch, and
    // not a negative error code.
    Bytes other = msg;
    other.push_back('!');
    EXPECT_EQ(digest_verify(pub.get(), c["Digest"].c_str(), other, want), 0);
  }
  // RFC 6979 signs two messages with five digests for each key, which makes 10.
  EXPECT_EQ(seen["A.2.1"], 10);
  EXPECT_EQ(seen["A.2.2"], 10);
}

TEST(DsaSignature, EveryNonzeroNonceTypeIsDeterministic) {
  Pkey key = key_of(rfc_key("A.2.2"));
  const Bytes msg = bytes_of("sample");
  const Bytes rfc = rs_der("EACE8BDBBE353C432A795D9EC556C6D021F7A03F42C36E9BC87E4AC7932CC809",
                           "708F01EB0992F8B4C924A3714F8B1B55AD33ECAD783AAF3AC5FCB00503FA855A");
  // Types 1 and 2 must both give the published signature, not merely repeat their own result.
  EXPECT_EQ(digest_sign(key.get(), "SHA2-256", msg, 1), rfc);
  EXPECT_EQ(digest_sign(key.get(), "SHA2-256", msg, 2), rfc);
  // Type 0 draws a fresh nonce per signature, so two signatures of one message differ, and the
  // first must still verify.
  const Bytes a = digest_sign(key.get(), "SHA2-256", msg, 0), b = digest_sign(key.get(), "SHA2-256", msg, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(digest_verify(key.get(), "SHA2-256", msg, a), 1);
}

TEST(DsaSignature, HostileAndOutOfRangeSignaturesOf2048_224) {
  const qtest::KatCase &k = edges().front();
  // Stops at once if the key is not the front row, because the message and digest used for all
  // cases are read from it.
  ASSERT_EQ(k["Name"], "key");
  Pkey pub = key_of(k, false);
  ASSERT_NE(pub, nullptr);
  const Bytes msg = bytes_of(k["Message"]);
  const Bytes dgst = qtest::digest(k["Digest"], k["Message"]);
  // The row is fetched once and shared, while every case gets two new contexts, so a rejected
  // signature cannot influence the next case.
  Signature row(EVP_SIGNATURE_fetch(nullptr, "DSA-SHA2-224", nullptr));
  size_t cases = 0;
  for (const qtest::KatCase &c : edges()) {
    if (c["Name"] == "key") continue;
    SCOPED_TRACE(c["Name"]);
    ++cases;
    const Bytes sig = qtest::unhex(c["Sig"]);
    // The exact return code is compared, so a signature that merely fails to match and one that
    // raises an error stay distinct.
    const int want = std::stoi(c["Result"]);
    // Over a ready digest, and over the message by the fixed-digest row.
    PkeyCtx raw(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_verify_init(raw.get()), 1);
    EXPECT_EQ(EVP_PKEY_verify(raw.get(), sig.data(), sig.size(), dgst.data(), dgst.size()), want);
    PkeyCtx msgctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pub.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_verify_message_init(msgctx.get(), row.get(), nullptr), 1);
    // An empty signature is not even stored for the message's final.
    EXPECT_EQ(EVP_PKEY_verify(msgctx.get(), sig.data(), sig.size(), msg.data(), msg.size()), sig.empty() ? 0 : want);
    // Drops the records a rejected signature may have left, so they do not pile up from case to
    // case.
    ERR_clear_error();
  }
  EXPECT_GT(cases, 20u);
}

TEST(DsaSignature, InputMustBeTheDigestsLength) {
  const qtest::KatCase &k = edges().front();
  Pkey key = key_of(k);
  const Bytes dgst = qtest::digest("SHA2-224", k["Message"]);
  const Bytes good = qtest::unhex(edges()[1]["Sig"]);
  // SHA2-224 gives 28 bytes, so these two lengths lie on either side of it.
  const Bytes longer(32, 0x5a), shorter(20, 0x5a);
  // A fixed-digest row after sign-init takes its digest's length only.
  Signature row(EVP_SIGNATURE_fetch(nullptr, "DSA-SHA2-224", nullptr));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init_ex2(ctx.get(), row.get(), nullptr), 1);
  EXPECT_FALSE(sign_on(ctx.get(), dgst).empty());
  // Clears the queue so that the check below sees the records of the two refusals alone. It
  // expects none: a wrong length is reported by the return value, without an error record.
  ERR_clear_error();
  EXPECT_TRUE(sign_on(ctx.get(), longer).empty());
  EXPECT_TRUE(sign_on(ctx.get(), shorter).empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
  PkeyCtx vctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_verify_init_ex2(vctx.get(), row.get(), nullptr), 1);
  EXPECT_EQ(EVP_PKEY_verify(vctx.get(), good.data(), good.size(), dgst.data(), dgst.size()), 1);
  // The same data one byte short, 27 instead of 28, counts as a failed verification and yields 0.
  EXPECT_EQ(EVP_PKEY_verify(vctx.get(), good.data(), good.size(), dgst.data(), dgst.size() - 1), 0);
  // A signing buffer smaller than the largest signature is refused.
  Bytes sig(20);
  size_t len = sig.size();
  EXPECT_NE(EVP_PKEY_sign(ctx.get(), sig.data(), &len, dgst.data(), dgst.size()), 1);
  // A digest longer than q counts by its leftmost bits, both ways.
  const Bytes msg = bytes_of("longer than q");
  // SHA2-512 gives 64 bytes against the 28 of q; signing and verifying have to shorten it alike
  // for the round trip to succeed.
  EXPECT_EQ(digest_verify(key.get(), "SHA2-512", msg, digest_sign(key.get(), "SHA2-512", msg)), 1);
}

TEST(DsaSignature, AlgorithmIdentifierFollowsTheDigest) {
  Pkey key = key_of(rfc_key("A.2.1"));
  // Returns the identifier in hex, a space and the digest name. A fixed-digest row is called with
  // a null digest because it brings its own, and the composable row takes the name given.
  auto algid = [&](const char *row, const char *digest) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    Signature alg(EVP_SIGNATURE_fetch(nullptr, row, nullptr));
    EXPECT_EQ(EVP_PKEY_sign_init_ex2(ctx.get(), alg.get(), nullptr), 1) << row;
    if (digest != nullptr) {
      KRVN_PARAM set[] = {utf8("digest", digest), KRVN_PARAM_construct_end()};
      EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), set), 1) << digest;
    }
    unsigned char buf[64];
    // Starts as an empty terminated string, so it can be appended to the result even when no
    // digest is set.
    char name[64] = "";
    KRVN_PARAM get[] = {KRVN_PARAM_construct_octet_string("algorithm-id", buf, sizeof buf),
                        KRVN_PARAM_construct_utf8_string("digest", name, sizeof name), KRVN_PARAM_construct_end()};
    // Spelled out as std::string so that both returns give the lambda the same type; the text
    // cannot be confused with an empty identifier.
    if (EVP_PKEY_CTX_get_params(ctx.get(), get) != 1) return std::string("get failed");
    return qtest::hex(buf, get[0].return_size) + " " + name;
  };
  EXPECT_EQ(algid("DSA-SHA2-256", nullptr), "300b0609608648016503040302 SHA2-256");
  EXPECT_EQ(algid("dsaWithSHA1", nullptr), "300906072a8648ce380403 SHA1");
  EXPECT_EQ(algid("DSA", "SHA3-512"), "300b0609608648016503040308 SHA3-512");
  // The name comes back in the spelling the caller used, while the identifier is found by the
  // digest behind it.
  EXPECT_EQ(algid("DSA", "sha384"), "300b0609608648016503040303 sha384");
  // A digest that has no identifier for DSA is still accepted, and the query succeeds with zero
  // bytes, leaving a leading space in the result.
  EXPECT_EQ(algid("DSA", "SHA2-512/224"), " SHA2-512/224");
  EXPECT_EQ(algid("DSA", "MD5"), " MD5");
  EXPECT_EQ(algid("DSA", nullptr), " ");
}

TEST(DsaSignature, AnyFixedLengthDigestSignsEvenWithoutAnIdentifier) {
  Pkey key = key_of(rfc_key("A.2.1"));
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
  KRVN_PARAM set[] = {utf8("digest", "MD5"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), set), 1);
  const Bytes md5 = qtest::digest("MD5", "sample");
  ASSERT_EQ(md5.size(), 16u);
  const Bytes sig = sign_on(ctx.get(), md5);
  EXPECT_FALSE(sig.empty());
  // Setting the digest by name also fixes the input length: 16 bytes sign, 20 are refused.
  EXPECT_TRUE(sign_on(ctx.get(), Bytes(20, 1)).empty());
  EXPECT_EQ(digest_verify(key.get(), "MD5", bytes_of("sample"), sig), 1);
}

TEST(DsaSignature, DigestsThatCannotBeUsed) {
  Pkey key = key_of(rfc_key("A.2.1"));
  const std::string fifty(50, 'A');
  using Records = std::vector<std::pair<int, std::string>>;
  const struct {
    std::string digest;
    Records records;
  } cases[] = {
      {"NO-SUCH-DIGEST", {{122, "NO-SUCH-DIGEST could not be fetched"}, {174, "digest=NO-SUCH-DIGEST"}}},
      {fifty,
       {{122, fifty + " could not be fetched"},
        {174, "digest=" + fifty},
        {122, fifty + " exceeds name buffer length"}}},
      {"SHAKE-256", {{183, ""}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.digest);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
    // Emptied after the init, so that what is drained below stems from setting the digest.
    ERR_clear_error();
    KRVN_PARAM set[] = {utf8("digest", c.digest.c_str()), KRVN_PARAM_construct_end()};
    EXPECT_NE(EVP_PKEY_CTX_set_params(ctx.get(), set), 1);
    Records got;
    for (const qtest::ErrRecord &e : qtest::drain_errors()) {
      // Other layers may record errors of their own during the failed fetch; the comparison covers
      // the provider's dsa_setup_md alone.
      if (ERR_GET_LIB(e.code) != ERR_LIB_PROV || e.func != "dsa_setup_md") continue;
      EXPECT_EQ(e.file, "providers/implementations/signature/dsa_sig");
      got.emplace_back(ERR_GET_REASON(e.code), e.data);
    }
    EXPECT_EQ(got, c.records);
  }
}

TEST(DsaSignature, DigestIsLockedWhileAMessageIsHashed) {
  Pkey key = key_of(rfc_key("A.2.1"));
  MdCtx md(EVP_MD_CTX_new());
  // Points at the key context that md owns, so it is used while md lives and not freed here.
  EVP_PKEY_CTX *pctx = nullptr;
  ASSERT_EQ(EVP_DigestSignInit_ex(md.get(), &pctx, "SHA2-256", nullptr, nullptr, key.get(), nullptr), 1);
  // Nothing is settable now; the same digest in another spelling is still
  // accepted, another one is refused with both names.
  const KRVN_PARAM *settable = EVP_PKEY_CTX_settable_params(pctx);
  ASSERT_NE(settable, nullptr);
  // A null key ends a parameter list, so finding one in the first entry means the list is empty.
  EXPECT_EQ(settable[0].key, nullptr);
  KRVN_PARAM set_other[] = {utf8("digest", "SHA2-384"), KRVN_PARAM_construct_end()};
  KRVN_PARAM set_same[] = {utf8("digest", "sha256"), KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_NE(EVP_PKEY_CTX_set_params(pctx, set_other), 1);
  const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  // errs.back() is undefined on an empty vector, so the test has to stop here if nothing was
  // recorded.
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), 174);
  EXPECT_EQ(errs.back().data, "digest SHA2-384 != SHA2-256");
  EXPECT_EQ(errs.back().func, "dsa_setup_md");
  EXPECT_EQ(errs.back().file, "providers/implementations/signature/dsa_sig");
  EXPECT_EQ(EVP_PKEY_CTX_set_params(pctx, set_same), 1);
  // Carries the signing to its end, to show that neither the refused nor the accepted setting
  // broke the running hash.
  ASSERT_EQ(EVP_DigestSignUpdate(md.get(), "abc", 3), 1);
  Bytes sig(80);
  size_t len = sig.size();
  EXPECT_EQ(EVP_DigestSignFinal(md.get(), sig.data(), &len), 1);
}

TEST(DsaSignature, FixedDigestRowsAreFoundByTheirObjectIdentifiers) {
  const std::pair<const char *, const char *> cases[] = {
      {"2.16.840.1.101.3.4.3.3", "DSA-SHA2-384"}, {"1.2.840.10040.4.3", "DSA-SHA1"},
      {"id-dsa-with-sha3-256", "DSA-SHA3-256"},   {"dsaEncryption", "DSA"},
  };
  for (const auto &[name, row] : cases) {
    Signature alg(EVP_SIGNATURE_fetch(nullptr, name, nullptr));
    ASSERT_NE(alg, nullptr) << name;
    // Compares names instead of object identity: the algorithm fetched by an alias must also
    // answer to the name of the expected row.
    EXPECT_TRUE(EVP_SIGNATURE_is_a(alg.get(), row)) << name;
  }
}

}  // namespace
