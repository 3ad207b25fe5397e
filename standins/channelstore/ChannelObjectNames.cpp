#include "ChannelObjectNames.h"

#include <sddl.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace rlu::channel {
namespace {

constexpr char kGlobalPrefix[] = "Global\\";

// SYSTEM and the administrators may do anything with the objects; every interactive user may
// take the lock and read and write the counter, and nothing more (no changing their security).
constexpr char kObjectSecurity[] =
    "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x00100001;;;IU)(A;;0x00000006;;;IU)";
constexpr DWORD kUserMutexAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;
constexpr DWORD kUserMappingAccess = FILE_MAP_READ | FILE_MAP_WRITE;

class SecurityAttributes {
 public:
  SecurityAttributes() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(kObjectSecurity, SDDL_REVISION_1,
                                                               &descriptor, nullptr)) {
      descriptor_ = descriptor;
      attributes_.lpSecurityDescriptor = descriptor;
    }
  }
  ~SecurityAttributes() {
    if (descriptor_) ::LocalFree(descriptor_);
  }
  SecurityAttributes(const SecurityAttributes&) = delete;
  SecurityAttributes& operator=(const SecurityAttributes&) = delete;

  // Null when the descriptor could not be made: no global objects then, rather than objects
  // with the creator's default security, which other users could not open.
  SECURITY_ATTRIBUTES* get() noexcept { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

// Creating an object that exists asks for full access to it, which a user other than its
// creator does not have: such a user opens it with the rights the descriptor grants instead.
UniqueHandle GlobalMutex(const std::string& name, SECURITY_ATTRIBUTES* security) {
  UniqueHandle mutex(::CreateMutexA(security, FALSE, name.c_str()));
  if (!mutex && ::GetLastError() == ERROR_ACCESS_DENIED) {
    mutex.reset(::OpenMutexA(kUserMutexAccess, FALSE, name.c_str()));
  }
  return mutex;
}

UniqueHandle GlobalMapping(const std::string& name, SECURITY_ATTRIBUTES* security,
                           unsigned long size) {
  UniqueHandle mapping(
      ::CreateFileMappingA(INVALID_HANDLE_VALUE, security, PAGE_READWRITE, 0, size, name.c_str()));
  if (!mapping && ::GetLastError() == ERROR_ACCESS_DENIED) {
    mapping.reset(::OpenFileMappingA(kUserMappingAccess, FALSE, name.c_str()));
  }
  return mapping;
}

}  // namespace

ChannelObjectNames ObjectNamesFor(const std::string& identity) {
  // An identity can be longer than an object name may be and holds backslashes, which object
  // names reserve for namespaces; a 64-bit FNV-1a hash of it fits both. Two files meeting the
  // same hash would only share a lock, never data.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
  return {std::string("RLUChannel_WriterLock_") + hex,
          std::string("RLUChannel_ChangeCounter_") + hex};
}

ChannelObjects OpenChannelObjects(const std::string& identity, unsigned long counterSize) {
  const ChannelObjectNames names = ObjectNamesFor(identity);
  ChannelObjects objects;
  SecurityAttributes security;
  if (security.get()) {
    objects.writerLock = GlobalMutex(kGlobalPrefix + names.writerLock, security.get());
    objects.changeCounter =
        GlobalMapping(kGlobalPrefix + names.changeCounter, security.get(), counterSize);
    objects.global = objects.writerLock && objects.changeCounter;
    if (objects.global) return objects;
  }
  // Both from one namespace, or a writer could share the lock with processes whose counter it
  // does not see.
  objects.writerLock.reset(::CreateMutexA(nullptr, FALSE, names.writerLock.c_str()));
  objects.changeCounter.reset(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                   counterSize, names.changeCounter.c_str()));
  objects.global = false;
  return objects;
}

}  // namespace rlu::channel
