// The curve key managers called through their tables: what each supplies,
// the descriptor arrays, and the corners the public API does not reach
// (load, selections, export of a key without its public half, set-params
// on a peer's key share, generation parameters, validation of a tampered
// pair).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "tests/providers/keymgmt/ecx/ecx_kmgmt_support.h"
#include "tests/support/err_records.h"

namespace {

using ecxkm::Bytes;
using ecxkm::Key;
using ecxkm::Manager;
using ecxkm::op;

// Selections are bit masks. kPair asks for both halves at once, so a key holding just one of them
// fails has() and validate() under it.
constexpr int kPriv = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
constexpr int kPub = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
constexpr int kPair = KRVN_KEYMGMT_SELECT_KEYPAIR;
constexpr int kDomain = KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS;
constexpr int kOther = KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS;

// The first RFC pair of the manager's type.
std::pair<Bytes, Bytes> rfc_pair(const Manager &m, int which = 0) {
  // The type test comes first, so which counts down only on rows of the manager's own type. With
  // which = 1 the first matching row compares 1 and leaves 0, rows of other types change nothing,
  // and the second matching row is returned. The result is private half first, public half second.
  for (const qtest::KatCase &c : qtest::read_kat(ecxkm::vectors("/ecx_keymgmt/keypairs.txt")))
    if (c["Type"] == m.name && which-- == 0) return {qtest::unhex(c["Priv"]), qtest::unhex(c["Pub"])};
  // Throwing stops the test when the vector file is short; an empty pair would let later
  // comparisons run on no bytes.
  throw qtest::KatError(std::string("no pair for ") + m.name);
}

// Each test runs once per manager. The helpers look an operation up by its number in that
// manager's table and call it directly, so a test sees the raw return value and the error queue
// just as the operation left them.
class EcxKeymgmtOps : public ::testing::TestWithParam<Manager> {
 protected:
  // Expected results that differ between curves are chosen from this entry's type, keylen and
  // montgomery flag.
  const Manager &m = GetParam();

  // new returns an untyped pointer. Key takes ownership of it and frees it with krvn_ecx_key_free.
  Key fresh() { return Key(static_cast<ECX_KEY *>(op<KRVN_FUNC_keymgmt_new_fn>(m, 1)(ecxkm::provctx()))); }

  // An empty vector leaves its entry out of the array, which is how a public-only key is made.
  // Note the order: this helper takes the private half first, while key_params takes the public
  // half first.
  Key imported(int selection, const Bytes &priv, const Bytes &pub) {
    Key key = fresh();
    // The array points into pub and priv without copying them, so both must stay alive until the
    // import returns.
    std::vector<KRVN_PARAM> params = ecxkm::key_params(pub, priv);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(op<KRVN_FUNC_keymgmt_import_fn>(m, 40)(key.get(), selection, params.data()), 1);
    return key;
  }

  Key pair(int which = 0) {
    auto [priv, pub] = rfc_pair(m, which);
    return imported(kPair, priv, pub);
  }

  int has(const ECX_KEY *k, int selection) { return op<KRVN_FUNC_keymgmt_has_fn>(m, 21)(k, selection); }
  int validate(const ECX_KEY *k, int selection) { return op<KRVN_FUNC_keymgmt_validate_fn>(m, 22)(k, selection, 0); }
  int match(const ECX_KEY *a, const ECX_KEY *b, int selection) {
    return op<KRVN_FUNC_keymgmt_match_fn>(m, 23)(a, b, selection);
  }
  int set_params(ECX_KEY *k, const KRVN_PARAM *params) {
    return op<KRVN_FUNC_keymgmt_set_params_fn>(m, 13)(k, params);
  }

