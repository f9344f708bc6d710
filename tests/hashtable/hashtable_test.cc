#include "include/internal/hashtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/korvane/crypto.h"
#include "platform/exec/exec_control.h"
#include "tests/support/kat_file.h"

namespace {

// The 68k emulation is exec's; the implicit opener brings exec up.
void bring_up_opener() { CRYPTO_free(CRYPTO_malloc(1, nullptr, 0), nullptr, 0); }

// Keys whose hash is chosen by the test: the first 8 bytes are the hash.
uint64_t chosen_hash(uint8_t *key, size_t) {
  uint64_t h;
  std::memcpy(&h, key, sizeof h);
  return h;
}

struct Key {
  HT_KEY header;
  uint8_t bytes[16];
  Key(uint64_t hash, uint64_t tag = 0, size_t size = 16) {
    std::memcpy(bytes, &hash, 8);
    std::memcpy(bytes + 8, &tag, 8);
    header = {size, bytes};
  }
};

int g_freed;
void count_free(HT_VALUE *) { ++g_freed; }

struct Table {
  HT *ht;
  explicit Table(size_t neighborhoods, uint32_t lockless = 0, uint32_t collision = 1,
                 krvn_ht_hash_fn hash = chosen_hash) {
    HT_CONFIG conf = {nullptr, count_free, hash, neighborhoods, collision, lockless};
    ht = krvn_ht_new(&conf);
  }
  ~Table() { krvn_ht_free(ht); }
  int insert(const Key &k, void *value, HT_VALUE **old = nullptr) {
    HT_KEY key = k.header;
    HT_VALUE v = {value, nullptr, {0, nullptr}};
    krvn_ht_write_lock(ht);
    int rc = krvn_ht_insert(ht, &key, &v, old);
    krvn_ht_write_unlock(ht);
    return rc;
  }
  void *get(const Key &k) {
    HT_KEY key = k.header;
    krvn_ht_read_lock(ht);
    HT_VALUE *v = krvn_ht_get(ht, &key);
    krvn_ht_read_unlock(ht);
    return v != nullptr ? v->value : nullptr;
  }
};

int dummy[64];

TEST(HashTable, Fnv1a64KnownAnswers) {
  auto cases = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/hashtable/fnv1a64.txt");
  ASSERT_FALSE(cases.empty());
  for (auto &c : cases) {
    std::string in;
    if (c.has("InHex")) {
      const std::vector<unsigned char> bytes = qtest::unhex(c["InHex"]);
      in.assign(bytes.begin(), bytes.end());
    } else {
      in = c["In"];
    }
    EXPECT_EQ(krvn_fnv1a_hash(reinterpret_cast<uint8_t *>(in.data()), in.size()), std::stoull(c["Hash"], nullptr, 16))
        << c.where();
  }
}

// An append-only table never grows, so the keys that fit with one hash
// are four per neighbourhood: they tell how many neighbourhoods it has.
// The word hash reads whole words and then a tail of up to three bytes:
// keys of every length up to three words, and keys that differ only in a
// trailing zero or in their last byte, are each found as themselves.
TEST(HashTable, WordHashFindsKeysOfEveryLengthAsThemselves) {
  Table t(16, 1, 1, krvn_ht_word_hash);
  std::vector<std::string> keys;
  for (size_t len = 0; len <= 12; ++len) {
    keys.emplace_back(len, '\0');
    keys.emplace_back(std::string(len, 'k') + "z");
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    HT_KEY key = {keys[i].size(), reinterpret_cast<uint8_t *>(keys[i].data())};
    EXPECT_EQ(krvn_ht_word_hash(key.keybuf, key.keysize) >> 32, 0u);
    HT_VALUE v = {&dummy[i], nullptr, {0, nullptr}};
    krvn_ht_write_lock(t.ht);
    EXPECT_EQ(krvn_ht_insert(t.ht, &key, &v, nullptr), 1) << i;
    krvn_ht_write_unlock(t.ht);
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    HT_KEY key = {keys[i].size(), reinterpret_cast<uint8_t *>(keys[i].data())};
    HT_VALUE *v = krvn_ht_get(t.ht, &key);
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->value, &dummy[i]) << i;
  }
}

