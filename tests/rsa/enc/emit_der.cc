// Writes this toolkit's DER of every fixture key and of RSASSA-PSS
// parameters it creates, for peer_check.py to read with another decoder.
#include <cstdio>
#include <string>

#include "include/internal/rsa_backend.h"
#include "include/korvane/evp.h"
#include "include/korvane/rsa.h"
#include "tests/rsa/rsa_support.h"
#include "enc_support.h"

namespace {

// Prints records of hexadecimal DER to standard output, each opened by a blank line and a Name
// that ties the bytes to their case. The fixture keys come first, with a private and a public
// encoding, then parameters created from a small table. Both kinds are encoded through der_of and
// printed here.
void line(const char *key, const std::vector<unsigned char> &der) {
  std::printf("%s = %s\n", key, qtest::hex(der.data(), der.size()).c_str());
}

}  // namespace

int main() {
  for (const auto &k : rsatest::fixture_keys()) {
    rsatest::Rsa r = rsatest::key_from(k);
    std::printf("\nName = %s\n", k["Name"].c_str());
    line("Private", rsaenc::der_of(i2d_RSAPrivateKey, r.get()));
    line("Public", rsaenc::der_of(i2d_RSAPublicKey, r.get()));
  }
  struct Pss {
    const char *name;
    const EVP_MD *md, *mgf1md;
    int salt;
  };
  // With a null mgf1md the mask digest follows md; the last row names a different one.
  const Pss cases[] = {{"sha1 20", EVP_sha1(), nullptr, 20},
                       {"sha256 32", EVP_sha256(), nullptr, 32},
                       {"sha512 mgf1 sha256 0", EVP_sha512(), EVP_sha256(), 0}};
  for (const Pss &c : cases) {
    RSA_PSS_PARAMS *pss = krvn_rsa_pss_params_create(c.md, c.mgf1md, c.salt);
    // Records already printed stay in the output, so the exit status marks the list as cut short.
    if (pss == nullptr) return 1;
    std::printf("\nName = %s\n", c.name);
    line("Pss", rsaenc::der_of(i2d_RSA_PSS_PARAMS, pss));
    RSA_PSS_PARAMS_free(pss);
  }
  return 0;
}
