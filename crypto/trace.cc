// Trace categories by name and number; the other trace entries answer as
// a build without tracing does.
#include <climits>
#include <cstddef>

#include "include/internal/ctype.h"
#include "include/internal/trace.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/trace.h"

namespace {

// Longest stretch of data shown unless the caller asks for all of it; exactly 80 bytes still pass
// uncut.
constexpr int kShownBytes = 80;

struct Category {
  const char *name;
  int num;
};

// Both lookups search by content, so the order is free, but each place needs an entry: a missing
// one would be zero-filled, and the search by name would read through its null name.
constexpr Category kCategories[KRVN_TRACE_CATEGORY_NUM] = {
    {"ALL", KRVN_TRACE_CATEGORY_ALL},
    {"TRACE", KRVN_TRACE_CATEGORY_TRACE},
    {"INIT", KRVN_TRACE_CATEGORY_INIT},
    {"TLS", KRVN_TRACE_CATEGORY_TLS},
    {"TLS_CIPHER", KRVN_TRACE_CATEGORY_TLS_CIPHER},
    {"CONF", KRVN_TRACE_CATEGORY_CONF},
    {"ENGINE_TABLE", KRVN_TRACE_CATEGORY_ENGINE_TABLE},
    {"ENGINE_REF_COUNT", KRVN_TRACE_CATEGORY_ENGINE_REF_COUNT},
    {"PKCS5V2", KRVN_TRACE_CATEGORY_PKCS5V2},
    {"PKCS12_KEYGEN", KRVN_TRACE_CATEGORY_PKCS12_KEYGEN},
    {"PKCS12_DECRYPT", KRVN_TRACE_CATEGORY_PKCS12_DECRYPT},
    {"X509V3_POLICY", KRVN_TRACE_CATEGORY_X509V3_POLICY},
    {"BN_CTX", KRVN_TRACE_CATEGORY_BN_CTX},
    {"CMP", KRVN_TRACE_CATEGORY_CMP},
    {"STORE", KRVN_TRACE_CATEGORY_STORE},
    {"DECODER", KRVN_TRACE_CATEGORY_DECODER},
    {"ENCODER", KRVN_TRACE_CATEGORY_ENCODER},
    {"REF_COUNT", KRVN_TRACE_CATEGORY_REF_COUNT},
    {"HTTP", KRVN_TRACE_CATEGORY_HTTP},
};

// The names are upper-case ASCII, so folding the caller's letters is enough.
bool equal_ignoring_case(const char *name, const char *text) {
  // The end is tested only after the characters matched, so a prefix fails: "tls" against
  // "TLS_CIPHER" stops at '\0' versus '_', and neither string is read past its end.
  for (;; ++name, ++text) {
    char c = *text;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != *name) return false;
    if (c == '\0') return true;
  }
}

}  // namespace

extern "C" {

int KRVN_trace_get_category_num(const char *name) {
  if (name == nullptr) return -1;
  for (const Category &c : kCategories)
    if (equal_ignoring_case(c.name, name)) return c.num;
  return -1;
}

// The result points at a string literal, so the caller must not free it; an unknown number gives
// null.
const char *KRVN_trace_get_category_name(int num) {
  for (const Category &c : kCategories)
    if (c.num == num) return c.name;
  return nullptr;
}

// Nothing is stored, so a BIO passed here stays wholly the caller's.
int KRVN_trace_set_channel(int, BIO *) { return 0; }
int KRVN_trace_set_prefix(int, const char *) { return 0; }
int KRVN_trace_set_suffix(int, const char *) { return 0; }
int KRVN_trace_set_callback(int, KRVN_trace_cb, void *) { return 0; }
int KRVN_trace_enabled(int) { return 0; }
BIO *KRVN_trace_begin(int) { return nullptr; }
void KRVN_trace_end(int, BIO *) {}
void krvn_trace_cleanup(void) {}

// The result is that of the last print alone; the length note's output is not counted in it. With
// full 0, 100 bytes give "[len 100 limited to 80]: " and then the first 80.
int KRVN_trace_string(BIO *out, int text, int full, const unsigned char *data, size_t size) {
  if (full == 0 && size > static_cast<size_t>(kShownBytes)) {
    BIO_printf(out, "[len %zu limited to %d]: ", size, kShownBytes);
    size = kShownBytes;
  }
  // The formatted output counts in int.
  if (size > static_cast<size_t>(INT_MAX) - 1) size = static_cast<size_t>(INT_MAX) - 1;
  // Text goes out unaltered and without an added newline; the precision bounds the read, so data
  // needs no terminator.
  if (text != 0) return BIO_printf(out, "%.*s", static_cast<int>(size), reinterpret_cast<const char *>(data));
  // The extra byte is room for the newline that may be added below.
  auto *shown = static_cast<char *>(KRVN_malloc(size + 1));
  if (shown == nullptr) return -1;
  size_t n = 0;
  for (; n < size; ++n) {
    const unsigned char c = data[n];
    shown[n] = c != '\n' && krvn_ctype_check(c, CTYPE_MASK_cntrl) ? ' ' : static_cast<char>(c);
  }
  // Empty data thus still prints a line end, and data already ending in one gets no second.
  if (n == 0 || shown[n - 1] != '\n') shown[n++] = '\n';
  const int result = BIO_printf(out, "%.*s", static_cast<int>(n), shown);
  KRVN_free(shown);
  return result;
}

}  // extern "C"
