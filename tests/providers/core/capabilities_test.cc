/*
 * Asks the providers' capability call for its TLS groups and checks what comes back through a
 * callback. For each group the call runs collect, which unpacks the parameter array into a Group
 * and stores it in the Walk passed as the argument; collect's return value decides whether the
 * call goes on. The tests then compare the stored rows, their order and the call's own result.
 * Each test uses fresh Walk objects, because a Walk keeps its keys and groups from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/params.h"
#include "providers/common/provider_util.h"

namespace {

struct Group {
  std::string name, internal, alg;
  uint32_t id = 0, secbits = 0;
  // Signed, because rows such as ffdhe2048 carry -1 in both DTLS fields, which must stay distinct
  // from the 0 that P-256 has in max_dtls.
  int32_t min_tls = 0, max_tls = 0, min_dtls = 0, max_dtls = 0;
  bool operator==(const Group &) const = default;
};

struct Walk {
  std::vector<Group> groups;
  std::vector<std::string> keys;  // of the first array
  size_t stop_after = 0;          // 0: never
};

std::string text(const KRVN_PARAM *p) {
  EXPECT_EQ(p->data_type, KRVN_PARAM_UTF8_STRING);
  const char *s = static_cast<const char *>(p->data);
  EXPECT_EQ(p->data_size, std::strlen(s) + 1) << s;  // the size counts the terminator
  return s;
}
template <class T>
T number(const KRVN_PARAM *p, uint32_t type) {
  // A mismatch is recorded but does not stop the callback: gtest's ASSERT macros need a function
  // returning void.
  EXPECT_EQ(p->data_type, type);
  EXPECT_EQ(p->data_size, sizeof(T));
  T v;
  std::memcpy(&v, p->data, sizeof(T));
  return v;
}

// Fields are read by position, not by key, so the order of the array matters; the check of
// walk.keys below is what ties each position to its key.
int collect(const KRVN_PARAM params[], void *arg) {
  auto *walk = static_cast<Walk *>(arg);
  if (walk->keys.empty())
    for (const KRVN_PARAM *p = params; p->key != nullptr; ++p) walk->keys.push_back(p->key);
  Group g;
  g.name = text(&params[0]);
  g.internal = text(&params[1]);
  g.alg = text(&params[2]);
  g.id = number<uint32_t>(&params[3], KRVN_PARAM_UNSIGNED_INTEGER);
  g.secbits = number<uint32_t>(&params[4], KRVN_PARAM_UNSIGNED_INTEGER);
  g.min_tls = number<int32_t>(&params[5], KRVN_PARAM_INTEGER);
  g.max_tls = number<int32_t>(&params[6], KRVN_PARAM_INTEGER);
  g.min_dtls = number<int32_t>(&params[7], KRVN_PARAM_INTEGER);
  g.max_dtls = number<int32_t>(&params[8], KRVN_PARAM_INTEGER);
  EXPECT_EQ(params[9].key, nullptr);
  walk->groups.push_back(g);
  // With stop_after 3 the sizes 1 and 2 return 1 and go on, while the third gives 3 < 3, so 0, and
  // refuses.
  return walk->stop_after == 0 || walk->groups.size() < walk->stop_after;
}

// Group codes from the TLS registry (RFC 8422, RFC 7027, RFC 8446, RFC 7919,
// RFC 8734); protocol versions as they appear on the wire.
TEST(TlsGroupCapability, ReportsEveryGroupInOrderWhateverTheCase) {
  Walk walk;
  ASSERT_EQ(krvn_prov_get_capabilities(nullptr, "tls-group", collect, &walk), 1);
  ASSERT_EQ(walk.groups.size(), 53u);
  EXPECT_EQ(walk.keys, (std::vector<std::string>{"tls-group-name", "tls-group-name-internal", "tls-group-alg",
                                                 "tls-group-id", "tls-group-sec-bits", "tls-min-tls", "tls-max-tls",
                                                 "tls-min-dtls", "tls-max-dtls"}));
  const Group expected[] = {
      {"sect163k1", "sect163k1", "EC", 1, 80, 0x0301, 0x0303, 0xFEFF, 0xFEFD},
      {"K-163", "sect163k1", "EC", 1, 80, 0x0301, 0x0303, 0xFEFF, 0xFEFD},
      {"secp192r1", "prime192v1", "EC", 19, 80, 0x0301, 0x0303, 0xFEFF, 0xFEFD},
      {"P-256", "prime256v1", "EC", 23, 128, 0x0301, 0, 0xFEFF, 0},
      {"brainpoolP512r1", "brainpoolP512r1", "EC", 28, 256, 0x0301, 0x0303, 0xFEFF, 0xFEFD},
      {"x25519", "X25519", "X25519", 29, 128, 0x0301, 0, 0xFEFF, 0},
      {"x448", "X448", "X448", 30, 224, 0x0301, 0, 0xFEFF, 0},
      {"brainpoolP256r1tls13", "brainpoolP256r1", "EC", 31, 128, 0x0304, 0, -1, -1},
      {"ffdhe2048", "ffdhe2048", "DH", 256, 112, 0x0304, 0, -1, -1},
      {"ffdhe8192", "ffdhe8192", "DH", 260, 192, 0x0304, 0, -1, -1},
  };
  for (const Group &e : expected) {
    // Found by name because the other fields can repeat: sect163k1 and K-163 differ in nothing
    // else.
    auto it = std::find_if(walk.groups.begin(), walk.groups.end(), [&](const Group &g) { return g.name == e.name; });
    ASSERT_NE(it, walk.groups.end()) << e.name;
    EXPECT_EQ(*it, e) << e.name;
  }
  EXPECT_EQ(walk.groups.front().name, "sect163k1");
  EXPECT_EQ(walk.groups.back().name, "ffdhe8192");
  // An alias follows the name it stands for.
  EXPECT_EQ(walk.groups[1].name, "K-163");

  Walk upper;
  EXPECT_EQ(krvn_prov_get_capabilities(nullptr, "TLS-GROUP", collect, &upper), 1);
  EXPECT_EQ(upper.groups, walk.groups);
}

TEST(TlsGroupCapability, StopsAtTheFirstRefusal) {
  Walk walk;
  walk.stop_after = 3;
  // A refusal makes the whole call answer 0, though the rows delivered before it, the refused one
  // included, stay in the walk.
  EXPECT_EQ(krvn_prov_get_capabilities(nullptr, "TLS-GROUP", collect, &walk), 0);
  EXPECT_EQ(walk.groups.size(), 3u);
}

TEST(TlsGroupCapability, OtherCapabilitiesAreUnknown) {
  // "TLS-GROUPS" is the known name plus one letter, so a comparison by prefix would wrongly accept
  // it.
  for (const char *name : {"TLS-SIGALG", "TLS-GROUPS", ""}) {
    Walk walk;
    EXPECT_EQ(krvn_prov_get_capabilities(nullptr, name, collect, &walk), 0) << name;
    EXPECT_TRUE(walk.groups.empty());
  }
}

}  // namespace
