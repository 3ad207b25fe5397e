// The message component's COM contract: its class identifier and the three interfaces the
// production binding calls, laid out slot by slot. The component itself is not ours; this is
// the one place its identifiers are written down, for the binding and the component's stand-in
// (RLMessages.dll) alike.
#pragma once

#include <oaidl.h>
#include <windows.h>

namespace rlu {

// {E06C79EF-3F1A-4517-A483-77EE0296DBF2}
inline constexpr CLSID kMessageComponentClsid = {
    0xe06c79ef, 0x3f1a, 0x4517, {0xa4, 0x83, 0x77, 0xee, 0x02, 0x96, 0xdb, 0xf2}};

}  // namespace rlu

// The main interface.
struct IRLMessageCenter : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetCount(long* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMessages(IUnknown** list) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentMessage(IUnknown** entry) = 0;
  virtual HRESULT STDMETHODCALLTYPE Initialize(ULONG version, BSTR flavor, BSTR appPath) = 0;
};

// The collection of entries.
struct IRLMessageList : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetItem(long index, IUnknown** entry) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetItemCount(long* count) = 0;
};

// One entry. Only GetCode (12th) and GetHiddenCode (16th) are called here; the others hold
// their slots.
struct IRLMessage : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetId(long* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetText(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChannel(BSTR* channel) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUrl(BSTR* url) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetKind(long* kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPriority(long* priority) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosted(DATE* posted) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetExpires(DATE* expires) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRead(long* read) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRead(long read) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCode(long* code) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAction(BSTR* action) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetActionText(BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFlags(long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHiddenCode(long* code) = 0;
};

#ifdef __CRT_UUID_DECL
// {2B6D6D62-179B-4895-9914-42EA4E605B3D}
__CRT_UUID_DECL(IRLMessageCenter, 0x2b6d6d62, 0x179b, 0x4895, 0x99, 0x14, 0x42, 0xea, 0x4e, 0x60,
                0x5b, 0x3d)
// {898724A1-E9E8-4D7C-BF81-66B5CC0ACB1F}
__CRT_UUID_DECL(IRLMessageList, 0x898724a1, 0xe9e8, 0x4d7c, 0xbf, 0x81, 0x66, 0xb5, 0xcc, 0x0a,
                0xcb, 0x1f)
// {5BA8C364-25A2-4702-9A9F-5A21997A677E}
__CRT_UUID_DECL(IRLMessage, 0x5ba8c364, 0x25a2, 0x4702, 0x9a, 0x9f, 0x5a, 0x21, 0x99, 0x7a, 0x67,
                0x7e)
#endif
