// The cipher-suite rows against independent sources (the registry file,
// GnuTLS's list), the derivation of their columns from the standard name,
// the lookups and the wire bytes, and the sort at initialisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/korvane/init.h"
#include "ssl/ssl_local.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"

namespace {

// Gathers pointers into the live global tables, not copies, so a later sort or change of a table
// shows through them. The order is TLS 1.3, main, signalling, which is not one ascending run of
// identifiers.
std::vector<const SSL_CIPHER *> all_rows() {
  krvn_cipher_tables &t = KRVN_G(krvn_ssl_cipher_tables);
  std::vector<const SSL_CIPHER *> rows;
  for (const SSL_CIPHER &c : t.tls13) rows.push_back(&c);
  for (const SSL_CIPHER &c : t.main) rows.push_back(&c);
  for (const SSL_CIPHER &c : t.scsv) rows.push_back(&c);
  return rows;
}

// std::stoul takes the digits with or without a 0x prefix and throws when there are none, so a
// malformed field ends the test instead of reading as zero.
uint32_t hex(const std::string &s) { return static_cast<uint32_t>(std::stoul(s, nullptr, 16)); }

// Gives the spelling of the Tls and Dtls columns: bounds 0x0301 and 0x0303 become "0x0301-0x0303",
// 13 characters and the terminator in a buffer of 16. Zero bounds print as "0x0000-0x0000".
std::string range(int lo, int hi) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X-0x%04X", lo, hi);
  return buf;
}

// Checks both directions: each line of the file must find its row and match it field by field,
// then each row of the tables must have been listed by the file.
TEST(CipherTable, EveryRowIsTheRegistryFilesSuite) {
  std::set<uint32_t> listed;
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl_ciphers/suites.txt")) {
    SCOPED_TRACE(k.where());
    uint32_t code = hex(k["Code"]);
    listed.insert(code);
    const std::string &b = k["Bytes"];
    // The Bytes field holds two hex digits at offset 0 and two at offset 3, with one separator
    // between them that is skipped.
    const unsigned char wire[2] = {static_cast<unsigned char>(hex(b.substr(0, 2))),
                                   static_cast<unsigned char>(hex(b.substr(3, 2)))};
    const SSL_CIPHER *c = ssl3_get_cipher_by_char(wire);
    ASSERT_NE(c, nullptr);
    // Pointer equality: the lookup by wire bytes and the one by identifier must reach the same
    // row. The identifier is the code under a leading 0x03, so 0xC02F becomes 0x0300C02F.
    EXPECT_EQ(c, ssl3_get_cipher_by_id(0x03000000u | code));
    EXPECT_EQ(SSL_CIPHER_get_id(c), 0x03000000u | code);
    EXPECT_EQ(SSL_CIPHER_get_protocol_id(c), code);
    EXPECT_STREQ(SSL_CIPHER_get_name(c), k["Name"].c_str());
    EXPECT_EQ(c->valid, std::stoi(k["Valid"]));
    EXPECT_EQ(range(c->min_tls, c->max_tls), k["Tls"]);
    EXPECT_EQ(range(c->min_dtls, c->max_dtls), k["Dtls"]);
    // The column is optional. Where it is missing, the accessor must return a null pointer, not an
    // empty text or "(NONE)".
    if (auto std_name = k.get("StdName")) {
      EXPECT_STREQ(SSL_CIPHER_standard_name(c), std_name->c_str());
      EXPECT_EQ(ssl3_get_cipher_by_std_name(std_name->c_str()), c);
      EXPECT_STREQ(KORVANE_cipher_name(std_name->c_str()), k["Name"].c_str());
    } else {
      EXPECT_EQ(SSL_CIPHER_standard_name(c), nullptr);
    }
    unsigned char out[4] = {};
    WPACKET pkt;
    // Starts at a value the call can't rightly leave, so the 2 checked below must have been
    // written by it.
    size_t len = 99;
    ASSERT_EQ(wpacket_init_static_len(&pkt, out, sizeof out, 0), 1);
    EXPECT_EQ(ssl3_put_cipher_by_char(c, &pkt, &len), 1);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(std::memcmp(out, wire, 2), 0);
    wpacket_cleanup(&pkt);
  }
  // The loop above can't notice a row that the file lacks. Equal counts and membership of each
  // row's low 16 bits close that gap.
  std::vector<const SSL_CIPHER *> rows = all_rows();
  EXPECT_EQ(rows.size(), listed.size()) << "the file and the tables hold the same suites";
  for (const SSL_CIPHER *c : rows) EXPECT_EQ(listed.count(c->id & 0xFFFF), 1u) << c->name;
}

