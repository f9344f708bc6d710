// EC and SM2 keys through the public key API over the default provider's
// managers: the key pairs and public keys of the validation vectors, the
// RFC 6979 key pairs, keys written by an independent tool, the RFC 9180
// key pairs derived from input keying material, and keys that cross
// library contexts or come from the legacy key object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/korvane/err.h"
#include "include/korvane/lib_ctx.h"
#include "include/korvane/provider.h"
#include "tests/providers/keymgmt/ec/ec_kmgmt_support.h"
#include "tests/support/default_context.h"

namespace {

using namespace ectest_km;

// Checks EC and SM2 keys mostly through EVP calls, reaching into the dispatch table just for load
// and validate. Vector records become parameter lists that fromdata() imports, and the result is
// judged by checks_pass() and by reading the point and the scalar back. Other tests generate a key
// and carry it through an export and an import, into another library context, another key type or
// out of a legacy object. Scalars are compared as hex with leading zeros stripped, because their
// sources write them in different widths.
constexpr int kSelectAll = KRVN_KEYMGMT_SELECT_ALL;
// For a point without its scalar: asking for the private part as well would not fit the parameters
// supplied.
constexpr int kSelectPublic = KRVN_KEYMGMT_SELECT_PUBLIC_KEY | KRVN_KEYMGMT_SELECT_ALL_PARAMETERS;

std::string vectors(const char *file) { return std::string(QUORIX_VECTORS_DIR) + "/" + file; }

Pkey fromdata(KRVN_LIB_CTX *libctx, const char *type, int selection, KRVN_PARAM *params) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(libctx, type, nullptr));
  EVP_PKEY *pkey = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 || EVP_PKEY_fromdata(ctx.get(), &pkey, selection, params) != 1)
    return Pkey();
  return Pkey(pkey);
}

// What the key's checks answer: 1 when the public check, and for a key
// pair the full and pairwise checks, all pass.
int checks_pass(EVP_PKEY *pkey, bool pair) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pkey, nullptr));
  if (!ctx || EVP_PKEY_public_check(ctx.get()) != 1 || EVP_PKEY_param_check(ctx.get()) != 1) return 0;
  // The conditional applies to the whole "or": a public key gets 1 at once, a pair only when both
  // further checks return exactly 1.
  return !pair || (EVP_PKEY_check(ctx.get()) == 1 && EVP_PKEY_pairwise_check(ctx.get()) == 1) ? 1 : 0;
}

Bytes encoded_pub(const EVP_PKEY *pkey) {
  Bytes buf(200);
  size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(pkey, "encoded-pub-key", buf.data(), buf.size(), &len) != 1) return {};
  buf.resize(len);
  return buf;
}

std::string hex_of(const BIGNUM *n) {
  char *h = BN_bn2hex(n);
  std::string s(h != nullptr ? h : "");
  // BN_bn2hex allocates the string, so it is copied into s before being released; a null result
  // gives an empty string.
  CRYPTO_free(h, __FILE__, __LINE__);
  return s;
}

std::string priv_hex(const EVP_PKEY *pkey) {
  BIGNUM *priv = nullptr;
  if (EVP_PKEY_get_bn_param(pkey, "priv", &priv) != 1) return "";
  // The getter allocated priv for the caller; owned frees it after hex_of has read it.
  Bn owned(priv);
  return hex_of(priv);
}

// Keeps at least one digit, so "000" becomes "0" and "00C9" becomes "C9". Letter case is
// untouched, so a vector has to use the upper-case digits that BN_bn2hex writes.
std::string strip_zeros(std::string h) {
  while (h.size() > 1 && h[0] == '0') h.erase(0, 1);
  return h;
}

// Turns a NIST name into the library's short name, for example "P-256" into "prime256v1"; a name
// that is already a short name comes back as it is.
const char *group_name(const std::string &curve) { return OBJ_nid2sn(nid_of(curve)); }

// A valid key is taken and passes its checks, and gives its values back;
// an invalid one is refused at the import or fails a check.
void expect_case(const std::string &curve, const Bytes &pub, const std::string &priv, bool valid) {
  Params params = key_params(group_name(curve), pub, priv);
  ASSERT_TRUE(params);
  // An empty scalar means a public key: it is imported with the public selection and skips the
  // pair checks.
  const bool pair = !priv.empty();
  Pkey pkey = fromdata(nullptr, "EC", pair ? kSelectAll : kSelectPublic, params.get());
  if (!valid) {
    // Either stage may do the refusing, since an import need not run every check. The test for an
    // empty pkey comes first so that checks_pass never gets null.
    EXPECT_TRUE(!pkey || checks_pass(pkey.get(), pair) == 0);
    ERR_clear_error();
    return;
  }
  ASSERT_TRUE(pkey);
  EXPECT_EQ(checks_pass(pkey.get(), pair), 1);
  // "encoded-pub-key" comes back uncompressed, so only a vector that starts with 04 can be
  // compared byte for byte.
  if (pub[0] == 0x04) {
    EXPECT_EQ(encoded_pub(pkey.get()), pub);
  }
  if (pair) {
    EXPECT_EQ(strip_zeros(priv_hex(pkey.get())), strip_zeros(priv));
  }
}

