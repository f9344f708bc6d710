// EC parameters, private keys and public-key octets in DER: keys written
// by GnuTLS's certtool, explicit parameters from SEC 2 and their
// refusals, the named-curve form and the public-key-less private key.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/ec/group/ec_support.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "tests/support/der_hex.h"
#include "tests/support/kat_file.h"

using ectest::last_reason;

namespace {

struct KeyFree {
  void operator()(EC_KEY *k) const { EC_KEY_free(k); }
};
using Key = std::unique_ptr<EC_KEY, KeyFree>;

std::vector<qtest::KatCase> vectors(const char *name) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ec_key/" + name);
}

// Decodes into a new key and, on success, also expects the input to be used up to its last byte. A
// refusal comes back as null without a test failure, so callers can try damaged input and judge
// the result themselves.
Key decode_private(const std::vector<unsigned char> &der) {
  const unsigned char *p = der.data();
  Key k(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(der.size())));
  if (k != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return k;
}

// Returns null both for refused input and for parameters that name no group; the error queue tells
// the two apart.
ectest::Group decode_params(const std::vector<unsigned char> &der) {
  const unsigned char *p = der.data();
  return ectest::Group(d2i_ECPKParameters(nullptr, &p, static_cast<long>(der.size())));
}

// Brings a number into the vectors' spelling: lower case without leading zeros. "0A1F" becomes
// "a1f". For an all-zero string the search finds nothing, and the min with size - 1 keeps the last
// digit, so "00" becomes "0".
std::string bn_hex(const BIGNUM *b) {
  std::string h = ectest::to_hex(b);
  for (char &c : h) c = static_cast<char>(tolower(c));
  return h.erase(0, std::min(h.find_first_not_of('0'), h.size() - 1));
}

TEST(EcPrivateKeyDer, CerttoolKeysDecodeCheckAndRoundTrip) {
  for (const auto &c : vectors("certtool_keys.txt")) {
    SCOPED_TRACE(c.where());
    const auto der = qtest::unhex(c["Der"]);
    Key k = decode_private(der);
    ASSERT_NE(k, nullptr);
    const EC_GROUP *g = EC_KEY_get0_ec_group(k.get());
    EXPECT_EQ(EC_GROUP_get_curve_nid(g), std::stoi(c["Nid"]));
    // 1 means the group is written as a curve identifier, 0 as explicit parameters.
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g), 1);
    EXPECT_EQ(EC_KEY_decoded_from_explicit_params(k.get()), 0);
    EXPECT_EQ(bn_hex(EC_KEY_get0_private_scalar(k.get())), c["Priv"]);
    ectest::Bn x = ectest::bn(), y = ectest::bn();
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g, EC_KEY_get0_public_point(k.get()), x.get(), y.get(),
                                              nullptr),
              1);
    EXPECT_EQ(bn_hex(x.get()), c["X"]);
    EXPECT_EQ(bn_hex(y.get()), c["Y"]);
    EXPECT_EQ(EC_KEY_check_key(k.get()), 1);
    // A case has a Reencoded field where the written form differs from the input; otherwise the
    // key must come back byte for byte.
    EXPECT_EQ(qtest::encoded_hex(k.get(), i2d_ECPrivateKey), c.get("Reencoded").value_or(c["Der"]));
  }
}

