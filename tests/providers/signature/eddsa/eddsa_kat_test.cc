// The Edwards-curve signature examples of RFC 8032 through the five
// signature rows of the default provider: each signs to the published bytes
// by every init its row offers, verifies, and fails under every other row.
#include <map>

#include "eddsa_support.h"

namespace {

using namespace edtest;

struct Vector {
  std::string where;
  const char *type;  // key type
  const char *row;   // the row of its instance
  bool prehash;
  Bytes secret, pub, msg, sig;
  std::optional<Bytes> context;
};

std::vector<Vector> load_all() {
  std::vector<Vector> out;
  for (const qtest::KatCase &c : qtest::read_kat(vectors("/curve25519/ed25519.txt"))) {
    const std::string &variant = c["Variant"];
    Vector v{c.where(), "ED25519", variant == "pure" ? "ED25519" : variant == "ctx" ? "ED25519ctx" : "ED25519ph",
             variant == "ph", qtest::unhex(c["Secret"]), qtest::unhex(c["Public"]), qtest::unhex(c["Message"]),
             qtest::unhex(c["Signature"]), std::nullopt};
    if (auto ctx = c.get("Context")) v.context = qtest::unhex(*ctx);
    out.push_back(v);
  }
  for (const qtest::KatCase &c : qtest::read_kat(vectors("/curve448/ed448.txt"))) {
    const bool ph = c["Prehash"] == "1";
    Vector v{c.where(), "ED448", ph ? "ED448ph" : "ED448", ph, qtest::unhex(c["Secret"]),
             qtest::unhex(c["Public"]), qtest::unhex(c["Message"]), qtest::unhex(c["Signature"]), std::nullopt};
    if (!c["Context"].empty()) v.context = qtest::unhex(c["Context"]);
    out.push_back(v);
  }
  return out;
}

const std::vector<Vector> &all() {
  static const std::vector<Vector> v = load_all();
  return v;
}

Options options_of(const Vector &v) { return Options{std::nullopt, v.context}; }

TEST(EddsaKat, EveryInstanceSignsAndVerifiesTheRfcExamples) {
  // Each instance must have examples, or it would pass untested.
  std::map<std::string, int> seen;
  for (const Vector &v : all()) {
    SCOPED_TRACE(v.where);
    ++seen[v.row];
    Pkey priv = private_key(v.type, v.secret);
    Pkey pub = public_key(v.type, v.pub);
    ASSERT_TRUE(priv && pub);

    EXPECT_EQ(sign(priv.get(), v.row, Init::Message, v.msg, options_of(v)), v.sig);
    EXPECT_EQ(verify(pub.get(), v.row, Init::Message, v.sig, v.msg, options_of(v)), 1);

    if (v.prehash) {
      // The caller's own prehash gives the same signature.
      const Bytes ph = std::string(v.type) == "ED25519" ? sha512(v.msg) : shake256_64(v.msg);
      EXPECT_EQ(sign(priv.get(), v.row, Init::Raw, ph, options_of(v)), v.sig);
      EXPECT_EQ(verify(pub.get(), v.row, Init::Raw, v.sig, ph, options_of(v)), 1);
    } else if (!v.context) {
      EXPECT_EQ(digest_sign(priv.get(), v.msg), v.sig);
      EXPECT_EQ(digest_verify(pub.get(), v.sig, v.msg), 1);
    }
  }
  for (const char *row : {"ED25519", "ED25519ctx", "ED25519ph", "ED448", "ED448ph"}) EXPECT_GT(seen[row], 0) << row;
}

TEST(EddsaKat, EachExampleFailsUnderTheOtherInstances) {
  const char *const kRows25519[] = {"ED25519", "ED25519ctx", "ED25519ph"};
  const char *const kRows448[] = {"ED448", "ED448ph"};
  for (const Vector &v : all()) {
    SCOPED_TRACE(v.where);
    Pkey pub = public_key(v.type, v.pub);
    ASSERT_TRUE(pub);
    const bool ed25519 = std::string(v.type) == "ED25519";
    for (const char *row : ed25519 ? std::vector<const char *>(std::begin(kRows25519), std::end(kRows25519))
                                   : std::vector<const char *>(std::begin(kRows448), std::end(kRows448))) {
      if (std::string(row) == v.row) continue;
      SCOPED_TRACE(row);
      // With the example's context string, and for a context form also with
      // one it did not have.
      EXPECT_EQ(verify(pub.get(), row, Init::Message, v.sig, v.msg, options_of(v)), 0);
      EXPECT_EQ(verify(pub.get(), row, Init::Message, v.sig, v.msg, Options{std::nullopt, Bytes{'x'}}), 0);
    }
    // The other curve's rows do not take the key at all.
    for (const char *row : ed25519 ? std::vector<const char *>(std::begin(kRows448), std::end(kRows448))
                                   : std::vector<const char *>(std::begin(kRows25519), std::end(kRows25519)))
      EXPECT_EQ(verify(pub.get(), row, Init::Message, v.sig, v.msg), -1) << row;
    ERR_clear_error();
  }
}

TEST(EddsaKat, AlteredSignatureOrMessageIsRefused) {
  for (const Vector &v : all()) {
    SCOPED_TRACE(v.where);
    Pkey pub = public_key(v.type, v.pub);
    ASSERT_TRUE(pub);
    for (size_t at : {size_t{0}, v.sig.size() / 2, v.sig.size() - 2}) {
      Bytes bad = v.sig;
      bad[at] ^= 0x01;
      EXPECT_EQ(verify(pub.get(), v.row, Init::Message, bad, v.msg, options_of(v)), 0) << at;
    }
    Bytes msg = v.msg;
    msg.push_back(0);
    EXPECT_EQ(verify(pub.get(), v.row, Init::Message, v.sig, msg, options_of(v)), 0);
  }
}

}  // namespace
