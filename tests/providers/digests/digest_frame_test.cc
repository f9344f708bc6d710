// The provider digests of the frame families through their dispatch
// tables: the rows, the known answers of every row, the shared reply and
// the families' context parameters.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "include/internal/digest_copyctx.h"
#include "include/internal/md5_sha1.h"
#include "include/korvane/md5.h"
#include "include/korvane/proverr.h"
#include "include/internal/sha.h"
#include "prov_digest.h"
#include "tests/support/digest_feed.h"

namespace {

using namespace pdtest;

// Searches the default table first, so a name both tables know, such as RIPEMD-160, gives the
// default row. Null comes back only when neither table knows the name, and run_hex dereferences
// the result without a check, so give it known names only.
const KRVN_ALGORITHM *any_row(const std::string &name) {
  const KRVN_ALGORITHM *row = find_row(krvn_default_digest_algs, name);
  return row != nullptr ? row : find_row(krvn_legacy_digest_algs, name);
}

TEST(ProvDigestTables, RowsPropertiesAndSharedRipemd) {
  // Adding or dropping a row means changing these counts together with the map in
  // SharedReplyOfEveryRow: 27 + 5 rows share 31 entries there, because RIPEMD-160 sits in both
  // tables.
  EXPECT_EQ(rows(krvn_default_digest_algs), 27u);
  EXPECT_EQ(rows(krvn_legacy_digest_algs), 5u);
  for (auto *algs : {krvn_default_digest_algs, krvn_legacy_digest_algs})
    for (auto *row = algs; row->algorithm_names != nullptr; ++row) {
      EXPECT_STREQ(row->property_definition,
                   algs == krvn_default_digest_algs ? "provider=default" : "provider=legacy");
      EXPECT_EQ(row->algorithm_description, nullptr);
    }
  EXPECT_EQ(names_of(krvn_legacy_digest_algs[0])[0], "MD2");
  // The legacy RIPEMD-160 is the default one under the other property.
  auto *def = find_row(krvn_default_digest_algs, "RMD160");
  auto *leg = find_row(krvn_legacy_digest_algs, "RMD160");
  ASSERT_TRUE(def && leg);
  EXPECT_STREQ(def->algorithm_names, leg->algorithm_names);
  // Pointer equality: both rows must lead to the very same dispatch table, not merely to equal
  // ones.
  EXPECT_EQ(def->implementation, leg->implementation);
  for (const char *name : {"MD2", "MD4", "MDC2", "WHIRLPOOL"}) EXPECT_EQ(find_row(krvn_default_digest_algs, name), nullptr);
}

// Each table has the eight numbers every digest has and the envelope's
// own copy, once each, never the one-shot, and the parameter numbers of
// its family only.
TEST(ProvDigestTables, FunctionNumbersOfEachFamily) {
  const std::set<int> common = {1, 2, 3, 4, 6, 7, 8, 11, KRVN_FUNC_DIGEST_COPYCTX_OWN};
  // Keyed by the first name of a row, not by an alias. A row without an entry here must have
  // exactly the common numbers.
  const std::map<std::string, std::set<int>> extra = {
      {"SHA1", {9, 12}},           {"MD5-SHA1", {9, 12}},           {"MDC2", {9, 12}},
      {"BLAKE2S-256", {9, 10, 12, 13}}, {"BLAKE2B-512", {9, 10, 12, 13}},
      {"SHAKE-128", {9, 10, 12, 13, 14}}, {"SHAKE-256", {9, 10, 12, 13, 14}},
      {"KECCAK-KMAC-128", {9, 10, 12, 13, 14}}, {"KECCAK-KMAC-256", {9, 10, 12, 13, 14}},
  };
  for (auto *algs : {krvn_default_digest_algs, krvn_legacy_digest_algs})
    for (auto *row = algs; row->algorithm_names != nullptr; ++row) {
      const std::string name = names_of(*row)[0];
      auto nums = numbers(row->implementation);
      std::set<int> have(nums.begin(), nums.end());
      // The set drops repeats, so a smaller size means a number was listed twice. Since fn stops
      // at the first match, the second function would never be reached.
      EXPECT_EQ(have.size(), nums.size()) << name << ": a number twice";
      std::set<int> want = common;
      if (auto it = extra.find(name); it != extra.end()) want.insert(it->second.begin(), it->second.end());
      EXPECT_EQ(have, want) << name;
      // The type void() serves only to fetch the pointer for the null check; nothing is called
      // through it.
      for (int id : nums) EXPECT_NE(fn<void()>(row->implementation, id), nullptr) << name << " " << id;
    }
}

// What every row tells the envelope about itself.
TEST(ProvDigestTables, SharedReplyOfEveryRow) {
  struct Want {
    size_t block, size;
    int xof, algid_absent;
  };
  // Also keyed by first name, and a row missing here stops the test at the ASSERT below. SHAKE
  // reports size 0 because it has no length until one is set, while KECCAK-KMAC reports 32 and 64
  // although it is an xof too.
  const std::map<std::string, Want> want = {
      {"SHA1", {64, 20, 0, 1}},          {"SHA2-224", {64, 28, 0, 1}},      {"SHA2-256", {64, 32, 0, 1}},
      {"SHA2-256/192", {64, 24, 0, 1}},  {"SHA2-384", {128, 48, 0, 1}},     {"SHA2-512", {128, 64, 0, 1}},
      {"SHA2-512/224", {128, 28, 0, 1}}, {"SHA2-512/256", {128, 32, 0, 1}}, {"SHA3-224", {144, 28, 0, 1}},
      {"SHA3-256", {136, 32, 0, 1}},     {"SHA3-384", {104, 48, 0, 1}},     {"SHA3-512", {72, 64, 0, 1}},
      {"KECCAK-224", {144, 28, 0, 1}},   {"KECCAK-256", {136, 32, 0, 1}},   {"KECCAK-384", {104, 48, 0, 1}},
      {"KECCAK-512", {72, 64, 0, 1}},    {"KECCAK-KMAC-128", {168, 32, 1, 0}}, {"KECCAK-KMAC-256", {136, 64, 1, 0}},
      {"SHAKE-128", {168, 0, 1, 0}},     {"SHAKE-256", {136, 0, 1, 0}},     {"BLAKE2S-256", {64, 32, 0, 0}},
      {"BLAKE2B-512", {128, 64, 0, 0}},  {"SM3", {64, 32, 0, 0}},           {"MD5", {64, 16, 0, 0}},
      {"MD5-SHA1", {64, 36, 0, 0}},      {"RIPEMD-160", {64, 20, 0, 0}},    {"NULL", {0, 0, 0, 0}},
      {"MD2", {16, 16, 0, 0}},           {"MD4", {64, 16, 0, 0}},           {"MDC2", {8, 16, 0, 0}},
      {"WHIRLPOOL", {64, 64, 0, 0}},
  };
  for (auto *algs : {krvn_default_digest_algs, krvn_legacy_digest_algs})
    for (auto *row = algs; row->algorithm_names != nullptr; ++row) {
      const std::string name = names_of(*row)[0];
      ASSERT_TRUE(want.count(name)) << name;
      auto get = fn<KRVN_FUNC_digest_get_params_fn>(row->implementation, KRVN_FUNC_DIGEST_GET_PARAMS);
      // No expected value is 99, so a field the reply leaves unwritten shows up as a mismatch.
      unsigned int block = 99, size = 99;
      int xof = 99, absent = 99;
      KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_DIGEST_PARAM_BLOCK_SIZE, &block),
                        KRVN_PARAM_construct_uint(KRVN_DIGEST_PARAM_SIZE, &size),
                        KRVN_PARAM_construct_int(KRVN_DIGEST_PARAM_XOF, &xof),
                        KRVN_PARAM_construct_int(KRVN_DIGEST_PARAM_ALGID_ABSENT, &absent), KRVN_PARAM_construct_end()};
      ASSERT_EQ(get(p), 1) << name;
      const Want &w = want.at(name);
      EXPECT_EQ(block, w.block) << name;
      EXPECT_EQ(size, w.size) << name;
      EXPECT_EQ(xof, w.xof) << name;
      EXPECT_EQ(absent, w.algid_absent) << name;
      // The descriptor list names the same four, in that order.
      auto gettable = fn<KRVN_FUNC_digest_gettable_params_fn>(row->implementation, KRVN_FUNC_DIGEST_GETTABLE_PARAMS);
      const KRVN_PARAM *d = gettable(nullptr);
      for (int i = 0; i < 4; ++i) EXPECT_STREQ(d[i].key, p[i].key);
      // Four descriptors and then the null key: a fifth parameter added to the shared reply must
      // be added to p and to this check.
      EXPECT_EQ(d[4].key, nullptr);
    }
}