  // What export handed its callback: the names and the bytes, or nothing
  // when export failed or the callback was not called.
  struct Exported {
    // -1 is neither of the results the tests expect from export, so a ret that was never filled in
    // cannot pass for a refusal, which is 0.
    int ret = -1;
    int calls = 0;
    std::vector<std::string> names;
    Bytes pub, priv;
  };
  // Runs export with a callback that records what it was given and returns answer, so a test can
  // also play a receiver that refuses the data.
  Exported export_of(ECX_KEY *k, int selection, int answer = 1) {
    struct Arg {
      Exported *out;
      int answer;
    };
    Exported out;
    Arg arg{&out, answer};
    // The lambda captures nothing, since only then does it convert to the plain function pointer
    // export takes. Its state travels through varg instead.
    auto cb = [](const KRVN_PARAM params[], void *varg) -> int {
      auto *a = static_cast<Arg *>(varg);
      ++a->out->calls;
      a->out->names = ecxkm::names_of(params);
      // octets copies the bytes, so the result does not depend on the array outliving the
      // callback. A missing name gives an empty vector; names tells which entries were really
      // there.
      a->out->pub = ecxkm::octets(params, "pub");
      a->out->priv = ecxkm::octets(params, "priv");
      return a->answer;
    };
    out.ret = op<KRVN_FUNC_keymgmt_export_fn>(m, 42)(k, selection, cb, &arg);
    return out;
  }

