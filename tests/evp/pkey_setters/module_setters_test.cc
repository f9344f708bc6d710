// The RSA, DH, DSA and EC key-context settings: the parameter setters send
// exactly their records to a provider operation, the control wrappers send
// exactly their controls to a legacy method, and each refuses a context of
// another operation (-2) or a legacy method of another key type (-1).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/dh.h"
#include "include/korvane/dsa.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/rsa.h"
#include "setter_fixture.h"
#include "tests/support/err_records.h"

namespace {

using namespace setters;

// Four bytes with no terminating zero, so a setter has to go by the length it is given. The "dh
// seed" case passes 4 and expects "seed"; the "dsa seed" case passes 2 and expects just "se".
const unsigned char kSeed[] = {'s', 'e', 'e', 'd'};

// One row feeds the four ParamCases tests below. The row names a key type and two operations, one
// the setter must accept and one it must refuse, so a test can change a single condition and keep
// the others right.
struct ParamCase {
  const char *what;
  const char *keytype;
  // The setter must answer 1 under `op` and -2 under `other_op`, both on a context of the same
  // `keytype`.
  int op, other_op;
  // Zero marks a setter without a key-type check, and the legacy test skips such a row.
  int foreign_legacy;  // a legacy key type the setter refuses with -1
  // A plain function pointer is enough because the lambdas in the table capture nothing. Each one
  // fixes the setter's value, so the tests need to supply just the context.
  int (*call)(EVP_PKEY_CTX *ctx);
  // The whole contents of the single array the setter sends. Vectors compare in order, so for
  // "mgf1 name and props" the digest record must come before the properties record.
  std::vector<Rec> sent;
};

// Record types are part of the expectation: gindex and salt length travel as signed integers, bit
// counts and output lengths as unsigned ones. A property query has a different record name by
// setter: "properties" for DSA and PSS key generation, "mgf1-properties" for MGF1, "digest-props"
// for OAEP. Where a null query is passed, no property record is expected at all.
const ParamCase kParamCases[] = {
    {"dh generator", "DH", kParamgen, kDerive, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_generator(c, 5); },
     {rec_int("safeprime-generator", kInt, 5)}},
    {"dh gindex", "DHX", kKeygen, kDerive, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_gindex(c, 3); }, {rec_int("gindex", kInt, 3)}},
    {"dh seed", "DHX", kParamgen, kDerive, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_seed(c, kSeed, 4); }, {rec_text("seed", kOct, "seed")}},
    {"dh prime length", "DH", kParamgen, kSign, EVP_PKEY_DSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_prime_len(c, 2048); }, {rec_int("pbits", kUint, 2048)}},
    {"dh subprime length", "DHX", kParamgen, kSign, EVP_PKEY_DSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_subprime_len(c, 224); }, {rec_int("qbits", kUint, 224)}},
    {"dh pad", "DH", kDerive, kKeygen, 0, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_pad(c, 1); },
     {rec_int("pad", kUint, 1)}},
    {"dh kdf outlen", "DHX", kDerive, kKeygen, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_kdf_outlen(c, 32); }, {rec_int("kdf-outlen", kUint, 32)}},
    {"dsa bits", "DSA", kParamgen, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_bits(c, 3072); }, {rec_int("pbits", kUint, 3072)}},
    {"dsa q bits", "DSA", kParamgen, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_q_bits(c, 256); }, {rec_int("qbits", kUint, 256)}},
    {"dsa md alone", "DSA", kParamgen, kSign, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_md_props(c, "SHA256", nullptr); },
     {rec_text("digest", kUtf8, "SHA256")}},
    {"dsa md and props", "DSA", kParamgen, kSign, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_md_props(c, "SHA384", "fips=no"); },
     {rec_text("digest", kUtf8, "SHA384"), rec_text("properties", kUtf8, "fips=no")}},
    {"dsa type", "DSA", kKeygen, kSign, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_type(c, "fips186_4"); },
     {rec_text("type", kUtf8, "fips186_4")}},
    {"dsa gindex", "DSA", kParamgen, kSign, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_gindex(c, 1); }, {rec_int("gindex", kInt, 1)}},
    {"dsa seed", "DSA", kParamgen, kSign, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_seed(c, kSeed, 2); }, {rec_text("seed", kOct, "se")}},
    {"ecdh cofactor default", "EC", kDerive, kKeygen, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_cofactor_mode(c, -1); },
     {rec_int("ecdh-cofactor-mode", kInt, -1)}},
    {"ecdh cofactor on", "SM2", kDerive, kKeygen, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_cofactor_mode(c, 1); },
     {rec_int("ecdh-cofactor-mode", kInt, 1)}},
    {"ecdh kdf outlen", "EC", kDerive, kSign, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_kdf_outlen(c, 48); }, {rec_int("kdf-outlen", kUint, 48)}},
    {"rsa bits", "RSA", kKeygen, kSign, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_keygen_bits(c, 3072); }, {rec_int("bits", kUint, 3072)}},
    {"rsa primes", "RSA-PSS", kParamgen, kSign, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_keygen_primes(c, 3); }, {rec_int("primes", kUint, 3)}},
    {"pss keygen saltlen", "RSA-PSS", kKeygen, kSign, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pss_keygen_saltlen(c, 20); }, {rec_int("saltlen", kInt, 20)}},
    {"mgf1 name and props", "RSA", kSign, kKeygen, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_mgf1_md_name(c, "SHA256", "x=1"); },
     {rec_text("mgf1-digest", kUtf8, "SHA256"), rec_text("mgf1-properties", kUtf8, "x=1")}},
    {"oaep name", "RSA", kDecrypt, kSign, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_oaep_md_name(c, "SHA1", nullptr); },
     {rec_text("digest", kUtf8, "SHA1")}},
    {"oaep name and props", "RSA", kEncrypt, kSign, EVP_PKEY_RSA_PSS,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_oaep_md_name(c, "SHA1", "y=2"); },
     {rec_text("digest", kUtf8, "SHA1"), rec_text("digest-props", kUtf8, "y=2")}},
    {"pss keygen md name", "RSA-PSS", kKeygen, kParamgen, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pss_keygen_md_name(c, "SHA512", "z=3"); },
     {rec_text("digest", kUtf8, "SHA512"), rec_text("properties", kUtf8, "z=3")}},
    {"pss keygen mgf1 name", "RSA-PSS", kKeygen, kSign, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md_name(c, "SHA384"); },
     {rec_text("mgf1-digest", kUtf8, "SHA384")}},
    {"empty oaep label", "RSA", kEncrypt, kSign, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set0_rsa_oaep_label(c, nullptr, 0); },
     {rec_text("oaep-label", kOct, "")}},
};

