// TCodeConverter: the conversion of a whole form (texts, fonts, owner-drawn styles).

#include <functional>
#include <vector>

#include "lang/CodeConverter.h"
#include "rt/Collection.h"
#include "rt/Graphics.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/VariantItems.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Grids.h"
#include "rt/ui/ListView.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

namespace {

// Returns the property only when it exists, has the given kind and can be written, so callers use
// it to test whether a set is possible.
const rt::TPropInfo* PropOf(rt::TObject* obj, std::string_view name, rt::TTypeKind kind) {
    const rt::TPropInfo* prop = rt::GetPropInfo(obj, name);
    return prop != nullptr && prop->Kind == kind && !prop->ReadOnly() ? prop : nullptr;
}

// A missing, non-class or differently typed property gives nullptr, which FixFont and the other
// callers skip.
template <class T> T* ObjectPropOf(rt::TObject* obj, std::string_view name) {
    const rt::TPropInfo* prop = rt::GetPropInfo(obj, name);
    if (prop == nullptr || prop->Kind != rt::TTypeKind::Class)
        return nullptr;
    return dynamic_cast<T*>(rt::GetObjectProp(obj, name));
}

// The owner-drawn counterpart of a list style, "" when the style stays.
std::string_view OwnerDrawStyleOf(std::string_view style) {
    // Names are compared ignoring case, so csSimple and styles that are already owner-drawn give
    // an empty result and stay as they are.
    if (rt::SameIdent(style, "csDropDown"))
        return "csOwnerDrawVariable";
    if (rt::SameIdent(style, "csDropDownList"))
        return "csOwnerDrawFixed";
    if (rt::SameIdent(style, "lbStandard"))
        return "lbOwnerDrawFixed";
    return {};
}

void SetEnumIfKnown(rt::TObject* obj, std::string_view prop, std::string_view value) {
    const rt::TPropInfo* info = PropOf(obj, prop, rt::TTypeKind::Enumeration);
    // Sets the value only when the property's enumeration has that name, so a Style type without
    // the owner-drawn value is left as it is.
    if (info != nullptr && rt::GetEnumValue(*info, value) >= 0)
        rt::SetEnumProp(obj, prop, value);
}

// Runs change and puts the combo box's selection back afterwards.
void KeepingSelection(rt::TComponent* comp, const std::function<void()>& change) {
    auto* combo = dynamic_cast<rt::TCustomComboBox*>(comp);
    // For anything but a combo box the index is -1 and change just runs; the old index is
    // reapplied only if it still lies inside the list, so index 5 is not reapplied when the list
    // now has 3 items.
    int index = combo ? combo->ItemIndex() : -1;
    change();
    if (combo && index >= 0 && index < combo->Items()->Count())
        combo->SetItemIndex(index);
}

} // namespace

bool TCodeConverter::findException(std::string_view name, rt::AnsiString& line) const {
    for (int i = 0; i < m_exceptionList->Count(); ++i) {
        const rt::AnsiString& entry = m_exceptionList->Strings(i);
        // The first field is the text before the first char 3, or the whole line when there is
        // none; the first case-insensitive match wins, and an empty name never matches.
        std::string_view first = std::string_view(entry).substr(0, entry.find(ExceptionSeparator));
        if (!name.empty() && rt::SameText(first, name)) {
            line = entry;
            return true;
        }
    }
    return false;
}

