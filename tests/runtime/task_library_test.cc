// Per-task registration through the library file, called the way a program
// calls slots 5 to 8.
#include <string>
#include <thread>
#include <vector>

#include "runtime/task_record.h"
#include "platform/bsdsocket/bsdsocket.h"
#include "platform/common/system_libs.h"
#include "tests/support/library_fixture.h"

namespace {

using namespace qtest;

using InitFn = ULONG (*)(Interface *, const TagItem *);
using InitTagsFn = ULONG (*)(Interface *, ...);
using CleanupFn = ULONG (*)(Interface *);

// Fetches the function from the interface by slot number and passes that same interface as its
// first argument, so the call takes the path a client program's call would.
ULONG task_init(Interface *main, const TagItem *tags) {
  return QUORIX_SLOT(main, QUORIX_SLOT_TASK_INIT, InitFn)(main, tags);
}
ULONG task_cleanup(Interface *main) { return QUORIX_SLOT(main, QUORIX_SLOT_TASK_CLEANUP, CleanupFn)(main); }

// Tag data is one machine word, so pointers have to be cast before they go into a tag list.
QX_WORD W(const void *p) { return reinterpret_cast<QX_WORD>(p); }

// The records the master keeps for the calling task, one per opener.
std::vector<task_record *> records_of_task(Library *lib, Task *task) {
  std::vector<task_record *> out;
  rt_int_table *t = fb(lib)->master->registry;
  // A task registered with several openers has several entries under one key, and a plain lookup
  // would return just one of them. Reading the slots directly finds them all, whichever opener
  // they belong to, because the registry sits in the shared master.
  for (uint32_t i = 0; i < t->size; ++i)
    if (t->slots[i].key == reinterpret_cast<uintptr_t>(task)) out.push_back(static_cast<task_record *>(t->slots[i].value));
  return out;
}

Task *me() { return X()->FindTask(X(), nullptr); }

task_record *record_of(Library *lib) {
  // The task's address alone doesn't pick out a record, so the opener number decides among the
  // entries.
  for (task_record *r : records_of_task(lib, me()))
    if (r->opener_number == fb(lib)->opener_number) return r;
  return nullptr;
}

// A socket interface of our own that counts the base-tag calls made on it.
struct CountingSocket {
  // Must stay the first member: base_tags receives a pointer to this interface and casts it back
  // to the whole CountingSocket.
  SocketIFace iface;
  int base_tag_calls = 0;
  LONG *errno_given = nullptr;

  CountingSocket() {
    // Starts as a copy of the real interface, so its other functions keep working and just the
    // base-tag call is diverted.
    iface = *reinterpret_cast<SocketIFace *>(qx_bsdsocket_main_iface());
    iface.SocketBaseTagList = &CountingSocket::base_tags;
  }
  static LONG base_tags(SocketIFace *self, const TagItem *tags) {
    auto *me = reinterpret_cast<CountingSocket *>(self);
    ++me->base_tag_calls;
    // Keeps the address from the last errno tag in the list. Without such a tag errno_given keeps
    // its earlier value, so a test can tell which address was handed over most recently.
    for (const TagItem *t = tags; t->ti_Tag != TAG_END; ++t)
      if (t->ti_Tag == SBTM_SETVAL(SBTC_ERRNOLONGPTR)) me->errno_given = reinterpret_cast<LONG *>(t->ti_Data);
    return 0;
  }
  Interface *as_iface() { return reinterpret_cast<Interface *>(&iface); }
};

// Gives each test one open library and the socket library beside it. The socket base is opened
// first and closed last, since records may hold an interface obtained from it until the library's
// close purges them.
class TaskLibraryTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    qx_bsdsocket_reset_task();
    socket_base = X()->OpenLibrary(X(), BSDSOCKET_NAME, 4);
    ASSERT_NE(socket_base, nullptr);
    socket_main = qx_bsdsocket_main_iface();
    lib = open();
    ASSERT_NE(lib, nullptr);
    main = main_of(lib);
  }
  void TearDown() override {
    // Tests that close the library themselves set lib to null, which keeps it from being closed
    // twice here.
    if (lib != nullptr) close(lib);
    X()->CloseLibrary(X(), socket_base);
    qx_bsdsocket_reset_task();
  }
  Library *socket_base = nullptr;
  Interface *socket_main = nullptr;
  Library *lib = nullptr;
  Interface *main = nullptr;
};

