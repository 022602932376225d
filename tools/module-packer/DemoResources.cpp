/*
 * Produces the demo module's art, skins, font and tables and appends them to three trees the
 * caller owns. Build is the entry point: it loads the font, draws the backgrounds, then calls the
 * helpers for controls, displays, lookup tables and themes. Pictures, skins and the font become
 * flat "resource" entries with an id, a type and bytes, and skins refer to their pictures by id.
 * The lookup tree maps names to those ids, and the info tree gets the theme names with the skin
 * that each theme uses. The three trees must therefore agree on ids and on the theme names "Dark"
 * and "Light".
 */
#include "DemoResources.h"

#include "GifWriter.h"
#include "KeyboardArt.h"
#include "PanelArt.h"

#include <juce_graphics/juce_graphics.h>

namespace DemoResources
{
namespace
{
// Turns a tree into a byte block that can sit in a resource's "data" property. The result is a
// snapshot: a change made to the tree afterwards does not reach the bytes, so callers finish a
// skin before they pass it in.
juce::MemoryBlock ToBytes (const juce::ValueTree& tree)
{
    // The stream grows its own buffer with room to spare; getMemoryBlock returns a copy cut to the
    // bytes really written.
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Gives the text as UTF-8 without a terminating zero. The size is counted in bytes, not
// characters, because a character outside ASCII takes more than one byte and would otherwise cut
// the text short.
juce::MemoryBlock TextBytes (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Appends one entry and does not look for an earlier one with the same id, so callers must keep
// ids unique. Type 1 is used here for pictures, whether PNG, SVG or GIF, 4 for skins and 6 for the
// font.
void AddResource (juce::ValueTree& resources, const char* id, int type, const juce::MemoryBlock& data)
{
    juce::ValueTree child ("resource");
    child.setProperty ("id", juce::String (id), nullptr);
    child.setProperty ("type", type, nullptr);
    // The property takes its own copy of the block, so the caller's bytes may be temporary.
    child.setProperty ("data", data, nullptr);
    resources.appendChild (child, nullptr);
}

// Assigns bytes only after the encoder has succeeded; on failure the caller's block keeps what it
// held.
juce::Result EncodePng (const juce::Image& image, juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream out;

    if (! juce::PNGImageFormat().writeImageToStream (image, out))
        return juce::Result::fail ("Cannot encode a background picture as PNG");

    bytes = out.getMemoryBlock();
    return juce::Result::ok();
}

//==============================================================================
// The knob face: a ring with a value arc and a pointer. The low layer leaves
// out the gradient and the tick marks.
juce::String KnobSvg (bool full)
{
    juce::String svg;
    // Both layers share the 64 by 64 canvas, the two circles' radii and the pointer, so one can
    // replace the other without a shift in position.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n";

    if (full)
    {
        svg << "  <defs>\n"
               "    <radialGradient id=\"face\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\">\n"
               "      <stop offset=\"0\" stop-color=\"#5a606b\"/>\n"
               "      <stop offset=\"1\" stop-color=\"#1d2026\"/>\n"
               "    </radialGradient>\n"
               "  </defs>\n"
               "  <circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#101215\"/>\n"
               "  <circle cx=\"32\" cy=\"32\" r=\"24\" fill=\"url(#face)\" stroke=\"#8a93a3\" stroke-width=\"1.5\"/>\n";

        // Eleven ticks with ten gaps of 27 degrees span 270 degrees, from -135 at the lower left
        // to 135 at the lower right.
        for (int i = 0; i <= 10; ++i)
        {
            // The angle runs clockwise from the top, hence sine for x and minus cosine for y, as
            // SVG's y axis points down. For i = 5 the angle is 0 and the tick runs from (32, 5) to
            // (32, 2); for i = 0 it starts near (12.91, 51.09).
            const auto angle = juce::degreesToRadians (-135.0 + 27.0 * i);
            const auto x1 = 32.0 + 27.0 * std::sin (angle), y1 = 32.0 - 27.0 * std::cos (angle);
            const auto x2 = 32.0 + 30.0 * std::sin (angle), y2 = 32.0 - 30.0 * std::cos (angle);
            svg << "  <line x1=\"" << juce::String (x1, 2) << "\" y1=\"" << juce::String (y1, 2)
                << "\" x2=\"" << juce::String (x2, 2) << "\" y2=\"" << juce::String (y2, 2)
                << "\" stroke=\"#e0a040\" stroke-width=\"1.5\"/>\n";
        }
    }
    else
    {
        svg << "  <circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#101215\"/>\n"
               "  <circle cx=\"32\" cy=\"32\" r=\"24\" fill=\"#3a3f48\" stroke=\"#8a93a3\" stroke-width=\"2\"/>\n";
    }

    // The pointer comes last because SVG paints in document order and the face would cover it
    // otherwise. Its x of 30.5 plus half its width of 3 gives 32, the centre, so it points
    // straight up at rest.
    svg << "  <rect x=\"30.5\" y=\"10\" width=\"3\" height=\"16\" rx=\"1.5\" fill=\"#f2f2f2\"/>\n"
           "</svg>\n";
    return svg;
}

//==============================================================================
// The activity light: three lamps in a row, a different one lit per frame.
juce::MemoryBlock ActivityGif()
{
    // Pixels hold positions in this list, so its order is tied to the numbers 0 to 3 written
    // below.
    const std::vector<GifWriter::Colour> palette {
        { 0x15, 0x17, 0x1b },  // background
        { 0x3b, 0x41, 0x4b },  // lamp off
        { 0xe0, 0xa0, 0x40 },  // lamp on
        { 0xff, 0xe0, 0xa0 }   // lamp highlight
    };

    std::vector<std::vector<juce::uint8>> frames;

    for (int frame = 0; frame < gifFrames; ++frame)
    {
        // Every pixel starts as 0, the background, which lets the loops skip whatever lies outside
        // a lamp.
        std::vector<juce::uint8> pixels ((size_t) (gifSize * gifSize), 0);

        for (int y = 0; y < gifSize; ++y)
        {
            for (int x = 0; x < gifSize; ++x)
            {
                // Each lamp owns a cell five pixels wide: columns 0 to 4, 5 to 9 and 10 to 14.
                // Columns from 15 on would give lamp 3 or more and stay background.
                const int lamp = x / 5;

                if (lamp > 2)
                    continue;

                // Offsets from the lamp's centre, which is column 2, 7 or 12 in row 8.
                const int dx = x - (lamp * 5 + 2), dy = y - 8;

                // Keeps a disc of radius 2: an offset of (2, 0) gives 4 and belongs to the lamp,
                // (2, 1) gives 5 and does not.
                if (dx * dx + dy * dy > 4)
                    continue;

                const bool lit = lamp == frame;
                // Pixels are stored row by row. In frame 1 the pixel at x = 7, y = 8 is the centre
                // of the lit lamp 1 and gets 3; its neighbour at x = 8 gets 2, and the centre of
                // lamp 0 gets 1.
                pixels[(size_t) (y * gifSize + x)] = (juce::uint8) (! lit ? 1 : (dx == 0 && dy == 0 ? 3 : 2));
            }
        }

        frames.push_back (std::move (pixels));
    }

    // Build treats an empty block from here as a failed encoding.
    return GifWriter::WriteAnimation (gifSize, gifSize, palette, frames, 20);
}

//==============================================================================
juce::ValueTree ImageEntry (const char* state, const char* resourceId)
{
    // The state name becomes the type of the tree node. The braces matter: with round brackets the
    // line would declare a function that takes an Identifier instead of making a tree.
    juce::ValueTree entry { juce::Identifier (state) };
    entry.setProperty ("ID", juce::String (resourceId), nullptr);
    entry.setProperty ("Type", "image", nullptr);
    return entry;
}

// Groups entries under a node named after the section. A ValueTree node has one parent, so entries
// have to be fresh for each section; the callers build them in place, even when two sections show
// the same picture.
juce::ValueTree Section (const char* name, std::initializer_list<juce::ValueTree> entries)
{
    juce::ValueTree section { juce::Identifier (name) };

    for (const auto& entry : entries)
        section.appendChild (entry, nullptr);

    return section;
}

// Builds the common skin layout: ID, name and size on the root and the sections below a "Sections"
// child. The name is copied into the property, so callers may pass the text of a temporary string,
// which lives until the full expression ends.
juce::ValueTree Skin (const char* id, const char* name, const juce::String& defaultSize,
                      std::initializer_list<juce::ValueTree> sections)
{
    juce::ValueTree skin ("skin");
    skin.setProperty ("ID", juce::String (id), nullptr);
    skin.setProperty ("Name", name, nullptr);
    skin.setProperty ("defaultSize", defaultSize, nullptr);

    juce::ValueTree list ("Sections");

    for (const auto& section : sections)
        list.appendChild (section, nullptr);

    // The list is attached even when it is empty. The waveform switch's skin depends on that, as
    // it starts without sections and looks up "Sections" to fill it.
    skin.appendChild (list, nullptr);
    return skin;
}

// Joins the two numbers with a comma and no blank, so 64 and 64 give "64,64".
juce::String SizeText (int width, int height)
{
    return juce::String (width) + "," + juce::String (height);
}

// Uses the layout's size, not the picture's, for both layers, because the full picture may have
// more pixels than the panel has units. The low picture serves as "back" and in the low-quality
// section, the full one as "back hi-res" and in the normal panel section.
juce::ValueTree PanelSkin (const char* id, const char* name, const char* fullId, const char* lowId)
{
    return Skin (id, name, SizeText (PanelLayout::width, PanelLayout::height),
                 { Section ("background", { ImageEntry ("back", lowId), ImageEntry ("back hi-res", fullId) }),
                   Section ("panel", { ImageEntry ("normal", fullId) }),
                   Section ("panel-low-quality", { ImageEntry ("normal", lowId) }) });
}

//==============================================================================
// The panel controls: their art, skins, lookup tables and theme skins.

struct ThemeArt
{
    // One row per theme, which lets AddControlSkins run the same steps twice. Each skin id serves
    // both as the resource's id and as the skin's own ID property.
    const PanelArt::Theme& theme;
    const char* knobSkinId;
    const char* sliderSkinId;
    const char* switchSkinId;
    const char* buttonSkinId;
    const char* toggleSkinId;
    const char* name;
    int half; // which half of each art id list: 0 the dark art, 1 the light
};

// Adds, for each theme, sixteen pictures and five skins, then two ring pictures and two ring skins
// that both themes share: 2 x 21 + 4 = 46 resources.
void AddControlSkins (juce::ValueTree& resources)
{
    using namespace PanelLayout;

    const ThemeArt themes[] = {
        { PanelArt::GetDarkTheme(), darkKnobSkinId, darkSliderSkinId, darkSwitchSkinId, darkButtonSkinId,
          darkToggleSkinId, "Dark", 0 },
        { PanelArt::GetLightTheme(), lightKnobSkinId, lightSliderSkinId, lightSwitchSkinId, lightButtonSkinId,
          lightToggleSkinId, "Light", 1 }
    };

    for (const auto& t : themes)
    {
        // The art id lists hold the dark ids first, then the light ones. With three knob pictures
        // per theme, half 1 starts at index 3; the factor must change along with the number of
        // pictures.
        const auto* knob = knobArtIds + 3 * t.half;
        const auto* slider = sliderArtIds + 4 * t.half;
        const auto* positions = switchArtIds + 4 * t.half;

        // Index 0 is the plain back and index 1 the hover back; the skin below names them by these
        // positions.
        AddResource (resources, knob[0], 1, TextBytes (PanelArt::KnobBackSvg (t.theme, false)));
        AddResource (resources, knob[1], 1, TextBytes (PanelArt::KnobBackSvg (t.theme, true)));
        AddResource (resources, knob[2], 1, TextBytes (PanelArt::KnobTopSvg (t.theme)));
        AddResource (resources, t.knobSkinId, 4,
                     ToBytes (Skin (t.knobSkinId, (juce::String ("Knob ") + t.name).toRawUTF8(),
                                    SizeText (knobArtSize, knobArtSize),
                                    { Section ("knobBack", { ImageEntry ("normal", knob[0]), ImageEntry ("hover", knob[1]) }),
                                      Section ("knobTop", { ImageEntry ("normal", knob[2]) }) })));

        AddResource (resources, slider[0], 1, TextBytes (PanelArt::SliderTrackSvg (t.theme, true)));
        AddResource (resources, slider[1], 1, TextBytes (PanelArt::SliderTrackSvg (t.theme, false)));
        AddResource (resources, slider[2], 1, TextBytes (PanelArt::SliderHandleSvg (t.theme, false)));
        AddResource (resources, slider[3], 1, TextBytes (PanelArt::SliderHandleSvg (t.theme, true)));

        // The widget shows "slider-track-filled" above the handle of a
        // vertical slider: the lit track is the back, so the lit part rises
        // from the bottom to the handle.
        AddResource (resources, t.sliderSkinId, 4,
                     ToBytes (Skin (t.sliderSkinId, (juce::String ("Slider ") + t.name).toRawUTF8(),
                                    SizeText (sliderArtWidth, sliderArtHeight),
                                    { Section ("slider-track-back", { ImageEntry ("normal", slider[0]) }),
                                      Section ("slider-track-filled", { ImageEntry ("normal", slider[1]) }),
                                      Section ("slider-handle", { ImageEntry ("normal", slider[2]),
                                                                  ImageEntry ("hover", slider[3]) }) })));

        // Made without sections because the loop below adds one for each switch position.
        auto waveformSkin = Skin (t.switchSkinId, (juce::String ("Waveform ") + t.name).toRawUTF8(),
                                  SizeText (switchArtWidth, switchArtHeight), {});
        // A ValueTree is a handle to a shared node, so sections appended here appear inside
        // waveformSkin.
        auto switchSections = waveformSkin.getChildWithName ("Sections");

        for (int position = 0; position < 4; ++position)
        {
            AddResource (resources, positions[position], 1, TextBytes (PanelArt::WaveformSwitchSvg (t.theme, position)));
            switchSections.appendChild (Section (("state" + juce::String (position)).toRawUTF8(),
                                                 { ImageEntry ("normal", positions[position]) }), nullptr);
        }

        // This has to be set before ToBytes on the next line takes its snapshot.
        waveformSkin.setProperty ("direction", "horizontal", nullptr);
        AddResource (resources, t.switchSkinId, 4, ToBytes (waveformSkin));

        // Buttons and toggles: the toggle's off face is the button's.
        using Face = PanelArt::ButtonFace;
        const auto* faces = buttonArtIds + 5 * t.half;
        // The order sets what each index of faces means: 0 up, 1 hover, 2 pushed, 3 on and 4 on
        // with hover. The section entries below pick pictures by these numbers, so both must
        // change together.
        const Face order[] = { Face::up, Face::hover, Face::pushed, Face::on, Face::onHover };

        for (int f = 0; f < 5; ++f)
            AddResource (resources, faces[f], 1, TextBytes (PanelArt::ButtonSvg (t.theme, order[f])));

        AddResource (resources, t.buttonSkinId, 4,
                     ToBytes (Skin (t.buttonSkinId, (juce::String ("Button ") + t.name).toRawUTF8(),
                                    SizeText (buttonArtWidth, buttonArtHeight),
                                    { Section ("button", { ImageEntry ("normal", faces[0]), ImageEntry ("hover", faces[1]),
                                                           ImageEntry ("pushed", faces[2]) }) })));
        // The toggle reuses faces 0 and 1 for its off state and takes 3 and 4 for its on state;
        // face 2, the pushed one, belongs to the button alone.
        AddResource (resources, t.toggleSkinId, 4,
                     ToBytes (Skin (t.toggleSkinId, (juce::String ("Toggle ") + t.name).toRawUTF8(),
                                    SizeText (buttonArtWidth, buttonArtHeight),
                                    { Section ("button", { ImageEntry ("normal", faces[0]), ImageEntry ("hover", faces[1]) }),
                                      Section ("buttonDown", { ImageEntry ("normal", faces[3]),
                                                               ImageEntry ("hover", faces[4]) }) })));
    }

    // The value rings look the same in both themes.
    AddResource (resources, ringArtIds[0], 1, TextBytes (PanelArt::RingSvg (false)));
    AddResource (resources, ringArtIds[1], 1, TextBytes (PanelArt::RingSvg (true)));

    // Both ring skins show the same two pictures and differ in id, name and the "panlike" flag.
    for (const bool centred : { false, true })
    {
        const auto* id = centred ? centredRingSkinId : ringSkinId;
        auto ring = Skin (id, centred ? "Centred Ring" : "Ring", SizeText (ringArtSize, ringArtSize),
                          { Section ("dialOff", { ImageEntry ("normal", ringArtIds[0]) }),
                            Section ("dialOn", { ImageEntry ("normal", ringArtIds[1]) }) });
        ring.setProperty ("dialSize", ringWidth, nullptr);
        ring.setProperty ("panlike", centred, nullptr);
        AddResource (resources, id, 4, ToBytes (ring));
    }
}

//==============================================================================
// The displays: light, counter, meters and the logo.

juce::ValueTree PropertyEntry (const char* name, std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // Makes an entry that carries settings instead of a picture, for sections such as the needle's
    // sweep and colour.
    juce::ValueTree entry { juce::Identifier (name) };

    for (const auto& [key, value] : properties)
        entry.setProperty (key, value, nullptr);

    return entry;
}

// Returns a Result because encoding the logo can fail. Entries added before the failure stay in
// the tree.
juce::Result AddDisplaySkins (juce::ValueTree& resources)
{
    using namespace PanelLayout;

    struct DisplayTheme
    {
        const PanelArt::Theme& theme;
        const char* name;
        const char* led;
        const char* counter;
        const char* barMeter;
        const char* needle;
        int half;
    };

    const DisplayTheme themes[] = {
        { PanelArt::GetDarkTheme(), "Dark", darkLedSkinId, darkCounterSkinId, darkBarMeterSkinId, darkNeedleSkinId, 0 },
        { PanelArt::GetLightTheme(), "Light", lightLedSkinId, lightCounterSkinId, lightBarMeterSkinId, lightNeedleSkinId, 1 }
    };

    for (const auto& t : themes)
    {
        // Starts with a blank, so names read "Counter Dark". The lamp's skins become "Light Dark"
        // and "Light Light", where the first word is the lamp and the second the theme.
        const juce::String suffix = juce::String (" ") + t.name;

        // The light: off, two partly lit levels, on.
        const auto* led = ledArtIds + 4 * t.half;

        for (int level = 0; level < 4; ++level)
            AddResource (resources, led[level], 1, TextBytes (PanelArt::LedSvg (t.theme, level)));

        // Level 3, fully lit, is the "led" section and level 0 is "ledOff"; the two levels between
        // them have numbered sections.
        AddResource (resources, t.led, 4,
                     ToBytes (Skin (t.led, ("Light" + suffix).toRawUTF8(), SizeText (ledArtSize, ledArtSize),
                                    { Section ("led", { ImageEntry ("normal", led[3]) }),
                                      Section ("ledOff", { ImageEntry ("normal", led[0]) }),
                                      Section ("led_1", { ImageEntry ("normal", led[1]) }),
                                      Section ("led_2", { ImageEntry ("normal", led[2]) }) })));

        // The counter: its back, the unlit cell and the ten digits.
        const auto* counter = counterArtIds + 12 * t.half;
        AddResource (resources, counter[0], 1, TextBytes (PanelArt::CounterBackSvg (t.theme)));
        // Digit -1 stands for the cell with no digit lit. It takes index 1 of the theme's twelve
        // ids, so digit d lies at 2 + d and digit 9 at index 11, the last one.
        AddResource (resources, counter[1], 1, TextBytes (PanelArt::CounterDigitSvg (t.theme, -1)));

        auto counterSkin = Skin (t.counter, ("Counter" + suffix).toRawUTF8(), SizeText (counterBackWidth, counterBackHeight),
                                 { Section ("back", { ImageEntry ("normal", counter[0]) }),
                                   Section ("numoff", { ImageEntry ("normal", counter[1]) }) });
        auto counterSections = counterSkin.getChildWithName ("Sections");

        for (int digit = 0; digit < 10; ++digit)
        {
            AddResource (resources, counter[2 + digit], 1, TextBytes (PanelArt::CounterDigitSvg (t.theme, digit)));
            counterSections.appendChild (Section (("num" + juce::String (digit)).toRawUTF8(),
                                                  { ImageEntry ("normal", counter[2 + digit]) }), nullptr);
        }

        // Stored after the loop, since the bytes must already contain the sections "num0" to
        // "num9".
        AddResource (resources, t.counter, 4, ToBytes (counterSkin));

        // The bar meter grows from the bottom.
        const auto* bar = barMeterArtIds + 2 * t.half;
        // The false picture is the meter's base and the true one the part that shows the signal.
        AddResource (resources, bar[0], 1, TextBytes (PanelArt::BarMeterSvg (t.theme, false)));
        AddResource (resources, bar[1], 1, TextBytes (PanelArt::BarMeterSvg (t.theme, true)));
        AddResource (resources, t.barMeter, 4,
                     ToBytes (Skin (t.barMeter, ("Peak Meter" + suffix).toRawUTF8(),
                                    SizeText (barMeterArtWidth, barMeterArtHeight),
                                    { Section ("base", { ImageEntry ("normal", bar[0]) }),
                                      Section ("signal", { ImageEntry ("normal", bar[1]) }),
                                      Section ("properties", { PropertyEntry ("properties", { { "signalReversed", false } }) }) })));

        // The needle meter: its face, and the needle's sweep and colour.
        const auto* needle = needleArtIds + t.half;
        AddResource (resources, needle[0], 1, TextBytes (PanelArt::NeedleFaceSvg (t.theme)));
        AddResource (resources, t.needle, 4,
                     ToBytes (Skin (t.needle, ("Level Meter" + suffix).toRawUTF8(), SizeText (needleArtWidth, needleArtHeight),
                                    { Section ("base", { ImageEntry ("normal", needle[0]) }),
                                      Section ("needle", { PropertyEntry ("needle", { { "startDegrees", needleStartDegrees },
                                                                                      { "endDegrees", needleEndDegrees },
                                                                                      { "color", PanelArt::NeedleColourText (t.theme) },
                                                                                      { "borderSize", needleBorder } }) }) })));

        // The logo, as an animated GIF.
        const auto logo = PanelArt::DrawLogo (t.theme);
        // The logo's colours are reduced to red, green and blue. Their order must stay as it is,
        // because the frames refer to colours by position.
        std::vector<GifWriter::Colour> palette;

        for (const auto& colour : logo.palette)
            palette.push_back ({ colour.getRed(), colour.getGreen(), colour.getBlue() });

        const auto gif = GifWriter::WriteAnimation (logoWidth, logoHeight, palette, logo.frames, 11);

        if (gif.isEmpty())
            return juce::Result::fail ("Cannot encode the logo as GIF");

        // Index 0 is the dark logo and 1 the light one, the same order in which the "image" lookup
        // table names them.
        AddResource (resources, logoGifIds[t.half], 1, gif);
    }

    return juce::Result::ok();
}

// Adds one child per skin type whose properties lead from a name to a resource id. The ids must be
// those under which AddControlSkins and AddDisplaySkins stored their resources.
void AddControlLookupTables (juce::ValueTree& resourceLookup)
{
    using namespace PanelLayout;

    const struct
    {
        const char* type;
        std::initializer_list<std::pair<const char*, const char*>> entries;
    } tables[] = {
        { knobSkinType, { { knobDarkSkin, darkKnobSkinId }, { knobLightSkin, lightKnobSkinId } } },
        { sliderSkinType, { { sliderDarkSkin, darkSliderSkinId }, { sliderLightSkin, lightSliderSkinId } } },
        { switchSkinType, { { waveformDarkSkin, darkSwitchSkinId }, { waveformLightSkin, lightSwitchSkinId } } },
        { buttonSkinType, { { buttonDarkSkin, darkButtonSkinId }, { buttonLightSkin, lightButtonSkinId } } },
        { toggleSkinType, { { toggleDarkSkin, darkToggleSkinId }, { toggleLightSkin, lightToggleSkinId } } },
        { ringSkinType, { { ringSkin, ringSkinId }, { centredRingSkin, centredRingSkinId } } },
        { ledSkinType, { { "led-dark", darkLedSkinId }, { "led-light", lightLedSkinId } } },
        { counterSkinType, { { "counter-dark", darkCounterSkinId }, { "counter-light", lightCounterSkinId } } },
        { barMeterSkinType, { { "meter-dark", darkBarMeterSkinId }, { "meter-light", lightBarMeterSkinId } } },
        { needleMeterSkinType, { { "needle-dark", darkNeedleSkinId }, { "needle-light", lightNeedleSkinId } } },
        { "image", { { logoDarkImage, logoGifIds[0] }, { logoLightImage, logoGifIds[1] } } }
    };

    for (const auto& table : tables)
    {
        juce::ValueTree tree { juce::Identifier (table.type) };

        // Names must be unique within a type: setting a property again replaces the earlier id
        // without an error.
        for (const auto& [name, id] : table.entries)
            tree.setProperty (name, juce::String (id), nullptr);

        resourceLookup.appendChild (tree, nullptr);
    }
}

// Records the dark and light skin for each control and display that has one. The test looks at
// darkSkin alone, so it relies on layout entries giving both skins or neither.
void AddControlThemes (juce::ValueTree& controlThemes)
{
    for (const auto& control : PanelLayout::controls)
    {
        // The labels have no skin.
        if (control.darkSkin == nullptr)
            continue;

        juce::ValueTree skins { juce::Identifier (control.name) };
        skins.setProperty ("Dark", control.darkSkin, nullptr);
        skins.setProperty ("Light", control.lightSkin, nullptr);
        controlThemes.appendChild (skins, nullptr);
    }

    // Displays follow the controls in the same tree, so a display must not share a name with a
    // control.
    for (const auto& display : PanelLayout::displays)
    {
        if (display.darkSkin == nullptr)
            continue;

        juce::ValueTree skins { juce::Identifier (display.name) };
        skins.setProperty ("Dark", display.darkSkin, nullptr);
        skins.setProperty ("Light", display.lightSkin, nullptr);
        controlThemes.appendChild (skins, nullptr);
    }
}
} // namespace

// Appends to the caller's trees step by step and does not undo anything on failure, so a caller
// should use them only when the result is ok. The font is checked first because drawing the panels
// needs it.
juce::Result Build (const juce::File& fontFile,
                    juce::ValueTree& resources,
                    juce::ValueTree& resourceLookup,
                    juce::ValueTree& info)
{
    juce::MemoryBlock fontBytes;

    if (! fontFile.existsAsFile() || ! fontFile.loadFileAsData (fontBytes) || fontBytes.isEmpty())
        return juce::Result::fail ("Cannot read the font " + fontFile.getFullPathName());

    // The captions are drawn in the font the module carries.
    const auto typeface = juce::Typeface::createSystemTypefaceFor (fontBytes.getData(), fontBytes.getSize());

    // A file can be readable and still not be a font; this catches that case before drawing
    // starts.
    if (typeface == nullptr)
        return juce::Result::fail ("Cannot read the font " + fontFile.getFullPathName());

    // Pictures, both layers of each background.
    struct Background
    {
        const PanelArt::Theme& theme;
        const char* fullId;
        const char* lowId;
    };

    for (const auto& background : { Background { PanelArt::GetDarkTheme(), darkBackgroundId, darkBackgroundLowId },
                                    Background { PanelArt::GetLightTheme(), lightBackgroundId, lightBackgroundLowId } })
    {
        juce::MemoryBlock full, low;

        // The scale is the picture's width divided by the panel's, so a picture twice as wide is
        // drawn at scale 2. The low layer is the same drawing at scale 1.
        auto result = EncodePng (PanelArt::DrawPanel (background.theme, backgroundWidth / PanelLayout::width, typeface), full);

        if (result.wasOk())
            result = EncodePng (PanelArt::DrawPanel (background.theme, 1, typeface), low);

        // One test covers both pictures, because the low one is drawn only if the full one was
        // encoded. Neither is added unless both worked.
        if (result.failed())
            return result;

        AddResource (resources, background.fullId, 1, full);
        AddResource (resources, background.lowId, 1, low);
    }

    AddResource (resources, knobFaceId, 1, TextBytes (KnobSvg (true)));
    AddResource (resources, knobFaceLowId, 1, TextBytes (KnobSvg (false)));

    const auto gif = ActivityGif();

    if (gif.isEmpty())
        return juce::Result::fail ("Cannot encode the activity light as GIF");

    AddResource (resources, activityGifId, 1, gif);

    // The font: its file's bytes and name in a tree of their own.
    juce::ValueTree font ("font");
    // The font file's bytes go in unchanged, and ToBytes then wraps the whole tree, so the
    // resource holds a tree and not a bare font file.
    font.setProperty ("extra font.windowsBuffer", fontBytes, nullptr);
    font.setProperty ("extra font.fileName", fontFileName, nullptr);
    AddResource (resources, fontId, 6, ToBytes (font));

    // Skins.
    AddResource (resources, darkPanelSkinId, 4,
                 ToBytes (PanelSkin (darkPanelSkinId, "Panel Dark", darkBackgroundId, darkBackgroundLowId)));
    AddResource (resources, lightPanelSkinId, 4,
                 ToBytes (PanelSkin (lightPanelSkinId, "Panel Light", lightBackgroundId, lightBackgroundLowId)));
    // The size equals the width and height written in KnobSvg, so the two must change together.
    AddResource (resources, dialSkinId, 4,
                 ToBytes (Skin (dialSkinId, "Dial", "64,64",
                                { Section ("knob", { ImageEntry ("normal", knobFaceId) }),
                                  Section ("knob-low-quality", { ImageEntry ("normal", knobFaceLowId) }),
                                  Section ("activity", { ImageEntry ("normal", activityGifId) }) })));

    AddControlSkins (resources);

    if (auto displaysResult = AddDisplaySkins (resources); displaysResult.failed())
        return displaysResult;

    // Lookup tables: names to resource ids.
    juce::ValueTree moduleTable ("module");
    moduleTable.setProperty ("background", juce::String (darkPanelSkinId), nullptr);
    moduleTable.setProperty ("background-light", juce::String (lightPanelSkinId), nullptr);
    // This name leads straight to the GIF, while the two background names lead to skins.
    moduleTable.setProperty ("activity", juce::String (activityGifId), nullptr);
    resourceLookup.appendChild (moduleTable, nullptr);

    juce::ValueTree dialTable ("dial");
    dialTable.setProperty ("knob", juce::String (dialSkinId), nullptr);
    resourceLookup.appendChild (dialTable, nullptr);

    AddControlLookupTables (resourceLookup);

    // Themes: the panel reads its skin names as resource ids.
    juce::ValueTree themeNames ("themeNames");
    // The theme names appear again as property names in panelThemes and in AddControlThemes; a
    // renamed theme has to change in all of these places.
    themeNames.setProperty ("name0", "Dark", nullptr);
    themeNames.setProperty ("name1", "Light", nullptr);
    themeNames.setProperty ("default_theme", "Dark", nullptr);

    juce::ValueTree panelThemes ("_MODULE_");
    // Resource ids are stored here, whereas AddControlThemes stores the skin names given by the
    // layout.
    panelThemes.setProperty ("Dark", juce::String (darkPanelSkinId), nullptr);
    panelThemes.setProperty ("Light", juce::String (lightPanelSkinId), nullptr);

    juce::ValueTree controlThemes ("controlThemes");
    controlThemes.appendChild (panelThemes, nullptr);
    AddControlThemes (controlThemes);
    // Receives all three trees, so the keyboard can add its resources, lookup names and theme
    // entries beside those made above.
    KeyboardArt::Add (resources, resourceLookup, controlThemes);

    // Info gets the two theme trees as separate children, names first; it is left untouched if an
    // earlier step fails.
    info.appendChild (themeNames, nullptr);
    info.appendChild (controlThemes, nullptr);
    return juce::Result::ok();
}
} // namespace DemoResources
