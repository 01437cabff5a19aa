/*
 * Builds the progress window from its embedded layout and drives it while a long operation runs.
 * ShowProgress sets the text and the gauge range and shows the window. StepProgress then moves the
 * gauge one item at a time and lets queued interface events run at most once per eventsEveryMs.
 * The Cancel button only sets a flag, which the running operation polls through Cancelled.
 * ShowProgress must come first, because it stamps m_lastEvents, the time StepProgress measures
 * against.
 */
#include "export/ShowStatusCF.h"

#include <time.h>

#include "lang/CodeConverter.h"
#include "lib/LayoutText.h"
#include "lib/PropUtils.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

// Registers btnCancelClick under its name, so the layout's "OnClick = btnCancelClick" line can be
// bound to the method when the form loads.
RT_REGISTER_CLASS(TfrmShowStatus, [](rt::ClassBuilder<TfrmShowStatus>& b) {
    b.method<&TfrmShowStatus::btnCancelClick>("btnCancelClick");
})

namespace {

constexpr long long eventsEveryMs = 100;

// Milliseconds on the monotonic clock.
long long monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds and the nanosecond remainder, both turned into milliseconds; for example, 3 s
    // and 250,000,000 ns give 3250.
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

constexpr std::u8string_view statusLayout = u8R"(object frmShowStatus: TfrmShowStatus
  Caption = 'Status'
  BorderStyle = bsSingle
  BorderIcons = [biSystemMenu]
  ClientWidth = 501
  ClientHeight = 95
  Position = poScreenCenter
  Font.Charset = GB2312_CHARSET
  Font.Height = -12
  Font.Name = 'SimSun'
  object Label1: TLabel
    Left = 20
    Top = 10
    Width = 460
    Height = 16
    Caption = '处理进度'
  end
  object StatusBar: TProgressBar
    Left = 20
    Top = 32
    Width = 460
    Height = 18
  end
  object btnCancel: TButton
    Left = 405
    Top = 60
    Width = 75
    Height = 26
    Caption = '取消'
    Cancel = True
    OnClick = btnCancelClick
    TabOrder = 0
  end
end
)";

} // namespace

std::string_view TfrmShowStatus::Layout() {
    return LayoutText(statusLayout);
}

TfrmShowStatus::TfrmShowStatus(rt::TComponent* owner) : TZVForm(owner) {
    LoadLayout(Layout());
    ZvConverter->ConvertForm(this, "");
    Converted = true;
    // The controls are looked up by their layout names, so these lookups only work after
    // LoadLayout has created them.
    Label1 = LayoutComponent<rt::TLabel>(*this, "Label1");
    StatusBar = LayoutComponent<rt::TProgressBar>(*this, "StatusBar");
    btnCancel = LayoutComponent<rt::TButton>(*this, "btnCancel");
}

TfrmShowStatus::~TfrmShowStatus() = default;

void TfrmShowStatus::ShowProgress(std::string_view text, int low, int high) {
    SetCaption(text);
    Label1->SetCaption(text);
    // Only low = high = 0 counts as "no range" and hides the gauge; for example, (0, 0) hides it,
    // while (0, 5) or (3, 3) show it.
    const bool range = low != high || high != 0;
    if (range) {
        StatusBar->SetMin(low);
        StatusBar->SetMax(high);
        StatusBar->SetPosition(low);
    }
    StatusBar->SetVisible(range);
    Show();
    rt::Application()->ProcessMessages();
    // Events were handled just now, so the throttle in StepProgress restarts from this moment.
    m_lastEvents = monotonicMs();
}

void TfrmShowStatus::SetMaximum(int high) {
    StatusBar->SetMax(high);
}

void TfrmShowStatus::StepProgress() {
    // The position stops at Max, so steps beyond the announced count leave the gauge full instead
    // of raising it further.
    if (StatusBar->Position() < StatusBar->Max())
        StatusBar->SetPosition(StatusBar->Position() + 1);
    if (OnStep)
        OnStep(StatusBar->Position());
    const long long now = monotonicMs();
    // With 1,000 steps done in 0.35 s, events are handled only about three times; this keeps the
    // window responsive without slowing the loop.
    if (now - m_lastEvents >= eventsEveryMs) {
        m_lastEvents = now;
        rt::Application()->ProcessMessages();
    }
}

void TfrmShowStatus::CloseProgress() {
    Close();
}

void TfrmShowStatus::btnCancelClick(rt::TObject*) {
    m_cancelled = true;
}

} // namespace kc
