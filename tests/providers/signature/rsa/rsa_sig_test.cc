// The default provider's RSA signatures through the key API: the PKCS #1
// v2.1 RSASSA-PSS examples, PKCS #1 v1.5 and X9.31 known answers, raw
// signatures, hostile signatures, the AlgorithmIdentifiers, the parameters
// with their refusals, RSA-PSS keys and their restrictions; and, straight
// through the dispatch tables, the order of calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "include/korvane/core_dispatch.h"
#include "providers/implementations/signature/signatures.h"
#include "tests/providers/signature/rsa/rsa_sig_support.h"
#include "tests/providers/signature/sig_test_support.h"
#include "tests/support/core_table.h"

namespace {

using rsasig::Bytes;
using rsasig::bytes_of;
using rsasig::digest_of;
using rsasig::last_record;
using rsasig::MdCtx;
using rsasig::Pkey;
using rsasig::PkeyCtx;
using rsasig::PssParams;

std::vector<qtest::KatCase> vectors(const char *file) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/" + file);
}

KRVN_PARAM text(const char *key, const char *value) {
  return KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(value), 0);
}

// A context of the given operation on key, already started.
PkeyCtx started(EVP_PKEY *key, int (*init)(EVP_PKEY_CTX *, const KRVN_PARAM *), const KRVN_PARAM *params = nullptr) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  EXPECT_EQ(init(ctx.get(), params), 1);
  return ctx;
}

std::string get_text(EVP_PKEY_CTX *ctx, const char *key) {
  char buf[64] = "";
  KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(key, buf, sizeof buf), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_get_params(ctx, p), 1) << key;
  return buf;
}

Bytes algorithm_id(EVP_PKEY_CTX *ctx) {
  unsigned char buf[256];
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string("algorithm-id", buf, sizeof buf), KRVN_PARAM_construct_end()};
  if (EVP_PKEY_CTX_get_params(ctx, p) != 1) return {};
  return Bytes(buf, buf + p[0].return_size);
}

std::string hex_of(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

Bytes sign(EVP_PKEY_CTX *ctx, const Bytes &tbs) {
  size_t len = 0;
  if (EVP_PKEY_sign(ctx, nullptr, &len, tbs.data(), tbs.size()) != 1) return {};
  Bytes sig(len);
  if (EVP_PKEY_sign(ctx, sig.data(), &len, tbs.data(), tbs.size()) != 1) return {};
  sig.resize(len);
  return sig;
}

// ---- known answers ----

TEST(RsaSignature, Pkcs1v21PssExamples) {
  int seen = 0;
  for (const qtest::KatCase &c : vectors("rsa_padding/pss_sha1.txt")) {
    SCOPED_TRACE(c.where());
    ++seen;
    Pkey key = rsasig::vector_key(c);
    ASSERT_NE(key, nullptr);
    const Bytes msg = qtest::unhex(c["Msg"]), want = qtest::unhex(c["Sig"]);
    const Bytes mhash = digest_of("SHA1", msg);
    // The given salt makes the example's signature exactly.
    {
      rsasig::FixedSalt salt(qtest::unhex(c["Salt"]));
      PkeyCtx ctx = started(key.get(), EVP_PKEY_sign_init_ex);
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(ctx.get(), RSA_PKCS1_PSS_PADDING), 1);
      ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()), 1);
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), 20), 1);
      EXPECT_EQ(sign(ctx.get(), mhash), want);
    }
    // Verified over the hash, with the salt length given and read back...
    for (int saltlen : {20, RSA_PSS_SALTLEN_AUTO, RSA_PSS_SALTLEN_AUTO_DIGEST_MAX}) {
      PkeyCtx ctx = started(key.get(), EVP_PKEY_verify_init_ex);
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(ctx.get(), RSA_PKCS1_PSS_PADDING), 1);
      ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()), 1);
      ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), saltlen), 1);
      EXPECT_EQ(EVP_PKEY_verify(ctx.get(), want.data(), want.size(), mhash.data(), mhash.size()), 1) << saltlen;
    }
    // ... and over the message, the key API hashing it.
    PssParams pss("20");
    EXPECT_EQ(rsasig::digest_verify(key.get(), "SHA1", msg, want, pss.p), 1);
    Bytes bad = want;
    bad[bad.size() / 2] ^= 0x01;
    EXPECT_EQ(rsasig::digest_verify(key.get(), "SHA1", msg, bad, pss.p), 0);
    ERR_clear_error();
  }
  EXPECT_GE(seen, 60);
}

