// Fetched cipher records: which dispatch tables the constructor accepts,
// the flag word it computes from the provider's answers, the legacy
// identifier it finds through the name table, and the record's counted
// life and provider questions after a fetch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cipher_test_provider.h"
#include "include/internal/namemap.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "tests/support/err_records.h"

namespace {

using ciphtest::Suite;

// Two ways to a record: fetch() goes through the store and may return a cached one, while
// construct() calls the constructor directly, so faulty tables that the provider never advertises
// can be tried. Either way the caller frees the result.
class CipherFetch : public Suite {
 protected:
  // Builds a record from a row of the test's own, outside the store.
  EVP_CIPHER *construct(const char *names, const KRVN_DISPATCH *fns) {
    // The names go into the shared name map and stay there after the test. Passing 0 leaves the
    // choice of number to the map; a usable number is above zero.
    const int number = krvn_namemap_add_names(krvn_namemap_stored(nullptr), 0, names, ':');
    EXPECT_GT(number, 0);
    const KRVN_ALGORITHM row = {names, "provider=ciphtest", fns, nullptr};
    return static_cast<EVP_CIPHER *>(evp_cipher_from_algorithm(number, &row, prov_));
  }
};

TEST_F(CipherFetch, DispatchTablesAcceptedAndRefused) {
  struct Case {
    const char *what;
    const KRVN_DISPATCH *fns;
    int reason;  // 0: accepted
  };
  // What counts is distinct functions. The streaming set has four (both inits, update, final) and
  // passes with three, as without final; two are refused. Encrypt-init twice plus update makes
  // three entries but two functions, so it is refused as well. A one-shot needs none of the
  // streaming functions, but new-context and free-context are wanted in both cases.
  const Case cases[] = {
      {"new, free and the four streaming functions", ciphtest::kStreaming, 0},
      {"streaming functions without final", ciphtest::kNoFinal, 0},
      {"new, free and only a one-shot", ciphtest::kOneShotAead, 0},
      {"new twice: counted once", ciphtest::kRepeatedNew, 0},
      {"encrypt-init and update only", ciphtest::kTwoCipherFns, EVP_R_INVALID_PROVIDER_FUNCTIONS},
      {"encrypt-init twice and update", ciphtest::kRepeatedInit, EVP_R_INVALID_PROVIDER_FUNCTIONS},
      {"no free-context", ciphtest::kNoFree, EVP_R_INVALID_PROVIDER_FUNCTIONS},
      {"no cipher function at all", ciphtest::kContextOnly, EVP_R_INVALID_PROVIDER_FUNCTIONS},
      {"constants refused by the provider", ciphtest::kGetParamsRefusing, EVP_R_CACHE_CONSTANTS_FAILED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The reason is read from the newest error, so one left by the row before could pass for this
    // row's.
    ERR_clear_error();
    EVP_CIPHER *cipher = construct("TEST-ROW", c.fns);
    // A mismatch is recorded without stopping, so the remaining rows still run; that is why the
    // accepted branch checks for null again.
    EXPECT_EQ(cipher != nullptr, c.reason == 0);
    if (c.reason != 0) {
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), c.reason);
    } else if (cipher != nullptr) {
      EXPECT_EQ(cipher->prov, prov_);
      EXPECT_STREQ(EVP_CIPHER_get0_name(cipher), "TEST-ROW");
    }
    // Refused rows come here too, with a null record.
    EVP_CIPHER_free(cipher);
  }
}

TEST_F(CipherFetch, RepeatedNumberKeepsItsFirstFunction) {
  EVP_CIPHER *cipher = construct("TEST-ROW", ciphtest::kRepeatedNew);
  ASSERT_NE(cipher, nullptr);
  // Only the address can tell the two apart, since newctx_other forwards to newctx and behaves the
  // same.
  EXPECT_EQ(cipher->newctx, &ciphtest::newctx);
  EVP_CIPHER_free(cipher);
}

