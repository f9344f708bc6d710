// Encoder contexts with the tests' own encoders: how the chain chooses its
// encoders and hands each the output below, what reaches the caller's
// stream or buffer, the settings, the instances' life and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encoder_mocks.h"
#include "include/internal/encoder.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_encodererr.h"
#include "tests/core/fetch/test_provider.h"
#include "tests/support/err_records.h"

namespace {

using Strings = std::vector<std::string>;

using qtest::one_error;
using qtest::OneError;
// Builds the record expected from the encoder library. The reason goes through ERR_GET_REASON so
// that it has the same form as a reason taken out of a recorded code; without a data argument the
// record is expected to carry an empty text.
OneError encoder_error(int reason, std::string data = "") {
  return {ERR_LIB_KRVN_ENCODER, ERR_GET_REASON(reason), std::move(data)};
}

// The construct callback hands out its data's text and counts; the cleanup
// counts too.
struct Construct {
  // The text encoders read this as a C string, so it must be a terminated text; null makes
  // construct hand out no object.
  const char *object = "OBJ";
  int constructed = 0;
  int cleaned = 0;
  Strings seen;  // what each construct call saw of its instance
};
// Counts and records the call before returning the object, so a call that gives null still shows
// in the test's data.
const void *construct(KRVN_ENCODER_INSTANCE *inst, void *arg) {
  auto *c = static_cast<Construct *>(arg);
  ++c->constructed;
  // An encoder without a structure property gives null here, which must not reach the string
  // concatenation below; it is written as "-".
  const char *structure = KRVN_ENCODER_INSTANCE_get_output_structure(inst);
  // One entry reads like "KEY der privatekeyinfo ctx": encoder name, output type, structure, and
  // whether the instance has a provider context.
  c->seen.push_back(std::string(KRVN_ENCODER_get0_name(KRVN_ENCODER_INSTANCE_get_encoder(inst))) + " " +
                    KRVN_ENCODER_INSTANCE_get_output_type(inst) + " " + (structure != nullptr ? structure : "-") +
                    (KRVN_ENCODER_INSTANCE_get_encoder_ctx(inst) != nullptr ? " ctx" : " no-ctx"));
  return c->object;
}
// Gets the same construct data as construct does, so one Construct holds both counts and a test
// can check that they pair up.
void cleanup(void *arg) { ++static_cast<Construct *>(arg)->cleaned; }

// A context with the test's own encoders from provider t0. A test calls offer, then add, then want
// if it needs a certain output, then run. The helpers use ASSERT macros, which on failure leave
// only the helper and not the test calling it.
class EncoderCtx : public ::testing::Test {
 protected:
  void SetUp() override {
    enctest::reset();
    ERR_clear_error();
    // The context is made by the member's initializer, before SetUp runs, so its creation can only
    // be checked here.
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    KRVN_ENCODER_CTX_free(ctx);
    // Checked after the free, so it covers that too. A test that provokes an error record must
    // take it off the queue itself, or it fails here.
    EXPECT_EQ(ERR_peek_error(), 0u);
  }

