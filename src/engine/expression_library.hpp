// The expression library, included here only, with its conversions from a
// double to an integer defined for every value.
//
// The library turns a computed string-range bound into an integer with a
// plain cast, which is undefined for NaN and for values outside the integer
// type: `code[0:100000/0]` casts infinity. These specialisations give for
// such values what x86-64's conversion instruction gives, the lowest integer,
// so that the range fails its bounds check exactly as before, now without
// undefined behaviour. They must come before anything instantiates the
// library's templates, hence this header.
#pragma once

#include <limits>

#include <mrpt/3rdparty/exprtk.hpp>

namespace exprtk::details::numeric::details {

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

} // namespace exprtk::details::numeric::details
