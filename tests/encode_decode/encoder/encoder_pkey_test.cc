// The key encoding context with the tests' own key manager (provider t0)
// and key encoders in the key's provider and in another (t1): which
// encoders it collects, what the first encoder receives, what is exported
// and imported and freed, the settings it passes on and its failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_mocks.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/encoder.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/krvn_encodererr.h"
#include "include/korvane/rsa.h"
#include "tests/core/fetch/test_provider.h"
#include "tests/support/err_records.h"

namespace {

using Strings = std::vector<std::string>;

// Logs before handing over to km_export, so an export stands in the log ahead of the import its
// data leads to, and the two together show who received what.
int recording_export(void *keydata, int selection, KRVN_CALLBACK *cb, void *cbarg) {
  enctest::g_log.push_back("export sel=" + std::to_string(selection));
  return pkeymock::km_export(keydata, selection, cb, cbarg);
}
// The test key manager, its export logged (the first entry of a number wins).
const KRVN_DISPATCH kKeymgmt[] = {KRVN_DISPATCH_ENTRY(KRVN_FUNC_KEYMGMT_EXPORT, recording_export),
                                  PKEYMOCK_KEYMGMT_ENTRIES, KRVN_DISPATCH_END};

// A test offers its encoders through pc.specs first, then calls start(), which loads the
// providers, and then builds the context over the finished key with make().
class EncoderPkey : public ::testing::Test {
 protected:
  void SetUp() override {
    enctest::reset();
    ERR_clear_error();
    // Two names go to one key manager, so an encoder offered as either MOCK or mock-alias counts
    // as named after the key.
    pc.specs[0].offer(KRVN_OP_KEYMGMT, "MOCK:mock-alias", "provider=t0", nullptr, kKeymgmt);
  }
  void TearDown() override {
    // ctx is still null here after a test that made no context, as in RefusesWhatCannotBeEncoded.
    KRVN_ENCODER_CTX_free(ctx);
    EVP_PKEY_free(pk);
    // A test that provokes an error has to drain it before it ends. One that does not drain
    // thereby asserts that its failures recorded nothing.
    EXPECT_EQ(ERR_peek_error(), 0u);
  }

  // Loads both providers and makes the key, of value 5, in t0.
  void start() {
    pc.load(0, "t0");
    pc.load(1, "t1");
    EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(pc.ctx, "MOCK", nullptr);
    ASSERT_NE(km, nullptr);
    // The new Key is handed over with the call and is not deleted here; the fetched manager's
    // reference is given back on the next line whether or not a key was made.
    pk = evp_keymgmt_util_make_pkey(km, new pkeymock::Key{5});
    EVP_KEYMGMT_free(km);
    ASSERT_NE(pk, nullptr);
  }
  // Overwrites ctx without freeing it, so a test that calls this a second time frees the old
  // context first.
  void make(int selection, const char *type, const char *structure = nullptr) {
    ctx = KRVN_ENCODER_CTX_new_for_pkey(pk, selection, type, structure, nullptr);
    ASSERT_NE(ctx, nullptr);
  }
  // Any result but 1 becomes "(failed)", which lets tests compare success and failure alike as
  // strings. A null out pointer with length 0 asks for an allocated buffer; it is copied by length
  // and then released with KRVN_free.
  std::string encode() {
    unsigned char *out = nullptr;
    size_t len = 0;
    if (KRVN_ENCODER_to_data(ctx, &out, &len) != 1) return "(failed)";
    std::string s(reinterpret_cast<char *>(out), len);
    KRVN_free(out);
    return s;
  }

