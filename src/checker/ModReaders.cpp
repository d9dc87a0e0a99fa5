/*
 * Turns the raw bytes and text of map files into plain structs and reports problems as return
 * values. Paths go through openSized, which checks type and size before any byte is read, and
 * readStart, which then fills the buffer. The binary parsers test the buffer's length before they
 * pick fields from it at fixed offsets. The text side works in layers: lines, then trimmed data
 * lines, then fields and numbers, which ParseDefinitions joins into rows. Script text takes its
 * own path, where a lexer hands tokens one at a time to a recursive parser that builds a tree of
 * nodes.
 */
#include "checker/ModReaders.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vm::check {

namespace {

// Builds a little-endian value from four bytes. The casts to unsigned char matter: a plain char of
// 0xFF may be negative and would set the upper bits. Indexing is unchecked, so the caller must
// know that at + 3 lies inside b.
std::uint32_t u32(const std::string& b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t u16(const std::string& b, std::size_t at)
{
    // The shift and the OR happen in int, so the outer cast narrows a value that already fits in
    // 16 bits.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

std::int32_t i32(const std::string& b, std::size_t at)
{
    const std::uint32_t v = u32(b, at);
    std::int32_t s;
    // Copies the bit pattern, so 0xFFFFFFFF becomes -1. ParseBmp relies on this for negative
    // heights.
    std::memcpy(&s, &v, sizeof s);
    return s;
}

// Largest side the readers take: far beyond any map, small enough that no
// product of two sides overflows.
constexpr std::int64_t kMaxSide = 1 << 16;

} // namespace

namespace {

// Opens path and tells its size, leaving the stream at its start.
ReadStatus openSized(const std::string& path, std::ifstream& in, std::uint64_t& size)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Tested before ec, because a path that does not exist may set ec too and would then be
    // reported as Unreadable.
    if (status.type() == std::filesystem::file_type::not_found)
        return ReadStatus::Missing;
    if (ec)
        return ReadStatus::Unreadable;
    if (status.type() != std::filesystem::file_type::regular)
        return ReadStatus::NotAFile;
    in.open(path, std::ios::binary);
    if (!in)
        return ReadStatus::Unreadable;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    // tellg gives -1 on failure, which the unsigned cast below would turn into an enormous size.
    if (end < 0)
        return ReadStatus::Unreadable;
    size = static_cast<std::uint64_t>(end);
    in.seekg(0, std::ios::beg);
    return ReadStatus::Ok;
}

// Reads the first n bytes of an opened stream into bytes.
ReadStatus readStart(std::ifstream& in, std::string& bytes, std::size_t n)
{
    bytes.resize(n);
    // A read that ends early sets the fail bit, so a file that shrank after it was measured counts
    // as Unreadable. Clearing the buffer keeps the caller from seeing a half-filled one. With n at
    // 0 there is nothing to read, and an empty file is Ok.
    if (n > 0 && !in.read(&bytes[0], static_cast<std::streamsize>(n))) {
        bytes.clear();
        return ReadStatus::Unreadable;
    }
    return ReadStatus::Ok;
}

} // namespace

ReadStatus ReadWholeFile(const std::string& path, std::string& bytes, std::uint64_t maxBytes)
{
    bytes.clear();
    std::ifstream in;
    std::uint64_t size = 0;
    const ReadStatus opened = openSized(path, in, size);
    if (opened != ReadStatus::Ok)
        return opened;
    // Compared before readStart resizes the buffer, so an oversized file costs no memory. A file
    // of exactly maxBytes is still accepted.
    if (size > maxBytes)
        return ReadStatus::TooLarge;
    return readStart(in, bytes, static_cast<std::size_t>(size));
}

ReadStatus ReadFileStart(const std::string& path, std::string& bytes, std::size_t count, std::uint64_t& fileSize)
{
    bytes.clear();
    // Stays 0 when the file cannot be opened or measured. If only the later read fails, it keeps
    // the measured size.
    fileSize = 0;
    std::ifstream in;
    const ReadStatus opened = openSized(path, in, fileSize);
    if (opened != ReadStatus::Ok)
        return opened;
    // The minimum is taken in 64 bits and narrowed afterwards, so the result never exceeds count
    // even where size_t is smaller than the file size.
    return readStart(in, bytes, static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, count)));
}

