// The EC and SM2 key managers through their dispatch tables: the numbers
// each supplies, the descriptor lists, load's hand-over, the selection
// rules of has, import and export, match, the parameters a key answers
// and takes, validation's group checks, and generation.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "include/internal/ec.h"
#include "include/korvane/core_names.h"
#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "tests/providers/keymgmt/ec/ec_kmgmt_support.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

using namespace ectest_km;

// Calls the two managers through their dispatch tables, where op() finds a function by number, so
// the EVP layer plays no part in the results. Key data is an EC_KEY for both managers, which lets
// tests build keys directly and hand them in. Selections are bit sets: 1 private key, 2 public
// key, 4 domain parameters, 0x80 other parameters; 0x87 is all four and 0x100 is none of them. The
// generation tests hold their context in GenCtx, which cleans it up at scope exit.
constexpr int kNidSm2 = 1172;

// RFC 6979 appendix A.2.5, the P-256 key.
const char *const kP256Priv = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";
// An uncompressed point: 04, then x and y of 32 bytes each, 65 bytes in all.
const char *const kP256Pub =
    "0460FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB67903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F"
    "5177A3C294D4462299";
// The sm2p256v1 key of the SM2 signature vectors.
const char *const kSm2Priv = "3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8";
const char *const kSm2Pub =
    "0409F9DF311E5421A150DD7D161E4BC5C672179FAD1833FC076BB08FF356F35020CCEA490CE26775A52DC6EA718CC1AA600AED05FBF35E08"
    "4A6632F6072DA9AD13";

// Each call builds a new key, so a test may change it or give it away without touching another
// test.
Key p256_pair() { return key_on(nid_of("prime256v1"), kP256Pub, kP256Priv); }
Key sm2_pair() { return key_on(kNidSm2, kSm2Pub, kSm2Priv); }

// Walks the table to its zero entry. The set drops the order, so entries may be rearranged freely.
std::set<int> numbers(bool sm2) {
  std::set<int> ids;
  for (const KRVN_DISPATCH *d = table(sm2); d->function_id != 0; ++d) ids.insert(d->function_id);
  return ids;
}

TEST(EcKeymgmtTable, SuppliesTheOperationNumbersOfItsManager) {
  // The comparison is exact, so adding or dropping an operation in either table means changing
  // this list. SM2 lacks 15 and 16, and op() answers null for them there.
  const std::set<int> ec = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23, 40, 41, 42, 43, 44};
  std::set<int> sm2 = ec;
  sm2.erase(15);
  sm2.erase(16);
  EXPECT_EQ(numbers(false), ec);
  EXPECT_EQ(numbers(true), sm2);
}

using Descr = std::vector<std::pair<std::string, uint32_t>>;

// Stops at the null key that ends a list. A null list and an empty one both come out empty, so
// tests that care about the difference look at the pointer itself.
Descr descr(const KRVN_PARAM *p) {
  Descr out;
  for (; p != nullptr && p->key != nullptr; ++p) out.emplace_back(p->key, p->data_type);
  return out;
}

constexpr uint32_t I = KRVN_PARAM_INTEGER, U = KRVN_PARAM_UNSIGNED_INTEGER, S = KRVN_PARAM_UTF8_STRING,
                   O = KRVN_PARAM_OCTET_STRING;

// The order counts here and in the lists below, because vectors compare element by element.
const Descr kDomainTypes = {{"group", S},     {"encoding", S}, {"point-format", S},         {"field-type", S},
                            {"p", U},         {"a", U},        {"b", U},                    {"generator", O},
                            {"order", U},     {"cofactor", U}, {"seed", O},                 {"decoded-from-explicit", I}};

TEST(EcKeymgmtTable, DescriptorListsAsTheManagersAnswerThem) {
  // "decoded-from-explicit" is expected twice, once among the key's own values and once at the end
  // of the domain parameters.
  const Descr common = {{"bits", I},        {"security-bits", I}, {"max-size", I},    {"default-digest", S},
                        {"encoded-pub-key", O}, {"decoded-from-explicit", I}, {"group", S}, {"encoding", S},
                        {"point-format", S}, {"field-type", S},  {"p", U},            {"a", U},
                        {"b", U},           {"generator", O},     {"order", U},       {"cofactor", U},
                        {"seed", O},        {"decoded-from-explicit", I}};
  Descr ec = common, sm2 = common;
  ec.insert(ec.end(), {{"m", I}, {"basis-type", S}, {"tp", I}, {"k1", I}, {"k2", I}, {"k3", I}, {"pub", O},
                       {"qx", U}, {"qy", U}, {"priv", U}, {"use-cofactor-flag", I}, {"include-public", I}});
  // SM2 describes qx and qy as octet strings where EC has unsigned integers, and it has neither
  // the characteristic-two fields nor the two flags.
  sm2.insert(sm2.end(), {{"pub", O}, {"qx", O}, {"qy", O}, {"priv", U}});
  for (bool is_sm2 : {false, true}) {
    SCOPED_TRACE(is_sm2 ? "SM2" : "EC");
    auto gettable = op<KRVN_FUNC_keymgmt_gettable_params_fn>(is_sm2, KRVN_FUNC_KEYMGMT_GETTABLE_PARAMS);
    auto settable = op<KRVN_FUNC_keymgmt_settable_params_fn>(is_sm2, KRVN_FUNC_KEYMGMT_SETTABLE_PARAMS);
    auto gen_settable =
        op<KRVN_FUNC_keymgmt_gen_settable_params_fn>(is_sm2, KRVN_FUNC_KEYMGMT_GEN_SETTABLE_PARAMS);
    EXPECT_EQ(descr(gettable(nullptr)), is_sm2 ? sm2 : ec);
    const Descr ec_settable = {{"use-cofactor-flag", I}, {"encoded-pub-key", O}, {"encoding", S}, {"point-format", S},
                               {"seed", O},              {"include-public", I},  {"group-check", S}};
    const Descr sm2_settable = {{"encoded-pub-key", O}};
    EXPECT_EQ(descr(settable(nullptr)), is_sm2 ? sm2_settable : ec_settable);
    // Both managers answer the same list for generation.
    EXPECT_EQ(descr(gen_settable(nullptr, nullptr)),
              (Descr{{"group", S}, {"use-cofactor-flag", I}, {"encoding", S}, {"point-format", S}, {"field-type", S},
                     {"p", U}, {"a", U}, {"b", U}, {"generator", O}, {"order", U}, {"cofactor", U}, {"seed", O},
                     {"dhkem-ikm", O}}));
  }
  auto gen_gettable = op<KRVN_FUNC_keymgmt_gen_gettable_params_fn>(false, KRVN_FUNC_KEYMGMT_GEN_GETTABLE_PARAMS);
  // The list must exist and be empty: a non-null pointer whose first key is already null.
  ASSERT_NE(gen_gettable(nullptr, nullptr), nullptr);
  EXPECT_EQ(gen_gettable(nullptr, nullptr)->key, nullptr);
}

