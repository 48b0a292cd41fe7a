/*
 * Supports checks that explain why an audio file cannot be used: a stream wrapper that notes short
 * reads, a scan of a WAV file's header for its encoding tag, and a full FLAC decode that counts
 * samples and checks the checksum. WatchedInputStream forwards every call to the stream it owns
 * and adds only the short-read flag, which stays set until forgetShortReads is called.
 * unreadableWavReason reads the file itself and needs no decoder. flacDamage drives libFLAC
 * through three callbacks that share one FlacCheck by its client-data pointer, then ranks what
 * they found.
 */
#include "tools/corvane/input_integrity.h"

#include <FLAC/stream_decoder.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace corvane::cli {

WatchedInputStream::WatchedInputStream(std::unique_ptr<juce::InputStream> sourceStream)
    : source(std::move(sourceStream)) {}

int WatchedInputStream::read(void* destination, int bytes) {
    // A zero-byte request never sets the flag; any read returning fewer bytes than asked,
    // including at the end of the file, does.
    const int got = source->read(destination, bytes);
    if (got < bytes)
        shortRead = true;
    return got;
}

juce::int64 WatchedInputStream::getTotalLength() {
    return source->getTotalLength();
}

bool WatchedInputStream::isExhausted() {
    return source->isExhausted();
}

juce::int64 WatchedInputStream::getPosition() {
    return source->getPosition();
}

bool WatchedInputStream::setPosition(juce::int64 position) {
    return source->setPosition(position);
}

namespace {

struct WavEncoding {
    std::uint16_t tag;
    const char* name;
};

constexpr WavEncoding kWavEncodings[] = {
    {.tag = 0x0002, .name = "Microsoft ADPCM"},
    {.tag = 0x0006, .name = "A-law"},
    {.tag = 0x0007, .name = "mu-law"},
    {.tag = 0x0011, .name = "IMA ADPCM"},
    {.tag = 0x0031, .name = "GSM 6.10"},
    {.tag = 0x0050, .name = "MPEG"},
    {.tag = 0x0055, .name = "MP3"},
    {.tag = 0x0161, .name = "Windows Media Audio"},
};

// A tag not in the table is printed in hex, so 0x1234 gives "format 0x1234".
std::string encodingName(std::uint16_t tag) {
    for (const auto& encoding : kWavEncodings)
        if (encoding.tag == tag)
            return encoding.name;
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "format 0x%04X", static_cast<unsigned>(tag));
    return text.data();
}

}  // namespace

std::optional<std::string> unreadableWavReason(const juce::File& file) {
    juce::FileInputStream in(file);
    // A file that cannot be opened gets no reason from here.
    if (!in.openedOk())
        return std::nullopt;
    // Chunk identifiers are read big-endian so that they compare with their four ASCII bytes; the
    // RIFF size field that follows is skipped, since the walk stops at the end of the stream
    // instead.
    const auto riff = in.readIntBigEndian();
    in.readInt();
    if ((riff != 0x52494646 && riff != 0x52463634) || in.readIntBigEndian() != 0x57415645)
        return std::nullopt;  // not RIFF/RF64 WAVE

    // Walks the chunks to the format chunk.
    while (!in.isExhausted()) {
        const auto id = in.readIntBigEndian();
        const auto size = static_cast<std::uint32_t>(in.readInt());
        const auto start = in.getPosition();
        if (id == 0x666d7420) {  // "fmt "
            auto tag = static_cast<std::uint16_t>(in.readShort());
            // The subformat field starts 24 bytes into an extensible format chunk and begins with
            // the plain format tag; a chunk shorter than 26 bytes has no room for it, so its tag
            // stays 0xfffe.
            if (tag == 0xfffe && size >= 26) {  // extensible: the subformat names it
                in.setPosition(start + 24);
                tag = static_cast<std::uint16_t>(in.readShort());
            }
            // PCM (1), IEEE float (3) and an extensible chunk with no readable subformat are not
            // treated as an unread encoding, so the chunk is reported as damaged.
            if (tag == 1 || tag == 3 || tag == 0xfffe)
                return std::string("a damaged WAV file (its format chunk cannot be read)");
            return "a WAV file in " + encodingName(tag) +
                   " encoding, which is not read; convert it to PCM or floating-point WAV";
        }
        // RIFF chunks are padded to an even length, so a 5-byte chunk is skipped as 6. A failed
        // seek ends the walk and is reported as having no format chunk.
        if (!in.setPosition(start + size + (size & 1)))
            break;
    }
    return std::string("a damaged WAV file (it has no format chunk)");
}

namespace {

struct FlacCheck {
    // Zero means the STREAMINFO block gives no total, which turns off the cut-short check.
    FLAC__uint64 announced = 0;
    // Counted per channel, as frame block sizes are, so it compares directly with the announced
    // total.
    FLAC__uint64 decoded = 0;
    unsigned sampleRate = 0;
    std::optional<FLAC__StreamDecoderErrorStatus> error;
};

FLAC__StreamDecoderWriteStatus countFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                          const FLAC__int32* const[], void* data) {
    static_cast<FlacCheck*>(data)->decoded += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void readStreamInfo(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    auto& check = *static_cast<FlacCheck*>(data);
    check.announced = metadata->data.stream_info.total_samples;
    check.sampleRate = metadata->data.stream_info.sample_rate;
}

// Only the first error is kept; errors that follow it are often consequences of it.
void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data) {
    auto& check = *static_cast<FlacCheck*>(data);
    if (!check.error)
        check.error = status;
}

// For example, 96000 samples at 48000 Hz give "2.00 s"; a sample rate of 0 gives "0.00 s" rather
// than a division by zero.
std::string seconds(FLAC__uint64 samples, unsigned sampleRate) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f s",
                  sampleRate > 0 ? static_cast<double>(samples) / sampleRate : 0.0);
    return text.data();
}

}  // namespace

std::optional<std::string> flacDamage(const juce::File& file) {
    std::unique_ptr<FLAC__StreamDecoder, void (*)(FLAC__StreamDecoder*)> decoder(FLAC__stream_decoder_new(),
                                                                                 FLAC__stream_decoder_delete);
    // Failing to create a decoder is not the file's fault, so nothing is reported.
    if (decoder == nullptr)
        return std::nullopt;
    FlacCheck check;
    // MD5 checking must be enabled before init; finish then returns false when the decoded audio
    // does not match the header's signature.
    FLAC__stream_decoder_set_md5_checking(decoder.get(), true);
    if (FLAC__stream_decoder_init_file(decoder.get(), file.getFullPathName().toRawUTF8(), countFrame,
                                       readStreamInfo, noteError,
                                       &check) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return std::string("cannot be opened as FLAC");
    const bool decodedToTheEnd = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    const bool checksumMatches = FLAC__stream_decoder_finish(decoder.get());

    // Checked first so that a truncated file is described by how much audio it holds, rather than
    // by the decoding error or checksum mismatch the truncation may also cause.
    if (check.announced > 0 && check.decoded < check.announced)
        return "is cut short: its audio ends after " + seconds(check.decoded, check.sampleRate) + " of the " +
               seconds(check.announced, check.sampleRate) + " its header announces";
    if (check.error)
        return std::string("is damaged: decoding failed (") +
               FLAC__StreamDecoderErrorStatusString[*check.error] + ")";
    if (!decodedToTheEnd)
        return std::string("is damaged: it cannot be decoded to its end");
    if (!checksumMatches)
        return std::string("is damaged: its audio does not match the checksum in its header");
    return std::nullopt;
}

}  // namespace corvane::cli
