/*
 * Makes small picture files in memory and hands each one, with its file name, to a callback from
 * the caller, so nothing here opens a file or knows a folder. The encoders take a size and layout
 * switches and return one finished file as a memory block, while the functions that take a
 * callback choose the combinations worth having. Pixels come from simple sums of position instead
 * of random numbers, so repeated runs make the same pictures. No state is shared between calls, so
 * the groups can be written in any order.
 */
#pragma once

// Seeds of the picture readers' fuzz targets, written by halden_fuzz_seeds:
// <output folder>/svg: the demo module's SVG art and small documents that use
//     each feature JUCE's SVG parser reads;
// <output folder>/image: small PNG, JPEG and GIF files in each layout the
//     image reader handles, and the demo module's bitmaps;
// <output folder>/bmp: small BMP files in each layout BmpReader accepts.
// All made here: pictures drawn by code, encoded by libpng, libjpeg and
// writers of our own.

#include "core/formats/SafeValueTreeReader.h"
#include "core/OxUtils.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <jpeglib.h>
#include <png.h>

#include <functional>
#include <vector>

namespace halden::fuzz::seeds
{
using Write = std::function<void (const juce::String& name, const juce::MemoryBlock& data)>;

// The byte count leaves out the string's terminating zero, so a seed ends with the last character
// of its text.
inline juce::MemoryBlock textBlock (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

//==============================================================================
inline void writeSvgSeeds (const Write& write)
{
    // The root tag is left open on purpose: each document that starts with it adds its own content
    // and the closing tag. The 64 by 48 view box equals the size, so coordinates in those
    // documents are pixels at scale 1.
    const juce::String open = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                              "width=\"64\" height=\"48\" viewBox=\"0 0 64 48\">";

    // A 2 by 2 PNG to embed.
    juce::Image dot (juce::Image::ARGB, 2, 2, true);
    // The image starts cleared, so with these two pixels set the picture holds opaque,
    // half-transparent and fully transparent pixels.
    dot.setPixelAt (0, 0, juce::Colours::red);
    dot.setPixelAt (1, 1, juce::Colours::blue.withAlpha (0.5f));
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (dot, png);
    // The PNG travels inside the link as Base64 text, so the documents that use it need no second
    // file.
    const auto dotLink = "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize());

    const std::pair<const char*, juce::String> documents[] = {
        { "shapes.svg", open + "<rect x=\"2\" y=\"2\" width=\"20\" height=\"10\" rx=\"3\" fill=\"#336699\"/>"
                               "<circle cx=\"40\" cy=\"10\" r=\"6\" fill=\"red\" stroke=\"black\" stroke-width=\"1.5\"/>"
                               "<ellipse cx=\"50\" cy=\"30\" rx=\"8\" ry=\"4\" fill-opacity=\"0.5\"/>"
                               "<line x1=\"0\" y1=\"47\" x2=\"63\" y2=\"40\" stroke=\"#0f0\"/>"
                               "<polyline points=\"1,30 5,35 9,30 13,35\" fill=\"none\" stroke=\"blue\"/>"
                               "<polygon points=\"20,40 30,30 40,40\" fill=\"rgb(10%,50%,90%)\"/></svg>" },
        { "path.svg", open + "<path d=\"M4 4 L20 4 l0 10 H4 V4 Z m30 0 c5 0 5 10 10 10 s5 -10 10 -10 "
                             "q5 10 10 0 t5 5 a6 4 30 1 0 -10 10 z\" fill-rule=\"evenodd\" stroke=\"#000\"/></svg>" },
        { "transforms.svg", open + "<g transform=\"translate(10,5) scale(0.5 2) rotate(30 8 8)\">"
                                   "<rect width=\"16\" height=\"8\"/></g>"
                                   "<g transform=\"matrix(1 0.2 -0.2 1 30 10) skewX(10) skewY(-5)\"><circle r=\"5\"/></g></svg>" },
        { "gradients.svg", open + "<defs><linearGradient id=\"a\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
                                  "<stop offset=\"0\" stop-color=\"#f00\"/><stop offset=\"100%\" stop-color=\"#00f\" stop-opacity=\"0.5\"/>"
                                  "</linearGradient><linearGradient id=\"b\" xlink:href=\"#a\" gradientUnits=\"userSpaceOnUse\" "
                                  "gradientTransform=\"rotate(45)\"/><radialGradient id=\"c\" cx=\"50%\" cy=\"50%\" r=\"40%\">"
                                  "<stop offset=\"0.2\" style=\"stop-color:#ff0\"/><stop offset=\"1\" stop-color=\"#080\"/>"
                                  "</radialGradient></defs><rect width=\"30\" height=\"20\" fill=\"url(#a)\"/>"
                                  "<rect x=\"32\" width=\"30\" height=\"20\" fill=\"url(#b)\"/>"
                                  "<circle cx=\"20\" cy=\"35\" r=\"10\" fill=\"url(#c)\" stroke=\"url(#a)\"/></svg>" },
        { "clip-and-use.svg", open + "<defs><clipPath id=\"k\"><circle cx=\"16\" cy=\"16\" r=\"12\"/></clipPath>"
                                     "<path id=\"p\" d=\"M0 0h10v10z\"/><text id=\"t\" font-size=\"8\">use</text>"
                                     "<image id=\"i\" width=\"4\" height=\"4\" xlink:href=\"" + dotLink + "\"/></defs>"
                                     "<g clip-path=\"url(#k)\"><rect width=\"32\" height=\"32\" fill=\"#c60\"/></g>"
                                     "<use xlink:href=\"#p\" transform=\"translate(40 4)\"/><use xlink:href=\"#t\" x=\"36\" y=\"30\"/>"
                                     "<use xlink:href=\"#i\" x=\"50\" y=\"40\"/></svg>" },
        { "styles.svg", open + "<style>.a{fill:#123456;stroke:#abcdef;stroke-width:2}\n.b, .c{opacity:0.5;display:inline}"
                               ".d{stroke-dasharray:4,2;stroke:#000}</style>"
                               "<rect class=\"a\" width=\"10\" height=\"10\"/><rect class=\"b\" x=\"12\" width=\"10\" height=\"10\"/>"
                               "<path class=\"d\" d=\"M0 20H60\"/><g style=\"fill:green;stroke:inherit\">"
                               "<rect x=\"30\" width=\"10\" height=\"10\" style=\"stroke:red;stroke-linejoin:round;stroke-linecap:square\"/>"
                               "</g><rect x=\"45\" width=\"10\" height=\"10\" display=\"none\"/></svg>" },
        { "dashes.svg", open + "<path d=\"M2 4H60\" stroke=\"#000\" stroke-dasharray=\"6 3\"/>"
                               "<path d=\"M2 10H60\" stroke=\"#000\" stroke-linecap=\"round\" stroke-dasharray=\"0,4\"/>"
                               "<circle cx=\"30\" cy=\"30\" r=\"12\" fill=\"none\" stroke=\"#00f\" style=\"stroke-dasharray:1 2 3\"/></svg>" },
        { "text.svg", open + "<text x=\"2\" y=\"12\" font-family=\"Liberation Sans\" font-size=\"10\" font-weight=\"bold\" "
                             "text-anchor=\"start\">Halden <tspan font-style=\"italic\" fill=\"#c00\">&amp; &#x2713;</tspan></text>"
                             "<text x=\"62 60\" y=\"40\" dx=\"1\" dy=\"-1\" text-anchor=\"end\"><![CDATA[<end>]]></text></svg>" },
        { "nested.svg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- nested view boxes -->\n" + open
                        + "<svg x=\"10\" y=\"10\" width=\"20\" height=\"20\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"xMidYMid slice\">"
                          "<rect width=\"100\" height=\"100\" fill=\"#999\"/></svg><switch><g><rect width=\"4\" height=\"4\"/></g></switch>"
                          "<a><rect x=\"50\" width=\"4\" height=\"4\"/></a></svg>" },
        { "image.svg", open + "<image x=\"4\" y=\"4\" width=\"16\" height=\"12\" preserveAspectRatio=\"none\" xlink:href=\""
                              + dotLink + "\"/></svg>" },
        { "units.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20mm\" height=\"1in\" viewBox=\"0 0 20 25\">"
                       "<rect width=\"50%\" height=\"2cm\" stroke-width=\"1pc\" stroke=\"#000\"/></svg>" },
    };

    for (const auto& [name, text] : documents)
        write (name, textBlock (text));
}

//==============================================================================
inline juce::MemoryBlock pngSeed (int width, int height, int colourType, int bitDepth, bool interlaced, bool transparency)
{
    juce::MemoryOutputStream out;
    // With no error handlers given, libpng uses its default ones, which end in a jump to the
    // buffer set up below.
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct (png);

    // libpng reports an error by jumping back here, where setjmp then returns a non-zero value and
    // the caller gets an empty block. The jump target has to be set before the calls below, as
    // they can fail.
    if (setjmp (png_jmpbuf (png)) != 0)
    {
        png_destroy_write_struct (&png, &info);
        return {};
    }

    // libpng takes a plain function pointer, so the lambda cannot capture the stream. It is passed
    // as the I/O pointer instead and fetched back on each write.
    png_set_write_fn (png, &out, [] (png_structp p, png_bytep data, size_t length)
                      { static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (p))->write (data, length); },
                      nullptr);
    png_set_IHDR (png, info, (png_uint_32) width, (png_uint_32) height, bitDepth, colourType,
                  interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    if (colourType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[16];

        for (int i = 0; i < 16; ++i)
            palette[i] = { (png_byte) (i * 16), (png_byte) (255 - i * 16), (png_byte) (i * 8) };

        // The entry count follows the bit depth: 4 entries for 2 bits, 16 for 4 bits. The cap at 4
        // keeps a deeper picture from reading past the 16 entries of the array.
        png_set_PLTE (png, info, palette, 1 << std::min (bitDepth, 4));

        if (transparency)
        {
            // One alpha for each of the first three palette entries: transparent, half and opaque.
            // Entries without an alpha here count as opaque.
            png_byte alphas[] = { 0, 128, 255 };
            png_set_tRNS (png, info, alphas, 3, nullptr);
        }
    }
    else if (transparency)
    {
        // Without a palette, transparency is a single key colour. All zero means black, which the
        // first pixel of the pattern below has, so at least one pixel matches.
        png_color_16 colour {};
        png_set_tRNS (png, info, nullptr, 0, &colour);
    }

    // Writes the chunks that must precede the pixels, so the header, palette and transparency have
    // to be set by now.
    png_write_info (png, info);
    // Rows are packed at the file's own depth: 13 grey pixels of 1 bit take 2 bytes, 13 RGB pixels
    // of 16 bits take 78.
    std::vector<png_byte> row (png_get_rowbytes (png, info));

    // The pass count is 7 for an interlaced picture and 1 otherwise. Every pass is given all the
    // full rows, and libpng picks out the pixels that belong to it, so a row must have the same
    // content each time.
    for (int pass = png_set_interlace_handling (png); --pass >= 0;)
    {
        for (int y = 0; y < height; ++y)
        {
            // The mask 0x33 keeps palette indices at 3 or below for both 2-bit and 4-bit pixels,
            // so they fit even the 4-entry palette. At 4 bits, byte 1 of row 0 is 37 (0x25),
            // masked to 0x21: indices 2 and 1.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = (png_byte) ((i * 37 + (size_t) y * 11) & (colourType == PNG_COLOR_TYPE_PALETTE ? 0x33 : 0xff));

            png_write_row (png, row.data());
        }
    }

    png_write_end (png, info);
    png_destroy_write_struct (&png, &info);
    return out.getMemoryBlock();
}

// Takes 1 component for grey or 3 for RGB. There is no error return: libjpeg's standard handler
// ends the process on a fatal error.
inline juce::MemoryBlock jpegSeed (int width, int height, int components, bool progressive, bool fullChroma, int restartRows)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    // The error handler must be in place before the compressor is created, because creating it can
    // already report an error.
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory itself and may replace it as the
    // data grows. The pointer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest (&info, &buffer, &size);

    info.image_width = (JDIMENSION) width;
    info.image_height = (JDIMENSION) height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set above, and resets the other parameters, so quality,
    // restarts, sampling and progression must come after it.
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, 75, TRUE);
    // Counted in rows of coded blocks, with 0 for no restart markers. At full chroma a block row
    // is 8 pixels high, so 17 lines with a value of 1 make three separately decodable stretches.
    info.restart_in_rows = restartRows;

