// Key and parameter generation, progress reports, keys from data, the
// group name and one-call generation on key contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gen_mock_support.h"
#include "frame/pkey_slots.h"
#include "include/internal/curve25519.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/x509.h"
#include "tests/support/err_records.h"

namespace {

using genmock::Ctx;
using genmock::Pkey;
using genmock::rec;
using qtest::take_last_reason;


// A context made from a name holds no key, so the integer generator gets no template and its keys
// come out as 42.
class Gen : public genmock::Fixture {
 protected:
  static Ctx named(const char *name) { return Ctx(EVP_PKEY_CTX_new_from_name(nullptr, name, "provider=genprov")); }
};

// What the progress callback saw of the context during a generation.
struct Seen {
  // The values of -1 show that the callback never ran, as it stores what the context answers. The
  // fixture does not reset this object, so each test that uses it assigns a fresh Seen first.
  int calls = 0;
  int count = -1, potential = -1, iteration = -1, beyond = -1;
  // What the callback returns: 1 lets the generator go on, 0 stops it.
  int answer = 1;
};
Seen seen;
// Every call overwrites the values, so after a generation they describe the last report. Index -1
// asks for the number of values, 0 and 1 for the values themselves, and 2 lies past the end.
int record_progress(EVP_PKEY_CTX *ctx) {
  ++seen.calls;
  seen.count = EVP_PKEY_CTX_get_keygen_info(ctx, -1);
  seen.potential = EVP_PKEY_CTX_get_keygen_info(ctx, 0);
  seen.iteration = EVP_PKEY_CTX_get_keygen_info(ctx, 1);
  seen.beyond = EVP_PKEY_CTX_get_keygen_info(ctx, 2);
  return seen.answer;
}

TEST_F(Gen, ProviderKeyGenerationReportsProgressAndDetachesIt) {
  Ctx ctx = named("GEN-KEY");
  ASSERT_TRUE(ctx);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EXPECT_EQ(rec.gen_selection, KRVN_KEYMGMT_SELECT_KEYPAIR);
  seen = Seen{};
  EVP_PKEY_CTX_set_cb(ctx.get(), record_progress);
  EXPECT_EQ(EVP_PKEY_CTX_get_cb(ctx.get()), record_progress);
  EVP_PKEY *raw = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &raw), 1);
  Pkey key(raw);
  // There was no template, so km_gen falls back to 42.
  EXPECT_EQ(genmock::value_of(key.get()), 42);
  EXPECT_EQ(key->type, -1) << "a provider-only type";
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(seen.count, 2);
  // The figures belong to the second report: 10 + 1 and 20 + 1.
  EXPECT_EQ(seen.potential, 11);
  EXPECT_EQ(seen.iteration, 21);
  // An index past the two values reads as 0 instead of failing.
  EXPECT_EQ(seen.beyond, 0);
  // Detached after the call: nothing to read, nothing dangling.
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(ctx.get(), -1), 0);
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(ctx.get(), 0), 0);
  // Generation leaves the operation as it was: the context generates again.
  EVP_PKEY *again = nullptr;
  EXPECT_EQ(EVP_PKEY_generate(ctx.get(), &again), 1);
  EVP_PKEY_free(again);
}

