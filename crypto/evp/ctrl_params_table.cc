// The two translation tables, tried top to bottom: key-context controls
// against operation parameters, and key parameters answered from legacy
// keys. Order matters where names repeat ("md", "salt", "key"): the first
// row whose key types and operations fit wins.
#include "crypto/evp/ctrl_params_local.h"

namespace krvn::xlate {

namespace {

// A row that serves any key type carries this in both of its key type fields. row_fits drops a row
// that has it in just one of them, so row2() must be given two specific types, or this value
// twice.
constexpr int kAny = kAnyKey;
constexpr int kRsa = EVP_PKEY_RSA;
constexpr int kPss = EVP_PKEY_RSA_PSS;
constexpr int kDh = EVP_PKEY_DH;
// DHX has a key type of its own, apart from DH. A DH setting that holds for both is therefore
// written with row2() or stamped once per type by DH_GEN_ROWS; a plain row() for kDh does not
// serve a DHX key.
constexpr int kDhx = EVP_PKEY_DHX;
constexpr int kDsa = EVP_PKEY_DSA;
constexpr int kEc = EVP_PKEY_EC;
constexpr int kSm2 = EVP_PKEY_SM2;
constexpr int kX25519 = EVP_PKEY_X25519;
constexpr int kX448 = EVP_PKEY_X448;

constexpr int kInt = KRVN_PARAM_INTEGER;
// An unsigned row carries its number in p1 while p2 is null and as a BIGNUM behind p2 otherwise,
// so whether p2 is set picks the narrow or the wide form.
constexpr int kUint = KRVN_PARAM_UNSIGNED_INTEGER;
constexpr int kUtf8 = KRVN_PARAM_UTF8_STRING;
constexpr int kOctets = KRVN_PARAM_OCTET_STRING;
// Rows that read bytes back use this type: the answer is a pointer to the bytes plus a length. The
// matching set rows use kOctets, which is why one parameter such as "kdf-ukm" or "oaep-label"
// needs separate set and get rows.
constexpr int kOctPtr = KRVN_PARAM_OCTET_PTR;

constexpr int kParamgen = EVP_PKEY_OP_PARAMGEN;
constexpr int kKeygen = EVP_PKEY_OP_KEYGEN;
// Operations are bit flags, and row_fits takes a row whose mask shares at least one bit with the
// operation asked for. A kGen row thus answers both parameter and key generation, while a kKeygen
// row does not answer parameter generation.
constexpr int kGen = kParamgen | kKeygen;
constexpr int kCrypt = EVP_PKEY_OP_ENCRYPT | EVP_PKEY_OP_DECRYPT;
constexpr int kCryptGen = kCrypt | kKeygen;
constexpr int kDerive = EVP_PKEY_OP_DERIVE;
constexpr int kSig = KRVN_PKEY_OP_TYPE_SIG;
// The mask keeps reused numbers and names apart within one key type. Control 4098 on an RSA-PSS
// key picks the text salt length with its own step for signing, but the plain integer row for
// generation. Setting "digest" on an RSA key leads to control 4105 when encrypting and to control
// 1 when signing.
constexpr int kSigCrypt = kSig | kCrypt;

// For a control number that both sets and gets, the row cannot tell the direction. The row's own
// step has to settle ctx->action while the control comes in, because default_fixup_args refuses
// ACTION_EITHER in that state. A row with this action and a null fixup would therefore fail as a
// numbered control.
constexpr int kEither = ACTION_EITHER;
constexpr int kGet = ACTION_GET;
constexpr int kSet = ACTION_SET;

// One key type: the second is 0.
constexpr ctrl_translation row(int action, int keytype, int optype, int ctrl, const char *str, const char *hexstr,
                               const char *key, int type, fixup_fn *fixup) {
  // The second type follows from the first: kDsa gives the pair kDsa and 0, kAny gives kAny twice.
  // Leaving 0 beside kAny would make row_fits drop the row for all keys.
  return {action, keytype, keytype == kAny ? kAny : 0, optype, ctrl, str, hexstr, key, type, fixup};
}
// For a setting shared by two key types. The entry points put one key type in both template fields
// and row_fits is content when either field agrees, so the order of the two types here has no
// effect.
constexpr ctrl_translation row2(int action, int keytype1, int keytype2, int optype, int ctrl, const char *str,
                                const char *hexstr, const char *key, int type, fixup_fn *fixup) {
  return {action, keytype1, keytype2, optype, ctrl, str, hexstr, key, type, fixup};
}

#define P(name) pkey_name(name)

// The DH and EC derivation rows come twice, once per key type of the pair
// (DHX; EC and SM2): one list, stamped per type.
#define EC_DERIVE_ROWS(kt)                                                                                        \
  row(kSet, kt, kGen, 4098, "ec_param_enc", nullptr, P("encoding"), kUtf8, fix_ec_param_enc),                   \
      row(kSet, kt, kGen, 4097, "ec_paramgen_curve", nullptr, P("group"), kUtf8, fix_ec_paramgen_curve_nid),    \
      row(kEither, kt, kDerive, 4099, "ecdh_cofactor_mode", nullptr, P("ecdh-cofactor-mode"), kInt,            \
          fix_ecdh_cofactor),                                                                                   \
      row(kEither, kt, kDerive, 4100, nullptr, nullptr, P("kdf-type"), kUtf8, fix_ecdh_kdf_type),               \
      row(kSet, kt, kDerive, 4101, "ecdh_kdf_md", nullptr, P("kdf-digest"), kUtf8, fix_md),                    \
      row(kGet, kt, kDerive, 4102, nullptr, nullptr, P("kdf-digest"), kUtf8, fix_md),                           \
      row(kSet, kt, kDerive, 4103, nullptr, nullptr, P("kdf-outlen"), kUint, nullptr),                          \
      row(kGet, kt, kDerive, 4104, nullptr, nullptr, P("kdf-outlen"), kUint, nullptr),                          \
      row(kSet, kt, kDerive, 4105, nullptr, nullptr, P("kdf-ukm"), kOctets, fix_kdf_ukm),                       \
      row(kGet, kt, kDerive, 4106, nullptr, nullptr, P("kdf-ukm"), kOctPtr, nullptr)

// The last two rows both set "group". By number or control name each is found on its own, but a
// lookup by parameter stops at the first, so "group" on a legacy context leads to control 4111 and
// not to 4099. Swapping the two rows would change that.
#define DH_GEN_ROWS(kt)                                                                                           \
  row(kSet, kt, kParamgen, 4101, "dh_paramgen_type", nullptr, P("type"), kUtf8, fix_dh_paramgen_type),          \
      row(kSet, kt, kParamgen, 4097, "dh_paramgen_prime_len", nullptr, P("pbits"), kUint, nullptr),             \
      row(kSet, kt, kGen, 4111, "dh_param", nullptr, P("group"), kUtf8, fix_dh_nid),                            \
      row(kSet, kt, kGen, 4099, "dh_rfc5114", nullptr, P("group"), kUtf8, fix_dh_nid5114)

}  // namespace

// Rows for a specific key type stand above the kAny rows that reuse their numbers. Derivation
// control 4102 on a DHX key stops at "kdf-type"; with the kAny derivation rows first it would stop
// at "info" instead. Among the kAny rows "md" appears twice, for 4096 and 4099: the text control
// and the "digest" parameter both stop at 4096, and the 4099 row is reached by its number. A new
// row has to be placed with all three kinds of lookup in mind: number, control name and parameter.
const ctrl_translation kEvpPkeyCtxTranslations[] = {
    // The distinguishing identifier, for any key type.
    row(kSet, kAny, kSig, 15, "distid", "hexdistid", P("distid"), kOctets, nullptr),
    row(kGet, kAny, kAnyOp, 16, "distid", "hexdistid", P("distid"), kOctPtr, nullptr),
    row(kGet, kAny, kAnyOp, 17, nullptr, nullptr, P("distid"), kOctPtr, fix_distid_len),

    // X9.42 DH derivation.
    row(kEither, kDhx, kDerive, 4102, nullptr, nullptr, P("kdf-type"), kUtf8, fix_dh_kdf_type),
    row(kSet, kDhx, kDerive, 4103, nullptr, nullptr, P("kdf-digest"), kUtf8, fix_md),
    row(kGet, kDhx, kDerive, 4104, nullptr, nullptr, P("kdf-digest"), kUtf8, fix_md),
    row(kSet, kDhx, kDerive, 4105, nullptr, nullptr, P("kdf-outlen"), kUint, nullptr),
    row(kGet, kDhx, kDerive, 4106, nullptr, nullptr, P("kdf-outlen"), kUint, nullptr),
    row(kSet, kDhx, kDerive, 4107, nullptr, nullptr, P("kdf-ukm"), kOctets, fix_kdf_ukm),
    row(kGet, kDhx, kDerive, 4108, nullptr, nullptr, P("kdf-ukm"), kOctPtr, nullptr),
    row(kSet, kDhx, kDerive, 4109, nullptr, nullptr, P("cekalg"), kUtf8, fix_oid),
    row(kGet, kDhx, kDerive, 4110, nullptr, nullptr, P("cekalg"), kUtf8, fix_oid),

    // DH and X9.42 DH generation.
    DH_GEN_ROWS(kDhx),
    DH_GEN_ROWS(kDh),
    // The generator and the padding are settings of both records.
    row2(kSet, kDh, kDhx, kParamgen, 4098, "dh_paramgen_generator", nullptr, P("safeprime-generator"), kInt, nullptr),
    row(kSet, kDhx, kParamgen, 4100, "dh_paramgen_subprime_len", nullptr, P("qbits"), kUint, nullptr),
    row2(kSet, kDh, kDhx, kDerive, 4112, "dh_pad", nullptr, P("pad"), kUint, nullptr),

    // DSA parameter generation.
    row(kSet, kDsa, kParamgen, 4097, "dsa_paramgen_bits", nullptr, P("pbits"), kUint, nullptr),
    row(kSet, kDsa, kParamgen, 4098, "dsa_paramgen_q_bits", nullptr, P("qbits"), kUint, nullptr),
    row(kSet, kDsa, kParamgen, 4099, "dsa_paramgen_md", nullptr, P("digest"), kUtf8, fix_md),

    // EC and SM2 generation and derivation.
    EC_DERIVE_ROWS(kEc),
    EC_DERIVE_ROWS(kSm2),

    // RSA and RSA-PSS.
    row2(kSet, kRsa, kPss, kSigCrypt, 4097, "rsa_padding_mode", nullptr, P("pad-mode"), kUtf8, fix_rsa_padding_mode),
    row2(kGet, kRsa, kPss, kSigCrypt, 4102, nullptr, nullptr, P("pad-mode"), kUtf8, fix_rsa_padding_mode),
    row2(kSet, kRsa, kPss, kSigCrypt, 4101, "rsa_mgf1_md", nullptr, P("mgf1-digest"), kUtf8, fix_md),
    row2(kGet, kRsa, kPss, kSigCrypt, 4104, nullptr, nullptr, P("mgf1-digest"), kUtf8, fix_md),
    row2(kSet, kRsa, kPss, kSig, 4098, "rsa_pss_saltlen", nullptr, P("saltlen"), kUtf8, fix_rsa_pss_saltlen),
    row2(kGet, kRsa, kPss, kSig, 4103, nullptr, nullptr, P("saltlen"), kUtf8, fix_rsa_pss_saltlen),
    row(kSet, kRsa, kCrypt, 4105, "rsa_oaep_md", nullptr, P("digest"), kUtf8, fix_md),
    row(kGet, kRsa, kCrypt, 4107, nullptr, nullptr, P("digest"), kUtf8, fix_md),
    row(kSet, kRsa, kCrypt, 4106, nullptr, "rsa_oaep_label", P("oaep-label"), kOctets, nullptr),
    row(kGet, kRsa, kCrypt, 4108, nullptr, nullptr, P("oaep-label"), kOctPtr, nullptr),
    row(kSet, kRsa, kCrypt, 4110, nullptr, "rsa_pkcs1_implicit_rejection", P("implicit-rejection"), kUint, nullptr),
    row(kSet, kPss, kGen, 1, "rsa_pss_keygen_md", nullptr, P("digest"), kUtf8, fix_md),
    row(kSet, kPss, kGen, 4101, "rsa_pss_keygen_mgf1_md", nullptr, P("mgf1-digest"), kUtf8, fix_md),
    row(kSet, kPss, kGen, 4098, "rsa_pss_keygen_saltlen", nullptr, P("saltlen"), kInt, nullptr),
    row2(kSet, kRsa, kPss, kKeygen, 4099, "rsa_keygen_bits", nullptr, P("bits"), kUint, nullptr),
    row2(kSet, kRsa, kPss, kKeygen, 4100, "rsa_keygen_pubexp", nullptr, P("e"), kUint, fix_rsa_keygen_pubexp),
    row2(kSet, kRsa, kPss, kKeygen, 4109, "rsa_keygen_primes", nullptr, P("primes"), kUint, nullptr),

    // Signatures of any key type.
    row(kSet, kAny, kSig, 14, "digestsize", nullptr, P("size"), kUint, nullptr),

    // Derivations of any key type (the KDF key types).
    row(kSet, kAny, kDerive, 4096, "md", nullptr, P("digest"), kUtf8, fix_md),
    row(kSet, kAny, kDerive, 4097, "secret", "hexsecret", P("secret"), kOctets, nullptr),
    row(kSet, kAny, kDerive, 4098, "seed", "hexseed", P("seed"), kOctets, nullptr),
    row(kSet, kAny, kDerive, 4099, "md", nullptr, P("digest"), kUtf8, fix_md),
    row(kSet, kAny, kDerive, 4100, "salt", "hexsalt", P("salt"), kOctets, nullptr),
    row(kSet, kAny, kDerive, 4101, "key", "hexkey", P("key"), kOctets, nullptr),
    row(kSet, kAny, kDerive, 4102, "info", "hexinfo", P("info"), kOctets, nullptr),
    row(kSet, kAny, kDerive, 4103, "mode", nullptr, P("mode"), kUtf8, fix_hkdf_mode),
    row(kSet, kAny, kDerive, 4104, "pass", "hexpass", P("pass"), kOctets, nullptr),
    row(kSet, kAny, kDerive, 4105, "salt", "hexsalt", P("salt"), kOctets, nullptr),
    row(kSet, kAny, kDerive, 4106, "N", nullptr, P("n"), kUint, nullptr),
    row(kSet, kAny, kDerive, 4107, "r", nullptr, P("r"), kUint, nullptr),
    row(kSet, kAny, kDerive, 4108, "p", nullptr, P("p"), kUint, nullptr),
    row(kSet, kAny, kDerive, 4109, "maxmem_bytes", nullptr, P("maxmem_bytes"), kUint, nullptr),

    // Cipher, MAC key and digest of any key type.
    row(kSet, kAny, kCryptGen, 12, nullptr, nullptr, P("cipher"), kUtf8, fix_cipher),
    row(kSet, kAny, kKeygen, 6, "key", "hexkey", P("priv"), kOctets, nullptr),
    row(kSet, kAny, kSig, 1, nullptr, nullptr, P("digest"), kUtf8, fix_md),
    row(kGet, kAny, kSig, 13, nullptr, nullptr, P("digest"), kUtf8, fix_md),

    // Reached only from parameters: the group of X25519 and X448 generation.
    row(kSet, kX25519, kKeygen, -1, nullptr, nullptr, P("group"), kUtf8, fix_group_ecx),
    row(kSet, kX25519, kParamgen, -1, nullptr, nullptr, P("group"), kUtf8, fix_group_ecx),
    row(kSet, kX448, kKeygen, -1, nullptr, nullptr, P("group"), kUtf8, fix_group_ecx),
    row(kSet, kX448, kParamgen, -1, nullptr, nullptr, P("group"), kUtf8, fix_group_ecx),
};
// Passed to lookup_translation beside the table, which has no end marker of its own. It is
// computed, so it follows an edit of the table by itself, unlike the number in the assertion
// further down.
const size_t kEvpPkeyCtxTranslationCount = sizeof kEvpPkeyCtxTranslations / sizeof kEvpPkeyCtxTranslations[0];

namespace {

// Builds a row that only answers reads. Since it fits any key type, a reader is also called for
// keys that do not have the value, such as "n" asked of an EC key, and has to handle that itself.
constexpr ctrl_translation key_row(const char *key, int type, fixup_fn *fixup) {
  // With control number 0 and null control names the row can be found by its parameter key alone,
  // because names_equal never matches a null name.
  return {kGet, kAny, kAny, kAnyOp, 0, nullptr, nullptr, key, type, fixup};
}

}  // namespace

// No key repeats here, so the order of the rows does not change an answer. "pub" has type 0, which
// makes write_answer follow the type of the caller's record. "qx" and "qy" share one reader, which
// has to tell them apart by the key. The numbered names count from one and the template arguments
// from zero: "rsa-factor3" is read by get_rsa_payload_factor_k<2>. There are nine coefficients to
// ten factors because an RSA key has one CRT coefficient fewer than it has primes.
const ctrl_translation kEvpPkeyTranslations[] = {
    key_row(P("group"), kUtf8, get_payload_group_name),
    key_row(P("priv"), kUint, get_payload_private_key),
    key_row(P("pub"), 0, get_payload_public_key),
    key_row(P("qx"), kUint, get_payload_public_key_ec),
    key_row(P("qy"), kUint, get_payload_public_key_ec),
    key_row(P("p"), kUint, get_dh_dsa_payload_p),
    key_row(P("g"), kUint, get_dh_dsa_payload_g),
    key_row(P("q"), kUint, get_dh_dsa_payload_q),
    key_row(P("n"), kUint, get_rsa_payload_n),
    key_row(P("e"), kUint, get_rsa_payload_e),
    key_row(P("d"), kUint, get_rsa_payload_d),
    key_row(P("rsa-factor1"), kUint, get_rsa_payload_factor_k<0>),
    key_row(P("rsa-factor2"), kUint, get_rsa_payload_factor_k<1>),
    key_row(P("rsa-factor3"), kUint, get_rsa_payload_factor_k<2>),
    key_row(P("rsa-factor4"), kUint, get_rsa_payload_factor_k<3>),
    key_row(P("rsa-factor5"), kUint, get_rsa_payload_factor_k<4>),
    key_row(P("rsa-factor6"), kUint, get_rsa_payload_factor_k<5>),
    key_row(P("rsa-factor7"), kUint, get_rsa_payload_factor_k<6>),
    key_row(P("rsa-factor8"), kUint, get_rsa_payload_factor_k<7>),
    key_row(P("rsa-factor9"), kUint, get_rsa_payload_factor_k<8>),
    key_row(P("rsa-factor10"), kUint, get_rsa_payload_factor_k<9>),
    key_row(P("rsa-exponent1"), kUint, get_rsa_payload_exponent_k<0>),
    key_row(P("rsa-exponent2"), kUint, get_rsa_payload_exponent_k<1>),
    key_row(P("rsa-exponent3"), kUint, get_rsa_payload_exponent_k<2>),
    key_row(P("rsa-exponent4"), kUint, get_rsa_payload_exponent_k<3>),
    key_row(P("rsa-exponent5"), kUint, get_rsa_payload_exponent_k<4>),
    key_row(P("rsa-exponent6"), kUint, get_rsa_payload_exponent_k<5>),
    key_row(P("rsa-exponent7"), kUint, get_rsa_payload_exponent_k<6>),
    key_row(P("rsa-exponent8"), kUint, get_rsa_payload_exponent_k<7>),
    key_row(P("rsa-exponent9"), kUint, get_rsa_payload_exponent_k<8>),
    key_row(P("rsa-exponent10"), kUint, get_rsa_payload_exponent_k<9>),
    key_row(P("rsa-coefficient1"), kUint, get_rsa_payload_coefficient_k<0>),
    key_row(P("rsa-coefficient2"), kUint, get_rsa_payload_coefficient_k<1>),
    key_row(P("rsa-coefficient3"), kUint, get_rsa_payload_coefficient_k<2>),
    key_row(P("rsa-coefficient4"), kUint, get_rsa_payload_coefficient_k<3>),
    key_row(P("rsa-coefficient5"), kUint, get_rsa_payload_coefficient_k<4>),
    key_row(P("rsa-coefficient6"), kUint, get_rsa_payload_coefficient_k<5>),
    key_row(P("rsa-coefficient7"), kUint, get_rsa_payload_coefficient_k<6>),
    key_row(P("rsa-coefficient8"), kUint, get_rsa_payload_coefficient_k<7>),
    key_row(P("rsa-coefficient9"), kUint, get_rsa_payload_coefficient_k<8>),
    key_row(P("decoded-from-explicit"), kInt, get_ec_decoded_from_explicit_params),
};
const size_t kEvpPkeyTranslationCount = sizeof kEvpPkeyTranslations / sizeof kEvpPkeyTranslations[0];

// The macro lists enter the table twice, so a row added to EC_DERIVE_ROWS or DH_GEN_ROWS raises
// this number by two and a row written out in the table by one. The lists account for 2 * 10 + 2 *
// 4 = 28 rows, and the other 58 are written out.
static_assert(sizeof kEvpPkeyCtxTranslations / sizeof kEvpPkeyCtxTranslations[0] == 86,
              "the context table holds 86 rows");
// The sum is 11 single names from "group" to "d", 10 factors, 10 exponents, 9 coefficients and
// "decoded-from-explicit".
static_assert(sizeof kEvpPkeyTranslations / sizeof kEvpPkeyTranslations[0] == 41, "the key table holds 41 rows");

#undef P
#undef EC_DERIVE_ROWS
#undef DH_GEN_ROWS

}  // namespace krvn::xlate
