// The key-operation records of X25519, X448, Ed25519 and Ed448 through key
// contexts on the legacy road: RFC 8032's pure signatures through the
// one-shot digest sign and verify, RFC 7748's exchanges through derive,
// generation, and the size, buffer and key errors.
#include <gtest/gtest.h>

#include <string>

#include "include/internal/ecx.h"
#include "include/korvane/ecerr.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "tests/ec/pkey_method/pkey_method_support.h"
#include "tests/support/kat_file.h"

namespace {

using pmtest::Bytes;
using pmtest::Ctx;
using pmtest::MdCtx;
using pmtest::Pkey;

// Runs the four curve records through sign, verify, derive and key generation, with one
// parameterised fixture for the Edwards curves and one for the Montgomery curves. A parameter row
// carries the key type, the sizes and the vector file, so each test body serves both curves of its
// kind. The fixtures register the row's key type for the length of a test and offer a helper that
// returns an initialised context. The error queue is shared state, emptied before and after a test
// so that the reason read after a refusal belongs to it.
class EcxPkeyMethod : public ::testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};

// One Edwards curve: its key type, signature size and RFC 8032 file.
struct Edwards {
  const char *name;
  int type;
  size_t sig_size;
  const char *file;
  // Whether a case of the file is a pure signature without context.
  bool (*pure)(const qtest::KatCase &);
};

// The two files mark their cases differently, hence a predicate per row. Ed448 also takes a
// context string in its pure form, so only cases where it is empty match a signature made without
// setting one. The sizes are two halves of 32 and of 57 bytes.
const Edwards kEdwards[] = {
    {"Ed25519", EVP_PKEY_ED25519, 64, "/curve25519/ed25519.txt",
     [](const qtest::KatCase &c) { return c["Variant"] == "pure"; }},
    {"Ed448", EVP_PKEY_ED448, 114, "/curve448/ed448.txt",
     [](const qtest::KatCase &c) { return c["Prehash"] == "0" && c["Context"].empty(); }},
};

