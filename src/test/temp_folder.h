// Test support: runs a test inside a fresh temporary folder, since the
// program works on fixed names in the current folder.
#ifndef CTYCONV_TEST_TEMP_FOLDER_H_
#define CTYCONV_TEST_TEMP_FOLDER_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void WriteFile(const std::string& name, std::string_view bytes);
  static std::string ReadFile(const std::string& name);

 private:
  std::string previous_;
  std::string folder_;
};

#endif  // CTYCONV_TEST_TEMP_FOLDER_H_
