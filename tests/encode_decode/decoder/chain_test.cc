// Decoder contexts and the decoding chain over scripted decoders: which
// candidates try a level's input and from where, what the construct
// callback sees, the failure texts, the widening with feeding decoders,
// and the calls of a context and its instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decoder_mocks.h"
#include "include/korvane/bio.h"
#include "include/korvane/krvn_decodererr.h"
#include "tests/core/fetch/test_provider.h"
#include "tests/support/err_records.h"

namespace {

using namespace decmock;

struct Accepted {
  std::vector<std::string> data;  // the "data" of every object offered
  std::vector<std::string> by;    // the decoder that offered it
  int answer = 1;                 // what the callback answers
};

int record_construct(KRVN_DECODER_INSTANCE *inst, const KRVN_PARAM *params, void *arg) {
  auto *a = static_cast<Accepted *>(arg);
  const void *p = nullptr;
  size_t n = 0;
  const KRVN_PARAM *d = KRVN_PARAM_locate_const(params, "data");
  if (d != nullptr && KRVN_PARAM_get_octet_string_ptr(d, &p, &n))
    a->data.emplace_back(static_cast<const char *>(p), n);
  else
    a->data.emplace_back("<none>");
  a->by.push_back(KRVN_DECODER_get0_name(KRVN_DECODER_INSTANCE_get_decoder(inst)));
  return a->answer;
}

class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_scripts();
    ERR_clear_error();
  }
  void TearDown() override {
    KRVN_DECODER_CTX_free(ctx);
    for (KRVN_DECODER *d : fetched) KRVN_DECODER_free(d);
    fetched.clear();
  }
  // Offers decoder n of provider 0 with its names and properties.
  void offer(const char *names, const char *props, const KRVN_DISPATCH *table) {
    pc.specs[0].offer(KRVN_OP_DECODER, names, props, nullptr, table);
  }
  void load() { pc.load(0, "t0"); }
  // Decoders 0 RSA (reads DER in PrivateKeyInfo), 1 EC (reads DER) and
  // 2 DER (reads PEM), and 3 TXT (reads PEM) when asked, added in that
  // order: DER recognises "PEM:" and hands up an RSA object of the given
  // structure, RSA recognises "K:", EC anything.
  void rsa_and_ec_below_der(const char *structure, bool with_txt) {
    offer("RSA", "provider=t0,input=DER,structure=PrivateKeyInfo", kFull<0>);
    offer("EC", "provider=t0,input=DER", kFull<1>);
    offer("DER", "provider=t0,input=PEM", kFull<2>);
    if (with_txt) offer("TXT", "provider=t0,input=PEM", kFull<3>);
    load();
    for (const char *n : {"RSA", "EC", "DER"}) add(n, nullptr);
    if (with_txt) add("TXT", nullptr);
    g_scripts[2].prefix = "PEM:";
    g_scripts[2].data_type = "RSA";
    g_scripts[2].structure = structure;
    g_scripts[0].prefix = "K:";
    g_scripts[1].prefix = "";
  }
  // Decodes "PEM:K:7" over those decoders with every object refused: the
  // RSA decoder reads "K:7" below DER and EC reads nothing.
  Accepted refuse_all_and_decode_key() {
    Accepted a;
    a.answer = -1;
    construct_into(&a);
    EXPECT_EQ(decode_text("PEM:K:7"), 0);
    EXPECT_EQ(g_scripts[0].seen, std::vector<std::string>{"K:7"});
    EXPECT_TRUE(g_scripts[1].seen.empty());
    EXPECT_EQ(a.data, (std::vector<std::string>{"K:7", "7"}));
    return a;
  }
  // Adds the decoder fetched by name and property query.
  void add(const char *name, const char *props) {
    KRVN_DECODER *d = KRVN_DECODER_fetch(pc.ctx, name, props);
    ASSERT_NE(d, nullptr) << name;
    fetched.push_back(d);
    ASSERT_EQ(KRVN_DECODER_CTX_add_decoder(ctx, d), 1) << name;
  }
  void construct_into(Accepted *a) {
    ASSERT_EQ(KRVN_DECODER_CTX_set_construct(ctx, record_construct), 1);
    ASSERT_EQ(KRVN_DECODER_CTX_set_construct_data(ctx, a), 1);
  }
  int decode_text(const std::string &text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    return KRVN_DECODER_from_data(ctx, &p, &n);
  }

  qtest::ProviderContext pc;
  KRVN_DECODER_CTX *ctx = KRVN_DECODER_CTX_new();
  std::vector<KRVN_DECODER *> fetched;
};