TEST_F(Gen, ProgressWithoutIterationStopsTheGenerator) {
  Ctx ctx = named("GEN-KEY");
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  seen = Seen{};
  EVP_PKEY_CTX_set_cb(ctx.get(), record_progress);
  // With this off, km_gen sends "potential" alone. The report is refused before it gets to the
  // test's callback, so one report is counted and the callback has no calls.
  rec.report_iteration = false;
  EVP_PKEY *key = nullptr;
  EXPECT_EQ(EVP_PKEY_generate(ctx.get(), &key), 0);
  EXPECT_EQ(key, nullptr) << "no half-made key in a slot that was empty";
  EXPECT_EQ(rec.progress_reports, 1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(EVP_PKEY_CTX_get_keygen_info(ctx.get(), -1), 0);
}

TEST_F(Gen, ACallbackThatSaysStopStopsTheGenerator) {
  Ctx ctx = named("GEN-KEY");
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  seen = Seen{};
  // The 0 travels back through the report to km_gen, which gives up after its first round; hence a
  // single call.
  seen.answer = 0;
  EVP_PKEY_CTX_set_cb(ctx.get(), record_progress);
  EVP_PKEY *key = nullptr;
  EXPECT_EQ(EVP_PKEY_generate(ctx.get(), &key), 0);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(seen.calls, 1);
  // Without a callback the reports pass.
  EVP_PKEY_CTX_set_cb(ctx.get(), nullptr);
  // seen.answer is still 0 here, so success shows that the removed callback was not asked. The
  // earlier failure did not end the operation either, as no new init is needed.
  EXPECT_EQ(EVP_PKEY_generate(ctx.get(), &key), 1);
  EVP_PKEY_free(key);
}

TEST_F(Gen, OperationAndSlotChecks) {
  Ctx ctx = named("GEN-KEY");
  EVP_PKEY *key = nullptr;
  // No init has run yet, so the call is refused with -1 before a generator is involved.
  EXPECT_EQ(EVP_PKEY_generate(ctx.get(), &key), -1);
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  EXPECT_EQ(rec.gen_selection, KRVN_KEYMGMT_SELECT_ALL_PARAMETERS);
  // The context is set up for parameters, and keygen insists on a key operation, whereas generate
  // takes either kind.
  EXPECT_EQ(EVP_PKEY_keygen(ctx.get(), &key), -1);
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
  EXPECT_EQ(EVP_PKEY_generate(ctx.get(), nullptr), -1);
  EXPECT_EQ(ERR_peek_error(), 0u) << "a null slot records nothing";
  EXPECT_EQ(EVP_PKEY_generate(nullptr, &key), -2);
  ERR_clear_error();
  // The refused calls in between left the parameter operation in place, so it runs without another
  // init.
  EXPECT_EQ(EVP_PKEY_paramgen(ctx.get(), &key), 1);
  EVP_PKEY_free(key);
  EXPECT_EQ(EVP_PKEY_keygen_init(nullptr), -2);
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
}

TEST_F(Gen, AFailedProviderInitLeavesNoOperation) {
  Ctx ctx = named("GEN-KEY");
  rec.gen_init_fails = true;
  // km_gen_init returns null here. The context must not keep a half-started operation, so both its
  // operation and its generation context are checked.
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx.get()), 0);
  EXPECT_EQ(take_last_reason(), EVP_R_INITIALIZATION_ERROR);
  EXPECT_EQ(ctx->operation, EVP_PKEY_OP_UNDEFINED);
  EXPECT_EQ(ctx->op.genctx, nullptr);
}

TEST_F(Gen, TheContextKeyIsTheGeneratorsTemplate) {
  Pkey templ(genmock::make_key("GEN-KEY", 7));
  Ctx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, templ.get(), "provider=genprov"));
  ASSERT_TRUE(ctx);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  EVP_PKEY *key = nullptr;
  // The key with 7 reaches km_gen_set_template, which records it, and km_gen then makes 7 + 1 = 8.
  ASSERT_EQ(EVP_PKEY_paramgen(ctx.get(), &key), 1);
  EXPECT_EQ(rec.template_value, 7);
  EXPECT_EQ(genmock::value_of(key), 8);
  EVP_PKEY_free(key);
}

TEST_F(Gen, AnOccupiedSlotIsRetypedByTheGenerator) {
  Ctx ctx = named("RSA");
  ASSERT_TRUE(ctx);
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  Pkey key(genmock::make_key("OTHER-KEY", 3));
  // The slot points at a key that exists, so the generator fills that object instead of making
  // another. The Pkey owner stays valid and nothing more has to be freed.
  EVP_PKEY *slot = key.get();
  ASSERT_EQ(EVP_PKEY_generate(ctx.get(), &slot), 1);
  EXPECT_EQ(slot, key.get());
  EXPECT_EQ(EVP_PKEY_get_id(key.get()), EVP_PKEY_RSA);
  EXPECT_TRUE(EVP_KEYMGMT_is_a(key->keymgmt, "RSA"));
  // 42 and not 4: the old key in the slot was only a destination and its 3 was not used as a
  // template.
  EXPECT_EQ(genmock::value_of(key.get()), 42);
}