class EdwardsRecord : public EcxPkeyMethod, public ::testing::WithParamInterface<Edwards> {
 protected:
  // A digest context set up for signing or verifying with the key; the
  // key context is the digest context's.
  MdCtx md_ctx(EVP_PKEY *pk, bool sign) {
    MdCtx m(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    // The digest argument is null because these schemes hash the message themselves; naming a
    // digest is refused, as a later test checks.
    const int ok = sign ? EVP_DigestSignInit(m.get(), &pctx, nullptr, nullptr, pk)
                        : EVP_DigestVerifyInit(m.get(), &pctx, nullptr, nullptr, pk);
    EXPECT_EQ(ok, 1) << GetParam().name;
    return m;
  }

  // gtest sets the parameter before it constructs the fixture, so GetParam can already be used in
  // a member initializer.
  pmtest::Registered registered_{GetParam().type};
};

TEST_P(EdwardsRecord, SignsAndVerifiesRfc8032PureVectors) {
  const Edwards &e = GetParam();
  int checked = 0;
  for (const qtest::KatCase &c : qtest::read_kat(pmtest::vectors(e.file))) {
    if (!e.pure(c)) continue;
    Pkey pk = pmtest::ecx_key(e.type, qtest::unhex(c["Secret"]));
    const Bytes msg = qtest::unhex(c["Message"]);
    const Bytes want = qtest::unhex(c["Signature"]);
    MdCtx s = md_ctx(pk.get(), true);
    Bytes sig(e.sig_size);
    size_t len = sig.size();
    // Edwards signatures are deterministic, so the output can be compared byte for byte with the
    // vector, which ECDSA with a random nonce would not allow.
    ASSERT_EQ(EVP_DigestSign(s.get(), sig.data(), &len, msg.data(), msg.size()), 1) << c.where();
    EXPECT_EQ(len, e.sig_size);
    EXPECT_EQ(sig, want) << c.where();

    // Verification runs on a key holding only the public half, so it cannot lean on the private
    // one.
    Pkey pub = pmtest::ecx_key(e.type, qtest::unhex(c["Public"]), KEY_OP_PUBLIC);
    MdCtx v = md_ctx(pub.get(), false);
    EXPECT_EQ(EVP_DigestVerify(v.get(), want.data(), want.size(), msg.data(), msg.size()), 1) << c.where();
    Bytes bad = want;
    // This changes the encoded point R in the first half and keeps the length, so the refusal
    // comes from the signature check and not from the size.
    bad[0] ^= 0x80;
    MdCtx v2 = md_ctx(pub.get(), false);
    EXPECT_EQ(EVP_DigestVerify(v2.get(), bad.data(), bad.size(), msg.data(), msg.size()), 0) << c.where();
    ++checked;
  }
  // A predicate that stopped matching the file's fields would skip every case; the minimum turns
  // that into a failure.
  EXPECT_GE(checked, 3);
}

TEST_P(EdwardsRecord, SignatureSizeBufferAndKeyErrors) {
  const Edwards &e = GetParam();
  const qtest::KatCase c = qtest::read_kat(pmtest::vectors(e.file)).at(0);
  Pkey pk = pmtest::ecx_key(e.type, qtest::unhex(c["Secret"]));
  const Bytes msg = {0x61, 0x62, 0x63};

  MdCtx s = md_ctx(pk.get(), true);
  size_t len = 0;
  // With a null output the call only reports the size, so the same context can go on to the
  // short-buffer attempt.
  ASSERT_EQ(EVP_DigestSign(s.get(), nullptr, &len, msg.data(), msg.size()), 1);
  EXPECT_EQ(len, e.sig_size);
  Bytes sig(e.sig_size);
  // One byte under the fixed size, 63 for Ed25519 and 113 for Ed448. The size never varies, so
  // there is no shorter signature that might still fit.
  len = e.sig_size - 1;
  EXPECT_EQ(EVP_DigestSign(s.get(), sig.data(), &len, msg.data(), msg.size()), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_BUFFER_TOO_SMALL);

  // A signature one byte short is no signature: refused without an error.
  MdCtx v = md_ctx(pk.get(), false);
  EXPECT_EQ(EVP_DigestVerify(v.get(), sig.data(), e.sig_size - 1, msg.data(), msg.size()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);

  Pkey pub = pmtest::ecx_key(e.type, qtest::unhex(c["Public"]), KEY_OP_PUBLIC);
  // Initialising for signing succeeds with a public key, as md_ctx expects; the missing private
  // half is reported only when the signature is asked for.
  MdCtx p = md_ctx(pub.get(), true);
  len = sig.size();
  EXPECT_EQ(EVP_DigestSign(p.get(), sig.data(), &len, msg.data(), msg.size()), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_PRIVATE_KEY);
}

// The key's own library context hashes: in one that offers no digest the
// signature fails, in the default one it is made.
TEST_P(EdwardsRecord, SignsInTheKeysLibraryContext) {
  const Edwards &e = GetParam();
  const qtest::KatCase c = qtest::read_kat(pmtest::vectors(e.file)).at(0);
  KRVN_LIB_CTX *bare = KRVN_LIB_CTX_new();
  KRVN_PROVIDER *null_provider = KRVN_PROVIDER_load(bare, "null");
  ASSERT_NE(null_provider, nullptr);
  Pkey pk = pmtest::ecx_key(e.type, qtest::unhex(c["Secret"]));
  // This is the key object inside pk, not a copy, so changing its library context changes how pk
  // signs.
  ECX_KEY *key = static_cast<ECX_KEY *>(EVP_PKEY_get0(pk.get()));
  const Bytes msg = qtest::unhex(c["Message"]);
  Bytes sig(e.sig_size);
  // The order matters. The failing context comes first, so that sig ends up holding the signature
  // made in the default one, and the key no longer points at bare when bare is freed below.
  for (KRVN_LIB_CTX *libctx : {bare, static_cast<KRVN_LIB_CTX *>(nullptr)}) {
    krvn_ecx_key_set0_libctx(key, libctx);
    MdCtx s = md_ctx(pk.get(), true);
    size_t len = sig.size();
    EXPECT_EQ(EVP_DigestSign(s.get(), sig.data(), &len, msg.data(), msg.size()), libctx == nullptr ? 1 : 0);
    ERR_clear_error();
  }
  EXPECT_EQ(sig, qtest::unhex(c["Signature"]));
  // The provider belongs to the context and has to be unloaded before the context goes.
  KRVN_PROVIDER_unload(null_provider);
  KRVN_LIB_CTX_free(bare);
}

TEST_P(EdwardsRecord, TakesNoDigestButNone) {
  const Edwards &e = GetParam();
  const qtest::KatCase c = qtest::read_kat(pmtest::vectors(e.file)).at(0);
  Pkey pk = pmtest::ecx_key(e.type, qtest::unhex(c["Secret"]));
  MdCtx m(EVP_MD_CTX_new());
  // The refusal comes at initialisation, before any message is seen.
  EXPECT_NE(EVP_DigestSignInit(m.get(), nullptr, EVP_sha256(), nullptr, pk.get()), 1);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_DIGEST_TYPE);
}

TEST_P(EdwardsRecord, GeneratedKeysSignWhatTheyVerify) {
  const Edwards &e = GetParam();
  Ctx ctx(EVP_PKEY_CTX_new_id(e.type, nullptr));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EVP_PKEY *raw = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &raw), 1);
  Pkey pk(raw);
  // Checks that the generator made a key of the type asked for before its signature size is relied
  // on.
  ASSERT_EQ(EVP_PKEY_get_base_id(pk.get()), e.type);
  const Bytes msg = {1, 2, 3, 4};
  MdCtx s = md_ctx(pk.get(), true);
  Bytes sig(e.sig_size);
  size_t len = sig.size();
  ASSERT_EQ(EVP_DigestSign(s.get(), sig.data(), &len, msg.data(), msg.size()), 1);
  MdCtx v = md_ctx(pk.get(), false);
  EXPECT_EQ(EVP_DigestVerify(v.get(), sig.data(), len, msg.data(), msg.size()), 1);
}

