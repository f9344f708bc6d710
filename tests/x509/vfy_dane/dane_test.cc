// TLSA records against certtool-made chains: DANE-EE and DANE-TA
// matches, digest agility, trust-store certificates, a PKIX match given
// up for a DANE one, bare trust-anchor keys and raw public keys. The
// record data was computed with python3's hashlib (tlsa.txt).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "include/internal/dane.h"
#include "include/internal/x509_vfy.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509err.h"
#include "tests/support/kat_file.h"
#include "tests/x509/verify/chain/chain_fixture.h"

namespace {

// Runs TLSA records through X509_verify_cert and checks both the verdict and the match fields that
// verification writes back. A test fills a DaneState with records, makes a DaneRun for the trusted
// and the sent certificates, and calls verify, which attaches the state to the context by pointer
// before verifying. The state owns the records, their bytes and the matched certificate, so it is
// declared ahead of the context that points at it and is destroyed after it. Record data comes
// from tlsa.txt, which is read once and shared by the tests.
constexpr const char *kDir = "x509_vfy_names";
constexpr time_t kWhen = 1811808000;     // 2027-06-01
constexpr time_t kTooEarly = 1546300800;  // 2019-01-01, before every notBefore

// The values do double duty: each is the matching type put in a record and the column of its data
// in a tlsa.txt line. The two digest values also index the digest tables in DaneState.
enum Form { kFull = 0, kSha256 = 1, kSha512 = 2 };

std::vector<unsigned char> from_hex(const std::string &hex) {
  std::vector<unsigned char> out;
  // Takes two digits at a time, so "0aff" gives the bytes 0x0a and 0xff. The bound i + 1 keeps
  // substr on whole pairs, and an empty string gives an empty vector.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// "name selector = full sha256 sha512" lines.
const std::map<std::string, std::vector<std::string>> &tlsa_data() {
  // Filled on the first call and kept for the rest of the run. If the file cannot be opened the
  // map is empty, and tlsa() then reports the missing data.
  static const auto data = [] {
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(qtest::verify_vector("tlsa.txt", kDir));
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
      // A key is the trimmed text before the first '=', such as "peer spki", and its value is the
      // list of three hex strings. A repeated key keeps the later line.
      out[qtest::trim(line.substr(0, eq))] = qtest::split_names(line.substr(eq + 1));
    }
    return out;
  }();
  return data;
}

std::vector<unsigned char> tlsa(const std::string &name, uint8_t selector, Form form) {
  const auto &data = tlsa_data();
  // A selector other than the certificate one reads the " spki" line, so a test with an odd
  // selector has to ask for the data it wants by a known one.
  const auto it = data.find(name + (selector == kDaneSelectorCert ? " cert" : " spki"));
  if (it == data.end() || it->second.size() != 3) {
    // ADD_FAILURE is used because a function that returns a value cannot hold an ASSERT. The test
    // is marked failed and goes on with empty data.
    ADD_FAILURE() << "no TLSA data for " << name;
    return {};
  }
  return from_hex(it->second[form]);
}

// A DANE state as the TLS side would hand it over: SHA-256 as matching
// type 1, SHA-512 as type 2 and preferred, records in the order added.
struct DaneState {
  // Zeroed, so the entry for matching type 0, which stands for unhashed data, has no digest.
  dane_ctx_st table{};
  SSL_DANE dane{};
  // The stack in dane and the callers of add() hold bare pointers to these records. Each record
  // has its own allocation, so growth of this vector does not move it.
  std::vector<std::unique_ptr<danetls_record>> records;
  // Holds the bytes the records point into. When the outer vector grows, the inner vectors are
  // moved and keep their buffers, so earlier records stay valid.
  std::vector<std::vector<unsigned char>> data;