  // Offers each (names, properties, table) from provider t0.
  void offer(const std::vector<std::tuple<const char *, const char *, const KRVN_DISPATCH *>> &rows) {
    // Encoders are registered before the provider is loaded, and add can fetch them by name only
    // after that.
    for (const auto &[names, props, table] : rows) pc.specs[0].offer(KRVN_OP_ENCODER, names, props, nullptr, table);
    pc.load(0, "t0");
  }
  // Adds the encoders of these names, in order, and the callbacks.
  void add(const Strings &names) {
    // The order matters: where several encoders fit a level, the one added last is tried first.
    // The test's own reference is dropped at once, so afterwards the encoder lives by what the
    // context holds.
    for (const std::string &n : names) {
      KRVN_ENCODER *e = KRVN_ENCODER_fetch(pc.ctx, n.c_str(), nullptr);
      ASSERT_NE(e, nullptr) << n;
      ASSERT_EQ(KRVN_ENCODER_CTX_add_encoder(ctx, e), 1) << n;
      KRVN_ENCODER_free(e);
    }
    ASSERT_EQ(KRVN_ENCODER_CTX_set_construct(ctx, construct), 1);
    ASSERT_EQ(KRVN_ENCODER_CTX_set_cleanup(ctx, cleanup), 1);
    ASSERT_EQ(KRVN_ENCODER_CTX_set_selection(ctx, 1), 1);
  }
  // A null structure means "leave it unset". It can't be passed on, because the setter refuses
  // null and records an error.
  void want(const char *type, const char *structure = nullptr) {
    ASSERT_EQ(KRVN_ENCODER_CTX_set_output_type(ctx, type), 1);
    if (structure != nullptr) {
      ASSERT_EQ(KRVN_ENCODER_CTX_set_output_structure(ctx, structure), 1);
    }
  }
  // The text the chain writes to a memory stream; "(failed)" when it fails.
  std::string run() {
    // The construct data is attached only for the length of the run. A context takes its data
    // along when it is freed, and this data is a member of the fixture, so it must be detached
    // again before any free of the context.
    KRVN_ENCODER_CTX_set_construct_data(ctx, &data);
    BIO *mem = BIO_new(BIO_s_mem());
    const int ok = KRVN_ENCODER_to_bio(ctx, mem);
    char *p = nullptr;
    // The pointer leads into the stream's own memory, which is not a terminated string: the text
    // is copied by its length, and before BIO_free.
    const long n = BIO_get_mem_data(mem, &p);
    std::string out = ok == 1 ? std::string(p, static_cast<size_t>(n)) : "(failed)";
    if (ok != 1) {
      EXPECT_EQ(n, 0) << "a failed chain wrote to the caller";
    }
    BIO_free(mem);
    KRVN_ENCODER_CTX_set_construct_data(ctx, nullptr);
    return out;
  }

  qtest::ProviderContext pc;
  // A test may free this context and put a new one or null in its place; TearDown frees whatever
  // is here at the end.
  KRVN_ENCODER_CTX *ctx = KRVN_ENCODER_CTX_new();
  Construct data;
};

// An encoder's name is the type it reads. DER writes the wanted PEM and is the last; KEY's output
// "der" matches the name DER, so KEY goes below it, gets the object, and its output reaches DER as
// "data" with KEY's name as type.
TEST_F(EncoderCtx, TheFirstEncoderGetsTheObjectAndTheLastWritesTheOutputBelow) {
  offer({{"KEY", "provider=t0,output=DER,structure=PrivateKeyInfo", enctest::kText<1>},
         {"DER", "provider=t0,output=PEM", enctest::kText<2>}});
  add({"KEY", "DER"});
  want("PEM");
  // The property strings keep their values in lower case.
  EXPECT_EQ(run(), "T2[type=KEY structure=privatekeyinfo data=T1[raw OBJ]]");
  // The log runs from the bottom up, since the lower output must exist before the encoder above
  // can start.
  EXPECT_EQ(enctest::g_log, (Strings{"encode 1 sel=1: T1[raw OBJ]",
                                     "encode 2 sel=1: T2[type=KEY structure=privatekeyinfo data=T1[raw OBJ]]"}));
  // Only the bottom encoder constructs, so DER leaves no entry here.
  EXPECT_EQ(data.seen, (Strings{"KEY der privatekeyinfo ctx"}));
  EXPECT_EQ(data.cleaned, 1);

  // Used again, the context constructs afresh and writes the same.
  EXPECT_EQ(run(), "T2[type=KEY structure=privatekeyinfo data=T1[raw OBJ]]");
  // The counts are not reset between runs, so two means one more for the second run.
  EXPECT_EQ(data.constructed, 2);
  EXPECT_EQ(data.cleaned, 2);
}

// Which encoders the chain takes for the wanted output type and structure.
struct ChainCase {
  const char *what;
  const char *type;
  // Null sets no structure, so the output type alone decides.
  const char *structure;
  // What run returns, with "(failed)" where no chain is expected.
  std::string written;
};

// TEXT bears the name of its own output type, yet it is not placed below itself: the expected
// result is T3 with the raw object.
TEST_F(EncoderCtx, OutputTypeAndStructureChooseTheChain) {
  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>},
         {"DER", "provider=t0,output=PEM,structure=PrivateKeyInfo", enctest::kText<2>},
         {"TEXT", "provider=t0,output=TEXT,structure=PrivateKeyInfo", enctest::kText<3>}});
  add({"KEY", "DER", "TEXT"});
  const ChainCase cases[] = {
      {"type compared without case", "pem", nullptr, "T2[type=KEY structure=- data=T1[raw OBJ]]"},
      // The structure comes from the last encoder alone and still counts
      // for the first one, which constructs.
      {"structure of the last encoder", "PEM", "privatekeyinfo", "T2[type=KEY structure=- data=T1[raw OBJ]]"},
      {"structure nobody gives", "PEM", "SubjectPublicKeyInfo", "(failed)"},
      {"one-encoder chain", "TEXT", "PrivateKeyInfo", "T3[raw OBJ]"},
      {"the first encoder's own output", "DER", nullptr, "T1[raw OBJ]"},
      {"a type nobody writes", "MSBLOB", nullptr, "(failed)"},
  };
  // Each case needs a fresh context because a structure once set can't be unset through the
  // setter. Kept from the case before, "PrivateKeyInfo" would still apply to the DER case, which
  // asks for none.
  for (const ChainCase &c : cases) {
    KRVN_ENCODER_CTX_free(ctx);
    ctx = KRVN_ENCODER_CTX_new();
    add({"KEY", "DER", "TEXT"});
    want(c.type, c.structure);
    EXPECT_EQ(run(), c.written) << c.what;
    // Finding no fitting chain is a plain failure: it leaves no error record.
    EXPECT_EQ(ERR_peek_error(), 0u) << c.what;
  }
}

