// The MAC and KDF key managers called through their dispatch tables: what
// each table offers, the descriptor arrays, and the selections, mismatches
// and refusals of import, match, export, parameters and generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/proverr.h"
#include "mac_kmgmt_support.h"
#include "providers/implementations/keymgmt/kdf_key.h"
#include "providers/implementations/keymgmt/mac_key.h"
#include "tests/support/err_records.h"

namespace {

using mactest::descr;
using mactest::Km;
using mactest::ProvCtx;
using Bytes = std::vector<unsigned char>;

constexpr int kPriv = KRVN_KEYMGMT_SELECT_PRIVATE_KEY;
constexpr int kPub = KRVN_KEYMGMT_SELECT_PUBLIC_KEY;
constexpr int kOther = KRVN_KEYMGMT_SELECT_OTHER_PARAMETERS;
// Both MAC tables report their errors from this one file. The text has no extension, and
// last_error() compares it whole with ErrRecord::file.
const char kFile[] = "providers/implementations/keymgmt/mac_legacy_kmgmt";

// The parameter points at the bytes of b and does not copy them, just as the get_params tests
// later read results out of their own buffers. So b must outlive the parameter. An empty vector
// may give a null pointer with size 0, and the import of an empty secret relies on that being
// accepted.
KRVN_PARAM octets(const char *key, const Bytes &b) {
  return KRVN_PARAM_construct_octet_string(key, const_cast<unsigned char *>(b.data()), b.size());
}
// The 0 passes no explicit length, yet the imports below see the whole text, so s has to be
// NUL-terminated.
KRVN_PARAM text(const char *key, const char *s) {
  return KRVN_PARAM_construct_utf8_string(key, const_cast<char *>(s), 0);
}
KRVN_PARAM end() { return KRVN_PARAM_construct_end(); }

// The newest error, as (reason, function), with the file checked.
std::pair<int, std::string> last_error() {
  std::vector<qtest::ErrRecord> errs = qtest::drain_errors();
  // With no error queued the pair is {0, ""}. It differs from what the callers expect, so a
  // missing error fails their comparison instead of calling back() on an empty vector.
  if (errs.empty()) return {0, ""};
  const qtest::ErrRecord &e = errs.back();
  EXPECT_EQ(e.file, kFile);
  EXPECT_EQ(ERR_GET_LIB(e.code), ERR_LIB_PROV);
  // Only the reason bits are kept, so a caller that expects an ERR_R_ constant has to mask it in
  // the same way before comparing.
  return {static_cast<int>(e.code & ERR_REASON_MASK), e.func};
}

// Holds one provider context, the two MAC managers and a list of the keys made during a test.
// Tests take keys from fresh() or imported() and never free them; TearDown runs before the members
// are destroyed, so the context and the managers are still there when the keys go.
class MacKeymgmt : public ::testing::Test {
 protected:
  void TearDown() override {
    // Each key is stored with its manager, so a CMAC key goes back through the cmac table and a
    // MAC key through the mac table.
    for (auto &[km, key] : keys_) km->free(key);
    // Refusal tests may leave records in the queue, and these must not show up in the next test's
    // last_error().
    ERR_clear_error();
  }
  // A fresh key of the manager, freed after the test.
  MAC_KEY *fresh(const Km &km) {
    // This helper returns a value, so it cannot use gtest's fatal ASSERT macros; a null key is
    // reported here and the test goes on.
    void *k = km.newdata(prov_.get());
    EXPECT_NE(k, nullptr);
    // The address of km is kept until TearDown, so km must be a member of the fixture. A Km local
    // to a test body would be gone by then.
    keys_.push_back({&km, k});
    return static_cast<MAC_KEY *>(k);
  }
  // A key imported from "priv" and, where given, "cipher".
  MAC_KEY *imported(const Km &km, const Bytes &secret, const char *cipher = nullptr) {
    MAC_KEY *k = fresh(km);
    // Without a cipher the second entry is already the terminator and the third is never reached;
    // with one, the third entry ends the array.
    KRVN_PARAM p[] = {octets("priv", secret), cipher != nullptr ? text("cipher", cipher) : end(), end()};
    EXPECT_EQ(km.import(k, kPriv, p), 1);
    return k;
  }

