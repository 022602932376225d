#pragma once

// Zip archives made byte by byte, for archives no well-behaved tool writes:
// paths that climb out, absolute paths, symbolic links and devices (in the
// external attributes), sizes that lie, huge entry counts and bombs.

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace halden::test::zip
{
/** One entry of a hand-made archive. */
struct RawEntry
{
    juce::String name;
    juce::MemoryBlock data;                 // stored (method 0) unless deflate is set
    bool deflate = false;                   // data is then deflated here
    juce::uint32 externalAttributes = 0;    // upper half: unix mode
    juce::int64 statedSize = -1;            // the uncompressed size written; -1: the real one

    /** Writes the entry's compressed data itself (deflate, streamed) and
        gives the uncompressed size; data and deflate are then not used. */
    std::function<juce::int64 (juce::OutputStream&)> writeCompressed;
};

constexpr juce::uint32 symlinkAttributes = 0xA1FF0000u;        // lrwxrwxrwx
constexpr juce::uint32 charDeviceAttributes = 0x21A40000u;     // crw-r--r--
constexpr juce::uint32 fifoAttributes = 0x11A40000u;           // prw-r--r--

inline juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** Writes the block's bytes; an empty block has no data pointer, and JUCE's
    streams take none. */
inline void writeBlock (juce::OutputStream& out, const juce::MemoryBlock& block)
{
    if (! block.isEmpty())
        out.write (block.getData(), block.getSize());
}

/** Writes a zip archive of the entries to the stream (no data descriptors,
    CRC fields zero: the reader under test does not look at them). */
inline void writeRawZip (juce::OutputStream& out, const std::vector<RawEntry>& entries)
{
    struct Written
    {
        juce::int64 offset, compressed, uncompressed;
        bool deflated;
    };

    std::vector<Written> written;
    const auto name = [] (const RawEntry& e) { return juce::MemoryBlock (e.name.toRawUTF8(), e.name.getNumBytesAsUTF8()); };

    for (const auto& entry : entries)
    {
        Written w { out.getPosition(), 0, 0, entry.deflate || entry.writeCompressed != nullptr };
        const auto nameBytes = name (entry);

        // Local header with sizes patched afterwards.
        out.writeInt (0x04034b50);
        out.writeShort (20);
        out.writeShort (0);
        out.writeShort (w.deflated ? 8 : 0);
        out.writeShort (0);
        out.writeShort (0x21);
        out.writeInt (0);
        const auto sizesAt = out.getPosition();
        out.writeInt (0);
        out.writeInt (0);
        out.writeShort ((short) nameBytes.getSize());
        out.writeShort (0);
        writeBlock (out, nameBytes);

        const auto dataStart = out.getPosition();

        if (entry.writeCompressed)
        {
            w.uncompressed = entry.writeCompressed (out);
        }
        else if (entry.deflate)
        {
            juce::GZIPCompressorOutputStream gz (out, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
            writeBlock (gz, entry.data);
            gz.flush();
            w.uncompressed = (juce::int64) entry.data.getSize();
        }
        else
        {
            writeBlock (out, entry.data);
            w.uncompressed = (juce::int64) entry.data.getSize();
        }

        w.compressed = out.getPosition() - dataStart;

        if (entry.statedSize >= 0)
            w.uncompressed = entry.statedSize;

        const auto end = out.getPosition();

        if (out.setPosition (sizesAt))
        {
            out.writeInt ((int) (juce::uint32) w.compressed);
            out.writeInt ((int) (juce::uint32) w.uncompressed);
            out.setPosition (end);
        }

        written.push_back (w);
    }

    const auto directoryStart = out.getPosition();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto& w = written[i];
        const auto nameBytes = name (entry);

        out.writeInt (0x02014b50);
        out.writeShort (0x031e);    // made by: unix
        out.writeShort (20);
        out.writeShort (0);
        out.writeShort (w.deflated ? 8 : 0);
        out.writeShort (0);
        out.writeShort (0x21);
        out.writeInt (0);
        out.writeInt ((int) (juce::uint32) w.compressed);
        out.writeInt ((int) (juce::uint32) w.uncompressed);
        out.writeShort ((short) nameBytes.getSize());
        out.writeShort (0);
        out.writeShort (0);
        out.writeShort (0);
        out.writeShort (0);
        out.writeInt ((int) entry.externalAttributes);
        out.writeInt ((int) (juce::uint32) w.offset);
        writeBlock (out, nameBytes);
    }

    const auto directorySize = out.getPosition() - directoryStart;
    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) entries.size());
    out.writeShort ((short) entries.size());
    out.writeInt ((int) directorySize);
    out.writeInt ((int) directoryStart);
    out.writeShort (0);
    out.flush();
}

inline juce::File writeRawZipFile (const juce::File& file, const std::vector<RawEntry>& entries)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    writeRawZip (out, entries);
    return file;
}

/** An entry whose data is deflated zeros, written in steps (never held in
    memory): a zip bomb of the given uncompressed size. */
inline RawEntry zeroBomb (const juce::String& name, juce::int64 uncompressedBytes)
{
    RawEntry entry;
    entry.name = name;
    entry.writeCompressed = [uncompressedBytes] (juce::OutputStream& out) {
        juce::GZIPCompressorOutputStream gz (out, 1, juce::GZIPCompressorOutputStream::windowBitsRaw);
        juce::HeapBlock<char> zeros (1 << 20, true);

        for (juce::int64 done = 0; done < uncompressedBytes;)
        {
            const auto n = (int) juce::jmin ((juce::int64) (1 << 20), uncompressedBytes - done);
            gz.write (zeros.getData(), (size_t) n);
            done += n;
        }

        gz.flush();
        return uncompressedBytes;
    };
    return entry;
}
} // namespace halden::test::zip
