/*
 * Writes the list of world edits as JSON and reads it back with a small parser of its own, wording
 * each fault for the user. Reading takes two passes: Parser turns the text into a tree of Value,
 * then readEdit checks each object against kOps and fills a WorldEdit. ParseEdits joins the two
 * and hands over the list only if every edit passes, so a failed read leaves the caller's list as
 * it was. Only the form of an edit is judged here, not whether its provinces, states or country
 * exist. EditsToJson writes the fields kOps demands, so the two must change together.
 */
#include "edits/EditsJson.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace vm {

// Serves both directions: EditsToJson writes these words, and readEdit finds the operation by
// comparing with them. Changing a word makes files that use the old one unreadable. The empty
// string at the end is reached only by a value outside the enum.
const char* EditOpName(WorldEdit::Op op)
{
    switch (op) {
    case WorldEdit::Op::MoveProvinces: return "move_provinces";
    case WorldEdit::Op::NewState: return "new_state";
    case WorldEdit::Op::MergeStates: return "merge_states";
    case WorldEdit::Op::SplitState: return "split_state";
    case WorldEdit::Op::SetOwner: return "set_owner";
    case WorldEdit::Op::NewCountry: return "new_country";
    case WorldEdit::Op::SetCapital: return "set_capital";
    case WorldEdit::Op::RenameState: return "rename_state";
    case WorldEdit::Op::RenameCountry: return "rename_country";
    case WorldEdit::Op::SetColour: return "set_colour";
    }
    return "";
}

namespace {

using Op = WorldEdit::Op;

// The fields each operation takes, all required.
enum Field : unsigned { kProvinces = 1, kStates = 2, kState = 4, kCountry = 8, kName = 16, kColour = 32 };

// fields holds Field bits and says both what is allowed and what is required: set_owner has 2 | 8
// = 10, so "states" and "country" must be given and, apart from "op", nothing else may be.
struct OpSpec {
    Op op;
    unsigned fields;
};

// An operation without a row here is refused by readEdit as unknown, even if EditOpName has a word
// for it.
const OpSpec kOps[] = {
    {Op::MoveProvinces, kProvinces | kState}, {Op::NewState, kProvinces},      {Op::MergeStates, kStates},
    {Op::SplitState, kState},                 {Op::SetOwner, kStates | kCountry}, {Op::NewCountry, kStates | kName},
    {Op::SetCapital, kCountry | kState},      {Op::RenameState, kState | kName}, {Op::RenameCountry, kCountry | kName},
    {Op::SetColour, kCountry | kColour},
};

// Missing fields are looked for in this order, and readEdit names the first one absent.
const std::pair<const char*, Field> kFieldNames[] = {{"provinces", kProvinces}, {"states", kStates}, {"state", kState},
                                                      {"country", kCountry},     {"name", kName},     {"colour", kColour}};

// A JSON value: what the edits need of it.
struct Value {
    // Tells which of the other members counts. For Bool only the kind is kept, not whether it was
    // true or false, since no field takes one.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool integer = false;   // a number without fraction or exponent that fits a long long
    long long number = 0;
    std::string text;       // a string
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members; // in file order
};

// A recursive descent parser with i_ as its cursor. value and the methods it calls start on the
// first character of their item and on success leave i_ just after it; blanks around items are
// skipped by the caller. A false result is passed straight up, so i_ stays where the fault was
// found.
class Parser {
public:
    // Only a reference is kept, so the text must outlive the parser.
    explicit Parser(const std::string& text) : s_(text) {}

    // The whole document; false with error_ set.
    bool document(Value& v)
    {
        skip();
        // With an empty or blank text i_ is already at the end, and value reports that a value is
        // missing.
        if (!value(v, 0))
            return false;
        skip();
        if (i_ != s_.size())
            return fail("text after the end of the document");
        return true;
    }

    // Where each element of the edits array starts (for naming the edit a
    // fault lies in).
    const std::vector<std::size_t>& elementStarts() const { return starts_; }
    std::size_t where() const { return i_; }
    const std::string& error() const { return error_; }

