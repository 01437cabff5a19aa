#pragma once
// A maintenance form derived the way a module derives its own, for the tests of the framework's
// forms: creation, start-up and translation run over a class chain that ends below the root.

#include <string_view>

#include "forms/RadicalCF.h"

namespace kc::testing {

// The version text the sample form's creation handler sets.
inline constexpr std::string_view SampleVersionText = "sample-1.00";

class TfrmSample : public TfrmRadical {
    RT_CLASS(TfrmSample, TfrmRadical)
public:
    explicit TfrmSample(rt::TComponent* owner = nullptr);
    ~TfrmSample() override;

    void FormCreate(rt::TObject* Sender) override;
};

} // namespace kc::testing
