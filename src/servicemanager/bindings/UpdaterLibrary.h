// The product's updater library TarnUpdate.dll: the update control asks it whether the updater's
// own update must be forced, and the check for a pending updater installation asks it how many
// host application instances run and compares its file version with the host's.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace rlu {

class UpdaterLibrary {
 public:
  virtual ~UpdaterLibrary() = default;
  // Full path of the installed library, empty when there is none.
  virtual std::string Locate() = 0;
  // The library's "IsTarnToBeForceApplied" for the application folder; false when the library
  // or its export is missing.
  virtual bool IsTarnToBeForceApplied(const char* appPath) noexcept = 0;
  // The library's "GetCountOfRlInstances"(0); 1 (this instance) when the library or its export
  // is missing.
  virtual long CountOfRlInstances() noexcept = 0;
};

// The first existing "Brenik\Ravenledge\RLUpdate\TarnUpdate.dll" below the given folders, in
// their order; empty when none has it.
std::string FindTarnUpdateDll(const std::vector<std::string>& programFilesFolders);

// TarnUpdate.dll as FindTarnUpdateDll finds it below the given folders, loaded by that full path
// for each question, never through the search path.
std::unique_ptr<UpdaterLibrary> TarnUpdateBelow(std::vector<std::string> programFilesFolders);

// TarnUpdate.dll below the common program files folder, else below the 32-bit one.
UpdaterLibrary& ProductionUpdaterLibrary();

}  // namespace rlu