class ParamCases : public testing::TestWithParam<ParamCase> {
 protected:
  // Several tests assert that the error queue is empty, so records left by an earlier test in the
  // same process must go first.
  void SetUp() override { ERR_clear_error(); }
};

// A setter with two values must put both in one array. For "dsa md and props" that means one entry
// in store.sets holding two records, not two entries with one record each.
TEST_P(ParamCases, ProviderOperationGetsExactlyTheRecords) {
  const ParamCase &c = GetParam();
  Store store;
  ProviderCtx ctx(c.keytype, c.op, &store);
  ASSERT_NE(ctx.get(), nullptr);
  EXPECT_EQ(c.call(ctx.get()), 1);
  // Fatal on a mismatch, because the next line indexes the first entry.
  ASSERT_EQ(store.sets.size(), 1u);
  EXPECT_EQ(store.sets[0], c.sent);
  // Success must also leave no error record behind, such as one from an attempt on another path.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// The key type still fits the setter and only the operation is wrong, so the -2 cannot be blamed
// on the key type. A null context must get the same answer and the same reason code.
TEST_P(ParamCases, OtherOperationIsNotSupported) {
  const ParamCase &c = GetParam();
  Store store;
  ProviderCtx ctx(c.keytype, c.other_op, &store);
  EXPECT_EQ(c.call(ctx.get()), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  EXPECT_EQ(c.call(nullptr), -2);
  EXPECT_EQ(qtest::take_last_reason(), EVP_R_COMMAND_NOT_SUPPORTED);
  // Looked at after both calls, so it shows that neither refusal reached the operation.
  EXPECT_TRUE(store.sets.empty());
}

// The legacy context carries the operation the setter accepts, which leaves the key type as the
// ground for refusal. The answer is then -1 with an empty error queue, unlike the recorded -2 for
// a wrong operation.
TEST_P(ParamCases, LegacyMethodOfAnotherKeyTypeIsRefusedQuietly) {
  const ParamCase &c = GetParam();
  if (c.foreign_legacy == 0) GTEST_SKIP() << "takes any key type";
  LegacyCtx ctx(c.foreign_legacy, c.op);
  EXPECT_EQ(c.call(ctx.get()), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The LegacyCtx constructor emptied this list, so an entry here could only come from the call
  // above.
  EXPECT_TRUE(LegacyCtx::calls.empty());
}

// Here key type and operation both fit, but the operation advertises a single name that no setter
// in the table uses. This separates setters that consult the advertised list from those that do
// not.
TEST_P(ParamCases, OperationThatDoesNotListTheNameIsNotSupported) {
  const ParamCase &c = GetParam();
  Store store;
  store.settable = list_of({"unrelated"});
  ProviderCtx ctx(c.keytype, c.op, &store);
  // DSA's setters hand their records over plainly; the rest strictly.
  const bool plain = std::string(c.keytype) == "DSA";
  // store_set takes whatever arrives without looking at store.settable. A DSA setter therefore
  // gets 1 and leaves one array, while the others stop at the list with -2 and leave none.
  EXPECT_EQ(c.call(ctx.get()), plain ? 1 : -2);
  EXPECT_EQ(store.sets.size(), plain ? 1u : 0u);
}

// No name generator is given, so gtest numbers the cases by their row in the table. Inserting a
// row in the middle shifts the numbers of the rows after it.
INSTANTIATE_TEST_SUITE_P(Setters, ParamCases, testing::ValuesIn(kParamCases));

// Slots a legacy method is handed for its answers, and stand-ins the
// wrappers only pass on.
ASN1_OBJECT *g_oid_slot;
// The read wrappers get the address of a slot, and that address is the expected p2. The recording
// method writes nothing through it, so the tests look at the address and not at the slot's
// contents.
const EVP_MD *g_md_slot;
int g_int_slot;
// Its address serves as a distinct non-null pointer. Nothing may read an EVP_MD or ASN1_OBJECT
// through it, since there is only an int behind it.
int g_stand_in;
void *const kStandIn = &g_stand_in;
// The typed names share kStandIn's address, so a row can pass kOid or kMd and still list kStandIn
// as the expected p2.
ASN1_OBJECT *const kOid = static_cast<ASN1_OBJECT *>(kStandIn);
const EVP_MD *const kMd = static_cast<const EVP_MD *>(kStandIn);

// One row feeds both CtrlCases tests: the wrapper is run once against a legacy method of its own
// key type and once against a foreign one.
struct CtrlCase {
  const char *what;
  // Both legacy contexts are made with the same `op`, so that `foreign_legacy` differs from
  // `legacy_id` in key type alone.
  int legacy_id, op, foreign_legacy;
  int (*call)(EVP_PKEY_CTX *ctx);
  // The test compares the command, p1 and p2; the fourth member is just filled with 0. A read can
  // share its command with the matching write: "dh kdf type" sends 4102 with p1 = 2, while "dh kdf
  // type read" sends 4102 with p1 = -2 and takes the type from the return value.
  Ctrl sent;
};

// The DH generation wrappers serve DH and X9.42 DH contexts alike, so
// their other key type is EC.
const CtrlCase kCtrlCases[] = {
    {"dh paramgen type", EVP_PKEY_DH, kParamgen, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_paramgen_type(c, 2); }, {4101, 2, nullptr, 0}},
    {"dh rfc5114", EVP_PKEY_DHX, kParamgen, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_rfc5114(c, 2); }, {4099, 2, nullptr, 0}},
    {"dhx rfc5114", EVP_PKEY_DHX, kParamgen, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dhx_rfc5114(c, 3); }, {4099, 3, nullptr, 0}},
    {"dh nid", EVP_PKEY_DH, kKeygen, EVP_PKEY_EC, [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_nid(c, 1126); },
     {4111, 1126, nullptr, 0}},
    {"dh kdf type", EVP_PKEY_DHX, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_kdf_type(c, EVP_PKEY_DH_KDF_X9_42); }, {4102, 2, nullptr, 0}},
    {"dh kdf type read", EVP_PKEY_DHX, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_dh_kdf_type(c); }, {4102, -2, nullptr, 0}},
    {"dh kdf oid", EVP_PKEY_DHX, kDerive, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set0_dh_kdf_oid(c, kOid); }, {4109, 0, kStandIn, 0}},
    {"dh kdf oid read", EVP_PKEY_DHX, kDerive, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get0_dh_kdf_oid(c, &g_oid_slot); }, {4110, 0, &g_oid_slot, 0}},
    {"dh kdf md", EVP_PKEY_DHX, kDerive, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dh_kdf_md(c, kMd); }, {4103, 0, kStandIn, 0}},
    {"dh kdf md read", EVP_PKEY_DHX, kDerive, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_dh_kdf_md(c, &g_md_slot); }, {4104, 0, &g_md_slot, 0}},
    {"dsa paramgen md", EVP_PKEY_DSA, kParamgen, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_dsa_paramgen_md(c, kMd); }, {4099, 0, kStandIn, 0}},
    {"ec curve", EVP_PKEY_EC, kParamgen, EVP_PKEY_SM2,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ec_paramgen_curve_nid(c, 415); }, {4097, 415, nullptr, 0}},
    {"sm2 curve", EVP_PKEY_SM2, kKeygen, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ec_paramgen_curve_nid(c, EVP_PKEY_SM2); },
     {4097, EVP_PKEY_SM2, nullptr, 0}},
    {"ec param enc", EVP_PKEY_EC, kKeygen, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ec_param_enc(c, 1); }, {4098, 1, nullptr, 0}},
    {"ecdh kdf type", EVP_PKEY_EC, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_kdf_type(c, EVP_PKEY_ECDH_KDF_X9_63); },
     {4100, 2, nullptr, 0}},
    {"ecdh kdf type read", EVP_PKEY_EC, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_ecdh_kdf_type(c); }, {4100, -2, nullptr, 0}},
    {"ecdh kdf md", EVP_PKEY_EC, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_ecdh_kdf_md(c, kMd); }, {4101, 0, kStandIn, 0}},
    {"ecdh kdf md read", EVP_PKEY_EC, kDerive, EVP_PKEY_DH,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_ecdh_kdf_md(c, &g_md_slot); }, {4102, 0, &g_md_slot, 0}},
    {"rsa padding", EVP_PKEY_RSA, kSign, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pad_mode(c, RSA_PKCS1_PSS_PADDING); },
     {4097, RSA_PKCS1_PSS_PADDING, nullptr, 0}},
    {"rsa padding read", EVP_PKEY_RSA_PSS, kDecrypt, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_rsa_pad_mode(c, &g_int_slot); }, {4102, 0, &g_int_slot, 0}},
    {"pss saltlen", EVP_PKEY_RSA_PSS, EVP_PKEY_OP_VERIFY, EVP_PKEY_DSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pss_saltlen(c, RSA_PSS_SALTLEN_MAX); },
     {4098, RSA_PSS_SALTLEN_MAX, nullptr, 0}},
    {"pss saltlen read", EVP_PKEY_RSA, kSign, EVP_PKEY_DSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_rsa_pss_saltlen(c, &g_int_slot); }, {4103, 0, &g_int_slot, 0}},
    {"mgf1 md", EVP_PKEY_RSA, kEncrypt, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_mgf1_md(c, kMd); }, {4101, 0, kStandIn, 0}},
    {"mgf1 md read", EVP_PKEY_RSA_PSS, kSign, EVP_PKEY_EC,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_rsa_mgf1_md(c, &g_md_slot); }, {4104, 0, &g_md_slot, 0}},
    {"oaep md", EVP_PKEY_RSA, kDecrypt, EVP_PKEY_RSA_PSS,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_oaep_md(c, kMd); }, {4105, 0, kStandIn, 0}},
    {"oaep md read", EVP_PKEY_RSA, kEncrypt, EVP_PKEY_RSA_PSS,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_get_rsa_oaep_md(c, &g_md_slot); }, {4107, 0, &g_md_slot, 0}},
    {"pss keygen md", EVP_PKEY_RSA_PSS, kKeygen, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pss_keygen_md(c, kMd); }, {1, 0, kStandIn, 0}},
    {"pss keygen mgf1 md", EVP_PKEY_RSA_PSS, kKeygen, EVP_PKEY_RSA,
     [](EVP_PKEY_CTX *c) { return EVP_PKEY_CTX_set_rsa_pss_keygen_mgf1_md(c, kMd); }, {4101, 0, kStandIn, 0}},
};

