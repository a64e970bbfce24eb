// The per-column converter: bound to one value slot, it turns a field's bytes
// into that slot's value.
#pragma once

#include "text/number.hpp"

#include <string>

namespace txt {

class value {
public:
    // Names the slot that a converter is bound to.
    template <typename T>
    struct type_holder {
        explicit type_holder(T& slot) : slot(&slot) {}
        T* slot;
    };

    // Unbound: every conversion fails and changes nothing.
    value() = default;
    explicit value(type_holder<double> holder) : kind_(kind::number), slot_(holder.slot) {}
    explicit value(type_holder<std::string> holder) : kind_(kind::string), slot_(holder.slot) {}

    // A number must be the whole field and leaves the slot as it was when it
    // is not; a string takes exactly the bytes, into the capacity the slot
    // already has, and never fails.
    bool operator()(const char* begin, const char* end) const
    {
        switch (kind_) {
        case kind::number: return string_to_double(begin, end, *static_cast<double*>(slot_));
        case kind::string: static_cast<std::string*>(slot_)->assign(begin, end); return true;
        case kind::none: break;
        }
        return false;
    }

private:
    enum class kind : unsigned char { none, number, string };
    kind kind_ = kind::none;
    void* slot_ = nullptr;
};

} // namespace txt
