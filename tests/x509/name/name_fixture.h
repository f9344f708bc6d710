// Owners for names and entries, and names built entry by entry from
// (field, text, RDN-joining) rows.
#ifndef QUORIX_TESTS_X509_NAME_NAME_FIXTURE_H
#define QUORIX_TESTS_X509_NAME_NAME_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "include/internal/x509_name.h"
#include "include/korvane/asn1.h"
#include "include/korvane/crypto.h"
#include "include/korvane/x509.h"
#include "tests/support/kat_file.h"

namespace qtest {

// Helpers shared by the name tests: owning pointers, two ways to get a name, and readers that turn
// one into comparable strings. The readers return "<fail>" on failure, which no hex string can
// equal. Reading DER or the canonical form may update the encodings kept in the name.
struct NameFree {
  void operator()(X509_NAME *n) const { X509_NAME_free(n); }
};
struct EntryFree {
  void operator()(X509_NAME_ENTRY *e) const { X509_NAME_ENTRY_free(e); }
};
using NamePtr = std::unique_ptr<X509_NAME, NameFree>;
using EntryPtr = std::unique_ptr<X509_NAME_ENTRY, EntryFree>;

struct Row {
  const char *field;
  const char *text;
  // Joins the RDN of the entry before (a multi-valued RDN).
  bool join = false;
  int type = V_ASN1_UTF8STRING;
};

// Appends each row, with set -1 to join the previous RDN or 0 to start one. A rejected row is
// reported, but the name is still returned without it.
inline NamePtr build_name(std::initializer_list<Row> rows) {
  NamePtr n(X509_NAME_new());
  for (const Row &r : rows)
    EXPECT_EQ(X509_NAME_add_entry_by_txt(n.get(), r.field, r.type,
                                         reinterpret_cast<const unsigned char *>(r.text), -1, -1,
                                         r.join ? -1 : 0),
              1)
        << r.field;
  return n;
}

// Returns null if decoding fails, so callers must check. On success the input has to be used up
// completely.
inline NamePtr decode_name(const std::vector<unsigned char> &der) {
  const unsigned char *p = der.data();
  NamePtr n(d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size())));
  if (n != nullptr) {
    EXPECT_EQ(p, der.data() + der.size());
  }
  return n;
}

inline std::string der_of(const X509_NAME *n) {
  unsigned char *out = nullptr;
  const int len = i2d_X509_NAME(n, &out);
  if (len <= 0) return "<fail>";
  std::string h = hex(out, static_cast<size_t>(len));
  KRVN_free(out);
  return h;
}

// Brings the encodings up to date first, as every comparison does.
inline std::string canon_of(const X509_NAME *n) {
  // Called only to refresh canon_enc, so no output buffer is requested.
  if (i2d_X509_NAME(n, nullptr) <= 0) return "<fail>";
  return hex(n->canon_enc, static_cast<size_t>(n->canon_enclen));
}

inline std::string oneline(const X509_NAME *n) {
  char *t = X509_NAME_oneline(n, nullptr, 0);
  if (t == nullptr) return "<fail>";
  std::string s(t);
  KRVN_free(t);
  return s;
}

}  // namespace qtest

#endif
