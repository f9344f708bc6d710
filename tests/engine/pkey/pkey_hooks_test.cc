// The engines' key hooks: the software engine's key method tables, key
// methods found by PEM name in one engine, in all engines and through the
// registry, the methods an engine's selectors hand out going with the
// engine, and keys handed back by an engine's loaders as they were built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "include/internal/asn1_method.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/init.h"
#include "include/korvane/rsa.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/kat_file.h"
#include "include/internal/engine.h"

namespace {

using namespace etest;
using Bytes = std::vector<unsigned char>;

// ---- the software engine

TEST_F(Engines, SoftwareEngineCarriesTheKeyMethods) {
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr), 1);
  ENGINE *e = ENGINE_by_id("korvane");
  ASSERT_NE(e, nullptr);
  // The method pointers are held as void pointers so that four unrelated table types can be
  // compared in one loop. Each row pairs what the engine hands out with what it should be and with
  // the getter of that class's default engine.
  const struct {
    const char *what;
    const void *got, *want;
    ENGINE *(*get_default)();
  } tables[] = {
      {"RSA", ENGINE_get_RSA(e), RSA_get_default_method(), ENGINE_get_default_RSA},
      {"DSA", ENGINE_get_DSA(e), DSA_get_default_method(), ENGINE_get_default_DSA},
      {"DH", ENGINE_get_DH(e), DH_get_default_method(), ENGINE_get_default_DH},
      {"EC", ENGINE_get_EC(e), EC_KEY_builtin_method(), ENGINE_get_default_EC},
  };
  for (const auto &t : tables) {
    ASSERT_NE(t.want, nullptr) << t.what;
    EXPECT_EQ(t.got, t.want) << t.what;
    // Loading registered the engine: the table hands it out.
    ENGINE *chosen = t.get_default();
    // The getter hands out a functional reference of its own, separate from the one ENGINE_by_id
    // gave, so every round finishes what it was handed and only e is left to free at the end.
    EXPECT_EQ(chosen, e) << t.what;
    ENGINE_finish(chosen);
  }
  ENGINE_free(e);
  EXPECT_TRUE(queued().empty());
}

// RSA, DSA and DH take the defaults as they stand when the engine is
// loaded; EC keys the toolkit's own table, whatever the default.
TEST_F(Engines, SoftwareEngineTakesTheDefaultsOfItsLoading) {
  RSA_METHOD *rsa = RSA_meth_new("application RSA", 0);
  DSA_METHOD *dsa = DSA_meth_new("application DSA", 0);
  DH_METHOD *dh = DH_meth_new("application DH", 0);
  EC_KEY_METHOD *ec = EC_KEY_METHOD_new(nullptr);
  // The defaults must be in place before the engine is loaded, as it takes its RSA, DSA and DH
  // tables at that moment. The EC default is replaced too, so that the check below can tell the
  // built-in table from the current default.
  RSA_set_default_method(rsa);
  DSA_set_default_method(dsa);
  DH_set_default_method(dh);
  EC_KEY_set_default_method(ec);
  ASSERT_EQ(KORVANE_init_crypto(KORVANE_INIT_ENGINE_KORVANE, nullptr), 1);
  ENGINE *e = ENGINE_by_id("korvane");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(ENGINE_get_RSA(e), rsa);
  EXPECT_EQ(ENGINE_get_DSA(e), dsa);
  EXPECT_EQ(ENGINE_get_DH(e), dh);
  EXPECT_EQ(ENGINE_get_EC(e), EC_KEY_builtin_method());
  ENGINE_free(e);
  // The defaults go back to the built-in ones before the methods are freed. In the other order the
  // library's defaults would point at freed tables.
  RSA_set_default_method(nullptr);
  DSA_set_default_method(nullptr);
  DH_set_default_method(nullptr);
  EC_KEY_set_default_method(nullptr);
  RSA_meth_free(rsa);
  DSA_meth_free(dsa);
  DH_meth_free(dh);
  EC_KEY_METHOD_free(ec);
}

// ---- key methods of a test engine

