// TDateTime arithmetic: encoding and decoding dates and times, the clock, calendar steps.

#include "rt/DateUtils.h"

#include <cmath>
#include <ctime>

#include "rt/Exceptions.h"

namespace rt {

namespace {

// Milliseconds in one day (24 * 60 * 60 * 1000); a stamp's msec always stays below this.
constexpr Int64 MSecsPerDay = 86400000;
// Serial of 0001-01-01 and the first serial after 9999-12-31.
constexpr Int64 MinDay = -693593;
// Serial 0 is 1899-12-30. A valid stamp day lies in [MinDay, EndDay), which keeps decodeDay's
// count of days since 0001-01-01 non-negative.
constexpr Int64 EndDay = 2958466;
// Days from 0001-01-01 to 1899-12-30.
constexpr Int64 DateDelta = 693593;

// Row 1 is for leap years. Entry m is the number of days before month m + 1, so entry[month - 1]
// is a month's offset and entry[12] is the year length.
constexpr Word DaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// A value split into its calendar day (serial) and the millisecond of that day.
struct Stamp {
    // False when the value is not finite or lies outside years 1..9999; day and msec are then
    // meaningless.
    bool valid = false;
    Int64 day = 0;
    Int64 msec = 0;
};

// Splits the value by the sign-independent convention: the integer part is the day and the
// fraction's magnitude is the time. So -1.25 gives day -1 at 21600000 ms, which is 06:00 on
// 1899-12-29. The time is rounded to the nearest millisecond.
Stamp toStamp(TDateTime value) {
    Stamp stamp;
    if (!std::isfinite(value) || value <= static_cast<double>(MinDay - 1) ||
        value >= static_cast<double>(EndDay))
        return stamp;
    const double whole = std::trunc(value);
    stamp.day = static_cast<Int64>(whole);
    stamp.msec = std::llround(std::fabs(value - whole) * static_cast<double>(MSecsPerDay));
    // A fraction that rounds to a full day becomes 00:00 of the next day. Validity is checked only
    // after this carry, because the carry can push the day to EndDay.
    if (stamp.msec >= MSecsPerDay) {
        stamp.msec = 0;
        ++stamp.day;
    }
    stamp.valid = stamp.day >= MinDay && stamp.day < EndDay;
    return stamp;
}

// Goes through ComposeDateTime so that a negative day gets its time subtracted, the inverse of
// toStamp.
TDateTime fromStamp(Int64 day, Int64 msec) {
    return ComposeDateTime(static_cast<double>(day),
                           static_cast<double>(msec) / static_cast<double>(MSecsPerDay));
}

// Peels off whole 400-year, 100-year, 4-year and 1-year cycles. The last day of a cycle would
// count as one more full inner cycle, so counts of 4 are clamped to 3. For the last day of year
// 400, d = 146096 gives 4 centuries, clamped to 3. Later it gives 4 years, also clamped to 3,
// leaving d = 365, which is December 31 of the leap year 400.
void decodeDay(Int64 serial, Word& year, Word& month, Word& day) {
    Int64 d = serial + DateDelta; // days since 0001-01-01
    Int64 y = 1;
    y += d / 146097 * 400;
    d %= 146097;
    Int64 centuries = d / 36524;
    if (centuries == 4)
        centuries = 3;
    d -= centuries * 36524;
    y += centuries * 100;
    y += d / 1461 * 4;
    d %= 1461;
    Int64 years = d / 365;
    if (years == 4)
        years = 3;
    d -= years * 365;
    y += years;
    year = static_cast<Word>(y);
    const Word* before = DaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
    month = 1;
    // Stops at the first month whose cumulative total exceeds d. Month 12 needs no test, since d
    // is below the year length.
    while (month < 12 && d >= before[month])
        ++month;
    day = static_cast<Word>(d - before[month - 1] + 1);
}

// Adds milliseconds on the continuous time line, keeping the time of day right on both sides
// of 1899-12-30.
TDateTime addMilliseconds(TDateTime value, Int64 msecs) {
    // Values outside the stamp range fall back to plain fractional arithmetic.
    const Stamp stamp = toStamp(value);
    if (!stamp.valid)
        return value + static_cast<double>(msecs) / static_cast<double>(MSecsPerDay);
    // Works in continuous milliseconds. Day -1 at 06:00 is -86400000 + 21600000, and adding an
    // hour gives -61200000. Division truncates toward zero, giving day 0 with msec -61200000, so
    // the fix below turns that into day -1 at 25200000 (07:00).
    Int64 total = stamp.day * MSecsPerDay + stamp.msec + msecs;
    Int64 day = total / MSecsPerDay;
    Int64 msec = total % MSecsPerDay;
    if (msec < 0) {
        msec += MSecsPerDay;
        --day;
    }
    return fromStamp(day, msec);
}

} // namespace

// Gregorian rule: 1900 is not a leap year, but 2000 is.
bool IsLeapYear(Word year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Returns 0 for a month outside 1..12. Otherwise it is the difference of two cumulative entries,
// e.g. February in a leap year is 60 - 31 = 29.
Word DaysInAMonth(Word year, Word month) {
    if (month < 1 || month > 12)
        return 0;
    const Word* before = DaysBeforeMonth[IsLeapYear(year) ? 1 : 0];
    return static_cast<Word>(before[month] - before[month - 1]);
}

// Counts days from 0001-01-01 plus the Gregorian leap days of the earlier years, then shifts by
// DateDelta, so 1899-12-30 gives 693593 - 693593 = 0. value is left untouched when the date is
// rejected.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& value) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month))
        return false;
    const Int64 y = year - 1;
    const Int64 days = y * 365 + y / 4 - y / 100 + y / 400 +
                       DaysBeforeMonth[IsLeapYear(year) ? 1 : 0][month - 1] + day - 1;
    value = static_cast<double>(days - DateDelta);
    return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value))
        throw EConvertError("Invalid argument to date encode");
    return value;
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
    const Stamp stamp = toStamp(value);
    // Out-of-range values decode as 0/0/0 instead of throwing.
    if (!stamp.valid) {
        year = month = day = 0;
        return;
    }
    decodeDay(stamp.day, year, month, day);
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& value) {
    if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000)
        return false;
    // For example, 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    const Int64 total = ((Int64{hour} * 60 + min) * 60 + sec) * 1000 + msec;
    value = static_cast<double>(total) / static_cast<double>(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
    TDateTime value = 0;
    if (!TryEncodeTime(hour, min, sec, msec, value))
        throw EConvertError("Invalid argument to time encode");
    return value;
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec) {
    const Stamp stamp = toStamp(value);
    // Out-of-range values decode as 00:00:00.000.
    const Int64 ms = stamp.valid ? stamp.msec : 0;
    hour = static_cast<Word>(ms / 3600000);
    min = static_cast<Word>(ms / 60000 % 60);
    sec = static_cast<Word>(ms / 1000 % 60);
    msec = static_cast<Word>(ms % 1000);
}

bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value) {
    TDateTime date = 0;
    TDateTime time = 0;
    // value is written only when both the date and the time are valid.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time))
        return false;
    value = ComposeDateTime(date, time);
    return true;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec,
                         Word msec) {
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min,
                    Word& sec, Word& msec) {
    // Both parts read the same rounded stamp. A time that rounds up to a full day therefore agrees
    // with the date it carries into.
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    // For a negative date the time is subtracted, so the fraction's magnitude is still the time:
    // date -1 with time 0.25 gives -1.25.
    return date < 0 ? date - time : date + time;
}

TDateTime DateOf(TDateTime value) {
    const Stamp stamp = toStamp(value);
    // A fraction that rounds to a full day yields the next day here. Values outside the range are
    // only truncated.
    return stamp.valid ? static_cast<double>(stamp.day) : std::trunc(value);
}

TDateTime TimeOf(TDateTime value) {
    const Stamp stamp = toStamp(value);
    return stamp.valid ? static_cast<double>(stamp.msec) / static_cast<double>(MSecsPerDay) : 0.0;
}

// Returns local wall-clock time to the millisecond. EncodeDateTime throws if the local year falls
// outside 1..9999.
TDateTime Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return EncodeDateTime(static_cast<Word>(local.tm_year + 1900),
                          static_cast<Word>(local.tm_mon + 1), static_cast<Word>(local.tm_mday),
                          static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                          // A leap second shows as :59.
                          static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec),
                          static_cast<Word>(now.tv_nsec / 1000000));
}

// Date and Time each read the clock once, on their own.
TDateTime Date() {
    return DateOf(Now());
}

TDateTime Time() {
    return TimeOf(Now());
}

TDateTime IncDay(TDateTime value, int days) {
    // Exact: the time of day is carried over unrounded.
    const double whole = std::trunc(value);
    // Shifting only the integer part keeps the time of day, even across zero: IncDay(-1.25, 2)
    // gives ComposeDateTime(1, 0.25) = 1.25, still 06:00.
    return ComposeDateTime(whole + days, std::fabs(value - whole));
}

TDateTime IncMonth(TDateTime value, int months) {
    Word year = 0;
    Word month = 0;
    Word day = 0;
    const double whole = std::trunc(value);
    DecodeDate(whole, year, month, day);
    // Steps through a month index of year * 12 + (month - 1). January 2001 plus one month gives
    // 24013, which is February 2001. The day is then clamped, so January 31 becomes February 28;
    // the time of day is kept.
    Int64 index = Int64{year} * 12 + (month - 1) + months;
    // Year 0 means the value could not be decoded. The index limits keep the result within years
    // 1..9999.
    if (year == 0 || index < 12 || index >= 10000 * 12)
        throw EConvertError("Invalid argument to date encode");
    year = static_cast<Word>(index / 12);
    month = static_cast<Word>(index % 12 + 1);
    if (day > DaysInAMonth(year, month))
        day = DaysInAMonth(year, month);
    return ComposeDateTime(EncodeDate(year, month, day), std::fabs(value - whole));
}

TDateTime IncYear(TDateTime value, int years) {
    // February 29 plus one year becomes February 28 through IncMonth's clamp.
    return IncMonth(value, years * 12);
}

TDateTime IncHour(TDateTime value, Int64 hours) {
    // The count is scaled to milliseconds in Int64 and added on the continuous time line;
    // IncMinute and IncSecond do the same.
    return addMilliseconds(value, hours * 3600000);
}

TDateTime IncMinute(TDateTime value, Int64 minutes) {
    return addMilliseconds(value, minutes * 60000);
}

TDateTime IncSecond(TDateTime value, Int64 seconds) {
    return addMilliseconds(value, seconds * 1000);
}

// Returns 1 for Sunday through 7 for Saturday, and 0 for out-of-range values. Serial 0
// (1899-12-30) gives 693594 % 7 + 1 = 7, a Saturday.
int DayOfWeek(TDateTime value) {
    const Stamp stamp = toStamp(value);
    if (!stamp.valid)
        return 0;
    // 0001-01-01 was a Monday (2).
    return static_cast<int>((stamp.day + DateDelta + 1) % 7) + 1;
}

} // namespace rt
