// The message log: severity words, one line to a stream, the error queue
// drained into a log callback, the metadata prefix of a log line; and the
// small helpers the message, validation and client code share.
#include <cstdint>
#include <cstring>

#include "include/internal/cmp.h"
#include "include/internal/err.h"
#include "include/internal/str_util.h"
#include "include/korvane/asn1.h"
#include "include/korvane/bio.h"
#include "include/korvane/cmp.h"
#include "include/korvane/crypto.h"
#include "include/korvane/crypto_str.h"
#include "include/korvane/err.h"
#include "include/korvane/trace.h"
#include "include/korvane/x509_vfy.h"
#include "runtime/runtime.h"

namespace {

// The words a log line's prefix may carry, and those printing writes,
// by level.
constexpr const char *kParsedWords[] = {"EMERG", "ALERT", "CRIT", "ERROR", "WARN", "NOTE", "INFO", "DEBUG"};
// Must keep the order and length of kParsedWords, whose count bounds both tables. The words differ
// at levels 3, 4 and 6, and parsing is case-sensitive, so "error" or "warning" is not read back as
// a level.
constexpr const char *kPrintedWords[] = {"EMERG", "ALERT", "CRIT", "error", "warning", "NOTE", "info", "DEBUG"};
constexpr int kLevelCount = static_cast<int>(sizeof kParsedWords / sizeof kParsedWords[0]);
// Length of the longest parsed word, such as EMERG; a longer word added to that table needs this
// raised.
constexpr size_t kMaxLevelWord = 5;
constexpr const char kUnknownFunction[] = "(unknown function)";

// The level whose word runs from text (after an optional "CMP ") to the
// first colon; -1 without a colon or for any other word.
int parse_level(const char *text) {
  const char *colon = std::strchr(text, ':');
  if (colon == nullptr) return -1;
  if (std::strncmp(text, "CMP ", 4) == 0) text += 4;
  if (text > colon) return -1;
  // In "CMP WARN: x" the colon is at offset 8 and the word starts at 4, so len is 4 and the level
  // 4. Comparing length as well as letters keeps "WARNS" or an empty word from matching.
  const size_t len = static_cast<size_t>(colon - text);
  if (len > kMaxLevelWord) return -1;
  for (int level = 0; level < kLevelCount; level++)
    if (std::strlen(kParsedWords[level]) == len && std::strncmp(text, kParsedWords[level], len) == 0) return level;
  return -1;
}

// What an error entry is reported under: its function, unless that is
// missing or the placeholder and the library has a text.
const char *component_of(uint32_t code, const char *func) {
  const char *lib = ERR_lib_error_string(code);
  const bool no_func = func == nullptr || *func == '\0' || std::strcmp(func, kUnknownFunction) == 0;
  // Without a library text the function is used even if empty, and the placeholder only stands in
  // for null, so the result is never null.
  if (lib == nullptr) return func != nullptr ? func : kUnknownFunction;
  return no_func ? lib : func;
}

// System errors carry an errno value and library errors a reason code, each with its own lookup.
// Both leave their number in reason for the fallback, which writes for example "reason(123)" when
// no text is known.
void reason_text_of(uint32_t code, char *buf, size_t size) {
  unsigned long reason;
  bool found;
  if (ERR_SYSTEM_ERROR(code)) {
    reason = code & ERR_SYSTEM_MASK;
    found = krvn_strerror_r(static_cast<int>(reason), buf, size) != 0;
  } else {
    reason = ERR_GET_REASON(code);
    const char *text = ERR_reason_error_string(code);
    found = text != nullptr;
    // Goes through "%s" so that a percent sign in the text is not taken as a format.
    if (found) BIO_snprintf(buf, size, "%s", text);
  }
  if (!found) BIO_snprintf(buf, size, "reason(%lu)", reason);
}

// Replaces *tgt by fresh (or null) and frees the old value.
void replace_octets(ASN1_OCTET_STRING **tgt, ASN1_OCTET_STRING *fresh) {
  // The old value dies here, so callers must have finished copying from it before they call.
  ASN1_OCTET_STRING_free(*tgt);
  *tgt = fresh;
}

}  // namespace

