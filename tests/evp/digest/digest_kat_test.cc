// The standards' answers through the envelope: every record on the legacy
// path (its own functions on state the context allocates), and every
// provider digest by its record, its name, its long name and its object
// identifier.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "evp_digest_support.h"
#include "include/internal/digest_ctx_record.h"
#include "include/korvane/err.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"

namespace {

using evptest::digest_hex;
using evptest::records;

TEST(EvpDigestKat, EveryRecordOnTheLegacyPath) {
  auto kats = evptest::all_kats();
  ASSERT_GE(kats.size(), 80u);
  for (const auto &k : kats) {
    // A duplicate is built by the application, so contexts run its own
    // functions, on state of the record's legacy state size.
    EVP_MD *dup = EVP_MD_meth_dup(records().at(k.alg).getter());
    ASSERT_NE(dup, nullptr);
    const size_t len = k.md.size() / 2;
    EXPECT_EQ(digest_hex(dup, k.msg, len), k.md) << k.where;
    EXPECT_EQ(digest_hex(dup, k.msg, len, 7), k.md) << k.where << " in pieces";
    EVP_MD_meth_free(dup);
  }
}

TEST(EvpDigestKat, EveryProviderDigestByRecordNameLongNameAndOid) {
  evptest::LegacyLoaded loaded;
  for (const auto &k : evptest::all_kats()) {
    const evptest::Record &r = records().at(k.alg);
    const EVP_MD *record = r.getter();
    const size_t len = k.md.size() / 2;
    EXPECT_EQ(digest_hex(record, k.msg, len), k.md) << k.where << " through the record";
    char oid[80];
    ASSERT_GT(OBJ_obj2txt(oid, sizeof oid, OBJ_nid2obj(EVP_MD_get_type(record)), 1), 0);
    for (const char *name : {r.fetch_name, OBJ_nid2ln(EVP_MD_get_type(record)), static_cast<const char *>(oid)}) {
      EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
      ASSERT_NE(md, nullptr) << name;
      // A fetched digest takes its identifier from the name table, where
      // MD2 is never entered.
      EXPECT_EQ(EVP_MD_get_type(md), record == EVP_md2() ? 0 : EVP_MD_get_type(record)) << name;
      // An extendable-output function has no length until it is given one.
      EXPECT_EQ(EVP_MD_get_size(md), EVP_MD_is_xof(record) ? 0 : EVP_MD_get_size(record)) << name;
      EXPECT_EQ(EVP_MD_get_block_size(md), EVP_MD_get_block_size(record)) << name;
      EXPECT_EQ(EVP_MD_get_flags(md), EVP_MD_get_flags(record)) << name;
      EXPECT_EQ(digest_hex(md, k.msg, len, 13), k.md) << k.where << " by " << name;
      EVP_MD_free(md);
    }
  }
}

// The rest of a message into a context and its final, as hex; "" on
// failure.
std::string finish_hex(EVP_MD_CTX *ctx, const qtest::Bytes &rest, size_t outlen) {
  qtest::Bytes res(outlen);
  unsigned int len = 0;
  const bool ok = EVP_DigestUpdate(ctx, rest.data(), rest.size()) == 1 &&
                  (EVP_MD_is_xof(EVP_MD_CTX_get0_md(ctx)) == 1
                       ? EVP_DigestFinalXOF(ctx, res.data(), outlen) == 1
                       : EVP_DigestFinal_ex(ctx, res.data(), &len) == 1 && len == outlen);
  return ok ? qtest::hex(res.data(), outlen) : std::string();
}

// A copy taken mid-message answers as the source: over a context that
// holds another message of the same digest, whose state it then reuses,
// and over one of another digest. The source goes on unchanged.
TEST(EvpDigestKat, EveryProviderDigestCopiedMidMessage) {
  evptest::LegacyLoaded loaded;
  for (const auto &k : evptest::all_kats()) {
    const EVP_MD *record = records().at(k.alg).getter();
    const size_t len = k.md.size() / 2;
    const size_t half = k.msg.size() / 2;
    const qtest::Bytes head(k.msg.begin(), k.msg.begin() + static_cast<ptrdiff_t>(half));
    const qtest::Bytes tail(k.msg.begin() + static_cast<ptrdiff_t>(half), k.msg.end());
    const EVP_MD *other = record == EVP_md5() ? EVP_sha1() : EVP_md5();
    for (const EVP_MD *held : {record, other}) {
      EVP_MD_CTX *src = EVP_MD_CTX_new();
      EVP_MD_CTX *dst = EVP_MD_CTX_new();
      ASSERT_EQ(EVP_DigestInit_ex2(src, record, nullptr), 1) << k.where;
      ASSERT_EQ(EVP_DigestUpdate(src, head.data(), head.size()), 1) << k.where;
      ASSERT_EQ(EVP_DigestInit_ex2(dst, held, nullptr), 1) << k.where;
      ASSERT_EQ(EVP_DigestUpdate(dst, "another message", 15), 1) << k.where;
      void *const state = dst->algctx;
      ASSERT_EQ(EVP_MD_CTX_copy_ex(dst, src), 1) << k.where;
      if (held == record) {
        EXPECT_EQ(dst->algctx, state) << k.where << ": the held state is reused";
      }
      EXPECT_NE(dst->algctx, src->algctx) << k.where;
      EXPECT_EQ(finish_hex(dst, tail, len), k.md) << k.where << " by the copy";
      EXPECT_EQ(finish_hex(src, tail, len), k.md) << k.where << " by the source";
      // A finished context copies as finished: no more input.
      ASSERT_EQ(EVP_MD_CTX_copy_ex(dst, src), 1) << k.where;
      EXPECT_EQ(EVP_DigestUpdate(dst, "x", 1), 0) << k.where;
      ERR_clear_error();
      EVP_MD_CTX_free(src);
      EVP_MD_CTX_free(dst);
    }
  }
}

TEST(EvpDigestKat, LegacyOnlyDigestsNeedTheLegacyProvider) {
  for (const auto &[alg, r] : records()) {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    ERR_clear_error();
    const int ok = EVP_DigestInit_ex(ctx, r.getter(), nullptr);
    EXPECT_EQ(ok, r.legacy_only ? 0 : 1) << alg;
    if (r.legacy_only) {
      // No fall-back to the record's own functions.
      EXPECT_EQ(evptest::last_reason(), EVP_R_INITIALIZATION_ERROR) << alg;
    }
    EVP_MD_CTX_free(ctx);
  }
  ERR_clear_error();
}

// The one-shots find their method anew as providers come and go: a
// repeated one-shot never runs a method of a provider no longer loaded.
TEST(EvpDigestKat, OneShotsFollowTheProvidersLoadedAtTheTime) {
  const std::string md4_of_abc = "a448017aaf21d8525fc10ae87aa6729d";
  for (int round = 0; round < 2; ++round) {
    {
      evptest::LegacyLoaded loaded;
      for (int i = 0; i < 2; ++i) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        ASSERT_EQ(EVP_Digest("abc", 3, out, &len, EVP_md4(), nullptr), 1) << round;
        EXPECT_EQ(qtest::hex(out, len), md4_of_abc) << round;
        size_t qlen = 0;
        ASSERT_EQ(EVP_Q_digest(nullptr, "MD4", nullptr, "abc", 3, out, &qlen), 1) << round;
        EXPECT_EQ(qtest::hex(out, qlen), md4_of_abc) << round;
      }
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    ERR_clear_error();
    EXPECT_EQ(EVP_Digest("abc", 3, out, nullptr, EVP_md4(), nullptr), 0) << round;
    EXPECT_EQ(evptest::last_reason(), EVP_R_INITIALIZATION_ERROR) << round;
    size_t qlen = 99;
    EXPECT_EQ(EVP_Q_digest(nullptr, "MD4", nullptr, "abc", 3, out, &qlen), 0) << round;
    EXPECT_EQ(qlen, 0u) << round;
    ERR_clear_error();
  }
}

// A built-in record's one-shot answers from the calling task's default
// context at that moment: the task's own context (legacy provider only)
// and the global default (default provider only) take turns.
TEST(EvpDigestKat, OneShotsFollowTheTasksDefaultContext) {
  KRVN_LIB_CTX *own = KRVN_LIB_CTX_new();
  ASSERT_NE(own, nullptr);
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(own, "legacy");
  ASSERT_NE(legacy, nullptr);
  const struct {
    const EVP_MD *md;
    const char *abc;  // the digest of "abc"
    bool in_own, in_global;
  } rows[] = {
      {EVP_md4(), "a448017aaf21d8525fc10ae87aa6729d", true, false},
      {EVP_sha256(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", false, true},
  };
  auto check = [&rows](bool own_is_default, int round) {
    for (const auto &r : rows) {
      for (int i = 0; i < 2; ++i) {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        ERR_clear_error();
        const bool offered = own_is_default ? r.in_own : r.in_global;
        ASSERT_EQ(EVP_Digest("abc", 3, out, &len, r.md, nullptr), offered ? 1 : 0) << r.abc << " " << round;
        if (offered)
          EXPECT_EQ(qtest::hex(out, len), r.abc) << round;
        else
          EXPECT_EQ(evptest::last_reason(), EVP_R_INITIALIZATION_ERROR) << round;
      }
    }
  };
  for (int round = 0; round < 2; ++round) {
    check(false, round);
    KRVN_LIB_CTX *before = KRVN_LIB_CTX_set0_default(own);
    ASSERT_NE(before, nullptr);
    check(true, round);
    ASSERT_EQ(KRVN_LIB_CTX_set0_default(before), own);
  }
  ERR_clear_error();
  KRVN_PROVIDER_unload(legacy);
  KRVN_LIB_CTX_free(own);
}

// A fetch by name alone in a context of its own answers from the providers
// and the global query in force, after each change.
TEST(EvpDigestKat, AFetchByNameFollowsTheGlobalQueryAndTheProviders) {
  KRVN_LIB_CTX *ctx = KRVN_LIB_CTX_new();
  ASSERT_NE(ctx, nullptr);
  KRVN_PROVIDER *dflt = KRVN_PROVIDER_load(ctx, "default");
  KRVN_PROVIDER *legacy = KRVN_PROVIDER_load(ctx, "legacy");
  ASSERT_TRUE(dflt != nullptr && legacy != nullptr);
  auto provider = [ctx]() -> std::string {
    EVP_MD *md = EVP_MD_fetch(ctx, "RIPEMD160", nullptr);
    std::string name = md != nullptr ? KRVN_PROVIDER_get0_name(EVP_MD_get0_provider(md)) : "<none>";
    EVP_MD_free(md);
    ERR_clear_error();
    return name;
  };
  const struct {
    const char *step;
    std::function<void()> change;
    const char *expected;
  } steps[] = {
      {"both loaded", [] {}, "default"},
      {"the global query asks for legacy", [ctx] { EVP_set_default_properties(ctx, "provider=legacy"); }, "legacy"},
      {"the global query emptied", [ctx] { EVP_set_default_properties(ctx, ""); }, "default"},
      {"default unloaded", [dflt] { KRVN_PROVIDER_unload(dflt); }, "legacy"},
      {"legacy unloaded", [legacy] { KRVN_PROVIDER_unload(legacy); }, "<none>"},
  };
  for (const auto &s : steps) {
    s.change();
    EXPECT_EQ(provider(), s.expected) << s.step;
    EXPECT_EQ(provider(), s.expected) << s.step << ", asked again";
  }
  KRVN_LIB_CTX_free(ctx);
}

// 10 + 10 squeezed bytes are the first 20 of the output stream, as an
// extendable-output final of 20 gives them; "xoflen" at initialisation
// sets the plain final's length.
TEST(EvpDigestKat, ShakeFinalsSqueezesAndLength) {
  const evptest::Bytes msg = qtest::pseudo_random(200, 3);
  for (const EVP_MD *md : {EVP_shake128(), EVP_shake256()}) {
    const std::string want = digest_hex(md, msg, 20);
    ASSERT_EQ(want.size(), 40u);

    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char out[20];
    ASSERT_EQ(EVP_DigestInit_ex2(ctx, md, nullptr), 1);
    ASSERT_EQ(EVP_DigestUpdate(ctx, msg.data(), msg.size()), 1);
    ASSERT_EQ(EVP_DigestSqueeze(ctx, out, 10), 1);
    ASSERT_EQ(EVP_DigestSqueeze(ctx, out + 10, 10), 1);
    EXPECT_EQ(qtest::hex(out, 20), want);

    // Without a length the plain final has no size to write.
    ASSERT_EQ(EVP_DigestInit_ex2(ctx, md, nullptr), 1);
    EXPECT_EQ(EVP_MD_CTX_get_size_ex(ctx), -1);
    EXPECT_EQ(EVP_DigestFinal_ex(ctx, out, nullptr), 0);

    size_t xoflen = 20;
    KRVN_PARAM params[2] = {KRVN_PARAM_construct_size_t("xoflen", &xoflen), KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_DigestInit_ex2(ctx, md, params), 1);
    ASSERT_EQ(EVP_DigestUpdate(ctx, msg.data(), msg.size()), 1);
    EXPECT_EQ(EVP_MD_CTX_get_size_ex(ctx), 20);
    unsigned int len = 0;
    ASSERT_EQ(EVP_DigestFinal_ex(ctx, out, &len), 1);
    EXPECT_EQ(len, 20u);
    EXPECT_EQ(qtest::hex(out, 20), want);
    EVP_MD_CTX_free(ctx);
  }
}

}  // namespace
