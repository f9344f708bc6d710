// The typed accessors and setters of a key's legacy key over real key
// records: which key types each accessor takes and the error for the
// others, the references get1 and set1 leave, and the type set1 gives DH
// and EC keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crypto/dh/dh_local.h"
#include "crypto/dsa/dsa_local.h"
#include "crypto/rsa/rsa_local.h"
#include "crypto/ec/ec_local.h"
#include "include/internal/asn1_method.h"
#include "include/internal/dh.h"
#include "include/internal/dsa.h"
#include "include/internal/ecx.h"
#include "include/internal/evp_legacy_keys.h"
#include "include/internal/rsa.h"
#include "include/korvane/bn.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "rsa_keymgmt_mock.h"

namespace {

constexpr int kNidP256 = 415;
constexpr int kNidSm2Curve = 1172;
constexpr int kNidFfdhe2048 = 1126;

// Returns a new number that the caller owns. The set0 functions below take it over, so it is not
// freed in the tests.
BIGNUM *word(BN_ULONG w) {
  BIGNUM *bn = BN_new();
  EXPECT_EQ(BN_set_word(bn, w), 1);
  return bn;
}

// One kind of legacy key record: how to make one, count its references
// and drop one.
struct Kind {
  const char *name;
  void *(*make)();
  int (*refs)(const void *);
  void (*drop)(void *);
};

// Sets a small modulus and public exponent and no private exponent. The tests compare pointers and
// reference counts and do no arithmetic with the key, so the numbers need not form a usable one.
void *make_rsa() {
  RSA *r = RSA_new();
  EXPECT_EQ(RSA_set0_key(r, word(0xC5), word(3), nullptr), 1);
  return r;
}
void *make_dsa() { return DSA_new(); }
void *make_dh() { return DH_new_by_nid(kNidFfdhe2048); }
void *make_ec() { return EC_KEY_new_by_curve_name(kNidP256); }
void *make_sm2() { return EC_KEY_new_by_curve_name(kNidSm2Curve); }
// The key type is a template argument because Kind::make takes none; each instantiation is a plain
// function that fits the field.
template <ECX_KEY_TYPE T>
void *make_ecx() {
  return krvn_ecx_key_new(nullptr, T, 0, nullptr);
}

// Reads the count straight from the record, which is why the headers with the struct definitions
// are included. It may be called only while somebody still holds a reference, since the last drop
// frees the memory being read.
template <class T>
int refs_of(const void *k) {
  return static_cast<const T *>(k)->references;
}

const Kind kRsa = {"RSA", make_rsa, refs_of<RSA>, [](void *k) { RSA_free(static_cast<RSA *>(k)); }};
const Kind kDsa = {"DSA", make_dsa, refs_of<DSA>, [](void *k) { DSA_free(static_cast<DSA *>(k)); }};
const Kind kDh = {"DH", make_dh, refs_of<DH>, [](void *k) { DH_free(static_cast<DH *>(k)); }};
const Kind kEc = {"EC", make_ec, refs_of<EC_KEY>, [](void *k) { EC_KEY_free(static_cast<EC_KEY *>(k)); }};
// Shares the record type and the free function with kEc. Only the curve differs, and the key
// object derives its SM2 type from that.
const Kind kSm2 = {"SM2", make_sm2, refs_of<EC_KEY>, [](void *k) { EC_KEY_free(static_cast<EC_KEY *>(k)); }};
void drop_ecx(void *k) { krvn_ecx_key_free(static_cast<ECX_KEY *>(k)); }
const Kind kX25519 = {"X25519", make_ecx<ECX_KEY_TYPE_X25519>, refs_of<ECX_KEY>, drop_ecx};
const Kind kX448 = {"X448", make_ecx<ECX_KEY_TYPE_X448>, refs_of<ECX_KEY>, drop_ecx};
const Kind kEd25519 = {"ED25519", make_ecx<ECX_KEY_TYPE_ED25519>, refs_of<ECX_KEY>, drop_ecx};
const Kind kEd448 = {"ED448", make_ecx<ECX_KEY_TYPE_ED448>, refs_of<ECX_KEY>, drop_ecx};

// Frees a key object and, where its key method does not free legacy keys
// (the built-in ones do not yet), the reference the key object held.
void free_key(EVP_PKEY *pk, const Kind &kind) {
  // The legacy pointer and the method must be read before the key object is freed, as neither can
  // be asked for afterwards.
  void *legacy = EVP_PKEY_get0(pk);
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pk);
  const bool method_frees = ameth != nullptr && ameth->pkey_free != nullptr;
  EVP_PKEY_free(pk);
  // Exactly one reference goes, whichever side drops it. With a count of 2 after get1, both routes
  // leave 1; dropping here as well as in the method would leave 0 and free a record the caller
  // still uses.
  if (!method_frees && legacy != nullptr) kind.drop(legacy);
}

