#include "xmldom/MsxmlIds.h"

// Published value of MSXML 6's DOM document class (DOMDocument60).
EXTERN_C const CLSID CLSID_DOMDocument60 = {
    0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