  ProvCtx prov_;
  Km mac_{krvn_mac_legacy_keymgmt_functions};
  Km cmac_{krvn_cmac_legacy_keymgmt_functions};
  std::vector<std::pair<const Km *, void *>> keys_;
};

TEST(KeymgmtTables, EachTableOffersItsOperationsAndNoOthers) {
  // The ids are spelled as numbers, so renumbering a constant shows up here as a failure. The list
  // has 17 entries, as many as Km looks up, and must stay in ascending order because it is
  // compared with a sorted list.
  const std::vector<int> mac = {1, 2, 4, 5, 6, 7, 10, 11, 12, 13, 14, 21, 23, 40, 41, 42, 43};
  struct Case {
    const char *name;
    const KRVN_DISPATCH *table;
    std::vector<int> want;
  } cases[] = {
      {"kdf", krvn_kdf_keymgmt_functions, {1, 10, 21}},
      {"mac", krvn_mac_legacy_keymgmt_functions, mac},
      {"cmac", krvn_cmac_legacy_keymgmt_functions, mac},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> got = mactest::numbers(c.table);
    // The order of entries within a table does not matter to this test. Sorting keeps duplicates,
    // so an operation listed twice would still fail.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(MacKeymgmt, DescriptorArraysNameEachKeyAndType) {
  // The colon and decimal number repeat the format of descr(), so "priv" + oct is the text that
  // descr() gives for an octet string named priv.
  const std::string oct = ":" + std::to_string(KRVN_PARAM_OCTET_STRING);
  const std::string utf = ":" + std::to_string(KRVN_PARAM_UTF8_STRING);
  using L = std::vector<std::string>;
  const L mac_types = {"priv" + oct, "properties" + utf};
  // Import and export list "properties", while the gettable list below stops at "engine" and the
  // settable list at "priv". Vectors compare in order, so the order of descriptors is fixed as
  // well.
  const L cmac_types = {"priv" + oct, "cipher" + utf, "engine" + utf, "properties" + utf};
  // For import and export the private bit decides. The selections kPriv, kPriv | kPub and
  // SELECT_ALL give an array, while kPub, kOther and SELECT_ALL_PARAMETERS give null.
  struct Case {
    const char *name;
    const KRVN_PARAM *got;
    L want;
  } cases[] = {
      {"mac import", mac_.import_types(kPriv), mac_types},
      {"mac export", mac_.export_types(KRVN_KEYMGMT_SELECT_ALL), mac_types},
      {"mac import, public", mac_.import_types(kPub), {"null"}},
      {"mac export, parameters", mac_.export_types(KRVN_KEYMGMT_SELECT_ALL_PARAMETERS), {"null"}},
      {"mac gettable", mac_.gettable(prov_.get()), {"priv" + oct}},
      {"mac settable", mac_.settable(prov_.get()), {"priv" + oct}},
      {"mac gen settable", mac_.gen_settable(nullptr, prov_.get()), {"priv" + oct}},
      {"cmac import", cmac_.import_types(kPriv), cmac_types},
      {"cmac export", cmac_.export_types(kPriv | kPub), cmac_types},
      {"cmac import, other", cmac_.import_types(kOther), {"null"}},
      {"cmac gettable", cmac_.gettable(prov_.get()), {"priv" + oct, "cipher" + utf, "engine" + utf}},
      {"cmac settable", cmac_.settable(prov_.get()), {"priv" + oct}},
      {"cmac gen settable", cmac_.gen_settable(nullptr, prov_.get()), {"priv" + oct, "cipher" + utf}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(descr(c.got), c.want);
  }
}

TEST(KdfKeymgmt, HasAnswersOneForEverySelection) {
  Km kdf(krvn_kdf_keymgmt_functions);
  ProvCtx prov;
  void *key = kdf.newdata(prov.get());
  ASSERT_NE(key, nullptr);
  // Even the empty selection 0 and the private bit get a one from a key that was given nothing. A
  // MAC key differs here: with the private bit it answers one only if it holds a secret.
  for (int sel : {0, kPriv, kPub, KRVN_KEYMGMT_SELECT_DOMAIN_PARAMETERS, kOther, KRVN_KEYMGMT_SELECT_ALL}) {
    SCOPED_TRACE(sel);
    EXPECT_EQ(kdf.has(key, sel), 1);
  }
  kdf.free(key);
}

// A record shared by the key manager and an operation lives until both
// have let go (the sanitizer reports a record freed early or never).
TEST(KeyRecords, LastReferenceFreesTheRecord) {
  ProvCtx prov;
  // The count runs 1 after new, 2 after up_ref and 1 after the first free; the second free
  // releases the record. Reading refcnt after the first free is valid only because one reference
  // is left.
  KDF_DATA *kdf = krvn_kdf_data_new(prov.get());
  ASSERT_NE(kdf, nullptr);
  EXPECT_EQ(kdf->refcnt, 1);
  EXPECT_EQ(krvn_kdf_data_up_ref(kdf), 1);
  krvn_kdf_data_free(kdf);
  EXPECT_EQ(kdf->refcnt, 1);
  krvn_kdf_data_free(kdf);
  // Freeing null is accepted and does nothing, here and for the MAC record below.
  krvn_kdf_data_free(nullptr);

  // The second argument ends up in the cmac field, which is what marks the record as a CMAC key.
  MAC_KEY *mac = krvn_mac_key_new(nullptr, 1);
  ASSERT_NE(mac, nullptr);
  EXPECT_EQ(mac->cmac, 1);
  EXPECT_EQ(mac->priv_key, nullptr);
  const unsigned char s[] = {1, 2, 3};
  // The record gets a secret so that the last free has more to release than the record itself, and
  // the sanitizer would notice if the secret were left behind.
  ASSERT_TRUE(krvn::prov::mac_secret_replace(&mac->priv_key, &mac->priv_key_len, s, sizeof s));
  EXPECT_EQ(krvn_mac_key_up_ref(mac), 1);
  krvn_mac_key_free(mac);
  // The length is still 3 after one of two references is gone, so the first free must not touch
  // the secret.
  EXPECT_EQ(mac->priv_key_len, 3u);
  krvn_mac_key_free(mac);
  krvn_mac_key_free(nullptr);
}

TEST_F(MacKeymgmt, HasAsksForASecretOnlyWithThePrivateBit) {
  MAC_KEY *empty = fresh(mac_);
  EXPECT_EQ(mac_.has(empty, kOther), 1);
  EXPECT_EQ(mac_.has(empty, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS), 1);
  EXPECT_EQ(mac_.has(empty, kPriv), 0);
  // SELECT_KEYPAIR contains the private bit, so a key without a secret fails it just as it fails
  // kPriv.
  EXPECT_EQ(mac_.has(empty, KRVN_KEYMGMT_SELECT_KEYPAIR), 0);
  // A null key gets 0 even for kOther, a selection that an empty key passes.
  EXPECT_EQ(mac_.has(nullptr, kOther), 0);
  EXPECT_EQ(cmac_.has(fresh(cmac_), kOther), 1);

  // An empty secret is a secret.
  MAC_KEY *zero = imported(mac_, {});
  EXPECT_EQ(mac_.has(zero, kPriv), 1);
  // Once the private bit is set the secret alone settles the answer, so SELECT_ALL gives 1.
  // Without that bit, kPub and kPub | kOther get 0 from the same key.
  EXPECT_EQ(mac_.has(zero, KRVN_KEYMGMT_SELECT_ALL), 1);
  // A public part is never there, even beside a secret.
  EXPECT_EQ(mac_.has(empty, kPub), 0);
  EXPECT_EQ(mac_.has(zero, kPub | kOther), 0);
  EXPECT_EQ(zero->priv_key_len, 0u);
  unsigned char buf[4];
  KRVN_PARAM get[] = {KRVN_PARAM_construct_octet_string("priv", buf, sizeof buf), end()};
  // An empty secret is written as a value of length 0 and the call succeeds. The manager must
  // therefore tell "holds an empty secret" from "holds none" by something other than the length.
  EXPECT_EQ(mac_.get_params(zero, get), 1);
  EXPECT_EQ(get[0].return_size, 0u);
}

TEST_F(MacKeymgmt, ImportTakesOnlyAPrivateSelectionAndWellTypedValues) {
  const Bytes secret = {9, 8, 7, 6};
  KRVN_PARAM good[] = {octets("priv", secret), text("properties", "fips=no"), end()};
  MAC_KEY *k = fresh(mac_);
  // A selection without the private bit and a null key are turned down before anything is stored.
  // The key stays without a secret and no error is queued, as the two checks after these calls
  // show.
  EXPECT_EQ(mac_.import(k, kPub, good), 0);
  EXPECT_EQ(mac_.import(k, kOther, good), 0);
  EXPECT_EQ(mac_.import(nullptr, kPriv, good), 0);
  EXPECT_EQ(k->priv_key, nullptr);
  // Draining also empties the queue, so the last_error() calls further down see records of their
  // own case.
  EXPECT_TRUE(qtest::drain_errors().empty());

  // Fatal on failure, because the next lines read through priv_key and properties.
  ASSERT_EQ(mac_.import(k, kPriv, good), 1);
  EXPECT_EQ(Bytes(k->priv_key, k->priv_key + k->priv_key_len), secret);
  EXPECT_STREQ(k->properties, "fips=no");

  // Without a secret the key is not usable, though nothing was wrong.
  KRVN_PARAM props_only[] = {text("properties", "x"), end()};
  EXPECT_EQ(mac_.import(fresh(mac_), kPriv, props_only), 0);

  int n = 3;
  // Each case names its manager because the cipher entry has to be read by the cmac table. The
  // parameter vectors end in end(), so data() can be passed as a terminated array, and they point
  // into secret and n, which outlive the loop.
  struct Case {
    const char *name;
    const Km *km;
    std::vector<KRVN_PARAM> params;
  } bad[] = {
      {"priv as text", &mac_, {text("priv", "abc"), end()}},
      {"priv as integer", &mac_, {KRVN_PARAM_construct_int("priv", &n), end()}},
      {"properties as octets", &mac_, {octets("priv", secret), octets("properties", secret), end()}},
      {"unknown cipher", &cmac_, {octets("priv", secret), text("cipher", "NO-SUCH-CIPHER"), end()}},
  };
  for (Case &c : bad) {
    SCOPED_TRACE(c.name);
    // A new key per case keeps one refused import from affecting the next. In the third and fourth
    // cases the secret is good, yet the bad second value still refuses the whole import.
    EXPECT_EQ(c.km->import(fresh(*c.km), kPriv, c.params.data()), 0);
    EXPECT_EQ(last_error(), std::make_pair(static_cast<int>(ERR_R_PASSED_INVALID_ARGUMENT & ERR_REASON_MASK),
                                           std::string("mac_key_fromdata")));
  }
}

TEST_F(MacKeymgmt, MatchComparesSecretsAndCiphers) {
  // The 15-byte secret is a prefix of the 16-byte one, so a match that compared just the common
  // bytes would wrongly accept it. The third secret has the right length and the wrong bytes.
  const Bytes s16(16, 0x42), t16(16, 0x43), s15(15, 0x42);
  MAC_KEY *a = imported(mac_, s16);
  MAC_KEY *cbc128 = imported(cmac_, s16, "AES-128-CBC");
  // Two keys without a secret match, but one with and one without do not. With kPub | kOther
  // nothing is compared, so even different secrets give 1. Cipher names match regardless of letter
  // case.
  struct Case {
    const char *name;
    const void *x, *y;
    int selection, want;
  } cases[] = {
      {"same secret", a, imported(mac_, s16), kPriv, 1},
      {"other secret", a, imported(mac_, t16), kPriv, 0},
      {"shorter secret", a, imported(mac_, s15), kPriv, 0},
      {"one without a secret", a, fresh(mac_), kPriv, 0},
      {"both without a secret", fresh(mac_), fresh(mac_), KRVN_KEYMGMT_SELECT_ALL, 1},
      {"no private bit", a, imported(mac_, t16), kPub | kOther, 1},
      {"same cipher", cbc128, imported(cmac_, s16, "AES-128-CBC"), kPriv, 1},
      {"cipher by another of its names", cbc128, imported(cmac_, s16, "aes-128-cbc"), kPriv, 1},
      {"other cipher", cbc128, imported(cmac_, s16, "AES-256-CBC"), kPriv, 0},
      {"one without a cipher", cbc128, a, kPriv, 0},
      {"other secret, same cipher", cbc128, imported(cmac_, t16, "AES-128-CBC"), kPriv, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // CMAC records go through the mac table here too, which allows a CMAC key to be compared with
    // a MAC key in the "one without a cipher" case. Both argument orders are tried because the
    // answer must not depend on which side lacks a value.
    EXPECT_EQ(mac_.match(c.x, c.y, c.selection), c.want);
    EXPECT_EQ(mac_.match(c.y, c.x, c.selection), c.want);
  }
}

// The test sets answer before the export, and record() fills in the rest. The keys add up over
// several calls, so a Seen that is used again still shows what earlier exports passed.
struct Seen {
  int calls = 0;
  int answer = 1;
  std::vector<std::string> keys;
  Bytes priv;
  std::string cipher;
};

// Matches the callback type that export_ takes; arg is the Seen given as the last argument of
// export_.
int record(const KRVN_PARAM params[], void *arg) {
  auto *seen = static_cast<Seen *>(arg);
  ++seen->calls;
  for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) {
    seen->keys.push_back(p->key);
    const auto *d = static_cast<const unsigned char *>(p->data);
    // The bytes are copied, so the test does not depend on the exported array outliving the
    // callback.
    if (std::strcmp(p->key, "priv") == 0) seen->priv.assign(d, d + p->data_size);
    // The length comes from data_size and not from a NUL, so the comparison with "AES-256-CBC"
    // also requires that the size is 11 and leaves out any terminator.
    if (std::strcmp(p->key, "cipher") == 0) seen->cipher.assign(reinterpret_cast<const char *>(d), p->data_size);
  }
  return seen->answer;
}

TEST_F(MacKeymgmt, ExportHandsOverOneArrayOfWhatTheKeyHas) {
  const Bytes secret = {1, 2, 3, 4, 5};
  MAC_KEY *cm = imported(cmac_, secret, "AES-256-CBC");
  Seen seen;
  EXPECT_EQ(cmac_.export_(cm, kPriv, record, &seen), 1);
  EXPECT_EQ(seen.calls, 1);
  // The key was given no properties and has no engine, so those entries are left out of the array
  // and not passed as empty values.
  EXPECT_EQ(seen.keys, (std::vector<std::string>{"priv", "cipher"}));
  EXPECT_EQ(seen.priv, secret);
  EXPECT_EQ(seen.cipher, "AES-256-CBC");

  // What the callback answers is export's answer.
  Seen refusing;
  refusing.answer = 0;
  EXPECT_EQ(mac_.export_(imported(mac_, secret), KRVN_KEYMGMT_SELECT_ALL, record, &refusing), 0);
  EXPECT_EQ(refusing.calls, 1);
  EXPECT_EQ(refusing.keys, (std::vector<std::string>{"priv"}));

  // Nothing to export: no call at all.
  Seen none;
  // Without the private bit export fails before the callback is reached. The two refused calls
  // share one Seen, so a count of 0 covers both.
  EXPECT_EQ(mac_.export_(imported(mac_, secret), kPub | kOther, record, &none), 0);
  EXPECT_EQ(mac_.export_(nullptr, kPriv, record, &none), 0);
  EXPECT_EQ(none.calls, 0);
  // A key without a secret exports an empty array.
  EXPECT_EQ(mac_.export_(fresh(mac_), kPriv, record, &none), 1);
  // The count goes from 0 to 1. For kPriv a key without a secret still counts as a successful
  // export, and the callback gets an array that is only a terminator.
  EXPECT_EQ(none.calls, 1);
  EXPECT_TRUE(none.keys.empty());
}

TEST_F(MacKeymgmt, GetParamsFillsOnlyWhatIsAskedAndPresent) {
  const Bytes secret = {0xA0, 0xA1, 0xA2};
  MAC_KEY *cm = imported(cmac_, secret, "AES-128-CBC");
  unsigned char buf[8] = {0};
  char name[32] = "untouched";
  char engine[16] = "untouched";
  // The last two entries share the engine buffer, so a write for either the missing engine or the
  // unknown name would spoil the "untouched" text.
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string("priv", buf, sizeof buf),
                    KRVN_PARAM_construct_utf8_string("cipher", name, sizeof name),
                    KRVN_PARAM_construct_utf8_string("engine", engine, sizeof engine),
                    KRVN_PARAM_construct_utf8_string("unknown", engine, sizeof engine), end()};
  ASSERT_EQ(cmac_.get_params(cm, p), 1);
  // The buffer has 8 bytes and the secret 3, so the result has to be cut at return_size.
  EXPECT_EQ(Bytes(buf, buf + p[0].return_size), secret);
  EXPECT_STREQ(name, "AES-128-CBC");
  EXPECT_STREQ(engine, "untouched");  // no engine held
  EXPECT_FALSE(KRVN_PARAM_modified(&p[2]));
  EXPECT_FALSE(KRVN_PARAM_modified(&p[3]));

  // A buffer too small fails the call; a null key too.
  unsigned char small[2];
  // Two bytes cannot hold the three-byte secret, and the call fails instead of giving a shortened
  // value.
  KRVN_PARAM tight[] = {KRVN_PARAM_construct_octet_string("priv", small, sizeof small), end()};
  EXPECT_EQ(cmac_.get_params(cm, tight), 0);
  EXPECT_EQ(mac_.get_params(nullptr, tight), 0);
  ERR_clear_error();

  // A key without the values leaves the records alone.
  KRVN_PARAM q[] = {KRVN_PARAM_construct_octet_string("priv", buf, sizeof buf),
                    KRVN_PARAM_construct_utf8_string("cipher", name, sizeof name), end()};
  // The call returns 1 although nothing was written, so a caller has to look at
  // KRVN_PARAM_modified to learn whether a value came back.
  EXPECT_EQ(mac_.get_params(fresh(mac_), q), 1);
  EXPECT_FALSE(KRVN_PARAM_modified(&q[0]));
  EXPECT_FALSE(KRVN_PARAM_modified(&q[1]));
}

TEST_F(MacKeymgmt, SetParamsChangesAKeyOnlyThroughANewSecret) {
  const Bytes old_secret = {1, 1, 1}, new_secret = {2, 2, 2, 2};
  MAC_KEY *k = imported(mac_, old_secret);
  KRVN_PARAM props[] = {text("properties", "provider=default"), end()};
  // Success here does not mean a change: properties without a new secret are passed over, and the
  // field stays null. A null array is accepted in the same way.
  EXPECT_EQ(mac_.set_params(k, props), 1);
  EXPECT_EQ(k->properties, nullptr);
  EXPECT_EQ(mac_.set_params(k, nullptr), 1);
  EXPECT_EQ(Bytes(k->priv_key, k->priv_key + k->priv_key_len), old_secret);

  KRVN_PARAM both[] = {octets("priv", new_secret), text("properties", "provider=default"), end()};
  // With a secret in the array both values are taken. The new secret is one byte longer than the
  // old one, so the stored length must change along with the bytes.
  EXPECT_EQ(mac_.set_params(k, both), 1);
  EXPECT_EQ(Bytes(k->priv_key, k->priv_key + k->priv_key_len), new_secret);
  EXPECT_STREQ(k->properties, "provider=default");

  EXPECT_EQ(mac_.set_params(nullptr, both), 0);
  KRVN_PARAM bad[] = {text("priv", "abc"), end()};
  EXPECT_EQ(mac_.set_params(k, bad), 0);
  // The refusal is reported by the same function as a refused import, so both operations read
  // their parameters through it.
  EXPECT_EQ(last_error().second, "mac_key_fromdata");
}

// Adds generation to the fixture and puts its keys on the inherited list, so generated and
// imported keys are freed in the same way.
class MacGen : public MacKeymgmt {
 protected:
  // A generated key, or null; freed after the test.
  MAC_KEY *generate(const Km &km, int selection, const KRVN_PARAM *params) {
    void *g = km.gen_init(prov_.get(), selection, params);
    // Parameters are checked during gen_init, so bad ones end here, with no generation context to
    // clean up.
    if (g == nullptr) return nullptr;
    void *k = km.gen(g, nullptr, nullptr);
    // The cleanup comes before the look at k, so the context is released when gen refuses as well.
    // The key must not depend on the context, because the tests use it after this point.
    km.gen_cleanup(g);
    if (k != nullptr) keys_.push_back({&km, k});
    return static_cast<MAC_KEY *>(k);
  }
};

TEST_F(MacGen, TheSecretAndCipherMoveIntoTheKey) {
  const Bytes secret(32, 0x5A);
  KRVN_PARAM p[] = {octets("priv", secret), end()};
  MAC_KEY *k = generate(mac_, kPriv | kPub, p);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(mac_.match(k, imported(mac_, secret), kPriv), 1);

  KRVN_PARAM c[] = {octets("priv", secret), text("cipher", "AES-256-CBC"), end()};
  MAC_KEY *cm = generate(cmac_, kPriv, c);
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(cmac_.match(cm, imported(cmac_, secret, "AES-256-CBC"), kPriv), 1);
  // The secret is the same and the cipher is not, so the 0 shows that generation really carried
  // the cipher over into the key.
  EXPECT_EQ(cmac_.match(cm, imported(cmac_, secret, "AES-128-CBC"), kPriv), 0);

  // A secret given after init replaces the first one.
  void *g = mac_.gen_init(prov_.get(), kPriv, p);
  // These steps are done by hand because generate() leaves no room for a call between gen_init and
  // gen.
  ASSERT_NE(g, nullptr);
  const Bytes other(8, 0x11);
  KRVN_PARAM q[] = {octets("priv", other), end()};
  EXPECT_EQ(mac_.gen_set_params(g, q), 1);
  // A null array is accepted and leaves the secret set just before in place.
  EXPECT_EQ(mac_.gen_set_params(g, nullptr), 1);
  auto *k2 = static_cast<MAC_KEY *>(mac_.gen(g, nullptr, nullptr));
  mac_.gen_cleanup(g);
  ASSERT_NE(k2, nullptr);
  // This key did not come from generate(), so it has to be added to the list to be freed.
  keys_.push_back({&mac_, k2});
  // The key holds the eight bytes of 0x11 and nothing of the 32 bytes of 0x5A given to gen_init.
  EXPECT_EQ(Bytes(k2->priv_key, k2->priv_key + k2->priv_key_len), other);
}

TEST_F(MacGen, SelectionWithoutKeyPartGivesAnEmptyKey) {
  MAC_KEY *k = generate(mac_, 0, nullptr);
  ASSERT_NE(k, nullptr);
  // A key comes back even though no secret was given, because the selection did not ask for one;
  // it simply fails the private check.
  EXPECT_EQ(mac_.has(k, kPriv), 0);
  EXPECT_EQ(mac_.has(k, kOther), 1);
  // The returned pointer can be dropped here, since generate() has already put the key on the
  // list.
  EXPECT_NE(generate(mac_, kOther, nullptr), nullptr);
}

TEST_F(MacGen, RefusalsNameTheirStep) {
  // No secret to make a key of.
  EXPECT_EQ(generate(mac_, kPriv, nullptr), nullptr);
  // The function name shows where it stopped: gen_init accepts a missing secret, since one may
  // still be set, and gen is the step that refuses.
  EXPECT_EQ(last_error(), std::make_pair(PROV_R_INVALID_KEY, std::string("mac_gen")));

  const int reason = static_cast<int>(ERR_R_PASSED_INVALID_ARGUMENT & ERR_REASON_MASK);
  KRVN_PARAM text_priv[] = {text("priv", "abc"), end()};
  EXPECT_EQ(mac_.gen_init(prov_.get(), kPriv, text_priv), nullptr);
  EXPECT_EQ(last_error(), std::make_pair(reason, std::string("mac_gen_set_params")));

  const Bytes secret(16, 1);
  // The secret is valid, so the cipher alone must cause the refusal. The reported function is the
  // cmac one, not the one shared by name with the mac table.
  KRVN_PARAM bad_cipher[] = {octets("priv", secret), text("cipher", "NO-SUCH-CIPHER"), end()};
  EXPECT_EQ(cmac_.gen_init(prov_.get(), kPriv, bad_cipher), nullptr);
  EXPECT_EQ(last_error(), std::make_pair(reason, std::string("cmac_gen_set_params")));

  // A null generation context is refused by both calls, and gen_cleanup accepts it without doing
  // anything.
  EXPECT_EQ(mac_.gen_set_params(nullptr, nullptr), 0);
  EXPECT_EQ(mac_.gen(nullptr, nullptr, nullptr), nullptr);
  mac_.gen_cleanup(nullptr);
}

}  // namespace