TEST(RsaSignature, PssRoundTripsOverDigestsAndSaltLengths) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  Pkey pub = rsasig::fixture_key("two-prime 2048", "RSA", false);
  const Bytes msg = bytes_of("a message signed with every salt length");
  for (const char *md : {"SHA1", "SHA2-256", "SHA2-512", "SHA3-256"}) {
    for (const char *saltlen : {"digest", "max", "auto", "auto-digestmax", "0", "17"}) {
      SCOPED_TRACE(std::string(md) + " " + saltlen);
      PssParams pss(saltlen, "SHA2-384");
      const Bytes sig = rsasig::digest_sign(key.get(), md, msg, pss.p);
      ASSERT_EQ(sig.size(), 256u);
      // A verifier that reads the salt length from the signature.
      PssParams any("auto", "SHA2-384");
      EXPECT_EQ(rsasig::digest_verify(pub.get(), md, msg, sig, any.p), 1);
      EXPECT_EQ(rsasig::digest_verify(pub.get(), md, bytes_of("another message"), sig, any.p), 0);
      ERR_clear_error();
    }
  }
}

TEST(RsaSignature, Pkcs1AndX931KnownAnswers) {
  int seen = 0;
  for (const qtest::KatCase &c : vectors("rsa_pkey_method/signatures.txt")) {
    SCOPED_TRACE(c.where());
    ++seen;
    Pkey key = rsasig::fixture_key(c["Key"]);
    Pkey pub = rsasig::fixture_key(c["Key"], "RSA", false);
    const int pad = c["Padding"] == "x931" ? RSA_X931_PADDING : RSA_PKCS1_PADDING;
    const EVP_MD *md = EVP_get_digestbyname(c["Digest"].c_str());
    const Bytes hash = qtest::unhex(c["Hash"]), want = qtest::unhex(c["Sig"]);
    // The digest first: X9.31 refuses a context without one it can name.
    PkeyCtx s = started(key.get(), EVP_PKEY_sign_init_ex);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(s.get(), md), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(s.get(), pad), 1);
    EXPECT_EQ(sign(s.get(), hash), want);

    PkeyCtx v = started(pub.get(), EVP_PKEY_verify_init_ex);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(v.get(), md), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(v.get(), pad), 1);
    EXPECT_EQ(EVP_PKEY_verify(v.get(), want.data(), want.size(), hash.data(), hash.size()), 1);
    Bytes other = hash;
    other[0] ^= 0x80;
    EXPECT_EQ(EVP_PKEY_verify(v.get(), want.data(), want.size(), other.data(), other.size()), 0);

    // Recovery gives the hash back.
    PkeyCtx r = started(pub.get(), EVP_PKEY_verify_recover_init_ex);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(r.get(), md), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(r.get(), pad), 1);
    Bytes out(want.size());
    size_t len = out.size();
    ASSERT_EQ(EVP_PKEY_verify_recover(r.get(), out.data(), &len, want.data(), want.size()), 1);
    out.resize(len);
    EXPECT_EQ(out, hash);
    ERR_clear_error();
  }
  EXPECT_EQ(seen, 7);
}

TEST(RsaSignature, FixedDigestRowsSignThePkcs1Signature) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  const Bytes msg = bytes_of("one message, two ways");
  for (const char *md : {"SHA1", "SHA2-224", "SHA2-256", "SHA2-384", "SHA2-512", "SHA2-512/224", "SHA2-512/256",
                         "SHA3-224", "SHA3-256", "SHA3-384", "SHA3-512", "SM3", "RIPEMD160"}) {
    SCOPED_TRACE(md);
    const std::string row = std::string("RSA-") + md;
    EVP_SIGNATURE *alg = EVP_SIGNATURE_fetch(nullptr, row.c_str(), nullptr);
    ASSERT_NE(alg, nullptr) << row;
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_sign_message_init(ctx.get(), alg, nullptr), 1);
    ASSERT_EQ(EVP_PKEY_sign_message_update(ctx.get(), msg.data(), 5), 1);
    ASSERT_EQ(EVP_PKEY_sign_message_update(ctx.get(), msg.data() + 5, msg.size() - 5), 1);
    Bytes sig(256);
    size_t len = sig.size();
    ASSERT_EQ(EVP_PKEY_sign_message_final(ctx.get(), sig.data(), &len), 1);
    sig.resize(len);
    // Deterministic padding: the composable row over the same digest agrees.
    EXPECT_EQ(sig, rsasig::digest_sign(key.get(), md, msg));

    PkeyCtx v(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_verify_message_init(v.get(), alg, nullptr), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature(v.get(), sig.data(), sig.size()), 1);
    ASSERT_EQ(EVP_PKEY_verify_message_update(v.get(), msg.data(), msg.size()), 1);
    EXPECT_EQ(EVP_PKEY_verify_message_final(v.get()), 1);
    EVP_SIGNATURE_free(alg);
  }
}

