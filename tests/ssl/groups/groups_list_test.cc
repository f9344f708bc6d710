// The group list a context gathers from its providers, the default list,
// group lists set from text and from object numbers, the shared-group
// choice of a server, Suite B and the version checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/params.h"
#include "include/korvane/provider.h"
#include "include/korvane/sslerr.h"
#include "ssl/t1_groups.h"
#include "tests/ssl/ssl_fixture.h"
#include "tests/ssl/tls_group_offer.h"

using qtest::take_reason;

namespace {

using qtest::owners::CtxPtr;
using qtest::owners::SslPtr;

// Copies the entries, so the result outlives the list it came from. A null list with length 0
// gives an empty vector, which the failure rows below rely on.
std::vector<uint16_t> as_vector(const uint16_t *list, size_t len) { return {list, list + len}; }

TEST(GroupList, DefaultProviderOffersItsCapabilitySetsAndTheDefaultListFollows) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  // The length counts records, not code points: one group may have several names, each with its
  // own record, so the figure is far above the number of different groups.
  EXPECT_EQ(ctx->group_list_len, 53u);
  // The order matters as well as the content, because a server that prefers its own groups walks
  // this list from the front; SharedGroup below depends on 29 coming before 30.
  EXPECT_EQ(as_vector(ctx->supported_groups_default, ctx->supported_groups_default_len),
            (std::vector<uint16_t>{29, 23, 30, 25, 24, 256, 257, 258, 259, 260}));
  // The first record of a code point is the one looked up; aliases follow.
  EXPECT_STREQ(tls1_group_id2name(ctx.get(), 23), "secp256r1");
  const TLS_GROUP_INFO *x448 = tls1_group_id_lookup(ctx.get(), 30);
  ASSERT_NE(x448, nullptr);
  EXPECT_STREQ(x448->algorithm, "X448");
  EXPECT_EQ(x448->secbits, 224u);
  // Code point 34 has an object number (FromNids maps 1148 to it), yet the lookup finds nothing:
  // it searches the records gathered into the context, not the fixed number table.
  EXPECT_EQ(tls1_group_id_lookup(ctx.get(), 34), nullptr);
}