TEST_F(Chain, AContextWithoutDecodersSaysSoWithReason102) {
  const std::string text =
      "No decoders were found. For standard decoders you need at least one of the default or base providers "
      "available. Did you forget to load them?";
  for (KRVN_DECODER_CTX *c : {ctx, static_cast<KRVN_DECODER_CTX *>(nullptr)}) {
    BIO *in = BIO_new_mem_buf("K:1", 3);
    EXPECT_EQ(KRVN_DECODER_from_bio(c, in), 0);
    BIO_free(in);
    auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_KRVN_DECODER);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), KRVN_DECODER_R_DECODER_NOT_FOUND);
    EXPECT_EQ(errs[0].data, text);
  }
}

// The six fields of the text: a space only when both are set.
TEST_F(Chain, NothingAcceptedNamesTheWantedTypeAndStructure) {
  offer("RSA", "provider=t0,input=DER,structure=SubjectPublicKeyInfo", kFull<0>);
  load();
  add("RSA", nullptr);
  g_scripts[0].prefix = "never";
  struct Case {
    const char *type, *structure, *text;
  };
  const Case cases[] = {
      {"DER", "SubjectPublicKeyInfo",
       "No supported data to decode.  Input type: DER, Input structure: SubjectPublicKeyInfo"},
      {"DER", nullptr, "No supported data to decode. Input type: DER"},
      {nullptr, "SubjectPublicKeyInfo", "No supported data to decode. Input structure: SubjectPublicKeyInfo"},
      {nullptr, nullptr, "No supported data to decode. "},
  };
  for (const Case &c : cases) {
    KRVN_DECODER_CTX_set_input_type(ctx, c.type);
    KRVN_DECODER_CTX_set_input_structure(ctx, c.structure);
    EXPECT_EQ(decode_text("K:1"), 0);
    auto errs = qtest::drain_errors();
    // The decoder's own error went with its mark.
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(ERR_R_UNSUPPORTED));
    EXPECT_EQ(errs[0].data, c.text);
  }
}