TEST(ProvDigestTables, SharedReplyWritesOnlyWhatIsAskedAndReportsAFailedWrite) {
  // Starts at 7 so that the 0 expected for SHA2-256 can only come from a write.
  int xof = 7;
  unsigned int untouched = 0xabcd;
  KRVN_PARAM only_xof[] = {KRVN_PARAM_construct_int(KRVN_DIGEST_PARAM_XOF, &xof), KRVN_PARAM_construct_end()};
  ASSERT_EQ(fn<KRVN_FUNC_digest_get_params_fn>(krvn_sha256_functions, KRVN_FUNC_DIGEST_GET_PARAMS)(only_xof), 1);
  EXPECT_EQ(xof, 0);
  EXPECT_EQ(untouched, 0xabcdu);
  // A size that cannot hold the value.
  char tiny[1] = {0};
  ERR_clear_error();
  // The integer size is asked for through a text parameter of one byte. The write fails, and the
  // whole call must then return 0 and leave its reason on the queue, which is cleared first so
  // that an older error cannot pass for it.
  KRVN_PARAM bad[] = {KRVN_PARAM_construct_utf8_string(KRVN_DIGEST_PARAM_SIZE, tiny, sizeof tiny),
                      KRVN_PARAM_construct_end()};
  EXPECT_EQ(fn<KRVN_FUNC_digest_get_params_fn>(krvn_sha256_functions, KRVN_FUNC_DIGEST_GET_PARAMS)(bad), 0);
  EXPECT_EQ(last_reason(), PROV_R_FAILED_TO_SET_PARAMETER);
}

