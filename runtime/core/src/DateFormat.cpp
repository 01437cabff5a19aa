// Date and time texts: FormatDateTime and the StrToDate/StrToTime/StrToDateTime readers.

#include "rt/DateUtils.h"
#include "rt/Exceptions.h"

namespace rt {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithNoCase(std::string_view s, std::size_t i, std::string_view prefix) {
    // Callers keep i at or below s.size(), which this unsigned subtraction relies on.
    if (s.size() - i < prefix.size())
        return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        if (upper(s[i + k]) != upper(prefix[k]))
            return false;
    }
    return true;
}

void appendNumber(AnsiString& out, unsigned value, int width) {
    // Width pads with zeros on the left but never truncates: value 7 with width 3 gives "007", and
    // 2024 with width 2 stays "2024".
    AnsiString digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

// Whether an am/pm specifier follows the hour at i, before the next hour specifier.
bool twelveHourAhead(std::string_view format, std::size_t i) {
    // For "h:nn am/pm" the scan starts after the h and finds "am/pm", so true; in "hh:nn hh" it
    // meets the second H first and returns false.
    while (i < format.size()) {
        const char c = format[i];
        // Quoted literals are skipped whole, so letters inside them are never taken as specifiers;
        // an unclosed quote ends the scan.
        if (c == '\'' || c == '"') {
            const std::size_t close = format.find(c, i + 1);
            i = close == std::string_view::npos ? format.size() : close + 1;
            continue;
        }
        if (upper(c) == 'H')
            return false;
        if (startsWithNoCase(format, i, "am/pm") || startsWithNoCase(format, i, "a/p") ||
            startsWithNoCase(format, i, "ampm"))
            return true;
        ++i;
    }
    return false;
}

struct Parts {
    Word year, month, day, hour, minute, second, msec;
    // dayOfWeek runs 1..7 and is used minus one as an index into the day-name tables.
    int dayOfWeek; // 1 = Sunday
    // midnight means the time part is all zero; the 'c' specifier then prints the date without a
    // time.
    bool midnight;
};

void formatInto(AnsiString& out, std::string_view format, const Parts& t,
                const FormatSettings& settings, int depth) {
    // Nested formats (c, ddddd, t...) are followed only a little way, against self-reference.
    if (depth > 2)
        return;
    // afterHour turns m or mm into minutes when it follows an hour. Only the letter cases reset
    // it, so separators and other literals in between keep it: "hh:mm" prints minutes, while
    // "d/mm" prints the month.
    bool afterHour = false;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char u = upper(c);
        std::size_t count = 1;
        // Runs of one letter are counted without regard to case: "dddd" gives 4, and "Mm" counts
        // as 2.
        while (i + count < format.size() && upper(format[i + count]) == u)
            ++count;
        switch (u) {
        case '\'':
        case '"': {
            // An unclosed quote copies the rest of the format as literal text.
            const std::size_t close = format.find(c, i + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out += format.substr(i + 1, end - i - 1);
            i = close == std::string_view::npos ? format.size() : close + 1;
            continue;
        }
        case 'C':
            formatInto(out, settings.ShortDateFormat, t, settings, depth + 1);
            if (!t.midnight) {
                out += ' ';
                formatInto(out, settings.LongTimeFormat, t, settings, depth + 1);
            }
            // Each 'c' is handled by itself, so "cc" prints the combined date and time twice.
            count = 1;
            afterHour = false;
            break;
        case 'D':
            // A run of 1–2 d prints the day number, 3 the short day name, 4 the long name, 5 the
            // ShortDateFormat and 6 or more the LongDateFormat.
            if (count == 1 || count == 2)
                appendNumber(out, t.day, static_cast<int>(count));
            else if (count == 3)
                out += settings.ShortDayNames[static_cast<std::size_t>(t.dayOfWeek - 1)];
            else if (count == 4)
                out += settings.LongDayNames[static_cast<std::size_t>(t.dayOfWeek - 1)];
            else if (count == 5)
                formatInto(out, settings.ShortDateFormat, t, settings, depth + 1);
            else
                formatInto(out, settings.LongDateFormat, t, settings, depth + 1);
            afterHour = false;
            break;
        case 'M':
            // Three or more m always give a month name, even right after an hour.
            if (afterHour && count <= 2)
                appendNumber(out, t.minute, static_cast<int>(count));
            else if (count <= 2)
                appendNumber(out, t.month, static_cast<int>(count));
            else if (count == 3)
                out += settings.ShortMonthNames[static_cast<std::size_t>(t.month - 1)];
            else
                out += settings.LongMonthNames[static_cast<std::size_t>(t.month - 1)];
            afterHour = false;
            break;
        case 'Y':
            if (count <= 2)
                appendNumber(out, t.year % 100, 2);
            else
                appendNumber(out, t.year, 4);
            afterHour = false;
            break;
        case 'H': {
            // The look-ahead starts after this run of H. In twelve-hour form 0 becomes 12 and 13
            // becomes 1.
            const bool twelveHour = twelveHourAhead(format, i + count);
            unsigned hour = t.hour;
            if (twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendNumber(out, hour, count >= 2 ? 2 : 1);
            afterHour = true;
            break;
        }
        case 'N':
            appendNumber(out, t.minute, count >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 'S':
            appendNumber(out, t.second, count >= 2 ? 2 : 1);
            afterHour = false;
            break;
        case 'Z':
            // A single z prints milliseconds unpadded, while two or more pad to three digits: 5
            // becomes "005".
            appendNumber(out, t.msec, count >= 2 ? 3 : 1);
            afterHour = false;
            break;
        case 'T':
            formatInto(out, count >= 2 ? settings.LongTimeFormat : settings.ShortTimeFormat, t,
                       settings, depth + 1);
            afterHour = false;
            break;
        case 'A': {
            const bool pm = t.hour >= 12;
            // The two output characters are taken from the format itself, at i or at i+3, so the
            // output follows the specifier's case.
            if (startsWithNoCase(format, i, "am/pm")) {
                // Written in the case of the specifier: "AM/PM" -> "PM", "am/pm" -> "pm".
                out += format.substr(pm ? i + 3 : i, 2);
                count = 5;
            } else if (startsWithNoCase(format, i, "a/p")) {
                // "a/p" copies the character at i for AM or at i+2 for PM from the format.
                out += format[pm ? i + 2 : i];
                count = 3;
            } else if (startsWithNoCase(format, i, "ampm")) {
                out += pm ? settings.TimePMString : settings.TimeAMString;
                count = 4;
            } else {
                // An A run that matches none of the three forms is copied as literal text, and
                // this break skips the afterHour reset.
                out += format.substr(i, count);
                break;
            }
            afterHour = false;
            break;
        }
        case '/':
            // Each '/' or ':' in the run is replaced by the separator from the settings, repeated
            // count times.
            out.append(count, settings.DateSeparator);
            break;
        case ':':
            out.append(count, settings.TimeSeparator);
            break;
        default:
            out.append(format.substr(i, count));
            break;
        }
        i += count;
    }
}

// ---- Reading --------------------------------------------------------------------------------

class Scanner {
public:
    Scanner(std::string_view text, const FormatSettings& settings)
        : m_text(text), m_settings(settings) {}

    // Spaces are skipped first, so trailing blanks still count as the end of the text.
    bool atEnd() {
        skipBlanks();
        return m_pos == m_text.size();
    }
    void rewind() { m_pos = 0; }

    // Reads year, month and day in the order of ShortDateFormat.
    bool date(TDateTime& value) {
        unsigned n[3] = {0, 0, 0};
        int digits[3] = {0, 0, 0};
        // A date needs at least two numbers joined by DateSeparator; the third is optional.
        if (!number(n[0], digits[0]) || !separator(m_settings.DateSeparator) ||
            !number(n[1], digits[1]))
            return false;
        int count = 2;
        // If a separator is read but no number follows, the position goes back before the
        // separator, so in "5/6/" the trailing "/" is left over and atEnd fails.
        const std::size_t mark = m_pos;
        if (separator(m_settings.DateSeparator) && number(n[2], digits[2]))
            count = 3;
        else
            m_pos = mark;

        const char order = dateOrder();
        unsigned year = 0;
        unsigned month = 0;
        unsigned day = 0;
        int yearDigits = 4;
        Word thisYear = 0;
        Word unusedMonth = 0;
        Word unusedDay = 0;
        DecodeDate(Date(), thisYear, unusedMonth, unusedDay);
        if (count == 2) {
            // Two fields take the current year. Only a day-first format reads day before month;
            // any other order, including year-first, reads month then day.
            year = thisYear;
            if (order == 'D') {
                day = n[0];
                month = n[1];
            } else {
                month = n[0];
                day = n[1];
            }
        } else {
            // Positions of year, month and day in the text.
            const int y = order == 'Y' ? 0 : 2;
            const int m = order == 'M' ? 0 : 1;
            const int d = order == 'Y' ? 2 : (order == 'M' ? 1 : 0);
            year = n[y];
            yearDigits = digits[y];
            month = n[m];
            day = n[d];
        }
        // A year of one or two digits is in the current century.
        if (year <= 99 && yearDigits <= 2)
            year += thisYear / 100 * 100;
        // These bounds only keep the casts to Word in range; a zero month or day and impossible
        // days are left to TryEncodeDate.
        return year <= 9999 && month <= 12 && day <= 31 &&
               TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month),
                             static_cast<Word>(day), value);
    }

    // Reads "h[:n[:s[.z]]]" with an optional AM/PM before or after.
    bool time(TDateTime& value) {
        int baseHour = amPm();
        unsigned hour = 0;
        unsigned minute = 0;
        unsigned second = 0;
        unsigned msec = 0;
        int digits = 0;
        if (!number(hour, digits))
            return false;
        if (separator(m_settings.TimeSeparator)) {
            if (!number(minute, digits))
                return false;
            if (separator(m_settings.TimeSeparator)) {
                if (!number(second, digits))
                    return false;
                // A decimal separator must be followed by digits, or the whole time fails.
                if (separator(m_settings.DecimalSeparator) && !number(msec, digits))
                    return false;
            }
        }
        if (baseHour < 0)
            baseHour = amPm();
        if (baseHour >= 0) {
            // With AM/PM the hour must be 1..12: 12 AM gives 0, 12 PM gives 12, and 5 PM gives 5 +
            // 12 = 17.
            if (hour == 0 || hour > 12)
                return false;
            hour = hour % 12 + static_cast<unsigned>(baseHour);
        }
        return hour < 24 && minute < 60 && second < 60 && msec < 1000 &&
               TryEncodeTime(static_cast<Word>(hour), static_cast<Word>(minute),
                             static_cast<Word>(second), static_cast<Word>(msec), value);
    }

private:
    void skipBlanks() {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }

    // A fifth digit fails the field, so a value never exceeds 9999; the digit count also feeds the
    // two-digit-year rule.
    bool number(unsigned& value, int& digits) {
        skipBlanks();
        value = 0;
        digits = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            if (++digits > 4)
                return false;
            value = value * 10 + static_cast<unsigned>(m_text[m_pos++] - '0');
        }
        return digits > 0;
    }

    bool separator(char c) {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // 0 after AM, 12 after PM, -1 when neither is next.
    int amPm() {
        skipBlanks();
        // The strings from the settings are tried before the literal "AM"/"PM"; empty strings from
        // the settings are skipped.
        for (auto [text, base] :
             {std::pair{m_settings.TimeAMString, 0}, std::pair{m_settings.TimePMString, 12},
              std::pair{std::string_view("AM"), 0}, std::pair{std::string_view("PM"), 12}}) {
            if (!text.empty() && startsWithNoCase(m_text, m_pos, text)) {
                m_pos += text.size();
                return base;
            }
        }
        return -1;
    }

    // 'Y', 'M' or 'D': the field ShortDateFormat starts with.
    char dateOrder() const {
        for (char c : m_settings.ShortDateFormat) {
            const char u = upper(c);
            if (u == 'Y' || u == 'M' || u == 'D')
                return u;
        }
        // With no Y, M or D letter in ShortDateFormat, the year-first order is used.
        return 'Y';
    }

    std::string_view m_text;
    const FormatSettings& m_settings;
    std::size_t m_pos = 0;
};

[[noreturn]] void raiseNot(std::string_view s, const char* what) {
    throw EConvertError("'" + AnsiString(s) + "' is not a valid " + what);
}

} // namespace

