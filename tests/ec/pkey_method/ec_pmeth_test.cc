// The EC key-operation record through key contexts on the legacy road:
// ECDSA against RFC 6979 and NIST's FIPS 186-4 example, ECDH against RFC
// 5903 with truncation, the cofactor mode and the X9.63 derivation, curve
// and key generation, and the controls' answers and errors.
#include <gtest/gtest.h>

#include <string>

#include "crypto/ec/ec_local.h"
#include "include/internal/ec_pmeth.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ec.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "tests/ec/ecdsa/ecdsa_support.h"
#include "tests/ec/pkey_method/pkey_method_support.h"
#include "tests/support/kat_file.h"
#include "tests/support/message_digest.h"

namespace {

using pmtest::Bytes;
using pmtest::Ctx;
using pmtest::Pkey;

// Drives EC signing, verification, derivation and generation through EVP_PKEY_CTX calls and holds
// the results against published vectors or a second computation of the same value. The helpers
// turn hex fields from the vector files into key objects, DER signatures and contexts already
// initialised for one operation. The fixtures share the error queue as state: it is emptied around
// a test, and a refusal is checked by its return value and often by the last queued reason as
// well. Derivation tests build on a fixture holding both parties' keys, generation tests on one
// that registers the EC record first.
constexpr int kNidP256 = 415;
// sect163r2, whose cofactor is 2.
constexpr int kNidB163 = 723;

// The error queue outlives a single test, so it is emptied on both sides: tests that read the last
// error, or expect the queue to be empty, must see only what their own calls raised.
class EcPkeyMethod : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// The RFC 6979 key of the curve as a key object.
Pkey rfc_key(const std::string &curve) {
  // In RFC 6979 x is the private scalar, not a coordinate.
  const qtest::KatCase &k = ecdsatest::rfc_key(curve);
  return pmtest::ec_key(ecdsatest::nid_of(curve), k["x"]);
}

// A null md leaves the context without a signature digest, so it works on the hash bytes alone.
// The checks are EXPECT because gtest's ASSERT returns without a value and cannot stand in a
// function that returns one.
Ctx sign_ctx(EVP_PKEY *pk, bool sign, const EVP_MD *md) {
  Ctx ctx(EVP_PKEY_CTX_new(pk, nullptr));
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(sign ? EVP_PKEY_sign_init(ctx.get()) : EVP_PKEY_verify_init(ctx.get()), 1);
  if (md != nullptr) {
    EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), md), 1);
  }
  return ctx;
}

// The vectors give r and s as separate hex numbers, while EVP_PKEY_verify takes the DER sequence
// of the two.
Bytes der_signature(const std::string &r, const std::string &s) {
  const ectest::Bn br = ectest::hex(r), bs = ectest::hex(s);
  return ecdsatest::der_of(ecdsatest::sig_of(br.get(), bs.get()).get());
}

// The lookup is compared by address, so finding an equal copy of a record would not pass. The
// second loop walks the whole table, not just the five rows, and asks for strictly rising types,
// which also rules out two records for one type.
TEST_F(EcPkeyMethod, BuiltInTableHoldsTheCurveRecordsInKeyTypeOrder) {
  struct Row {
    int type, flags;
    const EVP_PKEY_METHOD *(*record)(void);
  };
  const Row rows[] = {{EVP_PKEY_EC, 0, krvn_ec_pkey_method},
                      {EVP_PKEY_X25519, 0, krvn_ecx25519_pkey_method},
                      {EVP_PKEY_X448, 0, krvn_ecx448_pkey_method},
                      {EVP_PKEY_ED25519, EVP_PKEY_FLAG_SIGCTX_CUSTOM, krvn_ed25519_pkey_method},
                      {EVP_PKEY_ED448, EVP_PKEY_FLAG_SIGCTX_CUSTOM, krvn_ed448_pkey_method}};
  for (const Row &row : rows) {
    const EVP_PKEY_METHOD *m = EVP_PKEY_meth_find(row.type);
    EXPECT_EQ(m, row.record()) << row.type;
    // Both start at values no row expects, so a call that left them unwritten could not pass; a
    // flags value of 0 would match three of the rows.
    int id = 0, flags = -1;
    EVP_PKEY_meth_get0_info(&id, &flags, m);
    EXPECT_EQ(id, row.type);
    EXPECT_EQ(flags, row.flags) << row.type;
  }
  int last = 0;
  for (size_t i = 0; i < EVP_PKEY_meth_get_count(); ++i) {
    int id = 0;
    EVP_PKEY_meth_get0_info(&id, nullptr, EVP_PKEY_meth_get0(i));
    EXPECT_GT(id, last) << i;
    last = id;
  }
}

