// The frame around the three generators: reseed policy, chaining, states
// and their errors, locking, and each mechanism's parameters.
#include <gtest/gtest.h>

#include "include/korvane/evp.h"
#include "include/korvane/proverr.h"
#include "include/korvane/randerr.h"
#include "tests/support/kat_file.h"
#include "drbg_support.h"

namespace {

using drbgtest::Bytes;
using drbgtest::expect_error;
using drbgtest::Rand;
using drbgtest::TestParent;
using drbgtest::utf8;

// A CTR-DRBG over the named cipher, instantiated unless told otherwise.
struct Ctr : Rand {
  // The parameters are set before instantiate() because the mechanism cannot be seeded without a
  // cipher. Failures are reported with EXPECT, as ASSERT cannot be used in a constructor, so a
  // test carries on after one.
  Ctr(Rand *parent, const char *cipher = "AES-256-CTR", int use_df = 1, bool inst = true)
      : Rand(krvn_drbg_ctr_functions, parent) {
    EXPECT_EQ(set({utf8(KRVN_DRBG_PARAM_CIPHER, cipher), KRVN_PARAM_construct_int(KRVN_DRBG_PARAM_USE_DF, &use_df)}),
              1);
    if (inst) {
      EXPECT_EQ(instantiate(), 1);
    }
  }
  unsigned reseeds() { return static_cast<unsigned>(get_uint(KRVN_DRBG_PARAM_RESEED_COUNTER)); }
};

TEST(DrbgFrame, NewCtrDrbgReportsItsPolicyAndCountsItsSeedings) {
  TestParent parent;
  Ctr drbg(&parent, "AES-256-CTR", 1, false);
  EXPECT_EQ(drbg.get_uint(KRVN_DRBG_PARAM_RESEED_REQUESTS), 256);
  EXPECT_EQ(drbg.get_uint(KRVN_DRBG_PARAM_RESEED_TIME_INTERVAL), 3600);
  // The counter starts at 1, not 0, and instantiation counts as a seeding, so it reads 2 below.
  // The later tests build on that 2.
  EXPECT_EQ(drbg.reseeds(), 1u);
  // States are compared as plain numbers in these tests: 0 is uninstantiated, 1 is ready and 2 is
  // the error state.
  EXPECT_EQ(drbg.state(), 0);
  EXPECT_EQ(drbg.get_uint(KRVN_RAND_PARAM_STRENGTH), 256);
  // A strength of 256 bits asks for 256 / 8 = 32 bytes of entropy, and for half as many bytes of
  // nonce.
  EXPECT_EQ(drbg.get_size(KRVN_DRBG_PARAM_MIN_ENTROPYLEN), 32);
  EXPECT_EQ(drbg.get_size(KRVN_DRBG_PARAM_MIN_NONCELEN), 16);
  EXPECT_EQ(drbg.get_size(KRVN_RAND_PARAM_MAX_REQUEST), 65536);
  EXPECT_EQ(drbg.get_string(KRVN_DRBG_PARAM_CIPHER), "AES-256-CTR");
  ASSERT_EQ(drbg.instantiate(), 1);
  EXPECT_EQ(drbg.reseeds(), 2u);
  EXPECT_EQ(drbg.state(), 1);
}

TEST(DrbgFrame, InstantiateTwiceFailsUntilUninstantiatedWhichWipesTheState) {
  TestParent parent;
  Ctr drbg(&parent);
  // A live instance has to fail this check, or its success after uninstantiate would prove
  // nothing.
  EXPECT_EQ(drbg.verify_zeroization(), 0);
  EXPECT_EQ(drbg.instantiate(), 0);
  expect_error(ERR_LIB_PROV, PROV_R_ALREADY_INSTANTIATED);
  // The refused second call does not harm the running instance: it stays ready instead of going to
  // the error state.
  EXPECT_EQ(drbg.state(), 1);
  EXPECT_EQ(drbg.uninstantiate(), 1);
  EXPECT_EQ(drbg.verify_zeroization(), 1);
  EXPECT_EQ(drbg.state(), 0);
  EXPECT_EQ(drbg.instantiate(), 1);
}

TEST(DrbgFrame, EveryMechanismIsZeroAfterUninstantiate) {
  TestParent parent;
  Rand hash(krvn_drbg_hash_functions, &parent), hmac(krvn_drbg_hmac_functions, &parent);
  ASSERT_EQ(hash.set({utf8(KRVN_DRBG_PARAM_DIGEST, "SHA2-256")}), 1);
  // The HMAC mechanism needs its MAC named as well as its digest; with the digest alone it cannot
  // be instantiated.
  ASSERT_EQ(hmac.set({utf8(KRVN_DRBG_PARAM_DIGEST, "SHA2-256"), utf8(KRVN_DRBG_PARAM_MAC, "HMAC")}), 1);
  for (Rand *r : {&hash, &hmac}) {
    ASSERT_EQ(r->instantiate(), 1);
    // 40 bytes are more than one 32-byte SHA-256 output, so the working state has been used for
    // several blocks before it is wiped.
    Bytes out(40);
    ASSERT_EQ(r->generate(out), 1);
    EXPECT_EQ(r->verify_zeroization(), 0);
    ASSERT_EQ(r->uninstantiate(), 1);
    EXPECT_EQ(r->verify_zeroization(), 1);
  }
}

TEST(DrbgFrame, PersonalisationTooLongLeavesTheStateUninstantiated) {
  TestParent parent;
  Ctr drbg(&parent, "AES-128-CTR", 0, false);
  // Without the derivation function the seed for AES-128 is one key and one block, 16 + 16 = 32
  // bytes, and the personalisation may not be longer. 33 bytes is one too many, and 32 just fits.
  const Bytes pers(33, 0x5a);
  EXPECT_EQ(drbg.instantiate(0, 0, &pers), 0);
  expect_error(ERR_LIB_PROV, PROV_R_PERSONALISATION_STRING_TOO_LONG);
  // The length is refused without entering the error state, so the next instantiate works with no
  // uninstantiate in between.
  EXPECT_EQ(drbg.state(), 0);
  const Bytes fits(32, 0x5a);
  EXPECT_EQ(drbg.instantiate(0, 0, &fits), 1);
}

TEST(DrbgFrame, StrengthAboveTheInstancesIsRefused) {
  TestParent parent;
  Ctr drbg(&parent, "AES-128-CTR", 1, false);
  // AES-128 gives 128 bits, so 192 is refused. This refusal does not leave the error state either,
  // as the direct retry with 128 shows.
  EXPECT_EQ(drbg.instantiate(192), 0);
  expect_error(ERR_LIB_PROV, PROV_R_INSUFFICIENT_DRBG_STRENGTH);
  ASSERT_EQ(drbg.instantiate(128), 1);
  Bytes out(16);
  // Each generate states its own strength, and it is checked against the instance even though
  // instantiation asked for less.
  EXPECT_EQ(drbg.generate(out, 0, nullptr, 256), 0);
  expect_error(ERR_LIB_PROV, PROV_R_INSUFFICIENT_DRBG_STRENGTH);
}

TEST(DrbgFrame, ReseedRequestsTwoReseedsAtTheSecondGenerate) {
  TestParent parent;
  Ctr drbg(&parent);
  unsigned two = 2;
  ASSERT_EQ(drbg.set({KRVN_PARAM_construct_uint(KRVN_DRBG_PARAM_RESEED_REQUESTS, &two)}), 1);
  Bytes out(16);
  // Instantiation left the counter at 2. The first generate stays below the limit of two requests;
  // the second reaches it and reseeds, which makes the counter 3.
  ASSERT_EQ(drbg.generate(out), 1);
  EXPECT_EQ(drbg.reseeds(), 2u);
  ASSERT_EQ(drbg.generate(out), 1);
  EXPECT_EQ(drbg.reseeds(), 3u);
  // A plain comparison of requests against a limit of 0 would reseed at once. The counter staying
  // at 3 shows that 0 is not taken as a limit already reached.
  unsigned never = 0;
  ASSERT_EQ(drbg.set({KRVN_PARAM_construct_uint(KRVN_DRBG_PARAM_RESEED_REQUESTS, &never)}), 1);
  ASSERT_EQ(drbg.generate(out), 1);
  EXPECT_EQ(drbg.reseeds(), 3u);
  ASSERT_EQ(drbg.generate(out, 1), 1);  // prediction resistance reseeds at once
  EXPECT_EQ(drbg.reseeds(), 4u);
}

TEST(DrbgFrame, RequestAboveMaxRequestFailsAndKeepsTheInstanceReady) {
  TestParent parent;
  Ctr drbg(&parent);
  // One byte more than the 65536 reported as the maximum request. The check fails before the state
  // is touched, so the full 65536 bytes can be had right after.
  Bytes big(65537);
  EXPECT_EQ(drbg.generate(big), 0);
  expect_error(ERR_LIB_PROV, PROV_R_REQUEST_TOO_LARGE_FOR_DRBG);
  EXPECT_EQ(drbg.state(), 1);
  big.resize(65536);
  EXPECT_EQ(drbg.generate(big), 1);
  // A request for no bytes is valid and succeeds.
  Bytes none;
  EXPECT_EQ(drbg.generate(none), 1);
}

TEST(DrbgFrame, ChildOfAWeakerParentCannotSeed) {
  TestParent root;
  // The parent over AES-128 offers 128 bits, while the child over AES-256 needs 256.
  Ctr parent(&root, "AES-128-CTR");
  Ctr child(&parent, "AES-256-CTR", 1, false);
  EXPECT_EQ(child.instantiate(), 0);
  expect_error(ERR_LIB_PROV, PROV_R_ERROR_RETRIEVING_ENTROPY);
  // Unlike a refused strength or an overlong personalisation, a failed seeding leaves the error
  // state. The generate below tries to restart from it and fails too, as the parent is still too
  // weak.
  EXPECT_EQ(child.state(), 2);
  Bytes out(16);
  EXPECT_EQ(child.generate(out), 0);
  bool weak = false;
  // The failure queues several errors, and the one naming the cause need not be the first, so the
  // whole queue is drained and searched.
  for (uint32_t e; (e = ERR_get_error()) != 0;) weak = weak || ERR_GET_REASON(e) == PROV_R_PARENT_STRENGTH_TOO_WEAK;
  EXPECT_TRUE(weak);
}

TEST(DrbgFrame, ParentReseedReachesTheChild) {
  TestParent root;
  Ctr parent(&root);
  ASSERT_EQ(parent.enable_locking(), 1);
  Ctr child(&parent);
  Bytes out(32);
  // The first generate after instantiation picks up the parent's count.
  ASSERT_EQ(child.generate(out), 1);
  // Read only after the first generate, so that a reseed made there does not disturb the
  // comparisons below.
  const unsigned seen = child.reseeds();
  ASSERT_EQ(child.generate(out), 1);
  EXPECT_EQ(child.reseeds(), seen);
  // The child is not told of this reseed. It finds the parent's changed count at its next generate
  // and reseeds itself once, hence seen + 1.
  ASSERT_EQ(parent.reseed(), 1);
  ASSERT_EQ(child.generate(out), 1);
  EXPECT_EQ(child.reseeds(), seen + 1);
}

TEST(DrbgFrame, ShortCallerEntropyPutsTheInstanceInErrorUntilItRestarts) {
  TestParent parent;
  Ctr drbg(&parent);
  // One byte short of the 32 that a 256-bit instance needs.
  const Bytes short_entropy(31, 1);
  EXPECT_EQ(drbg.reseed(0, &short_entropy), 0);
  expect_error(ERR_LIB_RAND, RAND_R_ENTROPY_OUT_OF_RANGE);
  EXPECT_EQ(drbg.state(), 2);
  Bytes out(16);
  // A generate in the error state first restarts the instance, taking fresh entropy from the
  // parent, and then serves the request.
  EXPECT_EQ(drbg.generate(out), 1);
  EXPECT_EQ(drbg.state(), 1);
  const Bytes entropy(32, 1);
  EXPECT_EQ(drbg.reseed(0, &entropy), 1);
}

// A parent that gives its strength but refuses to lock.
int refuse(void *) { return 0; }
// Newctx asks the parent for its strength, so this answer is what lets the test get as far as the
// refused lock. A query without the strength parameter counts as success.
int strength_256(void *, KRVN_PARAM *params) {
  KRVN_PARAM *p = KRVN_PARAM_locate(params, KRVN_RAND_PARAM_STRENGTH);
  return p == nullptr || KRVN_PARAM_set_uint(p, 256);
}

TEST(DrbgFrame, LockingNeedsTheParentsLocking) {
  static const KRVN_DISPATCH refusing[] = {
      {KRVN_FUNC_RAND_ENABLE_LOCKING, reinterpret_cast<void (*)(void)>(refuse)},
      {KRVN_FUNC_RAND_GET_CTX_PARAMS, reinterpret_cast<void (*)(void)>(strength_256)},
      {0, nullptr}};
  // Only its address matters: it stands in as a non-null parent context, which neither function of
  // the refusing table reads.
  int dummy = 0;
  void *drbg = drbgtest::fn<KRVN_FUNC_rand_newctx_fn>(krvn_drbg_hash_functions, KRVN_FUNC_RAND_NEWCTX)(
      nullptr, &dummy, refusing);
  ASSERT_NE(drbg, nullptr);
  EXPECT_EQ(drbgtest::fn<KRVN_FUNC_rand_enable_locking_fn>(krvn_drbg_hash_functions,
                                                           KRVN_FUNC_RAND_ENABLE_LOCKING)(drbg),
            0);
  expect_error(ERR_LIB_PROV, PROV_R_PARENT_LOCKING_NOT_ENABLED);
  drbgtest::fn<KRVN_FUNC_rand_freectx_fn>(krvn_drbg_hash_functions, KRVN_FUNC_RAND_FREECTX)(drbg);

  // Without any parent function the strength cannot even be asked.
  static const KRVN_DISPATCH empty[] = {{0, nullptr}};
  // The table consists of its end entry alone, so newctx finds no way to ask for the strength and
  // returns null; there is no context to free.
  EXPECT_EQ(drbgtest::fn<KRVN_FUNC_rand_newctx_fn>(krvn_drbg_hash_functions, KRVN_FUNC_RAND_NEWCTX)(nullptr, &dummy,
                                                                                                   empty),
            nullptr);
  expect_error(ERR_LIB_PROV, PROV_R_UNABLE_TO_GET_PARENT_STRENGTH);
}

TEST(DrbgFrame, SeedForAChildIsWipedAndFreedThroughClearSeed) {
  TestParent root;
  Ctr parent(&root);
  unsigned char *seed = nullptr;
  // get_seed returns the length and stores the buffer in seed. Each buffer goes back through
  // clear_seed with that same length before seed is overwritten by the next call.
  auto get_seed = drbgtest::fn<KRVN_FUNC_rand_get_seed_fn>(krvn_drbg_ctr_functions, KRVN_FUNC_RAND_GET_SEED);
  // 100 bits of entropy: 13 bytes, raised to the minimum, capped at the maximum.
  EXPECT_EQ(get_seed(parent.get(), &seed, 100, 8, 64, 0, nullptr, 0), 13u);
  drbgtest::fn<KRVN_FUNC_rand_clear_seed_fn>(krvn_drbg_ctr_functions, KRVN_FUNC_RAND_CLEAR_SEED)(parent.get(), seed,
                                                                                                 13);
  // The same 13 bytes are now below the minimum of 20, so 20 are given.
  EXPECT_EQ(get_seed(parent.get(), &seed, 100, 20, 64, 0, nullptr, 0), 20u);
  drbgtest::fn<KRVN_FUNC_rand_clear_seed_fn>(krvn_drbg_ctr_functions, KRVN_FUNC_RAND_CLEAR_SEED)(parent.get(), seed,
                                                                                                 20);
  // 1000 bits would be 125 bytes, which the maximum cuts to 64.
  EXPECT_EQ(get_seed(parent.get(), &seed, 1000, 8, 64, 0, nullptr, 0), 64u);
  drbgtest::fn<KRVN_FUNC_rand_clear_seed_fn>(krvn_drbg_ctr_functions, KRVN_FUNC_RAND_CLEAR_SEED)(parent.get(), seed,
                                                                                                 64);
}

// Identically seeded instances: a request of one block, one byte more or
// less, gives the start of a longer request's output.
TEST(DrbgFrame, OutputAroundABlockIsAPrefixOfALongerOne) {
  const struct {
    const KRVN_DISPATCH *table;
    const char *cipher, *digest, *mac;
    // Bytes made by one step of the mechanism: the cipher's block or the digest's output.
    size_t block;
  } cases[] = {{krvn_drbg_ctr_functions, "AES-128-CTR", nullptr, nullptr, 16},
               {krvn_drbg_hash_functions, nullptr, "SHA1", nullptr, 20},
               {krvn_drbg_hash_functions, nullptr, "SHA2-512", nullptr, 64},
               {krvn_drbg_hmac_functions, nullptr, "SHA1", "HMAC", 20},
               {krvn_drbg_hmac_functions, nullptr, "SHA2-512", "HMAC", 64}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cipher != nullptr ? c.cipher : c.digest);
    Bytes longest(3 * c.block);
    std::vector<Bytes> outs;
    // For a block of 16 the lengths are 15, 16, 17 and 48. The longest has to come last, because
    // outs.back() is what the others are compared with.
    for (size_t n : {c.block - 1, c.block, c.block + 1, longest.size()}) {
      // Each length gets a new parent and a new instance, so all start from the same seed. A
      // second generate on one instance would go on from an updated state and give other bytes.
      TestParent parent;
      Rand drbg(c.table, &parent);
      std::vector<KRVN_PARAM> p;
      if (c.cipher != nullptr) p.push_back(utf8(KRVN_DRBG_PARAM_CIPHER, c.cipher));
      if (c.digest != nullptr) p.push_back(utf8(KRVN_DRBG_PARAM_DIGEST, c.digest));
      if (c.mac != nullptr) p.push_back(utf8(KRVN_DRBG_PARAM_MAC, c.mac));
      ASSERT_EQ(drbg.set(p), 1);
      ASSERT_EQ(drbg.instantiate(), 1);
      Bytes out(n);
      ASSERT_EQ(drbg.generate(out), 1);
      outs.push_back(out);
    }
    for (const Bytes &o : outs) EXPECT_EQ(o, Bytes(outs.back().begin(), outs.back().begin() + o.size()));
  }
}

