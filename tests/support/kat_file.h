// Known-answer files: blocks of "Name = value" lines separated by blank
// lines, "#" comments. Each block becomes one case.
#ifndef QUORIX_TESTS_SUPPORT_KAT_FILE_H
#define QUORIX_TESTS_SUPPORT_KAT_FILE_H

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace qtest {

using KatCase = std::map<std::string, std::string>;

inline std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

inline std::vector<KatCase> read_kat(const std::string &path) {
  std::vector<KatCase> cases;
  std::ifstream in(path);
  KatCase cur;
  std::string line;
  auto flush = [&] {
    if (!cur.empty()) cases.push_back(cur);
    cur.clear();
  };
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty()) {
      flush();
      continue;
    }
    if (line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    cur[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
  }
  flush();
  return cases;
}

inline std::vector<unsigned char> unhex(const std::string &h) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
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
