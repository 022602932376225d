/*
 * Holds the sixteen factory presets as one constant vector, four each for Bass, Lead, Pad and
 * Keys. The constants above the vector name the numbers that rows store for waveforms, wave-table
 * shapes and filter modes. Rows are plain data and nothing is checked here: a misspelt setting, a
 * repeated one or a value out of range compiles, and comes to light when CheckRows passes the row
 * to MakeSound. GetRows hands out the vector, and WriteCollection walks it from first to last, so
 * the order here is the order in which the files are written.
 */
#include "FactoryPresetTable.h"

namespace FactoryPresets
{
namespace
{
// The type stored in each row and written as "presetType". CheckRows accepts 0 to 2, so another
// number here would stop the whole collection before a file is written.
constexpr int instrument = 2;

// Waveforms of the switch.
constexpr double saw = 0.0, square = 1.0, triangle = 2.0, sine = 3.0;

// Shapes of the wave table.
constexpr double pulse25 = 1.0, softSaw = 3.0, organ = 5.0, sinePlusTwelfth = 8.0, halfSine = 9.0,
                 formantA = 12.0, glass = 15.0, clarinet = 16.0, bellTriangle = 23.0;

// Filter modes.
constexpr double bandPass = 1.0, highPass = 2.0;

// FindField matches setting names by exact spelling, letter case included, and a row may set a
// field once. Category and name together must be unique without regard to case, and both become
// parts of the path: the first row ends up as Halden Factory/Bass/Deep Sub.haldenpreset. Each row
// picks its wave through either "waveform" or "waveTable", not both, since a wave-table value from
// 1 up takes the place of the switch's choice. Whole numbers such as the octave's -1 convert to
// double inside the braces because they are constants a double holds exactly.
const std::vector<PresetRow> rows = {
    //--------------------------------------------------------------------------
    // Bass: an octave down, mostly mono, short releases.
    { "Deep Sub", "Bass", instrument, "sub deep sine mono low",
      { { "waveform", sine }, { "octave", -1 }, { "cutoff", 320 }, { "resonance", 0.05 },
        { "attack", 0.004 }, { "decay", 0.5 }, { "sustain", 0.85 }, { "release", 0.12 },
        { "drive", 0.2 }, { "volume", 0.85 }, { "mono", 1 } } },

    { "Rubber Bass", "Bass", instrument, "round bouncy square resonant mono",
      { { "waveform", square }, { "octave", -1 }, { "cutoff", 520 }, { "resonance", 0.6 },
        { "attack", 0.002 }, { "decay", 0.22 }, { "sustain", 0.45 }, { "release", 0.09 },
        { "drive", 0.3 }, { "volume", 0.75 }, { "mono", 1 } } },

    { "Growl Bass", "Bass", instrument, "gritty driven saw aggressive mono",
      { { "waveform", saw }, { "octave", -1 }, { "fineTune", -7 }, { "cutoff", 850 }, { "resonance", 0.72 },
        { "attack", 0.003 }, { "decay", 0.35 }, { "sustain", 0.6 }, { "release", 0.1 },
        { "drive", 0.8 }, { "volume", 0.6 }, { "mono", 1 } } },

    { "Funk Pluck Bass", "Bass", instrument, "plucked short funky",
      { { "waveTable", softSaw }, { "octave", -1 }, { "cutoff", 1400 }, { "resonance", 0.35 },
        { "attack", 0.001 }, { "decay", 0.28 }, { "sustain", 0.0 }, { "release", 0.12 },
        { "drive", 0.15 }, { "volume", 0.8 }, { "voiceCount", 4 } } },

    //--------------------------------------------------------------------------
    // Lead: mono, sustained, cutting through.
    { "Bright Saw Lead", "Lead", instrument, "bright saw mono cutting",
      { { "waveform", saw }, { "fineTune", 6 }, { "cutoff", 7200 }, { "resonance", 0.3 },
        { "attack", 0.008 }, { "decay", 0.25 }, { "sustain", 0.85 }, { "release", 0.22 },
        { "drive", 0.45 }, { "volume", 0.6 }, { "mono", 1 } } },

    { "Square Solo", "Lead", instrument, "retro pulse chiptune hollow mono",
      { { "waveTable", pulse25 }, { "cutoff", 3400 }, { "resonance", 0.4 },
        { "attack", 0.015 }, { "decay", 0.3 }, { "sustain", 0.7 }, { "release", 0.3 },
        { "volume", 0.65 }, { "mono", 1 } } },

    { "Reed Lead", "Lead", instrument, "woodwind clarinet reedy band-pass mono",
      { { "waveTable", clarinet }, { "filterMode", bandPass }, { "cutoff", 1600 }, { "resonance", 0.35 },
        { "attack", 0.04 }, { "decay", 0.4 }, { "sustain", 0.8 }, { "release", 0.18 },
        { "drive", 0.25 }, { "volume", 0.75 }, { "mono", 1 } } },

    { "Glass Whistle", "Lead", instrument, "whistle airy high glassy mono",
      { { "waveTable", glass }, { "octave", 1 }, { "cutoff", 9000 }, { "resonance", 0.1 },
        { "attack", 0.06 }, { "decay", 0.5 }, { "sustain", 0.75 }, { "release", 0.45 },
        { "volume", 0.55 }, { "mono", 1 } } },

    //--------------------------------------------------------------------------
    // Pad: slow attacks, long releases, every voice.
    { "Slow Strings", "Pad", instrument, "slow warm ensemble strings",
      { { "waveform", saw }, { "fineTune", -9 }, { "cutoff", 2400 }, { "resonance", 0.12 },
        { "attack", 1.4 }, { "decay", 1.8 }, { "sustain", 0.8 }, { "release", 2.6 },
        { "volume", 0.7 } } },

    { "Crystal Pad", "Pad", instrument, "shimmer crystal airy bright",
      { { "waveTable", bellTriangle }, { "cutoff", 5200 }, { "resonance", 0.15 },
        { "attack", 0.9 }, { "decay", 2.5 }, { "sustain", 0.6 }, { "release", 3.5 },
        { "volume", 0.7 } } },

    { "Choir Pad", "Pad", instrument, "vocal choir formant aah warm",
      { { "waveTable", formantA }, { "fineTune", 4 }, { "cutoff", 3200 }, { "resonance", 0.2 },
        { "attack", 1.1 }, { "decay", 1.2 }, { "sustain", 0.9 }, { "release", 2.8 },
        { "volume", 0.75 } } },

    { "Air Pad", "Pad", instrument, "thin airy high-pass ambient",
      { { "waveform", saw }, { "octave", 1 }, { "filterMode", highPass }, { "cutoff", 600 },
        { "resonance", 0.25 }, { "attack", 2.2 }, { "decay", 2.0 }, { "sustain", 0.9 },
        { "release", 4.0 }, { "volume", 0.8 } } },

    //--------------------------------------------------------------------------
    // Keys: fast attacks, decaying or organ-steady.
    { "Plucked Keys", "Keys", instrument, "pluck bright short harp",
      { { "waveform", triangle }, { "cutoff", 5200 }, { "resonance", 0.2 },
        { "attack", 0.002 }, { "decay", 0.65 }, { "sustain", 0.0 }, { "release", 0.4 },
        { "volume", 0.75 } } },

    { "Drawbar Organ", "Keys", instrument, "organ drawbar sustained rock",
      { { "waveTable", organ }, { "cutoff", 8500 }, { "resonance", 0.0 },
        { "attack", 0.004 }, { "decay", 0.1 }, { "sustain", 1.0 }, { "release", 0.06 },
        { "drive", 0.15 }, { "volume", 0.55 }, { "voiceCount", 10 } } },

    { "Bell Keys", "Keys", instrument, "bell mallet chime",
      { { "waveTable", sinePlusTwelfth }, { "octave", 1 }, { "cutoff", 8000 }, { "resonance", 0.1 },
        { "attack", 0.001 }, { "decay", 1.6 }, { "sustain", 0.0 }, { "release", 1.0 },
        { "volume", 0.7 } } },

    { "Mellow E-Piano", "Keys", instrument, "electric piano mellow soft",
      { { "waveTable", halfSine }, { "cutoff", 2600 }, { "resonance", 0.1 },
        { "attack", 0.003 }, { "decay", 1.3 }, { "sustain", 0.3 }, { "release", 0.5 },
        { "drive", 0.25 }, { "volume", 0.8 } } }
};
} // namespace

// The vector is built during static initialisation and lives until the program ends, so callers
// may keep the reference and pointers into the rows. Another file's static initialiser must not
// call this, because the order of initialisation between source files is not fixed.
const std::vector<PresetRow>& GetRows()
{
    // Returned by reference, so no settings vector is copied; FindSetting relies on such stable
    // rows when it returns a pointer to a setting inside one.
    return rows;
}
} // namespace FactoryPresets