// Hostile input: every cut of a key, and every byte of it flipped, is
// refused or decoded into a whole key, never half of one.
TEST(EcPrivateKeyDer, DamagedKeysFailCleanly) {
  const auto keys = vectors("certtool_keys.txt");
  const auto der = qtest::unhex(keys.front()["Der"]);
  // Each proper prefix, from the empty input up to one byte short, has to fail, since the outer
  // length promises more than is there.
  for (size_t n = 0; n < der.size(); ++n) {
    const unsigned char *p = der.data();
    EXPECT_EQ(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(n)), nullptr) << n;
    // A failed decode must leave the caller's pointer where it was.
    EXPECT_EQ(p, der.data());
  }
  for (size_t i = 0; i < der.size(); ++i) {
    auto bad = der;
    // Flips one bit per byte, so the leading 0x30 becomes 0x70, for instance.
    bad[i] ^= 0x40;
    Key k = decode_private(bad);
    // A changed scalar byte can leave the structure intact, so success is allowed here. Only the
    // presence of group, point and scalar is required, not that they match one another.
    if (k != nullptr) {
      EXPECT_NE(EC_KEY_get0_ec_group(k.get()), nullptr);
      EXPECT_NE(EC_KEY_get0_public_point(k.get()), nullptr);
      EXPECT_NE(EC_KEY_get0_private_scalar(k.get()), nullptr);
    }
  }
  // The refusals above left errors in the queue, which would otherwise reach later tests.
  ERR_clear_error();
}

// Without its public half the key computes it, and writes itself back
// without it.
TEST(EcPrivateKeyDer, KeyWithoutPublicKeyStaysWithout) {
  for (const auto &c : vectors("certtool_keys.txt")) {
    SCOPED_TRACE(c.where());
    Key full = decode_private(qtest::unhex(c["Der"]));
    ASSERT_NE(full, nullptr);
    // The flag affects what is written; full keeps its public point, which serves below as the
    // expected value.
    EC_KEY_set_encoding_flags(full.get(), EC_PKEY_NO_PUBKEY);
    const std::string bare = qtest::encoded_hex(full.get(), i2d_ECPrivateKey);
    ASSERT_NE(bare, "<fail>");
    ASSERT_LT(bare.size(), c["Der"].size());

    Key k = decode_private(qtest::unhex(bare));
    ASSERT_NE(k, nullptr);
    // The decoder sets the flag when the record has no public key, which is what makes the second
    // encoding equal to the first.
    EXPECT_EQ(EC_KEY_get_encoding_flags(k.get()) & EC_PKEY_NO_PUBKEY,
              static_cast<unsigned>(EC_PKEY_NO_PUBKEY));
    EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_ec_group(k.get()), EC_KEY_get0_public_point(k.get()),
                           EC_KEY_get0_public_point(full.get()), nullptr),
              0);
    EXPECT_EQ(EC_KEY_check_key(k.get()), 1);
    EXPECT_EQ(qtest::encoded_hex(k.get(), i2d_ECPrivateKey), bare);
  }
}

// The common form is read on a short way; forms beside it, and bytes after
// the record, are read as every form is. A case decodes to the vectors'
// key or is refused.
TEST(EcPrivateKeyDer, FormsBesideTheCommonOne) {
  // Copied by value, because the vector it comes from is gone at the end of the statement.
  const qtest::KatCase c = vectors("certtool_keys.txt").front();
  const std::string der = c["Der"];
  // Offsets count hex digits, two per octet. After the 5 octets of outer header and version come
  // the 34 of the scalar (tag, length, 32 bytes), the 12 of the curve name, and the 70 of the
  // public key: 5 + 34 + 12 + 70 = 121, which is the 0x77 = 119 of the outer length plus its 2
  // header octets.
  const std::string priv = der.substr(10, 68), curve = der.substr(78, 24), pub = der.substr(102);
  const std::string p384_curve = "a00706052b81040022";
  // The outer length is adjusted with every change, so that a refusal comes from the change and
  // not from a wrong length: dropping the 12 curve octets gives 0x77 - 12 = 0x6b, the P-384 name
  // is 3 octets shorter and gives 0x74, and one extra octet gives 0x78.
  const struct {
    const char *what;
    std::string hex;
    bool decodes;
  } cases[] = {
      {"the common form", der, true},
      {"a long form of a short length", "308177" + der.substr(4), true},
      {"version 2", "3077020102" + der.substr(10), true},
      {"a version of two octets", "307802020001" + der.substr(10), false},
      {"no parameters", "306b020101" + priv + pub, false},
      {"a public key with an unused bit", "3077020101" + priv + curve + "a144034201" + pub.substr(10), false},
      {"another curve's name", "3074020101" + priv + p384_curve + pub, false},
      {"a byte left inside the record", "3078020101" + priv + curve + pub + "00", false},
  };
  for (const auto &t : cases) {
    SCOPED_TRACE(t.what);
    Key k = decode_private(qtest::unhex(t.hex));
    ASSERT_EQ(k != nullptr, t.decodes);
    if (k != nullptr) {
      EXPECT_EQ(bn_hex(EC_KEY_get0_private_scalar(k.get())), c["Priv"]);
      EXPECT_EQ(EC_KEY_check_key(k.get()), 1);
    }
  }
  // Bytes after the record are left where they are.
  auto tail = qtest::unhex(der + "0500");
  const unsigned char *p = tail.data();
  // Called directly, since decode_private expects the whole input to be consumed.
  Key k(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(tail.size())));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(p, tail.data() + tail.size() - 2);
  // Without parameters the record takes the group of the key it is read into.
  Key into(EC_KEY_new_by_curve_name(std::stoi(c["Nid"])));
  // The same bytes as the "no parameters" case refused above; what differs is that a key with a
  // group is passed in.
  const auto bare = qtest::unhex("306b020101" + priv + pub);
  p = bare.data();
  // The decoder wants the address of a pointer, so it gets a copy while into stays the owner.
  // Getting the same pointer back shows the key was filled and not replaced.
  EC_KEY *raw = into.get();
  ASSERT_EQ(d2i_ECPrivateKey(&raw, &p, static_cast<long>(bare.size())), into.get());
  EXPECT_EQ(EC_KEY_check_key(into.get()), 1);
  ERR_clear_error();
}

