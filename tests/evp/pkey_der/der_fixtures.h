// The certtool keys the conversion tests read, and a provider context
// serving the DER mocks beside an "RSA" key manager.
#ifndef QUORIX_TESTS_EVP_PKEY_DER_DER_FIXTURES_H
#define QUORIX_TESTS_EVP_PKEY_DER_DER_FIXTURES_H

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "der_mocks.h"
#include "include/internal/evp_pkey.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/x509.h"
#include "tests/core/fetch/test_provider.h"
#include "tests/support/der_hex.h"
#include "tests/support/kat_file.h"

namespace dertest {

using Bytes = std::vector<unsigned char>;

inline std::string vector_path(const std::string &rel) { return std::string(QUORIX_VECTORS_DIR) + "/" + rel; }

inline const qtest::KatCase &find_case(const std::vector<qtest::KatCase> &cases, const std::string &name) {
  for (const qtest::KatCase &c : cases)
    if (c.has("Name") && c["Name"] == name) return c;
  throw qtest::KatError("no case \"" + name + "\"");
}

// "certtool 1024" in its three forms.
struct RsaForms {
  Bytes traditional, pkcs8, pub;
};
inline RsaForms rsa_forms() {
  const auto keys = qtest::read_kat(vector_path("rsa_enc/certtool_keys.txt"));
  const auto p8 = qtest::read_kat(vector_path("pkey_der/rsa_pkcs8.txt"));
  const qtest::KatCase &k = find_case(keys, "certtool 1024");
  return {qtest::unhex(k["Private"]), qtest::unhex(find_case(p8, "certtool 1024")["Pkcs8"]),
          qtest::unhex(k["Public"])};
}

inline Bytes read_file(const std::string &rel) {
  std::ifstream f(vector_path(rel), std::ios::binary);
  if (!f) throw qtest::KatError("cannot open " + rel);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline PKCS8_PRIV_KEY_INFO *p8_from(const Bytes &der) {
  const unsigned char *p = der.data();
  return d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size()));
}

// What an i2d writes, as hex ("<fail>" for nothing), beside the bytes of a
// vector as hex.
template <class T, class F>
std::string encode(F i2d, const T *x) {
  return qtest::encoded_hex(x, i2d);
}
inline std::string hex(const Bytes &b) { return qtest::hex(b.data(), b.size()); }

// The reason and text of the newest error, as "reason:data".
inline std::string last_error() {
  const char *data = nullptr;
  int flags = 0;
  const unsigned long e = ERR_peek_last_error_data(&data, &flags);
  return std::to_string(ERR_GET_LIB(e)) + "/" + std::to_string(ERR_GET_REASON(e)) + ":" +
         ((flags & ERR_TXT_STRING) != 0 && data != nullptr ? data : "");
}

// Provider t0: the "RSA" key manager with the mocks the test offers.
class MockProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    dermock::reset();
    ERR_clear_error();
    pc.specs[0].offer(KRVN_OP_KEYMGMT, "RSA:rsaEncryption:1.2.840.113549.1.1.1", "provider=t0", nullptr,
                      dermock::kKeymgmt);
  }
  void decoder(int n, const char *structure, const std::string &needle) {
    dermock::g_decoders[n].needle = needle;
    const char *props = keep(std::string("provider=t0,input=DER,structure=") + structure);
    pc.specs[0].offer(KRVN_OP_DECODER, "RSA", props, nullptr, n == 0 ? dermock::kDecoder<0> : dermock::kDecoder<1>);
  }
  void encoder(int n, const char *output, const char *structure, const Bytes &bytes) {
    dermock::g_encoders[n].output = bytes;
    std::string props = std::string("provider=t0,output=") + output;
    if (structure != nullptr) props += std::string(",structure=") + structure;
    pc.specs[0].offer(KRVN_OP_ENCODER, "RSA", keep(props), nullptr,
                      n == 0 ? dermock::kEncoder<0> : dermock::kEncoder<1>);
  }
  // A key of t0's key manager, t0 loaded with what the test offered.
  EVP_PKEY *provider_key(int value) {
    pc.load(0, "t0");
    EVP_KEYMGMT *km = EVP_KEYMGMT_fetch(pc.ctx, "RSA", nullptr);
    EXPECT_NE(km, nullptr);
    EVP_PKEY *pk = evp_keymgmt_util_make_pkey(km, new pkeymock::Key{value});
    EVP_KEYMGMT_free(km);
    return pk;
  }

  // The provider keeps the property texts it was offered.
  const char *keep(const std::string &s) { return props_.emplace_back(s).c_str(); }

  std::list<std::string> props_;
  qtest::ProviderContext pc;
};

}  // namespace dertest

#endif
