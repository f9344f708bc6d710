/*
 * Runs the dos interface against a temporary host folder and checks the outcome with plain C++
 * file access. The fixture opens dos.library, maps the volumes Quorix: and RAM: to subfolders and
 * notes how many dos objects are open. TearDown expects the same number again, so a handle, lock
 * or context left open fails the test. Failing calls leave their reason in IoErr, which the tests
 * read before making another call.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/common/local_clock.h"
#include "platform/dos/dos.h"
#include "platform/exec/exec.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ExecIFace *x = qx_exec_iface();
    base_ = x->OpenLibrary(x, "dos.library", 52);
    ASSERT_NE(base_, nullptr);
    dos_ = reinterpret_cast<DOSIFace *>(x->GetInterface(x, base_, "main", 1, nullptr));
    ASSERT_NE(dos_, nullptr);
    // With an empty root the folders below would be created relative to the working directory.
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "vol/sub");
    // The two entries differ in form on purpose of coverage: a name without and with its colon, a
    // folder with and without a trailing slash. The ram folder doesn't exist yet at this point.
    qx_dos_set_volumes(("Quorix=" + (root_ / "vol").string() + "/;RAM:=" + (root_ / "ram").string()).c_str());
    fs::create_directories(root_ / "ram");
    // Taken last, so that whatever the setup itself opened is not counted against the test.
    live_ = qx_dos_open_objects();
  }
  void TearDown() override {
    EXPECT_EQ(qx_dos_open_objects(), live_);
    qx_dos_set_volumes(nullptr);
    // Covers tests that freeze the clock and don't thaw it themselves, so the fixed time can't
    // reach the next one.
    qx_clock_thaw();
    ExecIFace *x = qx_exec_iface();
    // The interface was obtained from the library, so it is dropped before the library is closed.
    x->DropInterface(x, reinterpret_cast<Interface *>(dos_));
    x->CloseLibrary(x, base_);
  }
  // Reads a file past the dos layer. Handles are buffered, so the tests close them first; a file
  // that doesn't exist comes back as an empty string.
  std::string host(const std::string &rel) {
    std::ifstream in(root_ / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  BPTR open(const char *name, LONG mode) { return dos_->FOpen(dos_, name, mode, 16384); }
  Library *base_ = nullptr;
  DOSIFace *dos_ = nullptr;
  qtest::TempFolder folder_{"qx_dos"};
  // Refers to the path inside folder_, so folder_ has to stay declared before it.
  const fs::path &root_ = folder_.path();
  long live_ = 0;
};

TEST_F(DosTest, VolumesMapToTheirFolders) {
  // A ".." is resolved inside the volume: sub/../d.txt gives d.txt, while sub/../../escape.txt
  // climbs above the volume's root and is refused. A leading or doubled slash makes no difference,
  // nor does the case of the volume name.
  struct {
    const char *name;
    const char *host;  // relative to the test folder; null: refused
    LONG error;
  } cases[] = {
      {"Quorix:a.txt", "vol/a.txt", 0},
      {"quorix:/b.txt", "vol/b.txt", 0},
      {"Quorix:sub//c.txt", "vol/sub/c.txt", 0},
      {"Quorix:sub/../d.txt", "vol/d.txt", 0},
      {"RAM:e.txt", "ram/e.txt", 0},
      {"Quorix:../escape.txt", nullptr, ERROR_INVALID_COMPONENT_NAME},
      {"Quorix:sub/../../escape.txt", nullptr, ERROR_INVALID_COMPONENT_NAME},
      {"Quorix:sub:x", nullptr, ERROR_INVALID_COMPONENT_NAME},
      {"Work:f.txt", nullptr, ERROR_DEVICE_NOT_MOUNTED},
  };
  for (const auto &c : cases) {
    BPTR f = open(c.name, MODE_NEWFILE);
    if (c.host == nullptr) {
      EXPECT_EQ(f, ZERO) << c.name;
      EXPECT_EQ(dos_->IoErr(dos_), c.error) << c.name;
      continue;
    }
    ASSERT_NE(f, ZERO) << c.name;
    // Writes the first three characters of the name, "Quo" for instance, as a marker to find again
    // on the host.
    EXPECT_EQ(dos_->FWrite(dos_, f, c.name, 1, 3), 3u);
    EXPECT_NE(dos_->FClose(dos_, f), DOSFALSE);
    EXPECT_EQ(host(c.host), std::string(c.name, 3)) << c.name;
  }
  // One level above vol is the test folder itself, where a path that got out would have left its
  // file.
  EXPECT_FALSE(fs::exists(root_ / "escape.txt"));
  std::string plain = (root_ / "plain.txt").string();  // no volume: a host path
  BPTR f = open(plain.c_str(), MODE_NEWFILE);
  ASSERT_NE(f, ZERO);
  dos_->FClose(dos_, f);
  EXPECT_TRUE(fs::exists(plain));
}

TEST_F(DosTest, AccessModes) {
  EXPECT_EQ(open("Quorix:none", MODE_OLDFILE), ZERO);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_NOT_FOUND);
  BPTR f = open("Quorix:m", MODE_READWRITE);  // made when missing
  ASSERT_NE(f, ZERO);
  dos_->FWrite(dos_, f, "hello", 1, 5);
  dos_->FClose(dos_, f);
  f = open("Quorix:m", MODE_READWRITE);  // kept when present
  ASSERT_NE(f, ZERO);
  // Moving to the end first makes "!" follow "hello", which also shows that the second open kept
  // the bytes.
  EXPECT_NE(dos_->ChangeFilePosition(dos_, f, 0, OFFSET_END), DOSFALSE);
  dos_->FWrite(dos_, f, "!", 1, 1);
  dos_->FClose(dos_, f);
  EXPECT_EQ(host("vol/m"), "hello!");
  f = open("Quorix:m", MODE_NEWFILE);  // emptied
  ASSERT_NE(f, ZERO);
  EXPECT_EQ(dos_->GetFileSize(dos_, f), 0);
  dos_->FClose(dos_, f);
  // A folder can be locked, but not opened as a file.
  EXPECT_EQ(open("Quorix:sub", MODE_OLDFILE), ZERO);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_WRONG_TYPE);
}

TEST_F(DosTest, BufferedReadsWritesAndPositions) {
  std::string data;
  for (int i = 0; i < 40000; ++i) data += static_cast<char>('a' + i % 26);
  BPTR f = open("Quorix:big", MODE_NEWFILE);
  ASSERT_NE(f, ZERO);
  // Counts are in blocks, not bytes: 400 blocks of 100 return 400, while the position moves to
  // 40000.
  EXPECT_EQ(dos_->FWrite(dos_, f, data.data(), 100, 400), 400u);
  EXPECT_EQ(dos_->GetFilePosition(dos_, f), 40000);
  // Reading one byte at 10 yields 'k' and leaves the handle at 11, though the buffer may have read
  // further ahead. "XY" must then replace bytes 11 and 12 and end at 13.
  EXPECT_NE(dos_->ChangeFilePosition(dos_, f, 10, OFFSET_BEGINNING), DOSFALSE);
  char c = 0;
  EXPECT_EQ(dos_->FRead(dos_, f, &c, 1, 1), 1u);
  EXPECT_EQ(c, data[10]);
  EXPECT_EQ(dos_->GetFilePosition(dos_, f), 11);
  // A write after read-ahead lands where the handle is, not where the host file is.
  dos_->FWrite(dos_, f, "XY", 1, 2);
  EXPECT_EQ(dos_->GetFilePosition(dos_, f), 13);
  EXPECT_NE(dos_->ChangeFilePosition(dos_, f, -3, OFFSET_END), DOSFALSE);
  char tail[8] = {};
  // Three bytes before the end is offset 39997, so a request for eight returns the three that are
  // left.
  EXPECT_EQ(dos_->FRead(dos_, f, tail, 1, 8), 3u);
  EXPECT_EQ(std::string(tail, 3), data.substr(39997));
  EXPECT_EQ(dos_->ChangeFilePosition(dos_, f, -1, OFFSET_BEGINNING), DOSFALSE);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_SEEK_ERROR);
  EXPECT_NE(dos_->FFlush(dos_, f), DOSFALSE);
  dos_->FClose(dos_, f);
  data[11] = 'X';
  data[12] = 'Y';
  EXPECT_EQ(host("vol/big"), data);
}

TEST_F(DosTest, PositionsBeyondFourGigabytes) {
  BPTR f = open("Quorix:sparse", MODE_NEWFILE);
  ASSERT_NE(f, ZERO);
  // 5 GiB + 3 is 5368709123. Cut to 32 bits it would be 1073741827, so a position narrowed
  // anywhere on the way shows up in the checks below.
  const int64_t far = (int64_t{5} << 30) + 3;
  ASSERT_NE(dos_->ChangeFilePosition(dos_, f, far, OFFSET_BEGINNING), DOSFALSE);
  EXPECT_EQ(dos_->FWrite(dos_, f, "z", 1, 1), 1u);
  EXPECT_EQ(dos_->GetFilePosition(dos_, f), far + 1);
  EXPECT_EQ(dos_->GetFileSize(dos_, f), far + 1);
  dos_->FClose(dos_, f);
}

TEST_F(DosTest, LineReads) {
  std::ofstream(root_ / "vol/lines") << "one\n" << std::string(20, 'x') << "\nlast";
  BPTR f = open("Quorix:lines", MODE_OLDFILE);
  ASSERT_NE(f, ZERO);
  // Room for ten characters and the terminator, so the twenty x's come in two reads. Their newline
  // is then left over and makes a read of its own; "last" comes without one.
  char buf[11];
  const char *expected[] = {"one\n", "xxxxxxxxxx", "xxxxxxxxxx", "\n", "last"};
  for (const char *e : expected) {
    ASSERT_EQ(dos_->FGets(dos_, f, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, e);
  }
  EXPECT_EQ(dos_->FGets(dos_, f, buf, sizeof buf), nullptr);
  dos_->FClose(dos_, f);
}

TEST_F(DosTest, LocksExcludeEachOther) {
  std::ofstream(root_ / "vol/held") << "x";
  BPTR a = dos_->Lock(dos_, "Quorix:held", SHARED_LOCK);
  BPTR b = dos_->Lock(dos_, "Quorix:HELD", SHARED_LOCK);
  ASSERT_NE(a, ZERO);
  EXPECT_EQ(b, ZERO);  // the host's names keep their case
  b = dos_->Lock(dos_, "Quorix:held", SHARED_LOCK);
  ASSERT_NE(b, ZERO);
  // Shared locks admit each other but not an exclusive one. Opening with MODE_NEWFILE is refused
  // for the same reason, as it would empty a file that others hold.
  EXPECT_EQ(dos_->Lock(dos_, "Quorix:held", EXCLUSIVE_LOCK), ZERO);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_IN_USE);
  EXPECT_EQ(open("Quorix:held", MODE_NEWFILE), ZERO);
  dos_->UnLock(dos_, a);
  dos_->UnLock(dos_, b);
  BPTR x = dos_->Lock(dos_, "Quorix:held", EXCLUSIVE_LOCK);
  ASSERT_NE(x, ZERO);
  // An exclusive lock keeps out even a reader, and the file can't be deleted until the lock is
  // gone.
  EXPECT_EQ(open("Quorix:held", MODE_OLDFILE), ZERO);
  EXPECT_EQ(dos_->DeleteFile(dos_, "Quorix:held"), DOSFALSE);
  dos_->UnLock(dos_, x);
  EXPECT_NE(dos_->DeleteFile(dos_, "Quorix:held"), DOSFALSE);
}

TEST_F(DosTest, ExamineAndScan) {
  std::ofstream(root_ / "vol/sub/f1") << "12345";
  fs::create_directory(root_ / "vol/sub/d1");
  fs::create_symlink("f1", root_ / "vol/sub/l1");
  // Tag lists carry their length in the closing TAG_END entry, so it can't be left out.
  TagItem by_name[] = {{EX_StringNameInput, reinterpret_cast<QX_WORD>("Quorix:sub/f1")}, {TAG_END, 0}};
  ExamineData *d = dos_->ExamineObject(dos_, by_name);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->Name, "f1");
  EXPECT_EQ(d->Type, static_cast<ULONG>(FSO_TYPE_FILE));
  EXPECT_EQ(d->FileSize, 5);
  dos_->FreeDosObject(dos_, DOS_EXAMINEDATA, d);

  BPTR dir = dos_->Lock(dos_, "Quorix:sub", SHARED_LOCK);
  ASSERT_NE(dir, ZERO);
  // The context works from this lock, so the lock is released only after the context; Info uses it
  // in between.
  TagItem by_lock[] = {{EX_LockInput, static_cast<QX_WORD>(dir)}, {TAG_END, 0}};
  APTR ctx = dos_->ObtainDirContext(dos_, by_lock);
  ASSERT_NE(ctx, nullptr);
  std::map<std::string, ULONG> seen;
  while (ExamineData *e = dos_->ExamineDir(dos_, ctx)) seen[e->Name] = e->Type;
  // A null entry alone doesn't tell the end from an error; this code does. It is read before
  // ReleaseDirContext, a further call that might change it.
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_NO_MORE_ENTRIES);
  dos_->ReleaseDirContext(dos_, ctx);
  // The link is listed as a link, not as the file it points to. The map sorts by name, so the
  // host's order of entries doesn't matter.
  EXPECT_EQ(seen, (std::map<std::string, ULONG>{{"d1", FSO_TYPE_DIRECTORY}, {"f1", FSO_TYPE_FILE},
                                                {"l1", FSO_TYPE_SOFTLINK}}));
  InfoData info{};
  EXPECT_NE(dos_->Info(dos_, dir, &info), DOSFALSE);
  EXPECT_GT(info.id_BytesPerBlock, 0);
  dos_->UnLock(dos_, dir);
}

TEST_F(DosTest, PathAndFileParts) {
  struct {
    const char *path;
    const char *dir;
    const char *file;
  } cases[] = {
      {"Quorix:certs/a.pem", "Quorix:certs", "a.pem"}, {"Quorix:a.pem", "Quorix:", "a.pem"},
      {"a.pem", "", "a.pem"},                          {"Quorix:", "Quorix:", ""},
      {"dir/sub/", "dir/sub", ""},                     {"/x", "/", "x"},
  };
  for (const auto &c : cases) {
    std::string copy = c.path;
    // The file part has to be checked first, because the next line cuts copy where its directory
    // part ends.
    EXPECT_STREQ(dos_->FilePart(dos_, copy.c_str()), c.file) << c.path;
    *dos_->PathPart(dos_, copy.data()) = '\0';
    EXPECT_STREQ(copy.c_str(), c.dir) << c.path;
  }
  // "Quorix:certs" is 12 characters, the slash and "a.pem" add 6, and the terminator makes 19. A
  // size of 18 therefore fails, and must leave the buffer as it was.
  char buf[19] = "Quorix:certs";
  EXPECT_EQ(dos_->AddPart(dos_, buf, "a.pem", 18), DOSFALSE);  // no room for the terminator
  EXPECT_STREQ(buf, "Quorix:certs");
  EXPECT_NE(dos_->AddPart(dos_, buf, "a.pem", sizeof buf), DOSFALSE);
  EXPECT_STREQ(buf, "Quorix:certs/a.pem");
}

TEST_F(DosTest, DateStampOfTheLocalClock) {
  // Day 3, 05:07:09.42. Minutes count from midnight, 5 * 60 + 7 = 307, and ticks within the minute
  // at 50 a second: 9 * 50 plus 0.42 * 50 = 21 gives 471.
  qx_clock_freeze(3 * 86400 + 5 * 3600 + 7 * 60 + 9, 420000);
  DateStamp ds{};
  ASSERT_EQ(dos_->DateStamp(dos_, &ds), &ds);
  EXPECT_EQ(ds.ds_Days, 3);
  EXPECT_EQ(ds.ds_Minute, 5 * 60 + 7);
  EXPECT_EQ(ds.ds_Tick, 9 * 50 + 21);
}

TEST_F(DosTest, VariablesWithGetVarFlags) {
  ASSERT_NE(dos_->SetVar(dos_, "QX_V", "global\nvalue", -1, GVF_GLOBAL_ONLY), DOSFALSE);
  char buf[32];
  // A plain read stops at the newline and returns 6; GVF_BINARY_VAR returns all 12 characters.
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, sizeof buf, 0), 6);
  EXPECT_STREQ(buf, "global");
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, sizeof buf, GVF_BINARY_VAR), 12);
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, sizeof buf, GVF_LOCAL_ONLY), -1);
  EXPECT_EQ(dos_->IoErr(dos_), ERROR_OBJECT_NOT_FOUND);
  ASSERT_NE(dos_->SetVar(dos_, "qx_v", "local", -1, GVF_LOCAL_ONLY), DOSFALSE);
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, sizeof buf, 0), 5);  // local first, any case
  EXPECT_STREQ(buf, "local");
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, sizeof buf, GVF_GLOBAL_ONLY), 6);
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, 4, 0), 3);  // cut to size - 1
  EXPECT_STREQ(buf, "loc");
  std::memset(buf, '#', sizeof buf);
  // Without a terminator all five bytes can hold text. The '#' after them shows that nothing was
  // written past the given size.
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, 5, GVF_DONT_NULL_TERM), 5);
  EXPECT_EQ(std::string(buf, 6), "local#");
  // The local and the global variable are separate, so each needs its own delete before the last
  // lookup fails.
  EXPECT_NE(dos_->DeleteVar(dos_, "QX_V", GVF_LOCAL_ONLY), DOSFALSE);
  EXPECT_NE(dos_->DeleteVar(dos_, "QX_V", GVF_GLOBAL_ONLY), DOSFALSE);
  EXPECT_EQ(dos_->GetVar(dos_, "QX_V", buf, sizeof buf, 0), -1);
}

}  // namespace
