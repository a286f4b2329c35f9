// The RIFF/WAVE reader and writer: "fmt " and "data" chunks, others skipped; the extensible
// format is read through its sub-format.
#include "wav_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Reads a WAV file into one float vector per channel and writes such vectors back as interleaved
// float samples. The reader loads the whole file, walks its chunks to note the format and where
// the samples lie, and checks and decodes them only after the walk, so the two chunks may come in
// either order. The writer checks its input and builds the complete file in memory before it opens
// the target, so rejected audio leaves an existing file untouched.
constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

// Assembling the value from single bytes reads little-endian data on any processor and at any
// alignment.
uint16_t u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}

void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void putTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw std::runtime_error(path + ": " + why);
}

}  // namespace

WavAudio readWav(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail(path, "cannot open");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        fail(path, "not a RIFF/WAVE file");

    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // The condition guarantees a complete eight-byte chunk header, so the tag and size can be read
    // without further checks.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint8_t* chunk = bytes.data() + at;
        const size_t size = u32(chunk + 4);
        const size_t available = std::min(size, bytes.size() - at - 8);  // tolerate a cut file
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16)
                fail(path, "short format chunk");
            format = u16(chunk + 8);
            channels = u16(chunk + 10);
            rate = u32(chunk + 12);
            bits = u16(chunk + 22);
            if (format == kExtensible) {
                if (available < 40)
                    fail(path, "short extensible format chunk");
                // Offset 32 is the 8-byte header plus 24 bytes into the chunk body, which is why
                // 40 available bytes were required above.
                format = u16(chunk + 32);  // the sub-format GUID starts with the plain tag
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = available;
        }
        // Steps by the declared size, not the available one, so a cut chunk ends the walk. A
        // 5-byte chunk advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    if (channels == 0 || rate == 0)
        fail(path, "no usable format chunk");
    if (data == nullptr)
        fail(path, "no data chunk");
    // From here `bits` is 16 or 32 and `channels` is not 0, so the frame size below cannot be
    // zero.
    if (!((format == kPcm && bits == 16) || (format == kFloat && bits == 32)))
        fail(path, "only 16-bit PCM and 32-bit float WAV files are read");

    const size_t frameBytes = static_cast<size_t>(channels) * bits / 8;
    // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
    // give 2 frames.
    const size_t frames = dataSize / frameBytes;
    WavAudio audio;
    audio.sampleRate = rate;
    audio.channels.assign(channels, std::vector<float>(frames));
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < channels; ++c) {
            const uint8_t* p = data + f * frameBytes + c * bits / 8;
            if (format == kPcm) {
                // The cast restores the sign: 0x8000 becomes -32768 and gives -1.0, while the
                // largest value, 32767, gives just under 1.0.
                audio.channels[c][f] = static_cast<int16_t>(u16(p)) / 32768.0f;
            } else {
                const uint32_t word = u32(p);
                float value;
                // Copies the bit pattern; a cast would convert the integer's value instead.
                std::memcpy(&value, &word, sizeof value);
                audio.channels[c][f] = value;
            }
        }
    }
    return audio;
}

void writeFloatWav(const std::string& path, const WavAudio& audio)
{
    const auto channels = static_cast<uint16_t>(audio.channels.size());
    const size_t frames = audio.channels.empty() ? 0 : audio.channels[0].size();
    for (const auto& channel : audio.channels)
        if (channel.size() != frames)
            throw std::invalid_argument("WAV channels of different lengths");
    // Computed in 64 bits so the product is not cut before the comparison. The limit also leaves
    // room for the header bytes added to the RIFF size.
    const uint64_t dataBytes = uint64_t(frames) * channels * 4;
    if (channels == 0 || dataBytes > 0xFFFFFF00u)
        throw std::invalid_argument("no channels, or too long for a WAV file");

    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // Counts everything after this field: "WAVE", the format, fact and data chunk headers with
    // their bodies, 50 bytes plus the samples. Adding a chunk or resizing one means changing this
    // sum.
    put32(out, static_cast<uint32_t>(4 + (8 + 18) + (8 + 4) + 8 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 18);
    put16(out, kFloat);
    put16(out, channels);
    put32(out, audio.sampleRate);
    // Bytes per second: 48000 Hz stereo gives 48000 * 2 * 4 = 384000.
    put32(out, audio.sampleRate * channels * 4u);
    put16(out, static_cast<uint16_t>(channels * 4));
    put16(out, 32);
    put16(out, 0);  // no extension
    // Non-PCM files carry their frame count.
    putTag(out, "fact");
    put32(out, 4);
    put32(out, static_cast<uint32_t>(frames));
    putTag(out, "data");
    put32(out, static_cast<uint32_t>(dataBytes));
    out.reserve(out.size() + dataBytes);
    for (size_t f = 0; f < frames; ++f) {
        for (const auto& channel : audio.channels) {
            uint32_t word;
            std::memcpy(&word, &channel[f], sizeof word);
            put32(out, word);
        }
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers both opening
    // and writing.
    if (!file)
        fail(path, "cannot write");
}