// GnuTLS drops "WITH_", says SHA1 for SHA, leaves the digest off the
// ChaCha20-Poly1305 suites before TLS 1.3 and spells PSK_DHE as DHE_PSK.
std::string gnutls_form(std::string s) {
  // Replaces the first occurrence only and leaves the name alone when the pattern is absent.
  auto replace = [&s](const std::string &from, const std::string &to) {
    size_t at = s.find(from);
    if (at != std::string::npos) s.replace(at, from.size(), to);
  };
  // Has to run before "_WITH_" is removed, because that marker tells the older suites apart.
  // TLS_CHACHA20_POLY1305_SHA256 has no "_WITH_" and keeps its digest.
  if (s.find("_WITH_") != std::string::npos) replace("CHACHA20_POLY1305_SHA256", "CHACHA20_POLY1305");
  replace("_WITH_", "_");
  replace("PSK_DHE_", "DHE_PSK_");
  // Only a final "_SHA" gets the 1: TLS_SRP_SHA_WITH_AES_128_CBC_SHA ends as
  // TLS_SRP_SHA_AES_128_CBC_SHA1, its inner SHA untouched, and a name ending in _SHA256 does not
  // match.
  if (s.size() > 4 && s.compare(s.size() - 4, 4, "_SHA") == 0) s += "1";
  // Turns DH_anon into DH_ANON. The unsigned char parameter keeps std::toupper away from negative
  // values, for which it is undefined.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::toupper(ch); });
  return s;
}

// at() throws for a version text outside the map, so a new spelling in the list can't pass as some
// default number.
int gnutls_version(const std::string &v) {
  static const std::map<std::string, int> versions = {
      {"TLS1.0", TLS1_VERSION}, {"TLS1.2", TLS1_2_VERSION}, {"TLS1.3", TLS1_3_VERSION}};
  return versions.at(v);
}

TEST(CipherTable, AgreesWithGnuTLSOnTheSuitesItKnows) {
  // GnuTLS offers these only from TLS 1.2; their RFCs (5487, 5489, 6367)
  // allow them from TLS 1.0 with that version's PRF, as our rows do, and
  // the GOST 28147 suite of 2012 keeps the bounds of its 2001 forebear.
  const std::set<uint32_t> earlier_here = {0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5,
                                           0x00B6, 0x00B7, 0x00B8, 0x00B9, 0xC037, 0xC038, 0xC03A, 0xC094,
                                           0xC095, 0xC096, 0xC097, 0xC098, 0xC099, 0xC09A, 0xC09B, 0xC102};
  int known = 0;
  for (const qtest::KatCase &k : qtest::read_kat(QUORIX_VECTORS_DIR "/ssl_ciphers/gnutls_list.txt")) {
    SCOPED_TRACE(k.where());
    uint32_t code = hex(k["Code"]);
    const SSL_CIPHER *c = ssl3_get_cipher_by_id(0x03000000u | code);
    if (c == nullptr) continue;  // suites we do not offer: RC4, 3DES, DH_DSS, ...
    ++known;
    // A row without a standard name has nothing to compare here, but it still counts as known and
    // its version is still checked.
    if (c->stdname != nullptr) {
      EXPECT_EQ(gnutls_form(c->stdname), k["Name"]);
    }
    // Raises a minimum of 0x0300 to 0x0301, so a suite we allow from SSLv3 compares equal to the
    // list's "TLS1.0".
    int lowest = std::max(c->min_tls, TLS1_VERSION);  // GnuTLS has no version 3
    if (earlier_here.count(code) != 0) {
      // Strictly less, so a code that no longer differs from GnuTLS fails here and has to leave
      // the set of exceptions.
      EXPECT_LT(lowest, gnutls_version(k["Version"]));
    } else {
      EXPECT_EQ(lowest, gnutls_version(k["Version"]));
    }
  }
  // Pins the count because the loop skips codes it can't find: a row lost from our tables would
  // otherwise go unnoticed in this test.
  EXPECT_EQ(known, 145) << "the suites both sides know";
}