TEST_F(CipherFetch, MissingGetParametersIsReportedBeforeTheConstants) {
  EXPECT_EQ(construct("TEST-ROW", ciphtest::kNoGetParams), nullptr);
  std::vector<int> reasons;
  // The whole queue is compared, not just its last entry: the particular cause must come first and
  // the constructor's general failure after it. The table is otherwise acceptable, so no complaint
  // about its functions may appear.
  for (const qtest::ErrRecord &e : qtest::drain_errors()) reasons.push_back(ERR_GET_REASON(e.code));
  EXPECT_EQ(reasons, (std::vector<int>{EVP_R_CANNOT_GET_PARAMETERS, EVP_R_CACHE_CONSTANTS_FAILED}));
}

TEST_F(CipherFetch, FlagWordFromTheProvidersAnswers) {
  struct Case {
    const char *what;
    const KRVN_DISPATCH *fns;
    // The complete word, mode bits included, so a stray flag fails the row as surely as a missing
    // one.
    unsigned long flags;
    int mode, block, iv, key;
  };
  // The custom-ASN.1 flag has no parameter in get_params: the second row earns it by listing the
  // algorithm-identifier parameter as gettable. The custom-cipher flag has none either and goes
  // with the one-shot function of the third row. Block size is 16 for CBC and 1 for GCM, as
  // get_params answers.
  const Case cases[] = {
      {"plain CBC", ciphtest::kStreaming, EVP_CIPH_CBC_MODE, EVP_CIPH_CBC_MODE, 16, 16, 32},
      {"every flag parameter and the provider's own ASN.1", ciphtest::kAllFlags,
       EVP_CIPH_CBC_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_FLAG_CTS | EVP_CIPH_FLAG_TLS1_1_MULTIBLOCK |
           EVP_CIPH_RAND_KEY | EVP_CIPH_FLAG_CUSTOM_ASN1,
       EVP_CIPH_CBC_MODE, 16, 16, 32},
      {"one-shot AEAD in GCM mode", ciphtest::kOneShotAead,
       EVP_CIPH_GCM_MODE | EVP_CIPH_FLAG_AEAD_CIPHER | EVP_CIPH_FLAG_CUSTOM_CIPHER, EVP_CIPH_GCM_MODE, 1, 16, 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EVP_CIPHER *cipher = construct("TEST-ROW", c.fns);
    ASSERT_NE(cipher, nullptr);
    EXPECT_EQ(EVP_CIPHER_get_flags(cipher), c.flags);
    // The mode must come out of the word alone, even in the row where five other flags surround
    // it.
    EXPECT_EQ(EVP_CIPHER_get_mode(cipher), c.mode);
    EXPECT_EQ(EVP_CIPHER_get_block_size(cipher), c.block);
    EXPECT_EQ(EVP_CIPHER_get_iv_length(cipher), c.iv);
    EXPECT_EQ(EVP_CIPHER_get_key_length(cipher), c.key);
    EVP_CIPHER_free(cipher);
  }
}

TEST_F(CipherFetch, LegacyIdentifierThroughTheNameTable) {
  // Two records of the test's own in the legacy name table, each under
  // several names.
  EVP_CIPHER *a = EVP_CIPHER_meth_new(421, 16, 16);
  EVP_CIPHER *b = EVP_CIPHER_meth_new(427, 16, 32);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The name table keeps its data as character pointers, so the records are passed through a cast
  // and the table refers to them without owning them.
  const char *ra = reinterpret_cast<const char *>(a);
  const char *rb = reinterpret_cast<const char *>(b);
  const struct {
    const char *name;
    const char *record;
  } table[] = {{"TEST-LEGACY-A1", ra}, {"TEST-LEGACY-A2", ra}, {"TEST-LEGACY-A3", ra}, {"TEST-LEGACY-A4", ra},
               {"TEST-LEGACY-B1", rb}, {"TEST-LEGACY-B2", rb}};
  for (const auto &t : table) ASSERT_EQ(OBJ_NAME_add(t.name, OBJ_NAME_TYPE_CIPHER_METH, t.record), 1);

  struct Case {
    const char *names;
    int nid;  // -1: refused
  };
  // Names without a legacy record give 0, and one match among several names is enough. Two names
  // of the same record agree on 421. In the last row B2 leads to 427 and A4 to 421, and a record
  // cannot have both. No name is used in two rows, because names stay in the shared map and a
  // repeated one would tie the rows to one number.
  const Case cases[] = {
      {"TEST-NOT-LEGACY:TEST-NOT-LEGACY-EITHER", 0},
      {"TEST-UNLISTED:TEST-LEGACY-A1", 421},
      {"TEST-LEGACY-A2:TEST-LEGACY-A3", 421},
      {"TEST-LEGACY-B1:TEST-UNLISTED-2", 427},
      {"TEST-UNLISTED-3:TEST-LEGACY-B2:TEST-LEGACY-A4", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names);
    ERR_clear_error();
    EVP_CIPHER *cipher = construct(c.names, ciphtest::kStreaming);
    if (c.nid < 0) {
      EXPECT_EQ(cipher, nullptr);
      // Both sides go through ERR_GET_REASON so that the same part of the code is compared.
      EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
    } else {
      ASSERT_NE(cipher, nullptr);
      EXPECT_EQ(EVP_CIPHER_get_nid(cipher), c.nid);
    }
    EVP_CIPHER_free(cipher);
  }
  // The entries must go before the records they point to, or later lookups by these names would
  // reach freed memory.
  for (const auto &t : table) OBJ_NAME_remove(t.name, OBJ_NAME_TYPE_CIPHER_METH);
  EVP_CIPHER_meth_free(a);
  EVP_CIPHER_meth_free(b);
}

TEST_F(CipherFetch, FetchedRecordByAliasWithItsNamesAndProvider) {
  EVP_CIPHER *cipher = fetch("TEST-CIPHER-ALIAS");
  ASSERT_NE(cipher, nullptr);
  // The name reported is the first in the provider's row, not the alias that was asked for.
  EXPECT_STREQ(EVP_CIPHER_get0_name(cipher), "TEST-CIPHER");
  EXPECT_STREQ(EVP_CIPHER_get0_description(cipher), "a test cipher");
  EXPECT_EQ(EVP_CIPHER_get0_provider(cipher), prov_);
  // Neither of the row's names is in the legacy table, which leaves both the identifier and the
  // type at 0.
  EXPECT_EQ(EVP_CIPHER_get_nid(cipher), 0);
  EXPECT_EQ(EVP_CIPHER_get_type(cipher), 0);
  EXPECT_EQ(EVP_CIPHER_is_a(cipher, "TEST-CIPHER"), 1);
  EXPECT_EQ(EVP_CIPHER_is_a(cipher, "TEST-CIPHER-ALIAS"), 1);
  EXPECT_EQ(EVP_CIPHER_is_a(cipher, "TEST-AEAD"), 0);
  EXPECT_EQ(EVP_CIPHER_is_a(nullptr, "TEST-CIPHER"), 0);
  // All names of one row share a single number, so the alias leads to the record's own.
  EXPECT_EQ(evp_cipher_get_number(cipher),
            krvn_namemap_name2num(krvn_namemap_stored(nullptr), "TEST-CIPHER-ALIAS"));
  std::vector<std::string> names;
  EXPECT_EQ(EVP_CIPHER_names_do_all(
                cipher, [](const char *n, void *v) { static_cast<std::vector<std::string> *>(v)->push_back(n); },
                &names),
            1);
  EXPECT_EQ(names, (std::vector<std::string>{"TEST-CIPHER", "TEST-CIPHER-ALIAS"}));

  // The caller's reference and the store's: one more, one less.
  const int32_t before = cipher->refcnt;
  EXPECT_EQ(EVP_CIPHER_up_ref(cipher), 1);
  EXPECT_EQ(cipher->refcnt, before + 1);
  EVP_CIPHER_free(cipher);
  EXPECT_EQ(cipher->refcnt, before);
  // A second fetch is the same record from the store's cache.
  EVP_CIPHER *again = fetch("TEST-CIPHER");
  // The same pointer comes back although the first fetch used the alias. It is still a reference
  // of its own, hence the two frees that follow.
  EXPECT_EQ(again, cipher);
  EVP_CIPHER_free(again);
  EVP_CIPHER_free(cipher);
}

TEST_F(CipherFetch, UnknownNameIsUnsupported) {
  EXPECT_EQ(fetch("TEST-NO-SUCH-CIPHER"), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_UNSUPPORTED));
}

