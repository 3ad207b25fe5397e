// Names a marker file that the update agent leaves in a channel's update folder (".NewData"
// unless set otherwise) and reads when it was last written. One thread at a time.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rlu {

class RLDNewData {
 public:
  static constexpr const char* kDefaultFileName = ".NewData";

  // A null or empty folder names no marker.
  explicit RLDNewData(const char* folder) noexcept;
  virtual ~RLDNewData();
  RLDNewData(const RLDNewData&) = delete;
  RLDNewData& operator=(const RLDNewData&) = delete;

  // A null name restores ".NewData". Answers 0; 1 when the name is not one plain file name, which
  // leaves no marker named.
  int SetFileName(const char* name) noexcept;
  // The marker's modification time in seconds since 1970-01-01 UTC; -1 when there is none.
  int64_t GetTime() const noexcept;

 private:
  void ComputePath() noexcept;

  // Fixed buffers: a path must fit MAX_PATH anyway, and the object never allocates or throws.
  char directory_[MAX_PATH];
  char fileName_[MAX_PATH];
  char path_[MAX_PATH];
};

}  // namespace rlu