// ---- legacy generation ----

int legacy_inits = 0;
// Returns the running count, which is 1 only on the first call after a reset, so the test sets
// legacy_inits to 0 before it expects 1.
int legacy_init(EVP_PKEY_CTX *) { return ++legacy_inits; }
// Reports progress the way legacy generators do, then makes a SipHash key.
int legacy_keygen(EVP_PKEY_CTX *ctx, EVP_PKEY *pkey) {
  if (EVP_PKEY_CTX_get_cb(ctx) != nullptr) {
    BN_GENCB *cb = BN_GENCB_new();
    // Ties the big-number callback to the context, so that the report made below arrives at the
    // callback set on the context.
    evp_pkey_set_cb_translate(cb, ctx);
    const int go_on = BN_GENCB_call(cb, 3, 4);
    // Released before the answer is looked at, so that stopping and going on both free it.
    BN_GENCB_free(cb);
    if (go_on == 0) return 0;
  }
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char *>("0123456789abcdef"), 16);
  // From here the key owns the string, and the SipHash method's legacy_free releases it.
  return EVP_PKEY_assign(pkey, EVP_PKEY_SIPHASH, os);
}
int legacy_fails(EVP_PKEY_CTX *, EVP_PKEY *) { return 0; }

TEST_F(Gen, LegacyGenerationRunsTheMethodsFunctions) {
  EVP_PKEY_METHOD *m = genmock::siphash_method();
  m->keygen_init = legacy_init;
  m->keygen = legacy_keygen;
  legacy_inits = 0;
  Ctx ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_SIPHASH, nullptr));
  ASSERT_TRUE(ctx);
  // Without a key manager on the context, the calls below go to the functions put into m.
  EXPECT_EQ(ctx->keymgmt, nullptr);
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EXPECT_EQ(legacy_inits, 1);
  seen = Seen{};
  EVP_PKEY_CTX_set_cb(ctx.get(), record_progress);
  EVP_PKEY *key = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(ctx.get(), &key), 1);
  // One call, where the provider's generator would make two.
  EXPECT_EQ(seen.calls, 1) << "the legacy generator's report reaches the callback";
  size_t len = 0;
  EXPECT_NE(EVP_PKEY_get0_siphash(key, &len), nullptr);
  EXPECT_EQ(len, 16u);
  EVP_PKEY_free(key);

  // A method without parameter generation cannot serve it.
  EXPECT_EQ(EVP_PKEY_paramgen_init(ctx.get()), -2);
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(ctx->operation, EVP_PKEY_OP_UNDEFINED);

  // An initialiser that refuses leaves no operation.
  m->keygen_init = [](EVP_PKEY_CTX *) { return 0; };
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx.get()), 0);
  EXPECT_EQ(ctx->operation, EVP_PKEY_OP_UNDEFINED);

  // A failing generator leaves no key in a slot that was empty.
  m->keygen_init = nullptr;
  m->keygen = legacy_fails;
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  key = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen(ctx.get(), &key), 0);
  EXPECT_EQ(key, nullptr);
}

TEST_F(Gen, ALegacyContextCannotReadAProviderTemplate) {
  EVP_PKEY_METHOD *m = genmock::siphash_method();
  // Filled so that the init succeeds and the refusal can come only from the template. The function
  // is borrowed and is not expected to run, as the key stays null.
  m->paramgen = legacy_keygen;
  // This SipHash key lives in the provider as an integer, not as the octet string that a legacy
  // method would read.
  Pkey templ(genmock::make_key("SipHash", 5));
  ASSERT_TRUE(templ);
  Ctx ctx(EVP_PKEY_CTX_new(templ.get(), nullptr));
  ASSERT_TRUE(ctx);
  ASSERT_EQ(ctx->keymgmt, nullptr);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  EVP_PKEY *key = nullptr;
  EXPECT_EQ(EVP_PKEY_paramgen(ctx.get(), &key), -1);
  EXPECT_EQ(take_last_reason(), EVP_R_INACCESSIBLE_DOMAIN_PARAMETERS);
  EXPECT_EQ(key, nullptr);
}