TEST_F(EcPkeyMethod, VerifiesRfc6979AndFipsSignaturesAndRefusesAlteredOnes) {
  int checked = 0;
  for (const qtest::KatCase &c : ecdsatest::rfc_signatures()) {
    if (!ecdsatest::prime_curve(c["Curve"])) continue;
    Pkey pk = rfc_key(c["Curve"]);
    // The fetch returns a reference that the loop has to give back itself, unlike the key and the
    // context, which their wrappers release.
    EVP_MD *md = EVP_MD_fetch(nullptr, c["Digest"].c_str(), nullptr);
    ASSERT_NE(md, nullptr) << c.where();
    const Bytes h = qtest::digest(c["Digest"], c["Message"]);
    Bytes sig = der_signature(c["R"], c["S"]);
    Ctx ctx = sign_ctx(pk.get(), false, md);
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), h.data(), h.size()), 1) << c.where();
    // The last byte of the DER sequence is the low byte of s. Flipping its lowest bit changes s
    // but no tag or length, so the encoding still parses and the answer is 0, a mismatch, rather
    // than a decoding error.
    sig[sig.size() - 1] ^= 1;
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), h.data(), h.size()), 0) << c.where();
    EVP_MD_free(md);
    ++checked;
  }
  // These cases run with the public point alone and with no digest named on the context, so
  // verification needs neither a private key nor a digest setting.
  for (const qtest::KatCase &c : ecdsatest::fips_examples()) {
    Pkey pub = pmtest::ec_public(ecdsatest::nid_of(c["Curve"]), c["Ux"], c["Uy"]);
    const Bytes h = qtest::digest(c["Digest"], c["Message"]);
    const Bytes sig = der_signature(c["R"], c["S"]);
    Ctx ctx = sign_ctx(pub.get(), false, nullptr);
    EXPECT_EQ(EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), h.data(), h.size()), 1) << c.where();
    ++checked;
  }
  // Without this, an empty vector file or a filter that rejects everything would let the loops
  // pass with nothing verified.
  EXPECT_GT(checked, 0);
}

TEST_F(EcPkeyMethod, SignsWhatVerifiesAndReportsTheSignatureSize) {
  Pkey pk = rfc_key("P-256");
  const Bytes h = qtest::digest("SHA256", "sample");
  Ctx ctx = sign_ctx(pk.get(), true, nullptr);
  size_t len = 0;
  // A null output asks for the largest possible size. For P-256 that is 72 bytes: two integers of
  // up to 33 bytes, each with a 2-byte header, inside a 2-byte sequence header. A signature whose
  // r and s need no leading zero byte is shorter, 70 bytes or less.
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, h.data(), h.size()), 1);
  EXPECT_EQ(len, static_cast<size_t>(ECDSA_size(EVP_PKEY_get0_EC_KEY(pk.get()))));

  Bytes sig(len);
  // A separate variable keeps the reported size in len for the real call further down.
  size_t short_len = len - 1;
  EXPECT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &short_len, h.data(), h.size()), 0);
  const qtest::ErrRecord e = pmtest::last_error();
  // The packed code carries 0 in its function field, so the function is checked on its own, by
  // name.
  EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_EC, 0, EC_R_BUFFER_TOO_SMALL));
  EXPECT_EQ(e.func, "pkey_ec_sign");

  // len goes in as the capacity and comes out as the bytes written. The buffer must be cut to it
  // before verifying, as any bytes left after the DER sequence are not part of the signature.
  ASSERT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, h.data(), h.size()), 1);
  EXPECT_LE(len, sig.size());
  sig.resize(len);
  Ctx vctx = sign_ctx(pk.get(), false, nullptr);
  EXPECT_EQ(EVP_PKEY_verify(vctx.get(), sig.data(), sig.size(), h.data(), h.size()), 1);
}

TEST_F(EcPkeyMethod, SignatureDigestMustBeOneOfTheEcdsaDigests) {
  Pkey pk = rfc_key("P-256");
  Ctx ctx = sign_ctx(pk.get(), true, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_md5()), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_DIGEST_TYPE);
  // One context takes the digests in turn, each replacing the one before. SHA-512 is wider than
  // the 256-bit order and still accepted, so what is checked is the kind of digest and not its
  // length.
  for (const EVP_MD *md : {EVP_sha1(), EVP_sha224(), EVP_sha512(), EVP_sha3_256()}) {
    EXPECT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), md), 1) << EVP_MD_get0_name(md);
    const EVP_MD *got = nullptr;
    EXPECT_EQ(EVP_PKEY_CTX_get_signature_md(ctx.get(), &got), 1);
    EXPECT_EQ(got, md);
  }
}