TEST(CtrDrbg, CipherMustBeACtrModeAndItsNameIsCaseBlind) {
  TestParent parent;
  Rand drbg(krvn_drbg_ctr_functions, &parent);
  EXPECT_EQ(drbg.set({utf8(KRVN_DRBG_PARAM_CIPHER, "AES-256-CBC")}), 0);
  expect_error(ERR_LIB_PROV, PROV_R_REQUIRE_CTR_MODE_CIPHER);
  // The refused cipher has not been kept, so there is still no name to report.
  EXPECT_EQ(drbg.get_string(KRVN_DRBG_PARAM_CIPHER), "<failed>");
  EXPECT_EQ(drbg.instantiate(), 0);  // no cipher yet
  // Drops the errors of the failed instantiate, whose reasons are not checked here, so that they
  // cannot be mistaken for a later one.
  ERR_clear_error();
  int no_df = 0;
  ASSERT_EQ(drbg.set({utf8(KRVN_DRBG_PARAM_CIPHER, "aes-128-ctr"),
                      KRVN_PARAM_construct_int(KRVN_DRBG_PARAM_USE_DF, &no_df)}),
            1);
  // Without the derivation function the entropy is used directly as key and counter block, so its
  // length is fixed: minimum and maximum are both 16 + 16 = 32, and no nonce is taken.
  EXPECT_EQ(drbg.get_size(KRVN_DRBG_PARAM_MIN_ENTROPYLEN), 32);
  EXPECT_EQ(drbg.get_size(KRVN_DRBG_PARAM_MAX_ENTROPYLEN), 32);
  EXPECT_EQ(drbg.get_size(KRVN_DRBG_PARAM_MAX_NONCELEN), 0);
  EXPECT_EQ(drbg.get_uint(KRVN_RAND_PARAM_STRENGTH), 128);
  // Starts at a value the parameter never has here, so a get_params that wrote nothing would not
  // pass for 0.
  int df = -1;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_int(KRVN_DRBG_PARAM_USE_DF, &df), drbgtest::end()};
  ASSERT_EQ(drbg.get_params(p), 1);
  EXPECT_EQ(df, 0);
  EXPECT_EQ(drbg.set({utf8(KRVN_DRBG_PARAM_CIPHER, "NO-SUCH-CTR")}), 0);
  expect_error(ERR_LIB_PROV, PROV_R_UNABLE_TO_FIND_CIPHERS);
}