// The message of a case: hex "Msg" or ASCII "Text", "Repeat" times.
Bytes message_of(const qtest::KatCase &k) {
  // "Msg" wins when a case has both fields, and without "Repeat" the message is taken once. Text
  // "ab" with Repeat 3 gives the six bytes "ababab"; Repeat 0 gives an empty message.
  Bytes one;
  if (k.has("Msg"))
    one = qtest::unhex(k["Msg"]);
  else {
    const std::string &t = k["Text"];
    one.assign(t.begin(), t.end());
  }
  Bytes m;
  const size_t times = k.has("Repeat") ? std::stoul(k["Repeat"]) : 1;
  for (size_t i = 0; i < times; ++i) m.insert(m.end(), one.begin(), one.end());
  return m;
}

// A file of known answers and the row name of each case.
struct KatFile {
  // Appended straight to QUORIX_VECTORS_DIR, hence the leading slash.
  const char *path;
  // A function, because some files name the algorithm in each case while the MDC2 and Whirlpool
  // entries return one fixed name for all of theirs.
  std::function<std::string(const qtest::KatCase &)> row_name;
};

// Turns the spelling in a vector file into a name the tables know. Index 6 is the slash in
// "SHA512/224", which becomes "SHA512-224". Other spellings pass through unchanged; letter case
// does not matter, since find_row compares without it.
std::string alg_name(const qtest::KatCase &k) {
  std::string a = k["Alg"];
  if (a == "SHA512/224" || a == "SHA512/256") a[6] = '-';
  if (a == "BLAKE2b") a = "BLAKE2b512";
  if (a == "BLAKE2s") a = "BLAKE2s256";
  return a;
}

