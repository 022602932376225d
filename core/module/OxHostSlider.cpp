// The host object: the slider block (entries 58 to 70).
//
// The module builds its panel and changes its sliders on the message thread.
// Setters called from another thread are carried out there later (looking
// the slider up again); getters answer at once under the registry lock. An
// id that names no slider makes an entry do nothing; getters then answer 0.0.

#include "core/module/OxHost.h"

#include "core/module/WidgetEntries.h"
#include "widgets/OxSlider.h"

namespace
{
template <typename Function>
void changeSlider (OxCore* core, int id, Function change)
{
    WidgetEntries::ChangeWidget<OxSlider> (core, id, change);
}

template <typename Function>
double readSlider (OxCore* core, int id, Function read)
{
    return WidgetEntries::ReadFiniteNumber<OxSlider> (core, id, read);
}
} // namespace

int OxHost::CreateSlider (ModuleControl* control, bool vertical, double min, double max,
                          double defaultValue, int steps)                                       // 58
{
    if (! WidgetEntries::CanCreateControl (core, control))
        return -1;

    auto slider = std::make_unique<OxSlider> (core, vertical);
    slider->SetRange (min, max, defaultValue, steps);
    slider->moduleText = true;
    return WidgetEntries::AddCreatedControl (core, std::move (slider), control);
}

void OxHost::SetSliderSkew (int id, double skew, int symmetric)                                 // 59
{
    changeSlider (core, id, [skew, symmetric] (OxSlider& slider) { slider.SetSkew (skew, symmetric != 0); });
}

void OxHost::SetSliderSkewFromMidPoint (int id, double mid)                                     // 60
{
    changeSlider (core, id, [mid] (OxSlider& slider) { slider.SetSkewFromMidPoint (mid); });
}

void OxHost::SetSliderRange (int id, double min, double max, double defaultValue, int steps)    // 61
{
    changeSlider (core, id, [=] (OxSlider& slider) { slider.SetRange (min, max, defaultValue, steps); });
}

void OxHost::SetSliderSensitivity (int id, double fraction)                                     // 62
{
    changeSlider (core, id, [fraction] (OxSlider& slider) { slider.SetSensitivity (fraction); });
}

void OxHost::SetSliderHandleSize (int id, int width, int height)                                // 63
{
    changeSlider (core, id, [width, height] (OxSlider& slider) { slider.SetHandleSize (width, height); });
}

void OxHost::SetSliderTrackThickness (int id, int thickness)                                    // 64
{
    changeSlider (core, id, [thickness] (OxSlider& slider) { slider.SetTrackThickness (thickness); });
}

void OxHost::SetSliderRelativeDrag (int id, juce::uint8 relative)                               // 65
{
    // Taken as a byte: a module may pass any value there, and only its
    // lowest bit says whether the drag is relative.
    const bool on = (relative & 1) != 0;
    changeSlider (core, id, [on] (OxSlider& slider) { slider.SetRelativeDrag (on); });
}

void OxHost::SetSliderMinEndInset (int id, int pixels)                                          // 66
{
    changeSlider (core, id, [pixels] (OxSlider& slider) { slider.SetMinEndInset (pixels); });
}

void OxHost::SetSliderMaxEndInset (int id, int pixels)                                          // 67
{
    changeSlider (core, id, [pixels] (OxSlider& slider) { slider.SetMaxEndInset (pixels); });
}

double OxHost::SliderValueToProportion (int id, double value)                                   // 68
{
    return readSlider (core, id, [value] (OxSlider& slider) { return slider.valueToProportionOfLength (value); });
}

double OxHost::GetSliderProportion (int id)                                                     // 69
{
    return readSlider (core, id, [] (OxSlider& slider) { return slider.valueToProportionOfLength (slider.getValue()); });
}

double OxHost::SliderProportionToValue (int id, double proportion)                              // 70
{
    return readSlider (core, id, [proportion] (OxSlider& slider) { return slider.proportionOfLengthToValue (proportion); });
}
