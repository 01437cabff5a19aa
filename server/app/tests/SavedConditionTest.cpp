/*
 * Tests a session's saved conditions: saving, listing, renaming and deleting them. The helpers
 * build the argument arrays that InsertConTable, ChangeConName and DeleteConTable take. listed
 * loads the ADMIN/AJSI05 table and reads the pvdConSave dataset into a name-to-text map. The test
 * treats an empty answer as success and any text as a refusal.
 */
#include "AppFixture.h"

namespace kormel::app::tests {

namespace {

// The saved-condition methods take wide strings (the client converts from 936 first).
rt::Variant wide(std::u16string_view text) {
    return rt::Variant(rt::WideString(text));
}

rt::Variant saveArray(std::u16string_view name, std::u16string_view user, bool replace,
                      std::u16string_view text = u"10\a(AJSMB.MB001 = 'C6')") {
    // The array holds name, user, a date string, program, condition text, the integer 1 and the
    // replace flag, in that order.
    return rt::VarArrayOf({wide(name), wide(user), wide(u"20240102"), wide(u"AJSI05"), wide(text),
                           rt::Variant(static_cast<rt::Integer>(1)), rt::Variant(replace)});
}

rt::Variant key(const char* name, const char* user = "ADMIN") {
    // A key is name, user and program, with narrow strings rather than wide ones.
    return rt::VarArrayOf({rt::Variant(name), rt::Variant(user), rt::Variant("AJSI05")});
}

// NCONDITION -> VCONDITION as pvdConSave lists them.
std::map<std::string, std::string> listed(AppFixture& f, std::shared_ptr<TKormelSession>& s) {
    // The table has to load without error before pvdConSave is opened, or the listing would read
    // nothing current.
    EXPECT_EQ(s->LoadTable(rt::VarArrayOf({rt::Variant("ADMIN"), rt::Variant("AJSI05")})), "");
    auto c = f.client(s, "pvdConSave", -1);
    c.data->Open();
    std::map<std::string, std::string> out;
    for (c.data->First(); !c.data->Eof(); c.data->Next()) {
        // Every listed row should carry the 1 that saveArray passes.
        EXPECT_EQ(c.data->FieldByName("ActivePage")->AsInteger(), 1);
        out[c.data->FieldByName("NCONDITION")->AsString()] =
            c.data->FieldByName("VCONDITION")->AsString();
    }
    return out;
}

} // namespace

TEST_F(AppSqliteTest, SavedConditionsAreSavedListedRenamedAndDeleted) {
    auto s = session();
    EXPECT_EQ(s->InsertConTable(saveArray(u"\u6298\u65e7", u"ADMIN", false)), ""); // 折旧
    EXPECT_EQ(s->InsertConTable(saveArray(u"second", u"ADMIN", false)), "");
    auto rows = listed(*this, s);
    ASSERT_EQ(rows.size(), 2u);
    // The wide name saved above is listed as the narrow bytes that the later keys also use.
    EXPECT_EQ(rows.at("\xD5\xDB\xBE\xC9"), "10\a(AJSMB.MB001 = 'C6')");

    struct Case {
        const char* what;
        rt::AnsiString answer;
        bool refused;
    };
    // The braced initializers run in order, and each case depends on the ones before it; for
    // example, "delete again" is refused only because "delete" removed the row.
    const Case cases[] = {
        {"same name without replace", s->InsertConTable(saveArray(u"second", u"ADMIN", false)),
         true},
        {"same name with replace", s->InsertConTable(saveArray(u"second", u"ADMIN", true, u"5\a")),
         false},
        {"another user's condition", s->InsertConTable(saveArray(u"x", u"READER", false)), true},
        {"empty name", s->InsertConTable(saveArray(u"  ", u"ADMIN", false)), true},
        {"21 characters", s->InsertConTable(saveArray(u"abcdefghijklmnopqrstu", u"ADMIN", false)),
         true},
        {"20 characters by rename", s->ChangeConName(key("second"), key("abcdefghijklmnopqrst")),
         false},
        {"rename onto an existing name",
         s->ChangeConName(key("abcdefghijklmnopqrst"), key("\xD5\xDB\xBE\xC9")), true},
        {"rename of a missing name", s->ChangeConName(key("nothing"), key("other")), true},
        {"delete", s->DeleteConTable(key("\xD5\xDB\xBE\xC9")), false},
        {"delete again", s->DeleteConTable(key("\xD5\xDB\xBE\xC9")), true},
        {"not an array", s->DeleteConTable(rt::Variant("x")), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!c.answer.empty(), c.refused) << c.what << ": " << c.answer;

    // Only the renamed condition remains, holding the text "5\a" from the replacing save.
    rows = listed(*this, s);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("abcdefghijklmnopqrst"), "5\a");
    EXPECT_EQ(
        storedText(
            R"(SELECT "CREATOR" FROM sys."SAVED_CONDITIONS" WHERE "NCONDITION" = 'abcdefghijklmnopqrst')"),
        "ADMIN");

    // Another user of the same program sees none of them.
    auto reader = session("READER");
    // READER works in the same program as ADMIN, yet the listing shows zero rows.
    auto c = client(reader, "pvdConSave", -1);
    c.data->Open();
    EXPECT_EQ(c.data->RecordCount(), 0);
}

} // namespace kormel::app::tests
