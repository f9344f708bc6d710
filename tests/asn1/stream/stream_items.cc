/*
 * Provides small ASN.1 structures, callbacks whose results a test can choose, and streams that
 * move a few bytes at a time. The item macros tie the templates to the callbacks, which read and
 * write globals in this file: the log, the chosen results, the trailer and the placeholder switch.
 * A test therefore resets that state first and sets its own results afterwards, because the reset
 * wipes them. The hex helpers turn encodings and stream contents into uppercase text to compare
 * with literals, and the trickling streams keep their state in a record attached to the BIO.
 */
#include "stream_items.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>

#include "include/internal/bio.h"
#include "include/korvane/asn1.h"
#include "include/korvane/asn1t.h"
#include "include/korvane/bio.h"
#include "tests/support/kat_file.h"

const char kStreamPropq[] = "provider=stream-test";
// SEQUENCE of seven bytes: the OCTET STRING "hi" takes 2 + 2 and the INTEGER 5 takes 2 + 1.
const char kPairHex[] = "3007" "04026869" "020105";

namespace {

std::vector<int> g_log;
// Holds just the operations a test has set; one that is missing here succeeds with 1.
std::map<int, int> g_results;
std::string g_trailer = "done";
// Kept for comparison by address; the object is not owned here.
const void *g_dup_post_arg = nullptr;
bool g_placeholder = true;

// Logs before looking up the result, so an operation that is told to fail still appears in the
// log.
int result_of(int op) {
  g_log.push_back(op);
  const auto r = g_results.find(op);
  return r == g_results.end() ? 1 : r->second;
}

// Hands out the property query just when the step succeeds. The argument of DUP_POST is noted even
// when the configured result is a failure.
int logged_cb(int op, ASN1_VALUE **, const ASN1_ITEM *, void *exarg) {
  const int r = result_of(op);
  if (r > 0 && op == ASN1_OP_GET0_PROPQ) *static_cast<const char **>(exarg) = kStreamPropq;
  if (op == ASN1_OP_DUP_POST) g_dup_post_arg = exarg;
  return r;
}

// Operations other than the two streaming ones succeed without being logged, so a test can compare
// the log with exactly PRE and POST. A configured refusal returns before the envelope is touched.
int envelope_cb(int op, ASN1_VALUE **pval, const ASN1_ITEM *, void *exarg) {
  if (op != ASN1_OP_STREAM_PRE && op != ASN1_OP_STREAM_POST) return 1;
  const int r = result_of(op);
  if (r <= 0) return r;
  auto *env = reinterpret_cast<StreamEnvelope *>(*pval);
  auto *sarg = static_cast<ASN1_STREAM_ARG *>(exarg);
  if (op == ASN1_OP_STREAM_PRE) {
    if (env->content == nullptr) env->content = ASN1_OCTET_STRING_new();
    if (env->content == nullptr) return 0;
    // The flag marks content as a placeholder whose bytes come later through the stream. The other
    // branch stores real bytes, which gives the encoder no place to split.
    if (g_placeholder)
      env->content->flags |= ASN1_STRING_FLAG_NDEF;
    else if (ASN1_OCTET_STRING_set(env->content, reinterpret_cast<const unsigned char *>("xyz"), 3) == 0)
      return 0;
    // No further stream is put in between, so content goes straight to the caller's output.
    sarg->ndef_bio = sarg->out;
    // Passes the address of the data field and not its value, since the boundary is known only
    // after the envelope has been encoded.
    sarg->boundary = &env->content->data;
    return r;
  }
  // The trailer is filled in at STREAM_POST, when the prefix is already out, so it shows up in the
  // suffix.
  if (env->trailer == nullptr) env->trailer = ASN1_OCTET_STRING_new();
  if (env->trailer == nullptr) return 0;
  return ASN1_OCTET_STRING_set(env->trailer,
                               reinterpret_cast<const unsigned char *>(g_trailer.data()),
                               static_cast<int>(g_trailer.size())) != 0
             ? r
             : 0;
}

// Field a is mandatory and b optional: a null b is left out, whereas a null a makes the encoding
// fail. stream_LOGGED uses this template too and differs just in its callback.
const ASN1_TEMPLATE pair_tt[] = {
    KRVN_ASN1_TT(0, 0, StreamPair, a, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, StreamPair, b, ASN1_INTEGER),
};
const ASN1_TEMPLATE counted_tt[] = {
    KRVN_ASN1_TT(0, 0, StreamCounted, a, ASN1_OCTET_STRING),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, StreamCounted, b, ASN1_INTEGER),
};
// Tells the library where the count and the lock lie inside the struct. There is no callback,
// which makes this item the one with auxiliary data but no streaming.
const ASN1_AUX counted_aux = {nullptr,  ASN1_AFLG_REFCOUNT, offsetof(StreamCounted, references),
                              offsetof(StreamCounted, lock), nullptr, 0, nullptr};