  qtest::ProviderContext pc;
  EVP_PKEY *pk = nullptr;
  KRVN_ENCODER_CTX *ctx = nullptr;
};

TEST_F(EncoderPkey, AnEncoderOfTheKeysProviderWritesItsOwnKeyData) {
  pc.specs[0].offer(KRVN_OP_ENCODER, "MOCK", "provider=t0,output=DER,structure=PrivateKeyInfo", nullptr,
                    enctest::kKey<1>);
  start();
  make(1, "DER", "PrivateKeyInfo");
  EXPECT_EQ(KRVN_ENCODER_CTX_get_num_encoders(ctx), 1);
  // The text is the encoder's number followed by the key's value: encoder 1 given the key of value
  // 5 writes K1[5].
  EXPECT_EQ(encode(), "K1[5]");
  // The second run adds just one more encode line to the log below; the selection query and the
  // parameters are not repeated.
  EXPECT_EQ(encode(), "K1[5]");
  // Nothing exported or imported: the key's own data was handed over.
  EXPECT_EQ(enctest::g_log, (Strings{"does_selection 1 1", "params 1: save-parameters=1", "encode 1 sel=1: K1[5]",
                                     "encode 1 sel=1: K1[5]"}));
}

TEST_F(EncoderPkey, AnotherProvidersEncoderImportsAFreshCopyForEachEncoding) {
  pc.specs[1].offer(KRVN_OP_ENCODER, "mock-alias", "provider=t1,output=DER", nullptr, enctest::kImportingKey<2>);
  start();
  make(1, "DER");
  // Drops what building the context logged, so that the lists below hold the encodings alone.
  enctest::g_log.clear();
  EXPECT_EQ(encode(), "K2[5]");
  EXPECT_EQ(encode(), "K2[5]");
  // The private key goes out with its public half and comes in as asked.
  EXPECT_EQ(enctest::g_log, (Strings{"export sel=3", "import 2 sel=1", "encode 2 sel=1: K2[5]", "export sel=3",
                                     "import 2 sel=1", "encode 2 sel=1: K2[5]"}));
  // Two encodings give two imports and two frees: no imported object is kept in the context for
  // the next run.
  EXPECT_EQ(enctest::g_counts["import"], 2);
  EXPECT_EQ(enctest::g_counts["free_object"], 2);

  // Selections without the private key are exported as they are.
  KRVN_ENCODER_CTX_free(ctx);
  make(4, "DER");
  enctest::g_log.clear();
  EXPECT_EQ(encode(), "K2[5]");
  EXPECT_EQ(enctest::g_log, (Strings{"export sel=4", "import 2 sel=4", "encode 2 sel=4: K2[5]"}));
}

TEST_F(EncoderPkey, CollectsEncodersNamedAfterTheKeyPreferringItsOwnProvider) {
  pc.specs[0].offer(KRVN_OP_ENCODER, "MOCK", "provider=t0,output=DER", nullptr, enctest::kKey<1>);
  // Comes from the key's own provider, but its name is neither MOCK nor mock-alias, so it is left
  // out all the same.
  pc.specs[0].offer(KRVN_OP_ENCODER, "OTHER", "provider=t0,output=DER", nullptr, enctest::kKey<5>);
  pc.specs[1].offer(KRVN_OP_ENCODER, "MOCK", "provider=t1,output=DER", nullptr, enctest::kImportingKey<2>);
  // Cannot take another provider's key: never collected.
  pc.specs[1].offer(KRVN_OP_ENCODER, "mock-alias", "provider=t1,output=PEM", nullptr, enctest::kKey<3>);
  // Refuses the selection: never collected.
  pc.specs[1].offer(KRVN_OP_ENCODER, "MOCK", "provider=t1,output=TEXT", nullptr, enctest::kImportingKey<4>);
  // Has to be set before make(), because the encoders are asked about the selection while the
  // context is being built.
  enctest::g_behaviour[4].does_selection = 0;
  start();
  make(1, "DER");
  // Of the five offered, encoders 1 and 2 remain: 5 falls out by name, 3 by its provider and 4 by
  // the selection.
  EXPECT_EQ(KRVN_ENCODER_CTX_get_num_encoders(ctx), 2);
  EXPECT_EQ(encode(), "K1[5]");
  // Encoder 2 could have written DER as well, but only after an import, so a count of zero shows
  // that encoder 1 was the one chosen.
  EXPECT_EQ(enctest::g_counts["import"], 0);

  // Nothing writes the forms only the encoders left out write.
  for (const char *type : {"PEM", "TEXT"}) {
    KRVN_ENCODER_CTX_free(ctx);
    make(1, type);
    // The error queue is not drained here, so TearDown also checks that finding no encoder for the
    // type leaves no error behind.
    EXPECT_EQ(encode(), "(failed)") << type;
  }
}

TEST_F(EncoderPkey, AnEncoderRefusingSaveParametersDoesNotFailTheContext) {
  pc.specs[0].offer(KRVN_OP_ENCODER, "MOCK", "provider=t0,output=DER", nullptr, enctest::kKey<1>);
  pc.specs[1].offer(KRVN_OP_ENCODER, "MOCK", "provider=t1,output=DER", nullptr, enctest::kImportingKey<2>);
  enctest::g_behaviour[2].refuse_params = true;
  start();
  // Changed before make(), since the setting is passed to the encoders when the context is built;
  // the first test shows 1 for a key left as it was made.
  pk->save_parameters = 0;
  make(2, "DER");
  Strings params;
  // Searching backwards from position 0 can match only at the start, so this keeps the lines that
  // begin with "params".
  for (const std::string &line : enctest::g_log)
    if (line.rfind("params", 0) == 0) params.push_back(line);
  // Encoder 2 is given the setting first and refuses it, yet encoder 1 still receives it
  // afterwards and make() still gets a context.
  EXPECT_EQ(params, (Strings{"params 2: save-parameters=0", "params 1: save-parameters=0"}));
}

TEST_F(EncoderPkey, AKeyWithoutKeyManagerGetsNoEncoders) {
  pc.specs[0].offer(KRVN_OP_ENCODER, "RSA", "provider=t0,output=DER", nullptr, enctest::kKey<1>);
  start();
  EVP_PKEY *legacy = EVP_PKEY_new();
  RSA *rsa = RSA_new();
  ASSERT_EQ(EVP_PKEY_set1_RSA(legacy, rsa), 1);
  // EVP_PKEY_set1_RSA took a reference of its own, so this gives up only the one from RSA_new.
  RSA_free(rsa);
  // Called directly because make() would use pk. The context is created even with no encoder in
  // it; the failure comes at the encoding.
  ctx = KRVN_ENCODER_CTX_new_for_pkey(legacy, 1, "DER", nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(KRVN_ENCODER_CTX_get_num_encoders(ctx), 0);
  EXPECT_EQ(encode(), "(failed)");
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_KRVN_ENCODER);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), KRVN_ENCODER_R_ENCODER_NOT_FOUND);
  EVP_PKEY_free(legacy);
}