bool HasUtf8Bom(const std::string& text)
{
    return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF;
}

bool ParseInteger(const std::string& text, long long& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    // Rejects an empty text and a lone sign. The limit of 12 digits, leading zeros included, keeps
    // v below 10^12, so the loop cannot overflow.
    if (i == text.size() || text.size() - i > 12)
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    // Written only on success, so the caller's value survives a failed parse. For "-42", v goes 4,
    // 42 and the result is -42.
    value = negative ? -v : v;
    return true;
}

bool ParseDecimal(const std::string& text, double& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    double v = 0;
    int whole = 0, fraction = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++whole)
        v = v * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        // Each digit is worth a tenth of the one before: "2.25" gives 2, then 2 * 0.1, then 5 *
        // 0.01.
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++fraction, scale /= 10)
            v += (text[i] - '0') * scale;
    }
    // Anything left over, such as an exponent or a second point, fails here. One digit on either
    // side is enough, so "5." and ".5" pass while "." does not. Only the whole part is limited to
    // 12 digits.
    if (i != text.size() || whole + fraction == 0 || whole > 12)
        return false;
    value = negative ? -v : v;
    return true;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Stops once start reaches the end, so "a\n" gives one line, while "a\n\nb" gives "a", an
    // empty line and "b".
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // Steps over CR LF as one line end. For "a\r\nb", end is 1 and start becomes 3; a step of
        // 1 would add an empty line and shift the numbering after it.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

namespace {

// Works on the half-open range from start to end, which must lie inside text with start no greater
// than end. A range of blanks only shrinks to an empty string, and the second loop cannot step
// back past start.
std::string trimmed(const std::string& text, std::size_t start, std::size_t end)
{
    while (start < end && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(start, end - start);
}

} // namespace

std::vector<std::string> SplitDataLines(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    for (std::string& line : lines) {
        const std::size_t hash = line.find('#');
        // The comment is cut off before trimming, so the blanks in front of the # go too: "1;2  #
        // note" becomes "1;2". A line with only a comment becomes empty but keeps its place.
        line = trimmed(line, 0, hash == std::string::npos ? line.size() : hash);
    }
    return lines;
}

std::vector<std::string> SplitFields(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Gives one field more than there are separators, so empty fields keep their position: "a;;b"
    // gives three, "a;" gives two and an empty line gives one.
    for (;;) {
        const std::size_t end = line.find(separator, start);
        if (end == std::string::npos) {
            fields.push_back(trimmed(line, start, line.size()));
            return fields;
        }
        fields.push_back(trimmed(line, start, end));
        start = end + 1;
    }
}

std::vector<std::string> SplitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        // Blanks at the end of the line leave i equal to start, and this test keeps them from
        // adding an empty word.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string ParseBmp(const std::string& bytes, Bmp& bmp, bool withPixels, std::uint64_t fileSize)
{
    bmp = Bmp();
    // Pixels are copied out of bytes, so with them only the bytes at hand count, whatever size the
    // caller names. Otherwise a fileSize below bytes.size(), such as the default 0, is raised to
    // it.
    if (withPixels || fileSize < bytes.size())
        fileSize = bytes.size();
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return "not a BMP file";
    // Enough for the header size at offset 14. The full 54 bytes are demanded only after that size
    // is known, so a short file with another header type is reported as unsupported and not as
    // truncated.
    if (bytes.size() < 14 + 4)
        return "truncated header";
    const std::uint32_t dataOffset = u32(bytes, 10);
    bmp.headerSize = u32(bytes, 14);
    if (bmp.headerSize < 40)
        return "unsupported header of " + std::to_string(bmp.headerSize) + " bytes";
    if (bytes.size() < 14 + 40)
        return "truncated header";
    // Held in 64 bits so that negating the lowest 32-bit height below cannot overflow.
    const std::int64_t width = i32(bytes, 18);
    const std::int64_t height = i32(bytes, 22);
    bmp.bitsPerPixel = u16(bytes, 28);
    bmp.compression = u32(bytes, 30);
    bmp.coloursUsed = u32(bytes, 46);
    if (width <= 0 || height == 0)
        return "width or height is zero or negative";
    const std::int64_t rows = height < 0 ? -height : height;
    if (width > kMaxSide || rows > kMaxSide)
        return "implausible size " + std::to_string(width) + " x " + std::to_string(rows);
    bmp.width = static_cast<int>(width);
    bmp.height = static_cast<int>(rows);
    bmp.dataOffset = dataOffset;
    bmp.topDown = height < 0;
    const int bpp = bmp.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return "unknown bit depth " + std::to_string(bpp);

    if (bpp <= 8) {
        // The palette follows the info header, whose length varies: a 40-byte header puts it at
        // offset 54.
        const std::uint64_t paletteStart = 14ull + bmp.headerSize;
        // A colour count of 0 stands for the full table, 256 entries at 8 bits. A larger count is
        // capped to the same number, so a wild header value cannot inflate the loop.
        std::uint64_t entries = bmp.coloursUsed == 0 ? (1ull << bpp) : bmp.coloursUsed;
        if (entries > (1ull << bpp))
            entries = 1ull << bpp;
        // Measured against bytes and not fileSize, because the entries are read from this buffer
        // even when it holds only the start of the file.
        if (paletteStart + entries * 4 > bytes.size())
            return "truncated palette";
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::size_t at = static_cast<std::size_t>(paletteStart + i * 4);
            // Entries take four bytes, of which the first three are kept, in the order blue,
            // green, red.
            bmp.palette.emplace_back(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
                                     static_cast<unsigned char>(bytes[at + 2]));
        }
    }

