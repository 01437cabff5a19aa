#include "lib/TypedDates.h"

#include "lib/StrUtils.h"
#include "rt/DateUtils.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

// Years of the Republic-of-China calendar count from 1912.
constexpr int RocYearOffset = 1911;

std::string_view firstChar(std::string_view separator) {
    return separator.substr(0, 1);
}

// The date part of the typed layouts, or "" for an unknown type.
AnsiString typedDate(int type, std::string_view sep, int year, int month, int day) {
    switch (type) {
    case 1:
        return rt::Format("%.4d%s%.2d%s%.2d", year, sep, month, sep, day);
    case 2:
        return rt::Format("%.2d%s%.2d%s%.4d", month, sep, day, sep, year);
    case 3:
        return rt::Format("%.2d%s%.2d%s%.4d", day, sep, month, sep, year);
    case 4:
        return rt::Format("%.2d%s%.2d%s%.2d", year - RocYearOffset, sep, month, sep, day);
    case 5:
        return rt::Format("%.3d%s%.2d%s%.2d", year - RocYearOffset, sep, month, sep, day);
    default:
        return {};
    }
}

// Three parts cut at the separator, each trimmed and read as a decimal number (-1 otherwise).
void cutParts(std::string_view text, std::string_view sep, int (&parts)[3]) {
    AnsiString rest(text);
    for (int& part : parts) {
        AnsiString head;
        CutToken(rest, sep, head);
        part = ReadDecimal(rt::Trim(head));
    }
}

} // namespace

AnsiString DateToTypedStr(int dateFormatType, std::string_view separator, TDateTime date) {
    if (date == 0)
        return {};
    rt::Word y, m, d;
    rt::DecodeDate(date, y, m, d);
    return typedDate(dateFormatType, firstChar(separator), y, m, d);
}

AnsiString DateTimeToTypedStr(int dateFormatType, std::string_view separator, TDateTime value) {
    AnsiString date = DateToTypedStr(dateFormatType, separator, value);
    if (date.empty())
        return {};
    rt::Word h, n, s, z;
    rt::DecodeTime(value, h, n, s, z);
    return date + rt::Format(" %.2d:%.2d:%.2d:%.3d", h, n, s, z);
}

TDateTime TypedStrToDate(std::string_view text, int dateFormatType, std::string_view separator) {
    AnsiString trimmed = rt::Trim(text);
    if (trimmed.empty() || dateFormatType < 1 || dateFormatType > 5)
        return 0;
    int p[3];
    cutParts(trimmed, firstChar(separator), p);
    if (p[0] <= 0 || p[1] <= 0 || p[2] <= 0)
        return 0;
    int year = p[0], month = p[1], day = p[2];
    switch (dateFormatType) {
    case 2:
        year = p[2], month = p[0], day = p[1];
        break;
    case 3:
        year = p[2], month = p[1], day = p[0];
        break;
    case 4:
    case 5:
        year = p[0] + RocYearOffset;
        break;
    default:
        break;
    }
    TDateTime first = 0;
    if (year > 9999 || month > 12 ||
        !rt::TryEncodeDate(static_cast<rt::Word>(year), static_cast<rt::Word>(month), 1, first))
        return 0;
    return first + (day - 1);
}

AnsiString TypedStrToCompactDate(std::string_view text, int dateFormatType,
                                 std::string_view separator) {
    AnsiString trimmed = rt::Trim(text);
    if (trimmed.empty())
        return "0";
    int p[3];
    std::string_view sep = firstChar(separator);
    if (!sep.empty()) {
        cutParts(trimmed, sep, p);
    } else {
        p[0] = ReadDecimal(rt::Copy(trimmed, 1, 4));
        p[1] = ReadDecimal(rt::Copy(trimmed, 5, 2));
        p[2] = ReadDecimal(rt::Copy(trimmed, 7, 2));
    }
    if (p[0] <= 0 || p[1] <= 0 || p[2] <= 0)
        return "0";
    int year = p[0], month = p[1], day = p[2];
    switch (dateFormatType) {
    case 2:
        year = p[2], month = p[0], day = p[1];
        break;
    case 3:
        year = p[2], month = p[1], day = p[0];
        break;
    case 4:
    case 5:
        year = p[0] + RocYearOffset;
        break;
    default:
        break;
    }
    return IntToZeroStr(4, year) + IntToZeroStr(2, month) + IntToZeroStr(2, day);
}

TDateTime CompactStrToDate(std::string_view text) {
    if (text.size() != 8)
        return 0;
    int y = ReadDecimal(text.substr(0, 4));
    int m = ReadDecimal(text.substr(4, 2));
    int d = ReadDecimal(text.substr(6, 2));
    TDateTime date = 0;
    if (y <= 0 || m <= 0 || d <= 0 ||
        !rt::TryEncodeDate(static_cast<rt::Word>(y), static_cast<rt::Word>(m),
                           static_cast<rt::Word>(d), date))
        return 0;
    return date;
}

TDateTime CompactStrToDateTime(std::string_view text) {
    auto part = [text](std::size_t at, std::size_t count) {
        int v = at < text.size() ? ReadDecimal(text.substr(at, count)) : -1;
        return static_cast<rt::Word>(v < 0 ? 0 : v);
    };
    rt::Word y = part(0, 4), m = part(4, 2), d = part(6, 2);
    rt::Word h = part(8, 2), n = part(10, 2), s = part(12, 2), z = part(14, 3);
    TDateTime time = 0;
    if (!rt::TryEncodeTime(h, n, s, z, time))
        return 0;
    if (y == 0 || m == 0 || d == 0)
        return time;
    TDateTime date = 0;
    if (!rt::TryEncodeDate(y, m, d, date))
        return 0;
    return date + time;
}

bool IsValidCompactDate(std::string_view text) {
    if (text.empty())
        return true;
    // Only the eight-digit form is a compact date; longer or shorter texts used to slip
    // through the range comparison.
    return CompactStrToDate(text) != 0 && text >= MinCompactDate && text <= MaxCompactDate;
}

} // namespace kc