constexpr int kFooId = 2001;
// A method under this identifier carries the PEM name "RSA" and so shares its name, but not its
// identifier, with the built-in RSA method. That lets a lookup by name show who answered it.
constexpr int kRsaLikeId = 2002;
// The order is that of g_asn1 and g_pkey: the identifier at index i belongs to the method at index
// i. The closing 0 ends the list and is not part of the count of 2 the selectors return.
const int kNids[] = {kFooId, kRsaLikeId, 0};

// What the test engines' selectors hand out; made by each test, freed
// with the engine.
EVP_PKEY_ASN1_METHOD *g_asn1[2];
// Filled by GoWithTheEngine alone; the KeyEngine tests install no selector that reads it.
EVP_PKEY_METHOD *g_pkey[2];

// Both selectors share this two-way protocol. With a null m the caller asks for the list and gets
// the identifiers and their count; otherwise it asks for one method. Identifier 2002, for
// instance, matches at i = 1 and yields table[1] with a return of 1, while an unknown identifier
// yields a null method and 0.
template <class M>
int answer(M *const (&table)[2], M **m, const int **nids, int nid) {
  if (m == nullptr) {
    *nids = kNids;
    return 2;
  }
  for (int i = 0; i < 2; i++)
    if (kNids[i] == nid) {
      *m = table[i];
      return 1;
    }
  *m = nullptr;
  return 0;
}

int asn1_selector(ENGINE *, EVP_PKEY_ASN1_METHOD **m, const int **nids, int nid) {
  return answer(g_asn1, m, nids, nid);
}
int pkey_selector(ENGINE *, EVP_PKEY_METHOD **m, const int **nids, int nid) { return answer(g_pkey, m, nids, nid); }

// Lists the same identifiers and answers none of them.
int empty_selector(ENGINE *, EVP_PKEY_ASN1_METHOD **m, const int **nids, int) {
  // The list has to be given as usual, since it is what puts the engine into the piles; only the
  // request for a method comes back empty.
  if (m == nullptr) {
    *nids = kNids;
    return 2;
  }
  *m = nullptr;
  return 0;
}

// The function returns void because the fatal ASSERT macros need that. A failure here leaves this
// function only, so the caller runs on.
void make_asn1_methods() {
  g_asn1[0] = EVP_PKEY_asn1_new(kFooId, 0, "FOO-KEY", "a test key method");
  g_asn1[1] = EVP_PKEY_asn1_new(kRsaLikeId, 0, "RSA", "an engine's RSA key method");
  ASSERT_NE(g_asn1[0], nullptr);
  ASSERT_NE(g_asn1[1], nullptr);
}

// Each test starts with an engine that has its selector set but is not registered, so a test that
// wants the engine found in the tables registers it first. The methods are made before the engine
// and go with it, which is why nothing here frees them.
struct KeyEngine : Engines {
  ENGINE *e = nullptr;
  void SetUp() override {
    Engines::SetUp();
    make_asn1_methods();
    e = make_engine("keys");
    ENGINE_set_pkey_asn1_meths(e, asn1_selector);
  }
  void TearDown() override {
    // Unregistering comes before the count, because a pile that chose this engine as its default
    // holds a reference of its own. After it, just the reference from make_engine may be left, and
    // any other is one a test forgot to give back.
    ENGINE_unregister_pkey_asn1_meths(e);
    EXPECT_EQ(e->struct_ref, 1) << "every reference handed out came back";
    ENGINE_free(e);
    Engines::TearDown();
  }
};