// AES-128 of in under key, through the envelope's ECB.
Bytes aes128(const Bytes &key, const Bytes &in) {
  EVP_CIPHER *c = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Bytes out(in.size());
  int outl = 0;
  EXPECT_EQ(EVP_EncryptInit_ex2(ctx, c, key.data(), nullptr, nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // No final call follows, so in must be a whole number of 16-byte blocks. ECB encrypts each on
  // its own, which lets callers pass two counter values and get both output blocks side by side.
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &outl, in.data(), static_cast<int>(in.size())), 1);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(c);
  return out;
}

// Without derivation function and with an all-zero personalisation the
// instantiated key and counter are chosen through the entropy: K || V =
// E_0(1) || E_0(2) XOR entropy.
struct ChosenAes128State {
  // The order of the members matters, as they are initialised in it: entropy is computed before
  // parent is built from its address, and parent exists before drbg seeds from it.
  Bytes entropy;
  TestParent parent;
  Ctr drbg;
  static Bytes entropy_for(const Bytes &key, const Bytes &v) {
    // Bytes 15 and 31 are the lowest bytes of two big-endian counter blocks, giving 1 and 2. These
    // are the first values of a counter that starts at zero and is incremented before each use.
    Bytes counters(32, 0);
    counters[15] = 1;
    counters[31] = 2;
    const Bytes t = aes128(Bytes(16, 0), counters);
    Bytes e(32);
    // Instantiation XORs the same t onto the entropy, and t ^ (t ^ x) = x, so the first 16 bytes
    // become the key and the last 16 the counter.
    for (size_t i = 0; i < 32; ++i) e[i] = t[i] ^ (i < 16 ? key[i] : v[i - 16]);
    return e;
  }
  ChosenAes128State(const Bytes &key, const Bytes &v)
      : entropy(entropy_for(key, v)), parent(256, &entropy), drbg(&parent, "AES-128-CTR", 0, false) {
    const Bytes zero_pers(32, 0);
    EXPECT_EQ(drbg.instantiate(0, 0, &zero_pers), 1);
  }
};

