// The four operation method objects: which dispatch tables each kind
// accepts, and the fetched objects' names, counts, provider walks and
// parameter lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/internal/evp_pkey_ops.h"
#include "include/internal/provider.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/provider.h"
#include "mock_op_provider_support.h"

namespace {

// Runs one set of checks over four kinds of method object, then feeds handwritten dispatch tables
// to their constructors. Each Kind_ struct forwards to one kind's functions, so the typed tests
// can fetch by name from the loaded mock providers and look at identity, reference counts,
// provider walks and parameter lists. The table tests bypass fetching and call the constructors
// directly, borrowing a provider and a name number from a fetched MOCK-SIG. Objects are reference
// counted, so a successful fetch or build is paired with one free.
int g_stub_calls = 0;
// Fills nearly all dispatch entries below. The tests look at whether an entry is present and at
// its address, so one function can stand for many signatures without being called through them.
void stub() { ++g_stub_calls; }
// The different increment keeps this body distinct from stub(). A linker that folds identical
// functions could otherwise give both one address, and the test of repeated entries compares
// addresses.
void other_stub() { g_stub_calls += 2; }

// Each kind's functions under one set of names, for the typed tests.
#define KIND(T, lower, alg, op)                                                               \
  struct Kind_##T {                                                                           \
    using Object = T;                                                                         \
    static constexpr const char *kName = alg;                                                 \
    static constexpr int kOperation = op;                                                     \
    static T *fetch(KRVN_LIB_CTX *c, const char *n, const char *p) { return T##_fetch(c, n, p); } \
    static T *fetch_from_prov(KRVN_PROVIDER *prov, const char *n, const char *p) {            \
      return evp_##lower##_fetch_from_prov(prov, n, p);                                       \
    }                                                                                         \
    static void *from_algorithm(int id, const KRVN_ALGORITHM *a, KRVN_PROVIDER *prov) {       \
      return evp_##lower##_from_algorithm(id, a, prov);                                       \
    }                                                                                         \
    static int up_ref(T *m) { return T##_up_ref(m); }                                         \
    static void free(T *m) { T##_free(m); }                                                   \
    static const KRVN_PROVIDER *provider(const T *m) { return T##_get0_provider(m); }         \
    static const char *name(const T *m) { return T##_get0_name(m); }                          \
    static const char *description(const T *m) { return T##_get0_description(m); }           \
    static int number(const T *m) { return evp_##lower##_get_number(m); }                     \
    static int is_a(const T *m, const char *n) { return T##_is_a(m, n); }                     \
    static void do_all(void (*fn)(T *, void *), void *arg) { T##_do_all_provided(nullptr, fn, arg); } \
    static int names(const T *m, void (*fn)(const char *, void *), void *d) { return T##_names_do_all(m, fn, d); } \
    static const KRVN_PARAM *gettable(const T *m) { return T##_gettable_ctx_params(m); }      \
    static const KRVN_PARAM *settable(const T *m) { return T##_settable_ctx_params(m); }      \
  };
// The first argument is pasted into the public names and the second into the internal ones: this
// line yields Kind_EVP_SIGNATURE, whose fetch calls EVP_SIGNATURE_fetch and whose from_algorithm
// calls evp_signature_from_algorithm. A name that breaks the pattern fails to compile.
KIND(EVP_SIGNATURE, signature, "MOCK-SIG", KRVN_OP_SIGNATURE)
KIND(EVP_ASYM_CIPHER, asym_cipher, "MOCK-CIPHER", KRVN_OP_ASYM_CIPHER)
KIND(EVP_KEYEXCH, keyexch, "MOCK-EXCH", KRVN_OP_KEYEXCH)
KIND(EVP_KEM, kem, "MOCK-KEM", KRVN_OP_KEM)
#undef KIND

const char *provider_name(const KRVN_PROVIDER *prov) { return KRVN_PROVIDER_get0_name(prov); }

// K is one of the Kind_ structs, so each test body below is compiled and run four times, once for
// each method type.
template <class K>
class OpMethod : public ::testing::Test {
 protected:
  using T = typename K::Object;
  // Runs once per kind and once more for the table fixture, so it relies on opmock::load() being
  // callable repeatedly without loading the providers again.
  static void SetUpTestSuite() { opmock::load(); }
  // The error queue belongs to the thread and outlives a test. Clearing it on both sides keeps the
  // errors of failed fetches from leaking into a neighbouring test.
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override { ERR_clear_error(); }
};
using Kinds = ::testing::Types<Kind_EVP_SIGNATURE, Kind_EVP_ASYM_CIPHER, Kind_EVP_KEYEXCH, Kind_EVP_KEM>;
// Has to precede the first TYPED_TEST, because those macros look up the type list registered here.
TYPED_TEST_SUITE(OpMethod, Kinds);

// Asks for one provider by property, because both mock providers offer a row of the same name and
// an unqualified fetch could answer with either.
TYPED_TEST(OpMethod, FetchedObjectAnswersForItsRow) {
  using K = TypeParam;
  typename K::Object *m = K::fetch(nullptr, K::kName, "provider=opprov-a");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(K::name(m), K::kName);
  EXPECT_STREQ(provider_name(K::provider(m)), "opprov-a");
  EXPECT_EQ(K::is_a(m, K::kName), 1);
  EXPECT_EQ(K::is_a(m, "MOCK-NOTHING"), 0);
  // A null method is not an error for the name check: it simply matches no name.
  EXPECT_EQ(K::is_a(nullptr, K::kName), 0);
  // Zero would mean that the name has no number, so a fetched method must carry another value.
  EXPECT_NE(K::number(m), 0);
  std::vector<std::string> names;
  // A lambda without captures converts to the plain function pointer that the walk takes. The
  // vector therefore travels through the void pointer argument, and the lambda casts it back to
  // the same type.
  EXPECT_EQ(K::names(m, [](const char *n, void *v) { static_cast<std::vector<std::string> *>(v)->push_back(n); },
                     &names),
            1);
  // Only the first name is compared, since a row may carry aliases: the signature row also answers
  // to MOCK-SIG-ALIAS.
  EXPECT_EQ(names.front(), K::kName);
  // The method store keeps the object: a second fetch is the same one.
  typename K::Object *again = K::fetch(nullptr, K::kName, "provider=opprov-a");
  // Pointer equality is the point here, as equal names would also hold for two separate objects.
  // The second fetch still hands out its own reference, which is why it is freed separately.
  EXPECT_EQ(again, m);
  K::free(again);
  // Another operation's name is not found under this one.
  const char *foreign = K::kOperation == KRVN_OP_KEM ? "MOCK-SIG" : "MOCK-KEM";
  // The KEM kind asks for MOCK-SIG and the other three ask for MOCK-KEM, so no kind looks up its
  // own name. With no property query, a miss can only come from the operation and not from the
  // provider choice.
  EXPECT_EQ(K::fetch(nullptr, foreign, nullptr), nullptr);
  K::free(m);
}

// Mixes the typed and the generic count functions on one object to show that both work on the same
// counter. With a starting count of 2 the steps give 3, 4, 3 and 2 again.
TYPED_TEST(OpMethod, CountedThroughTheContextHead) {
  using K = TypeParam;
  typename K::Object *m = K::fetch(nullptr, K::kName, "provider=opprov-b");
  ASSERT_NE(m, nullptr);
  // A key context holds the object by its head, at the object's address.
  KRVN_PKEY_OP_METHOD *head = m;
  EXPECT_EQ(static_cast<void *>(head), static_cast<void *>(m));
  // Taken as a baseline instead of expecting 1, because the method store may hold references
  // besides the one this test got.
  const int32_t before = head->refcnt;
  EXPECT_EQ(K::up_ref(m), 1);
  EXPECT_EQ(head->refcnt, before + 1);
  EXPECT_EQ(krvn_pkey_op_method_up_ref(head), 1);
  EXPECT_EQ(head->refcnt, before + 2);
  krvn_pkey_op_method_free(head);
  K::free(m);
  // Reading the count after two frees is valid only because the reference from the fetch is still
  // held. The next free gives that one up, and neither pointer may be used after it.
  EXPECT_EQ(head->refcnt, before);
  K::free(m);
  // Freeing null must be a no-op, which the fixtures and the table loop below rely on.
  K::free(nullptr);
}

TYPED_TEST(OpMethod, FromOneProviderAndFromAll) {
  using K = TypeParam;
  typename K::Object *a = K::fetch(nullptr, K::kName, "provider=opprov-a");
  ASSERT_NE(a, nullptr);
  // This load takes a provider reference of its own, which the unload further down returns. The
  // provider stays usable afterwards because the suite setup loaded it as well.
  auto *prov_b = KRVN_PROVIDER_load(nullptr, "opprov-b");
  ASSERT_NE(prov_b, nullptr);
  typename K::Object *b = K::fetch_from_prov(prov_b, K::kName, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(K::provider(b), prov_b);
  // The number belongs to the name and not to the provider, so two objects from different
  // providers share it.
  EXPECT_EQ(K::number(a), K::number(b));
  // Only opprov-b's row is in reach, whatever the query asks for.
  EXPECT_EQ(K::fetch_from_prov(prov_b, K::kName, "provider=opprov-a"), nullptr);
  KRVN_PROVIDER_unload(prov_b);
  // Counts the rows met per provider. It is handed to the walk as a void pointer, so it has to
  // stay alive until do_all returns.
  struct Seen {
    int a = 0, b = 0;
  } seen;
  K::do_all(
      [](typename K::Object *m, void *v) {
        auto *s = static_cast<Seen *>(v);
        // The walk covers every provided method of this kind, so rows of other names have to be
        // skipped before counting.
        if (!K::is_a(m, K::kName)) return;
        const std::string p = provider_name(K::provider(m));
        // The comparison adds 0 or 1. A row visited twice would give 2 and fail, which a plain
        // flag would hide.
        s->a += p == "opprov-a";
        s->b += p == "opprov-b";
      },
      &seen);
  EXPECT_EQ(seen.a, 1);
  EXPECT_EQ(seen.b, 1);
  K::free(b);
  K::free(a);
}

// The lists are asked for on the method alone, before any operation context exists. The provider
// callback must therefore receive a null state together with the provider's own context.
TYPED_TEST(OpMethod, ParameterListsAskTheProviderWithoutState) {
  using K = TypeParam;
  typename K::Object *m = K::fetch(nullptr, K::kName, "provider=opprov-a");
  ASSERT_NE(m, nullptr);
  void *provctx = krvn_provider_ctx(K::provider(m));
  // Seeds the record with a non-null state and a null provider context, the reverse of what is
  // expected. The checks can then pass only if the callback really ran and overwrote both fields.
  opmock::last_list_call = {&provctx, nullptr};
  // Compares addresses: the provider's array must come back itself, not a copy of it.
  EXPECT_EQ(K::gettable(m), opmock::kGettable);
  EXPECT_EQ(opmock::last_list_call.state, nullptr);
  EXPECT_EQ(opmock::last_list_call.provctx, provctx);
  // Seeded again, since the values left by the gettable call would satisfy the settable checks
  // even if the second callback were not reached.
  opmock::last_list_call = {&provctx, nullptr};
  EXPECT_EQ(K::settable(m), opmock::kSettable);
  EXPECT_EQ(opmock::last_list_call.state, nullptr);
  EXPECT_EQ(opmock::last_list_call.provctx, provctx);
  EXPECT_EQ(K::gettable(nullptr), nullptr);
  EXPECT_EQ(K::settable(nullptr), nullptr);
  K::free(m);
}

// ---- which tables each kind takes ----

#define E(id) KRVN_DISPATCH_ENTRY(id, stub)
// A table is passed on as a bare pointer without a length, so each list has to finish with this
// entry or the constructor would read past its end.
#define END KRVN_DISPATCH_END

// One handwritten table with the constructor it goes to and the expected verdict. The constructors
// share one untyped signature, so all four kinds fit in a single array.
struct Case {
  const char *what;
  void *(*from_algorithm)(int, const KRVN_ALGORITHM *, KRVN_PROVIDER *);
  std::vector<KRVN_DISPATCH> fns;
  bool accepted;
};

// Builds method objects without a fetch. The constructors still need a real provider and a name
// number, and the fetched signature supplies both for all kinds.
class OpMethodTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { opmock::load(); }
  void SetUp() override {
    ERR_clear_error();
    sig_ = EVP_SIGNATURE_fetch(nullptr, "MOCK-SIG", "provider=opprov-a");
    ASSERT_NE(sig_, nullptr);
  }
  // Runs even when the assertion in SetUp fails. The pointer is then null, which the free function
  // accepts.
  void TearDown() override {
    EVP_SIGNATURE_free(sig_);
    ERR_clear_error();
  }
  // Every kind's constructor answers its own record type as a pointer; the
  // head is the record's base, at its address.
  KRVN_PKEY_OP_METHOD *build(const Case &c) {
    // The row lives on the stack and points into the case's vector, so it is good for this call
    // only. The alias after the colon is there to show that just the first name ends up in
    // type_name.
    const KRVN_ALGORITHM row = {"MOCK-ROW:MOCK-ROW-ALIAS", "provider=opprov-a", c.fns.data(), "a row"};
    // The getter hands out a borrowed const pointer while the constructor takes a mutable one. No
    // reference is taken here, so sig_ must outlive the call.
    auto *prov = const_cast<KRVN_PROVIDER *>(EVP_SIGNATURE_get0_provider(sig_));
    // A cast from void pointer makes no address adjustment, so this is right only while the head
    // sits at offset zero of each record. The caller owns the result and frees it.
    return static_cast<KRVN_PKEY_OP_METHOD *>(c.from_algorithm(evp_signature_get_number(sig_), &row, prov));
  }
  EVP_SIGNATURE *sig_ = nullptr;
};

// These macros expand to comma-separated entries that belong together, so a case below shows by
// what it adds or leaves out which rule it tests.
#define SIG_CTX E(KRVN_FUNC_SIGNATURE_NEWCTX), E(KRVN_FUNC_SIGNATURE_FREECTX)
#define SIGN E(KRVN_FUNC_SIGNATURE_SIGN_INIT), E(KRVN_FUNC_SIGNATURE_SIGN)
#define CIPHER_CTX E(KRVN_FUNC_ASYM_CIPHER_NEWCTX), E(KRVN_FUNC_ASYM_CIPHER_FREECTX)
// Three of the four functions an exchange needs. Derive is left out so that the cases can add,
// omit or repeat it.
#define EXCH E(KRVN_FUNC_KEYEXCH_NEWCTX), E(KRVN_FUNC_KEYEXCH_INIT), E(KRVN_FUNC_KEYEXCH_FREECTX)
#define KEM_CTX E(KRVN_FUNC_KEM_NEWCTX), E(KRVN_FUNC_KEM_FREECTX)
#define KEM_ENC E(KRVN_FUNC_KEM_ENCAPSULATE_INIT), E(KRVN_FUNC_KEM_ENCAPSULATE)
#define KEM_DEC E(KRVN_FUNC_KEM_DECAPSULATE_INIT), E(KRVN_FUNC_KEM_DECAPSULATE)

// Walks the tables of all kinds through one loop. A half-filled group must be refused when the
// object is built, so that an operation does not start and then find its next step absent.
TEST_F(OpMethodTables, EachKindKeepsItsCountRules) {
  // Numbers beyond the table, such as 33 and 0x7fff, leave a valid signature table valid. A
  // repeated number counts once: two free-context entries do not make up for the absent
  // new-context one.
  auto *const sig = evp_signature_from_algorithm;
  auto *const cipher = evp_asym_cipher_from_algorithm;
  // The exchange cases show that distinct functions are counted, not entries: new context, derive,
  // derive and free context are four entries but three functions, so the table is refused.
  auto *const exch = evp_keyexch_from_algorithm;
  // A KEM side counts its plain init, its authenticated init and its run, and both sides must
  // match. An authenticated decapsulation init plus decapsulate makes 2 against the 2 of KEM_ENC
  // and passes, while 3 against 2 fails.
  auto *const kem = evp_kem_from_algorithm;
  const Case cases[] = {
      {"signature: sign", sig, {SIG_CTX, SIGN, END}, true},
      {"signature: empty", sig, {END}, false},
      {"signature: new context without free", sig, {E(KRVN_FUNC_SIGNATURE_NEWCTX), SIGN, END}, false},
      {"signature: contexts but no init", sig, {SIG_CTX, END}, false},
      {"signature: sign init without sign", sig, {SIG_CTX, E(KRVN_FUNC_SIGNATURE_SIGN_INIT), END}, false},
      {"signature: sign without any init", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_SIGN), E(KRVN_FUNC_SIGNATURE_VERIFY_INIT), E(KRVN_FUNC_SIGNATURE_VERIFY), END},
       false},
      {"signature: sign-message trio without sign", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT), E(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE),
        E(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_FINAL), END},
       true},
      {"signature: sign-message init with sign only", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT), E(KRVN_FUNC_SIGNATURE_SIGN), END}, true},
      {"signature: sign-message init without final", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_INIT), E(KRVN_FUNC_SIGNATURE_SIGN_MESSAGE_UPDATE), END}, false},
      {"signature: verify-message final without an init", sig,
       {SIG_CTX, SIGN, E(KRVN_FUNC_SIGNATURE_VERIFY_MESSAGE_FINAL), END}, false},
      {"signature: verify-recover init without its run", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT), END}, false},
      {"signature: verify-recover alone", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER_INIT), E(KRVN_FUNC_SIGNATURE_VERIFY_RECOVER), END}, true},
      {"signature: digest sign one-shot", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT), E(KRVN_FUNC_SIGNATURE_DIGEST_SIGN), END}, true},
      {"signature: digest sign update without final", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT), E(KRVN_FUNC_SIGNATURE_DIGEST_SIGN_UPDATE), END}, false},
      {"signature: digest verify update and final", sig,
       {SIG_CTX, E(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT), E(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_UPDATE),
        E(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_FINAL), END},
       true},
      {"signature: digest verify init alone", sig, {SIG_CTX, E(KRVN_FUNC_SIGNATURE_DIGEST_VERIFY_INIT), END}, false},
      {"signature: get context parameters without the list", sig,
       {SIG_CTX, SIGN, E(KRVN_FUNC_SIGNATURE_GET_CTX_PARAMS), END}, false},
      {"signature: settable digest parameters without the setter", sig,
       {SIG_CTX, SIGN, E(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS), END}, false},
      {"signature: both digest parameter pairs", sig,
       {SIG_CTX, SIGN, E(KRVN_FUNC_SIGNATURE_GET_CTX_MD_PARAMS), E(KRVN_FUNC_SIGNATURE_GETTABLE_CTX_MD_PARAMS),
        E(KRVN_FUNC_SIGNATURE_SET_CTX_MD_PARAMS), E(KRVN_FUNC_SIGNATURE_SETTABLE_CTX_MD_PARAMS), END},
       true},
      {"signature: numbers above the table are ignored", sig, {SIG_CTX, SIGN, E(33), E(0x7fff), END}, true},
      {"signature: a repeated free context counts once", sig,
       {E(KRVN_FUNC_SIGNATURE_FREECTX), E(KRVN_FUNC_SIGNATURE_FREECTX), SIGN, END}, false},
      {"cipher: encryption", cipher,
       {CIPHER_CTX, E(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT), E(KRVN_FUNC_ASYM_CIPHER_ENCRYPT), END}, true},
      {"cipher: decryption only", cipher,
       {CIPHER_CTX, E(KRVN_FUNC_ASYM_CIPHER_DECRYPT_INIT), E(KRVN_FUNC_ASYM_CIPHER_DECRYPT), END}, true},
      {"cipher: encrypt init without encrypt", cipher, {CIPHER_CTX, E(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT), END},
       false},
      {"cipher: neither direction", cipher, {CIPHER_CTX, END}, false},
      {"cipher: one direction whole, the other half", cipher,
       {CIPHER_CTX, E(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT), E(KRVN_FUNC_ASYM_CIPHER_ENCRYPT),
        E(KRVN_FUNC_ASYM_CIPHER_DECRYPT), END},
       false},
      {"cipher: no free context", cipher,
       {E(KRVN_FUNC_ASYM_CIPHER_NEWCTX), E(KRVN_FUNC_ASYM_CIPHER_ENCRYPT_INIT), E(KRVN_FUNC_ASYM_CIPHER_ENCRYPT), END},
       false},
      {"exchange: the four", exch, {EXCH, E(KRVN_FUNC_KEYEXCH_DERIVE), END}, true},
      {"exchange: with peer, copy and parameters", exch,
       {EXCH, E(KRVN_FUNC_KEYEXCH_DERIVE), E(KRVN_FUNC_KEYEXCH_SET_PEER), E(KRVN_FUNC_KEYEXCH_DUPCTX),
        E(KRVN_FUNC_KEYEXCH_SET_CTX_PARAMS), E(KRVN_FUNC_KEYEXCH_SETTABLE_CTX_PARAMS), END},
       true},
      {"exchange: without derive", exch, {EXCH, E(KRVN_FUNC_KEYEXCH_SET_PEER), END}, false},
      {"exchange: derive twice instead of init", exch,
       {E(KRVN_FUNC_KEYEXCH_NEWCTX), E(KRVN_FUNC_KEYEXCH_DERIVE), E(KRVN_FUNC_KEYEXCH_DERIVE),
        E(KRVN_FUNC_KEYEXCH_FREECTX), END},
       false},
      {"exchange: gettable without get", exch,
       {EXCH, E(KRVN_FUNC_KEYEXCH_DERIVE), E(KRVN_FUNC_KEYEXCH_GETTABLE_CTX_PARAMS), END}, false},
      {"kem: both sides", kem, {KEM_CTX, KEM_ENC, KEM_DEC, END}, true},
      {"kem: encapsulation only (2 and 0)", kem, {KEM_CTX, KEM_ENC, END}, false},
      {"kem: both sides with their authenticated inits (3 and 3)", kem,
       {KEM_CTX, KEM_ENC, E(KRVN_FUNC_KEM_AUTH_ENCAPSULATE_INIT), KEM_DEC, E(KRVN_FUNC_KEM_AUTH_DECAPSULATE_INIT),
        END},
       true},
      {"kem: authenticated encapsulation only on one side (3 and 2)", kem,
       {KEM_CTX, KEM_ENC, E(KRVN_FUNC_KEM_AUTH_ENCAPSULATE_INIT), KEM_DEC, END}, false},
      {"kem: authenticated decapsulation without its plain init (2 and 2)", kem,
       {KEM_CTX, KEM_ENC, E(KRVN_FUNC_KEM_AUTH_DECAPSULATE_INIT), E(KRVN_FUNC_KEM_DECAPSULATE), END}, true},
      {"kem: no free context", kem, {E(KRVN_FUNC_KEM_NEWCTX), KEM_ENC, KEM_DEC, END}, false},
      {"kem: set parameters without the list", kem, {KEM_CTX, KEM_ENC, KEM_DEC, E(KRVN_FUNC_KEM_SET_CTX_PARAMS), END},
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, because a refused table leaves an error behind and the next accepted
    // one is checked for an empty queue.
    ERR_clear_error();
    KRVN_PKEY_OP_METHOD *m = build(c);
    EXPECT_EQ(m != nullptr, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(ERR_peek_error(), 0UL);
      EXPECT_STREQ(m->type_name, "MOCK-ROW");
      EXPECT_STREQ(m->description, "a row");
      // A new object starts with exactly one reference, the caller's, so the single free at the
      // end of the loop releases it.
      EXPECT_EQ(m->refcnt, 1);
    } else {
      // Peeks at the newest entry, so errors raised earlier in the same call would not hide the
      // verdict.
      const unsigned long e = ERR_peek_last_error();
      EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_EVP);
      EXPECT_STREQ(ERR_reason_error_string(e), "invalid provider functions");
    }
    // Reached for refused tables too, with a null pointer that has to be tolerated.
    krvn_pkey_op_method_free(m);
  }
}

