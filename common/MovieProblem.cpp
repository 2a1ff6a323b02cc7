// What is wrong with a movie file, told in the words its user reads in a message.
#include "common/SWFFile.h"

#include "common/FileBytes.h"
#include "common/LzmaStream.h"
#include "common/ZlibStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxBody = 256u * 1024 * 1024;

std::string CutOff(const std::string& name, uint64_t have, uint64_t whole)
{
    return name + " is cut off after " + std::to_string(have) + " of " + std::to_string(whole) + " bytes";
}

// Inflates the whole body past the header; whether its stream came to its end.
template <typename TDecoder>
std::vector<uint8_t> InflateBody(TDecoder& decoder, swffile::TReadFile& file, bool& ended)
{
    std::vector<uint8_t> body;
    std::vector<uint8_t> in(64 * 1024);
    while (!decoder.Finished()) {
        // Past what any movie holds the rest is not looked at: a small file cannot make this
        // fill memory.
        if (body.size() > kMaxBody) {
            ended = true;
            return body;
        }
        const size_t n = file.Read(in.data(), in.size());
        if (n == 0)
            break;
        decoder.Feed(in.data(), n);
        while (!decoder.Finished()) {
            const size_t old = body.size();
            body.resize(old + 64 * 1024);
            const size_t got = decoder.Inflate(body.data() + old, 64 * 1024);
            body.resize(old + got);
            if (got == 0)
                break;
        }
    }
    ended = decoder.Finished();
    return body;
}

// True when the body's tags run to an End tag inside it: a movie whose stored length says
// more than there is, yet nothing of it is missing (some writers store a guess there).
bool TagsReachTheirEnd(const std::vector<uint8_t>& body)
{
    if (body.empty())
        return false;
    const uint32_t nbits = body[0] >> 3;
    uint64_t at = (5 + 4 * uint64_t(nbits) + 7) / 8 + 4;   // stage, frame rate and count
    while (at + 2 <= body.size()) {
        const uint32_t head = uint32_t(body[at]) | uint32_t(body[at + 1]) << 8;
        at += 2;
        uint64_t length = head & 0x3F;
        if (length == 0x3F) {
            if (at + 4 > body.size())
                return false;
            length = uint32_t(body[at]) | uint32_t(body[at + 1]) << 8 | uint32_t(body[at + 2]) << 16 |
                     uint32_t(body[at + 3]) << 24;
            at += 4;
        }
        if ((head >> 6) == 0)
            return true;
        at += length;
    }
    return false;
}

}  // namespace

std::string MovieProblem(const fs::path& fileName)
{
    const std::string name = fileName.filename().string();
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    if (!fs::exists(status))
        return name + " does not exist";
    if (!fs::is_regular_file(status))
        return name + " is not a Flash movie";
    // The reason the system gives, for a file that is there but cannot be opened.
    if (std::FILE* probe = std::fopen(fileName.c_str(), "rb"))
        std::fclose(probe);
    else
        return name + " cannot be read: " + std::strerror(errno);
    try {
        swffile::TReadFile file(fileName);
        uint8_t head[8] = {};
        const size_t got = file.Read(head, 8);
        const bool fws = got >= 3 && std::memcmp(head, "FWS", 3) == 0;
        const bool cws = got >= 3 && std::memcmp(head, "CWS", 3) == 0;
        const bool zws = got >= 3 && std::memcmp(head, "ZWS", 3) == 0;
        if (!fws && !cws && !zws)
            return name + " is not a Flash movie";
        if (got < 8)
            return name + " is cut off after " + std::to_string(got) + " bytes, within its header";
        const uint32_t stored = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 |
                                uint32_t(head[7]) << 24;
        bool ended = false;
        std::vector<uint8_t> body;
        if (fws) {
            if (file.Size() >= stored)
                return std::string();
            body.resize(size_t(file.Size() - 8));
            body.resize(file.Read(body.data(), body.size()));
        } else if (cws) {
            swffile::TInflater inflater;
            body = InflateBody(inflater, file, ended);
        } else {
            uint8_t lengthAndProperties[9] = {};
            if (file.Read(lengthAndProperties, 9) < 9)
                return CutOff(name, 8, stored);
            swffile::TLzmaInflater inflater(lengthAndProperties + 4);
            body = InflateBody(inflater, file, ended);
        }
        // A compressed stream that came to its end is whole; an LZMA body need not carry an
        // end mark, so its stored length and its tags tell.
        if (!ended && 8 + body.size() < stored && !TagsReachTheirEnd(body))
            return CutOff(name, 8 + body.size(), stored);
        return std::string();
    } catch (const EZlibError&) {
        return name + " has a damaged compressed body";
    } catch (const EFileError&) {
        return name + " cannot be read";
    }
}