// V's low word one short of the wrap: the generate's first block takes it
// to all ones, and the second block must carry into the upper 96 bits.
TEST(CtrDrbg, CounterWrapOfTheLowWordCarriesIntoTheUpperBits) {
  const Bytes key = qtest::unhex("000102030405060708090a0b0c0d0e0f");
  ChosenAes128State st(key, qtest::unhex("0123456789abcdef01234567fffffffe"));
  Bytes out(32);
  ASSERT_EQ(st.drbg.generate(out), 1);
  // V is incremented before each block. From a low word of fffffffe the first block encrypts
  // ffffffff; the second wraps it to 00000000 and carries 01234567 to 01234568.
  const Bytes expected = aes128(key, qtest::unhex("0123456789abcdef01234567ffffffff"
                                                  "0123456789abcdef0123456800000000"));
  EXPECT_EQ(qtest::hex(out.data(), out.size()), qtest::hex(expected.data(), expected.size()));
}

// The update after a generate makes its new key and counter from the next
// two counter blocks; with V's low word three short of the wrap, a
// one-block generate leaves those two blocks on either side of it, and the
// second generate's block comes from the key and counter they made.
TEST(CtrDrbg, UpdateAcrossTheLowWordWrapCarriesIntoTheUpperBits) {
  const Bytes key = qtest::unhex("000102030405060708090a0b0c0d0e0f");
  ChosenAes128State st(key, qtest::unhex("0123456789abcdef01234567fffffffd"));
  Bytes first(16), second(16);
  ASSERT_EQ(st.drbg.generate(first), 1);
  ASSERT_EQ(st.drbg.generate(second), 1);
  // From fffffffd, the only output block of the first generate is made at fffffffe, which leaves
  // ffffffff and the wrapped value for the update.
  const Bytes first_expected = aes128(key, qtest::unhex("0123456789abcdef01234567fffffffe"));
  EXPECT_EQ(qtest::hex(first.data(), first.size()), qtest::hex(first_expected.data(), first_expected.size()));
  // No additional input was given, so nothing is mixed into the two blocks: the first is the new
  // key and the second the new counter as they stand.
  const Bytes kv = aes128(key, qtest::unhex("0123456789abcdef01234567ffffffff"
                                            "0123456789abcdef0123456800000000"));
  Bytes next(kv.begin() + 16, kv.end());
  // Adds one to the big-endian counter, from the last byte up, and stops at the first byte that
  // does not wrap to 0; ending in 01 ff it becomes 02 00. The condition does all the work, so the
  // body is empty.
  for (size_t i = 16; i-- > 0 && ++next[i] == 0;) {
  }
  const Bytes second_expected = aes128(Bytes(kv.begin(), kv.begin() + 16), next);
  EXPECT_EQ(qtest::hex(second.data(), second.size()), qtest::hex(second_expected.data(), second_expected.size()));
}