// The algorithm columns of a main-table row follow from its standard name.
struct Derived {
  // The values expected in a row's algorithm columns; alg2 is compared with algorithm2.
  uint32_t mkey, auth, enc, mac, alg2;
  // The two differ for the CCM_8 suites: AES_128_CCM_8 has a strength of 64 with 128 algorithm
  // bits.
  int strength_bits, alg_bits;
};

// Splits TLS_<exchange>_WITH_<cipher>_<digest>. For TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256 the
// marker is at 13, the exchange is the 9 characters from offset 4, "ECDHE_RSA", and the rest is
// "AES_128_CBC_SHA256". That gives SSL_AES128, SSL_SHA256 and an alg2 of 0x0404.
Derived derive(const std::string &std_name) {
  // Maps the exchange part to key exchange and authentication. DHE_PSK and PSK_DHE are two
  // spellings of one pair, and RSA_PSK authenticates with RSA, unlike the other PSK entries.
  static const std::map<std::string, std::pair<uint32_t, uint32_t>> kx = {
      {"RSA", {SSL_kRSA, SSL_aRSA}},           {"DHE_DSS", {SSL_kDHE, SSL_aDSS}},
      {"DHE_RSA", {SSL_kDHE, SSL_aRSA}},       {"DH_anon", {SSL_kDHE, SSL_aNULL}},
      {"ECDHE_ECDSA", {SSL_kECDHE, SSL_aECDSA}}, {"ECDHE_RSA", {SSL_kECDHE, SSL_aRSA}},
      {"ECDH_anon", {SSL_kECDHE, SSL_aNULL}},  {"PSK", {SSL_kPSK, SSL_aPSK}},
      {"DHE_PSK", {SSL_kDHEPSK, SSL_aPSK}},    {"PSK_DHE", {SSL_kDHEPSK, SSL_aPSK}},
      {"RSA_PSK", {SSL_kRSAPSK, SSL_aRSA}},    {"ECDHE_PSK", {SSL_kECDHEPSK, SSL_aPSK}},
      {"SRP_SHA", {SSL_kSRP, SSL_aSRP}},       {"SRP_SHA_RSA", {SSL_kSRP, SSL_aRSA}},
      {"SRP_SHA_DSS", {SSL_kSRP, SSL_aDSS}},
  };
  // The aead flag decides where the MAC column comes from: SSL_AEAD when set, otherwise the digest
  // that ends the name.
  struct Cipher {
    const char *name;
    uint32_t enc;
    int strength_bits, alg_bits;
    bool aead;
  };
  // Longer names first, so that CCM_8 is not read as CCM.
  static const Cipher ciphers[] = {
      {"AES_128_CCM_8", SSL_AES128CCM8, 64, 128, true}, {"AES_256_CCM_8", SSL_AES256CCM8, 64, 256, true},
      {"AES_128_CCM", SSL_AES128CCM, 128, 128, true},   {"AES_256_CCM", SSL_AES256CCM, 256, 256, true},
      {"AES_128_GCM", SSL_AES128GCM, 128, 128, true},   {"AES_256_GCM", SSL_AES256GCM, 256, 256, true},
      {"AES_128_CBC", SSL_AES128, 128, 128, false},     {"AES_256_CBC", SSL_AES256, 256, 256, false},
      {"CHACHA20_POLY1305", SSL_CHACHA20POLY1305, 256, 256, true},
      {"CAMELLIA_128_CBC", SSL_CAMELLIA128, 128, 128, false},
      {"CAMELLIA_256_CBC", SSL_CAMELLIA256, 256, 256, false},
      {"ARIA_128_GCM", SSL_ARIA128GCM, 128, 128, true}, {"ARIA_256_GCM", SSL_ARIA256GCM, 256, 256, true},
      {"SEED_CBC", SSL_SEED, 128, 128, false},          {"IDEA_CBC", SSL_IDEA, 128, 128, false},
      {"NULL", SSL_eNULL, 0, 0, false},
  };
  static const std::map<std::string, uint32_t> digests = {
      {"MD5", SSL_MD5}, {"SHA", SSL_SHA1}, {"SHA256", SSL_SHA256}, {"SHA384", SSL_SHA384}};

  size_t with = std_name.find("_WITH_");
  EXPECT_NE(with, std::string::npos) << std_name;
  Derived d{};
  // Offset 4 steps over "TLS_". An exchange missing from the map throws here.
  auto [mkey, auth] = kx.at(std_name.substr(4, with - 4));
  d.mkey = mkey;
  d.auth = auth;
  std::string rest = std_name.substr(with + 6);
  const Cipher *cipher = nullptr;
  // rfind at position 0 is a prefix test and the first match wins, which is why the order of the
  // array matters.
  for (const Cipher &c : ciphers)
    if (rest.rfind(c.name, 0) == 0) {
      cipher = &c;
      break;
    }
  EXPECT_NE(cipher, nullptr) << std_name;
  d.enc = cipher->enc;
  d.strength_bits = cipher->strength_bits;
  d.alg_bits = cipher->alg_bits;
  std::string tail = rest.substr(std::strlen(cipher->name));
  // The digest is looked up only for non-AEAD ciphers. After AES_128_CCM the tail is empty, and
  // substr(1) on it would throw. For "_SHA256" it drops the underscore.
  d.mac = cipher->aead ? SSL_AEAD : digests.at(tail.substr(1));
  bool camellia = d.enc == SSL_CAMELLIA128 || d.enc == SSL_CAMELLIA256;
  // SHA384 is tested first, so AES_256_GCM_SHA384 gets 0x0505 although it is AEAD. SHA256 with CBC
  // takes 0x0404 only under plain ECDHE, or with Camellia under RSA or DHE;
  // TLS_RSA_WITH_AES_128_CBC_SHA256 falls through to 0x0909. The size check keeps the subtraction
  // from wrapping.
  if (std_name.size() >= 6 && std_name.compare(std_name.size() - 6, 6, "SHA384") == 0)
    d.alg2 = 0x0505;
  else if (d.mac == SSL_AEAD ||
           (d.mac == SSL_SHA256 && (d.mkey == SSL_kECDHE || (camellia && (d.mkey & (SSL_kRSA | SSL_kDHE)) != 0))))
    d.alg2 = 0x0404;
  else
    d.alg2 = 0x0909;
  return d;
}

