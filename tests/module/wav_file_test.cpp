// The host tool's WAV files: float output read back exactly, 16-bit PCM input, and the
// formats it refuses.
#include "temp_file.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Truncating lets a test write a second file to the same path without remains of the first.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Appends the lowest `size` bytes of the value, least significant first, as RIFF stores numbers:
// 44100 in four bytes becomes 44 AC 00 00 in hex.
void put(std::vector<uint8_t>& out, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void tag(std::vector<uint8_t>& out, const char* text)
{
    out.insert(out.end(), text, text + 4);
}

// A mono PCM file of `bits` with an odd-sized chunk before the samples.
std::vector<uint8_t> pcmFile(uint16_t bits, const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> data;
    // The cast keeps the sign's bit pattern, so -32768 is written as 00 80. With 8 bits only the
    // low byte of the sample is kept.
    for (int16_t s : samples)
        put(data, static_cast<uint16_t>(s), bits / 8);
    std::vector<uint8_t> out;
    tag(out, "RIFF");
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the fmt chunk, 8 + 4 for the LIST
    // chunk with its padding, 8 for the data header, then the samples. Four 16-bit samples make
    // 56.
    put(out, static_cast<uint32_t>(4 + 24 + 8 + 4 + 8 + data.size()), 4);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, 44100, 4);
    put(out, 44100u * bits / 8, 4);
    put(out, bits / 8, 2);
    put(out, bits, 2);
    tag(out, "LIST");
    // The size leaves out the pad byte, so a reader that skips only 3 bytes misses the data tag.
    put(out, 3, 4);
    out.insert(out.end(), {'a', 'b', 'c', 0});  // three bytes and the pad byte
    tag(out, "data");
    put(out, static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace

TEST(WavFile, FloatFileReadsBackExactly)
{
    WavAudio audio;
    audio.sampleRate = 96000;
    for (int c = 0; c < 8; ++c) {
        std::vector<float> channel;
        // Most sevenths have no exact float, and the values run from about -57 to 56, so rounding
        // to integers or clipping at 1 would show.
        for (int i = 0; i < 100; ++i)
            channel.push_back(static_cast<float>((c + 1) * (i - 50)) / 7.0f);
        audio.channels.push_back(channel);
    }
    const std::string path = tempPath("float.wav");
    writeFloatWav(path, audio);
    const WavAudio read = readWav(path);
    std::remove(path.c_str());

    EXPECT_EQ(read.sampleRate, 96000u);
    EXPECT_EQ(read.channels, audio.channels);
}

TEST(WavFile, ReadsSixteenBitPcmPastOtherChunks)
{
    const std::string path = tempPath("pcm16.wav");
    writeBytes(path, pcmFile(16, {0, 16384, -32768, 32767}));
    const WavAudio read = readWav(path);
    std::remove(path.c_str());

    EXPECT_EQ(read.sampleRate, 44100u);
    ASSERT_EQ(read.channels.size(), 1u);
    // Samples are divided by 32768, so only the negative end reaches full scale.
    EXPECT_EQ(read.channels[0], (std::vector<float> {0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));
}

TEST(WavFile, RefusesFormatsItDoesNotKnow)
{
    const std::string path = tempPath("pcm8.wav");
    writeBytes(path, pcmFile(8, {1, 2, 3}));
    EXPECT_THROW(readWav(path), std::runtime_error);
    // Twelve bytes, as long as a RIFF header, but with neither of its tags.
    writeBytes(path, {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', '!', '!'});
    EXPECT_THROW(readWav(path), std::runtime_error);
    std::remove(path.c_str());
    EXPECT_THROW(readWav(path), std::runtime_error);  // no file at all
}
