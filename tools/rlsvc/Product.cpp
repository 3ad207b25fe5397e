#include "Product.h"

#include <cstdio>
#include <cstdlib>

#include "com/AnsiText.h"

namespace rlsvc {

rlu::ComPtr<IServiceManager> OpenProduct(const char* version, const char* flavor,
                                         const char* appPath) {
  rlu::ComPtr<IServiceManager> manager;
  CLSID clsid;
  HRESULT hr = ::CLSIDFromProgID(kProgId, &clsid);
  if (SUCCEEDED(hr)) {
    hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IServiceManager,
                            manager.put_void());
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "cannot create the service manager (%s)\n", ResultText(hr).c_str());
    return nullptr;
  }
  hr = manager->Initialize(std::atol(version), rlu::BstrFromAnsi(flavor).get(),
                           rlu::BstrFromAnsi(appPath).get());
  if (FAILED(hr)) {
    std::fprintf(stderr, "Initialize failed (%s)\n", ResultText(hr).c_str());
    return nullptr;
  }
  return manager;
}

std::string Text(BSTR text) { return text ? rlu::AnsiFromBstr(text).str() : "(none)"; }

std::string ResultText(HRESULT hr) {
  static const struct {
    HRESULT value;
    const char* name;
  } kNames[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_FAIL, "E_FAIL"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_POINTER, "E_POINTER"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {CO_E_SERVER_EXEC_FAILURE, "CO_E_SERVER_EXEC_FAILURE"},
  };
  for (const auto& known : kNames) {
    if (known.value == hr) return known.name;
  }
  char number[16];
  std::snprintf(number, sizeof(number), "0x%08lX", static_cast<unsigned long>(hr));
  return number;
}

}  // namespace rlsvc