  DaneState() {
    table.mdevp[kSha256] = EVP_sha256();
    table.mdord[kSha256] = 1;
    table.mdevp[kSha512] = EVP_sha512();
    table.mdord[kSha512] = 2;
    dane.dctx = &table;
    dane.trecs = sk_danetls_record_new_null();
    dane.certs = sk_X509_new_null();
    // Depth 0 is the peer's own certificate, so "no match" needs a value outside the range of
    // depths.
    dane.mdpth = -1;
    dane.pdpth = -1;
  }
  ~DaneState() {
    // The matched certificate is a counted reference left by verification; with no match it is
    // null and X509_free does nothing. The record stack is freed without its elements, which
    // belong to the records vector, while the certificates in certs are freed along with their
    // stack.
    X509_free(dane.mcert);
    sk_danetls_record_free(dane.trecs);
    sk_X509_pop_free(dane.certs, X509_free);
  }
  // A copy would free the same stacks twice, and its dctx would still point at the other object's
  // table.
  DaneState(const DaneState &) = delete;
  DaneState &operator=(const DaneState &) = delete;

  danetls_record *add(uint8_t usage, uint8_t selector, uint8_t mtype, std::vector<unsigned char> bytes,
                      EVP_PKEY *spki = nullptr) {
    // The bytes must be stored before the record is built, because the record takes the address
    // and length of the stored copy.
    data.push_back(std::move(bytes));
    auto r = std::make_unique<danetls_record>();
    *r = danetls_record{usage, selector, mtype, data.back().data(), data.back().size(), spki};
    sk_danetls_record_push(dane.trecs, r.get());
    // One bit for each usage present: a record of usage 3 sets 0x8. Pushing a record without going
    // through add() would leave this mask out of step with the stack.
    dane.umask |= 1u << usage;
    records.push_back(std::move(r));
    return records.back().get();
  }
  danetls_record *add(uint8_t usage, const std::string &name, uint8_t selector, Form form) {
    // Form passes straight through as the matching type, so the record's type and the column its
    // data came from cannot disagree.
    return add(usage, selector, static_cast<uint8_t>(form), tlsa(name, selector, form));
  }
};

std::vector<unsigned char> flipped(std::vector<unsigned char> v) {
  // Changes one bit of the last byte, 0x3a to 0x3b, and keeps the length, so a mismatch comes from
  // the content and not from the size.
  if (!v.empty()) v.back() ^= 1;
  return v;
}

struct DaneRun {
  qtest::ChainSetup s;
  // None of the tests expects -2, so it cannot pass for a verdict of 1, 0 or -1.
  int result = -2;
  DaneRun(const std::string &trusted, const std::string &chain) : s(trusted, chain, kDir) { s.at(kWhen); }
  int verify(DaneState &d) {
    X509_STORE_CTX_set0_dane(s.ctx.get(), &d.dane);
    result = X509_verify_cert(s.ctx.get());
    return result;
  }
  int error() const { return X509_STORE_CTX_error_code(s.ctx.get()); }
  int depth() const { return X509_STORE_CTX_get_error_depth(s.ctx.get()); }
};

bool same_cert(const X509 *a, const std::string &name) {
  // The file is loaded afresh, so the comparison is by content and not by pointer. A null
  // certificate on either side counts as different.
  qtest::CertPtr want = qtest::load_chain_cert(name, kDir);
  return a != nullptr && want != nullptr && X509_compare_certs(a, want.get()) == 0;
}

TEST(DaneEe, SpkiDigestSettlesWithoutChainOrDates) {
  DaneState d;
  danetls_record *rec = d.add(kDaneUsageDaneEe, "peer", kDaneSelectorSpki, kSha256);
  DaneRun r("", "peer");
  // Has to follow the construction of DaneRun, which sets the time to kWhen. The store is empty as
  // well, so the record is the one thing that can make this succeed.
  r.s.at(kTooEarly);
  EXPECT_EQ(r.verify(d), 1);
  EXPECT_EQ(r.error(), X509_V_OK);
  EXPECT_EQ(d.dane.mdpth, 0);
  // mtlsa points at the caller's record itself, which shows which record matched.
  EXPECT_EQ(d.dane.mtlsa, rec);
  EXPECT_TRUE(same_cert(d.dane.mcert, "peer"));
}

TEST(DaneEe, OnlyThePreferredDigestIsCompared) {
  struct Case {
    const char *what;
    bool sha512_right, sha256_right;
    uint8_t sha256_ordinal;
    int result;
  };
  // In the first case the ordinals are 1 and 2, so the altered SHA-512 record decides and the
  // result is 0 although the SHA-256 record is right. In the third SHA-256 is raised to 2, level
  // with SHA-512, and the same pair of records gives 1.
  const Case cases[] = {
      {"SHA-512 wrong, SHA-256 right: SHA-256 not compared", false, true, 1, 0},
      {"SHA-512 right", true, false, 1, 1},
      {"equal ordinals: both compared", false, true, 2, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    DaneState d;
    d.table.mdord[kSha256] = c.sha256_ordinal;
    auto sha512 = tlsa("peer", kDaneSelectorSpki, kSha512);
    auto sha256 = tlsa("peer", kDaneSelectorSpki, kSha256);
    d.add(kDaneUsageDaneEe, kDaneSelectorSpki, kSha512, c.sha512_right ? sha512 : flipped(sha512));
    d.add(kDaneUsageDaneEe, kDaneSelectorSpki, kSha256, c.sha256_right ? sha256 : flipped(sha256));
    DaneRun r("", "peer");
    EXPECT_EQ(r.verify(d), c.result);
    if (c.result == 0) {
      EXPECT_EQ(r.error(), X509_V_ERR_DANE_NO_MATCH);
      EXPECT_EQ(r.depth(), 0);
      EXPECT_EQ(d.dane.mcert, nullptr);
    }
  }
}

TEST(DaneEe, FullCertificateAndNoMatch) {
  DaneState good;
  good.add(kDaneUsageDaneEe, "peer", kDaneSelectorCert, kFull);
  DaneRun ok("", "peer");
  EXPECT_EQ(ok.verify(good), 1);

  DaneState bad;
  bad.add(kDaneUsageDaneEe, kDaneSelectorCert, kFull, flipped(tlsa("peer", kDaneSelectorCert, kFull)));
  DaneRun no("", "peer");
  EXPECT_EQ(no.verify(bad), 0);
  EXPECT_EQ(no.error(), X509_V_ERR_DANE_NO_MATCH);
  EXPECT_EQ(no.depth(), 0);
}

TEST(DaneEe, NameChecksUnlessTheStateSkipsThem) {
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "name checks skipped" : "name checks");
    DaneState d;
    d.add(kDaneUsageDaneEe, "peer", kDaneSelectorSpki, kSha256);
    if (skip) d.dane.flags = kDaneFlagNoDaneEeNameChecks;
    DaneRun r("", "peer");
    // The record matches in both rounds and the peer does not bear this name, so the name check
    // alone decides the result.
    ASSERT_EQ(X509_VERIFY_PARAM_set1_host(r.s.param(), "other.example.net", 0), 1);
    EXPECT_EQ(r.verify(d), skip ? 1 : 0);
    EXPECT_EQ(r.error(), skip ? X509_V_OK : X509_V_ERR_HOSTNAME_MISMATCH);
  }
}