TEST(EcKeymgmtTable, ImportAndExportTypesFollowTheSelection) {
  const Descr priv = {{"priv", U}}, pub = {{"pub", O}}, other = {{"use-cofactor-flag", I}, {"include-public", I}};
  // Joins the parts in a fixed order: private, public, domain, other. Selection 0x84, for
  // instance, is 0x80 | 4 and expects the domain types followed by the two flags.
  auto cat = [](std::initializer_list<Descr> parts) {
    Descr out;
    for (const Descr &d : parts) out.insert(out.end(), d.begin(), d.end());
    return out;
  };
  const std::vector<std::pair<int, Descr>> cases = {
      {1, priv}, {2, pub}, {3, cat({priv, pub})}, {4, kDomainTypes}, {0x80, other}, {0x84, cat({kDomainTypes, other})},
      {6, cat({pub, kDomainTypes})}, {0x87, cat({priv, pub, kDomainTypes, other})}};
  for (bool is_sm2 : {false, true}) {
    for (int id : {KRVN_FUNC_KEYMGMT_IMPORT_TYPES, KRVN_FUNC_KEYMGMT_EXPORT_TYPES}) {
      // Import and export types are looked up with one signature: both take a selection and return
      // a list.
      auto types = op<KRVN_FUNC_keymgmt_import_types_fn>(is_sm2, id);
      // A selection with no known bit gets null, not an empty list.
      EXPECT_EQ(types(0), nullptr);
      EXPECT_EQ(types(0x100), nullptr);
      for (const auto &[selection, want] : cases) EXPECT_EQ(descr(types(selection)), want) << selection;
    }
  }
}

TEST(EcKeymgmtTable, LoadTakesOnlyKeysOfItsOwnCurveKind) {
  for (bool is_sm2 : {false, true}) {
    SCOPED_TRACE(is_sm2 ? "SM2" : "EC");
    auto load = op<KRVN_FUNC_keymgmt_load_fn>(is_sm2, KRVN_FUNC_KEYMGMT_LOAD);
    auto free_key = op<KRVN_FUNC_keymgmt_free_fn>(is_sm2, KRVN_FUNC_KEYMGMT_FREE);
    // bare has no curve at all, so it belongs to neither manager.
    Key own = is_sm2 ? sm2_pair() : p256_pair(), other = is_sm2 ? p256_pair() : sm2_pair(), bare(EC_KEY_new());
    ASSERT_TRUE(own && other && bare);
    EC_KEY *slot = own.get();
    // The size must be that of a pointer; 3 and 16 are not, and the slot has to stay as it was.
    for (size_t wrong : {size_t{3}, size_t{16}}) {
      EXPECT_EQ(load(&slot, wrong), nullptr);
      EXPECT_EQ(slot, own.get());
    }
    for (EC_KEY *refused : {other.get(), bare.get()}) {
      slot = refused;
      EXPECT_EQ(load(&slot, sizeof slot), nullptr);
      // The slot still points to the key, so a refused key stays with its caller and is freed by
      // its owner here.
      EXPECT_EQ(slot, refused);
    }
    slot = own.get();
    void *taken = load(&slot, sizeof slot);
    EXPECT_EQ(taken, own.get());
    EXPECT_EQ(slot, nullptr);
    // The manager owns the key now. Without the release, free_key and own would both free it.
    own.release();
    free_key(taken);
  }
}

TEST(EcKeymgmtTable, HasAsksOnlyForTheSelectedParts) {
  auto has = op<KRVN_FUNC_keymgmt_has_fn>(false, KRVN_FUNC_KEYMGMT_HAS);
  Key empty(EC_KEY_new()), pub = key_on(nid_of("prime256v1"), kP256Pub), pair = p256_pair();
  EXPECT_EQ(has(nullptr, 0x80), 0);
  // Other parameters are optional and ask nothing of the key, so even an empty one has them; a
  // null key does not.
  EXPECT_EQ(has(empty.get(), 0x80), 1);
  EXPECT_EQ(has(empty.get(), 4), 0);
  // 6 is 2 | 4, the point and its curve. The next line asks the same key for a scalar it lacks.
  EXPECT_EQ(has(pub.get(), 6), 1);
  EXPECT_EQ(has(pub.get(), 1), 0);
  EXPECT_EQ(has(pair.get(), 0x87), 1);
  // A new SM2 key is already on its curve.
  auto sm2_new = op<KRVN_FUNC_keymgmt_new_fn>(true, KRVN_FUNC_KEYMGMT_NEW);
  // It has a curve from the start but no point yet, hence 1 for selection 4 and 0 for selection 2.
  Key sm2(static_cast<EC_KEY *>(sm2_new(nullptr)));
  EXPECT_EQ(has(sm2.get(), 4), 1);
  EXPECT_EQ(has(sm2.get(), 2), 0);
}

