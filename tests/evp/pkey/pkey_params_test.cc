// Changing provider keys by parameter, raw key bytes, MAC key bytes and
// printing keys as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/internal/asn1_method.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/bn.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/evperr.h"
#include "include/korvane/params.h"
#include "mock_keymgmt_support.h"

namespace {

int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

// The free function of the Poly1305 method registered below; without it the octet string would
// outlive its key.
void free_octets(EVP_PKEY *pk) { ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING *>(pk->pkey)); }
// Prints the indent it was handed, so a test can see what reached the method. BIO_printf gives a
// length or a negative value, which becomes 1 or 0.
int print_hmac(BIO *out, const EVP_PKEY *pk, int indent, ASN1_PCTX *) {
  return BIO_printf(out, "hmac %d at %d\n", mock::legacy_hmac_value(pk->pkey), indent) > 0;
}

class PkeyParams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mock::load();
    // The method table outlives the suite, and gtest can run the suite setup again in one process,
    // as when tests are repeated. The flag keeps the method from being added twice; it is set
    // before the checks, so a failed attempt is not retried.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Poly1305 keys as the MAC modules hold them: an octet string.
    EVP_PKEY_ASN1_METHOD *poly = EVP_PKEY_asn1_new(EVP_PKEY_POLY1305, 0, "POLY1305", "test Poly1305 method");
    ASSERT_NE(poly, nullptr);
    poly->pkey_free = free_octets;
    // The add0 form hands the method over to the table, so it is not freed here.
    ASSERT_EQ(EVP_PKEY_asn1_add0(poly), 1);
  }
  void SetUp() override { ERR_clear_error(); }
  void TearDown() override {
    for (EVP_PKEY *pk : keys_) EVP_PKEY_free(pk);
    ERR_clear_error();
  }
  EVP_PKEY *keep(EVP_PKEY *pk) {
    EXPECT_NE(pk, nullptr);
    keys_.push_back(pk);
    return pk;
  }
  EVP_PKEY *key(const char *type, const char *provider, int value) {
    return keep(mock::make_key(type, provider, value));
  }
  EVP_PKEY *legacy_hmac(int value) {
    EVP_PKEY *pk = keep(EVP_PKEY_new());
    EXPECT_EQ(EVP_PKEY_assign(pk, EVP_PKEY_HMAC, mock::new_legacy_hmac(value)), 1);
    return pk;
  }
  // Keys made by the helpers, freed in TearDown.
  std::vector<EVP_PKEY *> keys_;
};

TEST_F(PkeyParams, SettingParametersMovesTheExportCache) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 1);
  EVP_KEYMGMT *b = mock::fetch("MOCK-KEY", "mockprov-b");
  // Leaves a copy of value 1 in the export cache. The pointer must not be used after the change
  // below, because the next export throws that copy away.
  void *before = evp_keymgmt_util_export_to_provider(pk, b, KRVN_KEYMGMT_SELECT_ALL);
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(EVP_PKEY_set_int_param(pk, "value", 5), 1);
  EXPECT_EQ(mock::value_of(pk->keydata), 5);
  // A stale cache would still answer 1. The count of 1 afterwards shows that the old element was
  // replaced and not kept beside the new one.
  void *after = evp_keymgmt_util_export_to_provider(pk, b, KRVN_KEYMGMT_SELECT_ALL);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(mock::value_of(after), 5);
  EXPECT_EQ(sk_KRVN_PKEY_EXPORT_num(pk->operation_cache), 1);
  EVP_KEYMGMT_free(b);

  // The same parameter set through another integer width.
  ASSERT_EQ(EVP_PKEY_set_size_t_param(pk, "value", 9), 1);
  EXPECT_EQ(mock::value_of(pk->keydata), 9);
  EXPECT_NE(EVP_PKEY_gettable_params(pk), nullptr);
  EXPECT_NE(EVP_PKEY_settable_params(pk), nullptr);
  EXPECT_EQ(EVP_PKEY_set_int_param(pk, nullptr, 5), 0);
}

