// The text form of EC keys and groups against fixtures: a certtool key with
// and without its scalar, explicit prime and characteristic-two groups, the
// indentation caps, and the refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "include/internal/ec.h"
#include "keyio_support.h"
#include "include/korvane/bio.h"
#include "include/korvane/ec.h"
#include "include/korvane/err.h"

using namespace ectest;
using keyio::Key;

namespace {

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

std::string fixture(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/ec_keyio/print/" + name);
  EXPECT_TRUE(in) << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

template <class F>
std::string printed(F print) {
  Bio bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(print(bio.get()), 1);
  char *data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

// The certtool P-256 key, whole or reduced to its public point.
Key certtool_p256(bool with_scalar) {
  const auto c = keyio::vectors("certtool_pkcs8.txt").front();
  Key k(EC_KEY_new_by_curve_name(415));
  Ctx ctx(BN_CTX_new());
  Point pub(EC_POINT_new(EC_KEY_get0_ec_group(k.get())));
  EXPECT_EQ(EC_POINT_set_affine_coordinates(EC_KEY_get0_ec_group(k.get()), pub.get(),
                                            hex(c["X"]).get(), hex(c["Y"]).get(), ctx.get()),
            1);
  EXPECT_EQ(EC_KEY_set_public_point(k.get(), pub.get()), 1);
  if (with_scalar) {
    EXPECT_EQ(EC_KEY_set_private_scalar(k.get(), hex(c["Priv"]).get()), 1);
  }
  return k;
}

TEST(EcPrint, KeysAndGroupsMatchTheirFixtures) {
  Key priv = certtool_p256(true), pub = certtool_p256(false);
  Key params(EC_KEY_new_by_curve_name(415));
  EC_KEY_set_asn1_flag(params.get(), 0);
  Group k163(EC_GROUP_new_by_curve_name(krvn_ec_curve_name2nid("sect163k1")));
  EC_GROUP_set_asn1_flag(k163.get(), 0);
  EC_GROUP_set_point_conversion_form(k163.get(), POINT_CONVERSION_COMPRESSED);

  EXPECT_EQ(printed([&](BIO *b) { return EC_KEY_print(b, priv.get(), 0); }),
            fixture("p256_private.txt"));
  EXPECT_EQ(printed([&](BIO *b) { return EC_KEY_print(b, pub.get(), 4); }),
            fixture("p256_public_indent4.txt"));
  EXPECT_EQ(printed([&](BIO *b) { return ECParameters_print(b, params.get()); }),
            fixture("p256_explicit_parameters.txt"));
  EXPECT_EQ(printed([&](BIO *b) { return ECPKParameters_print(b, k163.get(), 2); }),
            fixture("sect163k1_explicit_compressed.txt"));
}

// The spaces before a label and before the first line under it.
std::pair<size_t, size_t> indents(const std::string &text, const std::string &label) {
  const size_t at = text.find(label);
  EXPECT_NE(at, std::string::npos) << label;
  if (at == std::string::npos) return {0, 0};
  const size_t line = text.rfind('\n', at) + 1;  // 0 on the first line
  const size_t next = text.find('\n', at) + 1;
  return {at - line, text.find_first_not_of(' ', next) - next};
}

// Labels stop at 128 spaces. A number's bytes stop there too, while the
// generator's and the seed's stay 4 spaces past their label.
TEST(EcPrint, IndentationCaps) {
  Group p256(EC_GROUP_new_by_curve_name(415));
  EC_GROUP_set_asn1_flag(p256.get(), 0);
  const struct {
    int off;
    size_t label, number_bytes, labelled_bytes;
  } cases[] = {{0, 0, 4, 4}, {124, 124, 128, 128}, {125, 125, 128, 129}, {128, 128, 128, 132}, {200, 128, 128, 132}};
  for (const auto &c : cases) {
    const std::string text = printed([&](BIO *b) { return ECPKParameters_print(b, p256.get(), c.off); });
    using Pair = std::pair<size_t, size_t>;
    EXPECT_EQ(indents(text, "Prime:"), Pair(c.label, c.number_bytes)) << c.off;
    EXPECT_EQ(indents(text, "Generator (uncompressed):"), Pair(c.label, c.labelled_bytes)) << c.off;
    EXPECT_EQ(indents(text, "Seed:"), Pair(c.label, c.labelled_bytes)) << c.off;
  }
}

TEST(EcPrint, PrivateKindWithoutScalarPrintsNoScalar) {
  Key pub = certtool_p256(false);
  const std::string text = printed([&](BIO *b) { return do_EC_KEY_print(b, pub.get(), 0, 0); });
  EXPECT_EQ(text.rfind("Private-Key: (256 bit)\npub:\n", 0), 0u) << text;
  EXPECT_EQ(text.find("priv:"), std::string::npos);
  // The parameters kind shows neither half of the key.
  Key priv = certtool_p256(true);
  EXPECT_EQ(printed([&](BIO *b) { return ECParameters_print(b, priv.get()); }),
            "    ECDSA-Parameters: (256 bit)\n    ASN1 OID: prime256v1\n    NIST CURVE: P-256\n");
}

TEST(EcPrint, Refusals) {
  Key key = certtool_p256(true);
  Key empty(EC_KEY_new());
  Bio bio(BIO_new(BIO_s_mem()));
  EXPECT_EQ(EC_KEY_print(bio.get(), empty.get(), 0), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  EXPECT_EQ(ECPKParameters_print(bio.get(), nullptr, 0), 0);
  EXPECT_EQ(last_reason(), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
  // A stream that takes nothing fails the print, named after the key printer.
  const char ro[] = "x";
  Bio read_only(BIO_new_mem_buf(ro, 1));
  EXPECT_EQ(EC_KEY_print(read_only.get(), key.get(), 0), 0);
  const char *func = nullptr;
  const uint32_t e = ERR_peek_last_error_func(&func);
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_EC);
  EXPECT_EQ(ERR_GET_REASON(e), ERR_GET_REASON(ERR_R_EC_LIB));
  EXPECT_STREQ(func, "do_EC_KEY_print");
  ERR_clear_error();
}

}  // namespace
