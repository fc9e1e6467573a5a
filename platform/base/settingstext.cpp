/*
 * Turns a map of keys into the text of the settings file and back. Reading goes line by line: the
 * header picks the version, a bracketed line finds or makes the current key, and a quoted line is
 * parsed into that key through StoreValue. Both maps are indexed by folded names, while each key
 * and value also carries the spelling it was first given, which is what gets written. The escapes
 * and type tags that Write puts out are the ones the parsers take in, so the two sides have to
 * change together.
 */
#include "platform/base/settingstext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

using plat::settingstext::Key;
using plat::settingstext::StoreValue;

// Version 1 files have no closing line, so one cut short at a line's end
// read as whole; version 2 ends with kClosingLine and is damaged without it.
const char kHeaderV1[] = "Chronovista settings 1";
const char kHeader[] = "Chronovista settings 2";
const char kClosingLine[] = "end";
// What the keys a file leaves out above its keys' lines may hold, all told.
constexpr size_t kImpliedKeyPathBytes = 64 * 1024;

// Only the ASCII capitals change, so the bytes of a longer UTF-8 character pass through and the
// result does not depend on the locale.
char FoldChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

const char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, uint8_t b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A raw line break would split the value, since Read cuts the text at each newline before it looks
// at quotes. Bytes from 0x80 up are copied as they are; the test uses the unsigned value because a
// plain char may be negative there and would pass for a control character. Byte 0x01 comes out as
// \x01.
void AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                AppendHexByte(out, u);
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Drops the NUL that StoreValue puts at the end of a string; it is added again when the line is
// read back.
std::string StringOf(const std::vector<uint8_t>& data)
{
    std::string s(data.begin(), data.end());
    const size_t nul = s.find('\0');
    if (nul != std::string::npos)
        s.resize(nul);
    return s;
}

void AppendHexList(std::string& out, const std::vector<uint8_t>& data)
{
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        AppendHexByte(out, data[i]);
    }
}

// Reads a quoted text at line[pos]; pos ends after the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& text)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    ++pos;
    text.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        // The writer escapes control characters; a raw one is damage.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return false;
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'x': {
            if (pos + 2 > line.size())
                return false;
            const int hi = HexValue(line[pos]);
            const int lo = HexValue(line[pos + 1]);
            if (hi < 0 || lo < 0)
                return false;
            // For \x1b the digits are 1 and 11, giving 1 * 16 + 11 = 27.
            text += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    // The line ran out before a closing quote.
    return false;
}

bool ParseHexList(const std::string& text, std::vector<uint8_t>& data)
{
    data.clear();
    // A binary value of no bytes is written as a bare "hex:", so an empty list is valid.
    if (text.empty())
        return true;
    size_t pos = 0;
    for (;;) {
        int value = 0;
        size_t digits = 0;
        // Taking up to three digits lets an overlong group be noticed: "1ff" stops with digits at
        // 3 and is refused, while "a,1f" gives the bytes 0a and 1f. A comma at the end is refused
        // too, because the next round finds no digit.
        while (pos < text.size() && digits < 3 && HexValue(text[pos]) >= 0) {
            value = value * 16 + HexValue(text[pos++]);
            ++digits;
        }
        if (digits == 0 || digits > 2)
            return false;
        data.push_back(static_cast<uint8_t>(value));
        if (pos == text.size())
            return true;
        if (text[pos++] != ',')
            return false;
    }
}

bool StartsWith(const std::string& s, size_t pos, const char* prefix)
{
    // compare throws when pos is past the end of s, so callers must keep pos at most s.size().
    // ParseValueLine does: it steps just one place beyond an '=' it has seen.
    return s.compare(pos, std::strlen(prefix), prefix) == 0;
}

// A quoted text at line[pos] that ends the line.
bool ParseTextData(const std::string& line, size_t pos, std::vector<uint8_t>& data)
{
    std::string text;
    if (!ParseQuoted(line, pos, text) || pos != line.size())
        return false;
    data.assign(text.begin(), text.end());
    return true;
}

// One to eight hex digits, line[begin, end), as a number.
bool ParseHexNumber(const std::string& line, size_t begin, size_t end, DWORD& value)
{
    // The order is checked first because the subtraction is unsigned. Eight digits are 32 bits,
    // the most a DWORD holds.
    if (end <= begin || end - begin > 8)
        return false;
    value = 0;
    for (size_t pos = begin; pos < end; ++pos) {
        const int h = HexValue(line[pos]);
        if (h < 0)
            return false;
        value = value * 16 + static_cast<DWORD>(h);
    }
    return true;
}

