#pragma once

#include "widgets/MeterBallistics.h"
#include "widgets/OxForwardingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the bar meter and the needle meter share: a JUCE component with the
    control base, a tooltip and a timer that ticks every 50 ms for the
    meter's whole life, the level smoothing (MeterBallistics), the level
    setter and the mouse forwarding of the control base. Neither meter takes
    input of its own.

    The module feeds a meter through the generic value entry, usually from
    its audio thread once per block: off the message thread the control
    base queues the level (one pending level per meter, replaced by a newer
    one, without allocating), and the queue applies it here on the message
    thread. Each meter's tick moves the shown level and repaints only what
    changed.

    Message thread only, except a SetValue without the display flag (which
    does nothing).
*/
class OxMeterBase : public OxForwardingComponent,
                    public juce::SettableTooltipClient,
                    public juce::Timer
{
public:
    ~OxMeterBase() override;

    const MeterBallistics& GetBallistics() const noexcept { return ballistics; }

    //==============================================================================
    // OxComponent

    /** Releases the skin's resources and deletes the meter. */
    void DeleteSelf() override;

    /** The new target level when the display flag is set; a level that is
        not a finite number, or the current target again, is ignored. The
        module is never called. */
    void SetValue (double value, bool updateDisplay, bool notifyModule, bool notifyListeners) override;

protected:
    /** Message thread. Starts the timer. */
    OxMeterBase (OxCore* owner, const MeterBallistics& initialBallistics);

    MeterBallistics ballistics;

private:
    JUCE_DECLARE_NON_COPYABLE (OxMeterBase)
};