  // Walks the whole generation sequence: gen-init with the parameters, gen without a progress
  // callback, then cleanup. The key is used after its context is gone, so it must not depend on
  // it. A null key is a possible result that callers check for, but a null context is recorded as
  // a failure here.
  Key generated(int selection, const KRVN_PARAM *params = nullptr) {
    void *g = op<KRVN_FUNC_keymgmt_gen_init_fn>(m, 2)(ecxkm::provctx(), selection, params);
    EXPECT_NE(g, nullptr);
    Key key(static_cast<ECX_KEY *>(op<KRVN_FUNC_keymgmt_gen_fn>(m, 6)(g, nullptr, nullptr)));
    op<KRVN_FUNC_keymgmt_gen_cleanup_fn>(m, 7)(g);
    return key;
  }
};

// Exactly the operations the managers supply, every one of them.
TEST_P(EcxKeymgmtOps, SuppliesItsOperationNumbers) {
  std::set<int> numbers;
  // An entry with function_id 0 ends the table.
  for (const KRVN_DISPATCH *d = m.table; d->function_id != 0; ++d) {
    EXPECT_NE(d->function, nullptr) << d->function_id;
    // insert reports false in second when the number is already there. Without this check the set
    // would hide a duplicate entry.
    EXPECT_TRUE(numbers.insert(d->function_id).second) << "twice: " << d->function_id;
  }
  // The comparison is exact, so adding or dropping an operation must be reflected here. Number 3,
  // which the DHX manager uses to set a template, is not in these tables.
  EXPECT_EQ(numbers, (std::set<int>{1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 21, 22, 23, 40, 41, 42, 43, 44}));
}

TEST_P(EcxKeymgmtOps, DescriptorArrays) {
  using Entry = std::pair<std::string, unsigned>;
  // Turns a descriptor array into name and type pairs in array order. A null array and one with no
  // entries both give an empty list, so callers that care about the difference test the pointer
  // themselves.
  auto entries = [](const KRVN_PARAM *p) {
    std::vector<Entry> out;
    for (; p != nullptr && p->key != nullptr; ++p) {
      // A descriptor only announces a name and a type, so it carries no data pointer.
      EXPECT_EQ(p->data, nullptr) << p->key;
      out.emplace_back(p->key, p->data_type);
    }
    return out;
  };
  const unsigned I = KRVN_PARAM_INTEGER, U = KRVN_PARAM_UTF8_STRING, O = KRVN_PARAM_OCTET_STRING;
  void *pc = ecxkm::provctx();
  // Order counts in this comparison. The Montgomery managers place mandatory-digest and
  // encoded-pub-key between max-size and pub.
  const std::vector<Entry> gettable =
      m.montgomery ? std::vector<Entry>{{"bits", I}, {"security-bits", I}, {"max-size", I}, {"mandatory-digest", U},
                                        {"encoded-pub-key", O}, {"pub", O}, {"priv", O}}
                   : std::vector<Entry>{{"bits", I}, {"security-bits", I}, {"max-size", I}, {"pub", O}, {"priv", O}};
  EXPECT_EQ(entries(op<KRVN_FUNC_keymgmt_gettable_params_fn>(m, 12)(pc)), gettable);
  const std::vector<Entry> settable =
      m.montgomery ? std::vector<Entry>{{"encoded-pub-key", O}, {"properties", U}} : std::vector<Entry>{};
  const KRVN_PARAM *set = op<KRVN_FUNC_keymgmt_settable_params_fn>(m, 14)(pc);
  // The Edwards managers accept no settings but still return an array, one with nothing in it.
  // entries alone could not tell that from null.
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(entries(set), settable);
  EXPECT_EQ(entries(op<KRVN_FUNC_keymgmt_gen_settable_params_fn>(m, 5)(nullptr, pc)),
            (std::vector<Entry>{{"group", U}, {"properties", U}, {"dhkem-ikm", O}}));
  // 41 belongs to import and 43 to export. Both are called through the same function type and must
  // give the same answers.
  for (int number : {41, 43}) {
    auto *types = op<KRVN_FUNC_keymgmt_import_types_fn>(m, number);
    // Both names are listed whichever half is selected; only a selection without key bits gives
    // null.
    for (int selection : {kPriv, kPub, kPair, KRVN_KEYMGMT_SELECT_ALL})
      EXPECT_EQ(entries(types(selection)), (std::vector<Entry>{{"pub", O}, {"priv", O}})) << selection;
    EXPECT_EQ(types(KRVN_KEYMGMT_SELECT_ALL_PARAMETERS), nullptr);
  }
}

TEST_P(EcxKeymgmtOps, HasAsksOnlyForTheSelectedHalves) {
  Key empty = fresh();
  Key full = pair();
  Key pub_only = imported(kPub, {}, rfc_pair(m).second);
  // A null key has nothing, not even for a selection that asks for neither half. A real key
  // answers 1 to the same selection, even when it is empty.
  EXPECT_EQ(has(nullptr, kOther), 0);
  for (const ECX_KEY *k : {empty.get(), full.get(), pub_only.get()}) EXPECT_EQ(has(k, kOther), 1);
  EXPECT_EQ(has(empty.get(), kPub), 0);
  EXPECT_EQ(has(empty.get(), kPriv), 0);
  EXPECT_EQ(has(full.get(), kPair), 1);
  EXPECT_EQ(has(pub_only.get(), kPub), 1);
  EXPECT_EQ(has(pub_only.get(), kPair), 0);
}

TEST_P(EcxKeymgmtOps, MatchComparesWhatBothKeysHave) {
  // a and a2 are separate objects with the same bytes, so a match between them comes from
  // comparing contents and not addresses. b is the second pair of the same type.
  Key a = pair(), a2 = pair(), b = pair(1);
  Key a_pub = imported(kPub, {}, rfc_pair(m).second);
  auto *dup = op<KRVN_FUNC_keymgmt_dup_fn>(m, 44);
  Key a_priv(static_cast<ECX_KEY *>(dup(a.get(), kPriv))), b_priv(static_cast<ECX_KEY *>(dup(b.get(), kPriv)));
  ASSERT_NE(a_priv, nullptr);
  // The private comparisons below mean something only if the copy really lacks its public half;
  // otherwise the public bytes could decide the match.
  ASSERT_FALSE(a_priv->haspubkey);
  Key a2_priv(static_cast<ECX_KEY *>(dup(a2.get(), kPriv)));
  EXPECT_EQ(match(a.get(), a2.get(), kPair), 1);
  EXPECT_EQ(match(a.get(), a_pub.get(), kPub), 1);
  EXPECT_EQ(match(a.get(), b.get(), kPair), 0);
  // With no public half on either side the private bytes decide: equal for a and a2, different for
  // a and b.
  EXPECT_EQ(match(a_priv.get(), a2_priv.get(), kPair), 1);
  EXPECT_EQ(match(a_priv.get(), b_priv.get(), kPair), 0);
  // Neither half can be compared.
  EXPECT_EQ(match(a_priv.get(), a_pub.get(), kPair), 0);
  // Selections without key bits do not look at the key bytes, so two different keys of one type
  // match.
  EXPECT_EQ(match(a.get(), b.get(), kOther), 1);
  EXPECT_EQ(match(a.get(), b.get(), kDomain), 1);
  // A key of another type with the same bytes is another key.
  const Manager &other = m.type == ECX_KEY_TYPE_X25519 ? ecxkm::manager("ED25519")
                         : m.type == ECX_KEY_TYPE_ED25519 ? ecxkm::manager("X25519")
                                                          : m;
  // Only X25519 and ED25519 share a length, 32 bytes. X448 has 56 and ED448 57, so those managers
  // get m itself as a marker, and comparing addresses skips the block.
  if (&other != &m) {
    Key foreign(krvn_ecx_key_dup(a.get(), kPair));
    // Only the type field changes; the bytes stay equal. The mismatch must therefore come from the
    // type, which counts even under kDomain, where key bytes are not compared.
    foreign->type = other.type;
    EXPECT_EQ(match(a.get(), foreign.get(), kDomain), 0);
    EXPECT_EQ(match(a.get(), foreign.get(), kPub), 0);
  }
}

TEST_P(EcxKeymgmtOps, LoadTakesTheReferencedKeyOnlyAtPointerSize) {
  // load receives the address of a key pointer, together with the size of that pointer.
  auto *load = op<KRVN_FUNC_keymgmt_load_fn>(m, 8);
  ECX_KEY *decoded = krvn_ecx_key_new(nullptr, m.type, 0, nullptr);
  for (size_t wrong : {size_t{3}, size_t{16}}) {
    // Any other size is refused before the reference is used up: decoded keeps its key, ready for
    // the valid call below.
    EXPECT_EQ(load(&decoded, wrong), nullptr);
    EXPECT_NE(decoded, nullptr);
  }
  Key taken(static_cast<ECX_KEY *>(load(&decoded, sizeof decoded)));
  EXPECT_NE(taken, nullptr);
  // load clears the caller's pointer as it hands the key over. This leaves taken as the sole
  // owner, so the key is freed once.
  EXPECT_EQ(decoded, nullptr);
}

TEST_P(EcxKeymgmtOps, ExportHandsOverOneArray) {
  Key k = pair();
  auto [priv, pub] = rfc_pair(m);
  // Both halves arrive in a single callback call, not one call per half.
  Exported all = export_of(k.get(), KRVN_KEYMGMT_SELECT_ALL);
  EXPECT_EQ(all.ret, 1);
  EXPECT_EQ(all.calls, 1);
  EXPECT_EQ(all.pub, pub);
  EXPECT_EQ(all.priv, priv);
  Exported pub_sel = export_of(k.get(), kPub);
  // The exact list also proves that a public export does not carry the private half along.
  EXPECT_EQ(pub_sel.names, std::vector<std::string>{"pub"});
  // The callback's answer is export's.
  Exported refused = export_of(k.get(), kPair, 0);
  EXPECT_EQ(refused.ret, 0);
  EXPECT_EQ(refused.calls, 1);
  // With no key bit selected, export fails without calling back.
  Exported none = export_of(k.get(), KRVN_KEYMGMT_SELECT_ALL_PARAMETERS);
  EXPECT_EQ(none.ret, 0);
  EXPECT_EQ(none.calls, 0);
}

// A key whose public half is absent exports none: all-zero bytes would
// pass for a public key (for X25519 a low-order point).
TEST_P(EcxKeymgmtOps, KeyWithoutPublicHalfExportsNoPublicKey) {
  Key k = pair();
  Key priv_only(static_cast<ECX_KEY *>(op<KRVN_FUNC_keymgmt_dup_fn>(m, 44)(k.get(), kPriv)));
  ASSERT_NE(priv_only, nullptr);
  // Asking for both halves succeeds with the one that is there. Asking for the missing half alone,
  // further down, fails without a callback.
  Exported both = export_of(priv_only.get(), kPair);
  EXPECT_EQ(both.ret, 1);
  EXPECT_EQ(both.names, std::vector<std::string>{"priv"});
  EXPECT_EQ(both.priv, rfc_pair(m).first);
  Exported pub = export_of(priv_only.get(), kPub);
  EXPECT_EQ(pub.ret, 0);
  EXPECT_EQ(pub.calls, 0);
  Key empty = fresh();
  EXPECT_EQ(export_of(empty.get(), kPair).calls, 0);

  // 64 bytes is more than the longest key, 57 for ED448, so a short buffer cannot be why pub stays
  // unwritten.
  unsigned char buf[64];
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("pub", buf, sizeof buf), KRVN_PARAM_construct_end()};
  EXPECT_EQ(op<KRVN_FUNC_keymgmt_get_params_fn>(m, 11)(priv_only.get(), params), 1);
  // get-params still answers 1, so a caller learns that the public half is absent only by testing
  // whether the parameter was modified.
  EXPECT_FALSE(KRVN_PARAM_modified(&params[0]));
}

