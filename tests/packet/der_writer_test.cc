// The DER writers, written end-first, and their counting twin.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "include/internal/der_writer.h"
#include "der_support.h"

namespace {

using dertest::Build;
using dertest::Bytes;
using dertest::der;

// Each builder goes through der(), so a row checks the bytes of the fixed writer and the count of
// the counting one together. Tag -1 means no wrapper. A number from 0 up wraps the element in a
// constructed context tag, A0 plus the number, so 30 gives BE.
TEST(DerWriter, Elements) {
  // Two builders capture this array by reference, so it has to outlive the table and the loop over
  // it.
  const unsigned char abc[] = {'a', 'b', 'c'};
  const struct {
    const char *name;
    Build build;
    Bytes out;
  } cases[] = {
      {"uint32 0", [](WPACKET *p) { return krvn_der_w_uint32(p, -1, 0); }, {0x02, 0x01, 0x00}},
      {"uint32 127", [](WPACKET *p) { return krvn_der_w_uint32(p, -1, 127); }, {0x02, 0x01, 0x7F}},
      {"uint32 128", [](WPACKET *p) { return krvn_der_w_uint32(p, -1, 128); }, {0x02, 0x02, 0x00, 0x80}},
      {"uint32 256", [](WPACKET *p) { return krvn_der_w_uint32(p, -1, 256); }, {0x02, 0x02, 0x01, 0x00}},
      {"uint32 0x7FFFFFFF", [](WPACKET *p) { return krvn_der_w_uint32(p, -1, 0x7FFFFFFF); },
       {0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}},
      {"uint32 max", [](WPACKET *p) { return krvn_der_w_uint32(p, -1, 0xFFFFFFFF); },
       {0x02, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"true", [](WPACKET *p) { return krvn_der_w_boolean(p, -1, 1); }, {0x01, 0x01, 0xFF}},
      {"false", [](WPACKET *p) { return krvn_der_w_boolean(p, -1, 0); }, {0x01, 0x01, 0x00}},
      {"null", [](WPACKET *p) { return krvn_der_w_null(p, -1); }, {0x05, 0x00}},
      {"octet string", [&](WPACKET *p) { return krvn_der_w_octet_string(p, -1, abc, 3); },
       {0x04, 0x03, 'a', 'b', 'c'}},
      {"empty octet string", [](WPACKET *p) { return krvn_der_w_octet_string(p, -1, nullptr, 0); },
       {0x04, 0x00}},
      {"octet string uint32", [](WPACKET *p) { return krvn_der_w_octet_string_uint32(p, -1, 1); },
       {0x04, 0x04, 0x00, 0x00, 0x00, 0x01}},
      {"precompiled", [&](WPACKET *p) { return krvn_der_w_precompiled(p, -1, abc, 3); }, {'a', 'b', 'c'}},
      {"null in [0]", [](WPACKET *p) { return krvn_der_w_null(p, 0); }, {0xA0, 0x02, 0x05, 0x00}},
      {"uint32 in [30]", [](WPACKET *p) { return krvn_der_w_uint32(p, 30, 5); },
       {0xBE, 0x03, 0x02, 0x01, 0x05}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(der(c.build), c.out);
  }
}

// The expected bytes read in the order of the SEQUENCE's fields, although the calls run the other
// way round.
TEST(DerWriter, SequenceIsWrittenLastFieldFirst) {
  // SEQUENCE { NULL, INTEGER 5 }
  auto build = [](WPACKET *p) {
    // The begin call marks where the SEQUENCE ends. INTEGER 5 goes in next and lands last, then
    // the NULL in front of it. The end call puts the length, 3 + 2 = 5, and the tag 30 before
    // them.
    return krvn_der_w_begin_sequence(p, -1) && krvn_der_w_uint32(p, -1, 5) && krvn_der_w_null(p, -1) &&
           krvn_der_w_end_sequence(p, -1);
  };
  EXPECT_EQ(der(build), (Bytes{0x30, 0x05, 0x05, 0x00, 0x02, 0x01, 0x05}));
}

// Every end call repeats the tag number of its begin call, and the wrapper goes on outside the
// finished SEQUENCE.
TEST(DerWriter, NestedTaggedSequences) {
  // [1] SEQUENCE { BOOLEAN TRUE, [2] SEQUENCE { OCTET STRING 'x' } }
  const unsigned char x = 'x';
  auto build = [&](WPACKET *p) {
    // The octet string takes 3 bytes, its SEQUENCE 5 and the [2] wrapper 7. The BOOLEAN in front
    // brings that to 10, hence 30 0A, and the outer [1] wrapper then holds 12, hence A1 0C.
    return krvn_der_w_begin_sequence(p, 1) && krvn_der_w_begin_sequence(p, 2) &&
           krvn_der_w_octet_string(p, -1, &x, 1) && krvn_der_w_end_sequence(p, 2) &&
           krvn_der_w_boolean(p, -1, 1) && krvn_der_w_end_sequence(p, 1);
  };
  EXPECT_EQ(der(build), (Bytes{0xA1, 0x0C, 0x30, 0x0A, 0x01, 0x01, 0xFF, 0xA2, 0x05, 0x30, 0x03, 0x04,
                               0x01, 'x'}));
}

TEST(DerWriter, EmptySequenceIsWrittenUnlessAbandoned) {
  // Without the flag an empty SEQUENCE is a proper element, a tag with length zero.
  auto plain = [](WPACKET *p) { return krvn_der_w_begin_sequence(p, -1) && krvn_der_w_end_sequence(p, -1); };
  EXPECT_EQ(der(plain), (Bytes{0x30, 0x00}));
  // Abandoned: no bytes and no wrapper tag; an untagged one marks the
  // enclosing SEQUENCE to vanish as well when that stays empty.
  auto tagged = [](WPACKET *p) {
    // The flag goes on the innermost open SEQUENCE, so it must be set after that begin call and
    // before the matching end call.
    return krvn_der_w_begin_sequence(p, -1) && krvn_der_w_begin_sequence(p, 3) &&
           wpacket_set_flags(p, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH) && krvn_der_w_end_sequence(p, 3) &&
           krvn_der_w_end_sequence(p, -1);
  };
  EXPECT_EQ(der(tagged), (Bytes{0x30, 0x00}));
  // The flag is set on the inner SEQUENCE alone, yet the outer one disappears too, which leaves no
  // bytes at all.
  auto untagged = [](WPACKET *p) {
    return krvn_der_w_begin_sequence(p, -1) && krvn_der_w_begin_sequence(p, -1) &&
           wpacket_set_flags(p, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH) && krvn_der_w_end_sequence(p, -1) &&
           krvn_der_w_end_sequence(p, -1);
  };
  EXPECT_EQ(der(untagged), Bytes{});
  // A NULL written after the abandoned SEQUENCE gives the outer one two bytes of content, so it
  // stays. Neither A3 nor an inner 30 is left behind.
  auto beside = [](WPACKET *p) {
    return krvn_der_w_begin_sequence(p, -1) && krvn_der_w_begin_sequence(p, 3) &&
           wpacket_set_flags(p, WPACKET_FLAGS_ABANDON_ON_ZERO_LENGTH) && krvn_der_w_end_sequence(p, 3) &&
           krvn_der_w_null(p, -1) && krvn_der_w_end_sequence(p, -1);
  };
  EXPECT_EQ(der(beside), (Bytes{0x30, 0x02, 0x05, 0x00}));
}

// A counting writer has no buffer, yet it must add up the same length as a real one.
TEST(DerWriter, CountingPredictsAWrappedPrecompiledElement) {
  // The nine bytes not listed are zero, so this is a complete octet string of 2 + 9 = 11 bytes.
  // The [1] wrapper adds a tag and a length byte, which makes 13.
  const unsigned char elem[11] = {0x04, 0x09};
  WPACKET counting;
  ASSERT_TRUE(wpacket_init_null_der(&counting));
  ASSERT_TRUE(krvn_der_w_precompiled(&counting, 1, elem, sizeof elem));
  size_t n = 0;
  ASSERT_TRUE(wpacket_get_total_written(&counting, &n));
  EXPECT_EQ(n, 13u);
  ASSERT_TRUE(wpacket_finish(&counting));
}

TEST(DerWriter, RefusesLongTagsAndFullBuffers) {
  // Starts at 1 so that the 0 stored by der() shows the refusal. The returned bytes are empty in
  // that case and are not looked at.
  int ok = 1;
  der([](WPACKET *p) { return krvn_der_w_null(p, 31); }, &ok);
  EXPECT_EQ(ok, 0);
  // Exactly the size of the first INTEGER, 02 04 and four bytes, so the NULL after it finds no
  // room.
  unsigned char area[6];
  WPACKET pkt;
  ASSERT_TRUE(wpacket_init_der(&pkt, area, sizeof area));
  EXPECT_TRUE(krvn_der_w_uint32(&pkt, -1, 0x7FFFFFFF));
  EXPECT_FALSE(krvn_der_w_null(&pkt, -1));
  wpacket_cleanup(&pkt);
}

}  // namespace