// The later-added decoder is tried first; one that returns without
// calling back leaves the next to read from the same place, and the
// errors of its looking are gone.
TEST_F(Chain, ACandidateThatPassesLeavesTheSameInputToTheNext) {
  offer("RSA", "provider=t0,input=DER", kFull<0>);
  offer("EC", "provider=t0,input=DER", kFull<1>);
  load();
  add("RSA", nullptr);
  add("EC", nullptr);
  g_scripts[0].prefix = "K:";
  g_scripts[1].prefix = "X:";
  Accepted a;
  construct_into(&a);
  ASSERT_EQ(decode_text("K:5"), 1);
  EXPECT_EQ(g_scripts[1].seen, std::vector<std::string>{"K:5"});
  EXPECT_EQ(g_scripts[0].seen, std::vector<std::string>{"K:5"});
  EXPECT_EQ(a.data, std::vector<std::string>{"5"});
  EXPECT_EQ(a.by, std::vector<std::string>{"RSA"});
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A construct callback that says no (negative included) lets the chain
// go on with the object's "data"; the next level reads only what the
// producing decoder's name says it made, of the named type.
TEST_F(Chain, ARefusedObjectGoesOnToTheDecodersOfItsForm) {
  rsa_and_ec_below_der("type-specific", true);
  g_scripts[3].prefix = "never";
  // "type-specific" says nothing: the RSA decoder tried despite its
  // structure, EC not at all (not "RSA"), TXT (input PEM) not below DER.
  const Accepted a = refuse_all_and_decode_key();
  EXPECT_EQ(g_scripts[3].seen, std::vector<std::string>{"PEM:K:7"});
  EXPECT_EQ(a.by, (std::vector<std::string>{"DER", "RSA"}));
}

// The next level reads the first "data", "data-type" and "data-structure"
// an object has, whatever stands around them: names that only begin or
// nearly end like them are not theirs, and a second of a name is ignored.
TEST_F(Chain, ALevelReadsTheFirstOfEachOfTheObjectsOwnParameters) {
  rsa_and_ec_below_der("PrivateKeyInfo", false);
  g_scripts[2].before = {{"d", "EC"},          {"dat", "EC"},           {"database", "EC"},
                         {"data-typ", "EC"},   {"data-types", "EC"},    {"data-structur", "x"},
                         {"data-structures", "x"}, {"datatype", "EC"}};
  g_scripts[2].after = {{"data", "not octets"}, {"data-type", "EC"}, {"data-structure", "SubjectPublicKeyInfo"}};
  refuse_all_and_decode_key();
}

TEST_F(Chain, AStreamThatCannotTellItsPositionDecodesThroughABuffer) {
  offer("RSA", "provider=t0,input=DER", kFull<0>);
  offer("EC", "provider=t0,input=DER", kFull<1>);
  load();
  add("RSA", nullptr);
  add("EC", nullptr);
  g_scripts[0].prefix = "K:";
  g_scripts[1].prefix = "X:";
  struct Source {
    std::string text;
    size_t at = 0;
  } src{"K:9"};
  BIO_METHOD *m = BIO_meth_new(0x82 | BIO_TYPE_SOURCE_SINK, "no position");
  BIO_meth_set_read(m, [](BIO *b, char *out, int n) {
    auto *s = static_cast<Source *>(BIO_get_data(b));
    int k = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), s->text.size() - s->at));
    std::memcpy(out, s->text.data() + s->at, static_cast<size_t>(k));
    s->at += static_cast<size_t>(k);
    return k;
  });
  BIO_meth_set_ctrl(m, [](BIO *, int cmd, long, void *) -> long { return cmd == BIO_C_FILE_TELL ? -1 : 0; });
  BIO *in = BIO_new(m);
  BIO_set_data(in, &src);
  BIO_set_init(in, 1);
  ASSERT_EQ(BIO_tell(in), -1);
  Accepted a;
  construct_into(&a);
  EXPECT_EQ(KRVN_DECODER_from_bio(ctx, in), 1);
  EXPECT_EQ(g_scripts[0].seen, std::vector<std::string>{"K:9"});
  EXPECT_EQ(a.data, std::vector<std::string>{"9"});
  // The caller's stream is its own again.
  EXPECT_EQ(BIO_next(in), nullptr);
  BIO_free(in);
  BIO_meth_free(m);
}

TEST_F(Chain, DecodingFromDataStopsAtTheNextObject) {
  offer("RSA", "provider=t0,input=DER", kFull<0>);
  load();
  add("RSA", nullptr);
  g_scripts[0].prefix = "K:";
  Accepted a;
  construct_into(&a);
  const std::string two = "K:1;K:22;";
  const auto *p = reinterpret_cast<const unsigned char *>(two.data());
  size_t n = two.size();
  ASSERT_EQ(KRVN_DECODER_from_data(ctx, &p, &n), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(p), n), "K:22;");
  ASSERT_EQ(KRVN_DECODER_from_data(ctx, &p, &n), 1);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(a.data, (std::vector<std::string>{"1", "22"}));

  EXPECT_EQ(KRVN_DECODER_from_data(ctx, nullptr, &n), 0);
  const unsigned char *none = nullptr;
  EXPECT_EQ(KRVN_DECODER_from_data(ctx, &none, &n), 0);
  EXPECT_EQ(KRVN_DECODER_from_data(ctx, &p, nullptr), 0);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 3u);
  for (const auto &e : errs) EXPECT_EQ(ERR_GET_REASON(e.code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
}

// A fatal error ends the decoding with the decoder's errors kept and no
// text of the framework's over them.
TEST_F(Chain, AFatalErrorEndsEverythingAndKeepsItsErrors) {
  offer("RSA", "provider=t0,input=DER", kFull<0>);
  offer("EC", "provider=t0,input=DER", kFull<1>);
  load();
  add("RSA", nullptr);
  add("EC", nullptr);
  g_scripts[1].prefix = "K:";
  g_scripts[1].fatal = true;
  g_scripts[0].prefix = "K:";
  Accepted a;
  construct_into(&a);
  EXPECT_EQ(decode_text("K:1"), 0);
  EXPECT_TRUE(g_scripts[0].seen.empty());
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_PROV);
}