// An export callback that notes the names it is shown and then answers 0, so that it also plays
// the part of a receiver that refuses.
int count_calls(const KRVN_PARAM params[], void *arg) {
  auto *seen = static_cast<std::vector<std::string> *>(arg);
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) seen->push_back(p->key);
  return 0;
}

TEST(EcKeymgmtTable, ImportAndExportRefuseKeysWithoutTheirCurve) {
  auto import = op<KRVN_FUNC_keymgmt_import_fn>(false, KRVN_FUNC_KEYMGMT_IMPORT);
  auto do_export = op<KRVN_FUNC_keymgmt_export_fn>(false, KRVN_FUNC_KEYMGMT_EXPORT);
  Params params = key_params("prime256v1", qtest::unhex(kP256Pub), kP256Priv);
  Key fresh(EC_KEY_new());
  // 3 leaves out the domain bit. The curve in params does not help, and the key must come out
  // without a point.
  EXPECT_EQ(import(fresh.get(), 3, params.get()), 0);
  EXPECT_EQ(EC_KEY_get0_public_point(fresh.get()), nullptr);
  Key pair = p256_pair();
  std::vector<std::string> seen;
  // 5 asks for the scalar without its point, and 3 for the pair without its curve. Both are
  // refused before the callback runs, so seen stays empty.
  EXPECT_EQ(do_export(pair.get(), 5, count_calls, &seen), 0);
  EXPECT_EQ(do_export(pair.get(), 3, count_calls, &seen), 0);
  EXPECT_TRUE(seen.empty());
  // The callback's refusal is export's answer, after it saw everything.
  EXPECT_EQ(do_export(pair.get(), 0x87, count_calls, &seen), 0);
  for (const char *key : {"group", "pub", "priv", "use-cofactor-flag", "point-format"})
    EXPECT_NE(std::find(seen.begin(), seen.end(), key), seen.end()) << key;
}

TEST(EcKeymgmtTable, EachManagerImportsOnlyItsOwnCurves) {
  // The first two rows show that each point is good on its own manager, so the zeros in the last
  // two come from the curve.
  struct Case {
    bool sm2;
    const char *group;
    const char *pub;
    int want;
  } cases[] = {{false, "prime256v1", kP256Pub, 1},
               {true, "SM2", kSm2Pub, 1},
               {true, "prime256v1", kP256Pub, 0},
               {false, "SM2", kSm2Pub, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.group);
    auto new_key = op<KRVN_FUNC_keymgmt_new_fn>(c.sm2, KRVN_FUNC_KEYMGMT_NEW);
    auto import = op<KRVN_FUNC_keymgmt_import_fn>(c.sm2, KRVN_FUNC_KEYMGMT_IMPORT);
    Key k(static_cast<EC_KEY *>(new_key(nullptr)));
    Params params = key_params(c.group, qtest::unhex(c.pub));
    EXPECT_EQ(import(k.get(), 6, params.get()), c.want);
  }
}

TEST(EcKeymgmtTable, MatchLetsThePointsDecideAndTheScalarsStandIn) {
  auto match = op<KRVN_FUNC_keymgmt_match_fn>(false, KRVN_FUNC_KEYMGMT_MATCH);
  // gen has the scalar 1 and no point, which makes it a key that differs from the other two.
  Key a = p256_pair(), b = p256_pair(), gen = key_on(nid_of("prime256v1"), "", "01");
  ASSERT_TRUE(a && b && gen);
  // Scalars alone: copies without their points.
  Key a_priv(krvn_ec_key_dup(a.get(), 5)), b_priv(krvn_ec_key_dup(b.get(), 5));
  Key other_priv(krvn_ec_key_dup(gen.get(), 5));
  Key p384(EC_KEY_new_by_curve_name(nid_of("secp384r1")));
  // With points on both sides they decide. Selection 3 on two keys without points falls back to
  // the scalars and matches, while selection 2 fails when only one side has a point. Selection 4
  // compares curves alone.
  struct Case {
    const EC_KEY *x, *y;
    int selection, want;
  } cases[] = {
      {a.get(), b.get(), 0x87, 1},          {a.get(), b.get(), 2, 1},
      {a_priv.get(), b_priv.get(), 1, 1},   {a_priv.get(), b_priv.get(), 3, 1},
      {a_priv.get(), other_priv.get(), 1, 0}, {a.get(), a_priv.get(), 2, 0},
      {a.get(), p384.get(), 4, 0},          {a.get(), b.get(), 4, 1},
  };
  for (const Case &c : cases) EXPECT_EQ(match(c.x, c.y, c.selection), c.want) << c.selection;
}

// Returns the manager's answer and leaves the value in out. The cast is there because get_params
// takes a non-const key.
int get_int(bool sm2, const EC_KEY *k, const char *key, int *out) {
  auto get = op<KRVN_FUNC_keymgmt_get_params_fn>(sm2, KRVN_FUNC_KEYMGMT_GET_PARAMS);
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int(key, out), KRVN_PARAM_construct_end()};
  return get(const_cast<EC_KEY *>(k), params);
}

