// Every row of the context-control table, walked through both bridges: a
// numbered control on a provider-run context becomes the row's parameter,
// and the parameter set on (read from) a legacy context becomes the row's
// control. The expectations are data: one line per row and direction.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "crypto/evp/ctrl_params_local.h"
#include "include/korvane/bn.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/objects.h"
#include "recorder_support.h"

namespace {

using rec::Answer;

// What the control's p2 carries (a set) or where the control answers (a get).
enum class Arg { kNone, kMd, kCipher, kOid, kBytes, kBn, kIntSlot, kSizeSlot, kMdSlot, kOidSlot, kPtrSlot };

constexpr int kGet = 1;
constexpr int kSet = 2;
// These aliases keep each table entry on one line. They also serve as case labels in the legacy
// test, so they have to stay compile-time constants.
constexpr uint32_t I = KRVN_PARAM_INTEGER;
constexpr uint32_t U = KRVN_PARAM_UNSIGNED_INTEGER;
constexpr uint32_t T = KRVN_PARAM_UTF8_STRING;
constexpr uint32_t O = KRVN_PARAM_OCTET_STRING;
constexpr uint32_t OP = KRVN_PARAM_OCTET_PTR;

// The operation is given both to the context and to the numbered control, so each entry needs one
// that its row accepts.
constexpr int S = EVP_PKEY_OP_SIGN;
constexpr int D = EVP_PKEY_OP_DERIVE;
constexpr int E = EVP_PKEY_OP_ENCRYPT;
constexpr int K = EVP_PKEY_OP_KEYGEN;
constexpr int PG = EVP_PKEY_OP_PARAMGEN;

// A key type added here also needs a case in type_name(), which otherwise answers with the name of
// the last one, CMAC.
constexpr int kRsa = 6, kPss = 912, kDh = 28, kDhx = 920, kDsa = 116, kEc = 408, kSm2 = 1172;
constexpr int kX25519 = 1034, kX448 = 1035, kHkdf = 1036, kHmac = 855, kCmac = 894;

// One entry feeds both tests. The numbered-control test reads the fields up to pvalue, and the
// legacy test starts from key, ptype and pvalue and replaces them where ltype or lvalue is set.
// Row 47 needs that: control 4097 with 6 gives the integer "6" to a provider, while the legacy
// context is handed the text "pss" and must arrive at 4097 with 6 again.
struct RowCase {
  int row;  // 1-based, in table order
  int keytype;
  int op;
  int action;
  // For a set this is the number itself, or the length of the bytes in p2: row 55 passes 3 for the
  // three bytes 6c6162. A get that answers by its return value is marked by -2, as in row 4.
  int p1;
  Arg arg;
  const char *ctrl_value;  // set: what p2 carries; get: what the control answers
  const char *key;
  uint32_t ptype;
  // Octets are written as hex, so "616263" stands for three bytes, and integers are written in
  // decimal.
  const char *pvalue;  // the parameter as the operation sees it
  uint32_t ltype;      // the caller's record on a legacy context; 0: as ptype
  const char *lvalue;  // and its value; null: as pvalue
  // Row 68 shows the 0: it sets "digest" like row 65, which comes first and takes the parameter,
  // so only the numbered control can reach row 68. The -1 belongs to the fixed-group rows 83 to
  // 86.
  int lcmd;            // the control the record becomes; 0: an earlier row takes the key, -1: no control
  // For a get this is what the legacy method returns, which for byte answers is their length: row
  // 10 has 2 for 0102, while row 6 has a plain 1 for success.
  int lp1;             // that control's p1 (set) or its answer (get)
  // It is false for the output-length gets of rows 8, 34 and 44 and for the fixed-group rows 83 to
  // 86; the numbered-control test skips those.
  bool via_ctrl;       // a numbered control reaches the row
};

// Method objects are named by their own name: "SHA256" stands for
// whatever name the digest of that name reports.
const RowCase kCases[] = {
    {1, kRsa, S, kSet, 3, Arg::kBytes, "616263", "distid", O, "616263", 0, nullptr, 15, 3, true},
    {2, kRsa, S, kGet, 0, Arg::kPtrSlot, "616263", "distid", OP, "616263", 0, nullptr, 16, 3, true},
    {3, kRsa, S, kGet, 0, Arg::kSizeSlot, "3", "distid", OP, "616263", 0, nullptr, 0, 0, true},
    {4, kDhx, D, kSet, 2, Arg::kNone, "", "kdf-type", T, "X942KDF-ASN1", 0, nullptr, 4102, 2, true},
    {4, kDhx, D, kGet, -2, Arg::kNone, "2", "kdf-type", T, "X942KDF-ASN1", 0, nullptr, 4102, 2, true},
    {5, kDhx, D, kSet, 0, Arg::kMd, "SHA256", "kdf-digest", T, "SHA256", 0, nullptr, 4103, 0, true},
    {6, kDhx, D, kGet, 0, Arg::kMdSlot, "SHA256", "kdf-digest", T, "SHA256", 0, nullptr, 4104, 1, true},
    {7, kDhx, D, kSet, 32, Arg::kNone, "", "kdf-outlen", U, "32", 0, nullptr, 4105, 32, true},
    {8, kDhx, D, kGet, 0, Arg::kIntSlot, "32", "kdf-outlen", U, "32", 0, nullptr, 4106, 1, false},
    {9, kDhx, D, kSet, 2, Arg::kBytes, "0102", "kdf-ukm", O, "0102", 0, nullptr, 4107, 2, true},
    {10, kDhx, D, kGet, 0, Arg::kPtrSlot, "0102", "kdf-ukm", OP, "0102", 0, nullptr, 4108, 2, true},
    {11, kDhx, D, kSet, 0, Arg::kOid, "1.2.3.4", "cekalg", T, "1.2.3.4", 0, nullptr, 4109, 0, true},
    {12, kDhx, D, kGet, 0, Arg::kOidSlot, "1.2.3.4", "cekalg", T, "1.2.3.4", 0, nullptr, 4110, 1, true},
    {13, kDhx, PG, kSet, 2, Arg::kNone, "", "type", T, "fips186_4", 0, nullptr, 4101, 2, true},
    {14, kDhx, PG, kSet, 2048, Arg::kNone, "", "pbits", U, "2048", 0, nullptr, 4097, 2048, true},
    {15, kDhx, K, kSet, 1126, Arg::kNone, "", "group", T, "ffdhe2048", 0, nullptr, 4111, 1126, true},
    {16, kDhx, K, kSet, 3, Arg::kNone, "", "group", T, "dh_2048_256", 0, nullptr, 0, 0, true},
    {17, kDh, PG, kSet, 3, Arg::kNone, "", "type", T, "group", 0, nullptr, 4101, 3, true},
    {18, kDh, PG, kSet, 2048, Arg::kNone, "", "pbits", U, "2048", 0, nullptr, 4097, 2048, true},
    {19, kDh, PG, kSet, 1127, Arg::kNone, "", "group", T, "ffdhe3072", 0, nullptr, 4111, 1127, true},
    {20, kDh, PG, kSet, 1, Arg::kNone, "", "group", T, "dh_1024_160", 0, nullptr, 0, 0, true},
    {21, kDh, PG, kSet, 5, Arg::kNone, "", "safeprime-generator", I, "5", 0, nullptr, 4098, 5, true},
    {22, kDhx, PG, kSet, 224, Arg::kNone, "", "qbits", U, "224", 0, nullptr, 4100, 224, true},
    {23, kDh, D, kSet, 1, Arg::kNone, "", "pad", U, "1", 0, nullptr, 4112, 1, true},
    {24, kDsa, PG, kSet, 2048, Arg::kNone, "", "pbits", U, "2048", 0, nullptr, 4097, 2048, true},
    {25, kDsa, PG, kSet, 256, Arg::kNone, "", "qbits", U, "256", 0, nullptr, 4098, 256, true},
    {26, kDsa, PG, kSet, 0, Arg::kMd, "SHA256", "digest", T, "SHA256", 0, nullptr, 4099, 0, true},
    {27, kEc, PG, kSet, 1, Arg::kNone, "", "encoding", T, "named_curve", 0, nullptr, 4098, 1, true},
    {28, kEc, K, kSet, 415, Arg::kNone, "", "group", T, "prime256v1", 0, nullptr, 4097, 415, true},
    {29, kEc, D, kSet, 1, Arg::kNone, "", "ecdh-cofactor-mode", I, "1", 0, nullptr, 4099, 1, true},
    {29, kEc, D, kGet, -2, Arg::kNone, "1", "ecdh-cofactor-mode", I, "1", 0, nullptr, 4099, 1, true},
    {30, kEc, D, kSet, 2, Arg::kNone, "", "kdf-type", T, "X963KDF", 0, nullptr, 4100, 2, true},
    {30, kEc, D, kGet, -2, Arg::kNone, "2", "kdf-type", T, "X963KDF", 0, nullptr, 4100, 2, true},
    {31, kEc, D, kSet, 0, Arg::kMd, "SHA256", "kdf-digest", T, "SHA256", 0, nullptr, 4101, 0, true},
    {32, kEc, D, kGet, 0, Arg::kMdSlot, "SHA256", "kdf-digest", T, "SHA256", 0, nullptr, 4102, 1, true},
    {33, kEc, D, kSet, 48, Arg::kNone, "", "kdf-outlen", U, "48", 0, nullptr, 4103, 48, true},
    {34, kEc, D, kGet, 0, Arg::kIntSlot, "48", "kdf-outlen", U, "48", 0, nullptr, 4104, 1, false},
    {35, kEc, D, kSet, 2, Arg::kBytes, "0304", "kdf-ukm", O, "0304", 0, nullptr, 4105, 2, true},
    {36, kEc, D, kGet, 0, Arg::kPtrSlot, "0304", "kdf-ukm", OP, "0304", 0, nullptr, 4106, 2, true},
    {37, kSm2, PG, kSet, 0, Arg::kNone, "", "encoding", T, "explicit", 0, nullptr, 4098, 0, true},
    {38, kSm2, PG, kSet, 1172, Arg::kNone, "", "group", T, "SM2", 0, nullptr, 4097, 1172, true},
    {39, kSm2, D, kSet, 0, Arg::kNone, "", "ecdh-cofactor-mode", I, "0", 0, nullptr, 4099, 0, true},
    {39, kSm2, D, kGet, -2, Arg::kNone, "1", "ecdh-cofactor-mode", I, "1", 0, nullptr, 4099, 1, true},
    {40, kSm2, D, kSet, 1, Arg::kNone, "", "kdf-type", T, "", 0, nullptr, 4100, 1, true},
    {40, kSm2, D, kGet, -2, Arg::kNone, "1", "kdf-type", T, "", 0, nullptr, 4100, 1, true},
    {41, kSm2, D, kSet, 0, Arg::kMd, "SHA512", "kdf-digest", T, "SHA512", 0, nullptr, 4101, 0, true},
    {42, kSm2, D, kGet, 0, Arg::kMdSlot, "SHA512", "kdf-digest", T, "SHA512", 0, nullptr, 4102, 1, true},
    {43, kSm2, D, kSet, 16, Arg::kNone, "", "kdf-outlen", U, "16", 0, nullptr, 4103, 16, true},
    {44, kSm2, D, kGet, 0, Arg::kIntSlot, "16", "kdf-outlen", U, "16", 0, nullptr, 4104, 1, false},
    {45, kSm2, D, kSet, 1, Arg::kBytes, "ff", "kdf-ukm", O, "ff", 0, nullptr, 4105, 1, true},
    {46, kSm2, D, kGet, 0, Arg::kPtrSlot, "ff", "kdf-ukm", OP, "ff", 0, nullptr, 4106, 1, true},
    {47, kRsa, S, kSet, 6, Arg::kNone, "", "pad-mode", I, "6", T, "pss", 4097, 6, true},
    {48, kPss, S, kGet, 0, Arg::kIntSlot, "6", "pad-mode", T, "pss", 0, nullptr, 4102, 1, true},
    {49, kRsa, E, kSet, 0, Arg::kMd, "SHA256", "mgf1-digest", T, "SHA256", 0, nullptr, 4101, 0, true},
    {50, kRsa, S, kGet, 0, Arg::kMdSlot, "SHA384", "mgf1-digest", T, "SHA384", 0, nullptr, 4104, 1, true},
    {51, kRsa, S, kSet, -3, Arg::kNone, "", "saltlen", T, "max", 0, nullptr, 4098, -3, true},
    {52, kRsa, S, kGet, 0, Arg::kIntSlot, "-2", "saltlen", T, "auto", 0, nullptr, 4103, 1, true},
    {53, kRsa, E, kSet, 0, Arg::kMd, "SHA256", "digest", T, "SHA256", 0, nullptr, 4105, 0, true},
    {54, kRsa, E, kGet, 0, Arg::kMdSlot, "SHA1", "digest", T, "SHA1", 0, nullptr, 4107, 1, true},
    {55, kRsa, E, kSet, 3, Arg::kBytes, "6c6162", "oaep-label", O, "6c6162", 0, nullptr, 4106, 3, true},
    {56, kRsa, E, kGet, 0, Arg::kPtrSlot, "6c6162", "oaep-label", OP, "6c6162", 0, nullptr, 4108, 3, true},
    {57, kRsa, E, kSet, 1, Arg::kNone, "", "implicit-rejection", U, "1", 0, nullptr, 4110, 1, true},
    {58, kPss, K, kSet, 0, Arg::kMd, "SHA256", "digest", T, "SHA256", 0, nullptr, 1, 0, true},
    {59, kPss, K, kSet, 0, Arg::kMd, "SHA256", "mgf1-digest", T, "SHA256", 0, nullptr, 4101, 0, true},
    {60, kPss, K, kSet, 20, Arg::kNone, "", "saltlen", I, "20", 0, nullptr, 4098, 20, true},
    {61, kRsa, K, kSet, 2048, Arg::kNone, "", "bits", U, "2048", 0, nullptr, 4099, 2048, true},
    {62, kRsa, K, kSet, 0, Arg::kBn, "65537", "e", U, "65537", 0, nullptr, 4100, 0, true},
    {63, kPss, K, kSet, 3, Arg::kNone, "", "primes", U, "3", 0, nullptr, 4109, 3, true},
    {64, kRsa, S, kSet, 32, Arg::kNone, "", "size", U, "32", 0, nullptr, 14, 32, true},
    {65, kHkdf, D, kSet, 0, Arg::kMd, "SHA256", "digest", T, "SHA256", 0, nullptr, 4096, 0, true},
    {66, kHkdf, D, kSet, 2, Arg::kBytes, "0a0b", "secret", O, "0a0b", 0, nullptr, 4097, 2, true},
    {67, kHkdf, D, kSet, 1, Arg::kBytes, "5e", "seed", O, "5e", 0, nullptr, 4098, 1, true},
    {68, kHkdf, D, kSet, 0, Arg::kMd, "SHA256", "digest", T, "SHA256", 0, nullptr, 0, 0, true},
    {69, kHkdf, D, kSet, 2, Arg::kBytes, "5a17", "salt", O, "5a17", 0, nullptr, 4100, 2, true},
    {70, kHkdf, D, kSet, 2, Arg::kBytes, "6b65", "key", O, "6b65", 0, nullptr, 4101, 2, true},
    {71, kHkdf, D, kSet, 3, Arg::kBytes, "616263", "info", O, "616263", 0, nullptr, 4102, 3, true},
    {72, kHkdf, D, kSet, 1, Arg::kNone, "", "mode", T, "EXTRACT_ONLY", 0, nullptr, 4103, 1, true},
    {73, kHkdf, D, kSet, 4, Arg::kBytes, "70617373", "pass", O, "70617373", 0, nullptr, 4104, 4, true},
    {74, kHkdf, D, kSet, 1, Arg::kBytes, "00", "salt", O, "00", 0, nullptr, 0, 0, true},
    {75, kHkdf, D, kSet, 1024, Arg::kNone, "", "n", U, "1024", 0, nullptr, 4106, 1024, true},
    {76, kHkdf, D, kSet, 8, Arg::kNone, "", "r", U, "8", 0, nullptr, 4107, 8, true},
    {77, kHkdf, D, kSet, 1, Arg::kNone, "", "p", U, "1", 0, nullptr, 4108, 1, true},
    {78, kHkdf, D, kSet, 65536, Arg::kNone, "", "maxmem_bytes", U, "65536", 0, nullptr, 4109, 65536, true},
    {79, kCmac, K, kSet, 0, Arg::kCipher, "AES-128-CBC", "cipher", T, "AES-128-CBC", 0, nullptr, 12, 0, true},
    {80, kHmac, K, kSet, 2, Arg::kBytes, "0102", "priv", O, "0102", 0, nullptr, 6, 2, true},
    {81, kRsa, S, kSet, 0, Arg::kMd, "SHA256", "digest", T, "SHA256", 0, nullptr, 1, 0, true},
    {82, kRsa, S, kGet, 0, Arg::kMdSlot, "SHA256", "digest", T, "SHA256", 0, nullptr, 13, 1, true},
    {83, kX25519, K, kSet, 0, Arg::kNone, "", "group", T, "x25519", 0, nullptr, -1, 0, false},
    {84, kX25519, PG, kSet, 0, Arg::kNone, "", "group", T, "X25519", 0, nullptr, -1, 0, false},
    {85, kX448, K, kSet, 0, Arg::kNone, "", "group", T, "x448", 0, nullptr, -1, 0, false},
    {86, kX448, PG, kSet, 0, Arg::kNone, "", "group", T, "X448", 0, nullptr, -1, 0, false},
};

// The contexts take the name beside the number, and both must mean the same key type.
const char *type_name(int keytype) {
  switch (keytype) {
    case kRsa: return "RSA";
    case kPss: return "RSA-PSS";
    case kDh: return "DH";
    case kDhx: return "DHX";
    case kDsa: return "DSA";
    case kEc: return "EC";
    case kSm2: return "SM2";
    case kX25519: return "X25519";
    case kX448: return "X448";
    case kHkdf: return "HKDF";
    case kHmac: return "HMAC";
    default: return "CMAC";
  }
}

// These are the kinds whose expected text has to be looked up, because a method may report its
// name in another form than the one it was found by.
bool is_method(Arg a) { return a == Arg::kMd || a == Arg::kMdSlot || a == Arg::kCipher; }

// A method object's text as its own name reports it.
std::string canonical(Arg a, const char *name) {
  // Ciphers have to be handled first: is_method() is true for them too, and the next line would
  // look the cipher's name up among the digests.
  if (a == Arg::kCipher) return EVP_CIPHER_get0_name(EVP_get_cipherbyname(name));
  if (is_method(a)) return EVP_MD_get0_name(EVP_get_digestbyname(name));
  return name;
}

// Two digits make one byte, so "0a0b" gives 0x0a and 0x0b. Testing i + 1 rather than subtracting
// from size() keeps the loop from wrapping round on an empty text, and a single digit left at the
// end is ignored. Text that does not start with a hex digit makes std::stoi throw.
std::vector<unsigned char> unhex(const std::string &h) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// The rows are counted from 1 and the array from 0, so row 47 is element 46. Taking the number
// from the table itself lets the first test follow the row, while lcmd states it independently for
// the second.
int cmd_of(const RowCase &c) { return krvn::xlate::kEvpPkeyCtxTranslations[c.row - 1].ctrl_num; }

std::string describe(const RowCase &c) {
  return "row " + std::to_string(c.row) + (c.action == kGet ? " get" : " set");
}

using CtrlRows = rec::Clean<::testing::TestWithParam<RowCase>>;

// For a set, p2 is built from ctrl_value and the parameter that reached the provider is compared.
// For a get it runs the other way: the provider's answer is queued as pvalue, and what the control
// hands back must equal ctrl_value.
TEST_P(CtrlRows, NumberedControlBecomesTheRowsParameter) {
  const RowCase &c = GetParam();
  if (!c.via_ctrl) GTEST_SKIP() << describe(c) << " is reached from parameters only";
  rec::ProviderCtx pc(c.keytype, type_name(c.keytype), c.op);
  const std::string pvalue = canonical(c.arg, c.pvalue);
  if (c.action == kSet) {
    // The buffer is declared outside the switch because p2 points into it and the call comes
    // later.
    std::vector<unsigned char> bytes = c.arg == Arg::kBytes ? unhex(c.ctrl_value) : std::vector<unsigned char>{};
    // Both start as null so that the two frees after the call are harmless for entries that use
    // neither.
    BIGNUM *bn = nullptr;
    ASN1_OBJECT *obj = nullptr;
    void *p2 = nullptr;
    switch (c.arg) {
      case Arg::kMd: p2 = const_cast<EVP_MD *>(EVP_get_digestbyname(c.ctrl_value)); break;
      case Arg::kCipher: p2 = const_cast<EVP_CIPHER *>(EVP_get_cipherbyname(c.ctrl_value)); break;
      // The object is kept in obj as well, since p2 is untyped and the object has to be freed
      // afterwards.
      case Arg::kOid: p2 = obj = OBJ_txt2obj(c.ctrl_value, 1); break;
      case Arg::kBytes: p2 = bytes.data(); break;
      case Arg::kBn:
        // BN_dec2bn allocates the number because bn is null, and returns 0 if it cannot read the
        // text.
        ASSERT_NE(BN_dec2bn(&bn, c.ctrl_value), 0);
        p2 = bn;
        break;
      default: break;
    }
    // The two conditions must be opposites: p2 is null exactly when the entry carries no argument.
    // A digest, cipher or object that could not be found therefore stops the test here instead of
    // reaching the bridge as a null pointer.
    ASSERT_NE(p2 == nullptr, c.arg != Arg::kNone) << describe(c);
    // The -1 leaves the key type open, so the row has to be found by the context's own type, the
    // operation and the control number.
    EXPECT_GT(evp_pkey_ctx_ctrl_to_param(&pc.ctx, -1, c.op, cmd_of(c), c.p1, p2), 0) << describe(c);
    ASN1_OBJECT_free(obj);
    BN_free(bn);
    // Exactly one parameter is expected: none would mean a lost control, and a second one an
    // unwanted side effect.
    ASSERT_EQ(rec::the().set.size(), 1u) << describe(c);
    EXPECT_EQ(rec::the().set[0].key, c.key) << describe(c);
    EXPECT_EQ(rec::the().set[0].type, c.ptype) << describe(c);
    EXPECT_EQ(rec::the().set[0].value, pvalue) << describe(c);
    return;
  }
  // The answer has to be waiting before the control is sent, under the row's key and with the
  // row's type.
  rec::the().answers.push_back({c.key, c.ptype, pvalue});
  // The control writes through an untyped pointer, so each kind of answer gets a variable of its
  // exact type; only the one matching arg is passed.
  int int_slot = 0;
  size_t size_slot = 0;
  const EVP_MD *md_slot = nullptr;
  ASN1_OBJECT *obj_slot = nullptr;
  const void *ptr_slot = nullptr;
  void *p2 = nullptr;
  switch (c.arg) {
    case Arg::kIntSlot: p2 = &int_slot; break;
    case Arg::kSizeSlot: p2 = &size_slot; break;
    case Arg::kMdSlot: p2 = &md_slot; break;
    case Arg::kOidSlot: p2 = &obj_slot; break;
    case Arg::kPtrSlot: p2 = &ptr_slot; break;
    default: break;
  }
  // The return value is kept because for some rows it is the length of the answer, and for others
  // the answer itself.
  const int ret = evp_pkey_ctx_ctrl_to_param(&pc.ctx, -1, c.op, cmd_of(c), c.p1, p2);
  std::string got;
  switch (c.arg) {
    case Arg::kIntSlot: got = std::to_string(int_slot); break;
    case Arg::kSizeSlot: got = std::to_string(size_slot); break;
    case Arg::kMdSlot: got = md_slot != nullptr ? EVP_MD_get0_name(md_slot) : "(none)"; break;
    case Arg::kOidSlot: {
      char buf[80] = {};
      OBJ_obj2txt(buf, sizeof buf, obj_slot, 1);
      got = buf;
      ASN1_OBJECT_free(obj_slot);
      break;
    }
    // The length comes back as the return value. Without the check, a negative error code would
    // turn into a huge size_t and the dump would run far past the data.
    case Arg::kPtrSlot: got = rec::hex(ptr_slot, ret > 0 ? static_cast<size_t>(ret) : 0); break;
    // Entries without a slot are answered by the return value: for row 4 the provider's
    // "X942KDF-ASN1" must come back as 2.
    default: got = std::to_string(ret); break;
  }
  // Where there is a slot, the return value also has to report success. Without one it is the
  // answer, and the comparison below covers it.
  if (c.arg != Arg::kNone) {
    EXPECT_GT(ret, 0) << describe(c);
  }
  EXPECT_EQ(got, canonical(c.arg, c.ctrl_value)) << describe(c);
}

// The same table is read from the parameter side. A set must turn into one recorded control with
// the expected number, p1 and p2. A get must send the row's control, and the answer the recorder
// gives must arrive in the caller's parameter in the form the entry names.
TEST_P(CtrlRows, ParameterOnALegacyContextBecomesTheRowsControl) {
  const RowCase &c = GetParam();
  if (c.lcmd == 0) GTEST_SKIP() << describe(c) << ": an earlier row takes the key";
  rec::LegacyCtx lc(c.keytype, type_name(c.keytype), c.op);
  // The caller may use another type than the provider sees; a 0 here and a null lvalue mean that
  // both are the same.
  const uint32_t type = c.ltype != 0 ? c.ltype : c.ptype;
  const std::string value = canonical(c.arg, c.lvalue != nullptr ? c.lvalue : c.pvalue);
  // A parameter holds only a pointer to its data, so these variables live for the whole test
  // rather than inside the switch that fills them.
  int int_v = 0;
  unsigned uint_v = 0;
  char text[64] = {};
  void *ptr_v = nullptr;
  std::vector<unsigned char> bytes = type == O ? unhex(value) : std::vector<unsigned char>{};
  // The second element remains the end marker; only the first is replaced below.
  KRVN_PARAM params[2] = {KRVN_PARAM_construct_end(), KRVN_PARAM_construct_end()};
  if (c.action == kSet) {
    switch (type) {
      case I: int_v = std::stoi(value); params[0] = KRVN_PARAM_construct_int(c.key, &int_v); break;
      case U: uint_v = static_cast<unsigned>(std::stoul(value)); params[0] = KRVN_PARAM_construct_uint(c.key, &uint_v); break;
      case T:
        // The constructor wants writable characters, so the value is copied into the local buffer
        // first.
        std::snprintf(text, sizeof text, "%s", value.c_str());
        params[0] = KRVN_PARAM_construct_utf8_string(c.key, text, 0);
        break;
      default: params[0] = KRVN_PARAM_construct_octet_string(c.key, bytes.data(), bytes.size()); break;
    }
    // A control's p2 is an untyped pointer, so the recorder has to be told beforehand how to turn
    // it into text. This must stand before the call, because that is when the control is recorded.
    switch (c.arg) {
      case Arg::kMd: rec::the().p2_kind = Answer::kMd; break;
      case Arg::kCipher: rec::the().p2_kind = Answer::kCipher; break;
      case Arg::kOid: rec::the().p2_kind = Answer::kOid; break;
      case Arg::kBytes: rec::the().p2_kind = Answer::kBytes; break;
      case Arg::kBn: rec::the().p2_kind = Answer::kBn; break;
      default: break;
    }
    ASSERT_EQ(evp_pkey_ctx_set_params_to_ctrl(&lc.ctx, params), 1) << describe(c);
    // The fixed-group rows accept the name and succeed without telling the legacy method anything.
    if (c.lcmd == -1) {
      EXPECT_TRUE(rec::the().ctrls.empty()) << describe(c);
      return;
    }
    ASSERT_EQ(rec::the().ctrls.size(), 1u) << describe(c);
    const rec::Ctrl &got = rec::the().ctrls[0];
    EXPECT_EQ(got.cmd, c.lcmd) << describe(c);
    EXPECT_EQ(got.p1, c.lp1) << describe(c);
    // When the value travels in p1, p2 has to stay null, so that a method cannot mistake a
    // leftover pointer for data.
    if (c.arg == Arg::kNone) {
      EXPECT_EQ(got.p2, nullptr) << describe(c);
    } else {
      // The comparison is made with ctrl_value, not with the parameter's text: a digest name must
      // have become a digest object, and octets must have arrived as the same bytes.
      EXPECT_EQ(got.p2_text, canonical(c.arg, c.ctrl_value)) << describe(c);
    }
    return;
  }
  // For a get the parameters are empty targets. Text needs the size of its buffer, while the octet
  // pointer is only given a place to store an address and no data of its own.
  switch (type) {
    case I: params[0] = KRVN_PARAM_construct_int(c.key, &int_v); break;
    case U: params[0] = KRVN_PARAM_construct_uint(c.key, &uint_v); break;
    case T: params[0] = KRVN_PARAM_construct_utf8_string(c.key, text, sizeof text); break;
    default: params[0] = KRVN_PARAM_construct_octet_ptr(c.key, &ptr_v, 0); break;
  }
  rec::Recorder &r = rec::the();
  // The recorder now plays the legacy method: it puts ctrl_value into the control's target and
  // returns lp1.
  r.answer_value = c.ctrl_value;
  r.answer_ret = c.lp1;
  // Entries without a slot set no answer kind, since their answer is the return value: row 29
  // returns 1, and the parameter must then read 1. The size slot needs no case, as its one entry,
  // row 3, is skipped above.
  switch (c.arg) {
    case Arg::kIntSlot: r.answer = Answer::kInt; break;
    case Arg::kMdSlot: r.answer = Answer::kMd; break;
    case Arg::kOidSlot: r.answer = Answer::kOid; break;
    case Arg::kPtrSlot: r.answer = Answer::kBytes; break;
    default: break;
  }
  ASSERT_EQ(evp_pkey_ctx_get_params_to_ctrl(&lc.ctx, params), 1) << describe(c);
  ASSERT_EQ(r.ctrls.size(), 1u) << describe(c);
  EXPECT_EQ(r.ctrls[0].cmd, c.lcmd) << describe(c);
  EXPECT_NE(r.ctrls[0].p2, nullptr) << describe(c) << ": a get control always has a target";
  // The caller's parameter is rendered as text and compared in the entry's own form, so the number
  // 6 of row 48 must have become "pss".
  EXPECT_EQ(rec::text_of(params[0]), value) << describe(c);
}

INSTANTIATE_TEST_SUITE_P(AllRows, CtrlRows, ::testing::ValuesIn(kCases));

// A row added to the table fails here until it gets an entry. Rows with both a set and a get
// entry, such as 4 or 29, collapse into one member of the set, so each count is 0 or 1. The loop
// includes the upper bound because rows are counted from 1.
TEST(CtrlRowsTable, EveryRowHasACase) {
  std::set<int> rows;
  for (const RowCase &c : kCases) rows.insert(c.row);
  for (size_t i = 1; i <= krvn::xlate::kEvpPkeyCtxTranslationCount; ++i)
    EXPECT_EQ(rows.count(static_cast<int>(i)), 1u) << "row " << i << " has no case";
}

}  // namespace