class LegacyKeys : public ::testing::Test {
 protected:
  // The RSA key method of the provider tests frees RSA keys; it is there
  // whatever order the tests run in.
  static void SetUpTestSuite() { rsamock::load(); }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }

  // A key object holding a fresh legacy key of kind, assigned as type.
  EVP_PKEY *key_of(const Kind &kind, int type, void **legacy) {
    *legacy = kind.make();
    EXPECT_NE(*legacy, nullptr) << kind.name;
    EVP_PKEY *pk = EVP_PKEY_new();
    // A successful assign hands the record's only reference to the key object. The pointer given
    // back through legacy is then borrowed, for comparing and counting, and the test must not drop
    // it unless it took a reference of its own.
    EXPECT_EQ(EVP_PKEY_assign(pk, type, *legacy), 1) << kind.name;
    return pk;
  }
};

// One row of the accessor table. The get0 functions return different pointer types, so each is
// wrapped to return const void *, and reason is the error expected for a key type that is not in
// accepted.
struct Accessor {
  const char *name;
  const void *(*get0)(const EVP_PKEY *);
  int reason;
  std::vector<int> accepted;  // key types (EVP_PKEY_get_id)
};

// The ECX accessor needs the wanted type as a second argument. Fixing it in the template gives a
// function with the one-argument signature of Accessor::get0.
template <int T>
const void *ecx_of(const EVP_PKEY *pk) {
  return evp_pkey_get0_ECX_KEY(pk, T);
}

// RSA, DH and EC accessors each take two key types, because the same record serves both. The ECX
// rows take just one, so an X25519 key is refused by the X448 row although both use ECX_KEY.
const Accessor kAccessors[] = {
    {"get0_RSA", [](const EVP_PKEY *p) -> const void * { return EVP_PKEY_get0_RSA(p); }, EVP_R_EXPECTING_AN_RSA_KEY,
     {EVP_PKEY_RSA, EVP_PKEY_RSA_PSS}},
    {"get0_RSA_int", [](const EVP_PKEY *p) -> const void * { return evp_pkey_get0_RSA_int(p); },
     EVP_R_EXPECTING_AN_RSA_KEY, {EVP_PKEY_RSA, EVP_PKEY_RSA_PSS}},
    {"get0_DSA", [](const EVP_PKEY *p) -> const void * { return EVP_PKEY_get0_DSA(p); }, EVP_R_EXPECTING_A_DSA_KEY,
     {EVP_PKEY_DSA}},
    {"get0_DH", [](const EVP_PKEY *p) -> const void * { return EVP_PKEY_get0_DH(p); }, EVP_R_EXPECTING_A_DH_KEY,
     {EVP_PKEY_DH, EVP_PKEY_DHX}},
    {"get0_DH_int", [](const EVP_PKEY *p) -> const void * { return evp_pkey_get0_DH_int(p); },
     EVP_R_EXPECTING_A_DH_KEY, {EVP_PKEY_DH, EVP_PKEY_DHX}},
    {"get0_EC_KEY", [](const EVP_PKEY *p) -> const void * { return EVP_PKEY_get0_EC_KEY(p); },
     EVP_R_EXPECTING_AN_EC_KEY, {EVP_PKEY_EC, EVP_PKEY_SM2}},
    {"get0_EC_KEY_int", [](const EVP_PKEY *p) -> const void * { return evp_pkey_get0_EC_KEY_int(p); },
     EVP_R_EXPECTING_AN_EC_KEY, {EVP_PKEY_EC, EVP_PKEY_SM2}},
    {"ECX X25519", ecx_of<EVP_PKEY_X25519>, EVP_R_EXPECTING_AN_ECX_KEY, {EVP_PKEY_X25519}},
    {"ECX X448", ecx_of<EVP_PKEY_X448>, EVP_R_EXPECTING_AN_ECX_KEY, {EVP_PKEY_X448}},
    {"ECX ED25519", ecx_of<EVP_PKEY_ED25519>, EVP_R_EXPECTING_AN_ECX_KEY, {EVP_PKEY_ED25519}},
    {"ECX ED448", ecx_of<EVP_PKEY_ED448>, EVP_R_EXPECTING_AN_ECX_KEY, {EVP_PKEY_ED448}},
};

