// A host folder of the test's own: made fresh under the temporary folder
// with a name no other run can have, and removed with everything in it when
// the test ends, so runs side by side or one after a crashed one never meet.
#ifndef QUORIX_TESTS_SUPPORT_TEMP_FOLDER_H
#define QUORIX_TESTS_SUPPORT_TEMP_FOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qtest {

class TempFolder {
 public:
  explicit TempFolder(const std::string &prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    } else {
      ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;

  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace qtest

#endif