// The caller's structure is held against the first structured candidate.
TEST_F(Chain, TheWantedStructureIsComparedWithTheFirstStructuredCandidateOnly) {
  offer("RSA", "provider=t0,input=DER,structure=PrivateKeyInfo", kFull<0>);
  offer("EC", "provider=t0,input=DER,structure=SubjectPublicKeyInfo", kFull<1>);
  offer("DSA", "provider=t0,input=DER", kFull<2>);
  load();
  for (const char *n : {"RSA", "EC", "DSA"}) add(n, nullptr);
  for (int i = 0; i < 3; ++i) g_scripts[i].prefix = "never";
  KRVN_DECODER_CTX_set_input_structure(ctx, "PrivateKeyInfo");
  EXPECT_EQ(decode_text("K:1"), 0);
  // DSA has no structure: tried. EC is the first with one, and differs.
  // RSA comes after the comparison was made: tried.
  EXPECT_EQ(g_scripts[2].seen.size(), 1u);
  EXPECT_TRUE(g_scripts[1].seen.empty());
  EXPECT_EQ(g_scripts[0].seen.size(), 1u);
  ERR_clear_error();
}

// Decoders named for the form another reads are added, same-form ones in
// the first pass of an iteration and those of a new form in the second.
TEST_F(Chain, WideningAddsTheFeedingDecodersSameFormFirst) {
  offer("RSA", "provider=t0,input=DER", kFull<0>);
  offer("DER", "provider=t0,input=PEM", kFull<1>);
  offer("DER", "provider=t0,input=DER,structure=EncryptedPrivateKeyInfo", kFull<2>);
  offer("TXT", "provider=t0,input=DER", kFull<3>);
  load();
  add("RSA", nullptr);
  ASSERT_EQ(KRVN_DECODER_CTX_add_extra(ctx, pc.ctx, nullptr), 1);
  ASSERT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 3);
  EXPECT_STRCASEEQ(krvn::decoder::instance_at(ctx, 1)->input_structure, "EncryptedPrivateKeyInfo");
  EXPECT_STRCASEEQ(krvn::decoder::instance_at(ctx, 2)->input_type, "PEM");
  // The PEM one was made and let go in the first pass, then kept; the one
  // that reads nothing the key decoder takes was never made.
  EXPECT_EQ(g_scripts[1].newctx, 2);
  EXPECT_EQ(g_scripts[2].newctx, 1);
  EXPECT_EQ(g_scripts[3].newctx, 0);
  KRVN_DECODER_CTX_free(ctx);
  ctx = nullptr;
  EXPECT_EQ(g_scripts[1].freectx, 2);
  EXPECT_EQ(g_scripts[2].freectx, 1);
}

TEST_F(Chain, WideningStopsAfterElevenIterations) {
  // Each feeds the other, for ever.
  offer("A", "provider=t0,input=B", kFull<0>);
  offer("B", "provider=t0,input=A", kFull<1>);
  offer("KEY", "provider=t0,input=A", kFull<2>);
  load();
  add("KEY", nullptr);
  ASSERT_EQ(KRVN_DECODER_CTX_add_extra(ctx, pc.ctx, nullptr), 1);
  EXPECT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 1 + 11);
  EXPECT_EQ(KRVN_DECODER_CTX_add_extra(nullptr, pc.ctx, nullptr), 0);
  KRVN_DECODER_CTX *empty = KRVN_DECODER_CTX_new();
  EXPECT_EQ(KRVN_DECODER_CTX_add_extra(empty, pc.ctx, nullptr), 1);
  EXPECT_EQ(KRVN_DECODER_CTX_get_num_decoders(empty), 0);
  KRVN_DECODER_CTX_free(empty);
  ERR_clear_error();
}

