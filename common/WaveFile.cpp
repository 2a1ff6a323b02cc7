/*
 * Builds a complete 16-bit PCM WAVE file in memory: a 44-byte header made of RIFF, fmt and data
 * chunks, then the samples, with every number written little-endian by the helpers below.
 */
#include "common/WaveFile.h"

#include <cstring>

namespace swffile {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> WaveFileBytes(const std::vector<int16_t>& samples, int rate, int channels)
{
    // Two bytes per sample; interleaved frames are written in the order given.
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size counts everything after its first 8 bytes: 36 header bytes plus the data.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);   // PCM
    Put16(out, uint16_t(channels));
    Put32(out, uint32_t(rate));
    // Bytes per second; 22050 Hz stereo gives 88200.
    Put32(out, uint32_t(rate * channels * 2));
    Put16(out, uint16_t(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}

}  // namespace swffile