// Both sides of RFC 5903's exchange, through a context of each private key
// and the other's public key.
class EcdhRfc5903 : public EcPkeyMethod {
 protected:
  // The override hides the base version, so that one is called by hand, and first, to start from
  // an empty error queue. The case is copied out of the list and does not depend on how long the
  // list lives.
  void SetUp() override {
    EcPkeyMethod::SetUp();
    const qtest::KatCase c = qtest::read_kat(pmtest::vectors("/ecdh/rfc5903.txt")).at(0);
    where_ = c.where();
    shared_ = qtest::unhex(c["Shared"]);
    initiator_ = pmtest::ec_key(kNidP256, c["I"]);
    responder_ = pmtest::ec_key(kNidP256, c["R"]);
    initiator_public_ = pmtest::ec_public(kNidP256, c["GIx"], c["GIy"]);
    responder_public_ = pmtest::ec_public(kNidP256, c["GRx"], c["GRy"]);
  }

  // The peer can be set only after derive_init has put the context into the derive operation. The
  // context comes back ready for a size query or a derivation.
  Ctx derive_ctx(EVP_PKEY *own, EVP_PKEY *peer) {
    Ctx ctx(EVP_PKEY_CTX_new(own, nullptr));
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
    EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer), 1);
    return ctx;
  }

  std::string where_;
  Bytes shared_;
  Pkey initiator_, responder_, initiator_public_, responder_public_;
};

TEST_F(EcdhRfc5903, BothSidesDeriveTheSecret) {
  // Each peer is built from coordinates alone, so the exchange is shown to work without the other
  // side's private scalar. The pairs hold borrowed pointers; the fixture keeps the keys.
  for (auto [own, peer] : {std::pair{initiator_.get(), responder_public_.get()},
                           std::pair{responder_.get(), initiator_public_.get()}}) {
    Ctx ctx = derive_ctx(own, peer);
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
    EXPECT_EQ(len, shared_.size());
    Bytes out(len);
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1) << where_;
    EXPECT_EQ(out, shared_) << where_;
  }
}

// With no derivation function set, a short buffer is no error: the secret is cut to its leading
// bytes and len reports the 16 written. Once a derivation function is set, the length has to match
// exactly, as the next test shows.
TEST_F(EcdhRfc5903, ShortOutputTakesTheSecretsFirstBytes) {
  Ctx ctx = derive_ctx(initiator_.get(), responder_public_.get());
  Bytes out(16);
  size_t len = out.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(out, Bytes(shared_.begin(), shared_.begin() + 16));
}

TEST_F(EcdhRfc5903, X963DerivationRunsOverTheSecretWithTheSharedInfo) {
  Ctx ctx = derive_ctx(initiator_.get(), responder_public_.get());
  const Bytes ukm = {0x75, 0x6b, 0x6d};
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_type(ctx.get(), EVP_PKEY_ECDH_KDF_X9_63), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_md(ctx.get(), EVP_sha256()), 1);
  // 42 bytes is no multiple of SHA-256's 32, so the derivation needs two hash blocks and takes 10
  // bytes of the second.
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_outlen(ctx.get(), 42), 1);
  // The set0 call takes over the buffer on success, so it must come from the library's allocator.
  // The vector stays behind for the reference computation below.
  auto *owned = static_cast<unsigned char *>(CRYPTO_memdup(ukm.data(), ukm.size(), __FILE__, __LINE__));
  ASSERT_EQ(EVP_PKEY_CTX_set0_ecdh_kdf_ukm(ctx.get(), owned, static_cast<int>(ukm.size())), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_type(ctx.get()), EVP_PKEY_ECDH_KDF_X9_63);

  // The size query now answers with the derivation's output length, 42, not the 32 bytes of the
  // raw secret.
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 42u);
  Bytes want(42);
  ASSERT_EQ(ECDH_KDF_X9_62(want.data(), want.size(), shared_.data(), shared_.size(), ukm.data(), ukm.size(),
                           EVP_sha256()),
            1);
  Bytes out(len);
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
  EXPECT_EQ(out, want);
  // A copy carries the settings and material of its own.
  Ctx copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  Bytes copied(len);
  ASSERT_EQ(EVP_PKEY_derive(copy.get(), copied.data(), &len), 1);
  EXPECT_EQ(copied, want);
  // The copy goes while the original lives on: shared info held in common would be freed a second
  // time when the original is destroyed.
  copy.reset();

  // The output length is the derivation's, exactly, and a refusal says no more.
  for (size_t other : {41u, 43u}) {
    Bytes wrong(other);
    size_t wrong_len = other;
    EXPECT_EQ(EVP_PKEY_derive(ctx.get(), wrong.data(), &wrong_len), 0) << other;
  }
  // The queue was emptied in SetUp, so this covers the whole test and not just the two refusals.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(EcdhRfc5903, CofactorModeOnACofactorOneCurveChangesNothing) {
  Ctx ctx = derive_ctx(initiator_.get(), responder_public_.get());
  // With no mode set on the context, the answer comes from the key's cofactor flag, which is clear
  // here. Setting the mode to 1 then multiplies by a cofactor of 1 and leaves the secret as it
  // was.
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(ctx.get()), 0);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx.get(), 1), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(ctx.get()), 1);
  Bytes out(32);
  size_t len = out.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
  EXPECT_EQ(out, shared_);
}

