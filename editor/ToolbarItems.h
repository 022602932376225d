#pragma once

#include "editor/ColorPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

class OxCore;
class OxLED;
class OxSlider;

/** Base of every toolbar item: fills the whole item with its drawing, never
    reacts to keys and draws no framework button background. */
class MyBorderToolbarItem : public juce::ToolbarItemComponent
{
public:
    MyBorderToolbarItem (int id, const juce::String& name);

    bool keyPressed (const juce::KeyPress&) override { return false; }
    void resized() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

protected:
    /** 3 disabled (the item or a parent), else 2 pressed, 1 hovered, 0 normal. */
    int GetDrawState (bool isMouseOver, bool isMouseDown) const;

    /** True for a release of the left button inside the item. */
    bool IsLeftReleaseInside (const juce::MouseEvent&) const;

    int border = 0;
    juce::Rectangle<int> contentArea;
    bool drawButtonBackground = false;
};

/** The icon button. A left-button release inside sends the change message. */
class CustomToolbarButton : public MyBorderToolbarItem, public juce::ChangeBroadcaster
{
public:
    CustomToolbarButton (int id, const juce::String& name);

    void mouseUp (const juce::MouseEvent&) override;
    bool getToolbarItemSizes (int depth, bool vertical, int& preferred, int& minimum, int& maximum) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
    juce::String getTooltip() override { return tooltipText; }

    void SetButtonText (const juce::String& newText) { tooltipText = newText; }

    /** The next release sends nothing (set after a menu closes on this button). */
    void SetIgnoreNextRelease (bool ignore) noexcept { ignoreNextRelease = ignore; }

    /** The quality item's yellow disc (oversampling above 1x). */
    void SetHighlighted (bool on);

protected:
    bool ignoreNextRelease = false;
    juce::String tooltipText;
    bool highlighted = false;
};

/** The MIDI learn button with its activity lamp. */
class MIDIButton : public CustomToolbarButton
{
public:
    MIDIButton (int id, const juce::String& name, OxCore* owner);
    ~MIDIButton() override;

    OxLED* GetLamp() const noexcept { return lamp.get(); }

private:
    OxCore* core;
    std::unique_ptr<OxLED> lamp;
};

/** The two-state cable toggle. */
class CustomToolbarToggle : public MyBorderToolbarItem, public juce::ChangeBroadcaster
{
public:
    CustomToolbarToggle (int id, const juce::String& name);

    void mouseUp (const juce::MouseEvent&) override;
    bool getToolbarItemSizes (int depth, bool vertical, int& preferred, int& minimum, int& maximum) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
    juce::String getTooltip() override { return tooltipText; }

    void SetButtonText (const juce::String& newText) { tooltipText = newText; }
    void SetToggleState (bool on);
    bool GetToggleState() const noexcept { return toggleState; }

private:
    juce::String tooltipText;
    bool toggleState = false;
};

/** The preset name field; a click sends the change message unless the preset
    list was showing when the mouse went down. */
class ToolbarPresetDisplay : public MyBorderToolbarItem,
                             private juce::Button::Listener,
                             public juce::ChangeBroadcaster
{
public:
    ToolbarPresetDisplay (int id, const juce::String& name, OxCore* owner);
    ~ToolbarPresetDisplay() override;

    void mouseDown (const juce::MouseEvent&) override;
    bool getToolbarItemSizes (int depth, bool vertical, int& preferred, int& minimum, int& maximum) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
    juce::String getTooltip() override { return text; }

    void SetText (const juce::String& newText);
    const juce::String& GetText() const noexcept { return text; }
    void SetModified (bool modified);
    bool IsModified() const noexcept { return modifiedState; }

    /** The text drawn: the preset name, or "<Select Preset>" while empty. */
    juce::String GetShownText() const;

    /** Where the name is drawn. */
    static juce::Rectangle<int> TextArea() noexcept { return { 20, 9, 204, 20 }; }

private:
    void buttonClicked (juce::Button*) override;

    juce::String text;
    bool modifiedState = false;
    OxCore* core;
    bool listWasShowing = false;
};

/** The popup slider of the transparency button: closes at any mouse press
    outside it. Its slider belongs to no instance (the owner is not passed on):
    the level it sets is a cable display setting, not a setting of the sound. */
class PopupSlider : public juce::Component,
                    private juce::Slider::Listener,
                    public juce::ChangeBroadcaster
{
public:
    PopupSlider (OxCore* owner, double minimum, double maximum);
    ~PopupSlider() override;

    void paint (juce::Graphics&) override;

    /** Opens at the point (anchor coordinates) inside the nearest editor shell
        among the anchor's parents (else its top-level component). */
    void Show (juce::Component& anchor, juce::Point<int> point);
    void Close();
    bool IsShowing() const { return getParentComponent() != nullptr; }

    juce::Slider& GetSlider() noexcept;

private:
    void sliderValueChanged (juce::Slider*) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::unique_ptr<OxSlider> slider;
    bool listeningToDesktop = false;
};

/** The cable transparency button: opens its popup slider on release. */
class CustomTransparencyButton : public CustomToolbarButton, private juce::ChangeListener
{
public:
    CustomTransparencyButton (int id, const juce::String& name, OxCore* owner);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

    PopupSlider& GetPopup() noexcept { return popup; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    PopupSlider popup;
    bool popupWasOpen = false;
};

/** The cable colour item: a round swatch over a chevron. A click opens the
    swatch's picker under the item; a choice made there is reported with the
    item's change message. */
class CustomToolbarColorPicker : public MyBorderToolbarItem,
                                 private juce::ChangeListener,
                                 public juce::ChangeBroadcaster,
                                 private juce::Button::Listener
{
public:
    CustomToolbarColorPicker (int id, const juce::String& name);
    ~CustomToolbarColorPicker() override;

    bool getToolbarItemSizes (int depth, bool vertical, int& preferred, int& minimum, int& maximum) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>&) override;
    void mouseDown (const juce::MouseEvent&) override;
    juce::String getTooltip() override { return getName(); }

    juce::uint32 GetColour() const noexcept { return swatch.GetColour(); }
    bool IsRandom() const noexcept { return swatch.IsRandom(); }
    void SetColour (juce::uint32 argb, bool isRandom);

    ColorCircle& GetSwatch() noexcept { return swatch; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    ColorCircle swatch;
    bool popupWasOpen = false;
};

/** The standalone tempo field: drag up/down or type a value (1 to 450 BPM). */
class ToolbarTempoControl : public MyBorderToolbarItem,
                            private juce::Label::Listener,
                            public juce::ChangeBroadcaster
{
public:
    ToolbarTempoControl (int id, const juce::String& name);
    ~ToolbarTempoControl() override;

    bool getToolbarItemSizes (int depth, bool vertical, int& preferred, int& minimum, int& maximum) override;
    void paintButtonArea (juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown) override;
    void contentAreaChanged (const juce::Rectangle<int>&) override {}

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void SetTempo (float bpm);
    float GetTempo() const noexcept { return value; }

    juce::Label& GetLabel() noexcept { return label; }

    static constexpr float minimumTempo = 1.0f, maximumTempo = 450.0f;

private:
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;

    float value = 120.0f;
    juce::Label label;
    bool hover = false, dragged = false;
    float dragStartValue = 120.0f;
};