TEST_F(TaskLibraryTest, SocketBaseAloneHasTheLibraryObtainAndDropTheInterface) {
  // The count is compared with its value before registration, so references held elsewhere don't
  // matter.
  const ULONG refs = socket_main->Data.RefCount;
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(task_init(main, tags), 0u);
  task_record *rec = record_of(lib);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->socket_base, socket_base);
  EXPECT_EQ(rec->socket_iface, socket_main);
  // With no variable named by the program, the pointer leads to the record's own field. Code that
  // goes through socket_iface_ptr then works the same way in both cases.
  EXPECT_EQ(rec->socket_iface_ptr, &rec->socket_iface);
  EXPECT_EQ(socket_main->Data.RefCount, refs + 1);
  EXPECT_EQ(rec->socket_setup_done, 1);
  EXPECT_EQ(qx_bsdsocket_errno_ptr(), &rec->own_errno) << "the socket library learnt the errno address";
  EXPECT_EQ(qx_bsdsocket_break_mask(), 0x1000u);
  EXPECT_EQ(rec->lib_base, lib);
  EXPECT_EQ(rec->main_iface, main);
  EXPECT_EQ(rec->task, me());

  EXPECT_EQ(task_cleanup(main), 0u);
  EXPECT_EQ(record_of(lib), nullptr);
  EXPECT_EQ(socket_main->Data.RefCount, refs);
  EXPECT_EQ(qx_bsdsocket_errno_ptr(), nullptr) << "no address into the freed record is left behind";
}

TEST_F(TaskLibraryTest, ErrorsOfTheSocketLibraryLandWhereTheTaskSaid) {
  // Runs the same registration twice, with and without an errno address, and follows one failing
  // call to the place where its number is written. TAG_IGNORE takes the place of the errno tag in
  // the first round, so the list keeps its shape and the address beside it is skipped.
  LONG program_errno = 0;
  struct Case {
    const char *what;
    bool errno_tag;
  } cases[] = {{"the record's own storage", false}, {"the program's variable", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TagItem tags[] = {{QUORIX_SocketIFace, W(socket_main)},
                      {c.errno_tag ? QUORIX_ErrnoAddr : TAG_IGNORE, W(&program_errno)},
                      {TAG_END, 0}};
    ASSERT_EQ(task_init(main, tags), 0u);
    task_record *rec = record_of(lib);
    ASSERT_NE(rec, nullptr);
    int32_t *expected = c.errno_tag ? &program_errno : &rec->own_errno;
    EXPECT_EQ(rec->errno_ptr, expected);
    EXPECT_EQ(qx_bsdsocket_errno_ptr(), expected);
    auto *s = reinterpret_cast<SocketIFace *>(socket_main);
    // Closing descriptor -1 is bound to fail with a known number, so the errno path can be tested
    // without opening a socket.
    EXPECT_EQ(s->CloseSocket(s, -1), -1);
    EXPECT_EQ(*expected, BSD_EBADF);
    EXPECT_EQ(rec->socket_base, nullptr) << "a named interface is not the library's";
    EXPECT_EQ(task_cleanup(main), 0u);
  }
}

TEST_F(TaskLibraryTest, TheInterfaceVariableBeatsTheInterfaceTag) {
  // Two separate counting interfaces show which one registration really set up: the one named by
  // tag must see no call, the one in the variable exactly one.
  CountingSocket named, in_variable;
  Interface *variable = in_variable.as_iface();
  LONG program_errno = 0;
  TagItem tags[] = {{QUORIX_SocketIFace, W(named.as_iface())},
                    {QUORIX_SocketIFaceAddr, W(&variable)},
                    {QUORIX_SocketBase, W(socket_base)},
                    {QUORIX_ErrnoAddr, W(&program_errno)},
                    {TAG_END, 0}};
  const ULONG refs = socket_main->Data.RefCount;
  ASSERT_EQ(task_init(main, tags), 0u);
  task_record *rec = record_of(lib);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->socket_iface_ptr, &variable);
  EXPECT_EQ(rec->socket_iface, nullptr) << "the interface tag is dropped";
  EXPECT_EQ(rec->socket_base, nullptr) << "so is the base";
  // An unchanged count shows that no interface was obtained from the base, although its tag was in
  // the list too.
  EXPECT_EQ(socket_main->Data.RefCount, refs);
  EXPECT_EQ(named.base_tag_calls, 0);
  EXPECT_EQ(in_variable.base_tag_calls, 1);
  EXPECT_EQ(in_variable.errno_given, &program_errno);
  EXPECT_EQ(task_cleanup(main), 0u);
}

TEST_F(TaskLibraryTest, AnEmptyVariableDefersTheSocketSetUp) {
  // The tag carries a valid address whose content is still null. This is a different case from
  // leaving the tag out: the record knows where an interface may turn up later.
  Interface *variable = nullptr;
  TagItem tags[] = {{QUORIX_SocketIFaceAddr, W(&variable)}, {TAG_END, 0}};
  ASSERT_EQ(task_init(main, tags), 0u);
  task_record *rec = record_of(lib);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->socket_setup_done, 0) << "set-up waits until an interface is there";
  EXPECT_EQ(task_cleanup(main), 0u);
}