TEST_F(EcPkeyMethod, DeriveWithoutAPeerKeyFails) {
  Pkey pk = rfc_key("P-256");
  Ctx ctx(EVP_PKEY_CTX_new(pk.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  Bytes out(32);
  size_t len = out.size();
  // Initialising without a peer succeeds; the missing key is noticed only in the derivation. The
  // function name shows that the record itself refused.
  EXPECT_LE(EVP_PKEY_derive(ctx.get(), out.data(), &len), 0);
  const qtest::ErrRecord e = pmtest::last_error();
  EXPECT_EQ(e.code, ERR_PACK(ERR_LIB_EC, 0, EC_R_KEYS_NOT_SET));
  EXPECT_EQ(e.func, "pkey_ec_derive");
}

// On a curve with cofactor 2 the mode is carried by a copy of the own key:
// the secret becomes the x coordinate of 2d·Q, and a copied context keeps
// computing so while it reads the mode from the key again.
TEST_F(EcPkeyMethod, CofactorModeMultipliesByTheCofactorAndSurvivesACopy) {
  const std::string d = "2E1A4C0F5B3D2E1A4C0F5B3D2E1A4C0F5B3D2E1A";
  Pkey own = pmtest::ec_key(kNidB163, d);
  Pkey peer = pmtest::ec_key(kNidB163, "3A05B12C8E7F11D0C9A3");
  EC_KEY *own_ec = const_cast<EC_KEY *>(EVP_PKEY_get0_EC_KEY(own.get()));
  const EC_GROUP *g = EC_KEY_get0_ec_group(own_ec);
  const EC_POINT *q = EC_KEY_get0_public_point(EVP_PKEY_get0_EC_KEY(peer.get()));

  // 2d·Q by the point arithmetic, as the cofactor secret's reference.
  ectest::Bn two_d = ectest::hex(d);
  // The cofactor is 2, so a shift by one bit gives the scalar of the reference.
  ASSERT_EQ(BN_lshift1(two_d.get(), two_d.get()), 1);
  ectest::Point p(EC_POINT_new(g));
  ASSERT_EQ(EC_POINT_mul(g, p.get(), nullptr, q, two_d.get(), nullptr), 1);
  ectest::Bn x = ectest::bn();
  ASSERT_EQ(EC_POINT_get_affine_coordinates(g, p.get(), x.get(), nullptr, nullptr), 1);
  // The degree is 163, so the width is (163 + 7) / 8 = 21 bytes. BN_bn2binpad fills up with
  // leading zeros, as the secret has a fixed width even when x is short.
  Bytes want(static_cast<size_t>(EC_GROUP_get_degree(g) + 7) / 8);
  ASSERT_EQ(BN_bn2binpad(x.get(), want.data(), static_cast<int>(want.size())), static_cast<int>(want.size()));

  Ctx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer.get()), 1);
  // The plain secret is taken first and must differ from the reference; otherwise the later match
  // would not show that the mode had any effect.
  Bytes plain(want.size());
  size_t len = plain.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), plain.data(), &len), 1);
  EXPECT_NE(plain, want);

  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx.get(), 1), 1);
  EXPECT_EQ(EC_KEY_get_flag_bits(own_ec) & EC_FLAG_COFACTOR_ECDH, 0) << "the own key is left alone";
  Bytes out(want.size());
  len = out.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
  EXPECT_EQ(out, want);

  Ctx copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  // The copy answers 0 because it reads the flag of the own key, which was never changed, yet the
  // derivation below still gives the cofactor secret. The getter and the result therefore disagree
  // on a copied context.
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(copy.get()), 0);
  Bytes copied(want.size());
  len = copied.size();
  ASSERT_EQ(EVP_PKEY_derive(copy.get(), copied.data(), &len), 1);
  EXPECT_EQ(copied, want);

  // Setting −1 hands the decision back to the own key. Its flag is clear, so the same context
  // returns to the plain secret.
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx.get(), -1), 1);
  len = out.size();
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
  EXPECT_EQ(out, plain);
}