// The two types are kept apart because assigning may change the type: an EC_KEY on the SM2 curve
// assigned as EVP_PKEY_EC reports EVP_PKEY_SM2.
struct KeyCase {
  const Kind *kind;
  int assigned;  // the type asked of EVP_PKEY_assign
  int type;      // the type it gives
};

const KeyCase kKeys[] = {
    {&kRsa, EVP_PKEY_RSA, EVP_PKEY_RSA},         {&kRsa, EVP_PKEY_RSA_PSS, EVP_PKEY_RSA_PSS},
    {&kDsa, EVP_PKEY_DSA, EVP_PKEY_DSA},         {&kDh, EVP_PKEY_DH, EVP_PKEY_DH},
    {&kDh, EVP_PKEY_DHX, EVP_PKEY_DHX},          {&kEc, EVP_PKEY_EC, EVP_PKEY_EC},
    {&kSm2, EVP_PKEY_EC, EVP_PKEY_SM2},          {&kX25519, EVP_PKEY_X25519, EVP_PKEY_X25519},
    {&kX448, EVP_PKEY_X448, EVP_PKEY_X448},      {&kEd25519, EVP_PKEY_ED25519, EVP_PKEY_ED25519},
    {&kEd448, EVP_PKEY_ED448, EVP_PKEY_ED448},
};

TEST_F(LegacyKeys, EachAccessorTakesItsKeyTypesAndNamesTheOthers) {
  // Eleven keys meet eleven accessors, 121 calls in all, of which 17 are accepted. An RSA key, for
  // example, is taken by get0_RSA and get0_RSA_int and refused by the other nine.
  for (const KeyCase &k : kKeys) {
    void *legacy = nullptr;
    EVP_PKEY *pk = key_of(*k.kind, k.assigned, &legacy);
    ASSERT_EQ(EVP_PKEY_get_id(pk), k.type) << k.kind->name;
    for (const Accessor &a : kAccessors) {
      // A refusal leaves its error in the queue. Without clearing it here, the next accepted
      // accessor would fail its check for an empty queue.
      ERR_clear_error();
      const bool accepted = std::find(a.accepted.begin(), a.accepted.end(), k.type) != a.accepted.end();
      const void *got = a.get0(pk);
      if (accepted) {
        EXPECT_EQ(got, legacy) << a.name << " of type " << k.type;
        EXPECT_EQ(ERR_peek_error(), 0u) << a.name << " of type " << k.type;
      } else {
        EXPECT_EQ(got, nullptr) << a.name << " of type " << k.type;
        EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), a.reason) << a.name << " of type " << k.type;
      }
    }
    // The count is read after all accessors have run, so a single one that took a reference would
    // show up as 2 or more.
    EXPECT_EQ(k.kind->refs(legacy), 1) << "get0 lends the key: " << k.kind->name;
    free_key(pk, *k.kind);
  }
}

