// Every fallible step of a decode fails in turn: the decode must fail
// cleanly, say why, leave the cursor, and leave nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "dec_items.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

struct Case {
  const char *item;
  std::vector<unsigned char> in;
};

std::vector<unsigned char> unspaced_hex(const std::string &hex) {
  std::string compact;
  for (char c : hex)
    if (c != ' ') compact += c;
  return qtest::unhex(compact);
}

// Each slot of the error queue keeps the block its data text was written
// in; fill them all first so that only the decode's own objects count.
void give_every_error_slot_a_text() {
  for (int i = 0; i < 2 * ERR_NUM_ERRORS; i++) {
    ERR_new();
    ERR_set_debug(__FILE__, __LINE__, __func__);
    ERR_set_error(ERR_LIB_ASN1, 100, "%s", "warm-up");
  }
  ERR_clear_error();
}

TEST(DecodeFailures, EachFailingStepIsReportedAndUndone) {
  give_every_error_slot_a_text();
  const Case cases[] = {
      {"PAIR", {0x30, 0x09, 0x80, 0x01, 0x01, 0x81, 0x01, 0x02, 0x01, 0x01, 0x00}},
      {"ASN1_OCTET_STRING", {0x24, 0x80, 0x04, 0x02, 0x41, 0x42, 0x24, 0x03, 0x04, 0x01, 0x43,
                             0x00, 0x00}},
      {"SETS", {0x30, 0x0d, 0x31, 0x06, 0x02, 0x01, 0x03, 0x02, 0x01, 0x01, 0xa2, 0x03, 0x04,
                0x01, 0x41}},
      {"CHOICE", {0xa1, 0x08, 0x30, 0x06, 0x81, 0x01, 0x05, 0x01, 0x01, 0xff}},
      {"DIRECTORYSTRING", {0x13, 0x02, 0x41, 0x42}},
      {"ASN1_ANY", {0x24, 0x80, 0x04, 0x01, 0x41, 0x00, 0x00}},
      {"ASN1_ANY", {0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00}},
      {"EMBED", {0x30, 0x0e, 0x02, 0x01, 0x07, 0x30, 0x03, 0x01, 0x01, 0xff, 0x81, 0x01, 0x03,
                 0x01, 0x01, 0x00}},
      {"LOGGED", {0x30, 0x03, 0x02, 0x01, 0x05}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    const ASN1_ITEM *it = dec_item(c.item);
    ASSERT_NE(it, nullptr);
    bool decoded = false;
    for (long successes = 0; !decoded; successes++) {
      SCOPED_TRACE(successes);
      ERR_clear_error();
      const long before = qx_exec_live_objects();
      const unsigned char *p = c.in.data();
      qx_fault_arm(successes);
      ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(c.in.size()), it);
      const bool fired = qx_fault_fired() != 0;
      qx_fault_disarm();
      if (v != nullptr) {
        EXPECT_FALSE(fired) << "a failure was reported as success";
        EXPECT_EQ(p, c.in.data() + c.in.size());
        ASN1_item_free(v, it);
        decoded = true;
      } else {
        EXPECT_TRUE(fired);
        EXPECT_EQ(p, c.in.data());
        EXPECT_FALSE(qtest::drain_errors().empty());
      }
      ERR_clear_error();
      EXPECT_EQ(qx_exec_live_objects(), before);
    }
  }
}

// Decoding into a value made by an earlier decode: a failing step releases
// the value exactly once, whatever the failed step had already let go of.
TEST(DecodeFailures, AReusedValueIsReleasedOnce) {
  give_every_error_slot_a_text();
  const struct {
    const char *item, *first, *second;
  } cases[] = {
      {"EMBEDSTR", "3003040141", "300604044142434344"},
      {"EMBED", "300b020107 30030101ff 010100", "300f02020107 30030101ff 810103 010100"},
      {"PAIR", "3006810105 0101ff", "3009800101 810102 010100"},
      {"CHOICE", "80024142", "800441424344"},
      {"CHOICE", "020105", "a1083006810105 0101ff"},
      {"ASN1_ANY", "040141", "040441424344"},
      {"ASN1_ANY", "040141", "3003020105"},
      {"DIRECTORYSTRING", "0c0141", "0c0441424344"},
      {"SETS", "3008310602010302 0101", "300d3106020103020101 a203040141"},
      {"ALG", "300806032a0304 020105", "300d06092a864886f70d010101 0500"},
      {"ALG", "300d06092a864886f70d010101 0500", "300806032a0304 020105"},
  };
  // Looking up an object the table lacks makes the lock of the added
  // objects once, for the opener's life: let that happen before counting.
  for (const auto &c : cases) {
    for (const char *hex : {c.first, c.second}) {
      const auto der = unspaced_hex(hex);
      const unsigned char *p = der.data();
      ASN1_item_free(ASN1_item_d2i(nullptr, &p, static_cast<long>(der.size()), dec_item(c.item)),
                     dec_item(c.item));
    }
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.second);
    const ASN1_ITEM *it = dec_item(c.item);
    ASSERT_NE(it, nullptr);
    bool decoded = false;
    for (long successes = 0; !decoded; successes++) {
      SCOPED_TRACE(successes);
      ERR_clear_error();
      const long before = qx_exec_live_objects();
      const auto first = unspaced_hex(c.first), second = unspaced_hex(c.second);
      const unsigned char *p = first.data();
      ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(first.size()), it);
      ASSERT_NE(v, nullptr);
      p = second.data();
      qx_fault_arm(successes);
      ASN1_VALUE *got = ASN1_item_d2i(&v, &p, static_cast<long>(second.size()), it);
      const bool fired = qx_fault_fired() != 0;
      qx_fault_disarm();
      if (got != nullptr) {
        EXPECT_FALSE(fired) << "a failure was reported as success";
        ASN1_item_free(v, it);
        decoded = true;
      } else {
        EXPECT_TRUE(fired);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(p, second.data());
      }
      ERR_clear_error();
      EXPECT_EQ(qx_exec_live_objects(), before);
    }
  }
}

}  // namespace