TEST_F(PkeyParams, LegacyKeysAreNotChangedByParameters) {
  EVP_PKEY *pk = legacy_hmac(1);
  KRVN_PARAM none[] = {KRVN_PARAM_construct_end()};
  // The cast gives both list elements one type, without which the list could not be deduced. A
  // legacy key and a null key are refused with the same error.
  for (EVP_PKEY *k : {pk, static_cast<EVP_PKEY *>(nullptr)}) {
    ERR_clear_error();
    EXPECT_EQ(EVP_PKEY_set_params(k, none), 0);
    EXPECT_STREQ(ERR_reason_error_string(ERR_peek_last_error()), "invalid key");
  }
  EXPECT_EQ(EVP_PKEY_gettable_params(pk), nullptr);
  EXPECT_EQ(EVP_PKEY_settable_params(nullptr), nullptr);
}

TEST_F(PkeyParams, BigNumberParameters) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 1);
  BIGNUM *n = BN_new();
  ASSERT_NE(n, nullptr);
  // The largest number accepted has 16384 bits, that is 2048 bytes; one more bit is refused.
  const struct {
    int bits;
    int result;
  } cases[] = {{4096, 1}, {16384, 1}, {16385, 0}};
  for (const auto &c : cases) {
    BN_zero(n);
    // Bit numbers start at 0, so setting bit 4095 alone makes a number 4096 bits long.
    ASSERT_EQ(BN_set_bit(n, c.bits - 1), 1);
    EXPECT_EQ(EVP_PKEY_set_bn_param(pk, "n", n), c.result) << c.bits;
    if (c.result == 1) {
      // The mock key stores the bit length of "n" as its value, which shows that the whole number
      // arrived.
      EXPECT_EQ(mock::value_of(pk->keydata), c.bits);
    }
  }
  EXPECT_EQ(EVP_PKEY_set_bn_param(pk, nullptr, n), 0);
  EXPECT_EQ(EVP_PKEY_set_bn_param(pk, "n", nullptr), 0);
  EXPECT_EQ(EVP_PKEY_set_bn_param(keep(EVP_PKEY_new()), "n", n), 0);
  BN_free(n);
}

TEST_F(PkeyParams, RawKeyBytes) {
  EVP_PKEY *pk = key("MOCK-KEY", "mockprov-a", 0x5a);
  size_t len = 0;
  // A null buffer asks for the length alone: 32 bytes for the public key, 57 for the private one.
  ASSERT_EQ(EVP_PKEY_get_raw_public_key(pk, nullptr, &len), 1);
  EXPECT_EQ(len, 32u);
  ASSERT_EQ(EVP_PKEY_get_raw_private_key(pk, nullptr, &len), 1);
  EXPECT_EQ(len, 57u);
  std::vector<unsigned char> pub(32, 0);
  // The length goes in as the room available and comes back as the length used.
  len = pub.size();
  ASSERT_EQ(EVP_PKEY_get_raw_public_key(pk, pub.data(), &len), 1);
  // The mock fills the bytes with its value, here 0x5a.
  EXPECT_EQ(pub, std::vector<unsigned char>(32, 0x5a));
  // Too little room: nothing written, the length needed reported.
  std::vector<unsigned char> small(56, 0xee);
  // One byte short of the 57 needed. The 0xee filling would show even a partial write.
  len = small.size();
  EXPECT_EQ(EVP_PKEY_get_raw_private_key(pk, small.data(), &len), 0);
  EXPECT_EQ(len, 57u);
  EXPECT_EQ(small, std::vector<unsigned char>(56, 0xee));

  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_get_raw_public_key(legacy_hmac(1), nullptr, &len), 0);
  EXPECT_EQ(last_reason(), EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE);
}

