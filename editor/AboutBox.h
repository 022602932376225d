#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class OxCore;
class SafeDialog;

/** The editor's About box: the product's name, the maker's notice, the
    program's version, the module's build number and a link to the product's
    web page, shown in an in-editor dialog frame (modal, not resizable) over
    the editor shell with the dialog id "aboutBox".

    Created on first use by the editor shell (or the host object, when the
    module asks) and kept until the shell goes; the frame is created on the
    first request and reused. Each request refreshes the texts and opens the
    frame centred again. Message thread only.
*/
class AboutBox : public juce::Component
{
public:
    static constexpr int width = 360;
    static constexpr int height = 180;

    static constexpr juce::uint32 backgroundColour = 0xff282828;
    static constexpr juce::uint32 numberColour = 0xffffff00;
    static constexpr juce::uint32 linkColour = 0xffeeff00;

    /** The maker's web site: where the link points until the first request. */
    static constexpr const char* makerWebSite = "https://www.velmora.com/";

    explicit AboutBox (OxCore* core);
    ~AboutBox() override;

    /** Refreshes the texts and opens the box over the core's editor shell. */
    void Show();

    /** The maker's notice line for a calendar year. */
    static juce::String NoticeFor (int year);

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The parts, for the shell and tests. */
    SafeDialog* GetFrame() const noexcept { return frame.get(); }
    juce::Label& GetProductNameLabel() noexcept { return productName; }
    juce::Label& GetNoticeLabel() noexcept { return noticeLabel; }
    juce::Label& GetVersionCaption() noexcept { return versionCaption; }
    juce::Label& GetVersionLabel() noexcept { return versionNum; }
    juce::Label& GetBuildCaption() noexcept { return buildCaption; }
    juce::Label& GetBuildLabel() noexcept { return buildNum; }
    juce::HyperlinkButton& GetWebLink() noexcept { return webLink; }

private:
    /** A link that opens only http and https addresses, through OpenLink
        (xdg-open started directly: no shell sees the address). */
    class WebLink : public juce::HyperlinkButton
    {
    public:
        using juce::HyperlinkButton::HyperlinkButton;

    protected:
        // Every click comes through the first; JUCE's own launch (the
        // second) is never reached.
        void clicked (const juce::ModifierKeys&) override;
        void clicked() override {}
    };

    void setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text, bool bold,
                     float fontHeight, juce::Justification justification, juce::Rectangle<int> bounds);

    OxCore* core = nullptr;
    std::unique_ptr<SafeDialog> frame;
    juce::Label productName, noticeLabel, versionCaption, versionNum, buildCaption, buildNum;
    WebLink webLink;

    JUCE_DECLARE_NON_COPYABLE (AboutBox)
};
