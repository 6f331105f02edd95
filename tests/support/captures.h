// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading what a run on the virtual board leaves behind: summary.json
// through a JSON parser, events.csv and trace.csv as CSV (quoted fields or
// plain ones), WAV files through libsndfile, and the checksum a frame select
// carries. A file that is missing or does not parse fails the test that
// reads it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// A JSON object, parsed, whose lookups of a key it lacks give null: a test
// comparing them fails instead of stopping.
struct json_object {
    nlohmann::json json = nlohmann::json::object();

    nlohmann::json operator[](const std::string& key) const {
        return json.contains(key) ? json[key] : nlohmann::json();
    }
    bool contains(const std::string& key) const { return json.contains(key); }
};
std::ostream& operator<<(std::ostream& os, const json_object& j);

// An empty object when `text` is not a JSON object (the test has then
// failed).
json_object parse_json(const std::string& text, const std::string& what = "JSON");
// summary.json of a capture folder.
json_object read_summary(const std::string& dir);

// One record of a CSV file, its fields found by the header's column names.
struct csv_row {
    std::vector<std::string> fields;
    std::shared_ptr<const std::vector<std::string>> header;

    // The field under `column`; empty when the record is shorter. A column
    // the header does not name fails the test.
    const std::string& operator[](const std::string& column) const;
    const std::string& operator[](size_t i) const { return fields.at(i); }
    size_t size() const { return fields.size(); }
};

struct csv_table {
    std::shared_ptr<const std::vector<std::string>> header =
        std::make_shared<std::vector<std::string>>();
    std::vector<csv_row> rows;  // without the header

    // Rows whose `column` holds `value`, in file order.
    std::vector<csv_row> where(const std::string& column, const std::string& value) const;
};

// RFC 4180: fields separated by commas, records by CRLF or LF; a field in
// double quotes may hold commas, line breaks and doubled quotes. The first
// record is the header.
csv_table parse_csv(const std::string& text, const std::string& what = "CSV");
csv_table read_csv(const std::string& path);
// events.csv and trace.csv of a capture folder.
csv_table read_events(const std::string& dir);
csv_table read_trace(const std::string& dir);
// The events.csv rows of one kind ("frame", "codec", "underrun", ...).
std::vector<csv_row> events_of(const csv_table& events, const std::string& kind);

// A timeline (timeline=FILE) as the viewers read it: the JSON array of
// trace events, whose closing bracket a run cut short lacks. `whole` says
// whether it had one. A file that does not parse fails the test.
struct timeline_data {
    bool whole = false;
    nlohmann::json events = nlohmann::json::array();

    // The events named `name` (with phase `ph` when given), in file order.
    std::vector<nlohmann::json> named(const std::string& name, const std::string& ph = "") const;
};
timeline_data read_timeline(const std::string& path);

// A WAV file as libsndfile reads it.
struct wav_data {
    bool ok = false;
    int channels = 0;
    int rate = 0;
    int bytes_per_sample = 0;  // of the file's PCM format; 0 for others
    long frames = 0;
    std::vector<int16_t> samples;  // interleaved, converted to 16 bits

    std::vector<int16_t> channel(int c) const;
};
// Fails the test when the file cannot be opened.
wav_data read_wav(const std::string& path);

// Pictures as the board shows them: 640x480, four bytes a pixel.
inline constexpr size_t SHOWN_FRAME_BYTES = 640 * 480 * 4;

uint32_t crc32_of(std::span<const uint8_t> bytes);
// XXH3, 64 bits, seed 0: the checksum events.csv gives a shown picture.
uint64_t xxh3_of(std::span<const uint8_t> bytes);
// The checksum of picture `i` of shown.bgr0 as events.csv writes it,
// "0x%016llX".
std::string frame_checksum(const std::string& shown, size_t i);