TEST(DaneTa, IssuerDigestAndCertificateFromRecords) {
  DaneState d;
  d.add(kDaneUsageDaneTa, "plain_ca", kDaneSelectorCert, kSha256);
  DaneRun r("", "peer plain_ca");
  EXPECT_EQ(r.verify(d), 1);
  EXPECT_EQ(r.error(), X509_V_OK);
  EXPECT_EQ(d.dane.mdpth, 1);
  EXPECT_TRUE(same_cert(d.dane.mcert, "plain_ca"));

  // The peer sent no intermediates; the record carries the anchor whole.
  DaneState carried;
  carried.add(kDaneUsageDaneTa, "plain_ca", kDaneSelectorCert, kFull);
  // release() hands the reference to the stack, and ~DaneState frees it there.
  sk_X509_push(carried.dane.certs, qtest::load_chain_cert("plain_ca", kDir).release());
  DaneRun alone("", "peer");
  EXPECT_EQ(alone.verify(carried), 1);
  EXPECT_EQ(carried.dane.mdpth, 1);
}

TEST(DaneTa, TrustStoreCertificateNeverMatches) {
  // A PKIX usage lets the store be searched; its copy of the root is
  // already trusted and no DANE-TA record can match it.
  auto records = [](DaneState &d) {
    d.add(kDaneUsageDaneTa, "nc_root", kDaneSelectorCert, kSha256);
    // Altered so that it cannot match; it is here for its usage bit alone.
    d.add(kDaneUsagePkixEe, kDaneSelectorSpki, kSha256, flipped(tlsa("peer", kDaneSelectorSpki, kSha256)));
  };
  DaneState in_store;
  records(in_store);
  DaneRun r("nc_root", "peer plain_ca");
  EXPECT_EQ(r.verify(in_store), 0);
  EXPECT_EQ(r.error(), X509_V_ERR_DANE_NO_MATCH);
  EXPECT_EQ(r.depth(), 2);
  EXPECT_EQ(in_store.dane.mdpth, -1);
  // The peer is at depth 0, plain_ca at 1 and nc_root at 2. The PKIX depth is set although no
  // record matched, so it cannot be read as a match.
  EXPECT_EQ(in_store.dane.pdpth, 2);

  DaneState sent;
  records(sent);
  // The same root now arrives with the peer's chain and the store is empty, and the same record
  // matches it at depth 2.
  DaneRun peer_sent("", "peer plain_ca nc_root");
  EXPECT_EQ(peer_sent.verify(sent), 1);
  EXPECT_EQ(sent.dane.mdpth, 2);
}