TEST_P(EcxKeymgmtOps, ValidateRecomputesThePublicKey) {
  Key k = pair();
  EXPECT_EQ(validate(k.get(), KRVN_KEYMGMT_SELECT_ALL), 1);
  EXPECT_EQ(validate(k.get(), kPriv), 1);
  // Another key's public half beside this private half.
  Key swapped = pair();
  Key other = pair(1);
  // Overwrites just the bytes; the key still counts as having both halves, and they no longer
  // belong together.
  std::memcpy(swapped->pubkey, other->pubkey, m.keylen);
  // Selecting the public half alone does not compare it with the private one. Only kPair exposes
  // the mismatch.
  EXPECT_EQ(validate(swapped.get(), kPub), 1);
  EXPECT_EQ(validate(swapped.get(), kPair), 0);

  Key pub_only = imported(kPub, {}, rfc_pair(m).second);
  EXPECT_EQ(validate(pub_only.get(), kPub), 1);
  EXPECT_EQ(validate(pub_only.get(), kPair), 0);
  Key empty = fresh();
  // Nothing is selected that could be invalid, so even an empty key passes.
  EXPECT_EQ(validate(empty.get(), kOther), 1);

  // A key of another length is not this manager's.
  const Manager &other_len = m.keylen == 32 ? ecxkm::manager("X448") : ecxkm::manager("X25519");
  // The 32-byte managers get an X448 key of 56 bytes; X448 and ED448 get an X25519 key of 32.
  Key foreign(krvn_ecx_key_new(nullptr, other_len.type, 0, nullptr));
  // The queue must start empty, because exactly one record is expected from the call below.
  ERR_clear_error();
  EXPECT_EQ(validate(foreign.get(), kPub), 0);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_PROV);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), PROV_R_ALGORITHM_MISMATCH);
  EXPECT_EQ(errs[0].func, "ecx_validate");
  EXPECT_EQ(errs[0].file, "providers/implementations/keymgmt/ecx_kmgmt");
}