// The MAC key bytes the legacy method was handed by its control.
std::vector<unsigned char> mac_bytes;
// Accepts just the control that sets a MAC key, with the length in p1 and the bytes in p2. They
// are copied because mac_keygen reads them in a later call.
int mac_ctrl(EVP_PKEY_CTX *, int type, int p1, void *p2) {
  if (type != EVP_PKEY_CTRL_SET_MAC_KEY) return -2;
  const auto *b = static_cast<const unsigned char *>(p2);
  mac_bytes.assign(b, b + p1);
  return 1;
}
int mac_keygen(EVP_PKEY_CTX *, EVP_PKEY *pkey) {
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, mac_bytes.data(), static_cast<int>(mac_bytes.size()));
  return EVP_PKEY_assign(pkey, EVP_PKEY_SIPHASH, os);
}

TEST_F(Gen, MacKeysAreGeneratedFromTheirBytes) {
  EVP_PKEY_METHOD *m = genmock::siphash_method();
  m->ctrl = mac_ctrl;
  m->keygen = mac_keygen;
  const unsigned char bytes[] = "0123456789abcdef";
  // The array has 17 elements because of the string's terminator, so the length is given as 16 and
  // the terminator stays out of the key.
  Pkey key(EVP_PKEY_new_mac_key(EVP_PKEY_SIPHASH, nullptr, bytes, 16));
  ASSERT_TRUE(key);
  size_t len = 0;
  const unsigned char *held = EVP_PKEY_get0_siphash(key.get(), &len);
  ASSERT_EQ(len, 16u);
  EXPECT_EQ(std::memcmp(held, bytes, 16), 0);
  // A method that takes no key refuses, and no key is made without it.
  m->ctrl = nullptr;
  EXPECT_FALSE(Pkey(EVP_PKEY_new_mac_key(EVP_PKEY_SIPHASH, nullptr, bytes, 16)));
  // A method without a generator: the initialisation fails first.
  m->keygen = nullptr;
  // Clears what the previous refusal left, so the reason read below belongs to the last call.
  ERR_clear_error();
  EXPECT_FALSE(Pkey(EVP_PKEY_new_mac_key(EVP_PKEY_SIPHASH, nullptr, bytes, 16)));
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_INITIALIZED);
}

// ---- keys from data ----

TEST_F(Gen, FromDataBuildsAndRetypesKeys) {
  Ctx ctx = named("GEN-KEY");
  int value = 9;
  KRVN_PARAM params[] = {KRVN_PARAM_construct_int("value", &value), KRVN_PARAM_construct_end()};
  EVP_PKEY *key = nullptr;
  // fromdata needs its own init first; without it the answer is -2, whereas a null slot after the
  // init gives -1.
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &key, KRVN_KEYMGMT_SELECT_ALL, params), -2);
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  ASSERT_EQ(EVP_PKEY_fromdata_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), nullptr, KRVN_KEYMGMT_SELECT_ALL, params), -1);
  // One init serves this call and the later ones, with no need to repeat it.
  ASSERT_EQ(EVP_PKEY_fromdata(ctx.get(), &key, KRVN_KEYMGMT_SELECT_ALL, params), 1);
  EXPECT_EQ(genmock::value_of(key), 9);
  EVP_PKEY_free(key);

  Pkey other(genmock::make_key("OTHER-KEY", 1));
  EVP_PKEY *slot = other.get();
  // The existing object is kept and its contents are replaced: the manager changes from OTHER-KEY
  // to GEN-KEY and the value from 1 to 9. other still owns it.
  ASSERT_EQ(EVP_PKEY_fromdata(ctx.get(), &slot, KRVN_KEYMGMT_SELECT_ALL, params), 1);
  EXPECT_TRUE(EVP_KEYMGMT_is_a(other->keymgmt, "GEN-KEY"));
  EXPECT_FALSE(EVP_KEYMGMT_is_a(other->keymgmt, "OTHER-KEY"));
  EXPECT_EQ(genmock::value_of(other.get()), 9);

  // km_import now returns 0, so the call fails and the empty slot must remain empty.
  rec.import_fails = true;
  key = nullptr;
  EXPECT_EQ(EVP_PKEY_fromdata(ctx.get(), &key, KRVN_KEYMGMT_SELECT_ALL, params), 0);
  EXPECT_EQ(key, nullptr);
}