TEST(DaneTa, DaneMatchReplacesEarlierPkixMatch) {
  // The PKIX-TA record matches the CA at depth 2 first; above it only
  // DANE usages remain, and the root's record takes over. The CA's
  // reference is given back (a leak would fail the sanitized run).
  DaneState d;
  danetls_record *dane_ta = d.add(kDaneUsageDaneTa, "nc_root", kDaneSelectorCert, kSha256);
  d.add(kDaneUsagePkixTa, "plain_ca", kDaneSelectorCert, kSha512);
  DaneRun r("", "deep_leaf deep_ca plain_ca nc_root");
  EXPECT_EQ(r.verify(d), 1);
  // Depths run deep_leaf 0, deep_ca 1, plain_ca 2, nc_root 3, so 3 shows that the match moved up
  // from the CA at 2.
  EXPECT_EQ(d.dane.mdpth, 3);
  EXPECT_EQ(d.dane.mtlsa, dane_ta);
  EXPECT_TRUE(same_cert(d.dane.mcert, "nc_root"));
}

TEST(DaneTa, PkixMatchAloneNeedsTheStore) {
  DaneState d;
  d.add(kDaneUsagePkixTa, "nc_root", kDaneSelectorCert, kSha256);
  DaneRun r("nc_root", "peer plain_ca");
  EXPECT_EQ(r.verify(d), 1);
  EXPECT_EQ(d.dane.mdpth, 2);
  EXPECT_EQ(d.dane.pdpth, 2);

  DaneState other;
  // deep_ca is not in this chain. The path to the trusted root is the same as above, so the lack
  // of a matching record is what turns the result to 0.
  other.add(kDaneUsagePkixTa, "deep_ca", kDaneSelectorCert, kSha256);
  DaneRun none("nc_root", "peer plain_ca");
  EXPECT_EQ(none.verify(other), 0);
  EXPECT_EQ(none.error(), X509_V_ERR_DANE_NO_MATCH);
}

TEST(DaneTa, RetriedChainForgetsMatchesItCutOff) {
  // Untrusted first, the chain ends at another root, which a PKIX-TA
  // record names; the retry cuts it off and reaches the store's root
  // instead, which only a record for that root may accept.
  struct Case {
    const char *anchor;
    int result;
  };
  for (const Case &c : {Case{"other_root", 0}, Case{"nc_root", 1}}) {
    SCOPED_TRACE(c.anchor);
    DaneState d;
    d.add(kDaneUsagePkixTa, c.anchor, kDaneSelectorCert, kSha256);
    DaneRun r("plain_ca nc_root", "peer cross_ca other_root");
    // With trusted certificates preferred, the chain would go by plain_ca at once and there would
    // be no retry to test.
    X509_VERIFY_PARAM_clear_flags(r.s.param(), X509_V_FLAG_TRUSTED_FIRST);
    EXPECT_EQ(r.verify(d), c.result);
    if (c.result == 0) {
      EXPECT_EQ(r.error(), X509_V_ERR_DANE_NO_MATCH);
      EXPECT_EQ(d.dane.mdpth, -1);
      EXPECT_EQ(d.dane.mcert, nullptr);
    } else {
      // Both roots sit at depth 2 in their chains, so the depth alone cannot tell them apart and
      // the certificate is compared too.
      EXPECT_EQ(d.dane.mdpth, 2);
      EXPECT_TRUE(same_cert(d.dane.mcert, "nc_root"));
    }
  }
}