TEST(EcPrivateKeyDer, ScalarOctetsOfAnyLength) {
  // A 20-byte scalar on P-521 reads as given and is written at 66 bytes.
  Key k(EC_KEY_new_by_curve_name(716));
  ectest::Bn d = ectest::hex("0102030405060708090A0B0C0D0E0F1011121314");
  ASSERT_EQ(EC_KEY_set_private_scalar(k.get(), d.get()), 1);
  // With both parts left out, the record is just the version and the scalar.
  EC_KEY_set_encoding_flags(k.get(), EC_PKEY_NO_PUBKEY | EC_PKEY_NO_PARAMETERS);
  const std::string der = qtest::encoded_hex(k.get(), i2d_ECPrivateKey);
  // 0x42 is 66 octets: 46 zero octets, written as 92 digits, and then the 20 of the scalar. The
  // outer length is 3 + 2 + 66 = 71 = 0x47.
  EXPECT_EQ(der, "30470201010442" + std::string(92, '0') + "0102030405060708090a0b0c0d0e0f1011121314");
  const std::string short_form = "301902010104140102030405060708090a0b0c0d0e0f1011121314";
  Key into(EC_KEY_new_by_curve_name(716));
  const auto bytes = qtest::unhex(short_form);
  const unsigned char *p = bytes.data();
  EC_KEY *raw = into.get();
  ASSERT_EQ(d2i_ECPrivateKey(&raw, &p, static_cast<long>(bytes.size())), into.get());
  EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(into.get()), d.get()), 0);
  // The record has no public key, so this passes only if decoding computed one from the scalar.
  EXPECT_EQ(EC_KEY_check_key(into.get()), 1);

  // Without parameters and without a group to fall back on, nothing is made.
  p = bytes.data();
  ERR_clear_error();
  EXPECT_EQ(d2i_ECPrivateKey(nullptr, &p, static_cast<long>(bytes.size())), nullptr);
  EXPECT_EQ(p, bytes.data());
}