// A peer's key share replaces the key and leaves no private half; one of
// the wrong size leaves the key as it was. The Edwards managers take
// nothing and say yes.
TEST_P(EcxKeymgmtOps, SetParamsTakesAnEncodedPublicKey) {
  Key k = pair();
  // A copy, since the later calls may change the key's own bytes.
  const Bytes before(k->pubkey, k->pubkey + m.keylen);
  Bytes share = rfc_pair(m, 1).second;
  // One byte short of the manager's length, with otherwise valid contents, so only the size can
  // cause the refusal.
  Bytes short_share(share.begin(), share.end() - 1);
  KRVN_PARAM bad[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", short_share.data(), short_share.size()),
                      KRVN_PARAM_construct_end()};
  KRVN_PARAM good[] = {KRVN_PARAM_construct_octet_string("encoded-pub-key", share.data(), share.size()),
                       KRVN_PARAM_construct_end()};
  // No parameters means nothing to do, which counts as success.
  EXPECT_EQ(set_params(k.get(), nullptr), 1);
  if (!m.montgomery) {
    EXPECT_EQ(set_params(k.get(), good), 1);
    EXPECT_EQ(Bytes(k->pubkey, k->pubkey + m.keylen), before);
    EXPECT_EQ(has(k.get(), kPair), 1);
    return;
  }
  EXPECT_EQ(set_params(k.get(), bad), 0);
  EXPECT_EQ(Bytes(k->pubkey, k->pubkey + m.keylen), before);
  EXPECT_EQ(has(k.get(), kPair), 1);
  // Recomputing the public key shows that the refused share left both halves intact and still
  // belonging together.
  EXPECT_EQ(validate(k.get(), kPair), 1);

  EXPECT_EQ(set_params(k.get(), good), 1);
  EXPECT_EQ(Bytes(k->pubkey, k->pubkey + m.keylen), share);
  // The old private half does not belong to the new public key, so it has to go; keeping it would
  // leave a mismatched pair.
  EXPECT_EQ(has(k.get(), kPriv), 0);
  EXPECT_EQ(has(k.get(), kPub), 1);

  int not_a_string = 1;
  KRVN_PARAM props[] = {KRVN_PARAM_construct_int("properties", &not_a_string), KRVN_PARAM_construct_end()};
  // An integer under a string name is refused.
  EXPECT_EQ(set_params(k.get(), props), 0);
  char query[] = "provider=default";
  // Size 0 does not mean an empty string here: the whole text arrives, as the comparison with
  // propq shows. For the octet strings below, 0 does mean empty.
  props[0] = KRVN_PARAM_construct_utf8_string("properties", query, 0);
  EXPECT_EQ(set_params(k.get(), props), 1);
  ASSERT_NE(k->propq, nullptr);
  EXPECT_STREQ(k->propq, query);
}

