// Driving RC4-HMAC-MD5 as the TLS record layer does: a context with its
// RC4 key, MAC key and version, then one header and one call per record.
#ifndef QUORIX_TESTS_PROVIDERS_LEGACY_CIPHERS_RC4_HMAC_MD5_H
#define QUORIX_TESTS_PROVIDERS_LEGACY_CIPHERS_RC4_HMAC_MD5_H

#include "tests/providers/ciphers/des/des_prov.h"

namespace rc4md5 {

using destest::Bytes;
using destest::Cipher;

// Sequence number, type, version and the length field.
inline Bytes header(size_t len) {
  Bytes h = pctest::unhex("0000000000000001170303");
  h.push_back(static_cast<unsigned char>(len >> 8));
  h.push_back(static_cast<unsigned char>(len));
  return h;
}

struct Record {
  explicit Record(bool enc, const Bytes &mackey, const Bytes &key = Bytes(16, 0x42)) : ci(destest::legacy("RC4-HMAC-MD5")) {
    EXPECT_EQ(ci.init(enc, key, Bytes{}), 1);
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_MAC_KEY,
                                                        const_cast<unsigned char *>(mackey.data()), mackey.size()),
                      KRVN_PARAM_construct_end()};
    EXPECT_EQ(ci.set_params(p), 1);
    EXPECT_EQ(ci.set_uint(KRVN_CIPHER_PARAM_TLS_VERSION, 0x0303), 1);
  }
  int aad(Bytes &h) {
    KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_string(KRVN_CIPHER_PARAM_AEAD_TLS1_AAD, h.data(), h.size()),
                      KRVN_PARAM_construct_end()};
    return ci.set_params(p);
  }
  // Encrypts the payload into payload + MAC.
  Bytes seal(const Bytes &payload) {
    Bytes h = header(payload.size());
    EXPECT_EQ(aad(h), 1);
    Bytes in = payload, out(payload.size() + 16);
    in.resize(out.size());
    size_t outl = 0;
    EXPECT_EQ(ci.update(out.data(), &outl, out.size(), in.data(), in.size()), 1);
    EXPECT_EQ(outl, out.size());
    return out;
  }
  Cipher ci;
};

}  // namespace rc4md5

#endif