// DER, added last, is tried before DERX in the first part. Nothing writes a type named DERX, so
// that encoder can only stand at the bottom of a chain.
TEST_F(EncoderCtx, AFailingEncoderBelowMakesTheLevelAboveTryItsNext) {
  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>},
         {"DER", "provider=t0,output=PEM", enctest::kText<2>},
         {"PEM", "provider=t0,output=TEXT", enctest::kText<3>},
         {"DERX", "provider=t0,output=PEM", enctest::kText<4>}});
  // The mock looks this up at each encode, so it holds for both contexts used in this test.
  enctest::g_behaviour[1].fail_encode = true;

  // KEY under DER fails: the last level tries its next encoder, which
  // has nothing below it and so constructs for itself.
  add({"KEY", "DERX", "DER"});
  want("PEM");
  EXPECT_EQ(run(), "T4[raw OBJ]");
  // KEY has an entry although it failed, because the mock logs before it gives up.
  EXPECT_EQ(enctest::g_log, (Strings{"encode 1 sel=1: T1[raw OBJ]", "encode 4 sel=1: T4[raw OBJ]"}));
  // One construct for KEY's failed attempt and one for DERX. The failed attempt is cleaned up as
  // well, so the counts stay equal.
  EXPECT_EQ(data.constructed, 2);
  EXPECT_EQ(data.cleaned, 2);

  // KEY under DER under PEM fails: DER's level has no other encoder, so
  // PEM is the chain's first as well as its last.
  KRVN_ENCODER_CTX_free(ctx);
  ctx = KRVN_ENCODER_CTX_new();
  add({"KEY", "DER", "PEM"});
  want("TEXT");
  EXPECT_EQ(run(), "T3[raw OBJ]");

  // A failing last encoder fails the whole chain, and writes nothing.
  enctest::g_behaviour[3].fail_encode = true;
  EXPECT_EQ(run(), "(failed)");
}

TEST_F(EncoderCtx, CleanupFollowsAConstructThatGaveNothing) {
  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>}});
  add({"KEY"});
  // The text mock would log even an encoding without input, so the empty log below shows that no
  // encoder was called.
  data.object = nullptr;
  EXPECT_EQ(run(), "(failed)");
  EXPECT_EQ(data.constructed, 1);
  EXPECT_EQ(data.cleaned, 1);
  EXPECT_TRUE(enctest::g_log.empty());
}

