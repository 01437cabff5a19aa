#pragma once
// TfrmZVDialog: the base of the framework's dialogs. It takes its owner form's broker and
// caption, converts its own texts once, focuses the control of an F2/F3/F4 key or message and
// moves on with Enter outside memos and grids.

#include "forms/ZVForm.h"

namespace kc {

class TBrokers;

class TfrmZVDialog : public TZVForm {
    RT_CLASS(TfrmZVDialog, TZVForm)
public:
    explicit TfrmZVDialog(rt::TComponent* owner = nullptr);
    ~TfrmZVDialog() override;

    // The owner form's broker; nullptr when the owner is no maintenance window.
    TBrokers* Brokers() const { return m_brokers; }

    // ---- Virtual operations: the F2, F3 and F4 keys on control ----
    virtual void F2Key(rt::Word key, rt::TWinControl* control);
    virtual void F3Key(rt::Word key, rt::TWinControl* control);
    virtual void F4Key(rt::Word key, rt::TWinControl* control);

    // ---- Handlers (published) ----
    void FormCreate(rt::TObject* Sender) override;
    void FormShow(rt::TObject* Sender) override;
    void FormKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);
    void FormKeyPress(rt::TObject* Sender, char& Key);

private:
    void functionKey(rt::Word key, rt::TWinControl* control);

    TBrokers* m_brokers = nullptr;
};

} // namespace kc