TEST_F(LegacyKeys, NoKeyAnswersNull) {
  for (const Accessor &a : kAccessors) {
    ERR_clear_error();
    EXPECT_EQ(a.get0(nullptr), nullptr) << a.name;
    // Both sides are reduced to their reason part, because the constant for a common error may
    // carry further bits that a plain comparison would trip over.
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER)) << a.name;
  }
}

// get1 adds one reference, whoever asks; the wrong type adds none.
TEST_F(LegacyKeys, Get1AddsOneReference) {
  // Each row pairs the matching get1 with one for another type. The last number of the key is left
  // at 0, since this test reads only its kind and assigned type.
  const struct {
    const KeyCase key;
    void *(*get1)(EVP_PKEY *);
    void *(*wrong)(EVP_PKEY *);
  } cases[] = {
      {{&kRsa, EVP_PKEY_RSA_PSS, 0}, [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_RSA(p); },
       [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_DSA(p); }},
      {{&kDsa, EVP_PKEY_DSA, 0}, [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_DSA(p); },
       [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_DH(p); }},
      {{&kDh, EVP_PKEY_DHX, 0}, [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_DH(p); },
       [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_EC_KEY(p); }},
      {{&kSm2, EVP_PKEY_SM2, 0}, [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_EC_KEY(p); },
       [](EVP_PKEY *p) -> void * { return EVP_PKEY_get1_RSA(p); }},
      {{&kX25519, EVP_PKEY_X25519, 0}, [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_X25519(p); },
       [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_X448(p); }},
      {{&kX448, EVP_PKEY_X448, 0}, [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_X448(p); },
       [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_ED448(p); }},
      {{&kEd25519, EVP_PKEY_ED25519, 0}, [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_ED25519(p); },
       [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_X25519(p); }},
      {{&kEd448, EVP_PKEY_ED448, 0}, [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_ED448(p); },
       [](EVP_PKEY *p) -> void * { return krvn_evp_pkey_get1_ED25519(p); }},
  };
  for (const auto &c : cases) {
    const Kind &kind = *c.key.kind;
    void *legacy = nullptr;
    EVP_PKEY *pk = key_of(kind, c.key.assigned, &legacy);
    // The refused call comes first, while the count is still 1, so a reference it added by mistake
    // could not be confused with the one the matching get1 adds.
    EXPECT_EQ(c.wrong(pk), nullptr) << kind.name;
    EXPECT_EQ(kind.refs(legacy), 1) << kind.name;
    ASSERT_EQ(c.get1(pk), legacy) << kind.name;
    EXPECT_EQ(kind.refs(legacy), 2) << kind.name;
    free_key(pk, kind);
    // What is left is the caller's own reference.
    EXPECT_EQ(kind.refs(legacy), 1) << kind.name;
    // Gives back the reference get1 returned. It is the last one, so the record is gone after this
    // line.
    kind.drop(legacy);
  }
}

