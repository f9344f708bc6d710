// The standard S/MIME capability list, filtered by what the legacy name
// table knows, so a signer never announces an algorithm it cannot use.
#include "include/internal/smime_caps.h"
#include "include/korvane/evp.h"

namespace {

struct Capability {
  const char *name;
  bool cipher;
  int key_bits;
};
constexpr Capability kCapabilities[] = {
    {"AES-256-CBC", true, 0},  {"md_gost12_256", false, 0}, {"md_gost12_512", false, 0}, {"md_gost94", false, 0},
    {"gost89", true, 0},       {"AES-192-CBC", true, 0},    {"AES-128-CBC", true, 0},    {"DES-EDE3-CBC", true, 0},
    {"RC2-CBC", true, 128},    {"RC2-CBC", true, 64},       {"DES-CBC", true, 0},        {"RC2-CBC", true, 40},
};
static_assert(sizeof(kCapabilities) / sizeof(kCapabilities[0]) == KRVN_SMIME_CAPS_MAX);

}  // namespace

extern "C" {

int krvn_smime_standard_caps(KrvnSmimeCap *out) {
  int n = 0;
  for (const Capability &c : kCapabilities) {
    int nid = 0;
    if (c.cipher) {
      const EVP_CIPHER *cipher = EVP_get_cipherbyname(c.name);
      if (cipher != nullptr) nid = EVP_CIPHER_get_type(cipher);
    } else {
      const EVP_MD *md = EVP_get_digestbyname(c.name);
      if (md != nullptr) nid = EVP_MD_get_type(md);
    }
    if (nid != 0) out[n++] = {nid, c.key_bits};
  }
  return n;
}

}  // extern "C"
