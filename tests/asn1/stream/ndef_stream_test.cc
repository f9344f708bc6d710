// Streaming an indefinite-length structure through BIO_new_NDEF.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "include/korvane/err.h"
#include "stream_items.h"
#include "tests/support/err_records.h"

namespace {

// Reason code that the refused items below must leave as their single record.
constexpr int kStreamingNotSupported = 202;

// OBJECT 1.2.3.4 as stored in the envelope's type field.
StreamEnvelope *new_envelope() {
  auto *env = reinterpret_cast<StreamEnvelope *>(ASN1_item_new(stream_ENVELOPE_it()));
  // 06 is the OBJECT tag and 03 the length; 2A packs the first two arcs as 1 * 40 + 2 = 42, and 03
  // and 04 follow as one byte apiece.
  const auto der = unhex("06032A0304");
  const unsigned char *p = der.data();
  env->type = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(der.size()));
  return env;
}

void free_envelope(StreamEnvelope *env) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE *>(env), stream_ENVELOPE_it());
}

class NdefStream : public ::testing::Test {
 protected:
  // The callback log and results are globals in stream_items.cc that outlive a test, so they are
  // wiped here. By now env and mem already exist, built by their member initializers.
  void SetUp() override {
    stream_callback_reset();
    ERR_clear_error();
  }
  void TearDown() override {
    free_envelope(env);
    BIO_free(mem);
  }
  StreamEnvelope *env = new_envelope();
  BIO *mem = BIO_new(BIO_s_mem());
};

// Two writes give two OCTET STRING segments, 04 05 for "hello" and 04 01 for "!", not one joined
// string. The suffix comes with the flush, which is also when the callback sets the trailer.
TEST_F(NdefStream, PrefixContentSegmentsAndSuffixByteExact) {
  stream_envelope_trailer("AB");
  BIO *head = BIO_new_NDEF(mem, reinterpret_cast<ASN1_VALUE *>(env), stream_ENVELOPE_it());
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(BIO_write(head, "hello", 5), 5);
  EXPECT_EQ(BIO_write(head, "!", 1), 1);
  EXPECT_EQ(BIO_flush(head), 1);
  // 30 80 | 06 03 2A 03 04 | A0 80 | 24 80 | segments | 00 00 (placeholder)
  // 00 00 (explicit tag) | 04 02 "AB" (set at STREAM_POST) | 00 00
  EXPECT_EQ(mem_hex(mem),
            "3080" "06032A0304" "A080" "2480"
            "040568656C6C6F" "040121"
            "0000" "0000" "04024142" "0000");
  EXPECT_EQ(stream_callback_log(), (std::vector<int>{ASN1_OP_STREAM_PRE, ASN1_OP_STREAM_POST}));
  // The filter is unlinked before it is freed, because mem belongs to the fixture and TearDown
  // frees it on its own.
  EXPECT_EQ(BIO_pop(head), mem) << "the filter sits right on the caller's output";
  BIO_free(head);
  EXPECT_EQ(BIO_next(mem), nullptr);
}

// A zero-length write does not count as content either, so even the prefix stays unwritten.
TEST_F(NdefStream, FlushBeforeContentWritesNothing) {
  BIO *head = BIO_new_NDEF(mem, reinterpret_cast<ASN1_VALUE *>(env), stream_ENVELOPE_it());
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(BIO_flush(head), 0) << "nothing written yet: no prefix, no suffix";
  EXPECT_EQ(BIO_write(head, "", 0), 0);
  EXPECT_EQ(mem_hex(mem), "");
  BIO_pop(head);
  BIO_free(head);
}

// The prefix and the segment 04 01 78 went out with the write, so a refusal at STREAM_POST comes
// too late to hold them back: the output simply ends without its suffix.
TEST_F(NdefStream, FailingPostCallbackFailsTheFlush) {
  stream_callback_result(ASN1_OP_STREAM_POST, 0);
  BIO *head = BIO_new_NDEF(mem, reinterpret_cast<ASN1_VALUE *>(env), stream_ENVELOPE_it());
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(BIO_write(head, "x", 1), 1);
  EXPECT_EQ(BIO_flush(head), 0);
  EXPECT_EQ(mem_hex(mem), "3080" "06032A0304" "A080" "2480" "040178");
  BIO_pop(head);
  BIO_free(head);  // the support record goes with the filter
}

// With the placeholder off, the callback stores "xyz" in content and sets no NDEF flag.
// BIO_new_NDEF still succeeds; the mismatch shows once the first write needs the prefix.
TEST_F(NdefStream, ContentThatIsNoPlaceholderFailsTheFirstWrite) {
  stream_envelope_placeholder(false);
  BIO *head = BIO_new_NDEF(mem, reinterpret_cast<ASN1_VALUE *>(env), stream_ENVELOPE_it());
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(BIO_write(head, "x", 1), -1) << "the encoding never reached the boundary";
  EXPECT_EQ(mem_hex(mem), "");
  BIO_pop(head);
  BIO_free(head);
}

struct RefusalCase {
  const char *what;
  const ASN1_ITEM *(*item)(void);
  int pre_result;
  int reason;  // 0: nothing recorded
};

class NdefRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(NdefRefusal, LeavesTheCallersOutputAlone) {
  stream_callback_reset();
  ERR_clear_error();
  // This has to follow the reset, which empties the table of results.
  stream_callback_result(ASN1_OP_STREAM_PRE, GetParam().pre_result);
  BIO *mem = BIO_new(BIO_s_mem());
  StreamEnvelope *env = new_envelope();
  // The value is an envelope whatever the item is, so the unsupported items rely on being refused
  // before the value is read through them.
  EXPECT_EQ(BIO_new_NDEF(mem, reinterpret_cast<ASN1_VALUE *>(env), GetParam().item()), nullptr);
  EXPECT_EQ(BIO_next(mem), nullptr);
  EXPECT_EQ(BIO_write(mem, "ok", 2), 2) << "the output still works";
  EXPECT_EQ(mem_hex(mem), "6F6B");
  const auto errs = qtest::drain_errors();
  if (GetParam().reason != 0) {
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(ERR_GET_LIB(errs[0].code), ERR_LIB_ASN1);
    EXPECT_EQ(ERR_GET_REASON(errs[0].code), GetParam().reason);
  } else {
    EXPECT_TRUE(errs.empty());
  }
  free_envelope(env);
  BIO_free(mem);
}

// The first three items offer no streaming callback, and that gives a recorded reason. In the last
// two the callback itself refuses, with 0 or a negative result, and the error queue stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, NdefRefusal,
    ::testing::Values(
        RefusalCase{"item_without_aux", stream_PAIR_it, 1, kStreamingNotSupported},
        RefusalCase{"aux_without_callback", stream_COUNTED_it, 1, kStreamingNotSupported},
        RefusalCase{"primitive_item", ASN1_OCTET_STRING_it, 1, kStreamingNotSupported},
        RefusalCase{"stream_pre_fails", stream_ENVELOPE_it, 0, 0},
        RefusalCase{"stream_pre_negative", stream_ENVELOPE_it, -1, 0}),
    [](const auto &info) { return std::string(info.param.what); });

}  // namespace