TEST(EcKeymgmtTable, SecurityBitsFollowTheOrderLength) {
  // The figures go in steps and are not simply half the order's length: secp521r1 gives 256, not
  // 260. Below the lowest step, secp112r1 gives 112 / 2 = 56.
  const std::vector<std::pair<int, int>> cases = {{nid_of("secp160r1"), 80},       {nid_of("secp224r1"), 112},
                                                  {nid_of("prime256v1"), 128}, {nid_of("secp384r1"), 192},
                                                  {nid_of("secp521r1"), 256},      {nid_of("secp112r1"), 56}};
  for (const auto &[nid, want] : cases) {
    Key k(EC_KEY_new_by_curve_name(nid));
    int bits = 0;
    ASSERT_EQ(get_int(false, k.get(), "security-bits", &bits), 1) << nid;
    EXPECT_EQ(bits, want) << nid;
  }
}

// The sizes come in any order, alone or among other values of one query,
// which are written as well.
TEST(EcKeymgmtTable, SizesComeAloneOrWithTheQuerysOtherValues) {
  auto get = op<KRVN_FUNC_keymgmt_get_params_fn>(false, KRVN_FUNC_KEYMGMT_GET_PARAMS);
  Key k = p256_pair();
  for (bool with_digest : {false, true}) {
    int bits = 0, security = 0, max_size = 0;
    char digest[16] = {};
    KRVN_PARAM params[] = {KRVN_PARAM_construct_int("security-bits", &security),
                           KRVN_PARAM_construct_utf8_string("default-digest", digest, sizeof digest),
                           KRVN_PARAM_construct_int("max-size", &max_size), KRVN_PARAM_construct_int("bits", &bits),
                           KRVN_PARAM_construct_end()};
    // Drops the digest by moving "bits" into its place and the end marker up by one, which leaves
    // security-bits, bits, max-size, end.
    if (!with_digest) params[1] = params[3], params[3] = KRVN_PARAM_construct_end();
    ASSERT_EQ(get(k.get(), params), 1);
    EXPECT_EQ(bits, 256);
    EXPECT_EQ(security, 128);
    // The longest DER signature for a 256-bit order: two integers of 2 + 33 bytes each, plus a
    // 2-byte sequence header, make 72.
    EXPECT_EQ(max_size, 72);
    // Without the digest in the query its buffer must stay empty.
    EXPECT_STREQ(digest, with_digest ? "SHA256" : "");
  }
}

TEST(EcKeymgmtTable, EncodedPublicKeyIsUncompressedWhateverTheKeyPrefers) {
  auto get = op<KRVN_FUNC_keymgmt_get_params_fn>(false, KRVN_FUNC_KEYMGMT_GET_PARAMS);
  Key k = p256_pair();
  EC_KEY_set_point_conversion_form(k.get(), POINT_CONVERSION_COMPRESSED);
  unsigned char buf[100] = {};
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", buf, sizeof buf),
                         KRVN_PARAM_construct_octet_string("pub", nullptr, 0), KRVN_PARAM_construct_end()};
  ASSERT_EQ(get(k.get(), params), 1);
  EXPECT_EQ(params[0].return_size, 65u);
  EXPECT_EQ(qtest::hex(buf, 65), qtest::hex(qtest::unhex(kP256Pub).data(), 65));
  EXPECT_EQ(params[1].return_size, 33u);  // "pub" keeps the key's own form
  // A buffer too small fails; without one only the length comes back.
  KRVN_PARAM small[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", buf, 64), KRVN_PARAM_construct_end()};
  EXPECT_EQ(get(k.get(), small), 0);
  KRVN_PARAM size_only[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", nullptr, 0),
                            KRVN_PARAM_construct_end()};
  ASSERT_EQ(get(k.get(), size_only), 1);
  EXPECT_EQ(size_only[0].return_size, 65u);
}

TEST(EcKeymgmtTable, GetParamsFailuresCarryTheirReasons) {
  auto get = op<KRVN_FUNC_keymgmt_get_params_fn>(false, KRVN_FUNC_KEYMGMT_GET_PARAMS);
  Key bare(EC_KEY_new()), no_point(EC_KEY_new_by_curve_name(nid_of("prime256v1")));
  int bits = 0;
  // Emptied first so that the reason read below can only come from the next call.
  ERR_clear_error();
  EXPECT_EQ(get_int(false, bare.get(), "bits", &bits), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_PROV);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_NO_PARAMETERS_SET);
  unsigned char buf[80];
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", buf, sizeof buf),
                         KRVN_PARAM_construct_end()};
  ERR_clear_error();
  // This key has a curve, so it gets past the missing-parameters refusal and fails for want of a
  // point.
  EXPECT_EQ(get(no_point.get(), params), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_NOT_A_PUBLIC_KEY);
  ERR_clear_error();
}

