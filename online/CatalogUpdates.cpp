#include "online/Catalog.h"

#include "core/OxPrefs.h"

CatalogProduct Catalog::findProductById (const juce::String& id) const
{
    const juce::ScopedLock sl (lock);
    const int wanted = id.getIntValue();

    if (id.isNotEmpty())
        for (auto& p : products)
            if (p.productId == wanted)
                return p;

    return {};
}

CatalogProduct Catalog::GetInstallerProduct() const
{
    const auto* prefs = OxPrefs::getInstance();
   #if JUCE_MAC
    return findProductById (prefs->macInstallerProductId);
   #else
    return findProductById (prefs->windowsInstallerProductId);
   #endif
}

CatalogProduct Catalog::GetAppProduct() const
{
    return findProductById (OxPrefs::getInstance()->appProductId);
}

int Catalog::CountNeedingDownload (bool) const
{
    const juce::ScopedLock sl (lock);
    int count = 0;

    for (auto& p : products)
        if (p.revisionNumberOnServer > p.revisionNumber)
            ++count;

    return count;
}

void Catalog::DownloadAllNeeded (bool)
{
    ++downloadAllRequests;
    juce::Logger::writeToLog ("Catalog::DownloadAllNeeded: " + juce::String (CountNeedingDownload (false)) + " product(s)");
}
