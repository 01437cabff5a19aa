#pragma once
// Reader for the classic object-text layout format:
//
//   object frmMain: TfrmMain
//     Caption = 'Main'#13#10'window'
//     Font.Charset = GB2312_CHARSET
//     Items.Strings = ( 'one' 'two' )
//     Columns = < item Caption = 'A' end >
//     object btnOk: TButton ... end
//   end
//
// The reader only builds a syntax tree; Streaming.h creates components from it. The source text
// is UTF-8; string values in the tree are bytes in code page 936, as the layouts were designed.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "rt/Types.h"

namespace rt::objtext {

struct Value;
struct Property;
struct CollectionItem;

enum class ValueKind {
    Integer,    // 12, -3, $FF
    Float,      // 1.5, 2E3
    String,     // 'text'#13'more' (+ concatenations), converted to code page 936
    Identifier, // True, clRed, alClient, Button1Click, Form1.Edit1
    Set,        // [fsBold, fsItalic]
    List,       // ( 'a' 'b' 12 ) — string lists and other list values
    Collection, // < item ... end item ... end >
    Binary,     // { 0A0B... } raw bytes
};

struct Value {
    ValueKind kind = ValueKind::Integer;
    Int64 integer = 0;
    double number = 0;
    // String: the bytes; Identifier: the identifier as written; Binary: the decoded bytes.
    AnsiString text;
    // Set: the element identifiers.
    std::vector<AnsiString> setItems;
    // List: the elements.
    std::vector<Value> list;
    // Collection: the items.
    std::vector<CollectionItem> items;
};

struct Property {
    // As written, possibly a dotted path: "Font.Name".
    AnsiString name;
    Value value;
    int line = 0;
};

struct CollectionItem {
    std::vector<Property> properties;
    int line = 0;
};

enum class ObjectKind { Object, Inherited, Inline };

struct ObjectNode {
    ObjectKind kind = ObjectKind::Object;
    AnsiString name; // may be empty: "object TFoo" without a name
    AnsiString className;
    std::vector<Property> properties;
    std::vector<ObjectNode> children;
    int line = 0;
};

// Outcome of a parse: the tree, or the reason with the place where reading stopped.
struct ParseResult {
    std::optional<ObjectNode> root;
    AnsiString error;       // empty on success
    std::size_t offset = 0; // byte offset of the error in the source
    int line = 0;           // 1-based
    int column = 0;         // 1-based, in bytes

    explicit operator bool() const { return root.has_value(); }
};

// Parses one top-level object. Never throws on bad input; the result names what went wrong.
ParseResult ParseObjectText(std::string_view utf8Text);

} // namespace rt::objtext