TEST(RsaSignature, NoPaddingIsThePrivateOperation) {
  const qtest::KatCase &k = rsatest::fixture("two-prime 2048");
  Pkey key = rsasig::fixture_key("two-prime 2048");
  const Bytes msg = rsatest::block(k["Msg"], 256), want = rsatest::block(k["Sig"], 256);
  KRVN_PARAM none[] = {text("pad-mode", "none"), KRVN_PARAM_construct_end()};
  PkeyCtx s = started(key.get(), EVP_PKEY_sign_init_ex, none);
  EXPECT_EQ(sign(s.get(), msg), want);
  PkeyCtx v = started(key.get(), EVP_PKEY_verify_init_ex, none);
  EXPECT_EQ(EVP_PKEY_verify(v.get(), want.data(), want.size(), msg.data(), msg.size()), 1);
  PkeyCtx r = started(key.get(), EVP_PKEY_verify_recover_init_ex, none);
  Bytes out(256);
  size_t len = out.size();
  ASSERT_EQ(EVP_PKEY_verify_recover(r.get(), out.data(), &len, want.data(), want.size()), 1);
  EXPECT_EQ(out, msg);
  // Recovery writes a whole modulus: a smaller buffer is refused untouched.
  Bytes small(255, 0xAA);
  len = small.size();
  EXPECT_NE(EVP_PKEY_verify_recover(r.get(), small.data(), &len, want.data(), want.size()), 1);
  EXPECT_EQ(small, Bytes(255, 0xAA));
  EXPECT_EQ(last_record().first, 106);
  // No padding names no digest.
  EXPECT_NE(EVP_PKEY_CTX_set_signature_md(s.get(), EVP_sha256()), 1);
  EXPECT_EQ(last_record().first, 168);
}

TEST(RsaSignature, HostileSignaturesVerifyAsInvalid) {
  int seen = 0;
  for (const qtest::KatCase &c : vectors("rsa_sig/hostile.txt")) {
    SCOPED_TRACE(c["Name"]);
    ++seen;
    Pkey pub = rsasig::fixture_key(c["Key"], "RSA", false);
    const Bytes msg = qtest::unhex(c["Msg"]), sig = qtest::unhex(c["Sig"]);
    const int want = std::stoi(c["Result"]);
    const bool pss = c["Padding"] == "pss";
    PssParams params("32");
    const KRVN_PARAM *p = pss ? params.p : nullptr;
    EXPECT_EQ(rsasig::digest_verify(pub.get(), "SHA2-256", msg, sig, p), want);
    // The one-shot verify over the digest says the same.
    const Bytes hash = digest_of("SHA2-256", msg);
    PkeyCtx v = started(pub.get(), EVP_PKEY_verify_init_ex, p);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(v.get(), EVP_sha256()), 1);
    EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), sig.size(), hash.data(), hash.size()), want);
    if (pss) {
      // Read from the block, a salt of another length is no fault.
      PssParams any("auto");
      const int auto_want = c.has("AutoResult") ? std::stoi(c["AutoResult"]) : want;
      EXPECT_EQ(rsasig::digest_verify(pub.get(), "SHA2-256", msg, sig, any.p), auto_want);
    } else {
      PkeyCtx r = started(pub.get(), EVP_PKEY_verify_recover_init_ex);
      ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(r.get(), EVP_sha256()), 1);
      Bytes out(256);
      size_t len = out.size();
      EXPECT_EQ(EVP_PKEY_verify_recover(r.get(), out.data(), &len, sig.data(), sig.size()) == 1, want == 1);
    }
    ERR_clear_error();
  }
  EXPECT_EQ(seen, 24);
}

// ---- identifiers and parameters ----

TEST(RsaSignature, AlgorithmIdentifiers) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  PkeyCtx ctx = started(key.get(), EVP_PKEY_sign_init_ex);
  ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()), 1);
  EXPECT_EQ(hex_of(algorithm_id(ctx.get())), "300d06092a864886f70d01010b0500");
  // PSS with SHA-256 throughout: [0] SHA-256, [1] MGF1 SHA-256, [2] salt.
  auto pss256 = [](int salt) {
    const bool wide = salt > 127;
    char tail[32];
    snprintf(tail, sizeof tail, wide ? "a204020200%02x" : "a2030201%02x", static_cast<unsigned>(salt & 0xff));
    return std::string(wide ? "3042" : "3041") + "06092a864886f70d01010a" + (wide ? "3035" : "3034") +
           "a00f300d06096086480165030402010500"
           "a11c301a06092a864886f70d010108300d06096086480165030402010500" +
           tail;
  };
  const struct {
    int saltlen, encoded;
  } cases[] = {
      {RSA_PSS_SALTLEN_DIGEST, 32}, {RSA_PSS_SALTLEN_MAX, 222}, {RSA_PSS_SALTLEN_AUTO, 222},
      {RSA_PSS_SALTLEN_AUTO_DIGEST_MAX, 32}, {32, 32}, {100, 100},
  };
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(ctx.get(), RSA_PKCS1_PSS_PADDING), 1);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.saltlen);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), c.saltlen), 1);
    EXPECT_EQ(hex_of(algorithm_id(ctx.get())), pss256(c.encoded));
  }
  // SHA-1 and salt length 20 are the defaults and are left out.
  ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), 20), 1);
  EXPECT_EQ(hex_of(algorithm_id(ctx.get())), "300d06092a864886f70d01010a3000");
  // X9.31 has no identifier.
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(ctx.get(), RSA_X931_PADDING), 1);
  EXPECT_TRUE(algorithm_id(ctx.get()).empty());
  EXPECT_EQ(last_record(), std::make_pair(0x8010C, std::string("Algorithm ID generation - pad mode: 5")));
}

