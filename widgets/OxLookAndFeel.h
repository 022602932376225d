#pragma once

#include "skin/StateImageSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <mutex>

/** The process-wide look and feel that paints the standard JUCE widgets of the
    editor shell, its dialogs, preference pages and mapping tables: a dark
    palette, a named colour map for buttons, built-in vector art (combo-box
    arrow, radio buttons, a pill-shaped checkbox slider) and a few
    per-component properties through which the code creating a widget picks a
    variant:

    - "style": "round" for the rounded text button, "custom_checkbox_slider"
      for the pill art on a toggle button;
    - "curveSize": corner size of a round button (at least 1);
    - "backButtonColor": hexadecimal ARGB fill of a round button at rest
      (missing or empty: transparent);
    - "textColor": hexadecimal ARGB text colour of a button (replaces the
      state colour when not empty);
    - "text-color-val": grey level 0..255 of a progress bar's text (black when
      missing);
    - "multiLine": "on" draws a label's text over several lines;
    - "maxLines": the most lines of such a label (9999 when missing).

    One instance per process, created by GetInstance, which makes it JUCE's
    default look and feel; the shut-down of the last instance deletes it with
    DeleteInstance. Message thread only, like all painting.
*/
class OxLookAndFeel : public juce::LookAndFeel_V4
{
public:
    //==============================================================================
    /** The fixed colours the drawing operations use. */
    struct Palette
    {
        static constexpr juce::uint32 lightGrey   = 0xffd3d3d3;
        static constexpr juce::uint32 midGrey     = 0xffa6a6a6;
        static constexpr juce::uint32 darkGrey    = 0xff666666;
        static constexpr juce::uint32 outlineGrey = 0xff7a7a7a;
        static constexpr juce::uint32 panel       = 0xff282828;
        static constexpr juce::uint32 accent      = 0xff896aa8;
        static constexpr juce::uint32 ink         = 0xff010101;
    };

    /** Colour ids of our own, read by the window title bar and the in-editor
        dialog frame. */
    enum ColourIds
    {
        dialogBodyColourId       = 0x5000000,
        titleBarActiveColourId   = 0x5000001,  // also the dialog title bar
        titleTextColourId        = 0x5000002,
        titleBarInactiveColourId = 0x5000005
    };

    /** The built-in pictures. */
    enum class Art
    {
        dropDownArrow,
        radioOn,
        radioOff,
        checkboxSliderOn,
        checkboxSliderOff
    };

    /** Picture states, as image sets number them. */
    enum ArtState
    {
        artNormal = StateImageSet::normalState,
        artHover = StateImageSet::hoverState,
        artPushed = StateImageSet::pushedState,
        artDisabled = StateImageSet::disabledState
    };

    /** Implemented by labels that lay multi-line text out with their own line
        spacing; drawLabel uses it for labels whose "multiLine" property is
        "on" and whose spacing is not 0. */
    class LineSpacedLabel
    {
    public:
        virtual ~LineSpacedLabel() = default;
        virtual float GetLineSpacing() const = 0;
    };

    //==============================================================================
    /** The process-wide instance; the first call creates it and makes it JUCE's
        default look and feel. Message thread only. */
    static OxLookAndFeel* GetInstance();

    /** The instance when it exists, else null (creates nothing). Message thread only. */
    static OxLookAndFeel* GetInstanceWithoutCreating() noexcept;

    /** Deletes the instance when it exists: JUCE's default look and feel is
        reset first (when it is this one), then the process-wide pointer is
        cleared. Components that still name it as their own look and feel fall
        back to the default. Message thread only. */
    static void DeleteInstance();

    ~OxLookAndFeel() override;

    //==============================================================================
    /** The named colour map ("button-normal", "button-text-pushed", ...);
        transparent black for a key that is not there. Any thread (the map
        never changes after construction). */
    juce::Colour GetNamedColour (const juce::String& key) const;

    /** "Arial" at height 15 ("Arial Unicode MS" at 17 on macOS). */
    juce::Font GetMenuFont() const { return menuFont; }

    /** "Arial" at height 14. */
    juce::Font GetComboFont() const { return comboFont; }

