// The look and feel's drawing operations, in the order of JUCE's interfaces.
#include "widgets/OxLookAndFeel.h"

#include "core/formats/VarConversion.h"

namespace
{
// These identifiers name the component properties that select drawing variants. Reading a missing
// property gives a void value whose text is empty, so a component that sets none of them gets the
// plain look.
const juce::Identifier styleProperty ("style");
const juce::Identifier curveSizeProperty ("curveSize");
const juce::Identifier backButtonColorProperty ("backButtonColor");
const juce::Identifier textColorProperty ("textColor");
const juce::Identifier textColorValProperty ("text-color-val");
const juce::Identifier multiLineProperty ("multiLine");
const juce::Identifier maxLinesProperty ("maxLines");

// The match is exact and case-sensitive. A component without the property compares as an empty
// string and so matches none of the style names used here.
bool hasStyle (const juce::Component& c, const char* style)
{
    return c.getProperties()[styleProperty].toString() == style;
}

// A colour property in hexadecimal ARGB; transparent when missing or empty.
juce::Colour hexColourProperty (const juce::Component& c, const juce::Identifier& name)
{
    // The text needs all eight digits: "ff102030" is opaque, while "102030" is read as 0x00102030,
    // whose alpha of zero makes it invisible.
    const auto text = c.getProperties()[name].toString();
    return text.isEmpty() ? juce::Colour() : juce::Colour ((juce::uint32) text.getHexValue32());
}
} // namespace

//==============================================================================
int OxLookAndFeel::getDefaultScrollbarWidth()
{
    return 11;
}

//==============================================================================
void OxLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool over, bool down)
{
    const auto bounds = button.getLocalBounds();

    // Round buttons are finished in this branch, so neither the toggle state nor keyboard focus
    // changes their look.
    if (hasStyle (button, "round"))
    {
        // A missing curveSize reads as 0 and is raised to a radius of 1.
        const auto corner = juce::jmax (1.0f, (float) button.getProperties()[curveSizeProperty]);
        // The stroke is centred on the edge of this area, so the inset keeps it inside the
        // component: at width 80 the area runs from 1 to 79 and the line reaches 79.5. The limits
        // stop a button narrower or lower than 2 from getting a negative size.
        const auto area = juce::Rectangle<float> (1.0f, 1.0f,
                                                  juce::jmax (0.0f, (float) bounds.getWidth() - 2.0f),
                                                  juce::jmax (0.0f, (float) bounds.getHeight() - 2.0f));

        // Hover and pushed share one fill, so only the outline below tells them apart. At rest, a
        // button without backButtonColor has a transparent fill and shows just its outline.
        g.setColour (down || over ? mapColour ("button-pushed") : hexColourProperty (button, backButtonColorProperty));
        g.fillRoundedRectangle (area, corner);

        g.setColour (down ? juce::Colour (0xff000000) : over ? juce::Colour (0xff555555) : juce::Colour (0xffd3d3d3));
        g.drawRoundedRectangle (area, corner, 1.0f);
        return;
    }

    const char* fill = down ? "button-pushed" : over ? "button-hover" : "button-normal";

    // A button that is switched on reverses the scheme: it looks pushed at rest and normal while
    // held down. Hover then no longer changes the fill, only the outline.
    if (button.getToggleState())
        fill = down ? "button-normal" : "button-pushed";

    const char* outline = nullptr;

    if (button.hasKeyboardFocus (true))
        outline = down || over ? "button-outline-focused-hover-pushed" : "button-focused";
    else
        outline = down || over ? "button-outline-hover-pushed" : "button-outline-normal";

    // The fill comes first because both calls use the same bounds; in the other order it would
    // cover the outline.
    g.setColour (mapColour (fill));
    g.fillRect (bounds);
    g.setColour (mapColour (outline));
    g.drawRect (bounds, 1);
}

void OxLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool over, bool down)
{
    // The colour is settled in steps, later ones winning: the mapped state colour, then the round
    // style's exceptions, then the button's own textColor, which applies even when the button is
    // disabled.
    auto colour = mapColour (down ? "button-text-pushed" : over ? "button-text-hover" : "button-text-normal");

    if (hasStyle (button, "round"))
    {
        if (! button.isEnabled())
            colour = mapColour ("button-text-disabled");
        else if (! down && ! over)
            colour = juce::Colours::white;
    }

    // The check for text is needed because hexColourProperty turns an empty value into
    // transparent, which would hide the caption.
    if (button.getProperties()[textColorProperty].toString().isNotEmpty())
        colour = hexColourProperty (button, textColorProperty);

    // Drawn in the context's current font: this look and feel sets none here.
    g.setColour (colour);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void OxLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool over, bool down)
{
    // JUCE's version draws its box through the virtual drawTickBox, so radio buttons come back to
    // this class's override below.
    if (! hasStyle (button, "custom_checkbox_slider"))
    {
        juce::LookAndFeel_V4::drawToggleButton (g, button, over, down);
        return;
    }

    // The slider sets have no pushed picture, and a state without one shows the normal picture.
    // Asking for hover while the button is down keeps the highlight during a press.
    DrawArt (g, button.getToggleState() ? Art::checkboxSliderOn : Art::checkboxSliderOff,
             down || over ? artHover : artNormal, button.getLocalBounds());
}

void OxLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                 bool ticked, bool isEnabled, bool over, bool down)
{
    auto* toggle = dynamic_cast<juce::ToggleButton*> (&component);

    // Group 0 is JUCE's value for a button in no radio group, so ordinary checkboxes and
    // components that are not toggle buttons keep the standard box.
    if (toggle == nullptr || toggle->getRadioGroupId() == 0)
    {
        juce::LookAndFeel_V4::drawTickBox (g, component, x, y, w, h, ticked, isEnabled, over, down);
        return;
    }

    // The enabled argument is not used: a disabled parent disables the box too.
    const int state = ! component.isEnabled() ? artDisabled : down ? artPushed : over ? artHover : artNormal;
    const juce::Rectangle<int> area (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h));

    // Pressing an unticked radio button already shows the ticked disc, because the radioOff set
    // uses that picture for its pushed state.
    DrawArt (g, ticked ? Art::radioOn : Art::radioOff, state, area);
}

//==============================================================================
void OxLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                  int, int, int, int, juce::ComboBox& box)
{
    g.fillAll (juce::Colour (Palette::midGrey));

    // JUCE passes no hover flag here, so the arrow's framed hover picture is not requested. The
    // arrow's place comes from the box size and the picture size, not from the button rectangle
    // JUCE supplies.
    DrawArt (g, Art::dropDownArrow, isButtonDown ? artPushed : artNormal,
             ComboArrowBounds (width, height, GetArtSize (Art::dropDownArrow)));

    // The veil has an alpha of 0x66, or 102 of 255, about 40 percent. It is painted last so that
    // it dims the arrow too; the box's text is a child label, drawn later and not covered.
    if (! box.isEnabled())
        g.fillAll (juce::Colour (0x663c3c3c));
}

juce::PopupMenu::Options OxLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const auto longestWidth = label.getFont().getStringWidthFloat (LongestItemText (box));

    // The width is only a lower limit, so the menu can still grow for wider items.
    return juce::PopupMenu::Options().withTargetComponent (&box)
                                     .withTargetScreenArea (box.getScreenBounds())
                                     .withMinimumWidth (ComboPopupMinimumWidth (box.getWidth(), longestWidth));
}

//==============================================================================
void OxLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is edited, its text editor shows the text, so drawing it here as well would
    // double it.
    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        const auto colour = label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha);
        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        const auto& properties = label.getProperties();
        const bool multiLine = properties[multiLineProperty].toString() == "on";
        const auto* spaced = dynamic_cast<const LineSpacedLabel*> (&label);

        g.setColour (colour);
        g.setFont (font);

        // Custom line spacing needs a TextLayout, as drawFittedText has no such setting. This
        // route is limited by width only: it ignores maxLines and neither squeezes nor shortens
        // text that is too tall.
        if (multiLine && spaced != nullptr && spaced->GetLineSpacing() != 0.0f)
        {
            juce::AttributedString text;
            text.append (label.getText(), font, colour);
            text.setJustification (label.getJustificationType());
            text.setLineSpacing (spaced->GetLineSpacing());

            juce::TextLayout layout;
            layout.createLayout (text, (float) textArea.getWidth());
            layout.draw (g, textArea.toFloat());
        }
        else if (multiLine)
        {
            // The test with contains matters because a missing property would otherwise convert to
            // 0 lines. The final 0.0f asks JUCE for its default minimum horizontal scale.
            const int maxLines = properties.contains (maxLinesProperty) ? VarConversion::ToInt (properties[maxLinesProperty]) : 9999;
            g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines, 0.0f);
        }
        else
        {
            const auto fontHeight = font.getHeight();
            // The count is the number of whole lines that fit: a height of 50 with a font height
            // of 16 gives 3. At least one line is allowed even in a very low label, and a zero
            // font height skips the division.
            const int maxLines = fontHeight > 0.0f ? juce::jmax (1, (int) ((float) textArea.getHeight() / fontHeight)) : 1;
            g.drawFittedText (label.getText(), textArea, label.getJustificationType(), maxLines,
                              label.getMinimumHorizontalScale());
        }

        // This sets the colour for the drawRect after the branches, so nothing in between may
        // change it.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    // The outline is as thick as the label's top border (none for 0).
    g.drawRect (label.getLocalBounds(), label.getBorderSize().getTop());
}