AnsiString FormatDateTime(std::string_view format, TDateTime value,
                          const FormatSettings& settings) {
    Parts t{};
    DecodeDateTime(value, t.year, t.month, t.day, t.hour, t.minute, t.second, t.msec);
    t.dayOfWeek = DayOfWeek(value);
    t.midnight = t.hour == 0 && t.minute == 0 && t.second == 0 && t.msec == 0;
    // DecodeDateTime leaves month at 0 for values outside years 1..9999.
    if (t.month == 0) {
        // Outside years 1..9999: print the zero date rather than index the name tables with 0.
        t.month = 1;
        t.day = 1;
        t.dayOfWeek = 1;
    }
    AnsiString out;
    // An empty format is treated as "c", which prints the short date plus the long time unless the
    // time is midnight.
    formatInto(out, format.empty() ? std::string_view("c") : format, t, settings, 0);
    return out;
}

AnsiString FormatDateTime(std::string_view format, TDateTime value) {
    return FormatDateTime(format, value, DefaultFormatSettings());
}

AnsiString DateToStr(TDateTime value) {
    // "ddddd" expands to ShortDateFormat, "tt" to LongTimeFormat and "c" to the combined form,
    // each with the default settings.
    return FormatDateTime("ddddd", value);
}

AnsiString TimeToStr(TDateTime value) {
    return FormatDateTime("tt", value);
}