TEST_F(KeyEngine, MethodByPemNameInFullIgnoringCase) {
  // A length of -1 takes the whole string and a length of 0 or more that many characters, which
  // must then equal the complete PEM name. "FOO-KEY and more" with 7 is cut to "FOO-KEY" and
  // matches, while "FOO-KEY" with 6 becomes "FOO-KE" and does not. Another negative length such as
  // -2 matches nothing.
  const struct {
    const char *str;
    int len;
    int want;  // index into g_asn1, -1 for none
  } cases[] = {
      {"FOO-KEY", -1, 0}, {"foo-Key", -1, 0},  {"FOO-KEY and more", 7, 0}, {"rsa", 3, 1},       {"RSA", -1, 1},
      {"FOO", -1, -1},    {"FOO-KEYS", -1, -1}, {"FOO-KEY", 6, -1},         {"FOO-KEY", -2, -1}, {"RSA-PSS", -1, -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ENGINE_get_pkey_asn1_meth_str(e, c.str, c.len), c.want < 0 ? nullptr : g_asn1[c.want])
        << c.str << " " << c.len;
  // An engine without a key method selector gives null as well, and neither kind of miss may leave
  // an error behind.
  ENGINE *bare = make_engine("bare");
  EXPECT_EQ(ENGINE_get_pkey_asn1_meth_str(bare, "FOO-KEY", -1), nullptr);
  ENGINE_free(bare);
  EXPECT_TRUE(queued().empty());
}

TEST_F(KeyEngine, SearchOfAllEnginesHoldsTheEngineFound) {
  // The slot starts out non-null so that the test notices if a failed search does not clear it.
  ENGINE *found = e;
  EXPECT_EQ(ENGINE_pkey_asn1_find_str(&found, "FOO-KEY", -1), nullptr) << "nothing is registered yet";
  EXPECT_EQ(found, nullptr);
  // Ahead of ours in every pile, an engine that answers nothing.
  ENGINE *silent = make_engine("silent");
  ENGINE_set_pkey_asn1_meths(silent, empty_selector);
  ASSERT_EQ(ENGINE_register_pkey_asn1_meths(silent), 1);
  ASSERT_EQ(ENGINE_register_pkey_asn1_meths(e), 1);

  EXPECT_EQ(ENGINE_pkey_asn1_find_str(&found, "foo-key", -1), g_asn1[0]);
  EXPECT_EQ(found, e);
  // One reference is the fixture's and one came with the search result, which the caller has to
  // free.
  EXPECT_EQ(e->struct_ref, 2);
  EXPECT_EQ(e->funct_ref, 0) << "a structural reference only";
  ENGINE_free(found);
  EXPECT_EQ(ENGINE_pkey_asn1_find_str(&found, "Rsa", 3), g_asn1[1]);
  EXPECT_EQ(found, e);
  ENGINE_free(found);

  found = e;
  EXPECT_EQ(ENGINE_pkey_asn1_find_str(&found, "FOO", -1), nullptr);
  EXPECT_EQ(found, nullptr);
  // The search passed over this engine, so whatever it took on it must have been given back,
  // leaving the one from make_engine.
  EXPECT_EQ(silent->struct_ref, 1);
  ENGINE_unregister_pkey_asn1_meths(silent);
  ENGINE_free(silent);
  EXPECT_TRUE(queued().empty());
}

TEST_F(KeyEngine, RegistryLookupByNameAsksTheEnginesFirst) {
  ASSERT_EQ(ENGINE_register_pkey_asn1_meths(e), 1);
  const EVP_PKEY_ASN1_METHOD *builtin_rsa = EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA);
  ASSERT_NE(builtin_rsa, nullptr);
  // The engine is registered and has an "RSA" method, yet a null slot means there is nowhere to
  // hand the engine out, so the built-in method has to come back.
  EXPECT_EQ(EVP_PKEY_asn1_find_str(nullptr, "RSA", -1), builtin_rsa) << "without an engine slot, only the registry";

  ENGINE *pe = nullptr;
  EXPECT_EQ(EVP_PKEY_asn1_find_str(&pe, "rsa", -1), g_asn1[1]);
  EXPECT_EQ(pe, e);
  EXPECT_EQ(e->funct_ref, 1);
  EXPECT_EQ(e->struct_ref, 2) << "the search's structural reference became a functional one";
  // Finishing drops the functional reference together with the structural one it carries, so the
  // count checked in TearDown is 1 again.
  ENGINE_finish(pe);

  // No engine knows this name, so the lookup falls through to the registry and must clear the
  // stale pointer. A caller that finishes whatever the slot holds would otherwise finish an engine
  // it was never given.
  pe = e;
  EXPECT_EQ(EVP_PKEY_asn1_find_str(&pe, "RSA-PSS", -1), EVP_PKEY_asn1_find(nullptr, EVP_PKEY_RSA_PSS));
  EXPECT_EQ(pe, nullptr);
  EXPECT_EQ(e->funct_ref, 0);
  EXPECT_TRUE(queued().empty());
}

