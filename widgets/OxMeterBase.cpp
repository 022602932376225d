#include "widgets/OxMeterBase.h"

#include "core/container/OxContainer.h"

OxMeterBase::OxMeterBase (OxCore* o, const MeterBallistics& initialBallistics)
    : OxComponent (o, this),
      ballistics (initialBallistics)
{
    startTimer (MeterBallistics::tickIntervalMs);
}

OxMeterBase::~OxMeterBase()
{
    stopTimer();
}

void OxMeterBase::DeleteSelf()
{
    OxComponent::DeleteSelf();

    // Out of the registry before it goes, so no other thread finds it half destroyed.
    if (auto* container = GetContainer())
        container->DeleteControl (this);
    else
        delete this;
}

void OxMeterBase::SetValue (double value, bool updateDisplay, bool, bool)
{
    // Without the display flag the call may come from any thread: nothing is touched.
    if (updateDisplay)
        ballistics.SetLevel (value);
}

//==============================================================================
void OxMeterBase::mouseMove (const juce::MouseEvent& e)
{
    ForwardMouseMove (e);
}

void OxMeterBase::mouseDrag (const juce::MouseEvent& e)
{
    ForwardMouseDrag (e);
}

void OxMeterBase::mouseExit (const juce::MouseEvent& e)
{
    ForwardMouseExit (e);
}

void OxMeterBase::mouseDown (const juce::MouseEvent& e)
{
    ForwardMouseDown (e);
}

void OxMeterBase::mouseUp (const juce::MouseEvent& e)
{
    ForwardMouseUp (e);
}

void OxMeterBase::mouseDoubleClick (const juce::MouseEvent& e)
{
    ForwardMouseDoubleClick (e);
}
