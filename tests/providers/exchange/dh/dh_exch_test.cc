// The DH key exchange: the secret with and without its leading zeros, a
// round trip of generated keys, the peer's group, the X9.42 derivation
// against independently computed answers, and the context's settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/dh.h"
#include "include/internal/ffc.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/cryptoerr.h"
#include "include/korvane/dh.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/implementations/exchange/exchanges.h"
#include "tests/support/bn_hex.h"
#include "tests/support/core_table.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Pkey = qtest::Pkey;
using qtest::PkeyCtx;

// Skips the blocks that carry a KDF field, since those name a group too but are derivation answers
// and not key pairs. The first plain block of the group wins, and a group without one throws, so
// callers need not test the result.
const qtest::KatCase &group_case(const std::string &group) {
  // Parsed on the first call and kept until the program ends, which is why callers may hold on to
  // the returned reference.
  static const std::vector<qtest::KatCase> cases =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/dh_pkey_method/derive.txt");
  for (const qtest::KatCase &c : cases)
    if (c["Group"] == group && !c.has("KDF")) return c;
  throw qtest::KatError("no key pair for " + group);
}

int group_uid(const std::string &name) {
  return krvn_ffc_named_group_get_uid(krvn_ffc_name_to_dh_named_group(name.c_str()));
}

// A key over the named group; an empty private value makes a public key.
DH *group_dh(const std::string &group, const std::string &x, const std::string &y) {
  // The set0 call below takes over both numbers, so nothing here frees them. The caller owns the
  // returned key and has to free it or hand it to wrap().
  DH *dh = DH_new_by_nid(group_uid(group));
  EXPECT_NE(dh, nullptr) << group;
  EXPECT_EQ(DH_set0_key_pair(dh, qtest::bn(y), x.empty() ? nullptr : qtest::bn(x)), 1);
  return dh;
}

// Uses up the caller's reference: set1 gives the EVP_PKEY a reference of its own and DH_free drops
// the one passed in. After the call the key lives as long as the returned owner does.
Pkey wrap(DH *dh) {
  Pkey pk(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_set1_DH(pk.get(), dh), 1);
  DH_free(dh);
  return pk;
}

// The context key of a group's pair, and the peer's public key.
Pkey own_key(const qtest::KatCase &c) { return wrap(group_dh(c["Group"], c["XA"], c["YA"])); }
// The empty private value leaves this key with YB alone, so a secret can be computed against it
// but not from it.
Pkey peer_key(const qtest::KatCase &c) { return wrap(group_dh(c["Group"], "", c["YB"])); }

// The init has to come before the peer is set, as it puts the context into its derive state. The
// checks here are non-fatal, so the context comes back even when a step failed and the failure is
// already recorded.
PkeyCtx derive_ctx(EVP_PKEY *own, EVP_PKEY *peer) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer), 1);
  return ctx;
}

// Asks for the length first, then derives into a buffer of that size, or of room bytes when room
// is given. On input len is the capacity and on output the bytes written: an unpadded secret may
// be queried as 256 and come back as 255, and the resize cuts the unused 0xAA tail. A failure
// gives an empty vector, which cannot equal a non-empty expected secret.
Bytes derive(EVP_PKEY_CTX *ctx, size_t room = 0) {
  size_t len = 0;
  if (EVP_PKEY_derive(ctx, nullptr, &len) != 1) return {};
  Bytes out(room != 0 ? room : len, 0xAA);
  len = out.size();
  if (EVP_PKEY_derive(ctx, out.data(), &len) != 1) return {};
  out.resize(len);
  return out;
}

TEST(DhExchange, PaddingKeepsOrDropsTheLeadingZero) {
  const qtest::KatCase &c = group_case("ffdhe2048");
  const Bytes z = qtest::unhex(c["Z"]);
  ASSERT_EQ(z.size(), 256u);
  ASSERT_EQ(z[0], 0);  // the pair was chosen for it
  Pkey own = own_key(c), peer = peer_key(c);
  PkeyCtx ctx = derive_ctx(own.get(), peer.get());
  // The query answers with the full 256 bytes although padding is off and the secret below is 255
  // long. It is an upper bound that does not depend on the secret's value.
  size_t len = 0;
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 256u);

  EXPECT_EQ(derive(ctx.get()), Bytes(z.begin() + 1, z.end()));
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_pad(ctx.get(), 1), 1);
  EXPECT_EQ(derive(ctx.get()), z);
  // A larger buffer holds the same secret, its tail not counted.
  EXPECT_EQ(derive(ctx.get(), 300), z);
}

