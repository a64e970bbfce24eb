// Conversions between text and numbers.
#pragma once

#include <cstdint>
#include <string>

namespace txt {

// The whole range must be one number: an optional sign, then digits with an
// optional fraction and exponent and at least one digit before or after the
// point; or, after an optional sign, one of inf, INF, infinity, INFINITY, nan,
// NAN. Correctly rounded. On failure `value` is left as it was.
bool string_to_double(const char* begin, const char* end, double& value);

// The same, for a field of a text whose bytes may be read up to
// `readable_end` (at least `end`): a field of up to eight bytes of digits
// and a point is converted eight bytes at a time.
bool string_to_double(const char* begin, const char* end, const char* readable_end, double& value);

// An optional plus sign, then one or more decimal digits and nothing else,
// at most 4294967295 (leading zeros allowed). On failure `value` is left as
// it was.
bool string_to_uint32(const std::string& text, std::uint32_t& value);

} // namespace txt
