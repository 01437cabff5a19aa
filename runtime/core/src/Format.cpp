// Format: "%[index:][-][width][.precision]type" specifiers over a list of arguments.

#include "rt/Format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "DecimalText.h"
#include "rt/Exceptions.h"

namespace rt {

namespace {

// Widths and precisions beyond this are clamped, so a hostile format cannot ask for gigabytes.
constexpr int MaxFieldWidth = 1 << 20;

// Formatter parses one format string in a single left-to-right pass. It holds the argument cursor
// m_next, and a '*' width or precision takes its argument before the value does, so "%*.*f" uses
// width, then precision, then the number. It is built and used within one Format call, so the
// settings reference it holds does not outlive its source.
class Formatter {
public:
    Formatter(std::string_view format, std::span<const FormatArg> args,
              const FormatSettings& settings)
        : m_format(format), m_args(args), m_settings(settings) {}

    // Copies the literal text between specifiers, turns "%%" into one '%', and hands every other
    // '%' to formatOne, which returns the index to resume from.
    AnsiString run() {
        AnsiString out;
        out.reserve(m_format.size() + 16);
        std::size_t i = 0;
        while (i < m_format.size()) {
            const std::size_t percent = m_format.find('%', i);
            if (percent == std::string_view::npos) {
                out += m_format.substr(i);
                break;
            }
            out += m_format.substr(i, percent - i);
            // A '%' as the very last character is not "%%", so it goes to formatOne, which rejects
            // it because no type letter follows.
            if (percent + 1 < m_format.size() && m_format[percent + 1] == '%') {
                out += '%';
                i = percent + 2;
                continue;
            }
            i = formatOne(percent, out);
        }
        return out;
    }

private:
    [[noreturn]] void invalid() const {
        throw EConvertError("Format '" + AnsiString(m_format) +
                            "' invalid or incompatible with argument");
    }

    [[noreturn]] void missing() const {
        throw EConvertError("No argument for format '" + AnsiString(m_spec) + "'");
    }

    // Hands out arguments in order; running past the end throws with the text of the current
    // specifier.
    const FormatArg& nextArg() {
        if (m_next >= m_args.size())
            missing();
        return m_args[m_next++];
    }

    // Digits or '*' (an integer argument); nothing when there is neither.
    std::optional<int> readNumber(std::size_t& i) {
        // A '*' takes the next argument, which must be an integer. It is clamped to plus or minus
        // MaxFieldWidth, so it can be negative, and formatOne reads a negative width as left
        // justification.
        if (i < m_format.size() && m_format[i] == '*') {
            ++i;
            const FormatArg& arg = nextArg();
            if (arg.kind() != FormatArg::Kind::Integer)
                invalid();
            const Int64 value = arg.integer();
            return static_cast<int>(std::clamp<Int64>(value, -MaxFieldWidth, MaxFieldWidth));
        }
        if (i >= m_format.size() || m_format[i] < '0' || m_format[i] > '9')
            return std::nullopt;
        int value = 0;
        while (i < m_format.size() && m_format[i] >= '0' && m_format[i] <= '9') {
            // Saturates instead of overflowing: once the running value reaches MaxFieldWidth,
            // further digits keep it there.
            value = std::min(value * 10 + (m_format[i] - '0'), MaxFieldWidth);
            ++i;
        }
        return value;
    }

    // Formats the specifier at percent; returns the index after it.
    std::size_t formatOne(std::size_t percent, AnsiString& out) {
        // The specifier's text, for the missing-argument message.
        std::size_t end = percent + 1;
        // Skips the run of digits, '*', ':', '-' and '.' to find the type letter at end. Their
        // order is checked later, when parsing must stop exactly at end.
        while (end < m_format.size() &&
               std::string_view("0123456789*:-.").find(m_format[end]) != std::string_view::npos)
            ++end;
        if (end >= m_format.size())
            invalid();
        // m_spec spans from '%' through the type letter, e.g. "%-8.2f".
        m_spec = m_format.substr(percent, end - percent + 1);

        std::size_t i = percent + 1;
        const std::size_t mark = i;
        // "*:" is an index taken from an argument. A '*' without ':' is a width, so the index step
        // is skipped and the '*' is left for the width step.
        const bool starIndex = i < m_format.size() && m_format[i] == '*';
        if (!starIndex || (i + 1 < m_format.size() && m_format[i + 1] == ':')) {
            const std::optional<int> index = readNumber(i);
            if (index && i < m_format.size() && m_format[i] == ':') {
                // Moves the cursor, so later specifiers without an index continue from here: in
                // "%1:s %s" the two use arguments 1 and 2. A negative index from '*' becomes 0.
                m_next = static_cast<std::size_t>(std::max(*index, 0));
                ++i;
            } else {
                i = mark; // not an index: read it again as the width
            }
        }
        bool left = false;
        if (i < m_format.size() && m_format[i] == '-') {
            left = true;
            ++i;
        }
        // With no width the value is 0, which adds no padding.
        int width = readNumber(i).value_or(0);
        if (width < 0) {
            // A negative width from '*' justifies to the left.
            left = true;
            width = -width;
        }
        int precision = -1;
        if (i < m_format.size() && m_format[i] == '.') {
            ++i;
            // A missing or negative precision after '.' counts as 0; -1 means that no '.' was
            // given.
            precision = std::max(readNumber(i).value_or(0), 0);
        }
        // A leftover character, such as a second '-' or a '.' before the width, leaves i short of
        // end.
        if (i != end)
            invalid();

        AnsiString text = formatValue(m_format[end], precision);
        // Width only pads with spaces and never truncates; for strings, truncation comes from the
        // precision.
        if (static_cast<int>(text.size()) < width) {
            const auto pad = static_cast<std::size_t>(width) - text.size();
            if (left)
                text.append(pad, ' ');
            else
                text.insert(0, pad, ' ');
        }
        out += text;
        return end + 1;
    }

