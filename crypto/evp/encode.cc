// The Base64 codec: a streaming encoder that breaks its text into lines, a
// streaming decoder that gathers characters up to a line's worth, and the
// one-shot block forms. Errors are answered through return values only,
// since the PEM reader probes text with the decoder and must not leave
// entries on the queue.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/internal/evp_encode.h"
#include "include/korvane/crypto.h"
#include "include/korvane/fatal.h"

struct evp_Encode_Ctx_st {
  int32_t num;
  int32_t length;
  unsigned char enc_data[80];
  int32_t line_num;
  uint32_t flags;
};

static_assert(sizeof(EVP_ENCODE_CTX) == 96, "the context record has a fixed size");

namespace {

constexpr int kLineBytes = 48;
constexpr int kDecodeChunk = 64;

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kSecond[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./";

constexpr unsigned char kPad = 0x40;
constexpr unsigned char kBlank = 0xE0;
constexpr unsigned char kLineEnd = 0xF0;
constexpr unsigned char kCarriageReturn = 0xF1;
constexpr unsigned char kEndMarker = 0xF2;
constexpr unsigned char kInvalid = 0xFF;

// Every byte has an entry, so a character is judged by one load. Below
// kPad is an alphabet value; kPad is '=', which decodes as zero.
struct DecodeTable {
  unsigned char v[256];
};

constexpr DecodeTable make_table(const char *alphabet) {
  DecodeTable t{};
  for (unsigned char &c : t.v) c = kInvalid;
  for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  t.v[static_cast<unsigned char>('=')] = kPad;
  t.v[static_cast<unsigned char>('\t')] = kBlank;
  t.v[static_cast<unsigned char>(' ')] = kBlank;
  t.v[static_cast<unsigned char>('\n')] = kLineEnd;
  t.v[static_cast<unsigned char>('\r')] = kCarriageReturn;
  t.v[static_cast<unsigned char>('-')] = kEndMarker;
  return t;
}

constexpr DecodeTable kStandardTable = make_table(kStandard);
constexpr DecodeTable kSecondTable = make_table(kSecond);

bool second_alphabet(const EVP_ENCODE_CTX *ctx) {
  return ctx != nullptr && (ctx->flags & EVP_ENCODE_CTX_USE_SRP_ALPHABET) != 0;
}

unsigned char classify(const DecodeTable &t, unsigned char c) { return t.v[c]; }

bool is_data(unsigned char v) { return (v & 0x80) == 0; }
bool is_non_data(unsigned char v) { return (v | 0x13) == 0xF3; }
// A blank, a line feed or a carriage return: skipped between characters.
bool is_space(unsigned char v) { return (v | 0x11) == 0xF1; }

// Three bytes from four classified characters (padding as zero).
void put_group(unsigned char *out, unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  const uint32_t l = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6) | (d & 0x3Fu);
  out[0] = static_cast<unsigned char>(l >> 16);
  out[1] = static_cast<unsigned char>(l >> 8);
  out[2] = static_cast<unsigned char>(l);
}

// The group of gathered characters at `at` into its place in `staged`.
void stage_group(const DecodeTable &t, unsigned char *staged, const unsigned char *d, int at) {
  put_group(staged + at / 4 * 3, t.v[d[at]] & 0x3F, t.v[d[at + 1]] & 0x3F, t.v[d[at + 2]] & 0x3F, t.v[d[at + 3]]);
}

// Whole groups of characters the decoder has already judged to be data:
// nothing is left to check but the table's values.
int decode_gathered(const DecodeTable &t, unsigned char *out, const unsigned char *in, int n) {
  for (int i = 0; i < n; i += 4) stage_group(t, out, in, i);
  return n / 4 * 3;
}

// Writes 4 characters per started group of three bytes and a zero byte
// after them; returns the characters written.
int encode_groups(const char *alphabet, unsigned char *out, const unsigned char *in, int n) {
  int ret = 0;
  for (; n > 0; n -= 3, in += 3) {
    const uint32_t l = (uint32_t{in[0]} << 16) | (n > 1 ? uint32_t{in[1]} << 8 : 0) | (n > 2 ? in[2] : 0);
    *out++ = static_cast<unsigned char>(alphabet[(l >> 18) & 0x3F]);
    *out++ = static_cast<unsigned char>(alphabet[(l >> 12) & 0x3F]);
    *out++ = n > 1 ? static_cast<unsigned char>(alphabet[(l >> 6) & 0x3F]) : '=';
    *out++ = n > 2 ? static_cast<unsigned char>(alphabet[l & 0x3F]) : '=';
    ret += 4;
  }
  *out = '\0';
  return ret;
}

const char *alphabet_of(const EVP_ENCODE_CTX *ctx) { return second_alphabet(ctx) ? kSecond : kStandard; }

bool newlines(const EVP_ENCODE_CTX *ctx) { return (ctx->flags & EVP_ENCODE_CTX_NO_NEWLINES) == 0; }

// One line (or the pending tail) followed by its line feed and a zero byte.
size_t encode_line(const EVP_ENCODE_CTX *ctx, unsigned char *out, const unsigned char *in, int n) {
  size_t j = static_cast<size_t>(encode_groups(alphabet_of(ctx), out, in, n));
  if (newlines(ctx)) {
    out[j++] = '\n';
    out[j] = '\0';
  }
  return j;
}

}  // namespace