// An engine that cannot start is handed out not at all: a caller that
// finishes what it was handed would otherwise drop references it never got.
TEST_F(KeyEngine, EngineThatCannotStartGivesNoMethod) {
  ENGINE_set_init_function(e, [](ENGINE *) { return 0; });
  ASSERT_EQ(ENGINE_register_pkey_asn1_meths(e), 1);
  ENGINE *pe = e;
  EXPECT_EQ(EVP_PKEY_asn1_find_str(&pe, "FOO-KEY", -1), nullptr);
  EXPECT_EQ(pe, nullptr);
  EXPECT_EQ(EVP_PKEY_set_type_str(nullptr, "FOO-KEY", -1), 0);
  // Two lookups have failed by now, but one error is expected in total: a lookup that finds
  // nothing stays silent, and setting the type reports the unsupported algorithm.
  EXPECT_EQ(queued(), (std::vector<Rec>{{ERR_LIB_EVP, EVP_R_UNSUPPORTED_ALGORITHM, ""}}));
  EXPECT_EQ(e->funct_ref, 0);
}

// Frees of the watched records are counted on their way to the C heap,
// where every allocation of the opener comes from once the hooks are in.
std::set<const void *> g_watched;
int g_watched_frees = 0;
void *heap_malloc(uint32_t n, const char *, int) { return std::malloc(n); }
void *heap_realloc(void *p, uint32_t n, const char *, int) { return std::realloc(p, n); }
// The address is struck off before the memory is released, so a later allocation at the same
// address cannot be counted again. The set gets its own memory from operator new and not through
// these hooks, so touching it here does not call back into them.
void counting_free(void *p, const char *, int) {
  if (g_watched.erase(p) != 0) ++g_watched_frees;
  std::free(p);
}

TEST(EngineKeyMethods, GoWithTheEngine) {
  qtest::FreshOpener opener;
  // The hooks go in before the methods are made, so that each watched record is both allocated and
  // released through them.
  ASSERT_EQ(CRYPTO_set_mem_functions(heap_malloc, heap_realloc, counting_free), 1);
  make_asn1_methods();
  g_pkey[0] = EVP_PKEY_meth_new(kFooId, 0);
  g_pkey[1] = EVP_PKEY_meth_new(kRsaLikeId, 0);
  g_watched = {g_asn1[0], g_asn1[1], g_pkey[0], g_pkey[1]};
  g_watched_frees = 0;
  ENGINE *e = make_engine("keys");
  ENGINE_set_pkey_meths(e, pkey_selector);
  ENGINE_set_pkey_asn1_meths(e, asn1_selector);
  // With a second reference the first free must leave the engine and its methods alone. The second
  // free ends the engine, and all four watched records go, two from each selector.
  ASSERT_EQ(ENGINE_up_ref(e), 1);
  ENGINE_free(e);
  EXPECT_EQ(g_watched_frees, 0) << "a reference is still held";
  ENGINE_free(e);
  EXPECT_EQ(g_watched_frees, 4);
  EXPECT_TRUE(g_watched.empty());
}

// ---- keys through an engine's loaders

Bytes g_rsa_private, g_rsa_public, g_ec_private;
// The key the last loader call built, kept so that the test can check that the very same object
// comes back through the engine.
EVP_PKEY *g_built = nullptr;

// Returns the decoded hex of one field from the first record whose key field equals name. When
// there is none the test is marked as failed and an empty result returned, as a function with a
// return value cannot use the fatal macros.
Bytes field(const char *file, const char *key, const char *name, const std::string &value) {
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/" + file))
    if (c[key] == name) return qtest::unhex(c[value]);
  ADD_FAILURE() << "no " << name << " in " << file;
  return {};
}

template <class K>
EVP_PKEY *built(int type, K *(*decode)(K **, const unsigned char **, long), const Bytes &der) {
  // The decoder moves the pointer it is given past what it reads, so it gets a copy and the stored
  // bytes can be decoded again.
  const unsigned char *p = der.data();
  K *key = decode(nullptr, &p, static_cast<long>(der.size()));
  if (key == nullptr) return nullptr;
  g_built = EVP_PKEY_new();
  EXPECT_EQ(EVP_PKEY_assign(g_built, type, key), 1);
  return g_built;
}