TEST(RsaSignature, PadModeNamesAndTheUnknownOne) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  PkeyCtx ctx = started(key.get(), EVP_PKEY_sign_init_ex);
  EXPECT_EQ(get_text(ctx.get(), "pad-mode"), "pkcs1");
  KRVN_PARAM sha256[] = {text("digest", "SHA2-256"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), sha256), 1);
  for (const char *name : {"x931", "pss", "none", "pkcs1"}) {
    // "none" refuses the digest in use, and the padding stays as it was.
    KRVN_PARAM p[] = {text("pad-mode", name), KRVN_PARAM_construct_end()};
    const bool none = std::string(name) == "none";
    const std::string before = get_text(ctx.get(), "pad-mode");
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p), none ? 0 : 1) << name;
    EXPECT_EQ(get_text(ctx.get(), "pad-mode"), none ? before : name);
    ERR_clear_error();
  }
  // A name not in the list is refused, and changes nothing.
  for (const char *name : {"oaep", "PSS", "", "pss "}) {
    KRVN_PARAM p[] = {text("pad-mode", name), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p), 0) << name;
    EXPECT_EQ(last_record().first, 165) << name;
    EXPECT_EQ(get_text(ctx.get(), "pad-mode"), "pkcs1");
  }
  // Numbers the signature does not take.
  for (int mode : {RSA_PKCS1_OAEP_PADDING, 2, 0}) {
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pad_mode(ctx.get(), mode), 0) << mode;
    EXPECT_EQ(last_record().first, 165);
  }
}

TEST(RsaSignature, SaltLengthTextsAndNumbers) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  PkeyCtx ctx = started(key.get(), EVP_PKEY_sign_init_ex);
  // Before PSS padding no salt length is taken; in one array the padding
  // is read first.
  KRVN_PARAM early[] = {text("saltlen", "17"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), early), 0);
  EXPECT_EQ(last_record().first, 136);
  KRVN_PARAM both[] = {text("saltlen", "17"), text("pad-mode", "pss"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), both), 1);
  EXPECT_EQ(get_text(ctx.get(), "saltlen"), "17");
  for (const char *t : {"max", "auto", "digest", "auto-digestmax", "0", "-3", "+5", "300"}) {
    KRVN_PARAM p[] = {text("saltlen", t), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p), 1) << t;
  }
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), 17), 1);
  EXPECT_EQ(get_text(ctx.get(), "saltlen"), "17");
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), RSA_PSS_SALTLEN_MAX), 1);
  EXPECT_EQ(get_text(ctx.get(), "saltlen"), "max");
  // Text that is no number is refused, and the salt length stays.
  for (const char *t : {"", "twenty", "17x", "0x10", "99999999999"}) {
    KRVN_PARAM p[] = {text("saltlen", t), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p), 0) << t;
    EXPECT_EQ(last_record().first, 112) << t;
    EXPECT_EQ(get_text(ctx.get(), "saltlen"), "max");
  }
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), -5), 0);
  EXPECT_EQ(last_record().first, 112);
  // The text is written with its length into the caller's buffer; one too
  // small for it fails.
  char tiny[2];
  ASSERT_EQ(EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), 123), 1);
  KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string("saltlen", tiny, sizeof tiny), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_get_params(ctx.get(), p), 0);
}