const ASN1_AUX logged_aux = {nullptr, 0, 0, 0, logged_cb, 0, nullptr};
// The explicit tag 0 around content gives the A0 80 in the output, and the NDEF flag lets that
// part use an indefinite length.
const ASN1_TEMPLATE envelope_tt[] = {
    KRVN_ASN1_TT(0, 0, StreamEnvelope, type, ASN1_OBJECT),
    KRVN_ASN1_TT(ASN1_TFLG_EXPLICIT | ASN1_TFLG_OPTIONAL | ASN1_TFLG_NDEF, 0, StreamEnvelope,
                 content, ASN1_OCTET_STRING_NDEF),
    KRVN_ASN1_TT(ASN1_TFLG_OPTIONAL, 0, StreamEnvelope, trailer, ASN1_OCTET_STRING),
};
const ASN1_AUX envelope_aux = {nullptr, 0, 0, 0, envelope_cb, 0, nullptr};

}  // namespace

KRVN_ASN1_SEQUENCE_ITEM(stream_PAIR, StreamPair, pair_tt, nullptr)
KRVN_ASN1_SEQUENCE_ITEM(stream_COUNTED, StreamCounted, counted_tt, &counted_aux)
KRVN_ASN1_SEQUENCE_ITEM(stream_LOGGED, StreamPair, pair_tt, &logged_aux)
KRVN_ASN1_NDEF_SEQUENCE_ITEM(stream_ENVELOPE, StreamEnvelope, envelope_tt, &envelope_aux)

std::vector<int> &stream_callback_log() { return g_log; }
void stream_callback_result(int op, int result) { g_results[op] = result; }
const void *stream_dup_post_arg() { return g_dup_post_arg; }
// Back to the defaults: results of 1, an empty log, the trailer "done" and the placeholder on.
void stream_callback_reset() {
  g_dup_post_arg = nullptr;
  g_placeholder = true;
  g_log.clear();
  g_results.clear();
  g_trailer = "done";
}
void stream_envelope_trailer(const std::string &bytes) { g_trailer = bytes; }
void stream_envelope_placeholder(bool on) { g_placeholder = on; }