void TCodeConverter::ConvertForm(rt::TCustomForm* form, std::string_view exceptionFlag) {
    // Without a translator nothing changes, not even the fonts.
    if (!m_translator || form == nullptr)
        return;
    const int m = m_uiConvertMode;
    // Title bars show text in the system's code page.
    if (m_systemCodePage == "950")
        form->SetCaption(convertText(cdGBToBig5, form->Caption()));
    // Hint and ButtonHint use the interface mode as their direction, unlike the caption above,
    // which depends only on the system code page.
    for (std::string_view hint : {"Hint", "ButtonHint"})
        if (PropOf(form, hint, rt::TTypeKind::String))
            rt::SetStrProp(form, hint, convertText(m, rt::GetStrProp(form, hint)));
    // The screen fonts are fixed even in mode 0, where FixFont gives SimSun with GB2312.
    FixFont(m, rt::Screen()->IconFont());
    FixFont(m, rt::Screen()->HintFont());
    FixFont(m, rt::Screen()->MenuFont());
    // The window's menu bar and pop-up menus are drawn in the window's own font here, so it
    // takes the menu font's character set; else Big5 captions are read as GBK.
    FixFont(m, form->Font());
    // The hint window takes the new font when the hint display restarts.
    rt::Application()->SetShowHint(false);
    rt::Application()->SetShowHint(true);
    // In mode 0 the components keep their texts and styles.
    if (m == 0)
        return;

    for (int i = 0; i < form->ComponentCount(); ++i) {
        rt::TComponent* comp = form->Components(i);
        rt::AnsiString line;
        // An excepted component stops following its parent's font. A line with only its name skips
        // the component entirely, and a line with property names converts all properties but
        // those. Neither kind gets OwnerDraw or the class steps.
        if (!exceptionFlag.empty() && findException(comp->Name(), line)) {
            if (PropOf(comp, "ParentFont", rt::TTypeKind::Boolean))
                rt::SetOrdProp(comp, "ParentFont", 0);
            if (line.find(ExceptionSeparator) != rt::AnsiString::npos)
                convertComponent(comp, line);
            continue;
        }
        convertComponent(comp, {});
        // Menus draw their items themselves in the interface's character set.
        if (PropOf(comp, "OwnerDraw", rt::TTypeKind::Boolean))
            rt::SetOrdProp(comp, "OwnerDraw", 1);
        // The class-specific conversion runs only in mode 2.
        if (m == 2)
            convertByClass(comp);
    }
}

void TCodeConverter::convertComponent(rt::TComponent* comp, std::string_view exceptionLine) {
    const int m = m_uiConvertMode;
    rt::AnsiString upperLine = rt::UpperCase(exceptionLine);
    // A step is left out when the exception line names its property anywhere.
    auto wanted = [&](std::string_view prop) {
        // Matching is a substring test on the whole upper-cased line, name included. A line
        // edX<03>ButtonHint also contains HINT and so skips Hint too, while edX<03>Hint still lets
        // ButtonHint be converted.
        return upperLine.empty() || upperLine.find(rt::UpperCase(prop)) == rt::AnsiString::npos;
    };
    auto convertString = [&](std::string_view prop) {
        if (wanted(prop) && PropOf(comp, prop, rt::TTypeKind::String))
            rt::SetStrProp(comp, prop, convertText(m, rt::GetStrProp(comp, prop)));
    };

    for (std::string_view fontProp : {"Font", "TitleFont"})
        if (wanted(fontProp))
            FixFont(m, ObjectPropOf<rt::TFont>(comp, fontProp));
    // Caption and Text are the one shown text of a control; when it shows a list's item
    // (combo boxes, memos) it follows the list's conversion instead of being converted twice.
    std::string_view shown = PropOf(comp, "Caption", rt::TTypeKind::String) ? "Caption"
                             : PropOf(comp, "Text", rt::TTypeKind::String)  ? "Text"
                                                                            : "";
    // Naming either Caption or Text in the line keeps the shown text unconverted.
    const bool convertShown = !shown.empty() && wanted("Caption") && wanted("Text");
    const rt::AnsiString shownBefore = convertShown ? rt::GetStrProp(comp, shown) : "";
    convertString("Hint");
    convertString("ButtonHint");
    for (std::string_view listProp : {"Items", "Lines"}) {
        auto* list = wanted(listProp) ? ObjectPropOf<rt::TStrings>(comp, listProp) : nullptr;
        if (list != nullptr)
            KeepingSelection(comp, [&] { list->SetText(convertText(m, list->Text())); });
    }
    // If converting the list already changed the shown text, as when a combo box shows its
    // selected item, the text is left as it is; otherwise it is converted once here.
    if (convertShown && rt::GetStrProp(comp, shown) == shownBefore)
        rt::SetStrProp(comp, shown, convertText(m, shownBefore));
    if (m != 0 && wanted("Style")) {
        const rt::TPropInfo* style = PropOf(comp, "Style", rt::TTypeKind::Enumeration);
        if (style != nullptr) {
            // Switching to an owner-drawn style runs inside KeepingSelection, so a combo box's
            // selected index is put back afterwards.
            std::string_view target = OwnerDrawStyleOf(rt::GetEnumProp(comp, "Style"));
            if (!target.empty())
                KeepingSelection(comp, [&] { SetEnumIfKnown(comp, "Style", target); });
        }
    }
    if (wanted("Panels")) {
        if (auto* panels = ObjectPropOf<rt::TCollection>(comp, "Panels"))
            for (int i = 0; i < panels->Count(); ++i) {
                // Each status panel's text is converted; only panels with a writable Text property
                // are touched.
                rt::TCollectionItem* panel = panels->Items(i);
                if (PropOf(panel, "Text", rt::TTypeKind::String))
                    rt::SetStrProp(panel, "Text", convertText(m, rt::GetStrProp(panel, "Text")));
            }
    }
}

