#include "VollinkRequest.h"

#include <cstring>

#include "VollinkLog.h"

namespace vollink {
namespace {

// The record the callback receives: the three fields the caller reads, room for a full path.
struct CompletionRecord {
  VollinkCompletion head;
  char room[MAX_PATH];
};

int32_t LastError() noexcept {
  const DWORD error = ::GetLastError();
  return error ? static_cast<int32_t>(error) : ERROR_NOT_ENOUGH_MEMORY;
}

}  // namespace

Request::Request(std::string url, std::string folder, VollinkCallback callback, uint64_t userValue,
                 Config config)
    : url_(std::move(url)),
      folder_(std::move(folder)),
      callback_(callback),
      userValue_(userValue),
      config_(std::move(config)),
      stop_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

int32_t Request::Start() noexcept {
  if (!stop_) return ERROR_NOT_ENOUGH_MEMORY;
  if (thread_) return ERROR_BUSY;
  // The thread holds a reference on this library of its own: one left running past ICCloseInet
  // must not have its code unloaded under it when the caller frees the library.
  if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&Request::ThreadMain), &library_)) {
    return LastError();
  }
  thread_.reset(::CreateThread(nullptr, 0, &Request::ThreadMain, this, 0, nullptr));
  if (!thread_) {
    const int32_t error = LastError();
    ::FreeLibrary(library_);
    return error;
  }
  return 0;
}

bool Request::Stop(DWORD deadlineMs) noexcept {
  if (stop_) ::SetEvent(stop_.get());
  if (!thread_) return true;
  // A callback that cancels its own request must not wait for itself.
  if (::GetThreadId(thread_.get()) == ::GetCurrentThreadId()) return false;
  return ::WaitForSingleObject(thread_.get(), deadlineMs) == WAIT_OBJECT_0;
}

DWORD WINAPI Request::ThreadMain(void* self) noexcept {
  Request* request = static_cast<Request*>(self);
  const HMODULE library = request->library_;
  request->Work();
  ::FreeLibraryAndExitThread(library, 0);
}

void Request::Work() noexcept {
  const DWORD wait = config_.outcome == Outcome::kNever ? INFINITE : config_.delayMs;
  if (::WaitForSingleObject(stop_.get(), wait) == WAIT_OBJECT_0) {
    Log(config_.logPath, "stopped", url_);
    return;
  }
  CompletionRecord record{};
  record.head.userValue = userValue_;
  try {
    std::string path;
    record.head.result = config_.outcome == Outcome::kFail ? config_.failResult : StoreFile(&path);
    std::memcpy(reinterpret_cast<char*>(&record) + offsetof(VollinkCompletion, path), path.c_str(),
                path.size() + 1);
    Log(config_.logPath, "complete", url_ + " " + std::to_string(record.head.result) + " " + path);
  } catch (...) {
    // The caller still hears that the request is over.
    record.head.result = ERROR_NOT_ENOUGH_MEMORY;
  }
  callback_(1, &record.head);
}

int32_t Request::StoreFile(std::string* path) const {
  char name[MAX_PATH];
  // A fresh name per request, so requests side by side never share a file.
  if (!::GetTempFileNameA(folder_.c_str(), "vl", 0, name)) return ERROR_PATH_NOT_FOUND;
  rlu::UniqueFileHandle file(::CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
  const char body[] = "<html><body>Vollink stand-in</body></html>\r\n";
  DWORD written = 0;
  if (!file || !::WriteFile(file.get(), body, sizeof(body) - 1, &written, nullptr)) {
    file.reset();
    ::DeleteFileA(name);
    return ERROR_WRITE_FAULT;
  }
  *path = name;
  return 0;
}

}  // namespace vollink
