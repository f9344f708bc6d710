// MAC values computed through the digest-sign calls on MAC keys: the
// published known answers of HMAC, CMAC, Poly1305 and SipHash, and the
// context's life around them (re-keying, restarting, copying, the size
// query, the missing key).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/internal/dispatch_fn.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/proverr.h"
#include "providers/common/provider_ctx.h"
#include "providers/implementations/signature/signatures.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_method_support.h"
#include "tests/support/pkey_owners.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Pkey = std::unique_ptr<EVP_PKEY, qtest::PkeyFree>;

using qtest::MdCtx;

// The slash is added here, so names are relative and start without one, as in
// "cmac/sp800_38b.txt".
std::vector<qtest::KatCase> vectors(const std::string &name) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/" + name);
}

// Values are compared as hex text so that a mismatch prints readably. The vector files must
// therefore use the same letter case as qtest::hex.
std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

Pkey raw_key(const char *type, const Bytes &secret) {
  return Pkey(EVP_PKEY_new_raw_private_key_ex(nullptr, type, nullptr, secret.data(), secret.size()));
}

// A CMAC key carries its block cipher along with the secret, so it cannot be made through raw_key.
// That is also why CMAC callers pass no digest name to the init.
Pkey cmac_key(const std::string &cipher, const Bytes &secret) {
  return Pkey(EVP_PKEY_new_CMAC_key(nullptr, secret.data(), secret.size(), EVP_get_cipherbyname(cipher.c_str())));
}

// Finishes a running digest-sign: the size query first, which must
// announce what the final then writes.
Bytes finish(EVP_MD_CTX *mctx) {
  size_t len = 0;
  // An empty result stands for failure throughout these helpers. A size of zero counts as one too,
  // since no MAC here is empty.
  if (EVP_DigestSignFinal(mctx, nullptr, &len) != 1 || len == 0) return {};
  Bytes out(len);
  if (EVP_DigestSignFinal(mctx, out.data(), &len) != 1) return {};
  EXPECT_EQ(len, out.size()) << "the size query announced another length";
  out.resize(len);
  return out;
}

// The MAC of msg fed in two pieces, so that the updates are seen to add up.
Bytes mac_of(EVP_PKEY *pk, const char *mdname, const Bytes &msg, const KRVN_PARAM *params = nullptr) {
  MdCtx mctx(EVP_MD_CTX_new());
  // A null mdname is for the MACs that take no digest. The params belong to this one computation
  // and leave the key as it was for the next caller.
  if (!mctx || EVP_DigestSignInit_ex(mctx.get(), nullptr, mdname, nullptr, nullptr, pk, params) != 1) return {};
  // A 15-byte message is fed as 7 and 8 bytes, a 1-byte one as 0 and 1, and an empty one as two
  // updates of length zero, which must succeed as well.
  const size_t half = msg.size() / 2;
  if (EVP_DigestSignUpdate(mctx.get(), msg.data(), half) != 1 ||
      EVP_DigestSignUpdate(mctx.get(), msg.data() + half, msg.size() - half) != 1)
    return {};
  return finish(mctx.get());
}

// The digest is not part of the key: each case names it in "Alg", and it reaches the MAC through
// the init.
TEST(MacSignatureKat, HmacOfRfc2202AndRfc4231) {
  for (const auto &c : vectors("hmac/rfc2202_rfc4231.txt")) {
    SCOPED_TRACE(c.where());
    Pkey pk = raw_key("HMAC", qtest::unhex(c["Key"]));
    ASSERT_TRUE(pk);
    EXPECT_EQ(hex(mac_of(pk.get(), c["Alg"].c_str(), qtest::unhex(c["Msg"]))), c["MAC"]);
  }
}