TEST(GroupList, NoMatchingKeyManagerLeavesTheListEmpty) {
  SSL_CTX *ctx = qtest::new_test_ctx(TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  // The property query has to be in place before the groups are loaded, as it is what makes the
  // search for each group's key manager come up empty.
  ctx->propq = KRVN_strdup("provider=nowhere");
  // Having no usable group is not a failure of the load; the list just stays empty and no default
  // list is made.
  EXPECT_EQ(ssl_load_groups(ctx), 1);
  EXPECT_EQ(ctx->group_list_len, 0u);
  EXPECT_EQ(ctx->supported_groups_default, nullptr);
  SSL_CTX_free(ctx);
}

// A provider of our own whose "TLS-GROUP" capability reports the sets the
// test puts in `offered`, and no algorithms.
namespace own_provider {
// The provider has no context of its own, so its callback reads this global. A test must fill it
// before it creates the SSL_CTX, since the sets are gathered during that call.
std::vector<std::vector<KRVN_PARAM>> offered;
// An unknown capability is answered with 1 and no callback, meaning nothing to report. When the
// callback refuses a set the walk stops and the 0 is passed up, which is how a malformed set can
// fail the context.
int capabilities(void *, const char *capability, KRVN_CALLBACK *cb, void *arg) {
  if (strcmp(capability, "TLS-GROUP") != 0) return 1;
  for (const auto &set : offered)
    if (!cb(set.data(), arg)) return 0;
  return 1;
}
// The entry with function number 0 ends the table.
const KRVN_DISPATCH kDispatch[] = {
    {KRVN_FUNC_PROVIDER_GET_CAPABILITIES, reinterpret_cast<void (*)(void)>(capabilities)}, {0, nullptr}};
int init(const KRVN_CORE_HANDLE *, const KRVN_DISPATCH *, const KRVN_DISPATCH **out, void **provctx) {
  *out = kDispatch;
  *provctx = nullptr;
  return 1;
}
}  // namespace own_provider

// A well-formed group whose key type the offering provider does not serve
// is left out; a malformed set fails the context.
TEST(GroupList, ProviderSetsAreCheckedAndKeptOnlyWithTheirOwnKeys) {
  // The code point and curve are those of P-256, which is also offered by the default provider;
  // only the name "own-p256" tells this record from the others.
  qtest::TlsGroupOffer offer{"own-p256", "prime256v1", "EC", 23};
  // Without the maximum DTLS version the set is incomplete, so set(false) yields the malformed
  // variant. The lambda changes the shared offer, which has to outlive the sets built from it.
  auto set = [&](bool whole) {
    offer.max_dtls_given = whole;
    return offer.params();
  };
  // A library context of its own keeps the test provider away from the other tests.
  KRVN_LIB_CTX *libctx = KRVN_LIB_CTX_new();
  ASSERT_NE(libctx, nullptr);
  ASSERT_EQ(KRVN_PROVIDER_add_builtin(libctx, "own", own_provider::init), 1);
  KRVN_PROVIDER *own = KRVN_PROVIDER_load(libctx, "own");
  // The default provider brings the 53 usual groups and the EC keys behind them. An EC key manager
  // therefore exists, and own-p256 can be left out only because it belongs to another provider.
  KRVN_PROVIDER *deflt = KRVN_PROVIDER_load(libctx, "default");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(deflt, nullptr);

  own_provider::offered = {set(true)};
  SSL_CTX *ctx = SSL_CTX_new_ex(libctx, nullptr, TLS_any_version_method());
  ASSERT_NE(ctx, nullptr);
  // The count is the same as with the default provider alone, so the extra set was dropped without
  // displacing anything.
  EXPECT_EQ(ctx->group_list_len, 53u);
  for (size_t i = 0; i < ctx->group_list_len; ++i) EXPECT_STRNE(ctx->group_list[i].tlsname, "own-p256");
  EXPECT_EQ(ERR_peek_error(), 0u);
  SSL_CTX_free(ctx);

  own_provider::offered = {set(false)};
  EXPECT_EQ(SSL_CTX_new_ex(libctx, nullptr, TLS_any_version_method()), nullptr);
  bool invalid_argument = false;
  // The whole queue is drained because the wanted error need not be the first. The constant passes
  // through ERR_GET_REASON too, so that both sides are compared in the same form.
  for (unsigned long e; (e = ERR_get_error()) != 0;)
    invalid_argument |= ERR_GET_LIB(e) == ERR_LIB_SSL && ERR_GET_REASON(e) == ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT);
  EXPECT_TRUE(invalid_argument);
  // The sets are global and would otherwise still be offered in a later test.
  own_provider::offered.clear();
  KRVN_PROVIDER_unload(own);
  KRVN_PROVIDER_unload(deflt);
  KRVN_LIB_CTX_free(libctx);
}

TEST(GroupIds, NidTableBothWays) {
  EXPECT_EQ(tls1_nid2group_id(415), 23);    // prime256v1
  EXPECT_EQ(tls1_nid2group_id(1286), 32);   // brainpoolP384r1tls13
  EXPECT_EQ(tls1_nid2group_id(1149), 40);   // the last GOST set
  EXPECT_EQ(tls1_nid2group_id(6), 0);       // rsaEncryption names no group
  EXPECT_EQ(tls1_group_id2nid(256, 0), 1126);
  EXPECT_EQ(tls1_group_id2nid(0x1234, 0), 0);
  // With the last argument set, an unknown code point comes back with a marker bit instead of as
  // 0: 0x1000000 + 0x1234 = 0x1001234, from which the caller can still read the code point.
  EXPECT_EQ(tls1_group_id2nid(0x1234, 1), 0x1001234);
}

// For a text that is refused, the expected groups are empty because the caller's null list must
// stay untouched.
struct TextCase {
  const char *text;
  bool ok;
  std::vector<uint16_t> groups;
};

TEST(GroupList, FromText) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  // The question mark excuses an unknown name, as "?foo:x448" shows, but not one of 64 characters:
  // that fails the whole text even though x448 after it is valid.
  const std::string long_name(64, 'a');
  const std::string long_optional = "?" + long_name + ":x448";
  // Repeats are dropped rather than refused: three names of code point 23 leave one entry. Blanks
  // around a name are ignored, an empty item between two colons is an error, and "p-256" fails
  // where "P-256" is accepted.
  const TextCase cases[] = {
      {"X25519:P-256", true, {29, 23}},
      {"x25519", true, {29}},
      {"X25519", true, {29}},
      {"p-256", false, {}},
      {"?foo:x448", true, {30}},
      {"foo:x448", false, {}},
      {"x25519:x25519", true, {29}},
      {"secp256r1:prime256v1:P-256", true, {23}},
      {" ffdhe2048 : x448 ", true, {256, 30}},
      {"x25519::x448", false, {}},
      {long_optional.c_str(), false, {}},
  };
  for (const TextCase &tc : cases) {
    SCOPED_TRACE(tc.text);
    uint16_t *list = nullptr;
    size_t len = 0;
    EXPECT_EQ(tls1_set_groups_list(ctx.get(), &list, &len, tc.text), tc.ok ? 1 : 0);
    EXPECT_EQ(as_vector(list, len), tc.groups);
    KRVN_free(list);
    // The refused texts may leave errors, which must not reach the next row.
    ERR_clear_error();
  }
}

