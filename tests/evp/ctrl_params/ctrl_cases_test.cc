// The translation's edge cases: text controls, refusals, the salt-length
// and identifier mends, and the DH generation-type names.
#include <gtest/gtest.h>

#include <string>

#include "crypto/evp/ctrl_params_local.h"
#include "include/internal/dh.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/objects.h"
#include "include/korvane/rsaerr.h"
#include "recorder_support.h"

namespace {

// These numbers build the contexts and also fill keytype1 and keytype2 of the lookup template
// below, so they have to agree with the key types in the translation table.
constexpr int kRsa = 6, kDh = 28, kDhx = 920, kEc = 408, kX25519 = 1034, kHkdf = 1036;

// The last error's reason and its data text.
struct LastError {
  int lib = 0;
  int reason = 0;
  std::string data;
};
// Peeking leaves the record queued, so a test can look at it again afterwards. The data text is
// copied into a std::string because the pointer belongs to the error queue, and a null pointer
// becomes an empty text, since std::string must not be built from null.
LastError last_error() {
  const char *data = nullptr;
  int flags = 0;
  const unsigned long e = ERR_peek_last_error_data(&data, &flags);
  return {ERR_GET_LIB(e), ERR_GET_REASON(e), data != nullptr ? data : ""};
}

using CtrlCases = rec::Clean<::testing::Test>;

// Each text control goes in by its control name and must come out as one parameter with the
// provider's key. The recorder shows octets as hex, which is why "ab" for "secret" is expected as
// 6162 while "hexsecret" keeps its digits.
TEST_F(CtrlCases, TextControlsBecomeTypedParameters) {
  struct Case {
    const char *name;
    const char *value;
    const char *key;
    const char *got;
  } cases[] = {
      {"hexsecret", "0a0b", "secret", "0a0b"},  // hex digits, two bytes
      {"secret", "ab", "secret", "6162"},       // the text's own bytes
      {"md", "SHA256", "digest", "SHA256"},     // the first of the two "md" rows
      {"mode", "EXTRACT_ONLY", "mode", "EXTRACT_ONLY"},
  };
  // The recorder is shared by all cases, so it is emptied first; otherwise the count of one
  // parameter would include those of the cases before.
  for (const Case &c : cases) {
    rec::reset();
    rec::ProviderCtx pc(kHkdf, "HKDF", EVP_PKEY_OP_DERIVE);
    EXPECT_GT(evp_pkey_ctx_ctrl_str_to_param(&pc.ctx, c.name, c.value), 0) << c.name;
    ASSERT_EQ(rec::the().set.size(), 1u) << c.name;
    EXPECT_EQ(rec::the().set[0].key, c.key) << c.name;
    EXPECT_EQ(rec::the().set[0].value, c.got) << c.name;
  }
  // "md" on a derivation takes the row of control 4096.
  krvn::xlate::ctrl_translation tmpl{};
  // The template describes the request just as a caller's context would: a set, on HKDF, during
  // derivation, by the name "md".
  tmpl.action = krvn::xlate::ACTION_SET;
  tmpl.keytype1 = tmpl.keytype2 = kHkdf;
  tmpl.optype = EVP_PKEY_OP_DERIVE;
  tmpl.ctrl_str = tmpl.ctrl_hexstr = "md";
  const auto *row = krvn::xlate::lookup_translation(&tmpl, krvn::xlate::kEvpPkeyCtxTranslations,
                                                    krvn::xlate::kEvpPkeyCtxTranslationCount);
  ASSERT_NE(row, nullptr);
  // Both "md" rows set the key "digest", so the loop above cannot tell which one was taken. The
  // control number can, and it pins the choice to the earlier row in table order.
  EXPECT_EQ(row->ctrl_num, 4096);

  // A padding name goes as the caller wrote it, misspelt alias included.
  rec::reset();
  rec::ProviderCtx rsa(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  EXPECT_GT(evp_pkey_ctx_ctrl_str_to_param(&rsa.ctx, "rsa_padding_mode", "oeap"), 0);
  ASSERT_EQ(rec::the().set.size(), 1u);
  EXPECT_EQ(rec::the().set[0].key, "pad-mode");
  EXPECT_EQ(rec::the().set[0].value, "oeap");
}

// A refusal for want of a translation is -2, which callers can tell from the 0 of a translation
// that was found but failed.
TEST_F(CtrlCases, TextControlWithoutRowOrSettableNameIsNotSupported) {
  // The derivation row of "dh_pad" does not fit a signature.
  rec::ProviderCtx pc(kDh, "DH", EVP_PKEY_OP_SIGN);
  EXPECT_EQ(evp_pkey_ctx_ctrl_str_to_param(&pc.ctx, "dh_pad", "1"), -2);
  const LastError e = last_error();
  EXPECT_EQ(e.reason, EVP_R_COMMAND_NOT_SUPPORTED);
  // The record must carry both the name and the value the caller passed; a substring search leaves
  // room for other text around them.
  EXPECT_NE(e.data.find("name=dh_pad, value=1"), std::string::npos) << e.data;
  EXPECT_TRUE(rec::the().set.empty());

  // A settable name without a row is set as itself.
  rec::reset();
  // The same signing context is used again, so the operation that ruled out "dh_pad" is unchanged.
  // What differs is the name: "pad" is already a parameter key and needs no row to translate it.
  EXPECT_GT(evp_pkey_ctx_ctrl_str_to_param(&pc.ctx, "pad", "1"), 0);
  ASSERT_EQ(rec::the().set.size(), 1u);
  EXPECT_EQ(rec::the().set[0].key, "pad");
}

// The refusals differ in their return value and in whether they leave an error record: -2 with a
// record, -2 without one, -1 for a method of another key type, and 0 for a missing output slot.
TEST_F(CtrlCases, NumberedControlRefusals) {
  rec::ProviderCtx pc(kEc, "EC", EVP_PKEY_OP_DERIVE);
  // No row for the number.
  EXPECT_EQ(evp_pkey_ctx_ctrl_to_param(&pc.ctx, -1, EVP_PKEY_OP_DERIVE, 9999, 0, nullptr), -2);
  EXPECT_EQ(last_error().reason, EVP_R_COMMAND_NOT_SUPPORTED);
  // A cofactor mode outside -1..1, refused without a record.
  ERR_clear_error();
  // The refusal of 9999 left a record, so the queue had to be cleared before this call for the
  // check below to mean anything. Mode 2 is the first value above the allowed range.
  EXPECT_EQ(evp_pkey_ctx_ctrl_to_param(&pc.ctx, -1, EVP_PKEY_OP_DERIVE, 4099, 2, nullptr), -2);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  // An RSA row on a context whose legacy method is for EC.
  rec::ProviderCtx sig(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  // A zeroed method with just the key type filled in is enough here, because the refusal turns on
  // pkey_id.
  EVP_PKEY_METHOD ec_meth{};
  ec_meth.pkey_id = kEc;
  sig.ctx.pmeth = &ec_meth;
  // Control 4097 with 6 is a valid request for RSA signing, namely PSS padding. It is refused
  // because the key type asked for is 6 while the context's method says 408.
  EXPECT_EQ(evp_pkey_ctx_ctrl_to_param(&sig.ctx, kRsa, EVP_PKEY_OP_SIGN, 4097, 6, nullptr), -1);
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  // A get control without a slot to answer into.
  rec::ProviderCtx rsa(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  // Control 4102 reads the padding mode back through p2, so with a null p2 there is nowhere to put
  // the answer.
  EXPECT_EQ(evp_pkey_ctx_ctrl_to_param(&rsa.ctx, -1, EVP_PKEY_OP_SIGN, 4102, 0, nullptr), 0);
  EXPECT_TRUE(rec::the().set.empty());
}

// A provider reports the salt length as text, and the control has to hand back an int. The names
// map to -2, -3 and -1, and other text must be a number to its last character: "17" gives 17,
// while "20abc" must not pass as 20.
TEST_F(CtrlCases, SaltLengthTextMustBeANameOrAWholeNumber) {
  struct Case {
    const char *answer;
    int ret;
    // For a refused answer this is 99, the value the slot starts with, which proves that nothing
    // was written on failure.
    int stored;
  } cases[] = {{"auto", 1, -2}, {"max", 1, -3}, {"digest", 1, -1}, {"17", 1, 17},
               {"-4", 1, -4},   {"abc", -2, 99}, {"20abc", -2, 99}, {"", -2, 99}};
  for (const Case &c : cases) {
    rec::reset();
    rec::ProviderCtx pc(kRsa, "RSA", EVP_PKEY_OP_SIGN);
    // The answer is queued after the reset, which would otherwise drop it, and before the control
    // that reads it.
    rec::the().answers.push_back({"saltlen", KRVN_PARAM_UTF8_STRING, c.answer});
    int saltlen = 99;
    EXPECT_EQ(evp_pkey_ctx_ctrl_to_param(&pc.ctx, -1, EVP_PKEY_OP_SIGN, 4103, 0, &saltlen), c.ret) << c.answer;
    EXPECT_EQ(saltlen, c.stored) << c.answer;
  }
  // Set through parameters on a legacy context: no control is sent.
  rec::reset();
  rec::LegacyCtx lc(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  char text[] = "abc";
  // The size of 0 has the constructor take the length from the string itself; the end marker
  // closes the list.
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("saltlen", text, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(evp_pkey_ctx_set_params_to_ctrl(&lc.ctx, params), 0);
  EXPECT_TRUE(rec::the().ctrls.empty());
}

// Shortening an identifier silently would be worse than failing. The first 49 characters here end
// exactly after the third 1234567, so the cut text would still be a well-formed identifier, only
// of a different object.
TEST_F(CtrlCases, ObjectIdentifierTooLongForTheNameBufferFails) {
  rec::ProviderCtx pc(kDhx, "DHX", EVP_PKEY_OP_DERIVE);
  // 52 characters: cut to 49 it would name another object.
  const char *dotted = "1.2.840.113549.1.9.16.3.6.1234567.1234567.1234567.99";
  ASSERT_GE(std::string(dotted).size(), 50u);
  // The 1 has the text read as dotted numbers only, without a search among object names.
  ASN1_OBJECT *obj = OBJ_txt2obj(dotted, 1);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(evp_pkey_ctx_ctrl_to_param(&pc.ctx, -1, EVP_PKEY_OP_DERIVE, 4109, 0, obj), 0);
  // Both sides pass through ERR_GET_REASON, so the comparison leaves out the library part of the
  // queued code.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
  EXPECT_TRUE(rec::the().set.empty());
  // The control only borrowed the object; the test created it and frees it.
  ASN1_OBJECT_free(obj);
}

// An unknown padding is met from both sides: a name that has no number, from a provider, and a
// number that has no name, from a legacy control.
TEST_F(CtrlCases, PaddingAnswersWithoutATableName) {
  rec::ProviderCtx pc(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  rec::the().answers.push_back({"pad-mode", KRVN_PARAM_UTF8_STRING, "bogus"});
  int mode = 0;
  EXPECT_EQ(evp_pkey_ctx_ctrl_to_param(&pc.ctx, -1, EVP_PKEY_OP_SIGN, 4102, 0, &mode), -2);
  const LastError e = last_error();
  // Reason codes are numbered per library, so the reason means something only together with the
  // library.
  EXPECT_EQ(e.lib, ERR_LIB_RSA);
  EXPECT_EQ(e.reason, RSA_R_UNKNOWN_PADDING_TYPE);
  EXPECT_NE(e.data.find("padding name bogus"), std::string::npos) << e.data;

  // A legacy answer of 7 has a number but no name.
  rec::reset();
  rec::LegacyCtx lc(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  rec::the().answer = rec::Answer::kInt;
  rec::the().answer_value = "7";
  char text[16] = {};
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("pad-mode", text, sizeof text), KRVN_PARAM_construct_end()};
  EXPECT_EQ(evp_pkey_ctx_get_params_to_ctrl(&lc.ctx, params), 0);
  EXPECT_EQ(last_error().reason, EVP_R_COMMAND_NOT_SUPPORTED);
  // As a number the caller gets it as it is.
  int number = 0;
  KRVN_PARAM as_int[] = {KRVN_PARAM_construct_int("pad-mode", &number), KRVN_PARAM_construct_end()};
  // No reset comes between the two reads, so the recorder still answers 7. Only the type of the
  // caller's record has changed, and an integer needs no name.
  EXPECT_EQ(evp_pkey_ctx_get_params_to_ctrl(&lc.ctx, as_int), 1);
  EXPECT_EQ(number, 7);
}

// A get must fail both when the control's answer cannot be stored in the record's type and when
// the key has no row at all.
TEST_F(CtrlCases, LegacyGetThatCannotBeWrittenFails) {
  // The output length does not fit a text record: nothing is reported read.
  rec::LegacyCtx lc(kEc, "EC", EVP_PKEY_OP_DERIVE);
  rec::the().answer = rec::Answer::kInt;
  rec::the().answer_value = "32";
  char text[8] = {};
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("kdf-outlen", text, sizeof text), KRVN_PARAM_construct_end()};
  EXPECT_EQ(evp_pkey_ctx_get_params_to_ctrl(&lc.ctx, params), 0);
  // A key no row names.
  rec::reset();
  int v = 0;
  KRVN_PARAM unknown[] = {KRVN_PARAM_construct_int("no-such-key", &v), KRVN_PARAM_construct_end()};
  EXPECT_EQ(evp_pkey_ctx_get_params_to_ctrl(&lc.ctx, unknown), 0);
  EXPECT_EQ(last_error().reason, EVP_R_COMMAND_NOT_SUPPORTED);
  // The key is turned down before any control goes to the legacy method.
  EXPECT_TRUE(rec::the().ctrls.empty());
}

// These key types have one possible group each, so the "group" parameter is only checked and never
// sent on as a control. X448 is a real group, but not that of an X25519 key.
TEST_F(CtrlCases, GroupOfX25519GenerationMustNameTheKeyType) {
  rec::LegacyCtx lc(kX25519, "X25519", EVP_PKEY_OP_KEYGEN);
  char text[] = "X448";
  KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group", text, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(evp_pkey_ctx_set_params_to_ctrl(&lc.ctx, params), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_GET_REASON(ERR_R_PASSED_INVALID_ARGUMENT));
  EXPECT_TRUE(rec::the().ctrls.empty());
  // Outside generation the row does not apply.
  rec::LegacyCtx derive(kX25519, "X25519", EVP_PKEY_OP_DERIVE);
  char ok[] = "X25519";
  KRVN_PARAM same[] = {KRVN_PARAM_construct_utf8_string("group", ok, 0), KRVN_PARAM_construct_end()};
  // The name is the right one this time, so the failure can come only from the operation.
  EXPECT_EQ(evp_pkey_ctx_set_params_to_ctrl(&derive.ctx, same), 0);
}

// The RFC 5114 numbers run from 1 to 3, so "4" is the first one past the end; 2 stands for the
// group named dh_2048_224.
TEST_F(CtrlCases, Rfc5114AndGenerationTypeTexts) {
  rec::ProviderCtx pc(kDhx, "DHX", EVP_PKEY_OP_PARAMGEN);
  EXPECT_EQ(evp_pkey_ctx_ctrl_str_to_param(&pc.ctx, "dh_rfc5114", "4"), 0);
  EXPECT_EQ(last_error().reason, EVP_R_INVALID_VALUE);
  rec::reset();
  EXPECT_GT(evp_pkey_ctx_ctrl_str_to_param(&pc.ctx, "dh_rfc5114", "2"), 0);
  ASSERT_EQ(rec::the().set.size(), 1u);
  EXPECT_EQ(rec::the().set[0].value, "dh_2048_224");
  rec::reset();
  EXPECT_GT(evp_pkey_ctx_ctrl_str_to_param(&pc.ctx, "dh_paramgen_type", "2"), 0);
  ASSERT_EQ(rec::the().set.size(), 1u);
  EXPECT_EQ(rec::the().set[0].key, "type");
  EXPECT_EQ(rec::the().set[0].value, "fips186_4");

  EXPECT_EQ(krvn_dh_gen_type_name2id("fips186_4", 0), -1);
  // The flag decides which names count: "fips186_4" is type 2 for DHX and unknown for plain DH,
  // whereas "group" is 3 for both. The match is case-sensitive, as "Group" shows.
  EXPECT_EQ(krvn_dh_gen_type_name2id("fips186_4", DH_FLAG_TYPE_DHX), 2);
  EXPECT_EQ(krvn_dh_gen_type_name2id("group", 0), 3);
  EXPECT_EQ(krvn_dh_gen_type_name2id("group", DH_FLAG_TYPE_DHX), 3);
  EXPECT_EQ(krvn_dh_gen_type_name2id("Group", 0), -1);
  EXPECT_STREQ(krvn_dh_gen_type_id2name(1), "fips186_2");
  // A number without a name yields null, so callers have to check before using it as a string.
  EXPECT_EQ(krvn_dh_gen_type_id2name(4), nullptr);
}

}  // namespace

namespace {

// The tests above call the bridge functions directly. Here the public context calls are used, to
// show that they pass their arguments on and bring answers back.
TEST_F(CtrlCases, ContextCallsReachTheBridge) {
  rec::ProviderCtx pc(kHkdf, "HKDF", EVP_PKEY_OP_DERIVE);
  EXPECT_GT(EVP_PKEY_CTX_ctrl_str(&pc.ctx, "hexsecret", "0a0b"), 0);
  ASSERT_EQ(rec::the().set.size(), 1u);
  EXPECT_EQ(rec::the().set[0].value, "0a0b");

  rec::reset();
  rec::ProviderCtx dh(kDh, "DH", EVP_PKEY_OP_DERIVE);
  EXPECT_GT(EVP_PKEY_CTX_ctrl(&dh.ctx, -1, EVP_PKEY_OP_DERIVE, 4112, 1, nullptr), 0);
  ASSERT_EQ(rec::the().set.size(), 1u);
  EXPECT_EQ(rec::the().set[0].key, "pad");
  EXPECT_EQ(rec::the().set[0].value, "1");

  // Salt length -3 is sent as "max", "auto" read back stores -2.
  rec::reset();
  rec::ProviderCtx rsa(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  EXPECT_GT(EVP_PKEY_CTX_ctrl(&rsa.ctx, kRsa, EVP_PKEY_OP_SIGN, 4098, -3, nullptr), 0);
  ASSERT_EQ(rec::the().set.size(), 1u);
  EXPECT_EQ(rec::the().set[0].value, "max");
  rec::the().answers.push_back({"saltlen", KRVN_PARAM_UTF8_STRING, "auto"});
  int saltlen = 0;
  EXPECT_GT(EVP_PKEY_CTX_ctrl(&rsa.ctx, kRsa, EVP_PKEY_OP_SIGN, 4103, 0, &saltlen), 0);
  EXPECT_EQ(saltlen, -2);

  // A legacy context takes parameters as controls.
  rec::reset();
  rec::LegacyCtx lc(kRsa, "RSA", EVP_PKEY_OP_SIGN);
  char pss[] = "pss";
  KRVN_PARAM set[] = {KRVN_PARAM_construct_utf8_string("pad-mode", pss, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_set_params(&lc.ctx, set), 1);
  ASSERT_EQ(rec::the().ctrls.size(), 1u);
  EXPECT_EQ(rec::the().ctrls[0].cmd, 4097);
  // The name "pss" has become the number 6, carried in p1.
  EXPECT_EQ(rec::the().ctrls[0].p1, 6);
  rec::the().answer = rec::Answer::kInt;
  rec::the().answer_value = "-1";
  char text[16] = {};
  KRVN_PARAM get[] = {KRVN_PARAM_construct_utf8_string("saltlen", text, sizeof text), KRVN_PARAM_construct_end()};
  EXPECT_EQ(EVP_PKEY_CTX_get_params(&lc.ctx, get), 1);
  // The legacy control answers -1, and the caller, who asked for text, gets the name of that
  // length.
  EXPECT_STREQ(text, "digest");
}

}  // namespace
