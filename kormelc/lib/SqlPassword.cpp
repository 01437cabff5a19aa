/*
 * Scrambles passwords byte by byte and unscrambles them. keyAt derives a key byte from the 1-based
 * position; scramble XORs with that byte and adds position * 31 modulo 256, and unscramble undoes
 * the two steps in reverse order. EncodeSQLPassword writes each scrambled byte as two hexadecimal
 * digits, and DecodeSQLSa reads them back in pairs.
 */
#include "lib/SqlPassword.h"

#include "lib/AlertLog.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/Format.h"
#include "rt/HexDigit.h"

namespace kc {

namespace {

constexpr std::string_view ScrambleKey = "Vantor#ZEV@1997";

// The key byte and offset that mix the byte at 1-based position.
unsigned char keyAt(std::size_t position) {
    // Positions cycle through the key: position 1 uses its first byte, and the key repeats after
    // its length.
    auto key = static_cast<unsigned char>(ScrambleKey[(position - 1) % ScrambleKey.size()]);
    // The cast keeps only the low byte of position * 7 + 13, so the offset wraps for long texts.
    return static_cast<unsigned char>(key ^ (position * 7 + 13));
}

unsigned char scramble(unsigned char b, std::size_t position) {
    return static_cast<unsigned char>((b ^ keyAt(position)) + position * 31);
}

unsigned char unscramble(unsigned char c, std::size_t position) {
    // The subtraction is cut to a byte before the XOR, so it wraps modulo 256 just as the addition
    // in scramble did.
    return static_cast<unsigned char>(static_cast<unsigned char>(c - position * 31) ^
                                      keyAt(position));
}

} // namespace

AnsiString EncodeSQLPassword(std::string_view password) {
    std::string_view plain = password.empty() ? NoPasswordMarker : password;
    AnsiString result;
    result.reserve(plain.size() * 2);
    for (std::size_t i = 0; i < plain.size(); ++i)
        result += rt::Format("%.2X", scramble(static_cast<unsigned char>(plain[i]), i + 1));
    return result;
}

AnsiString DecodeSQLSa(std::string_view scrambled) {
    try {
        AnsiString result;
        result.reserve(scrambled.size() / 2);
        // Stopping at i + 1 < size drops a lone last digit.
        for (std::size_t i = 0; i + 1 < scrambled.size(); i += 2) {
            int high = rt::HexDigitValue(scrambled[i]);
            int low = rt::HexDigitValue(scrambled[i + 1]);
            if (high < 0 || low < 0)
                throw rt::EConvertError(
                    rt::Format("'$%s' is not a valid integer value", scrambled.substr(i, 2)));
            result += static_cast<char>(
                unscramble(static_cast<unsigned char>(high * 16 + low), i / 2 + 1));
        }
        // Only the exact marker maps back to the empty password.
        return result == NoPasswordMarker ? AnsiString() : result;
    } catch (const rt::Exception& e) {
        // The tag passed to the log is the scrambled form of the function's name.
        LogException(&e, EncodeSQLPassword("DecodeSQLSa"), "解析 Sa 时发生错误!"_cp936);
        return AnsiString(PasswordErrorMarker);
    }
}

} // namespace kc