EVP_PKEY *load_private(ENGINE *, const char *id, UI_METHOD *, void *) {
  if (std::strcmp(id, "rsa") == 0) return built(EVP_PKEY_RSA, d2i_RSAPrivateKey, g_rsa_private);
  if (std::strcmp(id, "ec") == 0) return built(EVP_PKEY_EC, d2i_ECPrivateKey, g_ec_private);
  return nullptr;
}

// Only "rsa" is known here, which makes "ec" the identifier for the failing load at the end of the
// test.
EVP_PKEY *load_public(ENGINE *, const char *id, UI_METHOD *, void *) {
  return std::strcmp(id, "rsa") == 0 ? built(EVP_PKEY_RSA, d2i_RSAPublicKey, g_rsa_public) : nullptr;
}

// The built-in key methods do not free the key they hold yet; the test
// frees it where the method does not.
void free_loaded(EVP_PKEY *pk) {
  // The held key, its method and its type are all read before the free, because pk must not be
  // touched afterwards.
  void *legacy = EVP_PKEY_get0(pk);
  const EVP_PKEY_ASN1_METHOD *ameth = EVP_PKEY_get0_asn1(pk);
  const bool method_frees = ameth != nullptr && ameth->pkey_free != nullptr;
  const int type = EVP_PKEY_get_id(pk);
  EVP_PKEY_free(pk);
  if (method_frees || legacy == nullptr) return;
  if (type == EVP_PKEY_RSA) RSA_free(static_cast<RSA *>(legacy));
  if (type == EVP_PKEY_EC) EC_KEY_free(static_cast<EC_KEY *>(legacy));
}

TEST_F(Engines, LoadersHandBackTheKeyAsBuilt) {
  g_rsa_private = field("rsa_enc/keys_der.txt", "Name", "two-prime 496", "Private");
  g_rsa_public = field("rsa_enc/keys_der.txt", "Name", "two-prime 496", "Public");
  g_ec_private = field("ec_key/certtool_keys.txt", "Curve", "secp256r1", "Der");
  ENGINE *e = make_engine("loader");
  ENGINE_set_load_privkey_function(e, load_private);
  ENGINE_set_load_pubkey_function(e, load_public);
  // This adds a functional reference to the structural one from make_engine, and the end of the
  // test gives both back, the functional one first.
  ASSERT_EQ(ENGINE_init(e), 1);
  const struct {
    const char *what;
    EVP_PKEY *(*load)(ENGINE *, const char *, UI_METHOD *, void *);
    const char *id;
    int type;
  } cases[] = {
      {"private RSA", ENGINE_load_private_key, "rsa", EVP_PKEY_RSA},
      {"private EC", ENGINE_load_private_key, "ec", EVP_PKEY_EC},
      {"public RSA", ENGINE_load_public_key, "rsa", EVP_PKEY_RSA},
  };
  for (const auto &c : cases) {
    // Reset in every round, so that a pointer from the round before cannot pass for this one's
    // key.
    g_built = nullptr;
    EVP_PKEY *pk = c.load(e, c.id, nullptr, nullptr);
    ASSERT_NE(pk, nullptr) << c.what;
    EXPECT_EQ(pk, g_built) << c.what;
    EXPECT_EQ(EVP_PKEY_get_id(pk), c.type) << c.what;
    if (c.type == EVP_PKEY_RSA) {
      // With a null pointer the encoder allocates the buffer itself, and the test frees it. The
      // private key is checked through its public half too, since both RSA cases come from the
      // same key.
      unsigned char *der = nullptr;
      const int n = i2d_RSAPublicKey(EVP_PKEY_get0_RSA(pk), &der);
      ASSERT_GT(n, 0) << c.what;
      EXPECT_EQ(Bytes(der, der + n), g_rsa_public) << c.what;
      KRVN_free(der);
    }
    free_loaded(pk);
  }
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(ENGINE_load_public_key(e, "ec", nullptr, nullptr), nullptr);
  EXPECT_EQ(queued(), (std::vector<Rec>{eng(ENGINE_R_FAILED_LOADING_PUBLIC_KEY)}));
  ENGINE_finish(e);
  ENGINE_free(e);
}

}  // namespace