TEST_F(CipherFetch, DoAllProvidedSeesEachFetchedRecord) {
  std::vector<std::string> seen;
  EVP_CIPHER_do_all_provided(
      nullptr,
      [](EVP_CIPHER *c, void *v) {
        // The walk is not limited to one provider, so records of others that happen to be loaded
        // are filtered out here.
        if (EVP_CIPHER_get0_provider(c) != nullptr &&
            std::string(KRVN_PROVIDER_get0_name(EVP_CIPHER_get0_provider(c))) == "ciphtest")
          static_cast<std::vector<std::string> *>(v)->push_back(EVP_CIPHER_get0_name(c));
      },
      &seen);
  // Sorting keeps the check independent of the order of the walk. Each record adds its main name
  // only, so the alias does not appear.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"TEST-AEAD", "TEST-CIPHER"}));
}

TEST_F(CipherFetch, ProviderQuestionsOfTheRecord) {
  EVP_CIPHER *cipher = fetch("TEST-CIPHER");
  EVP_CIPHER *aead = fetch("TEST-AEAD");
  ASSERT_NE(cipher, nullptr);
  ASSERT_NE(aead, nullptr);
  size_t keylen = 0;
  // The parameter points at keylen, and the provider's answer is written straight into it.
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t(KRVN_CIPHER_PARAM_KEYLEN, &keylen), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_CIPHER_get_params(cipher, params), 1);
  EXPECT_EQ(keylen, 32u);
  EXPECT_EQ(EVP_CIPHER_get_params(nullptr, params), 0);
  EXPECT_NE(KRVN_PARAM_locate_const(EVP_CIPHER_gettable_params(cipher), KRVN_CIPHER_PARAM_KEYLEN), nullptr);
  EXPECT_NE(KRVN_PARAM_locate_const(EVP_CIPHER_settable_ctx_params(cipher), KRVN_CIPHER_PARAM_NUM), nullptr);
  // Rows without the list functions, and no record at all.
  EXPECT_EQ(EVP_CIPHER_gettable_ctx_params(cipher), nullptr);
  // The AEAD row does have functions to get and set context parameters; what it lacks are the
  // functions that list them, and the lists are all that is asked for here.
  EXPECT_EQ(EVP_CIPHER_gettable_params(aead), nullptr);
  EXPECT_EQ(EVP_CIPHER_settable_ctx_params(aead), nullptr);
  EXPECT_EQ(EVP_CIPHER_gettable_params(nullptr), nullptr);
  EXPECT_EQ(EVP_CIPHER_gettable_ctx_params(nullptr), nullptr);
  EXPECT_EQ(EVP_CIPHER_settable_ctx_params(nullptr), nullptr);
  EVP_CIPHER_free(aead);
  EVP_CIPHER_free(cipher);
}