TEST(CipherTable, MainRowsFollowTheirStandardNameAndVersionClass) {
  struct Bounds {
    int min_tls, max_tls, min_dtls, max_dtls;
    bool operator==(const Bounds &) const = default;
  };
  // A row must match one of these sets in all four bounds together; four values that each occur
  // somewhere are not enough. DTLS numbers fall as versions rise, so the maximum 0xFEFD is a later
  // version than 0xFEFF.
  const Bounds classes[] = {{0x0300, 0x0303, 0x0100, 0xFEFD}, {0x0301, 0x0303, 0x0100, 0xFEFD},
                            {0x0303, 0x0303, 0xFEFD, 0xFEFD}, {0x0300, 0x0302, 0x0100, 0xFEFF},
                            {0x0301, 0x0303, 0, 0},           {0x0303, 0x0303, 0, 0}};
  int derived = 0;
  for (const SSL_CIPHER &c : KRVN_G(krvn_ssl_cipher_tables).main) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.valid, 1);
    Bounds b{c.min_tls, c.max_tls, c.min_dtls, c.max_dtls};
    EXPECT_NE(std::find(std::begin(classes), std::end(classes), b), std::end(classes));
    // Only the low six bits of the strength column may be set.
    EXPECT_EQ(c.algo_strength & ~0x3Fu, 0u);
    // The GOST rows are written out whole: their names do not carry
    // their algorithms.
    if ((c.algorithm_mkey & (SSL_kGOST | SSL_kGOST18)) != 0) continue;
    ++derived;
    Derived d = derive(c.stdname);
    EXPECT_EQ(c.algorithm_mkey, d.mkey);
    EXPECT_EQ(c.algorithm_auth, d.auth);
    EXPECT_EQ(c.algorithm_enc, d.enc);
    EXPECT_EQ(c.algorithm_mac, d.mac);
    EXPECT_EQ(c.algorithm2, d.alg2);
    EXPECT_EQ(c.strength_bits, d.strength_bits);
    EXPECT_EQ(c.alg_bits, d.alg_bits);
  }
  // Guards the skip above: a row that wrongly gained a GOST key exchange would escape derivation
  // and lower this count.
  EXPECT_EQ(derived, 160);
}

