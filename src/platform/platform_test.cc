/*
 * Checks name lookup and modification dates against real files through POSIX calls. Lookup works
 * on the current folder, so the fixture tests use bare file names there, while the far-future test
 * has a fixed path of its own. Stamps are set at midday and read back through an open handle.
 */
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "test/temp_folder.h"

namespace {

class FindFileTest : public TempFolderTest {};

TEST_F(FindFileTest, ExactNameThenAnyCase) {
  // Capitals sort before small letters in byte order, so Cty.Dat comes before cTY.dat and cty.dat.
  // That row needs a file system that tells cases apart.
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    const char* found;
  } rows[] = {
      {"exact name", {"CTY.DAT"}, {}, "CTY.DAT"},
      {"absent", {"OTHER.DAT"}, {}, ""},
      {"lower case", {"cty.dat"}, {}, "cty.dat"},
      {"exact wins over a case variant", {"cty.dat", "CTY.DAT"}, {}, "CTY.DAT"},
      {"first variant in byte order", {"cty.dat", "Cty.Dat", "cTY.dat"}, {}, "Cty.Dat"},
      {"a folder counts as absent", {}, {"CTY.DAT"}, ""},
      {"a folder of a variant is passed over", {"cty.dat"}, {"Cty.dat"}, "cty.dat"},
  };
  for (const auto& row : rows) {
    // A folder per row keeps one row's files out of the next; row names must therefore differ.
    std::filesystem::path here = std::filesystem::current_path() / row.name;
    std::filesystem::create_directory(here);
    std::filesystem::current_path(here);
    for (const auto& file : row.files) WriteFile(file, "x");
    for (const auto& folder : row.folders) std::filesystem::create_directory(folder);
    EXPECT_EQ(FindFile("CTY.DAT"), row.found) << row.name;
    // The next row builds its path from the current folder, so step back out first.
    std::filesystem::current_path(here.parent_path());
  }
}

class FileDateTest : public TempFolderTest {};

TEST_F(FileDateTest, LocalDateOfLastModification) {
  WriteFile("CTY.DAT", "");
  std::tm noon{};
  noon.tm_year = 1996 - 1900;
  noon.tm_mon = 2;
  noon.tm_mday = 7;
  noon.tm_hour = 12;
  // A negative value lets mktime work out whether daylight saving applies on that day.
  noon.tm_isdst = -1;
  const utimbuf times{std::mktime(&noon), std::mktime(&noon)};
  ASSERT_EQ(utime("CTY.DAT", &times), 0);
  const FileHandle file = OpenForReading("CTY.DAT", "open CTY.DAT");
  const CalendarDate date = FileDate(file);
  CloseFile(file, "close CTY.DAT");
  EXPECT_EQ(date.Year, 1996);
  EXPECT_EQ(date.Month, 3);
  EXPECT_EQ(date.Day, 7);
}

// The input's date comes from what its open found; once it is closed,
// another file that gets its descriptor has its own date.
TEST_F(FileDateTest, OwnDateAfterTheInputIsClosed) {
  const auto dated = [](const char* name, int year) {
    WriteFile(name, "");
    std::tm noon{};
    noon.tm_year = year - 1900;
    noon.tm_mon = 5;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const utimbuf times{std::mktime(&noon), std::mktime(&noon)};
    ASSERT_EQ(utime(name, &times), 0);
  };
  dated("CTY.DAT", 1999);
  dated("OTHER.DAT", 2005);
  const FileHandle input = OpenForReading("CTY.DAT", "open CTY.DAT");
  EXPECT_EQ(FileDate(input).Year, 1999);
  CloseFile(input, "close CTY.DAT");
  // open gives the lowest free descriptor, so the number just closed comes back; a date remembered
  // for that number would wrongly give 1999 below.
  const int other = open("OTHER.DAT", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(other, input) << "the descriptor is not taken again";
  EXPECT_EQ(FileDate(other).Year, 2005);
  close(other);
}

// Years past what tm_year + 1900 holds in an int print as they are. Only
// some file systems store such times; tmpfs does.
TEST(FileDate, YearsBeyond32Bits) {
  const char* path = "/dev/shm/ctyconv-far-future-date";
  // The largest int, one more, and the largest int plus 1900, which is the last year tm_year can
  // hold.
  const std::int64_t years[] = {2147483647, 2147483648, 2147485547};
  for (const std::int64_t year : years) {
    std::tm mid_june{};
    mid_june.tm_year = static_cast<int>(year - 1900);
    mid_june.tm_mon = 5;
    mid_june.tm_mday = 15;
    mid_june.tm_hour = 12;
    // timegm reads the fields as UTC while FileDate gives local time; in mid-June no zone offset
    // can change the month or year.
    const timespec when{timegm(&mid_june), 0};
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || futimens(fd, std::array{when, when}.data()) != 0) {
      if (fd >= 0) close(fd);
      // The skip leaves the test at once, so the file has to go first.
      unlink(path);
      GTEST_SKIP() << path << " cannot hold such a date";
    }
    const CalendarDate date = FileDate(fd);
    close(fd);
    unlink(path);
    EXPECT_EQ(date.Year, year);
    EXPECT_EQ(date.Month, 6);
  }
}

// No open file has descriptor -1, so the status call fails and the fallback date comes back.
TEST(FileDate, UnknownOnABadHandle) {
  const CalendarDate date = FileDate(-1);
  EXPECT_EQ(date.Year, 1980);
  EXPECT_EQ(date.Month, 0);
  EXPECT_EQ(date.Day, 0);
}

}  // namespace
