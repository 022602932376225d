# The VST3 wrapper with a bounded state reader, and buffers that fit the
# blocks a host really hands over.
#
# JUCE 7.0.5's VST3 wrapper (juce_VST3_Wrapper.cpp) splits the component state
# a host hands to IComponent::setState into the plug-in's state and its own
# "JUCEPrivateData" trailer, trusting the trailer's size field: a size beyond
# the chunk makes it read private data and hand the plug-in a size far outside
# the chunk, and the private ValueTree is read with the unbounded recursive
# reader. A damaged or hostile project file then crashes the host before
# the plug-in's own reader runs.
#
# The mend: the VST3 target compiles a copy of the wrapper generated here,
# with only its setState path changed: the split is done by Vst3StateTrailer
# (core/), which checks every size against the chunk, and the private tree is
# read with the bounded SafeValueTreeReader. What the wrapper writes
# (getState) is untouched, and every state JUCE writes is split exactly as
# JUCE splits it, so hosts' saved projects load as before. A chunk whose
# trailer lies is given to nobody. The plug-in cannot check the chunk before
# JUCE parses it any other way: IComponent::setState is the wrapper's own, and
# a factory of our own handing out proxies of every interface the wrapper
# implements would be far larger than these few substitutions. Keeping a
# whole edited copy of the wrapper in the tree would hide which lines differ
# and silently go stale with JUCE updates. Configuration stops if the installed
# wrapper's text differs from the one this was made for (another JUCE
# version): the change must then be looked at again.
#
# The copy also adds the host's SysEx events to the block's MIDI as raw
# bytes rather than through a juce::MidiMessage, which took heap memory on
# the audio thread.
#
# The copy also grows the wrapper's scratch buffers when a host hands over a
# block longer than the one it prepared the plug-in for; JUCE wrote such
# blocks past the buffers' end. And the edit controller's parameter values,
# which on Linux the plug-in's own message thread and the host's thread both
# read and write, are only touched under a lock.
#
#   halden_use_bounded_vst3_wrapper(<VST3 target>)

# Replaces the `count` occurrences of `from` in `text`, or stops when
# there are not exactly that many.
function(_halden_wrapper_replace from to count)
    string(LENGTH "${text}" before_length)
    string(REPLACE "${from}" "" without "${text}")
    string(LENGTH "${without}" without_length)
    string(LENGTH "${from}" from_length)
    math(EXPR found "(${before_length} - ${without_length}) / ${from_length}")
    if(NOT found EQUAL ${count})
        message(FATAL_ERROR "${wrapper} is not the JUCE 7.0.5 wrapper this build patches "
                            "(found ${found} instead of ${count} of:\n${from}\n)\n"
                            "Review plugin/BoundedVst3Wrapper.cmake for this JUCE version.")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    set(text "${text}" PARENT_SCOPE)
endfunction()

