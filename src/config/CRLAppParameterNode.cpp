/*
 * Builds registry key paths, opens them and reads string values from the open key. BuildFlavorPath
 * calls BuildVersionPath, which calls BuildTopPath, and each lengthens the text in scratch_;
 * OpenScratchPath then opens that text under the hive of the root kind. GetString reads into the
 * same scratch_, so building a path or reading again ends the life of a text handed out earlier.
 * Outcomes are kept in status_, while key_ and path_ change only once an open has succeeded.
 */
#include "config/CRLAppParameterNode.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "config/CRLRegDataAccessor.h"

namespace rlu {
namespace {

// First read size; a longer value is read again with the size the registry asks for.
constexpr std::size_t kFirstReadSize = 1024;
constexpr std::uint32_t kLowestVersion = 6;
constexpr std::uint32_t kHighestVersion = 40;

const char* TopKeySuffix(RootKind rootKind) noexcept {
  switch (rootKind) {
    case RootProduct:
    case RootUserProduct:
      return "\\Ravenledge";
    case RootRegistration:
      return "\\RavenledgeRegistration";
    case RootCommon:
    case RootUserCommon:
      return "\\RavenledgeCommon";
    default:
      return nullptr;
  }
}

}  // namespace

CRLAppParameterNode::CRLAppParameterNode(rlu::AccessMode accessMode) noexcept
    : accessMode_(accessMode) {}

CRLAppParameterNode::~CRLAppParameterNode() = default;

bool CRLAppParameterNode::ResetScratch(std::size_t size) noexcept {
  // The old text is freed first, so a failed allocation leaves a null scratch_ of size 0. `size`
  // must be at least 1, as the terminator is written at once.
  scratch_.reset();
  scratchSize_ = 0;
  scratch_.reset(new (std::nothrow) char[size]);
  if (!scratch_) return false;
  scratchSize_ = size;
  scratch_[0] = '\0';
  return true;
}

NodeStatus CRLAppParameterNode::BuildTopPath(rlu::RootKind rootKind) noexcept {
  const char* suffix = TopKeySuffix(rootKind);
  if (!suffix) return SetStatus(NodeNoTopKey);
  static constexpr char kBrenik[] = "Software\\Brenik";
  // sizeof already counts the NUL: 16 + 11 = 27 bytes for "Software\Brenik\Ravenledge".
  if (!ResetScratch(sizeof(kBrenik) + std::strlen(suffix))) return SetStatus(NodeOutOfMemory);
  std::snprintf(scratch_.get(), scratchSize_, "%s%s", kBrenik, suffix);
  return SetStatus(NodeOk);
}

NodeStatus CRLAppParameterNode::BuildVersionPath(rlu::RootKind rootKind,
                                                 std::uint32_t version) noexcept {
  if (version < kLowestVersion || version > kHighestVersion) return SetStatus(NodeBadVersion);
  if (BuildTopPath(rootKind) != NodeOk) {
    return status_ != NodeOk ? status_ : SetStatus(NodePathFailed);
  }
  // "\NN.0" and its NUL: versions stop at two digits.
  const std::size_t size = std::strlen(scratch_.get()) + 6;
  // A separate buffer, because scratch_ is the source of the formatted text and must live until
  // snprintf is done.
  std::unique_ptr<char[]> path(new (std::nothrow) char[size]);
  if (!path) return SetStatus(NodeOutOfMemory);
  std::snprintf(path.get(), size, version < 10 ? "%s\\%1u.0" : "%s\\%2u.0", scratch_.get(),
                static_cast<unsigned>(version));
  scratch_ = std::move(path);
  scratchSize_ = size;
  return SetStatus(NodeOk);
}

// `flavor` must not point into this node's scratch text, as a string from GetString does:
// BuildVersionPath replaces that text before the flavor is measured.
NodeStatus CRLAppParameterNode::BuildFlavorPath(rlu::RootKind rootKind, std::uint32_t version,
                                                const char* flavor) noexcept {
  if (!flavor || !*flavor) return SetStatus(NodeNoFlavor);
  if (BuildVersionPath(rootKind, version) != NodeOk) return status_;
  const std::size_t versionLength = std::strlen(scratch_.get());
  // The flavor's length is tested alone first, so the sum after it cannot wrap. Below
  // "Software\Brenik\Ravenledge\40.0" (31 characters) a flavor may have up to 254 - 32 = 222.
  const std::size_t flavorLength = std::strlen(flavor);
  // Refused before allocating: an absurd flavor must not turn into an out-of-memory answer.
  if (flavorLength > kMaxPathLength || versionLength + 1 + flavorLength > kMaxPathLength) {
    return SetStatus(NodePathTooLong);
  }
  const std::size_t size = versionLength + 1 + flavorLength + 1;
  std::unique_ptr<char[]> path(new (std::nothrow) char[size]);
  if (!path) return SetStatus(NodeOutOfMemory);
  std::snprintf(path.get(), size, "%s\\%s", scratch_.get(), flavor);
  scratch_ = std::move(path);
  scratchSize_ = size;
  return SetStatus(NodeOk);
}

NodeStatus CRLAppParameterNode::OpenScratchPath(rlu::RootKind rootKind,
                                                rlu::AccessMode accessMode) noexcept {
  const std::size_t length = std::strlen(scratch_.get());
  if (length > kMaxPathLength) return SetStatus(NodePathTooLong);
  CRLRegDataAccessor* accessor = CRLRegDataAccessor::Instance();
  if (!accessor) return SetStatus(NodeOutOfMemory);
  HKEY hive = accessor->GetRootKey(rootKind, accessMode, nullptr);
  if (!hive) return SetStatus(NodeNoTopKey);

  // Opened into a local handle, so a failure leaves key_ and path_ as they were. The copy into
  // path_ fits: at most 254 characters and a NUL in 263 bytes.
  UniqueRegKey opened;
  const LONG result =
      ::RegOpenKeyExA(hive, scratch_.get(), 0, RightsOfAccessMode(accessMode), opened.put());
  if (result != ERROR_SUCCESS) {
    return SetStatus(result == ERROR_KEY_DELETED ? NodeNoKey : NodeStatusFromError(result));
  }
  key_ = std::move(opened);
  std::memcpy(path_, scratch_.get(), length + 1);
  return SetStatus(NodeOk);
}

// A failure in either step returns before the fields below change, so they still describe the key
// the node holds.
NodeStatus CRLAppParameterNode::OpenRoot(rlu::RootKind rootKind, rlu::AccessMode accessMode) {
  if (BuildTopPath(rootKind) != NodeOk) return status_;
  if (OpenScratchPath(rootKind, accessMode) != NodeOk) return status_;
  // A top key has no version or flavor; whatever an earlier open left would now be wrong.
  rootKind_ = rootKind;
  version_ = 0;
  flavor_.reset();
  return status_;
}

NodeStatus CRLAppParameterNode::GetString(const char* valueName, const char** text) {
  if (text) *text = nullptr;
  if (!key_) return SetStatus(NodeNoKey);
  if (!ResetScratch(kFirstReadSize)) return SetStatus(NodeOutOfMemory);

  // One byte is kept back in every read so that a string stored without its NUL still gets one.
  DWORD type = REG_NONE;
  DWORD size = static_cast<DWORD>(scratchSize_ - 1);
  LONG result = ::RegQueryValueExA(key_.get(), valueName, nullptr, &type,
                                   reinterpret_cast<BYTE*>(scratch_.get()), &size);
  if (result == ERROR_MORE_DATA) {
    const std::size_t needed = size;
    // Twice the size asked for leaves room for a value that grows between the reads: for 3000
    // bytes, 6001 are allocated and 6000 offered.
    if (!ResetScratch(needed * 2 + 1)) return SetStatus(NodeOutOfMemory);
    size = static_cast<DWORD>(scratchSize_ - 1);
    result = ::RegQueryValueExA(key_.get(), valueName, nullptr, &type,
                                reinterpret_cast<BYTE*>(scratch_.get()), &size);
  }
  switch (result) {
    case ERROR_SUCCESS:
      break;
    case ERROR_FILE_NOT_FOUND:
      return SetStatus(NodeValueMissing);
    case ERROR_KEY_DELETED:
      return SetStatus(NodeNoKey);
    default:
      // Includes a value that grew between the two reads: better no text than half of one.
      return SetStatus(NodeStatusFromError(result));
  }
  // REG_EXPAND_SZ is refused as well; `*text` is still null here.
  if (type != REG_SZ) return SetStatus(NodeNotString);
  // `size` is now the byte count read, at most scratchSize_ - 1, so the index stays inside the
  // buffer; an empty value gives "".
  scratch_[size] = '\0';
  if (text) *text = scratch_.get();
  return SetStatus(NodeOk);
}

}  // namespace rlu
