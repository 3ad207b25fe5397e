/*
 * Makes uniquely named scratch folders, deletes them with their contents, and reads and writes
 * whole files as raw bytes. The constructor claims a folder by creating it and stores its path,
 * which the destructor hands to a recursive delete. Folder paths end in a backslash throughout, so
 * a name or wildcard can be appended directly.
 */
#include "TempDir.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "com/Handles.h"

namespace rlu::test {
namespace {

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const UniqueFindHandle search(::FindFirstFileA((folder + "*").c_str(), &found));
  if (search) {
    do {
      const std::string name = found.cFileName;
      // Without this check the recursion would re-enter the same folder or climb into its parent
      // and delete there.
      if (name == "." || name == "..") continue;
      const std::string full = folder + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full + "\\");
      } else {
        ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(full.c_str());
      }
    } while (::FindNextFileA(search.get(), &found));
  }
  ::RemoveDirectoryA(folder.c_str());
}

}  // namespace

TempDir::TempDir() {
  // Shared by all objects of the process, while the process id separates concurrent processes:
  // process 412 tries "rlu-412-1\" first. A name already taken just moves on to the next number.
  static std::atomic<unsigned> counter{0};
  char temp[MAX_PATH];
  const DWORD length = ::GetTempPathA(MAX_PATH, temp);
  std::string base = length ? std::string(temp, length) : std::string(".\\");
  for (;;) {
    std::string candidate = base + "rlu-" + std::to_string(::GetCurrentProcessId()) + "-" +
                            std::to_string(++counter) + "\\";
    if (::CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = std::move(candidate);
      return;
    }
    // A test must not go on in a folder that is not there, nor remove one it did not make.
    if (const DWORD error = ::GetLastError(); error != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot create the temporary folder " + candidate + ": error " +
                               std::to_string(error));
    }
  }
}

TempDir::~TempDir() { RemoveTree(path_); }

bool WriteFileText(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Flushing first brings out errors of the buffered write, which the stream state then reports.
  return static_cast<bool>(out.flush());
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace rlu::test