    // Compression 3 at 16 or 32 bits only describes the colour masks. Its rows have the plain
    // layout, so the size check below still applies to it.
    if (bmp.compression != 0 && !(bmp.compression == 3 && (bpp == 16 || bpp == 32)))
        return std::string(); // compressed: the header is all there is to read
    // Rows are padded to a multiple of four bytes. Five pixels at 24 bits are 120 bits: (120 + 31)
    // / 32 is 4, so the stride is 16 for 15 bytes of pixels.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    if (static_cast<std::uint64_t>(dataOffset) + stride * static_cast<std::uint64_t>(rows) > fileSize)
        return "truncated pixel data (the header announces " + std::to_string(width) + " x " +
               std::to_string(rows) + " pixels)";
    // The other depths end here as a success with pixels left empty, so callers must not take an
    // empty result string as proof of pixels.
    if (!withPixels || bmp.compression != 0 || (bpp != 8 && bpp != 24))
        return std::string();

    bmp.pixels.create(bmp.height, bmp.width, bpp == 8 ? CV_8UC1 : CV_8UC3);
    const std::size_t rowBytes = static_cast<std::size_t>(bmp.width) * (bpp / 8);
    for (int y = 0; y < bmp.height; ++y) {
        // A positive height means the bottom row is stored first. With three rows, y = 0 takes
        // stored row 2.
        const int stored = height > 0 ? bmp.height - 1 - y : y;
        std::memcpy(bmp.pixels.ptr(y), bytes.data() + dataOffset + stride * static_cast<std::uint64_t>(stored), rowBytes);
    }
    return std::string();
}