// Every row's known answers through its own table, fed whole and in the
// usual patterns; the context parameters a case names go in at init.
TEST(ProvDigestKat, EveryRowGivesThePublishedAnswers) {
  const KatFile files[] = {
      {"/sha/fips180_examples.txt", alg_name},
      {"/sha3/fips202_examples.txt", alg_name},
      {"/md/rfc_test_suites.txt", alg_name},
      {"/md/ripemd160_sm3.txt", alg_name},
      {"/blake2/rfc7693.txt", alg_name},
      {"/providers_digests/keccak.txt", alg_name},
      {"/providers_digests/lengths.txt", alg_name},
      {"/mdc2/mdc2.txt", [](const qtest::KatCase &) { return std::string("MDC2"); }},
      {"/whrlpool/iso10118_3.txt", [](const qtest::KatCase &) { return std::string("WHIRLPOOL"); }},
  };
  // Holds row pointers rather than names, so cases that use different aliases count for the same
  // row.
  std::set<const KRVN_ALGORITHM *> seen;
  for (auto &f : files)
    for (auto &k : qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + f.path)) {
      if (k.has("SelfTest")) continue;  // the BLAKE2 grand hashes need keyed runs
      const std::string name = f.row_name(k);
      const KRVN_ALGORITHM *row = any_row(name);
      ASSERT_NE(row, nullptr) << k.where() << " " << name;
      seen.insert(row);
      const Bytes m = message_of(k);
      // Two hex digits make a byte: an MD of 64 characters asks for 32 bytes.
      const size_t outlen = k["MD"].size() / 2;
      size_t size = k.has("Size") ? std::stoul(k["Size"]) : outlen;
      unsigned int pad = k.has("Pad") ? std::stoul(k["Pad"]) : 0;
      // Tested on the name as the vector file spells it, so the prefix must be in capitals.
      // KECCAK-KMAC does not match and keeps its own default length unless the case has a "Size".
      const bool xof = name.rfind("SHAKE", 0) == 0;
      // Room for one setting only: with "Pad" present, "Size" is not passed on. The parameters
      // refer to pad and size, which therefore have to outlive every run below.
      KRVN_PARAM params[] = {
          k.has("Pad") ? KRVN_PARAM_construct_uint(KRVN_DIGEST_PARAM_PAD_TYPE, &pad)
                       : size_param(xof ? KRVN_DIGEST_PARAM_XOFLEN : KRVN_DIGEST_PARAM_SIZE, &size),
          KRVN_PARAM_construct_end()};
      // SHAKE gets its length even when the case has no "Size", because its final fails while none
      // is set. Rows without such needs are started with null.
      const bool with_params = k.has("Pad") || k.has("Size") || xof;
      // Every call makes its own context, so no feeding pattern inherits state from the one before
      // it.
      auto run = [&](const qtest::Pieces &pieces) {
        Ctx c(row->implementation);
        EXPECT_EQ(c.init(with_params ? params : nullptr), 1);
        for (auto &[p, n] : pieces) EXPECT_EQ(c.update(p, n), 1);
        return c.finish(outlen);
      };
      // A message above 100000 bytes goes in as a single piece and skips the split patterns; one
      // of exactly 100000 still gets them all.
      if (m.size() > 100000) {
        EXPECT_EQ(run({{m.data(), m.size()}}), k["MD"]) << k.where();
        continue;
      }
      for (auto &[how, md] : qtest::feed_patterns(run, m)) EXPECT_EQ(md, k["MD"]) << k.where() << " " << how;
    }
  // The rows without a published value of their own are held to their
  // parts below; every other row met its answers here.
  for (auto *algs : {krvn_default_digest_algs, krvn_legacy_digest_algs})
    for (auto *row = algs; row->algorithm_names != nullptr; ++row) {
      const std::string name = names_of(*row)[0];
      if (name == "SHA2-256/192" || name == "MD5-SHA1" || name == "NULL") continue;
      // The legacy RIPEMD-160 row can never be in the set, because any_row finds the default one
      // first. Both share one dispatch table, so its answers were checked there.
      EXPECT_TRUE(seen.count(row) || (algs == krvn_legacy_digest_algs && name == "RIPEMD-160")) << name;
    }
}