TEST(DhExchange, GeneratedKeysAgree) {
  PkeyCtx gen(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
  ASSERT_NE(gen, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(gen.get()), 1);
  // The parameter points at this array instead of holding a copy, so the array must outlive the
  // set_params call.
  char group[] = "ffdhe2048";
  KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("group", group, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(EVP_PKEY_CTX_set_params(gen.get(), set), 1);
  EVP_PKEY *a = nullptr, *b = nullptr;
  ASSERT_EQ(EVP_PKEY_generate(gen.get(), &a), 1);
  ASSERT_EQ(EVP_PKEY_generate(gen.get(), &b), 1);
  // The owners take the keys over here. The raw pointers a and b stay usable below because ka and
  // kb live to the end of the test.
  Pkey ka(a), kb(b);
  PkeyCtx ab = derive_ctx(a, b), ba = derive_ctx(b, a);
  // Both sides are padded so that the size is fixed. Unpadded, a secret that happens to start with
  // a zero byte would come out shorter than 256 and fail the size check on some runs.
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_pad(ab.get(), 1), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_dh_pad(ba.get(), 1), 1);
  const Bytes s = derive(ab.get());
  EXPECT_EQ(s.size(), 256u);
  EXPECT_EQ(s, derive(ba.get()));
}

// Each X9.42 block of the file derives from the padded secret of its
// group's pair, with AES-128 key wrap as the key-encryption algorithm.
TEST(DhExchange, X942DerivationKnownAnswers) {
  const std::vector<qtest::KatCase> cases =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/dh_pkey_method/derive.txt");
  int seen = 0;
  for (const qtest::KatCase &c : cases) {
    if (!c.has("KDF")) continue;
    // Counted so that a file without derivation blocks fails at the end, where the loop alone
    // would pass having checked nothing.
    ++seen;
    const qtest::KatCase &pair = group_case(c["Group"]);
    Pkey own = own_key(pair), peer = peer_key(pair);
    // The pad setting is left alone here, yet the answers come from the padded secret. The
    // derivation therefore has to keep leading zeros by itself; for the ffdhe2048 pair, whose
    // secret starts with one, dropping it would change the output.
    PkeyCtx ctx = derive_ctx(own.get(), peer.get());
    std::string kdf = "X942KDF-ASN1", md = c["Digest"], cek = "AES-128-WRAP";
    size_t outlen = std::stoul(c["Outlen"]);
    Bytes ukm = c.has("UKM") ? qtest::unhex(c["UKM"]) : Bytes();
    // The entries point at the locals above, which must stay alive and unmoved until the settings
    // are handed over. The end marker has to come last, so the optional UKM is pushed before it.
    std::vector<KRVN_PARAM> p = {
        KRVN_PARAM_construct_utf8_string("kdf-type", kdf.data(), 0),
        KRVN_PARAM_construct_utf8_string("kdf-digest", md.data(), 0),
        KRVN_PARAM_construct_size_t("kdf-outlen", &outlen),
        KRVN_PARAM_construct_utf8_string("cekalg", cek.data(), 0),
    };
    if (!ukm.empty()) p.push_back(KRVN_PARAM_construct_octet_string("kdf-ukm", ukm.data(), ukm.size()));
    p.push_back(KRVN_PARAM_construct_end());
    ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), p.data()), 1) << c.where();
    // With a KDF set the query answers with the requested output length, no longer with the size
    // of the group's prime.
    size_t len = 0;
    ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
    EXPECT_EQ(len, outlen) << c.where();
    EXPECT_EQ(derive(ctx.get()), qtest::unhex(c["Out"])) << c.where();
  }
  EXPECT_GT(seen, 0);
}

// The derivation the exchange runs its secret through, on the example of
// the standard (whose ZZ is shorter than any group the exchange accepts).
TEST(DhExchange, X942Asn1DerivationOfTheStandardsExample) {
  for (const qtest::KatCase &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/dh_exchange/rfc2631.txt")) {
    const Bytes zz = qtest::unhex(c["ZZ"]), kek = qtest::unhex(c["KEK"]);
    EVP_MD *md = EVP_MD_fetch(nullptr, c["Digest"].c_str(), nullptr);
    ASSERT_NE(md, nullptr);
    // The length of the expected key decides how much is derived, as the function takes the output
    // size from its caller. No user keying material is passed: null with length 0.
    Bytes out(kek.size());
    EXPECT_EQ(krvn_dh_kdf_X9_42_asn1(out.data(), out.size(), zz.data(), zz.size(), c["Cekalg"].c_str(), nullptr, 0, md,
                                     nullptr, nullptr),
              1);
    EVP_MD_free(md);
    EXPECT_EQ(out, kek) << c.where();
  }
}

