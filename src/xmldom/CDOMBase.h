// Root of the exported DOM wrappers: owns one reference on an MSXML object, or nothing (an empty
// wrapper). Every derived wrapper adds the operations of one DOM interface and its caches.
#pragma once

#include <windows.h>

#include <msxml2.h>

#include "RLUServiceMgrApi.h"

class RLUSERVICEMGR_API CDOMBase {
 public:
  CDOMBase() noexcept;
  // The copy shares the same MSXML object, with a reference of its own.
  CDOMBase(const CDOMBase& other) noexcept;
  CDOMBase& operator=(const CDOMBase& other) noexcept;
  virtual ~CDOMBase();

  // Takes a reference on `pointer` (may be null) and releases the old one; nothing happens when
  // it is the pointer already held.
  void Attach(IUnknown* pointer) noexcept;
  bool IsValid() const noexcept;
  // The held pointer, without a reference for the caller.
  operator IUnknown*() const noexcept;

 protected:
  IUnknown* Unknown() const noexcept { return m_pUnknown; }

 private:
  IUnknown* m_pUnknown;
};
