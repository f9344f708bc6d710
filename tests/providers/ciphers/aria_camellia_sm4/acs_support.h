// Shared by the ARIA, Camellia and SM4 cipher tests: the published block
// examples of each family, and one pass of the envelope over a fetched
// provider cipher or an application-built copy of a built-in record.
#ifndef QUORIX_TESTS_PROVIDERS_ARIA_CAMELLIA_SM4_ACS_SUPPORT_H
#define QUORIX_TESTS_PROVIDERS_ARIA_CAMELLIA_SM4_ACS_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "tests/support/cipher_support.h"

namespace acstest {

using ctest::Bytes;
using ctest::hex;
using ctest::unhex;

struct CipherFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
struct MethFree {
  void operator()(EVP_CIPHER *c) const { EVP_CIPHER_meth_free(c); }
};
struct CtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Fetched = std::unique_ptr<EVP_CIPHER, CipherFree>;
using Record = std::unique_ptr<EVP_CIPHER, MethFree>;
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

inline Fetched fetch(const std::string &name) { return Fetched(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr)); }

// A copy of a built-in record runs the record's own functions.
inline Record record_copy(const std::string &name) {
  const EVP_CIPHER *builtin = EVP_get_cipherbyname(name.c_str());
  EXPECT_NE(builtin, nullptr) << name;
  return Record(builtin != nullptr ? EVP_CIPHER_meth_dup(builtin) : nullptr);
}

// One block example of a family: key, plaintext, ciphertext.
struct Block {
  std::string family;  // the name prefix of the family's rows
  Bytes key, pt, ct;
  std::string where;
  bool has_records;  // the family has built-in records here
};

inline std::vector<Block> block_examples() {
  std::vector<Block> out;
  const struct {
    const char *family, *file;
    bool records;
  } files[] = {{"ARIA", "aria/rfc5794.txt", true},
               {"CAMELLIA", "camellia/rfc3713_appendix_a.txt", true},
               {"SM4", "sm4/gbt32907.txt", false}};
  for (const auto &f : files)
    for (const auto &v : ctest::vectors(f.file)) {
      if (v.has("Iterations") && v["Iterations"] != "1") continue;
      out.push_back({f.family, unhex(v["Key"]), unhex(v["Plaintext"]), unhex(v["Ciphertext"]), v.where(), f.records});
    }
  return out;
}

// The row name of a family, key size and mode ("ARIA-128-CBC", "SM4-CBC").
inline std::string row(const std::string &family, size_t key_bytes, const std::string &mode) {
  if (family == "SM4") return "SM4-" + mode;
  return family + "-" + std::to_string(key_bytes * 8) + "-" + mode;
}

// Initialisation, one update per piece of at most piece bytes (0: one
// update) and final, padding off; the output, or nullopt-like empty
// string marked by ok = false.
struct Pass {
  bool ok = false;
  Bytes out;
};
inline Pass run(const EVP_CIPHER *cipher, int enc, const Bytes &key, const Bytes &iv, const Bytes &in,
                size_t piece = 0, int ctx_flags = 0) {
  Pass r;
  Ctx ctx(EVP_CIPHER_CTX_new());
  if (cipher == nullptr || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, enc) != 1) return r;
  if (ctx_flags != 0) EVP_CIPHER_CTX_set_flags(ctx.get(), ctx_flags);
  if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(), enc) != 1)
    return r;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  r.out.resize(in.size() + 32);
  const size_t step = piece == 0 ? in.size() : piece;
  int total = 0;
  for (size_t off = 0; off < in.size(); off += step) {
    int n = 0;
    const int len = static_cast<int>(std::min(step, in.size() - off));
    if (EVP_CipherUpdate(ctx.get(), r.out.data() + total, &n, in.data() + off, len) != 1) return r;
    total += n;
  }
  int n = 0;
  if (EVP_CipherFinal_ex(ctx.get(), r.out.data() + total, &n) != 1) return r;
  r.out.resize(static_cast<size_t>(total + n));
  r.ok = true;
  return r;
}

}  // namespace acstest

#endif
