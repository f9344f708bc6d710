/*
 * Checks the utility, intuition, locale and timezone libraries through the interfaces that
 * programs use, with qx_ calls to set what they answer and to read what they were asked. Each test
 * opens a library by name and version, fetches its "main" interface, and gives both back at the
 * end. Presence, offsets and scripted answers live outside the tests, so they are reset where they
 * matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/common/fault.h"
#include "platform/dos/dos.h"
#include "platform/exec/exec_control.h"
#include "platform/intuition/intuition.h"
#include "platform/locale/locale.h"
#include "platform/timezone/timezone.h"
#include "platform/utility/utility.h"

namespace {

ExecIFace *X() { return qx_exec_iface(); }

// The library base is handed back through base because close_iface needs it as well. If the
// library does not open, the result is null and no interface is asked for.
template <class I>
I *open_iface(const char *name, ULONG version, Library **base) {
  *base = X()->OpenLibrary(X(), name, version);
  if (*base == nullptr) return nullptr;
  return reinterpret_cast<I *>(X()->GetInterface(X(), *base, "main", 1, nullptr));
}

// The interface belongs to the open library, so it is dropped before the library is closed.
template <class I>
void close_iface(I *iface, Library *base) {
  X()->DropInterface(X(), reinterpret_cast<Interface *>(iface));
  X()->CloseLibrary(X(), base);
}

TEST(StandIns, LibrariesOpenByNameAndVersionAndCanBeMadeAbsent) {
  Library *b = nullptr;
  auto *u = open_iface<UtilityIFace>("utility.library", 50, &b);
  ASSERT_NE(u, nullptr);
  close_iface(u, b);
  EXPECT_EQ(X()->OpenLibrary(X(), "utility.library", 99), nullptr) << "too new a version";
  qx_library_set_present("timezone.library", 0);
  EXPECT_EQ(X()->OpenLibrary(X(), "timezone.library", 52), nullptr);
  // The switch outlasts this test, and the timezone test below needs the library present.
  qx_library_set_present("timezone.library", 1);
  Library *tz = X()->OpenLibrary(X(), "timezone.library", 52);
  EXPECT_NE(tz, nullptr);
  X()->CloseLibrary(X(), tz);
}

TEST(StandIns, UtilityWalksTagListsAndFoldsCase) {
  Library *b = nullptr;
  auto *u = open_iface<UtilityIFace>("utility.library", 50, &b);
  ASSERT_NE(u, nullptr);
  TagItem tail[] = {{TAG_USER + 3, 30}, {TAG_END, 0}};
  // TAG_SKIP with 1 passes over itself and the next item, so 90 is never seen, and TAG_MORE
  // carries on in tail.
  TagItem list[] = {{TAG_USER + 1, 10}, {TAG_IGNORE, 0}, {TAG_SKIP, 1}, {TAG_USER + 9, 90},
                    {TAG_USER + 2, 20}, {TAG_MORE, reinterpret_cast<QX_WORD>(tail)}};
  const TagItem *cur = list;
  std::vector<Tag> seen;
  while (TagItem *t = u->NextTagItem(u, &cur)) seen.push_back(t->ti_Tag);
  EXPECT_EQ(seen, (std::vector<Tag>{TAG_USER + 1, TAG_USER + 2, TAG_USER + 3}));
  // The tag is found in the second list, so 30 comes back instead of the default 7.
  EXPECT_EQ(u->GetTagData(u, TAG_USER + 3, 7, list), 30u);
  EXPECT_EQ(u->GetTagData(u, TAG_USER + 9, 7, list), 7u) << "a skipped tag is not found";
  EXPECT_EQ(u->Stricmp(u, "Quorix", "qUORIX"), 0);
  EXPECT_LT(u->Stricmp(u, "abc", "ABD"), 0);
  // Only three characters are compared, so the differing X and y do not count.
  EXPECT_EQ(u->Strnicmp(u, "abcX", "ABCy", 3), 0);
  close_iface(u, b);
}

TEST(StandIns, RequestersAnswerFromTheScriptElseCancel) {
  Library *b = nullptr;
  auto *in = open_iface<IntuitionIFace>("intuition.library", 50, &b);
  ASSERT_NE(in, nullptr);
  qx_intuition_reset();
  // One answer is queued for two requesters, so the second finds the script empty.
  qx_intuition_script_answer(1);
  EXPECT_EQ(in->ShowRequester(in, 2, nullptr, "first", "Suspend"), 1);
  EXPECT_EQ(in->ShowRequester(in, 1, "T", "second", "Ok|Cancel"), 0) << "nothing scripted: Cancel";
  ASSERT_EQ(qx_intuition_count(), 2);
  EXPECT_STREQ(qx_intuition_text(0), "first");
  EXPECT_STREQ(qx_intuition_buttons(0), "Suspend");
  EXPECT_EQ(qx_intuition_kind(0), 2u);
  EXPECT_STREQ(qx_intuition_title(1), "T");
  EXPECT_EQ(qx_intuition_text(2), nullptr);
  close_iface(in, b);
}

TEST(StandIns, LocaleAndTimezoneGiveTheirOffsets) {
  // The two offsets differ, so a value taken from the wrong library would show.
  qx_locale_set_gmt_offset(-60);
  qx_timezone_set_utc_offset(120);
  Library *lb = nullptr, *tb = nullptr;
  auto *loc = open_iface<LocaleIFace>("locale.library", 50, &lb);
  auto *tz = open_iface<TimezoneIFace>("timezone.library", 52, &tb);
  ASSERT_TRUE(loc && tz);
  Locale *l = loc->OpenLocale(loc, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->loc_GMTOffset, -60);
  loc->CloseLocale(loc, l);
  LONG minutes = 0;
  TagItem q[] = {{TZA_UTCOffset, reinterpret_cast<QX_WORD>(&minutes)}, {TAG_END, 0}};
  EXPECT_EQ(tz->GetTimezoneAttrs(tz, q), 1);
  EXPECT_EQ(minutes, 120);
  EXPECT_EQ(qx_locale_open_count(), 0);
  close_iface(loc, lb);
  close_iface(tz, tb);
  qx_locale_set_gmt_offset(0);
  qx_timezone_set_utc_offset(0);
}

}  // namespace
