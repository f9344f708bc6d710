// The ECDH exchange through the key API: the RFC 5903 secrets, the context
// parameters and what a refused one leaves, the X9.63 path against the
// construction written out by hand, and the refusals of keys that do not
// fit together.
#include <cstring>

#include "exch_support.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/ec.h"
#include "include/korvane/objects.h"

namespace {

using namespace exchtest;

// The tail of the expected error strings, which also name the function that raised the error.
// Renaming the source or one of those functions means changing the strings in these tests.
constexpr char kFile[] = "providers/implementations/exchange/ecdh_exch";

struct Rfc5903Keys {
  qtest::KatCase c;
  Pkey initiator, responder, initiator_pub, responder_pub;
};

// Builds each side twice, once with its private value and once as the public key the other side
// would receive. An empty third field leaves the private value out. An index past the end of the
// file throws from at().
Rfc5903Keys rfc5903(size_t index) {
  Rfc5903Keys k{qtest::read_kat(vectors("/ecdh/rfc5903.txt")).at(index), {}, {}, {}, {}};
  const std::string group = k.c["Curve"];
  const Bytes gi = uncompressed(k.c["GIx"], k.c["GIy"]), gr = uncompressed(k.c["GRx"], k.c["GRy"]);
  k.initiator = ec_key({group, gi, qtest::unhex(k.c["I"])});
  k.responder = ec_key({group, gr, qtest::unhex(k.c["R"])});
  k.initiator_pub = ec_key({group, gi, {}});
  k.responder_pub = ec_key({group, gr, {}});
  EXPECT_TRUE(k.initiator && k.responder && k.initiator_pub && k.responder_pub) << k.c.where();
  return k;
}

TEST(EcdhExchange, Rfc5903SecretsOnBothSides) {
  const size_t n = qtest::read_kat(vectors("/ecdh/rfc5903.txt")).size();
  // Keeps a shortened or empty vector file from passing with few or no exchanges checked.
  ASSERT_GE(n, 3u);
  for (size_t i = 0; i < n; ++i) {
    Rfc5903Keys k = rfc5903(i);
    SCOPED_TRACE(k.c.where());
    const Bytes shared = qtest::unhex(k.c["Shared"]);
    EXPECT_EQ(derive(k.initiator.get(), k.responder_pub.get()), shared);
    EXPECT_EQ(derive(k.responder.get(), k.initiator_pub.get()), shared);
  }
}

// The parameter points at the by-value argument, which lives until the call returns. A refused
// setting comes back as false and is not a test failure, so callers can check for either outcome.
bool set_int(EVP_PKEY_CTX *ctx, const char *key, int v) {
  const KRVN_PARAM p[] = {KRVN_PARAM_construct_int(key, &v), KRVN_PARAM_construct_end()};
  return EVP_PKEY_CTX_set_params(ctx, p) == 1;
}
bool set_str(EVP_PKEY_CTX *ctx, const char *key, const char *v) {
  const KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(v), 0),
                          KRVN_PARAM_construct_end()};
  return EVP_PKEY_CTX_set_params(ctx, p) == 1;
}
int get_mode(EVP_PKEY_CTX *ctx) {
  // Starts at a value that no test sets, so a get that succeeds without filling it in is noticed.
  int mode = -9;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_int("ecdh-cofactor-mode", &mode), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_get_params(ctx, p), 1);
  return mode;
}
std::string get_str(EVP_PKEY_CTX *ctx, const char *key) {
  char buf[80] = {0};
  KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(key, buf, sizeof(buf)), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_get_params(ctx, p), 1) << key;
  return buf;
}

