// Throughput of the two passes over a generated country file that sits in
// the page cache, in bytes per second of input: the second argument picks
// long exact-call lists (0) or real-shaped entries (1).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "country_file_generator.h"
#include "countryfile/format_check.h"
#include "countryfile/reader.h"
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

BENCHMARK(BM_CheckCountryFile)->ArgsProduct({{300'000, 16 << 20}, {0, 1}});
BENCHMARK(BM_ConvertEntries)->ArgsProduct({{300'000, 16 << 20}, {0, 1}});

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
