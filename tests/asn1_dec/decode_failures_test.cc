// Every fallible step of a decode fails in turn: the decode must fail
// cleanly, say why, leave the cursor, and leave nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1t.h"
#include "include/korvane/err.h"
#include "platform/common/fault.h"
#include "platform/exec/exec_control.h"
#include "tests/asn1_dec/dec_items.h"
#include "tests/support/err_records.h"

namespace {

struct Case {
  const char *item;
  std::vector<unsigned char> in;
};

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

}  // namespace
