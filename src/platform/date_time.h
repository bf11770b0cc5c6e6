// Date-times as days since 1899-12-30 (the time of day as the fraction, a
// negative value counting back with its time of day added), and the text
// conversions that stored values use. Nothing here depends on the user's
// locale: every conversion takes its settings explicitly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/os.h"

namespace zvxpp {

// The parts of a locale's format settings that conversions use.
struct FormatSettings {
  // Only the order of its day, month and year letters matters for parsing.
  std::u16string short_date_format = u"mm/dd/yyyy";
  char16_t date_separator = u'/';
  char16_t time_separator = u':';
  char16_t decimal_separator = u'.';
};

// The fixed records of stored INI values: month/day/year with "/" and ":",
// and ":" before the milliseconds (date-time) or "." in numbers.
const FormatSettings& IniDateTimeFormat();
const FormatSettings& IniNumberFormat();

// None when a part is out of range (years 1 to 9999).
std::optional<double> TryEncodeDate(int year, int month, int day);
std::optional<double> TryEncodeTime(int hour, int minute, int second, int millisecond);
// None for a value outside years 1 to 9999 or not finite.
std::optional<os::LocalDateTime> DecodeDateTime(double value);

// "mm/dd/yyyy hh:nn:ss:zzz" (01/01/2024 18:00:00:000); none when the value
// cannot be decoded.
std::optional<std::u16string> FormatIniDateTime(double value);

// A date ("m/d/y" in the format's order, the year optional and two-digit
// years in a window of 50 years back from this year), then optionally a time
// ("h[:n[:s[<decimal separator>z]]]" with an optional AM or PM); or a time
// alone. Blanks around the parts are allowed; anything else fails.
std::optional<double> ParseDateTime(std::u16string_view text, const FormatSettings& format);
// A date alone, as above.
std::optional<double> ParseDate(std::u16string_view text, const FormatSettings& format);

// Decimal floating-point text with `decimal_separator`: optional blanks and
// sign, digits with at most one separator, an optional exponent. No group
// separators.
std::optional<double> ParseFloat(std::u16string_view text, char16_t decimal_separator);
// General format with up to 15 significant digits: fixed notation for
// exponents from -4 to 14 (0.1, 45292.75), scientific otherwise (1E15,
// 1.5E-10); "NAN", "INF", "-INF" for the special values.
std::u16string FormatFloatGeneral(double value, char16_t decimal_separator);

}  // namespace zvxpp