// The row's name becomes the test's suffix. gtest allows only letters, digits and underscores
// there, which a new row has to respect.
INSTANTIATE_TEST_SUITE_P(Curves, EdwardsRecord, ::testing::ValuesIn(kEdwards),
                         [](const auto &info) { return std::string(info.param.name); });

// One Montgomery curve: its key type, key length and RFC 7748 exchange.
struct Montgomery {
  const char *name;
  int type;
  size_t keylen;
  const char *file;
  // These are field names in the vector file, not key values: the two files label the same four
  // keys differently.
  const char *priv_a, *pub_a, *priv_b, *pub_b;
};

const Montgomery kMontgomery[] = {
    {"X25519", EVP_PKEY_X25519, 32, "/curve25519/x25519_dh.txt", "AlicePrivate", "AlicePublic", "BobPrivate",
     "BobPublic"},
    {"X448", EVP_PKEY_X448, 56, "/curve448/x448_exchange.txt", "PrivA", "PubA", "PrivB", "PubB"},
};

class MontgomeryRecord : public EcxPkeyMethod, public ::testing::WithParamInterface<Montgomery> {
 protected:
  // A null peer leaves the context initialised but without one, which the missing-key test relies
  // on.
  Ctx derive_ctx(EVP_PKEY *own, EVP_PKEY *peer) {
    Ctx ctx(EVP_PKEY_CTX_new(own, nullptr));
    EXPECT_NE(ctx, nullptr);
    EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
    if (peer != nullptr) {
      EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer), 1);
    }
    return ctx;
  }

  pmtest::Registered registered_{GetParam().type};
};

TEST_P(MontgomeryRecord, BothSidesOfTheRfc7748ExchangeAgree) {
  const Montgomery &m = GetParam();
  const qtest::KatCase c = qtest::read_kat(pmtest::vectors(m.file)).at(0);
  const Bytes shared = qtest::unhex(c["Shared"]);
  // Each side joins its own private key with the other's public key, and both must reach the one
  // secret in the file.
  for (auto [priv, pub] : {std::pair{m.priv_a, m.pub_b}, std::pair{m.priv_b, m.pub_a}}) {
    Pkey own = pmtest::ecx_key(m.type, qtest::unhex(c[priv]));
    Pkey peer = pmtest::ecx_key(m.type, qtest::unhex(c[pub]), KEY_OP_PUBLIC);
    Ctx ctx = derive_ctx(own.get(), peer.get());
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
    EXPECT_EQ(len, m.keylen);
    Bytes out(len);
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1) << c.where();
    EXPECT_EQ(out, shared) << c.where();
  }
}