TEST(EcdhExchange, RefusedParametersLeaveTheContextAsItWas) {
  Rfc5903Keys k = rfc5903(0);
  Ctx ctx = derive_ctx(k.initiator.get(), k.responder_pub.get());
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(get_mode(ctx.get()), 0);  // the key's own flag is clear
  // Runs as one sequence on one context, so each refusal is checked against the value left by the
  // step before. The modes read back as 1, 1, 1, 0 and 0: 2 and -2 leave the 1 in place, and -1
  // goes back to the key's own flag, which is 0 here.
  const struct {
    int mode;
    bool taken;
  } modes[] = {{1, true}, {2, false}, {-2, false}, {0, true}, {-1, true}};
  int expect = 0;
  for (const auto &m : modes) {
    EXPECT_EQ(set_int(ctx.get(), "ecdh-cofactor-mode", m.mode), m.taken) << m.mode;
    if (m.taken) expect = m.mode == -1 ? 0 : m.mode;
    EXPECT_EQ(get_mode(ctx.get()), expect) << m.mode;
  }
  // Also a sequence: the two refused spellings must leave "X963KDF" set, and the empty string
  // clears the type, which returns the context to the plain secret.
  const struct {
    const char *name;
    bool taken;
    const char *after;
  } types[] = {{"X963KDF", true, "X963KDF"}, {"x963kdf", false, "X963KDF"}, {"X963", false, "X963KDF"},
               {"", true, ""}};
  for (const auto &t : types) {
    EXPECT_EQ(set_str(ctx.get(), "kdf-type", t.name), t.taken) << t.name;
    EXPECT_EQ(get_str(ctx.get(), "kdf-type"), t.after) << t.name;
  }
  ASSERT_TRUE(set_str(ctx.get(), "kdf-digest", "SHA2-256"));
  ERR_clear_error();
  EXPECT_FALSE(set_str(ctx.get(), "kdf-digest", "SHAKE256"));
  EXPECT_EQ(last_error(), std::string("xof digests not allowed @ ecdh_set_ctx_params @ ") + kFile);
  // An unknown name fails like the extendable-output digest above, and after both refusals the
  // digest set first is still in place.
  EXPECT_FALSE(set_str(ctx.get(), "kdf-digest", "no-such-digest"));
  EXPECT_EQ(get_str(ctx.get(), "kdf-digest"), "SHA2-256");
}

TEST(EcdhExchange, PlainLengthsAndShortBuffers) {
  Rfc5903Keys k = rfc5903(0);
  const Bytes shared = qtest::unhex(k.c["Shared"]);
  Ctx ctx = derive_ctx(k.initiator.get(), k.responder_pub.get());
  ASSERT_NE(ctx, nullptr);
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 32u);
  // A short buffer takes the secret's first bytes; nothing past it is touched.
  Bytes out(32, 0xA5);
  // The plain path cuts the secret to the given capacity and reports 16 as the length. The X9.63
  // path differs: there a buffer that is too small is an error.
  len = 16;
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
  EXPECT_EQ(len, 16u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), Bytes(shared.begin(), shared.begin() + 16));
  EXPECT_EQ(Bytes(out.begin() + 16, out.end()), Bytes(16, 0xA5));
}

// X9.63 written out: Hash(Z || counter || info) for counters from 1, cut
// to the length.
Bytes x963(const char *digest, const Bytes &z, const Bytes &info, size_t len) {
  EVP_MD *md = EVP_MD_fetch(nullptr, digest, nullptr);
  EXPECT_NE(md, nullptr);
  Bytes out;
  // Whole hash blocks are appended until there are enough bytes. For 70 bytes of SHA2-384 that is
  // two rounds of 48, making 96, and the resize below cuts them to 70. A len of 0 runs no round.
  for (uint32_t counter = 1; out.size() < len; ++counter) {
    Bytes in = z;
    // Appends the counter as four bytes, highest first, so the first round hashes 00 00 00 01
    // after the secret.
    for (int shift = 24; shift >= 0; shift -= 8) in.push_back(static_cast<unsigned char>(counter >> shift));
    in.insert(in.end(), info.begin(), info.end());
    unsigned char h[EVP_MAX_MD_SIZE];
    unsigned int hlen = 0;
    EXPECT_EQ(EVP_Digest(in.data(), in.size(), h, &hlen, md, nullptr), 1);
    out.insert(out.end(), h, h + hlen);
  }
  EVP_MD_free(md);
  out.resize(len);
  return out;
}

