/*
 * Converts between calendar dates and times and a double that counts days from 1899-12-30, with
 * the time of day as the fraction, and reads and writes such values and general floating-point
 * numbers as UTF-16 text. Parsing runs one Scanner left to right: ScanDate reads two or three
 * numbers in the order the short date format implies, then ScanTime reads an optional AM/PM
 * marker, hours, minutes, seconds and milliseconds. ParseDateTime tries a date with an optional
 * time and falls back to a time-only parse of the whole text. Two-digit and missing years depend
 * on the current local year from os::Process. FormatIniDateTime writes month/day/year
 * hour:minute:second:millisecond, and IniDateTimeFormat puts ':' before milliseconds to read that
 * back.
 */
#include "platform/date_time.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/utf.h"
#include "platform/os/os.h"

namespace zvxpp {
namespace {

// 24 × 60 × 60 × 1000 milliseconds.
constexpr int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30.
constexpr int64_t kDateDelta = 693594;
// Two-digit years fall into the 100 years that start this many years ago.
constexpr int kTwoDigitYearWindow = 50;

// 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; TryEncodeDate checks that before calling, and CivilFromDays never
  // passes 13 because its day of year is below the year's length.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 0001-01-01 (day 1) to the given date.
int64_t DaysFromCivil(int year, int month, int day) {
  int64_t days = 0;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  int64_t y = year - 1;
  // Example: 1899-12-30 gives 1898 × 365 + 474 − 18 + 4 + 334 + 30 = 693594, which is kDateDelta,
  // so that date encodes as 0.
  return y * 365 + y / 4 - y / 100 + y / 400 + days + day;
}

void CivilFromDays(int64_t days_since_0001, int* year, int* month, int* day) {
  // 400-year cycles of 146097 days, as the Gregorian calendar repeats.
  int64_t t = days_since_0001 - 1;
  // t counts from zero, so 0001-01-01 gives t = 0 and year 1.
  int64_t y = 1 + 400 * (t / 146097);
  t %= 146097;
  int64_t c = t / 36524;
  // c reaches 4 only on the last day of a 400-year cycle, t = 146096; clamping to 3 leaves t =
  // 36524, the last day of the fourth century.
  if (c == 4) c = 3;
  y += 100 * c;
  t -= c * 36524;
  y += 4 * (t / 1461);
  t %= 1461;
  int64_t a = t / 365;
  // Likewise a reaches 4 only on December 31 of a leap year, which becomes zero-based day 365 of
  // the fourth year.
  if (a == 4) a = 3;
  y += a;
  t -= a * 365;
  *year = static_cast<int>(y);
  int m = 1;
  // Month lengths are subtracted one by one from the zero-based day of year; what remains, plus
  // one, is the day.
  while (t >= DaysInMonth(*year, m)) {
    t -= DaysInMonth(*year, m);
    ++m;
  }
  *month = m;
  *day = static_cast<int>(t) + 1;
}

std::u16string Digits(int value, int width) {
  char buffer[16];
  // Pads with zeros to width: Digits(7, 2) is "07" and Digits(5, 3) is "005".
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return AsciiToUtf16(buffer);
}

// A left-to-right scanner over the text, as the date and time parts need.
class Scanner {
 public:
  explicit Scanner(std::u16string_view text) : text_(text) {}

  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == u' ') ++pos_;
  }
  // Digits after blanks; stops once the number reaches 1000 (so a run of
  // digits is never read as one huge part).
  bool Number(int* value, int* length) {
    SkipBlanks();
    size_t start = pos_;
    int n = 0;
    // The test comes before each digit, so up to four digits are read: "20240" yields 2024 and
    // leaves "0" for the next read.
    while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9' && n < 1000) {
      n = n * 10 + (text_[pos_] - u'0');
      ++pos_;
    }
    if (pos_ == start) return false;
    *value = n;
    *length = static_cast<int>(pos_ - start);
    return true;
  }
  bool Char(char16_t c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Word(std::u16string_view word) {
    SkipBlanks();
    // The size check comes first so substr never runs past the end.
    if (text_.size() - pos_ >= word.size() && EqualsIgnoreCase(text_.substr(pos_, word.size()), word)) {
      pos_ += word.size();
      return true;
    }
    return false;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= text_.size();
  }
  size_t position() const { return pos_; }
  void Reset() { pos_ = 0; }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

enum class DateOrder { kMdy, kDmy, kYmd };

// The first of m, d or y decides: "dd/MM/yyyy" gives kDmy, "yyyy-MM-dd" gives kYmd, and a format
// with none of them gives kMdy.
DateOrder OrderOf(std::u16string_view format) {
  for (char16_t c : format) {
    switch (AsciiLower(c)) {
      case u'm': return DateOrder::kMdy;
      case u'd': return DateOrder::kDmy;
      case u'y': return DateOrder::kYmd;
      default: break;
    }
  }
  return DateOrder::kMdy;
}

std::optional<double> ScanDate(Scanner& scan, const FormatSettings& format) {
  int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
  // The first two numbers and the separator between them are required; a third part is optional.
  if (!scan.Number(&n1, &l1) || !scan.Char(format.date_separator) || !scan.Number(&n2, &l2)) return std::nullopt;
  DateOrder order = OrderOf(format.short_date_format);
  int year = 0, month = 0, day = 0;
  if (scan.Char(format.date_separator)) {
    if (!scan.Number(&n3, &l3)) return std::nullopt;
    int year_length = 0;
    switch (order) {
      case DateOrder::kMdy: year = n3, year_length = l3, month = n1, day = n2; break;
      case DateOrder::kDmy: year = n3, year_length = l3, month = n2, day = n1; break;
      case DateOrder::kYmd: year = n1, year_length = l1, month = n2, day = n3; break;
    }
    // Years written with one or two digits fall into the window: in 2024 it starts at 1974, so 80
    // becomes 1980 and 30 becomes 1930, then 2030. A four-digit "0030" stays year 30.
    if (year_length <= 2) {
      int window_start = os::Process().LocalNow().year - kTwoDigitYearWindow;
      year += window_start / 100 * 100;
      if (year < window_start) year += 100;
    }
  } else {
    // With only two parts the current year is used, and kYmd reads them as month then day, like
    // kMdy.
    year = os::Process().LocalNow().year;
    if (order == DateOrder::kDmy) {
      day = n1, month = n2;
    } else {
      month = n1, day = n2;
    }
  }
  // One trailing separator after the last part, as in "12/31/2024/", is skipped.
  scan.Char(format.date_separator);
  return TryEncodeDate(year, month, day);
}

std::optional<double> ScanTime(Scanner& scan, const FormatSettings& format) {
  int base_hour = -1;
  // The AM or PM marker may come before the numbers or, tried below, after them.
  if (scan.Word(u"AM")) {
    base_hour = 0;
  } else if (scan.Word(u"PM")) {
    base_hour = 12;
  }
  int hour = 0, minute = 0, second = 0, millisecond = 0, length = 0;
  if (!scan.Number(&hour, &length)) return std::nullopt;
  if (scan.Char(format.time_separator)) {
    if (!scan.Number(&minute, &length)) return std::nullopt;
    if (scan.Char(format.time_separator)) {
      if (!scan.Number(&second, &length)) return std::nullopt;
      // The decimal separator introduces milliseconds only after seconds; a value above 999 is
      // refused by TryEncodeTime.
      if (scan.Char(format.decimal_separator) && !scan.Number(&millisecond, &length)) return std::nullopt;
    }
  }
  if (base_hour < 0) {
    if (scan.Word(u"AM")) {
      base_hour = 0;
    } else if (scan.Word(u"PM")) {
      base_hour = 12;
    }
  }
  if (base_hour >= 0) {
    // With a marker the hour must be 1 to 12: 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
    if (hour == 0 || hour > 12) return std::nullopt;
    if (hour == 12) hour = 0;
    hour += base_hour;
  }
  return TryEncodeTime(hour, minute, second, millisecond);
}

std::optional<double> ParseTimeOnly(std::u16string_view text, const FormatSettings& format) {
  Scanner scan(text);
  auto time = ScanTime(scan, format);
  // Any text left after the time makes the whole parse fail.
  if (!time || !scan.AtEnd()) return std::nullopt;
  return time;
}

FormatSettings MakeDateTimeFormat() {
  FormatSettings format;
  // Milliseconds written by FormatIniDateTime, as in "…:58:123", then read after a colon.
  format.decimal_separator = u':';
  return format;
}

}  // namespace

