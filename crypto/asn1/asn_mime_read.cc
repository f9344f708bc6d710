// Reading S/MIME: the MIME header parser, the multipart splitter and the
// readers of the opaque and clear-signed forms, and the text/plain check.
#include <cstring>

#include "crypto/asn1/asn_mime_local.h"
#include "include/internal/ctype.h"
#include "include/internal/err.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1err.h"
#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/stack.h"

namespace {

using krvn::mime::kLineSize;

// Turns a MIME message into an ASN.1 value. The header parser consumes a stream up to and
// including the blank line, so the same stream is then positioned at the body. An opaque message's
// body is base64-decoded directly. A clear-signed one is split at its boundary into exactly two
// memory streams, and the second goes through the header parser and the base64 reader again as the
// signature. Type and boundary strings are borrowed from the header stack, which therefore has to
// outlive their use.
struct MIME_PARAM {
  char *param_name;
  char *param_value;
};

// Owns its strings and its parameter stack. hdr_new lower-cases both name and value, so lookups
// can compare against lower-case literals with plain strcmp. Either string is null when nothing
// was left after trimming.
struct MIME_HEADER {
  char *name;
  char *value;
  KORVANE_STACK *params;
};

// Null names sort before any text; the rest byte-wise.
int cmp_names(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return std::strcmp(a, b);
}
// The stack hands over the addresses of its slots, not the elements, hence the extra dereference.
int hdr_cmp(const void *a, const void *b) {
  return cmp_names((*static_cast<const MIME_HEADER *const *>(a))->name,
                   (*static_cast<const MIME_HEADER *const *>(b))->name);
}
int param_cmp(const void *a, const void *b) {
  return cmp_names((*static_cast<const MIME_PARAM *const *>(a))->param_name,
                   (*static_cast<const MIME_PARAM *const *>(b))->param_name);
}

void param_free(void *p) {
  auto *param = static_cast<MIME_PARAM *>(p);
  KRVN_free(param->param_name);
  KRVN_free(param->param_value);
  KRVN_free(param);
}

// Null is accepted because add_header passes on whatever hdr_new returned, including a failed
// allocation.
void hdr_free(void *p) {
  auto *hdr = static_cast<MIME_HEADER *>(p);
  if (hdr == nullptr) return;
  KRVN_free(hdr->name);
  KRVN_free(hdr->value);
  KORVANE_sk_pop_free(hdr->params, param_free);
  KRVN_free(hdr);
}

void headers_free(KORVANE_STACK *headers) { KORVANE_sk_pop_free(headers, hdr_free); }

// A copy of `s` (null stays null), lower-cased on request; false when the
// copy could not be made.
bool copy_text(const char *s, bool lower, char **out) {
  *out = nullptr;
  if (s == nullptr) return true;
  *out = KRVN_strdup(s);
  if (*out == nullptr) return false;
  if (lower)
    for (char *p = *out; *p != '\0'; ++p) *p = static_cast<char>(krvn_tolower(*p));
  return true;
}

// The record starts zeroed, so hdr_free can release it from any failure point, with the fields not
// yet reached still null.
MIME_HEADER *hdr_new(const char *name, const char *value) {
  auto *h = static_cast<MIME_HEADER *>(KRVN_zalloc(sizeof(MIME_HEADER)));
  if (h == nullptr) return nullptr;
  h->params = KORVANE_sk_new(param_cmp);
  if (h->params == nullptr || !copy_text(name, true, &h->name) || !copy_text(value, true, &h->value)) {
    hdr_free(h);
    return nullptr;
  }
  return h;
}

// The name is lower-cased for lookup, but the value keeps its case: a boundary must match the
// body's delimiter lines byte for byte. The header owns the parameter only after a successful
// push; until then it is released here.
bool hdr_add_param(MIME_HEADER *h, const char *name, const char *value) {
  auto *p = static_cast<MIME_PARAM *>(KRVN_zalloc(sizeof(MIME_PARAM)));
  if (p == nullptr) return false;
  if (!copy_text(name, true, &p->param_name) || !copy_text(value, false, &p->param_value) ||
      KORVANE_sk_push(h->params, p) <= 0) {
    param_free(p);
    return false;
  }
  return true;
}

// The cast keeps bytes above 0x7F from reaching the ctype check as negative values.
bool is_blank(char c) { return krvn_ctype_check(static_cast<unsigned char>(c), CTYPE_MASK_space) != 0; }

// Leading white space and one leading quote go; then trailing white space
// and one trailing quote. Nothing left is no text. A quoted single
// character stays that character.
char *strip_ends(char *s) {
  if (s == nullptr) return nullptr;
  while (*s != '\0' && is_blank(*s)) ++s;
  // One quote is taken from each end and blanks inside the quotes survive: `  "a b" ` becomes `a
  // b`, while `""` leaves nothing and gives null.
  if (*s == '"') ++s;
  if (*s == '\0') return nullptr;
  char *p = s + std::strlen(s);
  while (p > s && is_blank(p[-1])) *--p = '\0';
  // The p > s test keeps the look at p[-1] inside the text when trimming has already emptied it.
  if (p > s && p[-1] == '"') *--p = '\0';
  return *s == '\0' ? nullptr : s;
}

// Position within a header line: before the colon, in the main value, in a parameter name, in a
// parameter value, inside quotes, inside parentheses.
enum State { kStart = 1, kTypeValue, kParamName, kParamValue, kQuoted, kComment };

// Cuts each line in place by writing terminators over the separators, then copies the trimmed
// pieces. For `Content-Type: multipart/signed; boundary="Ab;1"` the colon ends the name, the first
// semicolon stores the header with value `multipart/signed`, and the quoted semicolon is skipped,
// so the parameter boundary gets `Ab;1`. End of input closes the headers just as a blank line
// does, so empty input gives an empty stack, not null. The caller frees the result with
// headers_free.
KORVANE_STACK *mime_parse_hdr(BIO *bio) {
  KORVANE_STACK *headers = KORVANE_sk_new(hdr_cmp);
  if (headers == nullptr) return nullptr;
  char line[kLineSize];
  MIME_HEADER *last = nullptr;
  while (BIO_gets(bio, line, kLineSize) > 0) {
    // A line starting with white space continues the previous header and can only add parameters
    // to it. Without a previous header it is parsed as a fresh line.
    int state = last != nullptr && is_blank(line[0]) ? kParamName : kStart;
    int saved = state;
    char *ntmp = nullptr;
    char *q = line;
    char *p = line;
    bool failed = false;
    // Stores the header and makes it the target of later parameters. `last` is set only after the
    // push succeeded, so it always points at an element the stack owns.
    auto add_header = [&](char *value) {
      MIME_HEADER *h = hdr_new(strip_ends(ntmp), strip_ends(value));
      if (h == nullptr || KORVANE_sk_push(headers, h) <= 0) {
        hdr_free(h);
        return false;
      }
      last = h;
      return true;
    };
    for (; *p != '\0' && *p != '\r' && *p != '\n' && !failed; ++p) {
      const char c = *p;
      switch (state) {
        case kStart:
          if (c == ':') {
            *p = '\0';
            ntmp = q;
            q = p + 1;
            state = kTypeValue;
          }
          // Without a colon the line stays in this state to its end and adds nothing.
          break;
        case kTypeValue:
          if (c == ';') {
            *p = '\0';
            failed = !add_header(q);
            ntmp = nullptr;
            q = p + 1;
            state = kParamName;
          } else if (c == '(') {
            // Remembers where to resume after the closing parenthesis. The comment's characters
            // stay in the value; being in this state only stops a semicolon inside it from ending
            // the value.
            saved = state;
            state = kComment;
          }
          break;
        case kParamName:
          if (c == '=') {
            *p = '\0';
            ntmp = q;
            q = p + 1;
            state = kParamValue;
          }
          break;
        case kParamValue:
          if (c == ';') {
            *p = '\0';
            // `last` cannot be null here: parameter states are entered only after add_header
            // succeeded or on a continuation line.
            failed = !hdr_add_param(last, strip_ends(ntmp), strip_ends(q));
            ntmp = nullptr;
            q = p + 1;
            state = kParamName;
          } else if (c == '"') {
            state = kQuoted;
          } else if (c == '(') {
            saved = state;
            state = kComment;
          }
          break;
        case kQuoted:
          // The quotes themselves remain in the buffer and are removed later by strip_ends.
          if (c == '"') state = kParamValue;
          break;
        case kComment:
          if (c == ')') state = saved;
          break;
      }
    }
    // Has to be taken before the rest of the line is handled: p still at the start means the line
    // held nothing but its line end.
    const bool blank_line = p == line;
    *p = '\0';
    // The last value on a line has no semicolon after it, so it is stored here. A line ending
    // inside quotes or an unclosed comment matches neither test and its pending piece is dropped.
    if (!failed && state == kTypeValue) failed = !add_header(q);
    if (!failed && state == kParamValue) failed = !hdr_add_param(last, strip_ends(ntmp), strip_ends(q));
    if (failed) {
      headers_free(headers);
      return nullptr;
    }
    if (blank_line) break;
  }
  KORVANE_sk_sort(headers);
  for (int i = 0; i < KORVANE_sk_num(headers); ++i)
    KORVANE_sk_sort(static_cast<MIME_HEADER *>(KORVANE_sk_value(headers, i))->params);
  return headers;
}

// Linear scan returning a borrowed pointer, valid until headers_free. The name must be given in
// lower case, since stored names are.
const MIME_HEADER *find_header(KORVANE_STACK *headers, const char *name) {
  for (int i = 0; i < KORVANE_sk_num(headers); ++i) {
    const auto *h = static_cast<const MIME_HEADER *>(KORVANE_sk_value(headers, i));
    if (h->name != nullptr && std::strcmp(h->name, name) == 0) return h;
  }
  return nullptr;
}

const MIME_PARAM *find_param(const MIME_HEADER *h, const char *name) {
  for (int i = 0; i < KORVANE_sk_num(h->params); ++i) {
    const auto *p = static_cast<const MIME_PARAM *>(KORVANE_sk_value(h->params, i));
    if (p->param_name != nullptr && std::strcmp(p->param_name, name) == 0) return p;
  }
  return nullptr;
}

// The content type's value; null (with `reason` recorded) when missing.
const char *content_type(KORVANE_STACK *headers, int reason) {
  const MIME_HEADER *h = find_header(headers, "content-type");
  if (h == nullptr || h->value == nullptr) {
    ERR_raise(ERR_LIB_ASN1, reason);
    return nullptr;
  }
  return h->value;
}

void bio_free_element(void *b) { BIO_free(static_cast<BIO *>(b)); }

// 0 for a content line, 1 for a delimiter, 2 for the closing delimiter.
int boundary_kind(const char *line, int len, const char *bound, int blen) {
  // The length test comes first and rejects lines too short to hold two dashes and the boundary.
  if (blen + 2 > len || std::strncmp(line, "--", 2) != 0 || std::strncmp(line + 2, bound, static_cast<size_t>(blen)) != 0)
    return 0;
  // With boundary `abc`, `--abc` gives 1 and `--abc--` gives 2.
  return std::strncmp(line + blen + 2, "--", 2) == 0 ? 2 : 1;
}

// Splits a multipart body into memory streams, one per part; the line end
// before each delimiter belongs to the delimiter.
KORVANE_STACK *multi_split(BIO *bio, int flags, const char *bound) {
  KORVANE_STACK *parts = KORVANE_sk_new_null();
  if (parts == nullptr) return nullptr;
  const int blen = static_cast<int>(std::strlen(bound));
  char line[kLineSize];
  BIO *bpart = nullptr;
  bool first = true;
  bool eol = false;
  int part = 0;
  int len;
  // Leaving this loop in any way but the closing delimiter is a failure, so input that ends early
  // yields null even if whole parts were already collected.
  while ((len = BIO_get_line(bio, line, kLineSize)) > 0) {
    const int kind = boundary_kind(line, len, bound, blen);
    if (kind == 1) {
      // The part just finished is not pushed yet; that happens when the next part's first line
      // arrives or at the closing delimiter. Two delimiters in a row therefore create no empty
      // part.
      first = true;
      ++part;
    } else if (kind == 2) {
      if (bpart != nullptr && KORVANE_sk_push(parts, bpart) <= 0) break;
      // Ownership of the stack and its streams passes to the caller.
      return parts;
    } else if (part > 0) {
      const bool next_eol = krvn::mime::strip_eol(line, &len, flags);
      if (first) {
        first = false;
        if (bpart != nullptr && KORVANE_sk_push(parts, bpart) <= 0) break;
        bpart = BIO_new(BIO_s_mem());
        if (bpart == nullptr) break;
        // Makes a drained part report end of file instead of asking for a retry.
        BIO_set_mem_eof_return(bpart, 0);
      } else if (eol) {
        // A line end is written only once another content line follows. With flags 0, `hi`, `yo`
        // and then a delimiter are stored as `hi`, CR LF, `yo`, with nothing after `yo`. Line ends
        // become CR LF unless binary mode is set without SMIME_CRLFEOL, because the signature
        // covers these exact bytes.
        if ((flags & SMIME_BINARY) != 0 && (flags & SMIME_CRLFEOL) == 0)
          BIO_write(bpart, "\n", 1);
        else
          BIO_write(bpart, "\r\n", 2);
      }
      eol = next_eol;
      if (len > 0) BIO_write(bpart, line, len);
    }
  }
  // At this point bpart is either null or not yet in the stack, so freeing both does not release a
  // stream twice.
  BIO_free(bpart);
  KORVANE_sk_pop_free(parts, bio_free_element);
  return nullptr;
}

// Puts a base64 filter in front of the stream for one decode, then detaches it, so the caller's
// stream survives and remains the caller's.
ASN1_VALUE *b64_read_asn1(BIO *bio, const ASN1_ITEM *it, ASN1_VALUE **x, KRVN_LIB_CTX *libctx, const char *propq) {
  BIO *b64 = BIO_new(BIO_f_base64());
  KRVN_RAISE_RETURN_IF(b64 == nullptr, ERR_LIB_ASN1, ERR_R_BIO_LIB, nullptr);
  bio = BIO_push(b64, bio);
  auto *val = static_cast<ASN1_VALUE *>(ASN1_item_d2i_bio_ex(it, bio, x, libctx, propq));
  if (val == nullptr) ERR_raise(ERR_LIB_ASN1, ASN1_R_DECODE_ERROR);
  (void)BIO_flush(bio);
  // Must precede the free: bio now names the filter at the head of the chain, and popping it
  // unlinks the source.
  BIO_pop(bio);
  BIO_free(b64);
  return val;
}

bool is_one_of(const char *v, const char *a, const char *b) { return std::strcmp(v, a) == 0 || std::strcmp(v, b) == 0; }

// On success with bcont given, the signed content moves to the caller; on every other path both
// parts are freed here. No signature is verified at this stage, only parsed.
ASN1_VALUE *read_signed(BIO *bio, int flags, BIO **bcont, const char *bound, const ASN1_ITEM *it, ASN1_VALUE **x,
                        KRVN_LIB_CTX *libctx, const char *propq) {
  KORVANE_STACK *parts = multi_split(bio, flags, bound);
  // Part 0 is the signed content and part 1 the signature; any other count is refused.
  if (parts == nullptr || KORVANE_sk_num(parts) != 2) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_NO_MULTIPART_BODY_FAILURE);
    KORVANE_sk_pop_free(parts, bio_free_element);
    return nullptr;
  }
  auto *asnin = static_cast<BIO *>(KORVANE_sk_value(parts, 1));
  // Leaves the part's stream just after its own headers, where the base64 text read below begins.
  KORVANE_STACK *headers = mime_parse_hdr(asnin);
  ASN1_VALUE *val = nullptr;
  if (headers == nullptr) {
    ERR_raise(ERR_LIB_ASN1, ASN1_R_MIME_SIG_PARSE_ERROR);
  } else if (const char *type = content_type(headers, ASN1_R_NO_SIG_CONTENT_TYPE); type != nullptr) {
    if (!is_one_of(type, "application/x-pkcs7-signature", "application/pkcs7-signature")) {
      ERR_raise_data(ERR_LIB_ASN1, ASN1_R_SIG_INVALID_MIME_TYPE, "type: %s", type);
    } else {
      val = b64_read_asn1(asnin, it, x, libctx, propq);
      if (val == nullptr) ERR_raise(ERR_LIB_ASN1, ASN1_R_ASN1_SIG_PARSE_ERROR);
    }
  }
  headers_free(headers);
  // Shifting removes the content from the stack, so the pop_free below cannot release what the
  // caller now holds.
  if (val != nullptr && bcont != nullptr) {
    *bcont = static_cast<BIO *>(KORVANE_sk_shift(parts));
  }
  KORVANE_sk_pop_free(parts, bio_free_element);
  return val;
}

}  // namespace

