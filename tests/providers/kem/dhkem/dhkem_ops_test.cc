// The DH-based key encapsulation's rules beside the published values:
// round trips on the curves without vectors, the mode, the size queries,
// the length and key refusals, the fixed ephemeral input, and key pairs
// derived alike in two library contexts.
#include <gtest/gtest.h>

#include <string>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "tests/providers/kem/dhkem/dhkem_support.h"
#include "tests/support/default_context.h"

namespace {

using dhkemtest::Bytes;
using dhkemtest::Ctx;
using dhkemtest::Pkey;

// Reads the newest record and leaves it in the queue, which is why tests that provoke errors end
// by clearing it.
int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

// Bytes counting up from the seed and wrapping at 256: ikm_of(4, 9) is 09 0a 0b 0c. The same seed
// and length repeat a key pair, while another seed changes every byte.
Bytes ikm_of(size_t n, unsigned char seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i);
  return b;
}

// Expected sizes in bytes: the encapsulated key, the shared secret, and the private key, which is
// also the shortest input keying material the derivation takes.
struct Curve {
  const char *name;
  size_t nenc, nsecret, nsk;
};
// An uncompressed point is one byte and two coordinates, so P-521 gives 1 + 2 * 66 = 133. The
// secret's size follows the KEM's hash, not the curve: P-521 and X448 both give 64, though their
// private keys have 66 and 56 bytes.
constexpr Curve kCurves[] = {
    {"P-256", 65, 32, 32}, {"P-384", 97, 48, 48}, {"P-521", 133, 64, 66}, {"X25519", 32, 32, 32}, {"X448", 56, 64, 56},
};

// Each test on each curve gets its own fixture and so its own library context. Keys made by key()
// are locals of the test body and are released before that context goes.
class DhkemOps : public ::testing::TestWithParam<Curve> {
 protected:
  qtest::DefaultContext lib;
  Pkey key(unsigned char seed) { return dhkemtest::derived(lib.ctx, GetParam().name, ikm_of(GetParam().nsk, seed)); }
};

// Test names may not contain a dash, so "P-256" becomes "P" plus the name from its third
// character, "P256". The X curves keep their names.
INSTANTIATE_TEST_SUITE_P(Curves, DhkemOps, ::testing::ValuesIn(kCurves),
                         [](const auto &info) { return std::string(info.param.name[0] == 'P' ? "P" : "") +
                                                       (info.param.name[0] == 'P' ? info.param.name + 2 : info.param.name); });

TEST_P(DhkemOps, RoundTripsInBothModes) {
  Pkey r = key(1), s = key(2), other = key(3);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(s, nullptr);
  // A null sender selects base mode and a sender key selects auth mode, on both sides of the
  // exchange.
  for (EVP_PKEY *sender : {static_cast<EVP_PKEY *>(nullptr), s.get()}) {
    SCOPED_TRACE(sender != nullptr ? "auth" : "base");
    const auto e = dhkemtest::encapsulate(lib.ctx, r.get(), sender);
    ASSERT_EQ(e.rc, 1);
    EXPECT_EQ(e.enc.size(), GetParam().nenc);
    EXPECT_EQ(e.secret.size(), GetParam().nsecret);
    const auto d = dhkemtest::decapsulate(lib.ctx, r.get(), sender, e.enc);
    ASSERT_EQ(d.rc, 1);
    EXPECT_EQ(d.secret, e.secret);
    // Another sender, or none where there was one, gives another secret.
    const auto wrong = dhkemtest::decapsulate(lib.ctx, r.get(), sender != nullptr ? other.get() : s.get(), e.enc);
    // A wrong sender is not reported: decapsulation succeeds and only the secret differs, so a
    // caller cannot tell from the return code.
    ASSERT_EQ(wrong.rc, 1);
    EXPECT_NE(wrong.secret, e.secret);
  }
}