TEST(HashDrbg, DigestDecidesStrengthAndLengthsAndMustNotBeAnXof) {
  TestParent parent;
  Rand drbg(krvn_drbg_hash_functions, &parent);
  EXPECT_EQ(drbg.get_string(KRVN_DRBG_PARAM_DIGEST), "<failed>");
  EXPECT_EQ(drbg.set({utf8(KRVN_DRBG_PARAM_DIGEST, "SHAKE256")}), 0);
  expect_error(ERR_LIB_PROV, PROV_R_XOF_DIGESTS_NOT_ALLOWED);
  const struct {
    const char *digest;
    // The lengths follow from the strength: strength / 8 bytes of entropy and half of that for the
    // nonce, so SHA2-224 with 192 bits gives 24 and 12.
    long long strength, min_entropy, min_nonce;
  } cases[] = {{"SHA2-384", 256, 32, 16}, {"SHA1", 128, 16, 8}, {"SHA2-224", 192, 24, 12}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.digest);
    // The same uninstantiated instance takes one digest after another, each replacing the last,
    // which is why SHA2-224 is the name left at the end.
    ASSERT_EQ(drbg.set({utf8(KRVN_DRBG_PARAM_DIGEST, c.digest)}), 1);
    EXPECT_EQ(drbg.get_uint(KRVN_RAND_PARAM_STRENGTH), c.strength);
    EXPECT_EQ(drbg.get_size(KRVN_DRBG_PARAM_MIN_ENTROPYLEN), c.min_entropy);
    EXPECT_EQ(drbg.get_size(KRVN_DRBG_PARAM_MIN_NONCELEN), c.min_nonce);
  }
  EXPECT_EQ(drbg.get_string(KRVN_DRBG_PARAM_DIGEST), "SHA2-224");
}