std::string ReadBmpFile(const std::string& path, Bmp& bmp, bool withPixels, std::uint64_t maxBytes,
                        ReadStatus& status)
{
    bmp = Bmp();
    std::string start;
    std::uint64_t size = 0;
    // The first 4096 bytes cover a 40-byte header with a full 8-bit palette, which ends at 54 +
    // 1024 = 1078.
    status = ReadFileStart(path, start, 4096, size);
    if (status == ReadStatus::Ok && size > maxBytes)
        status = ReadStatus::TooLarge;
    // The empty string here does not mean success, so the caller has to look at status as well.
    if (status != ReadStatus::Ok)
        return std::string();
    // Asks for no pixels, so that ParseBmp checks the rows against the size of the file and not
    // against the short buffer.
    const std::string problem = ParseBmp(start, bmp, false, size);
    // Matches the condition under which ParseBmp itself would read pixels. The two must change
    // together, or the same image gives different results by path and by bytes.
    if (!problem.empty() || !withPixels || bmp.compression != 0 || (bmp.bitsPerPixel != 8 && bmp.bitsPerPixel != 24))
        return problem;
    // ParseBmp has checked that every row lies inside the file.
    std::ifstream in(path, std::ios::binary);
    // Filled as a local and handed to bmp only at the end, so a failed read leaves bmp.pixels
    // empty.
    cv::Mat pixels(bmp.height, bmp.width, bmp.bitsPerPixel == 8 ? CV_8UC1 : CV_8UC3);
    const std::uint64_t stride = ((static_cast<std::uint64_t>(bmp.width) * bmp.bitsPerPixel + 31) / 32) * 4;
    const std::streamsize rowBytes = static_cast<std::streamsize>(bmp.width) * (bmp.bitsPerPixel / 8);
    // Holds the zero to three bytes that end each stored row. They are read and dropped, which
    // keeps the stream going forward without a seek per row.
    std::vector<char> padding(static_cast<std::size_t>(stride - static_cast<std::uint64_t>(rowBytes)));
    in.seekg(static_cast<std::streamoff>(bmp.dataOffset));
    for (int stored = 0; stored < bmp.height && in; ++stored) {
        // Follows the stored order and picks the target row instead, so a bottom-up file fills the
        // image from its last row upwards.
        const int y = bmp.topDown ? stored : bmp.height - 1 - stored;
        in.read(reinterpret_cast<char*>(pixels.ptr(y)), rowBytes);
        if (!padding.empty())
            in.read(padding.data(), static_cast<std::streamsize>(padding.size()));
    }
    // Also catches a second open that failed: the loop is then skipped and the stream is still in
    // its failed state.
    if (!in) {
        status = ReadStatus::Unreadable;
        return std::string();
    }
    bmp.pixels = pixels;
    return std::string();
}

std::string ParseDds(const std::string& start, std::uint64_t fileSize, Dds& dds)
{
    dds = Dds();
    if (start.size() < 4 || start.compare(0, 4, "DDS ") != 0)
        return "not a DDS file";
    // 128 is the four-byte magic plus the 124-byte header, whose own size field must say 124.
    if (start.size() < 128 || u32(start, 4) != 124)
        return "truncated or unknown header";
    dds.height = u32(start, 12);
    dds.width = u32(start, 16);
    dds.mipCount = u32(start, 28);
    dds.pixelFlags = u32(start, 80);
    dds.fourCC = u32(start, 84);
    dds.bitCount = u32(start, 88);
    dds.rMask = u32(start, 92);
    dds.gMask = u32(start, 96);
    dds.bMask = u32(start, 100);
    dds.aMask = u32(start, 104);
    std::uint64_t headerBytes = 128;
    // The fourCC counts only when its flag is set. The extension adds 20 bytes, so the pixels then
    // start at 148.
    if ((dds.pixelFlags & 0x4) != 0 && dds.fourCC == 0x30315844) { // "DX10"
        if (start.size() < 148)
            return "truncated DX10 header";
        dds.dx10 = true;
        dds.dxgiFormat = u32(start, 128);
        headerBytes = 148;
    }
    if (dds.width == 0 || dds.height == 0 || dds.width > kMaxSide || dds.height > kMaxSide)
        return "implausible size " + std::to_string(dds.width) + " x " + std::to_string(dds.height);
    // Stays 0 when the size of a pixel is not known here, block-compressed formats included, and
    // the length check is then skipped.
    std::uint64_t bytesPerPixel = 0;
    if (!dds.dx10 && (dds.pixelFlags & 0x40) != 0)
        bytesPerPixel = dds.bitCount / 8;
    else if (dds.dx10 && (dds.dxgiFormat == 87 || dds.dxgiFormat == 88 || dds.dxgiFormat == 28))
        bytesPerPixel = 4;
    // Counts the top image only, without its smaller mip levels: 16 x 16 at 32 bits needs 128 + 4
    // * 256 = 1152 bytes. The side limit keeps the 64-bit product from overflowing.
    if (bytesPerPixel > 0 && headerBytes + bytesPerPixel * dds.width * dds.height > fileSize)
        return "truncated pixel data (the header announces " + std::to_string(dds.width) + " x " +
               std::to_string(dds.height) + " pixels)";
    return std::string();
}