TEST(RsaSignature, FailedDigestSetupKeepsPaddingAndSaltLength) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  PkeyCtx ctx = started(key.get(), EVP_PKEY_sign_init_ex);
  // X9.31 without a digest, and with one it has no identifier for.
  KRVN_PARAM x931[] = {text("pad-mode", "x931"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), x931), 0);
  EXPECT_EQ(last_record().first, 170);
  EXPECT_EQ(get_text(ctx.get(), "pad-mode"), "pkcs1");
  KRVN_PARAM x931_224[] = {text("pad-mode", "x931"), text("digest", "SHA2-224"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), x931_224), 0);
  EXPECT_EQ(get_text(ctx.get(), "pad-mode"), "pkcs1");
  KRVN_PARAM x931_256[] = {text("pad-mode", "x931"), text("digest", "SHA2-256"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), x931_256), 1);
  EXPECT_EQ(get_text(ctx.get(), "pad-mode"), "x931");
  // PSS with a salt length, then a digest that cannot be fetched.
  KRVN_PARAM pss[] = {text("pad-mode", "pss"), text("saltlen", "11"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), pss), 1);
  KRVN_PARAM bad[] = {text("pad-mode", "pkcs1"), text("digest", "NO-SUCH-DIGEST"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), bad), 0);
  EXPECT_EQ(last_record(), std::make_pair(122, std::string("NO-SUCH-DIGEST could not be fetched")));
  EXPECT_EQ(get_text(ctx.get(), "pad-mode"), "pss");
  EXPECT_EQ(get_text(ctx.get(), "saltlen"), "11");
  EXPECT_EQ(get_text(ctx.get(), "digest"), "SHA2-256");
  KRVN_PARAM salt_bad_mgf[] = {text("saltlen", "5"), text("mgf1-digest", "SHAKE-256"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), salt_bad_mgf), 0);
  EXPECT_EQ(get_text(ctx.get(), "saltlen"), "11");
  // An MGF1 digest needs PSS padding.
  KRVN_PARAM mgf_pkcs1[] = {text("pad-mode", "pkcs1"), text("mgf1-digest", "SHA2-256"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), mgf_pkcs1), 0);
  EXPECT_EQ(last_record().first, 167);
  // Digests a signature never names, and an extendable output.
  for (const char *md : {"SHAKE-128", "BLAKE2B-512"}) {
    KRVN_PARAM p[] = {text("digest", md), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p), 0) << md;
    EXPECT_EQ(last_record().first, 174) << md;
  }
}

TEST(RsaSignature, PssOnlyForSignAndVerify) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  PkeyCtx ctx = started(key.get(), EVP_PKEY_verify_recover_init_ex);
  KRVN_PARAM pss[] = {text("pad-mode", "pss"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), pss), 0);
  EXPECT_EQ(last_record(), std::make_pair(165, std::string("PSS padding only allowed for sign and verify operations")));
  // A signature buffer one byte short of the modulus.
  PkeyCtx s = started(key.get(), EVP_PKEY_sign_init_ex);
  ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(s.get(), EVP_sha256()), 1);
  const Bytes hash = digest_of("SHA2-256", bytes_of("x"));
  Bytes sig(255);
  size_t len = sig.size();
  EXPECT_EQ(EVP_PKEY_sign(s.get(), sig.data(), &len, hash.data(), hash.size()), 0);
  EXPECT_EQ(last_record(), std::make_pair(179, std::string("is 255, should be at least 256")));
  // A hash of the wrong length.
  sig.resize(256);
  len = sig.size();
  EXPECT_EQ(EVP_PKEY_sign(s.get(), sig.data(), &len, hash.data(), hash.size() - 1), 0);
  EXPECT_EQ(last_record().first, 166);
}

// ---- RSA-PSS keys ----

TEST(RsaSignature, RecordsNameTheStepThatRefused) {
  Pkey key = rsasig::fixture_key("two-prime 2048");
  auto place = []() {
    const std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
    if (errs.empty()) return std::string();
    EXPECT_EQ(errs.back().file, "providers/implementations/signature/rsa_sig");
    return errs.back().func;
  };
  const struct {
    const char *key, *value, *func;
  } params[] = {
      {"pad-mode", "bogus", "rsa_set_ctx_params"},
      {"saltlen", "17", "rsa_set_ctx_params"},
      {"digest", "NO-SUCH-DIGEST", "rsa_setup_md"},
      {"digest", "SHAKE-128", "rsa_setup_md"},
  };
  PkeyCtx ctx = started(key.get(), EVP_PKEY_sign_init_ex);
  for (const auto &c : params) {
    KRVN_PARAM p[] = {text(c.key, c.value), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p), 0) << c.value;
    EXPECT_EQ(place(), c.func) << c.value;
  }
  KRVN_PARAM mgf[] = {text("pad-mode", "pss"), text("mgf1-digest", "NO-SUCH-DIGEST"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), mgf), 0);
  EXPECT_EQ(place(), "rsa_setup_mgf1_md");
  KRVN_PARAM x931[] = {text("pad-mode", "x931"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), x931), 0);
  EXPECT_EQ(place(), "rsa_check_padding");
  ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()), 1);
  const Bytes hash = digest_of("SHA2-256", bytes_of("x"));
  Bytes sig(255);
  size_t len = sig.size();
  EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, hash.data(), hash.size()), 0);
  EXPECT_EQ(place(), "rsa_sign_directly");
  PkeyCtx r = started(key.get(), EVP_PKEY_verify_recover_init_ex);
  ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(r.get(), EVP_sha256()), 1);
  Bytes out(8);
  len = out.size();
  const Bytes good = rsasig::digest_sign(key.get(), "SHA2-256", bytes_of("x"));
  EXPECT_EQ(EVP_PKEY_verify_recover(r.get(), out.data(), &len, good.data(), good.size()), 0);
  EXPECT_EQ(place(), "rsa_verify_recover");
}

