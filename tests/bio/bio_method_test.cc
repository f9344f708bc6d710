/*
 * Checks how stream kinds are made and described: the numbering of new type indexes, method
 * records built through the setters, the built-in records, and methods written as 68k code. A
 * method record is filled first, streams are then created from it, and it is freed only after they
 * are gone. The 68k tests register handlers with the emulator, install the returned addresses as
 * if they were C functions, and watch through the handlers' user pointer what reaches them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/library_base.h"
#include "include/internal/bio.h"
#include "runtime/per_opener.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "platform/exec/exec_control.h"
#include "tests/support/fresh_opener.h"

namespace {

TEST(BioIndex, HandsOut129To255ThenMinusOne) {
  qtest::FreshOpener opener;
  for (int want = 129; want <= 255; ++want) ASSERT_EQ(BIO_get_new_index(), want);
  EXPECT_EQ(BIO_get_new_index(), -1);
  EXPECT_EQ(BIO_get_new_index(), -1);
}

TEST(BioIndex, EachOpenerCountsOnItsOwn) {
  int first;
  {
    // The first opener draws two indexes and is gone before the second is made. The second still
    // starts at the same number, so the count belongs to the opener and not to the process.
    qtest::FreshOpener opener;
    first = BIO_get_new_index();
    BIO_get_new_index();
  }
  qtest::FreshOpener other;
  EXPECT_EQ(BIO_get_new_index(), first);
}

int old_write_len;
// Records the length it was given and accepts at most 10 bytes, so the test can see both what the
// converter passed in and how a short result travels back.
int old_write(BIO *, const char *, int len) {
  old_write_len = len;
  return len > 10 ? 10 : len;
}
int old_read(BIO *, char *, int) { return 0; }

TEST(BioMeth, IntLengthSettersInstallTheConverters) {
  BIO_METHOD *m = BIO_meth_new(0x483, "user kind");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name, "user kind");
  EXPECT_EQ(BIO_meth_set_write(m, old_write), 1);
  EXPECT_EQ(BIO_meth_get_write(m), old_write);
  EXPECT_EQ(BIO_meth_get_write_ex(m), bwrite_conv);
  EXPECT_EQ(BIO_meth_set_read(m, old_read), 1);
  EXPECT_EQ(BIO_meth_get_read_ex(m), bread_conv);
  // Installing a write_ex function drops the int-length one, even when it is the converter itself.
  // old_write therefore has to be set again before the stream below can use it.
  EXPECT_EQ(BIO_meth_set_write_ex(m, bwrite_conv), 1);
  EXPECT_EQ(BIO_meth_get_write(m), nullptr);
  BIO_meth_set_write(m, old_write);

  BIO *b = BIO_new(m);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(BIO_method_name(b), "user kind");
  EXPECT_EQ(BIO_method_type(b), 0x483);
  // The data are never looked at: the method only sees the cut length.
  static char dummy[1];
  size_t written = 0;
  // 3000000000 does not fit an int, so the converter cuts it to INT_MAX, 2147483647. old_write
  // answers 10, which comes back through written while the call itself returns 1.
  EXPECT_EQ(BIO_write_ex(b, dummy, 3000000000u, &written), 1);
  EXPECT_EQ(old_write_len, INT_MAX);
  EXPECT_EQ(written, 10u);
  BIO_free(b);

  // With no write function left, BIO_write answers -2 and queues an error, distinct from the -1 of
  // a failed or retryable write.
  BIO_meth_set_write_ex(m, nullptr);
  b = BIO_new(m);
  ERR_clear_error();
  EXPECT_EQ(BIO_write(b, "ab", 2), -2);
  EXPECT_EQ(ERR_peek_last_error(), ERR_PACK(ERR_LIB_BIO, 0, BIO_R_UNSUPPORTED_METHOD));
  ERR_clear_error();
  BIO_free(b);
  BIO_meth_free(m);
  BIO_meth_free(nullptr);
}

TEST(BioMeth, BuiltInRecordsCarryTheirTypesAndNames) {
  struct {
    const BIO_METHOD *m;
    int type;
    const char *name;
  } cases[] = {
      {BIO_s_mem(), 0x401, "memory buffer"},
      {BIO_s_secmem(), 0x401, "secure memory buffer"},
      {BIO_s_null(), 0x406, "NULL"},
      {BIO_s_bio(), 0x413, "BIO pair"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.m->type, c.type) << c.name;
    EXPECT_STREQ(c.m->name, c.name);
  }
}

// A user-defined kind written as 68k code: every operation arrives through
// the emulation with its arguments as register words on the 68k stack.
struct Emulated {
  std::string written;
  int creates = 0, destroys = 0;
};

QX_WORD emul_create(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto *e = static_cast<Emulated *>(user);
  ++e->creates;
  // The first stack word is the stream. A kind with its own create function has to mark the stream
  // initialised itself.
  BIO_set_init(reinterpret_cast<BIO *>(stack[0]), 1);
  return 1;
}
QX_WORD emul_destroy(const QX_WORD *, QxEmulRegs *, void *user) {
  ++static_cast<Emulated *>(user)->destroys;
  return 1;
}
QX_WORD emul_write(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto *e = static_cast<Emulated *>(user);
  const auto *data = reinterpret_cast<const char *>(stack[1]);
  // An int argument sits in the low 32 bits of its word. Going through uint32_t and then int32_t
  // restores the sign where a word is wider: 0xFFFFFFFF becomes -1.
  auto len = static_cast<int32_t>(static_cast<uint32_t>(stack[2]));
  int take = len > 3 ? 3 : len;  // a short write, as int-length kinds may do
  e->written.append(data, static_cast<size_t>(take));
  return static_cast<QX_WORD>(take);
}
QX_WORD emul_puts(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto *e = static_cast<Emulated *>(user);
  const auto *str = reinterpret_cast<const char *>(stack[1]);
  e->written += str;
  return static_cast<QX_WORD>(std::strlen(str));
}
// Here user is the list of operations, not an Emulated. Word 1 is the operation and word 5 the
// result so far; handing that back unchanged lets BIO_puts still return 4.
QX_WORD emul_callback(const QX_WORD *stack, QxEmulRegs *, void *user) {
  auto *opers = static_cast<std::vector<int> *>(user);
  opers->push_back(static_cast<int32_t>(static_cast<uint32_t>(stack[1])));
  return stack[5];  // ret, unchanged
}

TEST(BioMeth, SixtyEightKMethodAndCallbackRunThroughTheBridge) {
  krvn::data::implicit_base();  // brings up the implicit opener and with it exec
  Emulated e;
  APTR create = qx_emul_register(emul_create, &e);
  APTR destroy = qx_emul_register(emul_destroy, &e);
  APTR write = qx_emul_register(emul_write, &e);
  APTR puts = qx_emul_register(emul_puts, &e);
  std::vector<int> opers;
  APTR callback = qx_emul_register(emul_callback, &opers);

  BIO_METHOD *m = BIO_meth_new(0x484, "emulated");
  // The setters take C function types, so the 68k code addresses are cast to fit. They are not C
  // functions, and the library has to run them through the emulation.
  BIO_meth_set_create(m, reinterpret_cast<int (*)(BIO *)>(create));
  BIO_meth_set_destroy(m, reinterpret_cast<int (*)(BIO *)>(destroy));
  BIO_meth_set_write(m, reinterpret_cast<int (*)(BIO *, const char *, int)>(write));
  BIO_meth_set_puts(m, reinterpret_cast<int (*)(BIO *, const char *)>(puts));
  BIO *b = BIO_new(m);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(e.creates, 1);
  EXPECT_EQ(BIO_write(b, "abcdef", 6), 3);
  // The old-style callback takes longs: one register word only where a long
  // is 32 bits wide (the target); elsewhere it has no 68k form.
  const bool long_is_word = sizeof(long) == sizeof(uint32_t);
  if (long_is_word) BIO_set_callback(b, reinterpret_cast<BIO_callback_fn>(callback));
  EXPECT_EQ(BIO_puts(b, "xyz!"), 4);
  EXPECT_EQ(e.written, "abcxyz!");
  EXPECT_EQ(BIO_free(b), 1);
  EXPECT_EQ(e.destroys, 1);
  if (long_is_word) {
    // The callback is installed after the create and the write, so it sees the puts before and
    // after, then the free, which is reported once.
    EXPECT_EQ(opers, (std::vector<int>{BIO_CB_PUTS, BIO_CB_return(BIO_CB_PUTS), BIO_CB_FREE}));
  }
  BIO_meth_free(m);
  // The code addresses stay registered until the stream and the method record that hold them are
  // gone; BIO_free still runs destroy.
  for (APTR code : {create, destroy, write, puts, callback}) qx_emul_unregister(code);
}

QX_WORD emul_batch(const QX_WORD *, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  return 1;
}

TEST(BioMeth, SixtyEightKMessageBatchesCannotBeCalledAndFailWithAnError) {
  krvn::data::implicit_base();
  int runs = 0;
  APTR batch = qx_emul_register(emul_batch, &runs);
  using Mmsg = int (*)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *);
  BIO_METHOD *m = BIO_meth_new(0x485, "emulated batches");
  BIO_meth_set_sendmmsg(m, reinterpret_cast<Mmsg>(batch));
  BIO_meth_set_recvmmsg(m, reinterpret_cast<Mmsg>(batch));
  BIO *b = BIO_new(m);
  ASSERT_NE(b, nullptr);
  // This kind has no create function, so the test marks the stream initialised by hand, ruling
  // that out as the cause of the failures below.
  BIO_set_init(b, 1);
  BIO_MSG msg{};
  for (auto fn : {&BIO_sendmmsg, &BIO_recvmmsg}) {
    ERR_clear_error();
    // Starts at a value other than 0 to show that the failing call itself writes the count.
    size_t processed = 5;
    // The flags are 64 bits wide: a 68k method cannot take them.
    EXPECT_EQ(fn(b, &msg, sizeof msg, 1, 0, &processed), 0);
    EXPECT_EQ(processed, 0u);
    unsigned long e = ERR_peek_last_error();
    EXPECT_EQ(ERR_GET_REASON(e), ERR_R_PASSED_INVALID_ARGUMENT);
  }
  // The refusal has to come before any 68k code runs, for sending and receiving alike.
  EXPECT_EQ(runs, 0);
  BIO_free(b);
  BIO_meth_free(m);
  qx_emul_unregister(batch);
}

}  // namespace
