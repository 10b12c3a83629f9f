// Test support: a temporary folder with the country file read through the
// reader, for the tests of the reader and of the block sweeps.
#ifndef CTYCONV_TEST_COUNTRY_FILE_FIXTURE_H_
#define CTYCONV_TEST_COUNTRY_FILE_FIXTURE_H_

#include <string_view>

#include "countryfile/reader.h"
#include "test/temp_folder.h"

class CountryFileFixture : public TempFolderTest {
 protected:
  // The digest of one whole pass over `bytes` as CTY.DAT.
  static ReadDigest DigestOfFile(std::string_view bytes) {
    WriteFile("CTY.DAT", bytes);
    CountryFileName = "CTY.DAT";
    CountryFileReader input = OpenCountryFile();
    while (!input.AtEnd()) input.ReadCountryLine();
    const ReadDigest digest = CountryFileDigest();
    CloseCountryFile();
    return digest;
  }
};

#endif  // CTYCONV_TEST_COUNTRY_FILE_FIXTURE_H_