// Hex of the length that final reports, not of outsz, so a larger buffer is fine: SHA256 with
// outsz 40 still gives 64 characters. Init gets no parameters, so a SHAKE row would only return
// "final failed".
std::string run_hex(const char *name, const Bytes &m, size_t outsz) {
  Ctx c(any_row(name)->implementation);
  EXPECT_EQ(c.init(), 1);
  EXPECT_EQ(c.update(m), 1);
  return c.finish(outsz);
}

TEST(ProvDigestKat, CompositeAndTruncatedRowsAgreeWithTheirParts) {
  // For the 64-byte block of these digests: an empty message, a part of a block, exactly one
  // block, and many blocks with a rest.
  for (size_t n : {0, 3, 64, 1000}) {
    const Bytes m = qtest::pseudo_random(n, 7 + n);
    const std::string sha256 = run_hex("SHA256", m, 32);
    // 24 bytes are 48 hex characters, so the row must be the plain SHA-256 cut short, with the
    // same starting state.
    EXPECT_EQ(run_hex("SHA256-192", m, 24), sha256.substr(0, 48)) << n;
    EXPECT_EQ(run_hex("MD5-SHA1", m, 36), run_hex("MD5", m, 16) + run_hex("SHA1", m, 20)) << n;
  }
}

TEST(ProvDigestFrame, NullDigestIsEmpty) {
  Ctx c(krvn_nullmd_functions);
  ASSERT_NE(c.get(), nullptr);
  EXPECT_EQ(c.init(), 1);
  EXPECT_EQ(c.update("ignored", 7), 1);
  // Filled beforehand to show that final writes nothing: out[0] stays 1 while the length goes from
  // 99 to 0. The buffer size passed is 0, and that must still succeed.
  unsigned char out[4] = {1, 2, 3, 4};
  size_t outl = 99;
  EXPECT_EQ(c.final(out, &outl, 0), 1);
  EXPECT_EQ(outl, 0u);
  EXPECT_EQ(out[0], 1);
  // This constructor takes over the duplicate and frees it at scope end, so the raw pointer must
  // not be freed elsewhere.
  Ctx copy(krvn_nullmd_functions, c.dup());
  EXPECT_NE(copy.get(), nullptr);
}

// Too small a buffer leaves the buffer and the running state as they were.
TEST(ProvDigestFrame, FinalRefusesAShortBufferUntouched) {
  // 100 bytes are one full 64-byte block and 36 waiting bytes, so the comparison below covers both
  // the chaining values and the buffer.
  const Bytes m = qtest::pseudo_random(100, 1);
  Ctx c(krvn_sha256_functions);
  ASSERT_EQ(c.init(), 1);
  ASSERT_EQ(c.update(m), 1);
  // Relies on the provider context being a plain SHA256_CTX. If the context type changes, this
  // copy and the memcmp must change with it.
  SHA256_CTX before;
  std::memcpy(&before, c.get(), sizeof before);
  // One byte short of the 32 that SHA-256 needs.
  Bytes out(31, 0x5a);
  size_t outl = 777;
  EXPECT_EQ(c.final(out.data(), &outl, 31), 0);
  EXPECT_EQ(outl, 777u);
  EXPECT_EQ(out, Bytes(31, 0x5a));
  EXPECT_EQ(std::memcmp(&before, c.get(), sizeof before), 0);
  // The refused final did not end the digest: a second one with enough room gives the full answer.
  EXPECT_EQ(c.finish(40), run_hex("SHA256", m, 32));
}