std::string to_hex(const unsigned char *p, size_t n) {
  std::string s = qtest::hex(p, n);
  // toupper is undefined for negative values, hence the cast to unsigned char first.
  for (char &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Drops spaces, so that literals may be grouped for reading.
std::vector<unsigned char> unhex(const std::string &h) {
  std::string digits;
  for (char ch : h)
    if (ch != ' ') digits += ch;
  return qtest::unhex(digits);
}

StreamPair *unencodable_pair() {
  auto *v = new_fields<StreamPair>(stream_PAIR_it(), "", -1);
  ASN1_OCTET_STRING_free(v->a);
  // Without this the later item_free would release the string a second time.
  v->a = nullptr;
  return v;
}

void item_free(void *v, const ASN1_ITEM *it) { ASN1_item_free(static_cast<ASN1_VALUE *>(v), it); }

// Starting from a null pointer makes the encoder allocate the buffer, which is freed here. A
// failed encoding gives an empty string.
std::string der_hex(const void *v, const ASN1_ITEM *it) {
  unsigned char *der = nullptr;
  const int n = ASN1_item_i2d(static_cast<const ASN1_VALUE *>(v), &der, it);
  std::string h = n > 0 ? to_hex(der, static_cast<size_t>(n)) : std::string();
  KRVN_free(der);
  return h;
}

// Has the exact signature that ASN1_dup and ASN1_i2d_bio call; calling a function through a
// pointer of another type is undefined.
int i2d_octet(const void *x, unsigned char **out) {
  return i2d_ASN1_OCTET_STRING(static_cast<const ASN1_OCTET_STRING *>(x), out);
}

void *d2i_octet(void **x, const unsigned char **in, long len) {
  return d2i_ASN1_OCTET_STRING(reinterpret_cast<ASN1_OCTET_STRING **>(x), in, len);
}

// Answers the measuring pass with one number, then writes its bytes whatever that number was and
// returns a third value. The bytes must fit the buffer the caller made from the measure, spare
// room included.
int i2d_unsteady(const void *x, unsigned char **out) {
  const auto *u = static_cast<const UnsteadyEncoding *>(x);
  if (out == nullptr) return u->measured;
  if (!u->bytes.empty()) std::memcpy(*out, u->bytes.data(), u->bytes.size());
  *out += u->bytes.size();
  return u->reported;
}

// Looks at the memory stream's buffer without consuming it, so the same bytes can still be read
// afterwards.
std::string mem_hex(BIO *mem) {
  char *data = nullptr;
  const long n = BIO_get_mem_data(mem, &data);
  return n <= 0 ? std::string() : to_hex(reinterpret_cast<unsigned char *>(data), static_cast<size_t>(n));
}

// ---- trickling streams ----

namespace {

// State of one stream: a source uses data, pos and eof_result, a sink uses target, refuse_after
// and taken, and both use step. A negative refuse_after means no limit.
struct Trickle {
  std::vector<unsigned char> data;
  size_t pos = 0;
  int step = 1;
  int eof_result = 0;
  BIO *target = nullptr;
  long refuse_after = -1;
  long taken = 0;
};

Trickle *trickle_of(BIO *b) { return static_cast<Trickle *>(BIO_get_data(b)); }

// Hands out the smallest of the request, the step and what is left: five bytes at step 3 come as
// 3, then 2, then eof_result on each further read.
int trickle_read(BIO *b, char *out, int outl) {
  Trickle *t = trickle_of(b);
  if (t->pos == t->data.size()) return t->eof_result;
  size_t n = static_cast<size_t>(outl < t->step ? outl : t->step);
  if (n > t->data.size() - t->pos) n = t->data.size() - t->pos;
  std::memcpy(out, t->data.data() + t->pos, n);
  t->pos += n;
  return static_cast<int>(n);
}

int trickle_write(BIO *b, const char *in, int inl) {
  Trickle *t = trickle_of(b);
  int n = inl < t->step ? inl : t->step;
  if (t->refuse_after >= 0) {
    if (t->taken >= t->refuse_after) return -1;
    // Shortens the write that would cross the limit, so exactly refuse_after bytes get through
    // before the first -1.
    if (n > t->refuse_after - t->taken) n = static_cast<int>(t->refuse_after - t->taken);
  }
  const int r = BIO_write(t->target, in, n);
  // Counts what the target accepted, not what was offered.
  if (r > 0) t->taken += r;
  return r;
}

// A sink confirms a flush without passing it on, as it holds nothing back. A source has no target
// and answers 0, like other commands.
long trickle_ctrl(BIO *b, int cmd, long, void *) {
  Trickle *t = trickle_of(b);
  if (cmd == BIO_CTRL_FLUSH) return t->target != nullptr ? 1 : 0;
  return 0;
}

// Releases the record alone; the target of a sink stays with whoever created it.
int trickle_destroy(BIO *b) {
  delete trickle_of(b);
  BIO_set_data(b, nullptr);
  return 1;
}

constexpr BIO_METHOD kTrickleMethod = {
    0x4ff, "trickle",    bwrite_conv,     trickle_write, bread_conv,
    trickle_read, nullptr, nullptr,      trickle_ctrl,  nullptr,
    trickle_destroy, nullptr, nullptr,   nullptr,
};

// Takes ownership of the record: it is deleted at once if no BIO can be made, and otherwise by
// trickle_destroy.
BIO *new_trickle(Trickle *t) {
  BIO *b = BIO_new(&kTrickleMethod);
  if (b == nullptr) {
    delete t;
    return nullptr;
  }
  BIO_set_data(b, t);
  BIO_set_init(b, 1);
  return b;
}

}  // namespace

// The bytes are copied into the record, so the caller's vector may change or go away.
BIO *trickle_source(const std::vector<unsigned char> &data, int step, int eof_result) {
  auto *t = new Trickle;
  t->data = data;
  t->step = step;
  t->eof_result = eof_result;
  return new_trickle(t);
}

// The target is borrowed and has to outlive the writes made through the sink.
BIO *trickle_sink(BIO *sink_target, int step, long refuse_after) {
  auto *t = new Trickle;
  t->target = sink_target;
  t->step = step;
  t->refuse_after = refuse_after;
  return new_trickle(t);
}