TEST(EcdhExchange, X963PathDerivesFromTheSecretWithTheSharedInfo) {
  // The hand-written construction first meets the published vectors.
  for (const qtest::KatCase &c : qtest::read_kat(vectors("/ecdh/x963kdf.txt"))) {
    const Bytes want = qtest::unhex(c["KeyData"]);
    ASSERT_EQ(x963(c["Digest"].c_str(), qtest::unhex(c["Z"]), qtest::unhex(c["SharedInfo"]), want.size()), want)
        << c.where();
  }
  Rfc5903Keys k = rfc5903(0);
  const Bytes z = qtest::unhex(k.c["Shared"]);
  Bytes ukm = qtest::unhex("a1a2a3a4a5");
  // Longer than one SHA2-384 output of 48 bytes, so the result depends on the second counter value
  // and on the cut of the last block.
  size_t outlen = 70;
  char type[] = "X963KDF", digest[] = "SHA2-384";
  const KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("kdf-type", type, 0),
                               KRVN_PARAM_construct_utf8_string("kdf-digest", digest, 0),
                               KRVN_PARAM_construct_size_t("kdf-outlen", &outlen),
                               KRVN_PARAM_construct_octet_string("kdf-ukm", ukm.data(), ukm.size()),
                               KRVN_PARAM_construct_end()};
  Ctx ctx = derive_ctx(k.initiator.get(), k.responder_pub.get(), params);
  ASSERT_NE(ctx, nullptr);
  const Bytes want = x963("SHA2-384", z, ukm, outlen);
  EXPECT_EQ(derive(ctx.get()), want);

  // The copy holds its own digest and shared info.
  Ctx copy(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy, nullptr);
  // The original goes first, so a copy that merely pointed at its digest or shared info would be
  // left with freed memory in the derive below.
  ctx.reset();
  EXPECT_EQ(derive(copy.get()), want);
  EXPECT_EQ(get_str(copy.get(), "kdf-digest"), "SHA2-384");
  const void *got_ukm = nullptr;
  size_t got_outlen = 0;
  // Returns a pointer into the copy's own shared info. It is not freed here and is good only while
  // that context lives and keeps the setting.
  KRVN_PARAM get[] = {KRVN_PARAM_construct_octet_ptr("kdf-ukm", const_cast<void **>(&got_ukm), 0),
                      KRVN_PARAM_construct_size_t("kdf-outlen", &got_outlen), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_get_params(copy.get(), get), 1);
  EXPECT_EQ(got_outlen, outlen);
  ASSERT_EQ(get[0].return_size, ukm.size());
  EXPECT_EQ(memcmp(got_ukm, ukm.data(), ukm.size()), 0);

  // One byte short, 69 for an output of 70, is enough to be refused.
  Bytes out(outlen - 1);
  size_t len = out.size();
  EXPECT_NE(EVP_PKEY_derive(copy.get(), out.data(), &len), 1);
  EXPECT_EQ(last_error(), std::string("output buffer too small @ ecdh_X9_63_kdf_derive @ ") + kFile);

  // The classic controls reach the same exchange.
  Ctx ctl = derive_ctx(k.initiator.get(), k.responder_pub.get());
  ASSERT_NE(ctl, nullptr);
  EVP_MD *md = EVP_MD_fetch(nullptr, "SHA2-384", nullptr);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_type(ctl.get(), EVP_PKEY_ECDH_KDF_X9_63), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_md(ctl.get(), md), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_outlen(ctl.get(), static_cast<int>(outlen)), 1);
  // The set0 control takes over the buffer it is given, so it gets a heap copy and not the
  // vector's storage. After success it belongs to the context and must not be freed here.
  auto *owned_ukm = static_cast<unsigned char *>(CRYPTO_memdup(ukm.data(), ukm.size(), __FILE__, __LINE__));
  ASSERT_EQ(EVP_PKEY_CTX_set0_ecdh_kdf_ukm(ctl.get(), owned_ukm, static_cast<int>(ukm.size())), 1);
  // The derive still comes after this, so the context has to hold its own reference to the digest.
  EVP_MD_free(md);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_type(ctl.get()), EVP_PKEY_ECDH_KDF_X9_63);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(ctl.get()), 0);
  EXPECT_EQ(derive(ctl.get()), want);
}

TEST(EcdhExchange, KeysThatDoNotFitAreRefused) {
  Rfc5903Keys k = rfc5903(0);
  Pkey p384 = generated("EC", "P-384");
  ASSERT_NE(p384, nullptr);
  // The result is the same with and without validation of the peer: both runs end in the
  // exchange's own comparison of the groups.
  for (int validate : {0, 1}) {
    Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, k.initiator.get(), nullptr));
    ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
    ERR_clear_error();
    EXPECT_NE(EVP_PKEY_derive_set_peer_ex(ctx.get(), p384.get(), validate), 1);
    EXPECT_EQ(last_error(), std::string("mismatching domain parameters @ ecdh_match_params @ ") + kFile);
  }
  // Without a peer neither path has a secret to give; a peer of the group's
  // parameters alone has no point, and is no peer either.
  std::vector<KRVN_PARAM> group_only = {KRVN_PARAM_construct_utf8_string("group", const_cast<char *>("P-256"), 0)};
  Pkey params_only = from_data("EC", group_only, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS);
  ASSERT_NE(params_only, nullptr);
  for (EVP_PKEY *peer : {static_cast<EVP_PKEY *>(nullptr), params_only.get()}) {
    for (const char *type : {"", "X963KDF"}) {
      SCOPED_TRACE(type);
      Ctx ctx = derive_ctx(k.initiator.get(), peer);
      ASSERT_NE(ctx, nullptr);
      ASSERT_TRUE(set_str(ctx.get(), "kdf-type", type));
      // With the digest in place, the missing key is what stops the X9.63 path. The output length
      // is left unset, and the missing key is still the error reported.
      ASSERT_TRUE(set_str(ctx.get(), "kdf-digest", "SHA2-256"));
      Bytes out(32);
      size_t len = out.size();
      EXPECT_NE(EVP_PKEY_derive(ctx.get(), out.data(), &len), 1);
      // The empty type selects the plain path and "X963KDF" the derivation, so the function named
      // in the error shows which of the two ran.
      EXPECT_EQ(last_error(), std::string("missing key @ ") +
                                  (type[0] == '\0' ? "ecdh_plain_derive" : "ecdh_X9_63_kdf_derive") + " @ " + kFile);
    }
  }
}