TEST(RsaSignature, RestrictedPssKey) {
  Pkey key = rsasig::certtool_pss_key("certtool rsa-pss 2048 sha256");
  ASSERT_NE(key, nullptr);
  PkeyCtx ctx = started(key.get(), EVP_PKEY_sign_init_ex);
  EXPECT_EQ(get_text(ctx.get(), "pad-mode"), "pss");
  EXPECT_EQ(get_text(ctx.get(), "digest"), "SHA2-256");
  EXPECT_EQ(get_text(ctx.get(), "mgf1-digest"), "SHA2-256");
  EXPECT_EQ(get_text(ctx.get(), "saltlen"), "32");
  KRVN_PARAM sha512[] = {text("digest", "SHA2-512"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), sha512), 0);
  EXPECT_EQ(last_record().first, 174);
  KRVN_PARAM mgf512[] = {text("mgf1-digest", "SHA2-512"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), mgf512), 0);
  EXPECT_EQ(last_record().first, 174);
  KRVN_PARAM salt20[] = {text("saltlen", "20"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), salt20), 0);
  EXPECT_EQ(last_record(), std::make_pair(172, std::string("Should be more than 32, but would be set to 20")));
  KRVN_PARAM automatic[] = {text("saltlen", "auto"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), automatic), 0);
  EXPECT_EQ(last_record(), std::make_pair(112, std::string("Cannot use autodetected salt length")));
  for (const char *mode : {"pkcs1", "none", "x931"}) {
    KRVN_PARAM p[] = {text("pad-mode", mode), KRVN_PARAM_construct_end()};
    EXPECT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p), 0) << mode;
    EXPECT_EQ(last_record().first, 165) << mode;
  }
  // The identifier of what it signs; a longer salt still passes.
  KRVN_PARAM salt40[] = {text("saltlen", "40"), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), salt40), 1);
  EXPECT_EQ(hex_of(algorithm_id(ctx.get())),
            "304106092a864886f70d01010a3034a00f300d06096086480165030402010500"
            "a11c301a06092a864886f70d010108300d06096086480165030402010500a203020128");
  const Bytes msg = bytes_of("signed under the key's restrictions");
  const Bytes sig = rsasig::digest_sign(key.get(), "SHA2-256", msg);
  ASSERT_EQ(sig.size(), 256u);
  // A verifier may read the salt length from the signature.
  PkeyCtx v = started(key.get(), EVP_PKEY_verify_init_ex, automatic);
  const Bytes hash = digest_of("SHA2-256", msg);
  EXPECT_EQ(EVP_PKEY_verify(v.get(), sig.data(), sig.size(), hash.data(), hash.size()), 1);
  // Never recovery, and never the fixed-digest rows.
  PkeyCtx r(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  EXPECT_NE(EVP_PKEY_verify_recover_init(r.get()), 1);
  ERR_clear_error();
}

