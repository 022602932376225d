#include "support/Singletons.h"

#include "core/OxPrefs.h"
#include "online/OxInternet.h"

namespace halden::test
{
void resetProcessSingletons()
{
    // The online client may exist without a reference (the store's save
    // creates it); taking and dropping one deletes it. It asks the store for
    // its addresses, so it goes first.
    if (OxInternet::GetReferenceCount() == 0)
    {
        OxInternet::AddReference();
        OxInternet::ReleaseReference();
    }

    while (OxPrefs::GetReferenceCount() > 0)
        OxPrefs::ReleaseReference();

    // The same for a store that exists without a reference.
    OxPrefs::AddReference();
    OxPrefs::ReleaseReference();
}
} // namespace halden::test
