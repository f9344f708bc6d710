// An encrypted key read through the store leaves no copy of its private
// value in freed memory: the decrypted PrivateKeyInfo is wiped before it
// is freed, like the passphrase buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "include/korvane/bio.h"
#include "include/korvane/store.h"
#include "include/korvane/ui.h"
#include "tests/store/file/store_files.h"
#include "tests/support/freed_secrets.h"
#include "tests/support/fresh_opener.h"

namespace {

int answer(char *buf, int size, int, void *) {
  constexpr const char kPass[] = "kor vane";
  if (static_cast<int>(sizeof kPass) > size) return -1;
  std::memcpy(buf, kPass, sizeof kPass - 1);
  return static_cast<int>(sizeof kPass - 1);
}

TEST(StoreSecrets, DecryptedKeyIsWipedBeforeItIsFreed) {
  qtest::FreshOpener opener;
  ASSERT_EQ(qtest::freed::install(), 1);
  // The private value of ec_key.der (its bytes 7 to 38), written out so
  // that no copy read by the test itself lingers in the heap.
  static constexpr unsigned char kPrivate[] = {0x38, 0x81, 0xe3, 0x01, 0x4d, 0xcb, 0x58, 0xa3, 0xb0, 0x88, 0xb1,
                                               0x35, 0x33, 0x0c, 0x86, 0xf6, 0x95, 0x7e, 0xbc, 0x80, 0x55, 0x28,
                                               0x08, 0xd7, 0xbb, 0x1d, 0xe7, 0x62, 0xc9, 0xdf, 0x00, 0x89};
  qtest::freed::secret.assign(std::begin(kPrivate), std::end(kPrivate));
  const qtest::Bytes enc = qtest::store_vector("ec_key_p8enc.der");
  UI_METHOD *ui = UI_UTIL_wrap_read_pem_callback(answer, 0);
  BIO *mem = BIO_new_mem_buf(enc.data(), static_cast<int>(enc.size()));
  KRVN_STORE_CTX *ctx = KRVN_STORE_attach(mem, nullptr, nullptr, nullptr, ui, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(KRVN_STORE_INFO_get_type(info), KRVN_STORE_INFO_PKEY);
  KRVN_STORE_INFO_free(info);
  KRVN_STORE_close(ctx);
  BIO_free(mem);
  UI_destroy_method(ui);
  EXPECT_EQ(qtest::freed::leaks, 0) << "the private value was left in freed memory";
  qtest::freed::secret.clear();
}

}  // namespace