TEST(EcKeymgmtTable, DefaultDigestAndCofactorFlagDifferBetweenTheManagers) {
  // Gets the digest through the named manager's own table, since the answer depends on the manager
  // as well as the key.
  auto get_digest = [](bool sm2, EC_KEY *k) {
    char name[20] = {};
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("default-digest", name, sizeof name),
                           KRVN_PARAM_construct_end()};
    EXPECT_EQ(op<KRVN_FUNC_keymgmt_get_params_fn>(sm2, KRVN_FUNC_KEYMGMT_GET_PARAMS)(k, params), 1);
    return std::string(name);
  };
  Key ec = p256_pair(), sm2 = sm2_pair();
  EXPECT_EQ(get_digest(false, ec.get()), "SHA256");
  EXPECT_EQ(get_digest(true, sm2.get()), "SM3");
  auto ec_ops = op<KRVN_FUNC_keymgmt_query_operation_name_fn>(false, KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME);
  auto sm2_ops = op<KRVN_FUNC_keymgmt_query_operation_name_fn>(true, KRVN_FUNC_KEYMGMT_QUERY_OPERATION_NAME);
  EXPECT_STREQ(ec_ops(KRVN_OP_KEYEXCH), "ECDH");
  EXPECT_STREQ(ec_ops(KRVN_OP_SIGNATURE), "ECDSA");
  // Null means that the manager names no algorithm for that operation: EC for asymmetric ciphers,
  // SM2 for key exchange.
  EXPECT_EQ(ec_ops(KRVN_OP_ASYM_CIPHER), nullptr);
  EXPECT_STREQ(sm2_ops(KRVN_OP_SIGNATURE), "SM2");
  EXPECT_EQ(sm2_ops(KRVN_OP_KEYEXCH), nullptr);
}

TEST(EcKeymgmtTable, CharacteristicTwoCurvesNameTheirPolynomial) {
  auto get = op<KRVN_FUNC_keymgmt_get_params_fn>(false, KRVN_FUNC_KEYMGMT_GET_PARAMS);
  struct Case {
    int nid;
    const char *basis;
    int m;
    // The middle exponents of the reduction polynomial: x^233 + x^74 + 1 has one, x^163 + x^7 +
    // x^6 + x^3 + 1 has three.
    std::vector<std::pair<const char *, int>> terms;
  } cases[] = {{nid_of("sect233k1"), "tpBasis", 233, {{"tp", 74}}},
               {nid_of("sect163k1"), "ppBasis", 163, {{"k1", 3}, {"k2", 6}, {"k3", 7}}}};
  for (const Case &c : cases) {
    Key k(EC_KEY_new_by_curve_name(c.nid));
    ASSERT_TRUE(k);
    char basis[16] = {};
    int m = 0, t[3] = {};
    KRVN_PARAM params[] = {KRVN_PARAM_construct_int("m", &m),
                           KRVN_PARAM_construct_utf8_string("basis-type", basis, sizeof basis),
                           KRVN_PARAM_construct_int(c.terms[0].first, &t[0]),
                           KRVN_PARAM_construct_int(c.terms.size() > 1 ? c.terms[1].first : "k2", &t[1]),
                           KRVN_PARAM_construct_int(c.terms.size() > 2 ? c.terms[2].first : "k3", &t[2]),
                           KRVN_PARAM_construct_end()};
    ASSERT_EQ(get(k.get(), params), 1) << c.nid;
    EXPECT_EQ(m, c.m);
    EXPECT_STREQ(basis, c.basis);
    for (size_t i = 0; i < c.terms.size(); ++i) EXPECT_EQ(t[i], c.terms[i].second) << c.terms[i].first;
  }
}

TEST(EcKeymgmtTable, SetParamsTakesAPointAndRefusesWhatItCannotPlace) {
  auto set = op<KRVN_FUNC_keymgmt_set_params_fn>(false, KRVN_FUNC_KEYMGMT_SET_PARAMS);
  Key k(EC_KEY_new_by_curve_name(nid_of("prime256v1"))), bare(EC_KEY_new());
  Bytes pub = qtest::unhex(kP256Pub);
  KRVN_PARAM point[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", pub.data(), pub.size()),
                        KRVN_PARAM_construct_end()};
  // A null list means nothing to set and succeeds even though a null key does not.
  EXPECT_EQ(set(k.get(), nullptr), 1);
  EXPECT_EQ(set(nullptr, point), 0);
  ASSERT_EQ(set(k.get(), point), 1);
  EXPECT_EQ(pub_of(k.get()), pub);
  char text[] = "04";
  KRVN_PARAM wrong_type[] = {KRVN_PARAM_construct_utf8_string("encoded-pub-key", text, 0), KRVN_PARAM_construct_end()};
  // The name is right but the value is text, so the type alone gets it refused.
  EXPECT_EQ(set(k.get(), wrong_type), 0);
  char compressed[] = "compressed";
  KRVN_PARAM form[] = {KRVN_PARAM_construct_utf8_string("point-format", compressed, 0), KRVN_PARAM_construct_end()};
  // A key without a curve has nowhere to keep a point or a format.
  EXPECT_EQ(set(bare.get(), point), 0);
  EXPECT_EQ(set(bare.get(), form), 0);
  ASSERT_EQ(set(k.get(), form), 1);
  EXPECT_EQ(EC_KEY_get_point_conversion_form(k.get()), POINT_CONVERSION_COMPRESSED);
  int include = 0;
  KRVN_PARAM no_pub[] = {KRVN_PARAM_construct_int("include-public", &include), KRVN_PARAM_construct_end()};
  // Unlike a point or a format, this is a flag on the key itself, so a key without a curve can
  // take it. Zero sets EC_PKEY_NO_PUBKEY.
  ASSERT_EQ(set(bare.get(), no_pub), 1);
  EXPECT_NE(EC_KEY_get_encoding_flags(bare.get()) & EC_PKEY_NO_PUBKEY, 0u);
}

