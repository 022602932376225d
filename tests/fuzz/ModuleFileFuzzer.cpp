// Fuzz target: a module file, read the way OxContainer::LoadCodeRezFile reads
// it ("BuildNum", "code", "rez", then the rez tree through ParseRez: API
// level, host object, resources, lookup tables, themes), up to the point
// where it would load the "code" block, which is native code and is never
// touched here. Each resource it imported is then read the way the panel
// reads it (skins and their images, pictures). One processor instance (no
// engine installed) provides the container for the whole run.

#include "FuzzProcess.h"

#include "core/container/OxContainer.h"
#include "core/formats/SafeValueTreeReader.h"
#include "core/OxCore.h"
#include "skin/ResourceManager.h"
#include "skin/SkinDescription.h"
#include "skin/StateImageSet.h"

#include <cstdint>

namespace
{
OxContainer& container()
{
    return *halden::fuzz::FuzzProcess::start().getProcessor().GetCore()->GetContainer();
}

void readImportedResources (const OxContainer& target)
{
    auto* manager = ResourceManager::GetInstance();

    for (const auto& id : target.GetImportedResourceIds())
    {
        auto* resource = manager->FindResource (id, false);

        if (resource == nullptr)
            continue;

        if (resource->GetType() == BrenResource::skinType)
        {
            SkinDescription skin;

            if (skin.LoadById (id))
                for (int section = 0; section < skin.GetSectionCount(); ++section)
                {
                    StateImageSet images;
                    images.LoadFromSkin (skin, skin.GetSectionName (section));
                }
        }
        else
        {
            StateImageSet images;
            images.LoadResourceById (id, true, 1.0f);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    container();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& target = container();
    const auto tree = SafeValueTreeReader::ReadFromData (data, size, SafeValueTreeReader::Budgets::moduleFile);

    if (! tree.isValid())
        return 0;

    (void) tree.hasProperty ("BuildNum");
    (void) (int) tree.getProperty ("BuildNum", 0);
    const auto& code = tree["code"];
    const auto& rez = tree["rez"];

    if (! code.isBinaryData() || ! rez.isBinaryData())
        return 0;

    const auto* rezBytes = rez.getBinaryData();
    const auto rezTree = SafeValueTreeReader::ReadFromData (rezBytes->getData(), rezBytes->getSize(), SafeValueTreeReader::Budgets::moduleFile);

    if (! rezTree.isValid())
        return 0;

    if (target.ParseRez (rezTree))
        readImportedResources (target);

    return 0;
}