const FormatSettings& IniDateTimeFormat() {
  // Built once, on first use.
  static const FormatSettings kFormat = MakeDateTimeFormat();
  return kFormat;
}

const FormatSettings& IniNumberFormat() {
  static const FormatSettings kFormat;
  return kFormat;
}

std::optional<double> TryEncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  // Example: 1900-01-01 gives 693596 − 693594 = 2.0, and 1899-12-30 gives 0.
  return static_cast<double>(DaysFromCivil(year, month, day) - kDateDelta);
}

std::optional<double> TryEncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return std::nullopt;
  }
  int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  // Example: 18:00:00.000 is 64800000 ms, or 0.75 of a day.
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

std::optional<os::LocalDateTime> DecodeDateTime(double value) {
  // Years 1 to 9999 span these days.
  constexpr double kMinDays = -693593.0;
  constexpr double kMaxDays = 2958466.0;
  // kMinDays is 0001-01-01; kMaxDays is the day after 9999-12-31 (day 2958465), so any value on
  // that last day passes.
  if (!std::isfinite(value) || value <= kMinDays - 1 || value >= kMaxDays) return std::nullopt;
  int64_t total_ms = std::llround(value * static_cast<double>(kMsPerDay));
  int64_t days = total_ms / kMsPerDay;  // toward zero: the date of a negative value
  // The time is read from the absolute value, so -1.25 decodes as 1899-12-29 at 06:00, the same
  // rule ParseDateTime uses to build it.
  int64_t ms_of_day = std::llabs(total_ms) % kMsPerDay;
  int64_t civil = days + kDateDelta;
  // Rounding to milliseconds can still carry a value just below kMaxDays onto the day after
  // 9999-12-31, which this rejects.
  if (civil < 1 || civil > DaysFromCivil(9999, 12, 31)) return std::nullopt;
  os::LocalDateTime parts;
  CivilFromDays(civil, &parts.year, &parts.month, &parts.day);
  parts.hour = static_cast<int>(ms_of_day / 3600000);
  parts.minute = static_cast<int>(ms_of_day / 60000 % 60);
  parts.second = static_cast<int>(ms_of_day / 1000 % 60);
  parts.millisecond = static_cast<int>(ms_of_day % 1000);
  return parts;
}