    // Counts from the start of the text on each call. Columns are counted in bytes, so a two-byte
    // letter before the fault moves the column on by two.
    std::string position(std::size_t at) const
    {
        int line = 1, column = 1;
        for (std::size_t k = 0; k < at && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

private:
    bool fail(const std::string& what)
    {
        // A message already there is kept, so the earliest fault is the one reported.
        if (error_.empty())
            error_ = position(i_) + ": " + what;
        return false;
    }

    void skip()
    {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }

    bool literal(const char* word)
    {
        std::size_t n = 0;
        while (word[n])
            ++n;
        // compare cuts its range at the end of the text, so a truncated "tru" is simply unequal.
        // i_ moves only on a match, which makes the error point at the start of the word.
        if (s_.compare(i_, n, word) != 0)
            return fail("not a JSON value");
        i_ += n;
        return true;
    }

    bool value(Value& v, int depth)
    {
        // Every level of nesting means further nested calls, so the limit bounds the stack a file
        // can use up. Edits need little of it: in {"edits": [...]} a province id lies at depth 4.
        if (depth > 64)
            return fail("nested too deeply");
        if (i_ >= s_.size())
            return fail("the document ends where a value belongs");
        const char c = s_[i_];
        if (c == '{')
            return object(v, depth);
        if (c == '[')
            return array(v, depth);
        if (c == '"') {
            v.kind = Value::String;
            return string(v.text);
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return number(v);
        if (c == 't' || c == 'f') {
            v.kind = Value::Bool;
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            v.kind = Value::Null;
            return literal("null");
        }
        return fail("not a JSON value");
    }

    bool object(Value& v, int depth)
    {
        v.kind = Value::Object;
        ++i_;
        skip();
        if (i_ < s_.size() && s_[i_] == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            skip();
            if (i_ >= s_.size() || s_[i_] != '"')
                return fail("expected a field name in quotes");
            std::string key;
            if (!string(key))
                return false;
            // Refusing doubles here lets readEdit append to its lists and set its fields without
            // asking whether a field was read before.
            for (const auto& m : v.members)
                if (m.first == key)
                    return fail("the field \"" + key + "\" is given twice");
            skip();
            if (i_ >= s_.size() || s_[i_] != ':')
                return fail("expected ':' after a field name");
            ++i_;
            skip();
            v.members.emplace_back(key, Value());
            // The reference to back() stays valid during the call, because deeper levels grow only
            // the vectors inside the new Value, not v.members.
            if (!value(v.members.back().second, depth + 1))
                return false;
            skip();
            // After a comma the loop demands another name in quotes, so a trailing comma, as in
            // {"a": 1,}, is refused.
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

    bool array(Value& v, int depth)
    {
        v.kind = Value::Array;
        ++i_;
        skip();
        if (i_ < s_.size() && s_[i_] == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            skip();
            // Noted before the element is parsed, so that an element that fails is counted too.
            // The id lists inside an edit object lie at depth 2 or 3 and add nothing.
            if (depth <= 1)
                starts_.push_back(i_); // the edits' elements: of the top array, or of the one under "edits"
            v.items.emplace_back();
            if (!value(v.items.back(), depth + 1))
                return false;
            skip();
            if (i_ < s_.size() && s_[i_] == ',') {
                ++i_;
                continue;
            }
            if (i_ < s_.size() && s_[i_] == ']') {
                ++i_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    // The first byte carries the length and the top bits, each further byte six bits: 0xE9 becomes
    // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    static void appendUtf8(std::string& out, std::uint32_t cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Expects i_ just after the "u" and shifts in four bits per digit, so "00e9" ends as 0xE9.
    // Surrogate halves are returned as they are; pairing them is left to string.
    bool hex4(std::uint32_t& cp)
    {
        if (i_ + 4 > s_.size())
            return fail("a \\u escape needs four hex digits");
        cp = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = s_[i_++];
            cp <<= 4;
            if (h >= '0' && h <= '9')
                cp |= static_cast<std::uint32_t>(h - '0');
            else if (h >= 'a' && h <= 'f')
                cp |= static_cast<std::uint32_t>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                cp |= static_cast<std::uint32_t>(h - 'A' + 10);
            else
                return fail("a \\u escape needs four hex digits");
        }
        return true;
    }

    bool string(std::string& out)
    {
        ++i_; // the opening quote
        for (;;) {
            if (i_ >= s_.size())
                return fail("a string is not closed");
            // Taken as unsigned, because where char is signed the bytes from 0x80 up would be
            // negative and be refused below as control characters.
            const unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20)
                return fail("a control character inside a string");
            if (c != '\\') {
                // Bytes of multi-byte characters are copied unchecked; whether they form valid
                // UTF-8 is asked later, for state names, by StateNameProblem.
                out += static_cast<char>(c);
                ++i_;
                continue;
            }
            ++i_;
            if (i_ >= s_.size())
                return fail("a string is not closed");
            const char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp))
                    return false;
                // Characters above 0xFFFF come as two escapes, a high half and then a low half,
                // and either half alone is refused.
                if (cp >= 0xD800 && cp < 0xDC00) {
                    std::uint32_t low = 0;
                    if (s_.compare(i_, 2, "\\u") != 0)
                        return fail("a lone surrogate in a \\u escape");
                    i_ += 2;
                    if (!hex4(low))
                        return false;
                    if (low < 0xDC00 || low >= 0xE000)
                        return fail("a lone surrogate in a \\u escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    return fail("a lone surrogate in a \\u escape");
                }
                appendUtf8(out, cp);
                break;
            }
            default: return fail(std::string("an unknown escape \\") + e);
            }
        }
    }

    bool number(Value& v)
    {
        v.kind = Value::Number;
        const std::size_t start = i_;
        if (s_[i_] == '-')
            ++i_;
        if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9')
            return fail("not a JSON number");
        // JSON allows a leading 0 only when no digit follows it: 0 and 0.5 pass, 01 does not.
        if (s_[i_] == '0' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' && s_[i_ + 1] <= '9')
            return fail("a number with a leading zero");
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
            ++i_;
        // A number such as 1.0 or 1e3 is good JSON and parses, but with integer false, so readEdit
        // refuses it as an id.
        bool whole = true;
        if (i_ < s_.size() && s_[i_] == '.') {
            whole = false;
            ++i_;
            if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9')
                return fail("not a JSON number");
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
                ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            whole = false;
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            if (i_ >= s_.size() || s_[i_] < '0' || s_[i_] > '9')
                return fail("not a JSON number");
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
                ++i_;
        }
        const std::string digits = s_.substr(start, i_ - start);
        // Whole numbers of up to 15 digits are kept exactly; anything else is no id.
        v.integer = whole && digits.size() <= (digits[0] == '-' ? 16u : 15u);
        // Fifteen digits always fit a long long, so stoll cannot throw for range; the minus sign
        // is why the limit above is 16 characters for negative numbers.
        if (v.integer)
            v.number = std::stoll(digits);
        return true;
    }

    const std::string& s_;
    std::size_t i_ = 0;
    std::string error_;
    std::vector<std::size_t> starts_;
};

bool validUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // more is the number of continuation bytes the lead byte calls for. A stray continuation
        // byte, 0xC0, 0xC1 and everything from 0xF5 up give -1. The character's last byte is at i
        // + more, which must still lie inside the string.
        const int more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
        if (more < 0 || i + more >= s.size())
            return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += more + 1;
    }
    return true;
}

bool isTag(const std::string& t)
{
    return t.size() == 3 && t[0] >= 'A' && t[0] <= 'Z' && t[1] >= '0' && t[1] <= '9' && t[2] >= '0' && t[2] <= '9';
}

// One edit from its object; empty when fine, else what is wrong.
std::string readEdit(const Value& v, WorldEdit& e, std::string& opName)
{
    if (v.kind != Value::Object)
        return "an edit must be an object {\"op\": ..., ...}";
    const Value* op = nullptr;
    // The operation is looked up before the other fields, because they may stand in any order and
    // which of them are allowed depends on it.
    for (const auto& m : v.members)
        if (m.first == "op")
            op = &m.second;
    if (!op)
        return "the edit has no \"op\"";
    if (op->kind != Value::String)
        return "\"op\" must be a string";
    const OpSpec* spec = nullptr;
    for (const OpSpec& s : kOps)
        if (op->text == EditOpName(s.op))
            spec = &s;
    // Set before the unknown operation is refused, so that ParseEdits can put the word into its
    // message in that case too.
    opName = op->text;
    if (!spec)
        return "unknown operation \"" + op->text + "\"";
    // Starts from the defaults, and fields the operation does not take stay at them.
    e = WorldEdit();
    e.op = spec->op;
    unsigned seen = 0;
    for (const auto& [key, value] : v.members) {
        if (key == "op")
            continue;
        unsigned field = 0;
        for (const auto& [name, f] : kFieldNames)
            if (key == name)
                field = f;
        // A key missing from kFieldNames leaves field at 0 and fails here as well, with the same
        // message as a known field in the wrong place, such as "name" for split_state.
        if (!(field & spec->fields))
            return "unknown field \"" + key + "\" for " + op->text;
        seen |= field;
        const std::string where = "\"" + key + "\"";
        switch (field) {
        case kProvinces:
        case kStates: {
            std::vector<int>& list = field == kProvinces ? e.provinces : e.states;
            const char* what = field == kProvinces ? "province" : "state";
            if (value.kind != Value::Array || value.items.empty())
                return where + " must be a list of " + what + " ids, not empty";
            std::set<int> unique;
            for (const Value& item : value.items) {
                // The upper bound keeps the cast to int in range, since a 32-bit int ends at
                // 2147483647. Ids start at 1, so 0 is refused.
                if (item.kind != Value::Number || !item.integer || item.number < 1 || item.number > 2000000000)
                    return where + " must hold whole numbers from 1 (" + what + " ids)";
                if (!unique.insert(static_cast<int>(item.number)).second)
                    return std::string(what) + " " + std::to_string(item.number) + " is listed twice";
                list.push_back(static_cast<int>(item.number));
            }
            break;
        }
        case kState:
            if (value.kind != Value::Number || !value.integer || value.number < 1 || value.number > 2000000000)
                return where + " must be a state id, a whole number from 1";
            e.state = static_cast<int>(value.number);
            break;
        case kCountry:
            if (value.kind != Value::String || !isTag(value.text))
                return where + " must be a tag: a capital letter and two digits, as \"A01\"";
            e.country = value.text;
            break;
        case kName: {
            if (value.kind != Value::String)
                return where + " must be a string";
            // new_country and rename_country share the country rule, which is narrower than the
            // one for states. The returned text completes the sentence begun below with the name.
            const std::string problem = spec->op == Op::RenameState ? StateNameProblem(value.text)
                                                                    : CountryNameProblem(value.text);
            if (!problem.empty())
                return "the name \"" + value.text + "\" " + problem;
            e.name = value.text;
            break;
        }
        case kColour:
            if (value.kind != Value::Array || value.items.size() != 3)
                return where + " must be [red, green, blue], each 0 to 255";
            for (int k = 0; k < 3; ++k) {
                const Value& c = value.items[k];
                if (c.kind != Value::Number || !c.integer || c.number < 0 || c.number > 255)
                    return where + " must be [red, green, blue], each 0 to 255";
                e.colour[k] = static_cast<int>(c.number);
            }
            break;
        default: break;
        }
    }
    // Comes ahead of the search for missing fields, so a merge without "states" gets this message
    // too.
    if (spec->op == Op::MergeStates && e.states.size() < 2)
        return "\"states\" must list at least two states to merge";
    for (const auto& [name, f] : kFieldNames)
        if ((spec->fields & f) && !(seen & f))
            return op->text + " needs \"" + name + "\"";
    return std::string();
}

void appendString(std::string& out, const std::string& s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        // Unsigned again, so that bytes of multi-byte characters are copied as they are instead of
        // being escaped with a negative index into hex.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

void appendList(std::string& out, const std::vector<int>& list)
{
    out += '[';
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (k > 0)
            out += ", ";
        out += std::to_string(list[k]);
    }
    out += ']';
}

} // namespace

// Returns an empty string for a usable name, else the rest of a sentence that has the name as its
// subject. The length is in bytes, so 64 allows only 32 letters of two bytes each. The test for an
// empty name must stay first, because front and back need a character.
std::string StateNameProblem(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return "must be 1 to 64 bytes long";
    if (!validUtf8(name))
        return "is not UTF-8";
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\')
            return "may not hold quotes, backslashes or control characters";
    }
    if (name.front() == ' ' || name.back() == ' ')
        return "may not start or end with a blank";
    return std::string();
}

std::string CountryNameProblem(const std::string& name)
{
    if (name.empty() || name.size() > 40)
        return "must be 1 to 40 characters long";
    // Compares ranges instead of asking the locale, so only ASCII letters pass. As the other
    // permitted characters are ASCII too, bytes and characters are the same for a name that
    // passes.
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(name.front()))
        return "must start with a letter";
    for (const char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != ' ' && c != '-' && c != '\'')
            return "may hold only letters A-Z, digits, blanks, hyphens and apostrophes (it names the country's files)";
    // Only the end needs a test of its own: a leading blank has already failed as not being a
    // letter.
    if (name.back() == ' ')
        return "may not end with a blank";
    return std::string();
}

