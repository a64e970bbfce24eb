// The expression library, included here only, with its conversions from a
// double to an integer defined for every value.
//
// Some of the library's functions turn a double into an integer with a plain
// cast, which is undefined for NaN and for values outside the integer type:
// a string range's computed bound (`code[0:100000/0]` casts infinity),
// trunc and frac, and roundn's count of decimals. These specialisations
// must come before anything instantiates the library's templates, hence
// this header.
#pragma once

#include <cmath>
#include <limits>

#include <mrpt/3rdparty/exprtk.hpp>

namespace exprtk::details::numeric::details {

// For a value no integer holds, the lowest integer, as x86-64's conversion
// instruction gives: such a range bound fails its check exactly as before.
template <>
inline _int64_t to_int64_impl<double>(const double v, real_type_tag)
{
    // [-2^63, 2^63): every double in it truncates to a 64-bit integer.
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0)
        return static_cast<_int64_t>(v);
    return std::numeric_limits<_int64_t>::min();
}

template <>
inline int to_int32_impl<double>(const double v, real_type_tag)
{
    // (-2^31 - 1, 2^31): every double in it truncates to an int.
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<int>(v);
    return std::numeric_limits<int>::min();
}

// The library's trunc went through a 64-bit integer, which also gave
// trunc(1e30) = -2^63 and frac(1e30) = 1e30. The same results wherever the
// integer held the value, the zero of trunc(-0.5) still positive; beyond
// it, every double is whole.
inline double whole_part(const double v) { return std::trunc(v) + 0.0; }

template <>
inline double trunc_impl<double>(const double v, real_type_tag)
{
    return whole_part(v);
}

template <>
inline double frac_impl<double>(const double v, real_type_tag)
{
    return v - whole_part(v);
}

// roundn(x, n) rounds to n decimals, n from 0 to the last power of ten the
// library has; an n past that now takes the last instead of none.
template <>
inline double roundn_impl<double>(const double v0, const double v1, real_type_tag)
{
    const double places = std::floor(v1);
    const std::size_t last = pow10_size - 1;
    const std::size_t index = !(places > 0) ? 0 : places >= double(last) ? last : static_cast<std::size_t>(places);
    const double p10 = pow10[index];
    return v0 < 0 ? std::ceil(v0 * p10 - 0.5) / p10 : std::floor(v0 * p10 + 0.5) / p10;
}

} // namespace exprtk::details::numeric::details