TEST(HashTable, InitialNeighbourhoodsRoundUpToAPowerOfTwo) {
  for (auto [asked, expected] : {std::pair<size_t, size_t>{0, 16}, {5, 8}, {2048, 2048}}) {
    Table t(asked, 1);
    ASSERT_NE(t.ht, nullptr);
    size_t n = 0;
    while (t.insert(Key(7, n), &dummy[0]) == 1) ++n;
    EXPECT_EQ(n, 4 * expected) << asked;
    EXPECT_EQ(t.insert(Key(7, n + 1), &dummy[0]), -1);
    EXPECT_EQ(krvn_ht_count(t.ht), 4 * expected);
    // Lookups of an append-only table run on past full neighbourhoods.
    EXPECT_EQ(t.get(Key(7, n - 1)), &dummy[0]);
    EXPECT_EQ(t.get(Key(7, n + 5)), nullptr);
  }
}

TEST(HashTable, InsertRefusesNullValuesAndDuplicates) {
  Table t(0);
  EXPECT_EQ(t.insert(Key(1), nullptr), 0);
  EXPECT_EQ(krvn_ht_count(t.ht), 0u);
  EXPECT_EQ(t.insert(Key(1), &dummy[1]), 1);
  EXPECT_EQ(t.insert(Key(1), &dummy[2]), 0);
  EXPECT_EQ(t.get(Key(1)), &dummy[1]);
  // With an out pointer the old entry is handed back and replaced.
  g_freed = 0;
  Key one(1);
  HT_KEY key = one.header;
  HT_VALUE v = {&dummy[3], nullptr, {0, nullptr}};
  HT_VALUE *old = nullptr;
  krvn_ht_write_lock(t.ht);
  ASSERT_EQ(krvn_ht_insert(t.ht, &key, &v, &old), 1);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->value, &dummy[1]);
  krvn_ht_write_unlock(t.ht);
  EXPECT_EQ(g_freed, 0);  // the caller's object is not the table's
  EXPECT_EQ(t.get(Key(1)), &dummy[3]);
  EXPECT_EQ(krvn_ht_count(t.ht), 1u);
}

TEST(HashTable, AFifthKeyInAFullNeighbourhoodGrowsTheTable) {
  Table t(16);
  for (uint64_t i = 0; i < 4; ++i) ASSERT_EQ(t.insert(Key(i * 16), &dummy[i]), 1);
  ASSERT_EQ(t.insert(Key(64), &dummy[4]), 1);
  for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(t.get(Key(i * 16)), &dummy[i]);
  EXPECT_EQ(t.get(Key(64)), &dummy[4]);
  EXPECT_EQ(krvn_ht_count(t.ht), 5u);
}

TEST(HashTable, FourFruitlessGrowthsGiveNoRoom) {
  Table t(16);
  for (uint64_t i = 0; i < 4; ++i) ASSERT_EQ(t.insert(Key(5, i), &dummy[i]), 1);
  EXPECT_EQ(t.insert(Key(5, 9), &dummy[9]), -1);
  EXPECT_EQ(krvn_ht_count(t.ht), 4u);
  for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(t.get(Key(5, i)), &dummy[i]);
}

TEST(HashTable, AppendOnlyTablesRefuseDeletion) {
  Table t(16, 1);
  ASSERT_EQ(t.insert(Key(3), &dummy[0]), 1);
  Key three(3);
  HT_KEY key = three.header;
  krvn_ht_write_lock(t.ht);
  EXPECT_EQ(krvn_ht_delete(t.ht, &key), 0);
  krvn_ht_write_unlock(t.ht);
  EXPECT_EQ(t.get(Key(3)), &dummy[0]);
}