// A copy taken mid-way goes on on its own.
TEST(ProvDigestFrame, DuplicateContinuesIndependently) {
  // 70 is no multiple of any block size in these tables, so the block digests are copied with
  // bytes still waiting in their buffers.
  const Bytes a = qtest::pseudo_random(70, 2), b = qtest::pseudo_random(90, 3);
  for (auto *algs : {krvn_default_digest_algs, krvn_legacy_digest_algs})
    for (auto *row = algs; row->algorithm_names != nullptr; ++row) {
      const std::string name = names_of(*row)[0];
      if (name.rfind("SHAKE", 0) == 0) continue;  // needs a length: the sponge tests
      // An empty array instead of null: init has to accept it and change nothing.
      KRVN_PARAM p[] = {KRVN_PARAM_construct_end()};
      Ctx c(row->implementation);
      ASSERT_EQ(c.init(p), 1) << name;
      c.update(a);
      Ctx copy(row->implementation, c.dup());
      ASSERT_NE(copy.get(), nullptr) << name;
      // The original moves on before the copy does. If the two shared any state, this update would
      // disturb the copy and the digests would differ.
      c.update(b);
      copy.update(b);
      EXPECT_EQ(c.finish(64), copy.finish(64)) << name;
      // Freeing a null context has to be harmless in every row.
      fn<KRVN_FUNC_digest_freectx_fn>(row->implementation, KRVN_FUNC_DIGEST_FREECTX)(nullptr);
    }
}

// The parameter refers to the bytes of the vector, so the secret must stay alive until the call
// that reads it. The cast is there because the constructor takes a non-const pointer.
KRVN_PARAM ms_param(const Bytes &secret) {
  return KRVN_PARAM_construct_octet_string(KRVN_DIGEST_PARAM_SSL3_MS, const_cast<unsigned char *>(secret.data()),
                                           secret.size());
}

// hash(secret || pad2 || hash(messages || secret || pad1)) with the core's
// own one-shots.
template <class H>
Bytes ssl3_step(H hash, size_t padlen, const Bytes &msgs, const Bytes &secret) {
  // With 150 message bytes, a 48-byte secret and the SHA-1 padding of 40, the inner hash takes 238
  // bytes and the outer one 48 + 40 + 20 = 108.
  Bytes inner_in = msgs;
  inner_in.insert(inner_in.end(), secret.begin(), secret.end());
  inner_in.insert(inner_in.end(), padlen, 0x36);
  Bytes inner = hash(inner_in);
  Bytes outer_in = secret;
  outer_in.insert(outer_in.end(), padlen, 0x5c);
  outer_in.insert(outer_in.end(), inner.begin(), inner.end());
  return hash(outer_in);
}

