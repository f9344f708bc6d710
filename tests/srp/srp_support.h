// The published SRP values and the group table's expected rows.
#ifndef QUORIX_TESTS_SRP_SRP_SUPPORT_H
#define QUORIX_TESTS_SRP_SRP_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "tests/support/kat_file.h"
#include "tests/bn/bn_support.h"

namespace srptest {

inline qtest::KatCase appendix_b() {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/srp/rfc5054_appendix_b.txt").at(0);
}

struct Group {
  std::string id;
  std::string g;  // hexadecimal
  std::string N;  // hexadecimal
};

// The groups in table order, the RFC 3526 primes taken from the
// finite-field vectors.
inline std::vector<Group> groups() {
  std::map<std::string, std::string> modp;
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/ffc/named_groups.txt"))
    modp[c.at("name")] = c.at("p");
  std::vector<Group> out;
  for (const auto &c : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/srp/groups.txt"))
    out.push_back({c.at("id"), c.at("g"), c.has("N") ? c.at("N") : modp.at(c.at("modp"))});
  return out;
}

}  // namespace srptest

#endif