TEST(HmacDrbg, DigestWithoutMacCannotInstantiate) {
  TestParent parent;
  Rand drbg(krvn_drbg_hmac_functions, &parent);
  // Setting a digest alone is accepted; the lack of a MAC only comes out at instantiate.
  ASSERT_EQ(drbg.set({utf8(KRVN_DRBG_PARAM_DIGEST, "SHA2-256")}), 1);
  EXPECT_EQ(drbg.get_string(KRVN_DRBG_PARAM_MAC), "<failed>");
  EXPECT_EQ(drbg.instantiate(), 0);
  bool missing_mac = false;
  for (uint32_t e; (e = ERR_get_error()) != 0;) missing_mac = missing_mac || ERR_GET_REASON(e) == PROV_R_MISSING_MAC;
  EXPECT_TRUE(missing_mac);
  ASSERT_EQ(drbg.set({utf8(KRVN_DRBG_PARAM_MAC, "HMAC")}), 1);
  EXPECT_EQ(drbg.get_string(KRVN_DRBG_PARAM_MAC), "HMAC");
  // The digest set earlier survives the later call that names only the MAC, and the strength of
  // 256 comes from it.
  EXPECT_EQ(drbg.get_uint(KRVN_RAND_PARAM_STRENGTH), 256);
  // The failed instantiate left the error state, which only an
  // uninstantiate (or a generate's restart) clears.
  EXPECT_EQ(drbg.state(), 2);
  EXPECT_EQ(drbg.instantiate(), 0);
  expect_error(ERR_LIB_PROV, PROV_R_IN_ERROR_STATE);
  ASSERT_EQ(drbg.uninstantiate(), 1);
  EXPECT_EQ(drbg.instantiate(), 1);
}

}  // namespace