// One key serves all the prefixes of a case, and mac_of makes a new context for each, so no state
// runs from one length to the next.
TEST(MacSignatureKat, CmacOfSp800_38bAndRfc4493) {
  for (const auto &c : vectors("cmac/sp800_38b.txt")) {
    SCOPED_TRACE(c.where());
    Pkey pk = cmac_key(c["Cipher"], qtest::unhex(c["Key"]));
    ASSERT_TRUE(pk);
    const Bytes msg = qtest::unhex(c["Msg"]);
    // "Tags" lists len:tag pairs over prefixes of the one message.
    std::string tags = c["Tags"];
    size_t pos = 0;
    // With "0:aa 16:bb" the first pass finds the space at 4, takes "0:aa" and sets pos to 5. The
    // second finds no space, so end becomes 10, the item is "16:bb", and pos becomes 11, which
    // ends the loop.
    while (pos < tags.size()) {
      size_t end = tags.find(' ', pos);
      if (end == std::string::npos) end = tags.size();
      const std::string item = tags.substr(pos, end - pos);
      pos = end + 1;
      // Two spaces in a row give an empty item. pos has already moved on, so skipping it cannot
      // repeat the same place.
      if (item.empty()) continue;
      const size_t colon = item.find(':');
      ASSERT_NE(colon, std::string::npos) << item;
      const size_t len = std::stoul(item.substr(0, colon));
      // This must hold before the prefix is cut below, because an iterator past the end of msg
      // would be undefined behaviour.
      ASSERT_LE(len, msg.size());
      SCOPED_TRACE(len);
      EXPECT_EQ(hex(mac_of(pk.get(), nullptr, Bytes(msg.begin(), msg.begin() + len))), item.substr(colon + 1));
    }
  }
}

// The key is made anew for each case, and no digest name is passed, because Poly1305 takes its
// whole setting from the key.
TEST(MacSignatureKat, Poly1305OfRfc8439) {
  for (const auto &c : vectors("poly1305/rfc8439.txt")) {
    SCOPED_TRACE(c.where());
    Pkey pk = raw_key("POLY1305", qtest::unhex(c["Key"]));
    ASSERT_TRUE(pk);
    EXPECT_EQ(hex(mac_of(pk.get(), nullptr, qtest::unhex(c["Msg"]))), c["Tag"]);
  }
}

// The reference vectors: key 00..0f, message 00..len-1; the 16-byte value
// is the MAC's default, the 8-byte one asked for with "size".
TEST(MacSignatureKat, SiphashReferenceVectors) {
  Bytes key(16), msg;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i);
  Pkey pk = raw_key("SIPHASH", key);
  ASSERT_TRUE(pk);
  // The parameter refers to this variable and does not hold the number itself, so eight has to
  // stay alive for as long as size8 is used.
  size_t eight = 8;
  const KRVN_PARAM size8[] = {KRVN_PARAM_construct_size_t("size", &eight), KRVN_PARAM_construct_end()};
  for (const auto &c : vectors("siphash/siphash24.txt")) {
    SCOPED_TRACE(c.where());
    // The file gives only the length; the bytes are rebuilt here. Length 3 gives 00 01 02, and
    // length 0 the empty message.
    msg.resize(std::stoul(c["Len"]));
    for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(hex(mac_of(pk.get(), nullptr, msg)), c["Out16"]);
    // The same key is used with and without "size". As the next case again expects 16 bytes by
    // default, a size that stuck to the key would show up there.
    EXPECT_EQ(hex(mac_of(pk.get(), nullptr, msg, size8)), c["Out8"]);
  }
}

// These 15 bytes are shorter than one AES block, so the CMAC runs here end in a partial block.
const Bytes kMsg = {'w', 'h', 'a', 't', ' ', 'd', 'o', ' ', 'y', 'a', ' ', 'w', 'a', 'n', 't'};

// Neighbouring values of first already differ in byte 0: first 1 gives 01 02 03 and so on, first 2
// gives 02 03 04. The keys thus stay different when a type uses only the front of the secret.
Bytes secret_of(size_t n, unsigned char first) {
  Bytes s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<unsigned char>(first + i);
  return s;
}

// A key and the digest name its MAC is asked for with, for every MAC type.
struct TypedKey {
  const char *type;
  // Null for the MACs that have no digest to choose.
  const char *mdname;
  // A plain function pointer is enough because the lambdas in kTypes capture nothing.
  Pkey (*make)(const Bytes &);
};
// SIPHASH and CMAC cut the secret to its first 16 bytes, so make must be given at least that many.
// The tests pass 32, which is also the length of a Poly1305 key.
const TypedKey kTypes[] = {
    {"HMAC", "SHA2-256", [](const Bytes &s) { return raw_key("HMAC", s); }},
    {"SIPHASH", nullptr, [](const Bytes &s) { return raw_key("SIPHASH", Bytes(s.begin(), s.begin() + 16)); }},
    {"POLY1305", nullptr, [](const Bytes &s) { return raw_key("POLY1305", s); }},
    {"CMAC", nullptr, [](const Bytes &s) { return cmac_key("AES-128-CBC", Bytes(s.begin(), s.begin() + 16)); }},
};

