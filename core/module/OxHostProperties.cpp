// The host object: the module's key/value store (entries 233 to 239), kept by
// the container (OxContainerProperties.cpp).
//
// The store is used on the message thread only; calls from other threads
// (and without an instance) get the answers for an absent key and change
// nothing. Entry 239 keeps a deep copy of the module's var, made only of the
// framework's objects, so nothing stored points into the engine library.
// Entry 235 hands back a var made by the framework: the module reads it
// through its value (or deep-copies it) and never keeps its text objects.

#include "core/module/OxHost.h"

#include "core/container/OxContainer.h"
#include "core/formats/Utf8Text.h"
#include "core/OxCore.h"
#include "widgets/OxComponent.h"

#include <cstring>

namespace
{
OxContainer* storeContainer (OxCore* core)
{
    if (core == nullptr || ! OxComponent::IsMessageThread())
        return nullptr;

    return core->GetContainer();
}

juce::String keyText (const char* key)
{
    return Utf8Text::FromModuleText (key);
}
} // namespace

bool OxHost::HasProperty (const char* key)                              // 233
{
    auto* container = storeContainer (core);
    return container != nullptr && container->HasPluginProperty (keyText (key));
}

bool OxHost::RemoveProperty (const char* key)                           // 234
{
    auto* container = storeContainer (core);
    return container != nullptr && container->RemovePluginProperty (keyText (key));
}

juce::var OxHost::GetVarProperty (const char* key)                      // 235
{
    if (auto* container = storeContainer (core))
        return container->GetPluginProperty (keyText (key));

    return {};
}

int OxHost::GetBinaryPropertySize (const char* key)                     // 236
{
    auto* container = storeContainer (core);
    return container != nullptr ? container->GetPluginPropertyBinarySize (keyText (key)) : 0;
}

bool OxHost::GetBinaryProperty (const char* key, void* destination)     // 237
{
    auto* container = storeContainer (core);

    if (container == nullptr)
        return false;

    const auto value = container->GetPluginProperty (keyText (key));
    const auto* block = value.getBinaryData();

    // A value of 0 bytes is present: a null destination is fine for it.
    if (block == nullptr || (destination == nullptr && block->getSize() > 0))
        return false;

    if (block->getSize() > 0)
        std::memcpy (destination, block->getData(), block->getSize());

    return true;
}

void OxHost::SetBinaryProperty (const char* key, const void* data, int length) // 238
{
    if (auto* container = storeContainer (core))
        container->SetPluginPropertyBinary (keyText (key), data, length);
}

void OxHost::SetVarProperty (const char* key, const juce::var& value)   // 239
{
    // The container keeps a deep copy (OxContainer::CopyVarByValue).
    if (auto* container = storeContainer (core))
        container->SetPluginProperty (keyText (key), value);
}