class CtrlCases : public testing::TestWithParam<CtrlCase> {
 protected:
  // The queue outlives a single test, so each case begins by dropping what earlier ones left in
  // it.
  void SetUp() override { ERR_clear_error(); }
};

// The method answers 5, which a wrapper would not produce by itself as success or refusal. Getting
// 5 back shows that the method's answer is passed on unchanged.
TEST_P(CtrlCases, LegacyMethodGetsExactlyTheControl) {
  const CtrlCase &c = GetParam();
  LegacyCtx ctx(c.legacy_id, c.op);
  // Has to follow the construction of ctx, because the LegacyCtx constructor puts the answer back
  // to 1.
  LegacyCtx::answer = 5;
  EXPECT_EQ(c.call(ctx.get()), 5);
  ASSERT_EQ(LegacyCtx::calls.size(), 1u);
  EXPECT_EQ(LegacyCtx::calls[0].cmd, c.sent.cmd);
  EXPECT_EQ(LegacyCtx::calls[0].p1, c.sent.p1);
  // Pointers are compared by address, so a wrapper that passed a copy or a local variable in place
  // of the caller's pointer would fail here.
  EXPECT_EQ(LegacyCtx::calls[0].p2, c.sent.p2);
}

// A foreign key type gives -1 and a null context gives -2, so a caller can tell the two refusals
// apart by the return value.
TEST_P(CtrlCases, LegacyMethodOfAnotherKeyTypeIsNotCalled) {
  const CtrlCase &c = GetParam();
  LegacyCtx ctx(c.foreign_legacy, c.op);
  EXPECT_EQ(c.call(ctx.get()), -1);
  EXPECT_TRUE(LegacyCtx::calls.empty());
  EXPECT_EQ(c.call(nullptr), -2);
}