TEST_F(Gen, FromDataNeedsAKeyManager) {
  Ctx ctx = named("GEN-KEY");
  // Asking which parameters can be set works without an init. The list is the one that key_types
  // returns.
  const KRVN_PARAM *types = EVP_PKEY_fromdata_settable(ctx.get(), KRVN_KEYMGMT_SELECT_ALL);
  ASSERT_NE(types, nullptr);
  EXPECT_STREQ(types[0].key, "value");
  Ctx legacy(EVP_PKEY_CTX_new_id(EVP_PKEY_SIPHASH, nullptr));
  ASSERT_TRUE(legacy);
  // The fixture emptied the SipHash method, so there is no generator to start and this fails as
  // well.
  ASSERT_EQ(EVP_PKEY_keygen_init(legacy.get()), -2);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_fromdata_init(legacy.get()), -2);
  EXPECT_EQ(take_last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
  EXPECT_EQ(legacy->operation, EVP_PKEY_OP_UNDEFINED);
  // A context without a key manager has no list to offer, so the answer is null and not an empty
  // list.
  EXPECT_EQ(EVP_PKEY_fromdata_settable(legacy.get(), KRVN_KEYMGMT_SELECT_ALL), nullptr);
  EXPECT_EQ(EVP_PKEY_fromdata_init(nullptr), -2);
}

// ---- group names, one-call generation, algorithm parameters ----

