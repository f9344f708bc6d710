// What the RSA cipher tests share: keys of the default provider in a
// library context of their own, contexts started for one direction with
// parameters, one run of either direction, and the hostile blocks file.
#ifndef QUORIX_TESTS_PROVIDERS_ASYMCIPHER_RSA_RSA_ENC_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_ASYMCIPHER_RSA_RSA_ENC_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "include/korvane/core_dispatch.h"
#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/params.h"
#include "include/korvane/rsa.h"
#include "tests/providers/keymgmt/rsa/rsa_kmgmt_support.h"
#include "tests/rsa/padding/pad_support.h"
#include "tests/rsa/rsa_support.h"
#include "tests/support/default_context.h"
#include "tests/support/kat_file.h"
#include "tests/support/pkey_owners.h"

namespace rsaenc {

using Bytes = std::vector<unsigned char>;
using qtest::Pkey;
using qtest::PkeyCtx;

inline qtest::DefaultContext &lib() {
  static qtest::DefaultContext *ctx = new qtest::DefaultContext;
  return *ctx;
}

// A key of the provider from n, e and d, with all primes and CRT values
// when the case has them.
inline Pkey key_of(const qtest::KatCase &k) {
  rsatest::Params p;
  if (k.has("P"))
    rsakm::add_key(p, k, true);
  else
    p.bn("n", k["N"]).bn("e", k["E"]).bn("d", k["D"]);
  PkeyCtx c(EVP_PKEY_CTX_new_from_name(lib().ctx, "RSA", nullptr));
  EVP_PKEY *pkey = nullptr;
  if (c == nullptr || EVP_PKEY_fromdata_init(c.get()) != 1 ||
      EVP_PKEY_fromdata(c.get(), &pkey, KRVN_KEYMGMT_SELECT_KEYPAIR, p.get()) != 1)
    ADD_FAILURE() << "key not made";
  return Pkey(pkey);
}

inline Pkey fixture_key(const std::string &name) { return key_of(rsatest::fixture(name)); }

inline Pkey generate(const char *type, unsigned bits) {
  PkeyCtx c(EVP_PKEY_CTX_new_from_name(lib().ctx, type, nullptr));
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint("bits", &bits), KRVN_PARAM_construct_end()};
  EVP_PKEY *k = nullptr;
  if (c == nullptr || EVP_PKEY_keygen_init(c.get()) != 1 || EVP_PKEY_CTX_set_params(c.get(), p) != 1 ||
      EVP_PKEY_generate(c.get(), &k) != 1)
    ADD_FAILURE() << "no " << type << " key";
  return Pkey(k);
}

// The parameters a context is started with, kept alive with their values.
class Settings {
 public:
  Settings &text(const char *key, const std::string &v) {
    texts_.push_back(v);
    keys_.push_back({key, 0});
    return *this;
  }
  Settings &octets(const char *key, const Bytes &v) {
    octets_.push_back(v);
    keys_.push_back({key, 1});
    return *this;
  }
  Settings &uint(const char *key, unsigned v) {
    uints_.push_back(v);
    keys_.push_back({key, 2});
    return *this;
  }
  Settings &integer(const char *key, int v) {
    ints_.push_back(v);
    keys_.push_back({key, 3});
    return *this;
  }
  // Made once every value is in place: the records point into the lists.
  KRVN_PARAM *get() {
    params_.clear();
    size_t t = 0, o = 0, u = 0, i = 0;
    for (const auto &[key, kind] : keys_) {
      switch (kind) {
        case 0:
          params_.push_back(KRVN_PARAM_construct_utf8_string(key, texts_[t++].data(), 0));
          break;
        case 1:
          params_.push_back(KRVN_PARAM_construct_octet_string(key, octets_[o].data(), octets_[o].size()));
          ++o;
          break;
        case 2:
          params_.push_back(KRVN_PARAM_construct_uint(key, &uints_[u++]));
          break;
        default:
          params_.push_back(KRVN_PARAM_construct_int(key, &ints_[i++]));
          break;
      }
    }
    params_.push_back(KRVN_PARAM_construct_end());
    return params_.data();
  }

