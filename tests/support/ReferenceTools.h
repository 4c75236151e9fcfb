// The host's reference tools (the JPEG 2000 encoder and decoder, the netpbm converters) that tests
// run to make their files. A Windows test program cannot start them: it replays the runs that the
// Linux build's test programs recorded.
//
// A run happens in a scratch folder of the test: the arguments name the tool's files relative to
// it, and the folder's files before the run are the tool's inputs. A run is keyed by its arguments
// and its inputs' names and bytes, so a record can be missing but never stale. On Linux the tool
// runs; when RK_TOOL_RECORDS names a folder, its exit code, its standard output and the files it
// made or changed are stored there under the key. The Windows test programs read them from the
// build's folder tool-records (scripts/test-windows.sh makes it) and write the files into the
// scratch folder as the tool would have; a run without a record fails the test.
#ifndef RK_TESTS_SUPPORT_REFERENCETOOLS_H
#define RK_TESTS_SUPPORT_REFERENCETOOLS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "BuildFolders.h"
#include "HostPrograms.h"
#include "TempFolder.h"

namespace rktest {

// True when the tools can be run: on Linux when they are on PATH; in the Windows build always,
// since their runs are replayed (and a missing record fails the test).
inline bool haveReferenceTools(std::initializer_list<const char*> names) {
#ifdef _WIN32
  (void)names;
  return true;
#else
  return haveProgram(names);
#endif
}

namespace reftool {

using Files = std::map<std::string, std::string>;  // name -> bytes

inline Files filesIn(const std::string& folder) {
  Files files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec)) files[name] = readFile(folder + "/" + name);
  }
  return files;
}

// The command as a shell line (words with blanks or quotes quoted).
inline std::string commandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args)
    line += (line.empty() ? "" : " ") + (a.find_first_of(" '\"") == std::string::npos ? a : shellQuoted(a));
  return line;
}

// The inputs as people read them: "in.ppm (3012 bytes), ...".
inline std::string inputList(const Files& inputs) {
  std::string list;
  for (const auto& f : inputs)
    list += (list.empty() ? "" : ", ") + f.first + " (" + std::to_string(f.second.size()) + " bytes)";
  return list.empty() ? "no input files" : list;
}

// 64-bit FNV-1a over every argument and input, each preceded by its length, in hexadecimal.
inline std::string keyOf(const std::vector<std::string>& args, const Files& inputs) {
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](const std::string& bytes) {
    for (char c : std::to_string(bytes.size()) + ":" + bytes)
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  };
  for (const std::string& a : args) add(a);
  for (const auto& f : inputs) add(f.first), add(f.second);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// A record: fields "<tag> <size>\n<bytes>\n"; a made file's tag is "file:<name>".
using Fields = std::vector<std::pair<std::string, std::string>>;

inline std::string recordText(const Fields& fields) {
  std::string text;
  for (const auto& f : fields) text += f.first + " " + std::to_string(f.second.size()) + "\n" + f.second + "\n";
  return text;
}

// False when the text is cut short or malformed.
inline bool parseRecord(const std::string& text, Fields& fields) {
  size_t p = 0;
  while (p < text.size()) {
    size_t eol = text.find('\n', p), blank = text.find(' ', p);
    if (eol == std::string::npos || blank == std::string::npos || blank > eol) return false;
    char* end = nullptr;
    unsigned long long size = std::strtoull(text.c_str() + blank + 1, &end, 10);
    if (end != text.c_str() + eol || size >= text.size() - eol - 1 || text[eol + 1 + size] != '\n') return false;
    fields.emplace_back(text.substr(p, blank - p), text.substr(eol + 1, size));
    p = eol + 2 + size;
  }
  return true;
}

// A file name the record may write: one plain name inside the folder.
inline bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:\n ") == std::string::npos;
}

}  // namespace reftool

// Runs the tool `args` (argv[0] looked for on PATH) with `folder` as its current folder and waits
// for it: its exit code, -1 when it could not be started. Its standard output goes to `output`
// when given, its error output nowhere. In the Windows build the run is replayed from its record;
// a missing one is a test failure that names the run, and gives -1.
inline int runReferenceTool(const std::string& folder, const std::vector<std::string>& args,
                            std::string* output = nullptr) {
  using namespace reftool;
  const Files inputs = filesIn(folder);
  const std::string command = commandLine(args), key = keyOf(args, inputs);
#ifdef _WIN32
  const std::string record = builtFile("tool-records") + "/" + key + ".run";
  Fields fields;
  bool read = parseRecord(readFile(record), fields) && fields.size() >= 4 && fields[0].second == command &&
              fields[1].second == inputList(inputs);
  for (size_t i = 4; read && i < fields.size(); i++)
    read = fields[i].first.compare(0, 5, "file:") == 0 && plainName(fields[i].first.substr(5));
  if (!read) {
    ADD_FAILURE() << "no record of the reference tool run `" << command << "` on " << inputList(inputs) << " ("
                  << record << "): the records are made by the Linux build's test programs run with "
                  << "RK_TOOL_RECORDS naming that folder, as scripts/test-windows.sh does";
    return -1;
  }
  for (size_t i = 4; i < fields.size(); i++) writeFile(folder + "/" + fields[i].first.substr(5), fields[i].second);
  if (output) *output = fields[3].second;
  return std::atoi(fields[2].second.c_str());
#else
  TempFolder scratch("rktool");  // the tool's standard output, kept out of its folder
  const std::string printedTo = scratch / "stdout";
  const int status = runProgram(args, {folder, printedTo, "/dev/null"});
  const std::string printed = readFile(printedTo);
  if (output) *output = printed;
  const char* records = std::getenv("RK_TOOL_RECORDS");
  if (records && *records && status >= 0) {
    Fields fields = {
        {"command", command}, {"inputs", inputList(inputs)}, {"status", std::to_string(status)}, {"output", printed}};
    for (const auto& f : filesIn(folder)) {
      auto before = inputs.find(f.first);
      if (before == inputs.end() || before->second != f.second) fields.emplace_back("file:" + f.first, f.second);
    }
    // Written under a name of its own and renamed, so that a program running the same tool at the
    // same time never reads half a record.
    std::error_code ec;
    std::filesystem::create_directories(records, ec);
    const std::string path = std::string(records) + "/" + key + ".run";
    const std::string part = path + "." + std::to_string(getpid()) + ".part";
    writeFile(part, recordText(fields));
    std::filesystem::rename(part, path, ec);
    if (ec) ADD_FAILURE() << "could not store the record of `" << command << "` in " << records << ": " << ec.message();
  }
  return status;
#endif
}

}  // namespace rktest

#endif