TEST(EcKeymgmtTable, ValidateRunsTheGroupCheckTheKeyAsksFor) {
  auto validate = op<KRVN_FUNC_keymgmt_validate_fn>(false, KRVN_FUNC_KEYMGMT_VALIDATE);
  auto set = op<KRVN_FUNC_keymgmt_set_params_fn>(false, KRVN_FUNC_KEYMGMT_SET_PARAMS);
  // secp256k1 is a named curve but not a NIST one, so it passes "named" and fails "named-nist";
  // prime256v1 passes both.
  struct Case {
    int nid;
    const char *check;
    int want;
  } cases[] = {{nid_of("secp256k1"), "default", 1},           {nid_of("secp256k1"), "named", 1},
               {nid_of("secp256k1"), "named-nist", 0},        {nid_of("prime256v1"), "named-nist", 1},
               {nid_of("prime256v1"), "named", 1}};
  for (const Case &c : cases) {
    Key k(EC_KEY_new_by_curve_name(c.nid));
    char name[16];
    std::strcpy(name, c.check);
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group-check", name, 0), KRVN_PARAM_construct_end()};
    ASSERT_EQ(set(k.get(), params), 1);
    // Selection 4 limits the check to the curve, so a key without point or scalar can pass.
    EXPECT_EQ(validate(k.get(), 4, 0), c.want) << c.nid << " " << c.check;
  }
  // With no known bit selected there is nothing to check, and the answer is 1 even for a null key.
  EXPECT_EQ(validate(nullptr, 0x100, 0), 1);
  Key empty(EC_KEY_new());
  EXPECT_EQ(validate(empty.get(), 4, 0), 0);
  ERR_clear_error();
}

TEST(EcKeymgmtTable, Sm2ValidationUsesTheSm2ScalarRange) {
  auto validate = op<KRVN_FUNC_keymgmt_validate_fn>(true, KRVN_FUNC_KEYMGMT_VALIDATE);
  Key k = sm2_pair();
  EXPECT_EQ(validate(k.get(), 0x87, 0), 1);
  // n - 1 is an EC private key but no SM2 one.
  Key top(EC_KEY_new_by_curve_name(kNidSm2));
  Bn last(BN_dup(EC_GROUP_get0_order(EC_KEY_get0_ec_group(top.get()))));
  BN_sub_word(last.get(), 1);
  ASSERT_EQ(EC_KEY_set_private_scalar(top.get(), last.get()), 1);
  // SM2 signing needs the inverse of 1 + d modulo n. For d = n - 1 that sum is 0 modulo n and has
  // no inverse, so the largest usable scalar is n - 2.
  EXPECT_EQ(validate(top.get(), 1, 0), 0);
  // The same key object goes through the EC manager, whose range reaches n - 1. Selection 1 keeps
  // the missing point out of it.
  EXPECT_EQ(op<KRVN_FUNC_keymgmt_validate_fn>(false, KRVN_FUNC_KEYMGMT_VALIDATE)(top.get(), 1, 0), 1);
  ERR_clear_error();
}

// ---- generation ----

struct GenCtx {
  // Kept so that every later call uses the table the context was made with.
  bool sm2;
  // Null when init refuses its selection or parameters.
  void *ctx;
  explicit GenCtx(bool is_sm2, int selection, const KRVN_PARAM *params = nullptr)
      : sm2(is_sm2), ctx(op<KRVN_FUNC_keymgmt_gen_init_fn>(is_sm2, KRVN_FUNC_KEYMGMT_GEN_INIT)(nullptr, selection,
                                                                                              params)) {}
  // Runs for a null ctx too, as after a refused init. An object must not be copied, since each
  // copy would clean up the same context.
  ~GenCtx() { op<KRVN_FUNC_keymgmt_gen_cleanup_fn>(sm2, KRVN_FUNC_KEYMGMT_GEN_CLEANUP)(ctx); }
  int set(const KRVN_PARAM *params) {
    return op<KRVN_FUNC_keymgmt_gen_set_params_fn>(sm2, KRVN_FUNC_KEYMGMT_GEN_SET_PARAMS)(ctx, params);
  }
  // May be called repeatedly on one context, giving a new key each time; the caller owns it, and
  // null means generation failed. The progress callback returns 1 to let the work go on.
  Key gen() {
    auto no_progress = [](const KRVN_PARAM *, void *) { return 1; };
    return Key(static_cast<EC_KEY *>(op<KRVN_FUNC_keymgmt_gen_fn>(sm2, KRVN_FUNC_KEYMGMT_GEN)(ctx, no_progress, nullptr)));
  }
};

KRVN_PARAM group_param(const char *name) {
  return KRVN_PARAM_construct_utf8_string("group", const_cast<char *>(name), 0);
}

