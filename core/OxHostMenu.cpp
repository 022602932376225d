// The host object: the popup menu (entry 229).

#include "core/OxHost.h"

// The popup menu arrives with the editor shell; until then nothing is chosen.
int OxHost::ShowPopupMenu (const char* const*, int, int, int)           // 229
{
    return -1;
}