// The key object takes a reference of its own; the caller's stays.
TEST_F(LegacyKeys, Set1LeavesTheKeyObjectItsOwnReference) {
  // The setters are wrapped to take a void pointer so that they share one table. Both EC rows use
  // the same setter, and the expected type follows from the curve of the key they pass.
  const struct {
    const Kind *kind;
    int (*set1)(EVP_PKEY *, void *);
    int type;
  } cases[] = {
      {&kRsa, [](EVP_PKEY *p, void *k) { return EVP_PKEY_set1_RSA(p, static_cast<RSA *>(k)); }, EVP_PKEY_RSA},
      {&kDsa, [](EVP_PKEY *p, void *k) { return EVP_PKEY_set1_DSA(p, static_cast<DSA *>(k)); }, EVP_PKEY_DSA},
      {&kDh, [](EVP_PKEY *p, void *k) { return EVP_PKEY_set1_DH(p, static_cast<DH *>(k)); }, EVP_PKEY_DH},
      {&kEc, [](EVP_PKEY *p, void *k) { return EVP_PKEY_set1_EC_KEY(p, static_cast<EC_KEY *>(k)); }, EVP_PKEY_EC},
      {&kSm2, [](EVP_PKEY *p, void *k) { return EVP_PKEY_set1_EC_KEY(p, static_cast<EC_KEY *>(k)); },
       EVP_PKEY_SM2},
  };
  for (const auto &c : cases) {
    // The count goes from 1 on creation to 2 after set1, and back to 1 once the key object is
    // freed. The test holds its own reference throughout and drops it at the end of the loop body.
    void *legacy = c.kind->make();
    EVP_PKEY *pk = EVP_PKEY_new();
    ASSERT_EQ(c.set1(pk, legacy), 1) << c.kind->name;
    EXPECT_EQ(EVP_PKEY_get_id(pk), c.type) << c.kind->name;
    EXPECT_EQ(EVP_PKEY_get0(pk), legacy) << c.kind->name;
    EXPECT_EQ(c.kind->refs(legacy), 2) << c.kind->name;
    free_key(pk, *c.kind);
    EXPECT_EQ(c.kind->refs(legacy), 1) << c.kind->name;

    // Without a key nothing is set and nothing counted.
    EVP_PKEY *empty = EVP_PKEY_new();
    // The null record must be refused before the key object changes, which the type still being
    // EVP_PKEY_NONE shows.
    EXPECT_EQ(c.set1(empty, nullptr), 0) << c.kind->name;
    EXPECT_EQ(EVP_PKEY_get_id(empty), EVP_PKEY_NONE) << c.kind->name;
    // Here the key object is the missing one. The record is real, so the count staying at 1 shows
    // that the failed call kept no reference.
    EXPECT_EQ(c.set1(nullptr, legacy), 0) << c.kind->name;
    EXPECT_EQ(c.kind->refs(legacy), 1) << c.kind->name;
    EVP_PKEY_free(empty);
    c.kind->drop(legacy);
  }
}

// A subgroup order makes X9.42 parameters, unless the group is a named
// safe-prime one.
TEST_F(LegacyKeys, Set1DhTypesBySubgroupOrderAndNamedGroup) {
  DH *named = DH_new_by_nid(kNidFfdhe2048);
  ASSERT_NE(named, nullptr);
  ASSERT_NE(DH_get0_subprime(named), nullptr);  // the rule's exception, not its default
  DH *with_q = DH_new();
  // The numbers form a true subgroup: 2 to the 11th is 2048, or 89 * 23 + 1, so 2 has order 11
  // modulo 23. The DH key takes over all three numbers.
  ASSERT_EQ(DH_set0_pqg(with_q, word(23), word(11), word(2)), 1);
  DH *without_q = DH_new();
  // The same prime without a subgroup order, so that the missing q decides the type and not the
  // size of the group.
  ASSERT_EQ(DH_set0_pqg(without_q, word(23), nullptr, word(5)), 1);
  const struct {
    DH *dh;
    int type;
  } cases[] = {{named, EVP_PKEY_DH}, {with_q, EVP_PKEY_DHX}, {without_q, EVP_PKEY_DH}};
  for (const auto &c : cases) {
    EVP_PKEY *pk = EVP_PKEY_new();
    ASSERT_EQ(EVP_PKEY_set1_DH(pk, c.dh), 1);
    EXPECT_EQ(EVP_PKEY_get_id(pk), c.type);
    EXPECT_EQ(EVP_PKEY_get0_DH(pk), c.dh);
    // Drops the key object's reference only. The record survives with the test's own, which the
    // next line releases.
    free_key(pk, kDh);
    DH_free(c.dh);
  }
}

}  // namespace
