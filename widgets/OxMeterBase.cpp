#include "widgets/OxMeterBase.h"

#include "core/container/OxContainer.h"

OxMeterBase::OxMeterBase (OxCore* o, const MeterBallistics& initialBallistics)
    : OxForwardingComponent (o),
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
