#include "InstallInfoIds.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace rld {
namespace {

// FNV-1a of the text folded to lower case: the ProgIDs and the pending flag are registry names,
// which ignore case, so every spelling of a channel must come to the same class.
uint64_t Fnv1aFolded(std::string_view text, uint64_t hash) noexcept {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint64_t NameHash(const std::string& channel, uint64_t basis) noexcept {
  return Fnv1aFolded(channel, Fnv1aFolded("RLDInstallInfo:", basis));
}

bool IsChannelChar(wchar_t c) noexcept {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         c == L'_' || c == L'-';
}

}  // namespace

bool IsInstallInfoChannel(const std::string& channel) noexcept {
  if (channel.empty() || channel.size() > 110) return false;
  for (char c : channel) {
    if (!IsChannelChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string InstallInfoVersionIndependentProgId(const std::string& channel) {
  return "RLDInstallInfo" + channel + ".RLDInstallPending" + channel;
}

std::string InstallInfoProgId(const std::string& channel) {
  return InstallInfoVersionIndependentProgId(channel) + ".1";
}

CLSID InstallInfoClsid(const std::string& channel) noexcept {
  // Two hashes of the name after a prefix of ours, marked as a custom (version 8) GUID.
  const uint64_t high = NameHash(channel, 0xCBF29CE484222325ull);
  const uint64_t low = NameHash(channel, 0x84222325CBF29CE4ull);
  unsigned char bytes[16];
  std::memcpy(bytes, &high, 8);
  std::memcpy(bytes + 8, &low, 8);
  CLSID clsid;
  std::memcpy(&clsid, bytes, sizeof(clsid));
  clsid.Data3 = static_cast<unsigned short>((clsid.Data3 & 0x0FFF) | 0x8000);
  clsid.Data4[0] = static_cast<unsigned char>((clsid.Data4[0] & 0x3F) | 0x80);
  return clsid;
}

bool ParseChannelList(const std::wstring& list, std::vector<std::string>* channels) {
  std::vector<std::string> parsed;
  std::string current;
  const auto flush = [&]() {
    if (!current.empty()) parsed.push_back(std::move(current));
    current.clear();
  };
  for (wchar_t c : list) {
    if (c == L',' || c == L';' || c == L' ' || c == L'\t') {
      flush();
    } else if (IsChannelChar(c)) {
      current += static_cast<char>(c);
    } else {
      return false;
    }
  }
  flush();
  if (parsed.empty()) return false;
  for (const std::string& channel : parsed) {
    if (!IsInstallInfoChannel(channel)) return false;
  }
  *channels = std::move(parsed);
  return true;
}

}  // namespace rld
