// KMAC-128 and KMAC-256 through their dispatch tables: the SP 800-185
// samples, restarts, and the limits of keys, customisation and output.
#include <gtest/gtest.h>

#include "mac_support.h"

namespace {

using namespace mactest;
using qtest::unhex;

// Computes KMAC tags on fresh contexts and compares them with sample vectors, then exercises one
// context through restarts, duplication and parameter limits. The kmac helper hands output form,
// size and customisation to init along with the key, so everything that shapes the result is fixed
// before data is absorbed.
std::string kmac(const std::string &alg, const Bytes &key, const Bytes &data, const std::string *custom, int xof,
                 size_t size) {
  Mac m(alg);
  // The parameter only points at these bytes, so the vector has to live until init returns.
  Bytes cust = custom != nullptr ? Bytes(custom->begin(), custom->end()) : Bytes();
  std::vector<KRVN_PARAM> p = {KRVN_PARAM_construct_int(KRVN_MAC_PARAM_XOF, &xof),
                               KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &size)};
  if (custom != nullptr) p.push_back(octets(KRVN_MAC_PARAM_CUSTOM, cust));
  p.push_back(end());
  if (m.init(key, p.data()) != 1) return "init failed";
  m.update(data);
  return m.finish(size);
}

TEST(ProvKmac, Sp800185Samples) {
  for (const qtest::KatCase &c : qtest::read_kat(QUORIX_VECTORS_DIR "/providers_macs/kmac.txt")) {
    const Bytes key = unhex(c["Key"]), data = unhex(c["Data"]);
    const std::string custom = c["Custom"];
    // Two hex digits make one byte, so the expected output itself sets the size requested.
    const size_t size = c["Output"].size() / 2;
    const int xof = std::stoi(c["Xof"]);
    EXPECT_EQ(kmac(c["Alg"], key, data, custom.empty() ? nullptr : &custom, xof, size), c["Output"]) << c.where();
    // An empty customisation string is the same as none.
    if (custom.empty()) {
      EXPECT_EQ(kmac(c["Alg"], key, data, &custom, xof, size), c["Output"]) << c.where();
    }
  }
}

TEST(ProvKmac, XofOutputIsNotAPrefixOfTheFixedForm) {
  const Bytes key(32, 0x42), data(10, 1);
  // KMAC absorbs the requested output length, and the XOF form absorbs zero instead, so the two
  // streams differ from the start. The first 64 hex digits compared below are 32 bytes.
  const std::string xof = kmac("KMAC-128", key, data, nullptr, 1, 64);
  EXPECT_NE(xof.substr(0, 64), kmac("KMAC-128", key, data, nullptr, 0, 32));
}

TEST(ProvKmac, RestartsAndDuplicates) {
  Mac m("KMAC-256");
  ERR_clear_error();
  EXPECT_EQ(m.init(nullptr), 0);
  EXPECT_EQ(last_reason(), PROV_R_NO_KEY_SET);
  const Bytes key(40, 7), data(300, 9);
  ASSERT_EQ(m.init(key), 1);
  m.update(data);
  // Duplicated after the data but before the final, so finishing the source must not disturb the
  // copy.
  Mac copy(m.table(), m.dup());
  const std::string first = m.finish(64);
  EXPECT_EQ(copy.finish(64), first);
  ASSERT_EQ(m.init(nullptr), 1);
  m.update(data);
  EXPECT_EQ(m.finish(64), first) << "an init without a key restarts with the same key";
  ASSERT_EQ(m.init(nullptr), 1);
  m.update(data);
  unsigned char out[64];
  size_t outl = 0;
  EXPECT_EQ(m.final(out, &outl, 63), 0) << "a buffer shorter than \"size\" is refused";
}

TEST(ProvKmac, Limits) {
  // The block sizes are the sponge rates: (1600 - 256) / 8 = 168 and (1600 - 512) / 8 = 136.
  for (auto [alg, block, size] : {std::tuple{"KMAC-128", 168u, 32u}, std::tuple{"KMAC-256", 136u, 64u}}) {
    Mac m(alg);
    EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_BLOCK_SIZE), block);
    EXPECT_EQ(m.get_size(KRVN_MAC_PARAM_SIZE), size);
    ERR_clear_error();
    // Each length is one byte outside the accepted range of 4 to 512, whose two ends are tried
    // below.
    for (size_t keylen : {3, 513}) {
      EXPECT_EQ(m.init(Bytes(keylen, 1)), 0) << alg << " " << keylen;
      EXPECT_EQ(last_reason(), PROV_R_INVALID_KEY_LENGTH);
    }
    EXPECT_EQ(m.init(Bytes(512, 1)), 1) << alg;
    EXPECT_EQ(m.init(Bytes(4, 1)), 1) << alg;
    const Bytes custom(513, 'c');
    KRVN_PARAM pc[] = {octets(KRVN_MAC_PARAM_CUSTOM, custom), end()};
    EXPECT_EQ(m.set(pc), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_CUSTOM_LENGTH);
    const Bytes custom512(512, 'c');
    KRVN_PARAM pc512[] = {octets(KRVN_MAC_PARAM_CUSTOM, custom512), end()};
    EXPECT_EQ(m.set(pc512), 1);
    // 2097151 bytes is 16777208 bits, which still fits in three bytes; one byte more gives 2^24
    // bits and is refused.
    for (auto [out, ok] : {std::pair{size_t{2097152}, 0}, std::pair{size_t{2097151}, 1}}) {
      KRVN_PARAM ps[] = {KRVN_PARAM_construct_size_t(KRVN_MAC_PARAM_SIZE, &out), end()};
      EXPECT_EQ(m.set(ps), ok) << out;
      if (!ok) {
        EXPECT_EQ(last_reason(), PROV_R_INVALID_OUTPUT_LENGTH);
      }
    }
  }
}

}  // namespace
