// Reading one object from a stream, and decoding and encoding through
// streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "include/internal/asn1_read.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/buffer.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "stream_items.h"
#include "tests/support/err_records.h"
#include "tests/support/fresh_opener.h"
#include "tests/support/kat_file.h"

namespace {

constexpr int kNotEnoughData = 142;

// One vector: the input bytes, what the source returns once they run out, and the expected
// outcome.
struct ReadCase {
  std::string name;
  std::vector<unsigned char> in;
  int eof_result;
  int length;  // -1: fails
  int reason;  // when failing; 0: nothing recorded
};

// A vector without Length is expected to fail, and without Reason, or with the reason "none", to
// fail with nothing recorded. A missing In means an empty stream, and a missing Eof means that the
// end is reported as 0.
std::vector<ReadCase> load_read_cases() {
  std::vector<ReadCase> out;
  for (const auto &k : qtest::read_kat(QUORIX_VECTORS_DIR "/asn1_stream/read_one_object.txt")) {
    ReadCase c{k.at("Name"), unhex(k.get("In").value_or("")), 0, -1, 0};
    if (k.has("Eof")) c.eof_result = std::stoi(k.at("Eof"));
    if (k.has("Length")) c.length = std::stoi(k.at("Length"));
    if (k.has("Reason") && k.at("Reason") != "none") c.reason = std::stoi(k.at("Reason"));
    out.push_back(c);
  }
  return out;
}

// A case over one kind of stream: handed out a few bytes per read, all at
// once, or from a read-only memory stream.
struct ReadRun {
  ReadCase c;
  int step;  // 0: memory stream
};

// Gives three trickling runs per vector, plus one from memory when the end is reported as 0.
// Vectors with another end result skip memory, since that stream has no setting for it.
std::vector<ReadRun> read_runs() {
  std::vector<ReadRun> runs;
  for (const auto &c : load_read_cases()) {
    // One byte per read cuts headers apart, three bytes cut them at other places, and 1 << 20
    // hands over as much as the reader asks for.
    for (int step : {1, 3, 1 << 20}) runs.push_back({c, step});
    if (c.eof_result == 0) runs.push_back({c, 0});
  }
  return runs;
}

BIO *source_for(const ReadRun &r) {
  // An empty vector may return a null data pointer, so the memory stream gets the address of this
  // byte together with a length of 0.
  static const unsigned char kNothing = 0;
  if (r.step == 0)
    return BIO_new_mem_buf(r.c.in.empty() ? &kNothing : r.c.in.data(), static_cast<int>(r.c.in.size()));
  return trickle_source(r.c.in, r.step, r.c.eof_result);
}

class ReadOneObject : public ::testing::TestWithParam<ReadRun> {};

// On success the input may go on behind the object, so the comparison covers the first got bytes.
// Errors are drained right after the read, and in the failing case the last record is the one that
// counts.
TEST_P(ReadOneObject, LengthOrReason) {
  const ReadRun &r = GetParam();
  ERR_clear_error();
  BIO *in = source_for(r);
  ASSERT_NE(in, nullptr);
  BUF_MEM *b = nullptr;
  const int got = asn1_d2i_read_bio(in, &b);
  const auto errs = qtest::drain_errors();
  if (r.c.length >= 0) {
    ASSERT_EQ(got, r.c.length);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(to_hex(reinterpret_cast<unsigned char *>(b->data), static_cast<size_t>(got)),
              to_hex(r.c.in.data(), static_cast<size_t>(got)));
    EXPECT_TRUE(errs.empty()) << "headers read early leave no records";
    // The test takes the buffer over on success and frees it in this branch alone.
    BUF_MEM_free(b);
  } else {
    EXPECT_EQ(got, -1);
    if (r.c.reason == 0) {
      EXPECT_TRUE(errs.empty());
    } else {
      ASSERT_FALSE(errs.empty());
      EXPECT_EQ(ERR_GET_LIB(errs.back().code), ERR_LIB_ASN1);
      EXPECT_EQ(ERR_GET_REASON(errs.back().code), r.c.reason);
    }
  }
  BIO_free(in);
}

INSTANTIATE_TEST_SUITE_P(Vectors, ReadOneObject, ::testing::ValuesIn(read_runs()),
                         [](const auto &info) {
                           // The suffix keeps the runs of one vector apart: "mem" for step 0,
                           // "whole" for the large step, otherwise "step1" or "step3". Test names
                           // must be unique and made of letters, digits and underscores, so the
                           // vector names have to fit as well.
                           const int s = info.param.step;
                           return info.param.c.name + "_" +
                                  (s == 0 ? std::string("mem") : s > 3 ? std::string("whole")
                                                                     : "step" + std::to_string(s));
                         });

// 30 05 announces five content bytes and two follow. Reading byte by byte makes the reader try
// headers that are still incomplete, yet the single record left is the one for the missing data.
TEST(ReadOneObject, RecordsNameTheReaderAndItsFile) {
  ERR_clear_error();
  const auto data = unhex("30050201");
  BIO *in = trickle_source(data, 1, 0);
  BUF_MEM *b = nullptr;
  EXPECT_EQ(asn1_d2i_read_bio(in, &b), -1);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u) << "the early header's \"too long\" is gone";
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), kNotEnoughData);
  EXPECT_EQ(errs[0].func, "asn1_d2i_read_bio");
  EXPECT_EQ(errs[0].file, "crypto/asn1/a_d2i_fp");
  BIO_free(in);
}

