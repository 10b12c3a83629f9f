/*
 * Gives each test a current folder of its own, so that files named without a path land there and
 * vanish with it.
 */
#include "test/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

void TempFolderTest::SetUp() {
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "ctyconv-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern holds the real folder name afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  std::filesystem::current_path(folder_);
}

void TempFolderTest::TearDown() {
  // Moves out first, so that the process does not stand in the folder being removed.
  std::filesystem::current_path(previous_);
  std::filesystem::remove_all(folder_);
}

void TempFolderTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << name;
}

std::string TempFolderTest::ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
