/*
 * Registers the sample form class, names each instance frmSample, and on creation runs the base
 * handler before setting SampleVersionText.
 */
#include "kc/testing/SampleForm.h"

namespace kc::testing {

RT_REGISTER_CLASS(TfrmSample)

TfrmSample::TfrmSample(rt::TComponent* owner) : TfrmRadical(owner) {
    SetName("frmSample");
}

TfrmSample::~TfrmSample() = default;

void TfrmSample::FormCreate(rt::TObject* Sender) {
    TfrmRadical::FormCreate(Sender);
    VersionText = rt::AnsiString(SampleVersionText);
}

} // namespace kc::testing