TEST_F(Gen, GroupNameOnlyOnGenerationContexts) {
  Ctx ctx = named("EC");
  char buf[16] = {};
  // Before an init there is no generation to set the group on, so the command counts as
  // unsupported with -2. After it, a null argument gives -1.
  EXPECT_EQ(EVP_PKEY_CTX_set_group_name(ctx.get(), "P-256"), -2);
  EXPECT_EQ(take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(EVP_PKEY_CTX_get_group_name(ctx.get(), buf, sizeof buf), -2);
  EXPECT_EQ(EVP_PKEY_CTX_set_group_name(nullptr, "P-256"), -2);
  ERR_clear_error();
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_group_name(ctx.get(), nullptr), -1);
  EXPECT_EQ(EVP_PKEY_CTX_get_group_name(ctx.get(), nullptr, 0), -1);
  EXPECT_EQ(EVP_PKEY_CTX_set_group_name(ctx.get(), "P-256"), 1);
  EXPECT_EQ(rec.group, "P-256");
  EXPECT_EQ(EVP_PKEY_CTX_get_group_name(ctx.get(), buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "P-256");
  // "P-256" takes six bytes with its terminator, so three are too few and the call fails instead
  // of cutting the name short.
  EXPECT_EQ(EVP_PKEY_CTX_get_group_name(ctx.get(), buf, 3), -1) << "a name that does not fit";
}

TEST_F(Gen, OneCallGenerationPassesItsArgument) {
  // The argument goes through a variadic call, which converts nothing to the type that will be
  // read, so the cast to size_t is needed. The lower-case name still finds the "RSA" row.
  EVP_PKEY *rsa = EVP_PKEY_Q_keygen(nullptr, "provider=genprov", "rsa", static_cast<size_t>(2048));
  ASSERT_NE(rsa, nullptr);
  EXPECT_EQ(rec.bits, 2048u);
  EXPECT_EQ(EVP_PKEY_get_id(rsa), EVP_PKEY_RSA);
  EVP_PKEY_free(rsa);
  Interface self{};  // no environment: the implicit opener's data
  EVP_PKEY *ec = krvn::evp::slot_q_keygen(&self, nullptr, "provider=genprov", "EC", "P-384");
  ASSERT_NE(ec, nullptr);
  EXPECT_EQ(rec.group, "P-384");
  EVP_PKEY_free(ec);
  // DSA has no row in the test provider, while GEN-KEY has one; the one-call function refuses both
  // with the same reason.
  for (const char *refused : {"DSA", "GEN-KEY"}) {
    ERR_clear_error();
    EXPECT_EQ(EVP_PKEY_Q_keygen(nullptr, nullptr, refused), nullptr) << refused;
    EXPECT_EQ(take_last_reason(), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  }
  // The cast makes the variadic argument a const char pointer, the type of a group name. A null
  // name must give no key.
  EXPECT_EQ(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", static_cast<const char *>(nullptr)), nullptr);
}

// A real key comes out of the curve code the X25519 key manager keeps.
TEST_F(Gen, OneCallX25519KeyIsAPair) {
  EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, "provider=genprov", "X25519");
  ASSERT_NE(key, nullptr);
  unsigned char priv[32], pub[32], derived[32];
  // len is the buffer's capacity on entry and the key's size on return, so it is set again before
  // the second call.
  size_t len = sizeof priv;
  ASSERT_EQ(EVP_PKEY_get_raw_private_key(key, priv, &len), 1);
  len = sizeof pub;
  ASSERT_EQ(EVP_PKEY_get_raw_public_key(key, pub, &len), 1);
  // Works the public half out again from the private one, so a match shows that both halves belong
  // together and not merely that both exist.
  krvn_x25519_public_from_private(derived, priv);
  EXPECT_EQ(std::memcmp(pub, derived, sizeof pub), 0);
  EVP_PKEY_free(key);
}

TEST_F(Gen, AlgorithmParametersTravelAsDer) {
  Ctx ctx = named("GEN-KEY");
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  X509_ALGOR *alg = X509_ALGOR_new();
  ASSERT_NE(alg, nullptr);
  // The old parameter is freed before its pointer is replaced, since the structure owns it.
  ASN1_TYPE_free(alg->parameter);
  alg->parameter = ASN1_TYPE_new();
  ASN1_TYPE_set(alg->parameter, V_ASN1_NULL, nullptr);
  EXPECT_EQ(EVP_PKEY_CTX_set_algor_params(ctx.get(), alg), 1);
  // Only the encoding of the parameter arrives, not the whole algorithm structure: an ASN.1 NULL
  // takes two bytes.
  EXPECT_EQ(rec.algid_params, (std::vector<unsigned char>{0x05, 0x00}));
  // Overwrites what the setter stored, so the getter must decode these bytes and replace the NULL
  // in alg; a leftover would fail the type check below.
  rec.algid_params = {0x04, 0x02, 0xab, 0xcd};
  EXPECT_EQ(EVP_PKEY_CTX_get_algor_params(ctx.get(), alg), 1);
  ASSERT_EQ(ASN1_TYPE_get(alg->parameter), V_ASN1_OCTET_STRING);
  EXPECT_EQ(ASN1_STRING_length(alg->parameter->value.octet_string), 2);
  X509_ALGOR_free(alg);

  X509_ALGOR *whole = nullptr;
  // With answer_algor off the generator returns 1 but leaves "algorithm-id" unset, and the caller
  // has to report that as -2.
  EXPECT_EQ(EVP_PKEY_CTX_get_algor(ctx.get(), &whole), -2);
  EXPECT_EQ(take_last_reason(), EVP_R_GETTING_ALGORITHMIDENTIFIER_NOT_SUPPORTED);
  rec.answer_algor = true;
  EXPECT_EQ(EVP_PKEY_CTX_get_algor(ctx.get(), nullptr), -1);
  ASSERT_EQ(EVP_PKEY_CTX_get_algor(ctx.get(), &whole), 1);
  unsigned char *der = nullptr;
  // With der null the encoder allocates the buffer, which is why it is released below. Encoding
  // the parsed structure again and comparing it with kAlgorDer shows that nothing was lost on the
  // way.
  const int n = i2d_X509_ALGOR(whole, &der);
  EXPECT_EQ(std::vector<unsigned char>(der, der + n), genmock::kAlgorDer);
  KRVN_free(der);
  X509_ALGOR_free(whole);
}

}  // namespace