TEST_P(EcxKeymgmtOps, GenerationParameters) {
  auto *init = op<KRVN_FUNC_keymgmt_gen_init_fn>(m, 2);
  auto *set = op<KRVN_FUNC_keymgmt_gen_set_params_fn>(m, 4);
  auto *cleanup = op<KRVN_FUNC_keymgmt_gen_cleanup_fn>(m, 7);
  // Cleanup accepts null, while set-params on a null context reports failure.
  cleanup(nullptr);
  EXPECT_EQ(set(nullptr, nullptr), 0);
  // One context serves the whole table of cases, so a refused group must not stop a later setting
  // from being accepted.
  void *g = init(ecxkm::provctx(), kPair, nullptr);
  ASSERT_NE(g, nullptr);
  struct Case {
    const char *group;
    bool ok;
  };
  // A Montgomery manager takes its own group name, for X25519 in either letter case, and refuses
  // the other curve's. The Edwards managers refuse any group tried here, even their own name.
  const std::vector<Case> cases =
      m.type == ECX_KEY_TYPE_X25519 ? std::vector<Case>{{"x25519", true}, {"X25519", true}, {"x448", false}}
      : m.type == ECX_KEY_TYPE_X448 ? std::vector<Case>{{"X448", true}, {"x25519", false}}
                                    : std::vector<Case>{{"x25519", false}, {m.name, false}};
  for (const Case &c : cases) {
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group", const_cast<char *>(c.group), 0),
                           KRVN_PARAM_construct_end()};
    ERR_clear_error();
    EXPECT_EQ(set(g, params), c.ok ? 1 : 0) << c.group;
    if (!c.ok) {
      const auto errs = qtest::drain_errors();
      ASSERT_EQ(errs.size(), 1u) << c.group;
      EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_PROV);
      // The expected constant is reduced with ERR_GET_REASON like the recorded code, so that both
      // sides are in the same form.
      EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
      EXPECT_EQ(errs[0].func, "ecx_gen_set_params");
    }
  }
  unsigned char ikm[32] = {1};
  KRVN_PARAM empty_ikm[] = {KRVN_PARAM_construct_octet_string("dhkem-ikm", ikm, 0), KRVN_PARAM_construct_end()};
  // Empty material is accepted by each manager, including the Edwards ones, which fail only when
  // real material reaches generation.
  EXPECT_EQ(set(g, empty_ikm), 1);
  ERR_clear_error();
  cleanup(g);
}

