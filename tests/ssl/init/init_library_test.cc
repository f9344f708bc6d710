// The TLS library's initialisation through the library file: its macro
// forms and the strings stage, per opener.
#include <gtest/gtest.h>

#include <cstdint>

#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/quorix/slots.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using InitSslFn = int (*)(Interface *, uint64_t, const void *);
using InitSslMacroFn = int (*)(Interface *);
using ReasonFn = const char *(*)(Interface *, uint32_t);

// KORVANE_init_ssl with options 0x200002 and with options 0.
constexpr unsigned kInitSslLoadStrings = 1426;
constexpr unsigned kInitSslPlain = 1519;

int init_ssl(Interface *main, uint64_t opts) {
  return QUORIX_SLOT(main, QUORIX_SLOT_KORVANE_init_ssl, InitSslFn)(main, opts, nullptr);
}
// The macro forms take only the interface; their options are fixed by the slot.
int init_ssl_macro(Interface *main, unsigned slot) { return QUORIX_SLOT(main, slot, InitSslMacroFn)(main); }
// Looks up one known reason as a probe: a null text means that the SSL strings are not loaded for
// this opener.
bool ssl_texts_loaded(Interface *main) {
  // "no cipher match"
  return QUORIX_SLOT(main, QUORIX_SLOT_ERR_reason_error_string, ReasonFn)(main, ERR_PACK(ERR_LIB_SSL, 0, 185)) !=
         nullptr;
}
bool crypto_texts_loaded(Interface *main) {
  // "bad reciprocal"
  return QUORIX_SLOT(main, QUORIX_SLOT_ERR_reason_error_string, ReasonFn)(main, ERR_PACK(ERR_LIB_BN, 0, 101)) !=
         nullptr;
}

class InitSslLibrary : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // One open and close before the test body, so that whatever the library sets up only once is
    // not counted as a leak by the live-object check.
    Library *warm = open();
    ASSERT_NE(warm, nullptr);
    close(warm);
  }
};

TEST_F(InitSslLibrary, AFirstCallWithoutTextsDecidesForItsOpenerOnly) {
  long before = qx_exec_live_objects();
  Library *a = open();
  Library *b = open();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Interface *ma = main_of(a);
  Interface *mb = main_of(b);
  EXPECT_EQ(init_ssl(ma, KORVANE_INIT_NO_LOAD_SSL_STRINGS), 1);
  // Still answers 1, though the texts stay out: the strings stage runs once per opener, and the
  // call above has used it up.
  EXPECT_EQ(init_ssl_macro(ma, kInitSslLoadStrings), 1);
  EXPECT_TRUE(crypto_texts_loaded(ma));
  EXPECT_FALSE(ssl_texts_loaded(ma)) << "the first strings stage kept them out";
  // Options 0 leave the strings stage undecided, so the load request that follows still works for
  // b.
  EXPECT_EQ(init_ssl_macro(mb, kInitSslPlain), 1);
  EXPECT_FALSE(ssl_texts_loaded(mb));
  EXPECT_EQ(init_ssl_macro(mb, kInitSslLoadStrings), 1);
  EXPECT_TRUE(ssl_texts_loaded(mb));
  // Asked again after b has loaded its texts, to show that a's state is separate.
  EXPECT_FALSE(ssl_texts_loaded(ma));
  close(a);
  close(b);
  EXPECT_EQ(qx_exec_live_objects(), before);
}

}  // namespace