extern "C" {

EVP_ENCODE_CTX *EVP_ENCODE_CTX_new(void) {
  return static_cast<EVP_ENCODE_CTX *>(KRVN_zalloc(sizeof(EVP_ENCODE_CTX)));
}

void EVP_ENCODE_CTX_free(EVP_ENCODE_CTX *ctx) { KRVN_free(ctx); }

int EVP_ENCODE_CTX_copy(EVP_ENCODE_CTX *dctx, const EVP_ENCODE_CTX *sctx) {
  std::memcpy(dctx, sctx, sizeof(EVP_ENCODE_CTX));
  return 1;
}

int EVP_ENCODE_CTX_num(EVP_ENCODE_CTX *ctx) { return ctx->num; }

void evp_encode_ctx_set_flags(EVP_ENCODE_CTX *ctx, unsigned int flags) { ctx->flags = flags; }

void EVP_EncodeInit(EVP_ENCODE_CTX *ctx) {
  ctx->length = kLineBytes;
  ctx->num = 0;
  ctx->line_num = 0;
  ctx->flags = 0;
}

int EVP_EncodeUpdate(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  *outl = 0;
  if (inl <= 0) return 0;
  if (ctx->length > static_cast<int>(sizeof(ctx->enc_data)))
    KRVN_die("assertion failed: ctx->length <= (int)sizeof(ctx->enc_data)");
  // A context not set up for encoding has no line length; encoding with it
  // would never complete a line.
  if (ctx->length <= 0) return 0;
  if (ctx->length - ctx->num > inl) {
    std::memcpy(&ctx->enc_data[ctx->num], in, static_cast<size_t>(inl));
    ctx->num += inl;
    return 1;
  }
  size_t total = 0;
  if (ctx->num != 0) {
    const int fill = ctx->length - ctx->num;
    std::memcpy(&ctx->enc_data[ctx->num], in, static_cast<size_t>(fill));
    in += fill;
    inl -= fill;
    total = encode_line(ctx, out, ctx->enc_data, ctx->length);
    out += total;
    ctx->num = 0;
  }
  while (inl >= ctx->length && total <= static_cast<size_t>(INT_MAX)) {
    const size_t j = encode_line(ctx, out, in, ctx->length);
    in += ctx->length;
    inl -= ctx->length;
    out += j;
    total += j;
  }
  if (total > static_cast<size_t>(INT_MAX)) {
    *outl = 0;
    return 0;
  }
  if (inl != 0) std::memcpy(ctx->enc_data, in, static_cast<size_t>(inl));
  ctx->num = inl;
  *outl = static_cast<int>(total);
  return 1;
}

void EVP_EncodeFinal(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl) {
  size_t ret = 0;
  if (ctx->num != 0) {
    ret = encode_line(ctx, out, ctx->enc_data, ctx->num);
    ctx->num = 0;
  }
  *outl = static_cast<int>(ret);
}

int EVP_EncodeBlock(unsigned char *t, const unsigned char *f, int n) { return encode_groups(kStandard, t, f, n); }

void EVP_DecodeInit(EVP_ENCODE_CTX *ctx) {
  ctx->num = 0;
  ctx->length = 0;
  ctx->line_num = 0;
  ctx->flags = 0;
}

int evp_decodeblock_int(EVP_ENCODE_CTX *ctx, unsigned char *out, const unsigned char *in, int n) {
  const DecodeTable &t = second_alphabet(ctx) ? kSecondTable : kStandardTable;
  while (n > 0 && (in[0] == ' ' || in[0] == '\t')) {
    ++in;
    --n;
  }
  while (n > 3 && is_non_data(classify(t, in[n - 1]))) --n;
  if (n % 4 != 0) return -1;
  int ret = 0;
  for (int i = 0; i < n; i += 4) {
    const unsigned char a = classify(t, in[i]), b = classify(t, in[i + 1]);
    const unsigned char c = classify(t, in[i + 2]), d = classify(t, in[i + 3]);
    if (((a | b | c | d) & 0x80) != 0) return -1;
    put_group(out, a & 0x3F, b & 0x3F, c & 0x3F, d);
    out += 3;
    ret += 3;
  }
  return ret;
}

int EVP_DecodeUpdate(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl, const unsigned char *in, int inl) {
  const DecodeTable &t = second_alphabet(ctx) ? kSecondTable : kStandardTable;
  unsigned char *d = ctx->enc_data;
  int n = ctx->num;
  int padding = 0;
  if (n > 0 && d[n - 1] == '=') {
    ++padding;
    if (n > 1 && d[n - 2] == '=') ++padding;
  }
  int ret = 0;
  int rv = -1;
  bool end_marker = false;
  // Decodes the gathered characters, each judged as it was gathered; the
  // padding positions are written but not counted.
  auto flush_groups = [&]() {
    const int got = decode_gathered(t, out, d, n);
    n = 0;
    if (padding > got) return false;
    ret += got - padding;
    out += got - padding;
    return true;
  };
  int i = 0;
  if (inl == 0) {
    rv = 0;
    goto done;
  }
  // Alphabet characters before any padding and the blanks between them are
  // nearly all of a text: they take the short way, four at a time where
  // they can. Each complete group is decoded into `staged` as it is
  // gathered, and a full chunk leaves as the slow way would let it go.
  if (padding == 0) {
    unsigned char staged[kDecodeChunk / 4 * 3];
    int gathered = n;
    auto leave_chunk = [&]() {
      std::memcpy(out, staged, sizeof(staged));
      out += sizeof(staged);
      ret += static_cast<int>(sizeof(staged));
      gathered = 0;
    };
    for (int g = 0; g + 4 <= gathered; g += 4) stage_group(t, staged, d, g);
    while (i < inl) {
      if ((gathered & 3) == 0 && inl - i >= 4) {
        const unsigned char v0 = classify(t, in[i]), v1 = classify(t, in[i + 1]);
        const unsigned char v2 = classify(t, in[i + 2]), v3 = classify(t, in[i + 3]);
        if ((v0 | v1 | v2 | v3) < kPad) {
          std::memcpy(d + gathered, in + i, 4);
          put_group(staged + gathered / 4 * 3, v0, v1, v2, v3);
          gathered += 4;
          i += 4;
          if (gathered == kDecodeChunk) leave_chunk();
          continue;
        }
      }
      const unsigned char c = in[i];
      const unsigned char v = classify(t, c);
      if (v >= kPad) {
        if (!is_space(v)) break;
        ++i;
        continue;
      }
      d[gathered++] = c;
      ++i;
      if ((gathered & 3) != 0) continue;
      stage_group(t, staged, d, gathered - 4);
      if (gathered == kDecodeChunk) leave_chunk();
    }
    n = gathered;
    KORVANE_cleanse(staged, sizeof(staged));
  }
  for (; i < inl; ++i) {
    const unsigned char c = in[i];
    const unsigned char v = classify(t, c);
    if (is_space(v)) continue;
    if (v == kInvalid) goto done;
    if (v == kPad) {
      ++padding;
    } else if (padding > 0 && is_data(v)) {
      goto done;
    }
    if (padding > 2) goto done;
    if (v == kEndMarker) {
      end_marker = true;
      break;
    }
    if (is_data(v)) {
      if (n >= kDecodeChunk) goto done;
      d[n++] = c;
    }
    if (n == kDecodeChunk && !flush_groups()) goto done;
  }
  if (n > 0) {
    if ((n & 3) == 0) {
      if (!flush_groups()) goto done;
    } else if (end_marker) {
      goto done;
    }
  }
  rv = (end_marker || (n == 0 && padding > 0)) ? 0 : 1;
done:
  *outl = ret;
  ctx->num = n;
  return rv;
}

int EVP_DecodeFinal(EVP_ENCODE_CTX *ctx, unsigned char *out, int *outl) {
  *outl = 0;
  if (ctx->num != 0) {
    const int got = evp_decodeblock_int(ctx, out, ctx->enc_data, ctx->num);
    if (got < 0) return -1;
    ctx->num = 0;
    *outl = got;
  }
  return 1;
}

int evp_decode_text(unsigned char *out, const unsigned char *in, int inl) {
  EVP_ENCODE_CTX ctx;
  EVP_DecodeInit(&ctx);
  int len = 0, tail = 0;
  const bool ok = EVP_DecodeUpdate(&ctx, out, &len, in, inl) >= 0 && EVP_DecodeFinal(&ctx, out + len, &tail) >= 0;
  KORVANE_cleanse(&ctx, sizeof(ctx));
  return ok ? len + tail : -1;
}

int EVP_DecodeBlock(unsigned char *t, const unsigned char *f, int n) { return evp_decodeblock_int(nullptr, t, f, n); }

}  // extern "C"
