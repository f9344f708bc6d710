// Key decoding contexts over scripted decoders and pkeymock's key
// manager: which decoders a request collects, the key that comes out, by
// load or by export and import, and the cache of templates with its keys,
// flushes and tasks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "decoder_mocks.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/evp.h"
#include "include/korvane/krvn_decodererr.h"
#include "tests/core/fetch/test_provider.h"
#include "tests/support/err_records.h"

namespace {

using namespace decmock;

class PkeyDecoding : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_scripts();
    g_import_selection = -1;
    ERR_clear_error();
  }
  void TearDown() override { EVP_PKEY_free(pk); }

  // One provider with the key managers, an RSA decoder fed by a PEM one,
  // and a script for each.
  void offer_pem_to_rsa() {
    offer_keymgmts(0, "provider=t0");
    offer(0, "RSA", "provider=t0,input=DER", kFull<0>);
    offer(0, "DER", "provider=t0,input=PEM", kFull<1>);
    pc.load(0, "t0");
    key_script(0, "RSA");
    g_scripts[1].prefix = "PEM:";
  }

  void offer_keymgmts(int p, const char *props) {
    for (const char *names : {"RSA:rsaEncryption", "EC:id-ecPublicKey:1.2.840.10045.2.1", "SM2"})
      pc.specs[p].offer(KRVN_OP_KEYMGMT, names, props, nullptr, kKeymgmt);
  }
  void offer(int p, const char *names, const char *props, const KRVN_DISPATCH *table) {
    pc.specs[p].offer(KRVN_OP_DECODER, names, props, nullptr, table);
  }
  // A key decoder: "K:<number>" is a key of that value, by reference.
  static void key_script(int n, const char *type) {
    g_scripts[n].prefix = "K:";
    g_scripts[n].data_type = type;
    g_scripts[n].by_reference = true;
  }
  KRVN_DECODER_CTX *for_pkey(const char *keytype, int selection = 0, const char *propq = nullptr) {
    return KRVN_DECODER_CTX_new_for_pkey(&pk, nullptr, nullptr, keytype, selection, pc.ctx, propq);
  }
  static int decode(KRVN_DECODER_CTX *ctx, const std::string &text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    return KRVN_DECODER_from_data(ctx, &p, &n);
  }
  int value() const { return pk != nullptr ? pkeymock::key_value(pk->keydata) : -1; }

  qtest::ProviderContext pc;
  EVP_PKEY *pk = nullptr;
};

std::vector<std::string> sorted_names(const KRVN_DECODER_CTX *ctx) {
  std::vector<std::string> v = instance_names(ctx);
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(PkeyDecoding, AKeyComesThroughTheFeedingDecoderAndReplacesTheSlot) {
  offer_pem_to_rsa();
  KRVN_DECODER_CTX *ctx = for_pkey("RSA");
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(instance_names(ctx), (std::vector<std::string>{"RSA", "DER"}));
  ASSERT_EQ(decode(ctx, "PEM:K:5"), 1);
  EXPECT_EQ(value(), 5);
  EXPECT_TRUE(EVP_PKEY_is_a(pk, "RSA"));
  // The key manager took the key: the decoder had nothing left to free.
  ASSERT_EQ(decode(ctx, "K:6"), 1);
  EXPECT_EQ(value(), 6);
  EXPECT_EQ(ERR_peek_error(), 0u);
  KRVN_DECODER_CTX_free(ctx);
}

// The key type and the texts compare without case, the property query
// exactly; a flush makes the next request build again.
TEST_F(PkeyDecoding, RequestsShareTemplatesByTheirKey) {
  offer_keymgmts(0, "provider=t0");
  offer(0, "RSA", "provider=t0,input=DER", kSelecting<0>);
  offer(0, "DER", "provider=t0,input=PEM", kFull<1>);
  pc.load(0, "t0");
  key_script(0, "RSA");
  struct Step {
    const char *keytype, *propq;
    int builds;  // collections run so far
  };
  const Step steps[] = {
      {"RSA", nullptr, 1},        {"rsa", nullptr, 1},        {"RSA", "provider=t0", 2},
      {"rsa", "provider=t0", 2},  {"RSA", "PROVIDER=t0", 3}, {"rsa", nullptr, 3},
      {"RSA", "PROVIDER=t0", 3},
  };
  for (const Step &s : steps) {
    KRVN_DECODER_CTX *ctx = for_pkey(s.keytype, 0, s.propq);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(g_scripts[0].does_selection, s.builds) << s.keytype << " " << (s.propq ? s.propq : "-");
    EXPECT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 2);
    KRVN_DECODER_CTX_free(ctx);
  }
  // The copy's instances were given the query as the template's were.
  EXPECT_EQ(g_scripts[1].properties, "PROVIDER=t0");
  EXPECT_EQ(krvn_decoder_cache_flush(pc.ctx), 1);
  KRVN_DECODER_CTX *ctx = for_pkey("RSA");
  EXPECT_EQ(g_scripts[0].does_selection, 4);
  // A changed default query empties the cache as well.
  ASSERT_EQ(EVP_set_default_properties(pc.ctx, "provider=t0"), 1);
  KRVN_DECODER_CTX *again = for_pkey("RSA");
  EXPECT_EQ(g_scripts[0].does_selection, 5);
  ASSERT_EQ(decode(again, "K:8"), 1);
  EXPECT_EQ(value(), 8);
  KRVN_DECODER_CTX_free(again);
  KRVN_DECODER_CTX_free(ctx);
}

