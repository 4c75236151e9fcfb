// Finding the host's programs that tests drive (Xvfb, xdotool, encoders) on PATH, and running
// them with their arguments as they are, without a shell: paths with blanks, quotes or any other
// characters reach the program whole.
#ifndef RK_TESTS_SUPPORT_HOSTPROGRAMS_H
#define RK_TESTS_SUPPORT_HOSTPROGRAMS_H

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

// The full path of an executable named name on PATH, "" when there is none.
// Windows test programs cannot start the host's programs: none is found there.
inline std::string findProgram(const char* name) {
#ifdef _WIN32
  (void)name;
  return std::string();
#endif
  const char* path = getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string candidate = p.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

inline bool haveProgram(const char* name) { return !findProgram(name).empty(); }

// True when every one of the programs is on PATH.
inline bool haveProgram(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (!haveProgram(name)) return false;
  return true;
}

// The argument vector of args for exec and posix_spawn: pointers into args, null-terminated.
inline std::vector<char*> argvOf(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A text as one word of a shell script, whatever characters it holds ('it'\''s').
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The blank-separated words of a tool's options ("-n 3 -r 20,10"), one argument each.
inline std::vector<std::string> optionWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Where a program started by runProgram reads and writes; the test's own for what is empty.
struct ProgramRun {
  std::string folder;  // its current folder
  std::string output;  // the file its standard output goes to ("/dev/null" discards it)
  std::string errors;  // the file its error output goes to
};
inline const ProgramRun kQuietRun{"", "/dev/null", "/dev/null"};

// Runs argv (argv[0] looked for on PATH unless it holds a slash) and waits for it: its exit code,
// -1 when it could not be started or ended by a signal. Windows test programs start none.
inline int runProgram(const std::vector<std::string>& args, const ProgramRun& how = {}) {
#ifdef _WIN32
  (void)args, (void)how;
  return -1;
#else
  if (args.empty()) return -1;
  std::vector<char*> argv = argvOf(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!how.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, how.folder.c_str());
  if (!how.output.empty())
    posix_spawn_file_actions_addopen(&actions, 1, how.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!how.errors.empty())
    posix_spawn_file_actions_addopen(&actions, 2, how.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// What argv writes to its standard output (its error output too with `withErrors`, else nothing
// of it); "" when it could not be started.
inline std::string programOutput(const std::vector<std::string>& args, bool withErrors = false) {
#ifdef _WIN32
  (void)args, (void)withErrors;
  return std::string();
#else
  if (args.empty()) return std::string();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return std::string();
  std::vector<char*> argv = argvOf(args);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (withErrors)
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
      if (n > 0)
        out.append(buf, size_t(n));
      else if (errno != EINTR)
        break;
    }
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  close(fds[0]);
  return out;
#endif
}

#endif