std::optional<std::u16string> FormatIniDateTime(double value) {
  auto parts = DecodeDateTime(value);
  if (!parts) return std::nullopt;
  return Digits(parts->month, 2) + u"/" + Digits(parts->day, 2) + u"/" + Digits(parts->year, 4) + u" " +
         Digits(parts->hour, 2) + u":" + Digits(parts->minute, 2) + u":" + Digits(parts->second, 2) + u":" +
         Digits(parts->millisecond, 3);
}

std::optional<double> ParseDateTime(std::u16string_view text, const FormatSettings& format) {
  Scanner scan(text);
  auto date = ScanDate(scan, format);
  if (date) {
    if (scan.AtEnd()) return date;
    auto time = ScanTime(scan, format);
    // A negative date has its time subtracted so the fraction's size still holds the time:
    // 1899-12-29 at 06:00 gives -1 - 0.25 = -1.25.
    if (time && scan.AtEnd()) return *date >= 0 ? *date + *time : *date - *time;
  }
  // Any failure, including leftover text after a valid date, restarts from the beginning as a bare
  // time, whose value lies within day 0.
  return ParseTimeOnly(text, format);
}

std::optional<double> ParseDate(std::u16string_view text, const FormatSettings& format) {
  Scanner scan(text);
  auto date = ScanDate(scan, format);
  if (!date || !scan.AtEnd()) return std::nullopt;
  return date;
}

