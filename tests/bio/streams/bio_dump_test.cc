/*
 * Checks the text the stream library makes from binary data, its formatted printing and error
 * classes, and the compression interface. Where output goes to a memory stream, held() copies it
 * out for comparison with text built by hand; the callback tests see each dump line directly. The
 * compression tests first show that no built-in method exists, then drive a context with a method
 * supplied by the caller, whose state hangs on that context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/internal/comp.h"
#include "include/internal/err_texts.h"
#include "include/korvane/bio.h"
#include "include/korvane/comp.h"
#include "include/korvane/err.h"

namespace {

// The stream lends a pointer into its own buffer, so the bytes are copied before the caller frees
// it; the length, not a terminator, bounds the copy. Nothing is consumed, so a second call sees
// the same content again.
std::string held(BIO *mem) {
  char *data = nullptr;
  long n = BIO_get_mem_data(mem, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

std::vector<unsigned char> bytes_from(unsigned char first, int n) {
  std::vector<unsigned char> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<unsigned char>(first + i));
  return v;
}

TEST(BioDump, TwentyBytesMakeTwoLines) {
  BIO *mem = BIO_new(BIO_s_mem());
  auto data = bytes_from(0x3c, 20);
  // These two bytes have no printable form and show as dots in the text column.
  data[1] = 0x00;
  data[2] = 0x7f;
  // A line is the offset in hex, sixteen byte columns and the text. The second line holds 20 - 16
  // = 4 bytes, so 12 missing columns of 3 characters become 36 spaces and the text stays aligned.
  const std::string expected =
      "0000 - 3c 00 7f 3f 40 41 42 43-44 45 46 47 48 49 4a 4b   <..?@ABCDEFGHIJK\n"
      "0010 - 4c 4d 4e 4f " + std::string(36, ' ') + "  LMNO\n";
  EXPECT_EQ(BIO_dump(mem, data.data(), 20), static_cast<int>(expected.size()));
  EXPECT_EQ(held(mem), expected);
  BIO_free(mem);
}

TEST(BioDump, TheIndentNarrowsTheLines) {
  struct Case {
    int indent;
    int per_line;
    int shown_indent;
  };
  // Beyond an indent of 6, each started group of 4 costs one byte per line: 11 is 5 over, two
  // groups, so 16 - 2 = 14; 63 is 57 over, 15 groups, leaving 1. The indent is held between 0 and
  // 64, so 100 shows as 64 and -3 as 0.
  const Case cases[] = {{0, 16, 0}, {6, 16, 6}, {7, 15, 7}, {10, 15, 10}, {11, 14, 11},
                        {63, 1, 63}, {64, 1, 64}, {100, 1, 64}, {-3, 16, 0}};
  // The first line reaches at most 0x70, all printable, so its text column is the bytes
  // themselves.
  auto data = bytes_from(0x61, 40);
  for (const Case &c : cases) {
    BIO *mem = BIO_new(BIO_s_mem());
    BIO_dump_indent(mem, data.data(), 40, c.indent);
    const std::string out = held(mem);
    const std::string first = out.substr(0, out.find('\n') + 1);
    std::string expected = std::string(static_cast<size_t>(c.shown_indent), ' ') + "0000 - ";
    for (int j = 0; j < c.per_line; ++j) {
      char v[4];
      // Two hex digits, a separator and the terminator fill the four characters. The dash follows
      // the eighth byte, so lines of one byte have none.
      BIO_snprintf(v, sizeof v, "%02x%c", 0x61 + j, j == 7 ? '-' : ' ');
      expected += v;
    }
    expected += "  " + std::string(data.begin(), data.begin() + c.per_line) + "\n";
    EXPECT_EQ(first, expected) << c.indent;
    // Rounds up: at 15 per line, (40 + 14) / 15 gives 3 lines, of 15, 15 and 10 bytes.
    const int lines = (40 + c.per_line - 1) / c.per_line;
    EXPECT_EQ(static_cast<int>(std::count(out.begin(), out.end(), '\n')), lines) << c.indent;
    BIO_free(mem);
  }
}

// Takes the length as given instead of looking for a terminator. What it returns is added to the
// dump's total, so returning len makes the total the size of all lines.
int collect(const void *data, size_t len, void *u) {
  static_cast<std::vector<std::string> *>(u)->emplace_back(static_cast<const char *>(data), len);
  return static_cast<int>(len);
}

// A negative result stops the dump and becomes its return value.
int refuse(const void *, size_t, void *u) {
  ++*static_cast<int *>(u);
  return -7;
}

TEST(BioDump, TheCallbackSeesEachLineAndCanStopTheDump) {
  std::vector<std::string> lines;
  // 33 bytes split into 16, 16 and 1, so the third line starts at offset 0x20.
  auto data = bytes_from(0, 33);
  const int total = BIO_dump_cb(collect, &lines, data.data(), 33);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(total, static_cast<int>(lines[0].size() + lines[1].size() + lines[2].size()));
  EXPECT_EQ(lines[2].substr(0, 10), "0020 - 20 ");
  EXPECT_EQ(BIO_dump_cb(collect, &lines, data.data(), 0), 0);
  EXPECT_EQ(BIO_dump_cb(collect, &lines, data.data(), -4), 0);
  int calls = 0;
  EXPECT_EQ(BIO_dump_indent_cb(refuse, &calls, data.data(), 33, 2), -7);
  EXPECT_EQ(calls, 1);
}

TEST(BioHexString, ColonsLineBreaksAndIndent) {
  struct Case {
    int indent, width;
    std::vector<unsigned char> data;
    const char *expected;
  };
  // Line break and indent come only between rows, so the first row is not indented: with indent 4
  // and width 2, three bytes give "01:02:", a break, four spaces and "03". A colon follows each
  // byte but the last, and empty input writes nothing yet succeeds.
  const Case cases[] = {
      {4, 2, {1, 2, 3}, "01:02:\n    03"},
      {0, 16, {0xab, 0xcd}, "AB:CD"},
      {3, 1, {0xff}, "FF"},
      {2, 2, {1, 2}, "01:02"},
      {2, 2, {1, 2, 3, 4, 5}, "01:02:\n  03:04:\n  05"},
      {2, 2, {}, ""},
  };
  for (const Case &c : cases) {
    BIO *mem = BIO_new(BIO_s_mem());
    EXPECT_EQ(BIO_hex_string(mem, c.indent, c.width, c.data.data(), static_cast<int>(c.data.size())), 1);
    EXPECT_EQ(held(mem), c.expected);
    BIO_free(mem);
  }
}

TEST(BioErrors, OnlyTransientFailuresAreNonFatal) {
  // The library counts as well as the reason: 112 is non-fatal for the stream library but not
  // under ERR_LIB_SSL.
  EXPECT_EQ(BIO_err_is_non_fatal(ERR_PACK(ERR_LIB_BIO, 0, 112)), 1);
  EXPECT_EQ(BIO_err_is_non_fatal(ERR_PACK(ERR_LIB_BIO, 0, 103)), 0);
  EXPECT_EQ(BIO_err_is_non_fatal(ERR_PACK(ERR_LIB_SSL, 0, 112)), 0);
  EXPECT_EQ(BIO_err_is_non_fatal(ERR_PACK(ERR_LIB_SYS, 0, 35)), 1);
  EXPECT_EQ(BIO_err_is_non_fatal(ERR_PACK(ERR_LIB_SYS, 0, 22)), 0);
  EXPECT_EQ(BIO_err_is_non_fatal(0), 0);
  // The stream library's texts come from the shared reason tables.
  EXPECT_EQ(krvn_err_load_BIO_strings(), 1);
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_BIO, 0, BIO_R_NO_SUCH_FILE)), "no such file");
}

TEST(BioPrintf, ToAStream) {
  BIO *mem = BIO_new(BIO_s_mem());
  EXPECT_EQ(BIO_printf(mem, "%s=%d;", "x", 5), 4);
  std::string big(5000, 'b');
  EXPECT_EQ(BIO_printf(mem, "[%s]", big.c_str()), 5002);
  EXPECT_EQ(held(mem), "x=5;[" + big + "]");
  // A failed run writes nothing.
  EXPECT_EQ(BIO_printf(mem, "lost %f", 5e9), -1);
  // Still 4 + 5002: not even the "lost " ahead of the failing number was written.
  EXPECT_EQ(held(mem).size(), 5006u);
  BIO_free(mem);
}

TEST(Compression, NoMethodExists) {
  using Getter = COMP_METHOD *(*)();
  const Getter getters[] = {COMP_brotli, COMP_brotli_oneshot, COMP_zlib,
                            COMP_zlib_oneshot, COMP_zstd, COMP_zstd_oneshot};
  for (Getter g : getters) EXPECT_EQ(g(), nullptr);
  EXPECT_EQ(BIO_f_brotli(), nullptr);
  EXPECT_EQ(BIO_f_zlib(), nullptr);
  EXPECT_EQ(BIO_f_zstd(), nullptr);
  krvn_comp_brotli_cleanup();
  krvn_comp_zlib_cleanup();
  krvn_comp_zstd_cleanup();
  // A getter's null can be passed straight on: no context is made, and the two queries below also
  // accept null.
  EXPECT_EQ(COMP_CTX_new(COMP_zlib()), nullptr);
  EXPECT_EQ(COMP_get_type(nullptr), 0);
  EXPECT_EQ(COMP_get_name(nullptr), nullptr);

  // The list is empty but not null, and the caller has to free it.
  KORVANE_STACK *list = krvn_load_builtin_compressions();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(KORVANE_sk_num(list), 0);
  krvn_free_compression_methods_int(list);
}

// A caller's method: "compresses" by copying, counting its calls.
struct Copy {
  // The counter hangs on the context: made here, raised by run and deleted by finish. Returning 1
  // accepts the context; a 0, as from fail_init, makes COMP_CTX_new answer null.
  static int init(COMP_CTX *ctx) {
    ctx->data = new int(0);
    return 1;
  }
  static void finish(COMP_CTX *ctx) { delete static_cast<int *>(ctx->data); }
  static int run(COMP_CTX *ctx, unsigned char *out, unsigned int olen, unsigned char *in,
                 unsigned int ilen) {
    // Counted before the size check, so refused blocks count too.
    ++*static_cast<int *>(ctx->data);
    if (ilen > olen) return -1;
    std::copy(in, in + ilen, out);
    return static_cast<int>(ilen);
  }
  static int fail_init(COMP_CTX *) { return 0; }
};

TEST(Compression, TheContextRunsACallersMethod) {
  COMP_METHOD m{42, "copy", Copy::init, Copy::finish, Copy::run, nullptr};
  COMP_CTX *ctx = COMP_CTX_new(&m);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(COMP_CTX_get_method(ctx), &m);
  EXPECT_EQ(COMP_CTX_get_type(ctx), 42);
  EXPECT_STREQ(COMP_get_name(&m), "copy");
  unsigned char in[5] = {1, 2, 3, 4, 5}, out[8];
  EXPECT_EQ(COMP_compress_block(ctx, out, 8, in, 5), 5);
  EXPECT_EQ(COMP_compress_block(ctx, out, 2, in, 5), -1);
  // Only the accepted block is added to the totals: 5 in and 5 out, although run was called twice.
  EXPECT_EQ(ctx->compress_in, 5u);
  EXPECT_EQ(ctx->compress_out, 5u);
  EXPECT_EQ(COMP_expand_block(ctx, out, 8, in, 5), -1);  // no expand
  EXPECT_EQ(*static_cast<int *>(ctx->data), 2);
  // Copy::finish deletes the counter here, so it had to be read before. The context points at m
  // itself, which must outlive it.
  COMP_CTX_free(ctx);
  COMP_CTX_free(nullptr);

  COMP_METHOD refusing{1, "no", Copy::fail_init, nullptr, nullptr, nullptr};
  EXPECT_EQ(COMP_CTX_new(&refusing), nullptr);
  EXPECT_EQ(COMP_CTX_new(nullptr), nullptr);

  SSL_COMP a{3, "a", nullptr}, b{1, "b", nullptr};
  const SSL_COMP *pa = &a, *pb = &b;
  // The result is the difference of the ids, 3 - 1 = 2, and not just a sign. The arguments are
  // pointers to pointers, as when sorting an array of pointers.
  EXPECT_EQ(krvn_comp_id_cmp(&pa, &pb), 2);
}

}  // namespace