std::vector<DefinitionRow> ParseDefinitions(const std::string& text, std::vector<std::string>& problems)
{
    std::vector<DefinitionRow> rows;
    const std::vector<std::string> lines = SplitDataLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // The mark is not a blank, so trimming left it in place, and it would make the first id
        // fail as a number. Blanks right after it are removed later by SplitFields.
        if (i == 0 && HasUtf8Bom(line))
            line = line.substr(3);
        if (line.empty())
            continue;
        // Taken from the index, so blank and comment lines count and the number matches the file.
        const int number = static_cast<int>(i) + 1;
        const std::vector<std::string> f = SplitFields(line, ';');
        // Fields past the eighth are ignored; only too few are a problem.
        if (f.size() < 8) {
            problems.push_back("line " + std::to_string(number) + ": " + std::to_string(f.size()) +
                               " fields instead of 8");
            continue;
        }
        DefinitionRow row;
        row.line = number;
        long long r = 0, g = 0, b = 0;
        // An empty field fails as well. The row is a local, so one that was half filled is simply
        // dropped.
        if (!ParseInteger(f[0], row.id) || !ParseInteger(f[1], r) || !ParseInteger(f[2], g) ||
            !ParseInteger(f[3], b) || !ParseInteger(f[7], row.continent)) {
            problems.push_back("line " + std::to_string(number) + ": a number is not a whole number");
            continue;
        }
        // Tested before the narrowing to int, where a value such as 4294967296 could wrap to 0 and
        // pass. Repeated ids or colours are not looked for.
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
            problems.push_back("line " + std::to_string(number) + ": a colour value is outside 0-255");
            continue;
        }
        row.r = static_cast<int>(r);
        row.g = static_cast<int>(g);
        row.b = static_cast<int>(b);
        row.type = f[4];
        row.coastal = f[5];
        row.terrain = f[6];
        rows.push_back(row);
    }
    return rows;
}

// ---- script ----

const ScriptNode* ScriptNode::find(const std::string& name) const
{
    // Looks at direct children only, and later ones with the same key are reached by walking
    // children. The pointer refers into that vector, so it does not survive a change to it.
    for (const ScriptNode& c : children)
        if (c.key == name)
            return &c;
    return nullptr;
}

namespace {

// Word and Text stay apart because only an unquoted word may name a block without "=". The line is
// the one where the token starts.
struct Token {
    enum Kind { Word, Text, Open, Close, Operator, End } kind;
    std::string text;
    int line;
};

// Cuts the text into tokens on demand, moving i_ forward and counting lines as it goes. It keeps a
// reference to the text, which must outlive it.
class Lexer {
public:
    explicit Lexer(const std::string& text) : s_(text)
    {
        if (HasUtf8Bom(s_))
            i_ = 3;
    }

    Token next()
    {
        // Repeats because blanks may follow a comment and another comment may follow those.
        for (;;) {
            while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) {
                if (lineEnd(i_))
                    ++line_;
                ++i_;
            }
            if (i_ < s_.size() && s_[i_] == '#') {
                // Stops in front of the line end, so the blank loop above is the one place that
                // counts it.
                while (i_ < s_.size() && s_[i_] != '\n' && s_[i_] != '\r')
                    ++i_;
                continue;
            }
            break;
        }
        // Leaves i_ where it is, so further calls keep returning End.
        if (i_ >= s_.size())
            return {Token::End, "", line_};
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            return {Token::Open, "{", line_};
        }
        if (c == '}') {
            ++i_;
            return {Token::Close, "}", line_};
        }
        if (c == '=' || c == '<' || c == '>' || c == '!') {
            std::string op(1, c);
            ++i_;
            // Joins a following "=", so "<=", "!=" and "==" each come out as one token.
            if (i_ < s_.size() && s_[i_] == '=')
                op += s_[i_++];
            return {Token::Operator, op, line_};
        }
        if (c == '"') {
            // Quoted text may run over several lines, so the starting line is saved before line_
            // moves on. A backslash has no special meaning; the next quote ends the text.
            const int line = line_;
            std::string text;
            ++i_;
            while (i_ < s_.size() && s_[i_] != '"') {
                if (lineEnd(i_))
                    ++line_;
                text += s_[i_++];
            }
            if (i_ < s_.size())
                ++i_;
            return {Token::Text, text, line};
        }
        // Any other byte, NUL included, starts a word of at least one byte.
        const std::size_t start = i_++;
        // Words need no blanks around them: "a=b" gives a word, an operator and a word, and "a#b"
        // gives "a" followed by a comment.
        while (i_ < s_.size() && !delimiter(s_[i_]))
            ++i_;
        return {Token::Word, s_.substr(start, i_ - start), line_};
    }

