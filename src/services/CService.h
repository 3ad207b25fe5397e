// One update channel of the services collection: a view on one SERVICE element of the
// collection's document. Reading or changing a property reads or changes an attribute of that
// element; nothing reaches the channel store from here.
#pragma once

#include <memory>

#include "RLUServiceMgr_h.h"
#include "com/ComObject.h"
#include "xmldom/CDOMElement.h"

class CService final : public rlu::ComObject<CService, IService> {
 public:
  // Creator used by the module's object map and by the collection; cannot be aggregated.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) noexcept;

  CService(const CService&) = delete;
  CService& operator=(const CService&) = delete;

  // IService:
  STDMETHODIMP get_Name(BSTR* pVal) noexcept override;
  STDMETHODIMP get_ForegroundDownloadEnabled(BOOL* pVal) noexcept override;
  STDMETHODIMP put_ForegroundDownloadEnabled(BOOL newVal) noexcept override;
  STDMETHODIMP get_BackgroundDownloadEnabled(BOOL* pVal) noexcept override;
  STDMETHODIMP put_BackgroundDownloadEnabled(BOOL newVal) noexcept override;
  STDMETHODIMP get_LastUpdate(BSTR* pVal) noexcept override;
  STDMETHODIMP get_Active(BOOL* pVal) noexcept override;
  STDMETHODIMP put_Active(BOOL newVal) noexcept override;
  STDMETHODIMP get_Hidden(BOOL* pVal) noexcept override;
  STDMETHODIMP put_Hidden(BOOL newVal) noexcept override;
  // `newVal` is the address of a CDOMNode wrapper (or one derived from it) in this process; the
  // service binds a wrapper of its own to that wrapper's node, which must be an element.
  STDMETHODIMP put_SetService(ULONGLONG newVal) noexcept override;
  STDMETHODIMP get_HTMLDescriptionFile(int flag, BSTR* pVal) noexcept override;
  STDMETHODIMP put_HTMLDescriptionFile(int flag, BSTR newVal) noexcept override;
  STDMETHODIMP GetHTMLPath(BSTR* path) noexcept override;
  STDMETHODIMP get_AlwaysUpdate(long* pVal) noexcept override;
  STDMETHODIMP put_AlwaysUpdate(long newVal) noexcept override;

 private:
  friend class rlu::ComObject<CService, IService>;
  CService() = default;
  ~CService() override = default;

  // An unbound service answers OLE_E_BLANK, with its out parameters cleared.
  HRESULT GetText(const wchar_t* attribute, BSTR* value) noexcept;
  template <typename Flag>
  HRESULT GetFlag(const wchar_t* attribute, Flag* value) noexcept;
  HRESULT PutFlag(const wchar_t* attribute, long value) noexcept;

  // Holds its own reference on the element, so the element (and its document) outlives a
  // reload or the collection itself for as long as this service is held.
  std::unique_ptr<CDOMElement> m_element;
};
