// Times whole runs of a command, for bench/run.sh:
//   time_runs RUNS FOLDER [-r FILE]... -- COMMAND... [';' COMMAND...]...
// Before each run it deletes the -r files (named from FOLDER) and syncs
// FOLDER's file system, untimed, so that every run starts from the same
// state. A run is the commands one after the other in FOLDER; an argument
// "<FILE", ">FILE" or "2>FILE" redirects that command's input, output
// or error output (output goes to /dev/null otherwise, error output to
// time_runs' own). Prints one line per run:
//   wall microseconds, CPU microseconds (user and system, of every
//   thread), peak resident KiB of the largest command.
// The CPU time is the kernel's count for the waited-for child (wait4), so
// it needs no performance counters; the wall time starts before the
// first fork and ends after the last wait.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Command {
  std::vector<char*> argv;
  const char* input = "/dev/null";
  const char* output = "/dev/null";
  const char* errors = nullptr;  // time_runs' own
};

std::int64_t Microseconds(const timeval& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000 + t.tv_usec;
}

std::int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

[[noreturn]] void Fail(const char* what, const char* name) {
  std::fprintf(stderr, "time_runs: %s %s: %s\n", what, name, std::strerror(errno));
  std::exit(2);
}

// Returns the child's resource use; exits when the command fails.
rusage Run(const Command& command) {
  const pid_t child = fork();
  if (child < 0) Fail("fork for", command.argv[0]);
  if (child == 0) {
    const int in = open(command.input, O_RDONLY);
    const int out = open(command.output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    close(in);
    close(out);
    if (command.errors != nullptr) {
      const int errors = open(command.errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (errors < 0 || dup2(errors, 2) < 0) _exit(126);
      close(errors);
    }
    execvp(command.argv[0], command.argv.data());
    _exit(127);
  }
  int status = 0;
  rusage use{};
  while (wait4(child, &status, 0, &use) < 0) {
    if (errno != EINTR) Fail("waiting for", command.argv[0]);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "time_runs: %s failed (status %d)\n", command.argv[0], status);
    std::exit(2);
  }
  return use;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: time_runs RUNS FOLDER [-r FILE]... -- COMMAND... [';' COMMAND...]...\n",
               stderr);
    return 2;
  }
  const long runs = std::strtol(argv[1], nullptr, 10);
  const char* folder = argv[2];
  std::vector<std::string> fresh;
  int i = 3;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
      fresh.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "time_runs: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  std::vector<Command> commands(1);
  for (++i; i < argc; ++i) {
    char* argument = argv[i];
    if (std::strcmp(argument, ";") == 0) {
      commands.emplace_back();
    } else if (std::strncmp(argument, "2>", 2) == 0) {
      commands.back().errors = argument + 2;
    } else if (argument[0] == '<') {
      commands.back().input = argument + 1;
    } else if (argument[0] == '>') {
      commands.back().output = argument + 1;
    } else {
      commands.back().argv.push_back(argument);
    }
  }
  for (Command& command : commands) {
    if (command.argv.empty()) {
      std::fputs("time_runs: empty command\n", stderr);
      return 2;
    }
    command.argv.push_back(nullptr);
  }
  if (chdir(folder) != 0) Fail("entering", folder);
  const int folder_fd = open(".", O_RDONLY | O_DIRECTORY);
  if (folder_fd < 0) Fail("opening", folder);

  for (long run = 0; run < runs; ++run) {
    for (const std::string& name : fresh) {
      if (unlink(name.c_str()) != 0 && errno != ENOENT) Fail("deleting", name.c_str());
    }
    if (syncfs(folder_fd) != 0) Fail("syncing", folder);
    std::int64_t cpu = 0;
    long peak = 0;
    const std::int64_t start = MonotonicMicroseconds();
    for (const Command& command : commands) {
      const rusage use = Run(command);
      cpu += Microseconds(use.ru_utime) + Microseconds(use.ru_stime);
      if (use.ru_maxrss > peak) peak = use.ru_maxrss;
    }
    const std::int64_t wall = MonotonicMicroseconds() - start;
    std::printf("%lld %lld %ld\n", static_cast<long long>(wall), static_cast<long long>(cpu), peak);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