INSTANTIATE_TEST_SUITE_P(Setters, CtrlCases, testing::ValuesIn(kCtrlCases));

// Tests that don't fit a table row: ownership of buffers and numbers, range checks, getters, and
// the names that errors are recorded under.
class ModuleSetters : public testing::Test {
 protected:
  void SetUp() override { ERR_clear_error(); }
  // The contexts keep a bare pointer to this. As a fixture member it outlives the contexts, which
  // are locals of the test bodies.
  Store store;
};

// Collects the function names of the queued errors and drains the queue as it goes, so successive
// calls in one test each see just the errors raised since the one before.
std::vector<std::string> error_funcs() {
  std::vector<std::string> out;
  for (const qtest::ErrRecord &e : qtest::drain_errors()) out.push_back(e.func);
  return out;
}

// Some setters record a refusal under their own name and others under a shared checking helper
// such as dh_paramgen_check. The names are matched as text, so renaming one of those functions
// breaks this test.
TEST_F(ModuleSetters, RefusalsAreRecordedUnderTheirOwnNames) {
  ProviderCtx keygen("DH", kKeygen, &store);
  EXPECT_EQ(EVP_PKEY_CTX_set_dh_pad(keygen.get(), 1), -2);
  EXPECT_EQ(error_funcs(), std::vector<std::string>{"EVP_PKEY_CTX_set_dh_pad"});
  ProviderCtx derive("DH", kDerive, &store);
  EXPECT_EQ(EVP_PKEY_CTX_set_dh_paramgen_generator(derive.get(), 2), -2);
  EXPECT_EQ(error_funcs(), std::vector<std::string>{"dh_paramgen_check"});
  // The DSA, ECDH and RSA setters are given DH contexts here. The refusal still comes back as -2,
  // because key generation or derivation is not an operation that the setter in question accepts.
  EXPECT_EQ(EVP_PKEY_CTX_set_dsa_paramgen_bits(derive.get(), 2048), -2);
  EXPECT_EQ(error_funcs(), std::vector<std::string>{"dsa_paramgen_check"});
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_outlen(keygen.get(), 2), -2);
  EXPECT_EQ(error_funcs(), std::vector<std::string>{"evp_pkey_ctx_getset_ecdh_param_checks"});
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_bits(derive.get(), 2048), -2);
  EXPECT_EQ(error_funcs(), std::vector<std::string>{"EVP_PKEY_CTX_set_rsa_keygen_bits"});
  // Both contexts share this store, so one check covers the five refusals.
  EXPECT_TRUE(store.sets.empty());
}