    // The defaults store colour at half resolution in both directions. Equal factors for all three
    // components keep it at full resolution.
    if (fullChroma && components == 3)
        for (int i = 0; i < 3; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;

    if (progressive)
        jpeg_simple_progression (&info);

    jpeg_start_compress (&info, TRUE);
    std::vector<JSAMPLE> row ((size_t) (width * components));

    // jpeg_write_scanlines advances next_scanline, which both ends the loop and serves as the row
    // number in the pattern.
    while (info.next_scanline < info.image_height)
    {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = (JSAMPLE) ((i * 5 + info.next_scanline * 9) & 0xff);

        JSAMPROW pointer = row.data();
        jpeg_write_scanlines (&info, &pointer, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);

    // The block copies the bytes, so the buffer can be freed next. That is left to this function,
    // since destroying the compressor does not release it.
    juce::MemoryBlock result (buffer, size);
    std::free (buffer);
    return result;
}

/** A GIF of our own writer: 4-colour palette, LZW codes of a fixed width
    (a clear code whenever the table would widen them). */
inline juce::MemoryBlock gifSeed (int width, int height, bool transparent, bool interlaced, bool localPalette, bool secondFrame)
{
    juce::MemoryOutputStream out;
    // GIF stores 16-bit numbers low byte first.
    const auto writeShort = [&out] (int v) { out.writeByte ((char) (v & 0xff)); out.writeByte ((char) (v >> 8)); };
    const auto writePalette = [&out]
    {
        const juce::uint8 colours[] = { 0, 0, 0, 255, 0, 0, 0, 200, 0, 30, 60, 255 };
        out.write (colours, sizeof (colours));
    };

    out.write ("GIF89a", 6);
    writeShort (width);
    writeShort (height);
    // The top bit announces a global palette and the low three bits give its size as 2 to the
    // power (1 + 1), so 4 colours. With a local palette this is 0 and the colours follow each
    // frame's descriptor instead.
    out.writeByte (localPalette ? 0 : (char) 0x81);
    out.writeByte (0);
    out.writeByte (0);

    if (! localPalette)
        writePalette();

    // A comment extension with one block of 5 bytes and a closing zero, so that a reader has an
    // extension to skip before the first frame.
    const char comment[] = { '!', (char) 0xfe, 5, 'm', 'a', 'd', 'e', '!', 0 };
    out.write (comment, sizeof (comment));

    for (int frame = 0; frame < (secondFrame ? 2 : 1); ++frame)
    {
        if (transparent)
        {
            // The graphic control extension applies to the frame after it, so it is written before
            // each descriptor. It marks palette index 3, the blue, as transparent and sets a delay
            // of 10 hundredths of a second.
            const char control[] = { '!', (char) 0xf9, 4, 1, 10, 0, 3, 0 };
            out.write (control, sizeof (control));
        }

        out.writeByte (',');
        writeShort (0); writeShort (0); writeShort (width); writeShort (height);
        // Only the interlace flag changes here: the pixels below keep their order, and a reader
        // spreads the rows over the picture.
        out.writeByte ((char) ((interlaced ? 0x40 : 0) | (localPalette ? 0x81 : 0)));

        if (localPalette)
            writePalette();

        // Codes of 3 bits (clear 4, end 5); a clear after every 2 literals.
        std::vector<int> codes;

        // The second literal after a clear adds table entry 6, and the clear comes before the
        // table can fill the 3-bit range, so the width never grows. A 7 by 5 frame gives 35
        // literals, 18 clears and the end code: 54 codes, 162 bits, 21 bytes.
        for (int i = 0; i < width * height; ++i)
        {
            if (i % 2 == 0)
                codes.push_back (4);

            // Runs of three pixels share a colour, and the second frame is shifted by one colour
            // so that it differs from the first.
            codes.push_back ((i / 3 + frame) % 4);
        }

        codes.push_back (5);
        std::vector<juce::uint8> packed ((codes.size() * 3 + 7) / 8, 0);

        // Code i takes bits 3i to 3i + 2, lowest bit first, and may cross a byte boundary. The
        // first frame starts with codes 4, 0, 0, 4, 0, 1, which give the bytes 0x04 and 0x88.
        for (size_t i = 0; i < codes.size(); ++i)
            for (int bit = 0; bit < 3; ++bit)
                if ((codes[i] >> bit) & 1)
                    packed[(i * 3 + (size_t) bit) / 8] |= (juce::uint8) (1 << ((i * 3 + (size_t) bit) % 8));

        // The minimum code size: 2 bits for the literals, from which a reader derives clear 4, end
        // 5 and a first code width of 3.
        out.writeByte (2);

        // Image data is cut into blocks of at most 255 bytes, as the length before each is a
        // single byte. The zero after the loop ends the frame's data.
        for (size_t pos = 0; pos < packed.size(); pos += 255)
        {
            const auto n = std::min<size_t> (255, packed.size() - pos);
            out.writeByte ((char) n);
            out.write (packed.data() + pos, n);
        }

        out.writeByte (0);
    }

    out.writeByte (';');
    return out.getMemoryBlock();
}

inline void writeImageSeeds (const Write& write)
{
    struct Png { const char* name; int type, depth; bool interlaced, transparency; };
    const Png pngs[] = {
        { "grey-1.png", PNG_COLOR_TYPE_GRAY, 1, false, false },
        { "grey-4-interlaced.png", PNG_COLOR_TYPE_GRAY, 4, true, false },
        { "grey-8-transparent.png", PNG_COLOR_TYPE_GRAY, 8, false, true },
        { "grey-alpha-16.png", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false },
        { "rgb-8.png", PNG_COLOR_TYPE_RGB, 8, false, false },
        { "rgb-16-interlaced.png", PNG_COLOR_TYPE_RGB, 16, true, false },
        { "rgba-8.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false },
        { "rgba-8-interlaced.png", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false },
        { "palette-2.png", PNG_COLOR_TYPE_PALETTE, 2, false, false },
        { "palette-4-transparent.png", PNG_COLOR_TYPE_PALETTE, 4, false, true },
    };

    // A width of 13 leaves the last byte of a row partly used at 1, 2 and 4 bits per pixel, and
    // spans two of the 8-pixel tiles of interlacing.
    for (const auto& p : pngs)
        write (p.name, pngSeed (13, 7, p.type, p.depth, p.interlaced, p.transparency));

    // Sizes such as 19 by 11 are no multiple of the coded blocks, so a decoder has to crop the
    // padding at the right and bottom edges.
    write ("baseline.jpg", jpegSeed (19, 11, 3, false, false, 0));
    write ("baseline-444-restarts.jpg", jpegSeed (24, 17, 3, false, true, 1));
    write ("progressive.jpg", jpegSeed (19, 11, 3, true, false, 0));
    write ("grey.jpg", jpegSeed (16, 9, 1, false, false, 0));
    write ("grey-progressive.jpg", jpegSeed (9, 16, 1, true, false, 0));

    write ("plain.gif", gifSeed (7, 5, false, false, false, false));
    // Nine rows give each of the four interlace passes something to hold: rows 0 and 8, then 4,
    // then 2 and 6, then the odd ones.
    write ("transparent-interlaced.gif", gifSeed (6, 9, true, true, false, false));
    write ("local-palette-two-frames.gif", gifSeed (5, 4, false, false, true, true));
}

//==============================================================================
/** A BMP of our own writer, in one of the layouts BmpReader accepts. */
inline juce::MemoryBlock bmpSeed (int width, int height, int bits, int infoSize, bool bitfields, bool topDown, bool alpha)
{
    const int paletteSize = bits == 8 ? 16 : 0;
    // The three colour masks follow a 40-byte header as a separate 12 bytes. Larger headers hold
    // them inside, so nothing is added for those.
    const int masksSize = bitfields && infoSize == 40 ? 12 : 0;
    // Where the pixels start. The 7 by 3 palette picture has 14 + 40 + 0 + 64 = 118.
    const int offset = 14 + infoSize + masksSize + paletteSize * 4;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, which round up
    // to 16 bytes, one of them padding.
    const int rowBytes = ((width * bits + 31) / 32) * 4;
    const int fileSize = offset + rowBytes * height;

    juce::MemoryOutputStream out;
    out.write ("BM", 2);
    out.writeInt (fileSize); out.writeInt (0); out.writeInt (offset);

    // The header is built in its own stream so that its length so far can be measured for the zero
    // fill below. The fields up to the next condition make exactly 40 bytes.
    juce::MemoryOutputStream info;
    // A negative height tells the reader that the first stored row is the top one.
    info.writeInt (infoSize); info.writeInt (width); info.writeInt (topDown ? -height : height);
    info.writeShort (1); info.writeShort ((short) bits);
    info.writeInt (bitfields ? 3 : 0); info.writeInt (rowBytes * height);
    info.writeInt (2835); info.writeInt (2835); info.writeInt (paletteSize); info.writeInt (0);

    if (infoSize > 40)
    {
        info.writeInt ((int) 0x00ff0000); info.writeInt ((int) 0x0000ff00); info.writeInt ((int) 0x000000ff);

        // The alpha argument reaches the file only with a header of more than 52 bytes; a mask of
        // 0 there means no alpha channel.
        if (infoSize > 52)
            info.writeInt (alpha ? (int) 0xff000000 : 0);
    }

    // Fills the rest of the header with zeros: none for 40 or 56 bytes, 52 for 108. infoSize must
    // not be below what was written above, as the subtraction is unsigned and would wrap to a huge
    // count.
    info.writeRepeatedByte (0, (size_t) infoSize - info.getDataSize());
    out << info.getMemoryBlock();

    if (masksSize > 0)
    {
        out.writeInt ((int) 0x00ff0000); out.writeInt ((int) 0x0000ff00); out.writeInt ((int) 0x000000ff);
    }

    for (int i = 0; i < paletteSize; ++i)
    {
        // Palette entries are stored blue, green, red and a zero byte, so entry 1 is 16, 239, 4,
        // 0.
        out.writeByte ((char) (i * 16)); out.writeByte ((char) (255 - i * 16)); out.writeByte ((char) (i * 4)); out.writeByte (0);
    }

    for (int y = 0; y < height; ++y)
    {
        // Padding bytes get the pattern too. The 8-bit case keeps indices below 16, and the test
        // on bits also avoids a remainder by zero, since other depths have no palette.
        for (int i = 0; i < rowBytes; ++i)
            out.writeByte ((char) (bits == 8 ? (i + y) % paletteSize : (i * 29 + y * 7) & 0xff));
    }

    return out.getMemoryBlock();
}

inline void writeBmpSeeds (const Write& write)
{
    write ("rgb-24.bmp", bmpSeed (5, 3, 24, 40, false, false, false));
    write ("rgb-24-top-down.bmp", bmpSeed (6, 4, 24, 40, false, true, false));
    write ("argb-32.bmp", bmpSeed (4, 3, 32, 40, false, false, true));
    write ("bitfields-32.bmp", bmpSeed (3, 5, 32, 40, true, false, false));
    write ("v4-bitfields-alpha.bmp", bmpSeed (4, 4, 32, 108, true, true, true));
    write ("v5-bitfields.bmp", bmpSeed (2, 6, 32, 124, true, false, false));
    write ("palette-8.bmp", bmpSeed (7, 3, 8, 40, false, false, false));
    // A width of 9 at 8 bits makes 12-byte rows with 3 bytes of padding.
    write ("palette-8-v3.bmp", bmpSeed (9, 2, 8, 56, false, true, false));
}

//==============================================================================
/** The demo module's pictures (resources of type 1): SVG art to the svg
    corpus, bitmaps of up to 64 KB to the image corpus. */
inline void writeModulePictureSeeds (const juce::ValueTree& rez, const Write& writeSvg, const Write& writeImage)
{
    int index = 0;

    // A tree without a "resources" child gives an invalid, empty one here, so the loop simply does
    // not run.
    for (const auto& resource : rez.getChildWithName ("resources"))
    {
        // Null when the property is missing or is not binary, so the test below checks the pointer
        // before the size.
        const auto* data = resource["data"].getBinaryData();

        if ((int) resource["type"] != 1 || data == nullptr || data->getSize() == 0)
            continue;

        // The number goes up before the size check, so a bitmap that is too large still uses one
        // and leaves a gap in the names.
        const auto name = "demo-" + juce::String (++index);

        // SVG art is written whatever its size. Bitmaps get no extension, because their format is
        // not determined here.
        if (OxUtils::IsSvgBlock (*data))
            writeSvg (name + ".svg", *data);
        else if (data->getSize() <= 65536)
            writeImage (name, *data);
    }
}
} // namespace halden::fuzz::seeds
