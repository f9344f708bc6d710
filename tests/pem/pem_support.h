// What the PEM tests share: the vector files, a memory stream's text, and a
// password callback that answers what it is told to.
#ifndef QUORIX_TESTS_PEM_PEM_SUPPORT_H
#define QUORIX_TESTS_PEM_PEM_SUPPORT_H

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "include/korvane/bio.h"
#include "tests/support/kat_file.h"

namespace qtest::pem {

using Bytes = std::vector<unsigned char>;

inline std::string vector_file(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/pem/" + name, std::ios::binary);
  if (!in) throw qtest::KatError("cannot open " + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<qtest::KatCase> vector_cases(const std::string &name) {
  return qtest::read_kat(std::string(QUORIX_VECTORS_DIR) + "/pem/" + name);
}

// A vector file's text with its "\n" escapes turned into line ends.
inline std::string unescape(const std::string &s) { return qtest::unescape_newlines(s); }

// What a memory stream holds.
inline std::string bio_text(BIO *bp) {
  char *p = nullptr;
  const long n = BIO_get_mem_data(bp, &p);
  return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

struct BioFree {
  void operator()(BIO *b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// A stream holding its own copy of the text.
inline Bio mem_of(const std::string &text) {
  Bio b(BIO_new(BIO_s_mem()));
  BIO_write(b.get(), text.data(), static_cast<int>(text.size()));
  BIO_set_mem_eof_return(b.get(), 0);
  return b;
}

// What a writer puts into a fresh memory stream; empty when it fails.
template <class Write>
std::string written(Write write) {
  Bio out(BIO_new(BIO_s_mem()));
  if (write(out.get()) != 1) return {};
  return bio_text(out.get());
}

// A file of the PEM key vectors.
inline std::string key_file(const std::string &name) {
  std::ifstream in(std::string(QUORIX_VECTORS_DIR) + "/pem_keys/" + name, std::ios::binary);
  if (!in) throw qtest::KatError("cannot open " + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A password callback's answer: the result it returns and the passphrase
// it places (cut to the buffer), with what it was asked.
struct Answer {
  int result;
  std::string pass;
  int calls = 0;
  int rwflag = -1;
  int size = 0;
};

inline int answer_cb(char *buf, int size, int rwflag, void *u) {
  auto *a = static_cast<Answer *>(u);
  ++a->calls;
  a->rwflag = rwflag;
  a->size = size;
  memcpy(buf, a->pass.data(), a->pass.size() < static_cast<size_t>(size) ? a->pass.size() : size);
  return a->result;
}

}  // namespace qtest::pem

#endif