TEST(MacSignature, AnotherKeyGivesAnotherValueAndOneShotAgrees) {
  for (const auto &t : kTypes) {
    SCOPED_TRACE(t.type);
    Pkey a = t.make(secret_of(32, 1)), b = t.make(secret_of(32, 2));
    ASSERT_TRUE(a && b);
    const Bytes tag_a = mac_of(a.get(), t.mdname, kMsg);
    // mac_of returns an empty value on failure, so this makes sure that the comparisons below are
    // made against a real tag.
    ASSERT_FALSE(tag_a.empty());
    EXPECT_NE(tag_a, mac_of(b.get(), t.mdname, kMsg));

    MdCtx mctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit_ex(mctx.get(), nullptr, t.mdname, nullptr, nullptr, a.get(), nullptr), 1);
    Bytes one(64);
    // The one-shot call is made without a size query, so len goes in as the room available and
    // comes back as the length written. The 64 bytes cover the 32 of HMAC with SHA-256 and the
    // 16-byte tags of the others.
    size_t len = one.size();
    ASSERT_EQ(EVP_DigestSign(mctx.get(), one.data(), &len, kMsg.data(), kMsg.size()), 1);
    one.resize(len);
    EXPECT_EQ(one, tag_a);
  }
}

TEST(MacSignature, InitWithoutKeyRestartsWithTheHeldKey) {
  for (const auto &t : kTypes) {
    SCOPED_TRACE(t.type);
    Pkey pk = t.make(secret_of(32, 7));
    ASSERT_TRUE(pk);
    const Bytes want = mac_of(pk.get(), t.mdname, kMsg);
    MdCtx mctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit_ex(mctx.get(), nullptr, t.mdname, nullptr, nullptr, pk.get(), nullptr), 1);
    // Data fed before the second init must not reach the value.
    ASSERT_EQ(EVP_DigestSignUpdate(mctx.get(), "stale", 5), 1);
    // The key argument is null this time, which asks the context to start over with the key from
    // the first init. The digest name is given again as before.
    ASSERT_EQ(EVP_DigestSignInit_ex(mctx.get(), nullptr, t.mdname, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(EVP_DigestSignUpdate(mctx.get(), kMsg.data(), kMsg.size()), 1);
    EXPECT_EQ(finish(mctx.get()), want);
  }
}

// Both contexts take the remaining 11 bytes before either is finished. If the copy shared running
// state with its source, those bytes would be counted twice and the values would differ from the
// one computed in a single run.
TEST(MacSignature, CopyInTheMiddleFinishesWithTheSameValue) {
  for (const auto &t : kTypes) {
    SCOPED_TRACE(t.type);
    Pkey pk = t.make(secret_of(32, 9));
    ASSERT_TRUE(pk);
    const Bytes want = mac_of(pk.get(), t.mdname, kMsg);
    MdCtx mctx(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_DigestSignInit_ex(mctx.get(), nullptr, t.mdname, nullptr, nullptr, pk.get(), nullptr), 1);
    ASSERT_EQ(EVP_DigestSignUpdate(mctx.get(), kMsg.data(), 4), 1);
    MdCtx copy(EVP_MD_CTX_new());
    ASSERT_EQ(EVP_MD_CTX_copy_ex(copy.get(), mctx.get()), 1);
    // The key is no longer needed by the caller: the contexts hold it.
    pk.reset();
    ASSERT_EQ(EVP_DigestSignUpdate(copy.get(), kMsg.data() + 4, kMsg.size() - 4), 1);
    ASSERT_EQ(EVP_DigestSignUpdate(mctx.get(), kMsg.data() + 4, kMsg.size() - 4), 1);
    EXPECT_EQ(finish(copy.get()), want);
    EXPECT_EQ(finish(mctx.get()), want);
  }
}

// MAC keys can sign but not verify: the init itself must fail, whichever value other than 1 it
// returns. A checker recomputes the MAC and compares. The errors it leaves are cleared so that the
// next type starts with an empty queue.
TEST(MacSignature, NothingToVerifyWith) {
  for (const auto &t : kTypes) {
    SCOPED_TRACE(t.type);
    Pkey pk = t.make(secret_of(32, 3));
    ASSERT_TRUE(pk);
    MdCtx mctx(EVP_MD_CTX_new());
    EXPECT_NE(EVP_DigestVerifyInit_ex(mctx.get(), nullptr, t.mdname, nullptr, nullptr, pk.get(), nullptr), 1);
    ERR_clear_error();
  }
}

// The dispatch tables called directly, for what the key API never lets
// through: a context that has no key, and the settings passed from a key.
class MacTable : public ::testing::Test {
 protected:
  // The null library context stands for the default one. It is set here because the provider
  // context is created earlier, by the member initialiser.
  void SetUp() override { krvn_prov_ctx_set0_libctx(provctx_, nullptr); }
  void TearDown() override { krvn_prov_ctx_free(provctx_); }

  template <class F>
  static F *fn(const KRVN_DISPATCH *table, int id) {
    // A dispatch table ends with an entry whose function_id is 0. An id that is not found gives
    // null, which the tests assert against before they call anything.
    for (; table->function_id != 0; ++table)
      if (table->function_id == id) return krvn::dispatch_fn<F>(table);
    return nullptr;
  }

  // GoogleTest builds a new fixture object for each test, so each gets its own provider context.
  PROV_CTX *provctx_ = krvn_prov_ctx_new();
};

// The restart test shows that a null key is accepted when the context already holds one. Here the
// context is fresh, so the same null has nothing to fall back on.
TEST_F(MacTable, InitWithoutAnyKeyIsRefused) {
  const KRVN_DISPATCH *t = krvn_mac_legacy_hmac_signature_functions;
  auto *newctx = fn<KRVN_FUNC_signature_newctx_fn>(t, KRVN_FUNC_SIGNATURE_NEWCTX);
  auto *init = fn<KRVN_FUNC_signature_digest_init_fn>(t, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_INIT);
  auto *final = fn<KRVN_FUNC_signature_sign_final_fn>(t, KRVN_FUNC_SIGNATURE_DIGEST_SIGN_FINAL);
  auto *freectx = fn<KRVN_FUNC_signature_freectx_fn>(t, KRVN_FUNC_SIGNATURE_FREECTX);
  ASSERT_TRUE(newctx && init && final && freectx);
  void *ctx = newctx(provctx_, nullptr);
  ASSERT_NE(ctx, nullptr);
  // The queue is emptied first so that the error read after the init can only come from the init.
  ERR_clear_error();
  EXPECT_EQ(init(ctx, "SHA2-256", nullptr, nullptr), 0);
  EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_PROV);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), PROV_R_NO_KEY_SET);
  ERR_clear_error();
  freectx(ctx);
  // A MAC the library context cannot fetch makes no context.
  EXPECT_EQ(newctx(provctx_, "provider=nowhere"), nullptr);
  ERR_clear_error();
}

TEST_F(MacTable, SettableSettingsAreTheMacsOwn) {
  struct Row {
    const KRVN_DISPATCH *table;
    const char *key;
  };
  // Each row looks for a parameter that suits its own MAC, so a table wired to the wrong MAC's
  // settings would be noticed.
  for (const Row &r : {Row{krvn_mac_legacy_hmac_signature_functions, "digest"},
                       Row{krvn_mac_legacy_siphash_signature_functions, "c-rounds"},
                       Row{krvn_mac_legacy_poly1305_signature_functions, "key"},
                       Row{krvn_mac_legacy_cmac_signature_functions, "cipher"}}) {
    SCOPED_TRACE(r.key);
    auto *settable = fn<KRVN_FUNC_signature_settable_ctx_params_fn>(r.table, KRVN_FUNC_SIGNATURE_SETTABLE_CTX_PARAMS);
    ASSERT_NE(settable, nullptr);
    // The list is asked for with no operation context, only the provider's, so it has to be
    // available before any newctx.
    const KRVN_PARAM *list = settable(nullptr, provctx_);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(KRVN_PARAM_locate_const(list, r.key), nullptr);
  }
}

}  // namespace