private:
    // A line ends at LF, and at a CR that no LF follows.
    bool lineEnd(std::size_t i) const
    {
        // In CR LF only the LF counts, so the pair adds one line and not two.
        return s_[i] == '\n' || (s_[i] == '\r' && (i + 1 >= s_.size() || s_[i + 1] != '\n'));
    }

    static bool delimiter(char c)
    {
        // strchr also finds the terminating NUL of its list, so without the first test a NUL byte
        // in the text would count as a delimiter.
        return c != '\0' && std::strchr(" \t\r\n{}=<>!#\"", c) != nullptr;
    }

    const std::string& s_;
    std::size_t i_ = 0;
    int line_ = 1;
};

// Recursive descent with one token of lookahead: tok_ is the next token not yet used. items and
// block call each other for each level of braces, and a problem is passed up unchanged through the
// levels.
class Parser {
public:
    explicit Parser(const std::string& text) : lex_(text) { advance(); }

    // Reads items into node until "}" (inner) or the end (top level).
    std::string items(ScriptNode& node, int depth, bool inner)
    {
        // Bounds the recursion, and with it the stack. The root is depth 0, so 64 nested blocks
        // pass and the 65th is refused.
        if (depth > 64)
            return "line " + std::to_string(tok_.line) + ": blocks nested too deeply";
        for (;;) {
            if (tok_.kind == Token::End)
                return inner ? "line " + std::to_string(tok_.line) + ": a block is not closed (missing \"}\")"
                             : std::string();
            if (tok_.kind == Token::Close) {
                if (!inner)
                    return "line " + std::to_string(tok_.line) + ": \"}\" without a matching \"{\"";
                // Steps past the "}" so that the enclosing level continues with what follows the
                // block.
                advance();
                return std::string();
            }
            if (tok_.kind == Token::Operator)
                return "line " + std::to_string(tok_.line) + ": \"" + tok_.text + "\" without a name before it";
            ScriptNode child;
            child.line = tok_.line;
            if (tok_.kind == Token::Open) {
                const std::string problem = block(node, child, depth);
                if (!problem.empty())
                    return problem;
                continue;
            }
            // A copy, because advance overwrites tok_ and the next token decides what this one
            // was.
            const Token name = tok_;
            advance();
            if (tok_.kind == Token::Open && name.kind == Token::Word) {
                child.key = name.text; // key { ... }: the game reads it as key = { ... }
                const std::string problem = block(node, child, depth);
                if (!problem.empty())
                    return problem;
                continue;
            }
            if (tok_.kind != Token::Operator) {
                // The token after the item stays in tok_ for the next round, so "{ 1 2 }" gives
                // two children with values and no keys. A quoted text before "{" lands here too,
                // and the block after it becomes a child without a key.
                child.value = name.text; // a bare list item
                node.children.push_back(std::move(child));
                continue;
            }
            // The operator itself is not stored, so "a > 3" and "a = 3" give the same node.
            child.key = name.text;
            advance();
            if (tok_.kind == Token::Open) {
                const std::string problem = block(node, child, depth);
                if (!problem.empty())
                    return problem;
            } else if (tok_.kind == Token::Word || tok_.kind == Token::Text) {
                child.value = tok_.text;
                advance();
                node.children.push_back(std::move(child));
            } else {
                return "line " + std::to_string(tok_.line) + ": \"" + name.text + "\" has no value";
            }
        }
    }

private:
    // Reads the block that opens at "{" into child and adds child to node,
    // as far as it could be read.
    std::string block(ScriptNode& node, ScriptNode& child, int depth)
    {
        advance();
        child.block = true;
        const std::string problem = items(child, depth + 1, true);
        // Added even when items reported a problem, which is how the partly read tree reaches the
        // root. The child is moved from, so callers must not use it afterwards.
        node.children.push_back(std::move(child));
        return problem;
    }

    void advance() { tok_ = lex_.next(); }
    Lexer lex_;
    Token tok_{Token::End, "", 1};
};

} // namespace

std::string ParseScript(const std::string& text, ScriptNode& root)
{
    // Drops what the caller's node held before, so a root can be reused.
    root = ScriptNode();
    root.block = true;
    Parser parser(text);
    return parser.items(root, 0, false);
}

} // namespace vm::check