AnsiString DateTimeToStr(TDateTime value) {
    return FormatDateTime("c", value);
}

bool TryStrToDate(std::string_view s, TDateTime& value, const FormatSettings& settings) {
    Scanner scan(s, settings);
    TDateTime date = 0;
    // The whole text must be one date; anything left over after the date is rejected.
    if (!scan.date(date) || !scan.atEnd())
        return false;
    value = date;
    return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value, const FormatSettings& settings) {
    Scanner scan(s, settings);
    TDateTime time = 0;
    if (!scan.time(time) || !scan.atEnd())
        return false;
    value = time;
    return true;
}

bool TryStrToDateTime(std::string_view s, TDateTime& value, const FormatSettings& settings) {
    Scanner scan(s, settings);
    TDateTime date = 0;
    TDateTime time = 0;
    // A date may be followed by a time; if the date reading fails anywhere, the text is tried
    // again as a time alone.
    if (scan.date(date) && (scan.atEnd() || (scan.time(time) && scan.atEnd()))) {
        value = ComposeDateTime(date, time);
        return true;
    }
    // A time alone is a time on day zero.
    scan.rewind();
    if (scan.time(time) && scan.atEnd()) {
        value = time;
        return true;
    }
    return false;
}

bool TryStrToDate(std::string_view s, TDateTime& value) {
    return TryStrToDate(s, value, DefaultFormatSettings());
}

bool TryStrToTime(std::string_view s, TDateTime& value) {
    return TryStrToTime(s, value, DefaultFormatSettings());
}

bool TryStrToDateTime(std::string_view s, TDateTime& value) {
    return TryStrToDateTime(s, value, DefaultFormatSettings());
}

TDateTime StrToDate(std::string_view s) {
    TDateTime value = 0;
    // The Str* forms use the default settings and turn a failed read into EConvertError through
    // raiseNot.
    if (!TryStrToDate(s, value))
        raiseNot(s, "date");
    return value;
}

TDateTime StrToTime(std::string_view s) {
    TDateTime value = 0;
    if (!TryStrToTime(s, value))
        raiseNot(s, "time");
    return value;
}

TDateTime StrToDateTime(std::string_view s) {
    TDateTime value = 0;
    if (!TryStrToDateTime(s, value))
        raiseNot(s, "date and time");
    return value;
}

} // namespace rt