// Two kinds of bad value: an output length or mode outside its range gives -2, and a negative
// buffer length gives -1. Neither leaves an error record, unlike a refusal for the wrong
// operation.
TEST_F(ModuleSetters, ValuesOutOfRangeAreRefusedWithoutARecord) {
  ProviderCtx derive("EC", kDerive, &store);
  EXPECT_EQ(EVP_PKEY_CTX_set_dh_kdf_outlen(derive.get(), 0), -2);
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_kdf_outlen(derive.get(), -5), -2);
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(derive.get(), 2), -2);
  // A null context would otherwise mean -2, so the -1 shows that the length is checked before the
  // context.
  EXPECT_EQ(EVP_PKEY_CTX_set0_dh_kdf_ukm(nullptr, nullptr, -1), -1);
  unsigned char ukm[2] = {1, 2};
  // The buffer is on the stack, so a setter that took ownership and freed it would crash. A
  // refused length must leave the buffer with the caller.
  EXPECT_EQ(EVP_PKEY_CTX_set0_ecdh_kdf_ukm(derive.get(), ukm, -1), -1);
  ProviderCtx encrypt("RSA", kEncrypt, &store);
  EXPECT_EQ(EVP_PKEY_CTX_set0_rsa_oaep_label(encrypt.get(), ukm, -1), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_TRUE(store.sets.empty());
}

