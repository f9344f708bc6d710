/*
 * Exercises the adapters that let interface slots reach functions whose signatures do not fit a
 * slot: macro forms, calls with too many arguments, and records passed or returned by value. The
 * tests call the adapter entries directly, with a FakeInterface as the first argument. For an
 * argument-block pair the builder runs first and packs some of the arguments, then the caller half
 * reads the block, makes the call and frees the block. Tests that watch for leaks compare the
 * count of live exec objects before the builder with the count after the caller.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/adapters.h"
#include "frame/macro_forms.h"
#include "frame/pbe_slots.h"
#include "include/korvane/evp.h"
#include "include/korvane/err.h"
#include "include/korvane/x509.h"
#include "runtime/per_opener.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/support/err_records.h"

namespace {

// Counts runs of eight_args; a test that checks it sets it to 0 first.
int calls = 0;

// The five packed arguments each get their own power of ten, so a lost or swapped one changes the
// sum. The three direct ones all count once.
long eight_args(int a, const char *b, long c, int d, int e, int f, int g, int h) {
  ++calls;
  return a + static_cast<long>(std::strlen(b)) + c + d * 10 + e * 100 + f * 1000 + g * 10000 + h * 100000;
}

using Pair = frame::adapt::ArgBlock<&eight_args, 3>;

// An interface whose environment is the implicit opener, as a slot sees it.
struct FakeInterface {
  Interface iface{};
  FakeInterface() {
    iface.Data.EnvironmentPointer = reinterpret_cast<APTR>(krvn::data::current_base());
  }
};

// The old error-raising call records the caller's place under the form's
// own name, whatever function code it is given.
TEST(MacroForm, ObsoletePutErrorRecordsTheCallersFileAndLine) {
  FakeInterface fi;
  ERR_clear_error();
  for (int func : {0, 123, -1}) {
    frame::macro::put_error_entry(&fi.iface, ERR_LIB_BN, func, 121, "app/keys.c", 77);
    // Draining also empties the queue, so each round finds just the record it made itself.
    auto errs = qtest::drain_errors();
    ASSERT_EQ(errs.size(), 1u) << func;
    EXPECT_EQ(errs[0].code, ERR_PACK(ERR_LIB_BN, 0, 121));
    EXPECT_EQ(errs[0].file, "app/keys.c");
    EXPECT_EQ(errs[0].line, 77);
    EXPECT_EQ(errs[0].func, "LIB_OBSOLETE_ERR_put_error");
    EXPECT_EQ(errs[0].data, "") << "no text";
  }
}

// The context-flags form answers the flag word of the context's cipher,
// and 0 for a context that has none yet.
TEST(MacroForm, CipherContextFlagsAreThoseOfItsCipher) {
  FakeInterface fi;
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(frame::macro::cipher_ctx_flags_entry(&fi.iface, ctx), 0u);
  const unsigned char key[16] = {0};
  // The sixteen zero bytes serve as both key and counter block, since only the flags matter here.
  ASSERT_EQ(EVP_EncryptInit_ex2(ctx, EVP_aes_128_ctr(), key, key, nullptr), 1);
  EXPECT_EQ(frame::macro::cipher_ctx_flags_entry(&fi.iface, ctx), EVP_CIPHER_get_flags(EVP_CIPHER_CTX_get0_cipher(ctx)));
  EXPECT_EQ(frame::macro::cipher_ctx_flags_entry(&fi.iface, ctx) & EVP_CIPH_MODE, unsigned(EVP_CIPH_CTR_MODE));
  EVP_CIPHER_CTX_free(ctx);
}

// The name-hash form is the canonical hash in the default context; a name
// that cannot be hashed gives 0.
TEST(MacroForm, NameHashIsTheCanonicalHash) {
  FakeInterface fi;
  X509_NAME *name = X509_NAME_new();
  ASSERT_EQ(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("Quorix"),
                                       -1, -1, 0),
            1);
  const unsigned long h = frame::macro::name_canonical_hash_entry(&fi.iface, name);
  EXPECT_NE(h, 0u);
  EXPECT_EQ(h, X509_NAME_canonical_hash_ex(name, nullptr, nullptr, nullptr));
  EXPECT_EQ(frame::macro::name_canonical_hash_entry(&fi.iface, nullptr), 0u);
  X509_NAME_free(name);
}

TEST(ArgBlock, BuilderPacksTheTrailingArgumentsAndTheCallerUnpacksThem) {
  FakeInterface fi;
  calls = 0;
  // Read before the builder allocates, so equality at the end means the block is gone again.
  long live = qx_exec_live_objects();
  QX_WORD *block = Pair::builder(&fi.iface, 1, 2, 3, 4, 5);
  ASSERT_NE(block, nullptr);
  // The first three arguments are passed directly and 1 to 5 come out of the block: 19 + 10 + 200
  // + 3000 + 40000 + 500000 = 543229.
  EXPECT_EQ(Pair::caller(&fi.iface, 7, "abc", 9, block), 7 + 3 + 9 + 10 + 200 + 3000 + 40000 + 500000);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(qx_exec_live_objects(), live) << "the caller frees the block";
}

TEST(ArgBlock, AFailedBuilderMakesTheCallerFailWithoutCalling) {
  FakeInterface fi;
  calls = 0;
  long live = qx_exec_live_objects();
  // The fault is on around the builder alone. The caller's 0 therefore comes from the null block
  // and not from an allocation failing inside the caller.
  qx_fault_set("alloc", 1);
  QX_WORD *block = Pair::builder(&fi.iface, 1, 2, 3, 4, 5);
  qx_fault_set("alloc", 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(Pair::caller(&fi.iface, 7, "abc", 9, block), 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(qx_exec_live_objects(), live);
}

TEST(ArgBlock, ABlockWithoutReaderStillHoldsItsWords) {
  FakeInterface fi;
  // This builder has no caller half to free the block, so the test does it with rt_free.
  QX_WORD *block = frame::adapt::BlockBuilder<3>::builder(&fi.iface, 4, 5, 6);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 4u);
  EXPECT_EQ(block[2], 6u);
  rt_free(block);
}

// scrypt's two slot forms give the key of the plain call: 32-bit costs
// widened, and the extended form's arguments split between the pair.
TEST(ScryptSlots, NarrowedFormAndArgumentBlockPairDeriveAsTheCall) {
  FakeInterface fi;
  const auto *salt = reinterpret_cast<const unsigned char *>("NaCl");
  unsigned char want[32], narrowed[32], paired[32];
  ASSERT_EQ(EVP_PBE_scrypt("password", 8, salt, 4, 16, 2, 3, 0, want, sizeof want), 1);
  EXPECT_EQ(frame::pbe::scrypt_words_entry(&fi.iface, "password", 8, salt, 4, 16, 2, 3, 0, narrowed, sizeof narrowed), 1);
  EXPECT_EQ(std::memcmp(narrowed, want, sizeof want), 0);
  using Scrypt = frame::pbe::ScryptExBlock::Pair;
  long live = qx_exec_live_objects();
  // The block does not simply hold the tail of the argument list: the salt length travels in it,
  // while the costs stay with the caller half. It also carries the address of the output buffer,
  // which must stay valid until the call.
  QX_WORD *block = Scrypt::build(&fi.iface, 4, paired, sizeof paired, nullptr, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Scrypt::call(&fi.iface, "password", 8, salt, 16, 2, 3, 0, block), 1);
  EXPECT_EQ(std::memcmp(paired, want, sizeof want), 0);
  EXPECT_EQ(qx_exec_live_objects(), live);
}

struct Record {
  const char *key;
  unsigned type;
  void *data;
  size_t size;
  size_t returned;
};

// The last field starts with all bits set, a value that a zeroed or partly copied record would not
// show.
Record make_record(const char *key, int *v) { return {key, 1, v, sizeof *v, ~size_t{0}}; }

struct Suite {
  uint16_t kem, kdf, aead;
};
int suite_sum(Suite s, int extra) { return s.kem + s.kdf + s.aead + extra; }
// The mode counts in thousands and the tag adds 1 only for a leading 'q', so an argument that
// lands in the wrong place changes the result.
int suite_between(int mode, Suite s, const char *tag) { return mode * 1000 + s.kem + s.kdf + s.aead + (tag[0] == 'q'); }

TEST(ByValue, RecordsTravelThroughPointers) {
  FakeInterface fi;
  int v = 5;
  Record out{};
  // The place for the result follows the interface, ahead of the function's own arguments, and the
  // same address comes back as the return value.
  Record *r = frame::adapt::ReturnByValue<&make_record>::entry(&fi.iface, &out, "size", &v);
  EXPECT_EQ(r, &out);
  EXPECT_STREQ(out.key, "size");
  EXPECT_EQ(out.data, &v);
  EXPECT_EQ(out.returned, ~size_t{0});
  Suite s{0x10, 0x1, 0x3};
  // The suite adds up to 0x10 + 0x1 + 0x3 = 0x14, which is 20, so the result is 120.
  EXPECT_EQ(frame::adapt::FirstByValue<&suite_sum>::entry(&fi.iface, &s, 100), 0x14 + 100);
  // A record after other arguments: only its own position takes an address.
  EXPECT_EQ((frame::adapt::ByValueAt<&suite_between, 1>::Fn::entry(&fi.iface, 3, &s, "q")), 3000 + 0x14 + 1);
}

}  // namespace