TEST_F(EncoderCtx, ToDataTellsTheSizeFillsABufferOrHandsOneOver) {
  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>}});
  add({"KEY"});
  // These calls don't go through run, so the test attaches the data itself and must detach it at
  // the end.
  ASSERT_EQ(KRVN_ENCODER_CTX_set_construct_data(ctx, &data), 1);
  const std::string expected = "T1[raw OBJ]";

  // An arbitrary start value: with no buffer the length is only written, never taken as a
  // capacity.
  size_t len = 999;
  ASSERT_EQ(KRVN_ENCODER_to_data(ctx, nullptr, &len), 1);
  EXPECT_EQ(len, expected.size());

  // The text has 11 bytes and the buffer 15. Only 11 are offered, so the four spare bytes would
  // show a write past the end.
  std::vector<unsigned char> buf(len + 4, 'x');
  unsigned char *p = buf.data();
  len = expected.size();
  ASSERT_EQ(KRVN_ENCODER_to_data(ctx, &p, &len), 1);
  // On success the length becomes the room left, 11 - 11 = 0, and the pointer moves behind the
  // written text.
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(p, buf.data() + expected.size());
  EXPECT_EQ(std::string(buf.begin(), buf.end()), expected + "xxxx");

  // One byte short: nothing written, nothing recorded.
  p = buf.data();
  // With 10 bytes offered for 11, the call must leave pointer, length and buffer as they were.
  len = expected.size() - 1;
  std::fill(buf.begin(), buf.end(), 'x');
  EXPECT_EQ(KRVN_ENCODER_to_data(ctx, &p, &len), 0);
  EXPECT_EQ(p, buf.data());
  EXPECT_EQ(len, expected.size() - 1);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(buf.size(), 'x'));
  EXPECT_EQ(ERR_peek_error(), 0u);

  unsigned char *owned = nullptr;
  // A null buffer pointer makes the call allocate. The length still holds 10 from the refused call
  // and is overwritten with the full 11, so here it is output only. The caller owns the memory.
  ASSERT_EQ(KRVN_ENCODER_to_data(ctx, &owned, &len), 1);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(owned), len), expected);
  CRYPTO_free(owned, __FILE__, __LINE__);

  EXPECT_EQ(KRVN_ENCODER_to_data(ctx, &owned, nullptr), 0);
  EXPECT_EQ(one_error(), encoder_error(ERR_R_PASSED_NULL_PARAMETER));
  KRVN_ENCODER_CTX_set_construct_data(ctx, nullptr);
}

