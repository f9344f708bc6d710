// The TLS 1.3 key schedule's derivation through the envelope: the NIST
// schedule cases (PSK, DHE and both), the HkdfLabel it builds, its modes
// and limits, and the transcript data it keeps only per call.
#include <gtest/gtest.h>

#include "include/korvane/proverr.h"
#include "kdf_support.h"
#include "tests/support/err_records.h"

namespace {

using kdftest::Bytes;
using kdftest::Kdf;
using kdftest::Params;
using qtest::unhex;

const std::string kPrefix = "tls13 ";

Bytes text_bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes hash(const std::string &digest, const Bytes &m) {
  EVP_MD *md = EVP_MD_fetch(nullptr, digest.c_str(), nullptr);
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(m.data(), m.size(), out.data(), &len, md, nullptr), 1);
  EVP_MD_free(md);
  out.resize(len);
  return out;
}

// One step of the schedule on a fresh context: a secret extracted from
// `key` under the previous secret (none for the first), or an expansion of
// `key` under the label and the transcript hash.
std::string extract(const std::string &digest, const Bytes *key, const Bytes *previous) {
  Kdf kdf("TLS13-KDF");
  const Bytes prefix = text_bytes(kPrefix), label = text_bytes("derived");
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, digest).text(KRVN_KDF_PARAM_MODE, "EXTRACT_ONLY");
  if (key != nullptr) p.bytes(KRVN_KDF_PARAM_KEY, *key);
  if (previous != nullptr)
    p.bytes(KRVN_KDF_PARAM_SALT, *previous).bytes(KRVN_KDF_PARAM_PREFIX, prefix).bytes(KRVN_KDF_PARAM_LABEL, label);
  return kdf.derive(hash(digest, {}).size(), p.get());
}

std::string derive_secret(const std::string &digest, const Bytes &secret, const std::string &label, const Bytes &msgs) {
  Kdf kdf("TLS13-KDF");
  const Bytes prefix = text_bytes(kPrefix), l = text_bytes(label), h = hash(digest, msgs);
  Params p;
  p.text(KRVN_KDF_PARAM_DIGEST, digest).text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY").bytes(KRVN_KDF_PARAM_KEY, secret);
  p.bytes(KRVN_KDF_PARAM_PREFIX, prefix).bytes(KRVN_KDF_PARAM_LABEL, l).bytes(KRVN_KDF_PARAM_DATA, h);
  return kdf.derive(h.size(), p.get());
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &b : parts) all.insert(all.end(), b.begin(), b.end());
  return all;
}

TEST(Tls13Kdf, NistKeySchedules) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/kdfs/tls13_acvp.txt")) {
    const std::string d = c["Digest"];
    const Bytes psk = unhex(c["PSK"]), dhe = unhex(c["DHE"]);
    const Bytes ch = unhex(c["ClientHelloRandom"]), sh = unhex(c["ServerHelloRandom"]);
    const Bytes sf = unhex(c["ServerFinishedRandom"]), cf = unhex(c["ClientFinishedRandom"]);
    const Bytes early = unhex(extract(d, &psk, nullptr));
    ASSERT_FALSE(early.empty()) << c.where();
    EXPECT_EQ(derive_secret(d, early, "c e traffic", ch), c["ClientEarlyTrafficSecret"]) << c.where();
    EXPECT_EQ(derive_secret(d, early, "e exp master", ch), c["EarlyExporterMasterSecret"]) << c.where();
    const Bytes handshake = unhex(extract(d, &dhe, &early));
    const Bytes to_sh = join({ch, sh}), to_sf = join({ch, sh, sf}), to_cf = join({ch, sh, sf, cf});
    EXPECT_EQ(derive_secret(d, handshake, "c hs traffic", to_sh), c["ClientHandshakeTrafficSecret"]) << c.where();
    EXPECT_EQ(derive_secret(d, handshake, "s hs traffic", to_sh), c["ServerHandshakeTrafficSecret"]) << c.where();
    // The master secret has no input secret of its own: zeros stand in.
    const Bytes master = unhex(extract(d, nullptr, &handshake));
    EXPECT_EQ(derive_secret(d, master, "c ap traffic", to_sf), c["ClientApplicationTrafficSecret"]) << c.where();
    EXPECT_EQ(derive_secret(d, master, "s ap traffic", to_sf), c["ServerApplicationTrafficSecret"]) << c.where();
    EXPECT_EQ(derive_secret(d, master, "exp master", to_sf), c["ExporterMasterSecret"]) << c.where();
    EXPECT_EQ(derive_secret(d, master, "res master", to_cf), c["ResumptionMasterSecret"]) << c.where();
  }
}

// The first secrets of every SHA-256 schedule without a PSK (RFC 8448's
// simple handshake): the early secret and the secret derived from it.
TEST(Tls13Kdf, EarlySecretWithoutPsk) {
  const std::string early = extract("SHA256", nullptr, nullptr);
  EXPECT_EQ(early, "33ad0a1c607ec03b09e6cd9893680ce210adf300aa1f2660e1b22e10f170f92a");
  EXPECT_EQ(derive_secret("SHA256", unhex(early), "derived", {}),
            "6f2615a108c702c5678f54fc9dbab69716c076189c48250cebeac3576c3611ba");
}