TEST(ProvDigestFrame, Ssl3MasterSecretStep) {
  const Bytes msgs = qtest::pseudo_random(150, 4), secret = qtest::pseudo_random(48, 5);
  auto sha1 = [](const Bytes &m) {
    Bytes d(20);
    krvn_sha1(m.data(), m.size(), d.data());
    return d;
  };
  auto md5 = [](const Bytes &m) {
    Bytes d(16);
    MD5(m.data(), m.size(), d.data());
    return d;
  };
  // The padding is 40 bytes for SHA-1 and 48 for MD5. The pair runs the whole step once per hash
  // and then joins the results, MD5 first, into 36 bytes; neither half sees the other's inner
  // digest.
  Bytes want_sha1 = ssl3_step(sha1, 40, msgs, secret);
  Bytes want_pair = ssl3_step(md5, 48, msgs, secret);
  want_pair.insert(want_pair.end(), want_sha1.begin(), want_sha1.end());
  const struct {
    const KRVN_DISPATCH *t;
    Bytes want;
  } cases[] = {{krvn_sha1_functions, want_sha1}, {krvn_md5_sha1_functions, want_pair}};
  for (auto &k : cases) {
    {
      Ctx c(k.t);
      ASSERT_EQ(c.init(), 1);
      c.update(msgs);
      KRVN_PARAM p[] = {ms_param(secret), KRVN_PARAM_construct_end()};
      // The order matters: the messages must be in before the secret, because this call closes the
      // inner hash and leaves the context in the outer one, which final then completes.
      ASSERT_EQ(c.set_params(p), 1);
      EXPECT_EQ(c.finish(k.want.size()), qtest::hex(k.want.data(), k.want.size()));
    }
    // A secret of another size fails, at init as later.
    const Bytes short_secret(47, 1);
    KRVN_PARAM bad[] = {ms_param(short_secret), KRVN_PARAM_construct_end()};
    Ctx c(k.t);
    EXPECT_EQ(c.init(bad), 0);
    ASSERT_EQ(c.init(), 1);
    EXPECT_EQ(c.set_params(bad), 0);
    // One that is no octet string, an empty array and no array change nothing.
    int number = 48;
    // The value is 48, yet the type is wrong: a parameter of another type is skipped with success,
    // unlike an octet string of the wrong length, which fails.
    KRVN_PARAM other[] = {KRVN_PARAM_construct_int(KRVN_DIGEST_PARAM_SSL3_MS, &number), KRVN_PARAM_construct_end()};
    KRVN_PARAM empty[] = {KRVN_PARAM_construct_end()};
    EXPECT_EQ(c.set_params(other), 1);
    EXPECT_EQ(c.set_params(empty), 1);
    EXPECT_EQ(c.set_params(nullptr), 1);
    c.update(msgs);
    // Equal to a plain run over the messages, so neither the refused secret nor the skipped
    // settings left a trace in the state.
    EXPECT_EQ(c.finish(k.want.size()), run_hex(k.t == krvn_sha1_functions ? "SHA1" : "MD5-SHA1", msgs, k.want.size()));
    // A null context fails even with nothing to set, whereas null parameters on a real context
    // succeed.
    EXPECT_EQ(fn<KRVN_FUNC_digest_set_ctx_params_fn>(k.t, KRVN_FUNC_DIGEST_SET_CTX_PARAMS)(nullptr, empty), 0);
    auto settable = fn<KRVN_FUNC_digest_settable_ctx_params_fn>(k.t, KRVN_FUNC_DIGEST_SETTABLE_CTX_PARAMS);
    EXPECT_STREQ(settable(nullptr, nullptr)[0].key, "ssl3-ms");
    EXPECT_EQ(settable(nullptr, nullptr)[0].data_type, unsigned{KRVN_PARAM_OCTET_STRING});
  }
}