TEST(DaneTa, RecordMatchFailureEndsChainBuilding) {
  // Selector 2 names no part of a certificate: matching the issuer just
  // placed fails, and chain building stops there with an internal error
  // rather than going on to report a missing issuer.
  DaneState d;
  d.add(kDaneUsageDaneTa, 2, kFull, tlsa("plain_ca", kDaneSelectorCert, kFull));
  DaneRun r("", "peer plain_ca");
  // ERR_peek_error returns the oldest entry, so one left by earlier code would hide the selector
  // error.
  ERR_clear_error();
  // -1 marks an internal failure, as against 0 for a chain that was refused.
  EXPECT_EQ(r.verify(d), -1);
  EXPECT_EQ(r.error(), X509_V_ERR_UNSPECIFIED);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), X509_R_BAD_SELECTOR);
  EXPECT_EQ(sk_X509_num(r.s.ctx->chain), 2);
  EXPECT_EQ(d.dane.mdpth, -1);
}

TEST(DaneTa, BareAnchorKeySignsTheTopCertificate) {
  // The root's key signed the top certificate; another CA's key did not.
  for (const std::string anchor : {"nc_root", "deep_ca"}) {
    SCOPED_TRACE(anchor);
    const bool signer = anchor == "nc_root";
    qtest::CertPtr key_cert = qtest::load_chain_cert(anchor, kDir);
    ASSERT_NE(key_cert, nullptr);
    DaneState d;
    // The public key is borrowed from key_cert and DaneState does not free it, so key_cert has to
    // live until verification is done.
    d.add(kDaneUsageDaneTa, kDaneSelectorSpki, kFull, tlsa(anchor, kDaneSelectorSpki, kFull),
          X509_get0_public_key(key_cert.get()));
    DaneRun r("", "peer plain_ca");
    EXPECT_EQ(r.verify(d), signer ? 1 : 0);
    EXPECT_EQ(r.error(), signer ? X509_V_OK : X509_V_ERR_DANE_NO_MATCH);
    // The match is recorded at depth 1, that of plain_ca, the certificate the key signed. The
    // anchor is a key without a certificate, so mcert stays null.
    EXPECT_EQ(d.dane.mdpth, signer ? 1 : -1);
    EXPECT_EQ(d.dane.mcert, nullptr);
    EXPECT_EQ(r.s.ctx->bare_ta_signed, signer ? 1 : 0);
  }
}

TEST(DaneRpk, RawKeyAgainstDaneEeSpki) {
  qtest::CertPtr peer = qtest::load_chain_cert("peer", kDir);
  ASSERT_NE(peer, nullptr);
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "matching record" : "no matching record");
    DaneState d;
    auto data = tlsa("peer", kDaneSelectorSpki, kSha512);
    d.add(kDaneUsageDaneEe, kDaneSelectorSpki, kSha512, right ? data : flipped(data));
    qtest::CtxPtr ctx(X509_STORE_CTX_new());
    // There is neither a store nor a certificate here: the key is all there is to check, and a
    // match is recorded at depth 0.
    ASSERT_EQ(X509_STORE_CTX_init_rpk(ctx.get(), nullptr, X509_get0_public_key(peer.get())), 1);
    X509_STORE_CTX_set0_dane(ctx.get(), &d.dane);
    EXPECT_EQ(X509_verify_cert(ctx.get()), right ? 1 : 0);
    EXPECT_EQ(X509_STORE_CTX_error_code(ctx.get()), right ? X509_V_OK : X509_V_ERR_DANE_NO_MATCH);
    EXPECT_EQ(d.dane.mdpth, right ? 0 : -1);
  }
}

}  // namespace
