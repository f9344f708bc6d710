// Encoder and decoder method objects, both kinds held to one design:
// fetch by name, alias and number with the query cache, properties that
// choose the provider, the walk over every method of a kind, names,
// parameters, the getters' null checks and the tables a kind refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "endecoder_sides.h"
#include "include/internal/namemap.h"
#include "include/korvane/provider.h"
#include "tests/core/fetch/test_provider.h"
#include "tests/support/err_records.h"

namespace {

using namespace edtest;

using qtest::one_error;
using qtest::OneError;

// Works on its own copy, so the caller's list keeps its order. Used where a test checks which
// names turned up and not in what sequence.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Callback for names_do_all; out must point to a vector of strings, into which each name is
// copied.
void collect_name(const char *name, void *out) { static_cast<std::vector<std::string> *>(out)->push_back(name); }

// Fixture for tests written once and run for both kinds. S is DecoderSide or EncoderSide and
// supplies the calls, the operation number and the tables, so a test body never names a kind
// itself.
template <class S>
class MethodObject : public ::testing::Test {
 protected:
  // Errors left by an earlier test would otherwise be counted by the one-error checks.
  void SetUp() override { ERR_clear_error(); }
  qtest::ProviderContext pc;
};
using Sides = ::testing::Types<DecoderSide, EncoderSide>;
// Makes each TYPED_TEST below run twice, first with the decoder side and then with the encoder
// side.
TYPED_TEST_SUITE(MethodObject, Sides);

TYPED_TEST(MethodObject, FetchedByAnyNameServedAgainFromTheCache) {
  using S = TypeParam;
  this->pc.specs[0].offer(S::kOp, "RSA:rsaEncryption:1.2.840.113549.1.1.1", "provider=t0,structure=pkcs1",
                          "RSA test", S::kTable);
  this->pc.load(0, "t0");
  // Asks for the second of the three names; the object still reports the first, RSA, as its own
  // name.
  typename S::T *m = S::fetch(this->pc.ctx, "rsaEncryption", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(S::name(m), "RSA");
  EXPECT_STREQ(S::description(m), "RSA test");
  EXPECT_STREQ(S::properties(m), "provider=t0,structure=pkcs1");
  EXPECT_EQ(S::provider(m), this->pc.prov[0]);
  ASSERT_NE(S::parsed(m), nullptr);
  // All names of one algorithm share a number in the library context's name map, so looking up the
  // dotted form must give the number the method carries. A known name has a number above 0.
  const int number = krvn_namemap_name2num(krvn_namemap_stored(this->pc.ctx), "1.2.840.113549.1.1.1");
  EXPECT_GT(number, 0);
  EXPECT_EQ(S::number(m), number);
  EXPECT_EQ(S::is_a(m, "RSA"), 1);
  EXPECT_EQ(S::is_a(m, "1.2.840.113549.1.1.1"), 1);
  EXPECT_EQ(S::is_a(m, "DSA"), 0);

  // The same object again, one reference more, by another name and a query.
  const int32_t refs = S::refs(m);
  typename S::T *again = S::fetch(this->pc.ctx, "RSA", "provider=t0");
  EXPECT_EQ(again, m);
  EXPECT_EQ(S::refs(m), refs + 1);
  EXPECT_EQ(S::up_ref(m), 1);
  EXPECT_EQ(S::refs(m), refs + 2);
  // Three references are given back: m's from the first fetch, the one added by up_ref, and the
  // one that came with again. Freeing null must do nothing and record nothing.
  S::free(m);
  S::free(m);
  S::free(again);
  S::free(nullptr);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TYPED_TEST(MethodObject, PropertiesChooseTheProviderAndAMissNamesTheQuery) {
  using S = TypeParam;
  this->pc.specs[0].offer(S::kOp, "DER", "provider=t0", nullptr, S::kTable);
  // Same name as in t0, so only the property query can tell the two apart.
  this->pc.specs[1].offer(S::kOp, "DER", "provider=t1", nullptr, S::kBare);
  this->pc.load(0, "t0");
  this->pc.load(1, "t1");
  typename S::T *m = S::fetch(this->pc.ctx, "DER", "provider=t1");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(S::provider(m), this->pc.prov[1]);
  S::free(m);

  // The name is known and both providers offer it, but neither matches the query, so the fetch
  // must fail instead of falling back to one of them.
  EXPECT_EQ(S::fetch(this->pc.ctx, "DER", "provider=t2"), nullptr);
  // The error text holds the number the name was given in this context; it is read from the map so
  // that the test does not depend on the order in which names were registered.
  const int number = krvn_namemap_name2num(krvn_namemap_stored(this->pc.ctx), "DER");
  EXPECT_EQ(one_error(), (OneError{S::kLib, ERR_GET_REASON(ERR_R_UNSUPPORTED),
                                   "Non-default library context, Name (DER : " + std::to_string(number) +
                                       "), Properties (provider=t2)"}));
}

TYPED_TEST(MethodObject, AMissInTheGlobalDefaultContext) {
  using S = TypeParam;
  // A null library context means the global default one. The unknown name is reported with number
  // 0 and the null query as <null>.
  EXPECT_EQ(S::fetch(nullptr, "NO-SUCH-CODER", nullptr), nullptr);
  EXPECT_EQ(one_error(), (OneError{S::kLib, ERR_GET_REASON(ERR_R_UNSUPPORTED),
                                   "Global default library context, Name (NO-SUCH-CODER : 0), Properties (<null>)"}));
}

TYPED_TEST(MethodObject, DoAllWalksEveryProviderOfItsKindOnly) {
  using S = TypeParam;
  this->pc.specs[0].offer(S::kOp, "A", "provider=t0", nullptr, S::kTable);
  // Two names but one method, so the walk is expected to deliver B once and B-ALIAS not at all.
  this->pc.specs[0].offer(S::kOp, "B:B-ALIAS", "provider=t0", nullptr, S::kBare);
  this->pc.specs[0].offer(S::kOtherOp, "OTHER-KIND", "provider=t0", nullptr, S::kBare);
  // Tables the provider will not have kept are built afresh for the walk.
  this->pc.specs[1].no_store = true;
  this->pc.specs[1].offer(S::kOp, "C", "provider=t1", nullptr, S::kBare);
  this->pc.load(0, "t0");
  this->pc.load(1, "t1");
  std::vector<std::string> seen;
  // The callback copies the name into a string, so the list does not depend on the methods after
  // the walk.
  S::do_all(
      this->pc.ctx, [](typename S::T *m, void *out) { static_cast<std::vector<std::string> *>(out)->push_back(S::name(m)); },
      &seen);
  EXPECT_EQ(sorted(seen), (std::vector<std::string>{"A", "B", "C"}));
  // Those of the provider without kept tables are still fetched.
  typename S::T *c = S::fetch(this->pc.ctx, "C", nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(S::provider(c), this->pc.prov[1]);
  S::free(c);
}

TYPED_TEST(MethodObject, NamesOfAFetchedAndOfAProviderlessObject) {
  using S = TypeParam;
  this->pc.specs[0].offer(S::kOp, "EC:id-ecPublicKey:1.2.840.10045.2.1", "provider=t0", nullptr, S::kTable);
  this->pc.load(0, "t0");
  typename S::T *m = S::fetch(this->pc.ctx, "EC", nullptr);
  ASSERT_NE(m, nullptr);
  std::vector<std::string> names;
  // The walk over names covers the aliases as well as the first name and returns 1.
  EXPECT_EQ(S::names_do_all(m, collect_name, &names), 1);
  EXPECT_EQ(sorted(names), (std::vector<std::string>{"1.2.840.10045.2.1", "EC", "id-ecPublicKey"}));
  S::free(m);
  // A null object gives 0, and the error check at the end of the test shows that no error is
  // recorded for it, unlike with the getters tested further down.
  EXPECT_EQ(S::names_do_all(nullptr, collect_name, &names), 0);

  // Outside any provider there is no name map: nothing to walk, no name.
  const KRVN_ALGORITHM row = {"LONE:LONE-ALIAS", "provider=none", S::kTable, nullptr};
  // The number passed in is kept as it is, and the name is the part of the row before the first
  // colon: 5 and LONE.
  typename S::T *lone = S::from_algorithm(5, &row, nullptr);
  ASSERT_NE(lone, nullptr);
  EXPECT_STREQ(S::name(lone), "LONE");
  EXPECT_EQ(S::number(lone), 5);
  EXPECT_EQ(S::provider(lone), nullptr);
  // The names of the fetched method are still in the list and would hide that nothing was added.
  names.clear();
  // Walking no names still counts as success.
  EXPECT_EQ(S::names_do_all(lone, collect_name, &names), 1);
  EXPECT_TRUE(names.empty());
  // is_a compares numbers from the name map, so without a provider even the object's own name does
  // not match.
  EXPECT_EQ(S::is_a(lone, "LONE"), 0);
  S::free(lone);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TYPED_TEST(MethodObject, ParametersReachTheFirstProviderFunctionOfTheirNumber) {
  using S = TypeParam;
  this->pc.specs[0].offer(S::kOp, "FULL", "provider=t0", nullptr, S::kTable);
  this->pc.specs[0].offer(S::kOp, "BARE", "provider=t0", nullptr, S::kBare);
  this->pc.load(0, "t0");
  typename S::T *full = S::fetch(this->pc.ctx, "FULL", nullptr);
  typename S::T *bare = S::fetch(this->pc.ctx, "BARE", nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(bare, nullptr);
  // A list holding nothing but its terminator, the entry with a null key.
  KRVN_PARAM none[] = {{nullptr, 0, nullptr, 0, 0}};
  // The full table lists get_params twice, returning 7 and 9; getting 7 shows that the first entry
  // was kept.
  EXPECT_EQ(S::get_params(full, none), 7);
  // Reset before each call, so that a pointer recorded by the previous one cannot pass for this
  // one's.
  g_seen_provctx = nullptr;
  EXPECT_EQ(S::gettable(full), kGettable);
  // The test provider's context is the address of its spec, so this proves the method passed on
  // its own provider's context.
  EXPECT_EQ(g_seen_provctx, &this->pc.specs[0]);
  g_seen_provctx = nullptr;
  EXPECT_EQ(S::settable(full), kSettable);
  EXPECT_EQ(g_seen_provctx, &this->pc.specs[0]);
  // A function the table lacks gives 0 or null, the same answers as a null object.
  EXPECT_EQ(S::get_params(bare, none), 0);
  EXPECT_EQ(S::gettable(bare), nullptr);
  EXPECT_EQ(S::settable(bare), nullptr);
  EXPECT_EQ(S::get_params(nullptr, none), 0);
  EXPECT_EQ(S::gettable(nullptr), nullptr);
  EXPECT_EQ(S::settable(nullptr), nullptr);
  S::free(full);
  S::free(bare);
}

TYPED_TEST(MethodObject, GettersOfANullObjectRecordANullParameter) {
  using S = TypeParam;
  const OneError null_param = {S::kLib, ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER), ""};
  EXPECT_EQ(S::provider(nullptr), nullptr);
  // The error is checked after every single call, so that each getter has to record its own.
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(S::properties(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(S::name(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(S::description(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(S::is_a(nullptr, "RSA"), 0);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(S::parsed(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  // 0 is never a method's number in these tests, so it can stand for failure.
  EXPECT_EQ(S::number(nullptr), 0);
  EXPECT_EQ(one_error(), null_param);
}

TYPED_TEST(MethodObject, AFlushKeepsTheMethodsAndUnloadingTakesThem) {
  using S = TypeParam;
  this->pc.specs[0].offer(S::kOp, "PEM", "provider=t0", nullptr, S::kTable);
  this->pc.load(0, "t0");
  typename S::T *m = S::fetch(this->pc.ctx, "PEM", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(S::flush(this->pc.ctx), 1);
  // The flush empties the remembered query results, not the store of methods, so a new query finds
  // the same object again.
  typename S::T *again = S::fetch(this->pc.ctx, "PEM", "provider=t0");
  EXPECT_EQ(again, m);
  S::free(again);
  // The test's references go back before the provider is unloaded, so none of them keeps the
  // method alive past it.
  S::free(m);

  ASSERT_EQ(KRVN_PROVIDER_unload(this->pc.prov[0]), 1);
  // The handle was given up by the unload and must not be used through pc again.
  this->pc.prov[0] = nullptr;
  // With its provider gone the method must not be served from the store or the cache; the miss is
  // reported like that of any name not on offer.
  EXPECT_EQ(S::fetch(this->pc.ctx, "PEM", nullptr), nullptr);
  EXPECT_EQ(one_error().reason, ERR_GET_REASON(ERR_R_UNSUPPORTED));
}

// The tables each kind refuses, whatever else they hold: a decoder needs
// decode, an encoder encode, and both newctx with freectx; an encoder
// also import_object with free_object, since key encoding frees what the
// one made with the other.
struct TableCase {
  const char *what;
  // Without the end marker, which check_tables adds.
  std::vector<KRVN_DISPATCH> entries;
  bool usable;
};

// A dispatch table is passed as a bare pointer with no length, so its reader stops only at this
// last entry.
std::vector<KRVN_DISPATCH> with_end(std::vector<KRVN_DISPATCH> v) {
  v.push_back(KRVN_DISPATCH_END);
  return v;
}

// Builds a method straight from each table, with no provider or fetch between, so the outcome
// depends on the table alone. A usable one must leave no error, a refused one exactly one.
template <class S>
void check_tables(const std::vector<TableCase> &cases) {
  for (const TableCase &c : cases) {
    ERR_clear_error();
    // Lives until the end of the loop body, so the table is still there while m exists.
    const std::vector<KRVN_DISPATCH> table = with_end(c.entries);
    const KRVN_ALGORITHM row = {"ROW", "provider=t0", table.data(), nullptr};
    typename S::T *m = S::from_algorithm(1, &row, nullptr);
    EXPECT_EQ(m != nullptr, c.usable) << c.what;
    if (c.usable) {
      EXPECT_EQ(ERR_peek_error(), 0u) << c.what;
    } else {
      EXPECT_EQ(one_error(), (OneError{S::kLib, ERR_GET_REASON(ERR_R_INVALID_PROVIDER_FUNCTIONS), ""})) << c.what;
    }
    // m is null for a refused table, which free accepts.
    S::free(m);
  }
}

// Used in the encoder cases too, which relies on both kinds giving newctx and freectx the same
// function numbers.
const KRVN_DISPATCH kNew = KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_NEWCTX, mock_newctx);
const KRVN_DISPATCH kFree = KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_FREECTX, mock_freectx);

TEST(DecoderTables, DecodeAndTheContextPairDecide) {
  const KRVN_DISPATCH decode = KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, mock_decode);
  const KRVN_DISPATCH exp = KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_EXPORT_OBJECT, mock_export_object);
  // export_object changes nothing in any case: a table is accepted with or without it.
  check_tables<DecoderSide>({
      {"decode alone", {decode}, true},
      {"with both context functions", {kNew, kFree, decode, exp}, true},
      {"newctx without freectx", {kNew, decode}, false},
      {"freectx without newctx", {kFree, decode, exp}, false},
      {"no decode", {kNew, kFree, exp}, false},
      {"empty", {}, false},
  });
}

TEST(EncoderTables, EncodeAndBothPairsDecide) {
  const KRVN_DISPATCH encode = KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_ENCODE, mock_encode);
  const KRVN_DISPATCH import = KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_IMPORT_OBJECT, mock_import_object);
  const KRVN_DISPATCH free_obj = KRVN_DISPATCH_ENTRY(KRVN_FUNC_ENCODER_FREE_OBJECT, mock_free_object);
  // In the refused cases one rule is broken at a time, so that a kind which stopped checking one
  // pair would show up in the row for that pair.
  check_tables<EncoderSide>({
      {"encode alone", {encode}, true},
      {"with both pairs", {kNew, kFree, encode, import, free_obj}, true},
      {"newctx without freectx, objects paired", {kNew, encode, import, free_obj}, false},
      {"import_object without free_object, context paired", {kNew, kFree, encode, import}, false},
      {"free_object without import_object", {encode, free_obj}, false},
      {"no encode", {kNew, kFree, import, free_obj}, false},
  });
}

TEST(DecoderTables, AnUnusableRowMakesTheFetchFail) {
  qtest::ProviderContext pc;
  // Static, so the table outlives pc, whose provider offers it by pointer.
  static const KRVN_DISPATCH half[] = {kNew, KRVN_DISPATCH_ENTRY(KRVN_FUNC_DECODER_DECODE, mock_decode),
                                       KRVN_DISPATCH_END};
  pc.specs[0].offer(KRVN_OP_DECODER, "HALF", "provider=t0", nullptr, half);
  pc.load(0, "t0");
  // Cleared after loading, so the two errors counted below come from the fetch.
  ERR_clear_error();
  EXPECT_EQ(KRVN_DECODER_fetch(pc.ctx, "HALF", nullptr), nullptr);
  auto errs = qtest::drain_errors();
  // The refused table is recorded first and the failed fetch after it. The reason is FETCH_FAILED
  // here, not UNSUPPORTED as for a name nobody offers.
  ASSERT_EQ(errs.size(), 2u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(ERR_R_INVALID_PROVIDER_FUNCTIONS));
  EXPECT_EQ(ERR_GET_LIB(errs[1].code), ERR_LIB_KRVN_DECODER);
  EXPECT_EQ(ERR_GET_REASON(errs[1].code), ERR_GET_REASON(ERR_R_FETCH_FAILED));
  // The text goes on with the name's number, so it is cut at the first " : " and only the fixed
  // part is compared.
  EXPECT_EQ(errs[1].data.substr(0, errs[1].data.find(" : ")), "Non-default library context, Name (HALF");
}

// The chain asks whether a decoder produces a form by a number it keeps
// per name: looked up once, then only compared.
TEST(DecoderFastIsA, LooksTheNameUpOnlyWhileTheCacheIsEmpty) {
  qtest::ProviderContext pc;
  pc.specs[0].offer(KRVN_OP_DECODER, "DER:der-alias", "provider=t0", nullptr, kBareDecoder);
  pc.specs[0].offer(KRVN_OP_DECODER, "PEM", "provider=t0", nullptr, kBareDecoder);
  pc.load(0, "t0");
  KRVN_DECODER *der = KRVN_DECODER_fetch(pc.ctx, "DER", nullptr);
  ASSERT_NE(der, nullptr);
  const int pem = krvn_namemap_name2num(krvn_namemap_stored(pc.ctx), "PEM");
  // 0 means that no number has been looked up yet.
  int cache = 0;
  EXPECT_EQ(krvn_decoder_fast_is_a(der, "der-alias", &cache), 1);
  EXPECT_EQ(cache, krvn_decoder_get_number(der));
  // A kept number is compared, whatever name comes with it.
  EXPECT_EQ(krvn_decoder_fast_is_a(der, "PEM", &cache), 1);
  // The reverse case: with PEM's number kept, even DER's own name gives 0.
  cache = pem;
  EXPECT_EQ(krvn_decoder_fast_is_a(der, "DER", &cache), 0);
  // A negative value also counts as empty. The lookup of an unknown name finds 0, which replaces
  // the -1 and matches no method.
  cache = -1;
  EXPECT_EQ(krvn_decoder_fast_is_a(der, "NOT-A-NAME", &cache), 0);
  EXPECT_EQ(cache, 0);
  KRVN_DECODER_free(der);
}

}  // namespace
