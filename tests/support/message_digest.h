// One message's digest by the algorithm's name, through the envelope's
// one-shot call: what signature and nonce tests hash their messages with.
#ifndef QUORIX_TESTS_SUPPORT_MESSAGE_DIGEST_H
#define QUORIX_TESTS_SUPPORT_MESSAGE_DIGEST_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/evp.h"

namespace qtest {

inline std::vector<unsigned char> digest(const std::string &name, const std::string &msg) {
  EVP_MD *md = EVP_MD_fetch(nullptr, name.c_str(), nullptr);
  std::vector<unsigned char> out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), out.data(), &len, md, nullptr), 1) << name;
  EVP_MD_free(md);
  out.resize(len);
  return out;
}

}  // namespace qtest

#endif
