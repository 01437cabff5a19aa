// The document-type maintenance form.

#include "entry/KormelCF.h"

namespace kc {

RT_REGISTER_CLASS(TfrmKormel)

TfrmKormel::TfrmKormel(rt::TComponent* owner) : TfrmRadical(owner) {
    SetName("frmKormel");
}

TfrmKormel::~TfrmKormel() = default;

// The base handler runs first so the broker and the rights exist before the version text, which
// GetVersionText reads, is set.
void TfrmKormel::FormCreate(rt::TObject* Sender) {
    TfrmRadical::FormCreate(Sender);
    VersionText = rt::AnsiString(KormelVersionText);
}

} // namespace kc
