// The RFC 2202 and RFC 4231 cases, read once, with their digests.
#ifndef QUORIX_TESTS_HMAC_CASES_H
#define QUORIX_TESTS_HMAC_CASES_H

#include <string>
#include <vector>

#include "include/korvane/evp.h"
#include "tests/support/kat_file.h"

namespace hmactest {

using Bytes = std::vector<unsigned char>;

struct Case {
  std::string where;
  std::string alg;
  const EVP_MD *md;
  Bytes key, msg, mac;
  size_t trunc;  // bytes the RFC lists; the whole MAC when it does not truncate
};

inline std::vector<Case> rfc_cases() {
  std::vector<Case> out;
  for (const qtest::KatCase &k : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/hmac/rfc2202_rfc4231.txt")) {
    Case c{k.where() + " " + k["Case"], k["Alg"], EVP_get_digestbyname(k["Alg"].c_str()), qtest::unhex(k["Key"]),
           qtest::unhex(k["Msg"]), qtest::unhex(k["MAC"]), 0};
    c.trunc = k.has("Trunc") ? std::stoul(k["Trunc"]) : c.mac.size();
    out.push_back(c);
  }
  return out;
}

}  // namespace hmactest

#endif
