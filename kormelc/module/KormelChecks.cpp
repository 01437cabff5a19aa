// The document-type record's code checks: document types and voucher document types against
// CMSMQ, accounts against ACTMA, and a document type configured once per nature. The name a
// check answers goes into the code's name field; a refused code keeps the field's old value.

#include "lib/DataUtils.h"
#include "module/KormelCD.h"
#include "rt/Exceptions.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The messages of a code that does not exist.
constexpr std::string_view unknownDocumentType = "100007";
constexpr std::string_view unknownAccount = "100009";

// The check's own refusal stays silent ("N"): the caller reports its message.
constexpr std::string_view silent = "N";

AnsiString valueOf(const rt::TField* field, std::string_view name) {
    const rt::TField* other = field->DataSet() ? field->DataSet()->FindField(name) : nullptr;
    return other ? other->AsString() : AnsiString();
}

} // namespace

void TdmKormel::checkAccount(rt::TField* field, std::string_view key) {
    if (!CheckCodeAndFill(field, "ACTMA", silent, rt::VarArrayOf({Variant(field->AsString())}),
                          field->FieldName() + "C", key))
        refuse(unknownAccount);
}

void TdmKormel::cdsMainMB002Validate(rt::TField* Sender) {
    // A type refused as already configured leaves the name it had.
    rt::TField* name = Sender->DataSet()->FindField("MB002C");
    const AnsiString previousName = name ? name->AsString() : AnsiString();
    const Variant values =
        rt::VarArrayOf({Variant(Sender->AsString()), Variant(valueOf(Sender, "MB001"))});
    if (!CheckCodeAndFill(Sender, "CMSMQ", silent, values, "MB002C", "08"))
        refuse(unknownDocumentType);
    // One configuration per nature and document type.
    try {
        CheckUnique(Sender, "AJSMB", "E", "MB001,MB002", "01");
    } catch (const rt::EAbort&) {
        if (name)
            SetFieldText(name, previousName, false);
        throw;
    }
}

void TdmKormel::cdsMainMB003Validate(rt::TField* Sender) {
    // Voucher document types: nature "91", voucher kind "1".
    const Variant values =
        rt::VarArrayOf({Variant(Sender->AsString()), Variant("91"), Variant("1")});
    if (!CheckCodeAndFill(Sender, "CMSMQ", silent, values, "MB003C", "25"))
        refuse(unknownDocumentType);
}

// The counter account may be any valid account; the entry accounts must take postings.
void TdmKormel::cdsMainMB006Validate(rt::TField* Sender) {
    checkAccount(Sender, "01");
}

void TdmKormel::cdsMainMB007Validate(rt::TField* Sender) {
    checkAccount(Sender, "06");
}

void TdmKormel::cdsMainMB012Validate(rt::TField* Sender) {
    checkAccount(Sender, "06");
}

void TdmKormel::cdsMainMB013Validate(rt::TField* Sender) {
    checkAccount(Sender, "06");
}

void TdmKormel::cdsMainMB008Validate(rt::TField* Sender) {
    checkAccount(Sender, "06");
}

void TdmKormel::cdsMainMB015Validate(rt::TField* Sender) {
    checkAccount(Sender, "06");
}

void TdmKormel::cdsMainMB014Validate(rt::TField* Sender) {
    checkAccount(Sender, "06");
}

void TdmKormel::cdsMainMB016Validate(rt::TField* Sender) {
    checkAccount(Sender, "06");
}

} // namespace kc