TEST(RsaSignature, UnrestrictedPssKeyDefaultsToSha1OnlyWithParameters) {
  Pkey key = rsasig::certtool_pss_key("certtool rsa-pss 2048 unrestricted");
  ASSERT_NE(key, nullptr);
  KRVN_PARAM empty[] = {KRVN_PARAM_construct_end()};
  PkeyCtx with = started(key.get(), EVP_PKEY_sign_init_ex, empty);
  EXPECT_EQ(get_text(with.get(), "pad-mode"), "pss");
  EXPECT_EQ(get_text(with.get(), "digest"), "SHA1");
  PkeyCtx without = started(key.get(), EVP_PKEY_sign_init_ex);
  EXPECT_EQ(get_text(without.get(), "digest"), "");
  // Recovery is refused by the key's type, with the operation named.
  void *ctx = qtest::provider_fn<void *(void *, const char *)>(krvn_rsa_signature_functions,
                                                              KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
  auto init = qtest::provider_fn<int(void *, void *, const KRVN_PARAM *)>(krvn_rsa_signature_functions,
                                                                         KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT);
  ERR_clear_error();
  EXPECT_EQ(init(ctx, const_cast<RSA *>(EVP_PKEY_get0_RSA(key.get())), nullptr), 0);
  EXPECT_EQ(last_record(), std::make_pair(178, std::string("operation: 64")));
  qtest::provider_fn<void(void *)>(krvn_rsa_signature_functions, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
}

// ---- straight through the dispatch tables ----

using sigtest::DigestInit;
using sigtest::DupCtx;
using sigtest::entry;
using sigtest::FreeCtx;
using sigtest::Init;
using sigtest::MsgVerifyFinal;
using sigtest::NewCtx;
using sigtest::SetParams;
using sigtest::SignFinal;
using sigtest::Update;
using sigtest::VerifyFinal;
using OneShotSign = int(void *, unsigned char *, size_t *, size_t, const unsigned char *, size_t);
using OneShotVerify = int(void *, const unsigned char *, size_t, const unsigned char *, size_t);

struct RawKey {
  rsatest::Rsa rsa = rsatest::key_from(rsatest::fixture("two-prime 2048"));
};

TEST(RsaSignatureTables, RowsAndTheirOperations) {
  const char *const names[] = {
      "RSA:rsaEncryption:1.2.840.113549.1.1.1",
      "RSA-RIPEMD160:ripemd160WithRSA:1.3.36.3.3.1.2",
      "RSA-SHA1:RSA-SHA-1:sha1WithRSAEncryption:1.2.840.113549.1.1.5",
      "RSA-SHA2-224:RSA-SHA224:sha224WithRSAEncryption:1.2.840.113549.1.1.14",
      "RSA-SHA2-256:RSA-SHA256:sha256WithRSAEncryption:1.2.840.113549.1.1.11",
      "RSA-SHA2-384:RSA-SHA384:sha384WithRSAEncryption:1.2.840.113549.1.1.12",
      "RSA-SHA2-512:RSA-SHA512:sha512WithRSAEncryption:1.2.840.113549.1.1.13",
      "RSA-SHA2-512/224:RSA-SHA512-224:sha512-224WithRSAEncryption:1.2.840.113549.1.1.15",
      "RSA-SHA2-512/256:RSA-SHA512-256:sha512-256WithRSAEncryption:1.2.840.113549.1.1.16",
      "RSA-SHA3-224:id-rsassa-pkcs1-v1_5-with-sha3-224:2.16.840.1.101.3.4.3.13",
      "RSA-SHA3-256:id-rsassa-pkcs1-v1_5-with-sha3-256:2.16.840.1.101.3.4.3.14",
      "RSA-SHA3-384:id-rsassa-pkcs1-v1_5-with-sha3-384:2.16.840.1.101.3.4.3.15",
      "RSA-SHA3-512:id-rsassa-pkcs1-v1_5-with-sha3-512:2.16.840.1.101.3.4.3.16",
      "RSA-SM3:sm3WithRSAEncryption:1.2.156.10197.1.504",
  };
  const std::vector<int> composable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14,
                                       16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  const std::vector<int> fixed = {1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 26, 27, 28, 29, 30, 31, 32};
  std::vector<std::string> ours;
  for (const KRVN_ALGORITHM *alg = krvn_default_signature_algs; alg->algorithm_names != nullptr; ++alg) {
    const std::string row = alg->algorithm_names;
    if (row.rfind("RSA", 0) != 0) continue;
    ours.push_back(row);
    EXPECT_STREQ(alg->property_definition, "provider=default") << row;
    EXPECT_EQ(alg->algorithm_description, nullptr) << row;
    EXPECT_EQ(qtest::function_ids(alg->implementation), ours.size() == 1 ? composable : fixed) << row;
  }
  EXPECT_EQ(ours, std::vector<std::string>(std::begin(names), std::end(names)));
}

TEST(RsaSignatureTables, CallsOutOfOrder) {
  RawKey k;
  const KRVN_DISPATCH *t = krvn_rsa_sha256_signature_functions;
  void *ctx = entry<NewCtx>(t, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  const unsigned char msg[] = "in order";
  unsigned char sig[256];
  size_t len = 0;
  // A one-shot sign-message, then an update and a final: both too late.
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT)(ctx, k.rsa.get(), nullptr), 1);
  ASSERT_EQ(entry<OneShotSign>(t, KRVN_FUNC_SIGNATURE_SIGN)(ctx, nullptr, &len, 0, msg, sizeof msg), 1);
  EXPECT_EQ(len, 256u);
  ASSERT_EQ(entry<OneShotSign>(t, KRVN_FUNC_SIGNATURE_SIGN)(ctx, sig, &len, sizeof sig, msg, sizeof msg), 1);
  ERR_clear_error();
  EXPECT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE)(ctx, msg, 1), 0);
  EXPECT_EQ(last_record().first, 240);
  EXPECT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, sig, &len, sizeof sig), 0);
  EXPECT_EQ(last_record().first, 237);
  // Updates and a final, then a second final and a one-shot call.
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT)(ctx, nullptr, nullptr), 1);
  ASSERT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE)(ctx, msg, sizeof msg), 1);
  EXPECT_EQ(entry<OneShotSign>(t, KRVN_FUNC_SIGNATURE_SIGN)(ctx, sig, &len, sizeof sig, msg, sizeof msg), 0);
  EXPECT_EQ(last_record().first, 239);
  // A size query changes nothing.
  ASSERT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, nullptr, &len, 0), 1);
  Bytes first(256);
  ASSERT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, first.data(), &len, 256), 1);
  EXPECT_EQ(Bytes(sig, sig + 256), first);
  EXPECT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, sig, &len, sizeof sig), 0);
  EXPECT_EQ(last_record().first, 237);
  // A final whose signing fails still ends the message.
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT)(ctx, nullptr, nullptr), 1);
  EXPECT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, sig, &len, 255), 0);
  EXPECT_EQ(last_record().first, 179);
  EXPECT_EQ(entry<SignFinal>(t, KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL)(ctx, sig, &len, sizeof sig), 0);
  EXPECT_EQ(last_record().first, 237);
  // The verifying side keeps the same order.
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT)(ctx, nullptr, nullptr), 1);
  ASSERT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE)(ctx, msg, 1), 1);
  EXPECT_EQ(entry<OneShotVerify>(t, KRVN_FUNC_SIGNATURE_VERIFY)(ctx, first.data(), 256, msg, sizeof msg), 0);
  EXPECT_EQ(last_record().first, 239);
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT)(ctx, nullptr, nullptr), 1);
  EXPECT_EQ(entry<OneShotVerify>(t, KRVN_FUNC_SIGNATURE_VERIFY)(ctx, first.data(), 256, msg, sizeof msg), 1);
  EXPECT_EQ(entry<MsgVerifyFinal>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL)(ctx), 0);
  EXPECT_EQ(last_record().first, 237);
  entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
}

