// Resource numbers of RLUServiceMgr.dll.
#pragma once

#define IDS_PROJNAME 100
// The object map pairs each description string with the "REGISTRY" script numbered after it, such
// as 101 with 102.
#define IDS_SERVICEMANAGER_DESC 101
#define IDR_SERVICEMANAGER 102
#define IDS_SERVICES_DESC 103
#define IDR_SERVICES 104
#define IDS_SERVICE_DESC 105
#define IDR_SERVICE 106
