// A volume "RAM:" over a fresh host folder holding the store vectors, and
// the loading of every result of a store into a list.
#ifndef QUORIX_TESTS_STORE_FILE_STORE_FILES_H
#define QUORIX_TESTS_STORE_FILE_STORE_FILES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/task_entries.h"
#include "include/korvane/err.h"
#include "include/korvane/store.h"
#include "platform/dos/dos.h"
#include "tests/support/temp_folder.h"

namespace qtest {

using Bytes = std::vector<unsigned char>;

inline Bytes store_vector(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/store/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class StoreVolume : public ::testing::Test {
 protected:
  // The task is registered: directory listings report through its
  // error number.
  void SetUp() override {
    ASSERT_EQ(frame_task_init(nullptr, nullptr), 0);
    for (const char *name : {"key_and_cert.pem", "key_and_cert.der", "ec_key.der", "ec_cert.der",
                             "ec_key_p8enc.der"}) {
      const Bytes b = store_vector(name);
      std::ofstream(folder_.path() / name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                                    static_cast<std::streamsize>(b.size()));
    }
    qx_dos_set_volumes(("RAM=" + folder_.path().string()).c_str());
  }
  void TearDown() override {
    qx_dos_set_volumes(nullptr);
    frame_task_cleanup(nullptr);
  }
  std::string host(const char *name) const { return (folder_.path() / name).string(); }

  TempFolder folder_{"store_file"};
};

// The types of every result up to the end, and the results themselves.
struct Loaded {
  std::vector<int> types;
  std::vector<KRVN_STORE_INFO *> infos;
  Loaded() = default;
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;
  ~Loaded() {
    for (KRVN_STORE_INFO *i : infos) KRVN_STORE_INFO_free(i);
  }
};

inline void load_all(KRVN_STORE_CTX *ctx, Loaded *out) {
  while (KRVN_STORE_eof(ctx) == 0) {
    KRVN_STORE_INFO *info = KRVN_STORE_load(ctx);
    if (info == nullptr) break;
    out->types.push_back(KRVN_STORE_INFO_get_type(info));
    out->infos.push_back(info);
  }
}

}  // namespace qtest

#endif
