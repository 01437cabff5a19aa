#pragma once
// TfrmKormel: the document-type maintenance window of this module.

#include "forms/RadicalCF.h"

namespace kc {

// The module's version text.
inline constexpr std::string_view KormelVersionText = "890626-1.00.00";

// The fixed-asset document-type maintenance form.
class TfrmKormel : public TfrmRadical {
    RT_CLASS(TfrmKormel, TfrmRadical)
public:
    explicit TfrmKormel(rt::TComponent* owner = nullptr);
    ~TfrmKormel() override;

    void FormCreate(rt::TObject* Sender) override;
};

} // namespace kc