TEST(EcParametersDer, NamedCurveIsItsIdentifier) {
  ectest::Group g(EC_GROUP_new_by_curve_name(415));
  EXPECT_EQ(qtest::encoded_hex(g.get(), i2d_ECPKParameters), "06082a8648ce3d030107");
  Key k(EC_KEY_new_by_curve_name(415));
  // Only the key's group is written, so a key without scalar or point is enough.
  EXPECT_EQ(qtest::encoded_hex(k.get(), i2d_ECParameters), "06082a8648ce3d030107");

  const auto der = qtest::unhex("06082a8648ce3d030107");
  const unsigned char *p = der.data();
  Key from(d2i_ECParameters(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(from.get())), 415);

  // implicitlyCA names no group and is no error.
  const auto implicit = qtest::unhex("0500");
  ERR_clear_error();
  EXPECT_EQ(decode_params(implicit), nullptr);
  // The null result alone would look like a refusal; the empty queue shows that it is not one.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(EcParametersDer, ExplicitParameters) {
  std::map<std::string, std::string> ders;
  // A first pass indexes the encodings by name, because a case can be expected to come back as
  // another case's bytes.
  for (const auto &c : vectors("explicit_params.txt")) ders[c["Name"]] = c["Der"];
  for (const auto &c : vectors("explicit_params.txt")) {
    SCOPED_TRACE(c.where());
    // The parameters alternative of ECPKParameters is the bare SEQUENCE.
    const auto der = qtest::unhex(c["Der"]);
    // Result is a list of words whose first one selects the rest: "error" and a reason, "named"
    // with a curve number and a seed word, or another kind with a seed word, a word that is
    // skipped, and the cofactor.
    std::istringstream result(c["Result"]);
    std::string kind;
    result >> kind;
    ERR_clear_error();
    ectest::Group g = decode_params(der);
    if (kind == "error") {
      std::string reason;
      result >> reason;
      EXPECT_EQ(g, nullptr);
      // A reason missing from this table makes at() throw, which fails the test instead of passing
      // unnoticed.
      static const std::map<std::string, int> kReasons = {
          {"INVALID_FIELD", EC_R_INVALID_FIELD},
          {"FIELD_TOO_LARGE", EC_R_FIELD_TOO_LARGE},
          {"INVALID_GROUP_ORDER", EC_R_INVALID_GROUP_ORDER},
          {"INVALID_TRINOMIAL_BASIS", EC_R_INVALID_TRINOMIAL_BASIS},
          {"INVALID_PENTANOMIAL_BASIS", EC_R_INVALID_PENTANOMIAL_BASIS},
          {"NOT_IMPLEMENTED", EC_R_NOT_IMPLEMENTED}};
      // The innermost reason is the first one recorded.
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), kReasons.at(reason)) << reason;
      ERR_clear_error();
      continue;
    }
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(EC_GROUP_get_asn1_flag(g.get()), 0);
    // The group remembers how it arrived, even when its parameters turn out to be those of a known
    // curve.
    EXPECT_EQ(g->decoded_from_explicit_params, 1);
    const std::string back = qtest::encoded_hex(g.get(), i2d_ECPKParameters);
    std::string seed;
    if (kind == "named") {
      int nid = 0;
      result >> nid >> seed;
      // The group has a seed exactly when the vector says so.
      EXPECT_EQ(EC_GROUP_get0_seed(g.get()) != nullptr, seed == "seed");
      EXPECT_EQ(EC_GROUP_get_curve_nid(g.get()), nid);
      // Written back explicit, with the cofactor the group knows.
      EXPECT_EQ(back, ders[seed == "seed" ? "p256-seed-cofactor" : "p256-cofactor"]);
    } else {
      std::string word;
      int cofactor = 0;
      result >> seed >> word >> cofactor;
      EXPECT_EQ(EC_GROUP_get0_seed(g.get()) != nullptr, seed == "seed");
      // 0 stands for no known curve.
      EXPECT_EQ(EC_GROUP_get_curve_nid(g.get()), 0);
      EXPECT_EQ(BN_get_word(EC_GROUP_get0_cofactor(g.get())), static_cast<BN_ULONG>(cofactor));
      // Without a stated cofactor the group writes the one it derived.
      if (!c["Name"].ends_with("no-cofactor")) {
        EXPECT_EQ(back, c["Der"]);
      }
    }
  }
}