    AnsiString formatValue(char type, int precision) {
        switch (type) {
        case 'd':
        case 'D':
        case 'u':
        case 'U':
        case 'x':
        case 'X':
            // OR-ing 0x20 lowercases an ASCII letter ('D' 0x44 becomes 'd' 0x64), so each
            // upper-case type is handled as its lower-case pair.
            return formatInteger(type | 0x20, precision, nextArg());
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'n':
        case 'N':
        case 'm':
        case 'M':
            return formatFloat(static_cast<char>(type | 0x20), precision, nextArg());
        case 's':
        case 'S': {
            const FormatArg& arg = nextArg();
            if (arg.kind() != FormatArg::Kind::String)
                invalid();
            std::string_view text = arg.text();
            // For strings the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0 && static_cast<std::size_t>(precision) < text.size())
                text = text.substr(0, static_cast<std::size_t>(precision));
            return AnsiString(text);
        }
        case 'p':
        case 'P': {
            const FormatArg& arg = nextArg();
            if (arg.kind() != FormatArg::Kind::Pointer)
                invalid();
            // A pointer is printed as upper-case hex, zero-padded to two digits per byte of void*,
            // e.g. 16 digits where pointers are 8 bytes.
            return IntToHexBits(reinterpret_cast<std::uintptr_t>(arg.pointer()),
                                static_cast<int>(sizeof(void*) * 2));
        }
        default:
            // No return follows because invalid() is [[noreturn]].
            invalid();
        }
    }

    // Seventeen bytes hold the at most 16 hex digits of a 64-bit value. Letters are upper-cased
    // and the text is zero-padded to digits; a negative digits, meaning no precision, adds no
    // padding.
    static AnsiString IntToHexBits(std::uint64_t bits, int digits) {
        char buffer[17];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, bits, 16).ptr;
        AnsiString text(buffer, end);
        for (char& c : text)
            c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
        if (static_cast<int>(text.size()) < digits)
            text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
        return text;
    }

    AnsiString formatInteger(int type, int precision, const FormatArg& arg) {
        if (arg.kind() != FormatArg::Kind::Integer)
            invalid();
        // An unsigned argument is never treated as negative, even when its top bit is set.
        const bool negative = !arg.isUnsigned() && arg.integer() < 0;
        std::uint64_t bits = arg.bits();
        if (type == 'd') {
            // Unsigned negation gives the magnitude, including for the most negative 64-bit value,
            // which has no positive signed counterpart: -5 has bits 0xFF...FB and 0 - bits is 5.
            const std::uint64_t magnitude = negative ? 0u - bits : bits;
            AnsiString digits = std::to_string(magnitude);
            // Precision is a minimum digit count placed after the sign: -5 with "%.3d" gives
            // "-005".
            if (static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            return negative ? "-" + digits : digits;
        }
        // %u and %x show a negative value as the unsigned number of its own width.
        if (negative && !arg.isWide())
            bits &= 0xFFFFFFFFu;
        // e.g. -1 held in a 32-bit argument becomes FFFFFFFF for %x and 4294967295 for %u.
        if (type == 'x')
            return IntToHexBits(bits, precision);
        AnsiString digits = std::to_string(bits);
        if (static_cast<int>(digits.size()) < precision)
            digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        return digits;
    }

    AnsiString formatFloat(char type, int precision, const FormatArg& arg) {
        detail::Decimal value;
        if (arg.kind() == FormatArg::Kind::Float) {
            // Infinities and NaN skip precision and return NonFiniteText's text, though formatOne
            // still pads that text to the width.
            if (const auto special = detail::NonFiniteText(arg.number()); !special.empty())
                return AnsiString(special);
            value = detail::DecimalFromDouble(arg.number());
        } else if (arg.kind() == FormatArg::Kind::Currency) {
            value = detail::DecimalFromCurrency(arg.currency());
        } else {
            invalid();
        }
        // With no precision, %e and %g pass 15 as FormatDecimal's first count, %f and %n pass 2
        // decimals with a fixed 18, and %m passes the settings' CurrencyDecimals.
        switch (type) {
        case 'e':
            return detail::FormatDecimal(value, ffExponent, precision < 0 ? 15 : precision, 3,
                                         m_settings);
        case 'g':
            return detail::FormatDecimal(value, ffGeneral, precision < 0 ? 15 : precision, 0,
                                         m_settings);
        case 'f':
            return detail::FormatDecimal(value, ffFixed, 18, precision < 0 ? 2 : precision,
                                         m_settings);
        case 'n':
            return detail::FormatDecimal(value, ffNumber, 18, precision < 0 ? 2 : precision,
                                         m_settings);
        default: // 'm'
            return detail::FormatDecimal(value, ffCurrency, 18,
                                         precision < 0 ? m_settings.CurrencyDecimals : precision,
                                         m_settings);
        }
    }

    std::string_view m_format;
    std::span<const FormatArg> m_args;
    const FormatSettings& m_settings;
    std::size_t m_next = 0;
    std::string_view m_spec;
};

} // namespace

AnsiString Format(std::string_view format, std::span<const FormatArg> args,
                  const FormatSettings& settings) {
    // Builds a fresh Formatter for each call, so no cursor or specifier state carries over between
    // calls.
    return Formatter(format, args, settings).run();
}

AnsiString Format(std::string_view format, std::initializer_list<FormatArg> args) {
    return Format(format, std::span<const FormatArg>(args.begin(), args.size()),
                  DefaultFormatSettings());
}

} // namespace rt