// Repeats the sign entry with a different function. The table stays valid, so only the stored
// pointer tells which entry was kept.
TEST_F(OpMethodTables, TheFirstEntryOfANumberWins) {
  const KRVN_DISPATCH twice[] = {SIG_CTX,
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN_INIT, stub),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, stub),
                                 KRVN_DISPATCH_ENTRY(KRVN_FUNC_SIGNATURE_SIGN, other_stub),
                                 END};
  const KRVN_ALGORITHM row = {"MOCK-ROW", "provider=opprov-a", twice, nullptr};
  auto *prov = const_cast<KRVN_PROVIDER *>(EVP_SIGNATURE_get0_provider(sig_));
  auto *s = static_cast<EVP_SIGNATURE *>(evp_signature_from_algorithm(evp_signature_get_number(sig_), &row, prov));
  ASSERT_NE(s, nullptr);
  // The member has its own function type, so both sides are cast to one common type before their
  // addresses are compared.
  EXPECT_EQ(reinterpret_cast<void (*)(void)>(s->sign), reinterpret_cast<void (*)(void)>(stub));
  EXPECT_EQ(s->prov, prov);
  // The row above has no description, and the object must keep that null instead of substituting a
  // text.
  EXPECT_EQ(s->description, nullptr);
  // The record holds its own copy of the first name and a provider
  // reference, both released with the last reference.
  EVP_SIGNATURE_free(s);
}

// The table itself is one that is accepted elsewhere, so the null name is the only cause of the
// refusal. Unlike a bad table, this leaves the error queue empty.
TEST_F(OpMethodTables, ARowWithoutNameIsRefusedQuietly) {
  const KRVN_DISPATCH fns[] = {SIG_CTX, SIGN, END};
  const KRVN_ALGORITHM row = {nullptr, "provider=opprov-a", fns, nullptr};
  auto *prov = const_cast<KRVN_PROVIDER *>(EVP_SIGNATURE_get0_provider(sig_));
  void *m = evp_signature_from_algorithm(evp_signature_get_number(sig_), &row, prov);
  EXPECT_EQ(m, nullptr);
  EXPECT_EQ(ERR_peek_error(), 0UL);
}

}  // namespace