TEST_P(DhkemOps, SizeQueryAndLengthRules) {
  Pkey r = key(1);
  Ctx c(EVP_PKEY_CTX_new_from_pkey(lib.ctx, r.get(), nullptr));
  dhkemtest::InitParams init;
  auto params = init.list();
  ASSERT_EQ(EVP_PKEY_encapsulate_init(c.get(), params.data()), 1);
  size_t enclen = 0, secretlen = 0;
  // With both buffers null the call only reports the two sizes, and the context can still be used
  // for the calls below.
  ASSERT_EQ(EVP_PKEY_encapsulate(c.get(), nullptr, &enclen, nullptr, &secretlen), 1);
  EXPECT_EQ(enclen, GetParam().nenc);
  EXPECT_EQ(secretlen, GetParam().nsecret);

  // A short buffer, or one whose length is not given, is refused before
  // anything is written.
  Bytes enc(enclen, 0xAA), secret(secretlen, 0xAA);
  // One case per rule: encapsulated key one byte short, secret one byte short, and full-size
  // buffers with no length pointer for the first.
  struct {
    size_t enclen, secretlen;
    bool enclen_given;
  } const cases[] = {{enclen - 1, secretlen, true}, {enclen, secretlen - 1, true}, {enclen, secretlen, false}};
  for (const auto &k : cases) {
    // Fresh copies for each case, since the call takes the lengths by pointer and may change them.
    size_t el = k.enclen, sl = k.secretlen;
    EXPECT_LE(EVP_PKEY_encapsulate(c.get(), enc.data(), k.enclen_given ? &el : nullptr, secret.data(), &sl), 0);
    EXPECT_EQ(enc, Bytes(enclen, 0xAA));
    EXPECT_EQ(secret, Bytes(secretlen, 0xAA));
  }
  ERR_clear_error();
}

TEST_P(DhkemOps, ModeMustBeSet) {
  Pkey r = key(1);
  for (const char *op : {"", "dhkem"}) {
    dhkemtest::InitParams init;
    init.op = op;
    const auto e = dhkemtest::encapsulate(lib.ctx, r.get(), nullptr, init);
    if (*op == '\0') {
      // The exact -2 sets an unset mode apart from other refusals, which return 0 or are only
      // checked here for being no success.
      EXPECT_EQ(e.rc, -2);
      EXPECT_EQ(last_reason(), PROV_R_INVALID_MODE);
    } else {
      EXPECT_EQ(e.rc, 1);
    }
  }
  dhkemtest::InitParams bad;
  // An operation name that belongs to RSA encapsulation, so it must be refused for these keys.
  bad.op = "RSASVE";
  EXPECT_LE(dhkemtest::encapsulate(lib.ctx, r.get(), nullptr, bad).rc, 0);
  ERR_clear_error();
}

TEST_P(DhkemOps, FixedEphemeralInputRepeats) {
  Pkey r = key(1);
  dhkemtest::InitParams init;
  // Seed 9 keeps the ephemeral pair different from the recipient's, which comes from seed 1.
  init.ikme = ikm_of(GetParam().nsk, 9);
  const auto a = dhkemtest::encapsulate(lib.ctx, r.get(), nullptr, init);
  const auto b = dhkemtest::encapsulate(lib.ctx, r.get(), nullptr, init);
  ASSERT_EQ(a.rc, 1);
  EXPECT_EQ(a.enc, b.enc);
  EXPECT_EQ(a.secret, b.secret);
  // Without the fixed input each call makes a new ephemeral key, so both the encapsulated key and
  // the secret change for the same recipient.
  const auto c = dhkemtest::encapsulate(lib.ctx, r.get(), nullptr);
  const auto d = dhkemtest::encapsulate(lib.ctx, r.get(), nullptr);
  EXPECT_NE(c.enc, d.enc);
  EXPECT_NE(c.secret, d.secret);
  // The fixed ephemeral input is a derivation input like any other.
  init.ikme.pop_back();
  // Now one byte below the private key's size, 31 for P-256, and refused with the same reason as a
  // short input in key derivation.
  EXPECT_EQ(dhkemtest::encapsulate(lib.ctx, r.get(), nullptr, init).rc, 0);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_INPUT_LENGTH);
  ERR_clear_error();
}