TEST(DhExchange, PeerMustShareTheGroup) {
  const qtest::KatCase &c = group_case("ffdhe2048");
  Pkey own = own_key(c);
  DH *other = DH_new_by_nid(group_uid("ffdhe3072"));
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(DH_generate_key(other), 1);
  Pkey peer = wrap(other);
  // Built by hand because derive_ctx() expects the peer to be accepted, and here the refusal is
  // the result.
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  ERR_clear_error();
  // The last argument turns off the validation of the peer's public key, so the refusal comes from
  // the comparison of the groups. The queue is cleared before the call, so the error read
  // afterwards belongs to it.
  EXPECT_LE(EVP_PKEY_derive_set_peer_ex(ctx.get(), peer.get(), 0), 0);
  const uint32_t e = ERR_peek_last_error();
  ERR_clear_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_PROV);
  EXPECT_EQ(ERR_GET_REASON(e), PROV_R_MISMATCHING_DOMAIN_PARAMETERS);
}

// The context's own behaviour, through the dispatch table.
struct Exch {
  // Finds an operation in the exchange's dispatch table by its id and returns it with its type F.
  // It is static so that tests can also call operations on a context that no Exch owns, such as a
  // duplicate.
  template <class F>
  static F *fn(int id) {
    F *f = qtest::provider_fn<F>(krvn_dh_keyexch_functions, id);
    EXPECT_NE(f, nullptr) << id;
    return f;
  }
  // The context is created with the object and freed by the destructor, so a test can change
  // settings on it even before init() has given it a key.
  void *ctx = fn<KRVN_FUNC_keyexch_newctx_fn>(KRVN_FUNC_KEYEXCH_NEWCTX)(nullptr);
  ~Exch() { fn<KRVN_FUNC_keyexch_freectx_fn>(KRVN_FUNC_KEYEXCH_FREECTX)(ctx); }
  int init(DH *dh, const KRVN_PARAM *p = nullptr) {
    return fn<KRVN_FUNC_keyexch_init_fn>(KRVN_FUNC_KEYEXCH_INIT)(ctx, dh, p);
  }
  int set_peer(DH *dh) { return fn<KRVN_FUNC_keyexch_set_peer_fn>(KRVN_FUNC_KEYEXCH_SET_PEER)(ctx, dh); }
  int set(const KRVN_PARAM *p) {
    return fn<KRVN_FUNC_keyexch_set_ctx_params_fn>(KRVN_FUNC_KEYEXCH_SET_CTX_PARAMS)(ctx, p);
  }
  // Here the capacity is an argument of its own and *len is output, unlike EVP_PKEY_derive, where
  // *len carries both.
  int derive(unsigned char *out, size_t *len, size_t room) {
    return fn<KRVN_FUNC_keyexch_derive_fn>(KRVN_FUNC_KEYEXCH_DERIVE)(ctx, out, len, room);
  }
  // The buffer starts zeroed, so a setting without a value reads as the empty string.
  std::string text(const char *key) {
    char buf[80] = {};
    KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string(key, buf, sizeof buf), KRVN_PARAM_construct_end()};
    EXPECT_EQ(fn<KRVN_FUNC_keyexch_get_ctx_params_fn>(KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS)(ctx, p), 1) << key;
    return buf;
  }
  // Requests a pointer to the context's own bytes instead of a copy, so there is nothing to free.
  // The length is read from return_size, which is 0 once the material is cleared.
  size_t ukm_len() {
    void *ukm = nullptr;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_ptr("kdf-ukm", &ukm, 0), KRVN_PARAM_construct_end()};
    EXPECT_EQ(fn<KRVN_FUNC_keyexch_get_ctx_params_fn>(KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS)(ctx, p), 1);
    return p[0].return_size;
  }
};

struct DhPair {
  // Must stay the first member: members are initialised in order of declaration, and both keys
  // below read their values from it.
  const qtest::KatCase &c = group_case("ffdhe2048");
  DH *own = group_dh(c["Group"], c["XA"], c["YA"]);
  DH *peer = group_dh(c["Group"], "", c["YB"]);
  ~DhPair() {
    DH_free(own);
    DH_free(peer);
  }
};

