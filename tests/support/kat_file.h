// Known-answer files: blocks of "Name = value" lines separated by blank
// lines, "#" comments. Each block becomes one case.
//
// A known-answer test must not pass by reading nothing: a file that cannot
// be opened or holds no case, and a case read for a key it lacks, throw
// KatError, which fails the test that asked (with the file, the case's line
// and the key in the message). Keys that a case may leave out are read
// through has() or get().
#ifndef QUORIX_TESTS_SUPPORT_KAT_FILE_H
#define QUORIX_TESTS_SUPPORT_KAT_FILE_H

#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qtest {

struct KatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class KatCase {
 public:
  KatCase() = default;
  KatCase(std::string where, std::map<std::string, std::string> fields)
      : where_(std::move(where)), fields_(std::move(fields)) {}

  // The value of a key the case must have.
  const std::string &at(const std::string &key) const {
    auto it = fields_.find(key);
    if (it == fields_.end()) throw KatError(where_ + ": case has no \"" + key + "\"");
    return it->second;
  }
  const std::string &operator[](const std::string &key) const { return at(key); }

  // Keys a case may leave out.
  bool has(const std::string &key) const { return fields_.count(key) != 0; }
  std::optional<std::string> get(const std::string &key) const {
    auto it = fields_.find(key);
    if (it == fields_.end()) return std::nullopt;
    return it->second;
  }

  // "file:line" of the case's first line, for messages.
  const std::string &where() const { return where_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::string where_;
  std::map<std::string, std::string> fields_;
};

inline std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

inline std::vector<KatCase> read_kat(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw KatError("cannot open known-answer file " + path);
  std::vector<KatCase> cases;
  std::map<std::string, std::string> cur;
  std::string line, where;
  size_t line_no = 0;
  auto flush = [&] {
    if (!cur.empty()) cases.emplace_back(where, std::move(cur));
    cur.clear();
  };
  while (std::getline(in, line)) {
    ++line_no;
    line = trim(line);
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (cur.empty()) where = path + ":" + std::to_string(line_no);
    cur[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  flush();
  if (cases.empty()) throw KatError("known-answer file " + path + " holds no case");
  return cases;
}

// Hex as written in the files; a stray or odd digit is a fault of the file,
// not a shorter value.
inline std::vector<unsigned char> unhex(const std::string &h) {
  auto digit = [&h](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw KatError("not hex: \"" + h + "\"");
  };
  if (h.size() % 2 != 0) throw KatError("odd number of hex digits: \"" + h + "\"");
  std::vector<unsigned char> out;
  for (size_t i = 0; i < h.size(); i += 2)
    out.push_back(static_cast<unsigned char>(digit(h[i]) << 4 | digit(h[i + 1])));
  return out;
}

// A value's text with its "\\n" escapes turned into line ends.
inline std::string unescape_newlines(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline std::string hex(const unsigned char *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

}  // namespace qtest

#endif