function(halden_use_bounded_vst3_wrapper vst3_target)
    get_target_property(modules_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(client "${modules_path}/juce_audio_plugin_client")
    set(original_unit "${client}/juce_audio_plugin_client_VST3.cpp")
    set(wrapper "${client}/VST3/juce_VST3_Wrapper.cpp")
    set(generated "${CMAKE_CURRENT_BINARY_DIR}/BoundedVst3Wrapper.cpp")

    file(READ "${wrapper}" text)
    string(REPLACE "\r\n" "\n" text "${text}")

    # The copy lives in the build folder: its includes name the module folder.
    _halden_wrapper_replace("#include \"../utility/" "#include \"juce_audio_plugin_client/utility/" 5)

    _halden_wrapper_replace(
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n"
        "#include <juce_audio_processors/format_types/juce_VST3Common.h>\n#include \"core/formats/Vst3StateTrailer.h\"\n"
        1)

    # The edit controller's "setting state" flag is set on the host's thread
    # (setStateInformation) and read on the plug-in's message thread
    # (audioProcessorParameterChanged): an atomic, set and restored by exchange.
    _halden_wrapper_replace(
        "    bool inSetState = false;\n"
        "    std::atomic<bool> inSetState { false };\n"
        1)

    _halden_wrapper_replace([==[
        bool unusedState = false;
        auto& flagToSet = juceVST3EditController != nullptr ? juceVST3EditController->inSetState : unusedState;
        const ScopedValueSetter<bool> scope (flagToSet, true);
]==] [==[
        std::atomic<bool> unusedState { false };
        auto& flagToSet = juceVST3EditController != nullptr ? juceVST3EditController->inSetState : unusedState;
        struct RestoreFlag { std::atomic<bool>& flag; bool was; ~RestoreFlag() { flag = was; } };
        const RestoreFlag scope { flagToSet, flagToSet.exchange (true) };
]==]
        1)

    _halden_wrapper_replace(
        "auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));"
        "auto privateData = ::Vst3StateTrailer::readPrivateData (data, static_cast<size_t> (sizeInBytes));"
        1)

    _halden_wrapper_replace([==[
        auto size = (uint64) sizeAsInt;

        // Check if this data was written with a newer JUCE version
        // and if it has the JUCE private data magic code at the end
        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }

        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]==] [==[
        // The trailer's sizes are checked against the chunk (Vst3StateTrailer).
        const auto parts = ::Vst3StateTrailer::split (data, sizeAsInt > 0 ? (size_t) sizeAsInt : 0);

        if (parts.privateDataSize > 0)
            setJucePrivateStateInformation (parts.privateData, static_cast<int> (parts.privateDataSize));

        if (parts.pluginStateSize > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (parts.pluginStateSize));
]==]
        1)

    # A host that hands over more samples than it prepared the plug-in for
    # (maxSamplesPerBlock) made the wrapper's scratch buffers, sized for the
    # prepared block, receive samples past their end: heap corruption. The
    # buffers now grow to fit such a block, once.
    _halden_wrapper_replace([==[
        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
        {]==] [==[
        // A host that hands over more samples than it prepared the plug-in for
        // gets buffers grown to fit (once; an allocation on its audio thread)
        // rather than samples written past their end.
        if (data.numSamples > processSetup.maxSamplesPerBlock)
        {
            processSetup.maxSamplesPerBlock = data.numSamples;
            bufferMapper.prepare (data.numSamples);
        }

        // If all of these are zero, the host is attempting to flush parameters without processing audio.
        if (data.numSamples != 0 || data.numInputs != 0 || data.numOutputs != 0)
        {]==]
        1)

    # On Linux, until a host attaches its run loop (an editor opens), JUCE
    # runs the plug-in's message thread itself, and the edit controller takes
    # that thread for the host's: a parameter change reported there writes
    # the controller's parameter objects (EditController::setParamNormalized)
    # while the host sets and reads the same values on its own thread. The
    # values are now read and written under a lock held for nothing else (so
    # no call into the plug-in or the host is made while it is held).
    _halden_wrapper_replace(
        "class JuceVST3EditController : public Vst::EditController,\n"
        [==[
// The edit controller's parameter values (Vst::Parameter::valueNormalized) are
// read and written by the host's thread and, on Linux, by the plug-in's own
// message thread: only under this lock, which is held for nothing else.
static SpinLock parameterValueLock;

// Stores the value; true when it differs from the one it replaces.
static bool exchangeParameterValue (Vst::ParamValue& field, Vst::ParamValue value)
{
    const SpinLock::ScopedLockType sl (parameterValueLock);
    return std::exchange (field, value) != value;
}

class JuceVST3EditController : public Vst::EditController,
]==]
        1)
    _halden_wrapper_replace([==[
            if (v != valueNormalized)
            {
                valueNormalized = v;

]==] [==[
            if (exchangeParameterValue (valueNormalized, v))
            {
]==]
        1)
    _halden_wrapper_replace([==[
            if (valueNormalized != v)
            {
                valueNormalized = v;
                changed();
]==] [==[
            if (exchangeParameterValue (valueNormalized, v))
            {
                changed();
]==]
        1)
    _halden_wrapper_replace([==[
    void paramChanged (Steinberg::int32 parameterIndex, Vst::ParamID vstParamId, double newValue)
    {]==] [==[
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID tag) override
    {
        const SpinLock::ScopedLockType sl (parameterValueLock);
        return EditController::getParamNormalized (tag);
    }

    void paramChanged (Steinberg::int32 parameterIndex, Vst::ParamID vstParamId, double newValue)
    {]==]
        1)
    _halden_wrapper_replace(
        "EditController::getParamNormalized (programParameterId)"
        "getParamNormalized (programParameterId)"
        1)

    # JUCE turns every SysEx event of the host into a juce::MidiMessage
    # (MidiEventList::toMidiBuffer -> MidiMessage::createSysExMessage), which
    # takes heap memory on the audio thread. The copy adds SysEx to the
    # block's MIDI as raw bytes, framed in room the component owns
    # (core/Vst3SysEx.h); every other event is converted by JUCE as before.
    _halden_wrapper_replace(
        "#include \"core/formats/Vst3StateTrailer.h\"\n"
        "#include \"core/formats/Vst3StateTrailer.h\"\n#include \"core/Vst3SysEx.h\"\n"
        1)
    _halden_wrapper_replace(
        "MidiEventList::toMidiBuffer (midiBuffer, *data.inputEvents);"
        "addHostEventsToMidiBuffer (*data.inputEvents);"
        1)
    _halden_wrapper_replace([==[
    MidiBuffer midiBuffer;
    ClientBufferMapper bufferMapper;
]==] [==[
    MidiBuffer midiBuffer;
    ClientBufferMapper bufferMapper;

    // Where a SysEx event of the host is framed before it is added.
    ::Vst3SysEx::Scratch sysExScratch;

    // One event as an event list, for JUCE's own conversion.
    struct OneEventList final : public Steinberg::Vst::IEventList
    {
        explicit OneEventList (const Steinberg::Vst::Event& e) : event (e) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::int32 PLUGIN_API getEventCount() override { return 1; }

        Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override
        {
            if (index != 0)
                return Steinberg::kResultFalse;

            e = event;
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }

        Steinberg::Vst::Event event;
    };

    // The host's events as the block's MIDI: SysEx as raw bytes, everything
    // else as JUCE converts it.
    void addHostEventsToMidiBuffer (Steinberg::Vst::IEventList& events)
    {
        const auto numEvents = events.getEventCount();

        for (Steinberg::int32 i = 0; i < numEvents; ++i)
        {
            Steinberg::Vst::Event e;

            if (events.getEvent (i, e) != Steinberg::kResultOk)
                continue;

            if (e.type == Steinberg::Vst::Event::kDataEvent)
            {
                ::Vst3SysEx::AddToBuffer (midiBuffer, e.data.bytes, (size_t) e.data.size, (int) e.sampleOffset, sysExScratch);
                continue;
            }

            OneEventList one (e);
            MidiEventList::toMidiBuffer (midiBuffer, one);
        }
    }
]==]
        1)

    set(text "// Generated by plugin/BoundedVst3Wrapper.cmake from\n// ${wrapper}\n// with a bounded state reader; do not edit.\n\n${text}")

    # Written only when it changes, so configuring again rebuilds nothing.
    file(WRITE "${generated}.new" "${text}")
    configure_file("${generated}.new" "${generated}" COPYONLY)
    file(REMOVE "${generated}.new")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}")

    # JUCE's unit (which only includes the wrapper) leaves the VST3 client's
    # sources; the generated copy takes its place in the VST3 target.
    get_target_property(client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FIND client_sources "${original_unit}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "${original_unit} is not among the VST3 client's sources: "
                            "review plugin/BoundedVst3Wrapper.cmake for this JUCE version.")
    endif()
    list(REMOVE_ITEM client_sources "${original_unit}")
    set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${client_sources}")
    target_sources(${vst3_target} PRIVATE "${generated}")
endfunction()