TEST(GroupList, FromTextNothingValidIsReportedWithTheText) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  uint16_t *list = nullptr;
  size_t len = 0;
  // Each name alone would be skipped in silence; the call fails because nothing is left at the
  // end.
  EXPECT_EQ(tls1_set_groups_list(ctx.get(), &list, &len, "?foo:?bar"), 0);
  const char *data = nullptr;
  int flags = 0;
  // The text returned in data belongs to the error queue, so it is compared before the queue is
  // cleared.
  unsigned long e = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_STREQ(data, "No valid groups in '?foo:?bar'");
  ERR_clear_error();
  EXPECT_EQ(list, nullptr);
  // A null target only checks.
  EXPECT_EQ(tls1_set_groups_list(ctx.get(), nullptr, nullptr, "x448"), 1);
}

TEST(GroupList, FromNids) {
  struct NidCase {
    std::vector<int> nids;
    bool ok;
    std::vector<uint16_t> groups;
  };
  // Unlike the text form, a repeated group is refused here: 1034, 415, 1034 would be 29, 23, 29,
  // and the third entry fails the call.
  const NidCase cases[] = {
      {{1126}, true, {256}},             // ffdhe2048
      {{1286, 1034}, true, {32, 29}},    // brainpoolP384r1tls13 (low byte 32), X25519
      {{1287, 1148}, true, {33, 34}},    // brainpoolP512r1tls13, a GOST set
      {{1034, 415, 1034}, false, {7}},   // a duplicate leaves the old list
      {{1034, 6}, false, {7}},           // no group
  };
  for (const NidCase &tc : cases) {
    // The old list comes from the library's allocator because a successful call puts another in
    // its place. Its single entry 7 shows whether a failed call left it alone.
    auto *list = static_cast<uint16_t *>(KRVN_malloc(sizeof(uint16_t)));
    ASSERT_NE(list, nullptr);
    list[0] = 7;
    size_t len = 1;
    EXPECT_EQ(tls1_set_groups(&list, &len, tc.nids.data(), tc.nids.size()), tc.ok ? 1 : 0);
    EXPECT_EQ(as_vector(list, len), tc.groups);
    // A repeated or unknown number fails without an error record, whereas the empty list below
    // reports a bad length.
    EXPECT_EQ(ERR_peek_error(), 0u);
    KRVN_free(list);
  }
  uint16_t *list = nullptr;
  size_t len = 0;
  EXPECT_EQ(tls1_set_groups(&list, &len, nullptr, 0), 0);
  EXPECT_EQ(take_reason(), SSL_R_BAD_LENGTH);
}

// A server connection whose peer sent the given groups.
struct Server {
  // The context is declared before the connection, so it is created first and released last. If it
  // cannot be made, ssl stays null, and a test needs to check only that.
  CtxPtr ctx{SSL_CTX_new(TLS_any_version_method())};
  SslPtr ssl{ctx != nullptr ? SSL_new(ctx.get()) : nullptr};
  SSL_CONNECTION *s() const { return qtest::conn(ssl.get()); }
  void peer_sends(std::vector<uint16_t> groups) {
    KRVN_free(s()->ext.peer_supportedgroups);
    // The copy is measured in bytes, two for each code point, while the stored length counts
    // entries.
    s()->ext.peer_supportedgroups = static_cast<uint16_t *>(KRVN_memdup(groups.data(), groups.size() * 2));
    s()->ext.peer_supportedgroups_len = groups.size();
  }
};

