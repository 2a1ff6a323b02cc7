/*
 * Wraps liblzma's raw LZMA1 decoder behind an untyped state pointer, so the header can avoid
 * naming lzma_stream. The constructor turns the five property bytes into a filter and builds the
 * decoder. Feed lends an input buffer, and Inflate pulls output until the buffer is full, the
 * stream ends or nothing more comes out. Every failure reaches callers as EZlibError.
 */
#include "common/LzmaStream.h"

#include "common/SWFFile.h"

#include <cstdlib>
#include <lzma.h>

namespace swffile {

namespace {
lzma_stream* Stream(void* state) { return static_cast<lzma_stream*>(state); }
}  // namespace

TLzmaInflater::TLzmaInflater(const uint8_t properties[5]) : FState(new lzma_stream(LZMA_STREAM_INIT))
{
    lzma_stream* stream = Stream(FState);
    // lzma_properties_decode allocates filters[0].options. That memory is freed right after the
    // decoder is built, whether or not building succeeded.
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, properties, 5) != LZMA_OK) {
        // The stream has not yet been given to liblzma here, so deleting it is enough. After
        // lzma_raw_decoder fails, lzma_end also runs.
        delete stream;
        throw EZlibError();
    }
    const lzma_ret rc = lzma_raw_decoder(stream, filters);
    std::free(filters[0].options);
    if (rc != LZMA_OK) {
        lzma_end(stream);
        delete stream;
        throw EZlibError();
    }
}

TLzmaInflater::~TLzmaInflater()
{
    lzma_stream* stream = Stream(FState);
    lzma_end(stream);
    delete stream;
}

void TLzmaInflater::Feed(const uint8_t* data, size_t size)
{
    lzma_stream* stream = Stream(FState);
    stream->next_in = data;
    stream->avail_in = size;
}

bool TLzmaInflater::NeedsInput() const { return Stream(FState)->avail_in == 0; }

size_t TLzmaInflater::Inflate(uint8_t* out, size_t max)
{
    lzma_stream* stream = Stream(FState);
    // Output the decoder holds back is taken even when all input is in.
    size_t produced = 0;
    while (produced < max && !FFinished) {
        stream->next_out = out + produced;
        stream->avail_out = max - produced;
        const size_t before = stream->avail_out;
        const lzma_ret rc = lzma_code(stream, LZMA_RUN);
        const size_t progress = before - stream->avail_out;
        produced += progress;
        // A raw stream without an end mark never reports LZMA_STREAM_END, so FFinished can stay
        // false even for a whole body.
        if (rc == LZMA_STREAM_END)
            FFinished = true;
        else if (rc == LZMA_BUF_ERROR)
            break;
        else if (rc != LZMA_OK)
            throw EZlibError();
        // No output and no input left means more input must come through Feed first.
        if (progress == 0 && stream->avail_in == 0)
            break;
    }
    return produced;
}

}  // namespace swffile