TEST_F(EncoderCtx, SettersRefuseANullContextAndSelectionZero) {
  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>}});
  add({"KEY"});
  ASSERT_EQ(KRVN_ENCODER_CTX_set_selection(ctx, 4), 1);
  // The refused zero must leave the earlier 4 in place, which the log's sel=4 confirms.
  EXPECT_EQ(KRVN_ENCODER_CTX_set_selection(ctx, 0), 0);
  EXPECT_EQ(one_error(), encoder_error(ERR_R_PASSED_INVALID_ARGUMENT));
  // No output type was set, and the chain runs all the same with the only encoder there is.
  EXPECT_EQ(run(), "T1[raw OBJ]");
  EXPECT_EQ(enctest::g_log, (Strings{"encode 1 sel=4: T1[raw OBJ]"}));

  const OneError null_param = encoder_error(ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(KRVN_ENCODER_CTX_set_output_type(ctx, nullptr), 0);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(KRVN_ENCODER_CTX_set_output_structure(ctx, nullptr), 0);
  EXPECT_EQ(one_error(), null_param);
  const std::vector<int> results = {
      KRVN_ENCODER_CTX_set_selection(nullptr, 1),
      KRVN_ENCODER_CTX_set_output_type(nullptr, "PEM"),
      KRVN_ENCODER_CTX_set_output_structure(nullptr, "PrivateKeyInfo"),
      KRVN_ENCODER_CTX_set_construct(nullptr, construct),
      KRVN_ENCODER_CTX_set_construct_data(nullptr, &data),
      KRVN_ENCODER_CTX_set_cleanup(nullptr, cleanup),
      KRVN_ENCODER_CTX_set_params(nullptr, nullptr),
      KRVN_ENCODER_CTX_set_passphrase(nullptr, nullptr, 0),
      KRVN_ENCODER_CTX_set_passphrase_cb(nullptr, nullptr, nullptr),
  };
  for (int r : results) EXPECT_EQ(r, 0);
  const auto errs = qtest::drain_errors();
  // As many records as calls: each setter records exactly one error, none stays silent and none
  // adds a second.
  ASSERT_EQ(errs.size(), results.size());
  for (const auto &e : errs) {
    EXPECT_EQ(ERR_GET_LIB(e.code), ERR_LIB_KRVN_ENCODER);
    EXPECT_EQ(ERR_GET_REASON(e.code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  }
}

TEST_F(EncoderCtx, InstanceGettersOfNullRecordANullParameter) {
  const OneError null_param = encoder_error(ERR_R_PASSED_NULL_PARAMETER);
  EXPECT_EQ(KRVN_ENCODER_INSTANCE_get_encoder(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(KRVN_ENCODER_INSTANCE_get_encoder_ctx(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(KRVN_ENCODER_INSTANCE_get_output_type(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  EXPECT_EQ(KRVN_ENCODER_INSTANCE_get_output_structure(nullptr), nullptr);
  EXPECT_EQ(one_error(), null_param);
  // No error is taken from here on, so TearDown's check shows that the count and both frees accept
  // null without recording anything.
  EXPECT_EQ(KRVN_ENCODER_CTX_get_num_encoders(nullptr), 0);
  krvn_encoder_instance_free(nullptr);
  KRVN_ENCODER_CTX_free(nullptr);
}

TEST_F(EncoderCtx, AChainNeedsEncodersAndBothCallbacks) {
  BIO *mem = BIO_new(BIO_s_mem());
  // The context has neither encoders nor callbacks yet, and the missing encoders are what gets
  // reported.
  EXPECT_EQ(KRVN_ENCODER_to_bio(ctx, mem), 0);
  const OneError not_found =
      encoder_error(KRVN_ENCODER_R_ENCODER_NOT_FOUND,
                    "No encoders were found. For standard encoders you need at least one of the default or base "
                    "providers available. Did you forget to load them?");
  EXPECT_EQ(one_error(), not_found);
  // A null context gives the same record as an empty one.
  EXPECT_EQ(KRVN_ENCODER_to_bio(nullptr, mem), 0);
  EXPECT_EQ(one_error(), not_found);

  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>}});
  add({"KEY"});
  // A null callback is accepted when set; its absence is reported only when the chain runs.
  ASSERT_EQ(KRVN_ENCODER_CTX_set_cleanup(ctx, nullptr), 1);
  EXPECT_EQ(KRVN_ENCODER_to_bio(ctx, mem), 0);
  EXPECT_EQ(one_error(), encoder_error(ERR_R_INIT_FAIL));
  ASSERT_EQ(KRVN_ENCODER_CTX_set_cleanup(ctx, cleanup), 1);
  ASSERT_EQ(KRVN_ENCODER_CTX_set_construct(ctx, nullptr), 1);
  EXPECT_EQ(KRVN_ENCODER_to_bio(ctx, mem), 0);
  EXPECT_EQ(one_error(), encoder_error(ERR_R_INIT_FAIL));
  // All the failed calls shared this stream, so one look at the end covers them together.
  EXPECT_EQ(BIO_ctrl_pending(mem), 0u);
  BIO_free(mem);
}

TEST_F(EncoderCtx, InstancesFreeTheContextTheirNewctxMadeOnceAndOnlyThen) {
  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>},
         {"NULLCTX", "provider=t0,output=DER", enctest::kText<2>},
         {"NOFORM", "provider=t0,structure=PrivateKeyInfo", enctest::kText<3>},
         {"BARE", "provider=t0,output=TEXT", enctest::kContextless}});
  // The mock still counts the newctx call but returns null.
  enctest::g_behaviour[2].no_newctx_result = true;
  KRVN_ENCODER *e = nullptr;

  // newctx giving nothing: no instance, nothing recorded.
  e = KRVN_ENCODER_fetch(pc.ctx, "NULLCTX", nullptr);
  EXPECT_EQ(KRVN_ENCODER_CTX_add_encoder(ctx, e), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  KRVN_ENCODER_free(e);

  // No output property: the context newctx made is freed once.
  e = KRVN_ENCODER_fetch(pc.ctx, "NOFORM", nullptr);
  EXPECT_EQ(KRVN_ENCODER_CTX_add_encoder(ctx, e), 0);
  EXPECT_EQ(one_error(),
            encoder_error(ERR_R_INVALID_PROPERTY_DEFINITION, "the mandatory 'output' property is missing for encoder "
                                                             "NOFORM (properties: provider=t0,structure=PrivateKeyInfo)"));
  // The count was not cleared after NULLCTX, so one also shows that freectx was not called for the
  // context that was never made.
  EXPECT_EQ(enctest::g_counts["freectx"], 1);
  KRVN_ENCODER_free(e);
  EXPECT_EQ(KRVN_ENCODER_CTX_add_encoder(ctx, nullptr), 0);
  EXPECT_EQ(one_error(), encoder_error(ERR_R_PASSED_NULL_PARAMETER));
  // None of the three refused additions left an instance behind.
  EXPECT_EQ(KRVN_ENCODER_CTX_get_num_encoders(ctx), 0);

  add({"KEY", "BARE"});
  EXPECT_EQ(KRVN_ENCODER_CTX_get_num_encoders(ctx), 2);
  want("TEXT");
  // BARE has no newctx, so its encode gets a null provider context and writes as number 0.
  EXPECT_EQ(run(), "T0[raw OBJ]");
  EXPECT_EQ(data.seen, (Strings{"BARE text - no-ctx"}));
  // The context data goes with the context, without a cleanup call.
  ASSERT_EQ(KRVN_ENCODER_CTX_set_construct_data(ctx, KRVN_malloc(8)), 1);
  // Cleared so that the next count covers the free of the context alone: two instances, but only
  // KEY's has a provider context, hence one freectx.
  enctest::g_counts.clear();
  KRVN_ENCODER_CTX_free(ctx);
  ctx = nullptr;
  EXPECT_EQ(enctest::g_counts["freectx"], 1);
  // The one cleanup is from the run above; freeing the context added none.
  EXPECT_EQ(data.cleaned, 1);
}

TEST_F(EncoderCtx, ParametersReachEveryInstanceAndOneRefusalFailsThem) {
  offer({{"ONE", "provider=t0,output=DER", enctest::kText<1>},
         {"TWO", "provider=t0,output=DER", enctest::kText<2>},
         {"BARE", "provider=t0,output=DER", enctest::kContextless}});
  const KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  // Without instances there is nobody to refuse, so the call succeeds.
  EXPECT_EQ(KRVN_ENCODER_CTX_set_params(ctx, none), 1);
  add({"ONE", "TWO", "BARE"});
  enctest::g_behaviour[1].refuse_params = true;
  // The first instance refuses, yet the second still gets the parameters: the result is gathered
  // over all instances instead of stopping at the first failure.
  EXPECT_EQ(KRVN_ENCODER_CTX_set_cipher(ctx, "AES-256-CBC", nullptr), 0);
  EXPECT_EQ(enctest::g_log,
            (Strings{"params 1: cipher=AES-256-CBC properties=(null)", "params 2: cipher=AES-256-CBC properties=(null)"}));
  enctest::g_log.clear();
  enctest::g_behaviour[1].refuse_params = false;
  // BARE takes no parameters at all, and that doesn't count as a refusal. A null cipher or
  // property query is still passed on as a parameter with a null value.
  EXPECT_EQ(KRVN_ENCODER_CTX_set_cipher(ctx, nullptr, "provider=t0"), 1);
  EXPECT_EQ(enctest::g_log,
            (Strings{"params 1: cipher=(null) properties=provider=t0", "params 2: cipher=(null) properties=provider=t0"}));
}

// Hands out the C string in arg without its terminator, so the receiver must go by *len. A text
// longer than size is refused before anything is copied.
int passphrase_cb(char *pass, size_t size, size_t *len, const KRVN_PARAM *, void *arg) {
  const char *text = static_cast<const char *>(arg);
  *len = std::strlen(text);
  if (*len > size) return 0;
  std::memcpy(pass, text, *len);
  return 1;
}

TEST_F(EncoderCtx, EncodersAskTheContextsPassphraseSource) {
  offer({{"KEY", "provider=t0,output=DER", enctest::kText<1>}});
  add({"KEY"});
  enctest::g_behaviour[1].ask_passphrase = true;
  // Not terminated, so the length given with it is the only bound.
  const unsigned char secret[] = {'s', '3', 'c', 'r', '3', 't'};
  ASSERT_EQ(KRVN_ENCODER_CTX_set_passphrase(ctx, secret, sizeof secret), 1);
  EXPECT_EQ(run(), "T1[raw OBJ]|s3cr3t");
  char other[] = "other";
  // The callback takes the place of the passphrase set before: the second run ends in "other" and
  // not in the first text.
  ASSERT_EQ(KRVN_ENCODER_CTX_set_passphrase_cb(ctx, passphrase_cb, other), 1);
  EXPECT_EQ(run(), "T1[raw OBJ]|other");
}

}  // namespace
