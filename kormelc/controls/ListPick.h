#pragma once
// TfrmListPick: a small modal list of texts, each standing for a value. Enter, a double click or
// OK picks the chosen line; Escape or Cancel picks nothing.

#include <functional>
#include <string_view>
#include <vector>

#include "rt/ui/Forms.h"

namespace rt {
class TButton;
class TListBox;
} // namespace rt

namespace kc {

class TfrmListPick : public rt::TForm {
    RT_CLASS(TfrmListPick, rt::TForm)
public:
    // texts[i] stands for values[i] (the text itself when values is shorter).
    TfrmListPick(std::string_view caption, const std::vector<rt::AnsiString>& texts,
                 const std::vector<rt::AnsiString>& values);
    ~TfrmListPick() override;

    rt::TListBox* lstItems = nullptr;
    rt::TButton* btnOK = nullptr;
    rt::TButton* btnCancel = nullptr;

    // The value of the chosen line; "" when none is chosen.
    rt::AnsiString ChosenValue() const;

private:
    void pick(rt::TObject* sender);

    std::vector<rt::AnsiString> m_values;
};

// Shows the list through the modal door: the value of the picked line, "" when cancelled.
// prepare, when given, works on the window before it shows (the caller translates it).
rt::AnsiString PickFromList(std::string_view caption, const std::vector<rt::AnsiString>& texts,
                            const std::vector<rt::AnsiString>& values,
                            const std::function<void(TfrmListPick&)>& prepare = {});

} // namespace kc