TEST(EcKeymgmtGen, TheCurveComesFromANameTheFieldsOrATemplate) {
  EXPECT_EQ(GenCtx(false, 0x80).ctx != nullptr, true);
  // Init needs at least one bit it knows; the line above shows that 0x80 alone will do.
  EXPECT_EQ(GenCtx(false, 0x100).ctx, nullptr);
  // No default curve for EC; SM2 has its own.
  GenCtx none(false, 3);
  ASSERT_NE(none.ctx, nullptr);
  // A missing curve is no error at init, since it could still be set later; generation is what
  // fails.
  EXPECT_EQ(none.gen(), nullptr);
  GenCtx sm2(true, 3);
  Key k = sm2.gen();
  ASSERT_TRUE(k);
  EXPECT_EQ(EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(k.get())), kNidSm2);
  EXPECT_EQ(EC_KEY_check_key(k.get()), 1);

  // P-256 by its explicit fields, then the same fields short of the generator.
  Key named(EC_KEY_new_by_curve_name(nid_of("prime256v1")));
  const EC_GROUP *g = EC_KEY_get0_ec_group(named.get());
  Bn p(BN_new()), a(BN_new()), b(BN_new());
  ASSERT_EQ(EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), nullptr), 1);
  unsigned char *gen_oct = nullptr;
  const size_t gen_len =
      EC_POINT_point2oct_alloc(g, EC_GROUP_get0_generator(g), POINT_CONVERSION_UNCOMPRESSED, &gen_oct, nullptr);
  Bld bld(KRVN_PARAM_BLD_new());
  KRVN_PARAM_BLD_push_utf8_string(bld.get(), "field-type", "prime-field", 0);
  KRVN_PARAM_BLD_push_BN(bld.get(), "p", p.get());
  KRVN_PARAM_BLD_push_BN(bld.get(), "a", a.get());
  KRVN_PARAM_BLD_push_BN(bld.get(), "b", b.get());
  KRVN_PARAM_BLD_push_BN(bld.get(), "order", EC_GROUP_get0_order(g));
  Params without_gen(KRVN_PARAM_BLD_to_param(bld.get()));
  // Building the first list emptied the builder, so the fields are pushed again, this time with
  // the generator.
  KRVN_PARAM_BLD_push_utf8_string(bld.get(), "field-type", "prime-field", 0);
  KRVN_PARAM_BLD_push_BN(bld.get(), "p", p.get());
  KRVN_PARAM_BLD_push_BN(bld.get(), "a", a.get());
  KRVN_PARAM_BLD_push_BN(bld.get(), "b", b.get());
  KRVN_PARAM_BLD_push_BN(bld.get(), "order", EC_GROUP_get0_order(g));
  KRVN_PARAM_BLD_push_octet_string(bld.get(), "generator", gen_oct, gen_len);
  Params fields(KRVN_PARAM_BLD_to_param(bld.get()));
  // The builder refers to these bytes until the list is built, so they are freed only afterwards.
  CRYPTO_free(gen_oct, __FILE__, __LINE__);
  EXPECT_EQ(GenCtx(false, 3, without_gen.get()).gen(), nullptr);
  GenCtx explicit_curve(false, 3, fields.get());
  Key from_fields = explicit_curve.gen();
  ASSERT_TRUE(from_fields);
  // 0 means equal: the curve put together from bare fields is the same group as the named one.
  EXPECT_EQ(EC_GROUP_cmp(EC_KEY_get0_ec_group(from_fields.get()), g, nullptr), 0);
  EXPECT_EQ(EC_KEY_check_key(from_fields.get()), 1);

  // A template's curve; a template without one is refused.
  auto set_template = op<KRVN_FUNC_keymgmt_gen_set_template_fn>(false, KRVN_FUNC_KEYMGMT_GEN_SET_TEMPLATE);
  Key p384(EC_KEY_new_by_curve_name(nid_of("secp384r1"))), bare(EC_KEY_new());
  // 4 asks for domain parameters alone, which is why the generated key ends up with a curve and no
  // scalar.
  GenCtx templ(false, 4);
  EXPECT_EQ(set_template(templ.ctx, bare.get()), 0);
  // The refused template has not spoiled the context, which takes a good one straight afterwards.
  ASSERT_EQ(set_template(templ.ctx, p384.get()), 1);
  Key params_only = templ.gen();
  ASSERT_TRUE(params_only);
  EXPECT_EQ(EC_GROUP_get_curve_nid(EC_KEY_get0_ec_group(params_only.get())), nid_of("secp384r1"));
  EXPECT_EQ(EC_KEY_get0_private_scalar(params_only.get()), nullptr);
}

TEST(EcKeymgmtGen, SettingsReachTheKey) {
  int on = 1;
  char sect233k1[] = "sect233k1", named[] = "named", bogus[] = "bogus", compressed[] = "compressed";
  // Cofactor 4: the flag follows the setting.
  KRVN_PARAM cofactor_on[] = {group_param(sect233k1), KRVN_PARAM_construct_int("use-cofactor-flag", &on),
                              KRVN_PARAM_construct_end()};
  KRVN_PARAM plain[] = {group_param(sect233k1), KRVN_PARAM_construct_end()};
  Key with_flag = GenCtx(false, 3, cofactor_on).gen(), without_flag = GenCtx(false, 3, plain).gen();
  ASSERT_TRUE(with_flag && without_flag);
  EXPECT_NE(EC_KEY_get_flag_bits(with_flag.get()) & EC_FLAG_COFACTOR_ECDH, 0);
  EXPECT_EQ(EC_KEY_get_flag_bits(without_flag.get()) & EC_FLAG_COFACTOR_ECDH, 0);

  char p256[] = "P-256";
  KRVN_PARAM checked[] = {group_param(p256), KRVN_PARAM_construct_utf8_string("group-check", named, 0),
                          KRVN_PARAM_construct_utf8_string("point-format", compressed, 0), KRVN_PARAM_construct_end()};
  Key k = GenCtx(false, 3, checked).gen();
  ASSERT_TRUE(k);
  // The mask takes in the whole field for the kind of check, so the comparison shows that "named"
  // is set and nothing else in that field.
  EXPECT_EQ(EC_KEY_get_flag_bits(k.get()) & EC_FLAG_CHECK_NAMED_GROUP_MASK, EC_FLAG_CHECK_NAMED_GROUP);
  // The form is read from the key's group, where "point-format" has to arrive.
  EXPECT_EQ(EC_GROUP_get_point_conversion_form(EC_KEY_get0_ec_group(k.get())), POINT_CONVERSION_COMPRESSED);
  KRVN_PARAM bad_check[] = {group_param(p256), KRVN_PARAM_construct_utf8_string("group-check", bogus, 0),
                            KRVN_PARAM_construct_end()};
  EXPECT_EQ(GenCtx(false, 3, bad_check).gen(), nullptr);
  // A name where a number belongs, and a number where a name belongs.
  KRVN_PARAM wrong_types[] = {KRVN_PARAM_construct_int("group", &on), KRVN_PARAM_construct_end()};
  // A wrongly typed parameter already makes init fail, so there is no context to generate from.
  EXPECT_EQ(GenCtx(false, 3, wrong_types).ctx, nullptr);
  GenCtx later(false, 3, plain);
  KRVN_PARAM bad_p[] = {KRVN_PARAM_construct_utf8_string("p", bogus, 0), KRVN_PARAM_construct_end()};
  // The same kind of mismatch given to an existing context makes set answer 0 and leaves the
  // context usable for the calls below.
  EXPECT_EQ(later.set(bad_p), 0);
  EXPECT_EQ(later.set(nullptr), 1);
  // Generation reports nothing back.
  KRVN_PARAM ask[] = {KRVN_PARAM_construct_int("bits", &on), KRVN_PARAM_construct_end()};
  auto gen_get = op<KRVN_FUNC_keymgmt_gen_get_params_fn>(false, KRVN_FUNC_KEYMGMT_GEN_GET_PARAMS);
  EXPECT_EQ(gen_get(later.ctx, ask), 1);
  // The call succeeds, yet the entry keeps the mark it was constructed with, so nothing was
  // written to it.
  EXPECT_EQ(ask[0].return_size, KRVN_PARAM_NOT_MODIFIED);
  EXPECT_EQ(gen_get(nullptr, ask), 0);
}