// Puts a record in the queue first, then reads a good five-byte object one byte at a time.
// Cleaning up after early headers must remove the reader's own records and leave the older one.
TEST(ReadOneObject, ErrorsRecordedBeforeAreKept) {
  ERR_clear_error();
  ERR_raise(ERR_LIB_ASN1, 110);
  const auto data = unhex("3003020105");
  BIO *in = trickle_source(data, 1, 0);
  BUF_MEM *b = nullptr;
  EXPECT_EQ(asn1_d2i_read_bio(in, &b), 5);
  BUF_MEM_free(b);
  const auto errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(ERR_GET_REASON(errs[0].code), 110);
  BIO_free(in);
}

TEST(ReadOneObject, ContentAcrossSeveralChunks) {
  constexpr size_t kContent = 40000;  // a first chunk and part of a second
  // 82 says that two length bytes follow, and 9C 40 is 40000.
  std::vector<unsigned char> data = {0x04, 0x82, 0x9C, 0x40};
  // Multiplying by 7 steps through all 256 byte values before repeating, so a chunk stored at a
  // slightly wrong offset shows up in the comparison.
  for (size_t i = 0; i < kContent; ++i) data.push_back(static_cast<unsigned char>(i * 7));
  // One byte behind the object, which must not be counted in the returned length.
  data.push_back(0xEE);
  // 4093 is odd and so does not line up with a power-of-two chunk size, while the large step fills
  // whatever is asked for in one read.
  for (int step : {4093, 1 << 20}) {
    BIO *in = trickle_source(data, step, 0);
    BUF_MEM *b = nullptr;
    ASSERT_EQ(asn1_d2i_read_bio(in, &b), static_cast<int>(kContent + 4)) << step;
    EXPECT_EQ(to_hex(reinterpret_cast<unsigned char *>(b->data), kContent + 4),
              to_hex(data.data(), kContent + 4));
    BUF_MEM_free(b);
    BIO_free(in);
  }
}

// The largest block the toolkit asked for while a huge announced length
// met a short stream.
size_t g_largest = 0;
// Notes the largest request and passes it on to the C library. The three hooks are installed as a
// set, because a block from std::malloc has to be resized and released by the matching functions.
void *tracking_malloc(uint32_t n, const char *, int) {
  if (n > g_largest) g_largest = n;
  return std::malloc(n);
}
void *tracking_realloc(void *p, uint32_t n, const char *, int) {
  if (n > g_largest) g_largest = n;
  return std::realloc(p, n);
}
void tracking_free(void *p, const char *, int) { std::free(p); }

