#pragma once
// TfrmShowStatus: the small modeless window that shows how far a long operation has come (a
// text and a gauge), with a Cancel button that asks the operation to stop.
//
// The operation calls StepProgress per item; every few steps (at most every 0.1 s) the window
// lets the interface handle its events, so that it repaints and a click on Cancel is seen.

#include <functional>
#include <string_view>

#include "forms/ZVForm.h"

namespace rt {
class TButton;
class TLabel;
class TProgressBar;
} // namespace rt

namespace kc {

class TfrmShowStatus : public TZVForm {
    RT_CLASS(TfrmShowStatus, TZVForm)
public:
    explicit TfrmShowStatus(rt::TComponent* owner = nullptr);
    ~TfrmShowStatus() override;

    rt::TLabel* Label1 = nullptr;
    rt::TProgressBar* StatusBar = nullptr;
    rt::TButton* btnCancel = nullptr;

    // Caption and label = text; with a range (low and high differ, or high not 0) the gauge
    // shows it from low, else it is hidden. Shows the window modelessly.
    void ShowProgress(std::string_view text, int low, int high);
    void SetMaximum(int high);
    // Progress + 1 while below the maximum.
    void StepProgress();
    void CloseProgress();
    // Cancel was clicked.
    bool Cancelled() const { return m_cancelled; }
    // Called at each step with the position (for the export's tests: they cancel mid-way).
    std::function<void(int position)> OnStep;

    void btnCancelClick(rt::TObject* Sender);

    static std::string_view Layout();

private:
    bool m_cancelled = false;
    // Monotonic milliseconds of the last event handling.
    long long m_lastEvents = 0;
};

} // namespace kc