TEST_F(Chain, ADecoderWithoutContextFunctionsIsCalledForNeither) {
  offer("RSA", "provider=t0,input=DER", kBare<0>);
  load();
  add("RSA", nullptr);
  KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_at(ctx, 0);
  EXPECT_EQ(KRVN_DECODER_INSTANCE_get_decoder_ctx(inst), nullptr);
  int set = 7;
  EXPECT_EQ(KRVN_DECODER_INSTANCE_get_input_structure(inst, &set), nullptr);
  EXPECT_EQ(set, 0);
  EXPECT_STRCASEEQ(KRVN_DECODER_INSTANCE_get_input_type(inst), "DER");
  // Nothing to export with: refused without a call.
  pkeymock::Key k{1};
  pkeymock::Key *ref = &k;
  KRVN_CALLBACK *cb = [](const KRVN_PARAM *, void *) { return 1; };
  EXPECT_EQ(KRVN_DECODER_export(inst, &ref, sizeof ref, cb, &k), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(KRVN_DECODER_CTX_set_params(ctx, nullptr), 1);
  KRVN_DECODER_INSTANCE *dup = krvn_decoder_instance_dup(inst);
  ASSERT_NE(dup, nullptr);
  EXPECT_EQ(dup->decoderctx, nullptr);
  krvn_decoder_instance_free(dup);
}

TEST_F(Chain, ExportHandsTheReferenceToTheDecoderWithItsContext) {
  offer("RSA", "provider=t0,input=DER", kFull<0>);
  load();
  add("RSA", nullptr);
  KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_at(ctx, 0);
  pkeymock::Key k{42};
  pkeymock::Key *ref = &k;
  int got = 0;
  KRVN_CALLBACK *cb = [](const KRVN_PARAM *params, void *arg) {
    return KRVN_PARAM_get_int(KRVN_PARAM_locate_const(params, "value"), static_cast<int *>(arg));
  };
  EXPECT_EQ(KRVN_DECODER_export(inst, &ref, sizeof ref, cb, &got), 1);
  EXPECT_EQ(got, 42);
  EXPECT_EQ(g_scripts[0].exports, 1);
  EXPECT_EQ(KRVN_DECODER_export(nullptr, &ref, sizeof ref, cb, &got), 0);
  EXPECT_EQ(KRVN_DECODER_export(inst, nullptr, sizeof ref, cb, &got), 0);
  EXPECT_EQ(KRVN_DECODER_export(inst, &ref, sizeof ref, nullptr, &got), 0);
  EXPECT_EQ(KRVN_DECODER_export(inst, &ref, sizeof ref, cb, nullptr), 0);
  EXPECT_EQ(g_scripts[0].exports, 1);
  EXPECT_EQ(qtest::drain_errors().size(), 4u);
}

// Every instance is given the parameters, even after one refused them.
TEST_F(Chain, ParametersReachEveryInstance) {
  offer("RSA", "provider=t0,input=DER", kFull<0>);
  offer("EC", "provider=t0,input=DER", kFull<1>);
  load();
  add("RSA", nullptr);
  add("EC", nullptr);
  g_scripts[0].prefix = "refuse";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("properties", const_cast<char *>("x=1"), 0),
                         KRVN_PARAM_construct_end()};
  EXPECT_EQ(KRVN_DECODER_CTX_set_params(ctx, params), 0);
  EXPECT_EQ(g_scripts[0].set_params, 1);
  EXPECT_EQ(g_scripts[1].set_params, 1);
  EXPECT_EQ(g_scripts[1].properties, "x=1");
}