// The value and the operation are fine, but the operation lists only "pad". The return is the same
// -2 as for a value out of range; what differs is the error record, which carries the setter's
// name.
TEST_F(ModuleSetters, UnlistedValuesAreRecordedAsNotSupported) {
  store.settable = list_of({"pad"});
  ProviderCtx derive("DHX", kDerive, &store);
  EXPECT_EQ(EVP_PKEY_CTX_set_dh_kdf_outlen(derive.get(), 16), -2);
  EXPECT_EQ(error_funcs(), std::vector<std::string>{"EVP_PKEY_CTX_set_dh_kdf_outlen"});
  EXPECT_EQ(EVP_PKEY_CTX_set_ecdh_cofactor_mode(derive.get(), 0), -2);
  EXPECT_EQ(error_funcs(), std::vector<std::string>{"EVP_PKEY_CTX_set_ecdh_cofactor_mode"});
}

// Makes a block that a set0 setter can take over, allocated with the library's own allocator
// because the setter releases it. There is no terminating zero: "ukm" gives a 3-byte block, and
// the caller passes 3 as the length.
unsigned char *material(const char *text) {
  const size_t n = std::strlen(text);
  auto *p = static_cast<unsigned char *>(CRYPTO_malloc(n, __FILE__, __LINE__));
  std::memcpy(p, text, n);
  return p;
}

// Ownership moves on success only. After an answer of 1 the block is gone and must not be touched;
// after 0 it still belongs to the caller, who has to free it.
TEST_F(ModuleSetters, KeyingMaterialIsTakenOnlyWhenTheOperationAcceptsIt) {
  ProviderCtx derive("DHX", kDerive, &store);
  // Accepted: the operation copied it and the setter freed the caller's
  // block (the sanitizer build reports a leak otherwise).
  EXPECT_EQ(EVP_PKEY_CTX_set0_dh_kdf_ukm(derive.get(), material("ukm"), 3), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set0_ecdh_kdf_ukm(derive.get(), material("mat"), 3), 1);
  ASSERT_EQ(store.sets.size(), 2u);
  EXPECT_EQ(store.sets[0], std::vector<Rec>{rec_text("kdf-ukm", kOct, "ukm")});

  // store_set still records the array and its values but now reports failure, which stands for an
  // operation that rejects the material.
  store.set_answer = 0;
  unsigned char *kept = material("kept");
  EXPECT_EQ(EVP_PKEY_CTX_set0_dh_kdf_ukm(derive.get(), kept, 4), 0);
  // If the setter had freed the block despite failing, this write would touch freed memory and the
  // free below would be a second one.
  kept[0] = 'K';  // still the caller's
  CRYPTO_free(kept, __FILE__, __LINE__);

  ProviderCtx encrypt("RSA", kEncrypt, &store);
  unsigned char *label = material("label");
  EXPECT_EQ(EVP_PKEY_CTX_set0_rsa_oaep_label(encrypt.get(), label, 5), 0);
  CRYPTO_free(label, __FILE__, __LINE__);
  store.set_answer = 1;
  // With success back on, the setter frees the label, so the test keeps no pointer to it.
  EXPECT_EQ(EVP_PKEY_CTX_set0_rsa_oaep_label(encrypt.get(), material("label"), 5), 1);
}