    /** Draws a state of a built-in picture scaled into the area (through its
        image set: a state without a picture draws the normal one, a missing
        disabled picture gets the dimming overlay). Message thread only. */
    void DrawArt (juce::Graphics& g, Art art, int state, juce::Rectangle<int> area);

    /** True when the picture has its own drawing for that state. */
    bool HasArtState (Art art, int state) const;

    /** The picture's size: (0, 0, view-box width, view-box height). */
    juce::Rectangle<int> GetArtSize (Art art) const;

    //==============================================================================
    // Geometry, free of any component so that it can be checked directly.

    /** Where a tooltip of that laid-out text size goes for a pointer inside
        the parent area: width + 14 and height + 6 (truncated); left of the
        pointer (by width + 12) when it is right of the centre, else 24 to its
        right; above it (by height + 6) when it is below the centre, else 6
        below it; then kept inside the parent area. */
    static juce::Rectangle<int> PlaceTooltip (float layoutWidth, float layoutHeight,
                                              juce::Point<int> pointer, juce::Rectangle<int> parentArea);

    /** The tooltip text laid out centred in a plain font of height 17 with
        balanced line lengths at most 400 pixels wide. */
    static juce::TextLayout LayoutTooltipText (const juce::String& text, juce::Colour colour);

    /** The combo pop-up's minimum width: the larger of box width - 2 and the
        longest item's width rounded up. */
    static int ComboPopupMinimumWidth (int boxWidth, float longestItemWidth);

    /** The item text with the most characters (the first of equally long ones). */
    static juce::String LongestItemText (const juce::ComboBox& box);

    /** Where the drop-down arrow picture goes in a combo box: artWidth - 6 wide
        and artHeight high at the right edge, vertically centred (integer halves). */
    static juce::Rectangle<int> ComboArrowBounds (int boxWidth, int boxHeight, juce::Rectangle<int> artSize);

    /** The outline of a tab: the first (or only) tab rounds its top-left corner,
        the last its top-right corner (both by 5), the others are square. */
    static juce::Path TabShape (int width, int height, int tabIndex, int numTabs);

    //==============================================================================
    // JUCE look-and-feel operations, in the order of JUCE's interfaces.
    int getDefaultScrollbarWidth() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    int getTabButtonSpaceAroundImage() override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar&) override;

    void drawStretchableLayoutResizerBar (juce::Graphics&, int w, int h, bool isVerticalBar,
                                          bool isMouseOver, bool isMouseDragging) override;

    /** Typefaces by name: an embedded font of the loaded modules first, then
        the system font, with names that this system lacks ("Arial", "Trebuchet
        MS", ...) mapped to an installed metric-compatible family or the
        default sans-serif one. Any thread (JUCE's typeface cache calls it
        under its own lock). */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** The installed family that stands for a requested typeface name. */
    juce::String GetSystemFamilyFor (const juce::String& typefaceName) const;

private:
    OxLookAndFeel();

    // The default sans-serif typeface of this look and feel.
    static constexpr const char* defaultSansName = "Arial";

    // A typeface of the fonts the loaded modules embed, found by family name
    // and style; null when there is none.
    static juce::Typeface::Ptr findEmbeddedTypeface (const juce::Font& font);

    void setColours();
    void fillNamedColours();
    void createArt();
    void createCloseButtonImages();

    juce::Colour mapColour (const char* key) const { return GetNamedColour (key); }

    StateImageSet& artSet (Art art);
    const StateImageSet& artSet (Art art) const;

    // Declared first so that the image sets, which hold drawings parsed from
    // these texts, go before them.
    juce::StringArray artTexts;

    std::map<juce::String, juce::Colour> namedColours;
    juce::Font menuFont, comboFont;
    std::array<StateImageSet, 5> artSets;  // in the order of Art
    juce::Image closeNormal, closeOver, closeDown;
    // The system's font families, listed when a font is first looked up
    // (listing them reads every font file of the system).
    const juce::StringArray& getInstalledFamilies() const;
    mutable std::once_flag installedFamiliesListed;
    mutable juce::StringArray installedFamilies;

    static OxLookAndFeel* instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OxLookAndFeel)
};
