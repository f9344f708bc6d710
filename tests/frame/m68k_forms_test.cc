// Slots that take or return 64-bit integers or reals answer a 68k caller,
// whose registers carry such a value as a pair (high word first, a wide
// result in D0:D1), exactly as they answer a native caller of interface
// "main". The library file serves both; the static archive only tells which
// vector leads to which slot.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "frame/interface_main.h"
#include "include/internal/bio.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/ct.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "include/korvane/init.h"
#include "include/korvane/params.h"
#include "include/korvane/rand.h"
#include "include/korvane/ssl.h"
#include "include/korvane/sslerr.h"
#include "include/internal/evp_pkey_ctx.h"
#include "include/korvane/evp.h"
#include "include/korvane/hpke.h"
#include "include/korvane/x509.h"
#include "include/quorix/slots.h"
#include "tests/support/slot_calls.h"

namespace {

using namespace qtest;

// The slots the tests below call through their vectors.
const std::set<std::string> kTested = {
    "PKCS5_pbe2_set_scrypt",
    "BIO_number_read",       "BIO_number_written",       "BIO_sendmmsg",
    "BIO_recvmmsg",          "CRYPTO_atomic_add64",      "CRYPTO_atomic_and",
    "CRYPTO_atomic_or",      "CRYPTO_atomic_store",      "KORVANE_init_crypto",      "KORVANE_init_ssl",
    "KRVN_get_max_threads",  "KRVN_set_max_threads",     "ASN1_INTEGER_set_int64",
    "ASN1_INTEGER_set_uint64", "ASN1_ENUMERATED_set_int64", "KRVN_PARAM_set_int64",
    "KRVN_PARAM_set_uint64", "KRVN_PARAM_set_double",    "KRVN_PARAM_BLD_push_int64",
    "KRVN_PARAM_BLD_push_uint64", "KRVN_PARAM_BLD_push_double", "RAND_add",
    "EVP_PKEY_CTX_ctrl_uint64", "EVP_PKEY_CTX_set_scrypt_N", "EVP_PKEY_CTX_set_scrypt_r",
    "EVP_PKEY_CTX_set_scrypt_p", "EVP_PKEY_CTX_set_scrypt_maxmem_bytes", "KRVN_HPKE_CTX_set_seq",
    "SCT_get_timestamp",     "SCT_set_timestamp",        "SCT_new_from_base64",
    "CT_POLICY_EVAL_CTX_get_time", "CT_POLICY_EVAL_CTX_set_time",
    "SSL_CTX_get_options",   "SSL_CTX_set_options",      "SSL_CTX_clear_options",
    "SSL_get_options",       "SSL_set_options",          "SSL_clear_options",
    "SSL_write_ex2",         "SSL_sendfile",
    "SSL_shutdown_ex",       "SSL_stream_conclude",      "SSL_new_stream",
    "SSL_get_stream_id",     "SSL_set_incoming_stream_policy", "SSL_accept_stream",
    "SSL_set_value_uint",    "SSL_poll"};

// Reaches one slot by two routes: NATIVE calls it as a native program would, and M68K goes through
// the library base's vector with its arguments laid out in a Regs68k. Most tests set a value by
// one route and read it by the other, or compare the two answers.
class WideSlots : public SlotTest {
 protected:
  // Calls the named slot through its 68k vector; the registers come back as
  // the library left them.
  Regs68k &call68k(const char *name, unsigned slot, Regs68k &regs) {
    // The set is kept by hand. A slot called here but not listed fails at once, and the last test
    // compares the list with the slot table, so a new typed slot needs both an entry there and a
    // call in a test.
    EXPECT_TRUE(kTested.count(name)) << name;
    // These are EXPECTs, so the registers are returned even after a failure and the caller's own
    // check still runs.
    EXPECT_EQ(frame::slot_info(slot).m68k, frame::Slot68k::kTyped) << name;
    EXPECT_TRUE(call_vector(base_, slot, regs)) << name << " has a vector";
    return regs;
  }
  // The calling task's registration (slots 5 and 7), which what answers per
  // task needs: the random method layer, the task's clock.
  int register_task() {
    using task_init_fn = int (*)(Interface *, const TagItem *);
    // The callers take 0 as success. A test that registers has to call end_task() itself, because
    // TearDown below does not.
    return QUORIX_SLOT(main_, 5, task_init_fn)(main_, nullptr);
  }
  void end_task() {
    using task_cleanup_fn = int (*)(Interface *);
    QUORIX_SLOT(main_, 7, task_cleanup_fn)(main_);
  }
  // A TLS connection on a context of its own (ctx_), both freed after the
  // test; null when either could not be made.
  SSL *connection() {
    // Call this once per test: a second call would overwrite ctx_ and s_, and TearDown would free
    // only the later pair. If the context fails, SSL_new is skipped and s_ stays null.
    ctx_ = NATIVE(SSL_CTX_new, NATIVE(TLS_any_version_method));
    s_ = ctx_ != nullptr ? NATIVE(SSL_new, ctx_) : nullptr;
    return s_;
  }
  // The connection goes before its context, and both before the base class's teardown, since
  // freeing them still calls into the library. A test that made no connection passes null to both.
  void TearDown() override {
    NATIVE(SSL_free, s_);
    NATIVE(SSL_CTX_free, ctx_);
    SlotTest::TearDown();
  }