TEST_P(DhkemOps, RefusedInputsAndKeys) {
  Pkey r = key(1);
  const auto e = dhkemtest::encapsulate(lib.ctx, r.get(), nullptr);
  ASSERT_EQ(e.rc, 1);
  Bytes short_enc(e.enc.begin(), e.enc.end() - 1);
  EXPECT_EQ(dhkemtest::decapsulate(lib.ctx, r.get(), nullptr, short_enc).rc, 0);
  // A wrong length is reported as an invalid key, not as an invalid input length.
  EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY);

  // An input keying material one byte short of a private key.
  EXPECT_EQ(dhkemtest::derived(lib.ctx, GetParam().name, ikm_of(GetParam().nsk - 1, 1)), nullptr);
  EXPECT_EQ(last_reason(), PROV_R_INVALID_INPUT_LENGTH);

  // Decapsulation, and a sender's encapsulation, need a private key.
  Bytes pub = dhkemtest::public_bytes(r.get());
  // Imports only the public half of r, giving a key that matches the recipient but has no private
  // part.
  Ctx pc(EVP_PKEY_CTX_new_from_pkey(lib.ctx, r.get(), nullptr));
  EVP_PKEY *pub_only = nullptr;
  ASSERT_EQ(EVP_PKEY_fromdata_init(pc.get()), 1);
  std::string group = GetParam().name;
  std::vector<KRVN_PARAM> params;
  // The EC key type needs its curve named, while X25519 and X448 are key types of their own.
  // Length 0 makes the constructor measure the string. The entries point into group and pub, so
  // both must live until the import is done.
  if (group[0] == 'P') params.push_back(KRVN_PARAM_construct_utf8_string("group", group.data(), 0));
  params.push_back(KRVN_PARAM_construct_octet_string("pub", pub.data(), pub.size()));
  params.push_back(KRVN_PARAM_construct_end());
  ASSERT_EQ(EVP_PKEY_fromdata(pc.get(), &pub_only, KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS, params.data()), 1);
  Pkey p(pub_only);
  EXPECT_EQ(dhkemtest::decapsulate(lib.ctx, p.get(), nullptr, e.enc).rc, 0);
  EXPECT_EQ(dhkemtest::encapsulate(lib.ctx, r.get(), p.get()).rc, 0);
  // Encapsulating to the public-only key works, so the two refusals above come from the missing
  // private half and not from a bad import.
  EXPECT_EQ(dhkemtest::encapsulate(lib.ctx, p.get(), nullptr).rc, 1);
  ERR_clear_error();
}

TEST_P(DhkemOps, DerivationAgreesAcrossLibraryContexts) {
  Pkey here = key(5);
  // A null library context means the process-wide default one, so the same input is derived in two
  // separate contexts.
  Pkey there = dhkemtest::derived(nullptr, GetParam().name, ikm_of(GetParam().nsk, 5));
  ASSERT_NE(here, nullptr);
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(dhkemtest::private_bytes(here.get(), GetParam().nsk), dhkemtest::private_bytes(there.get(), GetParam().nsk));
  EXPECT_EQ(dhkemtest::public_bytes(here.get()), dhkemtest::public_bytes(there.get()));
}

TEST(DhkemKeys, SenderOnAnotherCurveIsRefused) {
  qtest::DefaultContext lib;
  // Each input has its own curve's private key size, 32 and 48 bytes, so both derivations are
  // valid and only the pairing is wrong.
  Pkey r = dhkemtest::derived(lib.ctx, "P-256", ikm_of(32, 1));
  Pkey s = dhkemtest::derived(lib.ctx, "P-384", ikm_of(48, 1));
  EXPECT_EQ(dhkemtest::encapsulate(lib.ctx, r.get(), s.get()).rc, 0);
  EXPECT_EQ(last_reason(), PROV_R_MISMATCHING_DOMAIN_PARAMETERS);
  Pkey x = dhkemtest::derived(lib.ctx, "X25519", ikm_of(32, 1));
  Pkey y = dhkemtest::derived(lib.ctx, "X448", ikm_of(56, 1));
  // X25519 and X448 are different key types, not groups of one type. Here only the refusal is
  // checked, not its exact code or reason.
  EXPECT_LE(dhkemtest::encapsulate(lib.ctx, x.get(), y.get()).rc, 0);
  ERR_clear_error();
}

}  // namespace