TEST_F(TaskLibraryTest, RequestTagsReceiveBasesAndInterface) {
  Library *lib_base = nullptr, *ext_base = nullptr;
  Interface *iface = nullptr;
  // Slot 6 with the tags as variable arguments, as a program writes them.
  auto init_tags = QUORIX_SLOT(main, QUORIX_SLOT_TASK_INIT_TAGS, InitTagsFn);
  // These tags work in the other direction: their data is the address of a variable that
  // registration fills in.
  ASSERT_EQ(init_tags(main, QUORIX_GetLibBase, W(&lib_base), QUORIX_GetExtBase, W(&ext_base),
                      QUORIX_GetMainIFace, W(&iface), TAG_END),
            0u);
  EXPECT_EQ(lib_base, lib);
  EXPECT_EQ(ext_base, fb(lib)->ext_base);
  EXPECT_NE(ext_base, nullptr);
  EXPECT_EQ(iface, main);
  task_record *rec = record_of(lib);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->errno_ptr, &rec->own_errno);
  // No socket tag was given, so there was nothing to set up and the flag stays 0.
  EXPECT_EQ(rec->socket_setup_done, 0);
  // The variable-argument clean-up has the same signature as the variable-argument registration,
  // so one function type serves both slots.
  auto cleanup_tags = QUORIX_SLOT(main, QUORIX_SLOT_TASK_CLEANUP_TAGS, InitTagsFn);
  EXPECT_EQ(cleanup_tags(main, TAG_END), 0u);
  EXPECT_EQ(record_of(lib), nullptr);
}

TEST_F(TaskLibraryTest, RegisteringAgainReplacesTheRecord) {
  const ULONG refs = socket_main->Data.RefCount;
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(task_init(main, tags), 0u);
  // The second registration must release what the first one held before its record goes. If it
  // didn't, the count below would be two above the start and the task would have two records.
  ASSERT_EQ(task_init(main, tags), 0u);
  std::vector<task_record *> recs = records_of_task(lib, me());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(socket_main->Data.RefCount, refs + 1) << "the first record's interface went with it";
  EXPECT_EQ(qx_bsdsocket_errno_ptr(), &recs[0]->own_errno);
  EXPECT_EQ(task_cleanup(main), 0u);
  EXPECT_TRUE(records_of_task(lib, me()).empty());
  EXPECT_EQ(socket_main->Data.RefCount, refs);
}

// Clean-up looks for a record, finds none and still reports success, so a program may call it
// without knowing whether registration took place.
TEST_F(TaskLibraryTest, CleanupOfAnUnregisteredTaskIsHarmless) {
  EXPECT_EQ(task_cleanup(main), 0u);
  EXPECT_EQ(fb(lib)->master->registry->used, 0u);
}