TEST_F(Chain, ADecoderWithoutInputPropertyMakesNoInstance) {
  offer("RSA", "provider=t0", kFull<0>);
  load();
  KRVN_DECODER *d = KRVN_DECODER_fetch(pc.ctx, "RSA", nullptr);
  ASSERT_NE(d, nullptr);
  fetched.push_back(d);
  EXPECT_EQ(KRVN_DECODER_CTX_add_decoder(ctx, d), 0);
  EXPECT_EQ(g_scripts[0].newctx, 1);
  EXPECT_EQ(g_scripts[0].freectx, 1);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(ERR_R_INVALID_PROPERTY_DEFINITION));
  EXPECT_EQ(errs[0].data, "the mandatory 'input' property is missing for decoder RSA (properties: provider=t0)");
  EXPECT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 0);
}

TEST(DecoderCtxCalls, ANullContextOrInstanceIsRefusedOrAnsweredEmpty) {
  ERR_clear_error();
  const int null_param = ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(KRVN_DECODER_CTX_set_selection(nullptr, 1), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_set_input_type(nullptr, "DER"), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_set_input_structure(nullptr, "x"), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_set_construct(nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_set_construct_data(nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_set_cleanup(nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_set_params(nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_add_decoder(nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_DECODER_CTX_set_passphrase(nullptr, reinterpret_cast<const unsigned char *>("pw"), 2), 0);
  EXPECT_EQ(KRVN_DECODER_from_bio(nullptr, nullptr), 0);
  EXPECT_EQ(KRVN_DECODER_INSTANCE_get_decoder(nullptr), nullptr);
  EXPECT_EQ(KRVN_DECODER_INSTANCE_get_decoder_ctx(nullptr), nullptr);
  EXPECT_EQ(KRVN_DECODER_INSTANCE_get_input_type(nullptr), nullptr);
  int set = 5;
  EXPECT_EQ(KRVN_DECODER_INSTANCE_get_input_structure(nullptr, &set), nullptr);
  EXPECT_EQ(set, 5);
  auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 14u);
  for (const auto &e : errs) {
    EXPECT_EQ(ERR_GET_LIB(e.code), ERR_LIB_KRVN_DECODER);
    EXPECT_EQ(ERR_GET_REASON(e.code), null_param);
  }
  // The getters of a null context answer without an error.
  EXPECT_EQ(KRVN_DECODER_CTX_get_construct(nullptr), nullptr);
  EXPECT_EQ(KRVN_DECODER_CTX_get_construct_data(nullptr), nullptr);
  EXPECT_EQ(KRVN_DECODER_CTX_get_cleanup(nullptr), nullptr);
  EXPECT_EQ(KRVN_DECODER_CTX_get_num_decoders(nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  KRVN_DECODER_CTX_free(nullptr);
}

// The context's settings come back as set; its cleanup runs once, when
// it is freed, with the construct data.
TEST(DecoderCtxCalls, SettingsComeBackAndTheCleanupRunsAtTheEnd) {
  KRVN_DECODER_CTX *ctx = KRVN_DECODER_CTX_new();
  ASSERT_NE(ctx, nullptr);
  int cleaned = 0;
  EXPECT_EQ(KRVN_DECODER_CTX_set_construct(ctx, record_construct), 1);
  EXPECT_EQ(KRVN_DECODER_CTX_set_construct_data(ctx, &cleaned), 1);
  EXPECT_EQ(KRVN_DECODER_CTX_set_cleanup(ctx, [](void *arg) { ++*static_cast<int *>(arg); }), 1);
  EXPECT_EQ(KRVN_DECODER_CTX_get_construct(ctx), record_construct);
  EXPECT_EQ(KRVN_DECODER_CTX_get_construct_data(ctx), &cleaned);
  EXPECT_NE(KRVN_DECODER_CTX_get_cleanup(ctx), nullptr);
  EXPECT_EQ(KRVN_DECODER_CTX_set_passphrase(ctx, reinterpret_cast<const unsigned char *>("pw"), 2), 1);
  EXPECT_EQ(KRVN_DECODER_CTX_set_selection(ctx, 0), 1);
  EXPECT_EQ(cleaned, 0);
  KRVN_DECODER_CTX_free(ctx);
  EXPECT_EQ(cleaned, 1);
}

}  // namespace
