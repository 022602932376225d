#include "core/module/ModuleUndo.h"

#include "core/module/ModuleInterface.h"
#include "core/OxCore.h"

#include <cstring>

ModuleUndo::ModuleUndo (OxCore* c, const juce::String& n,
                        double before, const void* beforeBytes, int beforeLength,
                        double after, const void* afterBytes, int afterLength)
    : core (c),
      beforeValue (before),
      beforeData (copyBlock (beforeBytes, beforeLength)),
      afterValue (after),
      afterData (copyBlock (afterBytes, afterLength)),
      name (n)
{
}

juce::HeapBlock<char> ModuleUndo::copyBlock (const void* data, int length)
{
    if (data == nullptr)
        return {};

    const auto size = (size_t) juce::jmax (0, length);

    // At least one byte, so that a block of 0 bytes is still handed back as
    // a pointer rather than as null.
    juce::HeapBlock<char> block (juce::jmax ((size_t) 1, size));

    if (size > 0)
        std::memcpy (block.get(), data, size);

    return block;
}

void ModuleUndo::applyToModule (double value, const juce::HeapBlock<char>& data) const
{
    if (core == nullptr)
        return;

    core->CallModule ([this, value, &data] (OxModule& module)
    {
        module.ApplyUndo (name.toRawUTF8(), value, data.get());
    });
}

bool ModuleUndo::perform()
{
    if (skipNextPerform)
    {
        // The module made the change before it recorded the step.
        skipNextPerform = false;
        return true;
    }

    applyToModule (afterValue, afterData);
    return true;
}

bool ModuleUndo::undo()
{
    applyToModule (beforeValue, beforeData);
    return true;
}
