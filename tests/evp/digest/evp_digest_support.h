// What the envelope digest tests share: the built-in records by their
// vector files' names, one computation through a context, and the
// known-answer cases of every digest vector file.
#ifndef QUORIX_TESTS_EVP_DIGEST_SUPPORT_H
#define QUORIX_TESTS_EVP_DIGEST_SUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "include/korvane/err.h"
#include "include/korvane/evp.h"
#include "include/korvane/provider.h"
#include "tests/support/digest_feed.h"
#include "tests/support/kat_file.h"

namespace evptest {

using qtest::Bytes;

struct Record {
  const EVP_MD *(*getter)(void);
  const char *fetch_name;  // as the providers know it
  bool legacy_only;        // offered only by the "legacy" provider
};

// Names of the vector files' "Alg" values.
inline const std::map<std::string, Record> &records() {
  static const std::map<std::string, Record> r = {
      {"MD2", {EVP_md2, "MD2", true}},
      {"MD4", {EVP_md4, "MD4", true}},
      {"MD5", {EVP_md5, "MD5", false}},
      {"MDC2", {EVP_mdc2, "MDC2", true}},
      {"RIPEMD160", {EVP_ripemd160, "RIPEMD160", false}},
      {"SHA1", {EVP_sha1, "SHA1", false}},
      {"SHA224", {EVP_sha224, "SHA224", false}},
      {"SHA256", {EVP_sha256, "SHA256", false}},
      {"SHA384", {EVP_sha384, "SHA384", false}},
      {"SHA512", {EVP_sha512, "SHA512", false}},
      {"SHA512/224", {EVP_sha512_224, "SHA512-224", false}},
      {"SHA512/256", {EVP_sha512_256, "SHA512-256", false}},
      {"SHA3-224", {EVP_sha3_224, "SHA3-224", false}},
      {"SHA3-256", {EVP_sha3_256, "SHA3-256", false}},
      {"SHA3-384", {EVP_sha3_384, "SHA3-384", false}},
      {"SHA3-512", {EVP_sha3_512, "SHA3-512", false}},
      {"SHAKE128", {EVP_shake128, "SHAKE128", false}},
      {"SHAKE256", {EVP_shake256, "SHAKE256", false}},
      {"whirlpool", {EVP_whirlpool, "whirlpool", true}},
      {"BLAKE2b", {EVP_blake2b512, "BLAKE2b512", false}},
      {"BLAKE2s", {EVP_blake2s256, "BLAKE2s256", false}},
      {"SM3", {EVP_sm3, "SM3", false}},
  };
  return r;
}

struct Kat {
  std::string where, alg;
  Bytes msg;
  std::string md;  // hex; its length is the output length
};

// Every case of the digest vector files that a plain digest of a message
// answers (the keyed and self-test cases of the primitives' own tests are
// left to those).
inline std::vector<Kat> all_kats() {
  struct File {
    const char *path, *alg;
  };
  const File files[] = {
      {"/sha/fips180_examples.txt", nullptr}, {"/sha3/fips202_examples.txt", nullptr},
      {"/md/rfc_test_suites.txt", nullptr},   {"/md/ripemd160_sm3.txt", nullptr},
      {"/blake2/rfc7693.txt", nullptr},       {"/whrlpool/iso10118_3.txt", "whirlpool"},
      {"/mdc2/mdc2.txt", "MDC2"},
  };
  std::vector<Kat> out;
  for (const File &f : files) {
    for (const qtest::KatCase &k : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + f.path)) {
      if (k.has("SelfTest") || k.has("Key") || (k.has("Pad") && k["Pad"] != "1")) continue;
      Kat kat{k.where(), f.alg != nullptr ? f.alg : k["Alg"], {}, k["MD"]};
      Bytes one;
      if (k.has("Text"))
        one.assign(k["Text"].begin(), k["Text"].end());
      else
        one = qtest::unhex(k["Msg"]);
      const size_t repeat = k.has("Repeat") ? std::stoul(k["Repeat"]) : 1;
      for (size_t i = 0; i < repeat; ++i) kat.msg.insert(kat.msg.end(), one.begin(), one.end());
      out.push_back(std::move(kat));
    }
  }
  return out;
}

// One digest of msg with md in pieces of the given size (0: whole), with
// an extendable-output final of outlen bytes for XOFs; "" on failure.
inline std::string digest_hex(const EVP_MD *md, const Bytes &msg, size_t outlen, size_t piece = 0) {
  EVP_MD_CTX *ctx = EVP_MD_CTX_new();
  std::string out;
  bool ok = EVP_DigestInit_ex2(ctx, md, nullptr) == 1;
  for (size_t at = 0; ok && at < msg.size(); at += piece == 0 ? msg.size() : piece)
    ok = EVP_DigestUpdate(ctx, msg.data() + at, std::min(piece == 0 ? msg.size() : piece, msg.size() - at)) == 1;
  Bytes res(outlen);
  if (ok && EVP_MD_is_xof(md) == 1) {
    ok = EVP_DigestFinalXOF(ctx, res.data(), outlen) == 1;
  } else if (ok) {
    unsigned int len = 0;
    ok = EVP_DigestFinal_ex(ctx, res.data(), &len) == 1 && len == outlen;
  }
  EVP_MD_CTX_free(ctx);
  return ok ? qtest::hex(res.data(), outlen) : std::string();
}

// The reason of the oldest queued error, taken off the queue; of the
// newest, left on it.
inline int next_reason() {
  const uint32_t e = ERR_get_error();
  return ERR_GET_REASON(e);
}
inline int last_reason() {
  const uint32_t e = ERR_peek_last_error();
  return ERR_GET_REASON(e);
}

// The "legacy" provider loaded for the scope; the default provider stays
// the fallback it is without it.
class LegacyLoaded {
 public:
  LegacyLoaded() : legacy_(KRVN_PROVIDER_try_load(nullptr, "legacy", 1)) { EXPECT_NE(legacy_, nullptr); }
  ~LegacyLoaded() { KRVN_PROVIDER_unload(legacy_); }
  LegacyLoaded(const LegacyLoaded &) = delete;
  LegacyLoaded &operator=(const LegacyLoaded &) = delete;

 private:
  KRVN_PROVIDER *legacy_;
};

}  // namespace evptest

#endif