//==============================================================================
void OxLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                bool drawTitleTextOnLeft)
{
    // The colours are looked up through the window, so one window can override them without
    // changing the look and feel.
    g.setColour (window.findColour (window.isActiveWindow() ? titleBarActiveColourId : titleBarInactiveColourId));
    g.fillRect (0, 0, w, h);

    g.setColour (window.findColour (titleTextColourId));
    g.drawText (window.getName(), titleSpaceX, 1, titleSpaceW, h < 3 ? 0 : h - 2,
                drawTitleTextOnLeft ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

juce::Button* OxLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Only the close button is offered; for the other types the null result leaves the window
    // without that button.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    auto* button = new juce::ImageButton ("Go Away");
    // The button keeps the images it is given here, so createCloseButtonImages must have run
    // before, and running it again does not alter existing buttons. The transparent overlays leave
    // the pictures untinted, and the alpha threshold of 0 makes the whole rectangle clickable,
    // including the clear corners.
    button->setImages (true, true, true,
                       closeNormal, 1.0f, juce::Colour(),
                       closeOver, 1.0f, juce::Colour(),
                       closeDown, 1.0f, juce::Colour(),
                       0.0f);
    // The caller takes ownership of the button.
    return button;
}

//==============================================================================
juce::Rectangle<int> OxLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                      juce::Rectangle<int> parentArea)
{
    // This layout is only measured, so its colour does not matter. drawTooltip lays the text out
    // again through the same function, which keeps the drawn text in step with the size reserved
    // here.
    const auto layout = LayoutTooltipText (tipText, juce::Colours::black);
    return PlaceTooltip (layout.getWidth(), layout.getHeight(), screenPos, parentArea);
}

void OxLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    constexpr float corner = 5.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, corner);

    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // The half-unit inset puts the stroke exactly on the outer pixels: at width 100 its centre
    // runs from 0.5 to 99.5 and it covers 0 to 100.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f),
                            corner, 1.0f);

    LayoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

//==============================================================================
int OxLookAndFeel::getTabButtonSpaceAroundImage()
{
    return 0;
}

void OxLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool over, bool down)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    // The front tab keeps the pushed fill even under the mouse, so the selected tab stays
    // recognisable.
    const char* fill = down || button.isFrontTab() ? "button-pushed" : over ? "button-hover" : "button-normal";
    const char* outline = nullptr;

    // Only focus on the tab itself counts here, whereas drawButtonBackground also accepts focus in
    // a child component.
    if (button.hasKeyboardFocus (false))
        outline = down || over ? "button-outline-focused-hover-pushed" : "button-outline-focused-normal";
    else
        outline = down || over ? "button-outline-hover-pushed" : "button-outline-normal";

    const auto shape = TabShape (width, height, button.getIndex(), button.getTabbedButtonBar().getNumTabs());

    g.setColour (mapColour (fill));
    g.fillPath (shape);
    g.setColour (mapColour (outline));
    g.strokePath (shape, juce::PathStrokeType (1.0f));

    // The text follows the mouse state alone, so the front tab at rest has normal text on the
    // pushed fill.
    g.setColour (mapColour (down ? "button-text-pushed" : over ? "button-text-hover" : "button-text-normal"));
    // A margin of 4 stays free on each side, so a tab 100 wide leaves 92 for the text.
    g.drawFittedText (button.getButtonText(), 4, 0, width < 9 ? 0 : width - 8, height, juce::Justification::centred, 1);
}

//==============================================================================
void OxLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                     double progress, const juce::String& textToShow)
{
    g.fillAll (bar.findColour (juce::ProgressBar::backgroundColourId));

    // A negative progress (indeterminate) shows no bar and no animation.
    if (progress >= 0.0)
    {
        // At width 200, a progress of 0.5 fills 99 pixels and 1.0 fills 199. Zero would give -1,
        // which the limit raises to 0, and values above 1 cannot pass the full width.
        const auto filled = juce::jlimit (0, width, VarConversion::TruncateToInt ((double) width * progress - 1.0));
        g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
        g.fillRect (0, 0, filled, height);
    }

    if (textToShow.isNotEmpty())
    {
        // One number from 0 to 255 sets all three channels, so the text is a shade of grey, black
        // by default. Limiting it before the cast matters: 300 would otherwise wrap round to 44.
        const auto level = (juce::uint8) juce::jlimit (0, 255, VarConversion::ToInt (bar.getProperties().getWithDefault (textColorValProperty, 0)));
        g.setColour (juce::Colour (level, level, level));
        g.drawFittedText (textToShow, 0, 0, width, height, juce::Justification::centred, 1);
    }
}

bool OxLookAndFeel::isProgressBarOpaque (juce::ProgressBar&)
{
    // Reporting the bar as not opaque makes JUCE paint what lies behind it, which a translucent
    // background colour needs.
    return false;
}

//==============================================================================
void OxLookAndFeel::drawStretchableLayoutResizerBar (juce::Graphics& g, int, int, bool,
                                                     bool isMouseOver, bool isMouseDragging)
{
    // An idle bar paints nothing, so its parent shows through. Dragging is tested as well because
    // the pointer can leave the bar during a drag.
    if (isMouseOver || isMouseDragging)
        g.fillAll (juce::Colour (Palette::accent));
}