// The DH and ECDH getters read the same record names, "kdf-outlen" and "kdf-ukm", so one store
// serves both families on a single EC context.
TEST_F(ModuleSetters, GettersAnswerWhatTheOperationHolds) {
  store.values["kdf-outlen"] = rec_int("kdf-outlen", kUint, 40);
  store.values["kdf-ukm"] = rec_text("kdf-ukm", kOct, "ukm!");
  store.values["ecdh-cofactor-mode"] = rec_int("ecdh-cofactor-mode", kInt, 1);
  ProviderCtx derive("EC", kDerive, &store);
  int len = 0;
  EXPECT_EQ(EVP_PKEY_CTX_get_dh_kdf_outlen(derive.get(), &len), 1);
  EXPECT_EQ(len, 40);
  len = 0;
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_outlen(derive.get(), &len), 1);
  EXPECT_EQ(len, 40);
  unsigned char *ukm = nullptr;
  // The return value is the length and the pointer comes back through the argument. The test does
  // not free it, as a get0 function hands out memory it does not give away.
  ASSERT_EQ(EVP_PKEY_CTX_get0_dh_kdf_ukm(derive.get(), &ukm), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(ukm), 4), "ukm!");
  EXPECT_EQ(EVP_PKEY_CTX_get0_ecdh_kdf_ukm(derive.get(), &ukm), 4);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(derive.get()), 1);

  // A length that does not fit an int, and a mode that is neither 0 nor 1.
  store.values["kdf-outlen"].value = int64_t{INT_MAX} + 1;
  // The widened sum just above is 2147483648, one more than a 32-bit int can hold; adding in
  // int64_t keeps it from overflowing.
  store.values["ecdh-cofactor-mode"].value = -1;
  // A marker value: a getter that fails has to leave the caller's variable alone, so 7 must still
  // be there afterwards.
  len = 7;
  EXPECT_EQ(EVP_PKEY_CTX_get_dh_kdf_outlen(derive.get(), &len), -1);
  EXPECT_EQ(len, 7);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(derive.get()), -1);
  // Not answered at all.
  store.values.clear();
  // store_get reports success even when it holds no value for a name. The getter must notice that
  // its parameter was never filled in and answer -1 instead of passing on a stale length.
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_outlen(derive.get(), &len), -1);
  EXPECT_EQ(len, 7);
}

// When the operation does not list the name, the DH getters answer -1 and the EC getters -2. Both
// kinds leave one error record for each call.
TEST_F(ModuleSetters, GettersOfUnlistedNamesDifferBetweenDhAndEc) {
  store.gettable = list_of({"digest"});
  ProviderCtx derive("DHX", kDerive, &store);
  int len = 0;
  unsigned char *ukm = nullptr;
  EXPECT_EQ(EVP_PKEY_CTX_get_dh_kdf_outlen(derive.get(), &len), -1);
  EXPECT_EQ(EVP_PKEY_CTX_get0_dh_kdf_ukm(derive.get(), &ukm), -1);
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
  // separate macro arguments.
  EXPECT_EQ(error_funcs(), (std::vector<std::string>{"EVP_PKEY_CTX_get_dh_kdf_outlen", "EVP_PKEY_CTX_get0_dh_kdf_ukm"}));
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_kdf_outlen(derive.get(), &len), -2);
  EXPECT_EQ(EVP_PKEY_CTX_get0_ecdh_kdf_ukm(derive.get(), &ukm), -2);
  EXPECT_EQ(EVP_PKEY_CTX_get_ecdh_cofactor_mode(derive.get()), -2);
  // The drain above emptied the queue, so the three records belong to the three EC getters.
  EXPECT_EQ(error_funcs().size(), 3u);
}