// Checks that the buffer grows with the data that arrives and not with the length announced in the
// header.
TEST(ReadOneObject, HugeLengthGrowsByOneChunkAtMost) {
  qtest::FreshOpener opener;
  // If the hooks were not accepted, g_largest would stay 0 and the bound below would hold without
  // testing a thing.
  ASSERT_EQ(CRYPTO_set_mem_functions(tracking_malloc, tracking_realloc, tracking_free), 1);
  // 84 says that four length bytes follow; 7FFFFFF0 announces 2147483632 content bytes, while the
  // whole stream is cut to 1000.
  std::vector<unsigned char> data = unhex("04847FFFFFF0");
  data.resize(1000, 0x55);
  BIO *in = trickle_source(data, 1 << 20, 0);
  // Reset after the source is built, so that its setup does not count.
  g_largest = 0;
  BUF_MEM *b = nullptr;
  EXPECT_EQ(asn1_d2i_read_bio(in, &b), -1);
  // Geometric growth of the buffer may round a request up by a third.
  EXPECT_LT(g_largest, (1000u + 16384u) * 2u);
  const auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), kNotEnoughData);
  BIO_free(in);
}

// ---- decoding from and encoding to streams ----

StreamPair *new_pair(const std::string &a, long b) {
  return new_fields<StreamPair>(stream_PAIR_it(), a, b);
}
void free_pair(void *v) { item_free(v, stream_PAIR_it()); }

// Two nine-byte encodings lie back to back, so the first read must stop exactly at the end of its
// object or the second one would fail. The third read finds the stream empty.
TEST(StreamCodec, ItemWrittenToMemoryAndReadBack) {
  StreamPair *v = new_pair("hi", 5);
  BIO *mem = ASN1_item_i2d_mem_bio(stream_PAIR_it(), reinterpret_cast<ASN1_VALUE *>(v));
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(mem_hex(mem), kPairHex);
  ASSERT_EQ(ASN1_item_i2d_bio(stream_PAIR_it(), mem, v), 1) << "a second copy behind it";

  StreamPair *slot = nullptr;
  auto *first = static_cast<StreamPair *>(ASN1_item_d2i_bio(stream_PAIR_it(), mem, &slot));
  ASSERT_NE(first, nullptr);
  // The slot and the result are the same object, which is therefore freed once.
  EXPECT_EQ(first, slot);
  EXPECT_EQ(ASN1_INTEGER_get(first->b), 5);
  auto *second = ASN1_item_d2i_bio_ex(stream_PAIR_it(), mem, nullptr, nullptr, kStreamPropq);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(ASN1_item_d2i_bio(stream_PAIR_it(), mem, nullptr), nullptr) << "stream is empty";
  EXPECT_EQ(ASN1_item_d2i_bio(stream_PAIR_it(), nullptr, nullptr), nullptr);
  ERR_clear_error();
  free_pair(first);
  free_pair(second);
  free_pair(v);
  BIO_free(mem);
}

TEST(StreamCodec, FunctionPairThroughStreams) {
  ASN1_OCTET_STRING *os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, reinterpret_cast<const unsigned char *>("abc"), 3);
  BIO *mem = BIO_new(BIO_s_mem());
  ASSERT_EQ(ASN1_i2d_bio(i2d_octet, mem, os), 1);
  EXPECT_EQ(mem_hex(mem), "0403616263");
  ASN1_OCTET_STRING *into = nullptr;
  // The slot starts as null, so the decoder makes the string itself and stores it there as well as
  // returning it.
  void *got = ASN1_d2i_bio(nullptr, d2i_octet, mem, reinterpret_cast<void **>(&into));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got, into);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(into, os), 0);
  EXPECT_EQ(ASN1_d2i_bio(nullptr, d2i_octet, nullptr, nullptr), nullptr);
  ASN1_OCTET_STRING_free(into);
  ASN1_OCTET_STRING_free(os);
  BIO_free(mem);
}