TEST_F(CipherFetch, EnvelopeParameterCalls) {
  EVP_CIPHER *fetched = fetch("TEST-CIPHER");
  ASSERT_NE(fetched, nullptr);
  EVP_CIPHER *legacy = EVP_CIPHER_meth_new(0, 16, 16);
  ASSERT_NE(legacy, nullptr);
  // A fetched record lacking every parameter function.
  EVP_CIPHER bare = *fetched;
  // The copy lives on the stack and is never passed to a free or up-ref, so the count copied with
  // it does not matter. It keeps its provider, which sets it apart from the legacy record: 0 with
  // an error, not -1.
  bare.get_params = nullptr;
  bare.get_ctx_params = nullptr;
  bare.set_ctx_params = nullptr;
  // The state comes straight from the provider's function, since these calls take a provider state
  // and need no cipher context.
  void *state = ciphtest::newctx(nullptr);
  // An empty list asks for nothing, so a result of 1 shows only that the call reached the
  // provider.
  KRVN_PARAM params[1] = {KRVN_PARAM_construct_end()};

  EXPECT_EQ(evp_cipher_call_get_params(nullptr, params), 0);
  EXPECT_EQ(evp_cipher_call_get_ctx_params(nullptr, state, params), 0);
  EXPECT_EQ(evp_cipher_call_set_ctx_params(nullptr, state, params), 0);
  EXPECT_EQ(evp_cipher_call_get_params(legacy, params), -1);
  EXPECT_EQ(evp_cipher_call_get_ctx_params(legacy, state, params), -1);
  EXPECT_EQ(evp_cipher_call_set_ctx_params(legacy, state, params), -1);
  // Null records and legacy ones are answered without an error. This has to be checked before the
  // calls on the bare record, which do raise some.
  EXPECT_EQ(ERR_peek_error(), 0u);

  EXPECT_EQ(evp_cipher_call_get_params(&bare, params), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CANNOT_GET_PARAMETERS);
  EXPECT_EQ(evp_cipher_call_get_ctx_params(&bare, state, params), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CANNOT_GET_PARAMETERS);
  EXPECT_EQ(evp_cipher_call_set_ctx_params(&bare, state, params), 0);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_CANNOT_SET_PARAMETERS);

  EXPECT_EQ(evp_cipher_call_get_params(fetched, params), 1);
  EXPECT_EQ(evp_cipher_call_get_ctx_params(fetched, state, params), 1);
  EXPECT_EQ(evp_cipher_call_set_ctx_params(fetched, state, params), 1);
  // One call each, counted from zero since SetUp: the null, legacy and bare records never reached
  // the provider's functions.
  EXPECT_EQ(ciphtest::counts.get_ctx_params, 1);
  EXPECT_EQ(ciphtest::counts.set_ctx_params, 1);

  ciphtest::freectx(state);
  EVP_CIPHER_meth_free(legacy);
  EVP_CIPHER_free(fetched);
}

TEST(CipherOverlap, PartiallyOverlappingBuffers) {
  unsigned char buf[64];
  struct Case {
    int a, b, len, overlapping;
  };
  // Overlap is partial when the distance between the starts is not zero and is less than the
  // length. With 16 bytes, a distance of 15 shares one byte and 16 shares none; at a distance of
  // 40, a length of 41 overlaps and 40 does not. Lengths of zero or below never overlap.
  const Case cases[] = {
      {0, 0, 16, 0},    // in place is not partial
      {0, 1, 16, 1},    {1, 0, 16, 1},   // one byte apart, either way round
      {0, 15, 16, 1},   {15, 0, 16, 1},  // the last byte shared
      {0, 16, 16, 0},   {16, 0, 16, 0},  // adjacent
      {0, 1, 0, 0},     {0, 1, -1, 0},   // nothing to write
      {0, 40, 48, 1},   {40, 0, 41, 1},  {40, 0, 40, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.len);
    EXPECT_EQ(krvn_is_partially_overlapping(buf + c.a, buf + c.b, c.len), c.overlapping);
  }
}

}  // namespace