TEST(HashTable, DeletionAndFlushFreeAtTheNextWriteUnlock) {
  Table t(0);
  for (uint64_t i = 0; i < 6; ++i) ASSERT_EQ(t.insert(Key(i), &dummy[i]), 1);
  g_freed = 0;
  Key two(2);
  HT_KEY key = two.header;
  krvn_ht_write_lock(t.ht);
  EXPECT_EQ(krvn_ht_delete(t.ht, &key), 1);
  EXPECT_EQ(krvn_ht_delete(t.ht, &key), 0);
  EXPECT_EQ(g_freed, 0);
  krvn_ht_write_unlock(t.ht);
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(t.get(Key(2)), nullptr);

  krvn_ht_write_lock(t.ht);
  ASSERT_EQ(krvn_ht_flush(t.ht), 1);
  EXPECT_EQ(krvn_ht_count(t.ht), 0u);
  EXPECT_EQ(g_freed, 1);
  krvn_ht_write_unlock(t.ht);
  EXPECT_EQ(g_freed, 6);
  EXPECT_EQ(t.get(Key(0)), nullptr);
}

// Equal hashes: with collision checking the bytes and sizes decide, so
// neither a same-size nor a shorter key is taken for another.
TEST(HashTable, CollisionCheckingComparesSizesAndBytes) {
  Table checked(0, 0, 1);
  ASSERT_EQ(checked.insert(Key(9, 1), &dummy[1]), 1);
  EXPECT_EQ(checked.insert(Key(9, 2), &dummy[2]), 1);
  EXPECT_EQ(checked.insert(Key(9, 1, 8), &dummy[3]), 1);
  EXPECT_EQ(checked.get(Key(9, 1)), &dummy[1]);
  EXPECT_EQ(checked.get(Key(9, 2)), &dummy[2]);
  EXPECT_EQ(checked.get(Key(9, 1, 8)), &dummy[3]);

  Table unchecked(0, 0, 0);
  ASSERT_EQ(unchecked.insert(Key(9, 1), &dummy[1]), 1);
  EXPECT_EQ(unchecked.insert(Key(9, 2), &dummy[2]), 0);
  EXPECT_EQ(unchecked.get(Key(9, 2)), &dummy[1]);
}

int count_until(HT_VALUE *, void *arg) { return --*static_cast<int *>(arg) > 0; }
int odd_values(HT_VALUE *v, void *) { return (static_cast<int *>(v->value) - dummy) % 2; }

TEST(HashTable, WalksAndFilters) {
  Table t(0);
  for (uint64_t i = 0; i < 10; ++i) ASSERT_EQ(t.insert(Key(i), &dummy[i]), 1);
  int budget = 3;
  krvn_ht_foreach_until(t.ht, count_until, &budget);
  EXPECT_EQ(budget, 0);
  HT_VALUE_LIST *all = krvn_ht_filter(t.ht, 100, odd_values, nullptr);
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->list_len, 5u);
  // Neighbourhood order, and these keys sit each in its own.
  for (size_t i = 0; i < all->list_len; ++i) EXPECT_EQ(all->list[i]->value, &dummy[2 * i + 1]);
  krvn_ht_value_list_free(all);
  HT_VALUE_LIST *two = krvn_ht_filter(t.ht, 2, odd_values, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->list_len, 2u);
  krvn_ht_value_list_free(two);
}

// A 68k hash function runs in the emulation: with collision checking off,
// the one hash it gives for every key makes all keys one.
QX_WORD emul_hash(const QX_WORD *, QxEmulRegs *, void *user) {
  ++*static_cast<int *>(user);
  return 0x80000010u;
}

TEST(HashTable, SixtyEightKHashFunctionRunsInTheEmulation) {
  bring_up_opener();
  int calls = 0;
  APTR code = qx_emul_register(emul_hash, &calls);
  ASSERT_NE(code, nullptr);
  {
    Table t(16, 0, 0, reinterpret_cast<krvn_ht_hash_fn>(code));
    ASSERT_NE(t.ht, nullptr);
    ASSERT_EQ(t.insert(Key(1), &dummy[0]), 1);
    EXPECT_EQ(t.insert(Key(2), &dummy[1]), 0);
    EXPECT_EQ(t.get(Key(3)), &dummy[0]);
  }
  EXPECT_EQ(calls, 3);
  qx_emul_unregister(code);
}

}  // namespace
