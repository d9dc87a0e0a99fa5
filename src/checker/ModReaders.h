#pragma once
// Readers for the files of a map mod. Each takes the file's bytes or text and
// never throws, allocates only what the bytes can back, and says what is wrong
// instead of failing: a broken mod is something to report, not to fall over on.
#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace vm::check {

// NotAFile: a FIFO, device, socket or folder stands where a file should be;
// it is never opened (a FIFO would block the read).
enum class ReadStatus { Ok, Missing, TooLarge, Unreadable, NotAFile };

// Reads a whole file of at most maxBytes into bytes. Only regular files (or
// links to one) are opened.
ReadStatus ReadWholeFile(const std::string& path, std::string& bytes, std::uint64_t maxBytes);
// Reads at most count bytes from the start of a file; fileSize gets its full size.
ReadStatus ReadFileStart(const std::string& path, std::string& bytes, std::size_t count, std::uint64_t& fileSize);

bool HasUtf8Bom(const std::string& text);

// Whole decimal number (optional sign) of at most 12 digits; false otherwise.
bool ParseInteger(const std::string& text, long long& value);
// Decimal number with an optional fraction; false for anything else or beyond 1e12.
bool ParseDecimal(const std::string& text, double& value);

// Lines without their CR LF, LF or bare CR ends; a final line end gives no
// empty last line.
std::vector<std::string> SplitLines(const std::string& text);
// Lines of a data file (definition.csv, buildings.txt, railways.txt, ...): as
// SplitLines, each without its comment (from a # anywhere on the line) and
// without spaces and tabs at its ends. Line i of the file stays entry i.
std::vector<std::string> SplitDataLines(const std::string& text);
// Fields without the spaces and tabs around them.
std::vector<std::string> SplitFields(const std::string& line, char separator);
// Fields separated by runs of spaces or tabs.
std::vector<std::string> SplitWords(const std::string& line);

// ---- BMP ----
struct Bmp {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;     // the header's colour count
    std::uint32_t dataOffset = 0;
    bool topDown = false;              // rows stored first to last (negative height)
    std::vector<cv::Vec3b> palette;    // blue, green, red; 8-bit files only
    cv::Mat pixels;                    // top row first: CV_8UC3 for 24 bit, CV_8UC1 indices for 8 bit
};

// Reads a Windows bitmap. Returns an empty string on success, else what is wrong
// ("truncated", "not a BMP file", ...). Pixels are read only when withPixels is
// set and the file is uncompressed 8 or 24 bit. Without pixels, bytes may be the
// start of a file of fileSize bytes (at least header and palette).
std::string ParseBmp(const std::string& bytes, Bmp& bmp, bool withPixels, std::uint64_t fileSize = 0);

// Reads a bitmap file of at most maxBytes: its headers through ParseBmp, then,
// when withPixels, the rows straight into bmp.pixels. status tells a missing,
// too large or unreadable file; the result is ParseBmp's.
std::string ReadBmpFile(const std::string& path, Bmp& bmp, bool withPixels, std::uint64_t maxBytes,
                        ReadStatus& status);

// ---- DDS ----
struct Dds {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mipCount = 0;
    std::uint32_t pixelFlags = 0;
    std::uint32_t fourCC = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    bool dx10 = false;
    std::uint32_t dxgiFormat = 0;
};

// Reads a DDS header from the first bytes of a file of fileSize bytes. Returns
// an empty string on success, else what is wrong (including a file too short
// for the pixels its header announces, when that size can be told).
std::string ParseDds(const std::string& start, std::uint64_t fileSize, Dds& dds);

// ---- definition.csv ----
struct DefinitionRow {
    int line = 0; // 1-based
    long long id = 0;
    int r = 0, g = 0, b = 0;
    std::string type;
    std::string coastal;
    std::string terrain;
    long long continent = 0;
};

// Rows of a definitions file; each unreadable line is described in problems
// as "line N: ..." and left out.
std::vector<DefinitionRow> ParseDefinitions(const std::string& text, std::vector<std::string>& problems);

// ---- Clausewitz script (states, strategic regions, descriptors, ...) ----
struct ScriptNode {
    std::string key;     // empty for a bare list item
    std::string value;   // the word or quoted text; empty for a block
    bool block = false;
    int line = 0;
    std::vector<ScriptNode> children;

    // First child with this key, or null.
    const ScriptNode* find(const std::string& name) const;
};

// Parses key = value / key = { ... } script, and key { ... } without the "=",
// as the game does. Returns an empty string on success, else "line N: ..."
// (unbalanced braces, nesting deeper than 64, ...). A leading BOM is skipped,
// lines may end in CR LF, LF or a bare CR; the root holds what was read
// before an error.
std::string ParseScript(const std::string& text, ScriptNode& root);

} // namespace vm::check
