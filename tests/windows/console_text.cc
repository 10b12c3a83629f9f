// Test helper for Wine: writes the text of the console window of a
// running program, row by row without trailing blanks, to a file, so that
// a script can see what a double-clicked ctyconv.exe shows in its window.
//
//   console_text.exe PROGRAM.exe OUT.txt
// Status 1 when no such program runs or its console cannot be read.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

DWORD ProcessNamed(const char* name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (_stricmp(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const DWORD process = ProcessNamed(argv[1]);
  FreeConsole();
  if (process == 0 || !AttachConsole(process)) return 1;
  const HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info)) return 1;
  std::string text;
  std::string row(static_cast<std::size_t>(info.dwSize.X), ' ');
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterA(screen, row.data(), static_cast<DWORD>(row.size()),
                                     COORD{0, y}, &read)) {
      return 1;
    }
    text.append(row, 0, row.find_last_not_of(' ') + 1);
    text += '\n';
  }
  // Only up to the last row with text.
  text.erase(text.find_last_not_of('\n') + 1);
  text += '\n';
  FreeConsole();
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  std::fwrite(text.data(), 1, text.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