// Unlike the EC record, which cuts the secret to a short buffer, these records demand room for the
// full length: 31 bytes for X25519 or 55 for X448 is an error.
TEST_P(MontgomeryRecord, ShortOutputBufferIsRefused) {
  const Montgomery &m = GetParam();
  const qtest::KatCase c = qtest::read_kat(pmtest::vectors(m.file)).at(0);
  Pkey own = pmtest::ecx_key(m.type, qtest::unhex(c[m.priv_a]));
  Pkey peer = pmtest::ecx_key(m.type, qtest::unhex(c[m.pub_b]), KEY_OP_PUBLIC);
  Ctx ctx = derive_ctx(own.get(), peer.get());
  // A canary past the short length shows nothing is written beyond it.
  Bytes out(m.keylen, 0xA5);
  size_t len = m.keylen - 1;
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_BUFFER_TOO_SMALL);
  // The whole buffer is compared, so a partly written secret would fail too, not just a write past
  // the end.
  EXPECT_EQ(out, Bytes(m.keylen, 0xA5));
}

TEST_P(MontgomeryRecord, KeyErrorsAndALowOrderPeer) {
  const Montgomery &m = GetParam();
  const qtest::KatCase c = qtest::read_kat(pmtest::vectors(m.file)).at(0);
  Pkey own = pmtest::ecx_key(m.type, qtest::unhex(c[m.priv_a]));
  Pkey pub_only = pmtest::ecx_key(m.type, qtest::unhex(c[m.pub_a]), KEY_OP_PUBLIC);
  Pkey peer = pmtest::ecx_key(m.type, qtest::unhex(c[m.pub_b]), KEY_OP_PUBLIC);
  Bytes out(m.keylen);
  size_t len = out.size();

  Ctx no_peer = derive_ctx(own.get(), nullptr);
  EXPECT_LE(EVP_PKEY_derive(no_peer.get(), out.data(), &len), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_KEYS_NOT_SET);

  // Both initialisation and setting the peer accept an own key without a private half; the
  // derivation is where it is refused. len is set again before each call, since an earlier one may
  // have changed it.
  Ctx public_own = derive_ctx(pub_only.get(), peer.get());
  len = out.size();
  EXPECT_EQ(EVP_PKEY_derive(public_own.get(), out.data(), &len), 0);
  EXPECT_EQ(pmtest::last_reason_of(ERR_LIB_EC), EC_R_INVALID_PRIVATE_KEY);

  // u = 0 is of small order: the secret would be all zero.
  Pkey zero = pmtest::ecx_key(m.type, Bytes(m.keylen, 0), KEY_OP_PUBLIC);
  Ctx low = derive_ctx(own.get(), zero.get());
  len = out.size();
  EXPECT_EQ(EVP_PKEY_derive(low.get(), out.data(), &len), 0);
}

TEST_P(MontgomeryRecord, GeneratedKeysAgree) {
  const Montgomery &m = GetParam();
  // The wrappers start empty and take over each generated key through reset, so both keys outlive
  // the loop that made them.
  Pkey keys[2];
  for (Pkey &k : keys) {
    Ctx ctx(EVP_PKEY_CTX_new_id(m.type, nullptr));
    ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
    EVP_PKEY *raw = nullptr;
    ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &raw), 1);
    k.reset(raw);
  }
  Bytes secrets[2];
  for (int i = 0; i < 2; ++i) {
    // 1 − i picks the other key: 0 pairs with 1 and 1 with 0.
    Ctx ctx = derive_ctx(keys[i].get(), keys[1 - i].get());
    secrets[i].resize(m.keylen);
    size_t len = m.keylen;
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), secrets[i].data(), &len), 1);
  }
  EXPECT_EQ(secrets[0], secrets[1]);
  // Agreement alone would also hold if both derivations left their zero-filled buffers untouched.
  EXPECT_NE(secrets[0], Bytes(m.keylen, 0));
}

INSTANTIATE_TEST_SUITE_P(Curves, MontgomeryRecord, ::testing::ValuesIn(kMontgomery),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