TEST(EcKeymgmtKeys, ValidationVectors) {
  for (const auto &c : qtest::read_kat(vectors("ec_keymgmt/key_validation.txt"))) {
    SCOPED_TRACE(c.where());
    expect_case(c["Curve"], qtest::unhex(c["Pub"]), c.get("Priv").value_or(""), c["Result"] == "valid");
  }
}

TEST(EcKeymgmtKeys, Rfc6979KeyPairs) {
  for (const auto &c : qtest::read_kat(vectors("ec/rfc6979_keys.txt"))) {
    SCOPED_TRACE(c.where());
    // Rounds Ux up to whole bytes: 131 digits give (131 + 1) / 2 * 2 = 132. Both coordinates are
    // padded to this width, as an uncompressed point needs halves of equal length, so Uy must not
    // be longer than it.
    const size_t width = (c["Ux"].size() + 1) / 2 * 2;
    auto pad = [width](const std::string &h) { return std::string(width - h.size(), '0') + h; };
    expect_case(c["Name"], qtest::unhex("04" + pad(c["Ux"]) + pad(c["Uy"])), c["x"], true);
  }
}

// Keys an independent tool wrote, decoded here and handed to the manager
// as a decoder does.
TEST(EcKeymgmtKeys, CerttoolKeysPassTheFullValidation) {
  auto load = op<KRVN_FUNC_keymgmt_load_fn>(false, KRVN_FUNC_KEYMGMT_LOAD);
  auto validate = op<KRVN_FUNC_keymgmt_validate_fn>(false, KRVN_FUNC_KEYMGMT_VALIDATE);
  for (const auto &c : qtest::read_kat(vectors("ec_key/certtool_keys.txt"))) {
    SCOPED_TRACE(c.where());
    const Bytes der = qtest::unhex(c["Der"]);
    // d2i_ECPrivateKey moves this pointer past what it read, so it works on a copy and der keeps
    // its start.
    const unsigned char *in = der.data();
    EC_KEY *decoded = d2i_ECPrivateKey(nullptr, &in, static_cast<long>(der.size()));
    ASSERT_NE(decoded, nullptr);
    // load is given the address of the pointer, and on success it takes the key and nulls decoded.
    // From then on key is the sole owner.
    Key key(static_cast<EC_KEY *>(load(&decoded, sizeof decoded)));
    ASSERT_TRUE(key);
    EXPECT_EQ(decoded, nullptr);
    // 0x87 selects the private key, public key, domain parameters and other parameters together;
    // the key must pass under both check types.
    EXPECT_EQ(validate(key.get(), 0x87, 0), 1);
    EXPECT_EQ(validate(key.get(), 0x87, 1), 1);
  }
}

TEST(EcKeymgmtKeys, DhkemInputKeyingMaterialGivesThePublishedPairs) {
  for (const auto &c : qtest::read_kat(vectors("ec_key/dhkem_keypairs.txt"))) {
    SCOPED_TRACE(c.where());
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    ASSERT_TRUE(ctx);
    ASSERT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
    Bytes ikm = qtest::unhex(c["ikm"]);
    std::string curve = c["Curve"];
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group", curve.data(), 0),
                           KRVN_PARAM_construct_octet_string("dhkem-ikm", ikm.data(), ikm.size()),
                           KRVN_PARAM_construct_end()};
    ASSERT_EQ(EVP_PKEY_CTX_set_params(ctx.get(), params), 1);
    EVP_PKEY *out = nullptr;
    ASSERT_EQ(EVP_PKEY_generate(ctx.get(), &out), 1);
    Pkey pkey(out);
    // The keying material fixes the key pair, which is why a generated key can be compared with
    // published values.
    EXPECT_EQ(strip_zeros(priv_hex(pkey.get())), strip_zeros(c["sk"]));
    EXPECT_EQ(encoded_pub(pkey.get()), qtest::unhex(c["pk"]));
  }
}

// A null group leaves the curve to the manager, which works for SM2; EC has to be given one.
Pkey generate(KRVN_LIB_CTX *libctx, const char *type, const char *group) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(libctx, type, nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return Pkey();
  if (group != nullptr) {
    KRVN_PARAM params[] = {KRVN_PARAM_construct_utf8_string("group", const_cast<char *>(group), 0),
                           KRVN_PARAM_construct_end()};
    if (EVP_PKEY_CTX_set_params(ctx.get(), params) != 1) return Pkey();
  }
  EVP_PKEY *out = nullptr;
  return EVP_PKEY_generate(ctx.get(), &out) == 1 ? Pkey(out) : Pkey();
}

