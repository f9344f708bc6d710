// The SP 800-38B examples, read once: one case per (cipher, message length).
#ifndef QUORIX_TESTS_CMAC_CMAC_CASES_H
#define QUORIX_TESTS_CMAC_CMAC_CASES_H

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kat_file.h"

namespace cmactest {

using Bytes = std::vector<unsigned char>;

struct Case {
  std::string where, cipher;
  Bytes key, msg, tag;
};

inline std::vector<Case> sp800_38b_cases() {
  std::vector<Case> out;
  for (const qtest::KatCase &k : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/cmac/sp800_38b.txt")) {
    const Bytes msg = qtest::unhex(k["Msg"]);
    std::istringstream tags(k["Tags"]);
    std::string item;
    while (tags >> item) {
      // Each item is a decimal length, a colon and the tag in hex. An item starting with 16: gives
      // the tag of the first 16 bytes of Msg, so one message with several tags becomes several
      // cases.
      const size_t colon = item.find(':');
      const size_t len = std::stoul(item.substr(0, colon));
      // A length beyond the message would take the iterator range below past its end, so the
      // vector file is rejected with the case and item named.
      if (len > msg.size()) throw qtest::KatError(k.where() + ": message length " + item);
      out.push_back({k.where() + " " + k["Cipher"] + " " + std::to_string(len), k["Cipher"], qtest::unhex(k["Key"]),
                     Bytes(msg.begin(), msg.begin() + static_cast<long>(len)), qtest::unhex(item.substr(colon + 1))});
    }
  }
  return out;
}

}  // namespace cmactest

#endif