TEST(RsaSignatureTables, FixedDigestRowsTakeOnlyTheSignature) {
  RawKey k;
  const KRVN_DISPATCH *t = krvn_rsa_sha256_signature_functions;
  void *ctx = entry<NewCtx>(t, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
  KRVN_PARAM empty[] = {KRVN_PARAM_construct_end()};
  EXPECT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_INIT)(ctx, k.rsa.get(), empty), 0);
  EXPECT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_SIGN_INIT)(ctx, k.rsa.get(), nullptr), 1);
  // The composable finals and updates answer 0 on this context.
  const KRVN_DISPATCH *c = krvn_rsa_signature_functions;
  unsigned char sig[256];
  size_t len = sizeof sig;
  EXPECT_EQ(entry<SignFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL)(ctx, sig, &len, sizeof sig), 0);
  EXPECT_EQ(entry<Update>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE)(ctx, sig, 1), 0);
  EXPECT_EQ(entry<VerifyFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL)(ctx, sig, 8), 0);
  // "signature" is taken by a verify-message context only, and a copy of
  // the context has its own.
  const Bytes msg = bytes_of("stored");
  const Bytes good = rsasig::digest_sign(rsasig::fixture_key("two-prime 2048").get(), "SHA2-256", msg);
  KRVN_PARAM set[] = {KRVN_PARAM_construct_octet_string("signature", const_cast<unsigned char *>(good.data()),
                                                        good.size()),
                      KRVN_PARAM_construct_end()};
  EXPECT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_VERIFY_INIT)(ctx, nullptr, set), 0);
  ASSERT_EQ(entry<Init>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_INIT)(ctx, nullptr, set), 1);
  void *dup = entry<DupCtx>(t, KRVN_FUNC_SIGNATURE_DUPCTX)(ctx);
  ASSERT_NE(dup, nullptr);
  for (void *x : {ctx, dup}) {
    ASSERT_EQ(entry<Update>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_UPDATE)(x, msg.data(), msg.size()), 1);
    EXPECT_EQ(entry<MsgVerifyFinal>(t, KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL)(x), 1);
  }
  entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(dup);
  entry<FreeCtx>(t, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
}

TEST(RsaSignatureTables, DigestLockedBetweenInitAndFinal) {
  RawKey k;
  const KRVN_DISPATCH *c = krvn_rsa_signature_functions;
  void *ctx = entry<NewCtx>(c, KRVN_FUNC_SIGNATURE_NEWCTX)(nullptr, nullptr);
  ASSERT_EQ(entry<DigestInit>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT)(ctx, "SHA2-256", k.rsa.get(), nullptr), 1);
  // The same name in other letters is no change.
  ASSERT_EQ(entry<DigestInit>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT)(ctx, "sha2-256", nullptr, nullptr), 1);
  KRVN_PARAM other[] = {text("digest", "SHA2-384"), KRVN_PARAM_construct_end()};
  EXPECT_EQ(entry<SetParams>(c, KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(ctx, other), 0);
  EXPECT_EQ(last_record(), std::make_pair(174, std::string("digest SHA2-384 != SHA2-256")));
  unsigned char sig[256];
  size_t len = 0;
  EXPECT_EQ(entry<SignFinal>(c, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL)(ctx, sig, &len, sizeof sig), 1);
  EXPECT_EQ(entry<SetParams>(c, KRVN_FUNC_SIGNATURE_SET_CTX_PARAMS)(ctx, other), 1);
  entry<FreeCtx>(c, KRVN_FUNC_SIGNATURE_FREECTX)(ctx);
}

}  // namespace