// The input type and structure meet in either case, but a text one letter
// shorter or longer, or with its last letter changed, is another request.
TEST_F(PkeyDecoding, TextsOfAnotherLengthOrLetterAreAnotherRequest) {
  offer_keymgmts(0, "provider=t0");
  offer(0, "RSA", "provider=t0,input=DER", kSelecting<0>);
  pc.load(0, "t0");
  const struct {
    const char *type, *structure;
    int builds;  // collections run so far
  } steps[] = {
      {nullptr, nullptr, 1},
      {"DER", nullptr, 2},
      {"der", nullptr, 2},
      {"DE", nullptr, 3},
      {"DERS", nullptr, 4},
      {"DER", "SubjectPublicKeyInfo", 5},
      {"der", "subjectpublickeyinfo", 5},
      {"DER", "SubjectPublicKeyInfp", 6},
      {"DER", "SubjectPublicKeyInf", 7},
      {"DER", "SUBJECTPUBLICKEYINFO", 7},
  };
  for (const auto &s : steps) {
    KRVN_DECODER_CTX *ctx = KRVN_DECODER_CTX_new_for_pkey(&pk, s.type, s.structure, "RSA", 0, pc.ctx, nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(g_scripts[0].does_selection, s.builds) << (s.type ? s.type : "-") << " " << (s.structure ? s.structure : "-");
    KRVN_DECODER_CTX_free(ctx);
  }
}

// A copy gives its decoders a provider context of their own only when
// one is needed: when the decoder is tried or its context is asked for.
TEST_F(PkeyDecoding, ACopyMakesProviderContextsOnlyWhenNeeded) {
  offer_pem_to_rsa();
  KRVN_DECODER_CTX_free(for_pkey("RSA"));  // builds the template
  const int made[2] = {g_scripts[0].newctx, g_scripts[1].newctx};
  const int freed[2] = {g_scripts[0].freectx, g_scripts[1].freectx};

  // Unused, a copy makes and frees none.
  KRVN_DECODER_CTX_free(for_pkey("RSA"));
  for (int n : {0, 1}) {
    EXPECT_EQ(g_scripts[n].newctx, made[n]) << n;
    EXPECT_EQ(g_scripts[n].freectx, freed[n]) << n;
  }
  // Each tried decoder gets one, kept for the next decode and freed with
  // the copy.
  KRVN_DECODER_CTX *ctx = for_pkey("RSA");
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(decode(ctx, "PEM:K:5"), 1);
  EXPECT_EQ(value(), 5);
  ASSERT_EQ(decode(ctx, "K:6"), 1);
  EXPECT_EQ(value(), 6);
  for (int n : {0, 1}) EXPECT_EQ(g_scripts[n].newctx, made[n] + 1) << n;
  KRVN_DECODER_CTX_free(ctx);
  for (int n : {0, 1}) EXPECT_EQ(g_scripts[n].freectx, freed[n] + 1) << n;

  // Asked for, the context is made then and stays the same.
  ctx = for_pkey("RSA");
  KRVN_DECODER_INSTANCE *inst = krvn::decoder::instance_at(ctx, 0);
  void *decoderctx = KRVN_DECODER_INSTANCE_get_decoder_ctx(inst);
  ASSERT_NE(decoderctx, nullptr);
  EXPECT_EQ(KRVN_DECODER_INSTANCE_get_decoder_ctx(inst), decoderctx);
  EXPECT_EQ(g_scripts[0].newctx + g_scripts[1].newctx, made[0] + made[1] + 3);
  KRVN_DECODER_CTX_free(ctx);
  // What is left is the cached template's.
  EXPECT_EQ(g_scripts[0].newctx + g_scripts[1].newctx - g_scripts[0].freectx - g_scripts[1].freectx,
            made[0] + made[1] - freed[0] - freed[1]);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Copies share the template's decoders and key managers: a decoder added
// to one copy stays in it, and a copy whose template was flushed still
// decodes with what it was given.
TEST_F(PkeyDecoding, ACopyKeepsItsOwnAdditionsAndOutlivesItsTemplate) {
  offer_pem_to_rsa();
  // Nothing reads what it makes, so no template collects it.
  offer(0, "XX", "provider=t0,input=B64", kFull<2>);
  g_scripts[2].prefix = "B64:";
  KRVN_DECODER_CTX *ctx = for_pkey("RSA");
  ASSERT_NE(ctx, nullptr);
  KRVN_DECODER *extra = KRVN_DECODER_fetch(pc.ctx, "XX", nullptr);
  ASSERT_NE(extra, nullptr);
  ASSERT_EQ(KRVN_DECODER_CTX_add_decoder(ctx, extra), 1);
  KRVN_DECODER_free(extra);
  EXPECT_EQ(instance_names(ctx), (std::vector<std::string>{"RSA", "DER", "XX"}));

  KRVN_DECODER_CTX *other = for_pkey("RSA");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(instance_names(other), (std::vector<std::string>{"RSA", "DER"}));
  ASSERT_EQ(krvn_decoder_cache_flush(pc.ctx), 1);
  ASSERT_EQ(decode(other, "PEM:K:4"), 1);
  EXPECT_EQ(value(), 4);
  KRVN_DECODER_CTX_free(other);
  EXPECT_EQ(g_scripts[2].freectx, 0);

  // The added decoder is tried first and refuses; the shared ones decode.
  ASSERT_EQ(decode(ctx, "PEM:K:7"), 1);
  EXPECT_EQ(value(), 7);
  KRVN_DECODER_CTX_free(ctx);
  EXPECT_EQ(g_scripts[2].newctx, 1);
  EXPECT_EQ(g_scripts[2].freectx, 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(PkeyDecoding, TheEcKeyTypeCollectsEcAndSm2) {
  offer_keymgmts(0, "provider=t0");
  offer(0, "EC", "provider=t0,input=DER", kFull<0>);
  offer(0, "SM2", "provider=t0,input=DER", kFull<1>);
  offer(0, "RSA", "provider=t0,input=DER", kFull<2>);
  pc.load(0, "t0");
  struct Case {
    const char *keytype;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"id-ecPublicKey", {"EC", "SM2"}},
      {"1.2.840.10045.2.1", {"EC", "SM2"}},
      {"EC", {"EC"}},
      {"SM2", {"SM2"}},
      {nullptr, {"EC", "RSA", "SM2"}},
  };
  for (const Case &c : cases) {
    KRVN_DECODER_CTX *ctx = for_pkey(c.keytype);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(sorted_names(ctx), c.names) << (c.keytype ? c.keytype : "any");
    KRVN_DECODER_CTX_free(ctx);
  }
}

// The type a decoder hands up chooses the key manager by any of its names,
// in either case; a type the manager does not carry chooses none there,
// and the fetch that follows finds none either.
TEST_F(PkeyDecoding, TheTypeHandedUpChoosesAKeyManagerByAnyOfItsNames) {
  offer_keymgmts(0, "provider=t0");
  offer(0, "EC", "provider=t0,input=DER", kFull<0>);
  pc.load(0, "t0");
  struct Case {
    const char *data_type;
    const char *keymgmt;  // null: no key
  };
  const Case cases[] = {
      {"EC", "EC"},   {"ec", "EC"},   {"id-ecPublicKey", "EC"}, {"1.2.840.10045.2.1", "EC"},
      {"SM2", "SM2"}, {"sm2", "SM2"}, {"rsaEncryption", "RSA"}, {"NO-SUCH-TYPE", nullptr},
  };
  for (const Case &c : cases) {
    key_script(0, c.data_type);
    EVP_PKEY_free(pk);
    pk = nullptr;
    KRVN_DECODER_CTX *ctx = for_pkey(nullptr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(decode(ctx, "K:3"), c.keymgmt != nullptr ? 1 : 0) << c.data_type;
    if (c.keymgmt != nullptr) {
      ASSERT_NE(pk, nullptr) << c.data_type;
      EXPECT_STREQ(EVP_KEYMGMT_get0_name(pk->keymgmt), c.keymgmt) << c.data_type;
      EXPECT_EQ(value(), 3);
    } else {
      EXPECT_EQ(pk, nullptr);
    }
    KRVN_DECODER_CTX_free(ctx);
    ERR_clear_error();
  }
}

TEST_F(PkeyDecoding, ADecoderThatRefusesTheSelectionIsLeftOut) {
  offer_keymgmts(0, "provider=t0");
  offer(0, "RSA", "provider=t0,input=DER,structure=PrivateKeyInfo", kSelecting<0>);
  offer(0, "RSA", "provider=t0,input=DER,structure=SubjectPublicKeyInfo", kFull<1>);
  pc.load(0, "t0");
  g_scripts[0].refused_selection = 2;
  KRVN_DECODER_CTX *ctx = for_pkey("RSA", 2);
  ASSERT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 1);
  EXPECT_STRCASEEQ(krvn::decoder::instance_at(ctx, 0)->input_structure, "SubjectPublicKeyInfo");
  KRVN_DECODER_CTX_free(ctx);
  ctx = for_pkey("RSA", 1);
  EXPECT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 2);
  KRVN_DECODER_CTX_free(ctx);
}

TEST_F(PkeyDecoding, AKeyTypeNobodyOffersFailsWhenItDecodes) {
  offer_keymgmts(0, "provider=t0");
  offer(0, "RSA", "provider=t0,input=DER", kFull<0>);
  pc.load(0, "t0");
  for (const char *type : {"NO-SUCH-TYPE", "DSA"}) {
    KRVN_DECODER_CTX *ctx = for_pkey(type);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 0);
    EXPECT_EQ(KRVN_DECODER_CTX_get_construct(ctx), nullptr);
    EXPECT_EQ(decode(ctx, "K:1"), 0);
    EXPECT_EQ(qtest::take_last_reason(), KRVN_DECODER_R_DECODER_NOT_FOUND);
    KRVN_DECODER_CTX_free(ctx);
  }
}

// Without a type ever named no key manager can be chosen: nothing is
// made, and what the decoder made is still its own to free.
TEST_F(PkeyDecoding, AReferenceWithoutATypeMakesNoKey) {
  offer_keymgmts(0, "provider=t0");
  offer(0, "RSA", "provider=t0,input=DER", kFull<0>);
  pc.load(0, "t0");
  key_script(0, "");
  KRVN_DECODER_CTX *ctx = for_pkey("RSA");
  EXPECT_EQ(decode(ctx, "K:1"), 0);
  EXPECT_EQ(pk, nullptr);
  EXPECT_EQ(g_scripts[0].callback_result, 0);
  KRVN_DECODER_CTX_free(ctx);
  ERR_clear_error();
}

// A decoder of another provider than the key manager's hands the key over
// by export; the import takes the context's selection, or everything.
TEST_F(PkeyDecoding, AcrossProvidersTheKeyMovesByExportAndImport) {
  offer_keymgmts(0, "provider=t0");
  offer(1, "RSA", "provider=t1,input=DER", kFull<0>);
  pc.load(0, "t0");
  pc.load(1, "t1");
  key_script(0, "RSA");
  for (int selection : {0, 1}) {
    KRVN_DECODER_CTX *ctx = for_pkey("RSA", selection);
    ASSERT_EQ(KRVN_DECODER_CTX_get_num_decoders(ctx), 1);
    ASSERT_EQ(decode(ctx, "K:3"), 1);
    EXPECT_EQ(value(), 3);
    EXPECT_EQ(EVP_KEYMGMT_get0_provider(pk->keymgmt), pc.prov[0]);
    EXPECT_EQ(g_import_selection, selection == 0 ? 0x87 : 1);
    KRVN_DECODER_CTX_free(ctx);
  }
  EXPECT_EQ(g_scripts[0].exports, 2);
}

// Tasks asking for contexts while others flush: every copy is made from
// a template that is still there.
TEST_F(PkeyDecoding, CopiesAndFlushesFromSeveralTasks) {
  offer_keymgmts(0, "provider=t0");
  // Decoders without a context of their own: the copies count nothing.
  offer(0, "RSA", "provider=t0,input=DER", kBare<0>);
  offer(0, "DER", "provider=t0,input=PEM", kBare<1>);
  pc.load(0, "t0");
  KRVN_LIB_CTX *libctx = pc.ctx;
  std::vector<std::thread> tasks;
  std::vector<int> good(4, 0);
  for (int t = 0; t < 4; ++t)
    tasks.emplace_back([libctx, t, &good] {
      for (int i = 0; i < 100; ++i) {
        EVP_PKEY *key = nullptr;
        KRVN_DECODER_CTX *ctx = KRVN_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, t % 2 ? "RSA" : "rsa", 0,
                                                              libctx, nullptr);
        if (ctx != nullptr && KRVN_DECODER_CTX_get_num_decoders(ctx) == 2) ++good[t];
        KRVN_DECODER_CTX_free(ctx);
      }
    });
  tasks.emplace_back([libctx] {
    for (int i = 0; i < 100; ++i) krvn_decoder_cache_flush(libctx);
  });
  for (std::thread &t : tasks) t.join();
  EXPECT_EQ(good, (std::vector<int>{100, 100, 100, 100}));
}

}  // namespace