// Generation from input keying material derives the key pair of RFC 9180
// (A.1.1's ephemeral key for X25519), clamped; the Edwards keys have no
// such derivation and generate nothing.
TEST_P(EcxKeymgmtOps, GenerationFromInputKeyingMaterial) {
  // The material must be as long as the private key: 56 bytes for X448, 32 for the rest.
  std::vector<unsigned char> ikm(m.type == ECX_KEY_TYPE_X448 ? 56 : 32, 7);
  if (m.type == ECX_KEY_TYPE_X25519)
    ikm = qtest::unhex("7268600d403fce431561aef583ee1613527cff655c1343f29812e66706df3234");
  KRVN_PARAM params[] = {KRVN_PARAM_construct_octet_string("dhkem-ikm", ikm.data(), ikm.size()),
                         KRVN_PARAM_construct_end()};
  Key k = generated(kPair, params);
  if (m.type == ECX_KEY_TYPE_ED25519 || m.type == ECX_KEY_TYPE_ED448) {
    // The refusal comes from gen, not gen-init: generated() would record a failure if the context
    // were null.
    EXPECT_EQ(k, nullptr);
    ERR_clear_error();
    return;
  }
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(validate(k.get(), KRVN_KEYMGMT_SELECT_ALL), 1);
  Key again = generated(kPair, params);
  // The same material must give the same pair; random generation would give two different ones.
  EXPECT_EQ(match(k.get(), again.get(), kPair), 1);
  if (m.type == ECX_KEY_TYPE_X25519) {
    // The clamping can be read off the private key. Its first byte 0x50 has the low three bits
    // clear, and its last byte 0x76 masked with 0xC0 gives 0x40.
    EXPECT_EQ(qtest::hex(k->privkey, 32), "50c4a758a802cd8b936eceea314432798d5baf2d7e9235dc084ab1b9cfa2f776");
    EXPECT_EQ(qtest::hex(k->pubkey, 32), "37fda3567bdbd628e88668c3c8d7e97d1d1253b6d4ea6d44c150f741f1bf4431");
  }

  // Once set, the material stays through an empty one and through one of
  // another type, which is refused before it is read.
  void *g = op<KRVN_FUNC_keymgmt_gen_init_fn>(m, 2)(ecxkm::provctx(), kPair, params);
  ASSERT_NE(g, nullptr);
  auto *set = op<KRVN_FUNC_keymgmt_gen_set_params_fn>(m, 4);
  int not_octets = 1;
  KRVN_PARAM wrong[] = {KRVN_PARAM_construct_int("dhkem-ikm", &not_octets), KRVN_PARAM_construct_end()};
  KRVN_PARAM empty[] = {KRVN_PARAM_construct_octet_string("dhkem-ikm", ikm.data(), 0), KRVN_PARAM_construct_end()};
  ERR_clear_error();
  EXPECT_EQ(set(g, wrong), 0);
  // A wrong type fails without leaving an error record, unlike the wrong length at the end of this
  // test.
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  EXPECT_EQ(set(g, empty), 1);
  Key kept(static_cast<ECX_KEY *>(op<KRVN_FUNC_keymgmt_gen_fn>(m, 6)(g, nullptr, nullptr)));
  op<KRVN_FUNC_keymgmt_gen_cleanup_fn>(m, 7)(g);
  ASSERT_NE(kept, nullptr);
  // k came from the same material, so a match proves that neither the refused nor the empty
  // setting replaced it.
  EXPECT_EQ(match(k.get(), kept.get(), kPair), 1);

  // Now 31 bytes, or 55 for X448. The parameter carries its own size and so has to be built again.
  ikm.pop_back();
  params[0] = KRVN_PARAM_construct_octet_string("dhkem-ikm", ikm.data(), ikm.size());
  EXPECT_EQ(generated(kPair, params), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_INVALID_INPUT_LENGTH);
  ERR_clear_error();
}

