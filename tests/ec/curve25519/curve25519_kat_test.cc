// The published answers of RFC 7748 (X25519) and RFC 8032 (Ed25519,
// Ed25519ctx, Ed25519ph), each signature made through the raw call, the
// call for a known pair and a key record, and refused under the other two
// variants.
#include <gtest/gtest.h>

#include "curve25519_support.h"
#include "include/internal/ecx.h"

namespace {

using c25519::Bytes;
using qtest::unhex;

// Replays three X25519 vector files and one Ed25519 file, comparing whole byte strings. The X25519
// tests go through this wrapper, which expects a status of 1 and hands back the 32 output bytes,
// so the iterated test can feed results straight in again. The Ed25519 test finds the row of
// kVariants that a case names, passes that row's flags to every entry of kSigners, and then tries
// the published signature under all the rows. A new way of signing needs just a function of type
// SignFn and a line in kSigners.
Bytes x25519(const Bytes &k, const Bytes &u) {
  Bytes out(32);
  EXPECT_EQ(krvn_x25519(out.data(), k.data(), u.data()), 1);
  return out;
}

TEST(X25519Kat, SingleSteps) {
  for (const auto &c : qtest::read_kat(c25519::vectors("x25519.txt")))
    EXPECT_EQ(x25519(unhex(c["Scalar"]), unhex(c["U"])), unhex(c["Output"])) << c.where();
}

// The short cases in every run, the million-ladder one in the checks stage
// (check_x25519_iterated_million); either way a file that yields none fails.
void iterate(bool long_run) {
  int ran = 0;
  for (const auto &c : qtest::read_kat(c25519::vectors("x25519_iterated.txt"))) {
    const long n = std::stol(c["Iterations"]);
    // Each case belongs to exactly one of the two runs: n = 1000 goes to the short one, n =
    // 1000000 to the long one.
    if ((n > 1000) != long_run) continue;
    Bytes k = c25519::small(9), u = k;
    for (long i = 0; i < n; ++i) {
      // Both inputs are needed before either changes: the old k becomes the next u, and the result
      // becomes the next k.
      Bytes next = x25519(k, u);
      u = k;
      k = next;
    }
    EXPECT_EQ(k, unhex(c["Output"])) << c.where();
    ++ran;
  }
  EXPECT_GT(ran, 0) << "no iterated case of this length in the file";
}

TEST(X25519Kat, Iterated) { iterate(false); }
TEST(X25519Kat, DISABLED_IteratedMillion) { iterate(true); }

TEST(X25519Kat, DiffieHellmanExample) {
  for (const auto &c : qtest::read_kat(c25519::vectors("x25519_dh.txt"))) {
    const Bytes a = unhex(c["AlicePrivate"]), b = unhex(c["BobPrivate"]);
    Bytes pa(32), pb(32);
    krvn_x25519_public_from_private(pa.data(), a.data());
    krvn_x25519_public_from_private(pb.data(), b.data());
    EXPECT_EQ(pa, unhex(c["AlicePublic"]));
    EXPECT_EQ(pb, unhex(c["BobPublic"]));
    EXPECT_EQ(x25519(a, pb), unhex(c["Shared"]));
    EXPECT_EQ(x25519(b, pa), unhex(c["Shared"]));
  }
}

struct Variant {
  const char *name;
  int dom2flag, phflag, csflag;
};
// ctx and ph both set dom2flag; phflag tells them apart. csflag makes an empty context an error,
// which ph does not ask for.
constexpr Variant kVariants[] = {{"pure", 0, 0, 0}, {"ctx", 1, 0, 1}, {"ph", 1, 1, 0}};

using SignFn = int (*)(uint8_t *, const uint8_t *, size_t, const uint8_t *, const uint8_t *, int, int, int,
                       const uint8_t *, size_t, KRVN_LIB_CTX *, const char *);

// Through a record decoded from the private key alone.
int sign_by_record(uint8_t *sig, const uint8_t *tbs, size_t tbs_len, const uint8_t *, const uint8_t *secret,
                   int dom2flag, int phflag, int csflag, const uint8_t *ctx, size_t ctx_len, KRVN_LIB_CTX *libctx,
                   const char *propq) {
  // The unnamed parameter is the public key, kept to fit SignFn; the record is built from the
  // secret alone.
  ECX_KEY *key = krvn_ecx_key_op(nullptr, secret, 32, ECX_NID_ED25519, KEY_OP_PRIVATE, libctx, propq);
  // A null key or an unchecked pair gives 0 without signing, and the caller's assertion on 1 then
  // fails.
  const int r = key != nullptr && key->pair_checked != 0 &&
                krvn_ecx_ed25519_sign(key, sig, tbs, tbs_len, dom2flag, phflag, csflag, ctx, ctx_len) == 1;
  krvn_ecx_key_free(key);
  return r;
}

constexpr struct {
  const char *name;
  SignFn sign;
} kSigners[] = {{"raw", krvn_ed25519_sign}, {"own pair", krvn_ed25519_sign_own_pair}, {"record", sign_by_record}};

TEST(Ed25519Kat, SignVerifyAndRefuseOtherVariants) {
  for (const auto &c : qtest::read_kat(c25519::vectors("ed25519.txt"))) {
    const Bytes secret = unhex(c["Secret"]), pub = unhex(c["Public"]), sig = unhex(c["Signature"]);
    const Bytes ctx = c.has("Context") ? unhex(c["Context"]) : Bytes();
    const Variant *v = nullptr;
    for (const auto &k : kVariants)
      if (c["Variant"] == k.name) v = &k;
    // A variant name that matches no row leaves v null, so the test has to stop before v is
    // dereferenced.
    ASSERT_NE(v, nullptr) << c.where();
    // For ph the input is the 64-byte digest, not the message. The same msg goes to every
    // verification below, so the variants differ there in flags and context alone.
    const Bytes msg = v->phflag != 0 ? c25519::sha512(unhex(c["Message"])) : unhex(c["Message"]);

    Bytes derived(32);
    ASSERT_EQ(krvn_ed25519_public_from_private(nullptr, derived.data(), secret.data(), nullptr), 1);
    EXPECT_EQ(derived, pub) << c.where();
    for (const auto &signer : kSigners) {
      Bytes out(64);
      ASSERT_EQ(signer.sign(out.data(), msg.data(), msg.size(), pub.data(), secret.data(), v->dom2flag, v->phflag,
                            v->csflag, ctx.data(), ctx.size(), nullptr, nullptr),
                1)
          << c.where() << " by " << signer.name;
      EXPECT_EQ(out, sig) << c.where() << " by " << signer.name;
    }
    for (const auto &w : kVariants) {
      // The other variants, with the vector's context where they take one.
      const Bytes &wctx = w.dom2flag != 0 ? ctx : Bytes();
      // With an empty context the ctx row would be refused by the context rule. Three bytes are
      // put in so that the refusal has to come from the signature check.
      const Bytes cctx = w.csflag != 0 && wctx.empty() ? unhex("666f6f") : wctx;
      // v points into kVariants, so comparing addresses singles out the one row that must verify.
      EXPECT_EQ(krvn_ed25519_verify(msg.data(), msg.size(), sig.data(), pub.data(), w.dom2flag, w.phflag,
                                    w.csflag, cctx.data(), cctx.size(), nullptr, nullptr),
                &w == v ? 1 : 0)
          << c.where() << " under " << w.name;
    }
  }
}

}  // namespace