TEST(SharedGroup, PeerLeadsUnlessTheServerPrefersItsOwn) {
  Server srv;
  ASSERT_NE(srv.ssl, nullptr);
  SSL_CONNECTION *s = srv.s();
  s->server = 1;
  s->version = TLS1_3_VERSION;
  // The connection uses the default list, which holds 24, 30 and 29 but not 0x1234, so three
  // groups are shared.
  srv.peer_sends({24, 30, 29, 0x1234});
  EXPECT_EQ(tls1_shared_group(s, 0), 24);
  EXPECT_EQ(tls1_shared_group(s, 1), 30);
  // Index -1 asks for the number of shared groups, and an index past the last one gives 0.
  EXPECT_EQ(tls1_shared_group(s, -1), 3);
  EXPECT_EQ(tls1_shared_group(s, 3), 0);
  s->options |= SSL_OP_CIPHER_SERVER_PREFERENCE;
  // Now the own list leads: 29 is shared, 23 was not sent by the peer, 30 is shared. Indexes 0 and
  // 1 therefore give 29 and 30.
  EXPECT_EQ(tls1_shared_group(s, 0), 29);
  EXPECT_EQ(tls1_shared_group(s, 1), 30);
  // A TLS 1.3-only group is no choice for TLS 1.2; nor is anything for a client.
  srv.peer_sends({256, 23});
  s->version = TLS1_2_VERSION;
  EXPECT_EQ(tls1_shared_group(s, 0), 23);
  // Outside Suite B one shared group, here 23, is enough for an ECDHE suite.
  EXPECT_EQ(tls1_check_ec_tmp_key(s, 0x0300C02F), 1);
  s->server = 0;
  EXPECT_EQ(tls1_shared_group(s, 0), 0);
}

TEST(CheckGroup, OwnListPeerListAndRole) {
  Server srv;
  ASSERT_NE(srv.ssl, nullptr);
  SSL_CONNECTION *s = srv.s();
  int own[] = {1034, 415};  // X25519, prime256v1
  ASSERT_EQ(tls1_set_groups(&s->ext.supportedgroups, &s->ext.supportedgroups_len, own, 2), 1);
  // A row sets the role, the peer's list, the group asked for and whether the own list counts.
  // Group 0 is refused even when neither list stands in its way.
  struct Case {
    int server;
    std::vector<uint16_t> peer;
    uint16_t group;
    int check_own;
    int ok;
  } const cases[] = {
      {1, {}, 24, 0, 1},        // the peer sent no list: anything known
      {1, {}, 24, 1, 0},        // not among the own groups
      {1, {29, 23}, 23, 1, 1},
      {1, {29}, 23, 0, 0},      // not among the peer's
      {0, {29}, 23, 1, 1},      // a client does not ask the peer's list
      {1, {0x1234}, 0x1234, 0, 0},  // no such group
      {1, {}, 0, 0, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "server " << k.server << " group " << k.group);
    s->server = k.server;
    srv.peer_sends(k.peer);
    EXPECT_EQ(tls1_check_group_id(s, k.group, k.check_own), k.ok);
  }
}

TEST(SuiteB, OwnGroupsFormatsAndSuiteDemands) {
  Server srv;
  ASSERT_NE(srv.ssl, nullptr);
  SSL_CONNECTION *s = srv.s();
  const uint16_t *groups = nullptr;
  size_t ngroups = 0;
  const unsigned char *formats = nullptr;
  size_t nformats = 0;
  tls1_get_formatlist(s, &formats, &nformats);
  // The three point formats are uncompressed, compressed prime and compressed characteristic-two.
  // Suite B uses prime curves only, so the last one disappears below.
  EXPECT_EQ(std::vector<unsigned char>(formats, formats + nformats), (std::vector<unsigned char>{0, 1, 2}));
  s->cert->cert_flags |= SSL_CERT_FLAG_SUITEB_192_LOS;
  tls1_get_supported_groups(s, &groups, &ngroups);
  EXPECT_EQ(as_vector(groups, ngroups), std::vector<uint16_t>{24});
  tls1_get_formatlist(s, &formats, &nformats);
  EXPECT_EQ(std::vector<unsigned char>(formats, formats + nformats), (std::vector<unsigned char>{0, 1}));

  s->server = 1;
  s->version = TLS1_2_VERSION;
  srv.peer_sends({23, 24});
  // The suite has to be set before index -2 is asked for, because that index picks the group by
  // the suite: C02C demands P-384, so 24 wins although the peer names 23 first.
  s->s3.tmp.new_cipher = SSL_CIPHER_find(srv.ssl.get(), reinterpret_cast<const unsigned char *>("\xC0\x2C"));
  ASSERT_NE(s->s3.tmp.new_cipher, nullptr);
  EXPECT_EQ(tls1_shared_group(s, -2), 24);
  EXPECT_EQ(tls1_check_group_id(s, 24, 1), 1);
  // Group 23 is in the peer's list and the own list is not consulted, so it is the Suite B demand
  // of the pending suite that refuses it.
  EXPECT_EQ(tls1_check_group_id(s, 23, 0), 0);
  EXPECT_EQ(tls1_check_ec_tmp_key(s, 0x0300C02C), 1);
  EXPECT_EQ(tls1_check_ec_tmp_key(s, 0x0300C02B), 0);  // P-256 is not among the 192-bit mode's groups
  // C030 signs with RSA and is no Suite B suite, so no group makes it acceptable.
  EXPECT_EQ(tls1_check_ec_tmp_key(s, 0x0300C030), 0);
}