TEST_F(EncoderPkey, AFailedImportFailsOnlyThatEncoding) {
  pc.specs[1].offer(KRVN_OP_ENCODER, "MOCK", "provider=t1,output=DER", nullptr, enctest::kImportingKey<2>);
  start();
  make(1, "DER");
  // Read at each encoding, so unlike does_selection it can be switched after the context exists.
  enctest::g_behaviour[2].fail_import = true;
  EXPECT_EQ(encode(), "(failed)");
  // A failed import yields no object, so there is nothing to free.
  EXPECT_EQ(enctest::g_counts["free_object"], 0);
  enctest::g_behaviour[2].fail_import = false;
  EXPECT_EQ(encode(), "K2[5]");
  // The failed attempt is counted too: two imports, but one object made and one freed.
  EXPECT_EQ(enctest::g_counts["import"], 2);
  EXPECT_EQ(enctest::g_counts["free_object"], 1);
}

// The refusals, each with its one error.
struct Refusal {
  const char *what;
  // False passes a null key, whatever empty_key says.
  bool key;
  bool empty_key;
  int selection;
  const char *type;
  // A packed error code, so the test reduces it with ERR_GET_REASON before comparing.
  int reason;
  const char *text;
};

TEST_F(EncoderPkey, RefusesWhatCannotBeEncoded) {
  start();
  EVP_PKEY *empty = EVP_PKEY_new();
  const Refusal cases[] = {
      {"no key", false, false, 1, "DER", ERR_R_PASSED_NULL_PARAMETER, ""},
      {"an empty key", true, true, 1, "DER", ERR_R_PASSED_INVALID_ARGUMENT, "The passed EVP_PKEY must be assigned a key"},
      {"selection 0", true, false, 0, "DER", ERR_R_PASSED_INVALID_ARGUMENT, ""},
      {"no output type", true, false, 1, nullptr, ERR_R_PASSED_NULL_PARAMETER, ""},
  };
  for (const Refusal &c : cases) {
    EVP_PKEY *key = !c.key ? nullptr : c.empty_key ? empty : pk;
    EXPECT_EQ(KRVN_ENCODER_CTX_new_for_pkey(key, c.selection, c.type, nullptr, nullptr), nullptr) << c.what;
    // Draining after each case keeps its error from being counted in the next one.
    const auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u) << c.what;
    EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_KRVN_ENCODER) << c.what;
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), ERR_GET_REASON(c.reason)) << c.what;
    EXPECT_EQ(errs[0].data, c.text) << c.what;
  }
  EVP_PKEY_free(empty);
}

}  // namespace