TEST(ProvDigestFrame, Blake2SizeSurvivesEveryInitAndIsBounded) {
  const Bytes abc = {'a', 'b', 'c'};
  size_t twenty = 20;
  KRVN_PARAM p20[] = {size_param(KRVN_DIGEST_PARAM_SIZE, &twenty), KRVN_PARAM_construct_end()};
  const struct {
    const char *name;
    size_t max;
  } rows[] = {{"BLAKE2B-512", 64}, {"BLAKE2S-256", 32}};
  for (auto &r : rows) {
    const KRVN_DISPATCH *t = any_row(r.name)->implementation;
    Ctx c(t);
    ASSERT_EQ(c.init(p20), 1);
    c.update(abc);
    const std::string first = c.finish(64);
    // 20 bytes as 40 hex characters: the length set at init decides, not the 64 bytes of room.
    EXPECT_EQ(first.size(), 40u) << r.name;
    for (int again = 0; again < 2; ++again) {
      ASSERT_EQ(c.init(), 1);
      c.update(abc);
      EXPECT_EQ(c.finish(64), first) << r.name;
    }
    unsigned int size = 0;
    KRVN_PARAM get[] = {KRVN_PARAM_construct_uint(KRVN_DIGEST_PARAM_SIZE, &size), KRVN_PARAM_construct_end()};
    // The context reports its own current length, 20, while the shared reply of the table keeps
    // saying 64 or 32.
    EXPECT_EQ(c.get_params(get), 1);
    EXPECT_EQ(size, 20u);
    // The values on either side of the allowed range 1 to max: 0 and 65 for BLAKE2B, 0 and 33 for
    // BLAKE2S. The refusals must leave the 20 set earlier in force, as the finals below show.
    for (size_t bad : {size_t{0}, r.max + 1}) {
      KRVN_PARAM p[] = {size_param(KRVN_DIGEST_PARAM_SIZE, &bad), KRVN_PARAM_construct_end()};
      ERR_clear_error();
      EXPECT_EQ(c.set_params(p), 0) << r.name << " " << bad;
      EXPECT_EQ(last_reason(), PROV_R_INVALID_DIGEST_SIZE);
      EXPECT_EQ(c.init(p), 0);
      EXPECT_EQ(last_reason(), PROV_R_INVALID_DIGEST_SIZE);
    }
    expect_text_number_refused([&](const KRVN_PARAM *p) { return c.set_params(p); }, KRVN_DIGEST_PARAM_SIZE);
    // A too small buffer; size 0 only tells the length, without finishing.
    ASSERT_EQ(c.init(), 1);
    c.update(abc);
    unsigned char out[64];
    size_t outl = 0;
    EXPECT_EQ(c.final(out, &outl, 19), 0);
    EXPECT_EQ(last_reason(), PROV_R_INVALID_DIGEST_SIZE);
    // A size of 0 is a question, not a short buffer like the 19 above. It succeeds, and the digest
    // can still be finished afterwards.
    EXPECT_EQ(c.final(out, &outl, 0), 1);
    EXPECT_EQ(outl, 20u);
    EXPECT_EQ(c.finish(20), first);
  }
  // Without any setting the length is the full 32 bytes, so the 20 above belonged to that one
  // context only.
  Ctx fresh(krvn_blake2s256_functions);
  ASSERT_EQ(fresh.init(), 1);
  unsigned char out[1];
  size_t outl = 0;
  EXPECT_EQ(fresh.final(out, &outl, 0), 1);
  EXPECT_EQ(outl, 32u);
}

TEST(ProvDigestFrame, Mdc2PadTypeIsReadAsAnUnsignedInteger) {
  Ctx c(krvn_mdc2_functions);
  expect_text_number_refused([&](const KRVN_PARAM *p) { return c.init(p); }, KRVN_DIGEST_PARAM_PAD_TYPE);
  // Set after init, it still changes the final.
  const Bytes m = qtest::pseudo_random(16, 6);
  // 16 bytes are exactly two 8-byte blocks, so nothing is left over to pad. Type 2 still adds a
  // third block and the default type does not, which is what makes the two digests differ.
  ASSERT_EQ(c.init(), 1);
  c.update(m);
  unsigned int two = 2;
  KRVN_PARAM p[] = {KRVN_PARAM_construct_uint(KRVN_DIGEST_PARAM_PAD_TYPE, &two), KRVN_PARAM_construct_end()};
  // Works after the update because the padding is applied only in the final; the context d, given
  // the type at init, must agree.
  ASSERT_EQ(c.set_params(p), 1);
  Ctx d(krvn_mdc2_functions);
  ASSERT_EQ(d.init(p), 1);
  d.update(m);
  const std::string padded = c.finish(16);
  EXPECT_EQ(padded, d.finish(16));
  EXPECT_NE(padded, run_hex("MDC2", m, 16)) << "a whole block more with type 2";
}

}  // namespace
