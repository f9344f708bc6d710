// Store contexts over a registered loader: which schemes a URI is tried
// with, the expected type, controls, and attaching without an attach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "include/korvane/krvn_storeerr.h"
#include "include/korvane/store.h"
#include "tests/store/loaders/recording_loader.h"
#include "tests/support/err_records.h"

namespace {

using Strings = std::vector<std::string>;

// The loaders a URI reached, with the "file" and the "RAM" and "xyz"
// schemes all registered so that every candidate is seen.
Strings reached(const char *uri) {
  // The recording is declared before the loaders and so outlives them; the list returned is a copy
  // of its entries.
  qtest::Registered reg;
  qtest::RecordingLoader file("file"), ram("RAM"), xyz("xyz");
  EXPECT_TRUE(reg.add(file) && reg.add(ram) && reg.add(xyz));
  KRVN_STORE_CTX *ctx = KRVN_STORE_open(uri, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(ctx, nullptr) << uri;
  EXPECT_EQ(KRVN_STORE_close(ctx), 1);
  // Schemes that were tried in vain must not leave errors behind a successful open.
  EXPECT_EQ(ERR_peek_error(), 0u) << uri;
  return reg.recording.opened;
}

TEST(StoreOpen, SchemeCandidates) {
  EXPECT_EQ(reached("file:///Work/a.pem"), Strings{"file file:///Work/a.pem"});
  EXPECT_EQ(reached("FILE:key.pem"), Strings{"file FILE:key.pem"});
  EXPECT_EQ(reached("xyz://host/a"), Strings{"xyz xyz://host/a"});
  EXPECT_EQ(reached("RAM:keys/a.pem"), Strings{"file RAM:keys/a.pem"});
  EXPECT_EQ(reached("key.pem"), Strings{"file key.pem"});
}

// A plain AmigaOS name is a file name first: only when no file loader
// opens it is a loader of its volume's name asked, and the failed file
// attempt leaves no error behind.
TEST(StoreOpen, VolumeNameTriedAsSchemeAfterFile) {
  qtest::Registered reg;
  // No recording loader is registered for "file" here, so the failed file attempt does not show in
  // the list and RAM's entry stands alone.
  qtest::RecordingLoader ram("RAM");
  ASSERT_TRUE(reg.add(ram));
  KRVN_STORE_CTX *ctx = KRVN_STORE_open("RAM:no/such/file.pem", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(reg.recording.opened, Strings{"RAM RAM:no/such/file.pem"});
  EXPECT_EQ(ERR_peek_error(), 0u);
  KRVN_STORE_close(ctx);
}

TEST(StoreOpen, LongUriIsCutOnlyForTheSchemeSearch) {
  const std::string uri = "xyz://" + std::string(300, 'a');
  EXPECT_EQ(reached(uri.c_str()), Strings{"xyz " + uri});
}

TEST(StoreLoad, ExpectedTypeFiltersResults) {
  qtest::Registered reg;
  qtest::RecordingLoader l("xyz");
  ASSERT_TRUE(reg.add(l));
  // With certificates expected, the first load skips a key and returns the name, the second skips
  // a key and returns the certificate, and the third returns null.
  reg.recording.results = {KRVN_STORE_INFO_PKEY, KRVN_STORE_INFO_NAME, KRVN_STORE_INFO_PKEY, KRVN_STORE_INFO_CERT};
  KRVN_STORE_CTX *ctx = KRVN_STORE_open("xyz://a", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  // 7 is not a result type the store accepts. The refusal does not stop a valid type from being
  // set afterwards.
  EXPECT_EQ(KRVN_STORE_expect(ctx, 7), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, ERR_R_PASSED_INVALID_ARGUMENT, ""}));
  EXPECT_EQ(KRVN_STORE_expect(ctx, KRVN_STORE_INFO_CERT), 1);
  // The expected type is also passed on to the loader. This loader only notes it and still hands
  // out the keys, so it is the store that drops them.
  EXPECT_EQ(reg.recording.expect_seen, KRVN_STORE_INFO_CERT);
  std::vector<int> types;
  while (KRVN_STORE_INFO *info = KRVN_STORE_load(ctx)) {
    types.push_back(KRVN_STORE_INFO_get_type(info));
    KRVN_STORE_INFO_free(info);
  }
  // Keys are dropped; names always come through.
  EXPECT_EQ(types, (std::vector<int>{KRVN_STORE_INFO_NAME, KRVN_STORE_INFO_CERT}));
  EXPECT_EQ(KRVN_STORE_eof(ctx), 1);
  EXPECT_EQ(KRVN_STORE_error(ctx), 0);
  // Once loading has begun, the expected type is fixed, and even 0 is refused. The same holds for
  // a search, so both have to be set before the first load.
  EXPECT_EQ(KRVN_STORE_expect(ctx, 0), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_LOADING_STARTED, ""}));
  KRVN_STORE_SEARCH *s = KRVN_STORE_SEARCH_by_alias("a");
  EXPECT_EQ(KRVN_STORE_find(ctx, s), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_LOADING_STARTED, ""}));
  // The search object is still the caller's to free after a refused find.
  KRVN_STORE_SEARCH_free(s);
  KRVN_STORE_close(ctx);
}

