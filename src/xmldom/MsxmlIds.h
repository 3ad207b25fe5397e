// MSXML identifiers that mingw's libuuid does not provide; defined in MsxmlIds.cpp.
#pragma once

#include <windows.h>

EXTERN_C const CLSID CLSID_DOMDocument60;
EXTERN_C const IID IID_IXMLDOMDocument2;
