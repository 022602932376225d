/*
 * Keeps a list of control bindings under one lock and carries it to and from a value tree, while
 * MIDI messages and key presses pass through unused. Reading checks each child on its own and adds
 * the usable ones to the list. Writing works on a copy, so the lock is not held while the tree is
 * built.
 */
#include "mapping/ControlMappingManager.h"

#include "core/formats/VarConversion.h"
#include "widgets/OxComponent.h"

ControlMappingManager::ControlMappingManager (OxCore& c)
    : core (c)
{
    juce::ignoreUnused (core);
}

bool ControlMappingManager::HandleIncomingMidi (const juce::uint8*, int)
{
    return false;
}

bool ControlMappingManager::HandleIncomingMidi (const juce::MidiMessage& message)
{
    return HandleIncomingMidi (message.getRawData(), message.getRawDataSize());
}

void ControlMappingManager::ClearMappings()
{
    const juce::ScopedLock sl (mappingLock);
    mappings.clearQuick();
}

// The range ends are compared exactly, without a tolerance.
bool ControlMapping::operator== (const ControlMapping& other) const
{
    return controlName == other.controlName && global == other.global && type == other.type
        && channel == other.channel && number == other.number
        && minimum == other.minimum && maximum == other.maximum;
}

void ControlMappingManager::AddMapping (const ControlMapping& mapping)
{
    const juce::ScopedLock sl (mappingLock);
    mappings.add (mapping);
}

// The copy is made before the lock is released, so callers can walk through it without holding the
// lock.
juce::Array<ControlMapping> ControlMappingManager::GetMappings() const
{
    const juce::ScopedLock sl (mappingLock);
    return mappings;
}

void ControlMappingManager::WriteMappings (juce::ValueTree& tree, int filter)
{
    const auto list = GetMappings();

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& m = list.getReference (i);

        // Only the two named filters leave something out; another value, such as allMappings, lets
        // every mapping pass.
        if ((filter == presetMappingsOnly && m.global) || (filter == globalMappingsOnly && ! m.global))
            continue;

        juce::ValueTree child ("c_" + juce::String (i));
        child.setProperty ("control", m.controlName, nullptr);
        child.setProperty ("global", m.global, nullptr);
        child.setProperty ("type", m.type, nullptr);
        child.setProperty ("channel", m.channel, nullptr);
        child.setProperty ("number", m.number, nullptr);
        child.setProperty ("min", m.minimum, nullptr);
        child.setProperty ("max", m.maximum, nullptr);
        tree.appendChild (child, nullptr);
    }
}

namespace
{
/** A mapping from a "c_" child of a file; false when it is not usable. */
bool readMapping (const juce::ValueTree& child, ControlMapping& m)
{
    // A missing property is accepted and takes its default below. One that is present must be a
    // finite number, because the conversions below would turn a text into some number without
    // complaint.
    for (auto* key : { "type", "channel", "number", "min", "max" })
        if (child.hasProperty (key) && ! VarConversion::IsFiniteNumber (child.getProperty (key)))
            return false;

    m.controlName = child.getProperty ("control").toString();
    m.global = (bool) child.getProperty ("global", false);
    // Kept as doubles until the ranges are checked, since converting a value too large for an int,
    // such as 1e12, is undefined. A fraction within the range is cut: type 1.5 passes and becomes
    // 1.
    const double type = child.getProperty ("type", 0);
    const double channel = child.getProperty ("channel", 0);
    const double number = child.getProperty ("number", 0);
    m.minimum = child.getProperty ("min", 0.0);
    m.maximum = child.getProperty ("max", 1.0);

    // Controller and note numbers end at 127, while a key code may be as large as an int can hold.
    if (m.controlName.isEmpty() || type < 0 || type > 2 || channel < 0 || channel > 16
        || number < 0 || number > (type == ControlMapping::key ? 0x7fffffff : 127)
        || m.minimum < 0.0 || m.minimum > 1.0 || m.maximum < 0.0 || m.maximum > 1.0)
        return false;

    m.type = (int) type;
    m.channel = (int) channel;
    m.number = (int) number;
    return true;
}
} // namespace

void ControlMappingManager::ReadMappings (const juce::ValueTree& tree, bool removePresetMappings)
{
    if (removePresetMappings)
        RemovePresetMappings (true);

    // The children are read into a local list first, so the lock is held only while the results
    // are added.
    juce::Array<ControlMapping> read;
    int skipped = 0;

    for (const auto& child : tree)
    {
        if (! child.getType().toString().startsWith ("c_"))
            continue;

        ControlMapping m;

        if (! readMapping (child, m))
        {
            ++skipped;
            continue;
        }

        read.add (m);
    }

    const juce::ScopedLock sl (mappingLock);

    for (const auto& m : read)
    {
        // The limit counts the mappings already in the list: with 4090 present and ten read, six
        // are added and four are counted as skipped.
        if (mappings.size() >= maxMappings)
        {
            ++skipped;
            continue;
        }

        mappings.add (m);
    }

    if (skipped > 0)
        juce::Logger::writeToLog ("ReadMappings: skipped " + juce::String (skipped) + " unusable mapping(s)");
}

// The flag has no effect: the preset mappings are removed whatever it is.
void ControlMappingManager::RemovePresetMappings (bool flag)
{
    juce::ignoreUnused (flag);
    const juce::ScopedLock sl (mappingLock);
    mappings.removeIf ([] (const ControlMapping& m) { return ! m.global; });
}

bool ControlMappingManager::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Key mappings come with the MIDI-learn subsystem.
    return false;
}

bool ControlMappingManager::ArmLearnForControl (OxComponent*, bool)
{
    // Learning targets come with the MIDI-learn subsystem.
    return false;
}

void ControlMappingManager::PaintLearnOverlay (juce::Graphics&, OxComponent*)
{
    // The overlay comes with the MIDI-learn subsystem.
}

void ControlMappingManager::ShowControlMenu (OxComponent& control, juce::Point<int> screenPosition)
{
    // Calling an empty std::function would throw, so a request without a handler is dropped.
    if (onControlMenuRequest != nullptr)
        onControlMenuRequest (control, screenPosition);
}
