/*
 * Builds two fixed lists of names, whose order matters, afresh on each call.
 */
#include "core/ActionMessages.h"

namespace ActionMessages
{
juce::StringArray MappingTableColumns()
{
    return { "Name", "Type", "Value", "Preset", "Min", "Max", "Curve" };
}

juce::StringArray SkinEntryTypes()
{
    return { "", "image", "color", "data", "audio" };
}
} // namespace ActionMessages
