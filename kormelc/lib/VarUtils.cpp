/*
 * Converts texts and variant values between UTF-16 and a chosen code page. The text converters
 * fall back to the process's default conversion when the code-page call yields nothing from
 * non-empty input. VarWideToAnsi and VarAnsiToWide each handle a blank variant, a scalar string or
 * an array; arrays go through convertArray, which rebuilds one- or two-dimensional arrays with a
 * per-element function. Exceptions are caught, written to the "libstrs" alert log, and the input
 * is returned unchanged.
 */
#include "lib/VarUtils.h"

#include <exception>
#include <functional>
#include <vector>

#include "lib/AlertLog.h"
#include "rt/CodePage.h"

namespace kc {

namespace {

// Converts one wide-string element; its result replaces the element.
using ElementFn = std::function<Variant(const Variant&)>;

// A copy of the array arr with fn applied to its wide-string elements; one-dimensional arrays
// descend into nested arrays while depth lasts. wideTarget is the element type a typed wide
// array turns into, so that converted texts keep the type fn gives them.
Variant convertArray(const Variant& arr, const ElementFn& fn, rt::TVarType wideTarget, int depth) {
    int dims = rt::VarArrayDimCount(arr);
    // Arrays with three or more dimensions are returned as they are.
    if (dims != 1 && dims != 2)
        return arr;
    rt::TVarType elemType = rt::VarType(arr) & rt::varTypeMask;
    std::vector<int> bounds;
    for (int d = 1; d <= dims; ++d) {
        // bounds holds low and high pairs per dimension: [low1, high1] or [low1, high1, low2,
        // high2].
        bounds.push_back(rt::VarArrayLowBound(arr, d));
        bounds.push_back(rt::VarArrayHighBound(arr, d));
    }
    // A typed wide-string array needs a fresh array of wideTarget, because converted elements
    // change type. Other arrays start from arr, and only their wide-string elements are replaced.
    Variant result = elemType == rt::varOleStr ? rt::VarArrayCreate(bounds, wideTarget) : arr;
    auto convert = [&](std::span<const int> index) {
        Variant e = arr.GetElement(index);
        // Nesting is followed only inside one-dimensional arrays; at depth 0 a nested array is
        // left as it was.
        if (dims == 1 && e.IsArray() && depth > 0)
            result.PutElement(index, convertArray(e, fn, wideTarget, depth - 1));
        else if (rt::VarType(e) == rt::varOleStr)
            result.PutElement(index, fn(e));
        else if (elemType == rt::varOleStr)
            result.PutElement(index, e);
    };
    if (dims == 1) {
        for (int i = bounds[0]; i <= bounds[1]; ++i) {
            int index[1] = {i};
            convert(index);
        }
    } else {
        for (int i = bounds[0]; i <= bounds[1]; ++i)
            for (int j = bounds[2]; j <= bounds[3]; ++j) {
                int index[2] = {i, j};
                convert(index);
            }
    }
    return result;
}

void logFailure(std::string_view line, const std::exception& e) {
    // The source "libstrs" with period "D" writes to a daily alert file.
    WriteAlert("libstrs", AnsiString(line) + e.what(), "D");
}

// Deep enough for any value the framework builds; bounds the recursion on hostile input.
constexpr int MaxNesting = 64;

} // namespace

AnsiString WideToAnsiCP(std::u16string_view text, Cardinal codePage) {
    AnsiString result = rt::WideToAnsi(text, codePage);
    // Only an empty result from a non-empty input triggers the default-code-page retry.
    if (result.empty() && !text.empty())
        result = rt::WideToAnsi(text);
    return result;
}

WideString AnsiToWideCP(std::string_view text, Cardinal codePage) {
    WideString result = rt::AnsiToWide(text, codePage);
    if (result.empty() && !text.empty())
        result = rt::AnsiToWide(text);
    return result;
}

Variant VarIIf(bool flag, const Variant& a, const Variant& b) {
    return flag ? a : b;
}

bool VarIsBlank(const Variant& v) {
    return v.IsEmpty() || v.IsNull();
}

Variant VarWideToAnsi(const Variant& v, Cardinal codePage) {
    Variant result = v;
    // Empty and Null variants skip conversion and come back as they are.
    if (VarIsBlank(v))
        return result;
    try {
        ElementFn fn = [codePage](const Variant& e) {
            return Variant(WideToAnsiCP(e.AsWideString(), codePage));
        };
        // Wide-to-8-bit conversion follows nesting up to MaxNesting levels, while the reverse
        // direction follows only one level.
        if (v.IsArray())
            return convertArray(v, fn, rt::varString, MaxNesting);
        if (rt::VarIsStr(v))
            return fn(v);
    } catch (const std::exception& e) {
        logFailure("LINE[2735] ", e);
    }
    return result;
}

Variant VarAnsiToWide(const Variant& v, Cardinal codePage) {
    Variant result = v;
    if (VarIsBlank(v))
        return result;
    try {
        ElementFn fn = [codePage](const Variant& e) {
            // The wide text is first narrowed with the default conversion and then read as
            // codePage bytes.
            return Variant(AnsiToWideCP(rt::WideToAnsi(e.AsWideString()), codePage));
        };
        if (v.IsArray())
            return convertArray(v, fn, rt::varOleStr, 1);
        // An 8-bit string is read directly as codePage; non-string scalars fall through and are
        // returned unchanged.
        if (rt::VarType(v) == rt::varString)
            return Variant(AnsiToWideCP(v.AsString(), codePage));
        if (rt::VarType(v) == rt::varOleStr)
            return fn(v);
    } catch (const std::exception& e) {
        logFailure("LINE[115] ", e);
    }
    return result;
}

} // namespace kc