std::optional<double> ParseFloat(std::u16string_view text, char16_t decimal_separator) {
  std::string ascii;
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == u' ') --end;
  if (i < end && (text[i] == u'+' || text[i] == u'-')) {
    // A '+' is dropped because std::from_chars does not accept one.
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  bool digits = false;
  bool separator = false;
  for (; i < end; ++i) {
    char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      ascii += static_cast<char>(c);
      digits = true;
    } else if (c == decimal_separator && !separator) {
      // Only the first separator is taken: with ',' "1,5" becomes "1.5", while "1,5,0" stops at
      // the second comma and then fails the end check.
      ascii += '.';
      separator = true;
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  // An exponent marker needs at least one digit: "2e" and "2e+" fail, "2e3" reads as 2000.
  if (i < end && (text[i] == u'e' || text[i] == u'E')) {
    ascii += 'e';
    ++i;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) ascii += static_cast<char>(text[i++]);
    bool exponent_digits = false;
    for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      ascii += static_cast<char>(text[i]);
      exponent_digits = true;
    }
    if (!exponent_digits) return std::nullopt;
  }
  if (i != end) return std::nullopt;
  double value = 0;
  auto [last, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // Out-of-range input such as "1e400" makes from_chars report an error, so it fails too.
  if (error != std::errc() || last != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::u16string FormatFloatGeneral(double value, char16_t decimal_separator) {
  if (std::isnan(value)) return u"NAN";
  if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
  if (value == 0) return u"0";
  // d.dddddddddddddde±x: 15 significant digits, rounded once.
  char buffer[64];
  // %.14e leaves one digit before the point and 14 after, 15 significant digits in all, rounded by
  // snprintf.
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  std::string text(buffer);
  bool negative = text[0] == '-';
  if (negative) text.erase(0, 1);
  size_t e = text.find('e');
  int exponent = std::atoi(text.c_str() + e + 1);
  // Example: 1234.5 prints as "1.23450000000000e+03", so digits become "12345" once trailing zeros
  // go, and the exponent is 3.
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::u16string out = negative ? u"-" : u"";
  // Scientific form for exponents of 15 and up or below -4: 1e20 gives "1E20", 0.00001 gives
  // "1E-5", and 1.5e-7 gives "1", the separator, then "5E-7".
  if (exponent >= 15 || exponent < -4) {
    out += static_cast<char16_t>(digits[0]);
    if (digits.size() > 1) {
      out += decimal_separator;
      out += AsciiToUtf16(digits.substr(1));
    }
    out += u"E";
    out += AsciiToUtf16(std::to_string(exponent));
    return out;
  }
  if (exponent < 0) {
    out += u"0";
    out += decimal_separator;
    // Example: 0.0123 has exponent -2, so one zero goes between the separator and "123", giving
    // "0.0123".
    out += std::u16string(static_cast<size_t>(-exponent - 1), u'0');
    out += AsciiToUtf16(digits);
    return out;
  }
  size_t integer_digits = static_cast<size_t>(exponent) + 1;
  // Example: 1200 has digits "12" and four integer digits, so two zeros pad it to "1200".
  if (digits.size() <= integer_digits) {
    out += AsciiToUtf16(digits);
    out += std::u16string(integer_digits - digits.size(), u'0');
  } else {
    // Example: 1234.5 splits into "1234", the separator and "5".
    out += AsciiToUtf16(digits.substr(0, integer_digits));
    out += decimal_separator;
    out += AsciiToUtf16(digits.substr(integer_digits));
  }
  return out;
}

}  // namespace zvxpp
