/*
 * Checks the table of slots without opening the library. The names in a text list are compared
 * with slot_info by number, then fixed kinds and counts are tested, and last the two lookups that
 * turn a 68k vector number back into a slot. A listed function that moves to another number or
 * changes its name fails here.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "frame/interface_main.h"

namespace {

using frame::slot_info;
using frame::SlotKind;

TEST(Manifest, EveryFixedSlotNumberHoldsItsFunction) {
  std::ifstream in(QUORIX_VECTORS_DIR "/frame/fixed_slots.txt");
  ASSERT_TRUE(in) << "fixed slot list missing";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    unsigned slot;
    std::string name;
    fields >> slot;
    // Drops the one separator after the number, so that getline takes the whole remainder as the
    // name: "5 frame_task_init" gives slot 5 and "frame_task_init".
    fields.get();
    std::getline(fields, name);
    EXPECT_EQ(name, slot_info(slot).name) << "slot " << slot;
    ++checked;
  }
  // A list of only comments and blank lines would otherwise pass with nothing compared.
  EXPECT_GT(checked, 0);
}

TEST(Manifest, FrameSlotsAndCountsAreAsFixed) {
  EXPECT_EQ(slot_info(0).kind, SlotKind::kFrame);
  EXPECT_EQ(slot_info(1).kind, SlotKind::kFrame);
  EXPECT_EQ(slot_info(2).kind, SlotKind::kEmpty);
  EXPECT_EQ(slot_info(3).kind, SlotKind::kEmpty);
  EXPECT_EQ(slot_info(4).kind, SlotKind::kFrame);
  EXPECT_STREQ(slot_info(5).name, "frame_task_init");
  EXPECT_STREQ(slot_info(6).name, "frame_task_init_tags");
  EXPECT_STREQ(slot_info(7).name, "frame_task_cleanup");
  EXPECT_STREQ(slot_info(8).name, "frame_task_cleanup_tags");
  unsigned placeholders = 0, varargs = 0;
  for (unsigned s = 0; s < frame::kMainSlots; ++s) {
    placeholders += slot_info(s).kind == SlotKind::kPlaceholder;
    varargs += slot_info(s).m68k == frame::Slot68k::kVarargs;
  }
  EXPECT_EQ(placeholders, 618u);
  EXPECT_EQ(varargs, 8u) << "the six variable-argument slots and the tag forms 6 and 8";
  for (unsigned s = 9; s <= 17; ++s) EXPECT_EQ(slot_info(s).kind, SlotKind::kPlaceholder) << s;
  for (unsigned s : {351u, 353u, 681u, 5142u, 5667u, 5965u})
    EXPECT_EQ(slot_info(s).m68k, frame::Slot68k::kVarargs) << s;
}

TEST(Manifest, SixtyEightKVectorsFollowTheSlotsSkippingVariableArgumentForms) {
  EXPECT_EQ(frame::opener_vector_slot(0), -1);
  EXPECT_EQ(frame::opener_vector_slot(4), 4);
  EXPECT_EQ(frame::opener_vector_slot(5), 5);
  EXPECT_EQ(frame::opener_vector_slot(6), 7) << "slot 6 takes variable arguments";
  EXPECT_EQ(frame::opener_vector_slot(frame::kOpener68kVectors - 1), 5467);
  for (unsigned v = 0; v < 4; ++v) EXPECT_EQ(frame::ext_vector_slot(v), -1);
  EXPECT_EQ(frame::ext_vector_slot(4), 5468);
  // The extension table takes up at slot 5468, right after the 5467 that ends the opener's table,
  // so no slot falls between the two.
  EXPECT_EQ(frame::ext_vector_slot(frame::kExt68kVectors - 1), 6790);
  // Counting starts at vector 4, because the vectors below it have no slot and -1 must not reach
  // slot_info.
  unsigned placeholders = 0;
  for (unsigned v = 4; v < frame::kOpener68kVectors; ++v)
    placeholders += slot_info(frame::opener_vector_slot(v)).kind == SlotKind::kPlaceholder;
  EXPECT_EQ(placeholders, 617u);
}

}  // namespace
