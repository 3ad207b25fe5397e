/* The result codes as a C client sees them: HRESULT-sized failures. */
#include "RLUServiceMgrResults.h"

/* A second time: the guard holds. */
#include "RLUServiceMgrResults.h"

typedef char CodesAreHresults[sizeof(RLUServiceMgrResult) == sizeof(HRESULT) ? 1 : -1];
typedef char CodesAreFailures[FAILED(RLU_E_REFUSED_UPDATING) ? 1 : -1];
typedef char PathNotFoundIsAFailure[FAILED(RLU_E_NO_CHANNEL_DOWNLOAD_DIR) ? 1 : -1];