 private:
  std::vector<std::pair<const char *, int>> keys_;
  std::vector<std::string> texts_;
  std::vector<Bytes> octets_;
  std::vector<unsigned> uints_;
  std::vector<int> ints_;
  std::vector<KRVN_PARAM> params_;
};

// A context of the key started for encryption or decryption; null when
// the init refused.
inline PkeyCtx start(EVP_PKEY *key, bool encrypt, Settings *s = nullptr) {
  PkeyCtx c(EVP_PKEY_CTX_new_from_pkey(lib().ctx, key, nullptr));
  if (c == nullptr) return nullptr;
  KRVN_PARAM *p = s != nullptr ? s->get() : nullptr;
  const int rc = encrypt ? EVP_PKEY_encrypt_init_ex(c.get(), p) : EVP_PKEY_decrypt_init_ex(c.get(), p);
  return rc == 1 ? std::move(c) : nullptr;
}

// One run into a buffer of `room` bytes (the modulus' size when 0); out
// takes what was written.
inline int run(EVP_PKEY_CTX *c, bool encrypt, const Bytes &in, Bytes &out, size_t room = 0) {
  if (room == 0) room = static_cast<size_t>(EVP_PKEY_get_size(EVP_PKEY_CTX_get0_pkey(c)));
  out.assign(room, 0xEE);
  size_t len = room;
  const int rc = encrypt ? EVP_PKEY_encrypt(c, out.data(), &len, in.data(), in.size())
                         : EVP_PKEY_decrypt(c, out.data(), &len, in.data(), in.size());
  if (rc == 1) out.resize(len);
  return rc;
}

// The hostile blocks: each a well-formed block of the fixture key, built
// under a fixed random stream and then edited ("i=xx" sets byte i, "i^xx"
// flips bits; a negative i counts from the end), and the ciphertext of it.
struct Hostile {
  qtest::KatCase c;
  bool oaep;
  Bytes msg, label, block, ct;
};

constexpr char kHostileKey[] = "two-prime 2048";

inline const std::vector<qtest::KatCase> &hostile_cases() {
  static const std::vector<qtest::KatCase> cases =
      qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/rsa_enc_hostile/blocks.txt");
  return cases;
}

inline Hostile hostile(const qtest::KatCase &c, RSA *rsa) {
  Hostile h{c, c["Pad"] == "oaep-sha256", qtest::unhex(c["Msg"]), {}, {}, {}};
  if (c.has("Label")) h.label = qtest::unhex(c["Label"]);
  const int num = RSA_modulus_bytes(rsa);
  h.block.assign(static_cast<size_t>(num), 0);
  {
    padtest::QueuedRand rand(Bytes(static_cast<size_t>(num), 0x5A));
    const int ok = h.oaep ? RSA_padding_add_PKCS1_OAEP_mgf1(h.block.data(), num, h.msg.data(),
                                                            static_cast<int>(h.msg.size()), h.label.data(),
                                                            static_cast<int>(h.label.size()), EVP_sha256(),
                                                            nullptr)
                          : RSA_padding_add_PKCS1_type_2(h.block.data(), num, h.msg.data(),
                                                         static_cast<int>(h.msg.size()));
    EXPECT_EQ(ok, 1) << c.where();
  }
  if (c.has("Edit")) {
    const std::string &edits = c["Edit"];
    for (size_t at = 0; at < edits.size();) {
      size_t end = edits.find(' ', at);
      if (end == std::string::npos) end = edits.size();
      const std::string e = edits.substr(at, end - at);
      const size_t op = e.find_first_of("=^", 1);
      long i = std::strtol(e.substr(0, op).c_str(), nullptr, 10);
      if (i < 0) i += num;
      const auto v = static_cast<unsigned char>(std::strtoul(e.substr(op + 1).c_str(), nullptr, 16));
      unsigned char &b = h.block.at(static_cast<size_t>(i));
      b = e[op] == '=' ? v : static_cast<unsigned char>(b ^ v);
      at = end + 1;
    }
  }
  h.ct.assign(static_cast<size_t>(num), 0);
  EXPECT_EQ(RSA_encrypt_with_public_key(num, h.block.data(), h.ct.data(), rsa, RSA_NO_PADDING), num) << c.where();
  return h;
}

}  // namespace rsaenc

#endif