bool ParseValueLine(const std::string& line, Key& key)
{
    size_t pos = 0;
    std::string name;
    // The name is parsed as quoted text rather than cut at the first '=', so a name may itself
    // contain that sign.
    if (!ParseQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    std::vector<uint8_t> data;
    DWORD type;
    if (pos < line.size() && line[pos] == '"') {
        type = REG_SZ;
        if (!ParseTextData(line, pos, data))
            return false;
    } else if (StartsWith(line, pos, "expand:")) {
        type = REG_EXPAND_SZ;
        if (!ParseTextData(line, pos + 7, data))
            return false;
    } else if (StartsWith(line, pos, "dword:")) {
        DWORD v = 0;
        if (!ParseHexNumber(line, pos + 6, line.size(), v))
            return false;
        type = REG_DWORD;
        // Stored with the lowest byte first: dword:00000102 becomes 02 01 00 00. Write walks the
        // bytes from the last to the first to undo this.
        data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)};
    } else if (StartsWith(line, pos, "hex:")) {
        type = REG_BINARY;
        if (!ParseHexList(line.substr(pos + 4), data))
            return false;
    } else if (StartsWith(line, pos, "hex(")) {
        const size_t close = line.find("):", pos + 4);
        if (close == std::string::npos || !ParseHexNumber(line, pos + 4, close, type))
            return false;
        if (!ParseHexList(line.substr(close + 2), data))
            return false;
        // The same rule as in RegSetValueEx, so the file cannot bring in a REG_DWORD that a caller
        // could not have stored.
        if (type == REG_DWORD && data.size() != 4)
            return false;
    } else {
        return false;
    }
    StoreValue(key, name, type, std::move(data));
    return true;
}

}  // namespace

namespace plat::settingstext {

std::string Fold(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = FoldChar(c);
    return out;
}

bool SplitPath(const std::string& path, std::vector<std::string>& parts)
{
    std::string part;
    // The backslash added at the end closes the last part, so no step is needed after the loop.
    // Empty parts are dropped, and an empty path gives no parts, which stands for the root. Parts
    // are appended to what the vector holds, and some may have been added before a false return.
    for (const char c : path + '\\') {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        } else {
            part += c;
        }
    }
    return true;
}

std::string Join(const std::string& head, const std::string& tail)
{
    if (head.empty())
        return tail;
    if (tail.empty())
        return head;
    return head + '\\' + tail;
}

// Finds the key that parts name, making it and the missing keys above it. Each key made costs the
// length of its full folded path; null means the budget ran out, with the keys made so far left in
// the map.
Key* EnsureKeyWithin(Keys& keys, const std::vector<std::string>& parts, size_t& budget)
{
    // The folded path of the first i + 1 parts is folded[0, ends[i]).
    std::string folded;
    std::vector<size_t> ends;
    ends.reserve(parts.size());
    for (const std::string& part : parts) {
        if (!folded.empty())
            folded += '\\';
        folded += Fold(part);
        ends.push_back(folded.size());
    }
    // The root key is made here when absent, at no cost to the budget.
    Key* key = &keys[""];
    // A key stands only with every key above it, so the keys of the path
    // that exist are its first ones: the deepest is found in a few looks,
    // not one look per part, which a path of many parts made quadratic.
    size_t have = 0;
    size_t missing = parts.size();
    while (have < missing) {
        // Rounding up keeps mid above have, so ends[mid - 1] exists and each round narrows the
        // search. With three parts of which two exist, mid is 2 and is found, then 3 and is not,
        // which leaves have at 2.
        const size_t mid = have + (missing - have + 1) / 2;
        const auto it = keys.find(folded.substr(0, ends[mid - 1]));
        if (it != keys.end()) {
            have = mid;
            key = &it->second;
        } else {
            missing = mid - 1;
        }
    }
    for (size_t i = have; i < parts.size(); ++i) {
        // Checked before the subtraction, which would otherwise wrap around. Making a, a\b and
        // a\b\c costs 1 + 3 + 5 = 9.
        if (ends[i] > budget)
            return nullptr;
        budget -= ends[i];
        // Built on the parent's stored path, so the upper parts keep their first spelling: New
        // made through SOFTWARE below an existing Software is shown as Software\New.
        std::string display = Join(key->path, parts[i]);
        key = &keys.emplace(folded.substr(0, ends[i]), Key{std::move(display), {}}).first->second;
    }
    return key;
}

Key& EnsureKey(Keys& keys, const std::vector<std::string>& parts)
{
    // A budget this large puts the null return out of reach, which the dereference below relies
    // on.
    size_t unlimited = SIZE_MAX;
    return *EnsureKeyWithin(keys, parts, unlimited);
}

