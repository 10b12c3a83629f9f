// Test support: the conversion pass alone, CTY.DAT to VEXA.NEW from an
// empty entry, as a run makes it once the check has passed, for tests and
// benchmarks on any platform layer.
#ifndef CTYCONV_TEST_CONVERSION_PASS_H_
#define CTYCONV_TEST_CONVERSION_PASS_H_

#include "countryfile/reader.h"
#include "target/conversion.h"
#include "target/target_file.h"

inline void ConvertCountryFileAlone(bool fold = false) {
  PrefixCount = 0;
  CountryFileReader input = OpenCountryFile();
  CreateTargetFile();
  ConvertEntries(input, fold);
  CloseTargetFile();
  CloseCountryFile();
}

#endif  // CTYCONV_TEST_CONVERSION_PASS_H_
