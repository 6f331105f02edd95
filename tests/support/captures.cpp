// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/captures.h"

#include <sndfile.h>
#include <zlib.h>
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "sim/capture/capture_names.h"
#include "tests/support/process.h"

// Turns the files of a capture folder into values a test can compare. The folder readers build a
// path, load the text through read_file and hand it to a parser, while WAV files go to libsndfile
// directly. Trouble is reported as a nonfatal gtest failure and the reader still returns a value,
// often an empty one, so the test carries on to its other checks. The lookups on rows, tables,
// timelines and sound data work on those returned values alone and read no file again.
std::ostream& operator<<(std::ostream& os, const json_object& j) {
    return os << j.json.dump();
}

json_object parse_json(const std::string& text, const std::string& what) {
    // With exceptions turned off, bad text comes back as a discarded value, which the next check
    // catches together with valid JSON that is an array or a plain value.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        ADD_FAILURE() << what << " is not a JSON object: " << text;
        return {};
    }
    return {std::move(j)};
}

json_object read_summary(const std::string& dir) {
    const std::string path = dir + "/" + sim::SUMMARY_FILE;
    return parse_json(read_file(path), path);
}

const std::string& csv_row::operator[](const std::string& column) const {
    // The operator returns a reference, so the empty answer has to outlive the call.
    static const std::string none;
    const auto at = header ? std::find(header->begin(), header->end(), column)
                           : std::vector<std::string>::const_iterator{};
    if (!header || at == header->end()) {
        ADD_FAILURE() << "no column " << column;
        return none;
    }
    const size_t i = size_t(at - header->begin());
    // A record shorter than the header gives an empty field without failing the test; only an
    // unknown column is an error.
    return i < fields.size() ? fields[i] : none;
}

// The lookup runs once per row, so an unknown column fails once for each row, and not at all in a
// table without rows.
std::vector<csv_row> csv_table::where(const std::string& column, const std::string& value) const {
    std::vector<csv_row> out;
    for (const auto& r : rows)
        if (r[column] == value) out.push_back(r);
    return out;
}

csv_table parse_csv(const std::string& text, const std::string& what) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;     // inside a quoted field
    bool in_record = false;  // something of the current record has been read
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // Inside quotes, a doubled quote stands for one: the first is kept and the second
                // skipped.
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is still empty; further in, it is kept
        // as an ordinary character.
        if (c == '"' && field.empty()) {
            quoted = in_record = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
            // A comma promises another field, so text ending in "5,frame," still yields a third,
            // empty one.
            in_record = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            // CRLF counts as one line end. A lone carriage return does not reach this branch and
            // stays in the field.
            if (c == '\r') ++i;
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            in_record = false;
        } else {
            field += c;
            in_record = true;
        }
    }
    if (quoted) ADD_FAILURE() << what << ": a quoted field is not closed";
    // Picks up a last record without a line end. After a final line break the flag is false, so no
    // empty row is added.
    if (in_record) {
        record.push_back(field);
        records.push_back(record);
    }

    csv_table t;
    if (records.empty()) return t;
    t.header = std::make_shared<const std::vector<std::string>>(records.front());
    // Rows share ownership of the header, so a row copied out by where() still finds its columns
    // after the table is gone.
    for (size_t i = 1; i < records.size(); ++i) t.rows.push_back({records[i], t.header});
    return t;
}

csv_table read_csv(const std::string& path) {
    const std::string text = read_file(path);
    // read_file gives empty text for a missing file too, so one check covers both; parsing then
    // yields a table without rows.
    EXPECT_FALSE(text.empty()) << path << " is missing or empty";
    return parse_csv(text, path);
}

csv_table read_events(const std::string& dir) {
    return read_csv(dir + "/" + sim::EVENTS_FILE);
}

csv_table read_trace(const std::string& dir) {
    return read_csv(dir + "/" + sim::TRACE_FILE);
}

std::vector<csv_row> events_of(const csv_table& events, const std::string& kind) {
    return events.where("event", kind);
}

timeline_data read_timeline(const std::string& path) {
    std::string text = read_file(path);
    timeline_data t;
    const size_t last = text.find_last_not_of(" \r\n\t");
    t.whole = last != std::string::npos && text[last] == ']';
    // A run cut short gets its bracket back: `[{"a":1}` and a line break become `[{"a":1}]`. An
    // empty or missing file becomes a lone bracket, which fails the parse below.
    if (!t.whole) text = text.substr(0, last == std::string::npos ? 0 : last + 1) + "]";
    t.events = nlohmann::json::parse(text, nullptr, false);
    if (t.events.is_discarded() || !t.events.is_array()) {
        ADD_FAILURE() << path << " is not a JSON array of trace events";
        t.events = nlohmann::json::array();
    }
    return t;
}

std::vector<nlohmann::json> timeline_data::named(const std::string& name,
                                                 const std::string& ph) const {
    std::vector<nlohmann::json> found;
    for (const auto& e : events)
        if (e.value("name", "") == name && (ph.empty() || e.value("ph", "") == ph))
            found.push_back(e);
    return found;
}

std::vector<int16_t> wav_data::channel(int c) const {
    std::vector<int16_t> out;
    if (channels <= 0 || c >= channels) return out;
    out.reserve(samples.size() / size_t(channels));
    // Samples are interleaved, so channel 1 of 2 takes the indexes 1, 3, 5 and so on.
    for (size_t i = size_t(c); i < samples.size(); i += size_t(channels)) out.push_back(samples[i]);
    return out;
}

wav_data read_wav(const std::string& path) {
    wav_data w;
    // libsndfile wants the format field zero when it opens a file for reading, except for raw
    // files.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        ADD_FAILURE() << "cannot open " << path << " as a sound file: " << sf_strerror(nullptr);
        return w;
    }
    w.channels = info.channels;
    w.rate = info.samplerate;
    w.frames = long(info.frames);
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_S8:
            w.bytes_per_sample = 1;
            break;
        case SF_FORMAT_PCM_16:
            w.bytes_per_sample = 2;
            break;
        case SF_FORMAT_PCM_24:
            w.bytes_per_sample = 3;
            break;
        case SF_FORMAT_PCM_32:
            w.bytes_per_sample = 4;
            break;
        default:
            break;
    }
    w.samples.resize(size_t(info.frames) * size_t(info.channels));
    // Counts here are in frames, not samples, and libsndfile converts other sample formats to 16
    // bits; a short read leaves `ok` false.
    const sf_count_t got = sf_readf_short(f, w.samples.data(), info.frames);
    sf_close(f);
    w.ok = got == info.frames;
    EXPECT_TRUE(w.ok) << path << ": read " << got << " of " << info.frames << " frames";
    return w;
}

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    return uint32_t(crc32_z(0, bytes.data(), bytes.size()));
}

uint64_t xxh3_of(std::span<const uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

std::string frame_checksum(const std::string& shown, size_t i) {
    // Picture `i` must fit completely: each takes 1228800 bytes, so picture 1 needs at least
    // 2457600.
    if ((i + 1) * SHOWN_FRAME_BYTES > shown.size()) {
        ADD_FAILURE() << "no picture " << i << " in " << shown.size() << " bytes";
        return "";
    }
    const auto* p = reinterpret_cast<const uint8_t*>(shown.data()) + i * SHOWN_FRAME_BYTES;
    // Room for "0x", 16 digits and the terminator, 19 characters in all.
    char hex[24];
    snprintf(hex, sizeof hex, "0x%016llX",
             static_cast<unsigned long long>(xxh3_of({p, SHOWN_FRAME_BYTES})));
    return hex;
}
