// The group and point settings of an EC key by name: a provider key
// answers through its parameters, a legacy key from its EC key.
#include <cstring>

#include "include/internal/evp_pkey.h"
#include "include/korvane/ec.h"
#include "include/korvane/evp.h"

namespace {

constexpr int kPrimeField = 406;        // X9.62 prime-field
constexpr int kCharacteristicTwo = 407;  // X9.62 characteristic-two-field

// Every text these answers compare fits; a longer one matches none.
constexpr size_t kTextBytes = 80;

bool provider_held(const EVP_PKEY *pkey) { return pkey->keymgmt != nullptr && pkey->keydata != nullptr; }

// The value of a text parameter looked up in a table; 0 when the key does
// not answer or answers a text outside it.
struct Named {
  const char *text;
  int value;
};
template <size_t N>
int by_text(const EVP_PKEY *pkey, const char *name, const Named (&table)[N]) {
  char text[kTextBytes];
  if (EVP_PKEY_get_utf8_string_param(pkey, name, text, sizeof text, nullptr) == 0) return 0;
  for (const Named &row : table)
    if (std::strcmp(text, row.text) == 0) return row.value;
  return 0;
}

}  // namespace

extern "C" {

int EVP_PKEY_get_group_name(const EVP_PKEY *pkey, char *name, size_t name_sz, size_t *gname_len) {
  return EVP_PKEY_get_utf8_string_param(pkey, "group", name, name_sz, gname_len);
}

int EVP_PKEY_get_ec_point_conv_form(const EVP_PKEY *pkey) {
  if (pkey == nullptr) return 0;
  if (!provider_held(pkey)) {
    const EC_KEY *ec = EVP_PKEY_get0_EC_KEY(pkey);
    return ec != nullptr ? static_cast<int>(EC_KEY_get_point_conversion_form(ec)) : 0;
  }
  static constexpr Named kForms[] = {{"uncompressed", 4}, {"compressed", 2}, {"hybrid", 6}};
  return by_text(pkey, "point-format", kForms);
}

int EVP_PKEY_get_field_type(const EVP_PKEY *pkey) {
  if (pkey == nullptr) return 0;
  if (!provider_held(pkey)) {
    const EC_KEY *ec = EVP_PKEY_get0_EC_KEY(pkey);
    const EC_GROUP *group = ec != nullptr ? EC_KEY_get0_ec_group(ec) : nullptr;
    return group != nullptr ? EC_GROUP_field_type_nid(group) : 0;
  }
  static constexpr Named kFields[] = {{"prime-field", kPrimeField}, {"characteristic-two-field", kCharacteristicTwo}};
  return by_text(pkey, "field-type", kFields);
}

}  // extern "C"
