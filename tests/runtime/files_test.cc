/*
 * Checks rt_stat against real files and directories in a temporary folder, which the DOS layer
 * sees as the volume Quorix. Each test builds objects with host calls, examines them through DOS
 * paths and compares the fields, or the error number after a failure. The table from DOS errors to
 * error numbers and the descriptor calls, which fail in every case tried, are checked as well.
 */
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/files.h"
#include "runtime/shared_state.h"
#include "platform/dos/dos.h"
#include "runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public qtest::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "certs");
    qx_dos_set_volumes(("Quorix=" + root_.string()).c_str());
  }
  void TearDown() override {
    // The volume mapping is dropped while the folder still exists, since folder_ is destroyed only
    // with the test object.
    qx_dos_set_volumes(nullptr);
    RuntimeTest::TearDown();
  }
  fs::path make_file(const std::string &name, size_t size, fs::perms perms) {
    fs::path p = root_ / name;
    std::ofstream(p, std::ios::binary) << std::string(size, 'q');
    fs::permissions(p, perms);
    return p;
  }
  // Must stay declared before root_, which is a reference to this member's path and is initialised
  // from it.
  qtest::TempFolder folder_{"qx_files"};
  const fs::path &root_ = folder_.path();
};

struct ModeCase {
  const char *name;
  bool directory;
  fs::perms perms;
  uint32_t mode;
};

