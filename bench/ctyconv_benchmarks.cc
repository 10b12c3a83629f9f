// Throughput of the two passes over a generated country file that sits in
// the page cache, in bytes per second of input: the second argument picks
// long exact-call lists (0) or real-shaped entries (1). The kernels of
// each level this processor runs are measured alone, on the same text in
// memory, so that a level's gain over the portable one shows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "country_file_generator.h"
#include "countryfile/format_check.h"
#include "countryfile/reader.h"
#include "kernels/kernels.h"
#include "test/conversion_pass.h"

namespace {

// Gives the size of the CTY.DAT it writes into the current folder.
std::int64_t WriteCountryFile(std::int64_t bytes, std::int64_t real_shaped) {
  std::string text;
  AppendCountryFile(text, static_cast<std::uint64_t>(bytes), 1,
                    real_shaped != 0 ? EntryShape::kRealShaped : EntryShape::kLongLists);
  std::ofstream("CTY.DAT", std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  CountryFileName = "CTY.DAT";
  return static_cast<std::int64_t>(text.size());
}

void BM_CheckCountryFile(benchmark::State& state) {
  const std::int64_t size = WriteCountryFile(state.range(0), state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckCountryFile());
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_ConvertEntries(benchmark::State& state) {
  const std::int64_t size = WriteCountryFile(state.range(0), state.range(1));
  for (auto _ : state) ConvertCountryFileAlone();
  state.SetBytesProcessed(state.iterations() * size);
}

// The generated text's lines, each followed by the slack the reader
// gives a line.
std::vector<std::string> PrefixLines(std::int64_t real_shaped) {
  std::string text;
  AppendCountryFile(text, 300'000, 1,
                    real_shaped != 0 ? EntryShape::kRealShaped : EntryShape::kLongLists);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\r', at);
    if (text[at] == ' ') lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void BM_SweepBlock(benchmark::State& state, const KernelLevel* level) {
  std::string text;
  AppendCountryFile(text, kReadBlockSize, 1, EntryShape::kRealShaped);
  text.resize(kReadBlockSize + 64);
  std::vector<std::uint64_t> line_ends(kReadBlockSize / 64 + 1);
  DigestWord lanes[kDigestLanes] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        level->SweepBlock(text.data(), kReadBlockSize, line_ends.data(), lanes));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kReadBlockSize));
}

void BM_ConvertPrefixChars(benchmark::State& state, const KernelLevel* level) {
  const std::vector<std::string> lines = PrefixLines(state.range(0));
  std::int64_t bytes = 0;
  for (const std::string& line : lines) bytes += static_cast<std::int64_t>(line.size());
  std::vector<std::string> padded;
  for (const std::string& line : lines) padded.push_back(line + std::string(kLineSlack, ' '));
  char out[1024];
  for (auto _ : state) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      benchmark::DoNotOptimize(
          level->ConvertPrefixChars({padded[i].data(), lines[i].size()}, count, out));
    }
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BM_CheckCountryFile)->ArgsProduct({{300'000, 16 << 20}, {0, 1}});
BENCHMARK(BM_ConvertEntries)->ArgsProduct({{300'000, 16 << 20}, {0, 1}});

// One benchmark per level, registered at start once the processor is known.
const bool kLevelsRegistered = [] {
  for (const KernelLevel* level : UsableKernelLevels()) {
    benchmark::RegisterBenchmark((std::string("BM_SweepBlock/") + level->Name).c_str(),
                                 BM_SweepBlock, level);
    benchmark::RegisterBenchmark((std::string("BM_ConvertPrefixChars/") + level->Name).c_str(),
                                 BM_ConvertPrefixChars, level)
        ->Arg(0)
        ->Arg(1);
  }
  return true;
}();

}  // namespace

// The passes work on fixed names in the current folder, so the run moves
// into a scratch folder of its own and removes it afterwards.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "ctyconv-bench-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return 0;
}
