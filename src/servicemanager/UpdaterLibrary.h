// The product's updater library TarnUpdate.dll, as the update control asks it whether the
// updater's own update must be forced.
#pragma once

namespace rlu {

class UpdaterLibrary {
 public:
  virtual ~UpdaterLibrary() = default;
  // The library's "IsTarnToBeForceApplied" for the application folder; false when the library
  // or its export is missing.
  virtual bool IsTarnToBeForceApplied(const char* appPath) noexcept = 0;
};

// TarnUpdate.dll loaded by full path from the folder of this module, for the one question.
UpdaterLibrary& ProductionUpdaterLibrary();

}  // namespace rlu
