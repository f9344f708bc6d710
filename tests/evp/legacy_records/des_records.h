// The DES-family records by name, driven by hand as the envelope's legacy
// path drives them.
#ifndef QUORIX_TESTS_EVP_LEGACY_RECORDS_DES_RECORDS_H
#define QUORIX_TESTS_EVP_LEGACY_RECORDS_DES_RECORDS_H

#include <map>
#include <string>

#include "tests/evp/aes_records/records_support.h"

namespace desrec {

using aesrec::LegacyCtx;
using ctest::Bytes;
using ctest::hex;
using ctest::unhex;

inline const EVP_CIPHER *record(const std::string &name) {
  static const std::map<std::string, aesrec::Getter> records = {
      {"DES-ECB", EVP_des_ecb},          {"DES-CBC", EVP_des_cbc},           {"DES-CFB", EVP_des_cfb64},
      {"DES-CFB1", EVP_des_cfb1},        {"DES-CFB8", EVP_des_cfb8},         {"DES-OFB", EVP_des_ofb},
      {"DES-EDE-ECB", EVP_des_ede_ecb},  {"DES-EDE-CBC", EVP_des_ede_cbc},   {"DES-EDE-CFB", EVP_des_ede_cfb64},
      {"DES-EDE-OFB", EVP_des_ede_ofb},  {"DES-EDE3-ECB", EVP_des_ede3_ecb}, {"DES-EDE3-CBC", EVP_des_ede3_cbc},
      {"DES-EDE3-CFB", EVP_des_ede3_cfb64}, {"DES-EDE3-CFB1", EVP_des_ede3_cfb1}, {"DES-EDE3-CFB8", EVP_des_ede3_cfb8},
      {"DES-EDE3-OFB", EVP_des_ede3_ofb}, {"DESX-CBC", EVP_desx_cbc},        {"DES3-WRAP", EVP_des_ede3_wrap},
  };
  return records.at(name)();
}

// The envelope copies a whole IV buffer; an 8-byte IV is padded for it.
inline Bytes iv16(const Bytes &iv) {
  Bytes r = iv;
  if (!r.empty()) r.resize(16);
  return r;
}

// Input in pieces of `piece` bytes (0: one call).
inline Bytes run(const std::string &name, bool enc, const Bytes &key, const Bytes &iv, const Bytes &in,
                 size_t piece = 0) {
  LegacyCtx c(record(name), enc ? 1 : 0);
  EXPECT_EQ(c.init(key, iv16(iv)), 1) << name;
  return c.run(in, piece == 0 ? std::max<size_t>(in.size(), 1) : piece);
}

inline Bytes cat(const Bytes &a, const Bytes &b) {
  Bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// A record's numbers; a second getter, where given, returns the same one.
struct Numbers {
  aesrec::Getter get, same;
  int nid, block, key, iv;
  unsigned long flags;
  bool iv_parameters;
};

inline void expect_numbers(const Numbers &f) {
  const EVP_CIPHER *c = f.get();
  SCOPED_TRACE(f.nid);
  EXPECT_EQ(EVP_CIPHER_get_nid(c), f.nid);
  EXPECT_EQ(EVP_CIPHER_get_block_size(c), f.block);
  EXPECT_EQ(EVP_CIPHER_get_key_length(c), f.key);
  EXPECT_EQ(EVP_CIPHER_get_iv_length(c), f.iv);
  EXPECT_EQ(EVP_CIPHER_get_flags(c), f.flags);
  EXPECT_EQ(c->set_asn1_parameters != nullptr, f.iv_parameters);
  if (f.same != nullptr) {
    EXPECT_EQ(f.same(), c);
  }
}

}  // namespace desrec

#endif