extern "C" {

// There is nothing to set up, so this always reports success; closing detaches the channel of the
// CMP trace category.
int KRVN_CMP_log_open(void) { return 1; }

void KRVN_CMP_log_close(void) { KRVN_trace_set_channel(KRVN_TRACE_CATEGORY_CMP, nullptr); }

// The function, file and line are accepted but not printed. Level 4 with "late" gives "CMP
// warning: late" and a newline; a level outside the table still prints, under a substitute word.
int KRVN_CMP_print_to_bio(BIO *bio, const char *, const char *, int, int level, const char *msg) {
  const char *word = level >= 0 && level < kLevelCount ? kPrintedWords[level] : "(unknown level)";
  return BIO_printf(bio, "CMP %s: %s\n", word, msg) >= 0 ? 1 : 0;
}

void KRVN_CMP_print_errors_cb(KRVN_CMP_log_cb_t log_fn) {
  const char *file = nullptr;
  const char *func = nullptr;
  const char *data = nullptr;
  int line = 0;
  int flags = 0;
  uint32_t code;
  while ((code = ERR_get_error_all(&file, &line, &func, &data, &flags)) != 0) {
    // Without a callback the loop goes on reading, which empties the queue and drops the entries.
    if (log_fn == nullptr) continue;
    char reason[256];
    char msg[4096];
    reason_text_of(code, reason, sizeof reason);
    // The extra data is printable only when the flag marks it as a string. Reason and data are
    // joined by a colon, and text beyond the buffer is cut.
    if (data != nullptr && (flags & ERR_TXT_STRING) != 0)
      BIO_snprintf(msg, sizeof msg, "%s:%s", reason, data);
    else
      BIO_snprintf(msg, sizeof msg, "%s", reason);
    // A result of 0 or less stops the draining: the entry just reported is already off the queue,
    // the later ones stay on it.
    if (krvn_call(log_fn, component_of(code, func), file, line, KRVN_CMP_LOG_ERR,
                  static_cast<const char *>(msg)) <= 0)
      return;
  }
}

const char *krvn_cmp_log_parse_metadata(const char *buf, int *level, char **func, char **file, int *line) {
  *level = -1;
  *func = nullptr;
  *file = nullptr;
  *line = 0;
  const char *p_func = buf;
  const char *p_file = buf != nullptr ? std::strchr(buf, ':') : nullptr;
  if (p_file == nullptr) return buf;
  *level = parse_level(buf);
  const char *p_line = std::strchr(p_file + 1, ':');
  // A line that starts with a level word, such as "WARN: x", has no function or file before it.
  // The level is reported, but the returned text still includes the word.
  if (*level >= 0 || p_line == nullptr) return buf;

  const char *digits = p_line + 1;
  const char *after = digits;
  long number = 0;
  while (*after >= '0' && *after <= '9' && number <= INT32_MAX / 10) number = number * 10 + (*after++ - '0');
  // The line field needs at least one digit and a colon right after, so "f:a.c:12x:" is not taken
  // as metadata.
  if (after == digits || *after != ':') return buf;
  const char *p_level = after + 1;
  *level = parse_level(p_level);
  // The copies are made only after every field has been accepted, so a rejected line leaves
  // nothing to free.
  if (*level < 0) return buf;

  *func = KRVN_strndup(p_func, static_cast<size_t>(p_file - p_func));
  *file = KRVN_strndup(p_file + 1, static_cast<size_t>(p_line - p_file - 1));
  *line = static_cast<int>(number);
  const char *msg = std::strchr(p_level, ':');
  if (msg == nullptr) return nullptr;
  msg++;
  // Drops just one space after the colon; further indentation belongs to the message.
  return *msg == ' ' ? msg + 1 : msg;
}

int krvn_cmp_sk_ASN1_UTF8STRING_push_str(KORVANE_STACK_OF(ASN1_UTF8STRING) *sk, const char *text, int len) {
  if (sk == nullptr || text == nullptr) return 0;
  ASN1_UTF8STRING *str = ASN1_UTF8STRING_new();
  if (str == nullptr) return 0;
  // A length of -1 takes the text up to its terminating zero. Once pushed, the string belongs to
  // the stack; if either step fails it is still ours and is freed.
  if (ASN1_STRING_set(str, text, len) == 0 || sk_ASN1_UTF8STRING_push(sk, str) == 0) {
    ASN1_UTF8STRING_free(str);
    return 0;
  }
  return 1;
}

int krvn_cmp_asn1_octet_string_set1(ASN1_OCTET_STRING **tgt, const ASN1_OCTET_STRING *src) {
  KRVN_RAISE_RETURN_IF(tgt == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  // With the same object on both sides, replacing would free the source too. This also covers both
  // being null.
  if (*tgt == src) return 1;
  ASN1_OCTET_STRING *copy = nullptr;
  // The copy comes first, so a failed one leaves the target as it was. A null src is no failure:
  // it clears the target.
  if (src != nullptr && (copy = ASN1_OCTET_STRING_dup(src)) == nullptr) return 0;
  replace_octets(tgt, copy);
  return 1;
}

int krvn_cmp_asn1_octet_string_set1_bytes(ASN1_OCTET_STRING **tgt, const unsigned char *bytes, int len) {
  KRVN_RAISE_RETURN_IF(tgt == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  ASN1_OCTET_STRING *fresh = nullptr;
  if (bytes != nullptr) {
    if ((fresh = ASN1_OCTET_STRING_new()) == nullptr) return 0;
    if (ASN1_OCTET_STRING_set(fresh, bytes, len) == 0) {
      ASN1_OCTET_STRING_free(fresh);
      return 0;
    }
  }
  // Reached with null when bytes is null, which clears the target. Since the new string is already
  // filled, bytes may point into the old value.
  replace_octets(tgt, fresh);
  return 1;
}

int krvn_cmp_X509_STORE_add1_certs(X509_STORE *store, KORVANE_STACK_OF(X509) *certs, int only_self_signed) {
  KRVN_RAISE_RETURN_IF(store == nullptr, ERR_LIB_CMP, CMP_R_NULL_ARGUMENT, 0);
  for (int i = 0; i < sk_X509_num(certs); i++) {
    X509 *cert = sk_X509_value(certs, i);
    // Anything but a clear yes, an error result included, skips the certificate instead of failing
    // the call.
    if (only_self_signed != 0 && X509_self_signed(cert, 0) != 1) continue;
    // Stops at the first failure, but certificates added before it remain in the store. The store
    // takes its own reference, so the caller keeps its stack.
    if (X509_STORE_add_cert(store, cert) == 0) return 0;
  }
  return 1;
}

}  // extern "C"
