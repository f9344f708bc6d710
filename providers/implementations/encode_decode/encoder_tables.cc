// The key encoders of the default and base providers, in the order their
// queries hand them out; the two tables differ only in the provider
// property. A row carries its key type's bare name: the key manager of
// that name brings the aliases.
#include "providers/implementations/encode_decode/encoders.h"

// The property definition of a row: the provider, its FIPS standing and
// what the row writes.
#define KRVN_ENC_PROPS(prov, fips, output) "provider=" prov ",fips=" fips "," output
#define KRVN_ENC_ROW(name, prov, fips, output, fns) {name, KRVN_ENC_PROPS(prov, fips, output), fns, nullptr}

#define KRVN_ENC_TEXT(name, prov, fips, key) \
  KRVN_ENC_ROW(name, prov, fips, "output=text", krvn_##key##_to_text_encoder_functions)

// One structure, as DER and then as PEM.
#define KRVN_ENC_DER_PEM(name, prov, fips, structure, key, part)                                                 \
  KRVN_ENC_ROW(name, prov, fips, "output=der,structure=" structure, krvn_##key##_to_##part##_der_encoder_functions), \
      KRVN_ENC_ROW(name, prov, fips, "output=pem,structure=" structure, krvn_##key##_to_##part##_pem_encoder_functions)

// A key type's PKCS #8 forms and its public-key info.
#define KRVN_ENC_PKCS8_SPKI(name, prov, fips, key)                                          \
  KRVN_ENC_DER_PEM(name, prov, fips, "EncryptedPrivateKeyInfo", key, EncryptedPrivateKeyInfo), \
      KRVN_ENC_DER_PEM(name, prov, fips, "PrivateKeyInfo", key, PrivateKeyInfo),              \
      KRVN_ENC_DER_PEM(name, prov, fips, "SubjectPublicKeyInfo", key, SubjectPublicKeyInfo)

// The text rows; the type-specific rows with the blob, MSBLOB and PVK rows
// among them; PKCS #8 and public-key info per key type; the type-specific
// forms under their other structure names.
#define KRVN_ENCODER_ROWS(prov)                                                                                   \
  KRVN_ENC_TEXT("RSA", prov, "yes", rsa), KRVN_ENC_TEXT("RSA-PSS", prov, "yes", rsapss),                        \
      KRVN_ENC_TEXT("DH", prov, "yes", dh), KRVN_ENC_TEXT("DHX", prov, "yes", dhx),                             \
      KRVN_ENC_TEXT("DSA", prov, "yes", dsa), KRVN_ENC_TEXT("EC", prov, "yes", ec),                             \
      KRVN_ENC_TEXT("SM2", prov, "no", sm2), KRVN_ENC_TEXT("ED25519", prov, "yes", ed25519),                    \
      KRVN_ENC_TEXT("ED448", prov, "yes", ed448), KRVN_ENC_TEXT("X25519", prov, "yes", x25519),                 \
      KRVN_ENC_TEXT("X448", prov, "yes", x448),                                                                 \
      KRVN_ENC_DER_PEM("RSA", prov, "yes", "type-specific", rsa, type_specific_keypair),                        \
      KRVN_ENC_DER_PEM("DH", prov, "yes", "type-specific", dh, type_specific_params),                           \
      KRVN_ENC_DER_PEM("DHX", prov, "yes", "type-specific", dhx, type_specific_params),                         \
      KRVN_ENC_DER_PEM("DSA", prov, "yes", "type-specific", dsa, type_specific),                                \
      KRVN_ENC_DER_PEM("EC", prov, "yes", "type-specific", ec, type_specific_no_pub),                           \
      KRVN_ENC_ROW("EC", prov, "yes", "output=blob", krvn_ec_to_blob_encoder_functions),                        \
      KRVN_ENC_DER_PEM("SM2", prov, "no", "type-specific", sm2, type_specific_no_pub),                          \
      KRVN_ENC_ROW("SM2", prov, "no", "output=blob", krvn_sm2_to_blob_encoder_functions),                       \
      KRVN_ENC_ROW("RSA", prov, "yes", "output=msblob", krvn_rsa_to_msblob_encoder_functions),                  \
      KRVN_ENC_ROW("RSA", prov, "yes", "output=pvk", krvn_rsa_to_pvk_encoder_functions),                        \
      KRVN_ENC_ROW("DSA", prov, "yes", "output=msblob", krvn_dsa_to_msblob_encoder_functions),                  \
      KRVN_ENC_ROW("DSA", prov, "yes", "output=pvk", krvn_dsa_to_pvk_encoder_functions),                        \
      KRVN_ENC_PKCS8_SPKI("RSA", prov, "yes", rsa), KRVN_ENC_PKCS8_SPKI("RSA-PSS", prov, "yes", rsapss),        \
      KRVN_ENC_PKCS8_SPKI("DH", prov, "yes", dh), KRVN_ENC_PKCS8_SPKI("DHX", prov, "yes", dhx),                 \
      KRVN_ENC_PKCS8_SPKI("DSA", prov, "yes", dsa), KRVN_ENC_PKCS8_SPKI("EC", prov, "yes", ec),                 \
      KRVN_ENC_PKCS8_SPKI("X25519", prov, "yes", x25519), KRVN_ENC_PKCS8_SPKI("X448", prov, "yes", x448),       \
      KRVN_ENC_PKCS8_SPKI("ED25519", prov, "yes", ed25519), KRVN_ENC_PKCS8_SPKI("ED448", prov, "yes", ed448),   \
      KRVN_ENC_PKCS8_SPKI("SM2", prov, "no", sm2),                                                              \
      KRVN_ENC_DER_PEM("RSA", prov, "yes", "rsa", rsa, RSA), KRVN_ENC_DER_PEM("DH", prov, "yes", "dh", dh, DH),  \
      KRVN_ENC_DER_PEM("DHX", prov, "yes", "dhx", dhx, DHX), KRVN_ENC_DER_PEM("DSA", prov, "yes", "dsa", dsa, DSA), \
      KRVN_ENC_DER_PEM("EC", prov, "yes", "ec", ec, EC),                                                        \
      KRVN_ENC_DER_PEM("RSA", prov, "yes", "pkcs1", rsa, PKCS1),                                                \
      KRVN_ENC_DER_PEM("RSA-PSS", prov, "yes", "pkcs1", rsapss, PKCS1),                                         \
      KRVN_ENC_DER_PEM("DH", prov, "yes", "pkcs3", dh, PKCS3),                                                  \
      KRVN_ENC_DER_PEM("DHX", prov, "yes", "X9.42", dhx, X9_42),                                                \
      KRVN_ENC_DER_PEM("EC", prov, "yes", "X9.62", ec, X9_62)

extern "C" {

const KRVN_ALGORITHM krvn_default_encoder_algs[] = {
    KRVN_ENCODER_ROWS("default"),
    {nullptr, nullptr, nullptr, nullptr},
};

const KRVN_ALGORITHM krvn_base_encoder_algs[] = {
    KRVN_ENCODER_ROWS("base"),
    {nullptr, nullptr, nullptr, nullptr},
};

}  // extern "C"

#undef KRVN_ENCODER_ROWS
#undef KRVN_ENC_PKCS8_SPKI
#undef KRVN_ENC_DER_PEM
#undef KRVN_ENC_TEXT
#undef KRVN_ENC_ROW
#undef KRVN_ENC_PROPS
