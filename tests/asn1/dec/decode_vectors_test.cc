// The decoder against the tables of accepted and refused inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/korvane/asn1t.h"
#include "include/korvane/crypto.h"
#include "include/korvane/err.h"
#include "dec_items.h"
#include "dec_render.h"
#include "tests/support/err_records.h"
#include "tests/support/kat_file.h"

namespace {

std::vector<unsigned char> bytes_of(std::string hex) {
  std::string compact;
  for (char c : hex)
    if (c != ' ') compact += c;
  return qtest::unhex(compact);
}

std::vector<qtest::KatCase> cases(const char *file) {
  auto all = qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/asn1_dec/" + file);
  EXPECT_FALSE(all.empty()) << file;
  return all;
}

// The queue as one line: "reason {data} | reason | ...".
std::string queue_text() {
  std::string out;
  for (const auto &e : qtest::drain_errors()) {
    if (!out.empty()) out += " | ";
    const char *reason = ERR_reason_error_string(e.code);
    out += reason != nullptr ? reason : "reason " + std::to_string(ERR_GET_REASON(e.code));
    if (!e.data.empty()) out += " {" + e.data + "}";
  }
  return out;
}

std::string der_of(const ASN1_VALUE *v, const ASN1_ITEM *it) {
  unsigned char *out = nullptr;
  const int n = ASN1_item_i2d(v, &out, it);
  if (n <= 0) return "(not encoded)";
  std::string hex = qtest::hex(out, static_cast<size_t>(n));
  KRVN_free(out);
  return hex;
}

// Each accepted input gives its value, which the encoder writes back in
// its DER form.
TEST(DecodeVectors, AcceptedInputsGiveTheirValues) {
  for (const auto &c : cases("accepted.txt")) {
    SCOPED_TRACE(c.at("Item") + " " + c.at("In"));
    const ASN1_ITEM *it = dec_item(c.at("Item"));
    ASSERT_NE(it, nullptr);
    const auto in = bytes_of(c.at("In"));
    const long used = c.has("Used") ? std::stol(c.at("Used")) : static_cast<long>(in.size());
    const auto der = c.has("Der")
                         ? bytes_of(c.at("Der"))
                         : std::vector<unsigned char>(in.begin(), in.begin() + used);
    ERR_clear_error();
    const unsigned char *p = in.data();
    ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(in.size()), it);
    ASSERT_NE(v, nullptr) << queue_text();
    EXPECT_EQ(p - in.data(), used);
    EXPECT_EQ(dec_render(&v, it), c.at("Value"));
    EXPECT_EQ(queue_text(), "");
    EXPECT_EQ(der_of(v, it), qtest::hex(der.data(), der.size()));

    // Decoding again into the value just made must reuse or release what
    // it holds and come to the same result.
    p = in.data();
    ASN1_VALUE *again = ASN1_item_d2i(&v, &p, static_cast<long>(in.size()), it);
    EXPECT_EQ(again, v);
    EXPECT_EQ(p - in.data(), used);
    EXPECT_EQ(dec_render(&v, it), c.at("Value"));
    EXPECT_EQ(queue_text(), "");
    ASN1_item_free(v, it);
  }
}

// Every prefix of an accepted input is refused cleanly (cursor kept, a
// reason recorded) or decodes within the prefix; the prefix lies in a
// buffer of exactly its size, so a read past its end shows.
TEST(DecodeVectors, TruncatedInputsStayInBounds) {
  for (const auto &c : cases("accepted.txt")) {
    const ASN1_ITEM *it = dec_item(c.at("Item"));
    ASSERT_NE(it, nullptr);
    const auto in = bytes_of(c.at("In"));
    for (size_t n = 0; n < in.size(); n++) {
      SCOPED_TRACE(c.at("Item") + " " + c.at("In") + " cut to " + std::to_string(n));
      std::vector<unsigned char> cut(in.begin(), in.begin() + static_cast<long>(n));
      ERR_clear_error();
      const unsigned char *start = cut.empty() ? in.data() : cut.data();
      const unsigned char *p = start;
      ASN1_VALUE *v = ASN1_item_d2i(nullptr, &p, static_cast<long>(n), it);
      if (v == nullptr) {
        EXPECT_EQ(p, start);
        EXPECT_NE(queue_text(), "");
      } else {
        EXPECT_LE(p - start, static_cast<long>(n));
        ASN1_item_free(v, it);
      }
    }
  }
}

TEST(DecodeVectors, RefusedInputsRecordTheirReasons) {
  for (const auto &c : cases("rejected.txt")) {
    SCOPED_TRACE(c.at("Item") + " " + c.at("In"));
    const ASN1_ITEM *it = dec_item(c.at("Item"));
    ASSERT_NE(it, nullptr);
    const auto in = bytes_of(c.at("In"));
    // An empty input still needs a readable cursor.
    const unsigned char dummy = 0xff;
    const unsigned char *start = in.empty() ? &dummy : in.data();
    ERR_clear_error();
    const unsigned char *p = start;
    EXPECT_EQ(ASN1_item_d2i(nullptr, &p, static_cast<long>(in.size()), it), nullptr);
    EXPECT_EQ(p, start);
    EXPECT_EQ(queue_text(), c.at("Errors"));

    // A value handed in is released and the caller's pointer emptied.
    ASN1_VALUE *existing = ASN1_item_new(it);
    if (existing != nullptr) {
      p = start;
      EXPECT_EQ(ASN1_item_d2i(&existing, &p, static_cast<long>(in.size()), it), nullptr);
      EXPECT_EQ(existing, nullptr);
      EXPECT_EQ(p, start);
    }
    ERR_clear_error();
  }
}

}  // namespace