// Puts one edit on each line, with only the fields its operation takes, as in {"op":
// "rename_state", "state": 4, "name": "Ost"}. Values are written without a check, so an edit that
// breaks readEdit's rules is written but refused on reading.
std::string EditsToJson(const std::vector<WorldEdit>& edits)
{
    if (edits.empty())
        return "[]\n";
    std::string out = "[\n";
    for (std::size_t k = 0; k < edits.size(); ++k) {
        const WorldEdit& e = edits[k];
        out += "  {\"op\": \"";
        out += EditOpName(e.op);
        out += '"';
        switch (e.op) {
        case Op::MoveProvinces:
            out += ", \"provinces\": ";
            appendList(out, e.provinces);
            out += ", \"state\": " + std::to_string(e.state);
            break;
        case Op::NewState:
            out += ", \"provinces\": ";
            appendList(out, e.provinces);
            break;
        case Op::MergeStates:
            out += ", \"states\": ";
            appendList(out, e.states);
            break;
        case Op::SplitState: out += ", \"state\": " + std::to_string(e.state); break;
        case Op::SetOwner:
            out += ", \"states\": ";
            appendList(out, e.states);
            out += ", \"country\": ";
            appendString(out, e.country);
            break;
        case Op::NewCountry:
            out += ", \"states\": ";
            appendList(out, e.states);
            out += ", \"name\": ";
            appendString(out, e.name);
            break;
        case Op::SetCapital:
            out += ", \"country\": ";
            appendString(out, e.country);
            out += ", \"state\": " + std::to_string(e.state);
            break;
        case Op::RenameState:
            out += ", \"state\": " + std::to_string(e.state) + ", \"name\": ";
            appendString(out, e.name);
            break;
        case Op::RenameCountry:
            out += ", \"country\": ";
            appendString(out, e.country);
            out += ", \"name\": ";
            appendString(out, e.name);
            break;
        case Op::SetColour:
            out += ", \"country\": ";
            appendString(out, e.country);
            out += ", \"colour\": [" + std::to_string(e.colour[0]) + ", " + std::to_string(e.colour[1]) + ", " +
                   std::to_string(e.colour[2]) + "]";
            break;
        }
        // The last edit gets no comma, since the parser refuses one before the closing bracket.
        out += k + 1 < edits.size() ? "},\n" : "}\n";
    }
    return out + "]\n";
}

