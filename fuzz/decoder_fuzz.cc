// Fuzz target of the key decoders: the input's first two bytes choose the
// decoding context (input type, structure and selection, each of them
// also left open), the rest is handed to KRVN_DECODER_from_data, and a key
// that comes out is printed. Encrypted keys are read under a fixed
// passphrase.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "include/korvane/core_dispatch.h"
#include "include/korvane/decoder.h"
#include "include/korvane/evp.h"

namespace {

const char *const kTypes[] = {nullptr, "DER", "PEM", "MSBLOB", "PVK"};
const char *const kStructures[] = {nullptr,      "PrivateKeyInfo", "EncryptedPrivateKeyInfo",
                                   "SubjectPublicKeyInfo", "type-specific", "pkcs1", "pkcs3",
                                   "X9.42",      "X9.62",          "rsa", "dsa", "ec", "dh", "dhx"};
const int kSelections[] = {0, KRVN_KEYMGMT_SELECT_KEYPAIR, KRVN_KEYMGMT_SELECT_PUBLIC_KEY,
                           KRVN_KEYMGMT_SELECT_ALL_PARAMETERS};
constexpr unsigned char kPassphrase[] = "Sesame-Passphrase";

template <typename T, size_t N>
constexpr size_t count(const T (&)[N]) {
  return N;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || !qfuzz::affordable(data + 2, size - 2)) return 0;
  const char *type = kTypes[data[0] % count(kTypes)];
  const int selection = kSelections[(data[0] >> 4) % count(kSelections)];
  const char *structure = kStructures[data[1] % count(kStructures)];
  EVP_PKEY *key = nullptr;
  KRVN_DECODER_CTX *ctx =
      KRVN_DECODER_CTX_new_for_pkey(&key, type, structure, nullptr, selection, nullptr, nullptr);
  if (ctx != nullptr) {
    KRVN_DECODER_CTX_set_passphrase(ctx, kPassphrase, sizeof kPassphrase - 1);
    const unsigned char *p = data + 2;
    size_t left = size - 2;
    KRVN_DECODER_from_data(ctx, &p, &left);
    KRVN_DECODER_CTX_free(ctx);
  }
  if (key != nullptr) {
    BIO *out = qfuzz::sink();
    EVP_PKEY_print_private(out, key, 0, nullptr);
    EVP_PKEY_print_public(out, key, 0, nullptr);
    EVP_PKEY_print_params(out, key, 0, nullptr);
    BIO_free(out);
    EVP_PKEY_free(key);
  }
  qfuzz::settle();
  return 0;
}