TEST_F(FilesTest, ModeBitsOfFilesAndDirectories) {
  using P = fs::perms;
  // The low nine bits are the usual permissions, and 0x200 is added in the rows where the owner
  // may write. For dir_755, 0755 is 0x1ED, and with 0x200 and the directory type 0x4000 it gives
  // 0x43ED.
  const ModeCase cases[] = {
      {"owner_all", false, P::owner_all, 0x83C0},
      {"owner_rw_group_r", false, P::owner_read | P::owner_write | P::group_read, 0x83A0},
      {"read_only", false, P::owner_read | P::others_read, 0x8104},
      {"exec_only", false, P::owner_exec | P::group_exec | P::others_exec, 0x8049},
      {"dir_755", true, P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec, 0x43ED},
  };
  for (const ModeCase &c : cases) {
    if (c.directory) {
      fs::create_directory(root_ / c.name);
      fs::permissions(root_ / c.name, c.perms);
    } else {
      make_file(c.name, 3, c.perms);
    }
    struct rt_stat st{};
    ASSERT_EQ(rt_stat((std::string("Quorix:") + c.name).c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.mode, c.mode) << c.name;
    EXPECT_EQ(st.mode & RT_S_IFMT, c.directory ? RT_S_IFDIR : RT_S_IFREG) << c.name;
    EXPECT_EQ(st.ino, 1u);
    EXPECT_EQ(st.nlink, 1u);
    EXPECT_EQ(st.rdev, 0u);
  }
}

TEST_F(FilesTest, SizeBlocksDeviceAndTimes) {
  make_file("certs/a.pem", 1000, fs::perms::owner_all);
  make_file("b.pem", 5000, fs::perms::owner_all);
  // Object dates are the system's local time, which runs an hour ahead
  // of UTC here; stat applies no offset to them.
  set_offset(-60);
  struct timeval tv[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimes((root_ / "certs/a.pem").c_str(), tv), 0);
  struct rt_stat a{}, b{};
  ASSERT_EQ(rt_stat("Quorix:certs/a.pem", &a), 0);
  // The volume name matches without regard to case, and a slash after the colon still means the
  // volume's root.
  ASSERT_EQ(rt_stat("quorix:/b.pem", &b), 0);
  EXPECT_EQ(a.size, 1000u);
  ASSERT_GT(a.blksize, 0u);
  // Blocks are rounded up in units of blksize: with 512, 1000 bytes would give 1511 / 512 = 2.
  EXPECT_EQ(a.blocks, (1000 + a.blksize - 1) / a.blksize);
  EXPECT_EQ(b.blocks, (5000 + b.blksize - 1) / b.blksize);
  // The offset of -60 minutes appears as 3600 seconds added to the UTC time set above.
  EXPECT_EQ(a.mtime, 1700000000u + 3600u);
  EXPECT_EQ(a.atime, a.mtime);
  EXPECT_EQ(a.ctime, a.mtime);
  EXPECT_NE(a.dev, 0u);
  EXPECT_EQ(a.dev, b.dev);  // one volume, one handler
}

TEST_F(FilesTest, ObjectHeldExclusivelyIsFoundThroughItsDirectory) {
  make_file("certs/Held.pem", 77, fs::perms::owner_all);
  BPTR held = IDOS->Lock(IDOS, "Quorix:certs/Held.pem", EXCLUSIVE_LOCK);
  ASSERT_NE(held, ZERO);
  // Proves that the file cannot be locked even for sharing, so the rt_stat below has to succeed
  // without a lock on it.
  ASSERT_EQ(IDOS->Lock(IDOS, "Quorix:certs/Held.pem", SHARED_LOCK), ZERO);
  struct rt_stat st{};
  EXPECT_EQ(rt_stat("Quorix:certs/Held.pem", &st), 0);
  EXPECT_EQ(st.size, 77u);
  EXPECT_EQ(st.mode, 0x83C0u);
  IDOS->UnLock(IDOS, held);
}

TEST_F(FilesTest, FailuresSetTheErrorNumber) {
  struct rt_stat st{};
  // The four spare bytes keep a whole record inside the array when it starts at raw + 1, an
  // address that is odd because raw is aligned to 4.
  alignas(4) unsigned char raw[sizeof(struct rt_stat) + 4];
  rt_set_errno(0);
  EXPECT_EQ(rt_stat("Quorix:certs", nullptr), -1);
  EXPECT_EQ(rt_get_errno(), 14);
  rt_set_errno(0);
  EXPECT_EQ(rt_stat("Quorix:certs", reinterpret_cast<struct rt_stat *>(raw + 1)), -1);
  EXPECT_EQ(rt_get_errno(), 14);
  struct {
    const char *path;
    int32_t error_number;
  } cases[] = {
      {"Quorix:missing", 2},
      {"Quorix:certs/missing/x", 2},
      {"Nowhere:x", 6},           // no such volume
      {"Quorix:../outside", 22},  // may not climb out of the volume
  };
  for (const auto &c : cases) {
    rt_set_errno(0);
    EXPECT_EQ(rt_stat(c.path, &st), -1) << c.path;
    EXPECT_EQ(rt_get_errno(), c.error_number) << c.path;
  }
}

TEST_F(FilesTest, ExaminationFailureIsReported) {
  // Compared again at the end: the lock taken before the failing examination must have been
  // released.
  long live = qx_dos_open_objects();
  struct rt_stat st{};
  qx_fault_set("alloc", 0);
  // The lock is the first fallible step, the examination the second.
  qx_fault_arm(1);
  EXPECT_EQ(rt_stat("Quorix:certs", &st), -1);
  EXPECT_TRUE(qx_fault_fired());
  EXPECT_STREQ(qx_fault_last(), "dos.ExamineObject");
  EXPECT_EQ(rt_get_errno(), 12);
  qx_fault_disarm();
  EXPECT_EQ(qx_dos_open_objects(), live);
}

TEST(DosErrorTable, EveryPairAndTheDefault) {
  const int32_t pairs[][2] = {
      {103, 12}, {105, 12}, {114, 22}, {115, 22}, {116, 22}, {117, 22}, {118, 22}, {119, 22},
      {120, 63}, {121, 8},  {202, 16}, {203, 17}, {204, 2},  {205, 2},  {206, 22}, {207, 27},
      {209, 78}, {210, 22}, {211, 9},  {212, 79}, {213, 30}, {214, 30}, {215, 18}, {216, 66},
      {217, 63}, {218, 6},  {220, 63}, {221, 28}, {222, 13}, {223, 13}, {224, 13}, {225, 79},
      {226, 13}, {233, 79}, {235, 8},  {236, 78}, {241, 13}, {304, 4},  {305, 8},
  };
  for (const auto &p : pairs) EXPECT_EQ(rt_dos_error_to_errno(p[0]), p[1]) << p[0];
  // The unlisted codes include the gaps inside the table, such as 104 and 208, and those next to
  // its last entries, 303 and 306. They all become 5.
  for (int32_t unlisted : {0, -1, 104, 208, 219, 232, 303, 306, 0x7FFFFFFF})
    EXPECT_EQ(rt_dos_error_to_errno(unlisted), 5) << unlisted;
}

TEST_F(FilesTest, DescriptorOperationsDoNotExist) {
  char buf[4];
  // All four calls run while this array is being filled, before the first result is checked.
  struct {
    const char *name;
    int32_t result;
  } calls[] = {
      {"close", rt_close(0)},
      {"lseek", rt_lseek(1, 0, 0)},
      {"read", rt_read(0, buf, sizeof buf)},
      {"write", rt_write(1, buf, sizeof buf)},
  };
  for (const auto &c : calls) EXPECT_EQ(c.result, -1) << c.name;
  // Cleared because the calls above may have left a number behind; the 22 then has to come from
  // this read.
  rt_set_errno(0);
  rt_read(0, buf, 1);
  EXPECT_EQ(rt_get_errno(), 22);
}

}  // namespace