TEST(StoreLoad, PostProcessMayDropResults) {
  qtest::Registered reg;
  qtest::RecordingLoader l("xyz");
  ASSERT_TRUE(reg.add(l));
  reg.recording.results = {KRVN_STORE_INFO_PKEY, KRVN_STORE_INFO_CERT};
  // The callback owns the info it is given: it either returns it or frees it and returns null.
  // Null means "dropped" and does not end the loading.
  auto drop_keys = [](KRVN_STORE_INFO *info, void *) -> KRVN_STORE_INFO * {
    if (KRVN_STORE_INFO_get_type(info) != KRVN_STORE_INFO_PKEY) return info;
    KRVN_STORE_INFO_free(info);
    return nullptr;
  };
  KRVN_STORE_CTX *ctx = KRVN_STORE_open("xyz://a", nullptr, nullptr, drop_keys, nullptr);
  ASSERT_NE(ctx, nullptr);
  // One call passes over the dropped key and returns the certificate behind it.
  KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_CERT);
  KRVN_STORE_INFO_free(info);
  KRVN_STORE_close(ctx);
}

TEST(StoreCtrl, ArgumentsReachTheLoader) {
  qtest::Registered reg;
  qtest::RecordingLoader l("xyz");
  ASSERT_TRUE(reg.add(l));
  KRVN_STORE_CTX *ctx = KRVN_STORE_open("xyz://a", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(KRVN_STORE_ctrl(ctx, 101, 42), 1);
  // The recording loader packs the command and its argument into one number: 101 * 1000 + 42 =
  // 101042.
  EXPECT_EQ(reg.recording.ctrl_seen, 101042);
  // Without a find function a registered loader searches nothing.
  EXPECT_EQ(KRVN_STORE_supports_search(ctx, KRVN_STORE_SEARCH_BY_NAME), 0);
  KRVN_STORE_SEARCH *s = KRVN_STORE_SEARCH_by_alias("a");
  EXPECT_EQ(KRVN_STORE_find(ctx, s), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, KRVN_STORE_R_UNSUPPORTED_OPERATION, ""}));
  KRVN_STORE_SEARCH_free(s);
  // A null search is reported as a null parameter even though this loader cannot search at all, so
  // that check comes before the one for support.
  EXPECT_EQ(KRVN_STORE_find(ctx, nullptr), 0);
  EXPECT_EQ(qtest::one_error(), (qtest::OneError{ERR_LIB_KRVN_STORE, ERR_R_PASSED_NULL_PARAMETER, ""}));
  KRVN_STORE_close(ctx);
}

TEST(StoreAttach, RegisteredLoaderWithoutAttachFails) {
  qtest::Registered reg;
  // Only the second loader has an attach function; the first can do no more than open URIs.
  qtest::RecordingLoader plain("xyz"), attaching("abc", true, true);
  ASSERT_TRUE(reg.add(plain) && reg.add(attaching));
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(KRVN_STORE_attach(mem, "xyz", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  // The same BIO is used again after the failed attach, which therefore must not have freed it.
  // The test frees it once the context is closed.
  KRVN_STORE_CTX *ctx = KRVN_STORE_attach(mem, "abc", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(ctx, nullptr);
  KRVN_STORE_close(ctx);
  BIO_free(mem);
  ERR_clear_error();
}

}  // namespace
