// The message tests' fixtures (tests/vectors/cmp/pki/, made by certtool):
// a CA, an RA it certifies and two end entities, with their keys; owners
// for contexts and messages; the log lines a context hands out; and the
// text of a name or an octet string for comparing rows.
#ifndef QUORIX_TESTS_CMP_MSG_FIXTURE_H
#define QUORIX_TESTS_CMP_MSG_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "include/internal/cmp.h"
#include "include/korvane/cmp.h"
#include "include/korvane/x509.h"
#include "tests/crmf/crmf_fixture.h"
#include "tests/support/kat_file.h"

namespace qtest::cmp {

using crmf::Bytes;
using crmf::Cert;
using crmf::Key;
using crmf::Own;
using Ctx = Own<KRVN_CMP_CTX, KRVN_CMP_CTX_free>;
using Msg = Own<KRVN_CMP_MSG, KRVN_CMP_MSG_free>;
using Hdr = Own<KRVN_CMP_PKIHEADER, KRVN_CMP_PKIHEADER_free>;
using Name = Own<X509_NAME, X509_NAME_free>;

inline std::string pki_path(const std::string &name) {
  return std::string(QUORIX_VECTORS_DIR) + "/cmp/pki/" + name;
}
inline Cert pki_cert(const std::string &name) {
  const Bytes der = crmf::fixture("../cmp/pki/" + name + "_cert.der");
  return Cert(crmf::decoded(d2i_X509, der));
}
inline Key pki_key(const std::string &name) {
  return Key(crmf::decoded(d2i_AutoPrivateKey, crmf::fixture("../cmp/pki/" + name + "_key.der")));
}

inline Ctx new_ctx() { return Ctx(KRVN_CMP_CTX_new(nullptr, nullptr)); }

// "<NULL-DN>" for an empty directory name, else its one-line form.
inline std::string name_text(const X509_NAME *n) {
  if (n == nullptr) return "<null>";
  if (X509_NAME_count_entries(n) == 0) return "<NULL-DN>";
  char buf[256] = {};
  X509_NAME_oneline(n, buf, sizeof buf);
  return buf;
}
inline std::string general_name_text(const GENERAL_NAME *g) {
  if (g == nullptr) return "<null>";
  if (g->type != GEN_DIRNAME) return "<type " + std::to_string(g->type) + ">";
  return name_text(g->d.directoryName);
}
inline std::string octets_text(const ASN1_OCTET_STRING *s) {
  return s == nullptr ? "<null>" : hex(s->data, static_cast<size_t>(s->length));
}
inline Name name_of(const char *cn) {
  Name n(X509_NAME_new());
  X509_NAME_add_entry_by_txt(n.get(), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
  return n;
}

struct LogLine {
  std::string func;
  int level;
  std::string msg;
};
// The lines of every context a test gives log_into, in order.
inline std::vector<LogLine> &log_lines() {
  static std::vector<LogLine> lines;
  return lines;
}
inline int log_into(const char *func, const char *, int, int level, const char *msg) {
  log_lines().push_back({func != nullptr ? func : "", level, msg});
  return 1;
}
// Every level logged, the debug lines included.
inline void capture_log(KRVN_CMP_CTX *ctx) {
  log_lines().clear();
  KRVN_CMP_CTX_set_log_cb(ctx, log_into);
  KRVN_CMP_CTX_set_option(ctx, KRVN_CMP_OPT_LOG_VERBOSITY, KRVN_CMP_LOG_DEBUG);
}

// The library, reason and text of the oldest error, the queue emptied.
struct Err {
  int lib, reason;
  std::string data;
  bool operator==(const Err &o) const { return lib == o.lib && reason == o.reason && data == o.data; }
};
inline std::vector<Err> take_errors() {
  std::vector<Err> out;
  const char *data = nullptr;
  int flags = 0;
  unsigned long code;
  while ((code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) != 0)
    out.push_back({ERR_GET_LIB(code), ERR_GET_REASON(code), (flags & ERR_TXT_STRING) != 0 ? data : ""});
  return out;
}
inline std::string errors_text(const std::vector<Err> &errs) {
  std::string out;
  for (const auto &e : errs) out += std::to_string(e.lib) + "/" + std::to_string(e.reason) + " " + e.data + ";";
  return out;
}
// The reasons of the queue's entries, oldest first; the queue emptied.
inline std::string reasons() {
  std::string out;
  for (const auto &e : take_errors()) out += (out.empty() ? "" : " ") + std::to_string(e.reason);
  return out;
}

inline void write_file(const std::string &path, const Bytes &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Runs a Python script of tests/vectors/cmp/ with args; its exit status
// the first line it prints and all it printed.
struct PyResult {
  int status;
  std::string line, all;
};
inline PyResult run_python(const char *python, const std::string &script, const std::string &args,
                           const std::string &out_path) {
  const std::string cmd = std::string(python) + " " + QUORIX_VECTORS_DIR + "/cmp/" + script + " " + args + " > " +
                          out_path + " 2>&1";
  const int status = std::system(cmd.c_str());
  std::string text;
  if (FILE *o = std::fopen(out_path.c_str(), "r")) {
    char buf[1024];
    while (std::fgets(buf, sizeof buf, o) != nullptr) text += buf;
    std::fclose(o);
  }
  return {status, text.substr(0, text.find('\n')), text};
}

}  // namespace qtest::cmp

#endif