TEST(EcParametersDer, ExplicitGroupsStayExplicitInKeys) {
  const auto keys = vectors("certtool_keys.txt");
  const auto &c = keys.front();
  Key k = decode_private(qtest::unhex(c["Der"]));
  ASSERT_NE(k, nullptr);
  // Switches the key to explicit parameters; the curve itself stays the same.
  EC_KEY_set_asn1_flag(k.get(), 0);
  const std::string der = qtest::encoded_hex(k.get(), i2d_ECPrivateKey);
  ASSERT_NE(der, "<fail>");
  Key back = decode_private(qtest::unhex(der));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(EC_KEY_decoded_from_explicit_params(back.get()), 1);
  // The curve is recognised from its parameters, yet the next line shows that the key is still
  // written in explicit form.
  EXPECT_EQ(EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(back.get())), 415);
  EXPECT_EQ(qtest::encoded_hex(back.get(), i2d_ECPrivateKey), der);
  EXPECT_EQ(EC_KEY_check_key(back.get()), 1);
}

// SM2 keys draw below order - 1; the curve in the DER is what says so.
TEST(EcPrivateKeyDer, Sm2ParametersSetTheSm2Range) {
  Key k(EC_KEY_new_by_curve_name(1172));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  // The generated key lacks the flag, so finding it below proves that decoding set it.
  ASSERT_EQ(EC_KEY_get_flag_bits(k.get()) & EC_FLAG_SM2_RANGE, 0);
  const auto der = qtest::unhex(qtest::encoded_hex(k.get(), i2d_ECPrivateKey));
  Key back = decode_private(der);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(EC_KEY_get_flag_bits(back.get()) & EC_FLAG_SM2_RANGE, 0);

  // Parameters without a key take a separate decoder, which has to set the flag as well.
  const auto params = qtest::unhex(qtest::encoded_hex(k.get(), i2d_ECParameters));
  const unsigned char *p = params.data();
  Key from(d2i_ECParameters(nullptr, &p, static_cast<long>(params.size())));
  ASSERT_NE(from, nullptr);
  EXPECT_NE(EC_KEY_get_flag_bits(from.get()) & EC_FLAG_SM2_RANGE, 0);
}

TEST(EcPublicKeyOctets, LengthsAndRoundTrip) {
  Key k(EC_KEY_new_by_curve_name(415));
  ASSERT_EQ(EC_KEY_generate_key(k.get()), 1);
  // On this 32-byte field the lengths are 1 + 2 * 32 = 65 for both coordinates and 1 + 32 = 33 for
  // x alone, each with one leading form octet.
  for (auto [form, len] : {std::pair{POINT_CONVERSION_UNCOMPRESSED, 65},
                           {POINT_CONVERSION_COMPRESSED, 33}}) {
    EC_KEY_set_point_conversion_form(k.get(), form);
    // Without an output pointer only the length is returned.
    EXPECT_EQ(i2o_ECPublicKey(k.get(), nullptr), len);
    unsigned char *buf = nullptr;
    // buf is null, so the call allocates the memory itself and leaves buf at its start; it is
    // freed at the end of the round.
    ASSERT_EQ(i2o_ECPublicKey(k.get(), &buf), len);
    // The octets do not say which curve they belong to, so the receiving key must have its group
    // beforehand.
    Key pub(EC_KEY_new_by_curve_name(415));
    EC_KEY *raw = pub.get();
    const unsigned char *p = buf;
    ASSERT_EQ(o2i_ECPublicKey(&raw, &p, len), pub.get());
    EXPECT_EQ(p, buf + len);
    EXPECT_EQ(EC_POINT_cmp(EC_KEY_get0_ec_group(k.get()), EC_KEY_get0_public_point(pub.get()),
                           EC_KEY_get0_public_point(k.get()), nullptr),
              0);
    // The form is taken from the octets read, so the key would write its point the same way again.
    EXPECT_EQ(EC_KEY_get_point_conversion_form(pub.get()), form);
    KRVN_free(buf);
  }
}

}  // namespace