// On a curve of cofactor 4 the cofactor mode computes x(h·d·Q): the plain
// secret of the same key with the peer point h·Q.
TEST(EcdhExchange, CofactorModeMultipliesByTheCofactor) {
  constexpr char kCurve[] = "secp112r2";
  Pkey own = generated("EC", kCurve), peer = generated("EC", kCurve);
  ASSERT_TRUE(own && peer);
  unsigned char enc[64];
  size_t enclen = 0;
  ASSERT_EQ(EVP_PKEY_get_octet_string_param(peer.get(), "pub", enc, sizeof(enc), &enclen), 1);
  EC_GROUP *group = EC_GROUP_new_by_curve_name(OBJ_sn2nid(kCurve));
  EC_POINT *q = EC_POINT_new(group);
  ASSERT_EQ(EC_POINT_oct2point(group, q, enc, enclen, nullptr), 1);
  // Replaces q by h·Q; the null scalar leaves the generator out of the sum. Since h·(d·Q) equals
  // d·(h·Q), a plain derive with this point gives the value that cofactor mode must reach with Q
  // itself.
  ASSERT_EQ(EC_POINT_mul(group, q, nullptr, q, EC_GROUP_get0_cofactor(group), nullptr), 1);
  // The call without a buffer returns the encoded length, which sizes the vector that the next
  // call fills.
  Bytes hq(EC_POINT_point2oct(group, q, POINT_CONVERSION_UNCOMPRESSED, nullptr, 0, nullptr));
  ASSERT_EQ(EC_POINT_point2oct(group, q, POINT_CONVERSION_UNCOMPRESSED, hq.data(), hq.size(), nullptr), hq.size());
  EC_POINT_free(q);
  EC_GROUP_free(group);
  Pkey hpeer = ec_key({kCurve, hq, {}});
  ASSERT_NE(hpeer, nullptr);
  const std::optional<Bytes> plain = derive(own.get(), peer.get()), cofactor = derive(own.get(), hpeer.get());
  ASSERT_TRUE(plain && cofactor);
  // If the two secrets were equal, the comparisons below could not tell one mode from the other.
  ASSERT_NE(*plain, *cofactor);

  Ctx ctx = derive_ctx(own.get(), peer.get());
  ASSERT_TRUE(set_int(ctx.get(), "ecdh-cofactor-mode", 1));
  EXPECT_EQ(derive(ctx.get()), cofactor);
  ASSERT_TRUE(set_int(ctx.get(), "ecdh-cofactor-mode", 0));
  EXPECT_EQ(derive(ctx.get()), plain);

  // A key whose own flag asks for the cofactor: mode -1 follows it, mode 0
  // overrides it without changing the shared key.
  unsigned char priv[64];
  size_t privlen = 0;
  BIGNUM *d = nullptr;
  // Reuses enc, which held the peer's point until now, for the own public key. The flagged key is
  // then the same pair as own, and differs from it in the flag passed as the last field.
  ASSERT_EQ(EVP_PKEY_get_octet_string_param(own.get(), "pub", enc, sizeof(enc), &enclen), 1);
  ASSERT_EQ(EVP_PKEY_get_bn_param(own.get(), "priv", &d), 1);
  privlen = static_cast<size_t>(BN_bn2bin(d, priv));
  BN_clear_free(d);
  Pkey flagged = ec_key({kCurve, Bytes(enc, enc + enclen), Bytes(priv, priv + privlen), 1});
  ASSERT_NE(flagged, nullptr);
  Ctx fctx = derive_ctx(flagged.get(), peer.get());
  ASSERT_NE(fctx, nullptr);
  EXPECT_EQ(get_mode(fctx.get()), 1);
  EXPECT_EQ(derive(fctx.get()), cofactor);
  ASSERT_TRUE(set_int(fctx.get(), "ecdh-cofactor-mode", 0));
  EXPECT_EQ(derive(fctx.get()), plain);
  // A fresh context on the same key follows the flag again, which shows that the mode 0 set above
  // stayed within the earlier context.
  fctx = derive_ctx(flagged.get(), peer.get());
  EXPECT_EQ(derive(fctx.get()), cofactor);
}

}  // namespace
