#pragma once
// The smallest maintenance window: the form root with nothing of its own, for the root's tests.

#include "forms/RadicalCF.h"

namespace kc::testing {

class TfrmRadicalProbe : public TfrmRadical {
    RT_CLASS(TfrmRadicalProbe, TfrmRadical)
public:
    explicit TfrmRadicalProbe(rt::TComponent* owner = nullptr) : TfrmRadical(owner) {
        SetName("frmRadicalProbe");
    }
};

} // namespace kc::testing