// Generation by key type runs on the record only when the application's
// list holds it; otherwise the provider serves the type.
class EcGeneration : public EcPkeyMethod {
 protected:
  // As a member it is built before SetUp and destroyed after TearDown, so the registration spans
  // the whole test body.
  pmtest::Registered registered_{EVP_PKEY_EC};
};

TEST_F(EcGeneration, CurveByNameGivesParametersAndKeys) {
  // The first two names mean the same curve and must give the same NID.
  for (const char *name : {"P-256", "prime256v1", "secp384r1"}) {
    Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", name), 1) << name;
    EVP_PKEY *raw = nullptr;
    ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &raw), 1) << name;
    Pkey params(raw);
    const EC_KEY *ec = EVP_PKEY_get0_EC_KEY(params.get());
    ASSERT_NE(ec, nullptr);
    EXPECT_EQ(EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(ec)),
              std::string(name) == "secp384r1" ? 715 : kNidP256);
    // Parameters carry a group but no private scalar, which sets them apart from the key generated
    // next.
    EXPECT_EQ(EC_KEY_get0_private_scalar(ec), nullptr);

    // The curve is not set again: the choice made for parameter generation has to survive the
    // switch to key generation on the same context.
    ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
    // raw still points at the object params owns. Cleared, it makes the next call create a new
    // object, so the two wrappers never own the same one.
    raw = nullptr;
    ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &raw), 1) << name;
    Pkey key(raw);
    EXPECT_EQ(EC_KEY_check_key(EVP_PKEY_get0_EC_KEY(key.get())), 1) << name;
  }
}

TEST_F(EcGeneration, GenerationWithoutACurveFails) {
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EVP_PKEY *raw = nullptr;
  EXPECT_LE(EVP_PKEY_keygen(ctx.get(), &raw), 0);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_NO_PARAMETERS_SET);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  // The encoding choice is kept on the group, so it too needs a curve first.
  EXPECT_LE(EVP_PKEY_CTX_set_ec_param_enc(ctx.get(), 1), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_NO_PARAMETERS_SET);
}

TEST_F(EcGeneration, TextControlsCompareNamesAndValuesExactly) {
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  // The answers differ by kind of failure: a known control with an unknown curve returns 0 and
  // queues a reason, while an unrecognised control name or encoding value returns −2.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", "no-such-curve"), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_CURVE);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_paramgen_curve", "P-256"), 1);
  for (const auto &[value, flag] : {std::pair{"explicit", 0}, std::pair{"named_curve", 1}}) {
    ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_param_enc", value), 1) << value;
    EVP_PKEY *raw = nullptr;
    ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &raw), 1);
    Pkey params(raw);
    EXPECT_EQ(EC_GROUP_get_asn1_flag(EC_KEY_get0_ec_group(EVP_PKEY_get0_EC_KEY(params.get()))), flag) << value;
  }
  // Both strings differ from accepted ones only in case.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ec_param_enc", "NAMED_CURVE"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "EC_PARAM_ENC", "named_curve"), -2);
  ERR_clear_error();
}

TEST_F(EcdhRfc5903, KdfDigestByNameAndTheKdfControlsRanges) {
  Ctx ctx = derive_ctx(initiator_.get(), responder_public_.get());
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ecdh_kdf_md", "no-such-digest"), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_DIGEST);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ecdh_kdf_md", "SHA256"), 1);
  const EVP_MD *md = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_md(ctx.get(), &md), 1);
  // The type number confirms that the name was resolved to SHA-256 and not merely accepted.
  EXPECT_EQ(EVP_MD_get_type(md), 672);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "ecdh_cofactor_mode", "1"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_type(ctx.get(), 3), -2);
  // Material of a negative length is refused and stays the caller's.
  auto *ukm = static_cast<unsigned char *>(CRYPTO_memdup("ukm", 3, __FILE__, __LINE__));
  EXPECT_LE(EVP_PKEY_CTX_ctrl(ctx.get(), EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, 4105, -1, ukm), 0);
  // Had the refused call kept the pointer, this free and the context's own cleanup would release
  // the same memory twice.
  CRYPTO_free(ukm, __FILE__, __LINE__);
  ERR_clear_error();
}

}  // namespace