TEST_F(TaskLibraryTest, AnUnobtainableSocketInterfaceFailsButKeepsTheRecord) {
  TagItem tags[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  // Count the fallible steps before the interface is asked for, then fail exactly that one.
  long before = 0;
  // Moves the failure one step further in each round: 0 fails the first fallible step, 1 the
  // second, and so on. The search ends when the step that failed is the interface request, and
  // before keeps its position for the repeat below.
  for (;; ++before) {
    qx_fault_arm(before);
    ULONG r = task_init(main, tags);
    // The outcome is read before disarming, and the clean-up after it runs with no fault armed.
    // Each round therefore starts with the task unregistered.
    bool fired = qx_fault_fired();
    const char *last = qx_fault_last();
    qx_fault_disarm();
    task_cleanup(main);
    if (!fired) FAIL() << "no step of registration failed";
    if (last != nullptr && std::string(last) == "exec.GetInterface") {
      EXPECT_EQ(r, 1u);
      break;
    }
    // Bounds the search, so a step that is never reached ends the test instead of looping on.
    ASSERT_LT(before, 20);
  }
  // The loop's clean-up removed the record of the failing round, so the same failure is produced
  // once more to look at what it leaves.
  qx_fault_arm(before);
  EXPECT_EQ(task_init(main, tags), 1u);
  qx_fault_disarm();
  task_record *rec = record_of(lib);
  ASSERT_NE(rec, nullptr) << "the record stays registered";
  EXPECT_EQ(rec->socket_iface, nullptr);
  // The base is cleared together with the interface. Clean-up then sees a record without a socket
  // library of its own and has no interface to drop.
  EXPECT_EQ(rec->socket_base, nullptr);
  EXPECT_EQ(task_cleanup(main), 0u);
}

TEST_F(TaskLibraryTest, EachOpenersLastClosePurgesOnlyItsOwnRecords) {
  Library *other = open();
  ASSERT_NE(other, nullptr);
  Interface *other_main = main_of(other);
  const ULONG refs = socket_main->Data.RefCount;
  TagItem with_base[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  TagItem plain[] = {{TAG_END, 0}};
  // This task registers with both openers; a second task only with the first.
  ASSERT_EQ(task_init(main, with_base), 0u);
  ASSERT_EQ(task_init(other_main, plain), 0u);
  Task *helper = nullptr;
  // The thread ends without cleaning up, so its record stays behind for the opener's last close.
  // Afterwards helper serves just as a key to compare with and is not followed as a pointer.
  std::thread([&] {
    helper = me();
    EXPECT_EQ(task_init(main, with_base), 0u);
  }).join();
  // Two of the three registrations named the socket base, one from each task with the first
  // opener, and each holds one reference.
  EXPECT_EQ(socket_main->Data.RefCount, refs + 2);
  // Asking through lib also finds the record made through the other opener, since both share one
  // master.
  EXPECT_EQ(records_of_task(lib, me()).size(), 2u);
  EXPECT_EQ(records_of_task(lib, helper).size(), 1u);

  close(lib);  // its records go, the other opener's stays
  lib = nullptr;
  std::vector<task_record *> left = records_of_task(other, me());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->opener_number, fb(other)->opener_number);
  EXPECT_TRUE(records_of_task(other, helper).empty());
  EXPECT_EQ(socket_main->Data.RefCount, refs) << "the purged records' interfaces were dropped";

  Library *keep = open();  // keeps the master to look at its registry
  close(other);
  EXPECT_EQ(fb(keep)->master->registry->used, 0u);
  close(keep);
}

// A task that never cleaned up may make socket calls after its opener's
// last Close: the socket library writes its error numbers to the master's
// fallback word, not into the purged record. A program's own errno
// variable stays where it is.
TEST_F(TaskLibraryTest, AfterThePurgeLateSocketErrorsLandInTheFallbackWord) {
  Library *keep = open();  // keeps the master, and so its fallback word
  ASSERT_NE(keep, nullptr);
  int32_t *fallback = &fb(keep)->master->errno_fallback;
  TagItem with_base[] = {{QUORIX_SocketBase, W(socket_base)}, {TAG_END, 0}};
  ASSERT_EQ(task_init(main, with_base), 0u);
  task_record *rec = record_of(lib);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(qx_bsdsocket_errno_ptr(), &rec->own_errno);

  // Both sockets live in the test's own frame, not in the threads', because the purge may still
  // call them after the threads have ended.
  CountingSocket own_errno, program_errno_socket;
  LONG program_errno = 0;
  Interface *counted = own_errno.as_iface(), *counted_with_errno = program_errno_socket.as_iface();
  Task *helper = nullptr;
  // This task gives an interface but no errno address, so its socket library writes into the
  // record and has to be redirected when the record goes. The next task names a variable of its
  // own and needs no redirection.
  std::thread([&] {
    helper = me();
    TagItem tags[] = {{QUORIX_SocketIFaceAddr, W(&counted)}, {TAG_END, 0}};
    EXPECT_EQ(task_init(main, tags), 0u);
  }).join();
  std::thread([&] {
    TagItem tags[] = {{QUORIX_SocketIFaceAddr, W(&counted_with_errno)},
                      {QUORIX_ErrnoAddr, W(&program_errno)},
                      {TAG_END, 0}};
    EXPECT_EQ(task_init(main, tags), 0u);
  }).join();
  EXPECT_EQ(records_of_task(lib, helper).size(), 1u);
  EXPECT_EQ(program_errno_socket.errno_given, &program_errno);

  close(lib);  // purges all three records
  lib = nullptr;
  EXPECT_EQ(fb(keep)->master->registry->used, 0u);
  // This task's socket library pointed into its record until the close. The address must change
  // before the record is freed, or the failing call below would write to freed memory.
  EXPECT_EQ(qx_bsdsocket_errno_ptr(), fallback);
  auto *s = reinterpret_cast<SocketIFace *>(socket_main);
  EXPECT_EQ(s->CloseSocket(s, -1), -1);
  EXPECT_EQ(*fallback, BSD_EBADF) << "the late write landed in the fallback word";
  EXPECT_EQ(own_errno.errno_given, fallback);
  // The first call came at registration with the record's own errno address, the second at the
  // purge with the fallback address.
  EXPECT_EQ(own_errno.base_tag_calls, 2);
  EXPECT_EQ(program_errno_socket.base_tag_calls, 1) << "the program's variable stays the socket library's";
  close(keep);
}

}  // namespace