bool ParseEdits(const std::string& text, std::vector<WorldEdit>& edits, std::string& error)
{
    // A byte order mark is no JSON, but editors write one.
    const std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    // The parser refers to body, which therefore has to stay alive and unchanged as long as the
    // parser is asked for positions. These count from after the byte order mark.
    Parser parser(body);
    Value root;
    const bool parsed = parser.document(root);

    // The elements of the edits array, and where each starts in the text.
    const Value* list = &root;
    if (parsed && root.kind == Value::Object) {
        // Stays null for {}, which the test for an array below then refuses. Any field other than
        // "edits" ends the read at once.
        list = nullptr;
        for (const auto& [key, value] : root.members) {
            if (key != "edits") {
                error = "the document's only field is \"edits\", not \"" + key + "\"";
                return false;
            }
            list = &value;
        }
    }
    if (!parsed) {
        // Name the edit the fault lies in: the elements of the edits array begun before it.
        std::size_t entry = 0;
        // The comparison adds 1 for every element begun at or before the fault: with starts at 2
        // and 40 and a fault at 50, entry becomes 2. A fault before the first element leaves 0,
        // and no edit is named.
        for (const std::size_t start : parser.elementStarts())
            entry += start <= parser.where();
        error = (entry > 0 ? "edit " + std::to_string(entry) + ": " : std::string()) + "malformed JSON at " +
                parser.error();
        return false;
    }
    if (!list || list->kind != Value::Array) {
        error = "the edits must be a JSON array of objects, or {\"edits\": [...]}";
        return false;
    }
    std::vector<WorldEdit> out;
    for (std::size_t k = 0; k < list->items.size(); ++k) {
        WorldEdit e;
        std::string opName;
        const std::string problem = readEdit(list->items[k], e, opName);
        if (!problem.empty()) {
            error = "edit " + std::to_string(k + 1) + (opName.empty() ? std::string() : " (" + opName + ")") + ": " +
                    problem;
            return false;
        }
        out.push_back(std::move(e));
    }
    // Replaces the caller's list instead of adding to it; an empty array is valid and empties it.
    edits = std::move(out);
    return true;
}

bool ReadEditsFile(const std::string& path, std::vector<WorldEdit>& edits, std::string& error)
{
    // Binary mode hands over the bytes as stored; text mode on Windows would translate line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the edits file " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read the edits file " + path;
        return false;
    }
    // The path goes in front of what ParseEdits reported, so the message names first the file,
    // then the edit and its operation where known.
    if (!ParseEdits(text, edits, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace vm
