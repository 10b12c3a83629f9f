#include "target/target_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "test/temp_folder.h"

namespace {

class TargetFileTest : public TempFolderTest {
 protected:
  // VEXA.NEW may never be the file last opened for reading, and an
  // earlier test's input, deleted since, may have left VEXA.NEW its inode
  // number: the last input is made one that stays.
  void SetUp() override {
    TempFolderTest::SetUp();
    WriteFile("CTY.DAT", "");
    CloseFile(OpenForReading("CTY.DAT", "open CTY.DAT"), "close CTY.DAT");
  }
};

// What is put lands in order through both buffers in turn, whatever the
// pieces and wherever a flush comes.
TEST_F(TargetFileTest, EveryByteInOrder) {
  const std::size_t buffer = kTargetBufferSize;
  const struct {
    const char* name;
    std::size_t size;
    std::size_t flush_at;  // a Flush once this much is put, if below size
  } rows[] = {
      {"less than a buffer", 1000, SIZE_MAX},
      {"one whole buffer", buffer, SIZE_MAX},
      {"two buffers and a byte", 2 * buffer + 1, SIZE_MAX},
      {"five and a half buffers", 5 * buffer + buffer / 2, SIZE_MAX},
      {"a flush in the third buffer", 4 * buffer, 2 * buffer + 5},
      {"a flush at the start", 3 * buffer, 0},
  };
  for (const auto& row : rows) {
    std::string expected;
    for (int i = 0; expected.size() < row.size; ++i) expected += std::to_string(i) + ",";
    expected.resize(row.size);
    CreateTargetFile();
    TargetWriter writer = StartTargetLines();
    // Pieces of every size up to the largest one allowed.
    std::size_t put = 0;
    for (std::size_t piece = 1; put < row.size; piece = piece % kMaxPiece + 1) {
      if (put <= row.flush_at && put + piece > row.flush_at) {
        EndTargetLines(writer);
        FlushTargetFile();
        writer = StartTargetLines();
      }
      const std::size_t size = std::min(piece, row.size - put);
      char* out = writer.Reserve(size);
      std::memcpy(out, expected.data() + put, size);
      writer.Commit(out + size);
      put += size;
    }
    EndTargetLines(writer);
    CloseTargetFile();
    const std::string target = ReadFile("VEXA.NEW");
    EXPECT_TRUE(target == expected) << row.name << ": " << target.size() << " bytes";
  }
}

}  // namespace
