// The decoder tables of the default and base providers, in the order their
// queries hand them out. The two differ only in the provider they name.
#include "providers/implementations/encode_decode/decoders.h"

// The property definition of a row: the provider, its FIPS standing and
// what the row reads.
#define KRVN_DEC_PROPS(prov, fips, input) "provider=" prov ",fips=" fips "," input
#define KRVN_DEC_PKI "input=der,structure=PrivateKeyInfo"
#define KRVN_DEC_SPKI "input=der,structure=SubjectPublicKeyInfo"
#define KRVN_DEC_TS "input=der,structure=type-specific"

#define KRVN_DEC_ROW(name, prov, fips, input, fns) {name, KRVN_DEC_PROPS(prov, fips, input), fns, nullptr}

// A key type's PrivateKeyInfo, SubjectPublicKeyInfo, type-specific and
// own-structure rows; the last two share one dispatch table.
#define KRVN_DEC_FOUR(name, prov, structure, key)                                              \
  KRVN_DEC_ROW(name, prov, "yes", KRVN_DEC_PKI, krvn_der2key_##key##_pki_functions),           \
      KRVN_DEC_ROW(name, prov, "yes", KRVN_DEC_SPKI, krvn_der2key_##key##_spki_functions),     \
      KRVN_DEC_ROW(name, prov, "yes", KRVN_DEC_TS, krvn_der2key_##key##_ts_functions),         \
      KRVN_DEC_ROW(name, prov, "yes", "input=der,structure=" structure, krvn_der2key_##key##_ts_functions)

#define KRVN_DEC_TWO(name, prov, key)                                                          \
  KRVN_DEC_ROW(name, prov, "yes", KRVN_DEC_PKI, krvn_der2key_##key##_pki_functions),           \
      KRVN_DEC_ROW(name, prov, "yes", KRVN_DEC_SPKI, krvn_der2key_##key##_spki_functions)

// The MSBLOB and PVK rows follow DSA's four and RSA-PSS's two. The three
// "DER" rows at the end unwrap outer forms; no row reads "RSA-PSS PRIVATE
// KEY" or its public form: the type-specific DER carries no PSS
// restriction to restore, so that form is written only.
#define KRVN_DECODER_ROWS(prov)                                                                \
  KRVN_DEC_FOUR("DH", prov, "dh", dh), KRVN_DEC_FOUR("DHX", prov, "dhx", dhx),                 \
      KRVN_DEC_FOUR("DSA", prov, "dsa", dsa),                                                  \
      KRVN_DEC_ROW("DSA", prov, "yes", "input=msblob", krvn_msblob2key_dsa_functions),         \
      KRVN_DEC_ROW("DSA", prov, "yes", "input=pvk", krvn_pvk2key_dsa_functions),               \
      KRVN_DEC_FOUR("EC", prov, "ec", ec),                                                     \
      KRVN_DEC_TWO("ED25519", prov, ed25519), KRVN_DEC_TWO("ED448", prov, ed448),              \
      KRVN_DEC_TWO("X25519", prov, x25519), KRVN_DEC_TWO("X448", prov, x448),                  \
      KRVN_DEC_ROW("SM2", prov, "no", KRVN_DEC_PKI, krvn_der2key_sm2_pki_functions),           \
      KRVN_DEC_ROW("SM2", prov, "no", KRVN_DEC_SPKI, krvn_der2key_sm2_spki_functions),         \
      KRVN_DEC_ROW("SM2", prov, "no", KRVN_DEC_TS, krvn_der2key_sm2_ts_functions),             \
      KRVN_DEC_FOUR("RSA", prov, "rsa", rsa), KRVN_DEC_TWO("RSA-PSS", prov, rsapss),           \
      KRVN_DEC_ROW("RSA", prov, "yes", "input=msblob", krvn_msblob2key_rsa_functions),         \
      KRVN_DEC_ROW("RSA", prov, "yes", "input=pvk", krvn_pvk2key_rsa_functions),               \
      KRVN_DEC_ROW("DER", prov, "yes", KRVN_DEC_SPKI, krvn_spki_to_typed_spki_decoder_functions),  \
      KRVN_DEC_ROW("DER", prov, "yes", "input=pem", krvn_pem_to_der_decoder_functions),        \
      KRVN_DEC_ROW("DER", prov, "yes", "input=der,structure=EncryptedPrivateKeyInfo",          \
                   krvn_epki_to_pki_decoder_functions),                                        \
  {                                                                                            \
    nullptr, nullptr, nullptr, nullptr                                                         \
  }

extern "C" {

const KRVN_ALGORITHM krvn_default_decoder_algs[] = {KRVN_DECODER_ROWS("default")};
const KRVN_ALGORITHM krvn_base_decoder_algs[] = {KRVN_DECODER_ROWS("base")};

}  // extern "C"
