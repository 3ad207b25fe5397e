/*
 * Keeps the reference count of the one MSXML pointer behind each wrapper: copying adds a
 * reference, destruction releases it, and assignment goes through Attach.
 */
#include "xmldom/CDOMBase.h"

#include <utility>

CDOMBase::CDOMBase() noexcept : m_pUnknown(nullptr) {}

CDOMBase::CDOMBase(const CDOMBase& other) noexcept : m_pUnknown(other.m_pUnknown) {
  if (m_pUnknown) m_pUnknown->AddRef();
}

CDOMBase& CDOMBase::operator=(const CDOMBase& other) noexcept {
  Attach(other.m_pUnknown);
  return *this;
}

CDOMBase::~CDOMBase() {
  if (m_pUnknown) m_pUnknown->Release();
}

void CDOMBase::Attach(IUnknown* pointer) noexcept {
  if (pointer == m_pUnknown) return;
  // AddRef comes before Release because the old object may hold the last reference to the new one.
  if (pointer) pointer->AddRef();
  if (IUnknown* old = std::exchange(m_pUnknown, pointer)) old->Release();
}

bool CDOMBase::IsValid() const noexcept { return m_pUnknown != nullptr; }

CDOMBase::operator IUnknown*() const noexcept { return m_pUnknown; }