// At two bytes per write the nine-byte pair needs five writes, 2 + 2 + 2 + 2 + 1, and the encoder
// has to continue after every short one.
TEST(StreamCodec, PartialWritesAreFollowedAndRefusalsFail) {
  StreamPair *v = new_pair("hi", 5);
  BIO *mem = BIO_new(BIO_s_mem());
  BIO *slow = trickle_sink(mem, 2, -1);
  EXPECT_EQ(ASN1_item_i2d_bio(stream_PAIR_it(), slow, v), 1);
  EXPECT_EQ(ASN1_i2d_bio(i2d_octet, slow, v->a), 1);
  // Compared before the refusing sink is used, since that sink passes its first three bytes on to
  // the same memory stream.
  EXPECT_EQ(mem_hex(mem), std::string(kPairHex) + "04026869");
  // Takes two bytes, then one, then answers -1. Its count is not reset between calls, so the
  // second encoder is refused from its first byte.
  BIO *refusing = trickle_sink(mem, 2, 3);
  EXPECT_EQ(ASN1_item_i2d_bio(stream_PAIR_it(), refusing, v), 0);
  EXPECT_EQ(ASN1_i2d_bio(i2d_octet, refusing, v->a), 0);
  BIO_free(refusing);
  BIO_free(slow);
  BIO_free(mem);
  free_pair(v);
}

// A value that cannot be encoded is reported by the last record, which names the function and its
// source file. Null arguments are a separate case, caught with a reason of their own.
TEST(StreamCodec, NothingToEncodeFails) {
  ERR_clear_error();
  StreamPair *v = unencodable_pair();
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(ASN1_item_i2d_bio(stream_PAIR_it(), mem, v), 0);
  auto errs = qtest::drain_errors();
  ASSERT_FALSE(errs.empty());
  EXPECT_EQ(ERR_GET_REASON(errs.back().code), ERR_GET_REASON(ERR_R_ASN1_LIB));
  EXPECT_EQ(errs.back().func, "ASN1_item_i2d_bio");
  EXPECT_EQ(errs.back().file, "crypto/asn1/a_i2d_fp");
  EXPECT_EQ(ASN1_item_i2d_mem_bio(stream_PAIR_it(), reinterpret_cast<ASN1_VALUE *>(v)), nullptr);
  // Empties the queue so that the next count covers just the two calls with a null argument.
  ERR_clear_error();

  EXPECT_EQ(ASN1_item_i2d_mem_bio(nullptr, reinterpret_cast<ASN1_VALUE *>(v)), nullptr);
  EXPECT_EQ(ASN1_item_i2d_mem_bio(stream_PAIR_it(), nullptr), nullptr);
  errs = qtest::drain_errors();
  ASSERT_EQ(errs.size(), 2u);
  for (const auto &e : errs) {
    EXPECT_EQ(ERR_GET_REASON(e.code), ERR_GET_REASON(ERR_R_PASSED_NULL_PARAMETER));
    EXPECT_EQ(e.func, "ASN1_item_i2d_mem_bio");
  }
  EXPECT_EQ(ASN1_i2d_bio(i2d_octet, mem, nullptr), 0) << "a null string encodes to nothing";
  BIO_free(mem);
  free_pair(v);
}

// Only an encoding whose writing pass matches its measure reaches the
// stream; the buffer holds nothing trustworthy otherwise.
TEST(StreamCodec, FunctionPairWritesOnlyASteadyEncoding) {
  struct Case {
    const char *what;
    UnsteadyEncoding enc;
    int result;
    const char *written;
  };
  // Rows two and three miss the measure of 3 in either direction, reporting 2 and 4, and both
  // leave the stream empty. This is stricter than ASN1_dup, which accepts a writing pass somewhat
  // longer than the measure.
  const Case cases[] = {
      {"passes agree", {3, {0x04, 0x01, 0x61}, 3}, 1, "040161"},
      {"writes less", {3, {0x04, 0x00}, 2}, 0, ""},
      {"reports more", {3, {0x04, 0x01, 0x61}, 4}, 0, ""},
      {"reports failure", {3, {}, -1}, 0, ""},
  };
  for (const Case &c : cases) {
    BIO *mem = BIO_new(BIO_s_mem());
    EXPECT_EQ(ASN1_i2d_bio(i2d_unsteady, mem, &c.enc), c.result) << c.what;
    EXPECT_EQ(mem_hex(mem), c.written) << c.what;
    BIO_free(mem);
  }
}

}  // namespace