// Input keying material of another type, or without data, is refused and
// leaves what was set; an empty one replaces it, so the key is random again.
TEST(EcKeymgmtGen, RefusedInputKeyingMaterialKeepsWhatWasSet) {
  Bytes ikm(32, 0x5a);
  char p256[] = "P-256";
  KRVN_PARAM with_ikm[] = {group_param(p256), KRVN_PARAM_construct_octet_string("dhkem-ikm", ikm.data(), ikm.size()),
                           KRVN_PARAM_construct_end()};
  GenCtx g(false, 3, with_ikm);
  ASSERT_NE(g.ctx, nullptr);
  // The reference key: the same material on the same curve gives the same scalar again.
  Key first = g.gen();
  ASSERT_TRUE(first);
  int not_octets = 1;
  KRVN_PARAM wrong[] = {KRVN_PARAM_construct_int("dhkem-ikm", &not_octets), KRVN_PARAM_construct_end()};
  KRVN_PARAM no_data[] = {KRVN_PARAM_construct_octet_string("dhkem-ikm", nullptr, 0), KRVN_PARAM_construct_end()};
  // A length of 0 with a real pointer, unlike no_data, whose pointer is null. This one is a valid
  // value and clears the material.
  KRVN_PARAM empty[] = {KRVN_PARAM_construct_octet_string("dhkem-ikm", ikm.data(), 0), KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_EQ(g.set(wrong), 0);
  // The empty queue shows that the type was rejected up front, before an attempt to read the value
  // could report an error.
  EXPECT_EQ(ERR_peek_last_error(), 0u) << "refused before it is read";
  EXPECT_EQ(g.set(no_data), 0);
  ERR_clear_error();
  Key kept = g.gen();
  ASSERT_TRUE(kept);
  // Equal scalars show that both refusals left the first material in place.
  EXPECT_EQ(BN_cmp(EC_KEY_get0_private_scalar(first.get()), EC_KEY_get0_private_scalar(kept.get())), 0);
  EXPECT_EQ(g.set(empty), 1);
  Key fresh = g.gen();
  ASSERT_TRUE(fresh);
  // Once the material is gone the scalar is random, and on a 256-bit order a repeat is too
  // unlikely to matter.
  EXPECT_NE(BN_cmp(EC_KEY_get0_private_scalar(first.get()), EC_KEY_get0_private_scalar(fresh.get())), 0);
}

TEST(EcKeymgmtGen, InputKeyingMaterialIsWipedWhenReplacedOrFreed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  // Two different patterns, so that the replaced material and the current one can be looked for
  // separately.
  Bytes first(32, 0x5a), second(32, 0xa5);
  char p256[] = "P-256";
  KRVN_PARAM with_first[] = {group_param(p256),
                             KRVN_PARAM_construct_octet_string("dhkem-ikm", first.data(), first.size()),
                             KRVN_PARAM_construct_end()};
  KRVN_PARAM with_second[] = {KRVN_PARAM_construct_octet_string("dhkem-ikm", second.data(), second.size()),
                              KRVN_PARAM_construct_end()};
  {
    GenCtx g(false, 3, with_first);
    ASSERT_NE(g.ctx, nullptr);
    // From here freed memory is searched for the first material, which the next call replaces.
    qtest::freed::secret = first;
    ASSERT_EQ(g.set(with_second), 1);
    EXPECT_EQ(qtest::freed::leaks, 0) << "replaced input keying material left in freed memory";
    // Switched before the scope ends, so that the cleanup in GenCtx's destructor is checked for
    // the second material.
    qtest::freed::secret = second;
  }
  EXPECT_EQ(qtest::freed::leaks, 0) << "input keying material left in freed memory";
  // Ends the search, so the pattern does not carry over into later tests.
  qtest::freed::secret.clear();
}

}  // namespace