// The names are copied into the caller's buffer with a terminating zero, while the label comes
// back as a pointer and a length. The OAEP digest is read from the plain "digest" record.
TEST_F(ModuleSetters, RsaNamesAndLabelReadBack) {
  store.values["mgf1-digest"] = rec_text("mgf1-digest", kUtf8, "SHA256");
  store.values["digest"] = rec_text("digest", kUtf8, "SHA1");
  store.values["oaep-label"] = rec_text("oaep-label", kOct, "lbl");
  ProviderCtx ctx("RSA", kDecrypt, &store);
  char name[16] = "";
  EXPECT_EQ(EVP_PKEY_CTX_get_rsa_mgf1_md_name(ctx.get(), name, sizeof name), 1);
  EXPECT_STREQ(name, "SHA256");
  EXPECT_EQ(EVP_PKEY_CTX_get_rsa_oaep_md_name(ctx.get(), name, sizeof name), 1);
  EXPECT_STREQ(name, "SHA1");
  unsigned char *label = nullptr;
  ASSERT_EQ(EVP_PKEY_CTX_get0_rsa_oaep_label(ctx.get(), &label), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(label), 3), "lbl");
  // The OAEP settings belong to plain RSA keys only.
  ProviderCtx pss("RSA-PSS", kDecrypt, &store);
  // The store holds a digest and a label and decryption is an operation the getters accept, as the
  // calls on the RSA context show. The -1 therefore comes from the RSA-PSS key type.
  EXPECT_EQ(EVP_PKEY_CTX_get_rsa_oaep_md_name(pss.get(), name, sizeof name), -1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md(pss.get(), EVP_sha1()), -1);
  EXPECT_EQ(EVP_PKEY_CTX_get0_rsa_oaep_label(pss.get(), &label), -1);
  // This context has the right key type and operation, so it is the null digest name that is
  // refused with -2.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx.get(), nullptr, nullptr), -2);
}

// Returns a new number that the caller owns and must either free or hand over.
BIGNUM *exponent() {
  BIGNUM *e = BN_new();
  EXPECT_EQ(BN_set_word(e, 65537), 1);
  return e;
}

TEST_F(ModuleSetters, PublicExponentGoesToTheContextOnlyBesideAKeyManager) {
  // A legacy method owns what it is handed; this one forgets it, so the
  // test frees it.
  {
    LegacyCtx legacy(EVP_PKEY_RSA, kKeygen);
    BIGNUM *e = exponent();
    EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_pubexp(legacy.get(), e), 1);
    EXPECT_EQ(LegacyCtx::calls[0].p2, e);
    // Without a key manager the context must not keep the pointer as well, or the number would
    // have two owners.
    EXPECT_EQ(legacy.get()->rsa_pubexp, nullptr);
    BN_free(e);
  }
  // The copying form hands a legacy method a copy, freed again when the
  // method refuses it.
  {
    LegacyCtx legacy(EVP_PKEY_RSA, kKeygen);
    BIGNUM *e = exponent();
    // Set after construction, which resets the answer to 1. The refusal exercises the path on
    // which the setter has to free its own copy.
    LegacyCtx::answer = 0;
    EXPECT_EQ(EVP_PKEY_CTX_set1_rsa_keygen_pubexp(legacy.get(), e), 0);
    ASSERT_EQ(LegacyCtx::calls.size(), 1u);
    // The recorded pointer refers to a copy that has been freed by now, so it may be compared but
    // not read.
    EXPECT_NE(LegacyCtx::calls[0].p2, e);
    EXPECT_EQ(LegacyCtx::calls[0].cmd, EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP);
    // The copying form leaves the original with the caller whether it succeeds or fails.
    BN_free(e);
  }
  // Beside a key manager the context keeps the number (and a later one
  // replaces it); the context's free releases the last.
  LegacyCtx method(EVP_PKEY_RSA, kKeygen);
  ProviderCtx ctx("RSA", kKeygen, &store);
  ctx.get()->op.genctx = nullptr;  // no generation state: the control goes to the method
  // Borrows the legacy method, which gives one context both a key manager and a method to receive
  // the control.
  ctx.get()->pmeth = method.get()->pmeth;
  BIGNUM *first = exponent(), *second = exponent();
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_pubexp(ctx.get(), first), 1);
  EXPECT_EQ(ctx.get()->rsa_pubexp, first);
  // Neither number is freed by the test: the context releases `first` when `second` takes its
  // place.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_keygen_pubexp(ctx.get(), second), 1);
  EXPECT_EQ(ctx.get()->rsa_pubexp, second);
  // The borrowed method belongs to the other context object. Detaching it keeps the provider
  // context's cleanup from calling into it.
  ctx.get()->pmeth = nullptr;
}

// The recording method would have answered 1, so the -1 together with an empty call list shows
// that RSA_pkey_ctx_ctrl turned the request away itself. It does so without an error record.
TEST_F(ModuleSetters, RsaControlsOfOtherKeyTypesStopBeforeTheContext) {
  LegacyCtx dsa(EVP_PKEY_DSA, kSign);
  EXPECT_EQ(RSA_pkey_ctx_ctrl(dsa.get(), -1, EVP_PKEY_CTRL_RSA_PADDING, 1, nullptr), -1);
  EXPECT_TRUE(LegacyCtx::calls.empty());
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