TEST(Tls13Kdf, ExpandFeedsTheHkdfLabel) {
  const Bytes key(32, 0x42), prefix = text_bytes(kPrefix), label = text_bytes("key");
  // Within one block, exactly one, whole blocks and a cut last block: each
  // is HKDF-Expand with the length, "tls13 key" with its length and an
  // empty context as the info.
  for (const size_t len : {16u, 32u, 64u, 80u}) {
    SCOPED_TRACE(len);
    Kdf tls("TLS13-KDF");
    Params p;
    p.text(KRVN_KDF_PARAM_DIGEST, "SHA256").text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY").bytes(KRVN_KDF_PARAM_KEY, key);
    p.bytes(KRVN_KDF_PARAM_PREFIX, prefix).bytes(KRVN_KDF_PARAM_LABEL, label);
    const std::string got = tls.derive(len, p.get());
    const Bytes hkdf_label = join({{0, static_cast<unsigned char>(len)}, unhex("09746c733133206b657900")});
    Kdf hkdf("HKDF");
    Params h;
    h.text(KRVN_KDF_PARAM_DIGEST, "SHA256").text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY").bytes(KRVN_KDF_PARAM_KEY, key);
    h.bytes(KRVN_KDF_PARAM_INFO, hkdf_label);
    EXPECT_EQ(got.size(), 2 * len);
    EXPECT_EQ(got, hkdf.derive(len, h.get()));
  }
}

TEST(Tls13Kdf, ModesAndLimits) {
  Kdf kdf("TLS13-KDF");
  ERR_clear_error();
  EXPECT_EQ(kdf.derive(32),
            "");  // a fresh context has neither digest nor a mode it knows
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
  int zero = 0;
  Params m0;
  m0.integer(KRVN_KDF_PARAM_MODE, &zero);
  EXPECT_EQ(kdf.set(m0.get()), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_INVALID_MODE);

  const Bytes key(32, 1), prefix = text_bytes(kPrefix);
  const Bytes long_label(256 - prefix.size(), 'x'), label = text_bytes("x");
  Params ok;
  ok.text(KRVN_KDF_PARAM_DIGEST, "SHA256").text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY").bytes(KRVN_KDF_PARAM_KEY, key);
  ok.bytes(KRVN_KDF_PARAM_PREFIX, prefix).bytes(KRVN_KDF_PARAM_LABEL, label);
  ASSERT_EQ(kdf.set(ok.get()), 1);
  // The HkdfLabel's two-byte length and HKDF's 255 blocks both bound it.
  EXPECT_EQ(kdf.derive(255 * 32).size(), 2u * 255 * 32);
  EXPECT_EQ(kdf.derive(255 * 32 + 1), "");
  EXPECT_EQ(kdf.derive(65536), "");
  Params too_long;
  too_long.bytes(KRVN_KDF_PARAM_LABEL, long_label);
  ASSERT_EQ(kdf.set(too_long.get()), 1);
  EXPECT_EQ(kdf.derive(16), "");
  const Bytes fits(255 - prefix.size(), 'x');
  Params at_limit;
  at_limit.bytes(KRVN_KDF_PARAM_LABEL, fits);
  ASSERT_EQ(kdf.set(at_limit.get()), 1);
  EXPECT_EQ(kdf.derive(16).size(), 32u);
}

TEST(Tls13Kdf, DataLastsUntilTheNextSet) {
  const Bytes key(32, 9), prefix = text_bytes(kPrefix), label = text_bytes("finished"), data(32, 0xdd);
  Kdf kdf("TLS13-KDF"), bare("TLS13-KDF");
  Params p, q;
  p.text(KRVN_KDF_PARAM_DIGEST, "SHA256").text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY").bytes(KRVN_KDF_PARAM_KEY, key);
  p.bytes(KRVN_KDF_PARAM_PREFIX, prefix).bytes(KRVN_KDF_PARAM_LABEL, label);
  q.text(KRVN_KDF_PARAM_DIGEST, "SHA256").text(KRVN_KDF_PARAM_MODE, "EXPAND_ONLY").bytes(KRVN_KDF_PARAM_KEY, key);
  q.bytes(KRVN_KDF_PARAM_PREFIX, prefix).bytes(KRVN_KDF_PARAM_LABEL, label).bytes(KRVN_KDF_PARAM_DATA, data);
  ASSERT_EQ(kdf.set(q.get()), 1);
  ASSERT_EQ(bare.set(p.get()), 1);
  const std::string with_data = kdf.derive(32), without = bare.derive(32);
  EXPECT_NE(with_data, without);
  int two = 2;
  Params again;
  again.integer(KRVN_KDF_PARAM_MODE, &two);
  ASSERT_EQ(kdf.set(again.get()), 1);  // no "data": the earlier data is gone
  EXPECT_EQ(kdf.derive(32), without);
}

}  // namespace