TEST(CipherLookup, IndexesBytesAndNames) {
  struct ByIndex {
    unsigned index;
    const char *name;
  };
  // Indexes run from the highest identifier down, so 0 is the GOST suite 0xFF87 and 166, the last,
  // is NULL-MD5 with code 0x0001.
  for (const ByIndex &t : {ByIndex{0, "GOST2012-NULL-GOST12"}, ByIndex{1, "LEGACY-GOST2012-GOST8912-GOST8912"},
                           ByIndex{166, "NULL-MD5"}}) {
    ASSERT_NE(ssl3_get_cipher(t.index), nullptr) << t.index;
    EXPECT_STREQ(ssl3_get_cipher(t.index)->name, t.name) << t.index;
  }
  // The first index past the end, then the largest unsigned value: both must give null.
  EXPECT_EQ(ssl3_get_cipher(167), nullptr);
  EXPECT_EQ(ssl3_get_cipher(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(ssl3_num_ciphers(), 167);
  // Strictly descending over all neighbours, which also rules out two indexes giving the same
  // identifier.
  for (unsigned i = 1; i < 167; ++i) EXPECT_GT(ssl3_get_cipher(i - 1)->id, ssl3_get_cipher(i)->id) << i;

  const unsigned char unknown[][2] = {{0x00, 0x00}, {0x00, 0x03}, {0x13, 0x06}, {0xC0, 0xB6}, {0xFF, 0xFF}};
  for (const auto &u : unknown) EXPECT_EQ(ssl3_get_cipher_by_char(u), nullptr) << int(u[0]) << " " << int(u[1]);
  // The low bytes are those of NULL-MD5, 0x03000001, so only the leading byte can make this lookup
  // fail.
  EXPECT_EQ(ssl3_get_cipher_by_id(0x02000001u), nullptr) << "only version-3 identifiers";

  // The comparison is case-sensitive.
  EXPECT_EQ(ssl3_get_cipher_by_std_name("tls_rsa_with_aes_128_cbc_sha"), nullptr);
  EXPECT_EQ(ssl3_get_cipher_by_std_name("AES128-SHA"), nullptr) << "short names are not standard names";
  EXPECT_STREQ(KORVANE_cipher_name("TLS_RSA_WITH_AES_128_CBC_SHA"), "AES128-SHA");
  // Unlike the row lookup, which returns null, the name lookup answers an unknown or null name
  // with a printable text.
  EXPECT_STREQ(KORVANE_cipher_name("TLS_NO_SUCH_SUITE"), "(NONE)");
  EXPECT_STREQ(KORVANE_cipher_name(nullptr), "(NONE)");
}

TEST(CipherLookup, ThroughTheConnectionsMethod) {
  const unsigned char tls13[2] = {0x13, 0x01};
  const unsigned char reneg[2] = {0x00, 0xFF};
  qtest::Connection c(TLS_any_version_method());
  // The last argument chooses whether signalling suites are visible: 0 hides them, 1 returns them.
  // An ordinary suite is found with 0.
  const SSL_CIPHER *aes = ssl_get_cipher_by_char(c.operator->(), tls13, 0);
  ASSERT_NE(aes, nullptr);
  EXPECT_STREQ(aes->name, "TLS_AES_128_GCM_SHA256");
  EXPECT_EQ(ssl_get_cipher_by_char(c.operator->(), reneg, 0), nullptr) << "a signalling suite only with all";
  const SSL_CIPHER *scsv = ssl_get_cipher_by_char(c.operator->(), reneg, 1);
  ASSERT_NE(scsv, nullptr);
  EXPECT_STREQ(scsv->name, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV");
  EXPECT_EQ(SSL_CIPHER_find(c.ssl(), reneg), scsv);
  // The DTLS rows share the four slots.
  for (const SSL_METHOD *m : {TLS_any_version_method(), DTLS_any_version_method()}) {
    EXPECT_EQ(krvn_call(m->get_cipher_by_char, reneg), scsv);
    EXPECT_EQ(krvn_call(m->num_ciphers), 167);
    // Index 166 through the method reaches the same last row, NULL-MD5, as the direct call.
    EXPECT_EQ(krvn_call(m->get_cipher, 166u), ssl3_get_cipher_by_id(0x03000001u));
    EXPECT_EQ(m->put_cipher_by_char, &ssl3_put_cipher_by_char);
  }
}

TEST(CipherWire, WritesTwoBytesOrNothing) {
  const SSL_CIPHER *c = ssl3_get_cipher_by_id(0x0300C02Fu);
  ASSERT_NE(c, nullptr);
  // One byte short of what a suite needs, so the writer has to report failure.
  unsigned char one[1];
  WPACKET pkt;
  size_t len = 99;
  ASSERT_EQ(wpacket_init_static_len(&pkt, one, sizeof one, 0), 1);
  EXPECT_EQ(ssl3_put_cipher_by_char(c, &pkt, &len), 0) << "no room for two bytes";
  wpacket_cleanup(&pkt);

  // A suite of another protocol family writes nothing and succeeds.
  SSL_CIPHER other = *c;
  other.id = 0x02010080u;
  unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  ASSERT_EQ(wpacket_init_static_len(&pkt, out, sizeof out, 0), 1);
  EXPECT_EQ(ssl3_put_cipher_by_char(&other, &pkt, &len), 1);
  EXPECT_EQ(len, 0u);
  // Asks the packet itself as well, so a length of 0 can't hide bytes that were written.
  size_t written = 99;
  EXPECT_EQ(wpacket_get_total_written(&pkt, &written), 1);
  EXPECT_EQ(written, 0u);
  wpacket_cleanup(&pkt);
}

// Out of order as a table would be before the sort.
void scramble(SSL_CIPHER *rows, int n) {
  // Reverses the rows in place: with five, 0 swaps with 4, 1 with 3, and the middle one stays. An
  // ascending table of two or more distinct identifiers is then out of order.
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    SSL_CIPHER row = rows[i];
    rows[i] = rows[j];
    rows[j] = row;
  }
}

TEST(CipherTable, InitialisationSortsEachTable) {
  qtest::FreshOpener opener;
  krvn_cipher_tables &t = KRVN_G(krvn_ssl_cipher_tables);
  scramble(t.tls13, KRVN_TLS13_CIPHER_COUNT);
  scramble(t.main, KRVN_SSL3_CIPHER_COUNT);
  scramble(t.scsv, KRVN_SCSV_CIPHER_COUNT);
  // Must follow the scrambling, since this call is what has to restore the order.
  ASSERT_EQ(KORVANE_init_ssl(KORVANE_INIT_NO_LOAD_CONFIG, nullptr), 1);
  auto ascending = [](const SSL_CIPHER *b, const SSL_CIPHER *e) {
    return std::is_sorted(b, e, [](const SSL_CIPHER &x, const SSL_CIPHER &y) { return x.id < y.id; });
  };
  EXPECT_TRUE(ascending(std::begin(t.tls13), std::end(t.tls13)));
  EXPECT_TRUE(ascending(std::begin(t.main), std::end(t.main)));
  EXPECT_TRUE(ascending(std::begin(t.scsv), std::end(t.scsv)));
  // Checks that a row can still be found by its wire bytes once its table has been reordered and
  // sorted.
  const unsigned char fallback[2] = {0x56, 0x00};
  ASSERT_NE(ssl3_get_cipher_by_char(fallback), nullptr);
  EXPECT_STREQ(ssl3_get_cipher_by_char(fallback)->name, "TLS_FALLBACK_SCSV");
}

}  // namespace