TEST_P(EcxKeymgmtOps, GeneratedKeys) {
  char query[] = "provider=default";
  KRVN_PARAM props[] = {KRVN_PARAM_construct_utf8_string("properties", query, 0), KRVN_PARAM_construct_end()};
  Key k = generated(kPair, props);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(has(k.get(), kPair), 1);
  EXPECT_EQ(validate(k.get(), KRVN_KEYMGMT_SELECT_ALL), 1);
  // The property query given to the generation context ends up on the key itself.
  ASSERT_NE(k->propq, nullptr);
  EXPECT_STREQ(k->propq, query);
  Key k2 = generated(kPair);
  ASSERT_NE(k2, nullptr);
  // Without input material each pair is random, so two of them differ.
  EXPECT_EQ(match(k.get(), k2.get(), kPair), 0);

  // Without a key-pair bit, an empty key.
  Key bare = generated(KRVN_KEYMGMT_SELECT_ALL_PARAMETERS);
  // The result is an object without halves, not null, which would mean that generation failed.
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(has(bare.get(), kPub), 0);
  EXPECT_EQ(has(bare.get(), kPriv), 0);
}

INSTANTIATE_TEST_SUITE_P(Managers, EcxKeymgmtOps, ::testing::ValuesIn(ecxkm::kManagers), ecxkm::manager_name);

// Generated Montgomery private keys take the form RFC 7748 gives them,
// every time.
TEST(EcxKeymgmtGen, MontgomeryPrivateKeysAreClamped) {
  // One round could pass by luck. An unclamped key meets the X25519 checks, five bits in total,
  // once in 32 times, and the X448 checks, three bits, once in 8, so the rounds make a missing
  // clamp show.
  for (int i = 0; i < 16; ++i) {
    void *g = op<KRVN_FUNC_keymgmt_gen_init_fn>(ecxkm::manager("X25519"), 2)(ecxkm::provctx(), kPair, nullptr);
    Key x25519(static_cast<ECX_KEY *>(op<KRVN_FUNC_keymgmt_gen_fn>(ecxkm::manager("X25519"), 6)(g, nullptr, nullptr)));
    op<KRVN_FUNC_keymgmt_gen_cleanup_fn>(ecxkm::manager("X25519"), 7)(g);
    ASSERT_NE(x25519, nullptr);
    // Keys are little-endian: byte 0 holds the lowest bits, and the low three must be clear.
    EXPECT_EQ(x25519->privkey[0] & 0x07, 0);
    // In the last byte the top bit must be clear and the one below it set, so masking with 0xC0
    // leaves 0x40.
    EXPECT_EQ(x25519->privkey[31] & 0xC0, 0x40);

    g = op<KRVN_FUNC_keymgmt_gen_init_fn>(ecxkm::manager("X448"), 2)(ecxkm::provctx(), kPair, nullptr);
    Key x448(static_cast<ECX_KEY *>(op<KRVN_FUNC_keymgmt_gen_fn>(ecxkm::manager("X448"), 6)(g, nullptr, nullptr)));
    op<KRVN_FUNC_keymgmt_gen_cleanup_fn>(ecxkm::manager("X448"), 7)(g);
    ASSERT_NE(x448, nullptr);
    // X448 clears only the low two bits and sets the top bit of its last byte, byte 55.
    EXPECT_EQ(x448->privkey[0] & 0x03, 0);
    EXPECT_EQ(x448->privkey[55] & 0x80, 0x80);
  }
}

}  // namespace
