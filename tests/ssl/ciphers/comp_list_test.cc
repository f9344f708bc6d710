// The list of compression methods a connection may negotiate: empty here,
// extended only by private identifiers, each identifier once.
#include <gtest/gtest.h>

#include "include/internal/comp.h"
#include "include/korvane/err.h"
#include "include/korvane/sslerr.h"
#include "ssl/ssl_local.h"

namespace {

// Releases the entry alone, not the method it refers to. The methods in these tests are local
// variables and must not be freed.
void free_comp(SSL_COMP *c) { CRYPTO_free(c, __FILE__, __LINE__); }

// The test's own list in the slot for its life, the opener's put back after.
class CompListInItsOwnSlot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comparator orders entries by identifier.
    mine_ = sk_SSL_COMP_new(krvn_comp_id_cmp);
    ASSERT_NE(mine_, nullptr);
    // The setter hands back the list it replaces, which is kept for TearDown.
    saved_ = SSL_COMP_set0_compression_methods(mine_);
    // Leaves an empty error queue, which the test's check for no error relies on.
    ERR_clear_error();
  }
  void TearDown() override {
    // Getting mine_ back shows that nothing replaced the list meanwhile. It must leave the slot
    // before it is freed, or the slot would point at freed memory.
    EXPECT_EQ(SSL_COMP_set0_compression_methods(saved_), mine_);
    sk_SSL_COMP_pop_free(mine_, free_comp);
  }
  KORVANE_STACK_OF(SSL_COMP) *mine_ = nullptr;
  KORVANE_STACK_OF(SSL_COMP) *saved_ = nullptr;
};

// Peeks at the newest error without removing it, so callers clear the queue before the next case.
uint32_t last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

TEST(CompList, StartsEmpty) {
  KORVANE_STACK_OF(SSL_COMP) *list = SSL_COMP_get_compression_methods();
  // Empty means a list with no entries, not a null pointer.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(sk_SSL_COMP_num(list), 0) << "no compression library in this system";
  EXPECT_EQ(SSL_COMP_get_name(nullptr), nullptr);
}

TEST_F(CompListInItsOwnSlot, AddsPrivateIdentifiersOnce) {
  COMP_METHOD method{};
  method.type = 1234;
  method.name = "test-method";
  COMP_METHOD untyped{};

  // The return value is inverted here: 1 is failure and 0 is success.
  EXPECT_EQ(SSL_COMP_add_compression_method(200, nullptr), 1);
  EXPECT_EQ(SSL_COMP_add_compression_method(200, &untyped), 1);
  EXPECT_EQ(ERR_peek_error(), 0u) << "a missing method fails without a reason";
  // 192 and 256 lie just outside the accepted range of 193 to 255, whose two ends are added below.
  for (int id : {0, 1, 192, 256}) {
    ERR_clear_error();
    EXPECT_EQ(SSL_COMP_add_compression_method(id, &method), 1) << id;
    EXPECT_EQ(last_reason(), static_cast<uint32_t>(SSL_R_COMPRESSION_ID_NOT_WITHIN_PRIVATE_RANGE)) << id;
  }
  ERR_clear_error();
  // The higher identifier goes in first, so the lookups below can't depend on entries being added
  // in ascending order.
  EXPECT_EQ(SSL_COMP_add_compression_method(255, &method), 0);
  EXPECT_EQ(SSL_COMP_add_compression_method(193, &method), 0);
  EXPECT_EQ(SSL_COMP_add_compression_method(193, &method), 1);
  EXPECT_EQ(last_reason(), static_cast<uint32_t>(SSL_R_DUPLICATE_COMPRESSION_ID));
  // The refused duplicate has left no entry behind.
  ASSERT_EQ(sk_SSL_COMP_num(mine_), 2);

  const SSL_COMP *found = ssl3_comp_find(mine_, 193);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SSL_COMP_get_id(found), 193);
  EXPECT_STREQ(SSL_COMP_get0_name(found), "test-method");
  EXPECT_STREQ(SSL_COMP_get_name(&method), "test-method");
  EXPECT_EQ(ssl3_comp_find(mine_, 194), nullptr);
  EXPECT_EQ(ssl3_comp_find(mine_, 0), nullptr);
  EXPECT_EQ(ssl3_comp_find(nullptr, 193), nullptr);

  // A session's compression identifier names its entry.
  SSL_SESSION sess{};
  sess.cipher = ssl3_get_cipher_by_id(0x0300002Fu);
  sess.compress_meth = 255;
  SSL_COMP *comp = nullptr;
  EXPECT_EQ(ssl_cipher_get_evp(nullptr, &sess, nullptr, nullptr, nullptr, nullptr, &comp, 0), 1);
  EXPECT_EQ(comp, ssl3_comp_find(mine_, 255));
  ASSERT_NE(comp, nullptr);
  // comp still points at the entry for 255, so the call must overwrite it with null for identifier
  // 0.
  sess.compress_meth = 0;
  EXPECT_EQ(ssl_cipher_get_evp(nullptr, &sess, nullptr, nullptr, nullptr, nullptr, &comp, 0), 1);
  EXPECT_EQ(comp, nullptr);
}

}  // namespace