void TCodeConverter::convertByClass(rt::TComponent* comp) {
    // Whatever the mode, these steps always convert GB to Big5, and only the first matching class
    // is handled.
    auto big5 = [this](const rt::AnsiString& text) { return convertText(cdGBToBig5, text); };
    if (auto* view = dynamic_cast<rt::TListView*>(comp)) {
        for (int i = 0; i < view->Columns()->Count(); ++i) {
            rt::TListColumn* column = view->Columns()->Items(i);
            column->SetCaption(big5(column->Caption()));
        }
        for (int i = 0; i < view->Items()->Count(); ++i) {
            rt::TListItem* item = view->Items()->Item(i);
            item->SetCaption(big5(item->Caption()));
            item->SubItems()->SetText(big5(item->SubItems()->Text()));
        }
    } else if (auto* combo = dynamic_cast<rt::TCustomComboBox*>(comp)) {
        // A non-simple combo box becomes owner-drawn fixed; a box that has items but no selection
        // is then set to its first item.
        if (combo->Style() != rt::csSimple)
            KeepingSelection(combo, [&] { combo->SetStyle(rt::csOwnerDrawFixed); });
        if (combo->ItemIndex() < 0 && combo->Items()->Count() > 0)
            combo->SetItemIndex(0);
    } else if (auto* tree = dynamic_cast<rt::TTreeView*>(comp)) {
        for (int i = 0; i < tree->Items()->Count(); ++i) {
            rt::TTreeNode* node = tree->Items()->Item(i);
            node->SetText(big5(node->Text()));
        }
    } else if (auto* grid = dynamic_cast<rt::TStringGrid*>(comp)) {
        // Every cell is converted, fixed rows and columns included.
        for (int row = 0; row < grid->RowCount(); ++row)
            for (int col = 0; col < grid->ColCount(); ++col)
                grid->SetCells(col, row, big5(grid->Cells(col, row)));
    }
}

void TCodeConverter::ConvertQBEForm(rt::TCustomForm* form, const rt::Variant& exceptions) {
    // The list is rebuilt on each call, so exceptions from an earlier form do not carry over.
    m_exceptionList->Clear();
    auto addLine = [this](const rt::Variant& entry) {
        m_exceptionText.clear();
        // A one-dimensional entry joins its texts with char 3, so {edX, Hint} gives edX<03>Hint. A
        // scalar becomes its string. Other arrays and empty results add no line.
        if (rt::VarArrayDimCount(entry) == 1) {
            const std::vector<rt::Variant> items = rt::VarArrayItems(entry);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i > 0)
                    m_exceptionText += ExceptionSeparator;
                m_exceptionText += rt::VarToStr(items[i]);
            }
        } else if (!entry.IsArray()) {
            m_exceptionText = rt::VarToStr(entry);
        }
        if (!m_exceptionText.empty())
            m_exceptionList->Add(m_exceptionText);
    };
    // A one-dimensional array gives a line per element; any other non-empty value goes to addLine
    // as a single entry.
    if (rt::VarArrayDimCount(exceptions) == 1) {
        for (const rt::Variant& entry : rt::VarArrayItems(exceptions))
            addLine(entry);
    } else if (!rt::VarIsEmptyOrNull(exceptions)) {
        addLine(exceptions);
    }
    // The flag is non-empty only when some line was added, so an empty list converts every
    // component.
    ConvertForm(form, m_exceptionList->Count() > 0 ? "1" : "");
}

} // namespace kc