void StoreValue(Key& key, const std::string& name, DWORD type, std::vector<uint8_t> data)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        data.assign(data.begin(), std::find(data.begin(), data.end(), uint8_t{0}));
        // Even an empty string is stored as one byte, so its reported size is 1.
        data.push_back(0);
    }
    const std::string folded = Fold(name);
    auto it = key.values.find(folded);
    if (it == key.values.end())
        key.values.emplace(folded, Value{name, type, std::move(data)});
    else {
        // The name stays as first written: storing WIDTH over Width changes the type and data
        // only.
        it->second.type = type;
        it->second.data = std::move(data);
    }
}

std::string Write(const Keys& keys)
{
    std::string out = kHeader;
    out += '\n';
    for (const auto& entry : keys) {
        const Key& key = entry.second;
        // The root is made whenever a key is, so it is written only when it has values, as "[]".
        // Other keys are written even without values, or they would be gone after a reload.
        if (entry.first.empty() && key.values.empty())
            continue;
        out += "\n[" + key.path + "]\n";
        for (const auto& v : key.values) {
            const Value& value = v.second;
            AppendQuoted(out, value.name);
            out += '=';
            if (value.type == REG_DWORD && value.data.size() == 4) {
                out += "dword:";
                for (int i = 3; i >= 0; --i)
                    AppendHexByte(out, value.data[static_cast<size_t>(i)]);
            } else if (value.type == REG_SZ) {
                AppendQuoted(out, StringOf(value.data));
            } else if (value.type == REG_EXPAND_SZ) {
                out += "expand:";
                AppendQuoted(out, StringOf(value.data));
            } else if (value.type == REG_BINARY) {
                out += "hex:";
                AppendHexList(out, value.data);
            } else {
                // Types without a tag of their own carry their number, so that they come back
                // unchanged.
                out += "hex(";
                bool digits = false;
                for (int shift = 28; shift >= 0; shift -= 4) {
                    const unsigned nibble = (value.type >> shift) & 15;
                    // Leading zeros are left out, but the last digit is always written: type 0
                    // gives "hex(0):" and type 16 gives "hex(10):". ParseHexNumber refuses an
                    // empty number.
                    if (nibble || digits || shift == 0) {
                        out += kHexDigits[nibble];
                        digits = true;
                    }
                }
                out += "):";
                AppendHexList(out, value.data);
            }
            out += '\n';
        }
    }
    out += '\n';
    out += kClosingLine;
    out += '\n';
    return out;
}

// Adds to keys as it goes, so after a false return they hold whatever came before the damage;
// EnsureLoaded clears them then.
bool Read(const std::string& text, Keys& keys)
{
    size_t start = 0;
    bool first = true;
    bool versioned = false;  // version 2: must close
    bool closed = false;
    Key* current = nullptr;
    // Each key this program writes has a line of its own, so the keys a
    // file makes hold no more path than the file has text, but for a few
    // keys above a line's key that a hand-edited file leaves out.
    size_t pathBudget = text.size() + kImpliedKeyPathBytes;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // After a last line without a newline this is one past the end of the text, which ends the
        // loop.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            if (line == kHeader)
                versioned = true;
            else if (line != kHeaderV1)
                return false;
            first = false;
            continue;
        }
        // Skipping blank lines here also ensures that line[0] and line.back() below have a
        // character to look at.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // Nothing but blank lines follows the closing line, and the closing
        // line itself was written whole.
        if (closed)
            return false;
        // In a version 1 file this line has no meaning and falls through to the refusal at the
        // end.
        if (versioned && line == kClosingLine) {
            if (!terminated)
                return false;
            closed = true;
        } else if (line[0] == '[') {
            if (line.back() != ']')
                return false;
            std::vector<std::string> parts;
            const std::string path = line.substr(1, line.size() - 2);
            // Every part of a written key path is non-empty.
            if (!SplitPath(path, parts) || path.find("\\\\") != std::string::npos ||
                (!path.empty() && (path.front() == '\\' || path.back() == '\\')))
                return false;
            current = EnsureKeyWithin(keys, parts, pathBudget);
            if (!current)
                return false;
        } else if (line[0] == '"') {
            // A value needs a key line before it. A repeated name replaces the earlier value, and
            // a repeated key line goes on filling the same key.
            if (!current || !ParseValueLine(line, *current))
                return false;
        } else {
            return false;
        }
    }
    // An empty text never passes the header step, so it counts as damaged.
    return !first && (!versioned || closed);
}


}  // namespace plat::settingstext