TEST(DhExchangeContext, SuppliesEveryOperation) {
  // Compares the whole list of ids, so an operation added to the table or dropped from it makes
  // this fail.
  EXPECT_EQ(qtest::function_ids(krvn_dh_keyexch_functions), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(DhExchangeContext, DeriveRefusals) {
  DhPair keys;
  Exch e;
  unsigned char out[256];
  size_t len = 0;
  ASSERT_EQ(e.init(keys.own), 1);
  ERR_clear_error();
  EXPECT_EQ(e.derive(out, &len, sizeof out), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_KEY);
  ASSERT_EQ(e.set_peer(keys.peer), 1);
  // One byte less than the prime. This pair's secret has a leading zero and would fit into 255
  // bytes without padding, but the capacity is checked against the full 256.
  EXPECT_EQ(e.derive(out, &len, 255), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);

  // A peer of parameters alone has no value to combine.
  DH *bare = DH_new_by_nid(group_uid("ffdhe2048"));
  // Replaces the peer set above. A peer without a public value is accepted at this point and
  // refused at the derive.
  ASSERT_EQ(e.set_peer(bare), 1);
  // The derive below still looks at this peer, so it relies on the context holding a reference of
  // its own.
  DH_free(bare);
  EXPECT_EQ(e.derive(out, &len, sizeof out), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_NOT_A_PUBLIC_KEY);
}

// A PKCS#3 peer (p and g only) agrees with a key of the same group that
// carries q.
TEST(DhExchangeContext, PeerWithoutQIsAccepted) {
  DhPair keys;
  const BIGNUM *p = nullptr, *g = nullptr, *y = nullptr;
  DH_get0_pqg(keys.peer, &p, nullptr, &g);
  DH_get0_key_pair(keys.peer, &y, nullptr);
  DH *pg = DH_new();
  // The get0 calls lent numbers that keys.peer still owns, while the set0 calls take ownership.
  // Without the copies both keys would free the same numbers.
  ASSERT_EQ(DH_set0_pqg(pg, BN_dup(p), nullptr, BN_dup(g)), 1);
  ASSERT_EQ(DH_set0_key_pair(pg, BN_dup(y), nullptr), 1);
  Exch e;
  ASSERT_EQ(e.init(keys.own), 1);
  EXPECT_EQ(e.set_peer(pg), 1);
  DH_free(pg);
  unsigned char out[256];
  size_t len = 0;
  // Padding is needed because the result is compared with the whole Z, which starts with a zero
  // byte.
  unsigned int pad = 1;
  KRVN_PARAM set[] = {KRVN_PARAM_construct_uint("pad", &pad), KRVN_PARAM_construct_end()};
  ASSERT_EQ(e.set(set), 1);
  ASSERT_EQ(e.derive(out, &len, sizeof out), 1);
  EXPECT_EQ(Bytes(out, out + len), qtest::unhex(keys.c["Z"]));
}

TEST(DhExchangeContext, X942Settings) {
  DhPair keys;
  Exch e;
  std::string kdf = "X942KDF-ASN1", md = "SHA256", cek = "AES-128-WRAP";
  size_t outlen = 32;
  unsigned char ukm[] = {1, 2, 3};
  KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("kdf-type", kdf.data(), 0),
                      KRVN_PARAM_construct_utf8_string("kdf-digest", md.data(), 0),
                      KRVN_PARAM_construct_size_t("kdf-outlen", &outlen),
                      KRVN_PARAM_construct_octet_string("kdf-ukm", ukm, sizeof ukm),
                      KRVN_PARAM_construct_utf8_string("cekalg", cek.data(), 0),
                      KRVN_PARAM_construct_end()};
  ASSERT_EQ(e.init(keys.own, set), 1);
  ASSERT_EQ(e.set_peer(keys.peer), 1);
  EXPECT_EQ(e.text("kdf-type"), kdf);
  // Set as "SHA256" but read back under the digest's own name: the context reports the digest it
  // found and not the string it was given.
  EXPECT_EQ(e.text("kdf-digest"), "SHA2-256");
  EXPECT_EQ(e.text("cekalg"), cek);
  EXPECT_EQ(e.ukm_len(), sizeof ukm);
  size_t len = 0;
  ASSERT_EQ(e.derive(nullptr, &len, 0), 1);
  EXPECT_EQ(len, 32u);
  unsigned char out[32];
  ERR_clear_error();
  // The KDF path needs room for all of kdf-outlen: 16 bytes for an output of 32 is an error, not a
  // shortened key.
  EXPECT_EQ(e.derive(out, &len, 16), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_OUTPUT_BUFFER_TOO_SMALL);
  EXPECT_EQ(e.derive(out, &len, sizeof out), 1);

  // A copy derives the same key.
  void *dup = Exch::fn<KRVN_FUNC_keyexch_dupctx_fn>(KRVN_FUNC_KEYEXCH_DUPCTX)(e.ctx);
  ASSERT_NE(dup, nullptr);
  unsigned char again[32];
  EXPECT_EQ(Exch::fn<KRVN_FUNC_keyexch_derive_fn>(KRVN_FUNC_KEYEXCH_DERIVE)(dup, again, &len, sizeof again), 1);
  Exch::fn<KRVN_FUNC_keyexch_freectx_fn>(KRVN_FUNC_KEYEXCH_FREECTX)(dup);
  EXPECT_EQ(Bytes(out, out + 32), Bytes(again, again + 32));

  // Material of another type is refused and leaves what was set.
  int not_octets = 7;
  // An integer where octets are expected. The length read afterwards is still 3, so the type is
  // checked before the old material is dropped.
  KRVN_PARAM wrong[] = {KRVN_PARAM_construct_int("kdf-ukm", &not_octets), KRVN_PARAM_construct_end()};
  EXPECT_EQ(e.set(wrong), 0);
  EXPECT_EQ(qtest::take_last_reason(), CRYPTO_R_PARAM_OF_INCOMPATIBLE_TYPE);
  EXPECT_EQ(e.ukm_len(), sizeof ukm);

  // Empty values clear the material and the algorithm; without the
  // algorithm there is nothing to name in the other-info.
  KRVN_PARAM clear[] = {KRVN_PARAM_construct_octet_string("kdf-ukm", nullptr, 0),
                        KRVN_PARAM_construct_utf8_string("cekalg", nullptr, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(e.set(clear), 1);
  EXPECT_EQ(e.ukm_len(), 0u);
  EXPECT_EQ(e.text("cekalg"), "");
  // The KDF type is still set, so the call takes the derivation path and stops at the missing
  // algorithm instead of returning the plain secret.
  EXPECT_EQ(e.derive(out, &len, sizeof out), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_CEK_ALG);
}

TEST(DhExchangeContext, RefusedSettings) {
  Exch e;
  // The type is matched as a whole and with its case: the lower-case spelling, the shortened name
  // and the type that the ECDH exchange takes are each refused.
  for (const char *type : {"x942kdf-asn1", "X942KDF", "X963KDF"}) {
    std::string t = type;
    KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string("kdf-type", t.data(), 0), KRVN_PARAM_construct_end()};
    EXPECT_EQ(e.set(p), 0) << type;
  }
  std::string xof = "SHAKE256";
  KRVN_PARAM p[] = {KRVN_PARAM_construct_utf8_string("kdf-digest", xof.data(), 0), KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_EQ(e.set(p), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  EXPECT_EQ(e.text("kdf-digest"), "");
}

// A new key drops the KDF but not the padding or the KDF's settings.
TEST(DhExchangeContext, InitResetsOnlyTheKdfType) {
  DhPair keys;
  Exch e;
  std::string kdf = "X942KDF-ASN1";
  size_t outlen = 24;
  unsigned int pad = 1;
  KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("kdf-type", kdf.data(), 0),
                      KRVN_PARAM_construct_size_t("kdf-outlen", &outlen), KRVN_PARAM_construct_uint("pad", &pad),
                      KRVN_PARAM_construct_end()};
  ASSERT_EQ(e.init(keys.own, set), 1);
  ASSERT_EQ(e.set_peer(keys.peer), 1);
  unsigned char out[256];
  size_t len = 0;
  // Nothing to name in the other-info yet.
  ERR_clear_error();
  // Neither a digest nor a key-wrap algorithm has been set, and the digest is the one reported.
  EXPECT_EQ(e.derive(out, &len, sizeof out), 0);
  EXPECT_EQ(qtest::take_last_reason(), PROV_R_MISSING_MESSAGE_DIGEST);
  // The same key again, with no parameters. The peer is not set a second time, yet the derive
  // below succeeds, so the peer outlasts a new init as well.
  ASSERT_EQ(e.init(keys.own), 1);
  EXPECT_EQ(e.text("kdf-type"), "");
  ASSERT_EQ(e.derive(out, &len, sizeof out), 1);
  EXPECT_EQ(len, 256u);  // padded, though the secret starts with a zero
  KRVN_PARAM get[] = {KRVN_PARAM_construct_size_t("kdf-outlen", &outlen), KRVN_PARAM_construct_end()};
  // The parameter points at the variable that held 24 when the setting was made. Zeroing it first
  // means that a 24 afterwards can have come only from the context.
  outlen = 0;
  ASSERT_EQ(Exch::fn<KRVN_FUNC_keyexch_get_ctx_params_fn>(KRVN_FUNC_KEYEXCH_GET_CTX_PARAMS)(e.ctx, get), 1);
  EXPECT_EQ(outlen, 24u);
}

}  // namespace