TEST_F(PkeyParams, MacKeyBytes) {
  static const unsigned char bytes[] = "poly1305 key of thirty-two bytes";
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  // The text is 32 characters long, so its terminator is left out of the key.
  ASSERT_EQ(ASN1_OCTET_STRING_set(os, bytes, 32), 1);
  EVP_PKEY *poly = keep(EVP_PKEY_new());
  // The octet string now belongs to the key, which releases it through free_octets.
  ASSERT_EQ(EVP_PKEY_assign(poly, EVP_PKEY_POLY1305, os), 1);
  size_t len = 0;
  const unsigned char *got = EVP_PKEY_get0_poly1305(poly, &len);
  ASSERT_NE(got, nullptr);
  // The getter returns a pointer into the key with a separate length, so the bytes are compared by
  // count and not as a terminated string.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(got), len), std::string(reinterpret_cast<const char *>(bytes), 32));
  const struct {
    const unsigned char *(*get)(const EVP_PKEY *, size_t *);
    const char *text;
  } wrong[] = {{EVP_PKEY_get0_hmac, "expecting an hmac key"}, {EVP_PKEY_get0_siphash, "expecting a siphash key"}};
  for (const auto &w : wrong) {
    ERR_clear_error();
    EXPECT_EQ(w.get(poly, &len), nullptr);
    EXPECT_STREQ(ERR_reason_error_string(ERR_peek_last_error()), w.text);
  }
  ERR_clear_error();
  // A provider key holds no legacy octet string and gets the same refusal as a key of the wrong
  // type.
  EXPECT_EQ(EVP_PKEY_get0_poly1305(key("MOCK-KEY", "mockprov-a", 1), &len), nullptr);
  EXPECT_STREQ(ERR_reason_error_string(ERR_peek_last_error()), "expecting a poly1305 key");
}

// Runs one of the print functions into a memory BIO and returns the text.
std::string printed(int (*print)(BIO *, const EVP_PKEY *, int, ASN1_PCTX *), const EVP_PKEY *pk, int indent) {
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(print(mem, pk, indent, nullptr), 1);
  char *data = nullptr;
  const long n = BIO_get_mem_data(mem, &data);
  // The data pointer belongs to the BIO, so the text is copied before BIO_free. A length of 0 or
  // less gives an empty string.
  std::string text(data, n > 0 ? static_cast<size_t>(n) : 0);
  BIO_free(mem);
  return text;
}

TEST_F(PkeyParams, Printing) {
  // A key type whose method has no printer.
  EVP_PKEY *poly = keep(EVP_PKEY_new());
  // A type is enough here; the fallback message prints its name and needs no key inside.
  ASSERT_EQ(EVP_PKEY_set_type(poly, EVP_PKEY_POLY1305), 1);
  for (auto *print : {EVP_PKEY_print_public, EVP_PKEY_print_private, EVP_PKEY_print_params})
    EXPECT_EQ(printed(print, poly, 0), "Public Key algorithm \"poly1305\" unsupported\n");
  EXPECT_EQ(printed(EVP_PKEY_print_public, poly, 4), "    Public Key algorithm \"poly1305\" unsupported\n");
  EXPECT_EQ(printed(EVP_PKEY_print_public, key("MOCK-KEY", "mockprov-a", 1), 0),
            "Public Key algorithm \"MOCK-KEY\" unsupported\n");

  // The key method's printer, with the indent left to the stream.
  auto *hmac = const_cast<EVP_PKEY_ASN1_METHOD *>(EVP_PKEY_asn1_find(nullptr, EVP_PKEY_HMAC));
  ASSERT_NE(hmac, nullptr);
  // The method sits in the shared table, so this changes printing for HMAC keys everywhere until
  // the field is cleared at the end of the test.
  hmac->pub_print = print_hmac;
  // The two spaces come from the stream, while the printer itself was handed an indent of 0;
  // passing 2 to both would indent twice.
  EXPECT_EQ(printed(EVP_PKEY_print_public, legacy_hmac(3), 2), "  hmac 3 at 0\n");
  hmac->pub_print = nullptr;
}

}  // namespace