TEST(EcKeymgmtKeys, Sm2KeysComeOnTheirCurveAndStayApartFromEcKeys) {
  Pkey sm2 = generate(nullptr, "SM2", nullptr);
  ASSERT_TRUE(sm2);
  char name[32] = {};
  ASSERT_EQ(EVP_PKEY_get_utf8_string_param(sm2.get(), "group", name, sizeof name, nullptr), 1);
  // 1172 is the NID of the SM2 curve.
  EXPECT_EQ(OBJ_sn2nid(name), 1172);
  ASSERT_EQ(EVP_PKEY_get_utf8_string_param(sm2.get(), "default-digest", name, sizeof name, nullptr), 1);
  EXPECT_STREQ(name, "SM3");
  EXPECT_EQ(checks_pass(sm2.get(), true), 1);
  // Its values do not make an EC key, nor do P-256 values an SM2 key.
  KRVN_PARAM *values = nullptr;
  ASSERT_EQ(EVP_PKEY_todata(sm2.get(), kSelectAll, &values), 1);
  Params sm2_values(values);
  // The same values are then accepted as SM2, so this refusal is due to the curve and not to a
  // malformed export.
  EXPECT_FALSE(fromdata(nullptr, "EC", kSelectAll, sm2_values.get()));
  EXPECT_TRUE(fromdata(nullptr, "SM2", kSelectAll, sm2_values.get()));
  Pkey p256 = generate(nullptr, "EC", "P-256");
  ASSERT_TRUE(p256);
  ASSERT_EQ(EVP_PKEY_todata(p256.get(), kSelectAll, &values), 1);
  Params p256_values(values);
  EXPECT_FALSE(fromdata(nullptr, "SM2", kSelectAll, p256_values.get()));
  ERR_clear_error();
}

TEST(EcKeymgmtKeys, KeysCrossLibraryContextsWhole) {
  // Declared ahead of the keys so that both contexts are destroyed after them.
  qtest::DefaultContext a, b;
  ASSERT_NE(a.prov, nullptr);
  ASSERT_NE(b.prov, nullptr);
  for (const char *type : {"EC", "SM2"}) {
    SCOPED_TRACE(type);
    Pkey original = generate(a.ctx, type, std::strcmp(type, "EC") == 0 ? "P-384" : nullptr);
    ASSERT_TRUE(original);
    KRVN_PARAM *values = nullptr;
    ASSERT_EQ(EVP_PKEY_todata(original.get(), kSelectAll, &values), 1);
    Params owned(values);
    Pkey copy = fromdata(b.ctx, type, kSelectAll, owned.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(EVP_PKEY_eq(original.get(), copy.get()), 1);
    Pkey dup(EVP_PKEY_dup(copy.get()));
    ASSERT_TRUE(dup);
    EXPECT_EQ(EVP_PKEY_eq(dup.get(), original.get()), 1);
    // A second key on the same curve must compare unequal, which shows that the comparisons above
    // looked at the key and not just the curve.
    Pkey other = generate(b.ctx, type, std::strcmp(type, "EC") == 0 ? "P-384" : nullptr);
    EXPECT_EQ(EVP_PKEY_eq(original.get(), other.get()), 0);
  }
}

TEST(EcKeymgmtKeys, LegacyKeysReachTheManagerUnchanged) {
  Key legacy(EC_KEY_new_by_curve_name(nid_of("secp521r1")));
  ASSERT_EQ(EC_KEY_generate_key(legacy.get()), 1);
  // A form other than the default, to show that it does not reach "encoded-pub-key": pub_of asks
  // for the uncompressed form and the two must agree below.
  EC_KEY_set_point_conversion_form(legacy.get(), POINT_CONVERSION_COMPRESSED);
  Pkey pkey(EVP_PKEY_new());
  // set1 takes a reference of its own, so legacy and pkey each release theirs.
  ASSERT_EQ(EVP_PKEY_set1_EC_KEY(pkey.get(), legacy.get()), 1);
  KRVN_PARAM *values = nullptr;
  ASSERT_EQ(EVP_PKEY_todata(pkey.get(), kSelectAll, &values), 1);
  Params owned(values);
  Pkey provided = fromdata(nullptr, "EC", kSelectAll, owned.get());
  ASSERT_TRUE(provided);
  EXPECT_EQ(EVP_PKEY_eq(pkey.get(), provided.get()), 1);
  EXPECT_EQ(encoded_pub(provided.get()), pub_of(legacy.get()));
  EXPECT_EQ(strip_zeros(priv_hex(provided.get())), strip_zeros(hex_of(EC_KEY_get0_private_scalar(legacy.get()))));
  EXPECT_EQ(checks_pass(provided.get(), true), 1);
}

}  // namespace