TEST(ValidGroup, VersionBoundsAndKinds) {
  CtxPtr ctx(SSL_CTX_new(TLS_any_version_method()));
  ASSERT_NE(ctx, nullptr);
  SslPtr tls(SSL_new(ctx.get())), dtls(SSL_new(ctx.get()));
  SSL_CONNECTION *t = qtest::conn(tls.get()), *d = qtest::conn(dtls.get());
  ASSERT_NE(t, nullptr);
  ASSERT_NE(d, nullptr);
  // Only the method tells DTLS apart here; the connection goes back before it is freed.
  const SSL_METHOD *own = d->ssl.method;
  d->ssl.method = DTLS_any_version_method();
  int ok13 = -1;
  // The group is valid if its own version range meets the one given. The last argument, which may
  // be null, reports whether it can also be used in TLS 1.3.
  EXPECT_EQ(tls_valid_group(t, 256, TLS1_VERSION, TLS1_3_VERSION, 0, &ok13), 1);
  EXPECT_EQ(ok13, 1);
  // Group 256 begins at TLS 1.3, so a range that ends at TLS 1.2 never meets it.
  EXPECT_EQ(tls_valid_group(t, 256, TLS1_VERSION, TLS1_2_VERSION, 0, &ok13), 0);
  EXPECT_EQ(tls_valid_group(t, 256, TLS1_VERSION, TLS1_3_VERSION, 1, &ok13), 0);  // not an EC kind
  EXPECT_EQ(tls_valid_group(t, 26, TLS1_VERSION, TLS1_3_VERSION, 1, &ok13), 1);
  EXPECT_EQ(ok13, 0);  // brainpoolP256r1 ends at TLS 1.2
  EXPECT_EQ(tls_valid_group(t, 26, TLS1_3_VERSION, TLS1_3_VERSION, 0, nullptr), 0);
  EXPECT_EQ(tls_valid_group(t, 0x1234, TLS1_VERSION, TLS1_3_VERSION, 0, nullptr), 0);
  for (uint16_t id : {31, 32, 33, 256, 260}) EXPECT_EQ(tls_valid_group(d, id, DTLS1_VERSION, DTLS1_2_VERSION, 0, &ok13), 0) << id;
  EXPECT_EQ(tls_valid_group(d, 26, DTLS1_VERSION, DTLS1_2_VERSION, 0, &ok13), 1);
  EXPECT_EQ(tls_valid_group(d, 29, DTLS1_2_VERSION, DTLS1_2_VERSION, 0, &ok13), 1);
  d->ssl.method = own;
}

TEST(GroupAllowed, SecurityCheckSeesBitsNidAndCode) {
  Server srv;
  ASSERT_NE(srv.ssl, nullptr);
  struct Seen {
    int op = 0, bits = 0, nid = 0;
    unsigned char code[2] = {0, 0};
  };
  // The callback is a plain function pointer and its lambda cannot capture, so what it sees goes
  // into a static.
  static Seen seen;
  srv.s()->cert->sec_cb = [](const SSL *, const SSL_CTX *, int op, int bits, int nid, void *other, void *) {
    seen.op = op;
    seen.bits = bits;
    seen.nid = nid;
    memcpy(seen.code, other, 2);
    // The limit of 192 bits lies between the two groups tried: 258 has 128 bits and is refused, 24
    // has 192 and passes.
    return bits >= 192 ? 1 : 0;
  };
  EXPECT_EQ(tls_group_allowed(srv.s(), 258, SSL_SECOP_CURVE_CHECK), 0);
  EXPECT_EQ(seen.op, SSL_SECOP_CURVE_CHECK);
  EXPECT_EQ(seen.bits, 128);
  EXPECT_EQ(seen.nid, 1128);
  // The callback gets the code point as two bytes, high byte first: 258 is 0x0102, hence 1 and 2.
  EXPECT_EQ(seen.code[0], 1);
  EXPECT_EQ(seen.code[1], 2);
  EXPECT_EQ(tls_group_allowed(srv.s(), 24, SSL_SECOP_CURVE_SHARED), 1);
  EXPECT_EQ(tls_group_allowed(srv.s(), 0x1234, SSL_SECOP_CURVE_SHARED), 0);
}

}  // namespace