  SSL_CTX *ctx_ = nullptr;
  SSL *s_ = nullptr;
};

// The name, for messages, and the slot number come from one token, so they cannot disagree. The
// call yields a reference to regs, so d0() or d0d1() can be read straight off it.
#define M68K(name, regs) call68k(#name, QUORIX_SLOT_##name, regs)

TEST_F(WideSlots, StreamCountsComeBackInD0AndD1) {
  BIO *b = NATIVE(BIO_new, NATIVE(BIO_s_mem));
  ASSERT_NE(b, nullptr);
  char buf[4];
  ASSERT_EQ(NATIVE(BIO_write, b, "hello", 5), 5);
  ASSERT_EQ(NATIVE(BIO_read, b, buf, 3), 3);
  // The write and read above left the counts at 5 written and 3 read. Adding 5 and 0x7F to the
  // high words gives 5:3 and 0x7F:5, pairs whose halves differ, so a dropped or swapped word
  // changes the result.
  b->num_read += uint64_t{5} << 32;  // a count past 4 GiB shows both words
  b->num_write += uint64_t{0x7F} << 32;
  EXPECT_EQ(NATIVE(BIO_number_read, b), 0x500000003u);
  EXPECT_EQ(NATIVE(BIO_number_written, b), 0x7F00000005u);
  Regs68k r1, r2;
  EXPECT_EQ(M68K(BIO_number_read, r1.ptr(b)).d0d1(), 0x500000003u);
  EXPECT_EQ(M68K(BIO_number_written, r2.ptr(b)).d0d1(), 0x7F00000005u);
  NATIVE(BIO_free, b);
}

// What the latest call of record_batch was given. calls keeps growing, so a test can tell a new
// call from an old record.
struct Batch {
  size_t stride = 0, num = 0;
  uint64_t flags = 0;
  int calls = 0;
};
Batch g_batch;

// Serves as both the send and the receive function, which share one signature. It reports all num
// messages as processed, which shows the caller that the pointer after the 64-bit flags arrived.
int record_batch(BIO *, BIO_MSG *, size_t stride, size_t num, uint64_t flags, size_t *processed) {
  // The old count is read while the new record is being built, before the assignment replaces it.
  g_batch = {stride, num, flags, g_batch.calls + 1};
  *processed = num;
  return 1;
}

TEST_F(WideSlots, MessageBatchesGetTheirFlagsWhole) {
  BIO_METHOD *m = NATIVE(BIO_meth_new, BIO_TYPE_SOURCE_SINK | 0x70, "batches");
  ASSERT_NE(m, nullptr);
  NATIVE(BIO_meth_set_sendmmsg, m, &record_batch);
  NATIVE(BIO_meth_set_recvmmsg, m, &record_batch);
  BIO *b = NATIVE(BIO_new, m);
  ASSERT_NE(b, nullptr);
  NATIVE(BIO_set_init, b, 1);
  BIO_MSG msgs[2] = {};
  // The words are 0x80000001 and 2: both are in use, and they differ, so a lost or swapped half
  // shows.
  const uint64_t flags = 0x8000000100000002u;
  struct Way {
    const char *name;
    unsigned slot;
    int (*fn)(BIO *, BIO_MSG *, size_t, size_t, uint64_t, size_t *);
  };
  for (Way w : {Way{"BIO_sendmmsg", QUORIX_SLOT_BIO_sendmmsg, &BIO_sendmmsg},
                Way{"BIO_recvmmsg", QUORIX_SLOT_BIO_recvmmsg, &BIO_recvmmsg}}) {
    size_t processed = 9;
    // The slot's function takes the interface ahead of the listed arguments; WithSelf forms that
    // type from the plain one.
    auto native = QUORIX_SLOT(main_, w.slot, WithSelf<decltype(w.fn)>::type);
    EXPECT_EQ(native(main_, b, msgs, sizeof(BIO_MSG), 2, flags, &processed), 1) << w.name;
    // Copied, because the call through the vector below overwrites g_batch.
    const Batch by_native = g_batch;
    processed = 9;
    Regs68k r;
    // The flags take the fifth and sixth places, which puts the count pointer in the seventh. If
    // they took only one, the pointer would be read from the wrong place.
    r.ptr(b).ptr(msgs).word(sizeof(BIO_MSG)).word(2).pair(flags).ptr(&processed);
    EXPECT_EQ(call68k(w.name, w.slot, r).d0(), 1) << w.name;
    EXPECT_EQ(processed, 2u);
    // Exactly one more call: the vector has reached the method, and only once.
    EXPECT_EQ(g_batch.calls, by_native.calls + 1);
    EXPECT_EQ(g_batch.flags, flags) << w.name;
    EXPECT_EQ(g_batch.stride, by_native.stride);
    EXPECT_EQ(g_batch.num, by_native.num);
  }
  NATIVE(BIO_free, b);
  NATIVE(BIO_meth_free, m);
}

TEST_F(WideSlots, AtomicsTakeTheirOperandAsAPair) {
  CRYPTO_RWLOCK *lock = NATIVE(CRYPTO_THREAD_lock_new);
  ASSERT_NE(lock, nullptr);
  const uint64_t op = 0x0000000300000005u;
  struct Case {
    const char *name;
    unsigned slot;
    uint64_t start, after;
  };
  // The results depend on both halves. The addition carries from the low word into the high one:
  // 0x1FFFFFFFF + 0x300000005 = 0x500000004. The AND leaves just 4, and the OR gives
  // 0x100000030000000D.
  for (Case c : {Case{"CRYPTO_atomic_add64", QUORIX_SLOT_CRYPTO_atomic_add64, 0x1FFFFFFFFu, 0x1FFFFFFFFu + op},
                 Case{"CRYPTO_atomic_and", QUORIX_SLOT_CRYPTO_atomic_and, 0xFFFFFFF0FFFFFFF4u, op & 0xFFFFFFF0FFFFFFF4u},
                 Case{"CRYPTO_atomic_or", QUORIX_SLOT_CRYPTO_atomic_or, 0x1000000000000008u, op | 0x1000000000000008u}}) {
    uint64_t val = c.start, ret = 0;
    using Op = int (*)(Interface *, uint64_t *, uint64_t, uint64_t *, CRYPTO_RWLOCK *);
    EXPECT_EQ(QUORIX_SLOT(main_, c.slot, Op)(main_, &val, op, &ret, lock), 1) << c.name;
    EXPECT_EQ(val, c.after) << c.name;
    // The native call has already changed val, so it starts over; ret is cleared so that its
    // result must come from the vector call.
    val = c.start;
    ret = 0;
    Regs68k r;
    EXPECT_EQ(call68k(c.name, c.slot, r.ptr(&val).pair(op).ptr(&ret).ptr(lock)).d0(), 1) << c.name;
    EXPECT_EQ(val, c.after) << c.name;
    EXPECT_EQ(ret, c.after) << c.name;
  }
  uint64_t dst = 0;
  Regs68k r;
  EXPECT_EQ(M68K(CRYPTO_atomic_store, r.ptr(&dst).pair(0xFEDCBA9876543210u).ptr(lock)).d0(),
            NATIVE(CRYPTO_atomic_store, &dst, 0xFEDCBA9876543210u, lock));
  EXPECT_EQ(dst, 0xFEDCBA9876543210u);
  NATIVE(CRYPTO_THREAD_lock_free, lock);
}

TEST_F(WideSlots, InitialisationAndThreadLimitsAnswerAsNatively) {
  // The last set of options has bit 40, which lies in the high word of the pair, so the wide
  // argument is also tried with a high half that is not zero.
  for (uint64_t opts : {KORVANE_INIT_BASE_ONLY, KORVANE_INIT_LOAD_CRYPTO_STRINGS | KORVANE_INIT_NO_ATEXIT,
                        (uint64_t{1} << 40) | KORVANE_INIT_NO_LOAD_CONFIG}) {
    Regs68k r;
    EXPECT_EQ(M68K(KORVANE_init_crypto, r.pair(opts).ptr(static_cast<void *>(nullptr))).d0(),
              NATIVE(KORVANE_init_crypto, opts, nullptr))
        << std::hex << opts;
  }
  // The TLS stages' options sit above the low word as well.
  const uint64_t ssl_opts = (uint64_t{1} << 40) | KORVANE_INIT_LOAD_SSL_STRINGS | KORVANE_INIT_NO_LOAD_CONFIG;
  Regs68k ssl;
  EXPECT_EQ(M68K(KORVANE_init_ssl, ssl.pair(ssl_opts).ptr(static_cast<void *>(nullptr))).d0(), 1);
  EXPECT_NE(NATIVE(ERR_reason_error_string, ERR_PACK(ERR_LIB_SSL, 0, 185)), nullptr) << "the texts came";
  Regs68k set, get;
  // The limit is 1:4 as a pair, so a call that kept only the low word would set 4. Both routes set
  // the same limit before either reads it back.
  EXPECT_EQ(M68K(KRVN_set_max_threads, set.ptr(static_cast<void *>(nullptr)).pair(0x100000004u)).d0(),
            NATIVE(KRVN_set_max_threads, nullptr, 0x100000004u));
  get.r.d[1] = 0xBAD;  // the low word of the result is written, not left over
  EXPECT_EQ(M68K(KRVN_get_max_threads, get.ptr(static_cast<void *>(nullptr))).d0d1(),
            NATIVE(KRVN_get_max_threads, nullptr));
}

TEST_F(WideSlots, IntegerItemsStoreBothHalves) {
  ASN1_INTEGER *i = NATIVE(ASN1_INTEGER_new);
  ASN1_ENUMERATED *e = NATIVE(ASN1_ENUMERATED_new);
  ASSERT_NE(i, nullptr);
  ASSERT_NE(e, nullptr);
  int64_t s = 0;
  uint64_t u = 0;
  // As a pair this is 0xFFFFFFFE:0xDCBA9877. The high word is not plain sign extension, so a value
  // rebuilt from the low word alone would come out wrong.
  const int64_t negative = -0x123456789;
  Regs68k r1, r2, r3;
  EXPECT_EQ(M68K(ASN1_INTEGER_set_int64, r1.ptr(i).pair(static_cast<uint64_t>(negative))).d0(), 1);
  EXPECT_EQ(NATIVE(ASN1_INTEGER_get_int64, &s, i), 1);
  EXPECT_EQ(s, negative);
  EXPECT_EQ(M68K(ASN1_INTEGER_set_uint64, r2.ptr(i).pair(0xFEDCBA9876543210u)).d0(), 1);
  EXPECT_EQ(NATIVE(ASN1_INTEGER_get_uint64, &u, i), 1);
  EXPECT_EQ(u, 0xFEDCBA9876543210u);
  EXPECT_EQ(M68K(ASN1_ENUMERATED_set_int64, r3.ptr(e).pair(0x7000000000000001u)).d0(), 1);
  EXPECT_EQ(NATIVE(ASN1_ENUMERATED_get_int64, &s, e), 1);
  EXPECT_EQ(s, 0x7000000000000001);
  NATIVE(ASN1_INTEGER_free, i);
  NATIVE(ASN1_ENUMERATED_free, e);
}

TEST_F(WideSlots, ParametersGetTheValueANativeCallerWouldStore) {
  int64_t s = 0;
  uint64_t u = 0;
  double d = 0;
  // Each record describes a full 8-byte variable, so the stored value can be read straight from s,
  // u or d without a getter.
  KRVN_PARAM ps = {"s", KRVN_PARAM_INTEGER, &s, sizeof s, KRVN_PARAM_NOT_MODIFIED};
  KRVN_PARAM pu = {"u", KRVN_PARAM_UNSIGNED_INTEGER, &u, sizeof u, KRVN_PARAM_NOT_MODIFIED};
  KRVN_PARAM pd = {"d", KRVN_PARAM_REAL, &d, sizeof d, KRVN_PARAM_NOT_MODIFIED};
  Regs68k r1, r2, r3;
  // -5000000000 does not fit 32 bits; it travels as 0xFFFFFFFE:0xD5FA0E00.
  EXPECT_EQ(M68K(KRVN_PARAM_set_int64, r1.ptr(&ps).pair(static_cast<uint64_t>(-5000000000))).d0(), 1);
  EXPECT_EQ(s, -5000000000);
  EXPECT_EQ(M68K(KRVN_PARAM_set_uint64, r2.ptr(&pu).pair(0x8000000000000003u)).d0(), 1);
  EXPECT_EQ(u, 0x8000000000000003u);
  EXPECT_EQ(M68K(KRVN_PARAM_set_double, r3.ptr(&pd).real(2.5)).d0(), 1);
  EXPECT_EQ(d, 2.5);
  // The same stores made natively leave the same bytes.
  const int64_t s68k = s;
  const uint64_t u68k = u;
  const double d68k = d;
  // Cleared so that the comparisons below cannot be met by what the vector calls left behind.
  s = 0, u = 0, d = 0;
  EXPECT_EQ(NATIVE(KRVN_PARAM_set_int64, &ps, -5000000000), 1);
  EXPECT_EQ(NATIVE(KRVN_PARAM_set_uint64, &pu, 0x8000000000000003u), 1);
  EXPECT_EQ(NATIVE(KRVN_PARAM_set_double, &pd, 2.5), 1);
  EXPECT_EQ(s, s68k);
  EXPECT_EQ(u, u68k);
  // Compares bit patterns, which is stricter than ==, as that takes 0.0 and -0.0 for equal.
  EXPECT_EQ(std::memcmp(&d, &d68k, sizeof d), 0);
}

TEST_F(WideSlots, BuilderPushesKeepTheirValues) {
  KRVN_PARAM_BLD *bld = NATIVE(KRVN_PARAM_BLD_new);
  ASSERT_NE(bld, nullptr);
  Regs68k r1, r2, r3;
  // The key comes before the value, so the pair starts at the third place. -0x100000001 is
  // 0xFFFFFFFE:0xFFFFFFFF.
  EXPECT_EQ(M68K(KRVN_PARAM_BLD_push_int64, r1.ptr(bld).ptr("s").pair(static_cast<uint64_t>(-0x100000001))).d0(), 1);
  EXPECT_EQ(M68K(KRVN_PARAM_BLD_push_uint64, r2.ptr(bld).ptr("u").pair(0xC0000000DEADBEEFu)).d0(), 1);
  // A magnitude this small exists only in double precision: a detour through float would turn it
  // into negative zero.
  EXPECT_EQ(M68K(KRVN_PARAM_BLD_push_double, r3.ptr(bld).ptr("d").real(-1.0e-300)).d0(), 1);
  EXPECT_EQ(NATIVE(KRVN_PARAM_BLD_push_double, bld, "n", -1.0e-300), 1);
  KRVN_PARAM *params = NATIVE(KRVN_PARAM_BLD_to_param, bld);
  ASSERT_NE(params, nullptr);
  int64_t s = 0;
  uint64_t u = 0;
  // n starts at 1 and d at 0, so the final comparison of the two cannot succeed merely because
  // both reads failed.
  double d = 0, n = 1;
  EXPECT_EQ(NATIVE(KRVN_PARAM_get_int64, NATIVE(KRVN_PARAM_locate, params, "s"), &s), 1);
  EXPECT_EQ(NATIVE(KRVN_PARAM_get_uint64, NATIVE(KRVN_PARAM_locate, params, "u"), &u), 1);
  EXPECT_EQ(NATIVE(KRVN_PARAM_get_double, NATIVE(KRVN_PARAM_locate, params, "d"), &d), 1);
  EXPECT_EQ(NATIVE(KRVN_PARAM_get_double, NATIVE(KRVN_PARAM_locate, params, "n"), &n), 1);
  EXPECT_EQ(s, -0x100000001);
  EXPECT_EQ(u, 0xC0000000DEADBEEFu);
  EXPECT_EQ(d, -1.0e-300);
  EXPECT_EQ(d, n);
  NATIVE(KRVN_PARAM_free, params);
  NATIVE(KRVN_PARAM_BLD_free, bld);
}

// What record_add last saw. The test clears it first, so its counts start from zero.
struct Added {
  int calls = 0, num = 0;
  double randomness = 0;
};
Added g_added;

// Takes the place of the random method's add function and keeps the estimate as it arrived, so the
// test can compare it exactly.
int record_add(const void *, int num, double randomness) {
  g_added = {g_added.calls + 1, num, randomness};
  return 1;
}

TEST_F(WideSlots, AnAddedEstimateOfRandomnessArrivesWhole) {
  ASSERT_EQ(register_task(), 0);
  // The library is given only the record's address, so the record is static and stays in place
  // until the null call below takes it out of use.
  static const RAND_METHOD kRecord = {nullptr, nullptr, nullptr, record_add, nullptr, nullptr};
  ASSERT_EQ(NATIVE(RAND_set_rand_method, &kRecord), 1);
  g_added = {};
  Regs68k r;
  // 0.75 is 0x3FE80000:0 as a pair. With its words swapped it would be a tiny denormal number, not
  // 0.75.
  M68K(RAND_add, r.ptr("abc").word(3).real(0.75));
  EXPECT_EQ(g_added.calls, 1);
  EXPECT_EQ(g_added.num, 3);
  EXPECT_EQ(g_added.randomness, 0.75);
  NATIVE(RAND_add, "abcd", 4, -2.5e10);
  EXPECT_EQ(g_added.calls, 2);
  EXPECT_EQ(g_added.randomness, -2.5e10);
  // Resets the method while the task is still registered, since the random method layer answers
  // per task.
  EXPECT_EQ(NATIVE(RAND_set_rand_method, nullptr), 1);
  end_task();
}

// scrypt's three 64-bit costs arrive whole: the identifier a 68k caller
// gets encodes as the native one (the same salt and IV given to both).
TEST_F(WideSlots, ScryptParametersKeepTheirCosts) {
  const EVP_CIPHER *aes = NATIVE(EVP_aes_128_cbc);
  unsigned char salt[8] = {1, 2, 3, 4, 5, 6, 7, 8}, iv[16] = {9};
  Regs68k r;
  // Four single places and three pairs make ten in all. Each cost has a zero high word, so swapped
  // halves would turn 0x4000 into 0x4000 times 2^32, and a cost taken as one word would shift
  // those after it.
  M68K(PKCS5_pbe2_set_scrypt, r.ptr(aes).ptr(salt).word(8).ptr(iv).pair(0x4000).pair(8).pair(1));
  // The result is a pointer, so it is taken from the raw D0 value and not through d0(), which
  // gives a signed number.
  auto *from68k = reinterpret_cast<X509_ALGOR *>(r.r.d[0]);
  X509_ALGOR *native = NATIVE(PKCS5_pbe2_set_scrypt, aes, salt, 8, iv, 0x4000, 8, 1);
  ASSERT_NE(from68k, nullptr);
  ASSERT_NE(native, nullptr);
  unsigned char *a = nullptr, *b = nullptr;
  // With a null output pointer the encoder allocates the buffer itself, so a and b are released
  // below with CRYPTO_free.
  const int la = NATIVE(i2d_X509_ALGOR, from68k, &a), lb = NATIVE(i2d_X509_ALGOR, native, &b);
  ASSERT_GT(la, 0);
  // Must hold before the memcmp, which reads la bytes from both buffers.
  ASSERT_EQ(la, lb);
  EXPECT_EQ(std::memcmp(a, b, static_cast<size_t>(la)), 0);
  NATIVE(CRYPTO_free, a, "", 0);
  NATIVE(CRYPTO_free, b, "", 0);
  NATIVE(X509_ALGOR_free, from68k);
  NATIVE(X509_ALGOR_free, native);
}

// A key-context control with a 64-bit value hands the method a pointer
// to the whole value. The method customises digests, so it takes controls
// before any operation.
uint64_t g_ctrl_value = 0;
// Accepts just command 5 with a zero p1, the form in which the test expects the 64-bit control to
// arrive. Anything else answers 0, so the test's check for 1 fails.
int record_u64_ctrl(EVP_PKEY_CTX *, int cmd, int p1, void *p2) {
  if (cmd != 5 || p1 != 0 || p2 == nullptr) return 0;
  std::memcpy(&g_ctrl_value, p2, sizeof g_ctrl_value);
  return 1;
}
int no_digest_change(EVP_PKEY_CTX *, EVP_MD_CTX *) { return 1; }

TEST_F(WideSlots, KeyContextControlsGetTheWholeValue) {
  EVP_PKEY_METHOD *m = NATIVE(EVP_PKEY_meth_new, EVP_PKEY_DH, 0);
  ASSERT_NE(m, nullptr);
  NATIVE(EVP_PKEY_meth_set_ctrl, m, record_u64_ctrl, nullptr);
  NATIVE(EVP_PKEY_meth_set_digest_custom, m, no_digest_change);
  // From here the library's list of methods refers to m, so a context made for this key type can
  // pick it up. The test has to take it out again, or later tests would meet it.
  ASSERT_EQ(NATIVE(EVP_PKEY_meth_add0, m), 1);
  EVP_PKEY_CTX *ctx = NATIVE(EVP_PKEY_CTX_new_id, EVP_PKEY_DH, nullptr);
  ASSERT_NE(ctx, nullptr);
  // -1 for the key type and for the operation means that any will do. The native call below passes
  // the same two values.
  const uint32_t any = static_cast<uint32_t>(-1);
  Regs68k r;
  EXPECT_EQ(M68K(EVP_PKEY_CTX_ctrl_uint64, r.ptr(ctx).word(any).word(any).word(5).pair(0x8000000100000002u)).d0(), 1);
  EXPECT_EQ(g_ctrl_value, 0x8000000100000002u);
  // Cleared so that the native call has to deliver the value itself.
  g_ctrl_value = 0;
  EXPECT_EQ(NATIVE(EVP_PKEY_CTX_ctrl_uint64, ctx, -1, -1, 5, 0x8000000100000002u), 1);
  EXPECT_EQ(g_ctrl_value, 0x8000000100000002u);
  NATIVE(EVP_PKEY_CTX_free, ctx);
  // The context, which uses the method, is freed first. Removal only takes the method off the
  // list, so it still has to be freed afterwards.
  EXPECT_EQ(NATIVE(EVP_PKEY_meth_remove, m), 1);
  NATIVE(EVP_PKEY_meth_free, m);
}

// The scrypt cost setters hand a legacy method a pointer to the whole
// value, one cost per control.
uint64_t g_scrypt_cost[4];
// Files each cost under its command's distance from EVP_PKEY_CTRL_SCRYPT_N. This relies on the
// four commands being consecutive in the order N, r, p, maxmem; the range check keeps the index
// inside the array.
int record_scrypt_cost(EVP_PKEY_CTX *, int cmd, int, void *p2) {
  if (cmd < EVP_PKEY_CTRL_SCRYPT_N || cmd > EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES || p2 == nullptr) return 0;
  std::memcpy(&g_scrypt_cost[cmd - EVP_PKEY_CTRL_SCRYPT_N], p2, sizeof(uint64_t));
  return 1;
}

TEST_F(WideSlots, ScryptCostsReachTheMethodWhole) {
  constexpr int kScrypt = 973;
  EVP_PKEY_METHOD *m = NATIVE(EVP_PKEY_meth_new, kScrypt, 0);
  ASSERT_NE(m, nullptr);
  NATIVE(EVP_PKEY_meth_set_ctrl, m, record_scrypt_cost, nullptr);
  ASSERT_EQ(NATIVE(EVP_PKEY_meth_add0, m), 1);
  EVP_PKEY_CTX *ctx = NATIVE(EVP_PKEY_CTX_new_id, kScrypt, nullptr);
  ASSERT_NE(ctx, nullptr);
  // The setters take derivations only; this build has no derive init yet.
  ctx->operation = EVP_PKEY_OP_DERIVE;
  // Each setter gets its own value, v to v + 3, so a cost filed under the wrong command shows up.
  // The high word is 0x80000001 in all four.
  const uint64_t v = 0x8000000100000002u;
  Regs68k n, r, p, maxmem;
  EXPECT_EQ(M68K(EVP_PKEY_CTX_set_scrypt_N, n.ptr(ctx).pair(v)).d0(), 1);
  EXPECT_EQ(M68K(EVP_PKEY_CTX_set_scrypt_r, r.ptr(ctx).pair(v + 1)).d0(), 1);
  EXPECT_EQ(M68K(EVP_PKEY_CTX_set_scrypt_p, p.ptr(ctx).pair(v + 2)).d0(), 1);
  EXPECT_EQ(M68K(EVP_PKEY_CTX_set_scrypt_maxmem_bytes, maxmem.ptr(ctx).pair(v + 3)).d0(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_scrypt_cost[i], v + static_cast<uint64_t>(i)) << i;
  EXPECT_EQ(NATIVE(EVP_PKEY_CTX_set_scrypt_N, ctx, v + 9), 1);
  EXPECT_EQ(g_scrypt_cost[0], v + 9);
  // The operation was set by hand, so it is put back to the state of a new context before the
  // context is freed.
  ctx->operation = EVP_PKEY_OP_UNDEFINED;
  NATIVE(EVP_PKEY_CTX_free, ctx);
  EXPECT_EQ(NATIVE(EVP_PKEY_meth_remove, m), 1);
  NATIVE(EVP_PKEY_meth_free, m);
}

TEST_F(WideSlots, HpkeSequenceNumbersArriveWhole) {
  // The context comes from the suite's by-value slot, which takes the
  // suite's address in its place.
  using NewSlot = KRVN_HPKE_CTX *(*)(Interface *, int, const KRVN_HPKE_SUITE *, int, KRVN_LIB_CTX *, const char *);
  using SizeSlot = size_t (*)(Interface *, const KRVN_HPKE_SUITE *);
  const KRVN_HPKE_SUITE suite{0x20, 1, 1};
  EXPECT_EQ(QUORIX_SLOT(main_, 6555, SizeSlot)(main_, &suite), 32u);
  // The suite's address stands where a native call has the record itself; the other arguments keep
  // their order.
  KRVN_HPKE_CTX *ctx =
      QUORIX_SLOT(main_, 6549, NewSlot)(main_, KRVN_HPKE_MODE_BASE, &suite, KRVN_HPKE_ROLE_RECEIVER, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  Regs68k r;
  EXPECT_EQ(M68K(KRVN_HPKE_CTX_set_seq, r.ptr(ctx).pair(0xFEDCBA9876543210u)).d0(), 1);
  uint64_t seq = 0;
  // Read back natively, so an error in the vector's handling of the pair cannot cancel itself out
  // on the way back.
  EXPECT_EQ(NATIVE(KRVN_HPKE_CTX_get_seq, ctx, &seq), 1);
  EXPECT_EQ(seq, 0xFEDCBA9876543210u);
  NATIVE(KRVN_HPKE_CTX_free, ctx);
}

// Millisecond timestamps pass the 32-bit mark within a few weeks of 1970:
// both words must travel.
TEST_F(WideSlots, TimestampsTravelAsRegisterPairs) {
  const uint64_t when = 0x0000017F12345678u;
  SCT *sct = NATIVE(SCT_new);
  ASSERT_NE(sct, nullptr);
  Regs68k set, get;
  M68K(SCT_set_timestamp, set.ptr(sct).pair(when));
  EXPECT_EQ(NATIVE(SCT_get_timestamp, sct), when);
  // Junk in D1 exposes a low word that is never written: the result would then be 0x17F00000BAD.
  get.r.d[1] = 0xBAD;
  EXPECT_EQ(M68K(SCT_get_timestamp, get.ptr(sct)).d0d1(), when);
  NATIVE(SCT_free, sct);

  Regs68k made;
  // The timestamp fills the fourth and fifth places, between the entry type and two string
  // pointers. Were it taken as one word, both pointers would be read from the wrong places. The
  // new SCT's address comes back in D0.
  SCT *from = reinterpret_cast<SCT *>(M68K(SCT_new_from_base64, made.word(0)
                                                                    .ptr("aWFtYXB1YmxpY2tleXNoYXR3b2ZpdmVzaXhkaWdlc3Q=")
                                                                    .word(CT_LOG_ENTRY_TYPE_X509)
                                                                    .pair(when + 1)
                                                                    .ptr("")
                                                                    .ptr("BAMACXNpZ25hdHVyZQ=="))
                                          .r.d[0]);
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(NATIVE(SCT_get_timestamp, from), when + 1);
  EXPECT_EQ(NATIVE(SCT_get_log_entry_type, from), CT_LOG_ENTRY_TYPE_X509);
  NATIVE(SCT_free, from);

  ASSERT_EQ(register_task(), 0);
  CT_POLICY_EVAL_CTX *policy = NATIVE(CT_POLICY_EVAL_CTX_new);
  // Only creating the policy context needs the registered task. Ending it before the null check
  // means a failed assertion cannot leave the task registered.
  end_task();
  ASSERT_NE(policy, nullptr);
  Regs68k pset, pget;
  M68K(CT_POLICY_EVAL_CTX_set_time, pset.ptr(policy).pair(when + 2));
  EXPECT_EQ(NATIVE(CT_POLICY_EVAL_CTX_get_time, policy), when + 2);
  EXPECT_EQ(M68K(CT_POLICY_EVAL_CTX_get_time, pget.ptr(policy)).d0d1(), when + 2);
  NATIVE(CT_POLICY_EVAL_CTX_free, policy);
}

// Option bits above the low word (TLS 1.3 and later options) must reach
// the word and come back.
TEST_F(WideSlots, OptionWordsKeepTheirHighHalf) {
  const uint64_t high = uint64_t{1} << 35;
  SSL *s = connection();
  ASSERT_NE(s, nullptr);
  const uint64_t ctx_before = NATIVE(SSL_CTX_get_options, ctx_);
  // Every call gets registers of its own, because a call leaves its result in D0 and D1, and
  // arguments are added to a fresh set.
  Regs68k a, b, c;
  // Bit 35 and bit 0 put one bit in each half, 8:1 as a pair. The call answers with the whole new
  // word, so the argument and the result are both checked.
  EXPECT_EQ(M68K(SSL_CTX_set_options, a.ptr(ctx_).pair(high | 1)).d0d1(), ctx_before | high | 1);
  EXPECT_EQ(M68K(SSL_CTX_get_options, b.ptr(ctx_)).d0d1(), ctx_before | high | 1);
  // Takes the two bits out again; the expected value also holds if one of them was set before the
  // test.
  EXPECT_EQ(M68K(SSL_CTX_clear_options, c.ptr(ctx_).pair(high | 1)).d0d1(), ctx_before & ~(high | 1));
  const uint64_t s_before = NATIVE(SSL_get_options, s);
  Regs68k d, e, f;
  EXPECT_EQ(M68K(SSL_set_options, d.ptr(s).pair(high)).d0d1(), s_before | high);
  EXPECT_EQ(M68K(SSL_get_options, e.ptr(s)).d0d1(), s_before | high);
  EXPECT_EQ(M68K(SSL_clear_options, f.ptr(s).pair(high)).d0d1(), s_before & ~high);
}

// A write flag only in the high word is still a flag, and a file offset
// in its pair leaves the words after it in place.
TEST_F(WideSlots, WriteFlagsAndFileOffsetsArriveWhole) {
  SSL *s = connection();
  ASSERT_NE(s, nullptr);
  NATIVE(SSL_set_connect_state, s);
  // ERR_get_error takes the oldest entry, so anything left in the queue would be mistaken for this
  // test's error.
  NATIVE(ERR_clear_error);
  size_t written = 99;
  Regs68k a, b;
  EXPECT_EQ(M68K(SSL_write_ex2, a.ptr(s).ptr("x").word(1).pair(uint64_t{1} << 40).ptr(&written)).d0(), 0);
  uint32_t e = NATIVE(ERR_get_error);
  EXPECT_EQ(ERR_GET_REASON(e), SSL_R_UNSUPPORTED_WRITE_FLAG);
  // The offset is 2:0 as a pair in the third and fourth places, followed by the size 16 and the
  // flags 0.
  EXPECT_EQ(M68K(SSL_sendfile, b.ptr(s).word(3).pair(uint64_t{1} << 33).word(16).word(0)).d0(), -1);
  e = NATIVE(ERR_get_error);
  EXPECT_EQ(ERR_GET_REASON(e), SSL_R_UNINITIALIZED);
}

// The QUIC calls on a connection without QUIC: each answers a 68k caller
// what it answers a native one, with the same error, and the stream ID's
// "no stream" value comes back in both halves.
TEST_F(WideSlots, QuicCallsOnATlsConnectionAnswerAsNatively) {
  SSL *s = connection();
  ASSERT_NE(s, nullptr);
  // 0x100:3 as a pair, so both halves carry something.
  const uint64_t high = (uint64_t{1} << 40) | 3;
  // Takes the oldest error and then empties the queue, so the next call is judged by its own error
  // alone.
  auto first_error = [&] {
    const uint32_t e = NATIVE(ERR_get_error);
    NATIVE(ERR_clear_error);
    return e;
  };
  // Narrows a native pointer result to the signed 32-bit form that d0() gives, so the two can be
  // compared.
  auto word = [](const SSL *p) { return static_cast<int32_t>(reinterpret_cast<QX_WORD>(p)); };
  struct Answer {
    int32_t result;
    uint32_t error;
  };
  auto expect_same = [&](const char *what, Answer vector, Answer native) {
    EXPECT_EQ(vector.result, native.result) << what;
    EXPECT_EQ(vector.error, native.error) << what;
  };
  // Drops whatever making the connection may have left in the queue.
  first_error();
  Regs68k a, b, c, d, e, f, g;
  EXPECT_EQ(M68K(SSL_get_stream_id, a.ptr(s)).d0d1(), UINT64_MAX);
  // The order matters: a braced list is evaluated from left to right, so the call runs before
  // first_error() reads the queue. The same holds for the native answers below; as plain function
  // arguments the two could run in either order.
  Answer v{M68K(SSL_stream_conclude, b.ptr(s).pair(high)).d0(), first_error()};
  expect_same("SSL_stream_conclude", v, {NATIVE(SSL_stream_conclude, s, high), first_error()});
  v = {M68K(SSL_new_stream, c.ptr(s).pair(high)).d0(), first_error()};
  expect_same("SSL_new_stream", v, {word(NATIVE(SSL_new_stream, s, high)), first_error()});
  v = {M68K(SSL_accept_stream, d.ptr(s).pair(high)).d0(), first_error()};
  expect_same("SSL_accept_stream", v, {word(NATIVE(SSL_accept_stream, s, high)), first_error()});
  v = {M68K(SSL_set_incoming_stream_policy, e.ptr(s).word(1).pair(high)).d0(), first_error()};
  expect_same("SSL_set_incoming_stream_policy", v, {NATIVE(SSL_set_incoming_stream_policy, s, 1, high), first_error()});
  v = {M68K(SSL_set_value_uint, f.ptr(s).word(1).word(2).pair(high)).d0(), first_error()};
  expect_same("SSL_set_value_uint", v, {NATIVE(SSL_set_value_uint, s, 1, 2, high), first_error()});
  // Without QUIC the shutdown is the plain one: a connection that never
  // started answers the same either way.
  v = {M68K(SSL_shutdown_ex, g.ptr(s).pair(high).ptr(static_cast<void *>(nullptr)).word(0)).d0(), first_error()};
  expect_same("SSL_shutdown_ex", v, {NATIVE(SSL_shutdown_ex, s, high, nullptr, 0), first_error()});
}

// Polling's flags take a register pair; the result count's pointer after
// them must still arrive, as must a stride and a timeout before them.
TEST_F(WideSlots, PollFlagsLeaveTheCountPointerInPlace) {
  // A zero timeout makes this a single look that does not wait.
  const struct timeval zero = {0, 0};
  // Starts at 99 so that the expected 0 must have been written through the pointer, which sits in
  // the seventh place after the pair.
  size_t count = 99;
  Regs68k a;
  EXPECT_EQ(M68K(SSL_poll, a.ptr(static_cast<void *>(nullptr))
                               .word(0)
                               .word(sizeof(SSL_POLL_ITEM))
                               .ptr(&zero)
                               .pair((uint64_t{1} << 40) | SSL_POLL_FLAG_NO_HANDLE_EVENTS)
                               .ptr(&count))
                .d0(),
            1);
  EXPECT_EQ(count, 0u) << "an empty array has no item with events";
}

// The handshake-state calls are plain word slots: a 68k caller reaches
// them through their vectors.
TEST_F(WideSlots, HandshakeStateCallsReachA68kCaller) {
  SSL *s = connection();
  ASSERT_NE(s, nullptr);
  Regs68k a, b, c;
  // Uses call_vector directly, because call68k insists on a typed slot listed in kTested, and
  // these slots are neither.
  ASSERT_TRUE(call_vector(base_, QUORIX_SLOT_SSL_get_state, a.ptr(s)));
  EXPECT_EQ(a.d0(), 0) << "before the handshake";
  ASSERT_TRUE(call_vector(base_, QUORIX_SLOT_SSL_is_init_finished, b.ptr(s)));
  EXPECT_EQ(b.d0(), 0);
  ASSERT_TRUE(call_vector(base_, QUORIX_SLOT_SSL_extension_supported, c.word(0)));
  EXPECT_EQ(c.d0(), 1) << "server_name is built in";
}

// Needs no open library, as it reads only the slot table. Comparing whole sets catches both a
// typed slot that is not in the list and a listed name that is no longer typed.
TEST(WideSlotList, EveryTypedSlotIsTestedHere) {
  std::set<std::string> typed;
  for (unsigned s = 0; s < frame::kMainSlots; ++s)
    if (frame::slot_info(s).m68k == frame::Slot68k::kTyped) typed.insert(frame::slot_info(s).name);
  EXPECT_EQ(typed, kTested);
}

}  // namespace