extern "C" {

// Returns the decoded value, or null with an error recorded. bcont is filled only for
// multipart/signed input; after an opaque message it stays null, which lets the caller tell the
// two forms apart.
ASN1_VALUE *SMIME_read_ASN1_ex(BIO *bio, int flags, BIO **bcont, const ASN1_ITEM *it, ASN1_VALUE **x,
                               KRVN_LIB_CTX *libctx, const char *propq) {
  if (bcont != nullptr) *bcont = nullptr;
  KORVANE_STACK *headers = mime_parse_hdr(bio);
  KRVN_RAISE_RETURN_IF(headers == nullptr, ERR_LIB_ASN1, ASN1_R_MIME_PARSE_ERROR, nullptr);
  const char *type = content_type(headers, ASN1_R_NO_CONTENT_TYPE);
  ASN1_VALUE *val = nullptr;
  // Nothing to do: content_type has already recorded the error, and control goes on to free the
  // headers.
  if (type == nullptr) {
  } else if (std::strcmp(type, "multipart/signed") == 0) {
    const MIME_PARAM *bound = find_param(find_header(headers, "content-type"), "boundary");
    if (bound == nullptr || bound->param_value == nullptr)
      ERR_raise(ERR_LIB_ASN1, ASN1_R_NO_MULTIPART_BOUNDARY);
    else
      val = read_signed(bio, flags, bcont, bound->param_value, it, x, libctx, propq);
  } else if (!is_one_of(type, "application/x-pkcs7-mime", "application/pkcs7-mime")) {
    ERR_raise_data(ERR_LIB_ASN1, ASN1_R_INVALID_MIME_TYPE, "type: %s", type);
  } else {
    val = b64_read_asn1(bio, it, x, libctx, propq);
    if (val == nullptr) ERR_raise(ERR_LIB_ASN1, ASN1_R_ASN1_PARSE_ERROR);
  }
  // Comes last because type and the boundary point into these headers.
  headers_free(headers);
  return val;
}

ASN1_VALUE *SMIME_read_ASN1(BIO *bio, BIO **bcont, const ASN1_ITEM *it) {
  return SMIME_read_ASN1_ex(bio, 0, bcont, it, nullptr, nullptr, nullptr);
}

// Copies the body to out when the input is declared text/plain. The headers are consumed, so out
// receives only what follows the blank line. Returns 1 on success and 0 otherwise.
int SMIME_text(BIO *in, BIO *out) {
  KORVANE_STACK *headers = mime_parse_hdr(in);
  KRVN_RAISE_RETURN_IF(headers == nullptr, ERR_LIB_ASN1, ASN1_R_MIME_PARSE_ERROR, 0);
  const char *type = content_type(headers, ASN1_R_MIME_NO_CONTENT_TYPE);
  const bool plain = type != nullptr && std::strcmp(type, "text/plain") == 0;
  if (type != nullptr && !plain) ERR_raise_data(ERR_LIB_ASN1, ASN1_R_INVALID_MIME_TYPE, "type: %s", type);
  // After this, type dangles; only the saved result in `plain` may be used.
  headers_free(headers);
  if (!plain) return 0;
  char buf[4096];
  int len;
  while ((len = BIO_read(in, buf, sizeof(buf))) > 0) BIO_write(out, buf, len);
  // Zero is a normal end of input; a negative result is a read error, by which time part of the
  // text may already have been written.
  return len < 0 ? 0 : 1;
}

}  // extern "C"
