// The null cipher: data unchanged, and a decrypted TLS record's MAC
// separated and pointed at.
#include <gtest/gtest.h>

#include "des_prov.h"

namespace {

using namespace destest;
using pctest::hex;

int tls_mac_size(Cipher &ci, size_t n) { return ci.set_size(KRVN_CIPHER_PARAM_TLS_MAC_SIZE, n); }

// Asks for the MAC through an octet pointer parameter, so the call stores an address in ptr and
// copies no bytes. The result is borrowed: after a decrypting update it points into that update's
// input, which must outlive it. The length comes back in return_size.
const unsigned char *tls_mac(Cipher &ci, size_t *len) {
  void *ptr = nullptr;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_octet_ptr(KRVN_CIPHER_PARAM_TLS_MAC, &ptr, 0), KRVN_PARAM_construct_end()};
  EXPECT_EQ(ci.get_params(p), 1);
  *len = p[0].return_size;
  return static_cast<const unsigned char *>(ptr);
}

TEST(NullCipher, CopiesAndSeparatesTheMacWhenDecrypting) {
  const Bytes in = ctest::pattern(100, 9);
  Cipher ci("NULL");
  // The null cipher needs neither a key nor an IV, so both are passed as null pointers.
  ASSERT_EQ(ci.init(true, nullptr, nullptr), 1);
  ASSERT_EQ(tls_mac_size(ci, 20), 1);
  Bytes out(100);
  size_t outl = 0;
  ASSERT_EQ(ci.update(out.data(), &outl, out.size(), in.data(), in.size()), 1);
  EXPECT_EQ(outl, 100u) << "encrypting keeps the MAC";
  EXPECT_EQ(hex(out), hex(in));
  Bytes same = in;
  ASSERT_EQ(ci.cipher(same.data(), &outl, same.size(), same.data(), same.size()), 1);
  EXPECT_EQ(outl, 100u);
  EXPECT_EQ(hex(same), hex(in));

  // The same context turned to decryption separates the MAC.
  ASSERT_EQ(ci.init(false, nullptr, nullptr), 1);
  // The MAC size of 20 set before the first update still holds after the second init, so 25 input
  // bytes leave 25 - 20 = 5 bytes of data.
  const Bytes rec(in.begin(), in.begin() + 25);
  Bytes plain(25, 0);
  ASSERT_EQ(ci.update(plain.data(), &outl, plain.size(), rec.data(), rec.size()), 1);
  EXPECT_EQ(outl, 5u);
  EXPECT_EQ(hex(Bytes(plain.begin(), plain.begin() + 5)), hex(Bytes(rec.begin(), rec.begin() + 5)));
  size_t maclen = 0;
  EXPECT_EQ(tls_mac(ci, &maclen), rec.data() + 5) << "points into the input";
  EXPECT_EQ(maclen, 20u);
  // Emptying the queue first lets the peek below show that the short record fails by return value
  // alone, without raising an error.
  ERR_clear_error();
  EXPECT_EQ(ci.update(plain.data(), &outl, plain.size(), rec.data(), 19), 0) << "shorter than its MAC";
  EXPECT_EQ(ERR_peek_error(), 0u);
  ASSERT_EQ(ci.final(plain.data(), &outl, 0), 1);
  EXPECT_EQ(outl, 0u);

  // A copy starts afresh.
  Cipher copy(ci.dispatch(), ci.dup());
  ASSERT_NE(copy.get(), nullptr);
  // The record that gave 5 bytes above now comes out whole, so the copy does not go on separating
  // a MAC.
  ASSERT_EQ(copy.update(plain.data(), &outl, plain.size(), rec.data(), rec.size()), 1);
  EXPECT_EQ(outl, 25u);
}

TEST(NullCipher, FixedAnswers) { expect_facts(any_row("NULL"), {"NULL", 0, 0, 1, 0}); }

}  // namespace
